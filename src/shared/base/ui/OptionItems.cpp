// The options window's items and the section that lists them.
#include "shared/base/ui/OptionItems.h"

#include <algorithm>
#include <optional>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/ui/GumpArt.h"

namespace {

// Implements the items of the options window and the parser that builds them from a list of
// strings. An item loads its saved option into m_value when constructed, Draw shows that value,
// clicks and ResetToDefault change it, and Apply writes it to the saved options. Colour items get
// a new value through OnHuePicked instead of directly from the click. Draw and HandleClick each
// work out the row positions, so their arithmetic must change together. Case-blind comparisons
// fold only a to z; other letters must match exactly.
char16_t FoldAz(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The sizes are compared first because std::equal reads as many units of b as a holds.
bool EqualsFolded(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return FoldAz(x) == FoldAz(y); });
}

// Case counts here, unlike in EqualsFolded: "#checkbox" does not match "#CHECKBOX".
bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

CUnicodeString Key(const std::u16string& key) {
    return CUnicodeString(key.c_str());
}

// Each char becomes one UTF-16 unit with no decoding, which is exact for ASCII such as the digits
// from std::to_string.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::int32_t ArtWidth(OptionArt art) {
    std::int32_t width = 0, height = 0;
    GetGumpArtSize(static_cast<std::int32_t>(art), width, height);
    return width;
}

// The right and bottom edges lie outside: art 20 wide at left 10 takes x from 10 to 29. Art of
// size 0 is never hit.
bool InsideArt(OptionArt art, std::int32_t left, std::int32_t top, std::int32_t x, std::int32_t y) {
    std::int32_t width = 0, height = 0;
    GetGumpArtSize(static_cast<std::int32_t>(art), width, height);
    return x >= left && x < left + width && y >= top && y < top + height;
}

void DrawArt(const OptionBitmap& bitmap, OptionArt art, std::int32_t x, std::int32_t y,
             const ClipRect& clip) {
    DrawGumpArtClipped(SpanCopyNonZero, static_cast<std::int32_t>(art), clip, x, y, bitmap.pixels,
                       bitmap.width, bitmap.height);
}

// The width is given twice because it is also the row pitch: rows lie end to end, as the pixel
// index in ColorOptionItem::Draw assumes too.
SpanTarget TargetOf(const OptionBitmap& bitmap) {
    return SpanTarget(plat::Surface16{bitmap.width, bitmap.height, bitmap.width, bitmap.pixels});
}

// Items write in Unicode font 0, six-pixel spaces and no antialiasing, then put the font back.
struct OptionFont : UnicodeFontScope {
    // UnifontOptionItem passes other fonts to draw each sample in its own. The scope lasts as long
    // as the object, so it must be a named local; an unnamed temporary would put the font back at
    // once.
    explicit OptionFont(std::int32_t font = 0) : UnicodeFontScope(font, 6, false) {}
};

// The colour table is indexed one below the hue number, so hue 51 reads entry 50. Widening first
// keeps the subtraction from overflowing.
std::uint16_t HueFirstColour(std::int32_t hue) {
    return HueColor(static_cast<std::int64_t>(hue) - 1, 0);
}

}  // namespace

OptionItemHooks& OptionItemHookTable() {
    static OptionItemHooks hooks;
    return hooks;
}

// Measures with the same font settings that DrawText uses, so the height fits the lines drawn at
// kOptionTextWidth.
std::int32_t OptionItem::TextHeight() const {
    const OptionFont font;
    std::int32_t width = 0, height = 0, third = 0;
    UnicodeCalcInfoWrap(m_text.c_str(), kOptionTextWidth, width, height, third);
    return height;
}

void OptionItem::DrawText(const OptionBitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                          const ClipRect& clip) const {
    const OptionFont font;
    UnicodeDrawStringWrap(TargetOf(bitmap), width, m_text.c_str(), x, y, kOptionTextColour, clip, false);
}

// Check boxes.

