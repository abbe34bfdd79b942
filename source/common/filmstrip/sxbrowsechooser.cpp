/*
 * Builds the picker's frame, toggles and controller, runs a modal selection in a local event loop
 * and hands back the picked photos. The constructor lays out the widgets, sets up the controller
 * and then gathers the extras folders under one virtual catalog folder. choose shows a start
 * location, runs the loop until finish quits it, and reads the selection if mCancelled stayed
 * false. Two process-wide keys carry the last location and the virtual folder from one chooser to
 * the next; the destructor and prepareExtras write them without a lock.
 */
#include "sxbrowsechooser.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "brfolderpreviewdiscoverythread.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "sxsettings.h"
#include "sxbrowsechoosercatalog.h"
#include "sxbrowsechoosercontroller.h"
#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Invalid until a first chooser has been destroyed. The destructor alone sets it, so a second
// choose on the same chooser still starts from the older value.
VXExploreKey gLastChooserKey;
// May outlive the catalog it came from, so prepareExtras asks the current catalog whether the key
// exists before using it again.
VXExploreKey gExtrasRootKey;

// Rounds halves away from zero.
int32_t roundAway(double value) {
    return int32_t(std::round(value));
}

// The slash added to the folder keeps siblings out: "/a/Extras2" is not inside "/a/Extras", while
// "/a/Extras/x" and "/a/Extras" itself are. Empty input must answer false first, since an empty
// folder would give the bare prefix "/" and match absolute paths. The comparison is
// case-sensitive.
bool pathInside(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

} // namespace

VXExploreKey SXBrowseChooser::lastChooserKey() {
    return gLastChooserKey;
}

VXExploreKey SXBrowseChooser::extrasRootKey() {
    return gExtrasRootKey;
}

// Rounding the quarter before tripling makes each side a multiple of 3: a width of 1002 gives
// 250.5, then 251, then 753, where three quarters rounded once would give 752.
QSize SXBrowseChooser::frameSizeFor(const QSize& parentSize) {
    return QSize(roundAway(roundAway(parentSize.width() * 0.25) * 3.0),
                 roundAway(roundAway(parentSize.height() * 0.25) * 3.0));
}

// The division drops the remainder, then the result is clamped: 750 pixels give 4 columns, 400
// give 2 and are raised to 3, 2000 give 13 and are cut to 12.
int32_t SXBrowseChooser::sliderMaximumFor(int32_t frameWidth) {
    return std::max(kMinColumns, std::min(kMaxColumns, frameWidth / kPixelsPerColumn));
}

