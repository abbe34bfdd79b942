/*
 * Connects a brush option bar to the palette and to saved brush styles. A change in a control runs
 * a forwarding slot that writes to the palette, for the current tool or palette-wide; in the other
 * direction the update methods read the palette and set the controls with signals blocked, so the
 * two paths don't feed each other. orderIn attaches those update methods to the emitter's signals,
 * and showEvent refreshes the controls in one pass. Styles travel as JSON: currentSettingsData
 * writes it, matchesSettings compares it and applyBrushStyle plays it back into the palette.
 * Custom tips come from the module's asset manager, whose connection must be undone before the bar
 * lets go of the module.
 */
#include "pcmaskingbrushoptionsbar.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/VXTheme.h"
#include "vxassettreeview.h"
#include "vxmodulectrlr.h"

namespace {

// A stored integer: present, a finite number, and within int.
bool readInt(const QJsonObject& style, const char* key, int* value) {
    // A missing key gives an undefined value, which fails isDouble like a wrong type does. The
    // range is tested before the cast because converting a double outside int's range is undefined
    // behaviour. Fractions are cut toward zero, so 12.9 is read as 12. On false, *value keeps what
    // it had.
    const QJsonValue entry = style.value(QLatin1String(key));
    if (!entry.isDouble()) return false;
    const double number = entry.toDouble();
    if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0) return false;
    *value = int(number);
    return true;
}

bool readBool(const QJsonObject& style, const char* key, bool* value) {
    // Only JSON true and false count; a 1 or "true" is refused and leaves *value as it was, which
    // lets a caller preset its default.
    const QJsonValue entry = style.value(QLatin1String(key));
    if (!entry.isBool()) return false;
    *value = entry.toBool();
    return true;
}

// The style's object; false (logged) when the text is no JSON object.
bool parseStyle(const QByteArray& data, QJsonObject* style) {
    // Valid JSON is not enough: an array such as [1, 2] parses without error but is refused here
    // too. *style is written only on success.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString()
                                                                    : QStringLiteral("not a JSON object");
        VXLogWithParams(kVXLogError, "PCMaskingBrushOptionsBar", kVXErrBadArgument,
                        "brush style not readable at offset %d: %s", int(error.offset),
                        why.toUtf8().constData());
        return false;
    }
    *style = document.object();
    return true;
}

} // namespace

