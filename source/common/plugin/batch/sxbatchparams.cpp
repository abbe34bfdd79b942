/*
 * Holds the description of a batch run, with its steps, name rules, source and result record, and
 * converts it to and from a dictionary and XML. Reading goes from fromXMLData to fromDictionary,
 * which takes what it finds; checkDictionary is a separate, stricter test that a caller runs on
 * the dictionary itself. Objects are shared by reference count, and the setters retain the new
 * object before releasing the old one, so setting the same object again does not destroy it. Only
 * the result record has a lock; the other classes here take none.
 */
#include "sxbatchparams.h"

#include <QDir>

#include "SXDoc.h"
#include "SXRenameEngine.h"
#include "sxbatchcf.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

// The bookmark dictionary of a path; null for an empty or relative path.
CFDictionaryRef bookmarkDictionary(const VXQtPath& path) {
    // A nonzero result from create is an error and gives null, just as a missing bookmark does.
    // The returned dictionary belongs to the caller.
    if (path.isEmpty()) return nullptr;
    VXBookmark* bookmark = nullptr;
    if (VXBookmark::create(path.toString(), path.isFolder(), &bookmark) || !bookmark) return nullptr;
    CFDictionaryRef info = bookmark->getInfoCopy();
    bookmark->Release();
    return info;
}

// Writes to out only on success, so callers can keep the path they had when the stored bookmark is
// missing or does not load.
bool pathFromBookmark(CFDictionaryRef info, VXQtPath* out) {
    if (!SXBatchCF::isDictionary(info)) return false;
    auto* bookmark = new VXBookmark;
    const bool ok = bookmark->load(info) == kVXNoErr && !bookmark->path().isEmpty();
    if (ok) *out = VXQtPath(bookmark->path(), bookmark->isFolder());
    bookmark->Release();
    return ok;
}

// Two nulls count as the same photo, and one null never matches. Differing or invalid keys do not
// settle it: equal, non-empty paths still make a match, so a location without a key can be found
// by its file.
bool samePhoto(VXPhotoLocation* a, VXPhotoLocation* b) {
    if (!a || !b) return a == b;
    if (a == b) return true;
    if (a->key().isValid() && b->key().isValid() && a->key() == b->key()) return true;
    return !a->path().isEmpty() && a->path() == b->path();
}

} // namespace

QString SXBatchResizePluginID() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

QString SXBatchEditPluginID() {
    return VXQtStringFromCF(kVXKMFPluginIDProcess);
}

// --- SXBatchResultRecord ---------------------------------------------------------------

QList<VXQtPath> SXBatchResultRecord::savedPaths() const {
    QMutexLocker lock(&mLock);
    return mPaths;
}

VXResult SXBatchResultRecord::status() const {
    QMutexLocker lock(&mLock);
    return mStatus;
}

int32_t SXBatchResultRecord::errorCount() const {
    QMutexLocker lock(&mLock);
    return mErrors;
}

int32_t SXBatchResultRecord::doneCount() const {
    QMutexLocker lock(&mLock);
    return mDone;
}

bool SXBatchResultRecord::isSet() const {
    QMutexLocker lock(&mLock);
    return mSet;
}

// All values change under one lock. Each getter locks for itself, though, so two getters called in
// a row can see values from before and after a set. The reason is kept apart and is not touched
// here.
void SXBatchResultRecord::set(const QList<VXQtPath>& paths, VXResult status, int32_t errors, int32_t done) {
    QMutexLocker lock(&mLock);
    mPaths = paths;
    mStatus = status;
    mErrors = errors;
    mDone = done;
    mSet = true;
}

QString SXBatchResultRecord::reason() const {
    QMutexLocker lock(&mLock);
    return mReason;
}

void SXBatchResultRecord::setReason(const QString& reason) {
    QMutexLocker lock(&mLock);
    mReason = reason;
}

// --- SXBatchSource ---------------------------------------------------------------------

SXBatchSource::~SXBatchSource() {
    setItems({});
    setAppDoc(nullptr);
    setSourceDoc(nullptr);
}

void SXBatchSource::addItem(VXPhotoLocation* location) {
    if (!location) return;
    location->AddRef();
    mItems.append(location);
}

