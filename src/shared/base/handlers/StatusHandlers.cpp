// The status, skills, attack, follow and war-mode handlers.
#include "shared/base/handlers/StatusHandlers.h"

#include <algorithm>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/SkillTables.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/handlers/HandlerText.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

namespace {
// Applies the server's reports on mobiles, skills, combat and following to the client's state. The
// status and skill handlers keep what they read in shared records, the last status record and the
// skill tables, and then push it to the open windows through GameWindows(). A skills packet is
// split by its first byte among three readers: names, a single skill or a list. Attack and follow
// packets change fields of the player object and do nothing while there is no player, and war mode
// is passed on to the application service.
constexpr std::size_t kNameField = 30;
constexpr std::int16_t kStatReportHue = 368;
constexpr std::int16_t kSystemFont = 3;
constexpr std::uint8_t kSkillNames = 0xFE;
constexpr std::uint8_t kOneSkill = 0xFF;
constexpr std::uint8_t kFullList = 0;
constexpr std::uint8_t kSeparateList = 1;
constexpr std::size_t kSkillCount = SkillTables::kSkillCount;
constexpr unsigned kMaxFightingValue = 100;

// Bytes up to the first zero, at most the field's width.
std::string Bounded(std::span<const std::uint8_t> field, std::size_t limit) {
    // Without a zero the search ends at the field's end, so the whole field is taken before the
    // limit is applied.
    const auto zero = std::find(field.begin(), field.end(), 0);
    std::string text(field.begin(), zero);
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Reports a change of one stat and stores the new value. A stored -1 stands for a value not yet
// known, so the first one is taken silently. Going from 50 to 48 reports a change by -2 and a
// present value of 48.
void ReportStat(const char* name, std::int32_t& stored, std::int32_t value) {
    if (stored != -1 && stored != value && Config().statReport) {
        const std::string text = std::string("Your ") + name + " has changed by " +
                                 std::to_string(value - stored) + ".  It is now " + std::to_string(value) +
                                 ".";
        WorldSide().SystemMessage(text, kStatReportHue, kSystemFont);
    }
    // Stored even when nothing is reported; otherwise switching the reports on later would
    // announce a difference built up over many packets.
    stored = value;
}

void Bark(CObj& over, const char* text) {
    BarkText bark;
    bark.text = text;
    bark.hue = 0;
    bark.font = kSystemFont;
    over.AddBark(bark, false);
}

// Writes each entry into the tables as soon as it is read. A list that breaks off therefore keeps
// the entries before the break and still counts as handled, with a warning instead of an error.
velmor::Status ReadSkillNames(velmor::ByteReader& body) {
    const std::uint16_t count = TRY(body.readU16BE());
    // One log line per packet: a list longer than the tables, or one that ends early.
    const bool tooLong = count > kSkillCount;
    if (tooLong)
        QZReport::warning("HandleSkillsPacket: a list of %u skill names; the first %zu are kept.\n", count,
                          kSkillCount);
    SkillTables& tables = Skills();
    const std::size_t kept = std::min<std::size_t>(count, kSkillCount);
    for (std::size_t i = 0; i < kept; ++i) {
        // The two value() calls below rely on this test: both bytes are known to be there.
        if (body.remaining() < 2) {
            if (!tooLong)
                QZReport::warning("HandleSkillsPacket: the skill names end after %zu of %u.\n", i, count);
            return {};
        }
        const std::uint8_t use = body.readU8().value();
        const std::uint8_t length = body.readU8().value();
        // The length byte can claim up to 255 bytes, so it is held against what is left before the
        // name is taken and before the entry's slot is touched.
        if (length > body.remaining()) {
            if (!tooLong)
                QZReport::warning(
                    "HandleSkillsPacket: skill name %zu runs past the packet; the list ends there.\n", i);
            return {};
        }
        tables.useFlags[i] = use;
        // The count follows the entries stored, not the count announced: if entry 3 is cut,
        // entries 0 to 2 stay and the count is 3.
        tables.count = static_cast<std::int32_t>(i + 1);
        // The reader moves on by the full length even when the stored name is shortened, so the
        // next entry starts at the right byte.
        tables.names[i] = Bounded(body.readBytes(length).value(), SkillTables::kMaxNameLength);
    }
    return {};
}

// The index counts from zero here, unlike the numbers in a skill list, which count from one.
velmor::Status ReadOneSkill(velmor::ByteReader& body) {
    const std::uint16_t index = TRY(body.readU16BE());
    const std::uint16_t value = TRY(body.readU16BE());
    const std::uint16_t second = TRY(body.readU16BE());
    const std::uint8_t lock = TRY(body.readU8());
    // Must come before the report and the tables, since the index is used there unchecked.
    if (index >= kSkillCount) {
        QZReport::warning("HandleSkillsPacket: skill index %u is not a skill; nothing changes.\n", index);
        return {};
    }
    // Called while the tables still hold the old value; moved below the assignments, it would run
    // with old and new already equal.
    GameWindows().ReportSkillChange(index, value);
    SkillTables& tables = Skills();
    tables.values[index] = value;
    tables.secondValues[index] = second;
    tables.locks[index] = lock;
    if (GameWindows().HasSkillsWindow(SkillWindow::Player)) {
        GameWindows().SetSkillUsesLocalValues(SkillWindow::Player, false);
        GameWindows().SetSkillValues(SkillWindow::Player, index, value, second, lock);
        GameWindows().RedrawSkillList(SkillWindow::Player);
    }
    return {};
}

struct SkillRecord {
    std::uint16_t number, value, second;
    std::uint8_t lock;
};

// Works in two passes: first the records are collected, then windows and tables are changed. A
// list cut in the middle is therefore still applied with the complete records before the cut.
velmor::Status ReadSkillList(velmor::ByteReader& body, std::uint8_t kind) {
    std::vector<SkillRecord> records;
    bool skipped = false;
    // Only kept records count towards the limit. Skipped ones do not, but each uses up seven
    // bytes, so the loop still ends with the packet.
    while (records.size() < kSkillCount) {
        if (body.remaining() < 2) {
            // A list may end with the packet instead of a zero number; only a single byte left
            // over is worth a warning.
            if (!body.atEnd())
                QZReport::warning("HandleSkillsPacket: a skill record is cut at the packet end.\n");
            break;
        }
        const std::uint16_t number = body.readU16BE().value();
        if (number == 0) break;
        // The rest of a record is five bytes: two for the value, two for the second value and one
        // for the lock.
        if (body.remaining() < 5) {
            QZReport::warning("HandleSkillsPacket: a skill record is cut at the packet end.\n");
            break;
        }
        // Braces evaluate their initialisers from left to right, so the reads follow the packet's
        // order. As arguments of an ordinary function call their order would not be fixed.
        SkillRecord r{number, body.readU16BE().value(), body.readU16BE().value(), body.readU8().value()};
        // Tested after the whole record is read, so that skipping it leaves the reader at the next
        // one. The warning is given once, after the loop.
        if (number > kSkillCount) {
            skipped = true;
            continue;
        }
        records.push_back(r);
    }
    if (skipped) QZReport::warning("HandleSkillsPacket: skill numbers above %zu skipped.\n", kSkillCount);

    GameWindowService& windows = GameWindows();
    // Windows are opened before the records are applied, because the loop below hands its values
    // to windows that exist by then.
    if (windows.IsSkillGumpRequested()) {
        windows.OpenSkillsWindow();
        windows.SetSkillGumpRequested(false);
    }
    if (kind == kSeparateList) windows.OpenSeparateSkillsWindow();
    SkillTables& tables = Skills();
    // A full list replaces everything: a skill it does not mention ends up at zero. Other kinds
    // leave the tables as they are.
    if (kind == kFullList) {
        tables.values.fill(0);
        tables.secondValues.fill(0);
        tables.locks.fill(0);
    }
    for (const SkillRecord& r : records) {
        // Zero has ended the list and larger numbers were skipped, so number 1 gives index 0 and
        // kSkillCount gives the last slot.
        const std::size_t index = r.number - 1u;
        if (kind == kFullList) {
            tables.values[index] = r.value;
            tables.secondValues[index] = r.second;
            tables.locks[index] = r.lock;
            if (windows.HasSkillsWindow(SkillWindow::Player)) {
                windows.SetSkillUsesLocalValues(SkillWindow::Player, false);
                windows.SetSkillValues(SkillWindow::Player, index, r.value, r.second, r.lock);
            }
        } else if (kind == kSeparateList) {
            // A separate list fills its own window only and does not touch the shared tables.
            windows.SetSkillValues(SkillWindow::Separate, index, r.value, r.second, r.lock);
        }
    }
    if (windows.HasSkillsWindow(SkillWindow::Player)) windows.RedrawSkillList(SkillWindow::Player);
    if (kind == kSeparateList) windows.RedrawSkillList(SkillWindow::Separate);
    return {};
}
}  // namespace

// Created on the first call and shared by reference, so a caller that keeps the reference sees the
// next status packet's values.
StatusRecord& LastStatusRecord() {
    static StatusRecord record;
    return record;
}

// Reads the short or the full form into a local record, publishes it, then updates the player's
// stats, the mobile, the party and the windows in that order.
velmor::Status HandleMobileStatusPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    StatusRecord r;
    r.name = TRY(handlertext::TerminatedField(body, kNameField, "HandleMobileStatusPacket: the name"));
    r.hitPoints = TRY(body.readU16BE());
    r.maxHitPoints = TRY(body.readU16BE());
    const bool rename = TRY(body.readU8()) != 0;
    const bool full = TRY(body.readU8()) != 0;
    // In the short form the fields below keep the defaults of StatusRecord, so code reading the
    // published record cannot count on them.
    if (full) {
        r.status = TRY(body.readU8());
        r.strength = TRY(body.readU16BE());
        r.dexterity = TRY(body.readU16BE());
        r.intelligence = TRY(body.readU16BE());
        r.mana = TRY(body.readU16BE());
        r.maxMana = TRY(body.readU16BE());
        r.stamina = TRY(body.readU16BE());
        r.maxStamina = TRY(body.readU16BE());
        r.money = TRY(body.readU32BE());
        r.valueA = TRY(body.readU16BE());
        r.valueB = TRY(body.readU16BE());
    }
    // Published only once every field has been read; a packet that is too short leaves the
    // previous record standing. The whole record is replaced, whichever mobile it describes.
    LastStatusRecord() = r;

