// The connection list: one record per server connection, the dispatch record and the
// main connection every builder sends through.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>

class CClientSock;

struct ShardConnection {
    // Counts the records gone (however they left the list), so that framing may keep the
    // record it found for its connection until one goes.
    ~ShardConnection();

    std::shared_ptr<CClientSock> connection;
    bool closeRequested = false;
    std::string name;
    std::uint32_t playerSerial = 0;
    std::int16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t direction = 0;
    std::uint32_t serverAreaId = 0;
    std::uint8_t mapNumber = 0;
    std::uint8_t season = 0;
    // The player's own state block, kept for the return to this shard as it is.
    std::array<std::uint8_t, 20> playerState{};
    std::array<std::uint32_t, 5> walkKeys{};  // 0 = empty
    int shardMenu = -1;                       // -1 = none
    int viewRange = 18;
    int switchOnLogin = -1;
    std::set<std::uint32_t> markedSerials;  // filled by 0xC4; only membership is tested
};

namespace Connections {
using RecordList = std::list<std::unique_ptr<ShardConnection>>;

// The records in connection order.
RecordList& List();
// The record whose connection is being dispatched; handlers read it. Null outside a poll.
ShardConnection* DispatchRecord();
void SetDispatchRecord(ShardConnection* record);
// The main connection: every builder sends through it.
std::shared_ptr<CClientSock>& CurrentConnection();
// The connection a relay or a loss closed last; kept until the login confirmation lets it go.
std::shared_ptr<CClientSock>& RetiredConnection();

// Appends a record for `connection` and returns it.
ShardConnection& Append(std::shared_ptr<CClientSock> connection);
// The record whose connection is `connection`, or null.
ShardConnection* Find(const CClientSock* connection);
// Removes the record (clearing the dispatch record when it was that one).
void Remove(ShardConnection* record);

// The number of records destroyed so far: a record found before is still alive while it
// is unchanged.
const std::uint32_t& RemovedCount();
// Where the dispatch record is kept: framing sets it for every packet through this.
ShardConnection*& DispatchRecordSlot();

// Drops every record and connection.
void shutdown();
}  // namespace Connections
