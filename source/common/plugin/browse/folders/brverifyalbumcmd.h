#pragma once
// Checks, when an album opens, whether each member's file still exists and
// corrects the member's existence mark in the catalog (versions are
// skipped). Runs on its thread under the shared progress ("Loading Album")
// or inline on the caller's thread. Only members whose mark changes are
// written.

#include <QObject>
#include <QThread>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreAlbum;

class BRVerifyAlbumCmd : public QThread {
    Q_OBJECT
public:
    explicit BRVerifyAlbumCmd(const VXExploreKey& albumKey);
    ~BRVerifyAlbumCmd() override;

    VXResult runWithProgress();
    VXResult runInline();
    VXResult result() const { return mResult; }
    // How many marks the last check changed.
    int changedCount() const { return mChanged; }

protected:
    void run() override;

private:
    VXResult check();

    VXResult mResult = kVXNoErr;
    VXExploreKey mAlbumKey;
    VXExploreAlbum* mAlbum = nullptr;
    int mChanged = 0;
};
