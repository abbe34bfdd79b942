/*
 * Shows the colour-response, automatic-mode and film-grain controls of a black-and-white bundle,
 * and lets a drag on the photo change one colour range. Sliders, styles and the film list are
 * bound through a JSON table, while the Auto button and the target button have their own slots.
 * Arming the target button starts a one-shot tool session whose signals feed an edit: moves
 * preview, the release commits, and any other end cancels. All those ends pass through endSession,
 * which may run repeatedly. A response moved by hand while automatic mode is on returns the bundle
 * to manual.
 */
#include "vxcorestackpaneblackandwhite.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxbwcolorresponse.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"

namespace {

// Receives the channel number, 0 to 5, when a drag on the photo begins.
constexpr const char* kBWIndexKey = "BlackAndWhiteColorResponseIndex";
// Pixels of drag (at 100 %) per unit of response, added again with every
// move away from the anchor.
constexpr double kBWTargetDragScale = 400.0;

// For code without a tr of its own, such as Form. It also puts the texts shared through kRows into
// this pane's translation context.
QString plainBWTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneBlackAndWhite", text);
}

} // namespace

QByteArray VXCoreStackPaneBlackAndWhite::bindingTable() {
    // The shared rows end without a comma, so the literal that follows starts with one; dropping
    // it would make the array invalid JSON.
    return "[" + vxbwcolorresponse::bindingRows() + QByteArrayLiteral(R"(,
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "item_type": "groupButtons"},
 {"widget": "filmGrainComboBox", "stack_item": "VXCoreFilterFilmGrain", "key": "FilmGrainName",
  "item_type": "combo", "item_value_type": "string"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sizeSlider", "label": "sizeLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainSize", "item_type": "sliderFloat", "range": "Automatic"}
])");
}

