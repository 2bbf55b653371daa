// The window registry.
#include "shared/base/gumps/WindowRegistry.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace {
// Enough for a burst of packets to be followed in a log file or a test, never more.
constexpr std::size_t kLogLimit = 512;
// Nothing closes these windows yet but the server: past this many the oldest goes, so a long
// session of server-made windows cannot grow without end.
constexpr std::size_t kWindowLimit = 256;

// The one record shared by all the functions below. Each window sits behind its own unique_ptr, so
// a GameWindow keeps its address while the vector shifts, and it is destroyed when its entry is
// erased.
struct State {
    std::vector<std::unique_ptr<GameWindow>> windows;  // front to back
    std::deque<std::string> log;
    // Reset leaves this counter alone, so an id kept from before a reset matches no newer window
    // until the 32 bits wrap.
    std::uint32_t nextId = 1;
    std::function<void(const std::string&)> waitingName;
    std::uint32_t requestedBoard = 0;
    bool messagePending = false;
};

State& Registry() {
    // Built on the first call, so it does not depend on the order in which other files' statics
    // are set up.
    static State state;
    return state;
}

void AddLine(std::string line) {
    State& s = Registry();
    // Room is made before the new entry goes in, so the log stays at 512: entry 513 pushes out the
    // first.
    if (s.log.size() == kLogLimit) s.log.pop_front();
    s.log.push_back(std::move(line));
}

// "open" for a Shop with details "0x1" gives "open shop 0x1"; empty details leave no trailing
// space.
std::string Line(std::string_view action, WindowKind kind, std::string_view details) {
    std::string line(action);
    line += ' ';
    line += WindowKindName(kind);
    if (!details.empty()) {
        line += ' ';
        line += details;
    }
    return line;
}
}  // namespace

const char* WindowKindName(WindowKind kind) {
    switch (kind) {
        case WindowKind::Spellbook:
            return "spellbook";
        case WindowKind::Paperdoll:
            return "paperdoll";
        case WindowKind::Sign:
            return "sign";
        case WindowKind::CourseMap:
            return "course";
        case WindowKind::Tips:
            return "tips";
        case WindowKind::StringQuery:
            return "query";
        case WindowKind::ServerGump:
            return "server gump";
        case WindowKind::HelpPopup:
            return "help";
        case WindowKind::Book:
            return "book";
        case WindowKind::Shop:
            return "shop";
        case WindowKind::Trade:
            return "trade";
        case WindowKind::Board:
            return "board";
        case WindowKind::BoardMessage:
            return "message";
        case WindowKind::ObjectPicker:
            return "object picker";
        case WindowKind::TextPicker:
            return "text picker";
        case WindowKind::HuePicker:
            return "hue picker";
        case WindowKind::Container:
            return "container";
        case WindowKind::Radar:
            return "radar";
        case WindowKind::Pointer:
            return "pointer";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is not listed.
    return "window";
}

namespace WindowRegistry {
// Does not look for a window already showing the object; a caller that wants one per object asks
// Find first. The reference holds until the window is closed, pushed out by the limit or cleared
// by Reset.
GameWindow& Open(WindowKind kind, std::uint32_t serial, std::string_view details) {
    State& s = Registry();
    auto window = std::make_unique<GameWindow>();
    window->id = s.nextId++;
    window->kind = kind;
    window->serial = serial;
    // Windows are inserted at the front and never reordered, so the back is the earliest opened.
    // Dropping it before the insert keeps the count at 256 or less and cannot hit the new window.
    if (s.windows.size() == kWindowLimit) {
        AddLine(Line("close", s.windows.back()->kind, {}));
        s.windows.pop_back();
    }
    AddLine(Line("open", kind, details));
    s.windows.insert(s.windows.begin(), std::move(window));
    return *s.windows.front();
}

// Only writes to the log: even "front" leaves the window's place in the order as it was.
void Note(const GameWindow& window, std::string_view action, std::string_view details) {
    AddLine(Line(action, window.kind, details));
}

void Close(std::uint32_t id) {
    State& s = Registry();
    auto it = std::find_if(s.windows.begin(), s.windows.end(), [id](const auto& w) { return w->id == id; });
    if (it == s.windows.end()) return;
    // Logged before the erase, which destroys the entry the kind is read from. An unknown id has
    // already returned without a log line.
    AddLine(Line("close", (*it)->kind, {}));
    s.windows.erase(it);
}

void Record(std::string line) {
    AddLine(std::move(line));
}

// Searches from the front, so among several matches the most recently opened one is returned.
GameWindow* Find(WindowKind kind, std::uint32_t serial) {
    for (const auto& w : Registry().windows)
        if (w->kind == kind && w->serial == serial) return w.get();
    return nullptr;
}

GameWindow* FindAny(WindowKind kind) {
    for (const auto& w : Registry().windows)
        if (w->kind == kind) return w.get();
    return nullptr;
}

// The pointers are not owned. Closing one window while walking the result leaves the others valid.
std::vector<GameWindow*> FindAll(WindowKind kind, std::uint32_t serial) {
    std::vector<GameWindow*> found;
    for (const auto& w : Registry().windows)
        if (w->kind == kind && w->serial == serial) found.push_back(w.get());
    return found;
}

std::vector<std::string> Log() {
    return {Registry().log.begin(), Registry().log.end()};
}

void ClearLog() {
    Registry().log.clear();
}

void Reset() {
    State& s = Registry();
    s.windows.clear();
    s.log.clear();
    s.waitingName = nullptr;
    s.requestedBoard = 0;
    s.messagePending = false;
}

void SetWaitingNameEntry(std::function<void(const std::string&)> entry) {
    Registry().waitingName = std::move(entry);
}

bool AnswerWaitingNameEntry(const std::string& name) {
    // The entry is taken out before it is called, so it may set a new wait from inside its own
    // call without losing it. A second answer finds nothing and returns false.
    auto entry = std::exchange(Registry().waitingName, nullptr);
    if (!entry) return false;
    entry(name);
    return true;
}

// The reference is to the shared field itself, so callers both read and set the board through it.
std::uint32_t& RequestedBoard() {
    return Registry().requestedBoard;
}

bool& MessageRequestPending() {
    return Registry().messagePending;
}
}  // namespace WindowRegistry
