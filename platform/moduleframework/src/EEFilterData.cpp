/*
 * Keeps the common part of a filter's preset data (enabled flag, blending options, mask points)
 * and the list of style presets a filter offers. Preset dictionaries are read into fields by the
 * initWithPresetData path and written back by presetData under the same keys. Style lists come
 * from folders of property lists, parsed into a process-wide cache that a mutex guards, and
 * initPresets builds each filter's own entries from it. After that, selectStoredPreset can match a
 * saved style to the list, and undo and redo go to the current preset.
 */
#include "vx/moduleframework/EEFilterData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFPropertyList.h"

// A new field has to be added here as well as in fromPresetData and presetData, or two options
// differing only in it compare equal.
bool EEBlendingOptions::operator==(const EEBlendingOptions& o) const {
    return mBlendMode == o.mBlendMode && mStrength == o.mStrength && mBlendColors == o.mBlendColors &&
           mCustomColor == o.mCustomColor && mProtectHighlights == o.mProtectHighlights &&
           mProtectShadows == o.mProtectShadows && mProtectFlesh == o.mProtectFlesh;
}

EEBlendingOptions EEBlendingOptions::fromPresetData(CFDictionaryRef dict) {
    EEBlendingOptions b;
    // The null test comes first because CFGetTypeID must not be given null. A missing or wrongly
    // typed dictionary yields the default options, not an error.
    if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return b;
    const VXPresetData d(dict);
    // A code is four bytes: a number outside them is no code.
    const double mode = d.doubleValue("blendMode", double(b.mBlendMode));
    // Converting a double outside the range of uint32_t is undefined, so the range is tested
    // before the cast. NaN fails both comparisons, and the default mode stays.
    if (mode >= 0 && mode <= 4294967295.0) b.mBlendMode = uint32_t(mode);
    b.mStrength = d.intValue("strength", b.mStrength);
    b.mBlendColors = d.intValue("blendColors", b.mBlendColors);
    b.mCustomColor = VXColor::fromPresetData(d.dictionaryValue("customBlendColor"), b.mCustomColor);
    b.mProtectHighlights = d.intValue("protectHighlights", 0);
    b.mProtectShadows = d.intValue("protectShadows", 0);
    b.mProtectFlesh = d.intValue("protectFleshColors", 0);
    return b;
}

CFRef<CFDictionaryRef> EEBlendingOptions::presetData() const {
    VXPresetData d;
    // Written as a double because a code from 2147483648 up does not fit a signed 32-bit integer,
    // while a double holds every 32-bit value exactly.
    d.setDouble("blendMode", double(mBlendMode));
    d.setInt("strength", mStrength);
    d.setInt("blendColors", mBlendColors);
    d.setValue("customBlendColor", mCustomColor.presetData().get());
    d.setInt("protectHighlights", mProtectHighlights);
    d.setInt("protectShadows", mProtectShadows);
    d.setInt("protectFleshColors", mProtectFlesh);
    return CFRef<CFDictionaryRef>::retain(d.dictionary());
}

EEFilterData::EEFilterData(const char* typeKey) : mTypeKey(typeKey ? typeKey : "") {}

EEFilterData::~EEFilterData() = default;

// The base reads first, and its error returns before any field of this class has changed. A
// missing enabled key counts as true. The old mask points are dropped even when the new data has
// none, so nothing carries over from the previous preset.
VXResult EEFilterData::initWithPresetData(CFDictionaryRef data) {
    if (VXResult err = VXPreset::initWithPresetData(data)) return err;
    const VXPresetData in(data);
    mEnabled = in.boolValue(kEnabledKey, true);
    mBlend = EEBlendingOptions::fromPresetData(in.dictionaryValue(EEBlendingOptions::kKey));
    mBugMasks.clear();
    CFTypeRef masks = in.value(kBugMasksKey);
    if (masks && CFGetTypeID(masks) == CFArrayGetTypeID()) {
        const CFArrayRef array = static_cast<CFArrayRef>(masks);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            CFTypeRef mask = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
            // Anything but a dictionary is no mask point.
            if (mask && CFGetTypeID(mask) == CFDictionaryGetTypeID())
                mBugMasks.push_back(CFRef<CFDictionaryRef>::retain(static_cast<CFDictionaryRef>(mask)));
        }
    }
    return kVXNoErr;
}

CFRef<CFDictionaryRef> EEFilterData::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setBool(kEnabledKey, mEnabled);
    out.setValue(EEBlendingOptions::kKey, mBlend.presetData().get());
    // The key is left out when there are no mask points; initWithPresetData reads a missing key
    // back as an empty list.
    if (!mBugMasks.empty()) {
        CFMutableArrayRef masks = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        for (const auto& m : mBugMasks)
            CFArrayAppendValue(masks, m.get());
        out.setValue(kBugMasksKey, masks);
        // Gives up the reference that CFArrayCreateMutable returned.
        CFRelease(masks);
    }
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// resetDefaults runs last, so it can replace the common values set before it.
void EEFilterData::reset() {
    VXPresetModule::initializePresetData();
    mBlend = EEBlendingOptions();
    mBugMasks.clear();
    mEnabled = true;
    resetDefaults();
}

