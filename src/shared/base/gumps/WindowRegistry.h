// WindowRegistry: the game windows the server's packets open, fill, redraw and close (books,
// shops, trades, boards, pickers, signs, course maps, tips, queries, server-made windows and
// the rest) until each of them exists as a real window. It keeps which window shows which
// object, so that a second request for the same object updates the window it already has, and
// notes every create, fill, redraw and close with its arguments in a short log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class WindowKind : std::uint8_t {
    Spellbook,
    Paperdoll,
    Sign,
    CourseMap,
    Tips,
    StringQuery,
    ServerGump,
    HelpPopup,
    Book,
    Shop,
    Trade,
    Board,
    BoardMessage,
    ObjectPicker,
    TextPicker,
    HuePicker,
    Container,
    Radar,
    Pointer,
};

struct GameWindow {
    std::uint32_t id = 0;
    WindowKind kind = WindowKind::Container;
    std::uint32_t serial = 0;  // the object it shows; 0 for none
    std::string title, author;
    // Course maps: the editing mode. Trades: the trade container and the two check boxes.
    bool editing = false;
    std::uint32_t container = 0;
    std::array<bool, 2> checks{};
    // Help popups: a pinned one keeps its text.
    bool pinned = false;
    bool minimised = false;
};

namespace WindowRegistry {
// A new window on top; the log notes "open <kind> <details>".
GameWindow& Open(WindowKind kind, std::uint32_t serial, std::string_view details);
// The log notes "<action> <kind> <details>" for the window (fill, redraw, front, ...).
void Note(const GameWindow& window, std::string_view action, std::string_view details = {});
void Close(std::uint32_t id);
// A call that makes no window kept here (a window the gump manager made, the pointer arrow).
void Record(std::string line);
// The first open window of that kind showing that object, or null; every one of them.
GameWindow* Find(WindowKind kind, std::uint32_t serial);
GameWindow* FindAny(WindowKind kind);
std::vector<GameWindow*> FindAll(WindowKind kind, std::uint32_t serial);
// The most recent entries of the log, oldest first.
std::vector<std::string> Log();
void ClearLog();
// No window and an empty log.
void Reset();

// The text entry waiting for the name it asked the server for (0x98), if any; the answer is
// handed to it once and the wait ends.
void SetWaitingNameEntry(std::function<void(const std::string&)> entry);
bool AnswerWaitingNameEntry(const std::string& name);

// The board the player last asked a message of, and whether that request is still pending.
std::uint32_t& RequestedBoard();
bool& MessageRequestPending();
}  // namespace WindowRegistry

const char* WindowKindName(WindowKind kind);
