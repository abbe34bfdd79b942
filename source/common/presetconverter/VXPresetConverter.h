#pragma once
// Converts presets of the older effects product (".VXEffects" files: an XML
// property list whose root dictionary holds "layerList", one dictionary per
// effect layer naming its filter under "filterType") into edit-stack presets
// of the preset store: each layer becomes a configured bundle of the effects
// group, in layer order, with the layer's blending options; the bundles are
// archived by a fresh stack controller and saved as a preset (usage 2, the
// edit module's) of the user category with the legacy category's name.
//
//   convertLegacyPresets  a whole legacy presets folder (one folder per
//                         category; "Favorites" is skipped, "Black and
//                         White" fills "Black & White"); presets already in
//                         their category are left alone; ends with the
//                         report line in the log and in lastReport().
//   convertPresetFile     one file into a named category (Import Presets,
//                         preset packages). With skipExisting clear a
//                         same-named preset of the category (any case) is
//                         replaced under its own identifier.
//
// Files are outside input: read whole up to 16 MB, parsed as they are (no
// re-encoding, no entities), and a malformed file is an error in the log
// and the counts, never a half-made preset. Symbolic links among the
// category folders and files are not followed.
//
// A converter is built on the caller's stack and used by one thread; it
// takes a reference on the shared preset service. A folder's files are read,
// converted and archived by worker threads of the converter beside the
// calling thread, which stores them and writes their log lines in the
// folder's order: the outcome and the log are the same with any number of
// workers.

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXNDService.h"

class CXFilterData;
class CXPresetCurves;
class VXCoreStackBundle;
class VXCoreStackBundleCurvesData;
class PCStackCtrlr;
class VXCoreStackGroup;
class VXNDPresetCategory;
class VXNDPresetWrapper;
class VXNDService;

class VXPresetConverter {
public:
    static constexpr const char* kLogCategory = "VXPresetConverter";
    // Larger files are refused (counted as errors).
    static constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;

    VXPresetConverter();
    virtual ~VXPresetConverter();
    VXPresetConverter(const VXPresetConverter&) = delete;
    VXPresetConverter& operator=(const VXPresetConverter&) = delete;

    // Always true; the outcome is in the log and in the counts below.
    bool convertLegacyPresets(QString rootFolder);
    // 0 on success or for a skipped existing preset; 1005 for an empty
    // argument, 1016 for a file that cannot be read or holds no
    // "layerList", 1003 when nothing converts or it cannot be stored; the
    // store's code when saving fails.
    VXResult convertPresetFile(const QString& categoryName, const QString& presetName, const QString& path);
    // The category convertPresetFile fills when it is not found by its name
    // (a category the user chose, of any type): set, the file goes into
    // exactly that category. Empty: the "User" category of the name.
    void setTargetCategoryID(const QString& id) { mTargetCategoryID = id; }
    bool skipExisting() const { return mSkipExisting; }
    void setSkipExisting(bool on) { mSkipExisting = on; }

    // Threads that convert a folder's files beside the caller (0: the
    // caller alone). By default one less than the processor's cores, at most
    // kMaxWorkers: the caller's stores set the pace beyond that.
    static constexpr int kMaxWorkers = 3;
    int workerThreads() const { return mWorkers; }
    void setWorkerThreads(int count) { mWorkers = count < 0 ? 0 : count; }

    // The counts and report line of the last folder conversion.
    int foundCount() const { return mFound; }
    int convertedCount() const { return mConverted; }
    int errorCount() const { return mErrors; }
    QString lastReport() const { return mReport; }
    // The identifier of the preset the last convertPresetFile saved.
    QString lastPresetID() const { return mLastPresetID; }

    // A copy of the file's "layerList" array (one reference for the
    // caller), or null: unreadable, larger than kMaxFileBytes, not an XML
    // property list, a root that is no dictionary, no "layerList" array.
    CFArrayRef readLayerList(const QString& path);
    // lower-case name -> (lower-case name, identifier) of the presets of the
    // "User" category of that name (empty when there is none).
    VXResult existingPresets(const QString& categoryName, QMap<QString, QPair<QString, QString>>* out);
    // The "User" category of the name, made when missing (one reference),
    // or null.
    VXNDPresetCategory* findOrCreateCategory(const QString& name);
    VXNDPresetWrapper* createPresetWrapper(VXNDPresetCategory* category, const QString& presetName,
                                           CFDataRef archive);
    // The bundles in a fresh stack's effects group (an overall-settings
    // bundle replaces that group's first node), archived; null on failure.
    CFDataRef createStackArchive(const std::vector<VXCoreStackBundle*>& bundles);
    // Appends one configured bundle (one reference each) per layer that
    // converts. Always true.
    bool convertLayers(CFArrayRef layers, std::vector<VXCoreStackBundle*>* bundles);
    bool convertFilter(int32_t typeID, CXFilterData* data, VXCoreStackBundle* bundle);

