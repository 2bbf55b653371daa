// CGumpManager: the top-level gumps, focus, mouse-over and modal box, the per-frame update,
// drawing every gump over the world and presenting the frame, tooltips, opening gumps by kind
// and the close-all walks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/CGump.h"

class CDrawItem;

// The kinds whose lose-focus behaviour lives with their classes, in the order KillFocus asks
// them (the control family's OnLoseFocus is called directly).
enum class LoseFocusKind : std::size_t {
    Generic,
    Profile,
    Escalate,
    Stack,
    InputControl,
    UnicodeInputControl,
    Book,
    BBMsg,
    Skill,
    EditList,
    UnicodeEditList,
    Count
};

// What the manager asks of the classes and managers above and beside it. The folders that
// build them fill these at start-up; an empty member does nothing (or answers no).
struct GumpManagerHooks {
    // Every open message box whose owner is the gump forgets it.
    std::function<void(CGump& gump)> forgetMessageBoxOwner;
    // A resize frame whose target is the gump that goes calls nothing later.
    std::function<void(CGump& gump)> forgetResizeTarget;
    // The object's gump link (and a container's open-container link) is cleared when it is the gump.
    std::function<void(CDrawItem& object, CGump& gump)> forgetObjectGump;
    std::function<bool(const CDrawItem& object)> isCorpse;
    // The object that `item` lies in or on, or null.
    std::function<CDrawItem*(const CDrawItem& item)> holderOf;
    std::function<void(CGump& shop)> raiseShopPartner;
    std::function<void(CGump& radar)> blinkPlayerDot;
    std::function<void(CGump& status)> redrawStatus;
    // The war button of a paperdoll shows the mobile's war flag again.
    std::function<void(CGump& paperdoll)> redrawWarButton;
    std::function<void(CGump& generic, std::int32_t gumpId, std::int32_t button)> closeGenericWithReply;
    // The player's highlighted object loses its mark when the mouse leaves its gump.
    std::function<void(CGump* gumpUnderMouse)> clearHighlightedObject;
    std::function<void()> loadSkillGroups;
    // The typed-text line drawn again (`CInputWindow::Redraw`) when the focus changes.
    std::function<void()> redrawInputLine;
    // A gump that redraws itself after a change of its art or state (the appended Redraw).
    std::function<void(CGump& gump)> redraw;
    std::array<std::function<void(CGump& gump)>, static_cast<std::size_t>(LoseFocusKind::Count)> loseFocus;
};

// One saved rectangle: its window rectangle and the pass's buffer base (buffer index of window
// pixel (x, y) = base + y * W + x, the same index in the save buffer and the back buffer).
struct SaveRecord {
    ClipRect rect;
    std::int64_t base = 0;
};

constexpr std::size_t kSaveListLimit = 32768;
constexpr std::int32_t kToolTipFlipCursorLimit = 251;

class CGumpManager {
public:
    static void startup();
    // Deletes every gump and forgets every pointer; safe to call twice.
    static void shutdown();
    // The back buffer made again at the window's size. On this platform the back buffer is the
    // drawing surface: presenting waits until it exists.
    static void CreateDrawDC(std::int32_t width, std::int32_t height);

    static CGump* GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded, bool clickThroughBarks);
    static CGump* FindGumpForObject(CDrawItem* object, bool paperdoll, bool shop, CGump* first, bool status);
    static CGump* FindHolderGump(CDrawItem* item);

    static void SetFocus(CGump* gump);
    static void KillFocus();

    static void Update();
    static void UpdateBarks();
    static void RepositionBarks();
    static void DrawAllGumps(ClipRect r, bool final);
    static void PresentFrame(const ClipRect& r);
    // The tooltip text of number n, or null.
    static const char16_t* GetTooltipText(std::int32_t n);

    // What the frame gate asks of the gumps. LooksPrint folds every gump's place, size, frame,
    // art and showing, the tree's order, focus, mouse-over, capture, the modal box, the
    // tooltip and the cursor into one number: a different number means a different picture.
    static std::uint64_t LooksPrint();
    // True while a gump animates (see CGump::Animates) or the drawing pass has a tooltip to
    // bring up: the frame must then be drawn whatever the print says.
    static bool FrameMustDraw();

    static CGump* OpenGump(CDrawItem* object, std::int32_t kind, CGump* parent, bool isContainer,
                           bool wantStatus);
    static CGump* ShowModalMessage(const char* text, CGump* owner, bool large, bool backToMainMenu,
                                   bool wide);
    static CGump* ShowPointerGump(std::int32_t worldX, std::int32_t worldY, bool show);
    static void CloseAllGumps();
    static void CloseAllButPartyChat();
    static void CloseAllButWorldView();
    static void CloseGenericGumps(std::int32_t gumpId, std::int32_t button);

    // The window the gumps live in: the back buffer's size, else the main window's client size.
    static std::int32_t WindowWidth();
    static std::int32_t WindowHeight();

    // The drawing pass: the back buffer and save buffer rows of window row y from column
    // `left` to `right`, or empty when the span does not lie in one piece of the ring.
    static std::span<std::uint16_t> BackRow(std::int32_t y, std::int32_t left, std::int32_t right);
    static std::span<std::uint16_t> SaveRow(std::int32_t y, std::int32_t left, std::int32_t right);
    // A SaveBackground of `rect`: recorded unless the list is full (then the view is redrawn).
    static void RecordSave(const ClipRect& rect);
    static std::size_t SaveCount() { return saveList.size(); }

    static GumpManagerHooks& Hooks();

    // The state of the manager; all pointers but the top-level list are not owned.
    static inline CGump* firstGump = nullptr;
    static inline CGump* lastGump = nullptr;
    static inline CGump* focusGump = nullptr;
    static inline CGump* mouseonGump = nullptr;
    static inline CGump* modalGump = nullptr;
    static inline CGump* toolTipGump = nullptr;
    static inline CGump* hoveredGump = nullptr;
    static inline std::uint32_t hoverStartTick = 0;
    static inline CGump* helpTextGump = nullptr;
    static inline CGump* optionsGump = nullptr;
    static inline CGump* radarGump = nullptr;
    static inline CGump* partyChatGump = nullptr;
    static inline CGump* partyGump = nullptr;
    static inline CGump* fightingGump = nullptr;
    static inline CGump* updateCursor = nullptr;
    static inline CGump* closeCursor = nullptr;
    static inline bool deletingChildren = false;
    static inline std::vector<SaveRecord> saveList;
    static inline bool saveListOverflowed = false;
    static inline ClipRect presentRect{};
    static inline std::int32_t cascadeX = 16, cascadeY = 16;
    // The buffer base of the running drawing pass (see SaveRecord).
    static inline std::int64_t passBase = 0;

private:
    static void DrawPiece(const ClipRect& r, bool final);
    static void ShowToolTip(std::int32_t width, std::int32_t height);
    static void PlayBackSaves();
};

// Whether a bark takes mouse clicks: item-property barks always, other barks when their speaker
// is a mobile or a corpse.
bool IsBarkSolid(CGump& bark);
