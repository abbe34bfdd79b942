#pragma once
// Preset files of the preset service: an XML property list holding a
// dictionary with
//   "types"    an array of strings, the kinds of preset inside (for
//              instance "lumora.preset", "resize.preset",
//              "browse.filter.pane");
//   "presets"  an array of dictionaries, each with "name" (string), "usage"
//              (integer, VXNDUsage) and "data" (the preset's archive).
// Raw presets use the extension kRawPresetExtension, resize presets
// kRawResizePresetExtension; the short forms kRawPresetShortExtension and
// kRawResizePresetShortExtension name files of the same content (the names
// other programs of the maker give them, and the ones a command line or a
// drop hands over).
//
// A file is read whole before anything is stored: one malformed entry
// refuses the file, so nothing is half-imported.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"

class VXNDService;
class VXNDPresetWrapper;
class VXNDPresetCategory;

namespace VXNDPresetFile {

inline constexpr const char* kRawPresetExtension = ".vxrawpreset";
inline constexpr const char* kRawResizePresetExtension = ".vxrawresize";
inline constexpr const char* kRawPresetShortExtension = ".vxp";
inline constexpr const char* kRawResizePresetShortExtension = ".vxr";
// The preset type of filter presets of the browse module.
inline constexpr const char* kBrowseFilterType = "browse.filter.pane";

// Decides whether a preset offered by a file is taken (false: skipped).
using PresetFilter = std::function<bool(const VXNDPresetWrapper& preset)>;

// The preset types a file declares. 1003 when the file cannot be read,
// 1005 when it is not a property list or not a preset file.
VXResult readTypesFromFile(const QString& path, QStringList* types);

// Stores every preset of the file (that the filter takes) in the category.
// *count: presets stored. 1026 without a service, 1016 for a category the
// service does not hold, 1003/1005 as readTypesFromFile; the service's code
// when a store fails (presets stored before it stay).
VXResult ingestPreset(VXNDService* service, const QString& path, const QString& categoryID,
                      const PresetFilter& filter, int* count);

// Writes a preset file (tests and the export of presets).
VXResult writePresetFile(const QString& path, const QStringList& types,
                         const QList<VXNDPresetWrapper*>& presets);

// The store's own preset files ("*.vxpreset", what VXNDService::ingestPresets
// reads from the factory and user folders and from an unpacked preset
// package's "Raw Presets" folder): the preset's name on the first line, its
// category line on the second, its archive after them. The category line
// written here carries the preset's identifier and the chain of categories
// from the package's top category down to the preset's own (identifier,
// parent, name, usage, type, plug-ins of each) as one line of JSON, so that
// reading the file back recreates the tree and the membership:
//   {"preset":"<id>","usage":n,"plugins":[...],"chain":[{"id":..,"parent":..,
//    "name":..,"usage":n,"type":..,"plugins":[...]}, ...]}
// `category` is the preset's category; `exported` holds every category of
// the package by identifier (the chain climbs through them by parent).
// 1005 for a missing preset or category or an empty path; 1202 when the file
// cannot be written.
inline constexpr const char* kStorePresetExtension = ".vxpreset";
VXResult writePreset(VXNDPresetWrapper* preset, const QString& path, VXNDPresetCategory* category,
                     const QMap<QString, VXNDPresetCategory*>& exported);
// The same file's bytes, in memory (a package packs them without a file).
VXResult presetFileData(VXNDPresetWrapper* preset, VXNDPresetCategory* category,
                        const QMap<QString, VXNDPresetCategory*>& exported, QByteArray* bytes);
// The category line's JSON read back (false when the line is not one).
struct ChainEntry {
    QString id, parent, name, type;
    int32_t usage = 0;
    QStringList plugins;
};
struct CategoryLine {
    QString presetID;
    int32_t usage = 0;
    QStringList plugins;
    QList<ChainEntry> chain; // top first; the preset belongs to the last
};
bool parseCategoryLine(const QString& line, CategoryLine* out);
// A category's preview picture as PNG bytes (empty when it has none); the
// user's previews lie in the "Category Previews" folder beside the user
// presets, named by the category's identifier.
VXResult readCategoryPreview(VXNDService* service, const QString& categoryID, QByteArray* png);

} // namespace VXNDPresetFile
