#pragma once
// The tree of preset categories: the Extras Manager shows it beside its
// preset list, loads it branch by branch, renames, deletes and drops
// categories (moving them) and presets (moving or copying them) onto it;
// the module controllers and the preset-import command fill one and hand it
// to the widget library's category dialogs, which create and look up
// categories through it. A listener on the preset store reports category
// changes (queued to the GUI thread by the receivers).
//
// Roles beyond the asset model's: decoration (1) the folder icon (red for
// the favourites, grey for user-hidden categories), user + 2 (258) the
// parent's identifier text, user + 3 (259) a VXExploreKey of it.

#include <QIcon>
#include <QSet>

#include <functional>
#include <map>
#include <mutex>

#include "vxassetmodel.h"

class VXAssetModelCategory : public VXAssetModel {
    Q_OBJECT
public:
    // Passes store messages on as categoryChanged while the model lives;
    // runs on the store's delivery thread.
    class Listener : public VXMessageBus<VXNDServiceMsg>::IVXMessageBusListener<VXNDServiceMsg> {
    public:
        explicit Listener(VXAssetModelCategory* model) : mModel(model) {}
        void messageReceived(const VXNDServiceMsg& message) override;
        // Called by the model's destructor before it unregisters: no signal
        // leaves a model being destroyed.
        void detach();

    private:
        std::mutex mLock;
        VXAssetModelCategory* mModel;
    };

    using CategoryFilter = std::function<bool(VXNDPresetCategory*)>;

    explicit VXAssetModelCategory(QObject* parent = nullptr);
    ~VXAssetModelCategory() override;

    // Both iterator flags at once (the Extras Manager's developer mode
    // sets them: every category, hidden ones included).
    void setIteratorFlags(bool flags);
    bool creatingCategory() const { return mCreatingCategory; }
    void addPluginIDs(const QStringList& ids);
    QStringList pluginIDs() const { return QStringList(mPluginIDs.begin(), mPluginIDs.end()); }

    // Builds the whole tree below the root, leaving out the resize module's
    // own categories unless plug-in ids are set (then only categories that
    // share one are taken). Only categories of photo settings are taken,
    // never the panes' styles nor the filter pane's searches: a preset saved
    // or imported into one would leave the Presets tab and turn up among
    // them.
    void reload();
    // The same with the predicate deciding which categories are taken (an
    // empty one takes none).
    void reloadWithFilter(const CategoryFilter& filter);
    // Reads the sub-categories of one category again (a branch expanded).
    void loadChildren(const QModelIndex& index);
    // A top-level category the store announced: a row after the loaded
    // top-level categories; other categories are left alone.
    void addTopLevelCategory(const QString& uuid);
    QModelIndex indexForCategory(const QModelIndex& parent, const QString& uuid) const;
    QModelIndex indexForTopLevelCategory(const QString& uuid) const;
    // Deletes a category with its sub-categories from the store (presets
    // that other categories hold stay), then its row. On a failure of the
    // store the row stays and the answer is false.
    bool deleteCategory(const QModelIndex& index);

    bool isValidCategoryName(const VXAssetItem* item, const QString& name) const;
    bool categoryMatchesPluginFilter(VXNDPresetCategory* category) const;

    VXExploreKey createCategory(const QModelIndex& parent, const QString& name) override;
    VXExploreKey findCategory(const QModelIndex& parent, const QString& name) override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    const QIcon& folderIcon() const { return mFolderIcon; }
    const QIcon& favoritesIcon() const { return mFavoritesIcon; }
    const QIcon& hiddenIcon() const { return mHiddenIcon; }

signals:
    void categorySelect(QModelIndex inIndex);
    // A category was saved or deleted in the store (sent on the store's
    // thread: connect queued).
    void categoryChanged(VXNDServiceUUID inCategoryUUID);

protected slots:
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QVector<int>& roles) override;

private:
    bool acceptedByPluginIDs(VXNDPresetCategory* category, bool leaveOutResizeOnly) const;
    // Every category of the store by parent (in the store's order), read
    // once for a whole rebuild, and which of them have sub-categories.
    struct StoreTree {
        std::map<QString, std::vector<VXNDCategoryOwner>> shownBelow;
        QSet<QString> withChildren;
    };
    void rebuild(const CategoryFilter& accept, bool populateOnlyWhenFound);
    void buildBelow(VXAssetItem* item, const StoreTree& tree, const CategoryFilter& accept,
                    bool populateOnlyWhenFound, QSet<QString>& visited);
    VXResult deleteFromStore(VXNDPresetCategory* category, QSet<QString>& visited);
    void removeRowsBelow(VXAssetItem* item);
    bool moveCategory(const QPersistentModelIndex& source, const QModelIndex& target);
    bool dropPresets(const QList<QPersistentModelIndex>& presets, Qt::DropAction action,
                     const QModelIndex& target);
    // Whether the candidate is the item or one of its ancestors in the tree.
    bool isAncestorOrSelf(const VXAssetItem* candidate, const VXAssetItem* item) const;
    // Whether the item or one of its ancestors has the identifier.
    bool listedAtOrAbove(const QString& uuid, const VXAssetItem* item) const;

    // The flags of the category iterators that load the model.
    bool mIncludeUserHidden = false;
    bool mIncludeNotVisible = false;
    bool mCreatingCategory = false;
    QSet<QString> mPluginIDs;
    QIcon mFolderIcon;
    QIcon mFavoritesIcon;
    QIcon mHiddenIcon;
    Listener* mListener = nullptr;
};
