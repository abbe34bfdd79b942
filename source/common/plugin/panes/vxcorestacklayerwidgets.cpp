#include "vxcorestacklayerwidgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolControls.h"

namespace {
QString layerText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLayer", text);
}
} // namespace

VXCoreStackPaneLayerOptionsWidget::VXCoreStackPaneLayerOptionsWidget(QWidget* parent)
    : QWidget(parent), mOpacity(new TessolHSliderEditWidget(this)),
      mBlendMode(new TessolBlendModeComboBox(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(2);
    mOpacity->setObjectName(QStringLiteral("layerOpacitySlider"));
    mOpacity->setLabelText(layerText("Opacity"));
    mOpacity->setToolTip(layerText("Adjusts the opacity of the layer"));
    mOpacity->setRange(0, 100);
    mOpacity->setValueAndBlockSignals(100);
    layout->addWidget(mOpacity);
    connect(mOpacity, &TessolHSliderEditWidget::valueChanging, this, [this](int v) { onOpacity(v, false); });
    connect(mOpacity, &TessolHSliderEditWidget::valueChanged, this, [this](int v) { onOpacity(v, true); });
    mBlendMode->setObjectName(QStringLiteral("layerBlendModeCombo"));
    mBlendMode->setToolTip(layerText("How the layer mixes with the layers below it"));
    layout->addWidget(mBlendMode);
    connect(mBlendMode, &TessolBlendModeComboBox::blendModeChanged, this, [this](int m) { onBlendMode(m); });
    setEnabled(false);
}

void VXCoreStackPaneLayerOptionsWidget::setCommands(IVXCoreStackLayerCommands* commands) {
    mCommands = commands;
    updateFromLayer();
}

void VXCoreStackPaneLayerOptionsWidget::updateFromLayer() {
    VXCoreStackDocCtrlr* doc = mCommands ? mCommands->layersDocCtrlr() : nullptr;
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    setEnabled(layer != nullptr);
    mOpacity->setValueAndBlockSignals(layer ? int(std::lround(layer->opacity() * 100.0f)) : 100);
    mBlendMode->setBlendMode(layer ? layer->blendMode() : 0);
}

void VXCoreStackPaneLayerOptionsWidget::onBlendMode(int mode) {
    VXCoreStackDocCtrlr* doc = mCommands ? mCommands->layersDocCtrlr() : nullptr;
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    if (!layer || layer->blendMode() == mode) return;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.blendMode = mode;
    mCommands->setLayerProperties(layer, p, false);
}

void VXCoreStackPaneLayerOptionsWidget::onOpacity(int value, bool final) {
    VXCoreStackDocCtrlr* doc = mCommands ? mCommands->layersDocCtrlr() : nullptr;
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    if (!layer) return;
    VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
    p.opacity = float(value) / 100.0f;
    if (p.opacity == layer->opacity() && !final) return;
    mCommands->setLayerProperties(layer, p, true);
}

VXCoreStackPaneLayerButtonsWidget::VXCoreStackPaneLayerButtonsWidget(QWidget* parent)
    : QWidget(parent), mAdd(new TessolButton(this)), mDuplicate(new TessolButton(this)),
      mColorFill(new TessolButton(this)), mDelete(new TessolButton(this)), mMerge(new TessolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(2);
    layout->addStretch(1);
    const struct {
        TessolButton* button;
        const char* name;
        const char* text;
        const char* tip;
    } rows[] = {
        {mAdd, "addLayerButton", "Add", "Add layer"},
        {mDuplicate, "duplicateLayerButton", "Duplicate", "Duplicate Layer"},
        {mColorFill, "colorFillLayerButton", "Fill", "New Color Fill Layer"},
        {mMerge, "mergeLayerButton", "Merge", "Merge Down"},
        {mDelete, "deleteLayerButton", "Delete", "Delete Layer"},
    };
    for (const auto& r : rows) {
        r.button->setObjectName(QString::fromLatin1(r.name));
        r.button->setText(layerText(r.text));
        r.button->setToolTip(layerText(r.tip));
        r.button->setMinimumHeight(22);
        // Five buttons share the panel's width: with the usual padding
        // "Duplicate" and "Delete" were cut to "uplica" and "elete".
        r.button->setHorizontalPadding(3);
        layout->addWidget(r.button);
    }
    connect(mAdd, &QAbstractButton::clicked, this, [this] {
        if (mCommands && mCommands->canAddLayersFromFiles()) mCommands->addLayersFromFiles();
    });
    connect(mDuplicate, &QAbstractButton::clicked, this, [this] {
        if (mCommands && mCommands->canDuplicateLayer()) mCommands->duplicateLayer();
    });
    connect(mColorFill, &QAbstractButton::clicked, this, [this] {
        if (mCommands && mCommands->canAddColorFillLayer()) mCommands->addColorFillLayer();
    });
    connect(mMerge, &QAbstractButton::clicked, this, [this] {
        if (mCommands && mCommands->canMergeLayer()) mCommands->mergeLayer();
    });
    connect(mDelete, &QAbstractButton::clicked, this, [this] {
        if (mCommands && mCommands->canDeleteLayer()) mCommands->deleteLayer(nullptr);
    });
    updateState();
}

void VXCoreStackPaneLayerButtonsWidget::setCommands(IVXCoreStackLayerCommands* commands) {
    mCommands = commands;
    updateState();
}

void VXCoreStackPaneLayerButtonsWidget::updateState() {
    mAdd->setVisible(mCommands && mCommands->offersLayersFromFiles());
    mAdd->setEnabled(mCommands && mCommands->canAddLayersFromFiles());
    mDuplicate->setEnabled(mCommands && mCommands->canDuplicateLayer());
    mColorFill->setEnabled(mCommands && mCommands->canAddColorFillLayer());
    mMerge->setEnabled(mCommands && mCommands->canMergeLayer());
    mDelete->setEnabled(mCommands && mCommands->canDeleteLayer());
}

#include "moc_vxcorestacklayerwidgets.cpp"
