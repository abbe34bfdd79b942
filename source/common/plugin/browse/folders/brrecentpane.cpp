/*
 * Shows the recently used folders and photos as a short list that grows and shrinks with its rows.
 * The settings hold the recent keys; rebuildList resolves them through the catalog, fills the
 * widget and keeps a map from key to row, which keyForItem searches backwards. Changes are written
 * to the settings first and the list is then rebuilt from them, so the widget is never the source
 * of truth. Fitting the height is a separate step, mostly delayed by a timer so that several
 * changes in a row cost one resize.
 */
#include "brrecentpane.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QListWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include "brfolderspanemodelnode.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"

namespace {

bool samePath(const QString& a, const QString& b) {
    // Two empty paths do not count as the same, so an unknown system folder cannot match an item
    // without a path.
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A folder's row text: its name, except the real desktop and pictures
// folders, which show the system's names for them.
QString folderLabel(VXExploreBaseItem* item) {
    const QString name = item->name();
    const QString path = item->path().toString();
    // Name and path must both agree: a folder called "Desktop" somewhere else keeps its plain
    // name.
    if (name == QLatin1String("Desktop") && samePath(path, VXQtPathUtils::desktopPath().toString()))
        return QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    if (name == QLatin1String("Pictures") && samePath(path, VXQtPathUtils::picturesPath().toString()))
        return QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    return name.isEmpty() ? QFileInfo(path).fileName() : name;
}

} // namespace

BRRecentPane::BRRecentPane(QWidget* parent, VXExploreService* catalog)
    : TessolPaneControlsWidget(parent), mCatalog(catalog) {
    // The reference is held for the pane's lifetime and released in the destructor. A null catalog
    // is accepted; rebuildList then turns to the shared service.
    if (mCatalog) mCatalog->AddRef();
    // Must precede the styling below, which works on the list widget created there.
    setupUi();
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());
    mBrowseRecentFilesListWidget->setStyleSheet(
        VXWidgetsGetThemedStyleSheet(QStringLiteral(":/Stratix/BrowsePluginStyleSheet")));
    mBrowseRecentFilesListWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    mBrowseRecentFilesListWidget->setAutoScroll(false);
    mRowCountTimer.setObjectName(QStringLiteral("mRowCountTimer"));
    mRowCountTimer.setSingleShot(true);
    mRowCountTimer.setInterval(kRowCountDelayMs);
    connect(&mRowCountTimer, &QTimer::timeout, this, &BRRecentPane::resizeToRows);
    // The folders pane's folder icon; the widget library's photo image, else
    // the desktop's (the library has no image of its own for it here).
    mFolderIcon = BRFoldersPaneModelNode::folderIcon();
    mPhotoIcon = VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/FavoritesImage.png"),
                                   QStringLiteral(":/VXWidgets/Browse/FavoritesImage.png"));
    // Asks for sizes because an icon made from a file name need not be null when no image was
    // loaded. The theme's icon may be null in turn, hence the style's file icon as the last
    // resort.
    if (mPhotoIcon.availableSizes().isEmpty())
        mPhotoIcon = QIcon::fromTheme(QStringLiteral("image-x-generic"));
    if (mPhotoIcon.isNull()) mPhotoIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Marks that no list has been built yet; resizeToRows treats it as zero rows.
    mRowCount = -1;
}

BRRecentPane::~BRRecentPane() {
    mRowCountTimer.stop();
    if (mCatalog) mCatalog->Release();
}

void BRRecentPane::setupUi() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRRecentPane"));
    resize(246, 57);
    mLayout = new QVBoxLayout(this);
    mLayout->setObjectName(QStringLiteral("verticalLayout"));
    mLayout->setSpacing(0);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mBrowseRecentFilesListWidget = new QListWidget(this);
    mBrowseRecentFilesListWidget->setObjectName(QStringLiteral("mBrowseRecentFilesListWidget"));
    mBrowseRecentFilesListWidget->setMinimumSize(QSize(0, 20));
    mBrowseRecentFilesListWidget->setFrameShape(QFrame::NoFrame);
    mBrowseRecentFilesListWidget->setFrameShadow(QFrame::Plain);
    mBrowseRecentFilesListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mBrowseRecentFilesListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Equal row heights are what let resizeToRows measure row 0 and multiply.
    mBrowseRecentFilesListWidget->setUniformItemSizes(true);
    mLayout->addWidget(mBrowseRecentFilesListWidget);
    setWindowTitle(tr("Recent"));
    setTitle(tr("Recent"));
}

QWidget* BRRecentPane::createHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    mClearButton = new TessolToolButton(header);
    mClearButton->setObjectName(QStringLiteral("mClearRecentButton"));
    const QIcon icon = VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Browse/FavoritesClear.png"),
                                         QStringLiteral(":/VXWidgets/Browse/FavoritesClear.png"));
    // Without the image, the widget library's delete glyph.
    if (icon.availableSizes().isEmpty())
        mClearButton->setGlyph(TessolIcons::kDelete);
    else
        mClearButton->setIcon(icon);
    mClearButton->setIconSize(QSize(19, 19));
    mClearButton->setCheckable(false);
    mClearButton->setToolTip(tr("Clear Recent List"));
    layout->addWidget(mClearButton);
    // Fills the list and, now that the button exists, sets whether it is enabled.
    rebuildList();
    return header;
}

