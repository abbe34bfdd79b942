/*
 * Shows one layer as a header-only pane and passes the user's edits to the layer controller.
 * Setting up or rebinding first binds the base pane to the layer's own bundle, then makes the
 * options area once, then takes a reference on the layer and shows its state. An edit runs through
 * the controller's checks to a layer command, after which updateFromBundle reads the layer again,
 * so a refused edit disappears from the header. Previews skip that re-reading. Unbinding drops the
 * layer reference and clears the thumbnails, while the pane itself lives on until its own
 * references go.
 */
#include "vxcorestackpanelayer.h"

#include <QEvent>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <cmath>

#include "vx/core/VXLog.h"
#include <QSignalBlocker>

#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanelayerctrlr.h"
#include "vxcorestackpanestack.h"

namespace {
// The header's layer thumbnail (and the mask's beside it).
constexpr QSize kThumbnailSize(44, 32);
// How a hidden layer's thumbnails show.
constexpr qreal kHiddenOpacity = 0.35;

// The label drawn at `opacity` (1: as it is).
void setLabelOpacity(QLabel* label, qreal opacity) {
    // The header may not have been built yet, so a missing label is accepted. Full opacity removes
    // the effect altogether, which is why thumbnailOpacity() reads a label without an effect as
    // 1.0.
    if (!label) return;
    if (opacity >= 1.0) {
        label->setGraphicsEffect(nullptr);
        return;
    }
    // An effect already on the label is reused, so repeated updates of a hidden layer only set its
    // opacity again.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(label);
        label->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// A double click on the header's thumbnail of a colour-fill layer edits its
// colour.
class ThumbnailClicks : public QObject {
public:
    // The pane is the filter's parent and so outlives it, which allows a plain pointer. The
    // controller has its own lifetime and is held by a QPointer that turns null when it goes.
    ThumbnailClicks(VXCoreStackPaneLayer* pane, VXCoreStackPaneLayerCtrlr* ctrlr)
        : QObject(pane), mPane(pane), mCtrlr(ctrlr) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Anything but a double click on a bound colour-fill layer takes the default path, so
        // ordinary clicks still reach the header.
        if (event->type() != QEvent::MouseButtonDblClick || !mCtrlr || !mPane->layer() ||
            !mPane->layer()->isColorFillLayer())
            return QObject::eventFilter(watched, event);
        mCtrlr->editColorFillOf(mPane->layer());
        return true;
    }

private:
    VXCoreStackPaneLayer* mPane;
    QPointer<VXCoreStackPaneLayerCtrlr> mCtrlr;
};
} // namespace

VXCoreStackPaneLayer::VXCoreStackPaneLayer(QWidget* parent) : VXCoreStackPane(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreStackPaneLayer"));
    resize(253, 149);
    setProperty("headerNameEditable", true);
    mForm = new QFormLayout(this);
    mForm->setObjectName(QStringLiteral("formLayout"));
    mForm->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    mForm->setHorizontalSpacing(2);
    mForm->setVerticalSpacing(1);
    mForm->setContentsMargins(10, 9, 10, 12);
    setWindowTitle(tr("Layer"));
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &VXCoreStackPaneLayer::onExpandedChanged);
    // The switch and the name are the layer's, never its bundle's (the
    // base pane's own connections go).
    disconnect(this, &TessolPaneControlsWidget::onOffChanged, this, nullptr);
    disconnect(this, &TessolPaneControlsWidget::headerNameChanged, this, nullptr);
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &VXCoreStackPaneLayer::onVisibilitySwitched);
    connect(this, &TessolPaneControlsWidget::headerNameChanged, this, &VXCoreStackPaneLayer::onRenamed);
}

VXCoreStackPaneLayer::~VXCoreStackPaneLayer() {
    // Cut first, so that a signal sent while the base classes are torn down can't reach a slot of
    // this part, which is gone by then.
    disconnect(this, &TessolPaneControlsWidget::expandedChanged, this,
               &VXCoreStackPaneLayer::onExpandedChanged);
    setLayer(nullptr);
}

void VXCoreStackPaneLayer::setLayer(VXCoreStackLayer* layer) {
    // Setting the same layer again leaves the count alone. For another layer the pane takes one
    // reference and drops the one it held, and null only drops.
    if (layer == mLayer) return;
    if (layer) layer->AddRef();
    if (mLayer) mLayer->Release();
    mLayer = layer;
}

