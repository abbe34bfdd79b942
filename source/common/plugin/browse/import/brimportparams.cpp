/*
 * Fills an import's settings from stored JSON, writes them back, and compares two sets of them.
 * Reading goes through small typed helpers that turn a value of the wrong type into an empty one,
 * after which the numeric settings are checked against their ranges. Rename rules kept in the
 * older list form are turned into a token pattern on reading, and writing uses the newer key
 * alone, so a record read and saved again moves to the newer form. The two rule sets are reference
 * counted and change hands through one helper that keeps the counts balanced.
 */
#include "brimportparams.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "brmetadatapresets.h"
#include "sxbatchnamerule.h"
#include "sxrenamerules.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// The stored keys.
constexpr const char* kDeviceId = "device_id";
constexpr const char* kDeviceName = "device_name";
constexpr const char* kIncludeSubfolders = "include_subfolders";
constexpr const char* kEjectWhenDone = "eject_when_done";
constexpr const char* kDoNotImportDuplicates = "do_not_import_duplicates";
constexpr const char* kDestinationPath = "destination_path";
constexpr const char* kNewSubfolder = "destination_new_subfolder";
constexpr const char* kGenerateSubfolders = "generate_subfolders";
constexpr const char* kMetadata = "metadata";
constexpr const char* kPreset = "preset";
constexpr const char* kBackupEnable = "backup_enable";
constexpr const char* kBackupPath = "backup_path";
constexpr const char* kRenameRules2 = "rename_rules_2";
// This key and the next are read but not written: toJson stores rename rules under kRenameRules2
// alone.
constexpr const char* kRenameRulesOld = "rename_rules";
constexpr const char* kRenameEnabledOld = "rename_enabled";
constexpr const char* kCaptureDateType = "capture_date_adjustment_type";
constexpr const char* kTimeZone = "time_zone_adjustment";
constexpr const char* kSpecificDate = "specific_capture_date";
constexpr const char* kUseLastEdit = "use_settings_from_last_edit";
constexpr const char* kCopyFiles = "copy_files";
constexpr const char* kCopySidecars = "copy_sidecars";
constexpr const char* kPhotoSettings = "photo_settings_enabled";
constexpr const char* kMetadataSettings = "metadata_settings_enabled_key";
constexpr const char* kStyleGuid = "subfolder_style_guid";

QString key(const char* k) {
    return QString::fromLatin1(k);
}

// A value of the wrong type reads as the empty value of the expected one.
QString readString(const QJsonObject& json, const char* k) {
    const QJsonValue v = json.value(key(k));
    return v.isString() ? v.toString() : QString();
}
// Only a JSON boolean true counts; the number 1 or the text "true" reads as false.
bool readBool(const QJsonObject& json, const char* k) {
    const QJsonValue v = json.value(key(k));
    return v.isBool() && v.toBool();
}
// The range is tested before the cast because converting a double that int32_t cannot hold is
// undefined in C++. So 3000000000 reads as 0, while 2.7 is cut to 2.
int32_t readInt(const QJsonObject& json, const char* k) {
    const QJsonValue v = json.value(key(k));
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
    return int32_t(d);
}
QJsonObject readObject(const QJsonObject& json, const char* k) {
    const QJsonValue v = json.value(key(k));
    return v.isObject() ? v.toObject() : QJsonObject();
}

// The new rules gain their reference before the old ones lose theirs. In the other order, setting
// the rules already held could destroy them while they are being stored. Null rules simply empty
// the slot.
void replace(SXRenameRules** slot, SXRenameRules* rules) {
    if (rules) rules->AddRef();
    if (*slot) (*slot)->Release();
    *slot = rules;
}

} // namespace

BRImportParams::BRImportParams() = default;

BRImportParams::~BRImportParams() {
    if (mSubfolderRules) mSubfolderRules->Release();
    if (mRenameRules) mRenameRules->Release();
}

// Comparing with the trimmed name also refuses white space at either end, so "Trip " fails where
// "Trip" and "My Trip" can pass.
bool BRImportParams::isSafeFolderName(const QString& name) {
    return VXQtPathUtils::checkNewName(name) == kVXNoErr && !VXQtPathUtils::holdsControlCharacter(name) &&
           name.trimmed() == name;
}