void SXBatchSource::setItems(const QList<VXPhotoLocation*>& locations) {
    // The new locations are retained before the old ones are released, because a photo may be in
    // both lists and its last reference could be the old one. Null entries are dropped.
    for (VXPhotoLocation* l : locations)
        if (l) l->AddRef();
    for (VXPhotoLocation* l : mItems)
        if (l) l->Release();
    mItems.clear();
    for (VXPhotoLocation* l : locations)
        if (l) mItems.append(l);
}

void SXBatchSource::setAppDoc(SXDoc* doc) {
    if (doc) doc->AddRef();
    if (mAppDoc) mAppDoc->Release();
    mAppDoc = doc;
}

void SXBatchSource::setSourceDoc(VXDocRef doc) {
    if (doc) VXDocRetain(doc);
    if (mSourceDoc) VXDocRelease(mSourceDoc);
    mSourceDoc = doc;
}

// An explicit kind wins; -1 means work it out. A document comes before single items, so a source
// with both gives 2. The result is -1 when there is neither, and the source doc set by
// setSourceDoc plays no part.
int32_t SXBatchSource::sourceKind() const {
    if (kind != -1) return kind;
    if (mAppDoc) return 2;
    if (!mItems.isEmpty()) return 1;
    return -1;
}

// --- SXBatchStep -----------------------------------------------------------------------

SXBatchStep::~SXBatchStep() {
    setPreset(nullptr);
    releaseWrappers();
}

void SXBatchStep::setPreset(KMFPreset* preset) {
    if (preset) preset->AddRef();
    if (mPreset) mPreset->Release();
    mPreset = preset;
}

// Anything but a dictionary leaves the step as it was. Otherwise category and name stay when their
// keys are missing, while type, module id and edit step are overwritten in any case.
int32_t SXBatchStep::fromDictionary(CFDictionaryRef dict) {
    if (!SXBatchCF::isDictionary(dict)) return editStep;
    auto* preset = new KMFPreset;
    if (SXBatchCF::hasKey(dict, "preset_category"))
        presetCategory = SXBatchCF::stringValue(dict, "preset_category");
    if (SXBatchCF::hasKey(dict, "preset_name")) presetName = SXBatchCF::stringValue(dict, "preset_name");
    presetType = SXBatchCF::intValue(dict, "preset_type");
    // The step gets a new preset even when no preset data is stored, so after reading, the preset
    // pointer alone does not tell whether there are settings; toDictionary asks hasData for that.
    preset->setSettingsData(SXBatchCF::dataValue(dict, "preset_data"));
    setPreset(preset);
    // setPreset took its own reference, so the one from new is given up here and the step is left
    // as the holder.
    preset->Release();
    pluginId = SXBatchCF::stringValue(dict, "plugin_id");
    editStep = SXBatchCF::intValue(dict, "edit_step");
    return editStep;
}

CFMutableDictionaryRef SXBatchStep::toDictionary() const {
    CFMutableDictionaryRef dict = SXBatchCF::createDictionary();
    SXBatchCF::setString(dict, "plugin_id", pluginId);
    // Category, name and type describe the preset, so they are written only together with one;
    // without a preset just the module id and the edit step are stored.
    if (mPreset) {
        SXBatchCF::setString(dict, "preset_category", presetCategory);
        SXBatchCF::setString(dict, "preset_name", presetName);
        SXBatchCF::setInt(dict, "preset_type", presetType);
        if (mPreset->hasData()) SXBatchCF::setData(dict, "preset_data", mPreset->settingsData());
    }
    SXBatchCF::setInt(dict, "edit_step", editStep);
    return dict;
}

// Returns the first match as a borrowed pointer, valid while the step keeps the entry; use AddRef
// to hold it longer.
VXNDPresetWrapper* SXBatchStep::wrapperFor(VXPhotoLocation* location) const {
    for (const auto& entry : mWrappers)
        if (samePhoto(entry.first, location)) return entry.second;
    return nullptr;
}

void SXBatchStep::forgetWrapper(VXPhotoLocation* location) {
    // Runs from the end so that removeAt does not shift entries still to be visited, and drops
    // every match, not just the first. The caller must hold its own reference to the location, as
    // it is compared again after an entry's reference is gone.
    for (int i = mWrappers.size() - 1; i >= 0; --i) {
        if (!samePhoto(mWrappers[i].first, location)) continue;
        if (mWrappers[i].first) mWrappers[i].first->Release();
        if (mWrappers[i].second) mWrappers[i].second->Release();
        mWrappers.removeAt(i);
    }
}

