#pragma once
// The one place that converts an older catalog database at start-up: the
// conversion runs on a worker thread of its own while the GUI thread shows
// an indeterminate progress that cannot be cancelled ("Database Upgrade").
// The conversion is one transaction: it converts everything or nothing
// (1069). The keys of the items it touched are handed back for syncing.
//
// SXExploreToolsForUpgrade answers what the conversion asks of the settings
// service: whether an item's edit settings still wait for their own
// conversion, and when a photo's settings last changed; the conversion lists
// for syncing only the photos that need it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QThread>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/IVXExploreToolsForUpgrade.h"
#include "vx/framework/VXExploreKey.h"

class TessolProgressMgr;
class VXExploreBaseItem;
class VXExploreService;

class SXExploreToolsForUpgrade : public IVXExploreToolsForUpgrade {
public:
    SXExploreToolsForUpgrade() = default;
    // The item's edit settings are not in the current form (state 2).
    bool needsUpgrade(VXExploreBaseItem* item) const override;
    // When the photo's settings last changed; invalid when it has none.
    QDateTime settingsModified(const QString& guid) const override;

protected:
    ~SXExploreToolsForUpgrade() override = default;
};

class SXExploreUpgradeDatabaseCmd : public QThread {
    Q_OBJECT
public:
    // The progress may be null (no dialog: tests, tools); the tools stay
    // the caller's and must live until the command ran.
    SXExploreUpgradeDatabaseCmd(TessolProgressMgr* progress, SXExploreToolsForUpgrade* tools,
                                VXExploreService* catalog = nullptr);

    // Runs the conversion on the worker thread under the progress; returns
    // its result.
    VXResult execute();
    // The conversion itself, on the calling thread.
    VXResult convert();

    VXResult result() const { return mResult; }
    const QList<VXExploreKey>& keysToSync() const { return mKeys; }

protected:
    void run() override;

private:
    TessolProgressMgr* mProgress;
    SXExploreToolsForUpgrade* mTools;
    VXExploreService* mCatalog;
    VXResult mResult = kVXNoErr;
    QList<VXExploreKey> mKeys;
};
