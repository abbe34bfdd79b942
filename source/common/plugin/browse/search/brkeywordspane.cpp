/*
 * Shows the catalog's keyword list as a searchable tree with photo counts and ticks, and turns
 * ticks, menus and drops into photo edits and keyword commands. The tree is a copy: it is rebuilt
 * from the list, mTopLevel indexes its top items by name, and the path stored in an item ties it
 * to its keyword. Counts and ticks arrive later from a worker thread and are written with the
 * tree's signals blocked, because an unblocked tick counts as the user's and edits the selected
 * photos. After a command the tree is rebuilt first and the statistics are started again.
 */
#include "brkeywordspane.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

#include "brcontextmenu.h"
#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brkeywordcmd.h"
#include "brkeyworddialogs.h"
#include "brkeywordlistfile.h"
#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNaturalString.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Gives an empty model when there is no service, so a caller sees an empty list and needs no check
// of its own.
VXExploreHierarchicalKeywordsModel keywordList() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return {};
    return VXExploreMetadataModel(service).getHierarchicalKeywordsModelCopy();
}

// Top-level items usually store "Food|" while lower ones store "Food|Fruit" without a closing bar.
// Comparisons strip the bar so that both forms of a path match.
QString withoutBar(const QString& path) {
    return path.endsWith(QChar('|')) ? path.left(path.size() - 1) : path;
}

// Visits an item before its children, in tree order, and goes into closed branches as well.
void forEachItem(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& f) {
    f(item);
    for (int i = 0; i < item->childCount(); ++i)
        forEachItem(item->child(i), f);
}

} // namespace

// ---------------------------------------------------------------- the tree

void BRKeywordsTableItemDelegate::paintCheck(QPainter* painter, const QRect& rect, Qt::CheckState state,
                                             bool enabled) {
    // The box is a square two pixels smaller than the indicator but at least 8. The half-pixel
    // offset and side - 1 put the one-pixel frame on whole pixels: a 16 by 16 indicator at the
    // origin gives side 14 and a box from 0.5 to 13.5.
    const int side = qMax(8, qMin(rect.width(), rect.height()) - 2);
    const QRectF box(rect.center().x() - side / 2.0 + 0.5, rect.center().y() - side / 2.0 + 0.5, side - 1,
                     side - 1);
    QColor accent = VXTheme::SELECTED_ACCENT_IMAGE_COLOR;
    QColor frame = VXThemeColors::dimText();
    if (!enabled) {
        accent.setAlpha(110);
        frame.setAlpha(110);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (state == Qt::Unchecked) {
        painter->setPen(QPen(frame, 1.0));
        painter->setBrush(VXThemeColors::panelBackground().darker(115));
        painter->drawRoundedRect(box, 2.0, 2.0);
    } else {
        painter->setPen(QPen(accent.darker(120), 1.0));
        painter->setBrush(accent);
        painter->drawRoundedRect(box, 2.0, 2.0);
        QPen mark(Qt::white, qMax(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        const qreal l = box.left(), t = box.top(), w = box.width(), h = box.height();
        // The mark is drawn in fractions of the box and so scales with it. A state that is neither
        // unchecked nor checked gets the dash.
        if (state == Qt::Checked) {
            QPainterPath tick;
            tick.moveTo(l + w * 0.22, t + h * 0.52);
            tick.lineTo(l + w * 0.42, t + h * 0.72);
            tick.lineTo(l + w * 0.78, t + h * 0.30);
            painter->drawPath(tick);
        } else {
            painter->drawLine(QPointF(l + w * 0.25, t + h * 0.5), QPointF(l + w * 0.75, t + h * 0.5));
        }
    }
    painter->restore();
}

void BRKeywordsTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background across the box, then the text beside it, then
    // the box.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    QStyleOptionViewItem text(opt);
    // With the feature cleared the style draws no check box of its own under ours. It then
    // reserves no room for one either, so the text's left edge is moved past the box by hand.
    text.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    text.rect.setLeft(check.right() + 1 + style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget));
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    paintCheck(painter, check, opt.checkState, opt.state & QStyle::State_Enabled);
}

BRKeywordsTableWidget::BRKeywordsTableWidget(QWidget* parent) : QTreeWidget(parent) {
    // A view does not take ownership of its delegate; the parent given here frees it together with
    // the tree.
    setItemDelegateForColumn(0, new BRKeywordsTableItemDelegate(this));
}

void BRKeywordsTableWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        if (QTreeWidgetItem* item = itemAt(event->pos())) emit rightClick(item, event->pos());
    QTreeWidget::mousePressEvent(event);
}

void BRKeywordsTableWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptDrops()) return;
    QTreeWidget::dragEnterEvent(event);
    if (event->mimeData()->hasFormat(QString::fromLatin1(kTessolKeywordMimeTypeId)))
        event->acceptProposedAction();
}

void BRKeywordsTableWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptDrops()) return;
    QTreeWidget::dragMoveEvent(event);
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kTessolKeywordMimeTypeId))) return;
    QTreeWidgetItem* item = itemAt(event->pos());
    // The tree has no scroll bars of its own, so a drag near the edge has to scroll the area
    // around the pane. The pointer's position goes through global coordinates into that area's
    // widget, and a margin of 50 pixels around it is brought into view.
    if (mScrollArea && mScrollArea->widget()) {
        const QPoint p = mScrollArea->widget()->mapFromGlobal(viewport()->mapToGlobal(event->pos()));
        mScrollArea->ensureVisible(p.x(), p.y(), 50, 50);
    }
    // Opens a closed branch under the pointer, so that a keyword inside it can be reached during
    // the same drag.
    if (item) item->setExpanded(true);
    event->accept();
}

void BRKeywordsTableWidget::dropEvent(QDropEvent* event) {
    const DropIndicatorPosition where = dropIndicatorPosition();
    event->acceptProposedAction();
    // The tree itself moves no item: the keyword move rebuilds it.
    event->setDropAction(Qt::IgnoreAction);
    // Position 0 stands for a drop on an item as well as on empty space. The receiver tells them
    // apart by looking for an item under the pointer.
    emit dropKeyword(event, where == AboveItem ? 1 : where == BelowItem ? 2 : 0);
}

QStringList BRKeywordsTableWidget::mimeTypes() const {
    return {QString::fromLatin1(kTessolKeywordMimeTypeId)};
}

// The payload holds the stored paths and no pointers to items, so it stays valid when the tree is
// rebuilt. The caller owns the returned object.
QMimeData* BRKeywordsTableWidget::mimeData(const QList<QTreeWidgetItem*> items) const {
    QStringList paths;
    for (QTreeWidgetItem* item : items)
        paths << item->data(0, BRKeywordsPane::kPathRole).toString();
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(kTessolKeywordMimeTypeId),
                  TessolKeyMimeType::constructMimeKeywordsPayload(paths));
    return data;
}

