// Keeps the libraries SDL loaded at run time in memory when SDL lets go of them, so that
// the leak checker can still name them (see LeakSuppressions.cpp).
#pragma once

namespace velmor::test {

// Marks every shared library loaded so far as never to be unloaded.
void keepLoadedLibrariesResident();

}  // namespace velmor::test