// The order counts: setupUi makes the widgets the rest works on, and prepareExtras hands its key
// to mController, so the controller must exist by then.
SXBrowseChooser::SXBrowseChooser(QWidget* parent) : TessolModalFrame(parent) {
    setupUi();
    setTitle(QString());

    const QString header = QStringLiteral("QWidget { background-color: %1; }")
                               .arg(VXTheme::toString(VXThemeColors::headerBackground()));
    mUi.mTopWidget->setStyleSheet(header);
    mUi.mBottomWidget->setStyleSheet(header);

    connect(mUi.mAddButton, &QPushButton::clicked, this, &SXBrowseChooser::onAddLayer);
    connect(mUi.mCancelButton, &QPushButton::clicked, this, &SXBrowseChooser::onCancel);
    connect(mUi.mBrowse, &QPushButton::clicked, this, &SXBrowseChooser::onBrowse);
    // Escape and the frame's close button end the chooser as Cancel does.
    connect(this, &TessolModalFrame::closeFromCloseButton, this, &SXBrowseChooser::onCancel);
    connect(this, &TessolModalFrame::modalClosed, this, &SXBrowseChooser::onCancel);

    QWidget* centre = centerButtonContainer();
    mExtrasButton = new TessolButton(tr("Extras"), centre);
    mExtrasButton->setObjectName(QStringLiteral("mExtrasButton"));
    mExtrasButton->setButtonStyle(7);
    mFoldersButton = new TessolButton(tr("Folders"), centre);
    mFoldersButton->setObjectName(QStringLiteral("mFoldersButton"));
    mFoldersButton->setButtonStyle(8);
    for (TessolButton* b : {mExtrasButton, mFoldersButton}) {
        // A checkable button flips its own state on a click, and the two are not in an exclusive
        // group; the click handlers call setToggles to keep exactly one of them checked.
        b->setCheckable(true);
        b->setMinimumSize(70, 24);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        centre->layout()->addWidget(b);
    }
    centre->setVisible(true);
    centre->setEnabled(true);
    connect(mExtrasButton, &QPushButton::clicked, this, &SXBrowseChooser::onExtrasClicked);
    connect(mFoldersButton, &QPushButton::clicked, this, &SXBrowseChooser::onFoldersClicked);

    SXSettings* settings = SXSettings::sharedInstance();
    int32_t columns = settings ? settings->chooseFileDialogGridSize() : 0;
    // 0 stands for no stored chooser value, so the browser's own grid setting is tried next. The
    // clamp then turns a remaining 0 into 3 and a 20 into 12.
    if (columns == 0 && settings) columns = settings->lastBrowseGridSetting();
    columns = std::max(kMinColumns, std::min(kMaxColumns, columns));
    // More columns mean smaller cells, so the slider runs backwards to have its big end at the low
    // column counts.
    mUi.mColumnCountSlider->setInvertedAppearance(true);
    // Set before valueChanged is connected, because onZoomSliderValueChanged uses mController
    // without a null check and the controller is not made yet.
    mUi.mColumnCountSlider->setValue(columns);
    connect(mUi.mColumnCountSlider, &TessolSmallBigSliderWidget::valueChanged, this,
            &SXBrowseChooser::onZoomSliderValueChanged);

    mController = new SXBrowseChooserController();
    TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
    // A picker names what it offers: the file and folder names show at all
    // times, not only under the mouse.
    if (theme) theme->setShowBottomLabel(kTessolLabelShowAlways);
    mController->setUp(mUi.mGridView, mUi.mOptionsWidget, columns, theme, this);
    // Gives back the reference from createDefaultTheme, and only after setUp has been handed the
    // theme.
    if (theme) theme->Release();

    VXExploreSortParams sort;
    if (settings) {
        sort.setSortType(settings->browseSortType());
        sort.setMacStyle(!settings->browseSortSubfolderAtTheTop());
        sort.setAscending(settings->browseSortAscending());
    }
    mController->setSortParams(sort);

    // Being direct, the connection runs finish inside the emit: mFinished is already set when the
    // controller's signal returns.
    connect(mController, &SXBrowseChooserController::close, this, &SXBrowseChooser::finish,
            Qt::DirectConnection);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &SXBrowseChooser::onCancel);

    mUi.mGridView->setBackgroundBrush(VXTheme::PANE_HEADER_BACKGROUND_COLOR);
    // eventFilter watches the viewport for resizes, since the cell size is worked out from the
    // viewport's width.
    mUi.mGridView->viewport()->installEventFilter(this);

    prepareExtras();

    // The size to fit comes from the parent, else from the primary screen's available area, else
    // from these numbers, which give a 750 x 600 frame and a slider maximum of 4.
    QSize parentSize(1000, 800);
    if (parent)
        parentSize = parent->size();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        parentSize = screen->availableSize();
    const QSize size = frameSizeFor(parentSize);
    resizeFrameTo(size);
    // Narrows the full range set in setupUi. It comes after the controller's setup because a value
    // pushed down by the new maximum would reach onZoomSliderValueChanged.
    mUi.mColumnCountSlider->setRange(kMinColumns, sliderMaximumFor(size.width()));

    // Qt::Window keeps the chooser a top-level window even though it has a parent widget.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

SXBrowseChooser::~SXBrowseChooser() {
    // Must come before the controller is deleted: the callback set in choose holds plain pointers
    // to the controller's model and render context and is called on the discovery thread.
    BRFolderPreviewDiscoveryThread::clearCallback(mController);
    if (mExtrasRoot) mExtrasRoot->Release();
    if (mController) {
        gLastChooserKey = mController->currentKey();
        if (SXSettings* settings = SXSettings::sharedInstance()) {
            BRGridController* grid = mController->gridController();
            // The grid's own count wins; the slider's value stands in when there is no grid or its
            // count is still 0.
            const int32_t columns =
                grid && grid->numColumns() > 0 ? grid->numColumns() : mUi.mColumnCountSlider->value();
            settings->setChooseFileDialogGridSize(columns);
        }
    }
    delete mController;
    mController = nullptr;
}

