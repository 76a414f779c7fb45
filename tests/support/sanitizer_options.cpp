// Both test binaries run without leak detection, as tests/CMakeLists.txt asks with
// ASAN_OPTIONS=detect_leaks=0 (which the test discovery does not pass on: only the first entry
// of its environment list reaches the tests). Process-lifetime caches such as the shared FFTW
// plans are deliberately never freed. Other AddressSanitizer checks stay on; an ASAN_OPTIONS
// given at run time still takes precedence.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
