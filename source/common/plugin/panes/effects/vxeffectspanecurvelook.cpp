/*
 * Shows and stores looks made of four curves for a bundle that is a VXCoreStackBundleCurveLook.
 * Two paths lead from a combo entry: preview() hands the entry's curves to updateCurves() and
 * leaves the stored ones, while apply() goes through applyCurvesData() to store them, and choose()
 * wraps that in one edit. Four null curves send the rendering back to the bundle's own set.
 * mPreviewing records that such a return is still due.
 */
#include "vxeffectspanecurvelook.h"

#include <utility>

#include "vx/framework/VXCoreStackBundleCurveLook.h"
#include "vx/widgets/TessolControls.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanecurvesdata.h"
#include "vxeffectspaneedit.h"

using CurvesData = VXCoreStackPaneCurvesData::CurvesData;

VXEffectsPaneCurveLook::~VXEffectsPaneCurveLook() {
    for (const QMetaObject::Connection& c : mConnections)
        QObject::disconnect(c);
}

void VXEffectsPaneCurveLook::attach(TessolComboBox* combo) {
    mCombo = combo;
    if (combo && mPane)
        mConnections << QObject::connect(combo, &TessolComboBoxBase::hidingPopup, mPane,
                                         [this] { popupHidden(); });
}

VXCoreStackBundleCurveLook* VXEffectsPaneCurveLook::bundle() const {
    return mPane ? dynamic_cast<VXCoreStackBundleCurveLook*>(mPane->bundle()) : nullptr;
}

void VXEffectsPaneCurveLook::preview(int index) {
    VXCoreStackBundleCurveLook* look = bundle();
    const CurvesData data = VXCoreStackPaneCurvesData::curvesDataAt(mCombo, index);
    if (!look || !data.complete()) return;
    mPreviewing = true;
    look->updateCurves(data.composite, data.red, data.green, data.blue);
    mPane->notifyStackChanged(false);
}

void VXEffectsPaneCurveLook::popupHidden() {
    // Whatever was previewed goes; a choice, reported after this, is
    // applied from the bundle's own curves.
    VXCoreStackBundleCurveLook* look = bundle();
    // The flag is cleared even when the bundle is no longer a curve look; a list closed with
    // nothing previewed causes no re-render.
    if (!std::exchange(mPreviewing, false) || !look) return;
    look->updateCurves(nullptr, nullptr, nullptr, nullptr);
    mPane->notifyStackChanged(false);
}

void VXEffectsPaneCurveLook::apply(int index) {
    VXCoreStackBundleCurveLook* look = bundle();
    const CurvesData data = VXCoreStackPaneCurvesData::curvesDataAt(mCombo, index);
    if (!look || !data.complete()) return;
    VXCoreStackPaneCurvesData::applyCurvesData(data, look, [look](const CurvesData& made) {
        look->updateCurves(made.composite, made.red, made.green, made.blue);
    });
}

void VXEffectsPaneCurveLook::choose(int index, const QString& name) {
    const CurvesData data = VXCoreStackPaneCurvesData::curvesDataAt(mCombo, index);
    if (!bundle() || !data.complete() || !mEdit) return;
    mPreviewing = false;
    // Must precede apply(): the command takes its settings from before here, and the commit
    // compares them with the result.
    mEdit->begin();
    apply(index);
    mEdit->commit(name, mCombo->itemText(index));
    mPane->updateFromBundle();
}

int VXEffectsPaneCurveLook::select() {
    VXCoreStackBundleCurveLook* look = bundle();
    if (!mCombo) return -1;
    const int index = look ? VXCoreStackPaneCurvesData::findCurvesIndex(
                                 mCombo, VXCoreStackPaneCurvesData::curvesDataOf(look))
                           : -1;
    // An index of -1 clears the selection, and the blocked signals keep this from being taken for
    // a user's choice.
    mCombo->setCurrentIndexAndBlockSignals(index);
    mCombo->setEnabled(look != nullptr);
    return index;
}

int VXEffectsPaneCurveLook::selectOrStart() {
    const int index = select();
    if (index >= 0 || !mCombo || mCombo->count() == 0) return index;
    VXCoreStackBundleCurveLook* look = bundle();
    // Only straight curves count as a new bundle. With no match in a filled list, straight curves
    // get the first look and give 0; bent ones stay untouched and give -1.
    if (!look || !look->curvesAreIdentity()) return index;
    apply(0);
    mCombo->setCurrentIndexAndBlockSignals(0);
    mPane->notifyStackChanged(false);
    return 0;
}

void VXEffectsPaneCurveLook::follow(VXCoreStackBundle* changed) {
    if (auto* look = dynamic_cast<VXCoreStackBundleCurveLook*>(changed))
        look->updateCurves(nullptr, nullptr, nullptr, nullptr);
}