// Works on the record as it stands and does not reset it first: a setting read behind a contains
// test keeps its present value when its key is missing. The source folder and the item keys have
// no stored form and are not touched.
bool BRImportParams::fromJson(const QJsonObject& json) {
    mSourceId = readString(json, kDeviceId);
    mSourceName = readString(json, kDeviceName);
    mIncludeSubfolders = readBool(json, kIncludeSubfolders);
    mEjectWhenDone = readBool(json, kEjectWhenDone);
    mDoNotImportDuplicates = readBool(json, kDoNotImportDuplicates);
    if (json.contains(key(kGenerateSubfolders))) {
        auto* rules = new SXRenameRules();
        const VXResult err = rules->fromJson(readObject(json, kGenerateSubfolders));
        // A failed read is logged but does not stop the load; the rules object is installed with
        // whatever it managed to take in.
        if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        setSubfolderRules(rules);
        // The setter has taken its own reference, so the one from new is given up here. The same
        // pairing follows each setter call in this method, and without it the rules would never be
        // freed.
        rules->Release();
    }
    if (json.contains(key(kDestinationPath)))
        mDestination = VXQtPath::fromJsonPayload(json.value(key(kDestinationPath)));
    if (json.contains(key(kBackupPath)))
        mBackupFolder = VXQtPath::fromJsonPayload(json.value(key(kBackupPath)));
    mNewSubfolder = readString(json, kNewSubfolder);
    if (json.contains(key(kMetadata))) {
        VXExploreMetadataProperties m;
        // The metadata reader takes bytes, so the nested object is written out as compact JSON
        // again. The result goes into a local first, and a failed read therefore leaves mMetadata
        // as it was.
        const QByteArray data = QJsonDocument(readObject(json, kMetadata)).toJson(QJsonDocument::Compact);
        if (BRMetaDataPresets::metadataFromData(data, &m) == kVXNoErr)
            mMetadata = m;
        else
            VXLogWithParams(kVXLogInfo, nullptr, 0, "Import: the stored metadata could not be read.");
    }
    // The newer form wins when both are present; the older list and its separate enabled flag are
    // looked at only when rename_rules_2 is missing.
    if (json.contains(key(kRenameRules2))) {
        auto* rules = new SXRenameRules();
        rules->fromJson(readObject(json, kRenameRules2));
        setRenameRules(rules);
        rules->Release();
    } else if (json.contains(key(kRenameRulesOld))) {
        const QJsonValue parts = json.value(key(kRenameRulesOld));
        // A value that is not an array is treated as an empty list, which gives rules with an
        // empty pattern. The returned rules carry one reference, released below once the record
        // holds its own.
        SXRenameRules* rules = legacyRenameRules(parts.isArray() ? parts.toArray() : QJsonArray());
        const bool enabled = readBool(json, kRenameEnabledOld);
        // The older form kept the switch outside the list, so it is applied to the converted rules
        // here. They are marked as changed only when the switch really differs.
        if (rules->mEnabled != enabled) {
            rules->mEnabled = enabled;
            rules->setChanged(true);
        }
        rules->mExpanded = true;
        setRenameRules(rules);
        rules->Release();
    }
    mPreset = readString(json, kPreset).toUtf8();
    if (json.contains(key(kCaptureDateType))) {
        mCaptureDateAdjustment = readInt(json, kCaptureDateType);
        // The test relies on the enum running without gaps from kKeepCaptureDate to
        // kFileCreationDate. A stored 4 is logged and becomes 0; an added mode has to move the
        // upper bound, or it would be read as none.
        if (mCaptureDateAdjustment < kKeepCaptureDate || mCaptureDateAdjustment > kFileCreationDate) {
            VXLogWithParams(kVXLogInfo, nullptr, 0,
                            "Import: unknown capture-date adjustment %d read as none.",
                            mCaptureDateAdjustment);
            mCaptureDateAdjustment = kKeepCaptureDate;
        }
    }
    if (json.contains(key(kTimeZone))) {
        mTimeZoneAdjustment = readInt(json, kTimeZone);
        // Both ends are allowed, so 12 and -12 stay. A value beyond them is dropped, not clamped:
        // 13 becomes 0, not 12.
        if (mTimeZoneAdjustment < -kMaxTimeZoneAdjustment || mTimeZoneAdjustment > kMaxTimeZoneAdjustment) {
            VXLogWithParams(kVXLogInfo, nullptr, 0,
                            "Import: a capture-date shift of %d hours is out of range; read as 0.",
                            mTimeZoneAdjustment);
            mTimeZoneAdjustment = 0;
        }
    }
    // The text format has to match the one toJson writes. Text that cannot be parsed leaves an
    // invalid date, which toJson stores as an empty string.
    if (json.contains(key(kSpecificDate)))
        mSpecificCaptureDate = QDateTime::fromString(readString(json, kSpecificDate), Qt::TextDate);
    // From here to the metadata switch, a missing key leaves the member alone, so a new record
    // keeps its starting value when an older preset lacks the key.
    if (json.contains(key(kUseLastEdit))) mUseSettingsFromLastEdit = readBool(json, kUseLastEdit);
    if (json.contains(key(kCopyFiles))) mCopyFiles = readBool(json, kCopyFiles);
    if (json.contains(key(kCopySidecars))) mCopySidecars = readBool(json, kCopySidecars);
    if (json.contains(key(kPhotoSettings))) mPhotoSettingsEnabled = readBool(json, kPhotoSettings);
    if (json.contains(key(kMetadataSettings))) mMetadataSettingsEnabled = readBool(json, kMetadataSettings);
    mBackupEnabled = readBool(json, kBackupEnable);
    mSubfolderStyleId = readString(json, kStyleGuid).toUtf8();
    return true;
}