// Builds the pane from top to bottom, with row counting the form rows. The widget names have to
// agree with those in bindingTable, and the texts and the group's initialize wait until everything
// exists.
void VXCoreStackPaneBlackAndWhite::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneBlackAndWhite"));
    pane->resize(254, 438);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    greenButton = styleButton(styleGroupWidget, "greenButton", QStringLiteral("Green"), false);
    yellowButton = styleButton(styleGroupWidget, "yellowButton", QStringLiteral("Yellow"), false);
    redButton = styleButton(styleGroupWidget, "redButton", QStringLiteral("Red"), false);
    infraredButton = styleButton(styleGroupWidget, "infraredButton", QStringLiteral("Infrared"), false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    for (TessolToolButtonItem* b : {greenButton, yellowButton, redButton, infraredButton, moreButton})
        b->setMinimumSize(46, 40);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));

    // Reused for several rows: each rowWidget call points it at the new row's layout, so a row has
    // to be filled before the next one is created.
    QHBoxLayout* h = nullptr;
    widget_3 = rowWidget(pane, "widget_3", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_4"));
    dropButton = new TessolToolButton(widget_3);
    dropButton->setObjectName(QStringLiteral("dropButton"));
    dropButton->setFixedSize(32, 32);
    dropButton->setIconSize(QSize(24, 24));
    dropButton->setCheckable(true);
    h->addWidget(dropButton);
    mLabel_6 = groupLabel(widget_3, "mLabel_6");
    h->addWidget(mLabel_6);
    h->addStretch(1);
    autoButton = toggle(widget_3, "autoButton", 50);
    h->addWidget(autoButton);
    span(formLayout, row++, widget_3);
    // Index i means the same colour here, in kRows and in retranslateUi, from red at 0 to magenta
    // at 5.
    for (int i = 0; i < 6; ++i) {
        responseSliders[i] =
            slider<TessolGradientSteppedHSliderEditWidget>(pane, vxbwcolorresponse::kRows[i].name);
        responseSliders[i]->setValue(0);
        span(formLayout, row++, responseSliders[i]);
    }
    span(formLayout, row++, line(pane, "line_2"));
    filmGrainLabel = groupLabel(pane, "filmGrainLabel");
    span(formLayout, row++, filmGrainLabel);
    QWidget* widget = rowWidget(pane, "widget", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_2"));
    filmLabel = new TessolLabel(widget);
    filmLabel->setObjectName(QStringLiteral("filmLabel"));
    filmLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(filmLabel);
    filmGrainComboBox = new TessolComboBox(widget);
    filmGrainComboBox->setObjectName(QStringLiteral("filmGrainComboBox"));
    filmGrainComboBox->setComboStyle(0);
    filmGrainComboBox->setMinimumHeight(22);
    h->addWidget(filmGrainComboBox, 1);
    span(formLayout, row++, widget);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    sizeSlider = slider<TessolHSliderEditWidget>(pane, "sizeSlider");
    span(formLayout, row++, sizeSlider);
    // The slider labels get their object names in here, and the binding table looks to those
    // names, so this must come before setup.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneBlackAndWhite::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(plainBWTr("Black & White"));
    greenButton->setToolTip(plainBWTr("Green"));
    yellowButton->setToolTip(plainBWTr("Yellow"));
    redButton->setToolTip(plainBWTr("Red"));
    infraredButton->setToolTip(plainBWTr("Infrared"));
    moreButton->setText(plainBWTr("More"));
    moreButton->setToolTip(plainBWTr("More Styles..."));
    dropButton->setToolTip(plainBWTr("Adjust the brightness of the area"));
    mLabel_6->setText(plainBWTr("Color Response:"));
    autoButton->setText(plainBWTr("Auto"));
    autoButton->setToolTip(plainBWTr("Automatically set the color response"));
    for (int i = 0; i < 6; ++i)
        label(responseSliders[i], plainBWTr(vxbwcolorresponse::kRows[i].text),
              vxbwcolorresponse::kRows[i].label, plainBWTr(vxbwcolorresponse::kRows[i].tip));
    filmGrainLabel->setText(plainBWTr("Film Grain:"));
    filmLabel->setText(plainBWTr("Film"));
    filmLabel->setToolTip(plainBWTr("Select a film type"));
    filmGrainComboBox->setToolTip(plainBWTr("Select a film type"));
    label(amountSlider, plainBWTr("Amount"), "amountLabel", plainBWTr("Set the amount of the film grain"));
    label(sizeSlider, plainBWTr("Size"), "sizeLabel", plainBWTr("Set the size of the film grain"));
}

VXCoreStackPaneBlackAndWhite::VXCoreStackPaneBlackAndWhite(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()),
      mResponseMemory({kVXBlackAndWhiteResponseKeys[0], kVXBlackAndWhiteResponseKeys[1],
                       kVXBlackAndWhiteResponseKeys[2], kVXBlackAndWhiteResponseKeys[3],
                       kVXBlackAndWhiteResponseKeys[4], kVXBlackAndWhiteResponseKeys[5]}) {
    mForm->setupUi(this);
    // Both buttons are heard through clicked, which setChecked does not emit, so showing a state
    // from code never counts as a press.
    connect(mForm->autoButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneBlackAndWhite::onAutoButtonClicked);
    connect(mForm->dropButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneBlackAndWhite::onTargetBrightnessButtonClicked);
    const QIcon icon =
        VXWidgetsLoadIcon(QStringLiteral(":/VXWidgets/Source/Common/Resources/ToolButtons/BWTBT.png"),
                          QStringLiteral("/VXWidgets/Source/Common/Resources/ToolButtons/BWTBT.png"));
    // If the picture cannot be loaded, the button shows a word instead of staying blank.
    if (!icon.isNull())
        mForm->dropButton->setIcon(icon);
    else
        mForm->dropButton->setText(plainBWTr("Target"));
}

VXCoreStackPaneBlackAndWhite::~VXCoreStackPaneBlackAndWhite() {
    // A pane going while armed ends its session and leaves the tool plain;
    // an unfinished drag is dropped with it.
    if (!mToolConnections.isEmpty()) {
        if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
        // Has to come before the form is deleted, since it unchecks the target button through it.
        endSession();
    }
    delete mForm;
}

// Gives null both without a bundle and for a bundle of another type, so callers need only one
// test.
VXCoreStackBundleBlackAndWhite* VXCoreStackPaneBlackAndWhite::bwBundle() const {
    return dynamic_cast<VXCoreStackBundleBlackAndWhite*>(bundle());
}

// Null as soon as the host, its tool controller or the tool itself is absent; updateFromBundle
// then disables the target button.
QObject* VXCoreStackPaneBlackAndWhite::dropperTool() const {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    return tools ? tools->magicDropperTool() : nullptr;
}

VXResult VXCoreStackPaneBlackAndWhite::setup(const VXCoreStackPaneBindInfo& info) {
    // The films first: the list stays filled whatever follows.
    fillAssetComboBox(mForm->filmGrainComboBox);
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A bundle of another type is refused before the table is parsed, since the table names
    // black-and-white filters.
    if (!bwBundle()) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXResult VXCoreStackPaneBlackAndWhite::rebind(const VXCoreStackPaneBindInfo& info) {
    if (!info.bundle) return kVXNoErr;
    if (IVXModuleToolCtrlr* tools = host() && targetSessionActive() ? host()->toolController() : nullptr)
        tools->endOneShotTool();
    // Runs while the old bundle is still bound, so that a half-finished drag is taken back on the
    // bundle it changed.
    endSession();
    // The remembered responses came from the old bundle and must not be restored into the new one.
    mResponseMemory.forget();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The pane's own controls are brought up to date even when the base refresh fails; its result is
// returned at the end.
VXResult VXCoreStackPaneBlackAndWhite::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackBundleBlackAndWhite* bw = bwBundle();
    {
        const QSignalBlocker blocker(mForm->autoButton);
        mForm->autoButton->setChecked(bw && bw->autoAdjust());
    }
    mForm->dropButton->setEnabled(bw && dropperTool() != nullptr);
    updateFilmGrainEnabled();
    return result;
}

void VXCoreStackPaneBlackAndWhite::updateFilmGrainEnabled() {
    // "None" (no film) has no grain to set.
    const bool film = !mForm->filmGrainComboBox->currentData().toString().isEmpty();
    mForm->amountSlider->setEnabled(film);
    mForm->sizeSlider->setEnabled(film);
}

// Called after a bound control changes, and by the drag slot with null, which skips only the film
// check. Nothing more happens unless automatic mode is on and has recorded its settings.
void VXCoreStackPaneBlackAndWhite::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    if (desc && desc->widget == mForm->filmGrainComboBox) updateFilmGrainEnabled();
    VXCoreStackBundleBlackAndWhite* bw = bwBundle();
    // Moved by hand away from what automatic mode recorded: manual again,
    // the moved values kept, no entry of its own.
    if (!bw || !bw->autoAdjust() || !bw->autoSettings()) return;
    // Equal settings mean the change was elsewhere. Moving the grain amount leaves the responses
    // as recorded and Auto stays on; moving red from a recorded 0.20 to 0.25 makes them differ and
    // switches it off.
    if (bw->colorResponseStackItem()->compareInfo(bw->autoSettings())) return;
    bw->setAutoAdjust(false, false);
    // Once the bundle is manual by hand, the values kept for switching Auto off are out of date.
    mResponseMemory.forget();
    updateFromBundle();
}

// The click has already flipped the button, so its checked state is the wanted mode.
void VXCoreStackPaneBlackAndWhite::onAutoButtonClicked() {
    VXCoreStackBundleBlackAndWhite* bw = bwBundle();
    if (!bw) return;
    const bool on = mForm->autoButton->isChecked();
    // Opened before the responses are touched, so the restored values and the mode change are
    // undone together as one entry.
    mEdit.begin();
    // On remembers the six responses; off by the button gives them back
    // (nothing when automatic mode came from the settings, not the button).
    if (on)
        mResponseMemory.remember(bw->colorResponseStackItem());
    else
        mResponseMemory.restore(bw->colorResponseStackItem());
    bw->setAutoAdjust(on, true);
    mEdit.commit(plainBWTr("Color Response"), on ? plainBWTr("Auto On") : plainBWTr("Auto Off"));
    updateFromBundle();
}

// --- Target brightness -----------------------------------------------------

void VXCoreStackPaneBlackAndWhite::onTargetBrightnessButtonClicked() {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    QObject* tool = dropperTool();
    // A second press on the armed button: the tool is stopped and any open drag is cancelled.
    if (!mForm->dropButton->isChecked()) {
        if (tools) tools->endOneShotTool();
        endSession();
        return;
    }
    if (!tools || !tool || !bwBundle()) {
        // The press has already checked the button; this unchecks it again when there is nothing
        // to arm.
        endSession();
        return;
    }
    tool->setProperty("tuneColors", false);
    // Begin, then listen: beginning ends any other one-shot session, and
    // that end must not disarm this pane.
    tools->beginOneShotTool(kMagicDropperTool);
    // Drops connections and any edit left from an earlier session, so that no signal is connected
    // twice. It also unchecks the button, which is why the next block checks it again.
    endSession();
    {
        const QSignalBlocker blocker(mForm->dropButton);
        mForm->dropButton->setChecked(true);
    }
    // The tool is known only as a QObject, so signals are connected by their written signatures.
    // The connections are kept because a non-empty list marks the pane as armed and endSession
    // cuts exactly these.
    mToolConnections << connect(tool, SIGNAL(colorResponseChangedSignal(int)), this,
                                SLOT(targetBrightnessChangedSlot(int)));
    mToolConnections << connect(tool, SIGNAL(colorResponseChangingSignal(QPointF, int, QPointF)), this,
                                SLOT(targetBrightnessChangingSlot(QPointF, int, QPointF)));
    // The signal is looked up first because connecting by signature to one the hub lacks would
    // fail with a runtime warning.
    if (QObject* hub = host()->emitter())
        if (hub->metaObject()->indexOfSignal("clearOneShotToolSession()") >= 0)
            mToolConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                        SLOT(clearTargetBrightnessButton()));
}