VXCoreStackPaneBindInfo VXCoreStackPaneLayer::layerBindInfo(VXCoreStackLayer* layer,
                                                            const VXCoreStackPaneBindInfo& info) const {
    // The undo stack and host come from the caller's info unchanged; only what belongs to the
    // layer is replaced. A layer without its own bundle gives a null bundle, and the options area
    // then waits for a later rebind.
    VXCoreStackPaneBindInfo bind = info;
    bind.bundle = layer ? layer->layerBundle() : nullptr;
    bind.stackCtrlr = layer ? layer->imageStackCtrlr() : nullptr;
    bind.moveable = true;
    return bind;
}

VXResult VXCoreStackPaneLayer::bindOptionsArea() {
    // Made once, when the pane first has the layer's bundle (the base made
    // the area already when it came with the set-up).
    if (!bundle() || !VXCoreStackPaneBlendingItem(bundle()) || mOptionsBound) return kVXNoErr;
    buildMaskingAndBlendingOptions();
    // The table is an empty JSON array, because the layer pane has no controls of its own to bind.
    // The flag below is set only after this succeeds, so a failed attempt is tried again at the
    // next rebind.
    if (VXResult err = parseBindingJson(bundle(), QByteArrayLiteral("\n[\n\t]\n")))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    mOptionsBound = true;
    return kVXNoErr;
}

VXResult VXCoreStackPaneLayer::setupLayer(VXCoreStackPaneLayerCtrlr* ctrlr, VXCoreStackLayer* layer,
                                          const VXCoreStackPaneBindInfo& info) {
    if (!ctrlr || !layer) return VX_LOG_EVENT(kVXErrInternal);
    // Set before anything else, because the header widgets built later hand this pointer to the
    // thumbnail's event filter.
    mCtrlr = ctrlr;
    if (VXResult err = VXCoreStackPane::setup(layerBindInfo(layer, info)))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = bindOptionsArea()) return err;
    // The layer is taken only once binding has succeeded. Until then mLayer is null and
    // updateFromBundle stops after the base's part.
    setLayer(layer);
    setOnOffVisible(true);
    setOnOffToolTip(tr("Show or hide the layer"));
    setHeaderNameEditable(true);
    return updateFromBundle();
}

VXResult VXCoreStackPaneLayer::rebindLayer(VXCoreStackLayer* layer, const VXCoreStackPaneBindInfo& info) {
    // Null is a valid request here, unlike in setupLayer, and leaves the pane ready to be bound
    // again.
    if (!layer) {
        unbindLayer();
        return kVXNoErr;
    }
    if (VXResult err = VXCoreStackPane::rebind(layerBindInfo(layer, info)))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = bindOptionsArea()) return err;
    setLayer(layer);
    return updateFromBundle();
}

void VXCoreStackPaneLayer::unbindLayer() {
    // Forgetting the held opacity keeps a late label release from applying this layer's value to
    // the next layer bound to the pane.
    mHeldOpacity = -1.0f;
    setLayer(nullptr);
    VXCoreStackPane::unbind();
    setPreviewPixmap(QPixmap());
    if (mMaskThumbnail) mMaskThumbnail->hide();
}

VXResult VXCoreStackPaneLayer::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle())
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // An unbound pane still gets the base's update but keeps its header as it is.
    if (!mLayer) return kVXNoErr;
    setHeaderName(mLayer->name().isEmpty() ? tr("Layer") : mLayer->name());
    // Signals are blocked because this only shows the state. An onOffChanged from here would run
    // onVisibilitySwitched, which sends a command and calls back into this method.
    setOnOffCheckedAndBlockSignals(mLayer->enabled());
    setEnabled(true);
    if (TessolBlendModeComboBox* combo = optionsWidget() ? optionsWidget()->blendModeComboBox() : nullptr) {
        // The combo's change signal is connected to setBlendMode, so without the blocker showing
        // the mode could be taken for a choice by the user.
        const QSignalBlocker blocker(combo);
        combo->setBlendMode(mLayer->blendMode());
    }
    // A hidden layer's pane dims its thumbnails; its name stays as it is,
    // readable, beside the switch that shows the layer again.
    const qreal opacity = mLayer->enabled() ? 1.0 : kHiddenOpacity;
    setLabelOpacity(headerThumbnail(), opacity);
    setLabelOpacity(mMaskThumbnail, opacity);
    // Both conditions are needed: the layer may have lost its mask while the old picture is still
    // in the label, or have a mask that no picture has been rendered for yet.
    if (mMaskThumbnail)
        mMaskThumbnail->setVisible(mLayer->layerMask() != nullptr &&
                                   !mMaskThumbnail->pixmap(Qt::ReturnByValue).isNull());
    return kVXNoErr;
}

