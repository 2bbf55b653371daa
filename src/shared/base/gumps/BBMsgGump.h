// CBBMsgGump: one bulletin-board message, read-only with its reply (and, for the player's own
// message without replies, remove) button, or being written with a subject entry, a small
// word-wrapping editor for the body and a post button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CInputControlGump;
class CThumbGump;

constexpr std::int32_t kMessageArt = 2080;
// What the fields hold; the body keeps at most 80 lines read and 79 written, each of at most 79
// characters.
constexpr std::size_t kMessageAuthorMax = 29, kMessageSubjectMax = 79, kMessageTimeMax = 41;
constexpr std::size_t kMessageLinesMax = 80, kMessageWrittenLinesMax = 79, kMessageLineMax = 79;
constexpr std::int32_t kMessageWrapWidth = 213, kMessageBodyWidth = 215;

class CBBMsgGump : public CGump {
public:
    // Read-only: `message` is the message and `board` the board it was asked from. Writing:
    // `message` is 0 and `board` the board written to. The serials are looked up when used, so
    // the window outlives the objects safely.
    CBBMsgGump(std::uint32_t message, std::uint32_t board, std::uint32_t replyTo, std::string_view author,
               std::string_view subject, std::string_view time, bool editable);

    // A copy of one line, cut to 79 characters; lines past 80 are dropped.
    void AppendBodyLine(std::string_view text);
    void RedrawBody();

    void OnPostMessage();
    void OnReply();
    void OnRemove();
    void ScrollUp();
    void ScrollDown();
    void OpenResizeGump();
    // The first reply arrived: no remove button any more.
    void DropRemoveButton();

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void Resize(std::int32_t width, std::int32_t height, std::int32_t ignored) override;
    void HandleKey(std::int32_t key) override;
    bool IsBBMsgGump() const override { return true; }

    std::string SubjectText() const;
    // How many body lines the body rectangle shows.
    std::int32_t VisibleRows() const;

    std::uint32_t m_message = 0;
    std::uint32_t m_board = 0;
    CInputControlGump* m_subjectEntry = nullptr;
    CThumbGump* m_thumb = nullptr;
    CButtonGump* m_replyButton = nullptr;  // the post button while writing
    CButtonGump* m_removeButton = nullptr;
    ClipRect m_body{30, 120, 245, 0};
    bool m_mouseDown = false;
    bool m_editable = false;
    std::uint32_t m_replyTo = 0;
    std::string m_author, m_subject, m_time;
    std::vector<std::string> m_lines;
    std::int32_t m_firstShown = 0;
    std::int32_t m_caretLine = 0, m_caretColumn = 0;
    std::int32_t m_lineHeight = 1;
    std::int32_t m_redraws = 0;

private:
    void Build(std::int32_t height);
    void DrawBackground();
    void PlaceThumb();
    // Re-wraps from line k on; answers true when the line limit stopped the caret line's wrap.
    bool Rewrap(std::size_t k);
    void InsertChar(char c);
    void Enter();
    void Backspace();
    bool BelowBody(std::int32_t line) const { return line - m_firstShown >= VisibleRows(); }
};

// Every open message window of that message, and the hooks the board calls.
std::vector<CBBMsgGump*> FindMessageGumps(std::uint32_t message);
void InstallMessageWindowHooks();
