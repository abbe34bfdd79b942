/*
 * Keeps a tree of items in which each item owns its children and one reference on the store object
 * it stands for. Insertion first takes an item out of its former parent's list, so that it is
 * listed and deleted in one place only. The child list, the back pointer and the QObject parent
 * change together. Names and identifiers are read from the held object at each call, so a change
 * to that object shows at once in its item.
 */
#include "vxassetitem.h"

#include <utility>

#include "vx/framework/VXNDService.h"

namespace {
const char* const kRootName = "root";
}

// The QObject parent is set by the insertion, not here. The item is listed before the derived
// constructor has run, so the insertion must not call its virtual methods.
VXAssetItem::VXAssetItem(VXAssetItem* parent) : QObject(nullptr) {
    if (parent) parent->appendChild(this);
}

VXAssetItem::~VXAssetItem() {
    // The children go first, so none outlives the list it is in.
    clearChildren();
    if (mObject) mObject->Release();
}

// The new object is referenced before the old one is released, in case the old one holds the last
// reference to it.
void VXAssetItem::setObject(CBaseCore* object) {
    if (object == mObject) return;
    if (object) object->AddRef();
    if (mObject) mObject->Release();
    mObject = object;
}

bool VXAssetItem::isSameAs(const VXAssetItem* other) const {
    return other && other->uuid() == uuid();
}

VXAssetItem* VXAssetItem::child(int row) const {
    return row >= 0 && row < mChildren.size() ? mChildren.at(row) : nullptr;
}

int VXAssetItem::row() const {
    if (!mParentItem) return 0;
    return int(mParentItem->mChildren.indexOf(const_cast<VXAssetItem*>(this)));
}

int VXAssetItem::categoryChildCount() const {
    int n = 0;
    for (const VXAssetItem* item : mChildren)
        n += item->isCategory() ? 1 : 0;
    return n;
}

int VXAssetItem::presetChildCount() const {
    int n = 0;
    for (const VXAssetItem* item : mChildren)
        n += item->isPreset() ? 1 : 0;
    return n;
}

// Null entries and the item itself use up no position: {x, null, y} at 1 in [a, b] gives [a, x, y,
// b].
void VXAssetItem::insertChildren(int position, const QList<VXAssetItem*>& items) {
    int at = qBound(0, position, childCount());
    for (VXAssetItem* item : items) {
        if (!item || item == this) continue;
        if (item->mParentItem) item->mParentItem->takeChild(item);
        item->mParentItem = this;
        item->setParent(this);
        mChildren.insert(at++, item);
    }
}

// takeChild compares pointers without following them, so a child listed twice is deleted once.
void VXAssetItem::removeChildren(const QList<VXAssetItem*>& items) {
    for (VXAssetItem* item : items) {
        if (takeChild(item)) delete item;
    }
}

// The list is emptied before the first delete, so no half-destroyed child is still listed.
void VXAssetItem::clearChildren() {
    const QList<VXAssetItem*> children = std::exchange(mChildren, {});
    for (VXAssetItem* item : children) {
        item->mParentItem = nullptr;
        delete item;
    }
}

// Clearing the QObject parent hands the item to the caller; left set, this item's destructor would
// delete it too.
VXAssetItem* VXAssetItem::takeChild(VXAssetItem* item) {
    if (!item || !mChildren.removeOne(item)) return nullptr;
    item->mParentItem = nullptr;
    item->setParent(nullptr);
    return item;
}

VXAssetItemCategory::VXAssetItemCategory(VXNDPresetCategory* category, VXAssetItem* parent)
    : VXAssetItem(parent) {
    setObject(category);
}

VXNDPresetCategory* VXAssetItemCategory::category() const {
    return static_cast<VXNDPresetCategory*>(object());
}

QString VXAssetItemCategory::uuid() const {
    return category() ? category()->getUUID() : QString();
}

QString VXAssetItemCategory::parentUUID() const {
    return category() ? category()->parentUUID() : QString();
}

void VXAssetItemCategory::setName(const QString& name) {
    if (category()) category()->setName(name);
}

QString VXAssetItemCategory::name() const {
    return category() ? category()->name() : QString::fromLatin1(kRootName);
}

bool VXAssetItemCategory::isTopLevel() const {
    return category() && category()->parentUUID().isEmpty();
}

bool VXAssetItemCategory::isUserHidden() const {
    return category() && category()->userHidden();
}

// A sub-category that bears the favourites name is an ordinary category.
bool VXAssetItemCategory::isFavorites() const {
    return isTopLevel() && category()->name() == QLatin1String(VXNDPresetCategory::kFavoritesCategoryName);
}

VXAssetItemPreset::VXAssetItemPreset(VXNDPresetWrapper* preset, VXAssetItem* parent) : VXAssetItem(parent) {
    setObject(preset);
}

VXNDPresetWrapper* VXAssetItemPreset::preset() const {
    return static_cast<VXNDPresetWrapper*>(object());
}

QString VXAssetItemPreset::uuid() const {
    return preset() ? preset()->getUUID() : QString();
}

void VXAssetItemPreset::setName(const QString& name) {
    if (preset()) preset()->setName(name);
}

QString VXAssetItemPreset::name() const {
    return preset() ? preset()->name() : QString::fromLatin1(kRootName);
}

#include "moc_vxassetitem.cpp"
