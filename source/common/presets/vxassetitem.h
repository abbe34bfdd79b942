#pragma once
// The tree items of the preset and category models: each wraps one object
// of the preset store (a category or a preset, add-referenced while the
// item holds it) and owns its child items. The parent item is the QObject
// parent; a root has neither parent nor object. GUI thread only.

#include <QList>
#include <QObject>
#include <QString>

class CBaseCore;
class VXNDPresetCategory;
class VXNDPresetWrapper;

class VXAssetItem : public QObject {
    Q_OBJECT
public:
    // With a parent the item is appended to the parent's children.
    explicit VXAssetItem(VXAssetItem* parent = nullptr);
    ~VXAssetItem() override;

    // The store object; null for a root. setObject add-references the new
    // object and releases the old one.
    CBaseCore* object() const { return mObject; }
    void setObject(CBaseCore* object);

    virtual QString uuid() const = 0;
    virtual QString parentUUID() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QString name() const = 0;
    virtual bool isCategory() const = 0;
    virtual bool isPreset() const = 0;
    virtual bool isTopLevel() const = 0;
    virtual bool isUserHidden() const = 0;
    virtual bool isFavorites() const = 0;
    // False for no item, else whether both name the same store object.
    virtual bool isSameAs(const VXAssetItem* other) const;

    // Null when the row is out of range.
    VXAssetItem* child(int row) const;
    int childCount() const { return int(mChildren.size()); }
    const QList<VXAssetItem*>& children() const { return mChildren; }
    bool hasChildren() const { return !mChildren.isEmpty(); }
    VXAssetItem* parentItem() const { return mParentItem; }
    // The position among the parent's children: 0 without a parent, -1
    // when the parent does not list it.
    int row() const;
    int categoryChildCount() const;
    int presetChildCount() const;
    // Takes the items over (they become children) at the position, clamped
    // to 0..childCount.
    void insertChildren(int position, const QList<VXAssetItem*>& items);
    void appendChild(VXAssetItem* item) { insertChildren(childCount(), {item}); }
    // Removes and deletes each listed child; items that are not children
    // are left alone.
    void removeChildren(const QList<VXAssetItem*>& items);
    // Deletes every child.
    void clearChildren();
    // Gives a child up without deleting it (its new owner inserts it).
    VXAssetItem* takeChild(VXAssetItem* item);

    bool isPopulated() const { return mPopulated; }
    void setPopulated(bool populated) { mPopulated = populated; }
    bool isRoot() const { return !mParentItem && !mObject; }

private:
    CBaseCore* mObject = nullptr;
    VXAssetItem* mParentItem = nullptr;
    QList<VXAssetItem*> mChildren;
    bool mPopulated = false;
};

// A category of the store ("root" without one).
class VXAssetItemCategory : public VXAssetItem {
    Q_OBJECT
public:
    explicit VXAssetItemCategory(VXNDPresetCategory* category = nullptr, VXAssetItem* parent = nullptr);

    VXNDPresetCategory* category() const;
    QString uuid() const override;
    QString parentUUID() const override;
    void setName(const QString& name) override;
    QString name() const override;
    bool isCategory() const override { return true; }
    bool isPreset() const override { return false; }
    bool isTopLevel() const override;
    bool isUserHidden() const override;
    bool isFavorites() const override;
};

// A preset of the store, listed under one of its categories (the one it
// was loaded from or dropped onto).
class VXAssetItemPreset : public VXAssetItem {
    Q_OBJECT
public:
    explicit VXAssetItemPreset(VXNDPresetWrapper* preset = nullptr, VXAssetItem* parent = nullptr);

    VXNDPresetWrapper* preset() const;
    QString uuid() const override;
    // The category the item is listed under.
    QString parentUUID() const override { return mParentUUID; }
    void setParentUUID(const QString& uuid) { mParentUUID = uuid; }
    void setName(const QString& name) override;
    QString name() const override;
    bool isCategory() const override { return false; }
    bool isPreset() const override { return true; }
    bool isTopLevel() const override { return false; }
    bool isUserHidden() const override { return false; }
    bool isFavorites() const override { return false; }

private:
    QString mParentUUID;
};
