// InputLineService: what the window procedure and the typed-key routing ask of the speech
// entry line (`CInputWindow`, drawn by `CInputGump`), with a null implementation until the
// line exists.
#pragma once

#include <cstdint>

class InputLineService {
public:
    virtual ~InputLineService() = default;

    // A key with no focus gump (`CInputWindow::OnKeyDown`); true when the line took it.
    virtual bool OnKeyDown(std::uint32_t key, std::uint8_t modifiers, bool repeat) = 0;
    // A typed character (`CInputWindow::OnChar`).
    virtual void OnChar(std::uint32_t code) = 0;
    // The line drawn again in the hue and font (`CInputGump::Redraw`).
    virtual void Redraw(std::uint16_t hue, std::uint16_t font) = 0;
    // True while a server prompt waits for its answer.
    virtual bool PromptPending() = 0;
    // Answers the pending prompt (`CInputWindow::SendPromptResponse`).
    virtual void SendPromptResponse(std::int32_t type, const char* text) = 0;
};

// Without a speech line no key is taken, nothing is typed and no prompt waits.
class NullInputLineService final : public InputLineService {
public:
    bool OnKeyDown(std::uint32_t, std::uint8_t, bool) override { return false; }
    void OnChar(std::uint32_t) override {}
    void Redraw(std::uint16_t, std::uint16_t) override {}
    bool PromptPending() override { return false; }
    void SendPromptResponse(std::int32_t, const char*) override {}
};

// The speech line's service in the hub, else the null one.
InputLineService& InputLine();
