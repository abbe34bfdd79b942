/*
 * Shows the controls of one of five blurs at a time and writes the chosen type and the radial
 * centre to the blur bundle. An index from 0 to 4 ties combo entry, enabled filter and slider
 * group together. Picking a type records the bundle before and after as an undo command, and
 * updateFromBundle() then reads the type back into the controls. The centre comes from a one-shot
 * tool whose signals are connected only during a session, and endSession() closes that session and
 * gives up a drag that was not committed.
 */
#include "vxcorestackpaneblur.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"

// Rows for all five blurs are bound at once, whichever type is showing, so switching type only
// changes visibility. The names repeat those given in setupUi() and retranslateUi() and have to
// change together. The type combo and the centring button are absent because the constructor
// connects them by hand.
QByteArray VXCoreStackPaneBlur::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "gbAmountSlider", "label": "gbAmountLabel", "stack_item": "VXCoreFilterGaussianBlur",
  "key": "GaussianBlurRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "mbDistanceSlider", "label": "mbDistanceLabel", "stack_item": "VXCoreFilterMotionBlur",
  "key": "MotionBlurDistance", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "mbAngleSlider", "label": "mbAngleLabel", "stack_item": "VXCoreFilterMotionBlur",
  "key": "MotionBlurAngle", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "mbSmoothingSlider", "label": "mbSmoothingLabel", "stack_item": "VXCoreFilterMotionBlur",
  "key": "MotionBlurSmoothing", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "rbAmountSlider", "label": "rbAmountLabel", "stack_item": "VXCoreFilterRadialBlur",
  "key": "RadialBlurZooming", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "rbQualitySlider", "label": "rbQualityLabel", "stack_item": "VXCoreFilterRadialBlur",
  "key": "RadialBlurQuality", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "rbSmoothingSlider", "label": "rbSmoothingLabel", "stack_item": "VXCoreFilterRadialBlur",
  "key": "RadialBlurSmoothing", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "sbAmountSlider", "label": "sbAmountLabel", "stack_item": "VXCoreFilterSurfaceBlur",
  "key": "SurfaceBlurRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "sbThresholdSlider", "label": "sbThresholdLabel", "stack_item": "VXCoreFilterSurfaceBlur",
  "key": "SurfaceBlurThreshold", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "bbAmountSlider", "label": "bbAmountLabel", "stack_item": "VXCoreFilterBoxBlur",
  "key": "BoxBlurRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterGaussianBlur", "item_type": "groupButtons"}
])");
}

namespace {

// Builds one widget holding a column of sliders, so that updateTypeWidgets() can hide a blur's
// controls with a single call. Each pair carries the address of a Form pointer, which is filled
// with the new slider, and the slider's object name.
QWidget* sliderGroup(QWidget* pane, const char* name,
                     std::initializer_list<std::pair<TessolHSliderEditWidget**, const char*>> sliders) {
    auto* w = new QWidget(pane);
    w->setObjectName(QLatin1String(name));
    auto* layout = new QFormLayout(w);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // The slot is a pointer to the Form's own member, so assigning through it sets that member
    // although the pair itself is const.
    for (const auto& [slot, sliderName] : sliders) {
        *slot = vxpaneform::slider<TessolHSliderEditWidget>(w, sliderName);
        layout->setWidget(row++, QFormLayout::SpanningRole, *slot);
    }
    return w;
}

} // namespace

