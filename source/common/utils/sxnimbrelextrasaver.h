#pragma once
// The application's side of the cloud sync's extras: the service lists the
// user's extras through it, stores extras that arrive from another computer
// in the application's folders and deletes extras and extra categories.
//
// Names that arrive from the servers (categories, files) become paths only
// as one safe component each, and every folder written or deleted must lie
// inside the kind's own folder: a name such as ".." or "a/../../x" can
// never reach outside it. Colour and camera profiles are checked as ICC
// data and crop presets as usable sizes before anything is written; files
// are written whole (a temporary renamed into place).
//
// Any thread (the service's); folder creation is serialised.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include "vx/framework/VXNimbrelExtras.h"
#include "vx/moduleframework/KMFAssetMgr.h"

class SXNimbrelExtraSaver : public IVXNimbrelExtras {
public:
    // `assets` is not retained: the application's manager outlives it.
    explicit SXNimbrelExtraSaver(KMFAssetMgr* assets);

    VXResult listExtras(VXNimbrelAssetType type, int32_t origin, QList<VXNimbrelExtraParams>* list) override;
    VXResult saveExtra(const VXNimbrelExtraInfo& info, const QByteArray& data) override;
    VXResult deleteExtra(const VXNimbrelExtraInfo& info) override;
    VXResult deleteExtraCategory(VXNimbrelAssetType type, int32_t origin, const QString& name) override;
    VXResult listColorProfiles(int32_t origin, QList<VXQtPath>* list) override;
    VXResult listCameraProfiles(int32_t origin, QList<VXQtPath>* list) override;
    // Export presets live in the preset store and travel with the presets:
    // 1025 for every request about them.
    VXResult listExportPresets(int32_t origin, QList<VXQtPath>* list) override;
    VXResult listCropPresets(int32_t origin, QList<VXQtPath>* list) override;

    // The folders of the plain-file kinds: the user's colour folder (where
    // the colour library finds profiles), the custom camera profiles'
    // folder, and "CropTool/Custom" in the user's common folder.
    static QString colorProfileFolder();
    static QString cameraProfileFolder();
    static QString cropPresetFolder();
    // The asset kind of a cloud asset type; false for a type that is no
    // asset collection.
    static bool assetKind(VXNimbrelAssetType type, KMFAssetKind* kind);

protected:
    ~SXNimbrelExtraSaver() override = default;

private:
    // The folder of an extra (its category's, and "Small" for a small
    // copy), checked to lie inside the kind's folder of the origin.
    VXResult extraFolder(const VXNimbrelExtraInfo& info, QString* folder, KMFAssetKind* kind);
    VXResult makeFolder(const QString& folder);

    KMFAssetMgr* mAssets = nullptr;
    QMutex mFolderLock;
};
