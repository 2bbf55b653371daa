// Pinning the loaded shared libraries with RTLD_NODELETE.
#include "ResidentLibraries.h"

#include <dlfcn.h>
#include <link.h>

namespace velmor::test {

void keepLoadedLibrariesResident() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD only takes a new reference to a library that is already in;
                // the handle is kept on purpose, so the library stays.
                [[maybe_unused]] void* handle =
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

}  // namespace velmor::test
