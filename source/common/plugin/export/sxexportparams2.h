#pragma once
// An export preset: file type and quality, colour profile, bit depth,
// destination and what happens when the file exists, naming, resizing,
// watermarks, sharpening, metadata, and the finish actions run once the
// files are written. Its stored form is one JSON object (the data of one
// preset in the preset store) with the sub-presets nested in it.
//
// Reading always assigns: a missing key gives that key's missing-key value,
// which differs from a new preset's in places (a stored preset without
// "quality" reads quality 0). Unknown keys are ignored.
//
// No lock: the export threads read the presets of their job and write only
// mThreads and mChanged.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "sxexportmetadata.h"
#include "sxexportref.h"
#include "sxexportresizeparams.h"
#include "sxexportsharpeningparams.h"
#include "sxexportwatermarkparams.h"
#include "sxrenamerules.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXQtPath.h"

// What is done once the files are written.
class SXExportAction : public CBaseCore {
public:
    enum Type : int32_t { kReveal = 1, kZip = 2, kOpenIn = 3, kScript = 4 };
    enum Basis : int32_t { kPerFile = 0, kPerPreset = 1 };
    // The only time that is created and run: after the export.
    static constexpr int32_t kAfterExport = 2;

    SXExportAction() = default;
    SXExportAction* copy() const;               // one reference for the caller
    VXResult fromJson(const QJsonObject& json); // always 0
    QJsonObject toJson() const;

    int32_t mOrder = 0; // actions run highest first
    int32_t mType = 0;
    int32_t mBasis = kPerFile;
    int32_t mTime = kAfterExport;
    QString mData1;

protected:
    ~SXExportAction() override = default;
};

class SXExportParams2 : public CBaseCore {
public:
    enum Collision : int32_t { kKeepBoth = 0, kSkip = 1, kReplace = 2 };
    enum Dest : int32_t { kDestSameFolder = 0, kDestOtherFolder = 1, kDestDesktop = 2, kDestAsk = 3 };

    SXExportParams2() = default;

    // Reads the object into this (new) preset: 0, or the code of the first
    // sub-preset that fails to read (the keys after it are not read).
    VXResult fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // 1001 when the bytes are not JSON (the preset keeps what it held).
    VXResult fromData(CFDataRef data);
    CFDataRef toData() const; // Qt's indented JSON in UTF-8; the caller releases it
    // A new preset (one reference for the caller) with every stored field,
    // style identifier, sub-preset and action copied; the name only when
    // asked. No identifier, not changed, not the default preset.
    SXExportParams2* copy(bool withName) const;

    // Its own flag or any present sub-preset's.
    bool isChanged() const;
    // Sets its own flag and every present sub-preset's.
    void setChanged(bool changed);

    // The sub-presets, made with their defaults when absent (not marked
    // changed); the preset's own pointer, no reference added.
    SXRenameRules* generateSubfolderRules();
    SXRenameRules* renameRules();
    SXExportResizeParams* resizeParams();
    SXExportWatermarkParams* watermarkParams();
    SXExportSharpeningParams* sharpeningParams();
    SXExportMetadata* metadata();
    // Each takes a reference to the new one (or none) and releases the old.
    void setGenerateSubfolderRules(SXRenameRules* rules);
    void setRenameRules(SXRenameRules* rules);
    void setResizeParams(SXExportResizeParams* params);
    void setWatermarkParams(SXExportWatermarkParams* params);
    void setSharpeningParams(SXExportSharpeningParams* params);
    void setMetadata(SXExportMetadata* metadata);
    // Turning it on also sets the file type to the original's.
    void setExportOriginal(bool exportOriginal);

    // Finish actions.
    void addAction(SXExportAction* action); // takes a reference
    bool removeAction(SXExportAction* action);
    bool removeActionOfType(int32_t type);
    bool hasAction(int32_t type) const;
    SXExportAction* findAction(int32_t type) const; // one reference for the caller, or null
    // The actions, borrowed, greatest order first (script, reveal, open in,
    // ZIP with the orders the switches give).
    std::vector<SXExportAction*> sortedActions() const;
    void setRevealInFileBrowser(bool on);
    void setCreateZip(bool on);
    void setOpenIn(const QString& applicationID);
    void setRunScript(bool on, const QString& scriptPath);
    static QString defaultZipName();

    bool mChanged = false;
    bool mIsDefault = false;
    QString mName;
    QByteArray mUuid;
    bool mAsync = false;
    VXQtPath mDestFolder;
    QString mDestFileName;
    int32_t mFileType = 2;
    bool mExportOriginal = false;
    int32_t mQuality = 90;
    QString mColorProfile;
    QString mSubfolder;
    bool mSubfolderEnabled = false;
    bool mProcessIn16Bit = true;
    int32_t mThreads = 1;
    bool mUseGPU = false;
    bool mMergeLayers = true;
    int32_t mCollisionAction = kKeepBoth;
    int32_t mDest = kDestOtherFolder;
    bool mPreserveTransparency = true;
    bool mSaveTo16Bit = true;
    int32_t mCompressionType = 1;
    bool mEmbedMetadata = true;
    bool mCreateVarnelSidecar = false;
    SXExportOwner<SXRenameRules> mGenerateSubfolders;
    QByteArray mGenerateSubfoldersStyleGuid;
    bool mAltDestination = false;
    std::vector<SXExportOwner<SXExportAction>> mActions;
    SXExportOwner<SXRenameRules> mRename;
    QByteArray mRenameRulesStyleGuid;
    SXExportOwner<SXExportResizeParams> mResize;
    SXExportOwner<SXExportWatermarkParams> mWatermark;
    QByteArray mWatermarkStyleGuid;
    SXExportOwner<SXExportMetadata> mMetadata;
    SXExportOwner<SXExportSharpeningParams> mSharpening;
    QByteArray mSharpeningParamsStyleGuid;

protected:
    ~SXExportParams2() override = default;

private:
    // Adds an action of a type with its switch defaults.
    void addSwitchAction(int32_t type, const QString& data);
};
