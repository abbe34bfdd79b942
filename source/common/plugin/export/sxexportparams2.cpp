/*
 * Holds an export preset and its finish actions: it moves them to and from JSON, deep-copies them,
 * and tracks whether they have changed. Byte data is parsed first and then goes through the same
 * JSON reader, so both input forms fill the fields in one place. Sub-presets such as resize or
 * watermark sit in owner slots that may be empty; a slot is filled by reading, by a setter, or on
 * the first call to its getter. Finish actions sit in one list, which the on/off switches edit by
 * action type. Change state is a flag on the preset combined with the flags of its sub-presets, so
 * code that edits actions has to raise the preset's own flag.
 */
#include "sxexportparams2.h"

#include <QJsonArray>

#include <algorithm>

#include "sxexportjson.h"
#include "vx/core/VXLog.h"

using namespace SXExportJson;

namespace {

constexpr const char* kZipName = "Varnel-Export";

// The orders and bases the switches give their actions.
struct SwitchDefaults {
    // Larger values come first, because sortedActions() sorts in descending order.
    int32_t order;
    int32_t basis;
};
SwitchDefaults switchDefaults(int32_t type) {
    switch (type) {
    case SXExportAction::kReveal:
        return {2, SXExportAction::kPerPreset};
    case SXExportAction::kZip:
        return {0, SXExportAction::kPerPreset};
    case SXExportAction::kOpenIn:
        return {1, SXExportAction::kPerPreset};
    // Script actions land here, as does any type without its own case: order 3, run once per file
    // rather than once per preset.
    default:
        return {3, SXExportAction::kPerFile};
    }
}

// Reads one sub-preset key into a new object of its class: 0 when the key is
// absent or read well; the reader's code otherwise (logged unless 1007).
template <typename T>
VXResult readSubPreset(const QJsonObject& json, const char* key, SXExportOwner<T>* slot, bool* present) {
    *present = json.contains(QLatin1String(key));
    if (!*present) return kVXNoErr;
    // The new object replaces whatever the slot held before reading starts. If reading fails, the
    // slot keeps this partly filled object rather than the earlier one.
    slot->reset(new T());
    const VXResult err = slot->get()->fromJson(readObject(json, key));
    // A cancelled read skips the log but is still returned, so the caller stops either way.
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

} // namespace

// ---------------------------------------------------------------- action

SXExportAction* SXExportAction::copy() const {
    auto* action = new SXExportAction();
    action->mOrder = mOrder;
    action->mType = mType;
    action->mBasis = mBasis;
    action->mTime = mTime;
    action->mData1 = mData1;
    return action;
}

// Overwrites all five fields, passing a fallback for each number, and has no failure path of its
// own: it always returns kVXNoErr.
VXResult SXExportAction::fromJson(const QJsonObject& json) {
    mOrder = readInt(json, "order", 0);
    mType = readInt(json, "type", 0);
    mBasis = readInt(json, "basis", 0);
    mTime = readInt(json, "time", kAfterExport);
    mData1 = readString(json, "data1");
    return kVXNoErr;
}

QJsonObject SXExportAction::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("order"), mOrder);
    json.insert(QStringLiteral("type"), mType);
    json.insert(QStringLiteral("basis"), mBasis);
    json.insert(QStringLiteral("time"), mTime);
    json.insert(QStringLiteral("data1"), mData1);
    return json;
}

// ---------------------------------------------------------------- preset JSON