    CPlayerMobile* player = ThePlayer();
    // The stats are compared and stored only from the full form, since the short form carries none
    // and would report false changes.
    if (full && player != nullptr && player->m_serial == serial) {
        ReportStat("strength", player->m_strength, r.strength);
        ReportStat("dexterity", player->m_dexterity, r.dexterity);
        ReportStat("intelligence", player->m_intelligence, r.intelligence);
    }
    CObj* object = CObjectManager::FindObj(serial);
    if (CMobile* mobile = AsMobile(object); full && mobile != nullptr) mobile->m_female = r.status != 0;
    // The party keeps names by slot, so this works for members whose object is not known to the
    // client. A negative slot means the serial is not in the party.
    if (const int slot = Party().SlotOf(serial); slot >= 0)
        Party().SetName(static_cast<std::size_t>(slot), r.name);
    GameWindowService& windows = GameWindows();
    // Hits can only be shown for a known object; without one the three target bars are closed
    // instead.
    if (object != nullptr) {
        windows.UpdateTargetBarHits(serial, r.maxHitPoints, r.hitPoints);
    } else {
        windows.CloseTargetGump(TargetBar::LastTarget);
        windows.CloseTargetGump(TargetBar::Combatant);
        windows.CloseTargetGump(TargetBar::Third);
    }
    windows.UpdateStatusWindows(serial, r, rename);
    // The null test matters: with neither an object nor a player the two pointers would compare
    // equal.
    if (object != nullptr && object == player) windows.UpdateShopMoney(static_cast<std::uint16_t>(r.money));
    return {};
}