int VXCoreStackPaneLayer::blendMode() const {
    return mLayer ? mLayer->blendMode() : 0;
}

void VXCoreStackPaneLayer::setBlendMode(int mode) {
    if (!mCtrlr || !mLayer) return;
    if (VXResult err = mCtrlr->setLayerBlendMode(mLayer, mode); err && err != kVXErrCancelled)
        VX_LOG_EVENT(err);
    // Runs after a failure too, so the list returns to the mode the layer really has.
    updateFromBundle();
}

void VXCoreStackPaneLayer::previewBlendMode(int mode) {
    if (mCtrlr && mLayer) mCtrlr->previewLayerBlendMode(mLayer, mode);
}

void VXCoreStackPaneLayer::setOpacityValue(int value) {
    if (!mCtrlr || !mLayer) return;
    if (VXResult err = mCtrlr->setLayerOpacity(mLayer, value, true); err && err != kVXErrCancelled)
        VX_LOG_EVENT(err);
    updateFromBundle();
}

void VXCoreStackPaneLayer::previewOpacityValue(int value) {
    if (mCtrlr && mLayer) mCtrlr->setLayerOpacity(mLayer, value, false);
}

void VXCoreStackPaneLayer::showFullOpacity() {
    // A second call during a hold is ignored; it would otherwise record the previewed 1.0 as the
    // opacity to go back to.
    if (!mCtrlr || !mLayer || showsFullOpacity()) return;
    const float opacity = mLayer->opacity();
    // For a layer at 0.4 this previews 1.0 and keeps 0.4 for the release. The value is kept only
    // when the preview worked, and since 0.0 is a real opacity, "not held" is marked by -1.
    if (mCtrlr->previewLayerOpacity(mLayer, 1.0f) == kVXNoErr) mHeldOpacity = opacity;
}

void VXCoreStackPaneLayer::onLabelHoldReleased() {
    // Holds on other labels belong to the base pane.
    if (!showsFullOpacity()) return VXCoreStackPane::onLabelHoldReleased();
    const float opacity = mHeldOpacity;
    // The hold is ended before the preview call, so anything that asks showsFullOpacity() during
    // that call sees it as over.
    mHeldOpacity = -1.0f;
    if (mCtrlr && mLayer) mCtrlr->previewLayerOpacity(mLayer, opacity);
}

void VXCoreStackPaneLayer::updateLayerThumbnail() {
    QPixmap layerPixmap, maskPixmap;
    if (mCtrlr && mLayer && mCtrlr->thumbnailRenderer()) {
        const qreal ratio = devicePixelRatioF();
        const QSize label = headerThumbnailSize().isEmpty() ? kThumbnailSize : headerThumbnailSize();
        // The renderer is asked for device pixels. At a ratio of 1.5 a 44 x 32 label needs 66 x
        // 48, and setting the ratio on the result makes it draw at 44 x 32 again.
        const QSize size(int(std::lround(label.width() * ratio)), int(std::lround(label.height() * ratio)));
        mCtrlr->thumbnailRenderer()(mLayer, size, &layerPixmap, &maskPixmap);
        layerPixmap.setDevicePixelRatio(ratio);
        maskPixmap.setDevicePixelRatio(ratio);
    }
    // Without a controller, layer or renderer both pixmaps are still null here, which clears the
    // old pictures and hides the mask label.
    setPreviewPixmap(layerPixmap);
    if (mMaskThumbnail) {
        mMaskThumbnail->setPixmap(maskPixmap);
        mMaskThumbnail->setVisible(!maskPixmap.isNull());
        if (mLayer)
            mMaskThumbnail->setToolTip(mLayer->layerMaskEnabled() ? tr("Layer mask")
                                                                  : tr("Layer mask (off)"));
    }
}