// Stacks a top bar, the grid and a bottom bar; the grid alone has a stretch factor, so it takes
// the spare height. mOptionsWidget stays empty here, as the controller gets it in setUp.
void SXBrowseChooser::setupUi() {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("SXBrowseChooser"));
    body->setWindowTitle(tr("Dialog"));
    mUi.body = body;
    auto* vertical = new QVBoxLayout(body);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);

    mUi.mTopWidget = new QWidget(body);
    mUi.mTopWidget->setObjectName(QStringLiteral("mTopWidget"));
    mUi.mTopWidget->setMinimumSize(0, 30);
    mUi.mTopWidget->setMaximumSize(16777215, 40);
    auto* top = new QHBoxLayout(mUi.mTopWidget);
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->setSpacing(0);
    top->setContentsMargins(2, 2, 2, 2);
    mUi.mOptionsWidget = new QWidget(mUi.mTopWidget);
    mUi.mOptionsWidget->setObjectName(QStringLiteral("mOptionsWidget"));
    mUi.mOptionsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(mUi.mOptionsWidget);
    mUi.mBrowse = new TessolButton(tr("Browse..."), mUi.mTopWidget);
    mUi.mBrowse->setObjectName(QStringLiteral("mBrowse"));
    mUi.mBrowse->setMinimumSize(70, 20);
    top->addWidget(mUi.mBrowse);
    top->addItem(new QSpacerItem(8, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    vertical->addWidget(mUi.mTopWidget);

    mUi.mGridView = new TessolGraphicsView(body);
    mUi.mGridView->setObjectName(QStringLiteral("mGridView"));
    vertical->addWidget(mUi.mGridView, 1);

    mUi.mBottomWidget = new QWidget(body);
    mUi.mBottomWidget->setObjectName(QStringLiteral("mBottomWidget"));
    mUi.mBottomWidget->setMinimumSize(0, 30);
    mUi.mBottomWidget->setMaximumSize(16777215, 30);
    auto* bottom = new QHBoxLayout(mUi.mBottomWidget);
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->setSpacing(0);
    bottom->setContentsMargins(2, 2, 2, 2);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mUi.mLabel = new TessolLabel(mUi.mBottomWidget);
    mUi.mLabel->setObjectName(QStringLiteral("mLabel"));
    mUi.mLabel->setMinimumSize(0, 22);
    mUi.mLabel->setText(tr("Zoom:"));
    bottom->addWidget(mUi.mLabel);
    mUi.mColumnCountSlider = new TessolSmallBigSliderWidget(mUi.mBottomWidget);
    mUi.mColumnCountSlider->setObjectName(QStringLiteral("mColumnCountSlider"));
    mUi.mColumnCountSlider->setMaximumWidth(160);
    // The full range has to be in place before the constructor sets the stored column count; the
    // maximum for the actual width follows once the frame's size is known.
    mUi.mColumnCountSlider->setRange(kMinColumns, kMaxColumns);
    bottom->addWidget(mUi.mColumnCountSlider);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mUi.mCancelButton = new TessolButton(tr("Cancel"), mUi.mBottomWidget);
    mUi.mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    mUi.mCancelButton->setMinimumSize(50, 20);
    bottom->addWidget(mUi.mCancelButton);
    bottom->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mUi.mAddButton = new TessolButton(tr("Add as Layer"), mUi.mBottomWidget);
    mUi.mAddButton->setObjectName(QStringLiteral("mAddButton"));
    mUi.mAddButton->setMinimumSize(90, 20);
    bottom->addWidget(mUi.mAddButton);
    bottom->addItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    vertical->addWidget(mUi.mBottomWidget);

    setContent(body);
}

// Makes the virtual folder or reuses the one an earlier chooser left in gExtrasRootKey. A source
// folder that cannot be found or read is skipped and the other is still tried. Without a catalog
// nothing is made and the controller gets the key as it stands.
void SXBrowseChooser::prepareExtras() {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // The virtual Extras folder is made once per catalog: a later chooser
    // finds it again in the catalog that made it.
    const bool valid = catalog && gExtrasRootKey.isValid() && catalog->exists(gExtrasRootKey) == kVXNoErr;
    if (!valid && catalog) {
        gExtrasRootKey = VXExploreKey();
        auto* root = static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder));
        root->setName(tr("Extras"));
        root->setVirtual(true);
        // Keeps the reference from create until the destructor releases it; a chooser that reuses
        // the key leaves this member null.
        mExtrasRoot = root;
        QList<VXExploreKey> collected;
        {
            // Held while children are added; the enclosing block ends the lock before the root
            // goes to the catalog's update.
            VXExploreItemLocker lock(root);
            const struct {
                bool user;
                const char* name;
            } roots[] = {{false, QT_TRANSLATE_NOOP("SXBrowseChooser", "Varnel Extras")},
                         {true, QT_TRANSLATE_NOOP("SXBrowseChooser", "My Extras")}};
            for (const auto& r : roots) {
                const VXQtPath path = SXBrowseChooserController::extrasFolder(r.user);
                if (path.isEmpty()) continue;
                // The user's extras folder is the user's own: it is made when
                // missing. The installed one is only read.
                if (r.user) QDir().mkpath(path.toString());
                if (!QDir(path.toString()).exists()) continue;
                VXExploreKey key;
                VXResult err = catalog->discoverFolder(path, &key);
                if (err) {
                    if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
                    continue;
                }
                VXExploreBaseItem* item = nullptr;
                err = catalog->readCopy(key, 0, &item);
                if (err || !item) {
                    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
                    continue;
                }
                // The display name is put on the copy that becomes the root's child, so the folder
                // on disk keeps its name.
                item->setAlternateName(tr(r.name));
                root->addChild(item);
                item->Release();
                collected.append(key);
            }
        }
        VXResult err = catalog->update(root, 0, QString());
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        // The key is taken over only after a successful update. On failure it stays invalid, and
        // the next chooser tries again from the start.
        if (!err) gExtrasRootKey = root->key();
        // The discovery thread is made here, on the GUI thread, before the
        // listing thread hands it work.
        BRFolderPreviewDiscoveryThread::instance();
        // The object is not kept: startDetached arranges for it to delete itself when its thread
        // has finished.
        if (!collected.isEmpty()) (new SXBrowseChooserCatalog(collected))->startDetached();
    }
    mController->setExtrasRootKey(gExtrasRootKey);
}

