// What the leak checker leaves alone in the tests that open SDL windows, and only in them.
//
// Built into each test program that uses these helpers (the sanitizer runtime asks for the list at start-up)
// rather than passed in LSAN_OPTIONS: these tests then get it however they are started.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // libdbus keeps a buffer of the session-bus connection SDL opens and never closes it.
    return "leak:libdbus-1.so\n";
}
