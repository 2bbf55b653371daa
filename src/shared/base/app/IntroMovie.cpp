// The intro sequence: both movies into one screen image that is presented on the display.
#include "shared/base/app/IntroMovie.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Window.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/IntroHook.h"
#include "shared/base/media/Movie.h"
#include "shared/base/media/MovieAudioSink.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"

namespace {

// Plays the intro's two movies in turn inside one blocking call, PlayIntroMovie. Both players draw
// through callbacks into an IntroScreen, a pixel copy of the whole display that is presented after
// each update. While a movie runs the main loop does not, so the players' stop hooks take events
// from the window and pass on those that do not end the movie. IntroState links these callbacks to
// the running intro: it must be filled before a player starts and cleared before the screen is
// destroyed.
constexpr std::uint32_t kWindowFlags = 0x840060 | MovieFlag::AddXOffset | MovieFlag::AddYOffset;
constexpr std::uint32_t kFullScreenFlags = 0x84006C;

// The primary surface of the intro: the whole client area (or screen), in the display's
// format. Frames are blitted into it and it is presented whole, so the lines that line
// doubling leaves out keep the black of the fill.
class IntroScreen {
public:
    // The size is read once, so the buffer keeps it for the whole intro; a negative size becomes 0
    // and gives an empty buffer.
    IntroScreen(plat::Display& display) : m_display(display) {
        const plat::DisplayMode mode = display.mode();
        m_width = std::max(0, mode.width);
        m_height = std::max(0, mode.height);
        m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
    }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    plat::PixelFormat format() const { return m_display.format(); }

    void fillBlack() {
        std::fill(m_pixels.begin(), m_pixels.end(), std::uint16_t{0});
        present();
    }
    // Copies `width` x `height` pixels of `source` from (sx, sy) to (x, y), cut to the screen.
    void blit(const std::uint16_t* source, std::int32_t pitch, std::int32_t sx, std::int32_t sy,
              std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
        // The source start moves by the part that is cut off, so x must be used before it is
        // zeroed. With x = -10 and width 640, copying starts 10 pixels further right in the
        // source, 630 wide, at x 0.
        if (x < 0) sx -= x, width += x, x = 0;
        if (y < 0) sy -= y, height += y, y = 0;
        width = std::min(width, m_width - x);
        height = std::min(height, m_height - y);
        // A block wholly outside the screen ends up with a width or height of 0 or less; going on
        // would turn a negative width into a huge byte count.
        if (width <= 0 || height <= 0) return;
        for (std::int32_t r = 0; r < height; ++r)
            std::memcpy(m_pixels.data() + static_cast<std::size_t>(y + r) * m_width + x,
                        source + static_cast<std::size_t>(sy + r) * pitch + sx,
                        static_cast<std::size_t>(width) * sizeof(std::uint16_t));
    }
    void present() {
        plat::Surface16 frame = m_display.beginFrame();
        // The display's frame may differ in size from the buffer, so only the part they share is
        // copied. Rows are copied one at a time because the frame's pitch can differ from the
        // buffer's width.
        const std::int32_t width = std::min(frame.width, m_width), height = std::min(frame.height, m_height);
        for (std::int32_t r = 0; r < height && !frame.pixels.empty(); ++r)
            std::memcpy(frame.pixels.data() + static_cast<std::size_t>(r) * frame.pitch,
                        m_pixels.data() + static_cast<std::size_t>(r) * m_width,
                        static_cast<std::size_t>(width) * sizeof(std::uint16_t));
        (void)m_display.endFrame();
    }

private:
    plat::Display& m_display;
    std::int32_t m_width = 0, m_height = 0;
    std::vector<std::uint16_t> m_pixels;
};

// Shared by the pump functions and the film player, which have no other way to reach the running
// intro. window and screen are set only while PlayIntroMovie runs, and screen points to a local
// variable of that function.
struct IntroState {
    bool playing = false;
    std::int32_t pumpCounter = 0;
    bool quitAsked = false;
    plat::Window* window = nullptr;
    IntroScreen* screen = nullptr;
};

IntroState& State() {
    static IntroState state;
    return state;
}

std::string FindMovie(std::string_view name) {
    std::string hd = FileManager::getHDPath();
    // With no install path set, the search starts in the current directory.
    if (hd.empty()) hd = "./";
    if (std::string found = FileManager::findInFolder(hd, name); !found.empty()) return found;
    const std::string& cd = FileManager::getCDPath();
    if (cd.empty()) return {};
    return FileManager::findInFolder(cd, name);
}

// The events that end a movie; the film also ends on the middle button.
bool EndsMovie(const plat::Event& event, bool middleToo) {
    switch (event.type) {
        case plat::EventType::KeyDown:
            return true;
        case plat::EventType::MouseDown:
            return event.button == plat::MouseButton::Left || event.button == plat::MouseButton::Right ||
                   (middleToo && event.button == plat::MouseButton::Middle);
        case plat::EventType::Command:
            return event.command == plat::kRestoreCommand;
        default:
            return false;
    }
}

// One event of either pump: true ends the movie. A quit ends it too and is handed on to the
// main loop once the intro is over, so that closing the window during the intro closes it.
bool PumpOne(bool middleToo) {
    IntroState& s = State();
    if (!s.window) return false;
    plat::Event event;
    // Takes at most one event per call; an empty queue lets the movie go on.
    if (!s.window->pollEvent(event)) return false;
    if (event.type == plat::EventType::Quit) {
        s.quitAsked = true;
        return true;
    }
    if (EndsMovie(event, middleToo)) return true;
    // The blackened buffer loses the current picture, which returns with the next frames. The
    // event still goes on to the window procedure below.
    if (event.type == plat::EventType::Expose && s.screen) s.screen->fillBlack();
    MainWindowProc(event);
    return false;
}

void DrawSubtitle(MovieFrameSurface& surface, const char16_t* text, std::int32_t x, std::int32_t y,
                  std::uint16_t colour, const MovieClip& clip) {
    const SpanTarget target(plat::Surface16{surface.width, surface.height, surface.pitch, surface.pixels});
    UnicodeDrawString(target, text, x, y, colour, ClipRect{clip.left, clip.top, clip.right, clip.bottom});
}

}  // namespace

