#pragma once
// The presets a product has installed, by kind, as a host script sees them:
// categories are the folders inside the kind's preset folder, presets the
// files of the product's preset extension inside a category, both in name
// order. Plain file-system reads; nothing is created.
//
// Kinds: 0 the user's presets ("<user data folder>/Presets"), 1 the
// installed factory presets ("<installation support folder>/Factory
// Presets"), 2 the user's favourites ("<user support folder>/Favorites"),
// 3 the effects product's filters ("<user data folder>/Filters").

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXProduct.h"

class VXInstalledPresets {
public:
    VXInstalledPresets(VXProductRef product, int32_t kind);

    std::vector<std::string> getCategories() const;
    // The preset names (without extension) of a category; none for a
    // category name that would leave the folder.
    std::vector<std::string> getPresets(const std::string& category) const;
    // ".VXResize" for the resize product, ".VXPreset" for the others.
    std::string getFileExtension() const;
    // The folder holding the kind's preset folder ("" when unknown).
    std::string getModuleDataPath() const;
    std::string getPresetFolderName() const;

private:
    std::string folder() const;

    VXProductRef mProduct;
    int32_t mKind;
};