// Builds the bar in an order that matters: control signals first, then the tip drop-down, then the
// styles menu and its manager. The style id starts as the default one, so it is set before the
// styles manager is initialised with this bar.
PCMaskingBrushOptionsBar::PCMaskingBrushOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolMaskingBrushOptionsBar(parent, true), mLinks(moduleCtrlr),
      mStyleId(QString::fromLatin1(kDefaultStyleId)) {
    setObjectName(QStringLiteral("PCMaskingBrushOptionsBar"));
    setResetButtonToolTip(tr("Reset the mask"));
    setInvertButtonToolTip(tr("Invert the mask"));
    using Bar = PCMaskingBrushOptionsBar;
    using Base = TessolMaskingBrushOptionsBar;
    // Size, feather and angle send both their changing and changed signals to one slot, so the
    // palette follows the slider during a drag. Opacity, flow, spacing and the smart brush values
    // are wired to the changed signal alone.
    connect(this, &Base::brushSizeChanging, this, &Bar::onBrushSizeChanged);
    connect(this, &Base::brushSizeChanged, this, &Bar::onBrushSizeChanged);
    connect(this, &Base::brushFeatherChanging, this, &Bar::onBrushFeatherChanged);
    connect(this, &Base::brushFeatherChanged, this, &Bar::onBrushFeatherChanged);
    connect(this, &Base::brushOpacityChanged, this, &Bar::onBrushOpacityChanged);
    connect(this, &Base::brushFlowChanged, this, &Bar::onBrushFlowChanged);
    connect(this, &Base::brushAngleChanging, this, &Bar::onBrushAngleChanged);
    connect(this, &Base::brushAngleChanged, this, &Bar::onBrushAngleChanged);
    connect(this, &Base::brushSpacingEnabledChanged, this, &Bar::onBrushSpacingEnabledChanged);
    connect(this, &Base::brushSpacingChanged, this, &Bar::onBrushSpacingChanged);
    connect(this, &Base::bruskoTransitionChanged, this, &Bar::onSmartBrushTransitionChanged);
    connect(this, &Base::bruskoThresholdChanged, this, &Bar::onSmartBrushThresholdChanged);
    connect(this, &Base::brushSizeWacomStateChanged, this, &Bar::onBrushSizeWacomStateChanged);
    connect(this, &Base::brushOpacityWacomStateChanged, this, &Bar::onBrushOpacityWacomStateChanged);
    connect(this, &Base::brushModeChanged, this, &Bar::onBrushModeChanged);
    connect(this, &Base::bruskoStateChanged, this, &Bar::onSmartBrushStateChanged);
    connect(this, &Base::eraseModeStateChanged, this, &Bar::onEraseModeStateChanged);
    connect(this, &Base::invertClicked, this, &Bar::onInvertClicked);
    connect(this, &Base::resetClicked, this, &Bar::onRevertClicked);
    // This connection is made with a SLOT string, so the destructor and leaveModule must name the
    // same slot text to undo it.
    if (mLinks.moduleCtrlr())
        if (KMFAssetMgr* assets = mLinks.moduleCtrlr()->assetMgr())
            assets->connectAssetsChanged(this, SLOT(onCustomBrushAssetsChanged()));
    // Called once by hand because the signal reports only later changes; without this the
    // drop-down would stay empty until the assets change.
    onCustomBrushAssetsChanged();

    mStylesMenu = new TessolMenu(this);
    // The menu starts empty and gets its style items each time it is about to open.
    connect(mStylesMenu, &QMenu::aboutToShow, this, &Bar::onAboutToShowStylesMenu);
    connect(mStylesMenu, &QMenu::aboutToHide, this, &Bar::onAboutToHideStylesMenu);
    connect(mStylesMenu, &QMenu::hovered, this, &Bar::onHoveredStylesMenu);
    connect(mStylesMenu, &QMenu::triggered, this, &Bar::onStyleMenuTriggered);
    if (styleMenuPopup()) styleMenuPopup()->setMenu(mStylesMenu);
    // The manager must exist before this connection, as the lambda uses mStyles without a test.
    // With a direct connection the style state is refreshed before the emit returns, so whatever
    // the refresh should see has to be set before emitting.
    mStyles = new VXStylesMgr(this);
    connect(
        this, &Bar::brushStyleChanged, this, [this] { mStyles->refreshStyleState(); }, Qt::DirectConnection);
    mStyles->setParentWidget(this);
    mStyles->initialize(this, VXStyleMgrSetupInfo(QStringLiteral("brushstyle"), QStringLiteral("BrushStyle"),
                                                  QStringLiteral("com.tessolsoftware.kmf.brushstyle")));
    // A double click on a label puts its slider back to a fixed value: 10 for transition, 4 for
    // threshold and 50 for spacing.
    connect(bruskoTransitionWidget(), &TessolHSliderEditWidgetBase::labelDoubleClicked, this,
            [this] { bruskoTransitionWidget()->setValue(10); });
    connect(bruskoThresholdWidget(), &TessolHSliderEditWidgetBase::labelDoubleClicked, this,
            [this] { bruskoThresholdWidget()->setValue(4); });
    connect(brushSpacingWidget(), &TessolHSliderEditWidgetBase::labelDoubleClicked, this,
            [this] { brushSpacingWidget()->setValue(50); });
}

// Outside connections are cut first, so neither the emitter nor the asset manager can call a bar
// that is being taken down. The menu and the styles manager are then deleted by hand while the
// bar's own members are still alive; Qt removes a deleted child from its parent, so they are not
// deleted twice.
PCMaskingBrushOptionsBar::~PCMaskingBrushOptionsBar() {
    mLinks.cutEmitter(this);
    if (mLinks.moduleCtrlr())
        if (KMFAssetMgr* assets = mLinks.moduleCtrlr()->assetMgr())
            assets->disconnectAssetsChanged(this, SLOT(onCustomBrushAssetsChanged()));
    // Deleting a menu that is still open can make it emit signals; after this disconnect none of
    // them reaches the bar's slots.
    if (mStylesMenu) disconnect(mStylesMenu, nullptr, this, nullptr);
    delete mStylesMenu;
    mStylesMenu = nullptr;
    delete mStyles;
    mStyles = nullptr;
}

