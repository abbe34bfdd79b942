/*
 * Asks in a modal dialog for a catalog folder and then copies or moves the given photos there.
 * BRAddToCatalogDlg::run() drives it: it prepares the dialog, reads the accepted choices into a
 * BRAddToCatalogRequest, stores them for next time and calls perform(), which touches no dialog
 * widget. The request carries the outcome back: resultFolder is the folder to open, and
 * fileOperationRan decides who reports an error. Whether moving is offered depends on the source
 * volume and the caller's permission, so run() sets both before it selects a path.
 */
#include "braddtocatalogdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "brcatalogfoldertreemodel.h"
#include "brcontroller.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Callers hand over results unconditionally: success and a user's cancel are filtered out here.
void logCopyFailure(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// The placeholder, the collision check and the request share this name, so an empty name field
// means the same folder in all three.
QString untitledName() {
    return QStringLiteral("untitled");
}

// The fallback serves when none of the application's windows is active.
QWidget* addToCatalogWarningParent(QWidget* fallback) {
    QWidget* active = QApplication::activeWindow();
    return active ? active : fallback;
}

// Meant for errors that stopped perform() before its file operation began, which is why each text
// can say that nothing was copied or moved.
QString addToCatalogFailureText(VXResult err, const BRAddToCatalogRequest& request) {
    // A free function has no tr() of its own; the explicit context files these texts with the
    // dialog's other strings.
    auto tr = [](const char* text) { return QCoreApplication::translate("BRAddToCatalogDlg", text); };
    const QString folder = request.destinationFolder.platformSpecificPath();
    switch (err) {
    case kVXErrFileNotFound:
        return tr("The folder \u201c%1\u201d is no longer there. Nothing was copied or moved.").arg(folder);
    case kVXErrAccessDenied:
        return tr("The folder \u201c%1\u201d cannot be written. Nothing was copied or moved.").arg(folder);
    case kVXErrInvalidName:
    case kVXErrNameTooLong:
        return tr("The name \u201c%1\u201d cannot be used for a folder. Nothing was copied or moved.")
            .arg(request.subfolderName);
    case kVXErrFileExists:
        // Both places are filled in one pass, so a subfolder name that itself contains "%2" is
        // shown as typed. Two chained arg() calls would replace that part with the folder.
        return tr("Something named \u201c%1\u201d is already in \u201c%2\u201d. Nothing was copied or moved.")
            .arg(request.subfolderName, folder);
    default:
        return tr("The photos could not be copied or moved (error %1). Nothing was copied or moved.")
            .arg(err);
    }
}

} // namespace

// ---------------------------------------------------------------- the request

VXResult BRAddToCatalogRequest::perform() {
    // Checks run first, then the subfolder is made, then the photos go. Each early return happens
    // before any photo is touched.
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // The cleaned form has no trailing slash, which the parent comparison for a new subfolder
    // below relies on.
    const QString chosen = QDir::cleanPath(destinationFolder.toString());
    // Gone or read-only since the tree was read: nothing is made or moved.
    if (destinationFolder.isEmpty() || !QFileInfo(chosen).isDir()) return VX_LOG_EVENT(kVXErrFileNotFound);
    if (!QFileInfo(chosen).isWritable()) return VX_LOG_EVENT(kVXErrAccessDenied);
    VXQtPath target(chosen, true);
    if (!subfolderName.isEmpty()) {
        // One new component right under the chosen folder, never a path.
        if (const VXResult err = VXQtPathUtils::checkNewName(subfolderName)) return VX_LOG_EVENT(err);
        const QString made = QDir::cleanPath(chosen + QLatin1Char('/') + subfolderName);
        // With "/a/b" chosen, the name "c" gives "/a/b/c", whose parent is "/a/b" again. A name
        // such as ".." would clean to "/a", whose parent differs, and is refused before a
        // directory is made.
        if (QFileInfo(made).path() != chosen) return VX_LOG_EVENT(kVXErrInvalidName);
        target = VXQtPath(made, true);
        if (const VXResult err = VXFileMgrCreateDirectory(target.toUrl())) {
            logCopyFailure(err);
            return err;
        }
        // The catalog is told of the new folder before photos are sent there. Only the success of
        // the call matters; the key is not used further.
        VXExploreKey discovered;
        if (const VXResult err = catalog->discoverFolder(target, &discovered)) {
            logCopyFailure(err);
            return err;
        }
    }
    QList<SXFileOpLocation> locations;
    for (const VXExploreKey& key : keys) {
        VXQtPath path;
        const VXResult err = catalog->pathForKey(key, &path);
        if (err != kVXNoErr || path.isEmpty()) {
            logCopyFailure(err);
            continue; // the others still go
        }
        SXFileOpLocation location = SXFileOpLocation::forPath(path);
        // The location was built from the path alone; the catalog key is added so that the
        // operation has both.
        location.key = key;
        locations.append(location);
    }
    VXResult result = kVXNoErr;
    const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, target, nullptr);
    if (!groups.groups.isEmpty()) {
        // Set before the call so that it also holds when the operation fails; run() then shows no
        // second message.
        fileOperationRan = true;
        result = copy ? SXFileOpService::instance()->copyGroups(groups)
                      : SXFileOpService::instance()->moveGroups(groups);
        logCopyFailure(result);
    }
    // The new subfolder when one was made, otherwise the chosen folder. It is set after a failed
    // operation too, but run() reads it only on success.
    resultFolder = target;
    return result;
}

