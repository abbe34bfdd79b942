#pragma once
// Empties the cache of photos handed over by the catalog application (the
// migration cache) on its own thread under the shared modal progress.
// Made on the stack of the handler that runs it.

#include <QString>
#include <QThread>

#include "vx/core/VXResult.h"

class QWidget;
class TessolProgressMgr;

class SXClearMigrationCacheCmd : public QThread {
public:
    SXClearMigrationCacheCmd(TessolProgressMgr* progress, const QString& title);
    ~SXClearMigrationCacheCmd() override;

    // threaded false: run() in place; true: under the progress over parent,
    // waiting for the thread. Always 0: a failure of the clear is logged
    // where it happens.
    VXResult execute(bool threaded, QWidget* parent);

protected:
    void run() override;

private:
    TessolProgressMgr* mProgress; // not owned
    QString mTitle;
};