// Asked anew for every transfer, so a value goes to the tool that is current at that moment and
// not to one remembered earlier. The 0 without a palette is only a fallback: the callers here test
// the palette before they use the result.
int32_t PCMaskingBrushOptionsBar::current() const {
    return mLinks.palette() ? mLinks.palette()->currentTool() : 0;
}

void PCMaskingBrushOptionsBar::setupBrushSizes() {
    // The base sets up first, so the defaults given below are the ones that remain.
    TessolMaskingBrushOptionsBar::setupBrushSizes();
    brushSizeWidget()->setDefaultValue(200);
    brushFeatherWidget()->setDefaultValue(50);
    brushOpacityWidget()->setDefaultValue(100);
    brushFlowWidget()->setDefaultValue(100);
    brushAngleWidget()->setDefaultValue(0);
}

// ---- Forwarding ------------------------------------------------------------------------

void PCMaskingBrushOptionsBar::onBrushModeChanged(TessolBrushMode mode) {
    // Like the slots that follow, this drops the change when there is no palette. Nothing is kept
    // in the bar for later; the next update reads the palette's own value.
    if (mLinks.palette()) mLinks.palette()->setToolBrushMode(current(), mode);
}
void PCMaskingBrushOptionsBar::onBrushSizeChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSize(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushFeatherChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushFeather(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushOpacityChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushOpacity(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushFlowChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushFlow(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushAngleChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushAngle(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushSpacingEnabledChanged(int state) {
    // Only Qt::Checked counts as on; a partially checked box would be off. The pen pressure, smart
    // brush and erase slots use the same test.
    if (mLinks.palette()) mLinks.palette()->setToolBrushSpacingEnabled(current(), state == Qt::Checked);
    // Enables or greys the spacing control itself, and does so even without a palette.
    setBrushSpacingEnabled(state == Qt::Checked);
}
void PCMaskingBrushOptionsBar::onBrushSpacingChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSpacing(current(), value);
}
void PCMaskingBrushOptionsBar::onBrushSizeWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureSize(current(), state == Qt::Checked);
}
void PCMaskingBrushOptionsBar::onBrushOpacityWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureOpacity(current(), state == Qt::Checked);
}
void PCMaskingBrushOptionsBar::onSmartBrushStateChanged(int state) {
    // No tool is passed here or for transition, threshold and erase: these settings belong to the
    // whole palette, so a change made under one brush holds for the others.
    if (mLinks.palette()) mLinks.palette()->setSmartBrushEnabled(state == Qt::Checked);
}
void PCMaskingBrushOptionsBar::onSmartBrushTransitionChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setSmartBrushTransition(value);
}
void PCMaskingBrushOptionsBar::onSmartBrushThresholdChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setSmartBrushThreshold(value);
}
void PCMaskingBrushOptionsBar::onEraseModeStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setEraseModeEnabled(state == Qt::Checked);
}
void PCMaskingBrushOptionsBar::onInvertClicked() {
    // Invert and reset act on the module's masks and not on a brush setting, so they go to the
    // module controller instead of the palette.
    if (mLinks.moduleCtrlr()) mLinks.moduleCtrlr()->invertMask();
}
void PCMaskingBrushOptionsBar::onRevertClicked() {
    if (mLinks.moduleCtrlr()) mLinks.moduleCtrlr()->resetAllMasks();
}
void PCMaskingBrushOptionsBar::onCustomBrushIsUserChanged(bool user) {
    if (mLinks.palette()) mLinks.palette()->setToolCustomBrushIsUser(current(), user);
}
void PCMaskingBrushOptionsBar::onCustomBrushCategoryChanged(const QString& category) {
    if (mLinks.palette()) mLinks.palette()->setToolCustomBrushCategory(current(), category);
}
void PCMaskingBrushOptionsBar::onCustomBrushNameChanged(const QString& name) {
    if (mLinks.palette()) mLinks.palette()->setToolCustomBrushName(current(), name);
}

// ---- Updating --------------------------------------------------------------------------

