// CStringPickerGump: the modal menu of texts the server offers with 0x7C when its first entry
// has no picture: one radio-style toggle per entry, a cancel and an OK button, and the 0x7D
// answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/base/ui/CGump.h"

class CToggleControlGump;

constexpr std::int32_t kStringPickerWidth = 400;
constexpr std::size_t kPickerTitleLimit = 79;

struct PickerEntry {
    std::uint16_t graphic = 0;
    std::uint16_t hue = 0;
    std::optional<std::string> text;  // none: the entry had no text
};

class CStringPickerGump : public CGump {
public:
    // Centred in the client window and made the modal box.
    CStringPickerGump(std::string_view title, std::uint32_t serial, std::uint16_t menuId,
                      const std::vector<PickerEntry>& entries);
    ~CStringPickerGump() override;

    // The first button: answers "nothing chosen" and deletes the window.
    void OnCancel();
    // The second: answers the first toggle that is on, or asks for a choice and stays open.
    void OnOK();

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleChildChange(CGump* child) override;

    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTime = 0;
    std::vector<std::uint16_t> m_ids;
    std::vector<CToggleControlGump*> m_toggles;  // children, in entry order
    std::uint32_t m_serial = 0;
    std::uint16_t m_menuId = 0;

private:
    void Answer(std::uint16_t index, std::uint16_t graphic);
};