velmor::Status HandleSkillsPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t kind = TRY(body.readU8());
    if (kind == kSkillNames) return ReadSkillNames(body);
    if (kind == kOneSkill) return ReadOneSkill(body);
    // Kinds other than 0 and 1 also end up here; their records are read and checked but change
    // neither tables nor window values.
    return ReadSkillList(body, kind);
}

velmor::Status HandleAttackTargetPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    // An unknown serial is stored as null, so it clears the target just as the end of an attack
    // does.
    if (CPlayerMobile* player = ThePlayer()) player->m_attackTarget = CObjectManager::FindObj(serial);
    return {};
}

velmor::Status HandleAttackEndedPacket(PacketContext&, velmor::ByteReader) {
    if (CPlayerMobile* player = ThePlayer()) player->m_attackTarget = nullptr;
    return {};
}

velmor::Status HandleFollowPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t first = TRY(body.readU32BE());
    const std::uint32_t followed = TRY(body.readU32BE());
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return {};
    // A zero in either field ends following. The test below looks at the second field alone, so a
    // packet with both serials set and an unknown object changes nothing.
    if (first == 0 || followed == 0) {
        Bark(*player, "No longer following.");
        player->m_following = 0;
    }
    if (CObj* object = followed != 0 ? CObjectManager::FindObj(followed) : nullptr) {
        Bark(*object, "Now following.");
        player->m_following = 1;
    }
    return {};
}

// All four bytes are read before anything is applied, so a short packet leaves both the mode and
// the style values unchanged.
velmor::Status HandleWarModePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t war = TRY(body.readU8());
    const std::uint8_t first = TRY(body.readU8());
    const std::uint8_t second = TRY(body.readU8());
    const std::uint8_t third = TRY(body.readU8());
    // The values go back to the server as they came; only the window's sliders stop at 100.
    for (const std::uint8_t value : {second, third})
        if (value > kMaxFightingValue)
            QZReport::warning("HandleWarModePacket: a fighting-style value of %u is shown as %u.\n", value,
                              kMaxFightingValue);
    AppSide().SetWarModeBytes(first, second, third);
    AppSide().SetWarMode(war != 0);
    return {};
}