void VXCoreStackPaneBlackAndWhite::targetBrightnessChangingSlot(QPointF current, int channel,
                                                                QPointF anchor) {
    VXCoreStackBundleBlackAndWhite* bw = bwBundle();
    VXCoreStackItem* item = bw ? bw->colorResponseStackItem() : nullptr;
    // A colour the dropper could not classify (or a range the sliders do
    // not show) changes nothing.
    if (!item || channel < 0 || channel > 5) return;
    if (mEdit.isOpen() && mDragChannel != channel) return; // one range per drag
    if (!mEdit.isOpen()) {
        // The first move opens the edit and fixes the channel. The index is written after that, so
        // cancelling or undoing the drag covers it too.
        mEdit.begin();
        mDragChannel = channel;
        item->setParamInt(kBWIndexKey, channel);
    }
    const char* key = kVXBlackAndWhiteResponseKeys[channel];
    // Only horizontal movement counts, to the right for brighter. With the anchor at x 100 and a
    // response of 0.20, a move to 140 adds 0.10 and gives 0.30; a further move to 150 adds 0.125
    // to that and gives 0.425.
    const double step = (current.x() - anchor.x()) / kBWTargetDragScale;
    // A step that is not finite counts as zero; std::clamp would let a NaN through into the
    // filter.
    const double value = double(item->paramFloat(key)) + (std::isfinite(step) ? step : 0.0);
    item->setParamFloat(key, float(std::clamp(value, -1.0, 1.0)));
    mEdit.live();
    updateFromBundle();
}

