// The start-up step that installs every packet handler of this folder in the dispatcher.
#pragma once

// Installs the handlers; the dispatcher's entries stay empty until then, so the network
// layer never names the handlers above it.
void RegisterHandlers();
// Its shut-down: every entry back to empty, as before the start.
void UnregisterHandlers();
