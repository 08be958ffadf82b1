// AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer settings of the test programs,
// built in only when VT_SANITIZE_ADDRESS is on.
//
// Leak checking stays on for every allocation of the program and of the tests. Two leaks that are
// not ours are kept out of the reports: what the offscreen platform plugin allocates while the
// application starts (its screen and cursor, never freed; TestMain starts the application with
// leak checking paused for that thread only) and fontconfig's own caches, matched by its library.

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
