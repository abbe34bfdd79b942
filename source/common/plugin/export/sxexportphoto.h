#pragma once
// The records that carry an export request through the export engine:
// SXExportPhoto (one photo: where it comes from and what the export needs
// to know of it without opening it), SXExportPhotoList (the photos of one
// request and the photo the user was looking at) and SXExportJobData (the
// photos and the presets to run over every photo).
//
// The records carry no locks: they are built on one thread and afterwards
// read by one thread at a time; only the cropped size is filled in by the
// first croppedSize call.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SXRenameEngine.h"
#include "sxexportparams2.h"
#include "sxexportref.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImagingTypes.h"

class VXCoreStackDocCtrlr;
class VXPhotoLocation;

class SXExportPhoto : public CBaseCore {
public:
    // Applies a photo's non-destructive settings (their crop) to its full
    // rectangle; 0 and the rectangle that the settings leave. Installed by
    // whoever owns the settings' renderer; without one a photo with
    // settings has no known cropped size (1025).
    using CropResolver = std::function<VXResult(CFDataRef settings, const QString& pluginID, VXRect* rect)>;
    static void setCropResolver(CropResolver resolver);

    SXExportPhoto() = default;

    // Each setter takes its own reference to the new value before it
    // releases the old one, so setting the same value again is safe.
    void setLocation(VXPhotoLocation* location);
    void setMetadata(std::shared_ptr<const VXExploreMetadataProperties> metadata);
    void setDoc(VXDocRef doc);
    void setStackDocCtrlr(VXCoreStackDocCtrlr* controller);
    void setPluginSettings(const QString& pluginID, CFDataRef settingsData);
    // A photo given by its file and a data block of its settings (no
    // plug-in named): the location of the path, the block as the settings.
    void setPathWithData(const QString& path, CFDataRef data);
    // The settings and the plug-in they belong to (borrowed).
    void settings(QString* pluginID, CFDataRef* data) const;

    // The photo's file: the catalog's path of the key, else the location's,
    // else the document's; the catalog's failure otherwise (logged).
    VXResult path(VXQtPath* path) const;
    // The name shown while exporting (may be empty).
    QString displayName() const;
    // The size after the settings' crop, computed once; false when unknown.
    bool croppedSize(VXRect* rect);
    // The catalog item the rename tokens read and the photo's cropped size
    // (left as it was when the size is unknown).
    void fillRenameContext(SXRenameEngine::RenameEngineContext& context);

    VXPhotoLocation* mLocation = nullptr; // one reference
    VXExploreKey mKey;
    VXDocRef mDoc = nullptr; // one reference
    bool mIsCurrent = false;
    std::shared_ptr<const VXExploreMetadataProperties> mMetadata;
    int32_t mLayerCount = 0;
    bool mIsHostDocument = false;
    VXCoreStackDocCtrlr* mStackDocCtrlr = nullptr; // one reference
    QString mSettingsPluginID;
    CFDataRef mSettingsData = nullptr; // one reference
    VXRect mCroppedSize{0, 0, 0, 0};

protected:
    ~SXExportPhoto() override;
};

class SXExportPhotoList : public CBaseCore {
public:
    SXExportPhotoList() = default;
    // A new list (one reference for the caller) holding each photo.
    static SXExportPhotoList* fromPhotos(const std::vector<SXExportPhoto*>& photos);

    void append(SXExportPhoto* photo);
    int32_t size() const { return int32_t(mPhotos.size()); }
    // index must be below size.
    SXExportPhoto* at(int32_t index) const;
    // The current photo, else the first, else null.
    SXExportPhoto* current() const;
    // Marks the first photo with the key as current; no match changes
    // nothing.
    void setCurrentByKey(const VXExploreKey& key);

    std::vector<SXExportOwner<SXExportPhoto>> mPhotos;
    SXExportPhoto* mCurrent = nullptr; // one of mPhotos, not held

protected:
    ~SXExportPhotoList() override = default;
};

class SXExportJobData : public CBaseCore {
public:
    SXExportJobData() = default;

    void setPhotoList(SXExportPhotoList* list);
    // Appends each preset (it does not replace).
    void addPresets(const std::vector<SXExportParams2*>& presets);
    int32_t presetCount() const { return int32_t(mPresets.size()); }
    SXExportParams2* presetAt(int32_t index) const;
    // True when any preset runs in the background: a job that mixes
    // background and foreground presets runs wholly in the background.
    bool runsInBackground() const;

    SXExportOwner<SXExportPhotoList> mPhotoList;
    std::vector<SXExportOwner<SXExportParams2>> mPresets;
    // A foreground run tells the user what it wrote and where when it ends
    // (a module whose screen does not show the new files asks for it).
    bool mTellWhatWasWritten = false;

protected:
    ~SXExportJobData() override;
};
