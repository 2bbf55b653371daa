// The chat family's parts used by the framework's text windows: ChatBorder, a strip of gump art
// that passes the mouse to its window, and ChatTextBox, word-wrapped lines of wide text that
// scroll by pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/OptScrollBar.h"

class ChatScrollBar;

// While on, the chat family measures and draws in the help-text popup's font (its space width
// and anti-aliasing stay the chat's): the popup sets it around its own calls.
bool& ChatFontOverride();
// Turns ChatFontOverride on for its lifetime.
class ChatFontSwitch {
public:
    ChatFontSwitch() : m_was(ChatFontOverride()) { ChatFontOverride() = true; }
    ~ChatFontSwitch() { ChatFontOverride() = m_was; }
    ChatFontSwitch(const ChatFontSwitch&) = delete;
    ChatFontSwitch& operator=(const ChatFontSwitch&) = delete;

private:
    bool m_was;
};
// Holds the chat font (or the popup's, see ChatFontOverride) for its lifetime.
class ChatFontScope : UnicodeFontScope {
public:
    ChatFontScope();
};

class ChatBorder : public CControlGump {
public:
    // Gump art `art` repeated along `length` pixels, across (horizontal) or down.
    ChatBorder(CGump* parent, std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
               std::int32_t length);

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override { ForwardLButtonDown(x, y); }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override { ForwardLButtonUp(x, y); }
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
};

class ChatTextBox : public CControlGump {
public:
    explicit ChatTextBox(CGump* parent);

    void SetGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // One more line, wrapped to the box's width.
    void AddText(std::u16string_view text, std::uint16_t colour);

    // The chat windows' boxes: how many lines are kept, and the number the owner knows the box
    // by in its scroll-bar reports.
    void Configure(std::int32_t maxLines, std::int32_t id);
    // A line with its colours, its name range and the language tag of its source. A full box
    // reuses its oldest line.
    void AddLine(std::u16string_view text, std::uint16_t textColour, std::uint16_t nameColour,
                 std::int32_t nameStart, std::int32_t nameEnd, std::string_view tag);
    // The first line showing `text` takes the new values; without one the line is added.
    void UpdateLine(std::u16string_view text, std::uint16_t textColour, std::uint16_t nameColour,
                    std::int32_t nameStart, std::int32_t nameEnd);
    void RemoveLine(std::u16string_view text);
    void Clear();
    // The last line is the one being edited. A text ending in "$" is entered at once.
    void SetText(std::u16string_view text);
    void AppendText(std::u16string_view text);
    // The same without the "$" test: a user's name is text, not a command.
    void AppendPlainText(std::u16string_view text);
    std::u16string GetText() const;
    // The last line's measured height, and its text's width plus 4 (0 for no width).
    std::int32_t GetLastLineHeight() const;
    std::int32_t GetTextWidth() const;
    void ShowCaret();
    void OnLoseFocus() override;
    // The editing keys; Enter hands the line to the owner's HandleTextEntered.
    void HandleKey(std::int32_t key) override;
    std::int32_t Caret() const { return m_caret; }
    std::int32_t Id() const { return m_id; }

    static constexpr std::size_t kMaxEditUnits = 1023;
    // The top of the text at position of range (a range of 0 or less goes to the top).
    void ScrollTo(std::int32_t position, std::int32_t range);
    void ScrollLine(bool down);
    void Redraw();
    // The lines' heights added up, as measured when they came or the box was resized.
    std::int32_t ContentHeight() const { return m_total; }
    // The lines' height less the box's: negative while they fill less than the box, when the
    // view at the bottom shows them at the box's foot.
    std::int32_t MaxScroll() const { return m_total - m_height; }
    // How far a scroll bar can move the view (at least 0).
    std::int32_t ScrollRange() const { return std::max(MaxScroll(), 0); }

    // Sets the view and tells the owner.
    void SetScrollPos(std::int32_t position);
    // The line under a point of the box, or -1; its top in the box goes to `top`.
    std::int32_t GetLineAtMouse(std::int32_t y, std::int32_t* top = nullptr) const;
    // The line under the mouse pointer, or -1.
    std::int32_t LineUnderMouse(std::int32_t* top = nullptr) const;
    // A translation arrived for `box`: "name: text" (the text alone without a name) in the
    // text colour, tagged with the user's language so that it is not offered again. Nothing
    // without a box or with neither name nor text.
    static void OnTranslation(ChatTextBox* box, const char16_t* name, const char16_t* text);

