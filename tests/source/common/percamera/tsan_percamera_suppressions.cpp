// ThreadSanitizer cannot see the locking inside Qt's own (uninstrumented)
// library: a queued invocation's arguments copied by the posting thread and
// read by the GUI thread's event loop, and a QThread's wait condition torn
// down after the join, look like races. Those frames are Qt's; races in our
// code (the per-camera table, the pass's own data) still report.
extern "C" const char* __tsan_default_suppressions() {
    return "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QCoreApplication::postEvent\n"
           "race:QMetaMethod::invoke\n"
           "race:QMetaObject::invokeMethod\n"
           "race:QWaitCondition::~QWaitCondition\n"
           "called_from_lib:libQt5Core.so.5\n";
}
