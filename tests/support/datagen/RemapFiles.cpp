// The test-data writer's remap tables: the nine ".def" files.
#include "RemapFiles.h"

#include "shared/base/resources/DefManager.h"

namespace datagen {

void WriteDef(const Install& install, std::string_view name, std::string_view text) {
    install.writeText(name, text);
}

void WriteEmptyDefs(const Install& install) {
    for (const char* name : DefManager::kDefFileNames) WriteDef(install, name, "# no entries\n");
}

void WriteSampleDefs(const Install& install) {
    WriteEmptyDefs(install);
    // Body 401 is drawn with body 400; static art 0x4001 with 0x4002, in hue 33.
    WriteDef(install, "body.def", "# body remaps\n401 {400} 0\n");
    WriteDef(install, "art.def", "# static art remaps\n16385 {16386} 33\n");
}

}  // namespace datagen
