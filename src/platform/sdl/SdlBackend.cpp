// Starting and stopping SDL, and the SDL message box and clipboard.
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <vector>

#include "platform/sdl/SdlText.h"
#include "platform/sdl/SdlWindow.h"

namespace plat::sdl {
namespace {

// Holds SDL's video and event subsystems open between startup and shutdown, and offers windows,
// message boxes and the clipboard on top of them. g_started records whether this code holds its
// one reference to the subsystems; the box and clipboard calls test it and give up quietly when it
// is false. A message box turns its button set into a list of choices, hands SDL their indexes as
// ids, and maps the id that comes back to a BoxResult. Text crosses to and from SDL as UTF-8.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
bool g_started = false;

struct BoxButton {
    BoxResult result;
    const char* label;
};

// The buttons of each kind, in reading order; the first one answers Enter.
std::vector<BoxButton> buttonsOf(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return {{BoxResult::Ok, "OK"}};
        case BoxButtons::OkCancel:
            return {{BoxResult::Ok, "OK"}, {BoxResult::Cancel, "Cancel"}};
        case BoxButtons::YesNo:
            return {{BoxResult::Yes, "Yes"}, {BoxResult::No, "No"}};
        case BoxButtons::YesNoCancel:
            return {{BoxResult::Yes, "Yes"}, {BoxResult::No, "No"}, {BoxResult::Cancel, "Cancel"}};
        case BoxButtons::RetryCancel:
            return {{BoxResult::Retry, "Retry"}, {BoxResult::Cancel, "Cancel"}};
    }
    // Reached only by a value outside the enumerators. It keeps the list non-empty, which
    // closedAnswer needs for back().
    return {{BoxResult::Ok, "OK"}};
}

// What closing the box without a button means: Cancel where there is one, else the last
// button (No of a Yes/No question, OK of a notice).
BoxResult closedAnswer(const std::vector<BoxButton>& buttons) {
    for (const BoxButton& b : buttons)
        if (b.result == BoxResult::Cancel) return b.result;
    return buttons.back().result;
}

// SDL has no question icon, so a question shows the information one; no icon means no flag.
Uint32 iconFlags(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case BoxIcon::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case BoxIcon::Information:
        case BoxIcon::Question:
            return SDL_MESSAGEBOX_INFORMATION;
        case BoxIcon::None:
            break;
    }
    return 0;
}

}  // namespace

bool startup(std::string* why) {
    // A repeated call takes no second reference, so a single shutdown balances any number of
    // startups.
    if (g_started) return true;
    // The platform layer turns SIGINT and SIGTERM into Quit itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing the window is one Quit (from the window's close event), not two.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The hints have to be set before this call, because SDL reads the signal one while it
    // initialises. On failure g_started stays false and startup may be tried again.
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        if (why) *why = std::string("SDL could not open the display: ") + SDL_GetError();
        return false;
    }
    g_started = true;
    return true;
}

void shutdown() {
    if (!g_started) return;
    g_started = false;
    SDL_QuitSubSystem(kSubsystems);
}

std::unique_ptr<Window> createWindow(std::string_view title, Size clientSize, std::string* why) {
    return SdlWindow::create(title, clientSize, why);
}

bool messageBox(std::string_view text, std::string_view caption, BoxButtons buttons, BoxIcon icon,
                BoxResult* result) {
    if (!g_started) return false;
    const std::vector<BoxButton> choices = buttonsOf(buttons);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        // The id is the index into choices, which lets the answer be looked up directly below.
        button.buttonid = static_cast<int>(i);
        button.text = choices[i].label;
        if (i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape picks Cancel, or No in a Yes/No box. With YesNoCancel, button 0 gets Enter and
        // button 2 gets Escape; a lone OK gets Enter only.
        if (choices[i].result == BoxResult::Cancel || (buttons == BoxButtons::YesNo && i == 1))
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(button);
    }
    // The box keeps bare pointers into these strings and into data, so all of them must live until
    // SDL_ShowMessageBox returns.
    const std::string message = toDesktopText(text);
    const std::string title = toDesktopText(caption);
    SDL_MessageBoxData box{};
    box.flags = iconFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    SdlWindow* parent = SdlWindow::latest();
    box.window = parent ? parent->sdlWindow() : nullptr;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;
    // For RetryCancel, id 1 gives Cancel. Closing the box without a button leaves -1, which is no
    // index, so closedAnswer decides.
    const BoxResult answer = pressed >= 0 && pressed < static_cast<int>(choices.size())
                                 ? choices[static_cast<std::size_t>(pressed)].result
                                 : closedAnswer(choices);
    if (result) *result = answer;
    return true;
}

std::u16string clipboardText() {
    if (!g_started) return {};
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::u16string converted = utf8ToUtf16(text);
    // SDL allocated the text, so SDL must free it, once the conversion has read it.
    SDL_free(text);
    return converted;
}

void setClipboardText(const std::u16string& text) {
    if (!g_started) return;
    SDL_SetClipboardText(utf16ToUtf8(text).c_str());
}

}  // namespace plat::sdl
