// GenericGump: the window a server describes in full with a layout text and a list of texts,
// its element tree, and the reply it sends when it is answered.
//
// The layout is a server's program: anything goes. Elements live in one array and link to each
// other by index, so that no walk over the tree (placement, drawing, hit testing, the reply,
// destruction) recurses as deep as the server nests its groups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/ui/CGump.h"

class GenericGump;
class HTMLBox;

// Element kinds, in the order of the layout keywords that make them.
enum class GumpElementType : std::int32_t {
    Group = 0,
    Picture = 1,      // gumppic
    ItemPicture = 2,  // tilepic
    Frame = 3,        // resizepic
    Text = 4,
    Button = 5,
    CheckBox = 6,
    Radio = 7,
    TextEntry = 8,
    CroppedText = 9,
    Html = 10,  // htmlgump, xmfhtmlgump
};

constexpr std::int32_t kNoElement = -1;
// Flag bits of a button.
constexpr std::int32_t kGumpButtonReply = 0x1;
constexpr std::int32_t kGumpButtonPage = 0x2;
// The most characters a text entry takes by typing, and reports.
constexpr std::size_t kGumpEntryLimit = 239;
// The command buffer of the scanner, terminator included.
constexpr std::size_t kGumpCommandBuffer = 1024;
// The window image and every scratch image stay within this many pixels in each direction.
constexpr std::int32_t kGumpImageLimit = 4096;

class GenericGumpElement {
public:
    // Draws the element (a group: nothing) into the window's image.
    void Draw(GenericGump& window) const;
    // The element of this one's visible subtree that takes a point: the last child that
    // answers wins, else the element itself when it is not a group and holds the point.
    std::int32_t HitTest(const GenericGump& window, std::int32_t x, std::int32_t y) const;
    void HandleMouseMove(GenericGump& window, std::int32_t x, std::int32_t y);
    // Both answer whether the window goes on: false only once the window has been answered,
    // after which neither the element nor the window may be touched.
    bool Press(GenericGump& window, std::int32_t x, std::int32_t y);
    bool Release(GenericGump& window, std::int32_t x, std::int32_t y);

    bool Contains(std::int32_t px, std::int32_t py) const;

    std::int32_t index = kNoElement;  // its own place in the window's array
    std::int32_t parent = kNoElement;
    std::int32_t page = 0;
    std::int32_t childPage = 1;
    std::int32_t group = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t art = 0;  // text elements: the hue
    std::int32_t secondArt = 0;
    std::int32_t firstChild = kNoElement;
    std::int32_t lastChild = kNoElement;
    std::int32_t next = kNoElement;
    GumpElementType type = GumpElementType::Group;
    std::u16string text;
    std::int32_t flags = 0;
    std::int32_t id = 0;
    std::int32_t pageTarget = 0;  // buttons: the page; switches: the start state
    std::int32_t state = 0;
    std::int32_t itemHue = 0;  // tilepic: the hue of the remap table's entry
    HTMLBox* html = nullptr;   // Html: the box, a child gump of the window
};

// What a reply carries beside serial, gump id and button.
struct GumpReplyContent {
    std::vector<std::uint32_t> switches;
    std::vector<GumpEntryReply> entries;  // texts of at most kGumpEntryLimit characters
};

class GenericGump : public CGump {
public:
    // Scans the layout and builds the image. The texts are the packet's, in order.
    GenericGump(std::uint32_t serial, std::uint32_t gumpId, std::int32_t x, std::int32_t y,
                std::string_view layout, std::vector<std::u16string> texts);
    ~GenericGump() override;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleKey(std::int32_t key) override;
    bool IsGenericGump() const override { return true; }
    bool IsClosable() const override { return m_closedByCloseAll != 0; }

    // Answers with `button` and deletes the window when the id is its own; else nothing.
    void CloseWithReply(std::uint32_t gumpId, std::uint32_t button);
    void OnLoseFocus();
    // Sends the reply (nothing with serial 0 or without a connection). The caller deletes.
    void SendGenericGumpReplyPacket(std::uint32_t button) const;
    void Redraw();

    // The switches that are on and every text entry, gathered children first over the whole
    // tree, on every page.
    GumpReplyContent GatherReply() const;

    // The element tree as text, one element a line, indented by depth: for tests and logs.
    std::string DumpTree() const;

    const std::vector<GenericGumpElement>& Elements() const { return m_elements; }
    std::vector<GenericGumpElement>& Elements() { return m_elements; }
    std::int32_t FirstElement() const { return m_first; }

    // Fields beyond the CGump ones.
    std::int32_t m_currentPage = 1;
    std::int32_t m_mouseDown = 0;
    std::int32_t m_downX = 0, m_downY = 0;
    std::int32_t m_movable = 1;
    std::int32_t m_closedByCloseAll = 1;
    std::int32_t m_closedByRightClick = 1;
    std::uint32_t m_serial = 0;
    std::uint32_t m_gumpId = 0;
    std::int32_t m_pressed = kNoElement;
    std::int32_t m_focused = kNoElement;

private:
    friend class GenericGumpElement;

    void Scan(std::string_view layout);
    void RunCommand(std::string_view command);
    // The element a command of group `group` goes under (kNoElement: the top level); false
    // when no element has that group number.
    bool FindGroup(std::int32_t group, std::int32_t& found);
    std::int32_t Append(GenericGumpElement element);
    // Text `index` of the packet, or an empty one past the end or once the window's elements
    // have taken their share of text.
    const std::u16string& TextAt(std::int64_t index);
    // Takes `cost` from what this redraw may still spend; false (logged once) when it cannot.
    bool SpendDrawWork(std::int64_t cost);
    void MakeHtml(GenericGumpElement& element, std::u16string_view text, std::int32_t background,
                  std::int32_t scrollbar);
    // True when element `i` is shown: page 0 or the page of its list (the window's or its group's).
    bool Shown(std::int32_t i) const;
    // Calls fn on each shown top-level element in order; stops when fn answers false.
    template <typename Fn>
    void ForEachShownTop(Fn fn) const;
    // The shown elements in drawing order (pre-order, hidden subtrees skipped).
    std::vector<std::int32_t> ShownInOrder() const;
    void SetRadio(std::int32_t i);
    void RedrawIfWanted();

    std::vector<std::u16string> m_texts;
    std::vector<GenericGumpElement> m_elements;
    std::int32_t m_first = kNoElement;
    std::int32_t m_last = kNoElement;
    std::int32_t m_scanPage = 0;
    std::int32_t m_scanGroup = 0;
    std::int32_t m_cachedGroup = -1;  // the group whose place m_cachedPlace holds; -1 none
    std::int32_t m_cachedPlace = kNoElement;
    bool m_cachedFound = false;
    // Presses and releases ask for one redraw when the mouse event is over: a layout of many
    // overlapping elements would otherwise redraw once for each.
    bool m_redrawWanted = false;
    std::int64_t m_htmlPixels = 0;  // the pictures of the HTML boxes so far
    std::size_t m_textChars = 0;    // the characters the elements have taken of the texts
    bool m_textBudgetSpent = false;
    std::int64_t m_drawWorkLeft = 0;
    bool m_drawBudgetSpent = false;
};