// Entries may be in both the old and the new list, so all new references are taken before
// releaseWrappers gives up the old ones. Either half of a pair may be null.
void SXBatchStep::setWrappers(const QList<QPair<VXPhotoLocation*, VXNDPresetWrapper*>>& wrappers) {
    for (const auto& entry : wrappers) {
        if (entry.first) entry.first->AddRef();
        if (entry.second) entry.second->AddRef();
    }
    releaseWrappers();
    mWrappers = wrappers;
}

void SXBatchStep::releaseWrappers() {
    for (const auto& entry : mWrappers) {
        if (entry.first) entry.first->Release();
        if (entry.second) entry.second->Release();
    }
    mWrappers.clear();
}

// --- SXBatchParams ---------------------------------------------------------------------

SXBatchParams::~SXBatchParams() {
    clearSteps();
    setSource(nullptr);
    setResultRecord(nullptr);
    SXBatchReleaseRules(mNameRules);
    VXColorProfileRelease(mProfile);
}

// Adds to the caller's dictionary, so keys that are left out here keep whatever value it already
// had. The profile set by setProfile is not stored, only colorProfileName.
VXResult SXBatchParams::toDictionary(CFMutableDictionaryRef dict) const {
    if (!dict) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The key is left out when the path gives no bookmark; on reading, that leaves the path as it
    // was.
    if (CFRef<CFDictionaryRef> source{bookmarkDictionary(sourcePath)})
        SXBatchCF::setValue(dict, "source_path", source.get());
    if (CFRef<CFDictionaryRef> dest{bookmarkDictionary(destPath)})
        SXBatchCF::setValue(dict, "dest_path", dest.get());
    SXBatchCF::setInt(dict, "show_files_when_done", showFilesWhenDone ? 1 : 0);
    SXBatchCF::setInt(dict, "dest", destMode);
    SXBatchCF::setInt(dict, "match_source_folders", matchSourceFolders ? 1 : 0);
    SXBatchCF::setString(dict, "color_profile_name", colorProfileName);
    SXBatchCF::setInt(dict, "include_subfolders", includeSubfolders ? 1 : 0);
    SXBatchCF::setInt(dict, "file_type", fileType);
    SXBatchCF::setInt(dict, "quality", quality);
    SXBatchCF::setInt(dict, "existing_files", existingFiles);
    SXBatchCF::setInt(dict, "put_in_subfolder", putInSubfolder ? 1 : 0);
    SXBatchCF::setString(dict, "subfolder_name", subfolderName);
    // An empty rule list writes no key, whereas "steps" is written even when empty. The parts need
    // no null test because both ways into mNameRules, setNameRules and fromDictionary, add none.
    if (!mNameRules.isEmpty()) {
        CFRef<CFMutableArrayRef> rules(SXBatchCF::createArray());
        for (SXBatchNameRule* rule : mNameRules) {
            CFRef<CFMutableDictionaryRef> d(rule->toDictionary());
            CFArrayAppendValue(rules.get(), d.get());
        }
        SXBatchCF::setValue(dict, "name_rules", rules.get());
    }
    CFRef<CFMutableArrayRef> steps(SXBatchCF::createArray());
    for (SXBatchStep* step : mSteps) {
        CFRef<CFMutableDictionaryRef> d(step->toDictionary());
        CFArrayAppendValue(steps.get(), d.get());
    }
    SXBatchCF::setValue(dict, "steps", steps.get());
    SXBatchCF::setInt(dict, "name_rules_enabled", nameRulesEnabled ? 1 : 0);
    return kVXNoErr;
}

// The caller's bytes are replaced only on success; after an error they hold what they held before.
VXResult SXBatchParams::toXMLData(QByteArray* bytes) const {
    if (!bytes) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFRef<CFMutableDictionaryRef> dict(SXBatchCF::createDictionary());
    if (VXResult err = toDictionary(dict.get())) return err;
    const QByteArray xml = SXBatchCF::xmlData(dict.get());
    if (xml.isEmpty()) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    *bytes = xml;
    return kVXNoErr;
}

