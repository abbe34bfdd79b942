#pragma once
// The presets a camera body can be given, for the per-camera preset menu: a
// first entry "Varnel Default" (choosing it clears the camera's preset; it
// is never stored and gets a new identifier at every reload), then the
// preset store's categories with their presets, as the category-and-preset
// tree lists them (module categories left out).

#include "vx/widgets/TessolSortFilterProxyModel.h"
#include "vxassetmodelcategoryandpreset.h"

class VXCategoryAndPresetModelForCameras : public VXAssetModelCategoryAndPreset {
    Q_OBJECT
public:
    // The untranslated name of the default entry.
    static const char* const kDefaultEntryName;

    explicit VXCategoryAndPresetModelForCameras(QObject* parent = nullptr);

    // The default entry first, then the store's categories.
    void reload() override;
    // The default entry's identifier (empty before the first reload).
    QString defaultEntryUUID() const { return mDefaultEntryUUID; }

private:
    QString mDefaultEntryUUID;
};

// Sorts the preset menu: the top-level "Varnel Default" first, then as the
// widget library sorts names.
class VXCameraDefaultPresetsProxyModel : public TessolSortFilterProxyModel {
    Q_OBJECT
public:
    explicit VXCameraDefaultPresetsProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