// The dictionary is lent, not retained for the caller: it must not be released, and it can go once
// the mask list is cleared. An index out of range gives null.
CFDictionaryRef EEFilterData::bugMaskAt(int32_t index) const {
    if (index < 0 || index >= int32_t(mBugMasks.size())) return nullptr;
    return mBugMasks[size_t(index)].get();
}

// ---- style lists -------------------------------------------------------------------

int32_t EEUndoCommand::intOf(const VXVariant& v) {
    // Matches only a variant that holds exactly int32_t; another held type is not converted and
    // gives 0.
    if (const int32_t* n = std::get_if<int32_t>(&v)) return *n;
    return 0;
}

namespace {

// Guards both gShippedFolder and the cache in parseListFolder. It is not recursive, so code
// holding it must not call shippedPresetsFolder.
std::mutex gListsMutex;
std::string gShippedFolder;

// The parsed files of one list folder, read once a process: a list folder
// is system data that does not change while the program runs.
using ParsedList = std::vector<CFRef<CFDictionaryRef>>;

// A null result means the folder does not exist, while an empty list means it exists but holds no
// usable file. initPresets relies on the difference: only a missing folder makes it try the
// shipped one. Both outcomes are cached.
std::shared_ptr<const ParsedList> parseListFolder(const std::string& folder, const std::string& extension,
                                                  bool* exists) {
    static std::map<std::string, std::shared_ptr<const ParsedList>> cache;
    // The separator keeps pairs apart that would otherwise join to the same text, such as "a" with
    // "bc" and "ab" with "c".
    const std::string key = folder + '\n' + extension;
    std::lock_guard<std::mutex> lock(gListsMutex);
    const auto hit = cache.find(key);
    if (hit != cache.end()) {
        *exists = hit->second != nullptr;
        return hit->second;
    }
    const QDir dir(QString::fromStdString(folder));
    std::shared_ptr<ParsedList> list;
    if (!folder.empty() && dir.exists()) {
        list = std::make_shared<ParsedList>();
        // The extension must bring its own dot, since only the asterisk is put before it.
        const QString pattern = QStringLiteral("*") + QString::fromStdString(extension);
        for (const QFileInfo& file : dir.entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::Name)) {
            QFile f(file.filePath());
            // Style files are small: anything large, or declaring entities,
            // is no style.
            if (file.size() > (1 << 20) || !f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            if (bytes.contains("<!ENTITY")) continue;
            CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault,
                                               reinterpret_cast<const UInt8*>(bytes.constData()),
                                               CFIndex(bytes.size())));
            CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(
                kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, nullptr));
            if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
                VXLogWithParams(kVXLogError, "EEFilterData", kVXErrBadArgument,
                                "The style preset '%s' is not a property list and is left out.",
                                file.filePath().toUtf8().constData());
                continue;
            }
            CFDictionaryRef dict = static_cast<CFDictionaryRef>(plist.get());
            // A file without a name of its own is named after the file.
            VXPresetData d(dict);
            // completeBaseName cuts at the last dot only, so "Warm.v2.plist" is named "Warm.v2".
            if (d.stringValue(VXPreset::kNameKey).empty())
                d.setString(VXPreset::kNameKey, file.completeBaseName().toStdString());
            list->push_back(CFRef<CFDictionaryRef>::retain(d.dictionary()));
        }
    }
    cache[key] = list;
    *exists = list != nullptr;
    return list;
}

} // namespace

void EEFilterData::setShippedPresetsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gListsMutex);
    gShippedFolder = folder;
}

std::string EEFilterData::shippedPresetsFolder() {
    std::lock_guard<std::mutex> lock(gListsMutex);
    return gShippedFolder;
}

// Two list names share one shipped folder. A name outside the table gives an empty string, which
// initPresets takes as having no shipped list.
std::string EEFilterData::shippedListName(const std::string& listName) {
    static const std::pair<const char*, const char*> kLists[] = {
        {"AntiqueColorPresets", "AntiqueStylePresets"},
        {"BWPresets", "BWTonerStylePresets"},
        {"CrossProcessStylePresets", "CrossProcessStylePresets"},
        {"PhotoFilterPresets", "PhotoFilterPresets"},
        {"LensFlareColorStylePresets", "CurvesStylePresets"},
        {"VintageStylePresets", "CurvesStylePresets"},
    };
    for (const auto& [legacy, shipped] : kLists)
        if (listName == legacy) return shipped;
    return std::string();
}

