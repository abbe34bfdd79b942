/*
 * Edits the curves of a VXCoreStackBundleToneEnhancer and offers its styles in a menu. Signals
 * from the curve editor go to the vxtonecurves functions: a curve in motion only updates the
 * filter, while a finished curve or a change of curve type becomes one undo step through
 * commitCurveChange. The pane then refreshes itself from the bundle, which loads the stored curves
 * back into the editor. The menu follows its own path: it is filled when it opens, previews on
 * hover, and on a trigger either applies a style or runs a command.
 */
#include "vxcorestackpanecurves.h"

#include <QAction>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>

#include <algorithm>
#include <functional>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCurvesWidget.h"
#include "vx/widgets/TessolMenus.h"
#include "vxcorestackpanestyleform.h"

// Uses three fixed rows: style, separator and editor.
void VXCoreStackPaneCurves::Form::setupUi(VXCoreStackPane* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneCurves"));
    pane->resize(232, 303);
    formLayout = vxpaneform::paneLayout(pane, 1);
    styleLabel = new TessolLabel(pane);
    styleLabel->setObjectName(QStringLiteral("styleLabel"));
    styleLabel->setMinimumSize(78, 22);
    styleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formLayout->setWidget(0, QFormLayout::LabelRole, styleLabel);
    styleMenuPopup = new TessolPopupMenuButton(pane);
    styleMenuPopup->setObjectName(QStringLiteral("styleMenuPopup"));
    styleMenuPopup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleMenuPopup->setMinimumHeight(22);
    // The button names the bundle's style, not the entry last chosen.
    styleMenuPopup->setShowsChosenText(false);
    formLayout->setWidget(0, QFormLayout::FieldRole, styleMenuPopup);
    line0 = vxpaneform::line(pane, "line0");
    vxpaneform::span(formLayout, 1, line0);
    curvesWidget = new TessolCurvesWidget(pane);
    curvesWidget->setObjectName(QStringLiteral("curvesWidget"));
    curvesWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With the Fixed vertical policy the layout keeps the editor at its hinted height; the
    // explicit minimum holds that height as a lower bound too.
    curvesWidget->setMinimumHeight(curvesWidget->sizeHint().height());
    vxpaneform::span(formLayout, 2, curvesWidget);
    retranslateUi(pane);
}

void VXCoreStackPaneCurves::Form::retranslateUi(VXCoreStackPane* pane) {
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneCurves", text); };
    pane->setWindowTitle(tr("Curves"));
    styleLabel->setToolTip(tr("Set the style"));
    styleLabel->setText(tr("Style"));
    styleMenuPopup->setToolTip(tr("Set the style"));
    styleMenuPopup->setText(tr("Default"));
}

// The menu belongs to the pane and is only lent to the button by setMenu(). Every connection is
// recorded so that the destructor can cut it.
VXCoreStackPaneCurves::VXCoreStackPaneCurves(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mMenu = new TessolMenu(this);
    mMenu->setObjectName(QStringLiteral("stylesMenu"));
    mForm->setupUi(this);
    TessolCurvesWidget* curves = mForm->curvesWidget;
    mConnections << connect(curves, &TessolCurvesWidget::curveTypeChanged, this,
                            &VXCoreStackPaneCurves::onCurveTypeChanged);
    mConnections << connect(curves, &TessolCurvesWidget::curveChanging, this,
                            &VXCoreStackPaneCurves::onCurvesChanging);
    mConnections << connect(curves, &TessolCurvesWidget::curveChanged, this,
                            &VXCoreStackPaneCurves::onCurvesChanged);
    mConnections << connect(mMenu, &QMenu::aboutToShow, this,
                            &VXCoreStackPaneCurves::onAboutToShowStylesMenu);
    mConnections << connect(mMenu, &QMenu::aboutToHide, this,
                            &VXCoreStackPaneCurves::onAboutToHideStylesMenu);
    mConnections << connect(mMenu, &QMenu::hovered, this, &VXCoreStackPaneCurves::onHoveredStylesMenu);
    mConnections << connect(mMenu, &QMenu::triggered, this, &VXCoreStackPaneCurves::onTriggeredStylesMenu);
    mForm->styleMenuPopup->setMenu(mMenu);
    mConnections << connect(this, &VXCoreStackPane::modelChanged, this,
                            &VXCoreStackPane::onStyleUpdateButtonTextIfModified);
}

// The menu and the editor are children and outlive this body. Their signals are cut first, so no
// handler can run once mForm is deleted.
VXCoreStackPaneCurves::~VXCoreStackPaneCurves() {
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    delete mForm;
}

