// What the leak checker leaves alone in the SDL backend's tests, and only in them.
//
// Built into this test program (the sanitizer runtime asks for the list at start-up) rather
// than passed in LSAN_OPTIONS: these tests then get it however they are started.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // libdbus keeps a buffer of the session-bus connection SDL opens and never closes it.
    return "leak:libdbus-1.so\n";
}
