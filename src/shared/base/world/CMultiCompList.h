// CMultiCompList: the component objects of a multi item (a house, a ship), each at its offset
// from the item. The multi code fills it; the object code releases it with its item.
#pragma once

#include <cstdint>
#include <deque>

class CObj;

class CMultiCompList {
public:
    // One component: its object and offsets, linked from the newest to the oldest.
    struct Node {
        CObj* object = nullptr;
        std::int16_t dx = 0, dy = 0, dz = 0;
        Node* older = nullptr;
        Node* newer = nullptr;
    };

    CMultiCompList() = default;
    CMultiCompList(const CMultiCompList&) = delete;
    CMultiCompList& operator=(const CMultiCompList&) = delete;
    ~CMultiCompList() { Clear(); }

    // Unless keep is set, releases every component object and frees the nodes; the list
    // becomes empty (multi number -1, not placed).
    void Clear();
    void SetKeepComponents(bool keep) { m_keep = keep ? 1 : 0; }
    // Releases the components that are out of the world now and forgets them, for a world
    // reset whose walk of the placed objects releases the others.
    void ReleaseUnplaced();
    // A new node at the front (newest).
    Node& AddFront(CObj* object, std::int16_t dx, std::int16_t dy, std::int16_t dz);
    bool Empty() const { return m_newest == nullptr; }
    std::size_t Size() const { return m_storage.size(); }

    Node* m_newest = nullptr;
    Node* m_oldest = nullptr;
    std::int32_t m_multiNumber = -1;
    std::int32_t m_keep = 0;
    std::int32_t m_extent = 0;  // how far the farthest component lies from the item
    std::int32_t m_placed = 0;

private:
    // The nodes' storage: growing at one end keeps every node where it is.
    std::deque<Node> m_storage;
};
