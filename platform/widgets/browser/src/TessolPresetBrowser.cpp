/*
 * Shows the presets and categories of a VXNDModelAdapter as a thumbnail grid or a list, with a
 * strip for back, title and view mode above them. Navigation and store changes meet in
 * showCategory(), which reads the rows into mRows; updateViews() then brings the buttons, title,
 * list, grid controller and stacked page in line with that state. Clicks from the list and the
 * grid end in the same clickedKey() and activateKey(), so both views behave alike. A derived
 * filter browser applies presets on a single click and asks for a style preview card once the
 * pointer has rested on an item. The preview and the presets themselves are only requested by
 * signal; listeners do the work.
 */
#include "vx/widgets/browser/TessolPresetBrowser.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"

namespace {

// fillList() stores each row's key under this role and keyOfItem() reads it back, so the two must
// agree.
constexpr int kKeyRole = Qt::UserRole;

} // namespace

TessolPresetBrowser::TessolPresetBrowser(QWidget* parent) : QWidget(parent), mEmpty(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    mModuleSlot = new QVBoxLayout();
    mModuleSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(mModuleSlot);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(6, 4, 6, 0);
    mUp = new QToolButton(this);
    mUp->setObjectName(QStringLiteral("presetBrowserUpButton"));
    mUp->setArrowType(Qt::LeftArrow);
    mUp->setToolTip(tr("Back"));
    mTitle = new QLabel(this);
    mTitle->setObjectName(QStringLiteral("presetBrowserCategoryTitle"));
    mThumbsButton = new QToolButton(this);
    mThumbsButton->setObjectName(QStringLiteral("presetBrowserThumbnailButton"));
    mThumbsButton->setText(tr("Thumbnails"));
    mThumbsButton->setCheckable(true);
    mListButton = new QToolButton(this);
    mListButton->setObjectName(QStringLiteral("presetBrowserListButton"));
    mListButton->setText(tr("List"));
    mListButton->setCheckable(true);
    bar->addWidget(mUp);
    bar->addWidget(mTitle, 1);
    bar->addWidget(mThumbsButton);
    bar->addWidget(mListButton);
    layout->addLayout(bar);

    mEmpty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mEmpty->setWordWrap(true);
    mEmpty->setContentsMargins(12, 12, 12, 12);
    QPalette pal = mEmpty->palette();
    pal.setColor(QPalette::WindowText, VXThemeColors::dimText());
    mEmpty->setPalette(pal);
    mEmpty->setText(tr("No presets"));

    mStack = new QStackedWidget(this);
    mGraphicsView = new TessolGraphicsView(mStack);
    mGraphicsView->setObjectName(QStringLiteral("presetBrowserThumbnailView"));
    mGraphicsView->setGridMode(1);
    mList = new QListWidget(mStack);
    mList->setObjectName(QStringLiteral("presetBrowserListView"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setContextMenuPolicy(Qt::CustomContextMenu);
    mStack->addWidget(mGraphicsView);
    mStack->addWidget(mList);
    mStack->addWidget(mEmpty);
    // "No presets" still offers what the module's menu has without a
    // selection (Import Presets...).
    mEmpty->setContextMenuPolicy(Qt::CustomContextMenu);
    // A plain label reports the position in its own coordinates, so it is mapped from the label
    // itself.
    connect(mEmpty, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(mEmpty->mapToGlobal(pos)); });
    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("presetBrowserMessage"));
    mMessage->setWordWrap(true);
    mMessage->setContentsMargins(8, 4, 8, 4);
    mMessage->setPalette(pal);
    mMessage->hide();
    layout->addWidget(mMessage);
    mOpacity = new TessolHSliderEditWidget(this);
    mOpacity->setObjectName(QStringLiteral("presetBrowserOpacitySlider"));
    mOpacity->setLabelText(tr("Opacity"));
    mOpacity->setToolTip(tr("How strongly the photo's edits show (master opacity)"));
    mOpacity->setRange(0, 100);
    mOpacity->setValueAndBlockSignals(100);
    mOpacity->setContentsMargins(8, 0, 8, 0);
    mOpacity->hide();
    layout->addWidget(mOpacity);
    // mOpacityShown is the value last shown or sent, which gives the signal its "before" part.
    // Dragging from 80 to 65 emits 0.8 and 0.65, and a following move to 50 emits 0.65 and 0.5. A
    // repeated value emits nothing.
    connect(mOpacity, &TessolHSliderEditWidgetBase::valueChanged, this, [this](int value) {
        const int before = mOpacityShown;
        if (value == before) return;
        mOpacityShown = value;
        emit masterOpacityChanged(float(before) / 100.0f, float(value) / 100.0f);
    });
    layout->addWidget(mStack, 1);

    connect(mUp, &QToolButton::clicked, this, [this] { goUp(); });
    connect(mThumbsButton, &QToolButton::clicked, this, [this] {
        // The button is checkable and has already flipped itself when this runs. The setter goes
        // through updateViews(), which sets both check marks again, so clicking the active mode
        // leaves it checked.
        setThumbnailView();
        emit viewModeChanged(mViewMode);
    });
    connect(mListButton, &QToolButton::clicked, this, [this] {
        setListView();
        emit viewModeChanged(mViewMode);
    });
    connect(mList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { activateKey(keyOfItem(item)); });
    connect(mList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click with a modifier key held never counts as an applying click.
        if (QApplication::keyboardModifiers() == Qt::NoModifier) clickedKey(keyOfItem(item));
    });
    connect(mList, &QListWidget::itemSelectionChanged, this, [this] { emit selectionChanged(); });
    // Qt gives this position in viewport coordinates for scroll areas such as the list, hence the
    // mapping from the viewport and not from the list widget.
    connect(mList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(mList->viewport()->mapToGlobal(pos)); });
    updateViews();
}

