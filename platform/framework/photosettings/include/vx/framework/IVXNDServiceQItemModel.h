#pragma once
// An item model over the preset store's categories (and presets) as the
// widget library's category dialogs use it: they read the identifiers of
// rows, make categories and look them up by name without knowing the
// model's tree. The roles below are shared by every such model.

#include <QAbstractItemModel>
#include <QVariant>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNDServiceUuid.h"

class IVXNDServiceQItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The row's identifier as text, and as a catalog key.
    static constexpr int kUUIDRole = Qt::UserRole;    // 256
    static constexpr int kKeyRole = Qt::UserRole + 1; // 257
    // A category row's parent identifier as text, and as a catalog key.
    static constexpr int kParentUUIDRole = Qt::UserRole + 2; // 258
    static constexpr int kParentKeyRole = Qt::UserRole + 3;  // 259

    explicit IVXNDServiceQItemModel(QObject* parent = nullptr);

    // The identifier of a row (kUUIDRole) and of its parent category
    // (kParentUUIDRole), through uuidFromValue; empty for an invalid index.
    virtual VXNDServiceUUID uuidForIndex(const QModelIndex& index) const;
    virtual VXNDServiceUUID parentUUIDForIndex(const QModelIndex& index) const;
    // Makes a category named name below the parent row (invalid: the top
    // level) and answers its key; an empty key when it could not be made.
    virtual VXExploreKey createCategory(const QModelIndex& parent, const QString& name) = 0;
    // The key of the parent row's sub-category of exactly that name; an
    // empty key when there is none.
    virtual VXExploreKey findCategory(const QModelIndex& parent, const QString& name) = 0;

    // A role's value as a store identifier: a QUuid or a braced UUID text
    // in the store's form (QStringToNdServiceUuid, lower case without
    // braces), any other text as it is (the store keeps identifiers that
    // are not UUIDs), empty for an invalid value.
    static VXNDServiceUUID uuidFromValue(const QVariant& value);
    // The catalog key the key roles carry for an identifier.
    static VXExploreKey keyForUUID(const VXNDServiceUUID& uuid);
};
