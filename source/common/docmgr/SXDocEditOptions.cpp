/*
 * Holds the choices for turning photos into editable documents and sorts what an open request
 * receives into photos, presets and folders. Stored options pass through SXDocEditOptionsRecord in
 * both directions, so the property list's keys are not known here. Requests fill from locations,
 * paths or command-line texts, and an input that fits no list is logged or skipped instead of
 * failing the request. Photos and document contexts are reference counted by hand: what is added
 * to a member must be released by its removal or by the destructor. Two function pointers, set
 * from outside, supply the settings check and the module preset extensions.
 */
#include "SXDocEditOptions.h"

#include "SXDocEditOptionsPlist.h"

#include <QFileInfo>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFDocContextMap.h"

namespace {

// Null until setSettingsChecker runs; isLayeredPsdWithoutSettings then treats every photo as
// having no stored settings.
SXDocEditOptions::SettingsChecker gSettingsChecker = nullptr;
SXOpenInfo::PresetExtensions gPresetExtensions = nullptr;

// Supported image files: any extension the format table reads.
bool isSupportedImageExtension(const QString& suffix) {
    // The suffix is lowered and then compared exactly, so "JPG" finds a table entry "jpg", while
    // an entry spelled in capitals would not match.
    const std::string ext = suffix.toLower().toStdString();
    if (ext.empty()) return false;
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs())
        if (desc.canRead &&
            std::find(desc.extensions.begin(), desc.extensions.end(), ext) != desc.extensions.end())
            return true;
    return false;
}

// The provider is asked anew on each call, so a request sees the extensions known at the time it
// is filled.
QStringList presetExtensions() {
    return gPresetExtensions ? gPresetExtensions() : QStringList();
}

} // namespace

// --- SXDocEditOptions ---------------------------------------------------------------

void SXDocEditOptions::setSettingsChecker(SettingsChecker checker) {
    gSettingsChecker = checker;
}

// The base is built fresh instead of copied, so the copy does not inherit the other object's
// reference count. docContexts starts as null, which lets setDocContexts take a reference with
// nothing to release.
SXDocEditOptions::SXDocEditOptions(const SXDocEditOptions& other)
    : CBaseCore(), action(other.action), noEditOriginal(other.noEditOriginal), bitDepth(other.bitDepth),
      resolution(other.resolution), resolutionUnit(other.resolutionUnit), colorProfile(other.colorProfile),
      fileFormat(other.fileFormat), hideDontAskBox(other.hideDontAskBox), copyFolder(other.copyFolder),
      sourceFolder(other.sourceFolder), returnPluginId(other.returnPluginId), mode(other.mode),
      smart(other.smart), loadComposite(other.loadComposite), layeredTarget(other.layeredTarget),
      renderedAsShown(other.renderedAsShown) {
    setDocContexts(other.docContexts);
}

// Fields left out here are left out on purpose, as the header lists them; a new field needs a
// decision for this operator as well as for the copy constructor.
SXDocEditOptions& SXDocEditOptions::operator=(const SXDocEditOptions& other) {
    if (this == &other) return *this;
    action = other.action;
    bitDepth = other.bitDepth;
    resolution = other.resolution;
    resolutionUnit = other.resolutionUnit;
    colorProfile = other.colorProfile;
    fileFormat = other.fileFormat;
    hideDontAskBox = other.hideDontAskBox;
    copyFolder = other.copyFolder;
    sourceFolder = other.sourceFolder;
    smart = other.smart;
    setDocContexts(other.docContexts);
    return *this;
}

SXDocEditOptions::~SXDocEditOptions() {
    setDocContexts(nullptr);
}

// The early return keeps the count unchanged when the same map is set again. Passing null just
// drops the held reference, which is how the destructor uses it.
void SXDocEditOptions::setDocContexts(KMFDocContextMap* contexts) {
    if (contexts == docContexts) return;
    if (contexts) contexts->AddRef();
    if (docContexts) docContexts->Release();
    docContexts = contexts;
}

namespace {

// Together with takeRecord this decides which fields are stored. A new stored field must be added
// to both and to the record's reading and writing, or it is lost on a round trip.
SXDocEditOptionsRecord recordOf(const SXDocEditOptions& options) {
    SXDocEditOptionsRecord record;
    record.action = options.action;
    record.bitDepth = options.bitDepth;
    record.resolution = options.resolution;
    record.resolutionUnit = options.resolutionUnit;
    record.fileFormat = options.fileFormat;
    record.smart = options.smart;
    record.colorProfile = options.colorProfile;
    return record;
}

void takeRecord(SXDocEditOptions& options, const SXDocEditOptionsRecord& record) {
    options.action = record.action;
    options.bitDepth = record.bitDepth;
    options.resolution = record.resolution;
    options.resolutionUnit = record.resolutionUnit;
    options.fileFormat = record.fileFormat;
    options.smart = record.smart;
    options.colorProfile = record.colorProfile;
}

} // namespace