// Gives null when there is no bundle or when it is of another class. The vxtonecurves functions
// accept that null, so callers here pass it on untested.
VXCoreStackBundleToneEnhancer* VXCoreStackPaneCurves::curvesBundle() const {
    return dynamic_cast<VXCoreStackBundleToneEnhancer*>(bundle());
}

VXResult VXCoreStackPaneCurves::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The table is an empty array, because the editor is driven by its signals and by
    // vxtonecurves::show() and not by bound keys.
    if (VXResult err = parseBindingJson(bundle(), QByteArrayLiteral("\n[\n]\n")))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    onStyleUpdateButtonTextIfModified(nullptr);
    return kVXNoErr;
}

// The editor is brought up to date even if the base update failed, and it is disabled if there is
// no fitting bundle. The base result is still returned.
VXResult VXCoreStackPaneCurves::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    vxtonecurves::show(mForm->curvesWidget, curvesBundle());
    onStyleUpdateButtonTextIfModified(nullptr);
    return result;
}

void VXCoreStackPaneCurves::onResetClicked() {
    // Written before the base reset, so a style name reported during the reset would replace it.
    mForm->styleMenuPopup->setText(tr("Default"));
    VXCoreStackPane::onResetClicked();
}

void VXCoreStackPaneCurves::onUpdateSelectedStyle(const QString& id, const QString& name, bool modified) {
    (void)id;
    // An empty name leaves the button's text as it was.
    if (name.isEmpty()) return;
    // A modified style named Warm shows as "Warm*". Both values go into one arg() call, so a "%2"
    // inside a style name is not taken for the second placeholder.
    mForm->styleMenuPopup->setText(
        tr("%1%2").arg(VXWidgetsEscapeMnemonic(name), modified ? QStringLiteral("*") : QString()));
}

void VXCoreStackPaneCurves::onCurvesChanging(VXBezierCurveType type, VXBezierCurve* curve) {
    vxtonecurves::preview(this, curvesBundle(), type, curve);
}

void VXCoreStackPaneCurves::onCurvesChanged(VXBezierCurveType type, VXBezierCurve* curve) {
    vxtonecurves::commitCurve(this, curvesBundle(), type, curve);
}

void VXCoreStackPaneCurves::onCurveTypeChanged(VXBezierCurveType type) {
    vxtonecurves::commitCurveType(this, curvesBundle(), type);
}

// --- Shared curve edits ----------------------------------------------------

namespace {

// One undo step: `change` runs between the settings from before and after.
void commitCurveChange(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* curves, VXBezierCurveType type,
                       const std::function<void(VXCoreStackBundleToneEnhancer*)>& change) {
    // With no pane or no bundle nothing is changed and no undo step is made.
    if (!pane || !curves) return;
    auto* cmd =
        new VXCoreStackCmdBundleChange(pane->stackCtrlr(), VXCoreStackGroupFromBundle(curves), curves);
    // The live steps touched only the filter: the set is still as before.
    cmd->loadOrigInfoFromBundle();
    // Has to stay between the two load calls: the first records the settings to go back to, the
    // second those to return to on redo.
    change(curves);
    cmd->setValueTextCurve(int32_t(type));
    cmd->loadInfoFromBundle();
    // The change is already in the bundle when the command is pushed, and this marks it so.
    cmd->setApplied(true);
    // Without an undo stack the change still stands, but it cannot be undone and the command is
    // freed here.
    if (KMFUndoStack* undo = pane->undoStack())
        undo->push(cmd);
    else
        delete cmd;
    pane->updateFromBundle();
    pane->notifyStackChanged(false);
}

} // namespace

void vxtonecurves::preview(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* curves,
                           VXBezierCurveType type, VXBezierCurve* curve) {
    // Valid types are 0 to 3, one for each curve that show() loads. This path makes no undo
    // command and does not refresh the pane.
    if (!pane || !curves || type < 0 || type > 3) return;
    curves->updateCurves(int32_t(type), curve);
    pane->notifyStackChanged(false);
}

void vxtonecurves::commitCurve(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* curves,
                               VXBezierCurveType type, VXBezierCurve* curve) {
    if (type < 0 || type > 3) return;
    // The curve pointer is captured as it is, which works because the lambda runs before
    // commitCurveChange() returns.
    commitCurveChange(pane, curves, type, [type, curve](VXCoreStackBundleToneEnhancer* b) {
        // The set keeps a copy: the editor goes on editing its own curve.
        auto* kept = new VXBezierCurve(int32_t(type), VXCoreStackBundleCurvesData::kGridSize,
                                       VXCoreStackBundleCurvesData::kSlotCount);
        // With a null curve the newly constructed one is stored. The type is set after the copy,
        // so the stored curve carries its slot's type whatever the source held.
        if (curve) *kept = *curve;
        kept->setType(int32_t(type));
        b->setCurve(int32_t(type), kept);
        // Drops the reference that came from new. From here the curve lives by the set's hold on
        // it, so the next line fetches it from the set again.
        kept->Release();
        b->updateCurves(int32_t(type), b->curve(int32_t(type)));
    });
}