bool IsMoviePlaying() {
    return State().playing;
}

int IntroMoviePump() {
    IntroState& s = State();
    // The second call blackens what lies around the frames and between doubled lines.
    if (++s.pumpCounter == 2 && s.screen) s.screen->fillBlack();
    return PumpOne(false) ? 1 : 0;
}

IntroMovieFiles FindIntroMovies() {
    return {FindMovie("music/intro.wve"), FindMovie("music/intro.mpg")};
}

int OpenMultiMediaStream(const std::string& fileName, std::unique_ptr<plat::MpegPlayer>& stream) {
    std::string why;
    stream = plat::openMpegPlayer(fileName, &why);
    if (stream) return 0;
    QZReport::message("OpenMultiMediaStream: %s is skipped: %s.\n", fileName.c_str(), why.c_str());
    return -1;
}

int PlayMultiMediaStream(plat::MpegPlayer& stream) {
    IntroState& s = State();
    // The film can be drawn only while PlayIntroMovie has its screen set up.
    if (!s.screen) return -1;
    IntroScreen& screen = *s.screen;
    plat::MpegPlayHooks hooks;
    hooks.format = screen.format();
    hooks.sound = MpegSoundDevice();
    hooks.showFrame = [&screen](const plat::Surface16& frame) {
        // At most the central 640 x 480 of a larger picture, drawn from the top left.
        const std::int32_t width = std::min(frame.width, 640), height = std::min(frame.height, 480);
        // Half the surplus is cut from each side: a 720 x 576 picture is read from (40, 48), while
        // one of 640 x 480 or less is read from (0, 0).
        const std::int32_t sx = (frame.width - width) / 2, sy = (frame.height - height) / 2;
        screen.blit(frame.pixels.data(), frame.pitch, sx, sy, width, height, 0, 0);
        screen.present();
    };
    hooks.shouldStop = [] { return PumpOne(true); };
    std::string why;
    const plat::MpegPlayResult result = stream.play(hooks, &why);
    // Only a failure gives -1; a film ended by an event counts as played and gives 0.
    if (result == plat::MpegPlayResult::Failed) {
        QZReport::message("PlayMultiMediaStream: the film could not be played: %s.\n", why.c_str());
        return -1;
    }
    return 0;
}

