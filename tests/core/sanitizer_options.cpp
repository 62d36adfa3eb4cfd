// The out-of-memory tests ask for more memory than exists; the sanitizers
// must hand back null as the real allocator does instead of aborting, also
// when this binary runs outside CTest.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
