#pragma once
// Gives photos the preset their camera's row names (SXPerCameraDefaultSettings)
// as their photo settings, but only photos nobody has edited: a photo that
// has settings keeps them. One photo at a time (a photo without settings
// opened for editing, the reset of photo settings), or every photo of the
// catalog on the command's own thread under the shared modal progress
// (after the preferences changed the table). The settings go under the
// product's photo-settings key (SXHostConfig::preferredSettingsKey), where
// the edit module, browse and export read them.
//
// The per-photo operations run on any thread: they take the services per
// call and share nothing else. The command is not an undo step.

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXNDService.h"

class VXExploreBaseItem;

class SXSetPerCameraDefaultsCmd : public QThread {
public:
    SXSetPerCameraDefaultsCmd();

    // The whole-catalog pass under the modal progress; GUI thread. 0 at once
    // when the table is empty.
    VXResult execute();
    // The result of the last run (0 before one).
    VXResult result() const { return mResult; }

    // Gives one photo its camera's preset (or `preset` when given) unless
    // it has settings. changed tells whether the photo's settings were
    // written. Missing services, items that are not photos, photos without a
    // camera preset: 0 and no change.
    VXResult applyToPhoto(VXExploreBaseItem* item, bool* changed, VXNDPresetWrapper* preset = nullptr);
    VXResult applyToPhotoKey(const VXExploreKey& key, bool* changed, VXNDPresetWrapper* preset = nullptr);
    VXResult applyToPhotoGuid(const QString& guid, bool* changed, VXNDPresetWrapper* preset = nullptr);

    // Told of every progress step of the pass (the photo index at photos 0,
    // 100, 200 ...), on the command's thread.
    void setStepObserver(std::function<void(int)> observer) { mStepObserver = std::move(observer); }

protected:
    void run() override;

private:
    std::atomic<VXResult> mResult{kVXNoErr};
    std::function<void(int)> mStepObserver;
};
