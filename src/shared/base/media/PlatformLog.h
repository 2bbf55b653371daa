// Sends the platform layer's lines (the sound device, the synth) to the client's log.
#pragma once

void RoutePlatformLog();
