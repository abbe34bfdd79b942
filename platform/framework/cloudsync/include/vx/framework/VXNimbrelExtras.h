#pragma once
// The extras side of the cloud-sync service: the records it exchanges about
// a user's extras (borders, textures, backgrounds, brushes, colour tables,
// sun flares, watermarks, skies, colour and camera profiles, crop presets)
// and the interface through which the service reaches the application's
// extras folders (IVXNimbrelExtras, implemented by the application and
// handed to VXNimbrel::setExtrasInterface).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

// The kinds of extras as the sync servers name them.
using VXNimbrelAssetType = int32_t;
enum : VXNimbrelAssetType {
    kVXNimbrelAssetNone = 0,
    kVXNimbrelAssetBorders = 6,
    kVXNimbrelAssetTextures = 7,
    kVXNimbrelAssetBackgrounds = 8,
    kVXNimbrelAssetBrushes = 9,
    kVXNimbrelAssetLuts = 10,
    kVXNimbrelAssetColorProfiles = 11,
    kVXNimbrelAssetSunFlares = 12,
    kVXNimbrelAssetCameraProfiles = 13,
    kVXNimbrelAssetExportPresets = 14,
    kVXNimbrelAssetCropPresets = 15,
    kVXNimbrelAssetWatermarks = 16,
    kVXNimbrelAssetSkies = 17,
};

// Where an extra came from.
enum : int32_t { kVXNimbrelOriginFactory = 1, kVXNimbrelOriginUser = 2 };

// One extra as the application reports it (a file that was added or
// removed, or one entry of a listing).
struct VXNimbrelExtraParams {
    VXQtPath path;
    int32_t supportType = 0;
    VXQtPath smallPath; // the small-size companion; empty without one
    int32_t smallSupportType = 0;
    int32_t origin = 0;
    QString category; // the category folder's name; empty directly in the kind's folder
    VXNimbrelAssetType assetType = kVXNimbrelAssetNone;
};

// One extra as the servers describe it (a save or a deletion that arrived
// from another computer). Names come from outside: the application treats
// them as untrusted.
struct VXNimbrelExtraInfo {
    VXNimbrelAssetType assetType = kVXNimbrelAssetNone;
    int32_t origin = 0;
    QString categoryName;
    int32_t supportType = 0; // the standard or the small support type of the kind
    QString fileName;
    QString globalID;   // the servers' identifier of the extra
    QDateTime modified; // when it last changed
};

// A change notice recorded for the servers.
struct VXNimbrelChange {
    QString globalID;
    QString name;
    QString clientGuid; // the client that made the change
    QDateTime created;
    int32_t kind = 0;   // 1100: an extra
    int32_t action = 0; // 110: changed
    VXNimbrelAssetType assetType = kVXNimbrelAssetNone;
    VXExploreKey key;
    QString detail;
    QString fileName;
    int64_t number = 0;
    QDateTime applied;
};

// What the service asks of the application's extras. Called from the
// service's threads; an implementation guards its own state.
class IVXNimbrelExtras : public CBaseCore {
public:
    // Every extra of a kind and origin, appended to `list`.
    virtual VXResult listExtras(VXNimbrelAssetType type, int32_t origin,
                                QList<VXNimbrelExtraParams>* list) = 0;
    // Stores an extra that arrived from the servers.
    virtual VXResult saveExtra(const VXNimbrelExtraInfo& info, const QByteArray& data) = 0;
    virtual VXResult deleteExtra(const VXNimbrelExtraInfo& info) = 0;
    // Deletes a category folder of a kind with everything in it.
    virtual VXResult deleteExtraCategory(VXNimbrelAssetType type, int32_t origin, const QString& name) = 0;
    // The user's files of the kinds kept as plain files (origin 2 only).
    virtual VXResult listColorProfiles(int32_t origin, QList<VXQtPath>* list) = 0;
    virtual VXResult listCameraProfiles(int32_t origin, QList<VXQtPath>* list) = 0;
    virtual VXResult listExportPresets(int32_t origin, QList<VXQtPath>* list) = 0;
    virtual VXResult listCropPresets(int32_t origin, QList<VXQtPath>* list) = 0;

protected:
    ~IVXNimbrelExtras() override = default;
};