void PCMaskingBrushOptionsBar::updateBrushSize() {
    // The blocking setter is needed: a plain one would emit brushSizeChanged, and
    // onBrushSizeChanged would write the value straight back to the palette. The other update
    // methods follow the same rule.
    if (mLinks.palette()) setBrushSizeAndBlockSignals(mLinks.palette()->toolBrushSize(current()));
}
void PCMaskingBrushOptionsBar::updateBrushFeather() {
    if (mLinks.palette()) setBrushFeatherAndBlockSignals(mLinks.palette()->toolBrushFeather(current()));
}
void PCMaskingBrushOptionsBar::updateBrushOpacity() {
    if (mLinks.palette()) setBrushOpacityAndBlockSignals(mLinks.palette()->toolBrushOpacity(current()));
}
void PCMaskingBrushOptionsBar::updateBrushFlow() {
    if (mLinks.palette()) setBrushFlowAndBlockSignals(mLinks.palette()->toolBrushFlow(current()));
}
void PCMaskingBrushOptionsBar::updateBrushAngle() {
    if (mLinks.palette()) setBrushAngleAndBlockSignals(mLinks.palette()->toolBrushAngle(current()));
}
void PCMaskingBrushOptionsBar::updateBrushSpacing() {
    if (!mLinks.palette()) return;
    const bool on = mLinks.palette()->toolBrushSpacingEnabled(current());
    setBrushSpacingCheckBoxAndBlockSignals(PCCheckState(on));
    // The check box was set with its signals blocked, so onBrushSpacingEnabledChanged does not run
    // and the spacing control has to be enabled or greyed here.
    setBrushSpacingEnabled(on);
    setBrushSpacingAndBlockSignals(mLinks.palette()->toolBrushSpacing(current()));
}
void PCMaskingBrushOptionsBar::updateBrushMode() {
    if (!mLinks.palette()) return;
    const TessolBrushMode mode = mLinks.palette()->toolBrushMode(current());
    // Erase is not passed to the mode control; while the palette's tool erases, the control goes
    // on showing the mode it had before.
    if (mode != kTessolBrushErase) setBrushModeAndBlockSignals(mode);
}
void PCMaskingBrushOptionsBar::updateSmartBrushState() {
    if (mLinks.palette())
        setBruskoStateAndBlockSignals(PCCheckState(mLinks.palette()->isSmartBrushEnabled()));
}
void PCMaskingBrushOptionsBar::updateSmartBrushTransition() {
    if (mLinks.palette()) setBruskoTransitionAndBlockSignals(mLinks.palette()->smartBrushTransition());
}
void PCMaskingBrushOptionsBar::updateSmartBrushThreshold() {
    if (mLinks.palette()) setBruskoThresholdAndBlockSignals(mLinks.palette()->smartBrushThreshold());
}
void PCMaskingBrushOptionsBar::updateWacomStates() {
    if (!mLinks.palette()) return;
    setBrushSizeWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureSize(current())));
    setBrushOpacityWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureOpacity(current())));
}

void PCMaskingBrushOptionsBar::updateControls() {
    updateBrushSize();
    updateBrushFeather();
    updateBrushOpacity();
    updateBrushFlow();
    updateBrushAngle();
    updateBrushSpacing();
    updateBrushMode();
    updateSmartBrushState();
    updateWacomStates();
    setEraseModeCheckBoxEnabled(false);
}

void PCMaskingBrushOptionsBar::showEvent(QShowEvent* event) {
    TessolMaskingBrushOptionsBar::showEvent(event);
    // Flow, spacing, pen pressure and the smart brush have no emitter signal in orderIn, so a
    // change made elsewhere shows up through this refresh.
    updateControls();
}