TessolPresetBrowser::~TessolPresetBrowser() {
    // The module's widget is the module's.
    setModuleWidget(nullptr);
    // The grid controller reads its model and view until it goes: it goes
    // first, whatever order the children were made in.
    if (mController && mController->parent() == this) delete mController;
    mController = nullptr;
}

void TessolPresetBrowser::setEmptyText(const QString& text) {
    mEmpty->setText(text);
}

QString TessolPresetBrowser::emptyText() const {
    return mEmpty->text();
}

// Signals of the former controller are cut first, so a replaced controller can no longer drive
// this browser. Null detaches. The new controller gets its container and keys with the next
// updateViews(), for example through addModel().
void TessolPresetBrowser::setController(TessolPresetBrowserController* controller) {
    if (mController) disconnect(mController, nullptr, this, nullptr);
    mController = controller;
    if (!mController) return;
    connect(mController, &TessolBrowserController::itemActivated, this,
            [this](const VXExploreKey& key) { activateKey(key); });
    connect(mController, &TessolBrowserController::itemClickCompleted, this,
            [this](const VXExploreKey& key) { clickedKey(key); });
    connect(mController, &TessolBrowserController::browseItemSelectionChanged, this,
            [this] { emit selectionChanged(); });
    connect(mController, &TessolBrowserController::rightClickSignal, this,
            [this](const QPoint& pos) { emit contextMenuRequested(pos); });
}

// Replaces the adapter and starts at the top level. The former adapter is disconnected so that its
// store changes no longer cause a refresh here. categoryChanged is emitted only if a category was
// open before, because the call does not ask for an announcement.
void TessolPresetBrowser::addModel(VXNDModelAdapter* adapter, int32_t categoryKind,
                                   const VXExploreKey& catalogKey, const VXQtPath& path) {
    // The preset store is the only place a preset browser shows: the key
    // and path of a catalog place are kept by the model's other users.
    Q_UNUSED(catalogKey);
    Q_UNUSED(path);
    if (mAdapter) disconnect(mAdapter, nullptr, this, nullptr);
    mAdapter = adapter;
    mCategoryKind = categoryKind;
    if (mAdapter) connect(mAdapter, &VXNDModelAdapter::storeChanged, this, [this] { refresh(); });
    showCategory(VXExploreKey(), false);
}