VXResult SXExportParams2::fromJson(const QJsonObject& json) {
    mName = readString(json, "name");
    mAsync = readBool(json, "async", false);
    // A missing key leaves the current folder in place, whereas the plain fields around it are
    // assigned on every read.
    if (json.contains(QLatin1String("destFolder")))
        mDestFolder = VXQtPath::fromJsonPayload(json.value(QLatin1String("destFolder")));
    mDestFileName = readString(json, "destFileName");
    mFileType = readInt(json, "fileType", 0);
    mQuality = readInt(json, "quality", 0);
    mColorProfile = readString(json, "colorProfile");
    mProcessIn16Bit = readBool(json, "processIn16Bit", false);
    mThreads = readInt(json, "threads", 1);
    mUseGPU = readBool(json, "useGPU", false);
    mMergeLayers = readBool(json, "mergeLayers", false);
    mCollisionAction = readInt(json, "collisionAction", kKeepBoth);
    mDest = readInt(json, "dest", kDestOtherFolder);
    mSubfolder = readString(json, "subfolder");
    mSubfolderEnabled = readBool(json, "subfolderEnabled", false);
    mSaveTo16Bit = readBool(json, "saveTo16Bit", true);
    mPreserveTransparency = readBool(json, "preserveTransparency", true);
    mCompressionType = readInt(json, "compressionType", -1);
    mExportOriginal = readBool(json, "exportOriginal", false);
    mEmbedMetadata = readBool(json, "embedMetadata", false);
    mCreateVarnelSidecar = readBool(json, "createVarnelSidecar", false);

    bool present = false;
    // The first sub-preset that fails ends the read. Fields assigned up to then keep their new
    // values, and later keys, including finishActions, are not looked at.
    if (VXResult err = readSubPreset(json, "generateSubfolders", &mGenerateSubfolders, &present)) return err;
    // A style GUID belongs to its sub-preset, so it is read only when that sub-preset's key was
    // there. Without the key, the GUID already held stays as it is.
    if (present) mGenerateSubfoldersStyleGuid = readString(json, "generateSubfoldersStyleGuid").toUtf8();
    if (VXResult err = readSubPreset(json, "resize", &mResize, &present)) return err;
    if (VXResult err = readSubPreset(json, "rename", &mRename, &present)) return err;
    if (present) mRenameRulesStyleGuid = readString(json, "renameRulesStyleGuid").toUtf8();
    if (VXResult err = readSubPreset(json, "watermark", &mWatermark, &present)) return err;
    if (present) mWatermarkStyleGuid = readString(json, "watermarkStyleGuid").toUtf8();
    if (VXResult err = readSubPreset(json, "sharpening", &mSharpening, &present)) return err;
    if (present) mSharpeningParamsStyleGuid = readString(json, "sharpeningParamsStyleGuid").toUtf8();
    if (VXResult err = readSubPreset(json, "metadata", &mMetadata, &present)) return err;

    if (json.contains(QLatin1String("finishActions"))) {
        // toArray() gives an empty array when the value is not an array, so the loop then adds
        // nothing.
        const QJsonArray actions = json.value(QLatin1String("finishActions")).toArray();
        for (const QJsonValue& value : actions) {
            SXExportOwner<SXExportAction> action(new SXExportAction());
            // toObject() gives an empty object for an element that is not one, so such an element
            // still becomes an action, built from the fallback values.
            const VXResult err = action.get()->fromJson(value.toObject());
            if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            // addAction() takes a reference of its own, so the local owner can give up its
            // reference at the end of each pass.
            addAction(action.get());
        }
    }
    return kVXNoErr;
}

