// Art items that do not fit their bytes or their own size: each is refused whole, drawn as
// nothing and reported once.
#include "shared/base/render/ArtItem.h"

#include <initializer_list>

#include "core/ByteReader.h"
#include "render/ArtFixture.h"

namespace {

using ArtItemTest = ArtFixture;

// An item from its header and words: {width, height, row table..., runs...}.
std::vector<std::uint8_t> Item(std::initializer_list<std::uint16_t> words) {
    velmor::ByteWriter out;
    out.u32le(0xDEADBEEF);
    for (auto w : words) out.u16le(w);
    return out.take();
}

struct Malformed {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

std::vector<Malformed> MalformedItems() {
    std::vector<std::uint8_t> truncated = Item({4, 1, 0, 0, 2, 9, 9, 0, 0});
    truncated.resize(7);
    std::vector<std::uint8_t> cutEnd = Item({4, 1, 0, 0, 2, 9, 9, 0, 0});
    cutEnd.resize(cutEnd.size() - 1);
    return {
        {"shorter than its header", truncated},
        {"empty", {}},
        {"row table past the bytes", Item({4, 100, 0, 0})},
        {"row starts past the item", Item({4, 1, 40, 0, 0})},
        {"run count past the bytes", Item({4, 1, 0, 0, 50, 9, 9, 0, 0})},
        {"run wider than the item", Item({4, 1, 0, 2, 3, 9, 9, 9, 0, 0})},
        {"later skip pushes a run past the width", Item({4, 1, 0, 0, 2, 9, 9, 1, 2, 9, 9, 0, 0})},
        {"skip alone past the width", Item({4, 1, 0, 0xFFFF, 1, 9, 0, 0})},
        {"width 0 with a run", Item({0, 1, 0, 0, 1, 9, 0, 0})},
        {"row without end marker", Item({4, 1, 0, 0, 2, 9, 9})},
        {"end marker cut short", cutEnd},
        {"second row bad", Item({4, 2, 0, 6, 0, 2, 9, 9, 0, 0, 0, 5, 9, 9, 9, 9, 9, 0, 0})},
        {"height 0xFFFF in a small item", Item({1, 0xFFFF, 0, 0})},
    };
}

TEST_F(ArtItemTest, MalformedItemsDrawNothingAndAreReportedOnce) {
    std::uint32_t id = kItemArtBase + 100;
    for (const auto& bad : MalformedItems()) {
        SCOPED_TRACE(bad.what);
        EXPECT_FALSE(ArtItem::Parse(bad.bytes).ok());
        AddArt(++id, bad.bytes);
        m_log.clear();
        UseRing(13);
        const ArtItem item = GetArtItem(id);
        EXPECT_TRUE(item.IsNull());
        DrawArt(SpanCopy, item, 0, 0);
        DrawArtClipped(SpanCopy, GetArtItem(id), {0, 0, kWidth, kHeight}, 1, 1);
        EXPECT_EQ(GetArtPixel(GetArtItem(id), 0, 0), 0);
        EXPECT_TRUE(MatchesModel());
        if (bad.bytes.empty()) {
            EXPECT_TRUE(m_log.empty());  // no bytes is a missing item, not a broken one
            continue;
        }
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("is malformed"), std::string::npos) << m_log[0];
    }
}

// An item is checked when it is first fetched and handed out again without a second check
// (a malformed one stays refused and reported once) until the server replaces it.
TEST_F(ArtItemTest, ItemsAreCheckedOnceUntilTheServerReplacesThem) {
    const std::uint32_t good = AddPicture(kItemArtBase + 1, datagen::GreyRampShape(20, 12));
    const std::uint32_t bad = AddArt(kItemArtBase + 2, Item({4, 1, 0, 2, 3, 9, 9, 9, 0, 0}));
    const std::uint64_t before = ArtItemChecks();
    const ArtItem first = GetArtItem(good);
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(GetArtItem(bad).IsNull());
    EXPECT_EQ(ArtItemChecks(), before + 2);
    const ArtItem again = GetArtItem(good);
    EXPECT_TRUE(GetArtItem(bad).IsNull());
    EXPECT_EQ(ArtItemChecks(), before + 2);
    EXPECT_EQ(again.Bytes().data(), first.Bytes().data());  // the one checked copy, shared
    EXPECT_EQ(m_log.size(), 1u);

    CDHDCache::AddVersionedItem(kFileArtIdx, kFileArt, static_cast<std::int32_t>(good), 0,
                                datagen::EncodeRleArt(datagen::GreyRampShape(4, 3)));
    const ArtItem replaced = GetArtItem(good);
    EXPECT_EQ(replaced.Width(), 4);
    EXPECT_EQ(replaced.Height(), 3);
    EXPECT_EQ(first.Width(), 20);  // an item fetched before keeps its pixels
    EXPECT_EQ(first.Pixel(0, 0), GetArtPixel(again, 0, 0));
    EXPECT_TRUE(GetArtItem(bad).IsNull());
    EXPECT_EQ(ArtItemChecks(), before + 4);
}

TEST_F(ArtItemTest, WellFormedEdgesAreAccepted) {
    // A run that ends exactly at the width; rows sharing one run chain; trailing bytes.
    EXPECT_TRUE(ArtItem::Parse(Item({4, 1, 0, 2, 2, 9, 9, 0, 0})).ok());
    EXPECT_TRUE(ArtItem::Parse(Item({4, 3, 0, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 7, 7})).ok());
    EXPECT_TRUE(ArtItem::Parse(Item({0, 0})).ok());
    const auto shared = Item({4, 3, 0, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0});  // the item borrows its bytes
    auto parsed = ArtItem::Parse(shared);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->Pixel(3, 2), 4);
}

