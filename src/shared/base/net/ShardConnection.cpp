// The connection list: one record per server connection, the dispatch record and the
// main connection every builder sends through.
#include "shared/base/net/ShardConnection.h"

#include "shared/base/net/socklib.h"

namespace {
// Keeps the server connections in one state object built on first use, through which the functions
// below reach the list, the dispatch record and two connection slots. The list owns its records,
// while the dispatch record is a bare pointer that owns nothing, so Remove() and shutdown() clear
// it before a record goes.
struct State {
    Connections::RecordList list;
    ShardConnection* dispatchRecord = nullptr;
    std::shared_ptr<CClientSock> currentConnection;
    std::shared_ptr<CClientSock> retiredConnection;
};

// Kept outside State, since records destroyed along with State at exit still count here.
std::uint32_t g_removedCount = 0;

State& GetState() {
    static State state;
    return state;
}
}  // namespace

ShardConnection::~ShardConnection() {
    ++g_removedCount;
}

namespace Connections {
// Returned by reference, so a caller that wants to notice a removal copies the value first and
// compares later.
const std::uint32_t& RemovedCount() {
    return g_removedCount;
}

RecordList& List() {
    return GetState().list;
}

ShardConnection* DispatchRecord() {
    return GetState().dispatchRecord;
}

ShardConnection*& DispatchRecordSlot() {
    return GetState().dispatchRecord;
}

void SetDispatchRecord(ShardConnection* record) {
    GetState().dispatchRecord = record;
}

std::shared_ptr<CClientSock>& CurrentConnection() {
    return GetState().currentConnection;
}

std::shared_ptr<CClientSock>& RetiredConnection() {
    return GetState().retiredConnection;
}

ShardConnection& Append(std::shared_ptr<CClientSock> connection) {
    auto record = std::make_unique<ShardConnection>();
    record->connection = std::move(connection);
    GetState().list.push_back(std::move(record));
    return *GetState().list.back();
}

ShardConnection* Find(const CClientSock* connection) {
    // A record without a connection holds null too and would match a null argument.
    if (connection == nullptr) return nullptr;
    for (auto& record : GetState().list)
        if (record->connection.get() == connection) return record.get();
    return nullptr;
}

void Remove(ShardConnection* record) {
    State& state = GetState();
    if (state.dispatchRecord == record) state.dispatchRecord = nullptr;
    state.list.remove_if(
        [record](const std::unique_ptr<ShardConnection>& node) { return node.get() == record; });
}

void shutdown() {
    State& state = GetState();
    state.dispatchRecord = nullptr;
    // Moved out first: closing a connection must not find a half-cleared list.
    RecordList records = std::move(state.list);
    // A moved-from list has no promised content; this makes it surely empty before any Close()
    // runs.
    state.list.clear();
    auto current = std::move(state.currentConnection);
    auto retired = std::move(state.retiredConnection);
    // The local list lives until the function returns, so its records are destroyed only after
    // every Close() here.
    for (auto& record : records)
        if (record->connection) record->connection->Close();
    if (current) current->Close();
    if (retired) retired->Close();
}
}  // namespace Connections
