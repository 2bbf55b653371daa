// The stand-in for builds without the FFmpeg libraries: every film is refused.
#include "platform/MpegPlayer.h"

#ifndef VELMOR_HAVE_FFMPEG
namespace plat {

std::unique_ptr<MpegPlayer> openMpegPlayer(std::string_view, std::string* why) {
    if (why) *why = "this build has no MPEG decoders";
    return nullptr;
}
bool mpegPlayerAvailable() {
    return false;
}

}  // namespace plat
#endif
