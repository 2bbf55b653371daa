// The machine's profile, its cache and the step that reports it.
#include "shared/base/login/HWProfile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/ByteReader.h"
#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/LoginState.h"

namespace {
constexpr std::uint32_t kMaxClock = 750;
constexpr std::size_t kTextField = 32;
// Comes to 140 bytes: 4 for the processor fields, 128 for four texts and 8 for the three last
// numbers. It must change together with the encoder and the parser, since a cache of another size
// is refused.
constexpr std::size_t kCacheSize = 1 + 2 + 1 + 4 * kTextField + 2 + 2 + 4;

// A text as its fixed field holds it: cut at a zero byte and at the field's width.
std::string FieldText(const std::string& text) {
    // With no zero byte, find gives npos and the minimum becomes 32; substr then stops at the end
    // of a shorter text. A text of 32 characters or more fills the field and leaves no terminator.
    std::string out = text.substr(0, std::min(text.find('\0'), kTextField));
    return out;
}

void PutText(velmor::ByteWriter& w, const std::string& text) {
    const std::string field = FieldText(text);
    w.text(field);
    // FieldText never returns more than 32 characters, so this subtraction cannot wrap. A text of
    // 10 gets 22 zeros.
    w.zeros(kTextField - field.size());
}
}  // namespace

// Returned by reference so that a caller can install its own source of facts. While it is empty,
// GatherFacts falls back to MachineHWFacts.
std::function<HWFacts()>& HWFactsSource() {
    static std::function<HWFacts()> source;
    return source;
}

// Fills in the time zone only; the other facts keep the defaults of HWFacts.
HWFacts MachineHWFacts() {
    HWFacts facts;
    facts.timeZoneBias = plat::timeZoneBiasMinutes();
    return facts;
}

namespace {
HWFacts GatherFacts() {
    return HWFactsSource() ? HWFactsSource()() : MachineHWFacts();
}
}  // namespace

// Gives the clock as gathered, without the limit GatherHWProfile applies, and collects the facts
// anew on each call.
std::uint32_t GetProcessorSpeed() {
    return GatherFacts().processorClockMHz;
}

// Returns false when the time zone is unknown. The profile then holds just the processor fields,
// the rest stay at their defaults, and the login state is left untouched.
bool GatherHWProfile(HWProfile& profile) {
    profile = HWProfile{};
    const HWFacts facts = GatherFacts();
    profile.processorType = facts.processorType;
    profile.nProcessors = facts.nProcessors;
    const auto clock = static_cast<std::uint16_t>(facts.processorClockMHz);
    // A clock of 750 is kept, while 751 is stored as 0.
    profile.processorClock = clock > kMaxClock ? 0 : clock;
    if (!facts.timeZoneBias) return false;
    profile.timeZoneBias = *facts.timeZoneBias;
    // Whole hours, cut toward zero: a bias of -330 minutes gives -5.
    LoginState().localTimeZone = profile.timeZoneBias / 60;
    profile.szModemManufacturer = FieldText(facts.modemMaker);
    profile.szModemDescrip = FieldText(facts.modemModel);
    profile.szVideoCardDescrip1 = FieldText(facts.videoCard1);
    profile.szVideoCardDescrip2 = FieldText(facts.videoCard2);
    profile.totalRAMInMB = static_cast<std::uint16_t>(facts.totalRAMBytes >> 20);
    std::int32_t kept = 0;
    for (const HWFacts::Drive& drive : facts.fixedDrives) {
        // The first factor is made a double so the whole product is worked out in floating point
        // and cannot overflow an integer. 512 bytes x 8 sectors x 262144 clusters gives 1024 MB.
        const double bytes = static_cast<double>(drive.bytesPerSector) * drive.sectorsPerCluster *
                             static_cast<double>(drive.totalClusters);
        const double mb = bytes / (1024.0 * 1024.0);
        // Truncated to 32 bits as the figure always was; beyond that range it reads as 0.
        const std::int32_t size = mb < 2147483647.0 ? static_cast<std::int32_t>(mb) : 0;
        if (size >= kept) kept = size & 0xFFFF;
    }
    profile.largestPartitionInMB = static_cast<std::uint16_t>(kept);
    return true;
}