CheckboxOptionItem::CheckboxOptionItem(std::int32_t page, std::u16string text, std::u16string key)
    : OptionItem(page, std::move(text), std::move(key)), m_value(GetSavedOnOffConfigOption(Key(m_key))) {}

void CheckboxOptionItem::Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) {
    DrawArt(bitmap, m_value ? OptionArt::CheckOn : OptionArt::CheckOff, kOptionLeft, y, clip);
    DrawText(bitmap, 96, y, kOptionTextWidth, clip);
}

void CheckboxOptionItem::Apply() {
    QZReport::message("CheckboxOptionItem::Apply: begin.\n");
    SetSavedOnOffConfigOption(Key(m_key), m_value);
    // This key also drives two switches that are passed as opposites: with a default of on, a
    // value of on passes (false, true) and off passes (true, false). Without a hook the option is
    // only saved.
    if (EqualsFolded(m_key, u"TranslationServerAutomatic") && OptionItemHookTable().setTranslationSwitches) {
        const bool atDefault = m_value == GetDefaultOnOffConfigOption(Key(m_key));
        OptionItemHookTable().setTranslationSwitches(!atDefault, atDefault);
    }
}

// The hit test uses the size of CheckOff in both states, so the clickable area does not change
// with the value. Only a hit toggles, but the redraw is asked for either way.
int CheckboxOptionItem::HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) {
    if (InsideArt(OptionArt::CheckOff, kOptionLeft, top, x, y)) m_value = !m_value;
    Redraw();
    return 0;
}

// Changed is called only when the default differs from the present value, so resetting an item
// already at its default reports nothing.
void CheckboxOptionItem::ResetToDefault() {
    const bool value = GetDefaultOnOffConfigOption(Key(m_key));
    if (value != m_value) Changed();
    m_value = value;
}

// Colour and hue swatches.

ColorOptionItem::ColorOptionItem(std::int32_t page, std::u16string text, std::u16string key, bool isHue)
    : OptionItem(page, std::move(text), std::move(key)),
      m_value(GetSavedColorConfigOption(Key(m_key))),
      m_isHue(isHue) {}

// Colours are held as 5-5-5. For a 565 surface red and green move up one bit and the new low green
// bit stays 0, so 0x7FFF becomes 0xFFDF.
std::uint16_t ColorOptionItem::SwatchColour() const {
    std::uint16_t colour = m_isHue ? HueFirstColour(m_value) : static_cast<std::uint16_t>(m_value);
    if (GraphicManager::SurfaceIs565())
        colour = static_cast<std::uint16_t>(((colour >> 5) << 6) | (colour & 0x1F));
    return colour;
}

// The art is drawn first, then the pixels still 0 inside its rectangle take the colour. This needs
// a bitmap that holds 0 under the holes; a pixel with another value, even one left by an earlier
// Draw, keeps it.
void ColorOptionItem::Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) {
    DrawArt(bitmap, OptionArt::Swatch, kOptionLeft, y, clip);
    std::int32_t width = 0, height = 0;
    GetGumpArtSize(static_cast<std::int32_t>(OptionArt::Swatch), width, height);
    // The art's holes take the colour; the low bit keeps a black swatch from reading as a hole.
    const std::uint16_t colour = static_cast<std::uint16_t>(SwatchColour() | 1);
    // The bounds are the overlap of the art, the clip and the bitmap. With no overlap a start lies
    // at or past its end and the loops touch nothing.
    const std::int32_t left = std::max({kOptionLeft, clip.left, 0});
    const std::int32_t right = std::min({kOptionLeft + width, clip.right, bitmap.width});
    const std::int32_t top = std::max({y, clip.top, 0});
    const std::int32_t bottom = std::min({y + height, clip.bottom, bitmap.height});
    for (std::int32_t py = top; py < bottom; ++py)
        for (std::int32_t px = left; px < right; ++px) {
            const auto at = static_cast<std::size_t>(py) * static_cast<std::size_t>(bitmap.width) + px;
            if (at < bitmap.pixels.size() && bitmap.pixels[at] == 0) bitmap.pixels[at] = colour;
        }
    DrawText(bitmap, 96, y, kOptionTextWidth, clip);
}

