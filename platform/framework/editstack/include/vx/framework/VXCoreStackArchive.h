#pragma once
// The edit-stack archive: a stack's groups and bundles with all their
// settings, as an XML property list (UTF-8). It is what copies, presets and
// saved edits carry, so it is versioned: a reader refuses a version it does
// not know instead of guessing.
//
// Layout (every key is written; readers take missing optional keys as their
// defaults):
//
//   <dict>
//     "VXStackArchiveVersion"  integer  1 (kVXCoreStackArchiveVersion)
//     "ModelID"                string   the stack's model identifier
//     "Orientation"            integer  EXIF orientation of the stack model
//     "ModelWidth", "ModelHeight" integer the stack model's dimensions
//     "TargetBundle"           string   unique identifier of the target
//                                       bundle ("" for none)
//     "Groups"                 array of group dictionaries, in order:
//       "ClassID"    string   the group's class identifier (PCModel)
//       "UniqueID"   string
//       "Enabled"    boolean
//       "Flags"      integer  node flags (kVXCoreStackFlag...)
//       "Weight"     real     sort weight
//       "Bundles"    array of bundle dictionaries, in processing order:
//         "ClassID", "UniqueID", "Enabled", "Flags" as for groups
//         "Opacity"        real     0 ... 1
//         "BlendMode"      integer
//         "PresetStyleID"  string
//         "Items"          array of stack items, in order:
//           "ClassID"  string   the filter class name
//           "Enabled"  boolean
//           "Params"   dictionary of parameter key to value (real,
//                      integer, boolean, string, or an array of reals for
//                      vectors and rectangles)
//         "Mask"           dictionary (optional): the mask's settings
//         ...              keys a derived bundle class adds (its own)
//   </dict>
//
// A group or bundle whose class this build does not register (a newer
// version's, or a filter not built yet) is not made when loading (logged):
// its dictionary is kept as read and written back in its place, so a save
// loses nothing; the rest of the archive loads. Output renders of such a
// stack refuse (1025) rather than drop it.

#include <cstdint>

inline constexpr int32_t kVXCoreStackArchiveVersion = 1;
inline constexpr const char* kVXCoreStackArchiveVersionKey = "VXStackArchiveVersion";
