#pragma once
// What the cloud-sync commands share: the service when it can reach the
// servers (the user is told when it cannot), the run of a command thread
// under the shared modal progress, and the service's name in texts.
// GUI thread, except logUnlessCancelled.

#include <QString>

#include "vx/core/VXResult.h"

class QThread;
class QWidget;
class VXNimbrel;

namespace BRNimbrelSupport {

// The service's name as the user sees it.
QString serviceName();

// The shared cloud-sync service when it can reach the servers. Otherwise
// null: an information box over the parent (title as given) says that the
// service is not available on this platform, and the log says so once per
// run.
VXNimbrel* availableService(QWidget* parent, const QString& title);

// The window a progress or a box shows over: the active main window, else
// the application's active window (null headless).
QWidget* activeWindow();

// Begins the shared progress over the parent without a cancel button and
// with the title, starts the thread (at the caller's priority), spins the
// progress until the thread ends it, ends it again and waits for the thread
// to finish. stage: a first stage with the title, shown at once (0 ms).
void runUnderProgress(QThread* thread, QWidget* parent, const QString& title, bool stage);

// Logs a failure at its source (1007 is not logged) and answers it.
VXResult logUnlessCancelled(VXResult err, const char* file, int line);

} // namespace BRNimbrelSupport

#define BR_NIMBREL_LOG(code) BRNimbrelSupport::logUnlessCancelled((code), __FILE__, __LINE__)
