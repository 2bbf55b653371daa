// Inside the platform layer only: how a window backend turns SIGINT / SIGTERM into Quit.
#pragma once

namespace plat {

// The read end of the signal pipe (readable after a quit signal), or -1 before
// installQuitSignals. A backend adds it to its poll set so a signal ends any wait.
int quitSignalHandle();
// True once for each batch of quit signals not yet taken; drains the pipe.
bool takeQuitSignal();

}  // namespace plat
