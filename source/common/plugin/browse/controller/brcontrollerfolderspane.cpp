// The browse controller's part of the folders pane: the pane is made at
// start-up over the folders tree, put at the top of the host's left column
// and wired; its choice opens the folder in the grid; the menus' folder
// commands reach it here.
#include <QDir>

#include "brcontroller.h"
#include "brfolderspane.h"
#include "brfolderspanemodel.h"
#include "brfolderspanetreeview.h"
#include "brpreview.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolPanes.h"

void BRController::startupFoldersPane() {
    if (!mFoldersModel || mFoldersPane) return;
    auto* pane = new BRFoldersPane(nullptr, mFoldersModel.get());
    pane->setController(this);
    pane->setPaneID(QStringLiteral("BRFoldersPane"));
    mFoldersPane = pane;
    connect(pane, &BRFoldersPane::folderPaneFolderChangedSignal, this,
            &BRController::onFoldersPaneFolderChanged);
    // Whatever opens a location (a breadcrumb, a tile, the path) marks its
    // folder in the tree, or clears the mark for other sources.
    if (mPreview)
        connect(
            mPreview.get(), &BRPreview::preViewOpen, pane,
            [pane](BRViewStrategyType type, VXExploreKey key) { pane->onFolderOpenedSlot(int(type), key); });
    if (SXSettings* s = SXSettings::sharedInstance()) pane->setExpanded(s->browseSourcesPaneExpanded());
    QWidget* header = pane->createHeader();
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        frame->setRightHeaderWidget(header);
        mFoldersPaneFrame = frame;
        column->insertPane(frame, 0);
    }
    pane->setMode(2);
    pane->activatePane();
}

void BRController::releaseFoldersPane() {
    if (!mFoldersPane) return;
    mFoldersPane->deactivatePane();
    mFoldersPane->setController(nullptr);
    disconnect(mFoldersPane, nullptr, this, nullptr);
    // The pane goes before the tree it shows, whoever holds it.
    if (mFoldersPaneFrame) delete mFoldersPaneFrame.data();
    if (mFoldersPane) delete mFoldersPane.data();
}

BRFoldersPane* BRController::foldersPane() const {
    return mFoldersPane.data();
}

QObject* BRController::foldersPaneObject() const {
    return mFoldersPane.data();
}

void BRController::onFoldersPaneFolderChanged(const BRPhotoSource& source, const VXQtPath& path,
                                              const QString& keyText) {
    setCurrentSource(source.path, source.type, source.keyText);
    if (!mCatalog || path.isEmpty()) return;
    VXExploreKey key;
    if (!keyText.isEmpty()) mCatalog->keyForGuid(keyText, &key);
    if (!key.isValid() &&
        mCatalog->discoverFolder(VXQtPath(QDir::cleanPath(path.toString()), true), &key) != kVXNoErr)
        return;
    const VXResult err = openFolder(key, false);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

VXResult BRController::addCatalogFolders(const QList<VXQtPath>& paths) {
    if (!mFoldersPane) return VX_LOG_EVENT(kVXErrNullObject);
    mFoldersPane->addCatalogFolders(paths, BRFoldersPane::AddCatalogOptions());
    return kVXNoErr;
}

VXResult BRController::addCatalogFoldersUnconfirmed(const QList<VXQtPath>& paths) {
    if (!mFoldersPane) return VX_LOG_EVENT(kVXErrNullObject);
    BRFoldersPane::AddCatalogOptions options;
    options.useCommand = false;
    options.showUI = false;
    options.previewPolicy = 3;
    options.syncPolicy = 0;
    mFoldersPane->addCatalogFolders(paths, options);
    return kVXNoErr;
}

void BRController::addCatalogFolder() {
    if (mFoldersPane) mFoldersPane->onAddCatalogSourceClicked();
}

void BRController::onAddFavorite() {
    if (mFoldersPane) mFoldersPane->onAddFavorite();
}

void BRController::removeCurrentlySelectedCatalog() {
    if (mFoldersPane) mFoldersPane->removeCurrentlySelectedCatalog();
}

bool BRController::addSubfolderInFoldersPane() {
    if (!mFoldersPane || !mFoldersPane->treeView() || !mFoldersPane->treeView()->hasFocus()) return false;
    mFoldersPane->onAddSubfolderClicked();
    return true;
}

bool BRController::deleteFromFoldersPane() {
    if (!mFoldersPane || !mFoldersPane->treeView() || !mFoldersPane->treeView()->hasFocus()) return false;
    mFoldersPane->onDeleteSelectionClicked();
    return true;
}
