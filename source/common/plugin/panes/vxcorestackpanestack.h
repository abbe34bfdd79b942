#pragma once
// What the pane framework needs of the edit stack beyond the stack library's
// own records, kept in one place:
//  - the pane-facing traits of a bundle class (its place in the pane list,
//    its style category, whether it is unique, hidden, renameable,
//    replaceable), which the stack's bundle infos do not carry;
//  - the blending-options stack item of a bundle ("blending_options" in the
//    binding tables), a pass-through filter whose parameters the options
//    area edits;
//  - the values of a bundle's mask group that the masking section edits,
//    kept in the mask group's settings dictionary;
//  - the film list of the film-grain pane.
// GUI thread only, except registerBundleTraits (locked).

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "vx/core/VXResult.h"

class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackItem;
class VXCoreStackMaskGroup;
struct VXCoreStackBundleInfo;

// --- Bundle-class traits ----------------------------------------------------

struct VXCoreStackPaneBundleTraits {
    int32_t sortOrder = 0; // -1: the class has no pane
    QString categoryType;  // empty: no styles
    QString categoryName;
    QString description;
    QStringList keywords;
    QString thumbnailCopyright;
    bool unique = false;             // at most one bundle of the class in a stack
    bool hidden = false;             // the filter picker leaves it out
    bool headerNameEditable = false; // the user may rename the pane
    bool noReplace = false;          // never replaces a replaceable target
    bool replaceable = false;        // a filter added while it is the target replaces it
};

// Registers the traits of a bundle class of a group (a later registration
// replaces it).
void VXCoreStackPaneRegisterBundleTraits(const QString& groupClassID, const QString& classID,
                                         const VXCoreStackPaneBundleTraits& traits);
// The traits of a class: the registered ones, else the defaults (sort order
// by the class's place in the resize group, no styles). For the resize
// group's sharpening and film-grain classes the defaults name their style
// categories.
VXCoreStackPaneBundleTraits VXCoreStackPaneBundleTraitsFor(const QString& groupClassID,
                                                           const QString& classID);
// The bundle info of a class in the group of `groupClassID`, or null.
const VXCoreStackBundleInfo* VXCoreStackPaneBundleInfo(VXCoreStackCtrlr* ctrlr, const QString& groupClassID,
                                                       const QString& classID);

// --- Blending options -------------------------------------------------------

inline constexpr const char* kVXCoreFilterBlendingOptions = "VXCoreFilterBlendingOptions";
// The stack item name the binding tables use for it.
inline constexpr const char* kVXCoreStackItemBlendingOptions = "blending_options";
// The apply type of a colour picked with the blending dropper (after the 13
// listed entries "All" ... "Neutrals").
inline constexpr int32_t kBlendingOptionsApplyTypeCustomColor = 13;

// The bundle's blending-options item (borrowed) or null.
VXCoreStackItem* VXCoreStackPaneBlendingItem(const VXCoreStackBundle* bundle);
// Gives a bundle a blending-options item at its defaults (nothing when it
// has one). Registers the pass-through filter once.
VXResult VXCoreStackPaneAddBlendingOptions(VXCoreStackBundle* bundle);
// Puts the blending options back to their defaults; true when any changed.
bool VXCoreStackPaneResetBlendingOptions(VXCoreStackBundle* bundle);
// Resolves a binding table's stack item name on a bundle: "blending_options"
// names the blending-options item, everything else a filter class.
VXCoreStackItem* VXCoreStackPaneStackItem(const VXCoreStackBundle* bundle, const QString& stackItemID);

// --- Mask values ------------------------------------------------------------

struct VXCoreStackPaneMaskValues {
    int32_t density = 100;
    int32_t feather = 0;
    int32_t levelsLow = 0;
    int32_t levelsMiddle = 50;
    int32_t levelsHigh = 100;
    int32_t windowLow = 0;
    int32_t windowHigh = 100;
    int32_t colorRangeTolerance = 40;
    QColor colorRangeColor = QColor(0, 0, 0);
    bool colorRangeColorValid = false;
    bool hasColorRangeMask = false;
    bool hasLuminosityMask = false;
    bool hasGradientMasks = false;

    static VXCoreStackPaneMaskValues read(const VXCoreStackMaskGroup* group);
    // Writes every value into the group's settings.
    void write(VXCoreStackMaskGroup* group) const;
};

// --- Films ------------------------------------------------------------------

// The folder of film textures: the one the environment variable
// SCALORA_FILMGRAIN_PATH names, else the films shipped in the application's
// resources.
QString VXCoreStackPaneFilmGrainPath();
// The film files of a folder in name order, each as (name without suffix,
// suffix with its dot).
std::vector<std::pair<QString, QString>> VXCoreStackPaneLoadFilmFiles(const QString& folder);
