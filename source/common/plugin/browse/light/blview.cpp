/*
 * Builds the start page of the current product and passes its buttons, drops and recent photos on
 * to the controller. The constructor picks one page from a static table, lays it out and, for the
 * effects, portrait and HDR modules, adds a strip of recent photos below. The strip's data flows
 * one way: the item list changes first, then its result view is handed to the leader again, then
 * visibility is brought up to date. The context menu's actions work on the key held in
 * mContextKey, which has to be set before they run. The last methods drive the same handlers
 * without a mouse, for tests.
 */
#include "blview.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "blctrlr.h"
#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtUtils.h"
#include "vxrecentfilmstrip.h"
#include "vxrecentfilmstripleader.h"
#include "vxrecentitemcontroler.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// One row of a page: its part of the object names, the icon, the texts and
// the buttons (the first is the main one).
struct PageRow {
    const char* part; // "Open" or "Batch"
    // rowImage() draws a stack of three frames for 4 and 6, and a single frame for the other
    // codes.
    int icon;
    const char* header;
    const char* description;
    // The suffix is more than a name: the constructor compares it to choose the slot a button is
    // connected to, so a renamed suffix ends up at another slot.
    QList<QPair<const char*, const char*>> buttons; // object name suffix, text
};

struct PageDesc {
    const char* prefix;
    QList<PageRow> rows;
};

// The table holds source texts, only marked for translation; the constructor runs them through
// tr() when it builds the page. The marked context has to stay the class name, or tr() does not
// find the translations.
const QList<PageDesc>& pages() {
    static const QList<PageDesc> table = {
        {"portrait",
         {{"Open",
           7,
           QT_TRANSLATE_NOOP("BLView", "Retouch a Portrait"),
           QT_TRANSLATE_NOOP("BLView", "Select a photo with prominent faces to get started."),
           {{"OpenPhotosButton", QT_TRANSLATE_NOOP("BLView", "Open Photos...")},
            {"OpenSamplePhotoButton", QT_TRANSLATE_NOOP("BLView", "Open Sample Photo...")}}},
          {"Batch",
           6,
           QT_TRANSLATE_NOOP("BLView", "Batch Process"),
           QT_TRANSLATE_NOOP("BLView",
                             "Automatically retouch every face in an entire shoot.  Just select the folder "
                             "where the photos live."),
           {{"BatchProcessButton", QT_TRANSLATE_NOOP("BLView", "Batch Process...")}}}}},
        {"hdr",
         {{"Open",
           5,
           QT_TRANSLATE_NOOP("BLView", "Create an HDR"),
           QT_TRANSLATE_NOOP("BLView",
                             "Select an exposure-bracketed series of photos to create a new HDR photo."),
           {{"OpenPhotosButton", QT_TRANSLATE_NOOP("BLView", "Open Photos...")},
            {"OpenSamplePhotoButton", QT_TRANSLATE_NOOP("BLView", "Open Sample Photo...")}}},
          {"Batch",
           4,
           QT_TRANSLATE_NOOP("BLView", "Batch Process"),
           QT_TRANSLATE_NOOP("BLView",
                             "Automatically create new HDR photos from an entire shoot. Just put each "
                             "exposure-bracketed series into sub-folders."),
           {{"BatchProcessButton", QT_TRANSLATE_NOOP("BLView", "Batch Process...")}}}}},
        {"effects",
         {{"Open",
           3,
           QT_TRANSLATE_NOOP("BLView", "Edit a Single Photo"),
           QT_TRANSLATE_NOOP("BLView", "Jump straight into editing a single photo."),
           {{"OpenPhotosButton", QT_TRANSLATE_NOOP("BLView", "Edit Photo")},
            {"OpenSamplePhotoButton", QT_TRANSLATE_NOOP("BLView", "Open Sample Photo...")}}},
          {"Batch",
           4,
           QT_TRANSLATE_NOOP("BLView", "Batch Process"),
           QT_TRANSLATE_NOOP("BLView",
                             "Automatically create apply photos from an entire shoot. Just put each "
                             "exposure-bracketed series into sub-folders."),
           {{"BatchProcessButton", QT_TRANSLATE_NOOP("BLView", "Batch Process...")}}}}},
        {"resize",
         {{"Open",
           5,
           QT_TRANSLATE_NOOP("BLView", "Open Photo"),
           QT_TRANSLATE_NOOP("BLView", "Select a photo to resize."),
           {{"OpenPhotosButton", QT_TRANSLATE_NOOP("BLView", "Open Photo...")},
            {"OpenSamplePhotoButton", QT_TRANSLATE_NOOP("BLView", "Open Sample Photo...")}}},
          {"Batch",
           4,
           QT_TRANSLATE_NOOP("BLView", "Batch Process"),
           QT_TRANSLATE_NOOP("BLView", "Automatically resize photos. Just select a folder."),
           {{"BatchProcessButton", QT_TRANSLATE_NOOP("BLView", "Batch Process...")}}}}},
        {"hushel",
         {{"Open",
           8,
           QT_TRANSLATE_NOOP("BLView", "Open Files or Folders"),
           QT_TRANSLATE_NOOP("BLView",
                             "Drag and drop photos or folders here to get started, or press the Open "
                             "Photos button."),
           {{"OpenPhotosButton", QT_TRANSLATE_NOOP("BLView", "Open Photos...")},
            {"OpenSamplePhotoButton", QT_TRANSLATE_NOOP("BLView", "Open Sample Photo...")}}},
          {"Batch",
           6,
           QT_TRANSLATE_NOOP("BLView", "Batch Process"),
           QT_TRANSLATE_NOOP("BLView",
                             "Automatically reduce the noise of every photo in an entire shoot.  Just "
                             "select the folder where the photos live."),
           {{"BatchProcessButton", QT_TRANSLATE_NOOP("BLView", "Batch Process...")}}}}},
    };
    return table;
}

