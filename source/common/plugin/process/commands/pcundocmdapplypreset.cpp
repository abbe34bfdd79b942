/*
 * Applies a stored preset to one layer and makes the change reversible through a pair of
 * snapshots. The first redo fetches the preset and hands it to insertPreset or replacePreset,
 * which fill mBefore and mAfter; once mAfter is set, later redos apply it and do not ask the
 * service again. The result is also kept in a static, because QUndoStack deletes a command that is
 * obsolete after its first redo, and the caller could no longer ask the command itself.
 */
#include "pcundocmdapplypreset.h"
#include "pccfdata.h"

#include <QString>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "vx/framework/VXNDService.h"

namespace {

using pccfdata::dataOf;

VXResult logged(VXResult err) {
    // Success and a cancel pass through without a log entry.
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

} // namespace

VXResult PCUndoCmdApplyPreset::sLastResult = kVXNoErr;

// The layer is held by its index, not by a reference, so the steps around this one must have put
// the same layer back at that place when undo or redo runs.
PCUndoCmdApplyPreset::PCUndoCmdApplyPreset(PCStackDocCtrlr* doc, int32_t layerIndex,
                                           const std::string& presetID, bool insert)
    : mDoc(VXCoreRetain(doc)), mLayerIndex(layerIndex), mPresetID(presetID), mInsert(insert) {}

PCUndoCmdApplyPreset::~PCUndoCmdApplyPreset() {
    VXCoreRelease(mBefore);
    VXCoreRelease(mAfter);
    VXCoreRelease(mDoc);
}

void PCUndoCmdApplyPreset::redo() {
    if (!mDoc) {
        sLastResult = mResult = VX_LOG_EVENT(kVXErrNullObject);
        setObsolete(true);
        return;
    }
    if (mAfter) {
        // Applied before: the layer as the first redo left it.
        mResult = logged(mDoc->applySnapShot(mLayerIndex, mAfter));
    } else {
        VXNDService* service = VXNDService::sharedInstance();
        VXNDPresetOwner preset;
        mResult = service ? service->getPresetCopy(QString::fromStdString(mPresetID), preset.out())
                          : kVXErrCatalogUnavailable;
        // Success without a preset becomes an error here, so the preset passed on below is
        // non-null.
        if (mResult == kVXNoErr && !preset) mResult = kVXErrBadArgument;
        mResult = logged(mResult);
        if (mResult == kVXNoErr) mResult = mInsert ? insertPreset(preset.get()) : replacePreset(preset.get());
        // Nothing was applied: the step is not kept.
        if (mResult != kVXNoErr) setObsolete(true);
    }
    sLastResult = mResult;
    if (mChanged) mChanged();
}

void PCUndoCmdApplyPreset::undo() {
    if (!mDoc || !mBefore) {
        mResult = kVXErrUnreadable;
        return;
    }
    sLastResult = mResult = logged(mDoc->applySnapShot(mLayerIndex, mBefore));
    if (mChanged) mChanged();
}

VXResult PCUndoCmdApplyPreset::insertPreset(VXNDPresetWrapper* preset) {
    if (!preset) return VX_LOG_EVENT(kVXErrBadArgument);
    // At the targeted filter's place when the effects group holds it.
    int32_t index = 0;
    VXCoreStackLayer* layer = mDoc->layerAtIndex(mLayerIndex);
    auto* stack = layer ? dynamic_cast<PCStackCtrlr*>(layer->imageStackCtrlr()) : nullptr;
    // The index stays 0, the start of the group, when there is no effects group or target, or when
    // the target belongs to another group and indexOfNode answers below 0. A target at place 2
    // gives 2.
    if (VXCoreStackGroup* effects = stack ? stack->effectsGroup() : nullptr)
        if (VXCoreStackBundle* target = stack->targetBundle())
            if (effects->indexOfNode(target) >= 0) index = effects->indexOfNode(target);
    const QStringList effectsIDs{QString::fromLatin1(PCModel::kGroupEffects)};
    const CFRef<CFDataRef> data = dataOf(preset->data());
    PCStackDocSnapShot* before = nullptr;
    PCStackDocSnapShot* after = nullptr;
    VXResult err = kVXNoErr;
    if (preset->usage() == kVXNDUsageStyle) {
        setText(QStringLiteral("Insert Filter '%1'").arg(preset->name()));
        // The snapshot has to precede the insertion, or undo would put back the layer with the
        // filter already in it.
        err = mDoc->createSnapShot(mLayerIndex, effectsIDs, &before);
        if (!err) err = mDoc->insertFilterArchive(mLayerIndex, data.get(), index);
    } else {
        setText(QStringLiteral("Insert Preset '%1'").arg(preset->name()));
        // The preset's effects, read in a document of their own, go in at
        // the place; nothing else of the preset does.
        PCStackDocCtrlrOwner presetDoc(new PCStackDocCtrlr());
        PCStackDocSnapShotOwner presetShot;
        err = presetDoc.get()->loadArchiveWithUsage(data.get(), preset->usage());
        if (!err) err = presetDoc.get()->createSnapShot(0, effectsIDs, presetShot.out());
        QStringList ids = effectsIDs;
        // The IDs left in this list decide which groups the snapshot before covers, and through
        // groupIDs the snapshot after as well.
        if (!err) err = mDoc->getGroupIDs(mLayerIndex, ids);
        if (!err) err = mDoc->createSnapShot(mLayerIndex, ids, &before);
        if (!err) err = mDoc->insertEffectsGroupFromSnapShot(mLayerIndex, presetShot.get(), index);
    }
    // Taken over the same groups as the first snapshot, so undo and redo exchange like for like.
    if (!err) err = mDoc->createSnapShot(mLayerIndex, before->groupIDs(), &after);
    if (err) {
        // Nothing half inserted stays.
        if (before) mDoc->applySnapShot(mLayerIndex, before);
        // The members are still null at this point, so a failed insertion leaves undo nothing to
        // apply.
        VXCoreRelease(before);
        VXCoreRelease(after);
        return logged(err);
    }
    // The two references pass to the members, and the destructor releases them.
    mBefore = before;
    mAfter = after;
    return kVXNoErr;
}

VXResult PCUndoCmdApplyPreset::replacePreset(VXNDPresetWrapper* preset) {
    if (!preset) return VX_LOG_EVENT(kVXErrBadArgument);
    const CFRef<CFDataRef> data = dataOf(preset->data());
    VXResult err = kVXNoErr;
    if (preset->usage() == kVXNDUsageStyle) {
        setText(QStringLiteral("Replace Filter '%1'").arg(preset->name()));
        // The document makes both snapshots itself here, whereas insertPreset takes them around
        // its own call.
        err = mDoc->replaceFilterArchive(mLayerIndex, data.get(), &mBefore, &mAfter);
    } else {
        setText(QStringLiteral("Replace Preset '%1'").arg(preset->name()));
        err = mDoc->mergeArchive(mLayerIndex, data.get(), &mBefore, &mAfter);
    }
    return logged(err);
}
