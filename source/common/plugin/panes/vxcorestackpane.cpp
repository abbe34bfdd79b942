// The pane base: construction, set-up and rebinding, refresh from the
// bundle, header accessories, thumbnails and stepped slider values.

#include "vxcorestackpane.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <typeinfo>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanestack.h"
#include "vxmodulectrlr.h"

VXCoreStackPane::VXCoreStackPane(QWidget* parent) : TessolPaneControlsWidget(parent) {
    // The leading dot makes the selector match plain QWidget objects but not subclasses, so the
    // colour does not override the look of the buttons and sliders inside.
    setStyleSheet(QStringLiteral(".QWidget { background-color: %1; }")
                      .arg(VXTheme::toString(VXTheme::PANE_BACKGROUND_COLOR)));
    makeHeaderButtons();
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &VXCoreStackPane::onOffChangedSlot);
    connect(this, &TessolPaneControlsWidget::headerNameChanged, this, &VXCoreStackPane::onHeaderNameChanged);
}

// Makes whichever of the two buttons is missing, so it can be called repeatedly.
// createBlendHeaderWidget puts the buttons into a header's layout, which reparents them; deleting
// that header destroys them too, and the next header needs new ones.
void VXCoreStackPane::makeHeaderButtons() {
    if (!mRemoveButton) {
        mRemoveButton = new TessolDeleteToolButton(this);
        mRemoveButton->setObjectName(QStringLiteral("removeButton"));
        mRemoveButton->setIconSize(QSize(11, 11));
        mRemoveButton->setMaximumSize(16, 16);
        mRemoveButton->setToolTip(tr("Remove"));
        mRemoveButton->setCheckable(false);
        mRemoveButton->hide();
        connect(mRemoveButton.data(), &QToolButton::clicked, this, &VXCoreStackPane::onDeleteClicked);
    }
    if (!mResetButton) {
        // Connected when the right header is built.
        mResetButton = new TessolResetToolButton(nullptr);
        mResetButton->setObjectName(QStringLiteral("resetButton"));
        // A new button has no connection yet, so the flag is cleared with it; a stale true would
        // leave the new button without its click handler.
        mResetConnected = false;
    }
}

VXCoreStackPane::~VXCoreStackPane() {
    delete mPendingChange;
    delete mPendingMaskChange;
    delete mLabelHoldCommand;
    delete mPendingRangeChange;
    delete mOptionsWidget;
    mOptionsWidget = nullptr;
    releaseAssetCollections();
    for (VXCoreStackPaneItemDesc* desc : mItems)
        delete desc;
    mItems.clear();
    releaseStyleService();
    // The header accessories are the pane's even while no wrapper shows them.
    if (mResetButton && !mResetButton->parent()) delete mResetButton.data();
    // Comes last, so the pane still holds its bundle reference while the commands, the options
    // widget and the items are deleted.
    setBundle(nullptr);
}

// Makes the pane hold one counted reference to the bundle, or none for null, and looks up the
// matching group. With null, mBundleClassID and mFixed keep the values of the last bundle.
void VXCoreStackPane::setBundle(VXCoreStackBundle* bundle) {
    // AddRef must come before Release in case the same bundle is set again: a count of 1 goes to 2
    // and back to 1, whereas the other order would reach 0 and could destroy the bundle while it
    // is still needed.
    if (bundle) bundle->AddRef();
    if (mBundle) mBundle->Release();
    mBundle = bundle;
    mGroup = bundle ? VXCoreStackGroupFromBundle(bundle) : nullptr;
    if (bundle) {
        mBundleClassID = bundle->classID();
        mFixed = bundle->isFixed();
    }
}

