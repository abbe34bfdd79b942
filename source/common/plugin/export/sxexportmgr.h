#pragma once
// The export manager: the export presets in the preset store (the hidden
// category "Export", each catalog's default preset) and the small stateless
// services the export engine and the export dialog share (placeholders of
// subfolder names and script command lines, file-name extensions, unit
// conversions, the batch folder).
//
// The static services may be called from any thread. The preset operations
// run on the GUI thread; only the creation of the category takes a lock, so
// that two callers that find it missing do not both make one.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sxexportparams2.h"
#include "sxexportref.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class SXExportPhoto;
class SXExportResult;
class VXNDPresetCategory;
class QWidget;

class SXExportMgr {
public:
    // The export category in the preset store.
    static constexpr const char* kCategoryName = "Export";
    static constexpr const char* kCategoryType = "export_style";
    static constexpr const char* kPluginID = "export.styles";
    // "%1": the catalog's database identifier.
    static constexpr const char* kDefaultPresetID = "Export.Default.%1";

    // File types of the export presets.
    enum FileType : int32_t {
        kFileTypeOriginal = 0,
        kFileTypeJPEG = 2,
        kFileTypeTIFF = 3,
        kFileTypePSD = 4,
        kFileTypeJPEG2000 = 6,
        kFileTypePSB = 7,
        kFileTypePNG = 8,
        kFileTypeDNG = 9,
        kFileTypeVXPhoto = 10,
        kFileTypeHEIC = 11,
    };
    // Length units: 1 pixels, 2 inches, 3 centimetres, 4 millimetres.
    enum LengthUnit : int32_t {
        kUnitPixels = 1,
        kUnitInches = 2,
        kUnitCentimeters = 3,
        kUnitMillimeters = 4
    };
    // Resolution units: 1 pixels per inch, 2 pixels per centimetre.
    enum ResolutionUnit : int32_t { kPixelsPerInch = 1, kPixelsPerCentimeter = 2 };

    SXExportMgr() = default;
    // The application's manager.
    static SXExportMgr* instance();

    // ---- Presets in the preset store
    // The export category with a reference for the caller, made on first
    // need.
    VXResult getExportCategory(VXNDPresetCategory** category);
    // Every readable stored export preset, each listed under its stored
    // name; presets whose data cannot be read are left out.
    VXResult getExportPresets(std::vector<SXExportOwner<SXExportParams2>>* presets);
    // One stored preset under its stored name, with a reference for the
    // caller; 0 and null when the identifier names none; 1005 for an empty
    // identifier; the reader's code (1001: not JSON) for unreadable data.
    VXResult getExportPreset(const std::string& identifier, SXExportParams2** preset);
    // Stores a preset (a new identifier for one never stored, which the
    // preset keeps and the next save reuses).
    VXResult saveExportPreset(SXExportParams2* preset, std::string* identifier);
    VXResult deletePreset(const std::string& identifier);
    // The current catalog's default preset (stored, or built from the
    // external-editing options and not saved), with a reference for the
    // caller.
    SXExportParams2* getDefaultPreset();

    // ---- Export entry points
    // Exports the photos (borrowed) with each preset (in the background when
    // asked), over `parent`. Not built yet: 1025, logged once.
    VXResult exportWithPresets(const std::vector<SXExportPhoto*>& photos, const QStringList& presetIDs,
                               bool background, QWidget* parent);
    // The presets the export dialog has enabled and its background choice;
    // false when there is none (nothing to export with). Not built yet:
    // false, logged once.
    bool getEnabledPresets(QStringList* presetIDs, bool* background);

    // ---- Stateless services
    // Replaces "%filename%", "%filepath%", "%guid%", "%size%", "%rating%",
    // "%userflag%" and "%preset%" (case-sensitive) in one pass over the
    // text: values go in as they are and are never expanded again. Always 0.
    static VXResult expandPlaceholders(SXExportPhoto* photo, SXExportParams2* preset, SXExportResult* result,
                                       QString* text);
    // The extension of a file type without the dot; empty for the original,
    // JPEG 2000 and unknown codes.
    static QString extensionForFileType(int32_t fileType);
    // A length between units at a resolution in pixels per inch.
    static float convertLength(int32_t fromUnit, float value, int32_t toUnit, double resolution);
    static double convertResolution(int32_t fromUnit, double value, int32_t toUnit);
    // The product's per-user "Batch" folder (the application-data folder is
    // made when missing).
    static void batchFolderPath(VXQtPath* path);

private:
    std::mutex mCategoryLock;
    // The entry points that are not built yet log their 1025 once each.
    std::mutex mNotBuiltLock;
    bool mLoggedExportWithPresets = false;
    bool mLoggedEnabledPresets = false;
};
