// The stand-ins of the game windows and their registration in the factory table.
#include "shared/base/ui/StandInGumps.h"

#include <algorithm>

#include "platform/Clock.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"

namespace {

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
// Width and height are separate functions because ArtFrameGump passes them as arguments to its
// base constructor, before its body can hold locals.
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// Set m_width and m_height before calling: the pitch and the block size are read from them. A
// negative side gives an empty block.
void FillFrame(CGump& gump, std::uint16_t colour) {
    gump.m_pitch = gump.m_width;
    gump.m_frames.resize(1);
    gump.m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(gump.m_width, 0)),
                                                    static_cast<std::uint16_t>(std::max(gump.m_height, 0)));
    std::fill(gump.m_frames[0]->pixels.begin(), gump.m_frames[0]->pixels.end(), colour);
}

// Keeps the requested form in m_fullForm, but its size is 0 x 0 in either form.
class StandInStatus final : public CGump {
public:
    StandInStatus(CDrawItem* object, bool fullForm)
        : CGump(0, 0, nullptr, object, 1, 0, 0), m_fullForm(fullForm) {}
    bool IsStatusGump() const override { return true; }
    bool m_fullForm;
};

// Inherits the base constructor, so its maker passes the size, unlike the shop and the stack,
// which are fixed at 0 x 0.
class StandInPaperdoll final : public CGump {
public:
    using CGump::CGump;
    bool IsPaperdollGump() const override { return true; }
    bool IsDropTarget() const override { return true; }
};

class StandInShop final : public CGump {
public:
    StandInShop(std::int32_t x, std::int32_t y, CDrawItem* object) : CGump(x, y, nullptr, object, 1, 0, 0) {}
    bool IsShopGump() const override { return true; }
    bool IsDropTarget() const override { return true; }
};

// Does not override IsDropTarget, unlike the shop, so the base class's answer stands.
class StandInStack final : public CGump {
public:
    StandInStack(std::int32_t x, std::int32_t y, CDrawItem* object) : CGump(x, y, nullptr, object, 1, 0, 0) {}
    bool IsStackGump() const override { return true; }
};

// The kind is handed on as the art number, so it picks both the picture and the size.
class StandInRadar final : public ArtFrameGump {
public:
    StandInRadar(std::int32_t x, std::int32_t y, std::int32_t kind)
        : ArtFrameGump(x, y, nullptr, nullptr, kind) {}
    bool IsRadarGump() const override { return true; }
};

class StandInContainer final : public ArtFrameGump {
public:
    StandInContainer(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t art)
        : ArtFrameGump(x, y, parent, object, art) {}
    bool IsContainerGump() const override { return true; }
    bool IsDropTarget() const override { return true; }
};

// Stays at 0, 0 as a gump and holds the world position it points at, which aimPointer rewrites
// later.
class StandInPointer final : public CGump {
public:
    StandInPointer(std::int32_t worldX, std::int32_t worldY)
        : CGump(0, 0, nullptr, nullptr, 1, 0, 0), m_worldX(worldX), m_worldY(worldY) {}
    bool IsPointerGump() const override { return true; }
    bool IsClosable() const override { return false; }
    std::int32_t m_worldX, m_worldY;
};

}  // namespace

// m_frames[0] is assigned without a resize, so the slot must come from the base constructor. When
// the art has no size no block is made here, so users of the frame must test for null.
ArtFrameGump::ArtFrameGump(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t art)
    : CGump(x, y, parent, object, 1, ArtWidth(art), ArtHeight(art)) {
    m_artId = art;
    m_pitch = m_width;
    if (m_width <= 0 || m_height <= 0) return;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    DrawGumpArt(SpanCopy, art, 0, 0, m_frames[0]->Pixels(), m_width, m_height);
}

StandInBark::StandInBark(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::uint16_t colour)
    : BarkGumpBase(x, y, nullptr, nullptr, 1, width, height) {
    m_debugName = "bark gump";
    FillFrame(*this, colour);
}

// Built just like StandInBark; it differs in its debug name and its kind query.
StandInItemPropBark::StandInItemPropBark(std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::uint16_t colour)
    : BarkGumpBase(x, y, nullptr, nullptr, 1, width, height) {
    m_debugName = "item property gump";
    FillFrame(*this, colour);
}

// The order matters: the prefix is read, the full text goes to the journal, the shared kind is
// reset, and then the text is measured and drawn. Kind Speaker with the name "Guard" and the text
// "Halt" gives "Guard: Halt".
StandInTextBark::StandInTextBark(const char* text, std::int32_t hue, std::int32_t font)
    : BarkGumpBase(0, 0, nullptr, nullptr, 1, 0, 0), m_hue(hue), m_font(font) {
    m_debugName = "bark gump";
    switch (TextManager::NextBarkKind()) {
        case BarkKind::Speaker:
            m_text = TextManager::SpeakerName() + ": ";
            break;
        case BarkKind::YouSee:
            m_text = "You see: ";
            break;
        default:
            break;
    }
    m_text += text != nullptr ? text : "";
    // While text is suppressed this adds nothing to the journal, but the bark is still built.
    TextManager::AddText(m_text.c_str(), hue);
    // The kind and the speaker count for one bark only; left set, they would prefix the next one
    // too.
    TextManager::NextBarkKind() = BarkKind::System;
    TextManager::SpeakerName().clear();
    std::int32_t height = 0, baseline = 0;
    FontManager::CalcInfo(font, m_text.c_str(), m_width, height, baseline);
    m_height = height;
    // The frame can be made only now that the text is measured. It is filled with 0, the
    // transparent colour, so only the letters show.
    FillFrame(*this, 0);
    if (m_width > 0 && m_height > 0) {
        SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
        FontManager::DrawString(0, baseline, font, static_cast<std::uint16_t>(hue), m_text.c_str(), target,
                                target.Bounds());
    }
    // Longer lines stay longer.
    m_startTick = plat::tickMs();
    // In milliseconds, with the prefix counted: 20 characters stay for 3000 + 50 * 20 = 4000.
    m_duration = 3000 + 50 * static_cast<std::uint32_t>(m_text.size());
}