// The row's picture: a photo frame for the open rows, a stack of frames for
// the batch rows (the widget library's images stand for the same).
QPixmap rowImage(int code, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = VXThemeColors::accent();
    p.setPen(QPen(ink, 3));
    const bool batch = code == 4 || code == 6;
    const int frames = batch ? 3 : 1;
    // Draws from the back frame to the front one, since each filled frame covers part of the one
    // before. Each step back moves 7 right and 5 up: with a side of 86 the frames are 52 by 46,
    // the front one at (10, 18) and the rearmost at (24, 8), which still ends inside the picture
    // at x = 76.
    for (int i = frames - 1; i >= 0; --i) {
        const QRectF frame(10 + i * 7, 18 - i * 5, side - 34, side - 40);
        p.setBrush(VXTheme::PANE_BACKGROUND_COLOR);
        p.drawRoundedRect(frame, 4, 4);
    }
    // A sun and a hill inside the front frame.
    const QRectF front(10, 18, side - 34, side - 40);
    p.setBrush(ink);
    p.drawEllipse(QPointF(front.left() + front.width() * 0.3, front.top() + front.height() * 0.35), 4, 4);
    QPolygonF hill;
    // The corners stay 3 inside the frame so that the hill does not paint over its outline; the
    // peak is the frame's centre.
    hill << QPointF(front.left() + 3, front.bottom() - 3) << QPointF(front.center().x(), front.center().y())
         << QPointF(front.right() - 3, front.bottom() - 3);
    p.drawPolygon(hill);
    return pixmap;
}

} // namespace

