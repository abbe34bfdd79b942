#pragma once
// The extras of one kind as a tree read from disk: a kind's folder holds
// one folder per category, a category folder holds the extras' files and,
// for kinds with small copies (thumbnails of borders, textures, sun flares,
// skies), a "Small" folder holding the small copy of each file under the
// same name:
//
//   <kind's standard folder>/<category>/<file>
//   <kind's standard folder>/<category>/Small/<file>
//
// Small copies that earlier versions kept in the kind's small folder
// ("<small folder>/<category>/<file>") are still read when a category has
// none of its own. Folders come from the product registry
// (VXProductGetSupportPath, VXProductGetSupportFileUrlCopy).
//
// Nodes are counted (CBaseCore): a parent keeps one reference to each child
// and gives it back when the child is removed or the parent goes. GUI
// thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXQtPath.h"

// Where the files of one kind (and, once set, one category) lie: the
// product whose support folders hold them, the registry's standard and
// small support types (0: the kind keeps no small copies) and the folder
// set (the user's or the product's).
class KMFAssetPath {
public:
    // The name of the folder inside a category that holds the small copies.
    static constexpr const char* kSmallFolderName = "Small";

    KMFAssetPath() = default;
    KMFAssetPath(const QString& productKey, int32_t standardType, int32_t smallType, bool user);

    QString productKey() const { return mProductKey; }
    int32_t standardType() const { return mStandardType; }
    int32_t smallType() const { return mSmallType; }
    bool hasSmall() const { return mSmallType != 0; }
    bool user() const { return mUser; }
    QString category() const { return mCategory; }
    void setCategory(const QString& category) { mCategory = category; }

    // The kind's standard folder, or the category's folder inside it when a
    // category is set; empty without a product or type.
    VXQtPath standardPath() const;
    // The folder of the category's small copies; empty without a category
    // or small type.
    VXQtPath smallPath() const;
    // A file of the category: its standard file, or its small copy. The
    // small copy is the registry's answer for the small kind; a copy only
    // found at the place earlier versions used is answered from there.
    VXQtPath file(const QString& fileName, bool small = false) const;

private:
    QString mProductKey;
    int32_t mStandardType = 0;
    int32_t mSmallType = 0;
    bool mUser = false;
    QString mCategory;
};

enum KMFAssetType : int32_t {
    kKMFAssetTypeNone = 0,
    kKMFAssetTypeRoot = 1,
    kKMFAssetTypeCategory = 2,
    kKMFAssetTypeItem = 3,
};

// One node of an asset tree.
class KMFAssetBase : public CBaseCore {
public:
    KMFAssetBase(const KMFAssetPath& path, int32_t assetType, const QString& displayName);

    KMFAssetPath assetPath() const { return mPath; }
    void setAssetPath(const KMFAssetPath& path) { mPath = path; }
    int32_t assetType() const { return mType; }
    void setAssetType(int32_t type) { mType = type; }
    QString displayName() const { return mDisplayName; }
    void setDisplayName(const QString& name) { mDisplayName = name; }
    bool user() const { return mPath.user(); }
    bool usedInPreset() const { return mUsedInPreset; }
    void setUsedInPreset(bool used) { mUsedInPreset = used; }

    // Not counted: a node does not keep its parent alive.
    KMFAssetBase* parent() const { return mParent; }
    int numChildren() const { return mChildren.size(); }
    // Null for a row out of range; no reference added.
    KMFAssetBase* childAtIndex(int row) const;
    // -1 when the node is not a child of this one.
    int indexOfChild(const KMFAssetBase* child) const;
    // The first child with exactly that display name; -1 when none.
    int indexOfChildWithName(const QString& name) const;
    KMFAssetBase* childWithName(const QString& name) const;
    // The display names of the children that are categories, in order.
    QStringList categoryNames() const;
    // Appends the child (this node takes one reference of its own) and
    // answers its row; -1 for a null child or one that has a parent.
    int addChild(KMFAssetBase* child);
    // Removes the child at the row and gives back this node's reference;
    // nothing for a row out of range.
    void removeChildAtIndex(int row);
    void removeAllChildren();

protected:
    ~KMFAssetBase() override;

private:
    KMFAssetPath mPath;
    int32_t mType;
    QString mDisplayName;
    bool mUsedInPreset = false;
    KMFAssetBase* mParent = nullptr;
    QList<KMFAssetBase*> mChildren;
};

