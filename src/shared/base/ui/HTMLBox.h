// HTMLBox: the control that shows an HTML document in a window: a composed picture with an
// optional nine-piece frame and scroll bar, clickable links, mouse selection and, unless
// read-only, a small editor over the first run's text with an internal clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/HTMLDocument.h"
#include "shared/base/ui/OptScrollBar.h"

class ChatScrollBar;

// Box bits, besides the document's.
constexpr std::uint32_t kHtmlBoxSingleLine = 0x1;  // also the 3000 frame art
constexpr std::uint32_t kHtmlBoxReadOnly = 0x2;
constexpr std::uint32_t kHtmlBoxNoScrollBar = 0x4;
constexpr std::uint32_t kHtmlBoxNoFrame = 0x80;
constexpr std::uint32_t kHtmlBoxButton = 0x200;  // a press in the text is a button press of the parent
constexpr std::uint32_t kHtmlBoxSmallFrame = 0x2000;
constexpr std::size_t kHtmlBoxSingleLineLimit = 100;
constexpr std::size_t kHtmlBoxTextLimit = 30000;
constexpr std::int32_t kHtmlBoxMinimumSize = 30;

// What the box asks of the layers above; each fills its member at start-up, and an empty member
// does nothing (or answers none).
struct HTMLBoxHooks {
    // Staff windows: a pending target is answered with the help-queue window's object; nothing is
    // sent without one.
    std::function<void()> answerPendingTarget;
    // Staff chat: an internal link's target as a staff command; nothing goes out without the
    // staff-chat connection.
    std::function<void(const std::u16string& command)> sendStaffCommand;
    // The application: leaves full screen and opens an http or https address in the browser.
    std::function<void(const std::string& url)> openWebPage;
    // The staff help-queue menu at a window point.
    std::function<void(std::int32_t x, std::int32_t y)> openStaffMenu;
    // The modifier keys held now (plat::KeyModifier bits).
    std::function<std::uint8_t()> modifiers;
};

struct BoxPlace {
    std::int32_t x = 0, y = 0;
};

class HTMLBox : public CControlGump, public OptScrollBarOwner {
public:
    // The picture starts at 1 x 1 pixel; linked under `parent` when `attach` (see CreateHTMLBox).
    HTMLBox(CGump* parent, std::int32_t id, std::uint32_t flags, bool passTab, bool attach);

    static HTMLBoxHooks& Hooks();
    // The one clipboard of every box.
    static std::u16string& Clipboard();
    // The size and place of the box last resized or moved by the user.
    static inline BoxPlace lastSize{300, 170};
    static inline BoxPlace lastPosition{10, 10};

    void SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SetText(std::u16string_view html, std::uint16_t colour);
    void Redraw();
    void TakeFocus();

    void HandleScrollPos(std::int32_t position, std::int32_t range, CGump* source) override;
    void HandleScrollStep(std::int32_t down, CGump* source) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleKey(std::int32_t key) override;
    void OnLoseFocus() override;
    bool IsHTMLGump() const override { return true; }

    HTMLDocument* Document() const { return m_document.get(); }
    // The edited text: the first run's.
    const std::u16string* Text() const;

    std::int32_t m_id = 0;
    bool m_passTab = false;
    std::uint32_t m_flags = 0;
    std::int32_t m_frameArt[9] = {};
    ChatScrollBar* m_scrollBar = nullptr;
    ClipRect m_textRect{};
    std::int32_t m_scrollRange = 1, m_scrollPos = 0;
    std::int32_t m_caret = -1, m_selectionEnd = -1;
    bool m_placeholder = true;
    bool m_highlighted = false;
    bool m_pressMoves = false, m_shiftResizes = false;
    bool m_moving = false, m_resizing = false;
    std::int32_t m_pressX = 0, m_pressY = 0;
    bool m_staffMenu = false;
    std::uint16_t m_textColour = 0x7FFF;
    // Set by a window that follows its own box's internal links (the messenger's browser);
    // empty, they go to the staff chat through the hooks.
    std::function<void(const std::u16string& target)> m_onInternalLink;

private:
    bool ReadOnly() const { return (m_flags & kHtmlBoxReadOnly) != 0; }
    bool SingleLine() const { return (m_flags & kHtmlBoxSingleLine) != 0; }
    bool HasFrame() const { return (m_flags & kHtmlBoxNoFrame) == 0; }
    bool InText(std::int32_t x, std::int32_t y) const;
    std::int32_t ScrollBarWidth() const;
    void DrawFrame(std::int32_t frameWidth);
    void Compose(bool cleared);
    void EmptyPlaceholder();
    void GrabFocus();
    void FollowLink(std::int32_t x, std::int32_t y);
    void ScrollToSelectionEnd();
    std::u16string* EditText();
    void DeleteSelection();
    void Insert(std::u16string_view text);

    std::unique_ptr<HTMLDocument> m_document;
    bool m_pictureBlank = false;  // all 0 since it was made: nothing has been drawn into it yet
};

// A new box under `parent`, owned by the gump tree from then on.
HTMLBox* CreateHTMLBox(CGump* parent, std::int32_t id, std::uint32_t flags, bool passTab);

// The address of a link as the browser gets it: UTF-8, every byte outside printable ASCII
// percent-encoded; none unless it is an http or https address.
std::optional<std::string> WebAddressOfLink(std::u16string_view target);
