#pragma once
// Exports a copy of the edited document to a native layered document (one
// document layer per edit layer) off the GUI thread, while the GUI thread
// shows the shared modal progress; the thread ends the progress when it is
// done. The module's own document controller is never touched here: the
// thread works on a copy it does not own.

#include <QThread>

#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"

class PCStackDocCtrlr;

class PCPluginQuickExportThread : public QThread {
    Q_OBJECT
public:
    explicit PCPluginQuickExportThread(PCStackDocCtrlr* docCtrlr, QObject* parent = nullptr);
    ~PCPluginQuickExportThread() override;

    // Read once the thread has finished (GUI thread).
    VXResult result() const { return mResult; }
    // The exported document (borrowed; null before a successful run). The
    // thread holds it until its destructor.
    VXDocRef document() const { return mDoc; }

protected:
    void run() override;

private:
    VXResult mResult = kVXNoErr;
    PCStackDocCtrlr* mDocCtrlr = nullptr; // the copy to export, not owned
    VXDocRef mDoc = nullptr;              // one reference
};
