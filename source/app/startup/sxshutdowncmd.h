#pragma once
// The shutdown command: stops the framework's background services in a fixed
// order on a worker thread while the GUI thread shows an indeterminate
// "Shutting Down" progress that cannot be cancelled. Runs once per process.

#include <QThread>

class SXShutdownCmd : public QThread {
    Q_OBJECT
public:
    // GUI thread. Later calls return at once.
    static void runShutdown();
    static bool hasStarted();

protected:
    void run() override;

private:
    SXShutdownCmd() = default;
};
