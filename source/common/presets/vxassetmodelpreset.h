#pragma once
// The flat preset list of one category (the Extras Manager's preset list):
// loads the presets of the selected category, renames and deletes them,
// and is where preset drags onto the category tree start. Decoration (1)
// is the preset icon. GUI thread only.

#include <QIcon>

#include "vxassetmodel.h"

class VXAssetModelPreset : public VXAssetModel {
    Q_OBJECT
public:
    explicit VXAssetModelPreset(QObject* parent = nullptr);

    // Replaces the list with the presets of the category (empty for an
    // empty identifier or when the store fails, which is logged).
    void loadPresets(const QString& categoryUUID);
    // Takes each listed preset out of the category it is listed under (a
    // preset no other category holds is deleted) and removes its row, from
    // the bottom up. A preset the store refused keeps its row; the answer
    // is then false.
    bool deletePresets(const QModelIndexList& indexes);

    bool nameExists(const VXAssetItem* item, const QString& name) const;
    bool isValidPresetName(const VXAssetItem* item, const QString& name) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    const QIcon& presetIcon() const { return mPresetIcon; }

protected slots:
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QVector<int>& roles) override;

private:
    QIcon mPresetIcon;
};
