#pragma once
// The camera browser's controller: it polls the source manager while the
// device is walked, shows what was found (the first batch sorted at once,
// later ones appended and the whole grid sorted again at most every two
// seconds), lets the user check and uncheck files, and hands a read that
// failed or was cancelled to the dialog. "Reading Camera Contents...." shows
// after two seconds until the first files arrive.

#include <QMutex>
#include <QTimer>

#include <atomic>
#include <memory>

#include "brimportcontrollers.h"
#include "vx/widgets/browser/TessolBrowserController.h"

class BRImportPtpModelAdaptor;
class BRImportDlgItemEditHandler;

class BRImportPtpController : public TessolBrowserController,
                              public IVXImportController,
                              public IBRImportControllerEditHandler {
    Q_OBJECT
public:
    BRImportPtpController(IBRImportDialogController* dialog, int32_t columns, TessolGraphicsView* view,
                          BRImportPtpModelAdaptor* model);
    ~BRImportPtpController() override;

    // IVXImportController
    int32_t checkedCount() override;
    void checkAll() override;
    void checkNone() override;
    void setDoNotImportDuplicates(bool exclude) override;
    void stopLoading() override;
    void setIncludeSubfolders(bool) override {}
    // IBRImportControllerEditHandler
    void setItemChecked(const VXExploreKey& key, bool checked) override;

    // The grid's refresh: takes what the walk found and shows it.
    VXResult performSearch() override;
    void setNumColumns(int32_t columns) override;
    // The cells share the view's width among the columns.
    void relayout(bool resetScroll) override;
    void configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) override;
    void setBrowserItemMetaData(BrowserItem* item, bool force) override;
    void scheduleBrowserItemUpdate(const VXExploreKey& key) override;
    VXResult openContainer(const VXExploreKey& key) override;

    bool stopped() const { return mStopped; }
    // A poll tick is on the stack (an event loop nested in it runs): the
    // controller must then be deleted later, not at once.
    bool inTick() const { return mInTick; }
    VXResult loadResult() const { return mLoadResult; }
    // The poll's interval now (100 ms until files arrive, then 500 ms).
    int pollInterval() const { return mPtpChangeTimer.interval(); }
    // The sort waits this long after the last (tests shorten it).
    void setResortInterval(qint64 ms) { mResortMs = ms; }

signals:
    void scheduleUpdateGrid(bool resetScrollBar);

protected:
    // readsDevice false: a card or folder whose content is there at once
    // (no polling, no reading progress).
    BRImportPtpController(IBRImportDialogController* dialog, int32_t columns, TessolGraphicsView* view,
                          BRImportPtpModelAdaptor* model, bool readsDevice);
    IBRImportDialogController* dialog() const { return mDialog; }
    BRImportPtpModelAdaptor* importModel() const { return mPtpModel; }

private slots:
    void pollTick();
    void askOwningControllerToCancelLoad();
    void startUpdateGridTimer(bool resetScrollBar);
    void onItemChanged(const VXExploreKey& key);

private:
    void startReading();
    void endReadingProgress();
    void redrawVisibleMetadata(const QList<VXExploreKey>& keys);

    // Shared with the callback the camera data thread calls: cleared when
    // loading stops, so nothing reaches a stopped or deleted controller.
    struct Relay {
        QMutex lock;
        BRImportPtpController* controller = nullptr;
    };
    std::shared_ptr<Relay> mRelay;
    QMutex mGridLock;
    QTimer mUpdateGridTimer;
    bool mPendingReset = false;
    IBRImportDialogController* mDialog;
    BRImportPtpModelAdaptor* mPtpModel;
    BRImportDlgItemEditHandler* mItemEditHandler = nullptr;
    QTimer mPtpChangeTimer;
    QTimer mAskOwningControllerToCancelLoadTimer;
    std::atomic<bool> mStopped{false};
    bool mInTick = false;
    bool mProgressHeld = false;
    VXResult mLoadResult = kVXNoErr;
    qint64 mLastSortTime = 0;
    qint64 mResortMs = 2000;
    bool mNeedsSort = true;
    bool mReadsDevice = true;
    bool mInRelayout = false;
};