void TessolPresetBrowser::setThumbnailView() {
    mViewMode = kThumbnailView;
    updateViews();
}

void TessolPresetBrowser::setListView() {
    mViewMode = kListView;
    updateViews();
}

// Only records the ability and redraws; mViewMode is not rewritten, so the chosen mode outlives a
// spell without thumbnails.
void TessolPresetBrowser::setThumbnailsSupported(bool supported) {
    mThumbnailsSupported = supported;
    updateViews();
}

// Opens a category from a stored key and reports whether that worked. A wrong kind, an invalid key
// or a category the adapter can't list returns false and leaves the current place untouched.
bool TessolPresetBrowser::enterPresetCategory(int32_t kind, const VXExploreKey& key) {
    if (!mAdapter || kind != mCategoryKind) return false;
    // The key as the settings keep it names the category by its identifier.
    const VXExploreKey category = VXNDModelAdapter::categoryKey(key.value());
    // These rows are a probe and are thrown away. rowsOf() returns non-zero on failure, and
    // without the probe showCategory() would quietly fall back to the top level instead of
    // reporting false.
    QList<VXNDModelAdapter::Row> rows;
    if (!category.isValid() || mAdapter->rowsOf(category, &rows)) return false;
    showCategory(category, true);
    return true;
}

QString TessolPresetBrowser::currentCategoryPath() const {
    return mAdapter ? mAdapter->categoryPath(mCategory) : QString();
}

void TessolPresetBrowser::showTopLevel() {
    showCategory(VXExploreKey(), true);
}

// Reads the current category again and keeps the selection where it can. The selected key has to
// be taken first, because showCategory() rebuilds the list and drops its selection. If that key is
// gone, selectKey() finds no row and changes nothing. A cleared browser stays cleared, even when
// the store changes.
void TessolPresetBrowser::refresh() {
    if (mCleared) return;
    const VXExploreKey selected = selectedKey();
    showCategory(mCategory, false);
    if (selected.isValid()) selectKey(selected);
}

// Empties the browser but keeps mCategory, so that a caller can return to the same place later.
// Any showCategory() call ends the cleared state.
void TessolPresetBrowser::clear() {
    mCleared = true;
    mRows.clear();
    updateViews();
}

// Goes one level up and returns false at the top level. A category that is listed under nothing
// gives an invalid key, which showCategory() takes as the top level.
bool TessolPresetBrowser::goUp() {
    if (!mCategory.isValid() || !mAdapter) return false;
    showCategory(mAdapter->listedUnder(mCategory), true);
    return true;
}

// Every change of place runs through here. An invalid key means the top level. With announce false
// the signal still goes out if the place really changed: when a refresh finds that the open
// category has disappeared, shown becomes invalid, differs from mCategory, and categoryChanged
// reports the top level.
void TessolPresetBrowser::showCategory(const VXExploreKey& category, bool announce) {
    mCleared = false;
    VXExploreKey shown = category;
    mRows.clear();
    if (mAdapter && mAdapter->rowsOf(shown, &mRows) && shown.isValid()) {
        // The category went away (or the filter now leaves it out): the
        // top level instead.
        shown = VXExploreKey();
        mAdapter->rowsOf(shown, &mRows);
    }
    const bool changed = shown != mCategory;
    // The new category is stored before updateViews(), which reads it for the title, the back
    // button and the controller's container.
    mCategory = shown;
    updateViews();
    if (announce || changed) emit categoryChanged(mCategory);
}

