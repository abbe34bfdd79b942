// The browse module's command slots: the view-mode buttons and menus, the
// edit menu's copy and deselect, and the options that only write a setting
// or tell the host. GUI thread only.

#include "brplugin.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brviewlocation.h"
#include "sxfileopservice.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

// A missing progress manager counts as no progress. The five view-mode slots ask this before
// touching the view or the filmstrip, and return with both unchanged while it is true.
bool BRPlugin::modalProgressRunning() const {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

// ---- View modes

void BRPlugin::onViewModeGridView() {
    if (!mController || modalProgressRunning()) return;
    // The remembered view is asked for from the detail view alone. When it takes over, the slot
    // ends here, so the filmstrip is not hidden and the grid is not shown on top of it.
    if (mController->isDetailView() && mController->returnToRememberedView()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(false);
    mController->showGridView();
}

void BRPlugin::onViewModeDetailView() {
    if (!mController || modalProgressRunning()) return;
    // Detail and filmstrip modes end in the same showDetailView() call; the visibility set just
    // before it is what tells them apart. Without a host only that step is skipped and the view
    // still changes.
    if (KMFHost* h = host()) h->setFilmstripVisible(false);
    mController->showDetailView();
}

void BRPlugin::onViewModeFilmstripView() {
    if (!mController || modalProgressRunning()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(true);
    mController->showDetailView();
}

void BRPlugin::onViewModeCompareView() {
    if (!mController || modalProgressRunning()) return;
    // A selection that cannot be compared leaves the view and the
    // filmstrip as they were.
    if (!mController->openCompareView()) return;
    if (KMFHost* h = host()) h->setFilmstripVisible(true);
}

void BRPlugin::onViewModeMapView() {
    if (!mController || modalProgressRunning()) return;
    // The filmstrip keeps the visibility it had, since no host call is made here.
    mController->showMapView();
}

// ---- Edit menu

void BRPlugin::onCopyMenuSlot() {
    if (!mController) return;
    const QList<VXExploreKey> keys = mController->targetKeys(true, true);
    // With no targets the clipboard keeps its earlier content and no popup appears.
    if (keys.isEmpty()) return;
    SXUtils::copyToClipboard(keys);
    // The clipboard shows nothing: the window says what it holds (from the
    // Edit menu and the right-click menu alike).
    if (QWidget* window = host() ? host()->mainWindow() : nullptr)
        VXNotifyPopup::showOver(
            window, tr("%n items copied: Paste puts them in the folder shown", nullptr, int(keys.size())),
            VXNotifyPopup::kShownMs);
}

void BRPlugin::onDeselectItem() {
    if (!mController) return;
    BRGridController* grid = mController->gridController();
    if (grid) {
        // Only the one key the grid names as most selected is passed on for deselection; this slot
        // touches no other selected key.
        const VXExploreKey most = grid->mostSelectedKey();
        if (most.isValid()) grid->selectBrowseItem(most, false, 0);
    }
    // Reached without a grid or a valid key too, so the controller handles a selection change on
    // every call that gets past the first check.
    mController->onSelectionChanged();
}

// ---- Options

void BRPlugin::setAutoAdvance(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseDoAutoAdvance(on);
}

void BRPlugin::onAutoAdvanceChangedSlot() {
    // The new value is the opposite of the stored one, so two calls restore the setting.
    // setAutoAdvance() instead takes the state from its caller.
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseDoAutoAdvance(!s->browseDoAutoAdvance());
}

void BRPlugin::setPreviewBackgroundColor(const QColor& color) {
    if (KMFHost* h = host()) h->setPreviewBackgroundColor(color);
}

// ---- Paste, folders and tabs

void BRPlugin::onPasteMenuSlot() {
    if (!mController) return;
    const BRViewStrategyType type = mController->currentViewStrategyType();
    // Albums have their own paste. The return keeps the folder paste below from running as well.
    if (type == kBRViewStrategyAlbum || type == kBRViewStrategyNimbrelAlbum) {
        mController->pastePhotosIntoAlbum();
        return;
    }
    QString destination;
    BRGridController* grid = mController->gridController();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (grid && catalog) {
        const QList<VXExploreKey> selected = grid->selectionKeys();
        // A folder counts as the destination only when it is the sole selection. Two selected
        // folders, one selected photo or a failed path lookup leave the destination empty, and the
        // current folder is used instead.
        if (selected.size() == 1 && catalog->isKeyFolderType(selected.first())) {
            VXQtPath path;
            if (catalog->pathForKey(selected.first(), &path) == kVXNoErr) destination = path.toString();
        }
    }
    if (destination.isEmpty()) destination = mController->currentFolder();
    if (destination.isEmpty()) return;
    // The undo entry is pushed only after a paste that reports success, so a failed one adds
    // nothing to undo.
    if (SXFileOpService::instance()->pasteToFolder(VXQtPath(destination, true)) == kVXNoErr)
        pushFileOpUndoProxy();
}

void BRPlugin::onBrowseMenuSlot() {
    if (!mController) return;
    QString start;
    if (SXSettings* s = SXSettings::sharedInstance()) {
        // The location object is given back with Release(), not delete, and only after the strings
        // needed from it are in start.
        BRViewLocation* saved = new BRViewLocation();
        const QByteArray data = s->browseLastBrowsedLocationData();
        if (!data.isEmpty() && saved->setData(data) == kVXNoErr) {
            // The start folder is the first non-empty one of the saved location's path, its saved
            // path and the last open path. If all are empty, the chooser gets an empty start.
            start = saved->path().toString();
            if (start.isEmpty()) start = saved->savedPath().toString();
        }
        saved->Release();
        if (start.isEmpty()) start = s->lastOpenPath().toString();
    }
    // The chooser picks directories, so a remembered file is replaced by its folder:
    // /photos/trip/a.jpg starts in /photos/trip.
    if (!start.isEmpty() && QFileInfo(start).isFile()) start = QFileInfo(start).absolutePath();
    const QString chosen = TessolDialogSeam::getExistingDirectory(nullptr, tr("Browse Directory"), start);
    if (chosen.isEmpty()) return;
    // A folder that fails to open ends the slot before the view or the keyboard focus changes.
    if (openFolderPath(VXQtPath(QDir(chosen).absolutePath(), true), true, true) != kVXNoErr) return;
    mController->showGridView();
    // The chooser gave the keyboard back to whatever held it before; the
    // folder just opened is what the next key (End, an arrow) is meant for.
    if (BRGridController* grid = mController->gridController())
        if (grid->view()) grid->view()->setFocus(Qt::OtherFocusReason);
}

void BRPlugin::onBrowseTabPreferenceChangedSlot() {
    KMFHost* h = host();
    SXSettings* s = SXSettings::sharedInstance();
    if (!h || !s) return;
    if (s->showLegacyBrowseTab()) {
        h->setLeftTabVisible(QStringLiteral("Catalog"), false);
        h->selectLeftTab(QStringLiteral("Browse"));
    } else {
        // The tab is made visible before it is selected. The other branch hides this tab and
        // selects Browse.
        h->setLeftTabVisible(QStringLiteral("Catalog"), true);
        h->selectLeftTab(QStringLiteral("Catalog"));
    }
}

void BRPlugin::createHDR() {
    // This slot and the four after it only forward to the controller, and do nothing while there
    // is none.
    if (mController) mController->createHdr();
}

void BRPlugin::createTimelapse() {
    if (mController) mController->createTimelapse();
}

void BRPlugin::createPhotoVersion() {
    if (mController) mController->createVersionForTargets();
}

void BRPlugin::createPano() {
    if (mController) mController->createPanorama();
}

void BRPlugin::createFocusStack() {
    if (mController) mController->createFocusStack();
}
