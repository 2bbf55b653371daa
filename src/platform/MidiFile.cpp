// The Standard MIDI File check before a song reaches the synth, and the sound font search.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/ByteReader.h"
#include "platform/MidiPlayer.h"

namespace plat {
namespace {

// The array reference of size 5 takes a four-letter literal with its closing null and rejects
// other lengths at compile time. The size test comes first so that the four reads stay in bounds.
bool IsTag(std::span<const std::uint8_t> bytes, const char (&tag)[5]) {
    return bytes.size() == 4 && bytes[0] == tag[0] && bytes[1] == tag[1] && bytes[2] == tag[2] &&
           bytes[3] == tag[3];
}

}  // namespace

velmor::Result<MidiFileInfo> ReadMidiFileInfo(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    auto tag = reader.readBytes(4);
    if (!tag || !IsTag(*tag, "MThd")) return velmor::MakeError("no MThd header");
    auto length = reader.readU32BE();
    // At least 6 bytes are needed for the three 16-bit fields; a longer header is accepted and its
    // extra bytes are ignored.
    if (!length || *length < 6 || *length > reader.remaining())
        return velmor::MakeError("header chunk cut short");
    // The fields are read through a separate reader limited to the header chunk, because the chunk
    // loop has to begin after the whole chunk, not after the sixth byte.
    auto header = reader.sub(*length);
    auto format = header->readU16BE();
    auto tracks = header->readU16BE();
    auto division = header->readU16BE();
    if (!format || !tracks || !division) return velmor::MakeError("header chunk cut short");
    if (*format > 2) return velmor::MakeError("format " + std::to_string(*format) + " is not 0, 1 or 2");
    if (*tracks == 0) return velmor::MakeError("no tracks");
    if (*division == 0) return velmor::MakeError("division 0");
    std::uint32_t found = 0;
    // Stops at the last track the header counts, so bytes after it are not examined. With 2 tracks
    // and the chunks MTrk, another type, MTrk, found goes 1, 1, 2. Each pass consumes a chunk
    // header, so even zero-length chunks cannot keep the loop going forever.
    while (found < *tracks) {
        if (reader.atEnd())
            return velmor::MakeError("the file ends before track " + std::to_string(found + 1));
        auto type = reader.readBytes(4);
        auto size = reader.readU32BE();
        if (!type || !size) return velmor::MakeError("chunk header cut short");
        // A chunk's type is four ASCII characters; the synth loses its way in a file whose
        // chunks are named otherwise.
        for (const std::uint8_t c : *type)
            if (c < 0x20 || c > 0x7E) return velmor::MakeError("a chunk type that is not four ASCII characters");
        // The size comes from the file, so it is compared with what remains before skipping.
        if (*size > reader.remaining()) return velmor::MakeError("a chunk runs past the end of the file");
        if (!reader.skip(*size)) return velmor::MakeError("a chunk runs past the end of the file");
        if (IsTag(*type, "MTrk")) ++found;
    }
    return MidiFileInfo{*format, *tracks, *division};
}

std::string FindSoundFont(std::vector<std::string>* tried) {
    std::vector<std::string> candidates;
    const char* chosen = std::getenv("VELMOR_SOUNDFONT");
    // A variable set to nothing counts as unset and leads to the default paths.
    if (chosen != nullptr && chosen[0] != '\0') {
        candidates.emplace_back(chosen);  // the user's choice stands alone
    } else {
        candidates = {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    }
    for (const std::string& path : candidates) {
        // Noted before the test, so the list also includes the path that is found; earlier
        // contents of the vector are kept.
        if (tried) tried->push_back(path);
        std::error_code error;
        // The error_code overload reports failure instead of throwing, so a path that cannot be
        // examined is passed over like a missing one.
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

}  // namespace plat