CFDictionaryRef SXDocEditOptions::toDictionary() const {
    return recordOf(*this).createDictionary();
}

bool SXDocEditOptions::fromDictionary(CFDictionaryRef dict) {
    // The record starts from the current values, so a key missing from the dictionary writes the
    // old value back instead of a default.
    SXDocEditOptionsRecord record = recordOf(*this);
    record.readDictionary(dict);
    takeRecord(*this, record);
    return smart;
}

int32_t SXDocEditOptions::fromXMLData(const QByteArray& bytes) {
    // Reading goes into a separate record that is taken over only after success, so refused bytes
    // leave these options untouched.
    SXDocEditOptionsRecord record = recordOf(*this);
    if (!record.readXMLData(bytes)) return -1;
    takeRecord(*this, record);
    return 0;
}

int32_t SXDocEditOptions::appendXMLData(QByteArray& bytes) const {
    // The list is added behind whatever the buffer already holds; nothing is cleared first.
    bytes.append(recordOf(*this).xmlData());
    return 0;
}

bool SXDocEditOptions::isSmartCopy() const {
    if (!smart) return false;
    // With smart set, action 0 and format 4 (PSD) give true, while action 0 and format 3 (TIFF)
    // give false. Editing the original counts only in mode 2, whatever the format, and adding as a
    // layer never counts.
    return (action == kActionEditCopy && fileFormat == 4) || (action == kActionEditOriginal && mode == 2);
}

bool SXDocEditOptions::isLayeredPsdWithoutSettings(const VXQtPath& path) const {
    if (!layeredTarget || path.isEmpty() || path.extension() != QLatin1String("psd")) return false;
    // The checker is reached only for a layered target with a "psd" path, so other photos cost no
    // settings lookup.
    return !(gSettingsChecker && gSettingsChecker(path));
}

// --- SXOpenInfo -------------------------------------------------------------------------

void SXOpenInfo::setPresetExtensionsProvider(PresetExtensions provider) {
    gPresetExtensions = provider;
}

SXOpenInfo::SXOpenInfo(const QList<VXPhotoLocation*>& locations) {
    // addLocations takes its own reference for what it keeps.
    addLocations(locations);
}

// An entry without a location is kept as it is, so the list can hold null locations that later
// loops must expect.
SXOpenInfo::SXOpenInfo(const QList<SXPhotoLocationEntry>& entries) {
    for (const SXPhotoLocationEntry& e : entries) {
        if (e.location) e.location->AddRef();
        photos.append(e);
    }
}

SXOpenInfo::SXOpenInfo(const QList<VXQtPath>& paths) {
    // This list owns the creator's reference on each location until the loop below. Photos survive
    // that release through the reference appendPhoto took; presets and folders keep only their
    // path.
    QList<VXPhotoLocation*> locations;
    for (const VXQtPath& p : paths)
        if (VXPhotoLocation* l = VXPhotoLocation::createWithPath(p)) locations.append(l);
    addLocations(locations);
    for (VXPhotoLocation* l : locations)
        l->Release();
}

SXOpenInfo::SXOpenInfo(const VXQtPath& path) : SXOpenInfo(QList<VXQtPath>{path}) {}

SXOpenInfo::~SXOpenInfo() {
    setDocContexts(nullptr);
    // editOptions holds a reference of its own on its contexts and gives it up in its own
    // destructor.
    clearPhotos();
}

// The order of the tests decides the list: a suffix that is both a readable image and a module
// preset counts as a photo. "A.VXP" lands in presetFiles because the lower-case form is compared.
// A location that is not a file is taken as a folder.
void SXOpenInfo::addLocations(const QList<VXPhotoLocation*>& locations) {
    const QStringList presets = presetExtensions();
    for (VXPhotoLocation* location : locations) {
        if (!location) continue;
        const VXQtPath path = location->path();
        // Preset suffixes in any case, as a command line's are.
        const QString suffix = path.extension();
        const QString lower = suffix.toLower();
        if (location->isFile()) {
            if (isSupportedImageExtension(suffix))
                appendPhoto(location);
            else if (!suffix.isEmpty() && presets.contains(lower))
                presetFiles.append(path);
            else if (lower == QLatin1String("vxpreset"))
                presetPackages.append(path);
            else if (lower == QLatin1String("vxp") || lower == QLatin1String("vxr"))
                presetFiles.append(path);
            else
                VXLogWithParams(3, "SXOpenInfo", 0,
                                "SXMainWindow::fileOpen() file not found, or wrong type: %s",
                                location->name().toUtf8().constData());
        } else {
            folders.append(path);
        }
    }
}