// ---------------------------------------------------------------- the tree's rows

BRCatalogFolderTreeViewDelegate::BRCatalogFolderTreeViewDelegate(QTreeView* view)
    : QStyledItemDelegate(view), mView(view) {}

// Draws the row in three layers: a background in theme colours, the base delegate's icon and text,
// and the disclosure arrow for rows with children.
void BRCatalogFolderTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    if (!index.isValid() || !index.model()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int children = index.data(BRCatalogFolderTreeModel::kChildCountRole).toInt();
    const bool selected = opt.state & QStyle::State_Selected;
    // Selection wins over hover, so a selected row does not change colour under the mouse.
    const QColor background = selected                                ? VXThemeColors::accent()
                              : (opt.state & QStyle::State_MouseOver) ? VXTheme::POPUP_BACKGROUND_COLOR
                                                                      : VXTheme::PANE_BACKGROUND_COLOR;
    painter->fillRect(opt.rect, background);
    // Without the focus flag the style draws no focus frame around the current row.
    opt.state &= ~QStyle::State_HasFocus;
    opt.palette.setColor(QPalette::Text, VXThemeColors::text());
    opt.palette.setColor(QPalette::HighlightedText, VXThemeColors::text());
    // The highlight gets the same colour as the fill, so a style that paints its own selection
    // does not cover it with another one.
    opt.palette.setColor(QPalette::Highlight, background);
    QStyledItemDelegate::paint(painter, opt, index);
    if (children == 0) return;
    // The disclosure arrow in the square left of the row.
    const int side = opt.decorationSize.width() > 0 ? opt.decorationSize.width() : 16;
    // The square lies outside the row's own rectangle, in the indentation. A row starting at x 40
    // with a 16 pixel icon gets the square from x 24 to 39.
    const QRect square(opt.rect.left() - side, opt.rect.top(), side, opt.rect.height());
    const bool open = mView && mView->isExpanded(index);
    const QPointF c = square.center();
    // A quarter of the square: side 16 gives 4, so the open arrow is 8 wide and 6 high and points
    // down, and the closed one is 6 wide and 8 high and points right.
    const qreal h = side / 4.0;
    QPolygonF arrow;
    if (open)
        arrow << QPointF(c.x() - h, c.y() - h / 2) << QPointF(c.x() + h, c.y() - h / 2)
              << QPointF(c.x(), c.y() + h);
    else
        arrow << QPointF(c.x() - h / 2, c.y() - h) << QPointF(c.x() - h / 2, c.y() + h)
              << QPointF(c.x() + h, c.y());
    // The painter is shared with the rows drawn next, so pen, brush and antialiasing are put back
    // afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The square is left of the rectangle filled above, so the accent arrow does not land on that
    // accent fill.
    painter->setBrush(selected ? VXThemeColors::accent() : VXThemeColors::text());
    painter->drawPolygon(arrow);
    painter->restore();
}

// ---------------------------------------------------------------- the dialog

