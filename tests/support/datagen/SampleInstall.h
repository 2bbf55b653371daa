// The test-data writer's sample install: every format's sample writer, run in a fixed order.
//
// To add a format to the sample install, add its `WriteSampleXxx(const Install&)` to the list
// in SampleInstall.cpp (see Install.h for how a format's files are laid out). Later writers may
// replace files that earlier ones wrote, so a format that refines a container (art items in
// "artidx.mul"/"art.mul", say) goes after "indexed data files".
#pragma once

#include <string_view>
#include <vector>

#include "Install.h"

namespace datagen {

struct SampleFormat {
    const char* name;  // shown by `velmor-datagen --list`
    void (*write)(const Install& install);
};

// The sample writers, in the order they run.
const std::vector<SampleFormat>& SampleFormats();

// Writes a complete small install that the client starts on.
void WriteSampleInstall(const Install& install);

// The container part of the sample: the 17 indexed data files with a few items each.
void WriteSampleDataFiles(const Install& install);
// An empty "verdata.mul" (count 0).
void WriteSampleVerdata(const Install& install);

}  // namespace datagen