void VXCoreStackPaneBlur::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneBlur"));
    pane->resize(262, 401);
    paneLayout = new QVBoxLayout(pane);
    paneLayout->setObjectName(QStringLiteral("paneLayout"));
    paneLayout->setSpacing(0);
    paneLayout->setContentsMargins(10, 9, 10, 12);
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The buttons stand in a different order from the combo entries: Radial comes before Motion
    // here, while the type index has Motion as 1 and Radial as 2. A button's position must not be
    // used as a type.
    typeGaussianButton = styleButton(styleGroupWidget, "typeGaussianButton", QStringLiteral("Normal"), false);
    typeRadialButton = styleButton(styleGroupWidget, "typeRadialButton", QStringLiteral("Radial"), false);
    typeMotionButton = styleButton(styleGroupWidget, "typeMotionButton", QStringLiteral("Motion"), false);
    typeSurfaceButton = styleButton(styleGroupWidget, "typeSurfaceButton", QStringLiteral("Surface"), false);
    // The qualifier is needed because the member moreButton hides the helper of the same name.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    paneLayout->addWidget(styleGroupWidget);
    typeWidget = new QWidget(pane);
    typeWidget->setObjectName(QStringLiteral("typeWidget"));
    auto* typeLayout = new QFormLayout(typeWidget);
    typeLayout->setObjectName(QStringLiteral("formLayout_3"));
    typeLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    typeLayout->setHorizontalSpacing(2);
    typeLayout->setVerticalSpacing(0);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    line2 = line(typeWidget, "line2");
    typeLayout->setWidget(0, QFormLayout::SpanningRole, line2);
    QHBoxLayout* rowLayout = nullptr;
    QWidget* row = rowWidget(typeWidget, "widget", &rowLayout, 2);
    typeLabel = new TessolLabel(row);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    rowLayout->addWidget(typeLabel);
    typeComboBox = new TessolComboBox(row);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    typeComboBox->setComboStyle(0);
    // The entries start empty to fix their number and order; retranslateUi() fills in the texts by
    // index.
    for (int i = 0; i < 5; ++i)
        typeComboBox->addItem(QString());
    for (int i = 0; i < 3; ++i)
        typeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                  QString::number(i));
    rowLayout->addWidget(typeComboBox);
    rowLayout->addStretch(1);
    typeLayout->setWidget(1, QFormLayout::SpanningRole, row);
    paneLayout->addWidget(typeWidget);
    gbWidget = sliderGroup(pane, "gbWidget", {{&gbAmountSlider, "gbAmountSlider"}});
    mbWidget = sliderGroup(pane, "mbWidget",
                           {{&mbDistanceSlider, "mbDistanceSlider"},
                            {&mbAngleSlider, "mbAngleSlider"},
                            {&mbSmoothingSlider, "mbSmoothingSlider"}});
    rbWidget = sliderGroup(pane, "rbWidget",
                           {{&rbAmountSlider, "rbAmountSlider"},
                            {&rbQualitySlider, "rbQualitySlider"},
                            {&rbSmoothingSlider, "rbSmoothingSlider"}});
    sbWidget = sliderGroup(pane, "sbWidget",
                           {{&sbAmountSlider, "sbAmountSlider"}, {&sbThresholdSlider, "sbThresholdSlider"}});
    bbWidget = sliderGroup(pane, "bbWidget", {{&bbAmountSlider, "bbAmountSlider"}});
    // All groups share one column. A hidden widget takes no room in a Qt layout, so the visible
    // group closes up to the type row.
    for (QWidget* w : {gbWidget, mbWidget, rbWidget, sbWidget, bbWidget})
        paneLayout->addWidget(w);
    // The centring row sits outside rbWidget, so updateTypeWidgets() has to show and hide it
    // separately.
    rbCenteringWidget = new QWidget(pane);
    rbCenteringWidget->setObjectName(QStringLiteral("rbCenteringWidget"));
    rbCenteringWidget->setMinimumWidth(78);
    auto* centerLayout = new QHBoxLayout(rbCenteringWidget);
    centerLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    centerLayout->setSpacing(0);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    rbCenterButton = new TessolCenteringToolButton(rbCenteringWidget);
    rbCenterButton->setObjectName(QStringLiteral("rbCenterButton"));
    centerLayout->addWidget(rbCenterButton);
    centerLayout->addStretch(1);
    paneLayout->addWidget(rbCenteringWidget);
    // Runs after the widgets exist, since it sets texts on the buttons, combo entries and sliders
    // made above.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneBlur::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is not a QObject, so the context has to be named for the lookup to match the strings
    // marked below.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneBlur", text); };
    pane->setWindowTitle(tr("Blur"));
    typeGaussianButton->setToolTip(tr("Select normal or gaussian blur"));
    typeRadialButton->setToolTip(tr("Select a radial blur that zooms from the center "));
    typeMotionButton->setToolTip(tr("Select a motion blur that looks like the camera or subject was moving"));
    typeSurfaceButton->setToolTip(tr("Select surface blur to simplify the image but maintain the edges"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    typeLabel->setText(tr("Type"));
    // The order is the type index used by blurType(), updateTypeWidgets() and the combo's slot, so
    // an entry can't be moved here alone. The macro only marks the strings for extraction; the
    // translation happens in the loop below.
    const char* types[] = {QT_TRANSLATE_NOOP("VXCoreStackPaneBlur", "Gaussian"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneBlur", "Motion"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneBlur", "Radial"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneBlur", "Surface"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneBlur", "Box")};
    // Changing an entry's text leaves the current index alone, so a retranslation does not count
    // as picking a type.
    for (int i = 0; i < 5; ++i)
        typeComboBox->setItemText(i, tr(types[i]));
    const QString amountTip = tr("Set the blur amount or strength");
    const QString qualityTip = tr("Set the quality or graininess of the blur");
    label(gbAmountSlider, tr("Amount"), "gbAmountLabel", amountTip);
    label(mbDistanceSlider, tr("Distance"), "mbDistanceLabel", tr("Set how far the blur streaks"));
    label(mbAngleSlider, tr("Angle"), "mbAngleLabel", tr("Set the direction of the motion"));
    label(mbSmoothingSlider, tr("Smoothing"), "mbSmoothingLabel", qualityTip);
    label(rbAmountSlider, tr("Amount"), "rbAmountLabel", amountTip);
    label(rbQualitySlider, tr("Quality"), "rbQualityLabel", qualityTip);
    label(rbSmoothingSlider, tr("Smoothing"), "rbSmoothingLabel", qualityTip);
    label(sbAmountSlider, tr("Amount"), "sbAmountLabel", amountTip);
    label(sbThresholdSlider, tr("Threshold"), "sbThresholdLabel", tr("Set blur threshold"));
    label(bbAmountSlider, tr("Amount"), "bbAmountLabel", amountTip);
    rbCenterButton->setToolTip(tr("Set the radial blur center"));
}

VXCoreStackPaneBlur::VXCoreStackPaneBlur(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // Connected after setupUi(), because adding the first entry to an empty combo moves its index
    // from -1 to 0 and would call the slot during construction.
    connect(mForm->typeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneBlur::onTypeComboBoxCurrentIndexChanged);
    connect(mForm->rbCenterButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneBlur::onCenteringButtonClicked);
    // No bundle is bound yet, so the pane starts on the Gaussian group, the same type blurType()
    // falls back to.
    updateTypeWidgets(0);
}

// The session connections go before the form, because their slots reach through mForm to the
// centring button. Deleting the form frees only its pointers; the widgets belong to their Qt
// parents.
VXCoreStackPaneBlur::~VXCoreStackPaneBlur() {
    for (const QMetaObject::Connection& c : mSessionConnections)
        disconnect(c);
    delete mForm;
}

// The result is null both without a bundle and when the bound bundle is of another kind, so
// callers have to test it.
VXCoreStackBundleBlur* VXCoreStackPaneBlur::blurBundle() const {
    return dynamic_cast<VXCoreStackBundleBlur*>(bundle());
}

// Derives the type from the enabled flags; the pane keeps no copy of its own. The first enabled
// filter in index order wins, so motion and box both on give 1, and none enabled gives 0.
int VXCoreStackPaneBlur::blurType() const {
    const VXCoreStackBundleBlur* b = blurBundle();
    if (!b) return 0;
    if (b->isGaussianBlurFilterEnabled()) return 0;
    if (b->isMotionBlurFilterEnabled()) return 1;
    if (b->isRadialBlurFilterEnabled()) return 2;
    if (b->isSurfaceBlurFilterEnabled()) return 3;
    if (b->isBoxBlurFilterEnabled()) return 4;
    return 0;
}

void VXCoreStackPaneBlur::updateTypeWidgets(int type) {
    // An index out of range leaves the visible group as it was rather than hiding everything.
    if (type < 0 || type > 4) return;
    QWidget* groups[] = {mForm->gbWidget, mForm->mbWidget, mForm->rbWidget, mForm->sbWidget, mForm->bbWidget};
    for (int i = 0; i < 5; ++i)
        groups[i]->setVisible(i == type);
    // Only the radial blur has a centre to place.
    mForm->rbCenteringWidget->setVisible(type == 2);
}

// Runs when the user picks an entry; updateFromBundle() blocks the combo's signals, so undo or a
// style does not come through here. Picking Surface (3) turns the surface filter on and the other
// four off, and blurType() then reads 3 back.
void VXCoreStackPaneBlur::onTypeComboBoxCurrentIndexChanged(int index) {
    VXCoreStackBundleBlur* b = blurBundle();
    // Qt reports -1 when a combo has no current entry, which names no blur.
    if (!b || index < 0 || index > 4) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(b), b);
    // The old state has to be captured before the flags below change, or undo would have nothing
    // to go back to.
    cmd->loadOrigInfoFromBundle();
    // The five comparisons leave exactly one filter on, which keeps blurType() unambiguous.
    b->setGaussianBlurFilterEnabled(index == 0);
    b->setMotionBlurFilterEnabled(index == 1);
    b->setRadialBlurFilterEnabled(index == 2);
    b->setSurfaceBlurFilterEnabled(index == 3);
    b->setBoxBlurFilterEnabled(index == 4);
    cmd->loadInfoFromBundle();
    // The bundle already holds the new state, so the command is marked as applied before it is
    // pushed.
    cmd->setApplied(true);
    cmd->setValueTextCombo(mForm->typeLabel->text(), mForm->typeComboBox->currentText());
    // A pushed command is left to the undo stack; without a stack nothing takes it over and it is
    // deleted here. The type change itself stays in either case.
    if (undoStack())
        undoStack()->push(cmd);
    else
        delete cmd;
    // Leaving the radial blur hides the centring button, so a session still waiting for a point is
    // closed with it.
    if (index != 2) endSession();
    updateFromBundle();
    notifyStackChanged(false);
}