QString BRAddToCatalogDlg::labelText(int count) {
    // Only a count of 1 takes the singular; 0 reads "0 items".
    return tr("The selected %1 %2 in the Browse tab will be copied to your selected Catalog Folder below.")
        .arg(count)
        .arg(count == 1 ? tr("item") : tr("items"));
}

// Builds the controls and restores the last geometry and the copy or move choice. The controller
// is not used here; the label's text, the folders and the source volume are supplied by run().
BRAddToCatalogDlg::BRAddToCatalogDlg(BRController*, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BRAddToCatalogDlg"));
    setWindowTitle(tr("Copy to My Catalogs"));
    setStyleSheet(QStringLiteral("QWidget { background-color: %1; }")
                      .arg(VXTheme::toString(VXThemeColors::headerBackground())));
    setFont(TessolFont::mainFont());
    // The starting size, kept only when no geometry is stored.
    resize(389, 451);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(15, 15, 15, 6);
    mLabel = new TessolLabel(this);
    mLabel->setObjectName(QStringLiteral("mLabel"));
    mLabel->setWordWrap(true);
    mLabel->setMinimumHeight(22);
    layout->addWidget(mLabel);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* header = new TessolLabel(this);
    header->setObjectName(QStringLiteral("mCatalogFoldersHdr"));
    header->setText(tr("Cataloged Folders"));
    header->setMinimumHeight(22);
    header->setFont(TessolFont::largeFont());
    layout->addWidget(header);

    mTree = new QTreeView(this);
    mTree->setObjectName(QStringLiteral("catalogTreeView"));
    // All rows are equally high, so the view can measure one row instead of every one in a large
    // catalog.
    mTree->setUniformRowHeights(true);
    mTree->setHeaderHidden(true);
    mTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mModel = new BRCatalogFolderTreeModel(this);
    mTree->setModel(mModel);
    // A view does not take ownership of its delegate; passing the tree as the parent is what gets
    // it deleted.
    mTree->setItemDelegate(new BRCatalogFolderTreeViewDelegate(mTree));
    // Branch images are switched off because the delegate draws the arrows itself.
    mTree->setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QTreeView { color: THEME_TEXT_COLOR; background-color: THEME_HEADER_BACKGROUND_COLOR; "
        "border: none; } QTreeView::branch { image: none; border-image: none; }")));
    mTree->verticalScrollBar()->setStyleSheet(
        VXWidgetsGetThemedStyleSheet(QStringLiteral(":/VXWidgets/StyleSheets/TessolScrollArea.stylesheet")));
    layout->addWidget(mTree, 1);
    connect(mTree, &QTreeView::clicked, this, &BRAddToCatalogDlg::onTreeClicked);

    auto* subfolderRow = new QWidget(this);
    subfolderRow->setObjectName(QStringLiteral("newSubFolderWidget"));
    auto* subfolderLayout = new QHBoxLayout(subfolderRow);
    subfolderLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    subfolderLayout->setContentsMargins(-1, 12, -1, 0);
    mSubfolderCheck = new TessolCheckBox(subfolderRow);
    mSubfolderCheck->setObjectName(QStringLiteral("addSubFolderCheckBox"));
    mSubfolderCheck->setText(tr("New Subfolder"));
    mSubfolderCheck->setMinimumHeight(22);
    subfolderLayout->addWidget(mSubfolderCheck);
    mSubfolderEdit = new TessolLineEdit(subfolderRow);
    mSubfolderEdit->setObjectName(QStringLiteral("subfolderNameEdit"));
    mSubfolderEdit->setFixedWidth(200);
    mSubfolderEdit->setMinimumHeight(22);
    mSubfolderEdit->setPlaceholderText(untitledName());
    // The line edit does not own its validator either, hence the parent.
    mSubfolderEdit->setValidator(new TessolFilePathValidator(mSubfolderEdit));
    mSubfolderEdit->setMaxLength(255);
    // Matches the check box, which starts unticked; the connection further down keeps the two in
    // step.
    mSubfolderEdit->setEnabled(false);
    subfolderLayout->addWidget(mSubfolderEdit);
    subfolderLayout->addStretch(1);
    layout->addWidget(subfolderRow);

    auto* moveRow = new QWidget(this);
    moveRow->setObjectName(QStringLiteral("moveFilesWidget"));
    auto* moveLayout = new QHBoxLayout(moveRow);
    moveLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    moveLayout->setSpacing(0);
    moveLayout->setContentsMargins(-1, 0, -1, 0);
    mMoveCheck = new TessolCheckBox(moveRow);
    mMoveCheck->setObjectName(QStringLiteral("moveFilesCheckBox"));
    mMoveCheck->setText(tr("Move Files  "));
    mMoveCheck->setMinimumHeight(22);
    moveLayout->addWidget(mMoveCheck);
    mMoveWarning = new TessolLabel(moveRow);
    mMoveWarning->setObjectName(QStringLiteral("moveWarningLabel"));
    mMoveWarning->setText(tr("(not available across drives)"));
    mMoveWarning->setMinimumHeight(22);
    QFont italic = mMoveWarning->font();
    italic.setItalic(true);
    mMoveWarning->setFont(italic);
    moveLayout->addWidget(mMoveWarning);
    moveLayout->addStretch(1);
    layout->addWidget(moveRow);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controlsWidget"));
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setObjectName(QStringLiteral("horizontalLayout"));
    controlsLayout->addStretch(1);
    mCancel = new TessolButton(controls);
    mCancel->setObjectName(QStringLiteral("cancelBtn"));
    mCancel->setText(tr("Cancel"));
    mCancel->setMinimumHeight(20);
    controlsLayout->addWidget(mCancel);
    mOk = new TessolButton(controls);
    mOk->setObjectName(QStringLiteral("okBtn"));
    mOk->setText(tr("Copy"));
    mOk->setMinimumHeight(20);
    // Push buttons in a dialog are auto-default, so Return would press the focused one, Cancel
    // included. With this off on both, Return reaches keyPressEvent().
    mOk->setAutoDefault(false);
    mCancel->setAutoDefault(false);
    controlsLayout->addWidget(mOk);
    layout->addWidget(controls);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mOk, &QPushButton::clicked, this, &BRAddToCatalogDlg::onOK);

    SXSettings* settings = SXSettings::sharedInstance();
    if (settings) {
        const QByteArray geometry = settings->addToCatalogDlgGeometry();
        if (!geometry.isEmpty()) restoreGeometry(geometry);
        const bool copy = settings->lastAddToCatalogCopy();
        // The check box is not connected yet, so ticking it below does not change the button; its
        // text has to be set here.
        setOkText(copy);
        if (!copy) mMoveCheck->setChecked(true);
    }
    connect(mSubfolderCheck, &QCheckBox::stateChanged, this,
            [this](int state) { mSubfolderEdit->setEnabled(state == Qt::Checked); });
    connect(mMoveCheck, &QCheckBox::stateChanged, this,
            [this](int state) { setOkText(state == Qt::Unchecked); });
    // Comes after the stored geometry, so a larger stored size is cut back to this limit.
    setMaximumSize(1080, 980);
}