void BRKeywordsTableWidget::wheelEvent(QWheelEvent* event) {
    // A wheel turn along a direction whose scroll bar is off is ignored, which makes Qt offer it
    // to the parent, and the surrounding area can scroll. With angleDelta (0, 120) and the
    // vertical bar off the event is passed on; without this the tree would take it.
    const bool vOff = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    const bool hOff = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    const bool vertical = std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x());
    if ((vOff && hOff) || (vOff && vertical) || (hOff && !vertical)) {
        event->ignore();
        return;
    }
    QTreeWidget::wheelEvent(event);
}

// ---------------------------------------------------------------- the pane

BRKeywordsPane::BRKeywordsPane(BRController* controller, QScrollArea* paneScrollArea)
    : mController(controller) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRKeywordsPane"));
    setWindowTitle(tr("Keyword List"));
    setTitle(tr("Keyword List"));
    resize(234, 107);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    mFilter = new QLineEdit(this);
    mFilter->setPlaceholderText(tr("Search"));
    mFilter->setClearButtonEnabled(true);
    layout->addWidget(mFilter);
    mTree = new BRKeywordsTableWidget(this);
    mTree->setPaneScrollArea(paneScrollArea);
    layout->addWidget(mTree, 100);
    mTree->setHeaderHidden(true);
    // contentHeight() multiplies one row height by the number of rows, which is right only while
    // all rows are equally high.
    mTree->setUniformRowHeights(true);
    mTree->setColumnCount(2);
    mTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTree->setDragEnabled(true);
    mTree->setDropIndicatorShown(true);
    mTree->setAcceptDrops(true);
    mTree->setDragDropMode(QAbstractItemView::DragDrop);
    // Neither column adjusts itself, so updateColumnWidths() has to set both after each resize and
    // each new set of counts.
    mTree->header()->setSectionResizeMode(QHeaderView::Fixed);
    mTree->header()->setStretchLastSection(false);
    // The tree is made as high as its open rows by fitHeight() in place of scrolling. wheelEvent()
    // reads these two policies, so turning a bar on changes where the wheel goes.
    mTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    mTree->setWordWrap(false);
    // Starting a single-shot timer that is already running begins its interval anew. A burst of
    // calls therefore ends in one refresh, after the last of them.
    for (QTimer* t : {&mSearchTimer, &mModelRefreshTimer, &mStatsRefreshTimer})
        t->setSingleShot(true);
    mSearchTimer.setInterval(kSearchMs);
    mModelRefreshTimer.setInterval(kRefreshMs);
    mStatsRefreshTimer.setInterval(kRefreshMs);
    connect(mTree, &QTreeWidget::itemDoubleClicked, this, &BRKeywordsPane::onItemDoubleClick);
    connect(mTree, &BRKeywordsTableWidget::rightClick, this, &BRKeywordsPane::onTableRightClick);
    connect(mTree, &QTreeWidget::itemChanged, this, &BRKeywordsPane::onItemChanged);
    connect(mTree, &BRKeywordsTableWidget::dropKeyword, this, &BRKeywordsPane::onDropKeyword);
    connect(mTree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (i.isValid()) fitHeight();
    });
    connect(mTree, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (i.isValid()) fitHeight();
    });
    if (controller)
        connect(this, &TessolPaneControlsWidget::expandedChanged, controller,
                &BRController::setKeywordsPaneExpanded);
    connect(mFilter, &QLineEdit::textChanged, this, &BRKeywordsPane::onSearch);
    connect(&mSearchTimer, &QTimer::timeout, this, &BRKeywordsPane::onSearchTimer);
    connect(&mModelRefreshTimer, &QTimer::timeout, this, &BRKeywordsPane::onModelRefresh);
    connect(&mStatsRefreshTimer, &QTimer::timeout, this, &BRKeywordsPane::onStatsRefresh);
}

// The statistics task has no parent, so it is stopped and handed over for deletion here. This
// blocks until its thread has ended.
BRKeywordsPane::~BRKeywordsPane() {
    stopStatsTask();
}

QWidget* BRKeywordsPane::createHeader() {
    auto* header = new QWidget();
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* settings = new TessolToolButton(header);
    settings->setObjectName(QStringLiteral("BRKeywordsPaneSettings"));
    const QIcon icon = VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/ToolButtons/Settings.png"),
                                         QStringLiteral(":/VXWidgets/ToolButtons/Settings.png"));
    // Without the image, the widget library's preferences glyph.
    if (icon.availableSizes().isEmpty())
        settings->setGlyph(TessolIcons::kPreferences);
    else
        settings->setIcon(icon);
    settings->setIconSize(QSize(19, 19));
    settings->setCheckable(false);
    settings->setToolTip(tr("Keyword List Settings"));
    connect(settings, &QAbstractButton::clicked, this, &BRKeywordsPane::onSettingsClicked);
    layout->addWidget(settings);
    return header;
}

// The item is returned without a parent, and the caller has to insert it into the tree, which then
// owns it. Setting a check state, even Unchecked, is what makes the box appear; the flag alone
// only lets the user change it. The count in column 1 stays empty until statistics arrive.
QTreeWidgetItem* BRKeywordsPane::makeKeywordItem(const QString& text, const QString& path) const {
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, kPathRole, path);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
                   Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

void BRKeywordsPane::buildKeywordTree() {
    rebuildKeywordTree(false, QString());
}