// A null controller means the shared one. The controller's module answers are read here once, so
// the page does not follow a later change of module.
BLView::BLView(QWidget* parent, BLCtrlr* controller)
    : QWidget(parent), mCtrlr(controller ? controller : BLCtrlr::sharedInstance()) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BLView"));
    // If this widget ever gets a native window, its ancestors are not turned into native windows
    // with it.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    resize(798, 614);
    // The leading dot limits the rule to plain QWidget objects; labels and buttons inside a row
    // are subclasses and keep their own look.
    const QString rowStyle = QStringLiteral(".QWidget { background-color: %1; }")
                                 .arg(VXTheme::toString(VXTheme::PANE_BACKGROUND_COLOR));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    // This stretch and the equal one after the stack share the spare height, which centres the
    // page above the bottom area.
    outer->addStretch(100);
    mStack = new QStackedWidget(this);
    mStack->setObjectName(QStringLiteral("stackedWidget"));
    mStack->setMinimumSize(0, 20);
    outer->addWidget(mStack);
    outer->addStretch(100);

    // The first module that answers yes wins, so the order matters if several do. With none the
    // name stays empty, no page is made, and the readers below find a null current widget.
    const QString chosen = mCtrlr->isHDRModule()        ? QStringLiteral("hdr")
                           : mCtrlr->isResizeModule()   ? QStringLiteral("resize")
                           : mCtrlr->isEffectsModule()  ? QStringLiteral("effects")
                           : mCtrlr->isPortraitModule() ? QStringLiteral("portrait")
                           : mCtrlr->isNoiseModule()    ? QStringLiteral("hushel")
                                                        : QString();
    for (const PageDesc& desc : pages()) {
        const QString prefix = QString::fromLatin1(desc.prefix);
        if (prefix != chosen) continue; // the other pages are never shown
        auto* page = new QWidget(mStack);
        page->setObjectName(prefix + "Page");
        auto* pageLayout = new QHBoxLayout(page);
        pageLayout->addStretch(100);
        auto* content = new QWidget(page);
        content->setObjectName(prefix + "ContentWidget");
        auto* form = new QFormLayout(content);
        form->setObjectName(prefix + "ContentWidgetLayout");
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->setHorizontalSpacing(0);
        if (prefix == "portrait" || prefix == "hdr" || prefix == "hushel")
            form->setContentsMargins(12, 0, 0, 0);
        for (const PageRow& row : desc.rows) {
            // Object names are put together from the page and the row: "hdr" and "Open" give
            // "hdrOpenHeaderLabel". Button names take the page prefix alone, as in
            // "hdrOpenPhotosButton", because their suffix already tells the row.
            const QString base = prefix + QLatin1String(row.part);
            // Resize and effects run no batch here.
            if (QLatin1String(row.part) == QLatin1String("Batch") &&
                (prefix == "resize" || prefix == "effects"))
                continue;
            auto* rowWidget = new QWidget(content);
            rowWidget->setObjectName(base + "Widget");
            rowWidget->setStyleSheet(rowStyle);
            auto* rowLayout = new QHBoxLayout(rowWidget);
            auto* icon = new TessolLabel(rowWidget);
            icon->setObjectName(base + "IconLabel");
            // The same side goes into the label's minimum size and into the picture, so the
            // picture is not cut.
            const int side = prefix == "hushel" ? 76 : 86;
            icon->setMinimumSize(side, side);
            icon->setPixmap(rowImage(row.icon, side));
            rowLayout->addWidget(icon);
            auto* text = new QWidget(rowWidget);
            text->setObjectName(base + "TextWidget");
            auto* textLayout = new QVBoxLayout(text);
            auto* header = new TessolLabel(text);
            header->setObjectName(base + "HeaderLabel");
            header->setMinimumHeight(22);
            header->setText(tr(row.header));
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
            textLayout->addWidget(header);
            auto* description = new TessolLabel(text);
            description->setObjectName(base + "DescriptionLabel");
            description->setWordWrap(true);
            description->setText(tr(row.description));
            // In a batch row the description takes the spare height, which keeps the header at the
            // top.
            textLayout->addWidget(description, QLatin1String(row.part) == QLatin1String("Batch") ? 100 : 0);
            rowLayout->addWidget(text, 100);
            // The buttons are a sibling of the row widget, not a child: the form layout takes the
            // row as its label and the buttons as its field.
            auto* buttons = new QWidget(content);
            buttons->setObjectName(base + "ButtonsWidget");
            buttons->setStyleSheet(rowStyle);
            buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* buttonsLayout = new QVBoxLayout(buttons);
            bool first = true;
            for (const auto& b : row.buttons) {
                auto* button = new TessolButton(buttons);
                button->setObjectName(prefix + QLatin1String(b.first));
                button->setText(tr(b.second));
                button->setMinimumHeight(20);
                // The style follows the position, so the first button listed for a row in the
                // table is the one shown as the main one.
                button->setButtonStyle(first ? 16 : 17);
                buttonsLayout->addWidget(button);
                // Open and sample buttons act alike on every page; what remains is a batch button,
                // whose slot depends on the page. The last branch serves portrait only, since the
                // batch rows of resize and effects were skipped above.
                if (QLatin1String(b.first) == QLatin1String("OpenPhotosButton"))
                    connect(button, &QPushButton::clicked, this, &BLView::openPhotos);
                else if (QLatin1String(b.first) == QLatin1String("OpenSamplePhotoButton"))
                    connect(button, &QPushButton::clicked, this, &BLView::openSamplePhoto);
                else if (prefix == "hdr")
                    connect(button, &QPushButton::clicked, this, &BLView::runHdrBatch);
                else if (prefix == "hushel")
                    connect(button, &QPushButton::clicked, this, &BLView::runNoiseBatch);
                else
                    connect(button, &QPushButton::clicked, this, &BLView::runPortraitBatch);
                first = false;
            }
            form->addRow(rowWidget, buttons);
        }
        pageLayout->addWidget(content);
        pageLayout->addStretch(100);
        mStack->addWidget(page);
        // Makes the new page current, which is what the reading methods below look at.
        mStack->setCurrentWidget(page);
        mPage = prefix;
    }

    mBottom = new QWidget(this);
    mBottom->setObjectName(QStringLiteral("bottomWidget"));
    mBottom->setMinimumHeight(150);
    auto* bottomLayout = new QVBoxLayout(mBottom);
    bottomLayout->setObjectName(QStringLiteral("verticalLayout"));
    bottomLayout->setSpacing(0);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* recentLabel = new TessolLabel(mBottom);
    recentLabel->setObjectName(QStringLiteral("recentPhotosLabel"));
    recentLabel->setMinimumHeight(22);
    recentLabel->setText(tr("Recent Photos"));
    bottomLayout->addWidget(recentLabel);
    mGraphicsView = new TessolGraphicsView(mBottom);
    mGraphicsView->setObjectName(QStringLiteral("graphicsView"));
    mGraphicsView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bottomLayout->addWidget(mGraphicsView);
    outer->addWidget(mBottom);
    // It stays hidden for good: this module gets no strip, and updateRecentStripVisibility()
    // returns before it could show the area again.
    if (mCtrlr->isNoiseModule()) mBottom->hide();

    setAcceptDrops(true);
    // Has to come after the bottom area is built, because the strip draws into mGraphicsView and
    // its visibility code uses mBottom.
    if (mCtrlr->isEffectsModule() || mCtrlr->isPortraitModule() || mCtrlr->isHDRModule()) createRecentStrip();
    // The noise product edits the photos it opens from the main window's
    // strip: its list and leader are made now.
    if (mCtrlr->isNoiseModule()) mCtrlr->setupStandaloneEdit();
}

