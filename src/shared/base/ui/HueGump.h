// CHueGump: the free-standing hue picker of 200 swatches and a shade slider, opened by the
// server's 0x95 request (and answered with a 0x95 from its destructor) or by a colour option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;
class ColorOptionItem;

constexpr std::int32_t kHueGumpArt = 2310;
constexpr std::int32_t kHueSwatchLeft = 34, kHueSwatchTop = 34, kHueSwatchRight = 193, kHueSwatchBottom = 113;

// Shared by every hue picker: a press that began on the swatches is held; a right click is
// closing the picker without a choice (cleared by every destructor).
extern bool huePicking;
extern bool huePickerCancelled;

class CHueGump : public CGump {
public:
    // The server's picker: centred, hue 3 at shade 1, answering on close.
    CHueGump(std::uint32_t serial, std::uint16_t requestValue, std::uint16_t graphic);
    // The option picker; it reports to the option item (or to the pending colour option of the
    // options window when none is given) instead of the server.
    struct ForOption {};
    CHueGump(ForOption, std::int32_t x, std::int32_t y, std::int32_t art, ColorOptionItem* option,
             std::string_view title, std::uint16_t hue);
    ~CHueGump() override;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t value, std::int32_t range, CGump* thumb) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsHueGump() const override { return true; }

    void ShadeDown();
    void ShadeUp();
    void Redraw();
    // The item of the request in the chosen hue, right of the swatches.
    void DrawPreviewItem();

    // The hue a press at (x, y) inside the swatch area picks.
    std::uint16_t HueAt(std::int32_t x, std::int32_t y) const;

    CThumbGump* m_thumb = nullptr;
    CButtonGump* m_shadeDownButton = nullptr;
    CButtonGump* m_shadeUpButton = nullptr;
    bool m_buttonDown = false;
    bool m_previewArt = false;
    ColorOptionItem* m_optionItem = nullptr;
    bool m_previewItem = false;
    bool m_replyOnClose = false;
    bool m_notifyOption = false;
    std::uint32_t m_serial = 0;
    std::uint16_t m_requestValue = 0;
    std::uint16_t m_graphic = 0;
    std::string m_title;
    std::uint16_t m_hue = 3;
    std::uint16_t m_shade = 1;

private:
    void Build();
    PixelBlock m_background;  // art 2310 without its zero pixels
};

// The options window's pending colour item, told when an option picker closes that was given
// none; set by whoever opens the picker.
ColorOptionItem*& PendingHueOption();
CHueGump*& PendingHuePicker();