// The old items are deleted, and with them what was open, selected, ticked and counted; a caller
// that wants these back restores them by path or starts the statistics. The filter looks at the
// whole path without regard to case, so "fru" keeps "Food|Fruit|Apple" and shows "Food" above it.
// With fit false the caller sees to the height.
void BRKeywordsPane::rebuildKeywordTree(bool fit, const QString& filter) {
    QStringList list = keywordList().hierarchicalKeywords();
    // Taken before the filter is applied, so that onModelRefresh() compares whole lists and a
    // search does not look like a change.
    mBuiltList = list;
    if (!filter.isEmpty()) {
        const QString f = filter.toLower();
        QStringList kept;
        for (const QString& p : std::as_const(list))
            if (p.toLower().contains(f)) kept << p;
        list = kept;
    }
    if (mTopLevel.isEmpty() && list.isEmpty()) return;
    const QSignalBlocker blocker(mTree);
    // mTree->clear() deletes the items mTopLevel points to, so the index has to be emptied with
    // it.
    mTopLevel.clear();
    mTree->clear();
    // Top-level items are appended as they are met, so this sort alone decides their order.
    NaturalStringSort(&list, Qt::CaseSensitive);
    for (const QString& path : std::as_const(list)) {
        const QStringList parts = path.split(QChar('|'));
        // Each path is followed from the top and items are made only where they are missing: after
        // "Food|Bread", the path "Food|Fruit" reuses "Food" and adds one child. An ancestor gets
        // an item even if the list has no entry for it.
        QTreeWidgetItem* current = mTopLevel.value(parts.first());
        if (!current) {
            current = makeKeywordItem(parts.first(), parts.first() + QChar('|'));
            mTree->addTopLevelItem(current);
            mTopLevel.insert(parts.first(), current);
        }
        for (int i = 1; i < parts.size(); ++i) {
            // A path with a closing bar splits into an empty last part, which must not become a
            // nameless child: "Food|" gives "Food" and "".
            if (parts[i].isEmpty()) continue;
            QTreeWidgetItem* next = nullptr;
            // Names are compared exactly, so "Fruit" and "fruit" under one parent are two items.
            for (int c = 0; c < current->childCount() && !next; ++c)
                if (current->child(c)->text(0) == parts[i]) next = current->child(c);
            if (!next) {
                // The stored path is the levels up to this one: for "Food|Fruit|Apple" at i = 1 it
                // is "Food|Fruit".
                next = makeKeywordItem(parts[i], QStringList(parts.mid(0, i + 1)).join(QChar('|')));
                // Children in the order of their lower-cased names.
                int at = 0;
                const QString lower = parts[i].toLower();
                // Stops at the first child that sorts after the new one: "Banana" among "Apple"
                // and "cherry" stops at index 1 and goes between them. Equal names stay in the
                // order they were added.
                while (at < current->childCount() && current->child(at)->text(0).toLower() <= lower)
                    ++at;
                current->insertChild(at, next);
            }
            current = next;
        }
    }
    if (fit) fitHeight();
}

// Follows the path as rebuildKeywordTree() does, but leaves the other items in place, so what is
// open and selected survives. mBuiltList is not updated here, so a later onModelRefresh() still
// compares the list with that of the last full rebuild.
void BRKeywordsPane::addHierarchicalKeyword(const QString& path) {
    const QStringList parts = path.split(QChar('|'));
    QTreeWidgetItem* current = mTopLevel.value(parts.first());
    const QSignalBlocker blocker(mTree);
    if (!current) {
        current = makeKeywordItem(parts.first(), parts.first() + QChar('|'));
        int at = 0;
        while (at < mTree->topLevelItemCount() &&
               mTree->topLevelItem(at)->data(0, kPathRole).toString() <= path)
            ++at;
        mTree->insertTopLevelItem(at, current);
        mTopLevel.insert(parts.first(), current);
    }
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty()) continue;
        QTreeWidgetItem* next = nullptr;
        for (int c = 0; c < current->childCount() && !next; ++c)
            if (current->child(c)->text(0) == parts[i]) next = current->child(c);
        if (!next) {
            next = makeKeywordItem(parts[i], QStringList(parts.mid(0, i + 1)).join(QChar('|')));
            int at = 0;
            const QString lower = parts[i].toLower();
            while (at < current->childCount() && current->child(at)->text(0).toLower() <= lower)
                ++at;
            current->insertChild(at, next);
        }
        current = next;
    }
}

// Any path with a bar, even "Food|", takes the hierarchical way. A plain word gets a top-level
// item whose stored path has no closing bar, which findItem() accepts just the same. A word
// already at the top level adds nothing, and an empty path only fits the height.
void BRKeywordsPane::addKeyword(const QString& path) {
    if (path.contains(QChar('|'))) {
        addHierarchicalKeyword(path);
    } else if (!path.isEmpty() && !mTopLevel.contains(path)) {
        const QSignalBlocker blocker(mTree);
        int at = 0;
        while (at < mTree->topLevelItemCount() &&
               mTree->topLevelItem(at)->data(0, kPathRole).toString() <= path)
            ++at;
        QTreeWidgetItem* item = makeKeywordItem(path, path);
        mTree->insertTopLevelItem(at, item);
        mTopLevel.insert(path, item);
    }
    fitHeight();
}

// Takes a path with or without its closing bar and gives null when the tree has no such item. That
// can happen for a keyword the list does hold while a search filters the tree, so callers have to
// test the result.
QTreeWidgetItem* BRKeywordsPane::findItem(const QString& path) const {
    const QString p = withoutBar(path);
    if (!p.contains(QChar('|'))) return mTopLevel.value(p);
    const QStringList parts = p.split(QChar('|'));
    QTreeWidgetItem* current = mTopLevel.value(parts.first());
    if (!current) return nullptr;
    for (int i = 1; i < parts.size(); ++i) {
        QTreeWidgetItem* next = nullptr;
        for (int c = 0; c < current->childCount() && !next; ++c)
            if (current->child(c)->text(0) == parts[i]) next = current->child(c);
        if (!next) break;
        current = next;
    }
    // The walk may have ended early. For "Food|Fruit|Kiwi" without a "Kiwi" it stands on "Fruit",
    // and this comparison turns that into null where the nearest ancestor would otherwise be
    // returned.
    return withoutBar(current->data(0, kPathRole).toString()) == p ? current : nullptr;
}

QStringList BRKeywordsPane::selectedKeywords() const {
    QStringList out;
    for (QTreeWidgetItem* item : mTree->selectedItems())
        out << item->data(0, kPathRole).toString();
    return out;
}

// Reached by any change to an item while signals are not blocked, not just by a click; code that
// fills the tree therefore holds a QSignalBlocker. Column 1 holds the count and is no edit. The
// state read here is the new one, and the statistics are asked for afterwards because the edit
// changes the counts.
void BRKeywordsPane::onItemChanged(QTreeWidgetItem* item, int column) {
    if (column != 0 || !item || !mController) return;
    const QList<VXExploreKey> keys = mController->selectedKeys(false);
    if (keys.isEmpty()) return;
    QString path = item->data(0, kPathRole).toString();
    switch (item->checkState(0)) {
    case Qt::Checked:
        // Items below the top level store no closing bar. One that has children gets it before the
        // keyword is added, so "Food|Fruit" is sent as "Food|Fruit|"; a removal sends the stored
        // path as it is.
        if (item->childCount() > 0 && !path.endsWith(QChar('|'))) path += QChar('|');
        mController->editMetadataField(kVXMetadataEditKeywordsAdd, QVariant(QStringList{path}), keys);
        break;
    case Qt::Unchecked:
        mController->editMetadataField(kVXMetadataEditKeywordsRemove, QVariant(QStringList{path}), keys);
        break;
    // A partial tick sums up photos that differ and asks for no edit.
    default:
        break;
    }
    updatePhotoStats();
}

