// The end of the login: the login error (0x53), the login complete (0x55) and entering the world.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x53  code u8
velmor::Status HandleLoginErrorPacket(PacketContext& context, velmor::ByteReader body);
// 0x55  (no fields)
velmor::Status HandleLoginCompletePacket(PacketContext& context, velmor::ByteReader body);
// Switches the client from the login screens to the game.
void EnterWorld();
// The button action of a message box that held entering the world back.
void EnterWorldCallback();
