#pragma once
// A tree of categories with their presets (each category lists its presets
// first, then its sub-categories). Categories that belong to modules (with
// plug-in ids) are left out. Font (6): categories one point larger and
// italic, presets in the main font. Built before a view shows it, so the
// loading announces no rows. GUI thread only.

#include "vxassetmodel.h"

class VXAssetModelCategoryAndPreset : public VXAssetModel {
    Q_OBJECT
public:
    explicit VXAssetModelCategoryAndPreset(QObject* parent = nullptr);

    // Loads the presets and sub-categories below an item. A store failure
    // is logged and leaves the item unloaded; what was read stays.
    virtual void loadItem(VXAssetItem* item);
    // loadItem of the root, after the rows held are dropped.
    virtual void reload();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    void loadBelow(VXAssetItem* item, QSet<QString>& visited);
};
