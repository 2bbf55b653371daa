// The exiting flag: set by the first exit handler that runs; work that must not start while
// the managers shut down (data-file cache reads, song starts) tests it.
#pragma once

bool IsExiting();
void SetExitingFlag();
// Clears it again (tests start a fresh client in one process).
void ClearExitingFlag();

// Runs the exit list (newest first) and ends the process with `code`: the path of every
// refusal and of a message box with the exit flag.
[[noreturn]] void ExitProgram(int code);