// Runs however the dialog ended, so a size changed before Cancel is remembered too.
BRAddToCatalogDlg::~BRAddToCatalogDlg() {
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setAddToCatalogDlgGeometry(saveGeometry());
}

// Changes the text only; the choice itself is read from the check box in fillRequest().
void BRAddToCatalogDlg::setOkText(bool copy) {
    mOk->setText(copy ? tr("Copy") : tr("Move"));
}

// Has to precede selectPath(), which compares the destination's volume with this one.
void BRAddToCatalogDlg::setSourceFolder(const VXQtPath& folder) {
    mSourceVolume = folder.volumeID();
}

// False takes effect at once and lasts, since updateMoveAvailability() tests the flag as well.
// True only records the permission; the controls follow when a destination is known.
void BRAddToCatalogDlg::setMoveAllowed(bool allowed) {
    mMoveAllowed = allowed;
    if (!allowed) {
        // Unticking a ticked box also turns the button's text back to "Copy" through the connected
        // signal.
        mMoveCheck->setChecked(false);
        mMoveCheck->setEnabled(false);
        mMoveWarning->setEnabled(false);
    }
}

// Moving is offered only within one volume. Picking a folder on another volume unticks and
// disables the box; going back to the first volume enables it again but does not restore the tick.
void BRAddToCatalogDlg::updateMoveAvailability(const VXQtPath& destination) {
    const bool available = mMoveAllowed && destination.volumeID() == mSourceVolume;
    if (!available) mMoveCheck->setChecked(false);
    mMoveCheck->setEnabled(available);
    mMoveWarning->setEnabled(available);
}

