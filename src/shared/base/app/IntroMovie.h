// The intro: "music/intro.wve" through the movie player with the "intro" subtitles, then
// "music/intro.mpg" through the MPEG player, in the main window, with the cursor hidden and
// music off; a key, a mouse button or the restore command ends the movie that plays.
#pragma once

#include <string>

#include "platform/MpegPlayer.h"

// Plays the intro and returns when both movies are over (either may be missing).
void PlayIntroMovie();
// True while the intro plays: the window then keeps its size and leaves the cursor alone.
bool IsMoviePlaying();
// The movie player's abort hook: handles one window event; 1 ends the movie.
int IntroMoviePump();

// Where the two movies are: the install folder first, then the CD folder when one is known,
// ignoring case; empty for a movie that is in neither.
struct IntroMovieFiles {
    std::string wve;
    std::string mpg;
};
IntroMovieFiles FindIntroMovies();

// The MPEG film: opened, then played into the intro's screen until it ends or an event ends it
// (key, left, right or middle button, restore). Negative on failure, with one log line.
int OpenMultiMediaStream(const std::string& fileName, std::unique_ptr<plat::MpegPlayer>& stream);
int PlayMultiMediaStream(plat::MpegPlayer& stream);

// Installs PlayIntroMovie as the login screens' replay, and takes it out again.
void InstallIntroMovieHook();
void RemoveIntroMovieHook();
