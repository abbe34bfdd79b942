#pragma once
// One focus stack from the browse selection to the saved result: checks the
// number of photos (2 ... 14), builds the photo set, loads and aligns the
// proxies under the modal progress, runs the "Focus Stacking" dialog, and on
// Save loads the photos at full size, fuses them and writes
// "<reference>_Focus.vxphoto" beside the reference photo (numbered when the
// name is taken; never over a source), catalogues it, selects it and, when
// "Open in" names a module, opens it there.
//
// The browse controller makes one on the stack per command. GUI thread; the
// heavy steps run on a worker under the modal progress.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class KMFHost;
class QWidget;
class BRFocusStackDlg;
class BRFocusStackItems;

class BRFocusStackMgr : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMinPhotos = 2;
    static constexpr int32_t kMaxPhotos = 14;

    // What the manager asks of browse once a result is saved.
    struct Browse {
        std::function<void()> refreshGrid;
        std::function<void(const VXExploreKey&)> selectKey;
        // Where usage is recorded (the main window's host); none in tools.
        KMFHost* host = nullptr;
    };

    explicit BRFocusStackMgr(QObject* parent = nullptr);
    ~BRFocusStackMgr() override;

    void setPhotoKeys(const QList<VXExploreKey>& keys, const VXExploreKey& current);
    void setBrowse(Browse browse) { mBrowse = std::move(browse); }
    // The whole interactive road. 0 also when a box told the user why
    // nothing was made; the code of a failure otherwise (1007 cancelled).
    VXResult createFocusStack(QWidget* parent);
    BRFocusStackItems* items() { return mItems.get(); }
    // The dialog's Save: full-size load, fusion, write, catalogue. The
    // dialog shows a failure and stays open.
    VXResult merge(QWidget* dialog, bool layered, const QString& path);
    // "<reference>_Focus.vxphoto" beside the reference photo, numbered
    // when taken.
    QString outputPath() const;
    const QString& savedPath() const { return mSavedPath; }
    const VXExploreKey& savedKey() const { return mSavedKey; }

    // The test route: steps the dialog runs once it shows (see
    // BRFocusStackDlg::applyAction); the dialog's state after them and
    // whether every step was known.
    void setScript(const QJsonArray& actions) { mScript = actions; }
    const QJsonObject& scriptState() const { return mScriptState; }

    // The shutdown command's release of what the dialogs share (nothing is
    // kept between focus stacks today; the call stays for the shutdown
    // order).
    static void releaseSharedResources();

private:
    void showNotEnough(QWidget* parent);
    VXResult loadPreview(QWidget* parent);
    QList<VXExploreKey> mKeys;
    VXExploreKey mCurrent;
    std::unique_ptr<BRFocusStackItems> mItems;
    // Records a usage event through the browse host, when there is one.
    void track(const QString& feature) const;
    Browse mBrowse;
    QString mSavedPath;
    VXExploreKey mSavedKey;
    QJsonArray mScript;
    QJsonObject mScriptState;
};
