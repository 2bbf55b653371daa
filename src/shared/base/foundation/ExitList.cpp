// The exit list, run by the normal end of the program and by a fatal report.
#include "shared/base/foundation/ExitList.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Entry {
    const char* name;
    ExitList::Function function;
};

std::recursive_mutex& ListMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

namespace ExitList {

void Register(const char* name, Function function) {
    std::lock_guard lock(ListMutex());
    Entries().push_back({name, function});
}

void RunAll() {
    // Take one entry at a time so that a function that reports, or even registers, while
    // the list runs sees a consistent list and nothing runs twice.
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(ListMutex());
            if (Entries().empty()) return;
            entry = Entries().back();
            Entries().pop_back();
        }
        entry.function();
    }
}

int Count() {
    std::lock_guard lock(ListMutex());
    return static_cast<int>(Entries().size());
}

}  // namespace ExitList
