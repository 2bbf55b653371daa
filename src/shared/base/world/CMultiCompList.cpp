// CMultiCompList: releasing the components of a multi.
#include "shared/base/world/CMultiCompList.h"

#include "shared/base/world/objects.h"

void CMultiCompList::Clear() {
    // With keep set the components are released elsewhere (through the placed-object list).
    std::vector<Component> components;
    components.swap(m_components);
    if (!m_keep)
        for (const Component& c : components)
            if (c.object != nullptr) c.object->Release();
    m_multiNumber = -1;
    m_placed = false;
}