// Takes a preset that is outside the list; null leaves no current preset.
void EEFilterData::setPresetData(std::unique_ptr<EEPreset> preset) {
    mOwnCurrent = std::move(preset);
    mCurrent = mOwnCurrent.get();
}

// Accepts only a pointer to an entry of mPresets and otherwise changes nothing, so mCurrent never
// points to an object this class does not own.
void EEFilterData::setPresetData(EEPreset* entry) {
    for (const auto& p : mPresets)
        if (p.get() == entry) {
            mCurrent = entry;
            mOwnCurrent.reset();
            return;
        }
}

// Rebuilds the list, so entry pointers obtained earlier become invalid. kVXErrNotFound means only
// that neither folder exists: the default preset, if given, is still listed and selected.
VXResult EEFilterData::initPresets(const std::string& folder, const std::string& listName,
                                   const std::string& extension, const VXPresetFactory* factory,
                                   std::unique_ptr<EEPreset> defaultPreset, int32_t flags, bool sorted) {
    (void)flags;
    mPresets.clear();
    // mCurrent may have pointed into the list just cleared.
    mCurrent = mOwnCurrent.get();
    mSelected = mCustomIndex = -1;
    bool exists = false;
    std::shared_ptr<const ParsedList> files;
    if (!folder.empty()) files = parseListFolder(folder + '/' + listName, extension, &exists);
    if (!exists) {
        const std::string shipped = shippedListName(listName);
        const std::string root = shippedPresetsFolder();
        if (!shipped.empty() && !root.empty())
            files = parseListFolder(root + '/' + shipped, extension, &exists);
    }
    if (files && factory) {
        for (const CFRef<CFDictionaryRef>& dict : *files) {
            std::unique_ptr<VXPreset> made = factory->createPreset();
            auto* entry = dynamic_cast<EEPreset*>(made.get());
            // A nonzero result is a failure; `made` still owns the object then and deletes it.
            if (!entry || entry->initWithPresetData(dict.get())) continue;
            made.release();
            mPresets.emplace_back(entry);
        }
        // Entries of equal order keep their file name order: a, b, c with orders 2, 1, 1 become b,
        // c, a. Sorting before the default preset is added keeps that one last.
        if (sorted)
            std::stable_sort(mPresets.begin(), mPresets.end(), [](const auto& a, const auto& b) {
                return a->customSortOrder() < b->customSortOrder();
            });
    }
    if (defaultPreset) {
        if (defaultPreset->name().empty()) defaultPreset->setName("Custom");
        mPresets.push_back(std::move(defaultPreset));
        mCustomIndex = int32_t(mPresets.size()) - 1;
    }
    if (!mPresets.empty()) {
        mSelected = 0;
        mCurrent = mPresets.front().get();
        mOwnCurrent.reset();
    }
    return exists ? kVXNoErr : kVXErrNotFound;
}

EEPreset* EEFilterData::presetFromIndex(int32_t index) const {
    return index >= 0 && index < int32_t(mPresets.size()) ? mPresets[size_t(index)].get() : nullptr;
}

// The custom entry is skipped because selectStoredPreset renames it, and its name could then hide
// the fact that no listed style matches.
int32_t EEFilterData::presetIndexFromName(const std::string& name) const {
    for (size_t i = 0; i < mPresets.size(); ++i)
        if (int32_t(i) != mCustomIndex && mPresets[i]->name() == name) return int32_t(i);
    return -1;
}

// With three styles and the custom entry at 3, a stored name found at 1 selects entry 1 and
// overwrites its values; an unknown name selects entry 3, which takes both values and name.
// Without a custom entry the index stays -1, and the stored preset itself becomes current, with
// mSelected unchanged.
void EEFilterData::selectStoredPreset(std::unique_ptr<EEPreset> stored) {
    if (!stored) return;
    int32_t index = presetIndexFromName(stored->name());
    const bool custom = index < 0;
    if (custom) index = mCustomIndex;
    EEPreset* entry = presetFromIndex(index);
    if (!entry) {
        setPresetData(std::move(stored));
        return;
    }
    mSelected = index;
    setPresetData(entry);
    entry->copyValues(*stored);
    if (custom) entry->setName(stored->name());
}

// The command goes to whichever preset is current now, not to the one it was made on. False means
// there is no current preset, it lacks the control, or it refused.
bool EEFilterData::undo(const EEUndoCommand& command) {
    return mCurrent && mCurrent->supportsControl(command.controlName()) && mCurrent->undo(command);
}

bool EEFilterData::redo(const EEUndoCommand& command) {
    return mCurrent && mCurrent->supportsControl(command.controlName()) && mCurrent->redo(command);
}