void BRRecentPane::connectExpandedState(QObject* receiver) {
    mExpandedStateReceiver = receiver;
    // Connected by name, so the receiver needs a slot setRecentPaneExpanded(bool), looked up at
    // run time. Each call with a receiver adds a connection and removes none.
    if (receiver) connect(this, SIGNAL(expandedChanged(bool)), receiver, SLOT(setRecentPaneExpanded(bool)));
}

void BRRecentPane::rebuildList() {
    VXExploreService* catalog = mCatalog ? mCatalog : VXExploreService::sharedInstance();
    SXSettings* settings = SXSettings::sharedInstance();
    const QList<VXExploreKey> keys = settings ? settings->recentList() : QList<VXExploreKey>();
    // Emptied together with the widget, whose clear() deletes the row items the map points to.
    mRowMap.clear();
    mBrowseRecentFilesListWidget->clear();
    mHasItems = true;
    int rows = 0;
    for (const VXExploreKey& key : keys) {
        // The limit counts rows shown, not keys read, so a skipped key leaves its place to a later
        // one.
        if (rows >= kMaxRows || !catalog) break;
        VXExploreBaseItem* item = nullptr;
        catalog->readCopy(key, 64, &item);
        // Success is judged by the pointer alone. From here on every way out of the loop body has
        // to release the item once.
        if (!item) continue;
        const bool version = item->type() == kVXExploreItemVersion;
        const QString path = item->path().toString();
        // What is gone from disk is left out (a version lives in the
        // catalog, whatever its file).
        if (!version && (path.isEmpty() || !QFileInfo::exists(path))) {
            item->Release();
            continue;
        }
        QString text;
        QIcon icon;
        if (item->type() == kVXExploreItemFolder) {
            text = folderLabel(item);
            icon = mFolderIcon;
        } else {
            // Leaves out photos under such a path, for example "C:/ProgramData/x.jpg". Folders
            // took the other branch and are not filtered.
            if (path.contains(QLatin1String(":/ProgramData"))) {
                item->Release();
                continue;
            }
            text = item->name().isEmpty() ? QFileInfo(path).fileName() : item->name();
            icon = mPhotoIcon;
        }
        auto* row = new QListWidgetItem(icon, text);
        row->setToolTip(version ? tr("Version") : QDir::toNativeSeparators(path));
        item->Release();
        mBrowseRecentFilesListWidget->addItem(row);
        mRowMap.insert(key, row);
        ++rows;
    }
    if (rows == 0) {
        auto* placeholder = new QListWidgetItem(tr("No Recent Files or Folders"));
        // Enabled but not selectable. The placeholder is not entered in mRowMap, so keyForItem
        // answers a default key for it.
        placeholder->setFlags(Qt::ItemIsEnabled);
        placeholder->setToolTip(tr("Your Recent list is empty"));
        mBrowseRecentFilesListWidget->addItem(placeholder);
        mHasItems = false;
        // The placeholder counts as a row so that the pane keeps room for it.
        mRowCount = 1;
    } else {
        mRowCount = rows;
    }
    // The button is absent until createHeader has run.
    if (mClearButton) mClearButton->setEnabled(mHasItems);
    // A shown pane fits its new rows (the list has no scroll bars: a row
    // beyond its height could not be seen).
    if (isVisible()) mRowCountTimer.start(kRowCountDelayMs);
}

// Takes the wanted height, one row more than the list has, minus the present one: 3 rows of 20 in
// a pane 57 high give 20 * 4 - 57, an increment of 23.
void BRRecentPane::resizeToRows() {
    int rowHeight = mBrowseRecentFilesListWidget->sizeHintForRow(0);
    // The row hint is negative when the list has no rows at all, as before the first rebuild.
    if (rowHeight < 0) rowHeight = mBrowseRecentFilesListWidget->sizeHint().height();
    const int rows = std::max(mRowCount, 0);
    // The list is the pane's only child, without margins: the pane's height
    // is the list's. Measured on the pane, whose height the increment is
    // added to, so that a layout not yet run (the list's height still the
    // old one) cannot make the result drift.
    autoResizeHeightIncrement(rowHeight * (rows + 1) - height());
}

void BRRecentPane::clearRecent() {
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->clearRecentList();
    rebuildList();
    // Fits the pane at once instead of after the timer's delay; a timer run that follows measures
    // afresh.
    resizeToRows();
}

void BRRecentPane::onFolderBrowsed(const VXExploreKey& key) {
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->addRecentItem(key);
    rebuildList();
}

// A linear search, cheap because the rows are capped. Null and unknown items give a default key.
VXExploreKey BRRecentPane::keyForItem(QListWidgetItem* item) const {
    if (!item) return VXExploreKey();
    for (auto it = mRowMap.cbegin(); it != mRowMap.cend(); ++it)
        if (it.value() == item) return it.key();
    return VXExploreKey();
}

void BRRecentPane::showEvent(QShowEvent* event) {
    // rebuildList starts the timer only for a visible pane, so rows that changed while it was
    // hidden are fitted from here.
    mRowCountTimer.start(kRowCountDelayMs);
    TessolPaneControlsWidget::showEvent(event);
}

#include "moc_brrecentpane.cpp"