void ColorOptionItem::Apply() {
    QZReport::message("ColorOptionItem::Apply: begin.\n");
    SetSavedColorConfigOption(Key(m_key), m_value);
}

// A hit only asks the owner for the picker, and not while one is open; the value changes later, in
// OnHuePicked.
int ColorOptionItem::HandleClick(std::int32_t x, std::int32_t y, std::int32_t top) {
    if (!m_owner) return 0;
    if (m_owner->HuePickerOpen()) return 0;
    if (InsideArt(OptionArt::Swatch, kOptionLeft, top, x, y)) m_owner->OpenHuePicker(*this);
    return 0;
}

// An index of -1 leaves the value alone. A hue item keeps the index itself, a plain colour item
// the first colour of that hue, so the same pick stores different numbers.
void ColorOptionItem::OnHuePicked(std::int32_t index) {
    if (index == -1) return;
    const std::int32_t value = m_isHue ? index : HueFirstColour(index);
    if (value != m_value) {
        m_value = value;
        Redraw();
    }
}

void ColorOptionItem::ResetToDefault() {
    const std::int32_t value = GetDefaultColorConfigOption(Key(m_key));
    if (value != m_value) Changed();
    m_value = value;
}

// Sliders.

SliderOptionItem::SliderOptionItem(std::int32_t page, std::u16string text, std::u16string key,
                                   std::int32_t minimum, std::int32_t maximum)
    : OptionItem(page, std::move(text), std::move(key)),
      m_value(GetSavedNumberConfigOption(Key(m_key))),
      m_minimum(minimum),
      m_maximum(maximum) {}

void SliderOptionItem::Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) {
    DrawText(bitmap, kOptionLeft, y, 460, clip);
    // The bar is placed from the item's bottom edge, which leaves the space above it to the label.
    const std::int32_t row = y + GetHeight() - 21;
    std::int32_t x = kOptionLeft;
    DrawArt(bitmap, OptionArt::SliderLeft, x, row, clip);
    x += ArtWidth(OptionArt::SliderLeft);
    for (int i = 0; i < 3; ++i) {
        DrawArt(bitmap, OptionArt::SliderMiddle, x, row, clip);
        x += ArtWidth(OptionArt::SliderMiddle);
    }
    DrawArt(bitmap, OptionArt::SliderRight, x, row, clip);
    const std::int32_t barRight = x + ArtWidth(OptionArt::SliderRight);
    {
        const OptionFont font;
        const std::u16string number = Widen(std::to_string(m_value));
        UnicodeDrawString(TargetOf(bitmap), number.c_str(), barRight + 6, row, kOptionTextColour, clip);
    }
    const std::int32_t range = m_maximum - m_minimum;
    // The knob's left edge travels the bar less the knob's own width, so at the maximum its right
    // edge meets the bar's end. For 0 to 100 with a bar of 200 and a knob of 20, the track is 180
    // and a value of 50 puts the knob at 90.
    const std::int32_t track = barRight - ArtWidth(OptionArt::SliderKnob) - kOptionLeft;
    // A range of one value keeps the knob at the left end.
    const std::int32_t knob =
        range > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(m_value - m_minimum) * track / range)
                  : 0;
    DrawArt(bitmap, OptionArt::SliderKnob, knob + kOptionLeft, row, clip);
}

void SliderOptionItem::Apply() {
    QZReport::message("SliderOptionItem::Apply: begin.\n");
    SetSavedNumberConfigOption(Key(m_key), m_value);
}

