// The intro movie's first form: there is no movie player yet, so it ends at once.
#include "shared/base/media/IntroMovie.h"

#include "shared/base/foundation/QZReport.h"

void PlayIntroMovie() {
    QZReport::message("PlayIntroMovie: no movie player in this build.\n");
}
bool IsMoviePlaying() {
    return false;
}
