// ThreadSanitizer cannot see the locking inside Qt's own (uninstrumented)
// library: an event posted by a queued invocation from another thread (the
// host watcher's, the local server's) and deleted by the GUI thread's event
// loop looks like a race. Those frames are Qt's; races in our code still
// report.
extern "C" const char* __tsan_default_suppressions() {
    return "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QCoreApplication::postEvent\n"
           "race:QMetaMethod::invoke\n"
           "race:QMetaObject::invokeMethod\n";
}
