// The browse controller's part of the recent pane and of the breadcrumbs'
// source crumb: the pane is made at start-up, put below the folders (and
// albums) panes of the host's left column, and a press on one of its rows
// opens the item (onRecentItemClicked); in the detail and compare views the
// trail ends with the photo shown.
#include <QListWidget>
#include <QPixmap>

#include "SXExternalEditor.h"

#include "brbreadcrumbmgr.h"
#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brrecentpane.h"
#include "sxsettings.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"

// Builds a list pane, hangs it in the host's left column under a frame and wires its presses to
// the controller; the remaining methods read or drive that pane, the breadcrumb bar and the editor
// hand-off. The pane and its frame are the shared state: start-up does nothing while a pane
// exists, and release must run before another can be made. Without a host column the pane still
// exists, but unframed. The accessors check for the pane or bar first and answer empty or false
// without it.
void BRController::startupRecentPane() {
    if (mRecentPane) return;
    auto* pane = new BRRecentPane(nullptr, mCatalog);
    pane->setPaneID(QStringLiteral("BRRecentPane"));
    mRecentPane = pane;
    pane->connectExpandedState(this);
    connect(pane->listWidget(), &QListWidget::itemPressed, this, &BRController::onRecentItemClicked);
    if (SXSettings* s = SXSettings::sharedInstance()) pane->setExpanded(s->browseRecentPaneExpanded());
    // The header's clear button; building it lists the items.
    QWidget* header = pane->createHeader();
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        frame->setRightHeaderWidget(header);
        mRecentPaneFrame = frame;
        // Below the folders pane and the albums pane, whichever come.
        int after = -1;
        for (const QString& id : {QStringLiteral("BRFoldersPane"), QStringLiteral("BRAlbumsPane")})
            if (TessolPaneBase* above = column->paneWithID(id))
                after = std::max(after, column->indexOfPane(above));
        // With neither pane present, after stays -1 and the frame goes in at 0; with folders at 0
        // and albums at 1 it goes in at 2.
        column->insertPane(frame, after + 1);
    }
}

// Disconnects first, so nothing the widgets emit while being destroyed reaches this controller.
void BRController::releaseRecentPane() {
    if (!mRecentPane) return;
    disconnect(mRecentPane->listWidget(), nullptr, this, nullptr);
    disconnect(mRecentPane, nullptr, this, nullptr);
    if (mRecentPaneFrame) delete mRecentPaneFrame.data();
    // Tested again because the pane may have gone with its frame; a pane that never got a frame is
    // deleted here.
    if (mRecentPane) delete mRecentPane.data();
}

BRRecentPane* BRController::recentPane() const {
    return mRecentPane.data();
}

// The detail view is asked before the compare view, and its answer is final even when its key is
// invalid. The key may be overwritten on a false return, so use it only on true.
bool BRController::breadcrumbSource(VXExploreKey* key, QString* text) {
    if (!key || !text) return false;
    if (mDetailViewShown && mDetailIterator) {
        *key = mDetailIterator->currentKey();
        return key->isValid();
    }
    if (mCompareViewShown && mCompareController) {
        *key = mCompareController->currentKey();
        return key->isValid();
    }
    return false;
}

QStringList BRController::recentRowTexts() const {
    QStringList texts;
    if (QListWidget* list = mRecentPane ? mRecentPane->listWidget() : nullptr)
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    return texts;
}

// Row count, first row's height hint, list height, pane height and visibility, as in "5 24 120 150
// 1". An empty list gives -1 as the hint.
QString BRController::recentPaneGeometry() const {
    QListWidget* list = mRecentPane ? mRecentPane->listWidget() : nullptr;
    if (!list) return QString();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(mRecentPane->rowCount())
        .arg(list->sizeHintForRow(0))
        .arg(list->height())
        .arg(mRecentPane->height())
        .arg(mRecentPane->isVisible() ? 1 : 0);
}

bool BRController::pressRecentRow(int row) {
    QListWidget* list = mRecentPane ? mRecentPane->listWidget() : nullptr;
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    if (!item) return false;
    // Emitting the list's own signal takes the same route as a real press, through
    // onRecentItemClicked.
    emit list->itemPressed(item);
    return true;
}

bool BRController::clickClearRecent() {
    TessolToolButton* button = mRecentPane ? mRecentPane->clearButton() : nullptr;
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

QStringList BRController::breadcrumbTexts() const {
    QStringList texts;
    if (mBrowseOptionsBar)
        for (const auto& crumb : mBrowseOptionsBar->breadcrumbs())
            texts << crumb.first;
    return texts;
}

bool BRController::clickBreadcrumb(int index) {
    return mBrowseOptionsBar && mBrowseOptionsBar->clickBreadcrumb(index);
}

// Returns -1 when no editor has that name, 0 when nothing is selected, otherwise the number of
// selected photos, whatever sendToEditor made of them.
int BRController::sendSelectionToEditor(const QString& displayName) {
    SXExternalEditorMgr* editors = SXExternalEditorMgr::instance();
    if (!editors || !editors->editorWithDisplayName(displayName)) return -1;
    QList<VXPhotoLocation*> locations;
    selectedPhotoLocations(&locations);
    const int count = locations.size();
    if (count > 0) editors->sendToEditor(locations, displayName);
    // The references filled in by selectedPhotoLocations are given back here, after the editor
    // call that uses them.
    for (VXPhotoLocation* location : locations)
        location->Release();
    return count;
}

bool BRController::saveLeftColumnShot(const QString& path) {
    TessolPanes* column = mHost ? mHost->panes() : nullptr;
    // Written as PNG whatever the path's extension.
    return column && !path.isEmpty() && column->grab().save(path, "PNG");
}