// The root is virtual and is recognised by its key; other locations are judged by their path on
// disk. A key without a known path counts as an ordinary folder.
bool SXBrowseChooser::isExtrasLocation(const VXExploreKey& key) const {
    if (!key.isValid()) return false;
    if (key == gExtrasRootKey) return true;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXQtPath path;
    if (!catalog || catalog->pathFromKey(key, &path) != kVXNoErr) return false;
    return pathInside(path.toString(), SXBrowseChooserController::extrasFolder(false).toString()) ||
           pathInside(path.toString(), SXBrowseChooserController::extrasFolder(true).toString());
}

void SXBrowseChooser::setToggles(bool extras) {
    mExtrasButton->setChecked(extras);
    mFoldersButton->setChecked(!extras);
}

VXResult SXBrowseChooser::showLocation(const VXExploreKey& key) {
    // The toggles follow only a location that could be shown: a failure
    // leaves the chooser as it was.
    const bool extras = isExtrasLocation(key);
    VXResult err = mController->showDirectory(key, false);
    if (!err) setToggles(extras);
    return err;
}

bool SXBrowseChooser::choose(const VXExploreKey& startKey, QList<VXPhotoLocation*>& locations) {
    locations.clear();
    mCancelled = false;
    mFinished = false;
    // The folder the Folders button goes back to. If the last chooser stood in the extras, a click
    // on Folders therefore shows the start key.
    mFolderKey = startKey;
    const VXExploreKey location = gLastChooserKey.isValid() ? gLastChooserKey : startKey;

    if (BRGridController* grid = mController->gridController()) {
        QString profile;
        if (SXUtils::getMonitorColorProfile(this, &profile) == kVXNoErr && !profile.isEmpty())
            grid->setDisplayProfile(profile);
    }

    // Folder cells of the extras get their photo as the discovery thread
    // finds it (on its thread; the model takes its own locks).
    BRModelAdaptor* model = mController->browserModel();
    BRGridController* grid = mController->gridController();
    TessolBrowserRenderContext* renderContext = grid ? grid->renderContext() : nullptr;
    // Registered under the controller's pointer, which the destructor uses to clear it again. The
    // captures are plain pointers, so they are valid only as long as the controller lives.
    BRFolderPreviewDiscoveryThread::setCallback(
        mController, [model, renderContext](VXExploreBaseItem* photo, const VXExploreKey& folder) {
            if (!model || !renderContext) return;
            // The photo stands for the folder: its cell is redrawn when the
            // photo's thumbnail arrives.
            model->mapKey(folder, photo->key());
            model->queueThumbnail(photo, {}, renderContext);
        });

    VXResult err = showLocation(location);
    // showLocation passes false to showDirectory, so the Extras root is shown once more with true,
    // as onExtrasClicked does.
    if (!err && location == gExtrasRootKey) err = mController->showDirectory(gExtrasRootKey, true);
    if (err && location != startKey && startKey.isValid()) {
        // Where the last chooser stood is gone: start at the start key.
        err = showLocation(startKey);
    }

    QPointer<SXBrowseChooser> self(this);
    // A chooser that ends within these 200 ms is never shown: the loop is no longer running when
    // the timer fires.
    QTimer::singleShot(200, this, [self] {
        if (!self || !self->mEventLoop.isRunning()) return;
        self->centerOnWindow();
        self->showAndFadeIn(true);
    });

    // Add or Cancel may come while the folder is still being read (events
    // run meanwhile): then the loop is not run at all.
    if (!mFinished) mEventLoop.exec();

    // Closing the frame is not a cancel.
    disconnect(this, &TessolModalFrame::modalClosed, this, &SXBrowseChooser::onCancel);
    closeModal();
    hide();
    connect(this, &TessolModalFrame::modalClosed, this, &SXBrowseChooser::onCancel);

    // The selection is read from the controller after the frame has closed, which works because
    // the controller lives until the destructor.
    if (!mCancelled) locations = mController->selectedPhotoLocations();
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) window->activateWindow();
    return !mCancelled;
}