// ---------------------------------------------------------------- statistics

void BRKeywordsPane::startStatsTask(const QList<VXExploreKey>& viewKeys,
                                    const QList<VXExploreKey>& selectionKeys) {
    // The keys are kept so that onStatsRefresh() can count the same photos again after an edit,
    // without asking the controller.
    mViewKeys = viewKeys;
    mSelectionKeys = selectionKeys;
    // The previous task is ended before the next one starts, so two results cannot compete for the
    // same items.
    stopStatsTask();
    auto* task = new BRKeywordsStatsTask(viewKeys, selectionKeys);
    // The task object lives in the GUI thread although its work runs in another. The connection is
    // queued explicitly so that the slot, which changes tree items, runs on the GUI thread.
    connect(task, &BRKeywordsStatsTask::keywordStatsReady, this, &BRKeywordsPane::onKeywordStatsReady,
            Qt::QueuedConnection);
    mStatsTask = task;
    task->start(QThread::InheritPriority);
}

void BRKeywordsPane::stopStatsTask() {
    if (!mStatsTask) return;
    // Disconnected first: a result already queued is never applied.
    disconnect(mStatsTask, nullptr, this, nullptr);
    // cancel() has to come before wait(), which blocks the caller until the worker returns. Only
    // then may the thread object be deleted, since a QThread must not be destroyed while it runs.
    mStatsTask->cancel();
    mStatsTask->wait();
    mStatsTask->deleteLater();
    mStatsTask = nullptr;
}

// mStatsTask stays set after its thread has ended, until the next stopStatsTask(), so the pointer
// alone does not tell whether work is going on. A started timer counts as work because it will
// start another task.
bool BRKeywordsPane::statsIdle() const {
    return (!mStatsTask || mStatsTask->isFinished()) && !mStatsRefreshTimer.isActive() &&
           !mModelRefreshTimer.isActive();
}

// The old ticks and counts are cleared at once, so those of the previous selection do not stay up
// while the worker counts. It also blanks keywords that the next result does not mention, since
// onKeywordStatsReady() writes only to those it is given. The view's photos stay as they were.
void BRKeywordsPane::updateSelectionStats() {
    if (!mController) return;
    const QList<VXExploreKey> selection = mController->selectedKeys(true);
    {
        // Without the blocker each tick cleared here would reach onItemChanged() as Unchecked and
        // take that keyword off the selected photos. The block ends before the task is started.
        const QSignalBlocker blocker(mTree);
        for (QTreeWidgetItem* top : std::as_const(mTopLevel))
            forEachItem(top, [](QTreeWidgetItem* i) {
                i->setCheckState(0, Qt::Unchecked);
                i->setData(1, Qt::DisplayRole, QVariant());
            });
    }
    startStatsTask(mViewKeys, selection);
}

// Puts the recount off by one timer interval, so several edits in a row share it. onStatsRefresh()
// starts it at once.
void BRKeywordsPane::updatePhotoStats() {
    mStatsRefreshTimer.start();
}

void BRKeywordsPane::onStatsRefresh() {
    startStatsTask(mViewKeys, mSelectionKeys);
}

void BRKeywordsPane::updateKeywordModel() {
    mModelRefreshTimer.start();
}

void BRKeywordsPane::onModelRefresh() {
    // Every view change and metadata change asks for the list again; the
    // tree is rebuilt only when the list differs, and keeps the items the
    // user had opened and selected (the view's photos changing is no
    // reason to fold the tree up).
    if (keywordList().hierarchicalKeywords() != mBuiltList) {
        QStringList expanded;
        // Paths are collected, not items, because the rebuild deletes the items. The walk ends at
        // a closed item, so a branch left open inside a closed one is not remembered.
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (!item->isExpanded()) return;
            expanded << item->data(0, kPathRole).toString();
            for (int c = 0; c < item->childCount(); ++c)
                walk(item->child(c));
        };
        for (int i = 0; i < mTree->topLevelItemCount(); ++i)
            walk(mTree->topLevelItem(i));
        const QStringList selected = selectedKeywords();
        rebuildKeywordTree(false, mFilter->text());
        {
            // Opening an item normally fits the height through the expanded signal. With signals
            // blocked that work is not repeated for each item, and one fitHeight() after the loops
            // does it.
            const QSignalBlocker blocker(mTree);
            for (const QString& path : expanded)
                if (QTreeWidgetItem* item = findItem(path)) item->setExpanded(true);
            for (const QString& path : selected)
                if (QTreeWidgetItem* item = findItem(path)) item->setSelected(true);
        }
        fitHeight();
    }
    // Runs even when the list is the same, since the photos' keywords may have changed without it.
    // After a rebuild it also fills in the ticks and counts that the new items lack.
    onStatsRefresh();
}

void BRKeywordsPane::onKeywordStatsReady(const BRKeywordsStats& stats) {
    // These ticks report what the photos already carry. Unblocked, each of them would be sent back
    // to the photos as an edit.
    const QSignalBlocker blocker(mTree);
    int largest = 0;
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        QTreeWidgetItem* item = findItem(it.key());
        // A search can hide keywords that the worker counted. They are passed over and do not
        // count towards the largest number either.
        if (!item) continue;
        const BRKeywordsStatsEntry& e = it.value();
        item->setData(1, Qt::DisplayRole, e.count);
        largest = std::max(largest, e.count);
        // State 1 clears the tick, 2 sets it and 3 makes it partial; with any other value the tick
        // stays as it is and just the count is written.
        if (e.state == 1) item->setCheckState(0, Qt::Unchecked);
        if (e.state == 2) item->setCheckState(0, Qt::Checked);
        if (e.state == 3) item->setCheckState(0, Qt::PartiallyChecked);
    }
    mLargestCount = largest;
    updateColumnWidths();
}

// The count column is as wide as the largest number plus 30 pixels, and the names get the rest. If
// that number takes 20 pixels in a tree 226 wide, the columns are 50 and 176. In a tree narrower
// than the count column the name column becomes 0, not negative.
void BRKeywordsPane::updateColumnWidths() {
    const int count = mTree->fontMetrics().horizontalAdvance(QString::number(mLargestCount)) + 30;
    mTree->setColumnWidth(1, count);
    mTree->setColumnWidth(0, std::max(0, mTree->width() - count));
}

void BRKeywordsPane::resizeEvent(QResizeEvent* event) {
    TessolPaneControlsWidget::resizeEvent(event);
    updateColumnWidths();
}