void PCMaskingBrushOptionsBar::orderIn() {
    // Without an emitter the method returns before it touches existing connections.
    PCEmitter* emitter = mLinks.emitter();
    if (!emitter) return;
    // Old connections go first, so that calling orderIn twice in a row does not connect each
    // signal twice and run every update double.
    mLinks.cutEmitter(this);
    using Bar = PCMaskingBrushOptionsBar;
    // The overload without arguments is chosen because the update methods take no value: the
    // signal only says that something changed, and the palette is read for the result.
    connect(emitter, qOverload<>(&PCEmitter::brushSizeChanged), this, &Bar::updateBrushSize);
    connect(emitter, &PCEmitter::brushSizeLarger, this, &Bar::updateBrushSize);
    connect(emitter, &PCEmitter::brushSizeSmaller, this, &Bar::updateBrushSize);
    connect(emitter, &PCEmitter::brushFeatherSofter, this, &Bar::updateBrushFeather);
    connect(emitter, &PCEmitter::brushFeatherHarder, this, &Bar::updateBrushFeather);
    connect(emitter, qOverload<>(&PCEmitter::brushOpacityChanged), this, &Bar::updateBrushOpacity);
    // The loop works because these twelve signals share one signature; a braced list of pointers
    // with differing types would not compile. Each of them ends in the same reread of the opacity.
    for (auto signal :
         {&PCEmitter::brushOpacity10, &PCEmitter::brushOpacity20, &PCEmitter::brushOpacity30,
          &PCEmitter::brushOpacity40, &PCEmitter::brushOpacity50, &PCEmitter::brushOpacity60,
          &PCEmitter::brushOpacity70, &PCEmitter::brushOpacity80, &PCEmitter::brushOpacity90,
          &PCEmitter::brushOpacity100, &PCEmitter::brushOpacityHarder, &PCEmitter::brushOpacitySofter})
        connect(emitter, signal, this, &Bar::updateBrushOpacity);
    connect(emitter, &PCEmitter::brushAngleIncrement, this, &Bar::updateBrushAngle);
    connect(emitter, &PCEmitter::brushAngleDecrement, this, &Bar::updateBrushAngle);
    connect(emitter, &PCEmitter::toggleBrushMode, this, &Bar::updateBrushMode);
    connect(emitter, &PCEmitter::brushModeChanged, this, &Bar::updateBrushMode);
}

void PCMaskingBrushOptionsBar::orderOut() {
    // Only the emitter is cut. The asset connection stays, so the tip list is still rebuilt while
    // the bar is out of use.
    mLinks.cutEmitter(this);
}

void PCMaskingBrushOptionsBar::leaveModule() {
    // The asset manager is the module's: the bar stops hearing it now.
    if (IVXModuleCtrlr* module = mLinks.moduleCtrlr())
        if (KMFAssetMgr* assets = module->assetMgr())
            assets->disconnectAssetsChanged(this, SLOT(onCustomBrushAssetsChanged()));
    // Comes last, since the disconnect above still needs the module controller held by mLinks.
    mLinks.leaveModule(this);
}

// ---- Custom tips -----------------------------------------------------------------------

void PCMaskingBrushOptionsBar::onCustomBrushAssetsChanged() {
    // Rebuilds the whole drop-down and may run any number of times. The icon starts empty again,
    // otherwise addFile would pile up the same files on each run.
    mDefaultIcon = QIcon();
    mDefaultIcon.addFile(QStringLiteral(":/VXWidgets/ToolButtons/Circle.png"), QSize(64, 64));
    mDefaultIcon.addFile(QStringLiteral(":/VXWidgets/ToolButtons/Circle@2x.png"), QSize(64, 64));
    TessolToolButton* button = customBrushToolButton();
    // The drop-down of an earlier asset list goes whole.
    button->setMenu(nullptr);
    // The model is deleted last because the view refers to it until the action has taken the view
    // down. The container and view die with the action, so their pointers are only cleared below.
    // On the first run all of these are null and the deletes do nothing.
    delete mCustomMenu;
    delete mCustomAction; // with the picker it carries
    delete mCustomModel;
    mCustomContainer = nullptr;
    mCustomView = nullptr;

    // The round brush first, then the collection's categories with their
    // tips, four to a row.
    mCustomModel = new VXAssetTreeViewModel(this);
    // This row is added before any asset is looked for, so row 0 exists even when there is no
    // module, no asset manager or no collection.
    auto* round = new QStandardItem(mDefaultIcon, QStringLiteral("circle"));
    round->setData(QString(), Qt::UserRole + 1);
    round->setToolTip(tr("Circle"));
    round->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    mCustomModel->appendRow(round);
    KMFAssetMgr* assets = mLinks.moduleCtrlr() ? mLinks.moduleCtrlr()->assetMgr() : nullptr;
    // Each collection obtained from copyCollection must be handed back with releaseCollection
    // under the same kind; that is done as soon as the model has been filled.
    if (KMFAssetCollection* brushes = assets ? assets->copyCollection(KMFAssetKind::kBrushShapes) : nullptr) {
        brushes->loadStandardItemModel(mCustomModel, VXAssetTreeViewModel::kColumnCount);
        assets->releaseCollection(KMFAssetKind::kBrushShapes, brushes);
    }

    mCustomContainer = new QWidget(button);
    auto* column = new QVBoxLayout(mCustomContainer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mCustomView = new VXAssetTreeView(mCustomContainer);
    mCustomView->setObjectName(QStringLiteral("customBrushView"));
    mCustomView->setModel(mCustomModel);
    column->addWidget(mCustomView);
    // Connected anew on every rebuild, as the view is new; the former connection ended with the
    // former view.
    connect(mCustomView, &VXAssetTreeView::currentAssetChanged, this,
            &PCMaskingBrushOptionsBar::onCustomBrushChanged);
    mCustomAction = new QWidgetAction(button);
    // The action takes ownership of the container here, which is why deleting the action is enough
    // on the next rebuild.
    mCustomAction->setDefaultWidget(mCustomContainer);
    mCustomMenu = new TessolMenu(button);
    mCustomMenu->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }")
                                   .arg(VXTheme::PANE_HEADER_BACKGROUND_COLOR.name()));
    mCustomMenu->addAction(mCustomAction);
    button->setMenu(mCustomMenu);
    button->setIcon(mDefaultIcon);
    button->setToolTip(tr("Circle"));
    {
        // Without the blocker, selecting the first row could reach onCustomBrushChanged, and a
        // mere change of the asset list would overwrite the tool's tip and feather in the palette.
        const QSignalBlocker quiet(mCustomView);
        mCustomView->setCurrentIndex(mCustomModel->index(0, 0));
    }
}

