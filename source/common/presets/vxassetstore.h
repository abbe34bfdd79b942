#pragma once
// How the asset models read the preset store: the direct sub-categories of
// a category and the member presets of one, walked with the store's
// iterators and kept as add-referenced copies, so the models can store and
// delete what they read without walking an iterator that changes under
// them. A failure is logged (not 1007) and answered; nothing is collected.

#include <QString>

#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

VXResult VXAssetStoreCategories(const QString& parentUUID, bool includeUserHidden, bool includeNotVisible,
                                std::vector<VXNDCategoryOwner>* categories);
VXResult VXAssetStorePresets(const QString& categoryUUID, std::vector<VXNDPresetOwner>* presets);