QJsonObject SXExportParams2::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("name"), mName);
    json.insert(QStringLiteral("destFileName"), mDestFileName);
    json.insert(QStringLiteral("colorProfile"), mColorProfile);
    json.insert(QStringLiteral("subfolder"), mSubfolder);
    json.insert(QStringLiteral("async"), mAsync);
    json.insert(QStringLiteral("processIn16Bit"), mProcessIn16Bit);
    json.insert(QStringLiteral("useGPU"), mUseGPU);
    json.insert(QStringLiteral("mergeLayers"), mMergeLayers);
    json.insert(QStringLiteral("subfolderEnabled"), mSubfolderEnabled);
    json.insert(QStringLiteral("preserveTransparency"), mPreserveTransparency);
    json.insert(QStringLiteral("saveTo16Bit"), mSaveTo16Bit);
    json.insert(QStringLiteral("exportOriginal"), mExportOriginal);
    json.insert(QStringLiteral("embedMetadata"), mEmbedMetadata);
    json.insert(QStringLiteral("createVarnelSidecar"), mCreateVarnelSidecar);
    json.insert(QStringLiteral("fileType"), mFileType);
    json.insert(QStringLiteral("quality"), mQuality);
    json.insert(QStringLiteral("threads"), mThreads);
    json.insert(QStringLiteral("collisionAction"), mCollisionAction);
    json.insert(QStringLiteral("dest"), mDest);
    json.insert(QStringLiteral("compressionType"), mCompressionType);
    json.insert(QStringLiteral("destFolder"), mDestFolder.toJson());
    // An empty slot writes no key at all, and readSubPreset() treats a missing key as "not
    // present". That keeps "no sub-preset" distinct from one that holds default values.
    if (mGenerateSubfolders) {
        json.insert(QStringLiteral("generateSubfolders"), mGenerateSubfolders.get()->toJson());
        json.insert(QStringLiteral("generateSubfoldersStyleGuid"),
                    QString::fromUtf8(mGenerateSubfoldersStyleGuid));
    }
    if (mResize) json.insert(QStringLiteral("resize"), mResize.get()->toJson());
    if (mRename) {
        json.insert(QStringLiteral("rename"), mRename.get()->toJson());
        // The GUID key is left out when empty.
        if (!mRenameRulesStyleGuid.isEmpty())
            json.insert(QStringLiteral("renameRulesStyleGuid"), QString::fromUtf8(mRenameRulesStyleGuid));
    }
    if (mWatermark) {
        json.insert(QStringLiteral("watermark"), mWatermark.get()->toJson());
        if (!mWatermarkStyleGuid.isEmpty())
            json.insert(QStringLiteral("watermarkStyleGuid"), QString::fromUtf8(mWatermarkStyleGuid));
    }
    if (mMetadata) json.insert(QStringLiteral("metadata"), mMetadata.get()->toJson());
    if (mSharpening) {
        json.insert(QStringLiteral("sharpening"), mSharpening.get()->toJson());
        if (!mSharpeningParamsStyleGuid.isEmpty())
            json.insert(QStringLiteral("sharpeningParamsStyleGuid"),
                        QString::fromUtf8(mSharpeningParamsStyleGuid));
    }
    if (!mActions.empty()) {
        QJsonArray actions;
        // Actions are written in list order, not in the order sortedActions() gives; each one
        // carries its own order value in the JSON.
        for (const auto& action : mActions)
            actions.append(action.get()->toJson());
        json.insert(QStringLiteral("finishActions"), actions);
    }
    return json;
}

VXResult SXExportParams2::fromData(CFDataRef data) {
    QJsonObject json;
    // A parse failure returns before fromJson() runs, so the preset is untouched in that case.
    if (VXResult err = parse(bytesOf(data), &json)) return err;
    return fromJson(json);
}

CFDataRef SXExportParams2::toData() const {
    return createData(toBytes(toJson()));
}

// Builds an independent preset: sub-presets and actions are copied as objects, not shared, so
// editing one preset cannot alter the other. Without withName the new preset keeps its initial
// name. The change flag is not carried over. A new field has to be added here as well as in
// fromJson() and toJson().
SXExportParams2* SXExportParams2::copy(bool withName) const {
    auto* p = new SXExportParams2();
    if (withName) p->mName = mName;
    p->mAsync = mAsync;
    p->mDestFolder = mDestFolder;
    p->mDestFileName = mDestFileName;
    p->mFileType = mFileType;
    p->mExportOriginal = mExportOriginal;
    p->mQuality = mQuality;
    p->mColorProfile = mColorProfile;
    p->mSubfolder = mSubfolder;
    p->mSubfolderEnabled = mSubfolderEnabled;
    p->mProcessIn16Bit = mProcessIn16Bit;
    p->mThreads = mThreads;
    p->mUseGPU = mUseGPU;
    p->mMergeLayers = mMergeLayers;
    p->mCollisionAction = mCollisionAction;
    p->mDest = mDest;
    p->mPreserveTransparency = mPreserveTransparency;
    p->mSaveTo16Bit = mSaveTo16Bit;
    p->mCompressionType = mCompressionType;
    p->mEmbedMetadata = mEmbedMetadata;
    p->mCreateVarnelSidecar = mCreateVarnelSidecar;
    // This field is carried by copy() but is not part of what toJson() writes.
    p->mAltDestination = mAltDestination;
    if (mGenerateSubfolders) p->mGenerateSubfolders.reset(mGenerateSubfolders.get()->copy());
    p->mGenerateSubfoldersStyleGuid = mGenerateSubfoldersStyleGuid;
    if (mRename) p->mRename.reset(mRename.get()->copy());
    p->mRenameRulesStyleGuid = mRenameRulesStyleGuid;
    if (mResize) p->mResize.reset(mResize.get()->copy());
    if (mWatermark) p->mWatermark.reset(mWatermark.get()->copy());
    p->mWatermarkStyleGuid = mWatermarkStyleGuid;
    if (mMetadata) p->mMetadata.reset(mMetadata.get()->copy());
    if (mSharpening) p->mSharpening.reset(mSharpening.get()->copy());
    p->mSharpeningParamsStyleGuid = mSharpeningParamsStyleGuid;
    // The owner takes over the reference that copy() returns. Going through addAction() would
    // retain it a second time and also mark the new preset as changed.
    for (const auto& action : mActions)
        p->mActions.emplace_back(action.get()->copy());
    return p;
}

