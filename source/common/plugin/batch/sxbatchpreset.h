#pragma once
// Batch presets: a stored batch description ("batch_info", the dictionary of
// SXBatchParams) with the preset's name and description; the factory that
// makes empty ones for the preset store; and the file-system model that
// lists stored presets for a preset browser (names without extension, the
// preset's description as tool tip).

#include <QFileSystemModel>

#include "vx/core/VXPreset.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFRef.h"

class SXBatchPreset : public VXPreset {
public:
    static constexpr const char* kBatchInfoKey = "batch_info";
    // The category batch presets are stored under.
    static constexpr const char* kCategory = "batch";

    SXBatchPreset() = default;
    VXResult initWithPresetData(CFDictionaryRef data) override;
    void deletePreset() override {}
    // The stored batch description (borrowed; null when none).
    CFDictionaryRef batchInfo() const;
    void setBatchInfo(CFDictionaryRef info);
};

class SXBatchPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override { return std::make_unique<SXBatchPreset>(); }
};

class SXBatchPresetModel : public QFileSystemModel {
    Q_OBJECT
public:
    // Both borrowed; they outlive the model.
    SXBatchPresetModel(VXPresetManager* manager, VXPresetFactory* factory, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    VXPresetManager* mManager;
    VXPresetFactory* mFactory;
};
