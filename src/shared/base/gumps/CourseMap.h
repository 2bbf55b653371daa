// The course map's picture and course edits, apart from its window: the overview map file
// "multimap.rle" counted into the map area, and where a click adds a point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Result.h"

// The world rectangle a map item shows and the size of its map area in pixels.
struct CourseArea {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width = 0, height = 0;
};

// Map areas larger than any real map window are refused before anything is allocated.
inline constexpr std::int32_t kMaxCourseMapSide = 4096;
bool CourseAreaAllowed(std::int32_t width, std::int32_t height);

// Per map-area pixel the number of land pixels of the overview map falling on it (at most
// 255), and the highest count (at least 1).
struct MultimapCounts {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> counts;
    std::int32_t maxLevel = 1;
    // The runs ended before Wm x Hm pixels (the counts hold what was read).
    bool truncated = false;
};

// "multimap.rle": u32 Wm | u32 Hm | run bytes (bit 7 land, bits 0-6 the length) covering
// Wm x Hm pixels row by row; it stands for a world of 5120 x 4096 tiles. A header that does
// not read, or an area that is not allowed, is an error; runs that stop early are kept.
velmor::Result<MultimapCounts> CountMultimap(std::span<const std::uint8_t> file, const CourseArea& area);

// The palette index (0..31 of the map hue) of a count: the highest count takes 0, one hit
// the index nearest 31.
std::int32_t MultimapShade(std::int32_t count, std::int32_t maxLevel);

struct CoursePos {
    std::int32_t x = 0, y = 0;
};

// The segment (numbered from 1: segment s ends at point s) that a point at (x, y) would be
// inserted into: within 10 pixels of it and between its ends, the nearest one first. With
// `marker`, only segments whose box grown by 9 pixels holds the point count. A segment of
// length 0 never qualifies.
std::optional<std::int32_t> FindCourseSegment(std::span<const CoursePos> points, std::int32_t x,
                                              std::int32_t y, bool marker);

inline constexpr std::size_t kMaxCoursePoints = 50;

// What a click at (x, y) adds: action 2 (insert) at the segment's number with its midpoint,
// or action 1 (append) at position 0 with the click; none at 50 points.
struct CourseEdit {
    std::uint8_t action = 1;
    std::uint8_t position = 0;
    std::int32_t x = 0, y = 0;
};
std::optional<CourseEdit> PointToAdd(std::span<const CoursePos> points, std::int32_t x, std::int32_t y);