// Items are added in the order of mRows, so list row i belongs to mRows[i]; selectKey() relies on
// that.
void TessolPresetBrowser::fillList() {
    mList->clear();
    QFileIconProvider icons;
    for (const VXNDModelAdapter::Row& row : mRows) {
        auto* item = new QListWidgetItem(row.name, mList);
        item->setData(kKeyRole, row.key.toVariant());
        item->setIcon(row.category ? icons.icon(QFileIconProvider::Folder)
                                   : icons.icon(QFileIconProvider::File));
    }
}

void TessolPresetBrowser::setMessage(const QString& text) {
    mMessage->setText(text);
    mMessage->setVisible(!text.isEmpty());
}

QString TessolPresetBrowser::message() const {
    return mMessage->text();
}

// A negative percent hides the control and leaves its last value alone. Other values are clamped,
// so 130 is shown as 100. No masterOpacityChanged results, and the next move of the slider starts
// from the value set here.
void TessolPresetBrowser::setMasterOpacity(int percent) {
    if (percent < 0) {
        mOpacity->hide();
        return;
    }
    mOpacityShown = std::clamp(percent, 0, 100);
    mOpacity->setValueAndBlockSignals(mOpacityShown);
    mOpacity->show();
}

int TessolPresetBrowser::masterOpacity() const {
    // isHidden() tells whether the slider itself was hidden. isVisible() would also be false while
    // the surrounding window isn't shown, and would then wrongly give -1.
    return mOpacity->isHidden() ? -1 : mOpacity->value();
}

// Brings all widgets in line with mRows, mCategory, mViewMode and mCleared. It has to run after
// any change to these, and it emits no selection change from the list while doing so.
void TessolPresetBrowser::updateViews() {
    const bool thumbs = showsThumbnails();
    mThumbsButton->setEnabled(mThumbnailsSupported);
    mThumbsButton->setChecked(thumbs);
    mListButton->setChecked(!thumbs);
    mUp->setEnabled(mCategory.isValid() && !mCleared);
    mTitle->setText(mCleared ? QString() : (mCategory.isValid() ? currentCategoryPath() : tr("Presets")));
    // Clearing and refilling the list would otherwise emit itemSelectionChanged in the middle of
    // the rebuild, while the grid still has its old keys.
    const QSignalBlocker block(mList);
    fillList();
    if (mController) {
        // In list mode the controller receives an empty key list, so the hidden grid holds no
        // items.
        QList<VXExploreKey> keys;
        if (thumbs)
            for (const VXNDModelAdapter::Row& row : mRows)
                keys.append(row.key);
        mController->setCurrentContainer(mCategory);
        mController->setKeys(keys);
    }
    // An adapter with no rows, a cleared browser and no adapter at all share the empty page.
    // Thumbnail mode without a controller falls back to the list, since nothing would fill the
    // grid.
    if (!mAdapter || mRows.isEmpty())
        mStack->setCurrentWidget(mEmpty);
    else
        mStack->setCurrentWidget(thumbs && mController ? static_cast<QWidget*>(mGraphicsView) : mList);
}

VXExploreKey TessolPresetBrowser::keyOfItem(const QListWidgetItem* item) const {
    return item ? VXExploreKey::fromVariant(item->data(kKeyRole)) : VXExploreKey();
}

// The selection comes from whichever view is in use; an invalid key means none. In a cleared
// browser it is always invalid.
VXExploreKey TessolPresetBrowser::selectedKey() const {
    if (mCleared) return {};
    if (showsThumbnails() && mController) return mController->mostSelectedKey();
    const QList<QListWidgetItem*> selected = mList->selectedItems();
    return selected.isEmpty() ? VXExploreKey() : keyOfItem(selected.first());
}

// Returns an empty string when a category is selected, so callers can use emptiness as the test
// for "no preset".
QString TessolPresetBrowser::selectedPresetId() const {
    const VXExploreKey key = selectedKey();
    return VXNDModelAdapter::isPresetKey(key) ? key.value() : QString();
}

