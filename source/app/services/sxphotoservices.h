#pragma once
// The catalog and non-destructive settings operations that the
// application's provider objects (sidecar path resolver, settings-service
// listener, tools for filter, preview metadata tools) need, in one narrow
// interface. The framework's catalog and settings service stand behind it;
// tests put their own in its place.
//
// Thread-safe: the providers call it from service threads.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "vx/core/VXResult.h"

// Kinds of non-destructive settings, as the bits of the catalog's mask.
enum SXEditKind : uint32_t {
    kSXEditNone = 2,
    kSXEditDevelop = 8,
    kSXEditEffects = 16,
    kSXEditPortrait = 32,
    kSXEditCrop = 64,
    kSXEditRetouch = 128,
    kSXEditLocal = 256,
    kSXEditText = 512,
    kSXEditKindsAll = 8 | 16 | 32 | 64 | 128 | 256 | 512,
};

// Catalog item types the providers tell apart.
enum SXCatalogItemType : int32_t {
    kSXItemPhoto = 2,
    kSXItemVersion = 6,
    kSXItemVideo = 7,
};

// The metadata of a catalog item or of an image file, as far as the
// providers read or merge it.
struct SXPhotoMetadata {
    int32_t orientation = 0;
    int32_t cameraOrientation = 0;
    QString make;
    QString model;
    QString lensMake;
    QString lensModel;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorProfileEnum = 0;
    QStringList keywords;
    QString title;
    QString caption;
    QDateTime captureDate;
    QDateTime changedDate;
};

struct SXCatalogItem {
    QString guid;
    int32_t type = 0;
    QString path;           // the file of a photo or video
    bool isVersion = false; // the object really is a version
    QString originalGuid;   // a version's source photo
    bool deleted = false;
    bool cloudObject = false;
    uint32_t ndeSettings = 0;
    QString blurhash;
    QString colorProfileName;
    bool hasMetadata = false;
    SXPhotoMetadata metadata;
};

class SXNDSvcListener;

// One record of a settings-service message.
struct SXNDServiceRecord {
    int32_t type = 0; // 203 and 208: a photo's settings changed
    QString guid;
    QString context; // who changed them
};

class SXPhotoServices {
public:
    virtual ~SXPhotoServices();

    // The process's object: none until the catalog is up (the providers
    // then answer 1063).
    static std::shared_ptr<SXPhotoServices> shared();
    static void setShared(std::shared_ptr<SXPhotoServices> services);

    // Catalog. readItem answers 0 with found false when there is no item.
    virtual VXResult readItem(const QString& guidOrKey, SXCatalogItem* item, bool* found) = 0;
    virtual VXResult guidForPath(const QString& path, QString* guid) = 0;
    virtual VXResult isLocal(const QString& guid, bool* local) = 0;
    // Writes the fields of a mask (256 settings kinds, 128 cloud item,
    // 16640 lens or size) of an item; by names the writer for the log.
    virtual VXResult update(const SXCatalogItem& item, uint32_t fieldMask, const QString& by) = 0;
    virtual QStringList normalizeKeywords(const QStringList& keywords) { return keywords; }

    // Settings service (false: not running).
    virtual bool hasSettingsService() const = 0;
    // Whether the photo has stored settings and, when it has, the kinds its
    // whole stack holds (an OR of SXEditKind bits, 0 for an empty stack).
    virtual VXResult readSettingKinds(const QString& guid, bool* hasSettings, uint32_t* kinds) = 0;
    virtual QString sidecarExtension() const { return QStringLiteral("varnel"); }
    // The settings-change listener, registered while it runs; the service
    // hands it its messages (onNDServiceMessage) from its own thread.
    virtual void addSettingsListener(SXNDSvcListener*) {}
    virtual void removeSettingsListener(SXNDSvcListener*) {}
};

// The edit-settings mask of a photo as the catalog's search uses it: 2 when
// the photo has no settings (or they could not be read), else the kinds its
// stack holds. 1063 (mask 0) without a settings service.
VXResult SXEditSettingsMask(SXPhotoServices* services, const QString& guid, uint32_t* mask);
