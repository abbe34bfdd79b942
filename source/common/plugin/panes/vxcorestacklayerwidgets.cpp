/*
 * Turns slider moves, label gestures, button clicks and blend menu choices into calls on a
 * borrowed layer controller or on the pane of its target layer. Neither widget keeps layer state:
 * the pane is looked up anew for each action, and the lookup yields null until the controller is
 * bound. Data comes back by pull, when updateFromLayer or updateState is called, so the owner has
 * to call them after the target layer or the selection changes. Dragging and hovering only
 * preview; the final value goes through a separate set call.
 */
#include "vxcorestacklayerwidgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QString>
#include <QVariant>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

#include <memory>

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolWrapRows.h"
#include "vxcorestackpanelayer.h"

namespace {
// The context is spelled out because these are free functions without a tr() of their own; it has
// to equal the context the strings are filed under in the translations.
QString optionsText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLayerOptionsWidget", text);
}
// The button table below stores its words untranslated, marked by QT_TRANSLATE_NOOP with this same
// context. If the two contexts differ, the lookup fails and the English text shows.
QString stripText(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLayerButtonsWidget", text);
}

// The target layer's pane of a controller a panel has bound.
VXCoreStackPaneLayer* boundTargetPane(VXCoreStackPaneLayerCtrlr* ctrlr) {
    // The order of the tests matters: an unbound controller is not asked for its target. Callers
    // get null for no controller, an unbound one or no target, and treat the three alike.
    return ctrlr && ctrlr->isBound() ? ctrlr->targetLayerPane() : nullptr;
}
} // namespace

VXCoreStackPaneLayerOptionsWidget::VXCoreStackPaneLayerOptionsWidget(QWidget* parent)
    : QWidget(parent), mOpacity(new TessolHSliderEditWidget(this)) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreStackPaneLayerOptionsWidget"));
    resize(209, 44);
    setWindowTitle(optionsText("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(6, 4, 6, 4);
    mOpacity->setObjectName(QStringLiteral("opacitySlider"));
    // The range comes before the value, so that 100 lies inside it when it is set and is what
    // mDefaultOpacity reads back below.
    mOpacity->setRange(0, 100);
    mOpacity->setValueAndBlockSignals(100);
    mOpacity->setToolTip(optionsText("Adjust the layer opacity"));
    mOpacity->setLabelText(optionsText("Opacity"));
    mOpacity->label()->setObjectName(QStringLiteral("mOpacityLabel"));
    layout->addWidget(mOpacity);
    mDefaultOpacity = mOpacity->value();
    // While the handle moves the pane only previews; the value is set once, through valueChanged,
    // when the change is finished.
    connect(mOpacity, &TessolHSliderEditWidget::valueChanging, this, [this](int v) {
        if (VXCoreStackPaneLayer* pane = targetPane()) pane->previewOpacityValue(v);
    });
    connect(mOpacity, &TessolHSliderEditWidget::valueChanged, this,
            &VXCoreStackPaneLayerOptionsWidget::setOpacityValue);
    // The default is set on the pane, not on the slider, so the slider has to be read back from
    // the layer afterwards to show it.
    connect(mOpacity->label(), &TessolLabel::labelDoubleClicked, this, [this] {
        if (VXCoreStackPaneLayer* pane = targetPane()) {
            pane->setOpacityValue(mDefaultOpacity);
            updateFromLayer();
        }
    });
    mOpacity->label()->enableHoldMousePress(true);
    connect(mOpacity->label(), &TessolLabel::holdLabelPressed, this,
            &VXCoreStackPaneLayerOptionsWidget::onHoldLabelPressed);
    connect(mOpacity->label(), &TessolLabel::holdLabelReleased, this,
            &VXCoreStackPaneLayerOptionsWidget::onHoldLabelReleased);
    // Stays off until setLayerCtrlr brings a controller that updateFromLayer finds bound.
    setEnabled(false);
}

// The controller is borrowed and held by a plain pointer: it must outlive this widget or be
// replaced here first. Null is allowed and disables the widget.
void VXCoreStackPaneLayerOptionsWidget::setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr) {
    mCtrlr = ctrlr;
    updateFromLayer();
}

VXCoreStackPaneLayer* VXCoreStackPaneLayerOptionsWidget::targetPane() const {
    return boundTargetPane(mCtrlr);
}

void VXCoreStackPaneLayerOptionsWidget::setOpacityValue(int value) {
    if (VXCoreStackPaneLayer* pane = targetPane()) pane->setOpacityValue(value);
}

// Remembers the pane that was pressed, since the target layer may be another one by the time the
// label is released.
void VXCoreStackPaneLayerOptionsWidget::onHoldLabelPressed() {
    VXCoreStackPaneLayer* pane = targetPane();
    if (!pane) return;
    mHeldPane = pane;
    pane->showFullOpacity();
}