// quit has no effect on a loop that has not started, so mFinished records the request and choose
// tests it before exec.
void SXBrowseChooser::finish() {
    mFinished = true;
    mEventLoop.quit();
}

// Leaves mCancelled false, which makes choose collect the selection. With nothing selected choose
// still returns true.
void SXBrowseChooser::onAddLayer() {
    finish();
}

void SXBrowseChooser::onCancel() {
    mCancelled = true;
    finish();
}

void SXBrowseChooser::onExtrasClicked() {
    // Remembers the folder only when an ordinary one is being left. Inside the extras the older
    // key stays, so Folders does not lead back into them.
    if (mController->currentKey() != gExtrasRootKey && !mController->extrasMode())
        mFolderKey = mController->currentKey();
    setToggles(true);
    if (VXResult err = mController->showDirectory(gExtrasRootKey, true))
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
}

void SXBrowseChooser::onFoldersClicked() {
    setToggles(false);
    if (!mFolderKey.isValid()) return;
    if (VXResult err = mController->showDirectory(mFolderKey, false))
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
}

void SXBrowseChooser::onZoomSliderValueChanged(int value) {
    // The count goes to the grid first, because fitCellsToColumns reads it back from there.
    if (BRGridController* grid = mController->gridController()) grid->setNumColumns(value);
    fitCellsToColumns();
}

void SXBrowseChooser::fitCellsToColumns() {
    BRGridController* grid = mController ? mController->gridController() : nullptr;
    if (!grid) return;
    // The zoom is the column count: the cells share the view's width.
    const int32_t columns = std::max(1, grid->numColumns());
    const int32_t spacing = grid->layout().spacing();
    const int32_t width = mUi.mGridView->viewport()->width();
    // There is one gap more than there are columns, counting both edges. With a width of 750, 4
    // columns and a spacing of 10, each cell gets (750 - 50) / 4 = 175 pixels; at a width of 200
    // it would be 37, below kMinCellSide, and the old size stays.
    const int32_t side = (width - spacing * (columns + 1)) / columns;
    if (side >= kMinCellSide) grid->setCellSize(QSize(side, side));
}

bool SXBrowseChooser::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the resize before the viewport handles it, so the fit waits for the next
    // turn of the event loop. The event itself is passed on.
    if (watched == mUi.mGridView->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &SXBrowseChooser::fitCellsToColumns);
    return TessolModalFrame::eventFilter(watched, event);
}

// Opens a folder picked on disk. start stays empty when the current location has no path in the
// catalog. A cancelled dialog or a cancelled discovery ends without a message; other failures are
// shown to the user with their code.
void SXBrowseChooser::onBrowse() {
    QString start;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        VXQtPath path;
        if (catalog->pathFromKey(mController->currentKey(), &path) == kVXNoErr)
            start = QDir::toNativeSeparators(path.toString());
    }
#ifdef Q_OS_MACOS
    const QString title = tr("Browse Folder");
#else
    const QString title = tr("Browse Directory");
#endif
    const QString chosen = TessolDialogSeam::getExistingDirectory(nullptr, title, start);
    if (chosen.isEmpty()) return;
    VXResult err = kVXNoErr;
    VXExploreKey key;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog)
        err = kVXErrCatalogUnavailable;
    else
        err = catalog->discoverFolder(VXQtPath(chosen, true), &key);
    // showDirectory logs its own failures.
    if (!err && key.isValid()) {
        err = showLocation(key);
    } else if (err && err != kVXErrCancelled) {
        VXLogEvent(err, __FILE__, __LINE__);
    }
    if (err && err != kVXErrCancelled) {
        const QString product = SXHostConfig::sharedInstance()->displayName();
        TessolMessageBox::warning(this, product, tr("The location could not be opened. Error: %1").arg(err));
    }
}

#include "moc_sxbrowsechooser.cpp"