// Starts or stops the centring session; `checked` is the button's state after the click. Starting
// needs the module's emitter, since the points arrive as its signals, and a blur bundle to write
// them to. A missing tool controller only skips the tool call.
void VXCoreStackPaneBlur::onCenteringButtonClicked(bool checked) {
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    if (!checked) {
        if (tools) tools->endOneShotTool();
        endSession(); // the palette's notice may not come when nothing was running
        return;
    }
    if (!hub || !blurBundle()) {
        // The click has already pressed the button, so it is released again when no session can
        // start.
        const QSignalBlocker blocker(mForm->rbCenterButton);
        mForm->rbCenterButton->setChecked(false);
        return;
    }
    // Begin first: the end of an earlier session must not reach this one.
    if (tools) tools->beginOneShotTool(kCenteringTool);
    // Drops the connections of an earlier session, so that a second start does not deliver each
    // point twice. It also releases the button, which is why the button is checked again just
    // below.
    endSession();
    {
        const QSignalBlocker blocker(mForm->rbCenterButton);
        mForm->rbCenterButton->setChecked(true);
    }
    // The emitter is known only as a QObject, so its signals are looked up by name at run time and
    // a missing one is skipped. indexOfSignal() needs the normalized signature, without a space
    // after the comma.
    const QMetaObject* meta = hub->metaObject();
    if (meta->indexOfSignal("centerPointChanging(float,float)") >= 0)
        mSessionConnections << connect(hub, SIGNAL(centerPointChanging(float, float)), this,
                                       SLOT(onCenteringPointChanging(float, float)));
    if (meta->indexOfSignal("centerPointChanged(float,float)") >= 0)
        mSessionConnections << connect(hub, SIGNAL(centerPointChanged(float, float)), this,
                                       SLOT(onCenteringPointChanged(float, float)));
    // Lets the tool side end the session too, for instance when another tool takes over.
    if (meta->indexOfSignal("clearOneShotToolSession()") >= 0)
        mSessionConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                       SLOT(onClearOneShotToolSession()));
}

