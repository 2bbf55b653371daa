// The sound device's error box.
#include "shared/base/media/DirectSoundError.h"

#include "platform/MessageBox.h"

namespace {
// Turns a device result code into the text of an error box. The code is looked up in a fixed
// table, its name is joined between the message and the extra text, and the result is shown with
// an OK button.
struct ErrorName {
    std::uint32_t result;
    const char* name;
};
constexpr ErrorName kNames[] = {
    {0x80004001, "(DSERR_UNSUPPORTED)"},     {0x80004005, "(DSERR_GENERIC)"},
    {0x80040110, "(DSERR_NOAGGREGATION)"},   {0x8007000E, "(DSERR_OUTOFMEMORY)"},
    {0x80070057, "(DSERR_INVALIDPARAM)"},    {0x8878000A, "(DSERR_ALLOCATED)"},
    {0x8878001E, "(DSERR_CONTROLUNAVAIL)"},  {0x88780032, "(DSERR_INVALIDCALL)"},
    {0x88780046, "(DSERR_PRIOLEVELNEEDED)"}, {0x88780064, "(DSERR_BADFORMAT)"},
    {0x88780078, "(DSERR_NODRIVER)"},        {0x88780082, "(DSERR_ALREADYINITIALIZED)"},
    {0x88780096, "(DSERR_BUFFERLOST)"},      {0x887800A0, "(DSERR_OTHERAPPHASPRIO)"},
};
constexpr std::size_t kMaxText = 2048;
}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view DirectSoundErrorName(std::uint32_t result) {
    for (const ErrorName& entry : kNames)
        if (entry.result == result) return entry.name;
    return {};
}

std::string DirectSoundErrorText(std::string_view message, std::uint32_t result, std::string_view extra) {
    std::string text;
    // An unlisted code adds an empty name, which leaves two blanks between message and extra text.
    text.append(message).append(" ").append(DirectSoundErrorName(result)).append(" ").append(extra);
    if (text.size() > kMaxText - 1) text.resize(kMaxText - 1);  // the box's buffer keeps its terminator
    return text;
}

void ShowDirectSoundError(std::string_view message, std::uint32_t result, std::string_view extra) {
    plat::messageBox(DirectSoundErrorText(message, result, extra), "DirectSound Error", plat::BoxButtons::Ok);
}