// Takes a new tip, either picked in the drop-down or found by applyBrushStyle. An empty category
// means the round brush, whatever the other arguments hold. The name serves only as the tool tip;
// what the palette stores as the tip's name is the text in data.
void PCMaskingBrushOptionsBar::onCustomBrushChanged(const QString& category, bool user, const QString& name,
                                                    const QIcon& icon, const QVariant& data) {
    // The picker sits in a widget action, so a click in it does not close the menu the way an
    // ordinary menu item would.
    if (mCustomMenu && mCustomMenu->isVisible()) mCustomMenu->hide();
    TessolToolButton* button = customBrushToolButton();
    button->setIcon(category.isEmpty() ? mDefaultIcon : icon);
    button->setToolTip(category.isEmpty() ? tr("Circle") : name);
    if (mLinks.palette()) {
        // Read once, so that category, user flag and name are sure to land on the same tool.
        const int32_t tool = current();
        mLinks.palette()->setToolCustomBrushCategory(tool, category);
        mLinks.palette()->setToolCustomBrushIsUser(tool, user);
        mLinks.palette()->setToolCustomBrushName(tool, data.toString());
    }
    emit brushStyleChanged();
    // A new tip brings its own feather: 25 for the round brush, 0 for a custom one. This replaces
    // any feather set earlier, so a caller that wants another value must set it after this call.
    if (mLinks.palette()) mLinks.palette()->setToolBrushFeather(current(), category.isEmpty() ? 25 : 0);
}

// ---- Styles ----------------------------------------------------------------------------

void PCMaskingBrushOptionsBar::onAboutToShowStylesMenu() {
    if (mStyles && mStylesMenu) mStyles->addStyleMenuItems(mStylesMenu);
}

void PCMaskingBrushOptionsBar::onStyleMenuTriggered(QAction* action) {
    if (!action || !mStyles) return;
    // The action's data holds either a command id or a style id. The three commands are tested
    // first, and only what is left is looked up as a style; an unknown id does nothing.
    const QString id = action->data().toString();
    if (mStyles->isUpdateStyleCommand(id)) {
        mStyles->updateStyle();
    } else if (mStyles->isSaveStyleCommand(id)) {
        mStyles->saveNewStyle();
    } else if (mStyles->isDeleteStyleCommand(id)) {
        mStyles->deleteStyle();
    } else if (VXNDPresetWrapper* style = mStyles->getStyle(id)) {
        applyBrushStyle(style->data());
        // applyBrushStyle already emits brushStyleChanged through onCustomBrushChanged, but at
        // that point the old style id is still current and the style's feather is not yet set. The
        // id is therefore changed here and the signal sent once more, so that the last refresh
        // sees both.
        setCurrentStyleID(id);
        emit brushStyleChanged();
        // getStyle hands over a reference that has to be given back, and only after data() has
        // been used.
        style->Release();
    }
}

