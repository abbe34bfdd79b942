#pragma once
// How photos become editable documents (SXDocEditOptions) and one request
// to open photos (SXOpenInfo). Both are built, filled and handed to the
// document manager within one call on the GUI thread. The request is the one
// type from its maker to the document manager: a module switch carries its
// caller's request (SXPluginSwitchInfo::setOpenInfo) and hands that same
// object to loadDocs, so what the caller set arrives as it was set.
//
// The edit options persist as an XML property list of seven keys ("action",
// "bit_depth", "resolution", "resolution_unit", "file_format", "smart",
// "color_profile"); the settings keep the last ones under "DocEditOptions".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/framework/VXQtPath.h"

class KMFDocContextMap;
class VXPhotoLocation;

class SXDocEditOptions : public CBaseCore {
public:
    enum Action : int32_t { kActionEditCopy = 0, kActionEditOriginal = 1, kActionAddAsLayer = 2 };

    SXDocEditOptions() = default;
    // Copies every field and takes its own reference on docContexts.
    SXDocEditOptions(const SXDocEditOptions& other);
    // Copies action, bitDepth, resolution, resolutionUnit, colorProfile,
    // fileFormat, hideDontAskBox, copyFolder, sourceFolder, smart and
    // docContexts; keeps noEditOriginal, returnPluginId, mode, loadComposite,
    // layeredTarget and renderedAsShown of the destination (settling the options assigns
    // saved options over a mode it has already set).
    SXDocEditOptions& operator=(const SXDocEditOptions& other);
    ~SXDocEditOptions() override;

    // The seven keys as a new dictionary (the caller releases it).
    CFDictionaryRef toDictionary() const;
    // Reads the seven keys that are present; returns smart.
    bool fromDictionary(CFDictionaryRef dict);
    // 0 and the fields read when the bytes are a property-list dictionary;
    // -1 and nothing changed otherwise.
    int32_t fromXMLData(const QByteArray& data);
    // Appends the XML property list of the seven keys; 0.
    int32_t appendXMLData(QByteArray& data) const;
    // smart and (action 0 with PSD copies, or action 1 in mode 2).
    bool isSmartCopy() const;
    // layeredTarget, a "psd" path and no non-destructive settings for it
    // (the checker answers that; without one a PSD counts as having none).
    bool isLayeredPsdWithoutSettings(const VXQtPath& path) const;
    void setDocContexts(KMFDocContextMap* contexts); // retains the new, releases the old

    int32_t action = kActionEditCopy;
    bool noEditOriginal = false;
    int32_t bitDepth = 16;
    int32_t resolution = 300;
    int32_t resolutionUnit = 1; // 1 per inch, 2 per centimetre
    QString colorProfile;       // display name; empty keeps the photo's profile
    int32_t fileFormat = 4;     // 2 JPEG, 3 TIFF, 4 PSD, 0 no file
    bool hideDontAskBox = true;
    VXQtPath copyFolder;
    VXQtPath sourceFolder;
    QString returnPluginId;
    int32_t mode = 1; // 1 ordinary editing, 2 a host's round trip
    bool smart = false;
    bool loadComposite = false;
    bool layeredTarget = false;
    // Set by the load for the document it hands over: a render of the
    // photo's saved settings, upright as the catalog shows it (the opened
    // document is marked so no module turns it again). Never stored.
    bool renderedAsShown = false;
    KMFDocContextMap* docContexts = nullptr; // one reference

    // Whether a photo has stored non-destructive settings (the settings
    // service answers; installed by whoever starts it).
    using SettingsChecker = bool (*)(const VXQtPath& path);
    static void setSettingsChecker(SettingsChecker checker);
};

// A photo of a request: the location (one reference) and two one-byte values
// for whoever appended it.
struct SXPhotoLocationEntry {
    VXPhotoLocation* location = nullptr;
    uint8_t value1 = 0;
    uint8_t value2 = 0;
};

class SXOpenInfo : public CBaseCore {
public:
    SXOpenInfo() = default;
    // Takes a reference on every location, then addLocations.
    explicit SXOpenInfo(const QList<VXPhotoLocation*>& locations);
    // Copies the entries, one reference on each location.
    explicit SXOpenInfo(const QList<SXPhotoLocationEntry>& entries);
    // A location for each path (paths without one are skipped).
    explicit SXOpenInfo(const QList<VXQtPath>& paths);
    explicit SXOpenInfo(const VXQtPath& path);
    SXOpenInfo(const SXOpenInfo&) = delete;
    SXOpenInfo& operator=(const SXOpenInfo&) = delete;
    ~SXOpenInfo() override;

    // Sorts locations into photos, preset files, preset packages and folders.
    void addLocations(const QList<VXPhotoLocation*>& locations);
    // Sorts command-line texts: folders, photos, presets, "--plugin=", "--firstRun".
    void addArguments(const QStringList& arguments);
    bool hasOnlyPresetFiles() const;
    void appendPhoto(VXPhotoLocation* location, uint8_t value1 = 0, uint8_t value2 = 0);
    void removePhoto(VXPhotoLocation* location);
    void clearPhotos();
    void setAction(int32_t action); // also clears askEditOptions
    void setDocContexts(KMFDocContextMap* contexts);
    void setPluginID(const QString& id) { pluginID = id; }
    int photoCount() const { return int(photos.size()); }
    QList<VXPhotoLocation*> photoLocations() const;

    // Lower-case preset extensions of the loaded modules (the plug-in
    // manager installs the provider; none until then).
    using PresetExtensions = QStringList (*)();
    static void setPresetExtensionsProvider(PresetExtensions provider);

    QList<VXQtPath> presetFiles;
    QList<VXQtPath> presetPackages;
    QList<SXPhotoLocationEntry> photos;
    QList<VXQtPath> folders;
    QList<VXQtPath> browseFolders;
    QString pluginID;
    QString returnPluginId;
    bool firstRun = false;
    bool applySettings = false;
    bool askEditOptions = true;
    bool useSavedEditOptions = true;
    bool confirmed = false;
    // Set by the load when the user said no (the Edit In question, the
    // many-photos question, the progress): nothing opened and nothing failed.
    bool userCancelled = false;
    SXDocEditOptions editOptions;
    bool quiet = false;
    int32_t progressDelay = -1;
    int32_t mode = 1;
    KMFDocContextMap* docContexts = nullptr; // one reference
    bool makeTarget = true;
    bool loadGPUData = false;
    bool loadComposite = false;
    bool removeLayers = true;
};

inline void SXOpenInfoRelease(SXOpenInfo* request) {
    if (request) request->Release();
}
// Holds one reference on a request (a new one, or one taken with AddRef).
using SXOpenInfoOwner = VXHandle<SXOpenInfo*, SXOpenInfoRelease>;