// The order matters. The controller may outlive the view, so its signals are cut first. The leader
// is a child of the view and is destroyed only after this body, so it lets go of the result view
// before the item list is deleted. The list was given no parent and is deleted by hand; for
// modules without a strip it is null, which delete accepts.
BLView::~BLView() {
    disconnect(mCtrlr, nullptr, this, nullptr);
    if (mRecentStrip) mRecentStrip->setLeader(nullptr);
    if (mRecentLeader) mRecentLeader->setResultView(nullptr);
    delete mRecentItems;
}

// ---------------------------------------------------------------- reading the page

QString BLView::page() const {
    return mPage;
}

QStringList BLView::buttons() const {
    QStringList texts;
    if (QWidget* current = mStack->currentWidget())
        for (QPushButton* b : current->findChildren<QPushButton*>())
            if (!b->isHidden()) texts << b->text();
    return texts;
}

QStringList BLView::pageTexts() const {
    QStringList texts;
    if (QWidget* current = mStack->currentWidget())
        for (TessolLabel* label : current->findChildren<TessolLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// Compares the text as shown, so the caller passes the translated one. The first match wins; null
// means no page or no such button.
QPushButton* BLView::button(const QString& text) const {
    if (QWidget* current = mStack->currentWidget())
        for (QPushButton* b : current->findChildren<QPushButton*>())
            if (b->text() == text) return b;
    return nullptr;
}

bool BLView::hasRecentArea() const {
    return mRecentStrip != nullptr;
}

bool BLView::recentAreaVisible() const {
    // Tells whether the area itself was hidden, whether or not the window is on screen.
    return !mBottom->isHidden();
}

QList<VXExploreKey> BLView::recentKeys() const {
    return mRecentItems ? mRecentItems->keys() : QList<VXExploreKey>();
}

// ---------------------------------------------------------------- commands

void BLView::openPhotos() {
    mCtrlr->openPhotos();
}

void BLView::openSamplePhoto() {
    mCtrlr->openSamplePhoto();
}

void BLView::runHdrBatch() {
    mCtrlr->runHdrBatch();
    // Reads the recent photos again once the batch call has returned. Without a strip this does
    // little harm to skip over, as refreshRecentStrip() checks for it.
    refreshRecentStrip();
}

void BLView::runPortraitBatch() {
    mCtrlr->runPortraitBatch();
    refreshRecentStrip();
}

void BLView::runNoiseBatch() {
    mCtrlr->runNoiseBatch();
}

void BLView::showPhotoLocation(const VXExploreKey& key) {
    mCtrlr->showPhotoLocation(key);
}

void BLView::deleteRecentPhoto(const VXExploreKey& key) {
    // The leader, the strip and the item list are made together, so one null check covers all
    // three. The controller decides first; if it does not remove the photo, the strip stays as it
    // is.
    if (!mRecentLeader || !mCtrlr->removeRecentPhoto(key)) return;
    mRecentItems->removeKey(key);
    // The leader is given the result view again after each change to the item list, here and in
    // the other methods that change it.
    mRecentLeader->setResultView(mRecentItems->resultView());
    refreshRecentStrip();
}

// ---------------------------------------------------------------- the recent strip

void BLView::createRecentStrip() {
    mWatcher = new QFileSystemWatcher(this);
    mRecentItems = new VXRecentItemControler(mWatcher, mCtrlr->imageCacheParams());
    if (mCtrlr->hasRecentPhotos()) mRecentItems->load(mCtrlr->existingRecentKeys());
    mRecentStrip = new VXRecentFilmstrip(mGraphicsView, this);
    mRecentLeader = new VXRecentFilmstripLeader();
    mRecentLeader->setParent(this); // deleted with the view, after the strip
    mRecentLeader->setModelAdaptor(mRecentItems->model());
    // Opening a photo from the strip comes back through this callback, not through a signal.
    mRecentLeader->setActivationCallback([this](const VXExploreKey& key) { onDoubleClickRecentPhoto(key); });
    mRecentStrip->setLeader(mRecentLeader);
    mRecentLeader->setResultView(mRecentItems->resultView());
    connect(mCtrlr, &BLCtrlr::updateRecentFileSignal, this, &BLView::updateRecentFileSlot);
    updateRecentStripVisibility();
    createRecentContextMenu();
    // The watcher also reports files that were merely changed. A path that still exists is
    // therefore left alone, and only a deleted or renamed file leaves the strip.
    connect(mWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        if (QFileInfo::exists(path)) return;
        mRecentItems->removePath(path);
        mRecentLeader->setResultView(mRecentItems->resultView());
        refreshRecentStrip();
    });
}

void BLView::createRecentContextMenu() {
    mContextMenu = new QMenu(mGraphicsView);
    VXWidgetsInitStyledMenu(mContextMenu);
    // exec() raises this signal just before the menu appears, so the entries are enabled for the
    // key set by the click.
    connect(mContextMenu, &QMenu::aboutToShow, this, &BLView::onAboutToShowRecentContextMenu);
    // The browse menus' word for the file manager on this platform.
    QAction* show = mContextMenu->addAction(VXQtSysInfo::isMacPlatform() ? tr("Show in Finder")
                                                                         : tr("Show in File Manager"));
    connect(show, &QAction::triggered, this, [this] {
        if (mContextKey.isValid()) mCtrlr->showPhotoLocation(mContextKey);
    });
    mContextMenu->addSeparator();
    QAction* remove = mContextMenu->addAction(tr("Delete Photo"));
    connect(remove, &QAction::triggered, this, [this] {
        if (mContextKey.isValid()) deleteRecentPhoto(mContextKey);
    });
    // triggerRecentAction() uses the positions in this list: 0 shows the file, 1 deletes the
    // photo. The separator is not part of it.
    mContextActions = {show, remove};
    // Without this policy Qt does not send the customContextMenuRequested signal used below.
    mGraphicsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mGraphicsView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Cleared before the lookup, so a click beside the photos cannot leave the key of an
        // earlier click behind for the actions.
        mContextKey = VXExploreKey();
        const VXExploreKey key = mRecentStrip->keyAt(at);
        if (!key.isValid()) return; // beside the photos: no menu
        mContextKey = key;
        // The position arrives in the graphics view's coordinates, while a menu opens at screen
        // coordinates.
        mContextMenu->exec(mGraphicsView->mapToGlobal(at));
    });
}

