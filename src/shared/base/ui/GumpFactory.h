// The factory table of the windows that the gump manager makes by kind but that belong to the
// game windows (journal, status, paperdoll, shop, amount chooser, options, radar, container,
// tooltip, pointer, message box). The folders that build those classes fill it at start-up;
// until then the stand-ins of StandInGumps fill the empty slots. Each maker returns the gump
// unattached: the manager attaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "shared/base/ui/CGump.h"

class CDrawItem;
class WideEditList;

struct GumpFactories {
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y)> journal;
    std::function<std::unique_ptr<CGump>(CDrawItem* object, bool fullForm)> status;
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object,
                                         std::int32_t width, std::int32_t height)>
        paperdoll;
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, CDrawItem* object)> shop;
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, CDrawItem* object)> stack;
    std::function<std::unique_ptr<CGump>()> options;
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, std::int32_t kind)> radar;
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object,
                                         std::int32_t width, std::int32_t height, std::int32_t art)>
        container;
    std::function<std::unique_ptr<CGump>(const char16_t* text)> toolTip;
    std::function<std::unique_ptr<CGump>(std::int32_t worldX, std::int32_t worldY)> pointer;
    // A new target point of the pointer gump.
    std::function<void(CGump& pointer, std::int32_t worldX, std::int32_t worldY)> aimPointer;
    std::function<std::unique_ptr<CGump>(const char* text, CGump* owner, bool large, bool backToMainMenu,
                                         bool wide)>
        waiting;
    // A text bark without a speaker (the system lines of ShowSystemMessage).
    std::function<std::unique_ptr<CGump>(const char* text, std::int32_t hue, std::int32_t font)> systemBark;
    // The fighting-style window at (x, y), as the desktop restore opens it.
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y)> fighting;
    // The options window's list of wide words; unset, the window has no word list.
    std::function<std::unique_ptr<WideEditList>(std::int32_t x, std::int32_t y, std::int32_t art,
                                                std::int32_t maxRows, std::int32_t maxLength)>
        wideEditList;
    // A spell's icon at (x, y), none when that spell's icon is already up; and the spell an
    // icon shows.
    std::function<std::unique_ptr<CGump>(std::int32_t x, std::int32_t y, std::int32_t spell)> spellIcon;
    std::function<std::int32_t(const CGump& icon)> spellOfIcon;
};

GumpFactories& GumpFactoryTable();
