// HTMLGump: the framed window every messenger window is made of: a title, an optional header
// text, up to four labelled header rows, standard buttons along the bottom and in the corners,
// and a body area holding a text box or a list. It lays itself out again at each new size, can
// be minimised to an icon that tells whether unread mail waits, moved by its frame when it has
// a resize handle, and resized down to a minimum size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class HTMLBox;

// The button kinds: 0 resize handle, 1 minimise, 2 close, 3..13 buttons whose words are part
// of their art, 14 the toggle.
enum class HTMLGumpButtonKind : std::int32_t {
    Resize = 0,
    Minimise = 1,
    Close = 2,
    Toggle = 14,
};
inline constexpr std::int32_t kHTMLGumpButtonKinds = 15;

// The unread count the minimised icon shows: the message store's, unless a test puts in its
// own; empty, it is 0.
using MessengerUnreadCountFn = std::int32_t (*)();
MessengerUnreadCountFn& MessengerUnreadCountHook();
std::int32_t MessengerUnreadCount();

// The place of a button of size w x h with `placement` in a W x H window whose corner art
// 2602 is B x T; `closeWidth` is the width of the window's close button, 0 without one.
struct ButtonPlace {
    std::int32_t x = 0, y = 0;
};
ButtonPlace HTMLGumpButtonPlace(std::int32_t kind, std::int32_t placement, std::int32_t W, std::int32_t H,
                                std::int32_t w, std::int32_t h, std::int32_t B, std::int32_t T,
                                std::int32_t closeWidth);

class HTMLGump : public CControlGump {
public:
    static constexpr std::size_t kTextUnits = 256;
    static constexpr std::int32_t kDefaultMinWidth = 320, kDefaultMinHeight = 160;

    // Not minimised, no buttons, texts, flags or children; minimum size 320 x 160. The size is
    // taken as given until the first Relayout.
    HTMLGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~HTMLGump() override;

    // A child dialog's answer; true tells the dialog to delete itself, false that this window
    // deleted itself (and the dialog with it).
    virtual bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value);
    virtual void UpdateButtonStates() {}

    // The button of `kind` at `placement`; a kind outside 0..14, or one that has a button
    // already, adds nothing. Answers the kind's button, or null.
    CButtonGump* AddButton(std::int32_t kind, std::int32_t placement);
    CButtonGump* Button(std::int32_t kind) const;

    // A size of 0 or less keeps the present one; the size is raised to the minimum, the image
    // rebuilt and rendered, and the children laid out.
    void Relayout(std::int32_t width, std::int32_t height);
    void Resize(std::int32_t width, std::int32_t height, std::int32_t) override { Relayout(width, height); }
    void RenderFrame();
    void LayoutChildren();
    // The resize handle's callback: the resize frame over this window.
    void StartResize();
    void Close();

    CGump* GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) override;
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleKey(std::int32_t key) override;

    bool IsClosable() const override { return true; }
    bool IsHTMLGump() const override { return true; }
    bool IsControlGump() const override { return true; }

    // Bounded setters of the texts (at most 256 units each).
    void SetTitle(std::u16string_view text);
    void SetHeaderText(std::u16string_view text);
    // The icon art the next draw shows: 4000 with unread mail, else 4001.
    std::int32_t IconArt() const { return m_iconArt; }

    std::array<CButtonGump*, kHTMLGumpButtonKinds> m_buttons{};
    std::array<std::int32_t, kHTMLGumpButtonKinds> m_placements{};
    bool m_titleCentred = false;
    bool m_singleLineBody = false;
    std::u16string m_title, m_headerText;
    bool m_showTo = false, m_showFrom = false, m_showDate = false, m_showSubject = false;
    std::u16string m_toValue, m_fromValue, m_dateValue, m_subjectValue;
    std::u16string m_toggleLabel;
    CGump* m_addressList = nullptr;  // children, owned by the gump tree
    CGump* m_messageList = nullptr;
    HTMLBox* m_toBox = nullptr;
    HTMLBox* m_subjectBox = nullptr;
    HTMLBox* m_bodyBox = nullptr;
    std::int32_t m_minWidth = kDefaultMinWidth, m_minHeight = kDefaultMinHeight;
    bool m_dragging = false;
    std::int32_t m_clickState = 0;  // clicks on the minimised icon: 0, 1 or 2
    std::uint32_t m_firstClickTick = 0;
    bool m_dragStarted = false;

protected:
    // Raised with this window by a press: the compose window brings its address picker along.
    virtual void BringCompanionsToFront() {}

private:
    void RenderIcon(std::int32_t art);

    std::int32_t m_anchorX = 0, m_anchorY = 0;
    std::int32_t m_iconArt = 4001;
    // Expires with the window: the resize frame, which may outlive it, checks it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Unicode text in `style` while it lives; the caller's style comes back after it.
class MessengerTextStyle {
public:
    explicit MessengerTextStyle(std::uint32_t style);
    ~MessengerTextStyle();
    MessengerTextStyle(const MessengerTextStyle&) = delete;
    MessengerTextStyle& operator=(const MessengerTextStyle&) = delete;
};

// Bounded copy of outside or user text into a 256-unit field.
std::u16string HTMLGumpText(std::u16string_view text);
