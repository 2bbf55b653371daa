// The machine's profile: the rules applied to what a facts source gives, the comparison, the
// private cache and the step that reports the profile only when it changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "LoginFixture.h"

namespace {
// Tests that need a client, a private cache path and a known time zone run on this fixture. The
// comparison, the packet layout and the cache encoding work on plain values and use TEST without
// it.
class HWProfileReport : public LoginFixture {};

HWProfile WithClock(std::uint16_t clock) {
    HWProfile profile;
    profile.processorClock = clock;
    return profile;
}
}  // namespace

TEST_F(HWProfileReport, RulesApplyToWhatTheSourceGives) {
    struct Case {
        std::uint32_t clock;
        std::vector<std::uint32_t> drivesMB;
        std::int32_t bias;
        std::uint16_t keptClock, partition;
        std::int32_t localZone;
    };
    // Drive sizes are compared at full width but kept in 16 bits, so 70000 is stored as 70000 -
    // 65536 = 4464. In the last row 5000 is kept first, then 70000 wins the comparison and leaves
    // 4464. The bias in minutes becomes whole hours cut toward zero: -330 / 60 gives -5.
    const Case cases[] = {
        {1000, {}, 300, 0, 0, 5},                   // above 750 MHz reads as 0
        {700, {70000, 5000}, -330, 700, 5000, -5},  // 70000 keeps 4464; 5000 is not below it
        {450, {5000, 70000}, 0, 450, 4464, 0},
    };
    for (const Case& c : cases) {
        // The source is shared by the whole program, so each round replaces it. The lambda refers
        // to the loop's own case and must not be called once that round ends; the fixture clears
        // the source in TearDown.
        HWFactsSource() = [&c] {
            HWFacts facts;
            facts.processorClockMHz = c.clock;
            // 512 times 8 is 4096 bytes, and 256 such units make one megabyte, so the third number
            // turns `mb` megabytes into units.
            for (std::uint32_t mb : c.drivesMB) facts.fixedDrives.push_back({512, 8, mb * 256});
            facts.timeZoneBias = c.bias;
            facts.videoCard1 = std::string(40, 'V');
            return facts;
        };
        HWProfile profile;
        profile.totalRAMInMB = 77;  // zeroed first
        ASSERT_TRUE(GatherHWProfile(profile));
        EXPECT_EQ(profile.processorClock, c.keptClock) << c.clock;
        EXPECT_EQ(profile.largestPartitionInMB, c.partition) << c.clock;
        EXPECT_EQ(profile.totalRAMInMB, 0) << c.clock;
        // The source gave 40 characters; the profile keeps 32.
        EXPECT_EQ(profile.szVideoCardDescrip1.size(), 32u);
        EXPECT_EQ(LoginState().localTimeZone, c.localZone) << c.bias;
    }
    // Facts with nothing filled in make the gathering report failure.
    HWFactsSource() = [] { return HWFacts{}; };
    HWProfile profile;
    EXPECT_FALSE(GatherHWProfile(profile));
}

TEST(HWProfilesMatch, ComparesClocksInUnitsOf256AndEveryOtherField) {
    // 400 / 256 and 500 / 256 are both 1, so the clocks match; 600 / 256 is 2, so the next pair
    // differs.
    EXPECT_TRUE(HWProfilesMatch(WithClock(400), WithClock(500)));
    EXPECT_FALSE(HWProfilesMatch(WithClock(500), WithClock(600)));
    HWProfile a, b;
    b.szModemDescrip = "Modem";
    EXPECT_FALSE(HWProfilesMatch(a, b));
    a.szModemDescrip = "modem";  // case counts
    EXPECT_FALSE(HWProfilesMatch(a, b));
    b = a;
    b.timeZoneBias = 60;
    EXPECT_FALSE(HWProfilesMatch(a, b));
}

TEST(MachineInfoPacket, LaysOutMemoryAndBiasBigEndian) {
    HWProfile profile;
    profile.totalRAMInMB = 256;
    profile.timeZoneBias = 480;
    const auto packet = BuildMachineInfoPacket(profile);
    ASSERT_TRUE(packet.ok());
    const auto bytes = packet->bytes();
    ASSERT_EQ(bytes.size(), 149u);
    // 256 is 0x0100, high byte first in two bytes. The bias takes four bytes from offset 137,
    // where 480 is 0x000001E0.
    EXPECT_EQ(bytes[133], 0x01);
    EXPECT_EQ(bytes[134], 0x00);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 137, bytes.begin() + 141),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0xE0}));
}

TEST_F(HWProfileReport, TheMachineReportsNothingIdentifyingAndOnlyWhenItChanged) {
    // The machine's own source, with the bias set headless.
    MachineInformationStep(*client);
    const auto bytes = Sent();
    ASSERT_EQ(bytes.size(), 149u);
    // Starting from zeros makes the comparison cover the whole packet: any byte not set below must
    // be sent as 0.
    std::vector<std::uint8_t> expected(149, 0);
    expected[0] = 0xA4;
    expected[1] = 4;  // any other processor
    expected[4] = 1;  // one processor
    // The fixture's bias of 300 is 0x012C, so 0x2C lands in the last byte of the field and 0x01
    // before it.
    expected[140] = 300 & 0xFF;
    expected[139] = 300 >> 8;
    EXPECT_EQ(bytes, expected);
    // The step must have written its cache by now, readable and writable by the owner alone. The
    // next call depends on that file to find the machine unchanged.
    struct stat info {};
    ASSERT_EQ(::stat(HWProfileCachePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The same machine again: nothing. A new time zone: reported again.
    MachineInformationStep(*client);
    // Nothing drains the send buffer, so its length adds up: still 149 after the repeat, then 2 x
    // 149 = 298 once the bias changes.
    EXPECT_EQ(client->SendLength(), 149u);
    plat::setTimeZoneBiasMinutes(-60);
    MachineInformationStep(*client);
    EXPECT_EQ(client->SendLength(), 298u);
}

TEST(HWProfileCache, RoundTripsAndRefusesAnyOtherSize) {
    HWProfile profile;
    profile.processorClock = 433;
    profile.szVideoCardDescrip2 = "Card";
    profile.timeZoneBias = -330;
    const auto bytes = EncodeHWProfileCache(profile);
    ASSERT_EQ(bytes.size(), 140u);
    const auto back = ParseHWProfileCache(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(HWProfilesMatch(*back, profile));
    EXPECT_EQ(back->timeZoneBias, -330);
    // Empty, one byte short and one byte long: the parser takes exactly 140 bytes. Growing to 141
    // only appends a zero, so the size alone causes the refusal.
    for (std::size_t size : {0u, 139u, 141u}) {
        std::vector<std::uint8_t> other = bytes;
        other.resize(size);
        EXPECT_FALSE(ParseHWProfileCache(other).ok()) << size;
    }
}
