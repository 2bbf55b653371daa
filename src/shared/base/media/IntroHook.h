// What the intro movie needs of other layers and what they need of it, as hooks with a null
// form: the login screens replay the intro through playIntro (installed by the application),
// and the intro hides the drawn cursor through setCursorEnabled (installed by the mouse
// manager, `MouseManager::SetCursorEnabled`).
#pragma once

#include <functional>

struct IntroHooks {
    std::function<void()> playIntro;
    std::function<void(bool enabled)> setCursorEnabled;
};
IntroHooks& IntroMovieHooks();

// The main menu's replay: plays the intro, or logs that none can be played.
void ReplayIntroMovie();
// Shows or hides the drawn cursor; nothing without a mouse manager.
void SetIntroCursorEnabled(bool enabled);
