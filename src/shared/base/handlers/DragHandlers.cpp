// The drag-clear and drop-done handlers.
#include "shared/base/handlers/DragHandlers.h"

#include "shared/base/gumps/GameWindowService.h"

// Both handlers clear the same holding flag; a drag clear shorter than four bytes fails first and
// leaves it set.
velmor::Status HandleDragClearPacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.skip(4));
    GameWindows().ClearHoldingFlag();
    return {};
}

velmor::Status HandleDropDonePacket(PacketContext&, velmor::ByteReader) {
    GameWindows().ClearHoldingFlag();
    return {};
}