qreal VXCoreStackPaneLayer::thumbnailOpacity() const {
    QLabel* label = headerThumbnail();
    auto* effect = label ? qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

QWidget* VXCoreStackPaneLayer::createMaskHeaderWidget() {
    QWidget* widget = VXCoreStackPane::createMaskHeaderWidget();
    if (!widget) return nullptr;
    if (QLabel* thumbnail = headerThumbnail()) {
        thumbnail->setFixedSize(kThumbnailSize);
        thumbnail->setAlignment(Qt::AlignCenter);
        // The filter copies mCtrlr now, so the pane must have been through setupLayer before its
        // header is built. The pane owns the filter.
        thumbnail->installEventFilter(new ThumbnailClicks(this, mCtrlr));
    }
    auto* mask = new QLabel(widget);
    mask->setObjectName(QStringLiteral("layerMask"));
    mask->setFixedSize(kThumbnailSize);
    mask->setAlignment(Qt::AlignCenter);
    // Stays hidden until a mask picture exists, so layers without a mask show no empty box.
    mask->hide();
    widget->layout()->addWidget(mask);
    mMaskThumbnail = mask;
    // The picture comes first, because updateFromBundle looks at the mask label's pixmap to decide
    // whether it is shown.
    updateLayerThumbnail();
    updateFromBundle();
    return widget;
}

QWidget* VXCoreStackPaneLayer::createBlendHeaderWidget() {
    // Built as every pane's, then hidden (the wrapper that shows it hides
    // it again): the strip's blending button opens a layer's blending, the
    // strip's delete button deletes it.
    QWidget* widget = VXCoreStackPane::createBlendHeaderWidget();
    if (widget) widget->hide();
    return widget;
}

void VXCoreStackPaneLayer::buildMaskingAndBlendingOptions() {
    // Remembers whether the options widget was there before the base ran. The connections below
    // are made only for a new one; made twice, each chosen mode would call setBlendMode twice.
    const bool made = optionsWidget() != nullptr;
    VXCoreStackPane::buildMaskingAndBlendingOptions();
    VXCoreStackOptionsWidget* w = optionsWidget();
    if (made || !w) return;
    // The panel's options widget edits the layer's opacity.
    if (bundle() && bundle()->classID() == QLatin1String(PCModel::kBundleLayer))
        w->setOpacityRowVisible(false);
    // The list is the layer's own blend mode: a highlighted mode shows, a
    // chosen one is one step.
    if (TessolBlendModeComboBox* combo = w->blendModeComboBox()) {
        connect(combo, &TessolBlendModeComboBox::blendModeChanging, this,
                &VXCoreStackPaneLayer::previewBlendMode);
        connect(combo, &TessolBlendModeComboBox::blendModeChanged, this, &VXCoreStackPaneLayer::setBlendMode);
    }
}

void VXCoreStackPaneLayer::showBlendingOptions() {
    // Works by clicking the header button, even a hidden one, so the area opens and closes by the
    // same path as a user's click.
    if (supportsBlending() && blendButton()) blendButton()->click();
}

// Deliberately empty: it keeps the base from replacing the layer's picture.
void VXCoreStackPaneLayer::updateHeaderThumbnail() {}

QSize VXCoreStackPaneLayer::minimumSizeHint() const {
    QSize hint = VXCoreStackPane::minimumSizeHint();
    const bool open =
        (maskButton() && maskButton()->isChecked()) || (blendButton() && blendButton()->isChecked());
    // With neither options area open the pane asks for no height and only the header remains. The
    // width stays the base's.
    if (!open) hint.setHeight(0);
    return hint;
}

QSize VXCoreStackPaneLayer::sizeHint() const {
    return minimumSizeHint();
}

void VXCoreStackPaneLayer::onDeleteClicked() {
    if (mCtrlr && mLayer) mCtrlr->deleteLayer(mLayer);
}

void VXCoreStackPaneLayer::onExpandedChanged(bool expanded) {
    if (expanded) return;
    // Collapsing the pane also closes its open options area, so the buttons agree with what is
    // shown and minimumSizeHint() goes back to no height.
    for (TessolToolButton* button : {maskButton(), blendButton()})
        if (button && button->isChecked()) button->setChecked(false);
}

void VXCoreStackPaneLayer::onVisibilitySwitched(bool on) {
    if (!mCtrlr || !mLayer) return;
    if (VXResult err = mCtrlr->setLayerVisible(mLayer, on); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // Puts the switch back to the layer's real state when the command was refused or cancelled.
    updateFromBundle();
}

void VXCoreStackPaneLayer::onRenamed(const QString& name) {
    if (!mCtrlr || !mLayer) return;
    if (VXResult err = mCtrlr->renameLayer(mLayer, name); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // A name of spaces only is dropped by the controller without an error; this then restores the
    // layer's name in the header.
    updateFromBundle();
}

#include "moc_vxcorestackpanelayer.cpp"