// The signal's argument is ignored, since mDragChannel already holds the dragged range. A press
// without a usable move has opened no edit, so it just ends the session.
void VXCoreStackPaneBlackAndWhite::targetBrightnessChangedSlot(int) {
    if (mEdit.isOpen() && mDragChannel >= 0) {
        QString name, value;
        // The bound slider's descriptor supplies the entry's name and value, so a drag reads like
        // a slider change in the undo list; without one the general name is used and the value
        // stays empty.
        if (VXCoreStackItem* item = bwBundle() ? bwBundle()->colorResponseStackItem() : nullptr)
            if (VXCoreStackPaneItemDesc* desc =
                    itemDescForKey(item, vxpaneform::cfString(kVXBlackAndWhiteResponseKeys[mDragChannel])))
                desc->valueText(name, value);
        // Committed before didChangeItem, which may switch automatic mode off and is meant to add
        // no entry.
        mEdit.commit(name.isEmpty() ? plainBWTr("Color Response") : name, value);
        mDragChannel = -1;
        // A drag on the photo is a change by hand like a slider's.
        didChangeItem(nullptr);
        updateFromBundle();
    }
    // One press-drag-release is one session: the previous tool comes back.
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    // The edit is already committed here, so the cancel inside takes nothing back.
    endSession();
}

void VXCoreStackPaneBlackAndWhite::clearTargetBrightnessButton() {
    // The palette ended the session (Escape, another tool, another
    // session): a drag without its end leaves nothing.
    endSession();
    // Cancelling a drag puts the old response back into the bundle, and the sliders have to
    // follow.
    updateFromBundle();
}

// Brings the pane back to its unarmed state from any point: no open edit, no drag channel, button
// unchecked, tool signals cut. It does not stop the tool itself, so callers that need that call
// endOneShotTool as well.
void VXCoreStackPaneBlackAndWhite::endSession() {
    mEdit.cancel();
    mDragChannel = -1;
    {
        const QSignalBlocker blocker(mForm->dropButton);
        mForm->dropButton->setChecked(false);
    }
    // The member list is emptied before the connections are cut, so the pane already counts as
    // unarmed while the loop runs.
    const QList<QMetaObject::Connection> connections = std::exchange(mToolConnections, {});
    for (const QMetaObject::Connection& c : connections)
        disconnect(c);
}

#include "moc_vxcorestackpaneblackandwhite.cpp"
