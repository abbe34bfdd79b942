#pragma once
// Empties one preview disk cache (the preferences' "Clearing the Browse
// Cache..." action) on a thread of its own under the shared modal progress.
// Made on the caller's stack, run once.

#include <QString>
#include <QThread>

#include "vx/core/VXResult.h"

class QWidget;
class TessolProgressMgr;
class VXImageCache;

class SXImageCachePurgeCmd : public QThread {
public:
    SXImageCachePurgeCmd();
    ~SXImageCachePurgeCmd() override; // waits for the thread, releases the cache

    // Retains the cache (null: none; the purge then answers 1026).
    void setImageCache(VXImageCache* cache);
    void setProgressMgr(TessolProgressMgr* progressMgr) { mProgressMgr = progressMgr; }
    void setTitle(const QString& title) { mTitle = title; }

    // inPlace: run on the calling thread. Otherwise under the progress over
    // parent, then waits for the thread. The purge's result.
    VXResult runWithProgress(bool inPlace, QWidget* parent);
    VXResult result() const { return mResult; }

protected:
    void run() override;

private:
    VXImageCache* mImageCache = nullptr;       // retained
    TessolProgressMgr* mProgressMgr = nullptr; // not owned
    VXResult mResult = kVXNoErr;
    QString mTitle;
};
