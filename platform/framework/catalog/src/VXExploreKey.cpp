/*
 * Turns a key into display text, into a variant and into a data stream, and gives keys a sort
 * order. The value, origin, item type and guid mark travel together in the variant and stream
 * forms. Input that does not parse gives a default key, not one filled in part.
 */
#include "vx/framework/VXExploreKey.h"

#include <QStringList>

#include <tuple>

VXExploreKey::VXExploreKey(const QString& value, int origin, int itemType)
    : mValue(value), mOrigin(origin), mItemType(itemType) {}

// The item type and the guid mark keep their old values.
void VXExploreKey::set(const QString& value, int origin) {
    mValue = value;
    mOrigin = origin;
}

QString VXExploreKey::show() const {
    return QStringLiteral("%1 (origin %2, type %3)").arg(mValue).arg(mOrigin).arg(mItemType);
}

QVariant VXExploreKey::toVariant() const {
    if (!isValid()) return QString();
    return QStringLiteral("%1:%2:%3:%4").arg(mOrigin).arg(mItemType).arg(mGuid ? 1 : 0).arg(mValue);
}

VXExploreKey VXExploreKey::fromVariant(const QVariant& variant) {
    if (variant.userType() == qMetaTypeId<VXExploreKey>()) return variant.value<VXExploreKey>();
    if (variant.userType() != QMetaType::QString) return VXExploreKey();
    const QString text = variant.toString();
    // The value itself may hold colons: only the first three separate.
    const int a = text.indexOf(':');
    const int b = a < 0 ? -1 : text.indexOf(':', a + 1);
    const int c = b < 0 ? -1 : text.indexOf(':', b + 1);
    if (c < 0) return VXExploreKey();
    bool okOrigin = false, okType = false, okGuid = false;
    // "2:5:1:a:b" has its first three colons at 1, 3 and 5, so the origin is 2, the type 5, the
    // guid mark 1 and the value "a:b".
    const int origin = text.left(a).toInt(&okOrigin);
    const int itemType = text.mid(a + 1, b - a - 1).toInt(&okType);
    const int guid = text.mid(b + 1, c - b - 1).toInt(&okGuid);
    if (!okOrigin || !okType || !okGuid || (guid != 0 && guid != 1)) return VXExploreKey();
    VXExploreKey key(text.mid(c + 1), origin, itemType);
    key.setGuid(guid == 1);
    return key;
}

// Keys group by origin, then by type. The guid mark takes part too, so two keys that differ only
// in it stay distinct in a sorted container.
bool VXExploreKey::operator<(const VXExploreKey& other) const {
    return std::tie(mOrigin, mItemType, mValue, mGuid) <
           std::tie(other.mOrigin, other.mItemType, other.mValue, other.mGuid);
}

QDataStream& operator<<(QDataStream& stream, const VXExploreKey& key) {
    stream << key.value() << qint32(key.origin()) << qint32(key.itemType()) << key.isGuid();
    return stream;
}

QDataStream& operator>>(QDataStream& stream, VXExploreKey& key) {
    QString value;
    qint32 origin = 0, itemType = 0;
    bool guid = false;
    // The order and the integer widths must match operator<<, as the stream holds no field names.
    stream >> value >> origin >> itemType >> guid;
    if (stream.status() != QDataStream::Ok) {
        key = VXExploreKey();
        return stream;
    }
    key = VXExploreKey(value, origin, itemType);
    key.setGuid(guid);
    return stream;
}