// Does not check the description: the numbers are taken as they come, so a caller that wants bad
// values refused has to run checkDictionary first.
VXResult SXBatchParams::fromDictionary(CFDictionaryRef dict) {
    using namespace SXBatchCF;
    if (!isDictionary(dict)) return kVXNoErr;
    nameRulesEnabled = intValue(dict, "name_rules_enabled") > 0;
    destMode = intValue(dict, "dest");
    matchSourceFolders = intValue(dict, "match_source_folders") != 0;
    includeSubfolders = intValue(dict, "include_subfolders") != 0;
    putInSubfolder = intValue(dict, "put_in_subfolder") != 0;
    fileType = intValue(dict, "file_type");
    quality = intValue(dict, "quality");
    existingFiles = intValue(dict, "existing_files");
    // Can only switch the flag on; a stored 0 or a missing key leaves it as it was.
    if (intValue(dict, "show_files_when_done") > 0) showFilesWhenDone = true;
    if (isString(value(dict, "subfolder_name"))) subfolderName = stringValue(dict, "subfolder_name");
    if (isString(value(dict, "color_profile_name")))
        colorProfileName = stringValue(dict, "color_profile_name");
    // One variable serves both reads, since pathFromBookmark fills it only when it also returns
    // true.
    VXQtPath path;
    if (pathFromBookmark(dictionaryValue(dict, "source_path"), &path)) sourcePath = path;
    if (pathFromBookmark(dictionaryValue(dict, "dest_path"), &path)) destPath = path;
    // Parts and steps are added behind those already there, so reading into a new object is what
    // gives exactly the stored lists. Entries that are not dictionaries are skipped.
    if (CFArrayRef rules = arrayValue(dict, "name_rules")) {
        for (CFIndex i = 0, n = CFArrayGetCount(rules); i < n; ++i) {
            CFTypeRef item = CFArrayGetValueAtIndex(rules, i);
            if (!isDictionary(item)) continue;
            auto* rule = new SXBatchNameRule;
            rule->fromDictionary(static_cast<CFDictionaryRef>(item));
            mNameRules.append(rule); // the batch keeps the new reference
        }
    }
    if (CFArrayRef steps = arrayValue(dict, "steps")) {
        for (CFIndex i = 0, n = CFArrayGetCount(steps); i < n; ++i) {
            CFTypeRef item = CFArrayGetValueAtIndex(steps, i);
            if (!isDictionary(item)) continue;
            auto* step = new SXBatchStep;
            step->fromDictionary(static_cast<CFDictionaryRef>(item));
            // The list takes over the reference from new, so there is no AddRef as in addStep;
            // clearSteps releases both kinds alike.
            mSteps.append(step);
        }
    }
    return kVXNoErr;
}

namespace {

// Booleans pass as well, so a flag may be stored as true or false. Any CFNumber passes, including
// one with a fraction.
bool isInteger(CFTypeRef v) {
    return v && (CFGetTypeID(v) == CFNumberGetTypeID() || CFGetTypeID(v) == CFBooleanGetTypeID());
}
bool isArray(CFTypeRef v) {
    return v && CFGetTypeID(v) == CFArrayGetTypeID();
}
bool isData(CFTypeRef v) {
    return v && CFGetTypeID(v) == CFDataGetTypeID();
}

// The keys of one dictionary that must hold integers, strings, data or
// dictionaries when they are there: the first one that does not, or empty.
QString wrongKey(CFDictionaryRef dict, std::initializer_list<const char*> integers,
                 std::initializer_list<const char*> strings, std::initializer_list<const char*> data = {},
                 std::initializer_list<const char*> dictionaries = {}) {
    using namespace SXBatchCF;
    // Missing keys pass; only a key that is there with the wrong kind of value is reported, for
    // example "quality" is not an integer. The groups run in a fixed order and stop at the first
    // fault found.
    const auto check = [&](std::initializer_list<const char*> keys, bool (*ok)(CFTypeRef), const char* what) {
        for (const char* key : keys)
            if (hasKey(dict, key) && !ok(value(dict, key)))
                return QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(what));
        return QString();
    };
    QString wrong = check(integers, isInteger, "an integer");
    if (wrong.isEmpty()) wrong = check(strings, isString, "a text");
    if (wrong.isEmpty()) wrong = check(data, isData, "data");
    if (wrong.isEmpty()) wrong = check(dictionaries, isDictionary, "a dictionary");
    return wrong;
}

} // namespace

