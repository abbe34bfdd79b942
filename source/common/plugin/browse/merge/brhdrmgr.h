#pragma once
// One HDR creation from start to end: the selected photos counted (2 to
// 13), the default look chosen the first time, the set built and merged
// at preview size, the merge dialog, and on Save the full-size merge
// written as a layered photo "<base>_HDR.vxphoto" beside the base bracket,
// catalogued with its look as edit settings, selected, and opened in the
// module the user asked for.
//
// GUI thread; the merges run on a worker under the shared modal progress.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"

class BRController;
class BRHDRItems;
class KMFHost;
class PCStackCtrlr;
class QWidget;

class BRHDRMgr : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPhotos = 13;
    // The four default looks, by index.
    enum Look { kLookNatural = 0, kLookNaturalAuto = 1, kLookSurreal = 2, kLookSurrealAuto = 3 };

    BRHDRMgr(bool showControls, bool showOpenIn, QObject* parent = nullptr);
    ~BRHDRMgr() override;

    void setHost(KMFHost* host) { mHost = host; }
    void setBrowseController(BRController* controller) { mBrowseController = controller; }
    void setPhotoKeys(const QList<VXExploreKey>& keys) { mPhotoKeys = keys; }
    // Each path's catalog key (the photo catalogued when new).
    VXResult setPhotoPaths(const QStringList& paths);

    using Completion = std::function<void(const QString& openIn, const VXExploreKey& result)>;
    // The whole creation. 0 done (or too few photos, said in a message),
    // 1007 cancelled or already reported.
    VXResult createHdr(QWidget* parent, Completion completion = {});

    // For the dialog.
    BRHDRItems* items() const { return mItems; }
    bool showControls() const { return mShowControls; }
    bool showOpenIn() const { return mShowOpenIn; }
    // Re-merges at preview size under the progress (cancel as asked).
    VXResult runPreviewMerge(QWidget* parent, bool cancelEnabled);
    // The full-size merge written at `path` with the preview stack's look;
    // the written photo catalogued and its key kept as resultKey.
    VXResult runSave(QWidget* parent, const QString& path, PCStackCtrlr* look);
    // Where Save writes: "<base>_HDR.vxphoto" beside the base bracket,
    // numbered when taken ("<base>_HDR 2.vxphoto"); empty without a base.
    QString savePath() const;
    static QString savePathForBase(const QString& basePath);
    VXExploreKey resultKey() const { return mResultKey; }
    QString resultPath() const { return mResultPath; }

    // A stack over the merged light with the colour-tone and HDR-look
    // bundles (the caller releases it).
    static VXResult createLookStack(VXImageRef merged, PCStackCtrlr** outStack);
    // Prepares the two bundles with one of the four looks (another index:
    // both reset, auto tone off). 1026 without a controller, 1006 when a
    // bundle is missing.
    // `mergeLevel`: stops from the base bracket's white to the merged
    // white (BRHDRItems::mergeLevel), made up by exposure in the looks
    // without automatic tone.
    static VXResult applyDefaultLook(PCStackCtrlr* stack, int32_t index, float mergeLevel = 0);
    static QStringList lookNames();

    // Shows the look chooser and stores the chosen look.
    void chooseDefaultLook(QWidget* parent);
    // Message boxes.
    void showError(QWidget* parent, VXResult code);
    void showTooManyPhotos(QWidget* parent);
    void showNotEnoughPhotos(QWidget* parent);

    // The application's shutdown: nothing process-wide is held here.
    static void releaseSharedView() {}

protected:
    // Selects the result in the browser and opens it in the module.
    virtual VXResult openResult(const QString& openInPluginId);

private:
    // Runs `work` on a worker under the modal progress titled `title`.
    VXResult runWithProgress(QWidget* parent, const QString& title, bool cancelEnabled,
                             const std::function<VXResult(const std::atomic<bool>*)>& work);

    bool mShowControls, mShowOpenIn;
    KMFHost* mHost = nullptr;
    BRController* mBrowseController = nullptr;
    QList<VXExploreKey> mPhotoKeys;
    BRHDRItems* mItems;
    VXExploreKey mResultKey;
    QString mResultPath;
};