// Only x counts, so a click on the label sets the value too: the minimum up to the bar's left
// edge, the maximum from its right end on. In between the share of the bar is cut to a whole
// number: on 0 to 100 with a bar of 200, 51 pixels in gives 25.
int SliderOptionItem::HandleClick(std::int32_t x, std::int32_t, std::int32_t) {
    const std::int32_t bar = ArtWidth(OptionArt::SliderLeft) + 3 * ArtWidth(OptionArt::SliderMiddle) +
                             ArtWidth(OptionArt::SliderRight);
    std::int32_t value = m_minimum;
    if (x >= kOptionLeft + bar)
        value = m_maximum;
    else if (x > kOptionLeft && bar > 0)
        value = m_minimum + static_cast<std::int32_t>(static_cast<std::int64_t>(m_maximum - m_minimum) *
                                                      (x - kOptionLeft) / bar);
    if (value != m_value) {
        m_value = value;
        Redraw();
    }
    return 1;
}

void SliderOptionItem::ResetToDefault() {
    const std::int32_t value = GetDefaultNumberConfigOption(Key(m_key));
    if (value != m_value) Changed();
    m_value = value;
}

// Font choices.

UnifontOptionItem::UnifontOptionItem(std::int32_t page, std::u16string text, std::u16string key)
    : OptionItem(page, std::move(text), std::move(key)), m_value(GetSavedFontConfigOption(Key(m_key))) {}

void UnifontOptionItem::Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) {
    DrawText(bitmap, kOptionLeft, y, 460, clip);
    // The sample rows are placed from the item's bottom edge; HandleClick uses the same 76 to find
    // the row again.
    const std::int32_t first = y + GetHeight() - 76;
    const std::int32_t textX = ArtWidth(OptionArt::Unchosen) + 76;
    // The row number is also the font number, and it is what m_value holds and Apply saves.
    for (std::int32_t font = 0; font < 3; ++font) {
        const std::int32_t row = first + kOptionRowHeight * font;
        DrawArt(bitmap, font == m_value ? OptionArt::Chosen : OptionArt::Unchosen, kOptionLeft, row, clip);
        const OptionFont inFont(font);
        UnicodeDrawString(TargetOf(bitmap), u"This Font", textX, row, kOptionTextColour, clip);
    }
}

void UnifontOptionItem::Apply() {
    QZReport::message("UnifontOptionItem::Apply: begin.\n");
    SetSavedFontConfigOption(Key(m_key), m_value);
}

int UnifontOptionItem::HandleClick(std::int32_t, std::int32_t y, std::int32_t top) {
    // Reverses the row placement of Draw. The clamp gives a click on the label to font 0 and one
    // below the rows to font 2.
    const std::int32_t row = std::clamp((y - top - GetHeight() + 76) / kOptionRowHeight, 0, 2);
    if (row != m_value) {
        m_value = row;
        Redraw();
    }
    return 1;
}

void UnifontOptionItem::ResetToDefault() {
    const std::int32_t value = GetDefaultFontConfigOption(Key(m_key));
    if (value != m_value) Changed();
    m_value = value;
}

// Multiple choices.

RadioOptionItem::RadioOptionItem(std::int32_t page, std::u16string text, std::u16string key,
                                 std::vector<std::u16string> choices)
    : OptionItem(page, std::move(text), std::move(key)), m_choices(std::move(choices)) {
    // The list must never be empty: the fallback below reads m_choices[0], and HandleClick clamps
    // to count - 1.
    if (m_choices.empty()) m_choices.emplace_back();
    if (m_choices.size() > kMaxChoices) m_choices.resize(kMaxChoices);
    // Uses m_key because key has been moved into the base class. The lookup comes after the list
    // is cut, so a saved choice beyond kMaxChoices counts as not listed and gives way to the
    // first.
    m_value = Widen(GetSavedRadioConfigOption(Key(m_key)));
    const bool listed = std::any_of(m_choices.begin(), m_choices.end(), [this](const std::u16string& choice) {
        return EqualsFolded(choice, m_value);
    });
    if (!listed) m_value = m_choices[0];
}

