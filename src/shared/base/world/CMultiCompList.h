// CMultiCompList: the component objects of a multi item (a house, a ship), each at its offset
// from the item. The multi code fills it; the object code releases it with its item.
#pragma once

#include <cstdint>
#include <vector>

class CObj;

class CMultiCompList {
public:
    struct Component {
        CObj* object = nullptr;
        std::int16_t dx = 0, dy = 0, dz = 0;
    };

    CMultiCompList() = default;
    CMultiCompList(const CMultiCompList&) = delete;
    CMultiCompList& operator=(const CMultiCompList&) = delete;
    ~CMultiCompList() { Clear(); }

    // Unless keep is set, releases every component; the list becomes empty.
    void Clear();
    void SetKeepComponents(bool keep) { m_keep = keep; }

    std::int32_t m_multiNumber = -1;
    bool m_keep = false;
    std::int32_t m_extent = 0;  // how far the farthest component lies from the item
    bool m_placed = false;
    std::vector<Component> m_components;
};
