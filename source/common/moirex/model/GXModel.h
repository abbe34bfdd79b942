#pragma once
// The resize module's model: the size settings of MXModel plus tiling (split
// the print into tiles by size or by count, with an overlap), gallery wrap (a
// border for canvas prints), the resize crop, the tiling output, the output
// colour profile, the navigator mode and preview tool, the resize settings
// dictionary and the library of ".VXResize" presets. Tile, overlap and wrap
// lengths are kept in inches and converted with the model's resolution on
// every access. GUI thread only.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GXCropState.h"
#include "MXModel.h"
#include "MXUtils.h"
#include "vx/corefoundation/CFBase.h"

class MXCustomDataSource;

// Tiling units (tile sizes, overlap and gallery-wrap thickness).
enum : int32_t {
    kGXTileUnitPixels = 0,
    kGXTileUnitPercent = 1,
    kGXTileUnitInches = 2,
    kGXTileUnitCentimeters = 3,
};

inline constexpr int32_t kGXMaxTileCount = 12;
inline constexpr double kGXMinTileInches = 2.0;
inline constexpr double kGXMinWrapPixels = 64.0;
// The largest side the engine takes, as the resize stack sets the model up.
inline constexpr int32_t kGXMaxDimension = 300000;
// The file extension of resize presets.
inline constexpr const char* kGXPresetExtension = ".VXResize";

// A rectangle with its scale pair, in single precision.
struct GXAspectRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float scaleX = 1;
    float scaleY = 1;
};

class GXModel : public MXModel {
public:
    GXModel();

    VXResult setup(MXCustomDataSource* dataSource, int32_t width, int32_t height, double resolution,
                   int32_t bytesPerPixel, int32_t maxDimension, const QString& tilingFolder);
    VXResult setupGeometry(int32_t width, int32_t height, double resolution, int32_t bytesPerPixel,
                           int32_t maxDimension);
    void resetAll();
    void resetTiling();
    void resetGalleryWrap();

    // Tiling.
    void setTilingEnabled(bool on);
    bool tilingEnabled() const { return mTilingEnabled; }
    void setTilingUseCount(bool on) { mTilingUseCount = on; }
    bool tilingUseCount() const { return mTilingUseCount; }
    VXResult setTileColumns(uint32_t count);
    VXResult setTileRows(uint32_t count);
    int32_t tileColumns() const { return mTileColumns; }
    int32_t tileRows() const { return mTileRows; }
    VXResult setTileWidth(double value, int32_t unit);
    VXResult setTileHeight(double value, int32_t unit);
    VXResult setTilingOverlap(double value, int32_t unit);
    double tileWidth(int32_t unit) const;
    double tileHeight(int32_t unit) const;
    double tilingOverlap(int32_t unit) const;
    int32_t tileColumnCount() const;
    int32_t tileRowCount() const;
    uint32_t tiledOutputWidth() const;
    uint32_t tiledOutputHeight() const;
    MXRect tileRect(int32_t column, int32_t row) const;
    // How many tiles of a size with an overlap cover a length, and where a
    // tile lies; all in pixels. The tile writer counts and places its tiles
    // the same way.
    static int32_t tileCount(double length, double tileSize, double overlap);
    static MXRect tileRectFor(int32_t column, int32_t row, double tileWidth, double tileHeight,
                              double overlap);

    // The tiling grid shown over the preview (forwarded to the data source).
    void setTilingPreview(bool on);
    bool tilingPreview() const { return mTilingPreview; }

    // All-or-nothing changes: the model's state with the data source's
    // settings, taken and put back.
    struct SavedState;
    std::shared_ptr<SavedState> saveState() const;
    void restoreSavedState(const SavedState& state);

    // A full copy of the resize model's settings (size, tiling, gallery wrap,
    // crop state, output fields); the preset library, the data source and
    // the saved reference stay the destination's own.
    static void copySettings(GXModel* destination, const GXModel* source);
    using MXModel::copySettings;

    // Gallery wrap.
    void setGalleryWrapPreview(bool on);
    VXResult setGalleryWrapThickness(double value, int32_t unit);
    double galleryWrapThickness(int32_t unit) const;

    // Lengths in the tiling units; percent is of the reference given.
    double fromInches(double inches, int32_t unit, double percentReference) const;
    double toInches(double value, int32_t unit, double percentReference) const;
    using MXModel::convertLength;
    double convertLength(double value, int32_t from, int32_t to) const;
    static bool isQuarterTurn(int32_t a, int32_t b);
    GXAspectRect centredAspectRect(float aspectWidth, float aspectHeight) const;

    VXResult loadPrefs() override;
    VXResult savePrefs() override;
    VXResult applyRunSettings(const MXResizeParams& params) override;

    // The resize settings dictionary, section by section. Readers refuse a
    // section that carries values outside the model's limits (4065) and then
    // leave the model as it was.
    VXResult writeDocumentSize(CFMutableDictionaryRef dict) const;
    VXResult writeTiling(CFMutableDictionaryRef dict) const;
    VXResult writeGalleryWrap(CFMutableDictionaryRef dict) const;
    VXResult writeCropState(CFMutableDictionaryRef dict, const GXStackBundleCrop* crop) const;
    VXResult readDocumentSize(CFDictionaryRef dict);
    VXResult readTiling(CFDictionaryRef dict);
    VXResult readGalleryWrap(CFDictionaryRef dict);
    VXResult readCropState(CFDictionaryRef dict, GXStackBundleCrop* crop);
    VXResult writePresetDictionary(CFMutableDictionaryRef dict) const;
    VXResult applyPresetDictionary(CFDictionaryRef dict);
    VXResult applyPresetData(const uint8_t* bytes, size_t length);
    VXResult applyPresetFile(const std::string& path);
    VXResult createPresetData(const char* author, const char* description, std::vector<uint8_t>* data) const;

