// The browse controller's focus stack and panorama commands: the selected
// photos (or, for panoramas, folders) go to their managers, which save the
// result beside the sources; the grid then shows it selected. The suite's
// File menu, context menu, module buttons, second window and filmstrip menu
// all come here. GUI thread.

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "brcontroller.h"
#include "brfindsimilardlg.h"
#include "brgridcontroller.h"
#include "brfocusstackmgr.h"
#include "brplugin.h"
#include "brmodeladaptor.h"
#include "brstackmergeio.h"
#include "brutils.h"
#include "sxhostconfig.h"
#include "sxpanoramamgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// The path-taking commands at the end of this file answer through here. Compact writes the object
// without line breaks or indentation, so a caller gets one line of UTF-8 JSON.
QString mergeAnswer(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

VXResult BRController::createFocusStack() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // A missing configuration counts as "not supported", and the command ends before any manager
    // exists.
    if (!config || !config->supportsFocusStack()) return BRController::notInThisBuild("createFocusStack");
    // The manager lives only for this call. That works because the hooks runFocusStack gives it
    // capture the controller and never the manager itself.
    BRFocusStackMgr manager;
    manager.setPhotoKeys(supportedSelectionKeys(), mostSelectedKey());
    return runFocusStack(&manager);
}

VXResult BRController::showFindSimilar() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->hasSortelle()) return BRController::notInThisBuild("showFindSimilar");
    BRPlugin* plugin = BRPlugin::existingInstance();
    // queryKeyboardModifiers asks the window system for the keys held at this moment;
    // keyboardModifiers would give the state as of the last event received. It has to be read
    // before the dialog opens, while the key that came with the command is still down.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    // "Current Photos" are the grid's photos.
    const QList<VXExploreKey> photos = mGridController ? mGridController->keys() : QList<VXExploreKey>();
    // Copied to a local so that the hook below captures the pointer itself and needs no access to
    // the controller.
    KMFHost* host = mHost;
    BRFindSimilarHooks hooks;
    hooks.showPreferences = [host](int page) { return host ? host->showPreferences(page) : 0; };
    // The delegate is looked up on each call and not captured, so the hook does nothing when there
    // is no plug-in or no delegate at that time. A pause must be followed by a call with false, or
    // drops stay disconnected.
    hooks.setDropsPaused = [plugin](bool paused) {
        BRFileOpServiceDelegate* drops = plugin ? plugin->fileOpDelegate() : nullptr;
        if (!drops) return;
        if (paused)
            drops->disconnectDrops();
        else
            drops->connectDrops();
    };
    // The label keys run browse's own commands (one undo step each).
    QPointer<BRController> self(this);
    // This hook and the three after it hold a QPointer, which turns null when the controller is
    // destroyed; a late call then does nothing instead of reaching a deleted object.
    hooks.setRating = [self](const QList<VXExploreKey>& keys, int32_t rating) {
        if (self) self->setRatingForKeys(keys, rating);
    };
    hooks.setColorLabel = [self](const QList<VXExploreKey>& keys, const QString& label) {
        if (self) self->setColorLabelForKeys(keys, label);
    };
    hooks.setLikeState = [self](const QList<VXExploreKey>& keys, int32_t state) {
        if (self) self->setUserFlagForKeys(keys, state);
    };
    // A turn is browse's own rotate step (its progress, its undo).
    hooks.rotate = [self](const QList<VXExploreKey>& keys, int32_t direction) -> VXResult {
        // With the controller gone there is nothing to turn, and that is reported as success.
        return self ? self->rotate(keys, direction) : kVXNoErr;
    };
    using K = VXKeySequence;
    // The position in this array is the index into kRatingMenuShortcutIds: kClearStars pairs with
    // entry 0 and kStars5 with entry 5. Reordering either list alone would tie keys to the wrong
    // ratings.
    const QKeySequence stars[] = {K::kClearStars, K::kStars1, K::kStars2, K::kStars3, K::kStars4, K::kStars5};
    const QKeySequence colours[] = {K::kRed, K::kYellow, K::kGreen, K::kBlue, K::kPurple};
    for (int i = 0; i < 6; ++i)
        hooks.labelShortcutIds.append({stars[i], BRUtils::kRatingMenuShortcutIds[i]});
    // The colour ids are shifted by one: kRed (i = 0) takes entry 1 and kPurple (i = 4) takes
    // entry 5. Entry 0 gets no key here.
    for (int i = 0; i < 5; ++i)
        hooks.labelShortcutIds.append({colours[i], BRUtils::kColorMenuShortcutIds[i + 1]});
    const VXResult result = BRFindSimilarDlg::showFindSimilar(
        mHost ? mHost->mainWindow() : nullptr, plugin ? plugin->undoStack() : nullptr, photos, shift, hooks);
    // Photos rejected, deleted or moved there leave the grid.
    updateSearch();
    // Closing the dialog by cancelling is a normal end, so callers see success; other errors pass
    // through unchanged.
    return result == kVXErrCancelled ? kVXNoErr : result;
}

// Both createFocusStack overloads end here, the caller having set the photo keys (and the script,
// if there is one) first. The hooks must be in place before the manager's createFocusStack runs,
// since they are how it reaches the grid.
VXResult BRController::runFocusStack(BRFocusStackMgr* manager) {
    BRFocusStackMgr::Browse browse;
    browse.refreshGrid = [this] { updateSearch(); };
    browse.selectKey = [this](const VXExploreKey& key) {
        // The grid's model takes the new photo from the search it runs.
        QTimer::singleShot(200, this, [this, key] { selectKey(key); });
    };
    browse.host = mHost;
    manager->setBrowse(browse);
    return manager->createFocusStack(mHost ? mHost->mainWindow() : nullptr);
}