void VXCoreStackPaneLayerOptionsWidget::onHoldLabelReleased() {
    // Taking the pane and clearing the member in one step makes a second release do nothing. The
    // member is a QPointer, so a pane deleted during the hold reads as null here.
    VXCoreStackPaneLayer* pane = std::exchange(mHeldPane, nullptr);
    if (pane) pane->onLabelHoldReleased();
}

// Without a bound controller the slider keeps its last value and is only disabled. The same value
// also stays when there is no target pane or the pane has no layer.
void VXCoreStackPaneLayerOptionsWidget::updateFromLayer() {
    if (!mCtrlr || !mCtrlr->isBound()) {
        setEnabled(false);
        return;
    }
    VXCoreStackPaneLayer* pane = targetPane();
    // The value is set with signals blocked; otherwise showing a layer's opacity would come back
    // through valueChanged and be written to the layer, rounded to whole percent.
    if (VXCoreStackLayer* layer = pane ? pane->layer() : nullptr)
        // Whole percent, toward zero (0.999 shows 99); the float's own
        // error (0.57 * 100 = 56.99999) does not count.
        mOpacity->setValueAndBlockSignals(int(layer->opacity() * 100.0f + 1e-3f));
    setEnabled(mCtrlr->layerPaneCount() > 0 && mCtrlr->canEditLayerOpacity());
}

