// ThreadSanitizer cannot see the locking inside Qt's own (uninstrumented)
// library: a signal's arguments (a message dictionary made by the reader
// thread, a camera id from the pool thread) are handed to the GUI thread in
// an event that Qt posts and delivers under its own locks, so every access
// of the GUI thread's handler to them looks like a race with their making.
// The same hand-off is suppressed for the resize jobs (moirex tests). This
// hides races whose GUI-thread side runs inside a delivered queued call;
// the reader's and the pool thread's own code among themselves still
// report.
extern "C" const char* __tsan_default_suppressions() {
    return "race:QObject::event\n"
           "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QCoreApplication::postEvent\n";
}