// Searches only the rows on show, so a key in another category returns false and the selection
// stays as it was.
bool TessolPresetBrowser::selectKey(const VXExploreKey& key) {
    for (int i = 0; i < mRows.size(); ++i) {
        if (mRows[i].key != key) continue;
        if (mController && showsThumbnails()) {
            mController->clearSelectedBrowseItems(false);
            mController->selectBrowseItem(key, true, 1);
        }
        // The list follows in thumbnail mode too, so its current row matches when the user
        // switches views within the same rows.
        mList->setCurrentRow(i);
        // Sent explicitly because setCurrentRow() stays silent if that row was already current.
        emit selectionChanged();
        return true;
    }
    return false;
}

// Opens a category or reports a preset, and returns whether the key was either. When single clicks
// apply, the double click that follows on the same preset is handled without a second signal. With
// a double click interval of 500 ms, one arriving 200 ms after the click is swallowed, while an
// activation 600 ms after it applies the preset again.
bool TessolPresetBrowser::activateKey(const VXExploreKey& key) {
    if (VXNDModelAdapter::isCategoryKey(key)) {
        showCategory(key, true);
        return true;
    }
    if (VXNDModelAdapter::isPresetKey(key)) {
        // The double click's first click applied it already: once is one
        // step.
        if (mAppliesOnClick && key == mClickApplied && mClickAppliedAt.isValid() &&
            mClickAppliedAt.elapsed() <= QApplication::doubleClickInterval())
            return true;
        emit presetActivated(key.value());
        return true;
    }
    return false;
}

void TessolPresetBrowser::clickedKey(const VXExploreKey& key) {
    if (!mAppliesOnClick || !VXNDModelAdapter::isPresetKey(key)) return;
    // Key and time are noted before the signal goes out, so they are already in place if a handler
    // runs an event loop and the double click arrives there.
    mClickApplied = key;
    mClickAppliedAt.start();
    emit presetActivated(key.value());
}

// The browser shows this widget but does not keep it. Adding it to the layout makes the browser
// its Qt parent, so a replaced widget is handed back hidden and with no parent; otherwise it would
// be destroyed together with the browser. Null empties the slot.
void TessolPresetBrowser::setModuleWidget(QWidget* widget) {
    if (mModuleWidget == widget) return;
    if (mModuleWidget) {
        mModuleSlot->removeWidget(mModuleWidget);
        mModuleWidget->hide();
        mModuleWidget->setParent(nullptr);
    }
    mModuleWidget = widget;
    if (widget) {
        mModuleSlot->addWidget(widget);
        widget->show();
    }
}

TessolFilterBrowser::TessolFilterBrowser(QWidget* parent) : TessolPresetBrowser(parent) {
    setEmptyText(tr("No filters"));
    setAppliesOnClick(true);
    mRestTimer = new QTimer(this);
    mRestTimer->setObjectName(QStringLiteral("stylePreviewRestTimer"));
    // Single shot: one rest of the pointer leads to at most one request, and the next mouse move
    // has to start the timer again.
    mRestTimer->setSingleShot(true);
    mRestTimer->setInterval(kStylePreviewDelayMs);
    connect(mRestTimer, &QTimer::timeout, this, &TessolFilterBrowser::onRestTimeout);
    // Mouse events of a scroll area go to its viewport, so the filter sits there and not on the
    // views. Tracking is needed because Qt otherwise sends moves only while a button is down.
    for (QWidget* viewport : {graphicsView()->viewport(), listWidget()->viewport()}) {
        viewport->setMouseTracking(true);
        viewport->installEventFilter(this);
    }
}

void TessolFilterBrowser::setFilterStylePreviewEnabled(bool enabled) {
    mPreview = enabled;
    if (!enabled) closeStylePreviewIfShown();
}