void PlayIntroMovie() {
    IntroState& s = State();
    plat::Window* window = DisplayWindow().window;
    // The pump hands events to the window procedure, so another start could be asked for during
    // play; it would overwrite the state the running movie uses.
    if (!window || s.playing) return;
    if (window->isMinimisedOrHidden()) return;
    const IntroMovieFiles files = FindIntroMovies();
    if (files.wve.empty() && files.mpg.empty()) return;

    plat::Display& display = window->display();
    IntroScreen screen(display);
    MovieParams params;
    if (display.mode().fullScreen) {
        params.flags = kFullScreenFlags;
    } else {
        params.flags = kWindowFlags;
        // Centres a 640 x 480 picture: a client area of 800 x 600 gives offsets 80 and 60. A
        // smaller area gives negative offsets, and blit cuts whatever falls outside.
        params.xOffset = (screen.width() - 640) / 2;
        params.yOffset = (screen.height() - 480) / 2;
    }
    params.screenWidth = screen.width();
    params.screenHeight = screen.height();
    params.format = screen.format();
    params.audioDevice = MovieSoundDevice();
    params.present = [&screen](const MovieFrameSurface& frame, std::span<const MovieBlit> blits) {
        // All strips of an update are copied before the single present, so the display never gets
        // a half-updated picture.
        for (const MovieBlit& b : blits)
            screen.blit(frame.pixels.data(), frame.pitch, 0, b.sourceY, frame.width, b.lines, b.x, b.y);
        screen.present();
    };
    params.abortHook = IntroMoviePump;

    // Everything from here to the screen pointer must be set before MoviePlay, whose abort hook
    // reads it. Resetting quitAsked keeps a quit from an earlier intro from skipping the film.
    s.playing = true;
    s.pumpCounter = 0;
    s.quitAsked = false;
    s.window = window;
    s.screen = &screen;
    SetIntroCursorEnabled(false);
    // Remembered so that a player who had music switched off does not find it on after the intro.
    const bool musicWasOn = MusicManager::IsEnabled();
    MusicManager::Enable(false);

    // Without a started language manager the section stays null, and the movies play all the same.
    const LanguageSection* section =
        LanguageManager::isStarted()
            ? LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCodeString(), "intro",
                                           false, false, false)
            : nullptr;
    MovieSetSubtitleSection(section);
    MovieSetSubtitleMeasureHook(UnicodeCalcInfo);
    MovieSetSubtitleDrawHook(DrawSubtitle);

    if (!files.wve.empty()) {
        QZReport::message("PlayIntroMovie: playing %s\n", files.wve.c_str());
        MoviePlay(files.wve, params);
    }
    // A key or button ends only the first movie and the film still follows; a quit skips the film
    // too.
    if (!files.mpg.empty() && !s.quitAsked) {
        QZReport::message("PlayIntroMovie: playing %s\n", files.mpg.c_str());
        std::unique_ptr<plat::MpegPlayer> stream;
        // A film that fails to open or play has already been logged, so the code simply goes on to
        // the clean-up.
        if (OpenMultiMediaStream(files.mpg, stream) >= 0) PlayMultiMediaStream(*stream);
    }

    MovieSetSubtitleSection(nullptr);
    SetIntroCursorEnabled(true);
    s.playing = false;
    MusicManager::Enable(musicWasOn);  // no song starts here
    // The screen is destroyed when this function returns; with both pointers null, a later pump
    // call finds no window and does nothing.
    s.screen = nullptr;
    s.window = nullptr;
    // PumpOne took the quit out of the queue, so it is posted again here, after the intro's state
    // is cleared, for the main loop to handle as an ordinary quit.
    if (s.quitAsked) {
        plat::Event quit;
        quit.type = plat::EventType::Quit;
        window->postEvent(quit);
    }
}

void InstallIntroMovieHook() {
    IntroMovieHooks().playIntro = PlayIntroMovie;
}

void RemoveIntroMovieHook() {
    IntroMovieHooks().playIntro = nullptr;
}
