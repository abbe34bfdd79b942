#pragma once
// The description of one batch: where the photos come from (SXBatchSource),
// which module steps run on each photo (SXBatchStep, in order), how results
// are named (file-name rules), where and in which format they are written,
// and what happens with existing files.
//
// The stored fields travel as a dictionary of fixed keys, which is also
// written as an XML property list and kept inside a batch preset under
// "batch_info". Reading is forgiving: missing keys keep their defaults and
// unknown keys are ignored; rules and steps read are appended to what the
// batch already holds.
//
// The objects are reference counted and shared between the GUI thread that
// builds a batch and the batch queue's thread that runs it; nobody changes a
// batch while it runs.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

#include "sxbatchnamerule.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFPreset;
class SXBatchEntry;
class SXDoc;
class VXNDPresetWrapper;
class VXPhotoLocation;

// Output types in the format library's numbering (0: the source's own).
enum : int32_t {
    kSXBatchTypeSource = 0,
    kSXBatchTypeJPEG = 2,
    kSXBatchTypeTIFF = 3,
    kSXBatchTypePSD = 4,
    kSXBatchTypePSB = 7,
};

// A document of the host module taken as the batch's input: it renders its
// composite and names its photo. Called on the batch queue's thread.
class SXBatchHostDoc {
public:
    virtual ~SXBatchHostDoc() = default;
    // The catalog key and file path of the document's photo (either may be
    // empty).
    virtual VXResult keyAndPath(VXExploreKey* key, VXQtPath* path) = 0;
    // The composite image and its colour profile, one reference each for the
    // caller; 1007 when the progress cancels.
    virtual VXResult renderComposite(VXProgress* progress, VXImageRef* image, VXColorProfileRef* profile) = 0;
};

// What a finished batch leaves for its caller: the saved paths in order, the
// run's status and the number of files that failed.
class SXBatchResultRecord : public CBaseCore {
public:
    QList<VXQtPath> savedPaths() const;
    VXResult status() const;
    int32_t errorCount() const;
    int32_t doneCount() const;
    bool isSet() const;
    void set(const QList<VXQtPath>& paths, VXResult status, int32_t errors, int32_t done);
    // Why the batch did not run (a refused description); empty otherwise.
    QString reason() const;
    void setReason(const QString& reason);

private:
    mutable QMutex mLock;
    QList<VXQtPath> mPaths;
    VXResult mStatus = kVXNoErr;
    int32_t mErrors = 0;
    int32_t mDone = 0;
    bool mSet = false;
    QString mReason;
};

class SXBatchSource : public CBaseCore {
public:
    SXBatchSource() = default;

    // Retains the location and appends it.
    void addItem(VXPhotoLocation* location);
    // Retains every location of the list and takes it (the previous items
    // are released).
    void setItems(const QList<VXPhotoLocation*>& locations);
    const QList<VXPhotoLocation*>& items() const { return mItems; }
    void setAppDoc(SXDoc* doc);
    SXDoc* appDoc() const { return mAppDoc; }
    void setSourceDoc(VXDocRef doc);
    VXDocRef sourceDoc() const { return mSourceDoc; }
    // Not owned: the host module keeps it alive while the batch runs.
    SXBatchHostDoc* hostDoc = nullptr;
    bool ignoreHostDoc = false;
    // A forced kind; -1 lets the kind follow the other fields.
    int32_t kind = -1;

    // -1 none; the forced kind; 2 an application document; 1 items.
    int32_t sourceKind() const;

protected:
    ~SXBatchSource() override;

private:
    QList<VXPhotoLocation*> mItems; // each retained
    SXDoc* mAppDoc = nullptr;       // retained
    VXDocRef mSourceDoc = nullptr;  // retained
};

class SXBatchStep : public CBaseCore {
public:
    SXBatchStep() = default;

    QString pluginId;
    // The module settings to apply; one reference. Where the settings were
    // stored: category, name and type.
    void setPreset(KMFPreset* preset);
    KMFPreset* preset() const { return mPreset; }
    QString presetCategory;
    QString presetName;
    int32_t presetType = 0;
    // Not 0: the user sets this step on the first photo before the run.
    int32_t editStep = 0;

    // Reads the step's keys; answers editStep.
    int32_t fromDictionary(CFDictionaryRef dict);
    // A new dictionary owned by the caller.
    CFMutableDictionaryRef toDictionary() const;