VXResult PCMaskingBrushOptionsBar::currentSettingsData(QByteArray* data) {
    // A null pointer is the one failure. Without a palette the result is an empty JSON object and
    // still kVXNoErr.
    if (!data) return kVXErrBadArgument;
    PCToolController* palette = mLinks.palette();
    QJsonObject style;
    if (palette) {
        const int32_t tool = current();
        // QJsonValue has no constructor for unsigned integers, so the mode is widened to qint64;
        // applyBrushStyle casts it back to uint32_t.
        style.insert(QStringLiteral("mode"), qint64(palette->toolBrushMode(tool)));
        style.insert(QStringLiteral("size"), palette->toolBrushSize(tool));
        style.insert(QStringLiteral("feather"), palette->toolBrushFeather(tool));
        style.insert(QStringLiteral("opacity"), palette->toolBrushOpacity(tool));
        style.insert(QStringLiteral("flow"), palette->toolBrushFlow(tool));
        style.insert(QStringLiteral("angle"), palette->toolBrushAngle(tool));
        style.insert(QStringLiteral("brush_user"), palette->toolCustomBrushIsUser(tool));
        style.insert(QStringLiteral("brush_category"), palette->toolCustomBrushCategory(tool));
        style.insert(QStringLiteral("brush_name"), palette->toolCustomBrushName(tool));
        style.insert(QStringLiteral("spacing_enabled"), palette->toolBrushSpacingEnabled(tool));
        style.insert(QStringLiteral("spacing"), palette->toolBrushSpacing(tool));
        style.insert(QStringLiteral("pressure_size"), palette->toolPressureSize(tool));
        style.insert(QStringLiteral("pressure_opacity"), palette->toolPressureOpacity(tool));
        // The spelling of this key is part of the stored format. matchesSettings and
        // applyBrushStyle look for exactly the same text, so changing it in one place would lose
        // the setting in existing styles.
        style.insert(QStringLiteral("smart_enablerd"), palette->isSmartBrushEnabled());
        style.insert(QStringLiteral("smart_transition"), palette->smartBrushTransition());
        style.insert(QStringLiteral("smart_threshold"), palette->smartBrushThreshold());
    }
    *data = QJsonDocument(style).toJson(QJsonDocument::Indented);
    return kVXNoErr;
}

bool PCMaskingBrushOptionsBar::matchesSettings(const QByteArray& data) {
    QJsonObject stored;
    // Data that can't be read counts as matching, so it is never reported as a difference from the
    // current settings.
    if (!parseStyle(data, &stored)) return true;
    QByteArray now;
    currentSettingsData(&now);
    // The current settings go through the same JSON text as a saved style, so both sides are
    // compared as JSON values of the same kinds.
    const QJsonObject current = QJsonDocument::fromJson(now).object();
    static const char* const keys[] = {
        "mode",           "size",          "feather",          "opacity",        "flow",
        "angle",          "brush_user",    "brush_category",   "brush_name",     "spacing_enabled",
        "spacing",        "pressure_size", "pressure_opacity", "smart_enablerd", "smart_transition",
        "smart_threshold"};
    for (const char* key : keys) {
        const QJsonValue value = stored.value(QLatin1String(key));
        // A key the style lacks is no difference: {"size": 200} matches as long as the size is
        // 200, whatever the other settings are. Keys outside the list are not looked at.
        if (value.isUndefined()) continue;
        const QJsonValue mine = current.value(QLatin1String(key));
        // Numbers are compared without their fraction, in line with readInt: a stored 50.7 equals
        // a current 50. Everything else must agree in type and value, so the text "50" differs
        // from the number 50.
        if (value.isDouble() && mine.isDouble()) {
            if (qint64(value.toDouble()) != qint64(mine.toDouble())) return false;
        } else if (value != mine) {
            return false;
        }
    }
    return true;
}