// ---------------------------------------------------------------- change tracking

bool SXExportParams2::isChanged() const {
    return mChanged || (mGenerateSubfolders && mGenerateSubfolders.get()->isChanged()) ||
           (mRename && mRename.get()->isChanged()) || (mResize && mResize.get()->isChanged()) ||
           (mWatermark && mWatermark.get()->isChanged()) || (mMetadata && mMetadata.get()->isChanged()) ||
           (mSharpening && mSharpening.get()->isChanged());
}

// The flag has to be pushed down as well: clearing only mChanged would leave isChanged() true
// while any sub-preset still reported a change.
void SXExportParams2::setChanged(bool changed) {
    mChanged = changed;
    if (mGenerateSubfolders) mGenerateSubfolders.get()->setChanged(changed);
    if (mRename) mRename.get()->setChanged(changed);
    if (mResize) mResize.get()->setChanged(changed);
    if (mWatermark) mWatermark.get()->setChanged(changed);
    if (mMetadata) mMetadata.get()->setChanged(changed);
    if (mSharpening) mSharpening.get()->setChanged(changed);
}

// ---------------------------------------------------------------- sub-presets

namespace {
// Creates the object on first use, so merely calling a getter has a lasting effect: after
// resizeParams() on a preset without one, toJson() writes a "resize" key. The pointer returned is
// borrowed; the slot keeps ownership.
template <typename T> T* ensure(SXExportOwner<T>* slot) {
    if (!*slot) slot->reset(new T());
    return slot->get();
}
// The new value is retained before the slot lets go of the old one, so passing in the object
// already held does not destroy it. The caller keeps its own reference.
template <typename T> void replace(SXExportOwner<T>* slot, T* value) {
    slot->reset(SXExportRetain(value));
}
} // namespace

SXRenameRules* SXExportParams2::generateSubfolderRules() {
    return ensure(&mGenerateSubfolders);
}
SXRenameRules* SXExportParams2::renameRules() {
    return ensure(&mRename);
}
SXExportResizeParams* SXExportParams2::resizeParams() {
    return ensure(&mResize);
}
SXExportWatermarkParams* SXExportParams2::watermarkParams() {
    return ensure(&mWatermark);
}
SXExportSharpeningParams* SXExportParams2::sharpeningParams() {
    return ensure(&mSharpening);
}
SXExportMetadata* SXExportParams2::metadata() {
    return ensure(&mMetadata);
}
void SXExportParams2::setGenerateSubfolderRules(SXRenameRules* rules) {
    replace(&mGenerateSubfolders, rules);
}
void SXExportParams2::setRenameRules(SXRenameRules* rules) {
    replace(&mRename, rules);
}
void SXExportParams2::setResizeParams(SXExportResizeParams* params) {
    replace(&mResize, params);
}
void SXExportParams2::setWatermarkParams(SXExportWatermarkParams* params) {
    replace(&mWatermark, params);
}
void SXExportParams2::setSharpeningParams(SXExportSharpeningParams* params) {
    replace(&mSharpening, params);
}
void SXExportParams2::setMetadata(SXExportMetadata* metadata) {
    replace(&mMetadata, metadata);
}

void SXExportParams2::setExportOriginal(bool exportOriginal) {
    if (exportOriginal == mExportOriginal) return;
    mExportOriginal = exportOriginal;
    // Turning this on resets the file type to 0, and turning it off does not bring the old one
    // back: a type of 3 becomes 0 and stays 0.
    if (exportOriginal) mFileType = 0;
    mChanged = true;
}

// ---------------------------------------------------------------- finish actions

void SXExportParams2::addAction(SXExportAction* action) {
    VX_SOFT_ASSERT(action != nullptr, return );
    mActions.emplace_back(SXExportRetain(action));
    mChanged = true;
}

