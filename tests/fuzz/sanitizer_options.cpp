// The sanitizer's defaults for every fuzz target (linked into each).
//
// ASan keeps freed blocks in a quarantine of 256 MB by default, so that a
// use after free finds them still poisoned. The targets free their large
// blocks at every input (the store's statements, the decoder's tables, the
// converter's buffers), so under that quarantine each input took fresh
// pages, faulted them in and later unmapped them across all cores: a third
// of some targets' time. An input frees a few megabytes at most, and 32 MB
// still holds everything it freed, so a use after free within one input is
// still caught.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
