// The item-property popup: its place in the object's chain, the composition of its two lines
// and their drawing.
#include "shared/base/gumps/ItemPropGump.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/PixelBlock.h"
#include "shared/base/ui/TextOutline.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::uint32_t kTicksPerModifier = 40;
constexpr std::uint16_t kWhite555 = 0x7FFF, kWhite565 = 0xFFFF;

std::u16string Localised(std::int32_t number) {
    // The text is returned as a copy. A null buffer has to be caught, since a string must not be
    // constructed from a null pointer; it gives an empty text.
    CUnicodeString text;
    LanguageManager::getTextlocString(text, number);
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer()) : std::u16string();
}

// Every byte of the 8-bit text becomes the unit of the same unsigned value.
std::u16string WidenBytes(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// Prepares the popup but does not measure or draw it; Build does that once the properties are in.
// When no place is found, `m_placed` is false and the constructor returns before linking, so the
// creator must test IsPlaced before going on.
CItemPropGump::CItemPropGump(std::int32_t titleNumber, CGump* attached, CObj* object)
    : CBarkGump(Deferred{}, object, kHue, 0, attached, false) {
    m_debugName = "item prop gump";
    m_timed = true;
    m_title = Localised(titleNumber);
    m_frames.resize(2);
    m_frameCount = 2;
    // Stays -1 until Build has drawn frame 0 and selects it.
    m_currentFrame = -1;
    if (object == nullptr) {
        m_placed = false;
        return;
    }
    // One popup per object: the earlier one goes first.
    for (CGump* g = CGumpManager::firstGump; g != nullptr;) {
        // The next gump is read first, because `g` may be deleted in this step.
        CGump* next = g->m_next;
        if (auto* old = dynamic_cast<CItemPropGump*>(g); old != nullptr && old->m_speakerObj == object)
            DeleteGump(old);
        g = next;
    }
    // An object in a container is anchored to that container's window, at the window's position
    // plus its drag anchor; any other object uses the speaker's anchor. A container without an
    // open window leaves the popup unplaced.
    if (InContainer()) {
        CGump* window = ItemWindowOf(WorldSide().FindGumpForObject(*object->Parent()));
        if (window == nullptr) {
            m_placed = false;
            return;
        }
        m_anchorX = window->m_x + window->m_dragAnchorX;
        m_anchorY = window->m_y + window->m_dragAnchorY;
    } else {
        SpeakerAnchor(m_anchorX, m_anchorY);
    }
    // Build needs these two values later: only there is the size known from which the final
    // position follows.
    m_wantedX = m_anchorX;
    m_wantedTop = m_anchorY;
    Link();
    ArrangeStack();
    m_startTick = plat::tickMs();
    // A negative setting counts as 0, so the conversion to unsigned cannot turn it into a huge
    // time. A modifier of 100 gives 4000.
    m_duration = static_cast<std::uint32_t>(std::max(Config().barkTimeModifier, 0)) * kTicksPerModifier;
}

void CItemPropGump::AddProperty(std::uint32_t textNumber, std::int16_t value) {
    // Properties after the tenth are dropped without notice. The two arrays run in parallel, so
    // one index always gives a number and its value.
    if (m_propertyCount >= static_cast<std::int32_t>(kMaxProperties)) return;
    m_propertyNumbers[static_cast<std::size_t>(m_propertyCount)] = textNumber;
    m_propertyValues[static_cast<std::size_t>(m_propertyCount)] = value;
    ++m_propertyCount;
}

void CItemPropGump::SetCustomText(const char* text, std::int32_t length) {
    if (text == nullptr || length < 1) return;
    m_hasCustomText = true;
    // Copies by length, so the source needs no terminator and NUL bytes inside it are kept.
    m_customText = std::string(text, static_cast<std::size_t>(length));
}

// Composes the second line, measures both lines, draws them and sets the position. The properties,
// the custom text and `m_showProperties` must be set before this call, as nothing added later
// changes the finished line.
void CItemPropGump::Build() {
    const std::int32_t oldFont = UnicodeGetFont();
    std::int32_t w0 = 0, h0 = 0, third = 0;
    UnicodeCalcInfo(m_title.empty() ? u" " : m_title.c_str(), w0, h0, third);
    m_second.clear();
    if (m_hasCustomText)
        m_second += Localised(kCustomTextNumber) + u" " + WidenBytes(m_customText.value_or("")) + u" ";
    // A hidden list always shows its bracket with the fixed text, even with no properties; a
    // visible list shows one only when it has some.
    if (m_propertyCount > 0 || !m_showProperties) {
        m_second += u"[";
        if (!m_showProperties) {
            m_second += Localised(kHiddenListNumber);
        } else {
            for (std::int32_t i = 0; i < m_propertyCount; ++i) {
                if (i > 0) m_second += u"/";
                m_second +=
                    Localised(static_cast<std::int32_t>(m_propertyNumbers[static_cast<std::size_t>(i)]));
                const std::int16_t value = m_propertyValues[static_cast<std::size_t>(i)];
                // A value of -1 means the property has no number to show. Properties A with 5 and
                // B with -1 give "[A: 5/B]".
                if (value != -1) m_second += u": " + WidenBytes(std::to_string(value));
            }
        }
        m_second += u"]";
    }
    std::int32_t w1 = 0, h1 = 0;
    if (!m_second.empty()) UnicodeCalcInfo(m_second.c_str(), w1, h1, third);
    UnicodeSetFont(oldFont);
    // A popup wider than any screen is cut: its frame stays a size it can hold.
    m_width = std::min(std::max(w0, w1), kLargestOverheadText) + 4;
    m_height = kTitleHeight + std::min(h1, kLargestOverheadText);
    m_pitch = m_width;
    // Must be set before Render, which returns at once while it is false.
    m_built = true;
    m_currentFrame = 0;
    Render(m_hue);
    // The popup stands on its anchor, wherever that is.
    m_x = m_wantedX - m_width / 2;
    // The popup is centred on the anchor and its lower edge rests there: at 204 by 54 with the
    // anchor at (300, 200), it stands at (198, 146).
    m_y = m_wantedTop - m_height;
}

void CItemPropGump::Render(std::uint16_t hue) {
    if (!m_built) return;
    // A fresh frame is made on each call, so another hue can be drawn without a new Build. The
    // clamp protects the 16-bit size: unclamped, 65540 would wrap to 4.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::clamp(m_width, 0, 0xFFFF)),
                                               static_cast<std::uint16_t>(std::clamp(m_height, 0, 0xFFFF)));
    std::fill(m_frames[0]->pixels.begin(), m_frames[0]->pixels.end(), std::uint16_t{0});
    if (m_width <= 0 || m_height <= 0) return;
    const std::int32_t oldFont = UnicodeGetFont();
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
    // The hue is passed on less one: 1153 asks for 1152. It colours only the title; the second
    // line is always white.
    const std::uint16_t colour = HueColor(static_cast<std::int64_t>(hue) - 1, 30);
    UnicodeDrawStringWrap(target, m_width, m_title.c_str(), 0, 0, colour, target.Bounds(), true);
    if (!m_second.empty()) {
        // White depends on the pixel format: 0x7FFF on a 5-6-5 surface would have only 15 of 31
        // red and would not be white.
        const std::uint16_t white = GraphicManager::SurfaceIs565() ? kWhite565 : kWhite555;
        UnicodeDrawStringWrap(target, m_width, m_second.c_str(), 0, kSecondLineY, white, target.Bounds(),
                              true);
    }
    // Runs after both lines are drawn, so one pass outlines them together.
    AddTextOutline(m_frames[0]->pixels, m_width, m_height, 1);
    UnicodeSetFont(oldFont);
}

