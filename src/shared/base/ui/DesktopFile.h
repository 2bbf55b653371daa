// The desktop file: the player's arrangement of windows, and the restore queue that reopens
// the windows of server-side objects (containers and spellbooks) one at a time, parents first.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/Result.h"

enum class DesktopType : std::uint8_t {
    Paperdoll = 0,
    Status = 1,
    Text = 2,
    Container = 3,
    Skills = 4,
    Spellbook = 5,
    ClientCfg = 6,
    Fighting = 7,
    SpellIcon = 8,
    HelpText = 9,
    Chat = 10,
    WindowOld = 11,
    GMChat = 12,
    Browser = 13,
    Messages = 14,
    Radar = 15,
    Window = 16,
};

// One record; the fields its type does not carry stay 0.
struct DesktopRecord {
    DesktopType type = DesktopType::Paperdoll;
    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t minimised = 0;
    std::uint32_t serial = 0;
    std::uint8_t page = 0;
    // The spell of a spell icon; the radar's form (1: the large one).
    std::uint8_t value = 0;
    // Chat: the chat window's own two values; chat-style windows: whether it was open.
    std::int32_t chatA = 0, chatB = 0, open = 0;
    // Main window: the game-view offset, and maximised.
    std::int32_t viewX = 0, viewY = 0;
    std::uint8_t maximised = 0;

    bool operator==(const DesktopRecord&) const = default;
};

struct DesktopFile {
    std::uint32_t player = 0;
    std::vector<DesktopRecord> records;
    bool operator==(const DesktopFile&) const = default;
};

// Saved window sizes are held to what a window can be.
inline constexpr std::int32_t kDesktopMinSize = 30, kDesktopMaxSize = 2048;
inline constexpr std::uint8_t kDesktopSpellCount = 64;

// The header, then records to the end. A truncated record ends the read with a log line, the
// whole records before it kept; sizes are clamped and a spell icon of no spell is dropped.
// Fails only when not even the header is there.
velmor::Result<DesktopFile> ReadDesktopFile(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> WriteDesktopFile(const DesktopFile& file);

// The main window's saved geometry held to the desktop; a restored window's place held so that
// at least min(50, size) of it stays on a screen of the given size.
void ClampWindowRecord(DesktopRecord& record, std::int32_t desktopWidth, std::int32_t desktopHeight);
void ClampPlace(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height,
                std::int32_t screenWidth, std::int32_t screenHeight);

// The saved places of the windows the server reopens, and the queue of their serials.
class DesktopRestore {
public:
    static constexpr std::size_t kMaxEntries = 50;
    static constexpr std::int64_t kRequestSeconds = 3;

    struct World {
        virtual ~World() = default;
        virtual bool InGame() = 0;
        // The object exists and lies inside the player.
        virtual bool InsidePlayer(std::uint32_t serial) = 0;
        // The double-click that asks the server to open it.
        virtual void RequestOpen(std::uint32_t serial) = 0;
    };

    // The records of a read file: the table takes the paperdoll (not a ghost's), the skills
    // window, containers and spellbooks (the default desktop's containers become the backpack)
    // and the queue the serials of the last two, at most 50 entries.
    void Load(const std::vector<DesktopRecord>& records, bool defaultDesktop, std::uint32_t backpack,
              bool ghost, std::int64_t now);
    // Every world step: at most one request per 3 seconds of `now` (monotonic seconds).
    void UpdateRestoreQueue(World& world, std::int64_t now);
    // A window opened for `serial`; the saved entry for it, when it was waited for.
    const DesktopRecord* PlaceRestoredGump(std::uint32_t serial);
    // The saved entry of the paperdoll or the skills window, taken out of the table.
    std::optional<DesktopRecord> TakeSavedWindow(DesktopType type);
    void ClearRestoreQueue();

    bool finished() const { return m_finished; }
    // The table came from the default desktop: its windows go beside the game area.
    bool fromDefaultDesktop() const { return m_defaultDesktop; }
    const std::deque<std::uint32_t>& queue() const { return m_queue; }
    const std::vector<DesktopRecord>& table() const { return m_table; }

private:
    std::vector<DesktopRecord> m_table;
    std::deque<std::uint32_t> m_queue;
    bool m_finished = true;
    bool m_defaultDesktop = false;
    std::int64_t m_lastRequest = 0;
};
