// The items of the options window's generic pages, and the "options" section that lists them:
// check boxes, colour and hue swatches, sliders, font choices, multiple choices and labels,
// each editing one option of the option tables until the window applies them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/render/SpanTarget.h"

class ColorOptionItem;

// The window's bitmap the items draw into: rows `width` pixels apart.
struct OptionBitmap {
    std::span<std::uint16_t> pixels;
    std::int32_t width = 0, height = 0;
};

// What an item asks of the window it sits in.
class OptionItemOwner {
public:
    virtual ~OptionItemOwner() = default;
    virtual void RedrawPage() = 0;
    virtual void SetChanged() = 0;
    // The hue picker for a colour item; it answers through ColorOptionItem::OnHuePicked.
    virtual void OpenHuePicker(ColorOptionItem&) {}
    // True while the picker a colour item opened is still up (it is then moved onto the screen).
    virtual bool HuePickerOpen() { return false; }
};

// The speech code's two automatic-translation switches, which "TranslationServerAutomatic"
// sets when applied; the speech code installs it.
struct OptionItemHooks {
    std::function<void(bool automatic, bool manual)> setTranslationSwitches;
};
OptionItemHooks& OptionItemHookTable();

// The options text colour and the widths items wrap their text to.
inline constexpr std::uint16_t kOptionTextColour = 0x0842;
inline constexpr std::int32_t kOptionTextWidth = 434;
inline constexpr std::int32_t kOptionLeft = 70;
inline constexpr std::int32_t kOptionRowHeight = 25;
inline constexpr std::size_t kMaxChoices = 12;

enum class OptionArt : std::int32_t {
    Unchosen = 208,
    Chosen = 209,
    CheckOff = 210,
    CheckOn = 211,
    Swatch = 212,
    SliderLeft = 213,
    SliderMiddle = 214,
    SliderRight = 215,
    SliderKnob = 216,
};

class OptionItem {
public:
    OptionItem(std::int32_t page, std::u16string text, std::u16string key)
        : m_page(page), m_text(std::move(text)), m_key(std::move(key)) {}
    virtual ~OptionItem() = default;
    virtual std::int32_t GetHeight() const = 0;
    // At the item's top y of the window's bitmap.
    virtual void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) = 0;
    virtual void Apply() = 0;
    // 1: the window passes the drag on to the item.
    virtual int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) = 0;
    virtual void ResetToDefault() {}

    std::int32_t page() const { return m_page; }
    const std::u16string& text() const { return m_text; }
    const std::u16string& key() const { return m_key; }
    void SetOwner(OptionItemOwner* owner) { m_owner = owner; }

protected:
    // The text's height wrapped to the item width, in Unicode font 0.
    std::int32_t TextHeight() const;
    void DrawText(const OptionBitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                  const ClipRect& clip) const;
    void Redraw() const {
        if (m_owner) m_owner->RedrawPage();
    }
    void Changed() const {
        if (m_owner) m_owner->SetChanged();
    }

    std::int32_t m_page;
    std::u16string m_text;
    std::u16string m_key;
    OptionItemOwner* m_owner = nullptr;
};

class CheckboxOptionItem final : public OptionItem {
public:
    CheckboxOptionItem(std::int32_t page, std::u16string text, std::u16string key);
    std::int32_t GetHeight() const override { return TextHeight() + 1; }
    void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) override;
    void Apply() override;
    int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) override;
    void ResetToDefault() override;
    bool value() const { return m_value; }

private:
    bool m_value = false;
};

class ColorOptionItem final : public OptionItem {
public:
    ColorOptionItem(std::int32_t page, std::u16string text, std::u16string key, bool isHue);
    std::int32_t GetHeight() const override { return TextHeight() + 1; }
    void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) override;
    void Apply() override;
    int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) override;
    void ResetToDefault() override;
    // The picker closed with a hue (-1: none picked).
    void OnHuePicked(std::int32_t index);
    std::int32_t value() const { return m_value; }
    bool isHue() const { return m_isHue; }
    // The colour the swatch shows.
    std::uint16_t SwatchColour() const;

private:
    std::int32_t m_value = 0;
    bool m_isHue = false;
};

class SliderOptionItem final : public OptionItem {
public:
    SliderOptionItem(std::int32_t page, std::u16string text, std::u16string key, std::int32_t minimum,
                     std::int32_t maximum);
    std::int32_t GetHeight() const override { return TextHeight() + 21; }
    void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) override;
    void Apply() override;
    int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) override;
    void ResetToDefault() override;
    std::int32_t value() const { return m_value; }
    std::int32_t minimum() const { return m_minimum; }
    std::int32_t maximum() const { return m_maximum; }

private:
    std::int32_t m_value = 0, m_minimum = 0, m_maximum = 0;
};

class UnifontOptionItem final : public OptionItem {
public:
    UnifontOptionItem(std::int32_t page, std::u16string text, std::u16string key);
    std::int32_t GetHeight() const override { return TextHeight() + 76; }
    void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) override;
    void Apply() override;
    int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) override;
    void ResetToDefault() override;
    std::int32_t value() const { return m_value; }

private:
    std::int32_t m_value = 0;
};

class RadioOptionItem final : public OptionItem {
public:
    RadioOptionItem(std::int32_t page, std::u16string text, std::u16string key,
                    std::vector<std::u16string> choices);
    std::int32_t GetHeight() const override {
        return TextHeight() + kOptionRowHeight * static_cast<std::int32_t>(m_choices.size()) + 1;
    }
    void Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) override;
    void Apply() override;
    int HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) override;
    void ResetToDefault() override;
    const std::u16string& value() const { return m_value; }
    const std::vector<std::u16string>& choices() const { return m_choices; }

private:
    std::u16string m_value;
    std::vector<std::u16string> m_choices;  // 1..kMaxChoices
};

class DummyOptionItem final : public OptionItem {
public:
    using OptionItem::OptionItem;
    std::int32_t GetHeight() const override { return 0; }
    void Draw(const OptionBitmap&, std::int32_t, const ClipRect&) override {}
    void Apply() override {}
    int HandleClick(std::int32_t, std::int32_t, std::int32_t) override { return 0; }
};

struct OptionPageHeader {
    bool present = false;
    std::u16string title, description;
};

// What the "options" section describes: the notice shown when a change needs a restart, the
// pages' titles and descriptions, and the items in section order.
struct OptionsSection {
    std::u16string notice;
    std::array<OptionPageHeader, 10> pages;
    std::vector<std::unique_ptr<OptionItem>> items;
};

// The section's strings by number (null past the end). Reading stops, keeping the items read
// so far, at the first entry that breaks the grammar, with a log line.
using OptionStringSource = std::function<const std::u16string*(std::int32_t)>;
OptionsSection ParseOptionsSection(const OptionStringSource& strings);