// The bundle is set first because the later steps read mBundle. A cancelled step is returned
// without logging, since it is not a failure to report; other errors are logged on the way out.
VXResult VXCoreStackPane::setup(const VXCoreStackPaneBindInfo& info) {
    setBundle(info.bundle);
    mUndoStack = info.undoStack;
    mStackCtrlr = info.stackCtrlr;
    mMarkAllDirty = info.markAllDirty;
    mSortOrder = info.sortOrder;
    mCategoryType = info.categoryType;
    mCategoryName = info.categoryName;
    mMoveable = info.moveable;
    mPluginID = info.pluginID;
    if (info.host) {
        mHost = info.host;
        mToolCtrlr = info.host->toolController();
        mEmitter = info.host->emitter();
        mAssetMgr = info.host->assetManager();
    }
    // Only a bundle that is fixed and cannot be disabled goes without the switch; a fixed one that
    // can be disabled still gets it.
    if (mBundle && (!mBundle->isFixed() || mBundle->canDisable())) {
        setOnOffVisible(true);
        setOnOffCheckedAndBlockSignals(mBundle->enabled());
    }
    if (!mCategoryType.isEmpty()) {
        if (VXResult err = ensureStyleCategory(mCategoryName, mCategoryType))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    bindStyleButtons();
    if (VXCoreStackPaneBlendingItem(mBundle)) {
        buildMaskingAndBlendingOptions();
        // A pane with controls of its own binds the options area along with
        // its table; the plain pane has nothing but the options area, so it
        // binds that here (else its sliders show zero, whatever the bundle
        // holds, and moving them changes nothing).
        if (typeid(*this) == typeid(VXCoreStackPane)) {
            // The type test above is exact, so for a subclass set-up ends without parsing or
            // refreshing here. The empty array stands for the plain pane having no controls of its
            // own.
            if (VXResult err = parseBindingJson(mBundle, QByteArrayLiteral("[]")))
                return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
            // Nothing else refreshes a newly made pane.
            return updateFromBundle();
        }
    }
    return kVXNoErr;
}

// Points an existing pane at another host or bundle. A null host or bundle leaves the present one
// in place, but the stack controller is replaced even by null.
VXResult VXCoreStackPane::rebind(const VXCoreStackPaneBindInfo& info) {
    mStackCtrlr = info.stackCtrlr;
    if (info.host) {
        // Collections go back to the manager they came from.
        if (info.host->assetManager() != mAssetMgr) releaseAssetCollections();
        // The asset manager is overwritten only after the comparison above, which needs the old
        // one to tell whether the collections must go back.
        mHost = info.host;
        mToolCtrlr = info.host->toolController();
        mEmitter = info.host->emitter();
        mAssetMgr = info.host->assetManager();
    }
    if (info.bundle) {
        setBundle(info.bundle);
        rebindItems(info.bundle);
    }
    return kVXNoErr;
}

// Brings the controls in line with the bundle: item values first, then header name, thumbnail,
// mask values and finally the enabled state, which also enables or disables the pane as a whole.
VXResult VXCoreStackPane::updateFromBundle() {
    for (VXCoreStackPaneItemDesc* desc : mItems) {
        showItemValue(desc);
        if (VXCoreStackPaneBlendingItem(mBundle) && mOptionsWidget) mOptionsWidget->refreshApplyTo(desc);
    }
    if (isHeaderNameEditable() && mBundle) setHeaderName(mBundle->displayName());
    updateHeaderThumbnail();
    if (mBundle && mBundle->maskGroup() && mOptionsWidget)
        mOptionsWidget->showMaskValues(VXCoreStackPaneMaskValues::read(mBundle->maskGroup()));
    if (mBundle) {
        setOnOffCheckedAndBlockSignals(mBundle->enabled());
        setEnabled(mBundle->enabled());
    }
    return kVXNoErr;
}

// Drops the bundle reference and the stack controller but leaves the items, the host and the
// options widget in place, so rebind can supply a new bundle later.
void VXCoreStackPane::unbind() {
    mLiveUpdateActive = false;
    setBundle(nullptr);
    mGroup = nullptr;
    mStackCtrlr = nullptr;
}

void VXCoreStackPane::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    if (mFirstShow) {
        // Cleared before the refresh, so the extra update is tried only once, even if it fails.
        mFirstShow = false;
        // A bundle that adjusts itself (automatic tone or colour) may have
        // solved its values since the set-up: the first look shows them.
        if (mBundle && mBundle->autoAdjust()) {
            if (VXResult err = updateFromBundle(); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        }
    }
    // Repeated at each show, because updateHeaderThumbnail leaves the options thumbnail uncleared
    // while that widget is hidden.
    if (mBundle) updateHeaderThumbnail();
}

// The host is told if there is one, and the stack controller only stands in for it, so this method
// notifies one of them, not both. With neither, it does nothing.
void VXCoreStackPane::notifyStackChanged(bool markAllDirty) {
    if (mHost)
        mHost->docChanged(markAllDirty);
    else if (mStackCtrlr)
        mStackCtrlr->stackChanged(markAllDirty);
}

void VXCoreStackPane::setSelected(bool selected) {
    if (mSelected == selected) return;
    mSelected = selected;
    updateHeaderThumbnail();
}

// The label exists only after createMaskHeaderWidget has made it for a pane that supports masking.
// Until then the result is a default QSize, for which isEmpty() is true.
QSize VXCoreStackPane::headerThumbnailSize() const {
    return mHeaderThumbnail ? mHeaderThumbnail->size() : QSize();
}

QSize VXCoreStackPane::optionsWidgetSize() const {
    return mOptionsWidget ? mOptionsWidget->thumbnailSize() : QSize();
}

void VXCoreStackPane::zoomPreviewToFit() {
    // The slot is looked up by name at run time, so the view's class need not be known here.
    // Renaming the slot would still compile, but the call would then fail with only a Qt warning.
    if (mHost && mHost->view()) QMetaObject::invokeMethod(mHost->view(), "zoomFitSlot");
}

QWidget* VXCoreStackPane::optionsBlendModeComboBox() const {
    return mOptionsWidget ? mOptionsWidget->blendModeComboBox() : nullptr;
}

QWidget* VXCoreStackPane::optionsOpacitySlider() const {
    return mOptionsWidget ? mOptionsWidget->opacitySlider() : nullptr;
}

// Returns null when the pane supports none of these controls. Otherwise the new widget has no
// parent, so the caller has to take it over.
QWidget* VXCoreStackPane::createBlendHeaderWidget() {
    if (!supportsBlending() && !supportsBlendMode() && !supportsOpacity() && !hasResetButton() &&
        !hasRemoveButton())
        return nullptr;
    makeHeaderButtons(); // a former header took them with it
    auto* widget = new QWidget();
    widget->setObjectName(QStringLiteral("blendHeaderWidget"));
    widget->setStyleSheet(QStringLiteral(".QWidget { background-color: %1; }")
                              .arg(VXTheme::toString(VXTheme::PANE_HEADER_BACKGROUND_COLOR)));
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (supportsBlending() && VXCoreStackPaneBlendingItem(mBundle)) {
        if (!mBlendButton) {
            mBlendButton = new TessolBlendToolButton(widget);
            mBlendButton->setObjectName(QStringLiteral("blendButton"));
            mBlendButton->setCheckable(true);
            connect(mBlendButton.data(), &QToolButton::clicked, this,
                    &VXCoreStackPane::onMaskingOrBlendingOptionsClicked);
        }
        layout->addWidget(mBlendButton);
    }
    if (hasResetButton()) {
        // The reset button can outlive one call and be used in the next; connecting it again would
        // run onResetClicked twice for one click.
        if (!mResetConnected) {
            connect(mResetButton.data(), &QToolButton::clicked, this, &VXCoreStackPane::onResetClicked);
            mResetConnected = true;
        }
        layout->addWidget(mResetButton);
    }
    // A fixed bundle always stays in its group: no dead remove button.
    if (hasRemoveButton() && !mFixed) {
        layout->addWidget(mRemoveButton);
        mRemoveButton->show();
    }
    return widget;
}

QWidget* VXCoreStackPane::createMaskHeaderWidget() {
    const bool blending = VXCoreStackPaneBlendingItem(mBundle) != nullptr;
    if (!supportsMasking() && !blending) return nullptr;
    auto* widget = new QWidget();
    widget->setObjectName(QStringLiteral("maskHeaderWidget"));
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (supportsMasking()) {
        mHeaderThumbnail = new QLabel(widget);
        mHeaderThumbnail->setObjectName(QStringLiteral("headerThumbnail"));
        mHeaderThumbnail->setFixedSize(32, 22);
        setPreviewPixmap(QPixmap());
        layout->addWidget(mHeaderThumbnail);
    }
    if (blending) {
        auto* mask = new TessolMaskToolButton(widget);
        mask->setObjectName(QStringLiteral("maskButton"));
        mask->setCheckable(true);
        // Stored before updateHeaderThumbnail is called below, because that method finds the
        // button through mMaskButton.
        mMaskButton = mask;
        connect(mask, &QToolButton::clicked, this, &VXCoreStackPane::onMaskingOrBlendingOptionsClicked);
        // The header's mask control offers the same Mask menu as the
        // options area's thumbnail, for this filter.
        mask->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(mask, &QWidget::customContextMenuRequested, this,
                [this, mask](const QPoint& pos) { onMaskingContextMenu(mask->mapToGlobal(pos)); });
        layout->addWidget(mask);
        updateHeaderThumbnail();
    }
    return widget;
}

void VXCoreStackPane::setPreviewPixmap(const QPixmap& pixmap) {
    if (!mHeaderThumbnail) return;
    mHeaderThumbnail->setPixmap(pixmap);
    mHeaderThumbnail->setVisible(!pixmap.isNull());
}

// Paints the mask state with one routine into two places, the options thumbnail and the header's
// mask button, each at its own size. Without a mask group the button's icon is reset instead.
void VXCoreStackPane::updateHeaderThumbnail() {
    VXCoreStackMaskGroup* mask = mBundle ? mBundle->maskGroup() : nullptr;
    if (mask) {
        // The mask's thumbnail: its density as a grey swatch inside a frame
        // that shows whether the pane is selected.
        const QSize size = optionsWidgetSize();
        if (!mStackCtrlr || size.isEmpty()) return;
        const VXCoreStackPaneMaskValues values = VXCoreStackPaneMaskValues::read(mask);
        const QColor border = mSelected ? VXTheme::ACCENT_COLOR : VXTheme::BORDER_COLOR;
        auto paint = [&](const QSize& s) {
            QPixmap pixmap(s);
            // Scales a density of 0 to 100 to a grey level: 40 gives 2.55 * 40 = 102, 0 gives
            // black and 100 white. The clamp keeps other values within the range QColor accepts.
            const int grey = std::clamp(int(std::lround(2.55 * values.density)), 0, 255);
            pixmap.fill(QColor(grey, grey, grey));
            QPainter painter(&pixmap);
            painter.setPen(border);
            // A one pixel outline covers one pixel more than the given width and height, hence the
            // minus one: at 30 by 20 the frame spans columns 0 to 29 and rows 0 to 19.
            painter.drawRect(0, 0, s.width() - 1, s.height() - 1);
            return pixmap;
        };
        if (mOptionsWidget) mOptionsWidget->setThumbnailPixmap(paint(size));
        if (auto* button = qobject_cast<TessolMaskToolButton*>(mMaskButton.data()))
            button->setMaskPixmap(paint(QSize(30, 20)));
        return;
    }
    if (auto* button = qobject_cast<TessolMaskToolButton*>(mMaskButton.data())) {
        button->resetIcon();
        if (mOptionsWidget && mOptionsWidget->isVisible()) mOptionsWidget->setThumbnailPixmap(QPixmap());
    }
}

// Allocates a command that the caller must take over. The group is looked up from the bundle if
// mGroup is null.
VXCoreStackCmdBundleChange* VXCoreStackPane::newChangeCommand() const {
    return new VXCoreStackCmdBundleChange(mStackCtrlr, mGroup ? mGroup : VXCoreStackGroupFromBundle(mBundle),
                                          mBundle);
}

void VXCoreStackPane::fillAssetComboBox(QComboBox* combo) {
    if (!combo || combo->count() > 1) return;
    combo->addItem(tr("None"), QString());
    // An entry shows the bare name while its data holds name plus suffix, so code that needs the
    // file name must read the data, not the text.
    for (const auto& [name, suffix] : VXCoreStackPaneLoadFilmFiles(VXCoreStackPaneFilmGrainPath()))
        combo->addItem(name, name + suffix);
}

// Works out the values and their decimals, then hands both to the slider. A null slider and one of
// another type both end in kVXErrNotFound, because qobject_cast returns null for either.
VXResult VXCoreStackPane::buildSteppedValues(QWidget* slider, float min, float max, double step) {
    auto* stepped = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(slider);
    if (!stepped) return VX_LOG_EVENT(kVXErrNotFound);
    // The widget library refuses steps that would divide by zero or never
    // end, and leaves the slider as it was.
    QList<double> values;
    int decimals = 0;
    if (VXResult err = VXWidgetsBuildSteppedValues(min, max, step, &values, &decimals))
        return VX_LOG_EVENT(err);
    return stepped->setSteppedValues(values, int(values.size()), decimals);
}

VXResult VXCoreStackPane::buildSteppedValuesFromBreakpoints(QWidget* slider, const QList<int>& breakpoints,
                                                            int steps) {
    auto* stepped = qobject_cast<TessolSteppedHSliderEditWidgetBase*>(slider);
    if (!stepped) return VX_LOG_EVENT(kVXErrNotFound);
    QList<int> values;
    if (VXResult err = VXWidgetsBuildSteppedValuesFromBreakpoints(breakpoints, steps, &values))
        return VX_LOG_EVENT(err);
    // Holds back the slider's signals while its values are replaced, so that filling it is not
    // taken for a user's change. The blocker lifts this when the method returns.
    const QSignalBlocker blocker(stepped);
    return stepped->setSteppedValues(values, 0);
}

#include "moc_vxcorestackpane.cpp"