// Stops at the first fault and words it for the reader. Nothing is changed in the dictionary, and
// later tests rely on the earlier ones: the value of "dest" is looked at only once its kind is
// known to be right.
VXResult SXBatchParams::checkDictionary(CFDictionaryRef dict,
                                        const std::function<bool(const QString&)>& knownStep,
                                        QString* reason) {
    using namespace SXBatchCF;
    QString why;
    if (!isDictionary(dict)) {
        why = QStringLiteral("the description is not a dictionary");
    } else {
        why = wrongKey(dict,
                       {"name_rules_enabled", "dest", "match_source_folders", "include_subfolders",
                        "put_in_subfolder", "file_type", "quality", "existing_files", "show_files_when_done"},
                       {"subfolder_name", "color_profile_name"}, {}, {"source_path", "dest_path"});
        // A value of 3 is refused with its number in the text; a missing "dest" is not refused by
        // this test.
        if (why.isEmpty() && hasKey(dict, "dest") &&
            (intValue(dict, "dest") < 0 || intValue(dict, "dest") > 2))
            why = QStringLiteral("\"dest\" is %1, not 0, 1 or 2").arg(intValue(dict, "dest"));
        // Into another folder: that folder is named whole. Without it the
        // results would land beside the photos under names nobody asked for.
        if (why.isEmpty() && intValue(dict, "dest") == 0) {
            CFDictionaryRef dest = dictionaryValue(dict, "dest_path");
            // Reads the path text straight from the stored dictionary without loading a bookmark,
            // so this tests how the folder is written, not whether it exists.
            CFTypeRef named = dest ? CFDictionaryGetValue(dest, CFSTR("path")) : nullptr;
            const QString text =
                isString(named) ? VXQtStringFromCF(static_cast<CFStringRef>(named)) : QString();
            if (!dest || text.isEmpty())
                why = QStringLiteral("\"dest\" is 0 (another folder) but \"dest_path\" names no folder");
            else if (!QDir::isAbsolutePath(text))
                why = QStringLiteral("\"dest_path\" is \"%1\", not a whole path from \"/\"").arg(text);
        }
        // Both lists may be missing. Once a reason is set the other list is skipped, so the text
        // names a single fault.
        for (const char* list : {"name_rules", "steps"}) {
            if (!why.isEmpty() || !hasKey(dict, list)) continue;
            CFTypeRef items = value(dict, list);
            if (!isArray(items)) {
                why = QStringLiteral("\"%1\" is not an array").arg(QLatin1String(list));
                continue;
            }
            const auto* array = static_cast<CFArrayRef>(items);
            for (CFIndex i = 0, n = CFArrayGetCount(array); i < n && why.isEmpty(); ++i) {
                CFTypeRef item = CFArrayGetValueAtIndex(array, i);
                QString inner;
                if (!isDictionary(item)) {
                    inner = QStringLiteral("is not a dictionary");
                } else if (list[0] == 'n') {
                    // Only the kinds are tested. A part type outside the four known ones passes
                    // and later adds nothing to the name.
                    inner = wrongKey(static_cast<CFDictionaryRef>(item), {"type", "serial_number"}, {"text"});
                } else {
                    const auto* step = static_cast<CFDictionaryRef>(item);
                    inner = wrongKey(step, {"preset_type", "edit_step"},
                                     {"plugin_id", "preset_category", "preset_name"}, {"preset_data"});
                    const QString id = stringValue(step, "plugin_id");
                    if (inner.isEmpty() && id.isEmpty())
                        inner = QStringLiteral("has no module id");
                    else if (inner.isEmpty() && knownStep && !knownStep(id))
                        inner = QStringLiteral("names the module \"%1\", which does not exist").arg(id);
                }
                // Items are counted from 1 for the reader, so index 1 gives: item 2 of "steps" has
                // no module id. List name and inner text go in with one arg call, so a percent
                // mark inside a module id is not taken for a placeholder.
                if (!inner.isEmpty())
                    why = QStringLiteral("item %1 of \"%2\" %3").arg(i + 1).arg(QLatin1String(list), inner);
            }
        }
    }
    // Set on success too, then to an empty text, so an old reason does not stay behind. The
    // refusal is logged whether or not the caller asked for the reason.
    if (reason) *reason = why;
    if (why.isEmpty()) return kVXNoErr;
    VXLogWithParams(0, "Batch", kVXErrBadArgument, "(Batch) The batch description was refused: %s.",
                    why.toUtf8().constData());
    return kVXErrBadArgument;
}

