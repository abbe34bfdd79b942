/*
 * Connects a pane's combo to mLook, so that highlighting an entry previews it and a changed index
 * chooses it. A derived pane calls startLooks once its form exists, and each successful refresh
 * then lets mLook set the selection.
 */
#include "vxcorestackpanecurvelooks.h"

#include <QComboBox>
#include <QLabel>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"

VXCoreStackPaneCurveLooks::VXCoreStackPaneCurveLooks(QWidget* parent) : VXCoreStackPane(parent) {}

// The combo outlives this body as a child widget, so its signals are cut before the curve data is
// cleared.
VXCoreStackPaneCurveLooks::~VXCoreStackPaneCurveLooks() {
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    clearCurvesData();
}

// Filling comes before connecting, so adding entries cannot count as a choice.
void VXCoreStackPaneCurveLooks::startLooks(TessolComboBox* combo, QLabel* stepName) {
    mCombo = combo;
    mStepName = stepName;
    fillColorComboBox();
    mConnections << connect(combo, qOverload<int>(&QComboBox::highlighted), this,
                            &VXCoreStackPaneCurveLooks::onColorComboBoxChanging);
    mConnections << connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                            &VXCoreStackPaneCurveLooks::onColorComboBoxChanged);
    mLook.attach(combo);
}

VXResult VXCoreStackPaneCurveLooks::rebind(const VXCoreStackPaneBindInfo& info) {
    mLook.forget();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPaneCurveLooks::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A new bundle shows, and renders, the first look; a document's own
    // curves select nothing and stay.
    if (result == kVXNoErr)
        mLook.selectOrStart();
    else if (result != kVXErrCancelled)
        VX_LOG_EVENT(result);
    return result;
}

void VXCoreStackPaneCurveLooks::onColorComboBoxChanging(int index) {
    mLook.preview(index);
}

// The label is read at each choice, so a retranslated text is picked up.
void VXCoreStackPaneCurveLooks::onColorComboBoxChanged(int index) {
    mLook.choose(index, mStepName ? mStepName->text() : QString());
}

void VXCoreStackPaneCurveLooks::bundleDidChange(VXCoreStackBundle* changed) {
    VXEffectsPaneCurveLook::follow(changed);
}

#include "moc_vxcorestackpanecurvelooks.cpp"
