// The exit list: shut-down functions registered after each start-up step, run in reverse.
#pragma once

namespace ExitList {

using Function = void (*)();

// Adds `function` under `name` (for the log); it runs before everything registered earlier.
void Register(const char* name, Function function);
// Runs every registered function once, newest first, and empties the list. A function that
// registers or reports while the list runs is safe.
void RunAll();
int Count();

}  // namespace ExitList
