#include "vxcorestacklayerwidgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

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
    connect(mOpacity, &TessolHSliderEditWidget::valueChanging, this, [this](int v) {
        if (VXCoreStackPaneLayerCtrlr* ctrlr = boundCtrlr()) ctrlr->setTargetOpacity(v, false);
    });
    connect(mOpacity, &TessolHSliderEditWidget::valueChanged, this, [this](int v) {
        if (VXCoreStackPaneLayerCtrlr* ctrlr = boundCtrlr()) ctrlr->setTargetOpacity(v, true);
    });
    mBlendMode->setObjectName(QStringLiteral("layerBlendModeCombo"));
    mBlendMode->setToolTip(layerText("How the layer mixes with the layers below it"));
    layout->addWidget(mBlendMode);
    connect(mBlendMode, &TessolBlendModeComboBox::blendModeChanged, this, [this](int m) {
        if (VXCoreStackPaneLayerCtrlr* ctrlr = boundCtrlr()) ctrlr->setTargetBlendMode(m);
    });
    setEnabled(false);
}

void VXCoreStackPaneLayerOptionsWidget::setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr) {
    mCtrlr = ctrlr;
    updateFromLayer();
}

VXCoreStackPaneLayerCtrlr* VXCoreStackPaneLayerOptionsWidget::boundCtrlr() const {
    return mCtrlr && mCtrlr->isBound() ? mCtrlr : nullptr;
}

void VXCoreStackPaneLayerOptionsWidget::updateFromLayer() {
    VXCoreStackPaneLayerCtrlr* ctrlr = boundCtrlr();
    VXCoreStackLayer* layer = ctrlr ? ctrlr->targetLayer() : nullptr;
    setEnabled(ctrlr && ctrlr->canEditLayerOpacity());
    mOpacity->setValueAndBlockSignals(layer ? int(std::lround(layer->opacity() * 100.0f)) : 100);
    mBlendMode->setBlendMode(layer ? layer->blendMode() : 0);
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
    using Command = VXCoreStackPaneLayerCtrlr::Command;
    for (auto [button, command] :
         {std::pair{mAdd, Command::AddFromFiles}, std::pair{mDuplicate, Command::Duplicate},
          std::pair{mColorFill, Command::AddColorFill}, std::pair{mMerge, Command::Merge},
          std::pair{mDelete, Command::Delete}})
        connect(button, &QAbstractButton::clicked, this, [this, command = command] {
            if (mCtrlr && mCtrlr->canRun(command)) mCtrlr->run(command);
        });
    updateState();
}

void VXCoreStackPaneLayerButtonsWidget::setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr) {
    mCtrlr = ctrlr;
    updateState();
}

void VXCoreStackPaneLayerButtonsWidget::updateState() {
    using Command = VXCoreStackPaneLayerCtrlr::Command;
    // An unbound controller offers nothing and can run nothing, asking no
    // one.
    VXCoreStackPaneLayerCtrlr* ctrlr = mCtrlr;
    auto offers = [ctrlr](Command c) { return ctrlr && ctrlr->offers(c); };
    auto can = [ctrlr](Command c) { return ctrlr && ctrlr->canRun(c); };
    mAdd->setVisible(offers(Command::AddFromFiles));
    mAdd->setEnabled(can(Command::AddFromFiles));
    mDuplicate->setEnabled(can(Command::Duplicate));
    mColorFill->setVisible(offers(Command::AddColorFill));
    mColorFill->setEnabled(can(Command::AddColorFill));
    mMerge->setVisible(offers(Command::Merge));
    mMerge->setEnabled(can(Command::Merge));
    mDelete->setEnabled(can(Command::Delete));
}

#include "moc_vxcorestacklayerwidgets.cpp"
