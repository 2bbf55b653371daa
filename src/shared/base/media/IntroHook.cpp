// The intro's hooks and their null forms.
#include "shared/base/media/IntroHook.h"

#include "shared/base/foundation/QZReport.h"

// Holds the one shared set of hooks, made at first use, and calls a hook only if it is installed;
// otherwise a replay is logged and a cursor request is dropped.
IntroHooks& IntroMovieHooks() {
    static IntroHooks hooks;
    return hooks;
}

void ReplayIntroMovie() {
    if (IntroMovieHooks().playIntro) {
        IntroMovieHooks().playIntro();
        return;
    }
    QZReport::message("PlayIntroMovie: no movie player in this build.\n");
}

void SetIntroCursorEnabled(bool enabled) {
    if (IntroMovieHooks().setCursorEnabled) IntroMovieHooks().setCursorEnabled(enabled);
}
