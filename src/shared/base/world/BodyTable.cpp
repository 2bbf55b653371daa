// Body tables: the kind ranges and the body sets.
#include "shared/base/world/BodyTable.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Keeps one kind per body number in a shared table, with -1 for no entry. BuildBodyTypeTable fills
// it, and GetBodyKind and IsPeopleLikeBody read it through GetBodyTableEntry, which does the
// bounds check. The sets are fixed lists that work without the table, apart from IsPeopleLikeBody,
// which consults both.
std::array<std::int32_t, kBodyTableSize> g_kinds = [] {
    std::array<std::int32_t, kBodyTableSize> table{};
    table.fill(-1);
    return table;
}();

// An inclusive range of bodies; a single body is {b, b}.
struct Span {
    std::int32_t from, to;
};

// Both ends are included and numbers outside the table are skipped. If two lists named the same
// body, the later call would win.
void Assign(std::int32_t kind, std::initializer_list<Span> spans) {
    for (const Span& s : spans)
        for (std::int32_t b = s.from; b <= s.to; ++b)
            if (b >= 0 && b < kBodyTableSize) g_kinds[static_cast<std::size_t>(b)] = kind;
}

bool In(std::int32_t body, std::initializer_list<std::int32_t> set) {
    return std::find(set.begin(), set.end(), body) != set.end();
}

}  // namespace

void BuildBodyTypeTable() {
    g_kinds.fill(-1);
    Assign(0, {{1, 4},     {7, 22},    {24, 24},   {26, 26},   {28, 28},   {30, 31},   {33, 33},
               {35, 36},   {38, 51},   {53, 62},   {66, 80},   {82, 87},   {89, 94},   {96, 96},
               {101, 104}, {106, 113}, {123, 126}, {128, 132}, {135, 143}, {146, 149}, {152, 155},
               {157, 166}, {168, 168}, {206, 206}, {215, 215}, {574, 574}});
    Assign(1, {{144, 145}, {150, 151}});
    Assign(2, {{5, 6},     {23, 23},   {25, 25},   {27, 27},   {29, 29},   {34, 34},   {37, 37},
               {52, 52},   {63, 65},   {81, 81},   {88, 88},   {97, 100},  {114, 122}, {127, 127},
               {133, 134}, {167, 167}, {170, 171}, {200, 205}, {207, 214}, {216, 221}, {223, 223},
               {225, 226}, {228, 228}, {231, 234}, {237, 238}, {290, 292}});
    Assign(3, {{400, 401}, {987, 988}, {990, 991}, {994, 994}});
    // Listing kind 4 bodies matters even though GetBodyKind answers 4 for missing ones:
    // IsPeopleLikeBody looks at the raw entry and accepts only listed bodies or those in its own
    // list.
    Assign(4,
           {{404, 419},   {430, 431},   {434, 435},   {447, 449},   {455, 455},   {465, 466},   {468, 469},
            {476, 477},   {479, 480},   {490, 490},   {492, 492},   {500, 505},   {521, 521},   {523, 523},
            {525, 525},   {527, 531},   {538, 538},   {540, 546},   {548, 550},   {554, 557},   {560, 565},
            {576, 582},   {584, 604},   {611, 631},   {633, 633},   {635, 639},   {643, 646},   {648, 649},
            {651, 651},   {653, 672},   {674, 683},   {687, 688},   {690, 703},   {710, 710},   {712, 713},
            {715, 716},   {720, 736},   {740, 740},   {742, 743},   {800, 803},   {820, 820},   {824, 828},
            {846, 846},   {848, 848},   {900, 906},   {909, 913},   {921, 929},   {971, 973},   {980, 985},
            {992, 993},   {1404, 1419}, {1430, 1431}, {1434, 1435}, {1447, 1449}, {1455, 1455}, {1465, 1466},
            {1468, 1469}, {1476, 1477}, {1479, 1480}, {1490, 1490}, {1492, 1492}, {1521, 1521}, {1523, 1523},
            {1525, 1525}, {1527, 1531}, {1538, 1538}, {1540, 1540}, {1542, 1546}, {1548, 1550}, {1554, 1557},
            {1560, 1565}, {1672, 1672}, {1674, 1688}, {1690, 1703}, {1710, 1710}, {1712, 1713}, {1715, 1716},
            {1720, 1736}, {1740, 1740}, {1742, 1743}, {1900, 1903}, {1909, 1913}, {1921, 1929}, {1971, 1971},
            {1973, 1973}});
}

void ClearBodyTypeTable() {
    g_kinds.fill(-1);
}

std::int32_t GetBodyTableEntry(std::int32_t body) {
    // Bodies arrive from packets and remap tables as 16-bit values: past the table is no entry.
    if (body < 0 || body >= kBodyTableSize) return -1;
    return g_kinds[static_cast<std::size_t>(body)];
}

// Body 420 has no entry, so the table gives -1 and this gives 4; body 405 gives 4 from both.
std::int32_t GetBodyKind(std::int32_t body) {
    const std::int32_t entry = GetBodyTableEntry(body);
    return entry < 0 ? 4 : entry;
}

// These bodies are kind 2 in the table, yet IdlePose gives them the monster block and
// SetAFinalAction translates their actions to match.
bool IsBodyInSetA(std::int32_t body) {
    return In(body, {5, 6, 23, 25, 27, 29, 34, 37, 52, 63, 64, 65, 81, 88, 97, 98, 99, 100, 127, 133, 134});
}
// Both are kind 0 in the table but are drawn from the animal block.
bool IsBodyInSetB(std::int32_t body) {
    return body == 206 || body == 215;
}
// IdlePose gives these bodies action 19 when running. Bodies 5 and 6 are kind 2 and get there
// through set A.
bool IsBodyInSetC(std::int32_t body) {
    return In(body, {4,  5,  6,  9,  10, 12, 30, 38,  39,  40,  43,  46,
                     49, 59, 60, 61, 62, 67, 73, 102, 103, 104, 106, 130});
}
// At rest these bodies play action 8 over five frames instead of holding frame 0 of action 1.
bool IsBodyInSetD(std::int32_t body) {
    return In(body, {13, 15, 16, 158, 159, 160, 162, 164});
}
// GetAnimGroup tests sets F, G and E in one else-if chain. They share no body now; one added to
// two of them would follow only the first rule.
bool IsBodyInSetE(std::int32_t body) {
    return In(body, {12, 46, 49, 59, 60, 61, 62, 103, 104, 106});
}
bool IsBodyInSetF(std::int32_t body) {
    return In(body, {22, 68, 69});
}
bool IsBodyInSetG(std::int32_t body) {
    return In(body, {8, 66, 129});
}
// Uses the raw entry because GetBodyKind would turn a missing entry into 4 and make each unlisted
// body people-like.
bool IsPeopleLikeBody(std::int32_t body) {
    const std::int32_t entry = GetBodyTableEntry(body);
    if (entry == 3 || entry == 4) return true;
    return In(body, {4, 8, 9, 10, 12, 13, 14, 15, 16, 24, 29, 59, 60, 61, 72, 85, 574});
}
bool IsBody5(std::int32_t body) {
    return body == 5;
}
bool IsBody574(std::int32_t body) {
    return body == 574;
}
