#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop log-out, `kill`, Ctrl-C in a
// terminal) end the run the way a quit does, instead of ending the process
// on the spot and leaving the instance marker, the runtime file and the
// services' unsaved state behind.
//
// The signal handler itself only writes the signal's number to a pipe (the
// one thing that is safe there). The GUI thread reads the pipe through a
// socket notifier and quits the application, which runs the ordered
// shutdown. Nobody is asked anything on the way out, so documents with
// unsaved changes are not saved over their files: the log names each one
// that is left unsaved.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/VXResult.h"

class QSocketNotifier;

class SXTerminationSignals : public QObject {
    Q_OBJECT
public:
    // GUI thread, once the application object exists; later calls do
    // nothing. 0, or the code of the step that failed (the signals then keep
    // their default action).
    static VXResult install();
    // "SIGTERM", "SIGINT", "SIGHUP", or "signal <n>".
    static QString signalName(int signo);
    // The names of the documents with unsaved changes (the document
    // manager's list by default; tests may put their own in its place).
    using UnsavedDocuments = std::function<QStringList()>;
    static void setUnsavedDocuments(UnsavedDocuments provider);
    // True once a signal has started the quit: the way out asks nobody
    // anything (no reminders, no questions), as nobody may be there to answer.
    static bool quitBySignal();

private:
    SXTerminationSignals(int readEnd, QObject* parent);
    void onReadable();
    void quitWhenIdle();

    QSocketNotifier* mNotifier = nullptr;
    int mReadEnd = -1;
    bool mQuitting = false;
};