// Files and folders that exist are tried before the switches. A file with an unknown suffix falls
// through to the switch tests and normally ends in the log.
void SXOpenInfo::addArguments(const QStringList& arguments) {
    const QStringList presets = presetExtensions();
    for (const QString& text : arguments) {
        const QFileInfo info(text);
        const QString suffix = info.suffix().toLower();
        if (info.exists() && info.isDir()) {
            // The absolute path keeps a relative argument valid if the working directory changes
            // later.
            folders.append(VXQtPath(info.absoluteFilePath(), true));
            continue;
        }
        if (info.exists() && info.isFile()) {
            const VXQtPath path(info.absoluteFilePath());
            if (isSupportedImageExtension(suffix)) {
                if (VXPhotoLocation* l = VXPhotoLocation::createWithPath(path)) {
                    appendPhoto(l);
                    // appendPhoto took its own reference, so the creator's one is given back here.
                    l->Release();
                }
                continue;
            }
            if (!suffix.isEmpty() && presets.contains(suffix)) {
                presetFiles.append(path);
                continue;
            }
            if (suffix == QLatin1String("vxpreset")) {
                presetPackages.append(path);
                continue;
            }
            if (suffix == QLatin1String("vxp") || suffix == QLatin1String("vxr")) {
                presetFiles.append(path);
                continue;
            }
        }
        if (text.startsWith(QLatin1String("--plugin="))) {
            // Cuts after the first equals sign, so "--plugin=a=b" gives "a=b". When the switch is
            // repeated, the last one wins.
            pluginID = text.mid(text.indexOf(QLatin1Char('=')) + 1);
        } else if (text.startsWith(QLatin1String("--firstRun"))) {
            firstRun = true;
        } else if (text == QLatin1String("-lightroom") || text == QLatin1String("-aperture")) {
            VXLogWithParams(3, "SXOpenInfo", 0, "SXMainWindow::fileOpen() ignoring argument: %s",
                            text.toUtf8().constData());
        } else {
            VXLogWithParams(3, "SXOpenInfo", 0, "SXMainWindow::fileOpen() file not found, or wrong type: %s",
                            text.toUtf8().constData());
        }
    }
}

// One preset together with one photo or folder gives false, and so does a request with nothing in
// it.
bool SXOpenInfo::hasOnlyPresetFiles() const {
    return (!presetPackages.isEmpty() || !presetFiles.isEmpty()) && photos.isEmpty() && folders.isEmpty() &&
           browseFolders.isEmpty();
}

// Does not look for duplicates: a location appended twice has two entries and two references.
void SXOpenInfo::appendPhoto(VXPhotoLocation* location, uint8_t value1, uint8_t value2) {
    if (!location) return;
    location->AddRef();
    photos.append(SXPhotoLocationEntry{location, value1, value2});
}

// Removes the first matching entry only and releases that entry's reference. The pointer is not
// touched after the release, which may have been the last one; the return also ends the loop
// before the shifted indexes matter.
void SXOpenInfo::removePhoto(VXPhotoLocation* location) {
    for (int i = 0; i < photos.size(); ++i) {
        if (photos[i].location == location) {
            if (location) location->Release();
            photos.removeAt(i);
            return;
        }
    }
}

void SXOpenInfo::clearPhotos() {
    for (SXPhotoLocationEntry& e : photos)
        if (e.location) e.location->Release();
    photos.clear();
}

void SXOpenInfo::setAction(int32_t value) {
    editOptions.action = value;
    // An action set by the caller settles the question, so the flag that asks for the options is
    // dropped with it.
    askEditOptions = false;
}

void SXOpenInfo::setDocContexts(KMFDocContextMap* contexts) {
    if (contexts == docContexts) return;
    if (contexts) contexts->AddRef();
    if (docContexts) docContexts->Release();
    docContexts = contexts;
}

// The pointers are borrowed: no references are added, so they hold only as long as the request
// keeps its entries. A caller that needs them longer must call AddRef.
QList<VXPhotoLocation*> SXOpenInfo::photoLocations() const {
    QList<VXPhotoLocation*> out;
    for (const SXPhotoLocationEntry& e : photos)
        out.append(e.location);
    return out;
}
