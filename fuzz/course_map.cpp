// Fuzzes the overview map decoder with a fuzzed rectangle and map area, and the segment search.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/gumps/CourseMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmor::ByteReader in(std::span(data, size));
    CourseArea area;
    for (std::int32_t* field : {&area.left, &area.top, &area.right, &area.bottom, &area.width, &area.height})
        *field = in.readU16BE().valueOr(0);
    // Areas stay small enough for a fast run; the cap itself is tested apart.
    area.width %= 257;
    area.height %= 257;
    std::vector<CoursePos> points;
    for (int i = 0; i < 8 && in.remaining() >= 4; ++i)
        points.push_back({static_cast<std::int16_t>(in.readU16BE().value()),
                          static_cast<std::int16_t>(in.readU16BE().value())});
    (void)FindCourseSegment(points, area.left, area.top, true);
    (void)PointToAdd(points, area.right, area.bottom);
    const auto counts = CountMultimap(in.rest(), area);
    if (counts.ok() && counts.value().counts.size() !=
                           static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height))
        __builtin_trap();
    return 0;
}
