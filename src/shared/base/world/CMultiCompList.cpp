// CMultiCompList: the nodes of a multi's components and releasing them.
#include "shared/base/world/CMultiCompList.h"

#include <utility>

#include "shared/base/world/objects.h"

CMultiCompList::Node& CMultiCompList::AddFront(CObj* object, std::int16_t dx, std::int16_t dy,
                                               std::int16_t dz) {
    // The list keeps plain pointers to this node, which works because adding at the end of a deque
    // does not move the others. The first node becomes both newest and oldest.
    Node& node = m_storage.emplace_back();
    node.object = object;
    node.dx = dx;
    node.dy = dy;
    node.dz = dz;
    node.older = m_newest;
    if (m_newest != nullptr) m_newest->newer = &node;
    m_newest = &node;
    if (m_oldest == nullptr) m_oldest = &node;
    return node;
}

void CMultiCompList::Clear() {
    // With keep set the components are released elsewhere (through the placed-object list).
    if (m_keep != 0) return;
    // The nodes move to a local and the list is reset before anything is released, so a Release
    // that comes back to this list finds it empty. The nodes live until the walk is over.
    std::deque<Node> nodes;
    nodes.swap(m_storage);
    Node* node = m_newest;
    m_newest = m_oldest = nullptr;
    m_multiNumber = -1;
    m_placed = 0;
    for (; node != nullptr; node = node->older)
        if (node->object != nullptr) node->object->Release();
}

void CMultiCompList::ReleaseUnplaced() {
    // The pointer is cleared before the release, so a later Clear skips this component. The
    // emptied node stays in the list.
    for (Node* node = m_newest; node != nullptr; node = node->older)
        if (node->object != nullptr && !node->object->IsPlaced())
            std::exchange(node->object, nullptr)->Release();
}
