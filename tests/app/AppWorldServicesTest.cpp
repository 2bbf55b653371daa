// The running client's world services: a system line the world asks for is shown and kept in
// the journal.
#include "shared/base/app/AppWorldServices.h"
#include "ui/TextFixture.h"

namespace {

using AppWorldServicesTest = TextFixture;

TEST_F(AppWorldServicesTest, SystemLinesAreShownAndReachTheJournal) {
    AppWorldServices services;
    services.SystemMessage("You cannot reach that.", 33, 3);
    ASSERT_FALSE(TextManager::Lines().empty());
    EXPECT_EQ(TextManager::Lines().back().text, "You cannot reach that.");
    EXPECT_EQ(TextManager::Lines().back().hue, 33);
    ASSERT_NE(CGumpManager::firstGump, nullptr);
    EXPECT_TRUE(CGumpManager::firstGump->IsBarkGump());
    // A text with no end in it is taken to its length, not past it.
    const char raw[] = {'a', 'b', 'c', 'd'};
    services.SystemMessage(std::string_view(raw, 3), 5, 3);
    EXPECT_EQ(TextManager::Lines().back().text, "abc");
}

}  // namespace