// Optional parts are left out when unset: both rule sets, the metadata, the preset, the backup
// folder and the last-edit flag. In a new record, reading a missing key brings back the same unset
// state.
QJsonObject BRImportParams::toJson() const {
    QJsonObject json;
    json.insert(key(kDeviceId), mSourceId);
    json.insert(key(kDeviceName), mSourceName);
    json.insert(key(kIncludeSubfolders), mIncludeSubfolders);
    json.insert(key(kEjectWhenDone), mEjectWhenDone);
    json.insert(key(kDoNotImportDuplicates), mDoNotImportDuplicates);
    json.insert(key(kDestinationPath), mDestination.toJson());
    json.insert(key(kNewSubfolder), mNewSubfolder);
    if (mSubfolderRules) json.insert(key(kGenerateSubfolders), mSubfolderRules->toJson());
    if (mMetadata)
        json.insert(key(kMetadata),
                    QJsonDocument::fromJson(BRMetaDataPresets::metadataToData(*mMetadata)).object());
    if (!mPreset.isEmpty()) json.insert(key(kPreset), QString::fromUtf8(mPreset));
    json.insert(key(kBackupEnable), mBackupEnabled);
    if (!mBackupFolder.isEmpty()) json.insert(key(kBackupPath), mBackupFolder.toJson());
    if (mRenameRules) json.insert(key(kRenameRules2), mRenameRules->toJson());
    json.insert(key(kCaptureDateType), mCaptureDateAdjustment);
    json.insert(key(kTimeZone), mTimeZoneAdjustment);
    json.insert(key(kSpecificDate),
                mSpecificCaptureDate.isValid() ? mSpecificCaptureDate.toString(Qt::TextDate) : QString());
    if (mUseSettingsFromLastEdit) json.insert(key(kUseLastEdit), true);
    json.insert(key(kCopyFiles), mCopyFiles);
    json.insert(key(kCopySidecars), mCopySidecars);
    json.insert(key(kPhotoSettings), mPhotoSettingsEnabled);
    json.insert(key(kMetadataSettings), mMetadataSettingsEnabled);
    json.insert(key(kStyleGuid), QString::fromUtf8(mSubfolderStyleId));
    return json;
}

// The test runs from this record's side, so the order of the two matters. If this one has no
// subfolder rules or metadata, the other's are not looked at; if it has them, the other must have
// equal ones.
bool BRImportParams::isEqual(const BRImportParams* other) const {
    if (!other) return false;
    if (mSourceId != other->mSourceId) return false;
    if (mIncludeSubfolders != other->mIncludeSubfolders || mEjectWhenDone != other->mEjectWhenDone ||
        mDoNotImportDuplicates != other->mDoNotImportDuplicates)
        return false;
    if (mDestination != other->mDestination || mNewSubfolder != other->mNewSubfolder) return false;
    if (mBackupEnabled != other->mBackupEnabled || mBackupFolder != other->mBackupFolder) return false;
    if (mSubfolderRules && (!other->mSubfolderRules || *mSubfolderRules != *other->mSubfolderRules))
        return false;
    if (mMetadata && (!other->mMetadata || *mMetadata != *other->mMetadata)) return false;
    if (mCaptureDateAdjustment != other->mCaptureDateAdjustment) return false;
    // The shift and the specific date count only in the mode that uses them. Two records that keep
    // the capture date are equal even with shifts of 3 and 5 hours.
    if (mCaptureDateAdjustment == kShiftCaptureDate && mTimeZoneAdjustment != other->mTimeZoneAdjustment)
        return false;
    if (mCaptureDateAdjustment == kSpecificCaptureDate && mSpecificCaptureDate != other->mSpecificCaptureDate)
        return false;
    if (mRenameRules) {
        // Missing rules on the other side count as switched off, so disabled rules here match none
        // there. Once both switches agree and are on, the other's rules must exist, which is why
        // they can be dereferenced below.
        const bool otherEnabled = other->mRenameRules && other->mRenameRules->mEnabled;
        if (mRenameRules->mEnabled != otherEnabled) return false;
        if (mRenameRules->mEnabled && *mRenameRules != *other->mRenameRules) return false;
    }
    return mPreset == other->mPreset;
}

