// The intro movie as start-up uses it: plays it and returns when it has ended.
#pragma once

void PlayIntroMovie();
// True while the movie plays: the window then keeps its size and leaves the cursor alone.
bool IsMoviePlaying();
