// The world's side of the drawn frame: the display code's frame asks through GraphicHooks for
// the render driver, the end of the death fade (a full redraw and the death status report),
// the full invalidation of a new back buffer and the in-game and connection facts; the
// connection code's waits draw frames too.
#pragma once

// Fills those hooks and the connection code's frame drawer (start-up, after GraphicManager).
void InstallWorldFrame();
