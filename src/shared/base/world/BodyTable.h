// Body tables: the kind of every body number (which block of animations it uses) and the body
// sets that choose animation actions.
#pragma once

#include <cstdint>

constexpr std::int32_t kBodyTableSize = 2000;

// Fills the table of body kinds (start-up). Before it runs every body has no entry.
void BuildBodyTypeTable();
// Empties the table again (tests start afresh).
void ClearBodyTypeTable();
// 0..4: the body's entry, or 4 for a body without one; bodies outside 0..1999 have none.
std::int32_t GetBodyKind(std::int32_t body);
// The entry itself, -1 without one.
std::int32_t GetBodyTableEntry(std::int32_t body);

bool IsBodyInSetA(std::int32_t body);
bool IsBodyInSetB(std::int32_t body);
bool IsBodyInSetC(std::int32_t body);
bool IsBodyInSetD(std::int32_t body);
bool IsBodyInSetE(std::int32_t body);
bool IsBodyInSetF(std::int32_t body);
bool IsBodyInSetG(std::int32_t body);
// Bodies whose entry is 3 or 4, and a fixed list of creature bodies drawn like people.
bool IsPeopleLikeBody(std::int32_t body);
bool IsBody5(std::int32_t body);
bool IsBody574(std::int32_t body);