// Matches by pointer, not by content, so an equal copy is not found. Erasing drops the list's
// reference; a caller that goes on using the action must hold its own.
bool SXExportParams2::removeAction(SXExportAction* action) {
    auto it =
        std::find_if(mActions.begin(), mActions.end(), [&](const auto& a) { return a.get() == action; });
    if (it == mActions.end()) return false;
    mActions.erase(it);
    return true;
}

// Removes only the first match: with two actions of the type, the second stays and hasAction()
// still returns true. The change flag is left to the caller, which is why the switches below set
// it themselves.
bool SXExportParams2::removeActionOfType(int32_t type) {
    auto it =
        std::find_if(mActions.begin(), mActions.end(), [&](const auto& a) { return a.get()->mType == type; });
    if (it == mActions.end()) return false;
    mActions.erase(it);
    return true;
}

bool SXExportParams2::hasAction(int32_t type) const {
    return std::any_of(mActions.begin(), mActions.end(),
                       [&](const auto& a) { return a.get()->mType == type; });
}

// Returns the first match with an extra reference that the caller must release, or null if there
// is none. The switches wrap the result in an SXExportOwner for this.
SXExportAction* SXExportParams2::findAction(int32_t type) const {
    for (const auto& action : mActions)
        if (action.get()->mType == type) return SXExportRetain(action.get());
    return nullptr;
}

// The pointers are borrowed from the list, so they stay valid only while the preset, or someone
// else, holds those actions.
std::vector<SXExportAction*> SXExportParams2::sortedActions() const {
    std::vector<SXExportAction*> sorted;
    for (const auto& action : mActions)
        sorted.push_back(action.get());
    // Highest order first; the stable sort keeps list order among equals. With the switch defaults
    // this gives script (3), reveal (2), open-in (1), zip (0).
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SXExportAction* a, const SXExportAction* b) { return a->mOrder > b->mOrder; });
    return sorted;
}

void SXExportParams2::addSwitchAction(int32_t type, const QString& data) {
    SXExportOwner<SXExportAction> action(new SXExportAction());
    const SwitchDefaults defaults = switchDefaults(type);
    action.get()->mType = type;
    action.get()->mOrder = defaults.order;
    action.get()->mBasis = defaults.basis;
    action.get()->mData1 = data;
    // Also marks the preset as changed, so the switches need not do so after adding.
    addAction(action.get());
}

// Acts only when the state really differs, so repeating the same value adds no second action and
// does not mark the preset as changed.
void SXExportParams2::setRevealInFileBrowser(bool on) {
    const bool has = hasAction(SXExportAction::kReveal);
    if (on && !has) addSwitchAction(SXExportAction::kReveal, QString());
    if (!on && has) {
        removeActionOfType(SXExportAction::kReveal);
        mChanged = true;
    }
}

void SXExportParams2::setCreateZip(bool on) {
    const bool has = hasAction(SXExportAction::kZip);
    // The default name is used only when the action is created; an existing zip action keeps its
    // own data.
    if (on && !has) addSwitchAction(SXExportAction::kZip, defaultZipName());
    if (!on && has) {
        removeActionOfType(SXExportAction::kZip);
        mChanged = true;
    }
}

// An empty ID means "off". Otherwise an existing action is updated in place, which keeps its
// order, basis and time; only a missing one is built from the defaults.
void SXExportParams2::setOpenIn(const QString& applicationID) {
    if (applicationID.isEmpty()) {
        if (removeActionOfType(SXExportAction::kOpenIn)) mChanged = true;
        return;
    }
    // findAction() hands back a retained reference, and the owner takes it over so that each
    // return path releases it.
    SXExportOwner<SXExportAction> action(findAction(SXExportAction::kOpenIn));
    if (!action) {
        addSwitchAction(SXExportAction::kOpenIn, applicationID);
        return;
    }
    action.get()->mData1 = applicationID;
    mChanged = true;
}

void SXExportParams2::setRunScript(bool on, const QString& scriptPath) {
    SXExportOwner<SXExportAction> action(findAction(SXExportAction::kScript));
    if (on) {
        if (!action)
            addSwitchAction(SXExportAction::kScript, scriptPath);
        else
            action.get()->mData1 = scriptPath;
        // Switching on marks a change even when the path is the same as before.
        mChanged = true;
        return;
    }
    // Switching off marks a change only if there was a script action to remove.
    if (action && removeActionOfType(SXExportAction::kScript)) mChanged = true;
}

QString SXExportParams2::defaultZipName() {
    return QLatin1String(kZipName);
}