// The route for a change that has to be announced: setFilterStylePreviewEnabled() alone emits no
// setting change, and an unchanged value does nothing here.
void TessolFilterBrowser::toggleFilterStylePreview(bool enabled) {
    if (mPreview == enabled) return;
    setFilterStylePreviewEnabled(enabled);
    emit filterStylePreviewSettingChanged(enabled);
}

// Finds the name of the top-level category a key belongs to. For a preset listed under B, with B
// listed under A and A at the top, the walk goes from B to A and returns A's name. A preset listed
// under no category gives an empty string.
QString TessolFilterBrowser::filterNameOf(const VXExploreKey& key) const {
    VXNDModelAdapter* model = adapter();
    if (!model || !key.isValid()) return {};
    // Up to the top-level category (a chain of listed keys; bounded in
    // case of a cycle).
    VXExploreKey top = VXNDModelAdapter::isCategoryKey(key) ? key : model->listedUnder(key);
    for (int depth = 0; top.isValid() && depth < 64; ++depth) {
        const VXExploreKey up = model->listedUnder(top);
        if (!up.isValid()) break;
        top = up;
    }
    return top.isValid() ? model->nameOf(top) : QString();
}

// Returns false without a signal if previews are off or no filter name is found. mPreviewed
// records the key whose card is open; an invalid key there means that no card is open.
bool TessolFilterBrowser::requestStylePreview(const VXExploreKey& key) {
    if (!mPreview) return false;
    const QString name = filterNameOf(key);
    if (name.isEmpty()) return false;
    TessolFilterStylePreview::Options options;
    options.filterName = name;
    mPreviewed = key;
    emit showStylePreview(options);
    return true;
}

void TessolFilterBrowser::closeStylePreviewIfShown() {
    // The timer is stopped before the early return, so a card that is still waiting can't open
    // after the close.
    mRestTimer->stop();
    if (!mPreviewed.isValid()) return;
    mPreviewed = VXExploreKey();
    emit closeStylePreview();
}

// Takes a position in viewport coordinates. Empty space, a grid without a controller and any other
// object give an invalid key.
VXExploreKey TessolFilterBrowser::keyAt(QObject* viewport, const QPoint& pos) const {
    if (viewport == listWidget()->viewport()) {
        QListWidgetItem* item = listWidget()->itemAt(pos);
        return item ? keyOfItem(item) : VXExploreKey();
    }
    if (viewport == graphicsView()->viewport() && controller())
        if (BrowserItem* item = controller()->getItemAtPosition(pos)) return item->key();
    return {};
}

void TessolFilterBrowser::onRestTimeout() {
    if (!mRestViewport) return;
    // The key is looked up now and not when the timer started, since the rows under the pointer
    // may have been replaced during the wait.
    const VXExploreKey key = keyAt(mRestViewport.data(), mRestPos);
    if (key.isValid() && !(key == mPreviewed)) requestStylePreview(key);
}

// Watches the two viewports without consuming their events; everything is passed on to the base
// filter, so selection and scrolling work as usual.
bool TessolFilterBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == graphicsView()->viewport() || watched == listWidget()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            if (!mPreview) break;
            const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
            // Another row: its card waits for the pointer to rest again.
            if (mPreviewed.isValid() && !(keyAt(watched, pos) == mPreviewed)) closeStylePreviewIfShown();
            mRestViewport = watched;
            mRestPos = pos;
            // Each move restarts the wait, so the timer fires only after the pointer has been
            // still for the whole delay. While a card is open for the item under the pointer,
            // moves on that item don't start it.
            if (!mPreviewed.isValid()) mRestTimer->start();
            break;
        }
        // Leaving, hiding, pressing or scrolling ends the rest: an open card closes and a pending
        // one is dropped.
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            closeStylePreviewIfShown();
            break;
        default:
            break;
        }
    }
    return TessolPresetBrowser::eventFilter(watched, event);
}

#include "vx/widgets/browser/moc_TessolPresetBrowser.cpp"
