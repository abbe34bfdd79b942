#pragma once
// One HDR creation from start to end: the selected photos counted (2 to
// 13), the default look chosen the first time, the set built and merged
// at preview size, the merge dialog, and on Save the full-size merge
// written as a layered photo "<base>_HDR.vxphoto" beside the base bracket,
// catalogued with its look as edit settings, selected, and opened in the
// module the user asked for.
//
// GUI thread; the merges run on a worker under the shared modal progress.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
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
    // One usage event through the host (which drops it unless analytics
    // are allowed and on).
    void track(const QString& feature) const;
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

    // Runs `work` on a worker under the shared modal progress titled
    // `title`; the progress's Cancel turns the flag the work is given.
    // GUI thread. 1007 when cancelled, else the work's code.
    static VXResult runWithProgress(QWidget* parent, const QString& title, bool cancelEnabled,
                                    const std::function<VXResult(const std::atomic<bool>*)>& work);
    // The full-size merge of the set's included brackets written at `path`
    // as a layered photo whose look is `look` (a look stack's archive),
    // then catalogued with the look as its edit settings (*outKey its key;
    // a client key outside the catalog). Any thread: the preview's working
    // images are released first and the full images after. A failure
    // leaves no file at `path` that this call wrote.
    static VXResult saveFullMerge(BRHDRItems* items, const QString& path, CFDataRef look,
                                  const std::atomic<bool>* cancel, VXExploreKey* outKey);

    // The test route: steps the chooser and the dialog take (a first
    // {"choose": 0..3} answers the chooser; the rest BRHDRDlg::applyAction)
    // and what they showed: {"chooserShown", "states": the dialog's state
    // after each step, "knownSteps", "saveResult"}.
    void setScript(const QJsonArray& actions) { mScript = actions; }
    const QJsonObject& scriptState() const { return mScriptState; }

    // Shows the look chooser and stores the chosen look.
    void chooseDefaultLook(QWidget* parent);
    // Message boxes.
    void showError(QWidget* parent, VXResult code);
    void showTooManyPhotos(QWidget* parent);
    void showNotEnoughPhotos(QWidget* parent);

    // The application's shutdown: the dialog's process-wide preview view
    // goes.
    static void releaseSharedView();

protected:
    // Selects the result in the browser and opens it in the module (used
    // when createHdr is given no completion).
    virtual VXResult openResult(const QString& openInPluginId);
    // Shows the new photo as the selected one.
    virtual VXResult selectResult(const VXExploreKey& key);

private:
    // runSave's work between the start and the stop of its timed event.
    VXResult runSaveTimed(QWidget* parent, const QString& path, PCStackCtrlr* look);

    bool mShowControls, mShowOpenIn;
    KMFHost* mHost = nullptr;
    BRController* mBrowseController = nullptr;
    QList<VXExploreKey> mPhotoKeys;
    BRHDRItems* mItems;
    VXExploreKey mResultKey;
    QString mResultPath;
    QJsonArray mScript;
    QJsonObject mScriptState;
};