void RadioOptionItem::Draw(const OptionBitmap& bitmap, std::int32_t y, const ClipRect& clip) {
    DrawText(bitmap, kOptionLeft, y, 460, clip);
    const auto count = static_cast<std::int32_t>(m_choices.size());
    const std::int32_t first = y + GetHeight() - kOptionRowHeight * count - 1;
    const std::int32_t textX = ArtWidth(OptionArt::Unchosen) + 76;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t row = first + kOptionRowHeight * i;
        // Compared without case because m_value may still hold the saved spelling, which can
        // differ from the listed one.
        DrawArt(bitmap, EqualsFolded(m_choices[i], m_value) ? OptionArt::Chosen : OptionArt::Unchosen,
                kOptionLeft, row, clip);
        const OptionFont font;
        UnicodeDrawString(TargetOf(bitmap), m_choices[i].c_str(), textX, row, kOptionTextColour, clip);
    }
}

void RadioOptionItem::Apply() {
    QZReport::message("RadioOptionItem::Apply: begin.\n");
    SetSavedRadioConfigOption(Key(m_key), CUnicodeString(m_value.c_str()));
}

int RadioOptionItem::HandleClick(std::int32_t, std::int32_t y, std::int32_t top) {
    const auto count = static_cast<std::int32_t>(m_choices.size());
    // Reverses the row placement of Draw. With rows 20 high, 3 choices and an item height of 90,
    // the rows start at 29; a click 50 below the top gives (60 + 50 - 90 + 1) / 20 = 1, the second
    // choice.
    const std::int32_t row =
        std::clamp((kOptionRowHeight * count + y - top - GetHeight() + 1) / kOptionRowHeight, 0, count - 1);
    if (!EqualsFolded(m_choices[row], m_value)) {
        m_value = m_choices[row];
        Redraw();
    }
    return 1;
}

void RadioOptionItem::ResetToDefault() {
    const std::u16string value = Widen(GetDefaultRadioConfigOption(Key(m_key)));
    if (!EqualsFolded(value, m_value)) {
        m_value = value;
        Changed();
    }
}

// The section.

namespace {

// The text between the first "[" and the following "]", or none.
std::optional<std::u16string> Bracketed(const std::u16string& directive) {
    const std::size_t open = directive.find(u'[');
    if (open == std::u16string::npos) return std::nullopt;
    // Without a closing bracket the rest of the string counts: "#RADIO[a|b" gives "a|b".
    const std::size_t close = directive.find(u']', open + 1);
    return directive.substr(open + 1,
                            close == std::u16string::npos ? std::u16string::npos : close - open - 1);
}

// Reads leading digits up to the first other character: "10-200" gives 10, and text without
// leading digits gives 0. Holding the value at 0x7FFFFFFF on every step keeps long numbers from
// overflowing.
std::int32_t Digits(std::u16string_view text) {
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), 0x7FFFFFFF);
    }
    return static_cast<std::int32_t>(value);
}

void Stop(const char* why, std::int32_t index) {
    QZReport::warning("OptionsGump: the options section stops at string %d: %s\n", index, why);
}

}  // namespace