VXCoreStackPaneLayerButtonsWidget::VXCoreStackPaneLayerButtonsWidget(QWidget* parent)
    : QWidget(parent), mAdd(new TessolButton(this)), mDuplicate(new TessolButton(this)),
      mColorFill(new TessolButton(this)), mDelete(new TessolButton(this)), mMerge(new TessolButton(this)),
      mBlending(new TessolSmartLayerToolButton(this)), mBlendMenu(new TessolBlendModeMenu(this)) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreStackPaneLayerButtonsWidget"));
    setWindowTitle(stripText("Form"));
    auto* rowsLayout = new QVBoxLayout(this);
    rowsLayout->setObjectName(QStringLiteral("buttonsWidgetRows"));
    rowsLayout->setContentsMargins(1, 2, 1, 2);
    rowsLayout->setSpacing(2);
    // The wrapper fills this layout with rows, so it is made before the controls are handed to it
    // and kept for later reflows.
    mRows = std::make_unique<TessolWrapRows>(rowsLayout, TessolWrapRows::Align::kCentered, 1);
    const struct {
        TessolButton* button;
        const char* name;
        const char* text;
        const char* tip;
    } rows[] = {
        {mAdd, "addLayerButton", QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Add"),
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Add layer")},
        {mDuplicate, "duplicateLayerButton",
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Duplicate"),
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Duplicate layer")},
        {mColorFill, "addColorFillLayerButton",
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Fill"),
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Add Color Fill Layer")},
        {mMerge, "mergeLayersButton", QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Merge"),
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Merge layer")},
        {mDelete, "deleteLayerButton", QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Delete"),
         QT_TRANSLATE_NOOP("VXCoreStackPaneLayerButtonsWidget", "Delete layer (delete)")},
    };
    for (const auto& r : rows) {
        r.button->setObjectName(QString::fromLatin1(r.name));
        r.button->setText(stripText(r.text));
        r.button->setToolTip(stripText(r.tip));
        // The button's own tip, which a reason follows while it is off.
        r.button->setProperty("buttonTip", r.button->toolTip());
        r.button->setMinimumHeight(22);
        // Six controls share the panel's width: with the usual padding
        // "Duplicate" and "Delete" were cut to "uplica" and "elete".
        r.button->setHorizontalPadding(2);
    }
    mBlending->setObjectName(QStringLiteral("blendingOptionsButton"));
    mBlending->setToolTip(stripText("Blending Options"));
    mBlending->setCheckable(false);
    mBlending->setPopupMode(QToolButton::InstantPopup);
    mBlending->setMenu(mBlendMenu);
    // The menu button takes no more than its icon.
    mBlending->setFixedSize(18, 22);
    // Six controls share the column: where a language's words do not fit
    // one row, they take more rows (never a cut word).
    mRows->setControls({mAdd, mDuplicate, mColorFill, mMerge, mDelete, mBlending});
    // The real width is not known yet, so the first pass uses the widest Qt allows; resizeEvent
    // repeats it with the true width.
    mRows->reflow(this, QWIDGETSIZE_MAX);
    using Command = VXCoreStackPaneLayerCtrlr::Command;
    // The command is copied into the lambda by an init capture, because a structured binding
    // cannot be captured by name before C++20.
    for (auto [button, command] :
         {std::pair{mAdd, Command::AddFromFiles}, std::pair{mDuplicate, Command::Duplicate},
          std::pair{mColorFill, Command::AddColorFill}, std::pair{mMerge, Command::Merge},
          std::pair{mDelete, Command::Delete}})
        connect(button, &QAbstractButton::clicked, this, [this, command = command] {
            // Asked again at the click, because the answer may have changed since updateState last
            // enabled the button.
            if (mCtrlr && mCtrlr->canRun(command)) mCtrlr->run(command);
        });
    // The menu acts on the target layer's pane; without one it does
    // nothing.
    connect(mBlendMenu, &QMenu::aboutToShow, this, [this] {
        // The mode is read each time the menu opens, so the check mark is right even if no
        // updateState came since the layer's mode changed.
        if (VXCoreStackPaneLayer* pane = targetPane()) mBlendMenu->setBlendMode(pane->blendMode());
    });
    connect(mBlendMenu, &TessolBlendModeMenu::blendModeChanging, this, [this](int mode) {
        if (VXCoreStackPaneLayer* pane = targetPane()) pane->previewBlendMode(mode);
    });
    connect(mBlendMenu, &TessolBlendModeMenu::blendModeChanged, this, [this](int mode) {
        if (VXCoreStackPaneLayer* pane = targetPane()) pane->setBlendMode(mode);
    });
    connect(mBlendMenu, &TessolBlendModeMenu::blendModeMenuDismissed, this, [this] {
        // Goes to the controller rather than to a pane, so the preview can be ended even when
        // there is no target pane any more.
        if (mCtrlr && mCtrlr->isBound()) mCtrlr->endBlendModePreview();
    });
    updateState();
}

void VXCoreStackPaneLayerButtonsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reflow();
}

// The base class handles the event first, so the reflow measures the controls after their new
// text, font or visibility has been taken in.
bool VXCoreStackPaneLayerButtonsWidget::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A control shown or hidden (the product's offer), a text or a font
    // changed: the words may fit another way.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) reflow();
    return handled;
}

void VXCoreStackPaneLayerButtonsWidget::reflow() {
    const QMargins m = layout()->contentsMargins();
    // Only the width between the margins counts: with 1 on each side, a strip 209 wide gives the
    // rows 207.
    mRows->reflow(this, width() - m.left() - m.right());
}

int VXCoreStackPaneLayerButtonsWidget::rowCount() const {
    return mRows->rowCount();
}

// Defined here because the header only declares TessolWrapRows, and the unique_ptr needs the full
// type to delete it.
VXCoreStackPaneLayerButtonsWidget::~VXCoreStackPaneLayerButtonsWidget() = default;

VXCoreStackPaneLayer* VXCoreStackPaneLayerButtonsWidget::targetPane() const {
    return boundTargetPane(mCtrlr);
}

void VXCoreStackPaneLayerButtonsWidget::setLayerCtrlr(VXCoreStackPaneLayerCtrlr* ctrlr) {
    mCtrlr = ctrlr;
    updateState();
}

// Two separate questions are asked per command: offers decides whether a button is shown, canRun
// whether it is enabled. Duplicate and Delete are shown regardless and only enabled or disabled.
// With no controller every answer is false.
void VXCoreStackPaneLayerButtonsWidget::updateState() {
    using Command = VXCoreStackPaneLayerCtrlr::Command;
    // An unbound controller offers nothing and can run nothing, asking no
    // one.
    VXCoreStackPaneLayerCtrlr* ctrlr = mCtrlr;
    auto offers = [ctrlr](Command c) { return ctrlr && ctrlr->offers(c); };
    auto can = [ctrlr](Command c) { return ctrlr && ctrlr->canRun(c); };
    if (VXCoreStackPaneLayer* pane = targetPane()) mBlendMenu->setBlendMode(pane->blendMode());
    // A button that is off says why in its tip.
    auto enable = [ctrlr, &can](TessolButton* button, Command c) {
        button->setEnabled(can(c));
        // The tip is rebuilt from the stored property, not from the current tip, so reasons do not
        // pile up over repeated calls. A disabled Merge button reads "Merge layer", then the
        // reason on a second line.
        const QString tip = button->property("buttonTip").toString();
        const QString why = ctrlr && !button->isEnabled() ? ctrlr->whyOff(c) : QString();
        button->setToolTip(why.isEmpty() ? tip : tip + QLatin1Char('\n') + why);
    };
    mAdd->setVisible(offers(Command::AddFromFiles));
    enable(mAdd, Command::AddFromFiles);
    enable(mDuplicate, Command::Duplicate);
    mColorFill->setVisible(offers(Command::AddColorFill));
    enable(mColorFill, Command::AddColorFill);
    mMerge->setVisible(offers(Command::Merge));
    enable(mMerge, Command::Merge);
    enable(mDelete, Command::Delete);
    // Blending has no command of its own: it needs a bound controller, the same permission as the
    // opacity slider, and a target pane to act on.
    mBlending->setEnabled(ctrlr && ctrlr->isBound() && ctrlr->canEditLayerOpacity() && targetPane());
}

#include "moc_vxcorestacklayerwidgets.cpp"