    // The preset library: folders below the presets folder, each holding
    // "<name>.VXResize" files. Names from outside become path components:
    // a name with a separator, a leading ".", or one that is too long is
    // refused with 1005.
    CFArrayRef presetEntries() const; // new array, the caller releases it
    CFMutableDictionaryRef
    addPresetFolder(CFStringRef name); // not retained for the caller; null when refused
    bool presetFolderExists(CFStringRef name) const;
    VXResult deletePresetFolder(CFMutableDictionaryRef folder);
    VXResult addPreset(CFMutableDictionaryRef folder, const char* name, const char* author,
                       const char* description, const char* sourcePath);
    bool presetExists(CFDictionaryRef folder, const char* name) const;
    VXResult readPresetInfo(CFDictionaryRef folder, CFStringRef name, CFStringRef* author,
                            CFStringRef* description) const;
    VXResult renamePreset(CFMutableDictionaryRef folder, CFStringRef oldName, const char* newName);
    VXResult updatePreset(CFMutableDictionaryRef folder, CFStringRef name, CFMutableDictionaryRef target,
                          const char* newName, const char* author, const char* description);
    VXResult deletePreset(CFMutableDictionaryRef folder, CFStringRef name);
    // Rebuilds the tree from the folders on disk (folders and presets sorted
    // by name); files and folders whose names would be refused are left out.
    VXResult loadPresetTree();
    // The presets folder (created when missing); the product's by default.
    std::string presetsFolder() const;
    void setPresetsFolder(const std::string& folder) { mPresetsFolder = folder; }

    MXCustomDataSource* dataSource() const { return mDataSource; }

    // Fields the resize module writes directly.
    int32_t navigatorMode = 4;
    int32_t previewTool = 2;
    int32_t moduleValue = 100;
    int32_t tilingSizeUnits = kGXTileUnitInches;
    int32_t tilingOverlapUnits = kGXTileUnitInches;
    int32_t tilingFileType = 0;
    QString tilingFileName;
    QString tilingFolder;
    QString defaultTilingFolder;
    QString colourProfileName;
    int32_t galleryWrapUnits = kGXTileUnitInches;
    bool galleryWrapApplyToNewLayer = false;
    uint64_t runContext = 0;
    GXCropState cropState;

    double tileWidthInches() const { return mTileWidthInches; }
    double tileHeightInches() const { return mTileHeightInches; }
    double tileOverlapInches() const { return mTileOverlapInches; }
    double galleryWrapThicknessInches() const { return mGalleryWrapThicknessInches; }

    // The names the resize stack uses for some of these operations.
    VXResult initialize(MXCustomDataSource* ds, int32_t w, int32_t h, double res, int32_t bpp, int32_t max,
                        const QString& folder) {
        return setup(ds, w, h, res, bpp, max, folder);
    }
    VXResult setSource(int32_t w, int32_t h, double res, int32_t bpp, int32_t max) {
        return setupGeometry(w, h, res, bpp, max);
    }
    void setTileByCount(bool on) { setTilingUseCount(on); }

protected:
    ~GXModel() override;

private:
    struct Snapshot;
    Snapshot captureState() const;
    void restoreState(const Snapshot& s);
    VXResult readDocumentSizeUnguarded(CFDictionaryRef dict);
    VXResult readTilingUnguarded(CFDictionaryRef dict);
    VXResult readGalleryWrapUnguarded(CFDictionaryRef dict);
    double smallerTileSidePixels() const;
    double smallerTargetSidePixels() const;
    void setAlgorithmValues(int32_t bias, int32_t threshold, int32_t smoothness, int32_t algorithm,
                            int32_t imageType);
    VXResult presetPath(CFDictionaryRef folder, const std::string& name, std::string* path) const;
    VXResult folderPath(CFDictionaryRef folder, std::string* path) const;

    MXCustomDataSource* mDataSource = nullptr; // not owned
    bool mTilingEnabled = false;
    bool mTilingPreview = false;
    bool mTilingUseCount = false;
    double mTileWidthInches = 8.0;
    double mTileHeightInches = 10.0;
    double mTileOverlapInches = 0;
    int32_t mTileColumns = 3;
    int32_t mTileRows = 3;
    double mGalleryWrapThicknessInches = 0;
    CFMutableArrayRef mPresetTree = nullptr;
    std::string mPresetsFolder;
};

using GXModelOwner = VXHandle<GXModel*, VXCoreRelease<GXModel>>;

// The product's user presets folder: its data folder with "Presets"
// appended, created when missing. Empty when the product is unknown.
std::string MXUserPresetsFolder();

// Whether a name may be used as one path component of a preset or folder
// file: 0, or 1005 for an empty name, one with "/", "\\" or a control
// character, one starting with "." (also "." and ".."), or one longer than a
// file name may be once the suffix is added.
VXResult MXCheckPathComponent(const std::string& name, const char* suffix = "");
