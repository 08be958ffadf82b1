// ThreadSanitizer settings of the test programs, built in only when VT_SANITIZE_THREAD is on.
//
// The distribution's Qt is not built with ThreadSanitizer: its posted-event queue and the
// semaphore of a blocking queued connection synchronise through futexes the sanitizer cannot see.
// ignore_noninstrumented_modules drops the reports on the events Qt allocates on one thread and
// frees on another. What remains is a slot reading, on the GUI thread, the arguments of a
// blocking queued signal that lie on the emitting worker's stack, which the worker reuses only
// after Qt's semaphore released it. Only that hand-off is suppressed: a report whose innermost
// frame is the unpacking of slot arguments, never one inside a slot's own body.

extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race_top:QtPrivate::FunctorCall\n";
}