GumpRef OpenItemPropGump(CObj& object, const ItemProperties& list) {
    auto popup =
        std::make_unique<CItemPropGump>(static_cast<std::int32_t>(list.textNumber), nullptr, &object);
    // Returning here destroys the popup through its unique_ptr. An earlier popup of the same
    // object is already gone by then, since the constructor removes it before looking for a place.
    if (!popup->IsPlaced()) return 0;  // in a closed container: nothing shows
    for (const ItemProperty& p : list.properties)
        popup->AddProperty(p.textNumber, static_cast<std::int16_t>(p.value));
    if (list.customText) {
        popup->SetCustomText(list.customText->data(), static_cast<std::int32_t>(list.customText->size()));
    }
    // Set before Build, which chooses between the list and the hidden text by it.
    popup->m_showProperties = list.visible;
    popup->Build();
    // Ownership is given up only once the popup is complete; if an earlier step throws, the
    // unique_ptr still frees it.
    CItemPropGump* raw = popup.release();
    raw->AddTo(nullptr);
    raw->m_ref = RegisterItemWindow(*raw);
    // The object holds the popup as one of its barks, so that it goes with the object.
    object.m_barks.push_front({raw->m_ref, false, {}});
    return raw->m_ref;
}

void ItemWindowGameWindows::ShowItemProperties(const ItemProperties& popup) {
    // A list for a serial that is not in the world is ignored.
    if (CObj* object = CObjectManager::FindObj(popup.serial)) OpenItemPropGump(*object, popup);
}