TEST_F(ArtItemTest, LandArtNeedsAllItsPixels) {
    const auto tile = datagen::EncodeLandArt(datagen::LandPattern(0x7FFF, 0x001F));
    ASSERT_EQ(tile.size(), 2024u);
    AddArt(3, tile);
    std::vector<std::uint8_t> padded = tile;
    padded.resize(2048, 0xAB);
    AddArt(4, padded);
    AddArt(5, std::vector<std::uint8_t>(tile.begin(), tile.end() - 2));
    const LandArt art = GetLandArt(3);
    ASSERT_FALSE(art.IsNull());
    EXPECT_FALSE(GetLandArt(4).IsNull());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(GetLandArt(5).IsNull());
    EXPECT_TRUE(GetLandArt(kItemArtBase + 3).IsNull());
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("land art 0x5 is malformed"), std::string::npos);
    // Rows of the stored diamond: 2, 4, ..., 44, 44, ..., 2 pixels; the bright border ends each.
    std::size_t total = 0;
    for (std::int32_t r = 0; r < 44; ++r) {
        EXPECT_EQ(art.RowBytes(r).size(), 2u * static_cast<std::size_t>(LandArt::RowWidth(r)));
        EXPECT_EQ(art.Pixel(static_cast<std::size_t>(LandArt::RowFirstPixel(r))), datagen::Rgb555(31, 31, 0))
            << r;
        total += art.RowBytes(r).size() / 2;
    }
    EXPECT_EQ(total, LandArt::kPixelCount);
    EXPECT_EQ(LandArt::RowFirstPixel(23) + 1, 551);
    EXPECT_EQ(LandArt::RowFirstPixel(24) + 1, 593);
    EXPECT_EQ(art.Pixel(1012), 0);
}

}  // namespace

TEST(DecodePixels, CopiesLittleEndianWordsAndAcceptsEmptySpans) {
    const std::uint8_t bytes[] = {0x34, 0x12, 0xFF, 0x7F, 0x01};
    std::uint16_t out[3] = {0, 0, 0xAAAA};
    DecodePixels(bytes, out);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], 0x7FFF);
    EXPECT_EQ(out[2], 0xAAAA);  // the odd trailing byte is not a pixel
    DecodePixels({}, {});       // null data in both spans: nothing happens
}