    // The edit module's per-photo settings (borrowed); null when none.
    VXNDPresetWrapper* wrapperFor(VXPhotoLocation* location) const;
    void forgetWrapper(VXPhotoLocation* location);
    // Retains every location and wrapper of the list and takes it.
    void setWrappers(const QList<QPair<VXPhotoLocation*, VXNDPresetWrapper*>>& wrappers);
    bool hasWrappers() const { return !mWrappers.isEmpty(); }

protected:
    ~SXBatchStep() override;

private:
    void releaseWrappers();
    KMFPreset* mPreset = nullptr;
    QList<QPair<VXPhotoLocation*, VXNDPresetWrapper*>> mWrappers; // both retained
};

class SXBatchParams : public CBaseCore {
public:
    SXBatchParams() = default;

    virtual VXResult toDictionary(CFMutableDictionaryRef dict) const;
    // XML property-list bytes of toDictionary; `bytes` is replaced only on
    // success.
    virtual VXResult toXMLData(QByteArray* bytes) const;
    virtual VXResult fromDictionary(CFDictionaryRef dict);
    // A description from outside is checked whole before anything runs,
    // since fromDictionary reads what it cannot use as 0 or nothing: a known
    // key of the wrong type (a string where an integer belongs, steps that
    // are no array of dictionaries), a destination mode out of range, or a
    // step without a module id or with one `knownStep` does not know. 0, or
    // 1005 with the reason in words.
    static VXResult checkDictionary(CFDictionaryRef dict,
                                    const std::function<bool(const QString&)>& knownStep, QString* reason);
    // Empty bytes change nothing; bytes that are no property list or hold no
    // dictionary leave the batch as it was (0 as well; the reason is logged).
    virtual VXResult fromXMLData(const QByteArray& bytes);

    VXQtPath destPath;
    VXQtPath sourcePath;
    int32_t fileType = kSXBatchTypePSD;
    int32_t quality = 100;
    QString colorProfileName;
    bool quiet = false;
    // 0: keep both (a unique name with "copy"); otherwise replace.
    int32_t existingFiles = 0;
    bool includeSubfolders = false;
    // 0: into outputFolder(); 1: next to each source file; 2: over the
    // originals.
    int32_t destMode = 0;
    bool matchSourceFolders = false;
    QString subfolderName;
    bool putInSubfolder = false;
    bool load16Bit = true;
    bool showFilesWhenDone = false;
    bool nameRulesEnabled = false;
    int32_t rawOutputType = kSXBatchTypePSD;

    const QList<SXBatchStep*>& steps() const { return mSteps; }
    void addStep(SXBatchStep* step); // retains it
    void clearSteps();
    bool hasResizeStep() const;
    SXBatchStep* stepForPlugin(const QString& id) const;

    SXBatchSource* source() const { return mSource; }
    void setSource(SXBatchSource* source);
    SXBatchResultRecord* resultRecord() const { return mResultRecord; }
    void setResultRecord(SXBatchResultRecord* record);
    // The parts of the name rule (borrowed; the batch holds one reference
    // each).
    const QList<SXBatchNameRule*>& nameRules() const { return mNameRules; }
    void setNameRules(const QList<SXBatchNameRule*>& rules); // retains the new, releases the old

    void setProfile(const QString& name, VXColorProfileRef profile);
    void profile(QString* name, VXColorProfileRef* profile) const; // borrowed
    bool hasProfile() const { return mProfile != nullptr; }

    VXQtPath outputFolder() const;
    int32_t sourceKind() const;

    // Gathers the input files (see SXBatchFileLoader); on success *outRoot
    // holds one reference (null when there is nothing to gather).
    VXResult gatherInputFiles(const QList<VXPhotoLocation*>& items, SXBatchEntry** outRoot,
                              int32_t* outFileCount) const;

protected:
    ~SXBatchParams() override;

private:
    QList<SXBatchStep*> mSteps;                   // each retained
    SXBatchSource* mSource = nullptr;             // retained
    SXBatchResultRecord* mResultRecord = nullptr; // retained
    QList<SXBatchNameRule*> mNameRules;           // each retained
    QString mProfileName;
    VXColorProfileRef mProfile = nullptr; // retained
};

// The identifiers of the modules a step can name.
QString SXBatchResizePluginID();
QString SXBatchEditPluginID();
