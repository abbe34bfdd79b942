#pragma once
// The key of a catalog item: its identifying text with the origin of that
// text (0 the local catalog, 1 a client folder, 2 cloud sync), the item type
// (1 folder, 2 photo, 3 static album, 5 smart album, 6 version, 7 video; 0
// unknown) and whether the text is a GUID. A key without text is empty and
// not valid.

#include <QDataStream>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

class VXExploreKey {
public:
    enum KeyOrigin { kOriginCatalog = 0, kOriginClient = 1, kOriginNimbrel = 2 };

    VXExploreKey() = default;
    explicit VXExploreKey(const QString& value, int origin = kOriginCatalog, int itemType = 0);

    void set(const QString& value, int origin = kOriginCatalog);
    void setItemType(int itemType) { mItemType = itemType; }
    void setGuid(bool isGuid) { mGuid = isGuid; }

    bool isValid() const { return !mValue.isEmpty(); }
    bool isEmpty() const { return mValue.isEmpty(); }
    QString value() const { return mValue; }
    int origin() const { return mOrigin; }
    int itemType() const { return mItemType; }
    bool isGuid() const { return mGuid; }
    // The text shown in logs.
    QString show() const;

    // The variant form kept in settings: one text "origin:type:guid:value",
    // empty for an empty key. fromVariant gives an empty key for anything
    // that is not such a text.
    QVariant toVariant() const;
    static VXExploreKey fromVariant(const QVariant& variant);

    bool operator==(const VXExploreKey& other) const {
        return mValue == other.mValue && mOrigin == other.mOrigin && mItemType == other.mItemType &&
               mGuid == other.mGuid;
    }
    bool operator!=(const VXExploreKey& other) const { return !(*this == other); }
    bool operator<(const VXExploreKey& other) const;

private:
    QString mValue;
    int mOrigin = kOriginCatalog;
    int mItemType = 0;
    bool mGuid = false;
};

// One key after another in a data stream (no count in front).
QDataStream& operator<<(QDataStream& stream, const VXExploreKey& key);
QDataStream& operator>>(QDataStream& stream, VXExploreKey& key);

// For hashed sets and maps of keys (equal keys hash alike).
inline uint qHash(const VXExploreKey& key, uint seed = 0) {
    return qHash(key.value(), seed) ^ uint(key.itemType()) ^ (uint(key.origin()) << 4);
}

Q_DECLARE_METATYPE(VXExploreKey)

// The text identifier of a catalog item that the settings and cloud-sync
// services use: the item's GUID (VXExploreService::keyForGuid and guidForKey
// convert; an empty one names nothing).
using VXExploreGlobalID = QString;