// Empty and unreadable data both leave the batch as it was and return no error; the unreadable
// case shows only in the log.
VXResult SXBatchParams::fromXMLData(const QByteArray& bytes) {
    if (bytes.isEmpty()) return kVXNoErr;
    CFRef<CFDictionaryRef> dict(SXBatchCF::dictionaryFromXML(bytes));
    if (!dict) {
        VXLogWithParams(0, "Batch", kVXErrUnreadable, "(Batch) The batch description could not be read.");
        return kVXNoErr;
    }
    return fromDictionary(dict.get());
}

// The batch takes its own reference, and the caller keeps and must still release the one it has.
void SXBatchParams::addStep(SXBatchStep* step) {
    if (!step) return;
    step->AddRef();
    mSteps.append(step);
}

void SXBatchParams::clearSteps() {
    for (SXBatchStep* step : mSteps)
        step->Release();
    mSteps.clear();
}

bool SXBatchParams::hasResizeStep() const {
    return stepForPlugin(SXBatchResizePluginID()) != nullptr;
}

// Gives the first step with the id, borrowed from the batch; a later step with the same id is not
// reached this way.
SXBatchStep* SXBatchParams::stepForPlugin(const QString& id) const {
    for (SXBatchStep* step : mSteps)
        if (step->pluginId == id) return step;
    return nullptr;
}

void SXBatchParams::setSource(SXBatchSource* source) {
    if (source) source->AddRef();
    if (mSource) mSource->Release();
    mSource = source;
}

void SXBatchParams::setResultRecord(SXBatchResultRecord* record) {
    if (record) record->AddRef();
    if (mResultRecord) mResultRecord->Release();
    mResultRecord = record;
}

// The parts are shared, not cloned, so serial numbers that advance during a run also change in the
// caller's parts. References are taken first because the new list may contain parts the batch
// already holds; nulls are dropped.
void SXBatchParams::setNameRules(const QList<SXBatchNameRule*>& rules) {
    for (SXBatchNameRule* rule : rules)
        if (rule) rule->AddRef();
    SXBatchReleaseRules(mNameRules);
    for (SXBatchNameRule* rule : rules)
        if (rule) mNameRules.append(rule);
}

void SXBatchParams::setProfile(const QString& name, VXColorProfileRef profile) {
    mProfileName = name;
    // Retained before the old one is released, as both may be the same profile.
    if (profile) VXColorProfileRetain(profile);
    VXColorProfileRelease(mProfile);
    mProfile = profile;
}

// The profile is lent, not retained for the caller, and stays valid only until setProfile replaces
// it or the batch goes away.
void SXBatchParams::profile(QString* name, VXColorProfileRef* profile) const {
    if (name) *name = mProfileName;
    if (profile) *profile = mProfile;
}

VXQtPath SXBatchParams::outputFolder() const {
    // Any other mode, and mode 0 without a destination, ends at the source folder below. The
    // subfolder name is used only in this branch.
    if (destMode == 0 && !destPath.isEmpty()) {
        // The name comes from a stored description: it names one folder
        // inside the destination, never a path that leaves it.
        QString name = SXRenameEngine::cleanValue(subfolderName);
        // Clears names made of dots alone: ".." has two dots in two characters, while "..a" has
        // two in three and stays. An empty name gives 0 and 0, is cleared as well, and leads to
        // the destination itself.
        if (name.count(QLatin1Char('.')) == name.size()) name.clear();
        if (putInSubfolder && !name.isEmpty()) return destPath.append(name, true);
        return destPath;
    }
    return sourcePath;
}

// Without a source the answer is -1, the same as for a source that holds nothing.
int32_t SXBatchParams::sourceKind() const {
    return mSource ? mSource->sourceKind() : -1;
}
