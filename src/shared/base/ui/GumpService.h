// GumpService: what the layers below the gumps ask of the gump manager (`CGumpManager`) and
// of the focus gump, with a null implementation until the gump manager exists.
#pragma once

#include <cstdint>

// The kinds that `CGumpManager::OpenGump` makes by name; every other kind is a gump art id.
enum class GumpKind : std::int32_t {
    Journal = 7,
    Status = 8,
    Paperdoll = 10,
    Shop = 48,
    Stack = 49,
    Options = 5000,
    Radar = 5010,
    RadarSecondForm = 5011,
};

class GumpService {
public:
    virtual ~GumpService() = default;

    // The fast step of the frame tick (`CGumpManager::Update`).
    virtual void Update() = 0;
    // True once the desktop restore has placed all its gumps.
    virtual bool DesktopRestored() = 0;
    // One step of the desktop restore, run by the world step until it has finished.
    virtual void UpdateRestoreQueue() = 0;
    virtual void SaveDesktop() = 0;
    // Makes the back buffer again at the window size, and the drawing surface on it.
    virtual void CreateDrawDC(std::int32_t width, std::int32_t height) = 0;
    virtual void OpenGump(GumpKind kind) = 0;
    virtual void ShowModalMessage(const char* text) = 0;

    // Key routing of the window procedure; each answers true when it took the key.
    // The focus gump is its parent's designated key receiver: the parent gets the key.
    virtual bool PassKeyToKeyReceiver(std::uint32_t key, std::uint8_t modifiers, bool repeat) = 0;
    virtual bool HasFocusGump() = 0;
    // `CGump::HandleKey` of the focus gump.
    virtual bool FocusGumpHandleKey(std::uint32_t code) = 0;

    // The world view's marked item loses its mark and is made dirty.
    virtual void ClearMarkedItem() = 0;
    // The status bars and the paperdoll buttons that show the war flag are drawn again.
    virtual void RedrawWarModeGumps() = 0;
    // `CGumpManager::CloseGenericGumps`: every server-made window with this id closes,
    // answering with this button.
    virtual void CloseGenericGumps(std::uint32_t gumpId, std::uint32_t button) = 0;
    // The open modal message box closes; the gump that follows the mouse with a dragged item
    // closes.
    virtual void CloseModalBox() = 0;
    virtual void CloseDragGump() = 0;
    // The world view gump (`GraphicManager::pMapGump`) is shown or hidden.
    virtual void SetWorldViewVisible(bool visible) = 0;
    // `CGumpManager::RestoreDesktop`: true when the restored desktop asks for a maximised window.
    virtual bool RestoreDesktop() = 0;
    // The two windows the restored desktop named go beside the game area.
    virtual void PlaceDesktopGumpsBesideGameArea() = 0;
};

// Without a gump manager there are no gumps, no desktop to restore and no focus gump; the
// drawing surface is the display's back buffer alone.
class NullGumpService final : public GumpService {
public:
    void Update() override {}
    bool DesktopRestored() override { return true; }
    void UpdateRestoreQueue() override {}
    void SaveDesktop() override {}
    void CreateDrawDC(std::int32_t width, std::int32_t height) override;
    void OpenGump(GumpKind) override {}
    void ShowModalMessage(const char*) override {}
    bool PassKeyToKeyReceiver(std::uint32_t, std::uint8_t, bool) override { return false; }
    bool HasFocusGump() override { return false; }
    bool FocusGumpHandleKey(std::uint32_t) override { return false; }
    void ClearMarkedItem() override {}
    void RedrawWarModeGumps() override {}
    void CloseGenericGumps(std::uint32_t, std::uint32_t) override {}
    void CloseModalBox() override {}
    void CloseDragGump() override {}
    void SetWorldViewVisible(bool) override {}
    bool RestoreDesktop() override { return false; }
    void PlaceDesktopGumpsBesideGameArea() override {}
};

// The gump service in the hub, else the null one.
GumpService& Gumps();