// One container in the selection is enough to turn this into a folder run: with two photos and one
// folder selected, all three keys are passed on with the flag set. Without a container only the
// supported photos go to the manager.
VXResult BRController::createPanorama() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config || !config->supportsPanorama()) return BRController::notInThisBuild("createPanorama");
    const QList<VXExploreKey> all = selectedKeys(true);
    bool anyFolder = false;
    for (const VXExploreKey& key : all)
        if (mModel && mModel->isContainer(key)) anyFolder = true;
    // This manager is shared and outlives the call, unlike the focus stack's local one, so the
    // hooks are set again before the run and replace those of an earlier command.
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    SXPanoramaMgr::Browse browse;
    browse.refreshGrid = [this] { updateSearch(); };
    browse.selectKey = [this](const VXExploreKey& key) {
        // The key is captured by value because the reference is gone when the timer fires. With
        // this as the context object, Qt drops the pending call if the controller is destroyed
        // within the 200 ms.
        QTimer::singleShot(200, this, [this, key] { selectKey(key); });
    };
    browse.host = mHost;
    manager->setBrowse(browse);
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    return manager->createFromSelection(anyFolder ? all : supportedSelectionKeys(), mostSelectedKey(),
                                        anyFolder, parent);
}

// Does the work of the menu command for given files instead of the selection, with a script for
// the manager. Both share runFocusStack, so the grid is refreshed and the new photo selected in
// the same way.
QString BRController::createFocusStack(const QStringList& paths, const QString& currentPath,
                                       const QString& actionsJson) {
    QList<VXExploreKey> keys;
    for (const QString& path : paths)
        keys << BRStackMergeIO::keyForPath(path);
    BRFocusStackMgr manager;
    // An empty currentPath stands for the first photo: paths "a", "b" with "" give the key of "a".
    // If the list is empty as well, the empty path itself is looked up.
    manager.setPhotoKeys(keys, BRStackMergeIO::keyForPath(
                                   currentPath.isEmpty() && !paths.isEmpty() ? paths.first() : currentPath));
    // Text that is not valid JSON, or is no array, gives an empty array here, so the manager gets
    // an empty script and no error is raised.
    manager.setScript(QJsonDocument::fromJson(actionsJson.toUtf8()).array());
    const VXResult result = runFocusStack(&manager);
    // The manager's state is the base of the answer; insert replaces a value of the same name, so
    // the three entries added below win over it.
    QJsonObject o = manager.scriptState();
    o.insert("result", int(result));
    o.insert("savedPath", manager.savedPath());
    o.insert("savedKey", manager.savedKey().value());
    return mergeAnswer(o);
}

QString BRController::createPanorama(const QStringList& paths, const QString& keyPath,
                                     const QString& actionsJson) {
    QList<VXExploreKey> keys;
    for (const QString& path : paths)
        keys << BRStackMergeIO::keyForPath(path);
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    SXPanoramaMgr::Browse browse;
    browse.refreshGrid = [this] { updateSearch(); };
    browse.selectKey = [this](const VXExploreKey& key) { selectKey(key); };
    browse.host = mHost;
    manager->setBrowse(browse);
    manager->setScript(QJsonDocument::fromJson(actionsJson.toUtf8()).array());
    QString path;
    // A photo count outside kMinPhotos to kMaxPhotos goes to createFromSelection, with no current
    // key and no folder flag, and then savedPath stays empty in the answer. Only a count within
    // the limits reaches mergePhotos, which can fill path.
    const VXResult result =
        keys.size() < SXPanoramaMgr::kMinPhotos || keys.size() > SXPanoramaMgr::kMaxPhotos
            ? manager->createFromSelection(keys, VXExploreKey(), false, mHost ? mHost->mainWindow() : nullptr)
            : manager->mergePhotos(
                  keys,
                  BRStackMergeIO::keyForPath(keyPath.isEmpty() && !paths.isEmpty() ? paths.first() : keyPath),
                  mHost ? mHost->mainWindow() : nullptr, &path);
    // The shared manager would otherwise keep these actions and apply them to the next panorama
    // started from a menu. Clearing must wait until the merge has returned.
    manager->setScript(QJsonArray());
    QJsonObject o = manager->scriptState();
    o.insert("result", int(result));
    o.insert("savedPath", path);
    o.insert("matches", manager->matchCount());
    return mergeAnswer(o);
}

QString BRController::runPanoramaBatch(const QStringList& folderPaths) {
    SXPanoramaMgr* manager = SXPanoramaMgr::instance();
    // The folders as the grid's cells name them (their catalog keys), read
    // back as the command over a selection reads them.
    QList<VXExploreKey> keys;
    for (const QString& path : folderPaths) {
        VXExploreKey key;
        // The catalog's own key is preferred. Without a catalog, or when the lookup fails or
        // yields an invalid key, the key is built from the plain path with kOriginClient, so no
        // folder is dropped from the list.
        if (!mCatalog || mCatalog->keyFromPath(VXQtPath(path, true), &key) != kVXNoErr || !key.isValid())
            key = VXExploreKey(path, VXExploreKey::kOriginClient);
        keys << key;
    }
    QStringList created, lines;
    // Both lists go into the answer whatever the result is, so a batch that failed part of the way
    // still reports what runBatch put in them.
    const VXResult result = manager->runBatch(SXPanoramaMgr::folderPaths(keys),
                                              mHost ? mHost->mainWindow() : nullptr, &created, &lines);
    QJsonObject o;
    o.insert("result", int(result));
    o.insert("created", QJsonArray::fromStringList(created));
    o.insert("log", QJsonArray::fromStringList(lines));
    return mergeAnswer(o);
}