// Follows the drag. The edit is opened before the centre is written, so that giving up the drag
// can restore the old one.
void VXCoreStackPaneBlur::onCenteringPointChanging(float x, float y) {
    VXCoreStackBundleBlur* b = blurBundle();
    if (!b) return;
    mCenterEdit.begin();
    b->setRadialBlurCenterPoint(x, y);
    mCenterEdit.live();
}

// The release position is not used: the centre stays where the last onCenteringPointChanging()
// call put it. The commit has to come before endSession(), which cancels an edit that is still
// open.
void VXCoreStackPaneBlur::onCenteringPointChanged(float x, float y) {
    (void)x;
    (void)y;
    // A click without a drag moved nothing: the session just ends.
    if (mCenterEdit.isOpen()) mCenterEdit.commit(tr("Center Changed"), QString(), false);
    updateFromBundle();
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    // Ending the tool may bring onClearOneShotToolSession() back into this object before the call
    // returns. That is harmless, since the edit is already committed and a second endSession()
    // finds no connections left.
    if (mForm->rbCenterButton->isChecked() && tools) tools->endOneShotTool();
    endSession();
}

void VXCoreStackPaneBlur::onClearOneShotToolSession() {
    endSession();
}

// Can be called at any time, including when no session runs: the button is then already released
// and the connection list empty.
void VXCoreStackPaneBlur::endSession() {
    // A drag the session ended before its release leaves nothing behind.
    mCenterEdit.cancel();
    {
        const QSignalBlocker blocker(mForm->rbCenterButton);
        mForm->rbCenterButton->setChecked(false);
    }
    // Clearing the list alone would not disconnect anything, because a Connection is only a
    // handle; later points would still reach the slots.
    for (const QMetaObject::Connection& c : mSessionConnections)
        disconnect(c);
    mSessionConnections.clear();
}

// Binds the table only for a blur bundle, but refreshes the pane either way. Cancellation is
// returned without logging, other errors are logged.
VXResult VXCoreStackPaneBlur::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (blurBundle())
        if (VXResult err = parseBindingJson(bundle(), bindingTable()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return updateFromBundle();
}

VXResult VXCoreStackPaneBlur::rebind(const VXCoreStackPaneBindInfo& info) {
    // Closes the session while the old bundle is still bound, so that an unfinished drag is not
    // given up against the new one.
    endSession();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // With a null bundle there is no type to show, and the pane keeps its last appearance.
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

// The base class's result is returned only after the type controls have been refreshed, so they
// follow the bundle even when it reports an error.
VXResult VXCoreStackPaneBlur::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // The type and its controls follow the bundle at once (undo, a style).
    const int type = blurType();
    {
        // Without the blocker, setting the index would run the combo's slot, which would record a
        // new command in answer to an undo.
        const QSignalBlocker blocker(mForm->typeComboBox);
        mForm->typeComboBox->setCurrentIndex(type);
    }
    // Called directly because the blocked combo does not announce the new type.
    updateTypeWidgets(type);
    return result;
}

#include "moc_vxcorestackpaneblur.cpp"