// Not a plain getter: the first call creates the rules, and from then on toJson writes them. The
// pointer is lent without a reference; renameRulesIfAny looks without creating.
SXRenameRules* BRImportParams::renameRules() {
    if (!mRenameRules) mRenameRules = new SXRenameRules();
    return mRenameRules;
}

void BRImportParams::setRenameRules(SXRenameRules* rules) {
    replace(&mRenameRules, rules);
}

void BRImportParams::setSubfolderRules(SXRenameRules* rules) {
    replace(&mSubfolderRules, rules);
}

// Installs a fresh object instead of clearing the old one. A pointer obtained earlier from
// renameRules() no longer refers to this record's rules.
void BRImportParams::resetRenameRules() {
    auto* rules = new SXRenameRules();
    setRenameRules(rules);
    rules->Release();
}

// Goes through renameRules(), so even switching off creates the rules when there are none.
void BRImportParams::setRenameEnabled(bool enabled) {
    SXRenameRules* rules = renameRules();
    if (rules->mEnabled == enabled) return;
    rules->mEnabled = enabled;
    rules->setChanged(true);
}

// Each part adds its tokens to one pattern, in list order. The current name, the text "_" and a
// date "YYYYMMDD" give "{filename}_{date_YYYY}{date_MM}{date_DD}". Entries that are not objects
// and parts of an unknown type add nothing.
SXRenameRules* BRImportParams::legacyRenameRules(const QJsonArray& parts) {
    auto* rules = new SXRenameRules();
    QString pattern;
    static const char* const kSerial[] = {"{seq_n}", "{seq_nn}", "{seq_nnn}", "{seq_nnnn}", "{seq_nnnnn}"};
    for (const QJsonValue& value : parts) {
        if (!value.isObject()) continue;
        auto* part = new SXBatchNameRule();
        part->fromJson(value.toObject());
        switch (part->type) {
        case SXBatchNameRule::kCurrentName:
            pattern += QStringLiteral("{filename}");
            break;
        case SXBatchNameRule::kText:
            pattern += part->text;
            break;
        case SXBatchNameRule::kSerialNumber: {
            // The length of the text, not its content, sets the number of digits: "001" has three
            // characters and picks "{seq_nnn}". The length check keeps the index inside the
            // five-entry table.
            const int n = part->text.size();
            if (n >= 1 && n <= 5) pattern += QLatin1String(kSerial[n - 1]);
            pattern += QStringLiteral("{filename}");
            break;
        }
        case SXBatchNameRule::kDate:
            pattern += legacyDateTokens(part->text);
            break;
        default:
            break;
        }
        part->Release();
    }
    if (rules->mPattern != pattern) {
        rules->mPattern = pattern;
        rules->setChanged(true);
    }
    return rules;
}

// The whole format must match a row, including letter case, so the order of rows does not matter.
// "YYMMDD" finds its own row and not "YY", while "YYYY-MM-DD" finds none and adds nothing to the
// pattern.
QString BRImportParams::legacyDateTokens(const QString& format) {
    static const QList<QPair<QString, QString>> kTable = {
        {"MMDDYYYY", "{date_MM}{date_DD}{date_YYYY}"},
        {"MMDDYY", "{date_MM}{date_DD}{date_YY}"},
        {"YYYYMMDD", "{date_YYYY}{date_MM}{date_DD}"},
        {"YYMMDD", "{date_YY}{date_MM}{date_DD}"},
        {"DDMMYY", "{date_DD}{date_MM}{date_YY}"},
        {"YYYY", "{date_YYYY}"},
        {"YY", "{date_YY}"},
        {"MM", "{date_MM}"},
        {"DD", "{date_DD}"},
        {"HHMMSS", "{date_HH_mm_ss}"},
        {"HHMM", "{date_HH}{date_mm}"},
    };
    for (const auto& row : kTable)
        if (row.first == format) return row.second;
    return QString();
}