StandInToolTip::StandInToolTip(const char16_t* text) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "tooltip gump";
    // The Unicode font is shared state. It is saved here, set to 0 for both measuring and drawing,
    // and put back at the end; a return added in between would leave font 0 selected for other
    // code.
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(0);
    // The 8 extra pixels are 4 on each side, matching the x of 4 in the draw call: a text 60 wide
    // gets a box 68 wide.
    m_width = std::max(UnicodeStringWidth(text), 0) + 8;
    m_height = 22;
    // A dark, opaque box: colour 1 is the darkest colour that is not transparent.
    FillFrame(*this, 1);
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
    UnicodeDrawString(target, text, 4, 2, static_cast<std::uint16_t>(Config().toolTipTextColor),
                      target.Bounds());
    UnicodeSetFont(oldFont);
}

// Each maker is set only when its slot is empty, so a maker installed earlier wins and a second
// call changes nothing.
void RegisterStandInGumps() {
    GumpFactories& table = GumpFactoryTable();
    if (!table.journal)
        table.journal = [](std::int32_t x, std::int32_t y) { return std::make_unique<StandInJournal>(x, y); };
    if (!table.status)
        table.status = [](CDrawItem* object, bool full) {
            return std::make_unique<StandInStatus>(object, full);
        };
    if (!table.paperdoll)
        table.paperdoll = [](std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t w,
                             std::int32_t h) {
            return std::make_unique<StandInPaperdoll>(x, y, parent, object, 1, w, h);
        };
    if (!table.shop)
        table.shop = [](std::int32_t x, std::int32_t y, CDrawItem* object) {
            return std::make_unique<StandInShop>(x, y, object);
        };
    if (!table.stack)
        table.stack = [](std::int32_t x, std::int32_t y, CDrawItem* object) {
            return std::make_unique<StandInStack>(x, y, object);
        };
    if (!table.radar)
        table.radar = [](std::int32_t x, std::int32_t y, std::int32_t kind) {
            return std::make_unique<StandInRadar>(x, y, kind);
        };
    if (!table.container)
        table.container = [](std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t,
                             std::int32_t, std::int32_t art) {
            return std::make_unique<StandInContainer>(x, y, parent, object, art);
        };
    if (!table.systemBark)
        table.systemBark = [](const char* text, std::int32_t hue, std::int32_t font) {
            return std::make_unique<StandInTextBark>(text, hue, font);
        };
    JournalWindowHooks& journal = TextManager::WindowHooks();
    // This one member stands for the whole group: when it is set, none of the four hooks is
    // touched. The hooks for scrolling to the newest line, the thumb and the scroll state are not
    // filled here, and TextManager skips the first two when they are empty.
    if (!journal.firstShownLine) {
        journal.firstShownLine = [](CGump& g) {
            // The hooks are called for whatever gump answers IsTextGump, so the class is checked;
            // another class yields null here.
            auto* window = dynamic_cast<StandInJournal*>(&g);
            return window != nullptr ? window->m_firstShown : nullptr;
        };
        journal.setFirstShownLine = [](CGump& g, const JournalLine* line) {
            if (auto* window = dynamic_cast<StandInJournal*>(&g)) window->m_firstShown = line;
        };
        // A window of another class counts as not locked.
        journal.scrollLocked = [](CGump& g) {
            auto* window = dynamic_cast<StandInJournal*>(&g);
            return window != nullptr && window->m_scrollLocked;
        };
        // Draws nothing; it only counts how often a redraw was asked for.
        journal.redraw = [](CGump& g) {
            if (auto* window = dynamic_cast<StandInJournal*>(&g)) ++window->m_redraws;
        };
    }
    if (!table.toolTip)
        table.toolTip = [](const char16_t* text) { return std::make_unique<StandInToolTip>(text); };
    // The pointer's maker and its aiming go together: the aiming knows the stand-in's class.
    if (!table.pointer) {
        table.pointer = [](std::int32_t wx, std::int32_t wy) {
            return std::make_unique<StandInPointer>(wx, wy);
        };
        table.aimPointer = [](CGump& pointer, std::int32_t wx, std::int32_t wy) {
            // The cast is unchecked, so aimPointer may be given only gumps made by the maker
            // above. Replace both together.
            auto& stand = static_cast<StandInPointer&>(pointer);
            stand.m_worldX = wx;
            stand.m_worldY = wy;
        };
    }
}
