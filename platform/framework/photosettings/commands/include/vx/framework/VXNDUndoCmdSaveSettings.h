#pragma once
// Saves a settings archive as a preset of the preset store, as one undo
// step: a new preset in the chosen category, or, when the preset
// identifier names a stored preset (the same-named preset the save dialog
// offers to replace), that preset replaced by the new settings under its
// identifier, keeping its other memberships. Undo removes the preset it
// made or puts back the one it replaced; redo saves again under the same
// identifier, so later commands that name the preset still find it.
//
// A failed save (logged) leaves the store as it was and marks the command
// obsolete, so an undo stack drops it. GUI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

class VXNDUndoCmdSaveSettings : public QUndoCommand {
public:
    // name: the preset's name; pluginIDs: the modules it belongs to;
    // categoryUUID: the category it is saved in; archive: the settings;
    // presetUUID: the preset to replace, empty for a new one.
    VXNDUndoCmdSaveSettings(const QString& name, const QStringList& pluginIDs,
                            const VXNDServiceUUID& categoryUUID, const QByteArray& archive,
                            const VXNDServiceUUID& presetUUID, QUndoCommand* parent = nullptr);
    ~VXNDUndoCmdSaveSettings() override;

    void redo() override;
    void undo() override;

    // The last redo's or undo's result.
    VXResult result() const { return mResult; }
    // The identifier the preset is saved under (empty before the first
    // successful redo).
    VXNDServiceUUID savedPresetUUID() const { return mSavedUUID; }
    // Whether the save replaced a stored preset.
    bool replacesPreset() const { return static_cast<bool>(mReplaced); }

    // The context the store's change records carry.
    static constexpr const char* kContext = "VXNDUndoCmdSaveSettings";

private:
    VXNDService* mService = nullptr;
    QString mName;
    QStringList mPluginIDs;
    VXNDServiceUUID mCategoryUUID;
    QByteArray mArchive;
    VXNDServiceUUID mPresetUUID;
    VXNDServiceUUID mSavedUUID;
    // The replaced preset as it was stored (its record and memberships).
    VXNDPresetOwner mReplaced;
    bool mFirstRedo = true;
    VXResult mResult = kVXNoErr;
};
