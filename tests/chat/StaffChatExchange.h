// Alternates polls of the client's staff-chat connection with pumps of the scripted server
// until `done` holds, a bounded number of times.
#pragma once

#include "shared/base/net/CGMSSock.h"
#include "support/testshard/StaffChatServer.h"

template <typename Done>
bool ExchangeWithStaffChat(testshard::StaffChatServer& server, Done done) {
    for (int i = 0; i < 200; ++i) {
        if (auto& link = GMSLink::Connection()) {
            link->FlushSend();
            link->SelectPoll();
        }
        server.Pump(10);
        if (done()) return true;
    }
    return false;
}