// An empty path, as when no location was stored, leaves the selection and the move controls as
// they are.
void BRAddToCatalogDlg::selectPath(const VXQtPath& path) {
    if (path.isEmpty()) return;
    const QModelIndex index = mModel->indexForPath(path);
    if (index.isValid()) {
        mTree->selectionModel()->select(index, QItemSelectionModel::Select);
        mTree->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    // Selecting from code emits no clicked signal, so onTreeClicked() does not do this for us.
    updateMoveAvailability(path);
}

// An empty path stands for no selection.
VXQtPath BRAddToCatalogDlg::selectedFolder() const {
    const QModelIndexList selected = mTree->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? VXQtPath() : mModel->pathForIndex(selected.first());
}

VXResult BRAddToCatalogDlg::reloadTree() {
    mTree->setUpdatesEnabled(false);
    const VXResult err = mModel->reload();
    logCopyFailure(err);
    // Reached after a failed reload as well; returning early on the error would leave the tree
    // without repaints.
    mTree->setUpdatesEnabled(true);
    return err;
}

// Looks among the catalog's subfolders first and then on disk. The catalog comparison ignores
// case, so "photos" collides with a listed "Photos" even where the file system would keep them
// apart.
bool BRAddToCatalogDlg::subfolderNameCollides(const QString& name) const {
    const QString wanted = name.isEmpty() ? untitledName() : name;
    const BRCatalogFolderTreeNode* node = mModel->nodeForIndex(mModel->indexForPath(selectedFolder()));
    // No node means there are no siblings to compare with; onOK() has already insisted on a
    // selection.
    if (!node) return false;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->name().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    // A folder on disk the catalog does not list yet collides as well.
    const QString folder = selectedFolder().toString();
    // Any entry counts here, so a plain file of that name collides too.
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(wanted));
}

// Expects the state onOK() has accepted; the name is not checked again here.
void BRAddToCatalogDlg::fillRequest(BRAddToCatalogRequest* request) const {
    request->destinationFolder = selectedFolder();
    // While the box is unticked the name stays empty, which perform() takes as no new subfolder,
    // even if text was typed.
    if (mSubfolderCheck->isChecked())
        request->subfolderName = mSubfolderEdit->text().isEmpty() ? untitledName() : mSubfolderEdit->text();
    // A disabled box expresses no choice, so the request keeps the value it was created with.
    if (mMoveCheck->isEnabled()) request->copy = !mMoveCheck->isChecked();
}

// Closes the dialog only when every check passes; after a warning it stays open with the input
// intact.
void BRAddToCatalogDlg::onOK() {
    if (!mTree->selectionModel()->hasSelection()) {
        TessolMessageBox::warning(addToCatalogWarningParent(this), tr("Copy to My Catalogs"),
                                  tr("Please select a catalog location"), QMessageBox::Ok);
        return;
    }
    if (mSubfolderCheck->isChecked()) {
        const QString name = mSubfolderEdit->text();
        if (subfolderNameCollides(name)) {
            TessolMessageBox::warning(addToCatalogWarningParent(this), tr("Copy to My Catalogs"),
                                      tr("The new subfolder name will collide with an existing folder"),
                                      QMessageBox::Ok);
            return;
        }
        // An empty name is let through because "untitled" takes its place. The collision check has
        // already run with that name.
        if (!name.isEmpty() && VXQtPathUtils::checkNewName(name) != kVXNoErr) {
            TessolMessageBox::warning(addToCatalogWarningParent(this), tr("Copy to My Catalogs"),
                                      tr("The name \u201c%1\u201d cannot be used for a folder.").arg(name),
                                      QMessageBox::Ok);
            return;
        }
    }
    accept();
}

// A new destination can lie on another volume, so each click decides again whether moving is
// offered.
void BRAddToCatalogDlg::onTreeClicked(const QModelIndex& index) {
    if (!mModel || !index.isValid()) return;
    const VXQtPath path = mModel->pathForIndex(index);
    if (!path.isEmpty()) updateMoveAvailability(path);
}