// After the notice in string 0, i stands on the start of an entry each time round: a page header
// takes four strings ("##", "#TAB3", title, description), an item two (text, directive). A
// malformed entry ends the loop, and what was read before it is kept. Pointers from the source are
// held across further calls, so it must keep earlier strings valid.
OptionsSection ParseOptionsSection(const OptionStringSource& strings) {
    OptionsSection section;
    if (const std::u16string* notice = strings(0)) section.notice = *notice;
    std::int32_t page = -1;
    for (std::int32_t i = 1;;) {
        const std::u16string* entry = strings(i);
        if (!entry) {
            Stop("a string is missing", i);
            break;
        }
        if (EqualsFolded(*entry, u"#END")) break;
        if (EqualsFolded(*entry, u"##")) {
            const std::u16string* tab = strings(i + 1);
            if (!tab || !StartsWith(*tab, u"#TAB")) {
                Stop("a page header without its #TAB", i);
                break;
            }
            // Index 4 is the character right after "#TAB". It alone gives the page, and the check
            // keeps the index into pages within 0 to 9.
            if (tab->size() < 5 || (*tab)[4] < u'0' || (*tab)[4] > u'9') {
                Stop("a page that is not 0 to 9", i);
                break;
            }
            const std::u16string* title = strings(i + 2);
            const std::u16string* description = title ? strings(i + 3) : nullptr;
            if (!title || !description) {
                Stop("a page header without its title or description", i);
                break;
            }
            // Set only once the whole header is there; the items that follow belong to this page
            // until the next header.
            page = (*tab)[4] - u'0';
            section.pages[page] = {true, *title, *description};
            i += 4;
            continue;
        }
        if (page < 0) {
            Stop("an item before the first page", i);
            break;
        }
        const std::u16string* directive = strings(i + 1);
        if (!directive) {
            Stop("an item without its directive", i);
            break;
        }
        // The key is everything after the first percent sign, so a bracketed part must stand
        // before it: "#SLIDER[0-100]%Name" gives "Name".
        const std::size_t percent = directive->find(u'%');
        std::u16string key =
            percent == std::u16string::npos ? std::u16string() : directive->substr(percent + 1);
        std::unique_ptr<OptionItem> item;
        if (StartsWith(*directive, u"#CHECKBOX")) {
            // A key that is not a saved on/off option leaves item null: the entry is skipped and
            // parsing goes on after its two strings. Colour entries work the same way.
            if (IsSavedOnOffConfigOption(Key(key)))
                item = std::make_unique<CheckboxOptionItem>(page, *entry, key);
        } else if (StartsWith(*directive, u"#COLOR") || StartsWith(*directive, u"#HUE")) {
            if (IsSavedColorConfigOption(Key(key)))
                item = std::make_unique<ColorOptionItem>(page, *entry, key, StartsWith(*directive, u"#HUE"));
        } else if (StartsWith(*directive, u"#RADIO")) {
            std::vector<std::u16string> choices;
            if (const std::optional<std::u16string> values = Bracketed(*directive)) {
                std::size_t start = 0;
                // Splits at each bar: "Low|Mid|High" gives "Low" from 0, "Mid" from 4 and "High"
                // from 8. Empty brackets give one empty choice, missing brackets none.
                for (;;) {
                    const std::size_t bar = values->find(u'|', start);
                    choices.push_back(values->substr(start, bar == std::u16string::npos ? bar : bar - start));
                    if (bar == std::u16string::npos) break;
                    start = bar + 1;
                }
            }
            // Only warns, since the RadioOptionItem constructor fills or cuts the list. It has to
            // come before the move below, which gives the choices away.
            if (choices.empty() || choices.size() > kMaxChoices)
                QZReport::warning("OptionsGump: a choice item with %zu choices keeps 1 to %zu of them\n",
                                  choices.size(), kMaxChoices);
            item = std::make_unique<RadioOptionItem>(page, *entry, key, std::move(choices));
        } else if (StartsWith(*directive, u"#UNIFONT")) {
            item = std::make_unique<UnifontOptionItem>(page, *entry, key);
        } else if (StartsWith(*directive, u"#SLIDER")) {
            std::int32_t minimum = 0, maximum = 0;
            if (const std::optional<std::u16string> range = Bracketed(*directive)) {
                // For "5-100" Digits stops at the dash and gives 5, and the part after the dash
                // gives 100.
                const std::size_t dash = range->find(u'-');
                minimum = Digits(*range);
                if (dash != std::u16string::npos)
                    maximum = Digits(std::u16string_view(*range).substr(dash + 1));
            }
            item = std::make_unique<SliderOptionItem>(page, *entry, key, minimum, maximum);
        } else if (StartsWith(*directive, u"#DUMMY")) {
            item = std::make_unique<DummyOptionItem>(page, *entry, key);
        } else {
            Stop("an item of no known class", i);
            break;
        }
        if (item) section.items.push_back(std::move(item));
        i += 2;
    }
    return section;
}