// Counts the rows that are open to view: each top-level item, and the children of items that are
// expanded. Three top-level items, one of them open with two closed children, make 5 rows; at 20
// pixels a row that is 100 plus the margins. An empty tree gives 0, which fitHeight() takes as
// nothing to fit.
int BRKeywordsPane::contentHeight() const {
    const QMargins m = mTree->contentsMargins();
    int rows = 0;
    std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
        ++rows;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                count(item->child(i));
    };
    for (int i = 0; i < mTree->topLevelItemCount(); ++i)
        count(mTree->topLevelItem(i));
    // The first row stands for all of them. The font height plus 4 used below is a lower bound for
    // the case that the view reports no usable height for it.
    const int row = mTree->topLevelItemCount() ? mTree->visualItemRect(mTree->topLevelItem(0)).height() : 0;
    return rows ? m.top() + m.bottom() + rows * std::max(row, mTree->fontMetrics().height() + 4) : 0;
}

// Passes on the difference and not the height: a tree 100 pixels high whose rows need 140 asks for
// 40, and after a branch is closed the value is negative.
void BRKeywordsPane::fitHeight() {
    const int h = contentHeight();
    if (h != 0 && mTree->height() != 1) autoResizeHeightIncrement(h - mTree->height());
}

void BRKeywordsPane::stopPendingWork() {
    mSearchTimer.stop();
    stopStatsTask();
}

// ---------------------------------------------------------------- search

void BRKeywordsPane::onSearch(const QString&) {
    mSearchTimer.start();
}

// A search needs two characters. Typing "fo" filters the tree, going back to "f" leaves that
// result standing, and clearing the field brings the whole list back. mFilterActive keeps an empty
// field from causing a rebuild when no search was shown.
void BRKeywordsPane::onSearchTimer() {
    const QString t = mFilter->text();
    if (t.size() >= 2) {
        mFilterActive = true;
        rebuildKeywordTree(true, t);
        // The rebuilt items have neither ticks nor counts, so the statistics start at once and not
        // through the timer.
        onStatsRefresh();
    } else if (t.isEmpty() && mFilterActive) {
        mFilterActive = false;
        rebuildKeywordTree(true, QString());
        onStatsRefresh();
    }
}

// setText() starts the search timer through onSearch(). It is stopped again and its slot called
// directly, so the result is there on return and the search does not run twice.
void BRKeywordsPane::search(const QString& text) {
    mFilter->setText(text);
    mSearchTimer.stop();
    onSearchTimer();
}

// The rebuild uses the text in the search field, so a path hidden by it is not found and nothing
// is selected. An empty path asks for the rebuild alone. The new items carry no ticks or counts,
// which is why callers ask for statistics afterwards.
void BRKeywordsPane::refreshAndSelect(const QString& path) {
    rebuildKeywordTree(true, mFilter->text());
    if (path.isEmpty()) return;
    if (QTreeWidgetItem* item = findItem(path)) {
        item->setSelected(true);
        // An item in a closed branch would be selected out of sight, so its ancestors are opened.
        // Signals are not blocked here, and each opening fits the height again.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
    }
}

// Adds to the selection without clearing it; paths the tree does not hold are skipped. Call it
// after a rebuild, since a rebuild drops the selection.
void BRKeywordsPane::selectKeywords(const QStringList& paths) {
    for (const QString& path : paths)
        if (QTreeWidgetItem* item = findItem(path)) {
            item->setSelected(true);
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                p->setExpanded(true);
        }
}

void BRKeywordsPane::onItemDoubleClick(QTreeWidgetItem* item, int column) {
    if (item && column == 0) emit searchForKeywords({item->data(0, kPathRole).toString()});
}

// ---------------------------------------------------------------- menus

QMenu* BRKeywordsPane::buildContextMenu(QTreeWidgetItem* item) {
    // Selection and photos are read once and captured by value, so an entry acts on what was
    // chosen when the menu was built, even if the tree is rebuilt meanwhile. The caller has to
    // delete the menu.
    const QStringList s = selectedKeywords();
    const QList<VXExploreKey> k = mController ? mController->selectedKeys(false) : QList<VXExploreKey>();
    const QString clicked = item ? item->data(0, kPathRole).toString() : QString();
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), nullptr);
    // Off, each says what it waits for.
    const QString chooseKeywords = tr("Select the keywords in this pane first");
    const QString forPhotos = s.isEmpty() ? chooseKeywords : tr("Select the photos in the grid first");
    // Looks at isEnabled(), so it has to be called after setEnabled() for the same entry.
    const auto why = [](QAction* action, const QString& reason) {
        if (!action->isEnabled()) action->setToolTip(reason);
    };
    QAction* a = menu->addAction(tr("Assign Keyword to Selected Photos"), this, [this, s, k] {
        mController->editMetadataField(kVXMetadataEditKeywordsAdd, QVariant(s), k);
        updatePhotoStats();
    });
    // Without a controller k is empty. That switches this entry and the next one off, and their
    // use of mController is not reached.
    a->setEnabled(!s.isEmpty() && !k.isEmpty());
    why(a, forPhotos);
    a = menu->addAction(tr("Remove Keyword from Selected Photos"), this, [this, s, k] {
        mController->editMetadataField(kVXMetadataEditKeywordsRemove, QVariant(s), k);
        updatePhotoStats();
    });
    a->setEnabled(!s.isEmpty() && !k.isEmpty());
    why(a, forPhotos);
    a = menu->addAction(tr("Add Keyword..."), this, &BRKeywordsPane::onAddKeywords);
    a->setEnabled(!s.isEmpty());
    why(a, tr("Select the keyword to add one under first"));
    // Edits the clicked keyword and not the selection. The callers make sure the clicked item is
    // selected before building the menu, so with exactly one keyword selected the two are the
    // same.
    a = menu->addAction(tr("Edit Keyword..."), this, [this, clicked] { editKeyword(clicked); });
    a->setEnabled(s.size() == 1);
    why(a, s.isEmpty() ? chooseKeywords : tr("Select one keyword to edit"));
    a = menu->addAction(tr("Delete Keyword..."), this, [this, s] { confirmAndDeleteKeywords(s); });
    a->setEnabled(!s.isEmpty());
    why(a, chooseKeywords);
    a = menu->addAction(tr("Find Cataloged Photos with Keyword"), this,
                        [this, s] { emit searchForKeywords(s); });
    a->setEnabled(!s.isEmpty());
    why(a, chooseKeywords);
    return menu;
}

void BRKeywordsPane::onTableRightClick(QTreeWidgetItem* item, const QPoint& pos) {
    // The menu opens before the press reaches the tree: a click on an item
    // outside the selection makes it the selection first, so the menu acts
    // on what was clicked.
    if (item && !item->isSelected()) {
        mTree->clearSelection();
        item->setSelected(true);
        mTree->setCurrentItem(item);
    }
    QMenu* menu = buildContextMenu(item);
    menu->exec(mTree->viewport()->mapToGlobal(pos));
    delete menu;
}

