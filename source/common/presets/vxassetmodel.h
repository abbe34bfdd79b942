#pragma once
// The base item model of the preset and category models: it shows a tree of
// asset items (a root category without object, owned here) to Qt views,
// answers the category-model interface the widget library's category
// dialogs use, serialises drags and takes presets out of categories. It
// holds the shared preset store for its lifetime. GUI thread only.
//
// Roles of every asset model: display (0) and edit (2) the item's name, user
// (256) its identifier text, user + 1 (257) a VXExploreKey of that text.

#include <QList>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/VXNDService.h"

#include "vxassetitem.h"

class VXAssetModel : public IVXNDServiceQItemModel {
    Q_OBJECT
public:
    // Why a rename was refused (the Extras Manager turns them into messages).
    enum RenameErrorType {
        RenameErrorInvalidName = 1, // empty after trimming, 256 characters or more, or the wrong kind of item
        RenameErrorNameExists = 2,  // another preset of the list bears the name
        RenameErrorReservedName = 3, // the favourites name at the top level
    };
    Q_ENUM(RenameErrorType)

    // Markers that tell what a drag started on.
    static constexpr const char* kCategoryMimeType = "application/x-assetmodelcategory-modelindexlist";
    static constexpr const char* kPresetMimeType = "application/x-assetmodelpreset-modelindexlist";
    // The longest name a category or preset may have.
    static constexpr int kMaxNameLength = 255;

    // A drag of asset items: the dragged indexes (kept up to date while
    // the model changes) beside the serialised rows.
    class VXAssetModelMimeData : public QMimeData {
    public:
        explicit VXAssetModelMimeData(const QModelIndexList& indexes);
        const QList<QPersistentModelIndex>& indexes() const { return mIndexes; }

    private:
        QList<QPersistentModelIndex> mIndexes;
    };

    explicit VXAssetModel(QObject* parent = nullptr);
    ~VXAssetModel() override;

    // The item of an index of this model; the root for the invalid index;
    // null for an index of another model or a placeholder row.
    VXAssetItem* itemForIndex(const QModelIndex& index) const;
    // The index of an item of this model (invalid for the root or null).
    QModelIndex indexForItem(const VXAssetItem* item) const;
    VXAssetItemCategory* rootItem() const { return mRoot; }

    // The category-model interface: the category model makes and finds
    // categories; here both answer an empty key.
    VXExploreKey createCategory(const QModelIndex& parent, const QString& name) override;
    VXExploreKey findCategory(const QModelIndex& parent, const QString& name) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Takes a preset out of a category: the membership goes; a preset left
    // in no category, or only in the favourites, is deleted from the store,
    // else stored again. The preset keeps its memberships when the store
    // refuses. Logs a failure (not 1007) and answers its code.
    VXResult removePresetFromCategory(const QString& categoryUUID, VXNDPresetWrapper* preset);

    // The dragged items of data that came from an asset model: the indexes
    // of its VXAssetModelMimeData that still name items (empty for any other
    // data).
    static QList<QPersistentModelIndex> draggedIndexes(const QMimeData* data);
    // The item of an index of any asset model (null for other models).
    static VXAssetItem* assetItemOf(const QModelIndex& index);

signals:
    void renameError(VXAssetModel::RenameErrorType inRenameError, QModelIndex inIndex,
                     QString inRejectedName);

protected slots:
    // Stores a rename; does nothing here.
    virtual void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QVector<int>& roles);

protected:
    // Deletes the root with its items and makes an empty one.
    void resetRoot();
    // Renames the item and announces the edit, which onDataChanged stores.
    void applyRename(const QModelIndex& index, VXAssetItem* item, const QString& name);
    // The item of a change of one index with the edit role; null otherwise.
    VXAssetItem* editedItem(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QVector<int>& roles) const;
    // The store refused the rename just announced: logged, and the row shows
    // the name the store kept.
    void renameRefused(const QModelIndex& index, VXAssetItem* item, VXResult err);
    VXNDService* service() const { return mService; }

    VXAssetItemCategory* mRoot = nullptr;

private:
    VXNDService* mService = nullptr;
    // The name the last rename replaced.
    QString mRenamedFrom;
};
