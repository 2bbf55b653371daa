// Inside the platform layer only: how a window backend turns SIGINT / SIGTERM into Quit.
#pragma once

namespace plat {

// The read end of the signal pipe (readable after a quit signal), or -1 before
// installQuitSignals. A backend adds it to its poll set so a signal ends any wait.
int quitSignalHandle();
// True once for each batch of quit signals not yet taken, and then drains the pipe. Asked at
// every event poll, so with no new signal it reads only the counters, never the pipe.
bool takeQuitSignal();
// Empties the signal pipe. A backend calls it when a wait found the pipe readable: a byte
// written after takeQuitSignal drained would otherwise end every later wait at once.
void drainQuitSignalPipe();

}  // namespace plat