VXResult PCMaskingBrushOptionsBar::applyBrushStyle(const QByteArray& data) {
    QJsonObject style;
    // Parsing comes before the palette test, so bad data is reported even when there is no
    // palette. With good data and no palette the style is accepted but nothing is changed.
    if (!parseStyle(data, &style)) return kVXErrBadArgument;
    PCToolController* palette = mLinks.palette();
    if (!palette) return kVXNoErr;
    const int32_t tool = current();
    // Both variables are shared by all keys below. That works because each setter runs only if its
    // reader returned true, so a value left over from an earlier key is never applied.
    int number = 0;
    bool flag = false;
    if (readInt(style, "mode", &number)) palette->setToolBrushMode(tool, uint32_t(number));
    if (readInt(style, "size", &number)) palette->setToolBrushSize(tool, number);
    if (readInt(style, "opacity", &number)) palette->setToolBrushOpacity(tool, number);
    if (readInt(style, "flow", &number)) palette->setToolBrushFlow(tool, number);
    if (readInt(style, "angle", &number)) palette->setToolBrushAngle(tool, number);
    if (readBool(style, "spacing_enabled", &flag)) {
        palette->setToolBrushSpacingEnabled(tool, flag);
        setBrushSpacingEnabled(flag);
    }
    if (readInt(style, "spacing", &number)) palette->setToolBrushSpacing(tool, number);
    if (readBool(style, "pressure_size", &flag)) palette->setToolPressureSize(tool, flag);
    if (readBool(style, "pressure_opacity", &flag)) palette->setToolPressureOpacity(tool, flag);
    if (readBool(style, "smart_enablerd", &flag)) palette->setSmartBrushEnabled(flag);
    if (readInt(style, "smart_transition", &number)) palette->setSmartBrushTransition(number);
    if (readInt(style, "smart_threshold", &number)) palette->setSmartBrushThreshold(number);

    // The tip is looked up among the collection's items, never as a path.
    bool user = false;
    // The result is ignored on purpose: if the key is missing or no boolean, user stays false.
    readBool(style, "brush_user", &user);
    const QString category = style.value(QStringLiteral("brush_category")).toString();
    const QString stored = style.value(QStringLiteral("brush_name")).toString();
    // Only the last suffix is removed before the lookup: "leaf.png" becomes "leaf", "a.b.png"
    // becomes "a.b", and a name without a dot stays whole.
    const int dot = stored.lastIndexOf(QLatin1Char('.'));
    const QString item = dot < 0 ? stored : stored.left(dot);
    KMFAsset* found = nullptr;
    KMFAssetMgr* assets = mLinks.moduleCtrlr() ? mLinks.moduleCtrlr()->assetMgr() : nullptr;
    // An empty category or name can't name an item, so the collection is not even fetched and the
    // style ends up with the round brush.
    KMFAssetCollection* brushes = assets && !category.isEmpty() && !item.isEmpty()
                                      ? assets->copyCollection(KMFAssetKind::kBrushShapes)
                                      : nullptr;
    if (brushes) found = brushes->itemWithCategoryCopy(category, item, user);
    if (found) {
        // The palette is given the file name of the asset that was found, not the text from the
        // style; the stored text is used only as the tool tip.
        onCustomBrushChanged(category, user, stored, QIcon(found->assetPath().toString()),
                             QVariant(found->assetPath().filename()));
        found->Release();
    } else {
        // Also reached when the style has no tip keys. {"size": 80} thus sets the size to 80 and
        // the tip to the round brush, with its feather of 25.
        onCustomBrushChanged(QString(), false, QString(), QIcon(), QVariant());
    }
    // The row selected earlier need not be the tip just applied, so the selection is cleared.
    // Signals are blocked to keep this from being taken as the choice of a new tip.
    if (mCustomView) {
        const QSignalBlocker quiet(mCustomView);
        mCustomView->setCurrentIndex(QModelIndex());
    }
    // Handed back after the found item has been released. A non-null collection implies a non-null
    // asset manager, so no second test is needed.
    if (brushes) assets->releaseCollection(KMFAssetKind::kBrushShapes, brushes);
    // Must follow onCustomBrushChanged, which sets a feather of its own. A style with a custom tip
    // and feather 30 goes to 0 first and then to 30; in the reverse order it would end at 0.
    if (readInt(style, "feather", &number)) onBrushFeatherChanged(number);
    // The setters above wrote to the palette only. Reading everything back makes the controls show
    // the values the palette holds, which may differ from those in the style.
    updateControls();
    return kVXNoErr;
}

void PCMaskingBrushOptionsBar::setStyleState(const QString&, const QString& name, bool modified) {
    // Both parts are filled in by a single arg call, so a style name that itself contains "%2" is
    // shown as it is and does not swallow the mark.
    if (QToolButton* button = styleMenuPopup())
        button->setText(modified ? tr("%1%2").arg(name, QLatin1String(VXStylesMgr::kModifiedMark)) : name);
}

#include "moc_pcmaskingbrushoptionsbar.cpp"
