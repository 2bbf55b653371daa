// The benchmarks' sample install: the data files and the gump art written to a temporary
// folder, the file manager and the art cache started on it, and the gump manager started.
#pragma once

#include <string>

#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

struct SampleGumpInstall {
    datagen::TempInstall install;
    explicit SampleGumpInstall(const std::string& name) : install{name} {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleGumpArt(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::startup();
        CDHDCache::Init();
        CGumpManager::startup();
    }
};
