// Small stand-ins for the game windows that the gump framework makes or meets by kind (barks,
// status, paperdoll, shop, container, journal, radar, tooltip, pointer), until the game windows
// themselves fill the factory table. Each answers its kind query and draws its art, if any.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/BarkGump.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/TextManager.h"

// A gump that shows one gump art as its frame (nothing when the art is missing).
class ArtFrameGump : public CGump {
public:
    ArtFrameGump(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t art);
};

class StandInBark final : public BarkGumpBase {
public:
    StandInBark(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::uint16_t colour);
};

class StandInItemPropBark final : public BarkGumpBase {
public:
    StandInItemPropBark(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint16_t colour);
    bool IsItemPropGump() const override { return true; }
};

// A text bark: its text (prefixed by the bark kind) goes into the journal, and it expires.
class StandInTextBark final : public BarkGumpBase {
public:
    StandInTextBark(const char* text, std::int32_t hue, std::int32_t font);
    std::string m_text;  // as shown, with its prefix
    std::int32_t m_hue = 0, m_font = 0;
};

// The journal window: the first journal line it shows.
class StandInJournal final : public CGump {
public:
    StandInJournal(std::int32_t x, std::int32_t y) : CGump(x, y, nullptr, nullptr, 1, 0, 0) {}
    bool IsTextGump() const override { return true; }
    const JournalLine* m_firstShown = nullptr;
    bool m_scrollLocked = false;
    std::int32_t m_redraws = 0;
};

class StandInToolTip final : public CGump {
public:
    explicit StandInToolTip(const char16_t* text);
    bool IsToolTipGump() const override { return true; }
    bool IsClosable() const override { return false; }
};

// Fills every empty slot of the factory table with a stand-in.
void RegisterStandInGumps();
