/*
 * Shows the presets and categories of a preset browser as a window of large cells. The browser
 * keeps the current category, the rows and the selection; reload() copies them into the list, and
 * activation, selection and going up are handed back to it. Signals from the browser and its
 * adapter lead to a deferred reload, or to a new icon for one cell when a single item changed.
 * mCellSize, set at each reload, governs the pictures until the next one.
 */
#include "vx/widgets/browser/TessolQuickViewBrowser.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

namespace {

// Each list item carries its key and whether it is a category, so activation, icon updates and
// name listing work from the item alone.
constexpr int kQuickViewKeyRole = Qt::UserRole;
constexpr int kQuickViewCategoryRole = Qt::UserRole + 1;
// Cells a new window is wide and high.
constexpr int kQuickViewColumns = 4;
constexpr int kQuickViewRows = 3;

// A folder drawn in the cell's box (the browser's own list uses the
// platform's folder icon, too small here).
QImage quickViewFolderImage(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width() * 0.6, h = size.height() * 0.55;
    const QRectF body((size.width() - w) / 2, (size.height() - h) / 2 + h * 0.08, w, h);
    // The tab is drawn first and the body covers its lower edge. For a 160 x 120 cell the body is
    // 96 x 66 with its top at 32.28; the tab runs from 23.04 to 36.24, so about 4 pixels overlap
    // and no gap shows between them.
    const QRectF tab(body.left(), body.top() - h * 0.14, w * 0.4, h * 0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(tab, 3, 3);
    p.setBrush(QColor(185, 185, 185));
    p.drawRoundedRect(body, 4, 4);
    return image;
}

} // namespace

TessolQuickViewBrowser::TessolQuickViewBrowser(TessolPresetBrowser* browser, ApplyFn apply, QWidget* parent)
    : QWidget(parent, Qt::Tool), mBrowser(browser), mApply(std::move(apply)) {
    setObjectName(QStringLiteral("TessolQuickViewBrowser"));
    setWindowTitle(tr("Quick View Browser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* bar = new QHBoxLayout();
    mUp = new QToolButton(this);
    mUp->setObjectName(QStringLiteral("quickViewUpButton"));
    mUp->setArrowType(Qt::LeftArrow);
    mUp->setToolTip(tr("Back"));
    mTitle = new QLabel(this);
    mTitle->setObjectName(QStringLiteral("quickViewTitle"));
    bar->addWidget(mUp);
    bar->addWidget(mTitle, 1);
    layout->addLayout(bar);
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("quickViewList"));
    mList->setViewMode(QListView::IconMode);
    mList->setResizeMode(QListView::Adjust);
    mList->setMovement(QListView::Static);
    mList->setWrapping(true);
    mList->setUniformItemSizes(true);
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setSpacing(6);
    layout->addWidget(mList, 1);
    mEmpty = new QLabel(this);
    mEmpty->setObjectName(QStringLiteral("quickViewEmpty"));
    mEmpty->setAlignment(Qt::AlignCenter);
    mEmpty->hide();
    layout->addWidget(mEmpty, 1);

    connect(mUp, &QToolButton::clicked, this, [this] { goUp(); });
    connect(mList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { activate(mList->row(item)); });
    // A preset picked here is the browser's selection too.
    connect(mList, &QListWidget::itemSelectionChanged, this, [this] {
        // An emptied selection is not passed on, so the browser keeps the key it had.
        const QList<QListWidgetItem*> items = mList->selectedItems();
        if (mBrowser && !items.isEmpty())
            mBrowser->selectKey(VXExploreKey::fromVariant(items.first()->data(kQuickViewKeyRole)));
    });
    if (browser) {
        connect(browser, &TessolPresetBrowser::categoryChanged, this, [this] { scheduleReload(); });
        if (VXNDModelAdapter* adapter = browser->adapter()) {
            connect(adapter, &VXNDModelAdapter::storeChanged, this, [this] { scheduleReload(); });
            connect(adapter, &TessolBrowserModel::modelItemChanged, this,
                    [this](const VXExploreKey& key) { updateCell(key); });
        }
    }
    reload();
    // reload() has to come first because it sets mCellSize. With the smallest cells, 100 wide,
    // margins of 8 and spacing of 6, frame is 2 * (8 + 12) + 24 = 64 and the window is 4 * 112 +
    // 64 = 512 wide. The height leaves two text lines under each picture.
    const int frame = 2 * (layout->contentsMargins().left() + mList->spacing() * 2) + 24;
    resize(kQuickViewColumns * (mCellSize.width() + 2 * mList->spacing()) + frame,
           kQuickViewRows * (mCellSize.height() + 2 * mList->spacing() + fontMetrics().height() * 2) + frame +
               30);
}

TessolQuickViewBrowser::~TessolQuickViewBrowser() = default;

QSize TessolQuickViewBrowser::cellSizeFor(int32_t gridSetting) {
    // Settings outside 1 to 10 are pulled in, so 0, used when there is no browser, gives the
    // smallest cell. Setting 1 gives 100 x 75, 4 gives 160 x 120 and 10 gives 280 x 210.
    const int32_t step = std::clamp(gridSetting, 1, 10);
    const int width = 80 + 20 * step;
    return QSize(width, width * 3 / 4);
}

QImage TessolQuickViewBrowser::imageOf(const VXExploreKey& key, bool category) const {
    if (category) return quickViewFolderImage(mCellSize);
    VXNDModelAdapter* adapter = mBrowser ? mBrowser->adapter() : nullptr;
    // The picture is looked for in three steps: the adapter's image for the key, the adapter's
    // placeholder, then the preset icon at half the cell height, which also serves when there is
    // no adapter.
    QImage image = adapter ? adapter->imageForItem(key, nullptr, mCellSize, true) : QImage();
    if (image.isNull() && adapter) image = adapter->placeholderImage();
    if (image.isNull()) image = TessolIcons::image(TessolIcons::kPreset, mCellSize.height() / 2);
    // Fitted into the cell, centred on a transparent ground.
    QImage cell(mCellSize, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    // Larger images are shrunk with their proportions kept; smaller ones are not enlarged. A 64 x
    // 48 image in a 160 x 120 cell is drawn as it is at (48, 36).
    const QImage fitted = image.width() > mCellSize.width() || image.height() > mCellSize.height()
                              ? image.scaled(mCellSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    QPainter p(&cell);
    p.drawImage((mCellSize.width() - fitted.width()) / 2, (mCellSize.height() - fitted.height()) / 2, fitted);
    return cell;
}

void TessolQuickViewBrowser::reload() {
    // Cleared at the start, so a timer still waiting from scheduleReload() finds nothing left to
    // do after a direct reload.
    mReloadPending = false;
    mCellSize = cellSizeFor(mBrowser ? mBrowser->gridSetting() : 0);
    mList->setIconSize(mCellSize);
    // Clearing the list and restoring the selection would otherwise emit itemSelectionChanged and
    // send selectKey() back to the browser while its state is being copied.
    const QSignalBlocker block(mList);
    mList->clear();
    if (!mBrowser) {
        mTitle->clear();
        mUp->setEnabled(false);
        mEmpty->hide();
        return;
    }
    const VXExploreKey category = mBrowser->currentCategory();
    mTitle->setText(category.isValid() ? mBrowser->currentCategoryPath() : tr("Presets"));
    mUp->setEnabled(category.isValid() && !mBrowser->isCleared());
    // A cleared browser and a category without rows both show the browser's empty text in place of
    // the list. Only the cleared state returns early; an empty category just gives the loop below
    // nothing to add.
    const bool empty = mBrowser->isCleared() || mBrowser->rows().isEmpty();
    mEmpty->setText(empty ? mBrowser->emptyText() : QString());
    mEmpty->setVisible(empty);
    mList->setVisible(!empty);
    if (mBrowser->isCleared()) return;
    const VXExploreKey selected = mBrowser->selectedKey();
    for (const VXNDModelAdapter::Row& row : mBrowser->rows()) {
        auto* item = new QListWidgetItem(mList);
        item->setText(row.name);
        item->setToolTip(row.name);
        item->setData(kQuickViewKeyRole, row.key.toVariant());
        item->setData(kQuickViewCategoryRole, row.category);
        item->setIcon(QIcon(QPixmap::fromImage(imageOf(row.key, row.category))));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (row.key == selected) item->setSelected(true);
    }
}

void TessolQuickViewBrowser::scheduleReload() {
    // After the browser has listed the change itself.
    if (mReloadPending) return;
    mReloadPending = true;
    // A zero timer runs once control is back in the event loop, so several changes signalled in a
    // row end in one reload. With this widget as its context, the call is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (mReloadPending) reload();
    });
}

// Replaces one icon in place, leaving selection and scroll position alone, which a reload would
// rebuild. A key that is not listed changes nothing, and the search stops at the first match.
void TessolQuickViewBrowser::updateCell(const VXExploreKey& key) {
    for (int i = 0; i < mList->count(); ++i) {
        QListWidgetItem* item = mList->item(i);
        if (VXExploreKey::fromVariant(item->data(kQuickViewKeyRole)) != key) continue;
        item->setIcon(QIcon(QPixmap::fromImage(imageOf(key, item->data(kQuickViewCategoryRole).toBool()))));
        return;
    }
}

QStringList TessolQuickViewBrowser::shownNames() const {
    QStringList names;
    for (int i = 0; i < mList->count(); ++i) {
        const QListWidgetItem* item = mList->item(i);
        // Categories are put in brackets, so a category and a preset both named Soft come out as
        // "[Soft]" and "Soft".
        names << (item->data(kQuickViewCategoryRole).toBool() ? "[" + item->text() + "]" : item->text());
    }
    return names;
}

QImage TessolQuickViewBrowser::cellImage(int row) const {
    const QListWidgetItem* item = mList->item(row);
    return item ? item->icon().pixmap(mCellSize).toImage() : QImage();
}

QString TessolQuickViewBrowser::title() const {
    return mTitle->text();
}

QString TessolQuickViewBrowser::emptyText() const {
    return mEmpty->text();
}

VXResult TessolQuickViewBrowser::activate(int row) {
    if (!mBrowser) return kVXErrNullObject;
    const QListWidgetItem* item = mList->item(row);
    if (!item) return kVXErrNotFound;
    // The key is copied out of the item because reload() deletes the list's items; the item
    // pointer must not be used after that call.
    const VXExploreKey key = VXExploreKey::fromVariant(item->data(kQuickViewKeyRole));
    if (item->data(kQuickViewCategoryRole).toBool()) {
        if (!mBrowser->activateKey(key)) return kVXErrNotFound;
        // Reloading here shows the opened category before the call returns. If the browser's
        // categoryChanged signal has already scheduled a reload, this one clears the pending flag
        // and the timer does nothing.
        reload();
        return kVXNoErr;
    }
    // The preset becomes the browser's selection before it is applied. With an apply function its
    // result is returned as it is; without one the browser activates the key itself.
    mBrowser->selectKey(key);
    if (mApply) return mApply(key.value());
    return mBrowser->activateKey(key) ? kVXNoErr : kVXErrNotFound;
}

bool TessolQuickViewBrowser::goUp() {
    if (!mBrowser || !mBrowser->goUp()) return false;
    reload();
    return true;
}

void TessolQuickViewBrowser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        // The key is consumed even when there is no level above and goUp() returns false.
        goUp();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TessolQuickViewBrowser::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Emitted for each hide event, so Escape, which just hides the window, is reported in the same
    // way as closing it.
    emit closed();
}

#include "vx/widgets/browser/moc_TessolQuickViewBrowser.cpp"