    // A selectable box hands a clicked line's text to m_onChoose; the others pass the mouse to
    // their window, so that dragging a box drags the window.
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    // A selectable box redraws as the mouse comes, moves and leaves: its highlight follows.
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    bool m_selectable = false;
    // Lines break at words to fit the box less 4 pixels; else each is one row.
    bool m_wrap = true;
    // Under the text: a 15-bit colour (0: transparent), or the negated number of a gump art
    // tiled from the top left.
    std::int32_t m_background = 0;
    std::function<void(std::u16string_view)> m_onChoose;

    struct Line {
        std::u16string text;
        std::uint16_t colour = 0;
        std::uint16_t nameColour = 0;
        std::int32_t nameStart = -1, nameEnd = -1;
        std::string tag;
        std::int32_t height = kUnicodeLineHeight;  // 18 a row, measured once
        struct Reach {
            std::int32_t above = 0, below = 0;
        };
        // The rows the glyphs may reach past the line's own, found in font `reachFont` (-1: not yet).
        mutable Reach reach{};
        mutable std::int32_t reachFont = -1;
    };
    std::vector<Line> m_lines;
    std::int32_t m_scroll = 0;

private:
    void Enter();
    // Tells the owner where the view stands, for its scroll bar.
    void ReportScroll();
    void DrawLine(const SpanTarget& target, const ClipRect& clip, const Line& line, std::int32_t top) const;
    void DrawCaret(const SpanTarget& target, const ClipRect& clip, std::int32_t top) const;
    void InvertRows(std::int32_t top, std::int32_t height);
    std::int32_t Measure(std::u16string_view text) const;
    // How many rows the line's glyphs may reach above its top row and below its bottom one, in
    // the font in use.
    static Line::Reach InkReach(const Line& line);
    // Whether the line at `top` may touch a row from `from` to before `to`.
    static bool LineReaches(const Line& line, std::int32_t top, std::int32_t from, std::int32_t to);
    // The lines drawn over the background between two rows of the box, as the full picture
    // has them there.
    void PaintRows(std::int32_t from, std::int32_t to);
    void FillBackgroundRows(std::int32_t from, std::int32_t to);
    // After a line came below a view that followed it: the picture moves up by the line's
    // height and only the rows that can differ are drawn again. False when that cannot give
    // the same picture as a full redraw.
    bool ScrollPictureForNewLine(std::size_t oldestDrawn, std::size_t removed);
    // The oldest line a full redraw draws now.
    std::size_t OldestDrawnLine() const;
    // The state the frame was last drawn in, while it holds just the background and the lines.
    struct Picture {
        bool plain = false;
        std::int32_t scroll = 0, total = 0, width = 0, height = 0, background = 0;
        std::size_t count = 0;
        std::int32_t font = 0, space = 0;
        bool antiAlias = false, is565 = false, codes = false;
        std::uint32_t style = 0;
        const std::uint16_t* pixels = nullptr;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture() const;
    // No caret, highlight or tiled art, and wrapped lines: the picture is background and lines.
    bool PicturePlain() const;
    Picture m_picture;
    // Every line measured again (after a resize); the view goes to the bottom.
    void Relayout();
    // The edited last line measured again, with the same effect on the view.
    void RemeasureLast();
    void ClampScroll();
    std::int32_t m_total = 0;
    std::int32_t m_maxLines = 0x7FFFFFFF;
    std::int32_t m_id = 0;
    std::int32_t m_caret = -1;
};

// A drop-down list: the first texts of its items in a selectable box with a scroll bar, inside
// four border pieces, on the given background (as a text box's). A click on an item hands its text to
// `chosen` (which is expected to delete the panel); a right click deletes it; `gone` runs at its deletion.
class ChatListPanel : public CControlGump, public OptScrollBarOwner {
public:
    using Item = std::pair<std::u16string, std::u16string>;
    ChatListPanel(CGump* owner, std::span<const Item> items, std::int32_t background,
                  std::function<void(std::u16string_view)> chosen, std::function<void()> gone);
    ~ChatListPanel() override;

    // Held inside an owner that got smaller.
    void FitToOwner();

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) override;
    void HandleScrollPos(std::int32_t position, std::int32_t range, CGump* bar) override;
    void HandleScrollStep(std::int32_t down, CGump* bar) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    ChatTextBox& List() { return *m_list; }
    ChatScrollBar& ScrollBar() { return *m_bar; }

private:
    void Layout();
    std::vector<ChatBorder*> m_borders;  // children, owned by the gump tree
    ChatTextBox* m_list = nullptr;
    ChatScrollBar* m_bar = nullptr;
    std::function<void()> m_gone;
};
