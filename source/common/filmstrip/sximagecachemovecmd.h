#pragma once
// Moves the browse module's preview disk caches to a folder the user chose
// as the new cache location: the fast-browse cache and the watched-content
// cache go below it (each keeping its product sub-folder and name). Runs once
// on a thread of its own while the GUI thread sits in the shared modal
// progress (shown only when the move takes longer than 200 ms); made on the
// caller's stack.
//
// The result is the first failure (the target folder that cannot be made,
// a cache that cannot move; every failure is logged and the other cache is
// still tried), 0 when everything moved or there was nothing to move.

#include <QThread>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class TessolProgressMgr;

class SXImageCacheMoveCmd : public QThread {
public:
    static constexpr int kShowDialogDelayMs = 200;

    SXImageCacheMoveCmd();
    ~SXImageCacheMoveCmd() override;

    void setProgressMgr(TessolProgressMgr* progressMgr) { mProgressMgr = progressMgr; }
    void setTarget(const VXQtPath& target) { mTarget = target; }

    // inPlace: run on the calling thread, without progress. Otherwise the
    // GUI thread runs the progress over parent until the thread ends it,
    // then waits for the thread. The move's result.
    VXResult runWithProgress(bool inPlace, QWidget* parent);
    VXResult result() const { return mResult; }

protected:
    void run() override;

private:
    TessolProgressMgr* mProgressMgr = nullptr; // not owned
    VXQtPath mTarget;
    VXResult mResult = kVXNoErr; // written by the thread, read after wait
};
