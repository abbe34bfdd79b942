#pragma once
// A catalog of real photos (CatalogPhotos) with an empty album-files folder,
// helpers to make and look at albums, and catalog faults injected by
// operation and GUID.

#include <QAbstractItemModel>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "catalogphotos.h"
#include "vx/framework/VXQtPathUtils.h"

// An album tree as text: one row per album, two blanks per level.
inline QStringList describeAlbumTree(const QAbstractItemModel& model,
                                     const QModelIndex& parent = QModelIndex(),
                                     const QString& indent = QString()) {
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        out << indent + i.data().toString();
        out << describeAlbumTree(model, i, indent + "  ");
    }
    return out;
}

class AlbumCatalogTest : public CatalogPhotos {
protected:
    void SetUp() override {
        CatalogPhotos::SetUp();
        QDir(albumsDir()).removeRecursively();
    }
    void TearDown() override {
        clearFaults();
        QDir(albumsDir()).removeRecursively();
        CatalogPhotos::TearDown();
    }

    static QString albumsDir() { return VXQtPathUtils::getUserAppDataPath().toString() + "/Albums"; }

    VXExploreKey makeAlbum(const QString& name, const VXExploreKey& parent,
                           const QList<VXExploreKey>& items) {
        VXExploreKey key;
        EXPECT_EQ(catalog()->createAlbum(name, parent, items, &key), kVXNoErr);
        return key;
    }
    // One reference for the caller.
    VXExploreAlbum* readAlbum(const VXExploreKey& key) {
        VXExploreAlbum* album = nullptr;
        EXPECT_EQ(catalog()->readAlbumCopy(key, &album), kVXNoErr);
        return album;
    }
    bool albumExists(const VXExploreKey& key) {
        VXExploreAlbum* album = nullptr;
        catalog()->readAlbumCopy(key, &album);
        if (album) album->Release();
        return album != nullptr;
    }
    // The album's photo members in order (sub-albums not included).
    QList<VXExploreKey> membersOf(const VXExploreKey& album) {
        QList<VXExploreKey> items;
        EXPECT_EQ(catalog()->albumItems(album, &items), kVXNoErr);
        return items;
    }
    QStringList memberGuids(const VXExploreKey& album) {
        QStringList out;
        for (const VXExploreKey& k : membersOf(album))
            out << k.value();
        return out;
    }
    // The GUIDs of the albums an item belongs to, as the catalog keeps them.
    QStringList membershipOf(const VXExploreKey& item) {
        QList<QPair<VXExploreKey, int32_t>> albums;
        EXPECT_EQ(catalog()->albumMembership(item, &albums), kVXNoErr);
        QStringList out;
        for (const auto& a : albums)
            out << a.first.value();
        return out;
    }
    // The album an album sits in; empty at the top level.
    QString parentOf(const VXExploreKey& album) {
        VXExploreKey parent;
        catalog()->getParentKey(album, &parent);
        return parent.value();
    }
    QStringList guids(std::initializer_list<int> photos) const {
        QStringList out;
        for (int i : photos)
            out << keyOf(i).value();
        return out;
    }

    // The operation on the GUID fails with the code from its `after`-th
    // call on (0: the next one).
    void failWrites(const char* operation, const QString& guid, VXResult code = kVXErrDiskFull,
                    int after = 0) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        const std::string op = operation;
        catalog()->setFaultHookForTesting([=](const char* o, const QString& g) -> VXResult {
            if (op != o || (!guid.isEmpty() && g != guid)) return kVXNoErr;
            return calls->fetch_add(1) >= after ? code : kVXNoErr;
        });
    }
    void clearFaults() {
        if (catalog()) catalog()->setFaultHookForTesting(nullptr);
    }
};