// Builds the menu without showing it, so the entries can be read without a click. As with a real
// right-click, an item outside the selection replaces the selection, and that change remains after
// the call.
QStringList BRKeywordsPane::contextMenuOffEntries(const QString& path) {
    QTreeWidgetItem* item = findItem(path);
    if (!item) return {};
    // As a right-click on it: the item joins the keywords chosen.
    if (!item->isSelected()) {
        mTree->clearSelection();
        item->setSelected(true);
    }
    std::unique_ptr<QMenu> menu(buildContextMenu(item));
    return BRContextMenu::offEntries(menu.get());
}

QStringList BRKeywordsPane::contextMenuOnEntries(const QString& path) {
    QTreeWidgetItem* item = findItem(path);
    if (!item) return {};
    if (!item->isSelected()) {
        mTree->clearSelection();
        item->setSelected(true);
    }
    std::unique_ptr<QMenu> menu(buildContextMenu(item));
    return BRContextMenu::onEntries(menu.get());
}

// Gives each entry as its text with "|enabled" or "|disabled" behind it, in menu order.
QStringList BRKeywordsPane::contextMenuEntries(const QString& path) {
    QTreeWidgetItem* item = findItem(path);
    if (!item) return {};
    if (!item->isSelected()) {
        mTree->clearSelection();
        item->setSelected(true);
    }
    std::unique_ptr<QMenu> menu(buildContextMenu(item));
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text() + (a->isEnabled() ? "|enabled" : "|disabled");
    return out;
}

// Finds the entry by its translated text; one that is switched off counts as not found. trigger()
// runs the entry before it returns, dialogs included. The entry may rebuild the tree and delete
// the item, so the item is not used after that point.
bool BRKeywordsPane::triggerContextEntry(const QString& path, const QString& text) {
    QTreeWidgetItem* item = findItem(path);
    if (!item) return false;
    if (!item->isSelected()) {
        mTree->clearSelection();
        item->setSelected(true);
    }
    std::unique_ptr<QMenu> menu(buildContextMenu(item));
    for (QAction* a : menu->actions())
        if (a->text() == text && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

QMenu* BRKeywordsPane::buildSettingsMenu() {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), nullptr);
    menu->addAction(tr("Add Keyword..."), this, &BRKeywordsPane::onAddKeywords);
    menu->addAction(tr("Export Keywords..."), this, &BRKeywordsPane::onExportKeywords);
    menu->addAction(tr("Import Keywords..."), this, &BRKeywordsPane::onImportKeywords);
    return menu;
}

void BRKeywordsPane::onSettingsClicked() {
    QMenu* menu = buildSettingsMenu();
    menu->exec(QCursor::pos());
    delete menu;
}

bool BRKeywordsPane::triggerSettingsEntry(const QString& text) {
    std::unique_ptr<QMenu> menu(buildSettingsMenu());
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- add, edit, delete

void BRKeywordsPane::onAddKeywords() {
    // The first selected keyword is offered as the parent, and the dialog is told whether there
    // are photos to add to. An empty keyword after the dialog means there is nothing to create.
    QList<VXExploreKey> keys = mController ? mController->selectedKeys(false) : QList<VXExploreKey>();
    const QStringList s = selectedKeywords();
    QString parent = s.isEmpty() ? QString() : s.first();
    BRAddKeywordDlg dialog(parent, !keys.isEmpty(), this);
    dialog.exec();
    if (dialog.keyword().isEmpty()) return;
    // A choice turned down is passed on as an empty argument: no parent makes a top-level keyword,
    // and no keys leave the photos alone.
    if (!dialog.nestInside()) parent.clear();
    if (!dialog.addToSelected()) keys.clear();
    if (BRPlugin* plugin = BRPlugin::instance())
        plugin->pushUndoCommand(
            new BRUndoCmdCreateKeyword(this, mController, parent, dialog.keyword(), keys));
}

void BRKeywordsPane::editKeyword(const QString& path) {
    BREditKeywordDlg dialog(this);
    QString n = path;
    if (!dialog.editPath(n)) return;
    n = n.trimmed();
    // Both paths get the closing bar, so they are compared and handed to the command in one form,
    // whichever way the item stored its own.
    const QString o = BRKeywordPaths::withBar(path);
    n = BRKeywordPaths::withBar(n);
    QString target = n;
    // A change of case alone, such as "food" to "Food", is taken as typed. Any other new path is
    // first put into the form the service gives for it, and stays as typed if the service returns
    // none.
    if (o.compare(n, Qt::CaseInsensitive) != 0)
        if (VXExploreService* service = VXExploreService::sharedInstance())
            target = service->normalizeKeywordsToMKL({n}).value(0, n);
    BREditKeywordCmd cmd;
    const VXResult err = cmd.renameKeyword(o, target, true);
    if (err) {
        // Stopping the run is the user's choice and is not logged as an error. In either case the
        // tree and the selection are left as they were.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    refreshAndSelect(target);
    emit updateKeywordSearch(o, target);
    updatePhotoStats();
}

void BRKeywordsPane::confirmAndDeleteKeywords(const QStringList& paths) {
    // The chosen paths are extended with every list entry below them. The command would remove
    // those anyway; they are gathered here so that the question names and counts all the keywords
    // that will go.
    QStringList d = paths;
    const QStringList h = keywordList().hierarchicalKeywords();
    for (const QString& p : paths) {
        // A path of one level is extended only if the tree has it as a top-level item.
        if (!withoutBar(p).contains(QChar('|')) && !mTopLevel.contains(withoutBar(p))) continue;
        for (const QString& e : h)
            if (BRKeywordPaths::isSameOrBelow(e, p) && e != withoutBar(p)) d << e;
    }
    // Each keyword once.
    QStringList unique;
    // Compared without the closing bar, so "Food|" and "Food" count as one keyword in the question
    // and in the command.
    for (const QString& p : std::as_const(d))
        if (!unique.contains(withoutBar(p))) unique << withoutBar(p);
    TessolMessageBox box(mController && mController->host() ? mController->host()->mainWindow() : nullptr);
    box.setWindowTitle(tr("Delete Keywords?"));
    box.setText(tr("Delete Keywords?"));
    box.setStandardButtons(QMessageBox::Cancel);
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::AcceptRole);
    box.setDefaultButton(remove);
    // Whole sentences with their counts; the keywords are a list below them.
    QString info = tr("Are you sure you want to delete %n keywords from all photos? This cannot be undone.",
                      nullptr, int(unique.size())) +
                   QStringLiteral("\n\n") + tr("Keywords to Delete:") + QStringLiteral("\n");
    // The list in the box ends after ten keywords: with 12 of them, ten are written out and the
    // line below says 2 more.
    for (int i = 0; i < std::min<int>(10, unique.size()); ++i)
        info +=
            QStringLiteral("\n") + VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(unique[i]);
    if (unique.size() > 10)
        info += QStringLiteral("\n") + tr("Plus %n more...", nullptr, int(unique.size() - 10));
    box.setInformativeText(info);
    box.exec();
    // Compares with the button itself, so Cancel and closing the box by other means both end here
    // with nothing changed.
    if (box.clickedButton() != remove) return;
    BRDeleteAllInstancesOfKeywordCmd cmd;
    const VXResult err = cmd.deleteKeywords(unique, true);
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        // Rebuilt after a stopped or failed run too, so that the tree shows what the list holds
        // now.
        refreshAndSelect(QString());
        return;
    }
    removeKeywordItems(unique);
    refreshAndSelect(QString());
    updatePhotoStats();
}

