#include "vx/framework/VXNDUndoCmdSaveSettings.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"

namespace {

VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

} // namespace

VXNDUndoCmdSaveSettings::VXNDUndoCmdSaveSettings(const QString& name, const QStringList& pluginIDs,
                                                 const VXNDServiceUUID& categoryUUID,
                                                 const QByteArray& archive, const VXNDServiceUUID& presetUUID,
                                                 QUndoCommand* parent)
    : QUndoCommand(parent), mService(VXNDService::sharedInstanceAddRef()), mName(name.trimmed()),
      mPluginIDs(pluginIDs), mCategoryUUID(categoryUUID), mArchive(archive), mPresetUUID(presetUUID) {
    setText(QCoreApplication::translate("VXNDUndoCmdSaveSettings", "Save Preset"));
}

VXNDUndoCmdSaveSettings::~VXNDUndoCmdSaveSettings() {
    if (mService) mService->Release();
}

void VXNDUndoCmdSaveSettings::redo() {
    const bool first = mFirstRedo;
    mFirstRedo = false;
    if (!mService) {
        mResult = logged(kVXErrNullObject, __LINE__);
    } else if (mName.isEmpty() || mCategoryUUID.isEmpty()) {
        mResult = logged(kVXErrBadArgument, __LINE__);
    } else {
        if (first && !mPresetUUID.isEmpty()) {
            // The preset to replace, as it is now, so undo can put it back.
            // One that is gone by now is not replaced: the save makes a new
            // preset.
            VXNDPresetOwner old;
            const VXResult err = mService->getPresetCopy(mPresetUUID, old.out());
            if (!err) {
                mReplaced = std::move(old);
                mSavedUUID = mPresetUUID;
            } else if (err != kVXErrNotFound) {
                mResult = logged(err, __LINE__);
                setObsolete(true);
                return;
            }
        }
        VXNDPresetOwner preset(new VXNDPresetWrapper(mArchive, kVXNDUsageMerge));
        preset.get()->setUUID(mSavedUUID);
        preset.get()->setName(mName);
        preset.get()->setPluginIDs(mPluginIDs);
        preset.get()->setFactory(false);
        preset.get()->setVisibleToUser(true);
        // A replacement stays where the replaced preset was listed (its
        // favourites mark included) and joins the chosen category.
        if (mReplaced) preset.get()->setCategoryIDs(mReplaced.get()->categories());
        preset.get()->addCategoryMembership(mCategoryUUID);
        mResult = logged(mService->savePreset(preset.get(), false, QLatin1String(kContext)), __LINE__);
        if (!mResult) mSavedUUID = preset.get()->uuid();
    }
    // A save that never happened is no step to undo.
    if (mResult && first) setObsolete(true);
}

void VXNDUndoCmdSaveSettings::undo() {
    if (!mService || mSavedUUID.isEmpty()) {
        mResult = logged(kVXErrNullObject, __LINE__);
        return;
    }
    if (!mReplaced) {
        mResult = logged(mService->deletePreset(mSavedUUID, false, QLatin1String(kContext)), __LINE__);
        return;
    }
    // The replaced preset as it was; memberships of categories deleted in
    // the meantime are left out, since the store refuses them.
    VXNDPresetOwner back(mReplaced.get()->deepCopy());
    for (const QString& category : mReplaced.get()->categories()) {
        VXNDCategoryOwner found;
        if (mService->getCategoryByUUIDCopy(category, found.out()) || !found)
            back.get()->removeCategoryMembership(category);
    }
    mResult = logged(mService->savePreset(back.get(), false, QLatin1String(kContext)), __LINE__);
}