void BLView::onAboutToShowRecentContextMenu() {
    for (QAction* action : mContextActions)
        if (action) action->setEnabled(mContextKey.isValid());
}

// Receives the controller's signal for a recent photo. The leader is updated only if the list
// reports success and a new entry; starting the flag at false means an entry not reported as added
// changes nothing.
void BLView::updateRecentFileSlot(const VXExploreKey& key) {
    if (!mRecentStrip || !key.isValid()) return;
    bool added = false;
    if (mRecentItems->addToFront(key, &added) == kVXNoErr && added) {
        mRecentLeader->setResultView(mRecentItems->resultView());
        updateRecentStripVisibility();
    }
}

// Checks the file at the moment of opening, since it may have gone after the strip was filled. A
// key without a known path gives an empty path, which counts as missing and leads to the warning.
void BLView::onDoubleClickRecentPhoto(const VXExploreKey& key) {
    const QString path = mRecentItems ? mRecentItems->pathForKey(key) : QString();
    if (QFileInfo::exists(path)) {
        mCtrlr->openRecentPhoto(key);
        return;
    }
    TessolMessageBox::warning(window(), SXHostConfig::sharedInstance()->displayName(),
                              tr("File not found '%1'").arg(path), QMessageBox::Ok);
    // The strip is rebuilt only if the list reports that something was removed.
    if (mRecentItems && mRecentItems->removeMissing()) {
        mRecentLeader->setResultView(mRecentItems->resultView());
        refreshRecentStrip();
    }
    // The path is encoded to bytes for the %s; the temporary array lives until the call has ended,
    // so the pointer stays valid for it.
    VXLogWithParams(1, "BLView", 1059, "onDoubleClickRecentPhoto - File Not Found: %s",
                    QFile::encodeName(path).constData());
}

