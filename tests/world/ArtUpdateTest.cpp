// Art the server sends: refused ids, short art, and the sizes it is stored at.
#include "shared/base/world/ArtUpdate.h"

#include "platform/MessageBox.h"
#include "support/DisplayFixture.h"

namespace {

using ArtUpdate = DisplayFixture;

TEST_F(ArtUpdate, IsCheckedBeforeItIsStored) {
    plat::clearRecordedBoxes();
    UpdateArtItem({}, 70000, 0, 1);
    UpdateArtItem({}, -1, 0, 1);
    const auto boxes = plat::recordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Tried to update art less than 0 or greater then 65535.");
    EXPECT_EQ(boxes[0].caption, "damn art bug");

    const std::vector<std::uint8_t> shortLand(100, 1);
    UpdateArtItem(shortLand, 5, 0, 1);
    EXPECT_TRUE(Logged("fewer than 2024"));
    // An item whose header claims more than arrived.
    std::vector<std::uint8_t> lying(20, 0);
    lying[0] = 200;
    lying[6] = 4;
    UpdateArtItem(lying, 0x4005, 0, 1);
    EXPECT_TRUE(Logged("claims 216 bytes but 20 arrived"));

    // Land art as sent (1012 pixels) is stored in its 2048-byte item; item art at the size its
    // header gives, whatever follows it.
    std::vector<std::uint8_t> land(2024, 0x11);
    UpdateArtItem(land, 7, 0, 1);
    const auto storedLand = GetArtBytes(7);
    ASSERT_EQ(storedLand.size(), 2048u);
    EXPECT_EQ(storedLand[2023], 0x11);
    EXPECT_EQ(storedLand[2024], 0);
    std::vector<std::uint8_t> item(30, 0);
    item[0] = 6;
    item[6] = 1;
    UpdateArtItem(item, 0x4003, 0, 1);
    EXPECT_EQ(GetArtBytes(0x4003).size(), 16u);
}

}  // namespace