// Switching the curve being edited is stored in the bundle, so it is an undo step of its own.
void vxtonecurves::commitCurveType(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* curves,
                                   VXBezierCurveType type) {
    if (type < 0 || type > 3) return;
    commitCurveChange(pane, curves, type,
                      [type](VXCoreStackBundleToneEnhancer* b) { b->curveType = int32_t(type); });
}

void vxtonecurves::show(TessolCurvesWidget* editor, const VXCoreStackBundleToneEnhancer* curves) {
    if (!editor) return;
    if (curves) {
        for (int t = 0; t < 4; ++t)
            editor->setCurve(VXBezierCurveType(t), curves->curve(t));
        // A stored type outside the range is pulled to the nearest end: -1 shows curve 0 and 7
        // shows curve 3.
        editor->setCurveType(VXBezierCurveType(std::clamp(curves->curveType, 0, 3)));
    }
    // Without a bundle the editor keeps the curves it last had and is only disabled.
    editor->setEnabled(curves != nullptr);
}

// --- Styles menu -----------------------------------------------------------

void VXCoreStackPaneCurves::onAboutToShowStylesMenu() {
    populateStyleMenu(mMenu);
    // Cleared first, so the ID stays empty when no entry is checked. If several were checked, the
    // last would win.
    mCheckedStyleID.clear();
    for (QAction* action : mMenu->actions())
        if (action->isChecked()) mCheckedStyleID = action->data().toString();
}

void VXCoreStackPaneCurves::onAboutToHideStylesMenu() {
    // The empty ID means no style was picked by closing. mCheckedStyleID is left alone, because
    // the trigger handler still compares against it.
    onStyleMenuDismissed(QString());
}

void VXCoreStackPaneCurves::onHoveredStylesMenu(QAction* action) {
    if (!action) return;
    if (action->isEnabled()) {
        onStyleChanging(action->data().toString());
        return;
    }
    // A disabled entry is not previewed; the highlight moves on to the next usable one, or stays
    // if there is none.
    if (QAction* next = findNextEnabledAction(action)) mMenu->setActiveAction(next);
}

void VXCoreStackPaneCurves::onTriggeredStylesMenu(QAction* action) {
    if (!action) return;
    // A false result means that a style was picked, a true one that a menu command ran.
    if (!onStyleMenuTriggeredWithName(action, QString())) {
        // Applied there as one entry (the menu closed first, so no preview
        // is open to complete).
        mCheckedStyleID = action->data().toString();
        return;
    }
    // A command ran: when the checked style is gone, back to the defaults.
    const TessolToolButtonMenu entries = styleList();
    // If the checked style was X and the command left only Y in the list, no entry matches and the
    // pane is reset. If X is still listed, nothing more happens.
    for (const TessolToolButtonMenuEntry& entry : entries)
        if (!mCheckedStyleID.isEmpty() && entry.uuid() == mCheckedStyleID) return;
    if (mCheckedStyleID.isEmpty()) return;
    mCheckedStyleID.clear();
    onResetClicked();
}

static bool eligible(const QAction* action) {
    return action && action->isEnabled() && !action->text().isEmpty() && !action->isSeparator();
}

// Searches forward and wraps round, without returning the starting action. From index 3 of 5 it
// tries 4, then 0, 1 and 2. An action not in the menu has index -1, so the first loop covers the
// whole list.
QAction* VXCoreStackPaneCurves::findNextEnabledAction(QAction* action) const {
    const QList<QAction*> actions = mMenu->actions();
    const int j = actions.indexOf(action);
    for (int i = j + 1; i < actions.size(); ++i)
        if (eligible(actions[i])) return actions[i];
    for (int i = 0; i < j; ++i)
        if (eligible(actions[i])) return actions[i];
    return nullptr;
}

// The mirror image: from index 1 of 5 it tries 0, then 4, 3 and 2. For an action not in the menu
// the first loop is skipped and the second runs from the last entry down to 0.
QAction* VXCoreStackPaneCurves::findPrevEnabledAction(QAction* action) const {
    const QList<QAction*> actions = mMenu->actions();
    const int i = actions.indexOf(action);
    for (int k = i - 1; k >= 0; --k)
        if (eligible(actions[k])) return actions[k];
    for (int k = int(actions.size()) - 1; k > i; --k)
        if (eligible(actions[k])) return actions[k];
    return nullptr;
}

#include "moc_vxcorestackpanecurves.cpp"