// Asks for thumbnails of the keys the controller still lists, then sets the visibility. It can be
// called without a strip, as both steps check for one.
void BLView::refreshRecentStrip() {
    const QList<VXExploreKey> keys = mCtrlr->existingRecentKeys();
    if (mRecentStrip) mRecentStrip->prefetchThumbnails(mCtrlr->displayProfile(), keys);
    updateRecentStripVisibility();
}

void BLView::updateRecentStripVisibility() {
    if (!mRecentStrip) return;
    const bool visible = mCtrlr->hasRecentPhotos();
    QString profile;
    // The profile belongs to the monitor the view is on. If it can't be read, the controller keeps
    // the one it had.
    if (SXUtils::getMonitorColorProfile(this, &profile) == kVXNoErr) mCtrlr->setDisplayProfile(profile);
    mRecentStrip->setVisible(visible);
    // The whole area goes with the strip, so the heading does not stand alone above an empty
    // space.
    mBottom->setVisible(visible);
}

// ---------------------------------------------------------------- showing and drops

void BLView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done at the first show and not in the constructor, because only by then is the view sure to
    // sit in its final window. A view that is its own window keeps accepting drops.
    if (mFirstShow) {
        mFirstShow = false;
        // Drops go to the page, not to the window around it.
        if (QWidget* top = window(); top && top != this) top->setAcceptDrops(false);
    }
    QString profile;
    SXUtils::getMonitorColorProfile(window(), &profile);
    mCtrlr->setDisplayProfile(profile);
    // Puts the thumbnail work off by a second so that showing the page does not wait for it. This
    // happens at each show, and Qt cancels the call if the view is destroyed first.
    if (mRecentStrip) QTimer::singleShot(1000, this, &BLView::refreshRecentStrip);
}

