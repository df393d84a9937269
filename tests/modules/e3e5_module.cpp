// A module of our own that exports the two entry points by which a renamed combat add-on is
// recognised ("e3" and "e5"); the presence test loads it to see the module walk find them.
#if defined(_WIN32)
#define KESTRIX_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTRIX_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KESTRIX_TEST_EXPORT int e3() { return 3; }
KESTRIX_TEST_EXPORT int e5() { return 5; }