void BRAddToCatalogDlg::keyPressEvent(QKeyEvent* event) {
    // Both Return keys go through the same checks as a click on the button; other keys, such as
    // Escape, keep the dialog's usual behaviour.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Shows the dialog, or lets the seam answer in its place. Either way the caller gets Accepted only
// after onOK() has passed.
int BRAddToCatalogDlg::execModal() {
    // Headless: the responder sees the dialog (it is found among the
    // top-level widgets), may work its controls and answers for it.
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = mLabel->text();
        const int answer = TessolDialogSeam::answer(request);
        if (result() == QDialog::Accepted) return QDialog::Accepted; // accepted through its own OK
        if (answer != QDialog::Accepted) return QDialog::Rejected;
        // An answer that accepts goes through OK's checks like a click.
        onOK();
        // onOK() may have refused the input and left the result as it was, so the result decides
        // and not the answer.
        return result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    }
    return exec();
}

// Answers kVXErrCancelled when the user backs out, or the tree's load error if there was one.
// After acceptance it answers the first failure of the operation or of opening the folder.
VXResult BRAddToCatalogDlg::run(BRController* controller, QWidget* parent, bool moveAllowed,
                                const QList<VXExploreKey>& keys) {
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    KMFHost* host = controller ? controller->host() : nullptr;
    BRAddToCatalogDlg dialog(controller, parent);
    dialog.mLabel->setText(labelText(int(keys.size())));
    // Counts each opening, cancelled ones included; accepted runs are counted separately below.
    if (host) host->trackFeature(QString::fromLatin1(kVXAnalyticsBrowseOpenAddToCatalog));
    dialog.setMoveAllowed(moveAllowed);
    if (!keys.isEmpty()) {
        VXQtPath first;
        const VXResult err = catalog->pathForKey(keys.first(), &first);
        logCopyFailure(err);
        // The folder of the first photo supplies the volume that destinations are compared with.
        if (!first.isEmpty()) dialog.setSourceFolder(first.pathOnly());
    }
    // A failed load does not keep the dialog from opening; the error is held back and returned if
    // the user then cancels.
    const VXResult loaded = dialog.reloadTree();
    SXSettings* settings = SXSettings::sharedInstance();
    // Needs the loaded tree to find the row, and the source volume and permission to set the move
    // box.
    if (settings) dialog.selectPath(settings->lastAddToCatalogLocation());
    // execModal() reads result() even when the dialog was never shown, so it must start out as
    // rejected.
    dialog.setResult(QDialog::Rejected);
    if (dialog.execModal() != QDialog::Accepted) return loaded == kVXNoErr ? kVXErrCancelled : loaded;

    BRAddToCatalogRequest request;
    request.keys = keys;
    dialog.fillRequest(&request);
    if (settings) {
        // Stored before the work starts, so the choices survive a failure. The folder picked in
        // the tree is remembered, not a new subfolder in it.
        settings->setLastAddToCatalogLocation(request.destinationFolder);
        settings->setLastAddToCatalogCopy(request.copy);
    }
    if (host) host->trackFeature(QString::fromLatin1(kVXAnalyticsBrowseRunAddToCatalog));
    VXResult err = request.perform();
    if (err != kVXNoErr) {
        logCopyFailure(err);
        // The file operations tell their own failures; what stopped before
        // them is told here.
        if (!request.fileOperationRan && err != kVXErrCancelled)
            TessolMessageBox::warning(addToCatalogWarningParent(parent), tr("Copy to My Catalogs"),
                                      addToCatalogFailureText(err, request), QMessageBox::Ok);
        return err;
    }
    VXExploreKey key;
    // The photos are already in place here. If the folder has no valid key or there is no
    // controller, opening it is skipped and the result stays success.
    if (catalog->keyFromPath(request.resultFolder, &key) == kVXNoErr && key.isValid() && controller) {
        // From here on the result tells whether the folder could be opened; the tab is switched in
        // either case.
        err = controller->openFolder(key, true);
        logCopyFailure(err);
        if (host) host->selectTab(QStringLiteral("Catalog"));
    }
    return err;
}

#include "moc_braddtocatalogdlg.cpp"