void BLView::dragEnterEvent(QDragEnterEvent* event) {
    // Asks the controller already at entry, so the pointer shows during the drag whether the drop
    // will be taken. Moves and other actions than copy are refused.
    if (event->proposedAction() == Qt::CopyAction && event->mimeData()->hasUrls() &&
        mCtrlr->canOpenDroppedUrls(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BLView::dragMoveEvent(QDragMoveEvent* event) {
    // The contents are not checked again, as Qt sends move events only to a widget that accepted
    // the entry. The action is, because modifier keys can change it during the drag.
    if (event->proposedAction() == Qt::CopyAction) event->acceptProposedAction();
}

void BLView::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void BLView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls() || !mCtrlr->canOpenDroppedUrls(event->mimeData()->urls())) {
        event->accept(); // refused without a message
        return;
    }
    // The paths are copied out now, because the event's data is not valid any more when the timer
    // below fires.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths << url.toLocalFile();
    event->acceptProposedAction();
    // Lets the drop event finish before the photos are opened, so the program the drag came from
    // is not kept waiting. The copied list travels in the lambda, and the view as context cancels
    // the call if it is destroyed within the 30 ms.
    QTimer::singleShot(30, this, [this, paths] {
        activateWindow();
        mCtrlr->openPhotosForHdr(paths);
    });
}

// Runs a drop through the real handlers without a drag. True means the entry was accepted; the
// photos are opened only later, when the timer in dropEvent() fires and the event loop runs.
bool BLView::dropUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dragEnterEvent(&enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropEvent(&drop);
    return true;
}

bool BLView::pressButton(const QString& text) {
    QPushButton* b = button(text);
    // Clicking a disabled button does nothing, so that case is reported as false.
    if (!b || !b->isEnabled()) return false;
    // click() runs the connected slot before it returns, so the command has been called by the
    // time the caller gets true.
    b->click();
    return true;
}

QStringList BLView::recentKeyTexts() const {
    QStringList texts;
    for (const VXExploreKey& key : recentKeys())
        texts << key.value();
    return texts;
}

// Lists the context menu without opening it. An empty or unknown key gives an invalid key and so
// disabled entries: the file entry with "|d", then "-", then "Delete Photo|d".
QStringList BLView::recentMenuEntries(const QString& key) {
    QStringList entries;
    if (!mContextMenu) return entries;
    mContextKey = key.isEmpty() ? VXExploreKey() : recentKeyFor(key);
    // Called directly because the menu is never shown here and so does not raise aboutToShow.
    onAboutToShowRecentContextMenu();
    for (QAction* action : mContextMenu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + (action->isEnabled() ? "|e" : "|d"));
    return entries;
}

// The index counts actions without the separator: deleting is 1 here, though it is the third row
// of recentMenuEntries(). Without a strip the action list is empty and each index is refused.
bool BLView::triggerRecentAction(int index, const QString& key) {
    if (index < 0 || index >= mContextActions.size()) return false;
    mContextKey = recentKeyFor(key);
    onAboutToShowRecentContextMenu();
    // For an unknown key the actions were just disabled, so false comes back and nothing is run.
    if (!mContextActions[index]->isEnabled()) return false;
    mContextActions[index]->trigger();
    return true;
}

// Turns a key's text back into the key by searching the current list; no match gives an invalid
// key, which callers use to disable the actions.
VXExploreKey BLView::recentKeyFor(const QString& text) const {
    for (const VXExploreKey& key : recentKeys())
        if (key.value() == text) return key;
    return VXExploreKey();
}

bool BLView::grab(const QString& path) {
    // The class name is needed because this method hides QWidget::grab(). The picture format
    // follows the path's suffix, and false means that saving failed.
    return QWidget::grab().save(path);
}

#include "moc_blview.cpp"
