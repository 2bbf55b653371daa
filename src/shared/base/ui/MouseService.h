// MouseService: what the layers below the mouse manager ask of it (`MouseManager`), with a
// null implementation until the mouse manager exists.
#pragma once

#include <cstdint>

// The cursor kinds that the game asks for by name (0..15 are the direction cursors).
enum class CursorKind : std::int32_t {
    World = 0,
    Pointer = 17,
    Target = 19,
    Busy = 20,
};

// What `MouseManager::SetCursorForTarget` is asked for: target kinds 1..8 and 31..38 give a
// direction cursor, every other kind the pointer.
enum class TargetKind : std::int32_t {
    None = 0,
    TargetedCommand = 39,  // a staff command waiting for its target
};

class MouseService {
public:
    virtual ~MouseService() = default;

    // The fast step of the frame tick (`MouseManager::Update`).
    virtual void Update() = 0;
    // Mouse buttons at a client-area point.
    virtual void OnLButtonDown(std::int32_t x, std::int32_t y) = 0;
    virtual void OnRButtonDown(std::int32_t x, std::int32_t y) = 0;
    virtual void OnLButtonUp(std::int32_t x, std::int32_t y) = 0;
    virtual void OnRButtonUp(std::int32_t x, std::int32_t y) = 0;
    virtual void SetCursorKind(CursorKind kind) = 0;
    virtual void SetCursorForTarget(TargetKind kind) = 0;
    // The 25 ms step of the software cursor, on the cursor timer's thread.
    virtual void CursorTimerProc() = 0;
};

// Without a mouse manager the buttons reach no gump and no cursor is drawn.
class NullMouseService final : public MouseService {
public:
    void Update() override {}
    void OnLButtonDown(std::int32_t, std::int32_t) override {}
    void OnRButtonDown(std::int32_t, std::int32_t) override {}
    void OnLButtonUp(std::int32_t, std::int32_t) override {}
    void OnRButtonUp(std::int32_t, std::int32_t) override {}
    void SetCursorKind(CursorKind) override {}
    void SetCursorForTarget(TargetKind) override {}
    void CursorTimerProc() override {}
};

// The mouse service in the hub, else the null one.
MouseService& Mouse();