bool HWProfilesMatch(const HWProfile& a, const HWProfile& b) {
    if (a.processorType != b.processorType) return false;
    // Clocks are compared in steps of 256, so 600 and 700 both give 2 and match, while 500 gives 1
    // and does not. For steps this small the quarter allowed as difference truncates to 0.
    const int ca = a.processorClock >> 8, cb = b.processorClock >> 8;
    if (std::abs(ca - cb) > static_cast<int>(0.25 * std::min(ca, cb))) return false;
    if (a.totalRAMInMB != b.totalRAMInMB || a.largestPartitionInMB != b.largestPartitionInMB ||
        a.timeZoneBias != b.timeZoneBias)
        return false;
    // Both sides are cut to their field form first, so padding or a tail beyond 32 characters does
    // not count as a change.
    return FieldText(a.szVideoCardDescrip1) == FieldText(b.szVideoCardDescrip1) &&
           FieldText(a.szVideoCardDescrip2) == FieldText(b.szVideoCardDescrip2) &&
           FieldText(a.szModemManufacturer) == FieldText(b.szModemManufacturer) &&
           FieldText(a.szModemDescrip) == FieldText(b.szModemDescrip);
}

// ParseHWProfileCache reads the fields back by position, so order, widths and byte order must stay
// the same in both.
std::vector<std::uint8_t> EncodeHWProfileCache(const HWProfile& p) {
    velmor::ByteWriter w;
    w.u8(p.processorType);
    w.u16le(p.processorClock);
    w.u8(p.nProcessors);
    PutText(w, p.szVideoCardDescrip1);
    PutText(w, p.szVideoCardDescrip2);
    PutText(w, p.szModemManufacturer);
    PutText(w, p.szModemDescrip);
    w.u16le(p.totalRAMInMB);
    w.u16le(p.largestPartitionInMB);
    // The sign survives as the bit pattern: -60 is written as C4 FF FF FF and readI32LE turns it
    // back into -60.
    w.u32le(static_cast<std::uint32_t>(p.timeZoneBias));
    return w.take();
}

velmor::Result<HWProfile> ParseHWProfileCache(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kCacheSize)
        return velmor::MakeError("hardware profile cache of " + std::to_string(bytes.size()) + " bytes");
    velmor::ByteReader r(bytes);
    HWProfile p;
    p.processorType = TRY(r.readU8());
    p.processorClock = TRY(r.readU16LE());
    p.nProcessors = TRY(r.readU8());
    p.szVideoCardDescrip1 = TRY(r.readFixedString(kTextField));
    p.szVideoCardDescrip2 = TRY(r.readFixedString(kTextField));
    p.szModemManufacturer = TRY(r.readFixedString(kTextField));
    p.szModemDescrip = TRY(r.readFixedString(kTextField));
    p.totalRAMInMB = TRY(r.readU16LE());
    p.largestPartitionInMB = TRY(r.readU16LE());
    p.timeZoneBias = TRY(r.readI32LE());
    return p;
}

// The path is worked out once, on first use, and can be replaced through the reference. An empty
// path turns off both reading and writing of the cache.
std::string& HWProfileCachePath() {
    static std::string path = [] {
        const std::string dir = plat::userConfigDir();
        return dir.empty() ? std::string() : dir + "/hwprofile";
    }();
    return path;
}

bool ReadHWProfileCache(HWProfile& profile) {
    const std::string& path = HWProfileCachePath();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    // A cache that cannot be opened, as before the first report, gives no warning, unlike one that
    // fails to parse.
    if (!in) return false;
    // One byte more than a valid cache, so that a longer file arrives as 141 bytes and is refused
    // instead of passing as its first 140.
    std::vector<std::uint8_t> bytes(kCacheSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A valid file ends before the buffer is full, which puts the stream in a failed state; the
    // count of bytes read is therefore used, not the state.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    auto parsed = ParseHWProfileCache(bytes);
    if (!parsed) {
        QZReport::warning("ReadHWProfileCache: %s: %s; the profile is reported again.\n", path.c_str(),
                          parsed.error().message.c_str());
        return false;
    }
    profile = *parsed;
    return true;
}

bool WriteHWProfileCache(const HWProfile& profile) {
    const std::string& path = HWProfileCachePath();
    return !path.empty() && plat::writePrivateFile(path, EncodeHWProfileCache(profile));
}

void MachineInformationStep(CClientSock& connection) {
    HWProfile fresh;
    GatherHWProfile(fresh);
    HWProfile cached;
    // On a match the cache is left as it is, so later runs still compare with the last profile
    // reported and small differences cannot add up unnoticed.
    if (ReadHWProfileCache(cached) && HWProfilesMatch(cached, fresh)) return;
    connection.Send(BuildMachineInfoPacket(fresh));
    // If this write fails, the next run finds no matching cache and reports again.
    WriteHWProfileCache(fresh);
}