// A kind (its path without category) or a category: its children are
// categories or items.
class KMFAssetCategory : public KMFAssetBase {
public:
    explicit KMFAssetCategory(const KMFAssetPath& path = KMFAssetPath(),
                              const QString& displayName = QString(),
                              int32_t assetType = kKMFAssetTypeCategory);

    // Replaces the children by one category per folder in this node's
    // standard folder (the small-copy folder of a category left out), in
    // natural order; with recursive set, each of them reads its own
    // categories as well. A missing folder gives no children.
    void loadCategories(bool recursive = false);
    // Replaces the children by one item per file in this node's standard
    // folder (hidden files left out), in natural order.
    void loadItems();
    // Removes the category's folder with everything in it (links removed,
    // never what they lead to) and, for kinds with small copies in the
    // kind's small folder of earlier versions, that folder of the category
    // too. Only a user's category that lies inside the kind's folder is
    // removed: 1005 otherwise (nothing touched). 0, or the first errno;
    // what could be removed is gone.
    int removeFromDisk();
    // The category holds the files lying directly in the kind's folder
    // (no category of its own): it cannot be removed as a whole.
    bool isLooseFiles() const { return assetPath().category().isEmpty(); }

protected:
    ~KMFAssetCategory() override = default;
};

// One extra: a file of a category.
class KMFAssetItem : public KMFAssetBase {
public:
    // path: the category's path; fileName: the file inside its folder.
    KMFAssetItem(const KMFAssetPath& path, const QString& fileName);

    QString fileName() const { return mFileName; }
    VXQtPath standardFile() const { return assetPath().file(mFileName, false); }
    // Empty when the kind keeps no small copies.
    VXQtPath smallFile() const;
    // The small copy's picture when there is one, else the file's own; an
    // empty icon when neither can be read.
    QIcon icon() const;
    // Removes the extra's file and its small copy (a link is removed, never
    // what it leads to). Only a user's extra inside the kind's folder is
    // removed: 1005 otherwise. 0, or the errno of the file's removal (a
    // small copy that cannot be removed is logged).
    int removeFromDisk();

protected:
    ~KMFAssetItem() override = default;

private:
    QString mFileName;
};

// Names of extras: stored as on disk, shown translated. The names the
// product gives its kinds and factory categories are translated; a user's
// own names are shown as they are.
namespace KMFAssetNames {
bool isTranslatableCategory(const QString& name);
// The shown text of a stored name (the name itself when not translatable);
// context names the kind (unused names are kept as they are).
QString translateAssetString(const QString& name, const QString& context);
// The stored name of a shown text.
QString untranslateAssetString(const QString& text, const QString& context);
// A name made one safe folder or file name: trimmed; "/", "\\", NUL and
// control characters become "_"; cut to at most 255 bytes in UTF-8 (never
// inside a character); fallback when what is left is empty, "." or "..".
QString safeComponent(const QString& name, const QString& fallback);
// The path lies inside the folder (both resolved, links followed): the
// folder itself does not count.
bool liesInside(const QString& path, const QString& folder);
// The file a stored name stands for in a kind's folder: "file" (lying in
// the folder itself, or else in the first of its categories, by name, that
// holds it) or "category/file". A name of other form, with "\\", NUL, an
// empty part, "." or "..", or one whose file (a link followed) lies outside
// the folder answers empty.
VXQtPath resolveStoredFile(const VXQtPath& folder, const QString& storedName);
// The name under which a file of the folder is stored: "file" for a file
// lying in the folder itself, "category/file" for one in a category.
QString storedNameOf(const VXQtPath& folder, const VXQtPath& file);
} // namespace KMFAssetNames
