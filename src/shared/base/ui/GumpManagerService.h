// The gump and mouse services of the hub, answered by CGumpManager and MouseManager.
#pragma once

#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/MouseService.h"

#include <functional>

// The one taker of the next key pressed, or none; it is forgotten once it took a key.
std::function<void(std::uint32_t key)>& NextKeyTaker();

class CGumpManagerService final : public GumpService {
public:
    void Update() override;
    bool DesktopRestored() override;
    void UpdateRestoreQueue() override;
    void SaveDesktop() override;
    void CreateDrawDC(std::int32_t width, std::int32_t height) override;
    void OpenGump(GumpKind kind) override;
    void ShowModalMessage(const char* text) override;
    // A window waiting for the next key pressed (the options window's macro key) takes it.
    bool PassKeyToKeyReceiver(std::uint32_t key, std::uint8_t modifiers, bool repeat) override;
    bool HasFocusGump() override;
    bool FocusGumpHandleKey(std::uint32_t code) override;
    void ClearMarkedItem() override {}
    void RedrawWarModeGumps() override;
    void CloseGenericGumps(std::uint32_t gumpId, std::uint32_t button) override;
    // The modal box (a message box, a query, a text picker) goes without answering.
    void CloseModalBox() override;
    // The drag gump comes with its window; until then there is nothing to close.
    void CloseDragGump() override {}
    // The world view is the gump that answers IsMapGump, made hidden before the main menu; the
    // game area's edge strips are hidden and shown with it.
    void SetWorldViewVisible(bool visible) override;
    bool RestoreDesktop() override;
    void PlaceDesktopGumpsBesideGameArea() override {}
};

class MouseManagerService final : public MouseService {
public:
    void Update() override;
    void OnLButtonDown(std::int32_t x, std::int32_t y) override;
    void OnRButtonDown(std::int32_t x, std::int32_t y) override;
    void OnLButtonUp(std::int32_t x, std::int32_t y) override;
    void OnRButtonUp(std::int32_t x, std::int32_t y) override;
    void SetCursorKind(CursorKind kind) override;
    void SetCursorForTarget(TargetKind kind) override;
    // The software cursor comes with the cursor pictures.
    void CursorTimerProc() override {}
};
