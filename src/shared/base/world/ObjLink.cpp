// The object-link list.
#include "shared/base/world/ObjLink.h"

#include <memory>
#include <vector>

#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {
// Keeps a doubly linked list of nodes that name mobiles, while each linked mobile points back at
// its node through m_objLink. AddObjLink sets both directions and RemoveObjLink undoes both before
// the node is freed.
ObjLinkNode* g_front = nullptr;
ObjLinkNode* g_back = nullptr;
// The nodes are owned here; the links only order them.
std::vector<std::unique_ptr<ObjLinkNode>> g_nodes;
}  // namespace

void ClearObjLinkList() {
    g_front = g_back = nullptr;
    g_nodes.clear();
}

// A second call for the same mobile adds a second node, and m_objLink then names the newer one.
ObjLinkNode* AddObjLink(CMobile* mobile) {
    if (mobile == nullptr) return nullptr;
    g_nodes.push_back(std::make_unique<ObjLinkNode>());
    ObjLinkNode* node = g_nodes.back().get();
    node->mobile = mobile;
    node->prev = g_back;
    if (g_back != nullptr) g_back->next = node;
    g_back = node;
    if (g_front == nullptr) g_front = node;
    mobile->m_objLink = node;
    return node;
}

ObjLinkNode* FindObjLink(const CMobile* mobile) {
    for (ObjLinkNode* node = g_front; node != nullptr; node = node->next)
        if (node->mobile == mobile) return node;
    return nullptr;
}

void RemoveObjLink(ObjLinkNode* node) {
    if (node == nullptr) return;
    if (node->mobile != nullptr) {
        node->mobile->m_objLink = nullptr;
        DirtyDrawItem(node->mobile);
    }
    if (node->prev != nullptr) node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    if (g_front == node) g_front = node->next;
    if (g_back == node) g_back = node->prev;
    // This frees the node, so it has to come after the last read of its links.
    std::erase_if(g_nodes, [&](const std::unique_ptr<ObjLinkNode>& owned) { return owned.get() == node; });
}

// Goes node by node so that each mobile loses its back pointer and is dirtied before its node
// goes.
void FreeObjLinkList() {
    while (g_front != nullptr) RemoveObjLink(g_front);
    g_nodes.clear();
}

ObjLinkNode* ObjLinkFront() {
    return g_front;
}
