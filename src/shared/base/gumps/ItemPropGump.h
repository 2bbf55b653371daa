// CItemPropGump: the two-line popup over an object that the server fills with its name and a
// bracketed list of localised properties (or a custom text). It is a bark: it stands in the
// object's chain, expires like one and is drawn and clicked like one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/base/gumps/BarkGumps.h"

struct ItemProperties;

class CItemPropGump final : public CBarkGump {
public:
    static constexpr std::size_t kMaxProperties = 10;
    static constexpr std::uint16_t kHue = 1153;
    static constexpr std::int32_t kTitleHeight = 36;
    static constexpr std::int32_t kSecondLineY = 18;
    static constexpr std::int32_t kCustomTextNumber = 1037009;
    static constexpr std::int32_t kHiddenListNumber = 1038000;

    CItemPropGump(std::int32_t titleNumber, CGump* attached, CObj* object);

    bool IsItemPropGump() const override { return true; }
    void Render(std::uint16_t hue) override;

    void AddProperty(std::uint32_t textNumber, std::int16_t value);
    // Keeps the first `length` bytes; a length below 1 sets nothing.
    void SetCustomText(const char* text, std::int32_t length);
    void Build();

    const std::u16string& Title() const { return m_title; }
    const std::u16string& SecondLine() const { return m_second; }
    std::int32_t PropertyCount() const { return m_propertyCount; }

    bool m_showProperties = true;
    bool m_hasCustomText = false;

private:
    std::u16string m_title;
    std::u16string m_second;
    std::array<std::uint32_t, kMaxProperties> m_propertyNumbers{};
    std::array<std::int16_t, kMaxProperties> m_propertyValues{};
    std::int32_t m_propertyCount = 0;
    std::optional<std::string> m_customText;
    bool m_built = false;
};

// The popup of the server's list, built and linked at the top level (0 when nothing shows).
GumpRef OpenItemPropGump(CObj& object, const ItemProperties& list);
