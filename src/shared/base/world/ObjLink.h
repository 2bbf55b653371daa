// The object-link list: nodes naming mobiles, consulted when a mobile goes. Nothing adds nodes
// yet, so it stays empty; the operations are those the rest of the client calls.
#pragma once

class CMobile;

struct ObjLinkNode {
    ObjLinkNode* next = nullptr;
    ObjLinkNode* prev = nullptr;
    CMobile* mobile = nullptr;
};

void ClearObjLinkList();
// Adds a node for the mobile at the back (for whatever comes to fill the list).
ObjLinkNode* AddObjLink(CMobile* mobile);
ObjLinkNode* FindObjLink(const CMobile* mobile);
// Clears the mobile's back pointer, dirties the mobile and frees the node.
void RemoveObjLink(ObjLinkNode* node);
void FreeObjLinkList();
// The front of the list, for checks.
ObjLinkNode* ObjLinkFront();
