// The start of walking: the path finder, the walk code's hooks into the objects, and what it
// asks of the windows, the mouse and the speech settings. The program's start-up runs it; so
// does every test that plays the world the way the program does.
#pragma once

void StartWalking();
void StopWalking();
