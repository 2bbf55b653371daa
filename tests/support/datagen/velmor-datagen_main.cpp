// velmor-datagen: writes a small sample install of the client's data files into a folder.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "SampleInstall.h"

namespace {
// Reads the command line and either lists the formats or writes a sample install into the folder
// given with --out. The exit code is 0 on success, --list or --help, 1 when writing throws, and 2
// for missing or unknown arguments.
void Usage() {
    std::printf(
        "usage: velmor-datagen --out DIR   write a sample install into DIR\n"
        "       velmor-datagen --list      list the formats it writes\n");
}
}  // namespace

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // An --out without a value fails this test and ends in the usage branch with code 2. When
        // --out is repeated, the last folder wins.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--list") == 0) {
            for (const datagen::SampleFormat& format : datagen::SampleFormats())
                std::printf("%s\n", format.name);
            return 0;
        } else {
            Usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (out.empty()) {
        Usage();
        return 2;
    }
    try {
        datagen::Install install(out);
        datagen::WriteSampleInstall(install);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmor-datagen: %s\n", e.what());
        return 1;
    }
    std::printf("velmor-datagen: wrote a sample install to %s\n", out.c_str());
    return 0;
}
