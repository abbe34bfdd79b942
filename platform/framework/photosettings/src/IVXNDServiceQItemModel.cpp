#include "vx/framework/IVXNDServiceQItemModel.h"

#include <QMetaType>
#include <QUuid>

IVXNDServiceQItemModel::IVXNDServiceQItemModel(QObject* parent) : QAbstractItemModel(parent) {
    // Signals that carry an identifier cross threads by this name.
    static const int registered = qRegisterMetaType<VXNDServiceUUID>("VXNDServiceUUID");
    (void)registered;
}

VXNDServiceUUID IVXNDServiceQItemModel::uuidForIndex(const QModelIndex& index) const {
    return index.isValid() ? uuidFromValue(data(index, kUUIDRole)) : VXNDServiceUUID();
}

VXNDServiceUUID IVXNDServiceQItemModel::parentUUIDForIndex(const QModelIndex& index) const {
    return index.isValid() ? uuidFromValue(data(index, kParentUUIDRole)) : VXNDServiceUUID();
}

VXNDServiceUUID IVXNDServiceQItemModel::uuidFromValue(const QVariant& value) {
    if (!value.isValid()) return {};
    if (value.userType() == QMetaType::QUuid) return ndServiceUuidToQString(value.toUuid());
    const QString text = value.toString().trimmed();
    // Only the braced form is rewritten: a plain text is already the form
    // the store filed it under, whatever its case.
    if (text.startsWith(QLatin1Char('{'))) {
        const VXNDServiceUuid uuid = QStringToNdServiceUuid(text);
        if (!uuid.isNull()) return ndServiceUuidToQString(uuid);
    }
    return text;
}

VXExploreKey IVXNDServiceQItemModel::keyForUUID(const VXNDServiceUUID& uuid) {
    return VXExploreKey(uuid, VXExploreKey::kOriginCatalog, 0);
}

#include "vx/framework/moc_IVXNDServiceQItemModel.cpp"
