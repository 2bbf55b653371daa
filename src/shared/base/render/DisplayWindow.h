// What the display code reads of the main window: the window it presents into, its client
// size and the game-area offset. The main window keeps these up to date; the display lock is
// held around full-screen switches, presenting and the cursor timer's work.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/Window.h"

struct DisplayWindowState {
    plat::Window* window = nullptr;
    std::int32_t clientWidth = 640, clientHeight = 480;
    // The game-area offset: the presented picture is shifted by it; 0 in the usual layouts.
    std::int32_t viewX = 0, viewY = 0;
};

DisplayWindowState& DisplayWindow();
std::recursive_mutex& DisplayLock();
