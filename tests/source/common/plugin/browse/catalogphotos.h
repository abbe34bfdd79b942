#pragma once
// A catalog in a temporary folder with a folder of real photos (copies of
// the fixture JPEG, p0.jpg ...) and a short video file, catalogued and
// installed as the shared catalog service for the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "catalog_fixture.h"

class CatalogPhotos : public ::testing::Test {
protected:
    // How many photos the folder holds.
    virtual int photoCount() const { return 3; }

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folderPath()));
        const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
        for (int i = 0; i < photoCount(); ++i) {
            ASSERT_TRUE(QFile::copy(source, photoPath(i))) << source.toStdString();
            QFile::setPermissions(photoPath(i), QFile::ReadOwner | QFile::WriteOwner);
        }
        QFile video(videoPath());
        ASSERT_TRUE(video.open(QIODevice::WriteOnly) && video.write("not really a movie") > 0);
        video.close();
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(synced.added, photoCount() + 1);
        // A cataloged folder (as Add Cataloged Folder... makes it): its
        // photos' keywords join the keyword list, their days the date albums.
        scalora_test::markCatalogedFolder(catalog(), folderPath());
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
    }
    void TearDown() override {
        if (catalog()) catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    QString videoPath() const { return folderPath() + "/clip.mp4"; }
    VXExploreKey keyOfPath(const QString& path) const {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    VXExploreKey keyOf(int i) const { return keyOfPath(photoPath(i)); }
    QList<VXExploreKey> keysOf(std::initializer_list<int> indices) const {
        QList<VXExploreKey> keys;
        for (int i : indices)
            keys.append(keyOf(i));
        return keys;
    }
    // Reads the item, lets `change` set it and writes the groups of `mask`.
    template <class Change> void updateItem(const VXExploreKey& key, uint32_t mask, Change change) {
        scalora_test::updateCatalogItem(catalog(), key, mask, change);
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
};
