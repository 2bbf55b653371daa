// CBBGump: a bulletin board's window, one CBBLineGump per message, replies grouped under the
// message they answer and folded away until the player opens the thread. A double click on a
// line asks the server for the message (0x71 sub-command 3).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldServices.h"

class CButtonGump;
class CThumbGump;
class CBBLineGump;

constexpr std::int32_t kBoardArt = 2170;
constexpr std::int32_t kBoardThumbArt = 2088;
constexpr std::int32_t kBoardLineArt = 5411;
constexpr std::int32_t kThreadBoxArt = 5401;
constexpr std::int32_t kThreadFoldedArt = 55, kThreadOpenArt = 56;
constexpr std::int32_t kBoardLineHeight = 18;

// The one message request that may be pending, shared by every board and the message handler:
// the board and the message asked for, and the message the requested one answers (0 for none).
struct BoardRequest {
    bool pending = false;
    std::uint32_t board = 0;
    std::uint32_t replyTo = 0;
};
BoardRequest& PendingBoardRequest();

// The one 0x71 request the client sends: a double click on a line, and a message put into a
// board whose window is open, ask for the message with it.
inline constexpr std::uint8_t kBoardMessageRequest = 3;

class CBBGump : public CGump {
public:
    CBBGump(std::uint32_t board, std::string_view name);
    // Releases the board's messages and its lines, and a request of this board left unanswered.
    ~CBBGump() override;

    // The texts are kept as given; answers the y below the new line.
    std::int32_t AddMessageLine(std::uint32_t message, std::uint32_t replyTo, std::string_view author,
                                std::string_view subject, std::string_view time);
    void RemoveMessageLine(CBBLineGump* line);
    // A message window for writing, for this board.
    void NewMessage(std::uint32_t replyTo, std::string_view subject);
    void OnPost();
    void ScrollUp();
    void ScrollDown();
    // The thread of `line` opened or folded, when the point lies in its icon's box.
    void ToggleThread(CBBLineGump& line, std::int32_t x, std::int32_t y);

    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsBBGump() const override { return true; }

    // Lines in board order: each thread's first message followed by its replies.
    const std::vector<CBBLineGump*>& Lines() const { return m_lines; }
    CBBLineGump* FindLine(std::uint32_t message) const;
    // Whether the line is listed: a thread's first message, or a reply of an open thread.
    bool IsListed(const CBBLineGump& line) const;
    // The listed lines in order.
    std::vector<CBBLineGump*> ListedLines() const;

    std::uint32_t m_board = 0;
    // The number the board object knows this window by, so that messages put into it are asked for.
    GumpRef m_ref = 0;
    bool m_mouseDown = false;
    bool m_closing = false;
    ClipRect m_list{109, 159, 354, 324};
    CBBLineGump* m_firstShown = nullptr;
    CButtonGump* m_scrollUp = nullptr;
    CButtonGump* m_scrollDown = nullptr;
    CThumbGump* m_thumb = nullptr;
    std::int32_t m_lineCount = 0;

private:
    void ApplyVisibility();
    void PlaceThumb();
    void MoveLines(std::size_t from, std::int32_t dy);
    std::size_t IndexOf(const CBBLineGump* line) const;

    std::vector<CBBLineGump*> m_lines;  // children of the window, not owned here
};

class CBBLineGump : public CGump {
public:
    CBBLineGump(std::int32_t x, std::int32_t y, std::int32_t width, std::uint32_t message,
                std::uint32_t replyTo, std::string_view author, std::string_view subject,
                std::string_view time);

    // The line's image: the thread icon, art 5411 and "author - subject [time]" cut with dots.
    void Redraw();
    CBBGump* Board() const;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    bool IsBBLineGump() const override { return true; }

    std::uint32_t m_message = 0;
    std::uint32_t m_replyTo = 0;  // 0 for a thread's first message
    std::int32_t m_thread = -1;   // -1 no replies, 0 folded, 1 open
    bool m_mouseDown = false;
    bool m_held = false;
    std::uint32_t m_pressTick = 0;
    std::int32_t m_clickState = 0;
    std::string m_author, m_subject, m_time;
};

// The open board window of that board, or null.
CBBGump* FindBoardGump(std::uint32_t board);
// What a board asks of the message windows: opening one for writing, and telling the open
// windows of a message that it got its first reply. The message windows install these.
struct BoardHooks {
    void (*newMessage)(std::uint32_t board, std::uint32_t replyTo, std::string_view subject) = nullptr;
    void (*firstReply)(std::uint32_t message) = nullptr;
};
BoardHooks& TheBoardHooks();