    // outA + (v - inA) (outB - outA) / (inB - inA), unclamped; -1 for an
    // empty range on either side.
    static float remapValue(float v, float inA, float inB, float outA, float outB);
    // The position of a code in a table, -1 when absent.
    enum CodeTable : int32_t {
        kBorderModes,
        kGlowStyles,
        kGrungeGlowStyles,
        kSplitToneStyles,
        kTexturizerModes
    };
    static int32_t codePosition(CodeTable table, uint32_t code);
    // A legacy mask point as a mask gradient of the edit stack (shares of
    // the photo's size); null for one that cannot be read.
    static CFMutableDictionaryRef maskPointGradient(CFDictionaryRef bug);
    static constexpr CFIndex kMaxMaskPoints = 6;
    // The legacy type id of a type key (0 when unknown) and the bundle class
    // of a type id (empty when none).
    int32_t typeID(const QString& typeKey) const;
    QString bundleID(int32_t typeID) const;

    // The older product's data folder: computed once a process (any
    // thread) and kept.
    static QString legacySystemDataPath();

private:
    // Converted presets of one folder waiting to be stored: saved a batch
    // at a time, each batch one transaction (short, so other threads'
    // reads of the store wait little).
    struct PendingPreset {
        VXNDPresetOwner preset;
        QString name, category, path;
    };
    static constexpr size_t kSaveBatch = 64;
    void savePending(std::vector<PendingPreset>* pending);
    // A file of a folder conversion and what its conversion gave: the
    // archive, or the step that failed; the log lines it wrote, held for the
    // caller to write in the folder's order.
    struct FolderFile {
        QString name, path;
        bool exists = false; // in its category already: not converted
        enum Outcome { kNoLayers, kNothingConverts, kNoArchive, kArchived } outcome = kNoLayers;
        QByteArray archive;
        std::vector<std::string> log;
    };
    // Reads, converts and archives one file with this converter (on any
    // thread: it touches no state but this converter's own).
    void convertFolderFile(FolderFile* file);
    // Converts the files (on the workers and the calling thread) and hands
    // each to `done` on the calling thread, in their order.
    void convertFolderFiles(std::vector<FolderFile>* files, const std::function<void(FolderFile&)>& done);
    // While a folder converts: takes the stored presets' archives, which the
    // workers made, back to the workers to be freed there (freeing them here
    // would wait on the workers' memory).
    std::function<void(std::vector<QByteArray>&&)> mGiveBack;
    VXNDPresetWrapper* createPresetWrapper(VXNDPresetCategory* category, const QString& presetName,
                                           const QByteArray& archive);
    void convertCurves(const CXPresetCurves* curves, VXCoreStackBundleCurvesData* data);
    void applyBlendingOptions(CXFilterData* data, VXCoreStackBundle* bundle);
    // The layer's mask points as the bundle's mask.
    void convertMaskPoints(CXFilterData* data, VXCoreStackBundle* bundle);
    bool convertAntique(CXFilterData* d, VXCoreStackBundle* b);
    bool convertBlackWhite(CXFilterData* d, VXCoreStackBundle* b);
    bool convertBleachBypass(CXFilterData* d, VXCoreStackBundle* b);
    bool convertBlur(CXFilterData* d, VXCoreStackBundle* b);
    bool convertBorders(CXFilterData* d, VXCoreStackBundle* b);
    bool convertColorEnhancer(CXFilterData* d, VXCoreStackBundle* b);
    bool convertCrossProcess(CXFilterData* d, VXCoreStackBundle* b);
    bool convertClarity(CXFilterData* d, VXCoreStackBundle* b);
    bool convertGlow(CXFilterData* d, VXCoreStackBundle* b);
    bool convertGrunge(CXFilterData* d, VXCoreStackBundle* b);
    bool convertHDRLook(CXFilterData* d, VXCoreStackBundle* b);
    bool convertDuotone(CXFilterData* d, VXCoreStackBundle* b);
    bool convertVignette(CXFilterData* d, VXCoreStackBundle* b);
    bool convertLensFlare(CXFilterData* d, VXCoreStackBundle* b);
    bool convertNoiseReduction(CXFilterData* d, VXCoreStackBundle* b);
    bool convertPhotoFilter(CXFilterData* d, VXCoreStackBundle* b);
    bool convertPortraitEnhancer(CXFilterData* d, VXCoreStackBundle* b);
    bool convertSharpening(CXFilterData* d, VXCoreStackBundle* b);
    bool convertSunshine(CXFilterData* d, VXCoreStackBundle* b);
    bool convertTexturizer(CXFilterData* d, VXCoreStackBundle* b);
    bool convertToneEnhancer(CXFilterData* d, VXCoreStackBundle* b);
    bool convertVintage(CXFilterData* d, VXCoreStackBundle* b);
    bool convertLensBlur(CXFilterData* d, VXCoreStackBundle* b);
    void logLayer(const char* format, const QString& a, const QString& b = QString(), int32_t n = 0);

    VXNDService* mService = nullptr;
    QString mCurrentFile;
    bool mSkipExisting = false;
    std::map<QString, int32_t> mTypeIds;
    std::map<int32_t, QString> mBundleIds;
    std::map<int32_t, int32_t> mCurveChannels;
    int mFound = 0, mConverted = 0, mErrors = 0;
    QString mReport;
    QString mLastPresetID;
    QString mTargetCategoryID;
    int mWorkers = 0;
    PCStackCtrlr* mInfoCtrlr = nullptr;
    VXCoreStackGroup* mInfoEffects = nullptr;
    VXCoreStackGroup* mInfoOverall = nullptr;
};
