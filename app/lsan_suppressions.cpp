// What the leak checker of the sanitizer build leaves unsaid: blocks that
// system libraries keep to the end of the process, never one of our own
// code. Linked whole into the program and into the tests that run its
// windows or its sound (app/CMakeLists.txt), so that a clean run ends with
// status 0 and any report is a leak of ours.
//
// - libdbus-1: SDL's video on an X display talks to the session bus, and
//   D-Bus keeps a buffer of its own (1,032 bytes) that nothing frees before
//   the process ends. The library has no frame pointers: the report's stack
//   ends inside it, so only the library can name the block.
//
// SDL itself is not listed: the blocks it keeps are reachable, and a block
// it leaves is ours to mend (such as the per-thread data it frees only for
// its own threads, which is why every SDL audio call runs on the UI thread).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1\n"; }
