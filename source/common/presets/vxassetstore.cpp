/*
 * Walks a store iterator and hands back what it lends as owners in the caller's vector. Both
 * functions clear the vector before they ask the store, so a failure leaves it empty, and both
 * release the iterator before they report success.
 */
#include "vxassetstore.h"

#include "vx/core/VXLog.h"

VXResult VXAssetStoreCategories(const QString& parentUUID, bool includeUserHidden, bool includeNotVisible,
                                std::vector<VXNDCategoryOwner>* categories) {
    categories->clear();
    VXNDCategoryIterator* iterator = nullptr;
    const VXResult err =
        VXNDUtilities::categoryIteratorCreate(parentUUID, includeUserHidden, includeNotVisible, &iterator);
    if (err || !iterator) return VX_LOG_EVENT(err ? err : kVXErrNullObject);
    // A negative count cast to size_t would become huge and make reserve throw, so it is clamped
    // to 0.
    categories->reserve(size_t(qMax(0, int(iterator->count()))));
    VXNDPresetCategory* category = nullptr;
    while (iterator->next(&category)) {
        if (!category) continue;
        // The iterator lends its categories.
        category->AddRef();
        categories->emplace_back(category);
    }
    iterator->Release();
    return kVXNoErr;
}

VXResult VXAssetStorePresets(const QString& categoryUUID, std::vector<VXNDPresetOwner>* presets) {
    presets->clear();
    VXNDPresetIterator* iterator = nullptr;
    const VXResult err = VXNDUtilities::presetIteratorCreate(categoryUUID, &iterator);
    if (err || !iterator) return VX_LOG_EVENT(err ? err : kVXErrNullObject);
    presets->reserve(size_t(qMax(0, int(iterator->count()))));
    VXNDPresetWrapper* preset = nullptr;
    while (iterator->next(&preset)) {
        if (!preset) continue;
        // Presets are lent too, so the reference is taken before the iterator is released.
        preset->AddRef();
        presets->emplace_back(preset);
    }
    iterator->Release();
    return kVXNoErr;
}