// Deleting an item deletes its children, so a path further on that lay below it is not found and
// is skipped. A top-level name leaves mTopLevel before its item is deleted, as the index would
// otherwise point to freed memory; for lower paths that call finds no entry.
void BRKeywordsPane::removeKeywordItems(const QStringList& paths) {
    for (const QString& p : paths) {
        QTreeWidgetItem* item = findItem(p);
        if (!item) continue;
        mTopLevel.remove(withoutBar(p));
        delete item;
    }
}

// ---------------------------------------------------------------- drops

void BRKeywordsPane::moveKeywords(const QString& target, const QStringList& paths) {
    // The paths may come from a drag that began elsewhere, so they are checked here, before a
    // command is made. If none remains, nothing is put on the undo stack.
    const QStringList checked = BRKeywordPaths::acceptableDraggedPaths(paths);
    if (checked.isEmpty()) return;
    // A keyword dropped on itself is no move. The target may be a stored path such as "Food|", so
    // it is condensed before the comparison.
    if (checked.size() == 1 && checked.first() == BRKeywordPaths::condensed(target)) return;
    if (BRPlugin* plugin = BRPlugin::instance())
        plugin->pushUndoCommand(new BRUndoCmdMoveKeyword(this, target, checked));
}

void BRKeywordsPane::onDropKeyword(QDropEvent* event, int position) {
    // Only a drop on an item gives a target. Between two rows, or on empty space, the target stays
    // empty, and that moves the keywords to the top level.
    QString target;
    if (position == 0)
        if (QTreeWidgetItem* item = mTree->itemAt(event->pos())) target = item->data(0, kPathRole).toString();
    const QStringList paths = TessolKeyMimeType::parseMimeKeywordsPayload(
        event->mimeData()->data(QString::fromLatin1(kTessolKeywordMimeTypeId)));
    moveKeywords(target, paths);
}

void BRKeywordsPane::dragKeywords(const QString& target, const QStringList& paths) {
    // What the tree's drag would carry, read back as a drop reads it.
    QList<QTreeWidgetItem*> items;
    QStringList payload = paths;
    for (const QString& p : paths)
        if (QTreeWidgetItem* item = findItem(p)) items << item;
    // When every path has an item, the paths go through the tree's own payload and back, as in a
    // drag with the mouse. If one is missing the paths are used as given; a payload made from
    // fewer items would drop it unnoticed.
    if (items.size() == paths.size()) {
        std::unique_ptr<QMimeData> data(mTree->mimeDataOf(items));
        payload = TessolKeyMimeType::parseMimeKeywordsPayload(
            data->data(QString::fromLatin1(kTessolKeywordMimeTypeId)));
    }
    moveKeywords(target, payload);
}

bool BRKeywordsPane::dropOnPhoto(const QString& keyword, const QString& photoPath) {
    VXExploreService* service = VXExploreService::sharedInstance();
    VXExploreKey key;
    // keyFromPath() returns a result code, so a value other than 0 means that there is no key for
    // this photo.
    if (!service || !mController || service->keyFromPath(VXQtPath(photoPath), &key)) return false;
    const QStringList checked = BRKeywordPaths::acceptableDraggedPaths({keyword});
    if (checked.isEmpty()) return false;
    mController->onKeywordDropped(checked.first(), key);
    updatePhotoStats();
    return true;
}

