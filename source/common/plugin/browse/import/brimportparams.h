#pragma once
// The one record that describes an import: the source and which of its
// items, where the copies go (destination, an optional new subfolder,
// generated subfolders, an optional backup folder), copy or move, the new
// names, the metadata added, how the capture date is rewritten, the edit
// preset assigned and a few options. Import presets keep it as JSON (the
// keys below are a stored format); the import manager hands it to a job.
//
// Reference counted; no lock: it is filled on the GUI thread and then only
// read by the job that holds it (which changes its destination and backup
// folder when a new subfolder is asked for, so a record handed to a job is
// not reused for another import).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class SXRenameRules;

class BRImportParams : public CBaseCore {
public:
    // How the capture date of the copies is rewritten.
    enum CaptureDateAdjustment : int32_t {
        kKeepCaptureDate = 0,
        kSpecificCaptureDate = 1,
        kShiftCaptureDate = 2, // by mTimeZoneAdjustment whole hours
        kFileCreationDate = 3, // the source item's date, else the file's
    };
    // The widest shift of the capture date, in hours either way.
    static constexpr int32_t kMaxTimeZoneAdjustment = 12;

    BRImportParams();

    // Reads the stored keys (missing ones take their starting values, a
    // value of the wrong JSON type reads as the empty value). Always true.
    bool fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The same import for preset purposes (the source name, source folder,
    // item keys, copy flags, subfolder style and pane switches are not
    // compared; rules and metadata only when this record has them).
    bool isEqual(const BRImportParams* other) const;

    // The rename rules, made with a new record's values when there are none.
    SXRenameRules* renameRules();
    SXRenameRules* renameRulesIfAny() const { return mRenameRules; }
    SXRenameRules* subfolderRules() const { return mSubfolderRules; }
    void setRenameRules(SXRenameRules* rules);
    void setSubfolderRules(SXRenameRules* rules);
    void resetRenameRules();
    void setRenameEnabled(bool enabled);
    // The metadata merged into every photo (none: nothing is added).
    const std::optional<VXExploreMetadataProperties>& metadata() const { return mMetadata; }
    void setMetadata(const std::optional<VXExploreMetadataProperties>& metadata) { mMetadata = metadata; }
    QByteArray presetId() const { return mPreset; }

    // The older list form of rename rules: a pattern of the rename engine's
    // tokens (new rules, one reference for the caller).
    static SXRenameRules* legacyRenameRules(const QJsonArray& parts);
    static QString legacyDateTokens(const QString& format);
    // Whether a name may be used as one folder below the destination: one
    // component, no "." or "..", no "/" and no control character.
    static bool isSafeFolderName(const QString& name);

    VXQtPath mSourceFolder;
    QString mSourceId;
    QString mSourceName;
    bool mIncludeSubfolders = false;
    bool mEjectWhenDone = false;
    bool mDoNotImportDuplicates = true;
    QList<VXExploreKey> mItemKeys;
    VXQtPath mDestination;
    QString mNewSubfolder;
    bool mCopyFiles = false;
    bool mCopySidecars = false;
    VXQtPath mBackupFolder;
    bool mBackupEnabled = false;
    QByteArray mSubfolderStyleId;
    int32_t mCaptureDateAdjustment = kKeepCaptureDate;
    int32_t mTimeZoneAdjustment = 0;
    QDateTime mSpecificCaptureDate;
    QByteArray mPreset;
    bool mUseSettingsFromLastEdit = false;
    bool mPhotoSettingsEnabled = false;
    bool mMetadataSettingsEnabled = false;

protected:
    ~BRImportParams() override;

private:
    SXRenameRules* mSubfolderRules = nullptr; // one reference
    SXRenameRules* mRenameRules = nullptr;    // one reference
    std::optional<VXExploreMetadataProperties> mMetadata;
};