// Signals are left unblocked on purpose: the change reaches onItemChanged() and edits the selected
// photos like a click. Setting the state the item already has sends no signal and so edits
// nothing. The return value tells only whether the item was found.
bool BRKeywordsPane::tick(const QString& path, bool checked) {
    QTreeWidgetItem* item = findItem(path);
    if (!item) return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

// One line per item, closed branches included: path, tick and count with TABs between, for example
// "Food|", 2, 14. The tick is 0 for none, 1 for partial and 2 for checked, which is not the
// numbering used in the statistics. The count is empty until statistics have arrived.
QStringList BRKeywordsPane::rows() const {
    QStringList out;
    for (int i = 0; i < mTree->topLevelItemCount(); ++i)
        forEachItem(mTree->topLevelItem(i), [&out](QTreeWidgetItem* item) {
            const int state = item->checkState(0) == Qt::Checked            ? 2
                              : item->checkState(0) == Qt::PartiallyChecked ? 1
                                                                            : 0;
            out << QStringLiteral("%1\t%2\t%3")
                       .arg(item->data(0, kPathRole).toString())
                       .arg(state)
                       .arg(item->data(1, Qt::DisplayRole).toString());
        });
    return out;
}

bool BRKeywordsPane::grab(const QString& file) {
    return QWidget::grab().save(file);
}

// ---------------------------------------------------------------- export, import

VXResult BRKeywordsPane::exportKeywordsTo(const QString& file) {
    // Takes the paths from the catalog's list and not from the tree, so a search in the pane does
    // not shorten the export.
    const VXResult err = BRKeywordListFile::write(file, keywordList().hierarchicalKeywords());
    if (err)
        TessolMessageBox::critical(this, tr("Failed to save Keywords"),
                                   tr("Could not open the file to save the keyword list."));
    return err;
}

void BRKeywordsPane::onExportKeywords() {
    const QStringList desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    const QString proposed = desktop.isEmpty() ? QStringLiteral("Keyword List.txt")
                                               : desktop.first() + QDir::separator() + "Keyword List.txt";
    const QString file = TessolDialogSeam::getSaveFileName(this, tr("Export Keywords"), proposed,
                                                           tr("Text files (*.txt)"), nullptr);
    if (file.isEmpty()) return;
    exportKeywordsTo(file);
}

void BRKeywordsPane::importKeywordsFrom(const QString& file) {
    const QStringList paths = BRKeywordListFile::read(file);
    if (BRPlugin* plugin = BRPlugin::instance())
        plugin->pushUndoCommand(new BRUndoCmdImportKeywords(this, paths));
}

void BRKeywordsPane::onImportKeywords() {
    const QString file =
        TessolDialogSeam::getOpenFileName(this, tr("Import Keywords"), QString(), tr("Text files (*.txt)"));
    if (file.isEmpty()) return;
    importKeywordsFrom(file);
}

// ---------------------------------------------------------------- undoable commands

BRUndoCmdCreateKeyword::BRUndoCmdCreateKeyword(BRKeywordsPane* pane, BRController* controller,
                                               const QString& parentPath, const QString& text,
                                               const QList<VXExploreKey>& keys)
    : mPane(pane), mController(controller), mParent(BRKeywordPaths::condensed(parentPath)),
      mText(text.trimmed()), mKeys(keys) {
    setText(QObject::tr("Create Keyword"));
}

BRUndoCmdCreateKeyword::~BRUndoCmdCreateKeyword() = default;

// mParent was condensed in the constructor and has no closing bar, so a single bar joins the two:
// "Food|" and "Fruit" make "Food|Fruit".
QString BRUndoCmdCreateKeyword::fullPath() const {
    return mParent.isEmpty() ? mText : mParent + QChar('|') + mText;
}

void BRUndoCmdCreateKeyword::redo() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return;
    QString form;
    keywordList().normalizeKeywordToMKL(fullPath(), &form);
    // The list may have its own form for the path, and that one is used from here on. It is kept
    // in mAdded so that undo() removes exactly the keyword that was added, not the text as typed.
    mAdded = form.isEmpty() ? fullPath() : form;
    VX_LOG_EVENT(service->addKeyword(mAdded, true));
    if (mPane) mPane->refreshAndSelect(mAdded);
    if (!mKeys.isEmpty() && mController) {
        // The photo edit is made anew at each redo with the keyword's final form. If prepare()
        // finds nothing to do it is dropped, so that undo() does not take back an edit that was
        // not made.
        mEdit.reset(
            new BRUndoCmdEditMetaData(mController, mController->gridController(), mKeys,
                                      BREditMetaDataMsg(kVXMetadataEditKeywordsAdd, QStringList{mAdded})));
        if (mEdit->prepare())
            mEdit->redo();
        else
            mEdit.reset();
    }
    // Comes after the photo edit, so that the new keyword's count includes the photos just
    // changed.
    if (mPane) mPane->onStatsRefresh();
}

void BRUndoCmdCreateKeyword::undo() {
    if (VXExploreService* service = VXExploreService::sharedInstance())
        VX_LOG_EVENT(service->removeKeyword(mAdded.isEmpty() ? fullPath() : mAdded, true));
    if (mEdit) mEdit->undo();
    if (mPane) {
        mPane->refreshAndSelect(QString());
        mPane->onStatsRefresh();
    }
}

BRUndoCmdMoveKeyword::BRUndoCmdMoveKeyword(BRKeywordsPane* pane, const QString& target,
                                           const QStringList& moved)
    : mPane(pane), mMove(new BRKeywordMoveCmd(nullptr, target, moved)) {
    setText(QObject::tr("Move Keyword"));
}

BRUndoCmdMoveKeyword::~BRUndoCmdMoveKeyword() = default;

// The same mMove serves every redo and undo, because it keeps the photos and paths found by the
// first run. A stopped or failed run does not return early: the tree is rebuilt either way and
// shows the list as it stands.
void BRUndoCmdMoveKeyword::redo() {
    const VXResult err = mMove->forward(true);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    if (!mPane) return;
    mPane->refreshAndSelect(QString());
    // The rebuild has dropped the selection. The moved keywords are selected again at their new
    // paths, and undo() does the same with the old ones.
    mPane->selectKeywords(mMove->movedTo());
    mPane->onStatsRefresh();
}

void BRUndoCmdMoveKeyword::undo() {
    const VXResult err = mMove->reverse(true);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    if (!mPane) return;
    mPane->refreshAndSelect(QString());
    mPane->selectKeywords(mMove->movedFrom());
    mPane->onStatsRefresh();
}

BRUndoCmdImportKeywords::BRUndoCmdImportKeywords(BRKeywordsPane* pane, const QStringList& paths)
    : mPane(pane), mPaths(paths) {
    setText(QObject::tr("Import Keywords"));
}

void BRUndoCmdImportKeywords::redo() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return;
    // redo() can run again after an undo, and keywords left from the earlier run must not stay in
    // the list that undo() removes.
    mAdded.clear();
    QList<QPair<QString, QString>> respell;
    // One snapshot of the list, grown with each keyword added.
    VXExploreHierarchicalKeywordsModel list = keywordList();
    for (const QString& k : std::as_const(mPaths)) {
        QString form;
        // True means the list already holds the keyword, perhaps in another spelling, and form is
        // the spelling it holds. With "food|Fruit" in the list and "Food|Fruit" in the file, that
        // pair is noted for a rename. False with a form means a new keyword; false without one
        // skips the path.
        if (list.normalizeKeywordToMKL(k, &form)) {
            // The file's spelling wins; the same spelling has nothing to do.
            if (form != BRKeywordPaths::condensed(k)) respell.append({form, k});
        } else if (!form.isEmpty()) {
            // add() returns 0 on success. Only then is the keyword noted, so undo() leaves alone
            // what this import did not add.
            if (!list.add(form, true)) mAdded << form;
        }
    }
    // The renames wait until the loop above is done, since they change the catalog and not the
    // snapshot the loop compares with. They run without the modal progress.
    for (const auto& [held, wanted] : std::as_const(respell)) {
        BREditKeywordCmd cmd;
        const VXResult err =
            cmd.renameKeyword(BRKeywordPaths::withBar(held), BRKeywordPaths::withBar(wanted), false);
        // A rename takes everything below the keyword with it. After "food" has become "Food", a
        // noted "food|fruit" may no longer be there under its old path, so not finding it is
        // expected and not logged.
        if (err && err != kVXErrNotFound) VX_LOG_EVENT(err);
    }
    if (mPane) {
        mPane->refreshAndSelect(QString());
        mPane->onStatsRefresh();
    }
}

// Removes the keywords noted in mAdded; those the list held before the import are not among them
// and stay.
void BRUndoCmdImportKeywords::undo() {
    if (VXExploreService* service = VXExploreService::sharedInstance())
        for (const QString& k : std::as_const(mAdded))
            VX_LOG_EVENT(service->removeKeyword(k, true));
    if (mPane) {
        mPane->refreshAndSelect(QString());
        mPane->onStatsRefresh();
    }
}
