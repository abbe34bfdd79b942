#pragma once
// A fresh catalog for a test: its data store in a folder of the test's own,
// installed as the shared catalog service with its loader thread running.
// The test shuts it down and clears the shared instance when it ends.

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace scalora_test {

inline VXResult startSharedCatalog(const QString& storeFolder) {
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(storeFolder, true)));
    bool upgrade = false;
    if (VXResult err = VXExploreService::initialize(nullptr, params, false, &upgrade)) return err;
    return VXExploreService::sharedInstance()->runLoaderThread();
}

// Reads the catalog item, lets `change` set it and writes the groups of
// `mask` back.
template <class Change>
void updateCatalogItem(VXExploreService* catalog, const VXExploreKey& key, uint32_t mask, Change change) {
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    change(item);
    EXPECT_EQ(catalog->update(item, mask, QString()), kVXNoErr);
    item->Release();
}

// Makes a folder a cataloged folder as the folders pane does (a catalog
// root): what lies inside it is what the user catalogued, and it joins the
// date albums, keywords and smart albums. Folders only browsed do not.
inline void markCatalogedFolder(VXExploreService* catalog, const QString& folder) {
    VXExploreKey key;
    ASSERT_EQ(catalog->discoverFolder(VXQtPath(folder, true), &key), kVXNoErr);
    updateCatalogItem(catalog, key, kVXExploreWriteFolder, [](VXExploreBaseItem* item) {
        ASSERT_EQ(item->type(), kVXExploreItemFolder);
        static_cast<VXExploreFolder*>(item)->setCatalog(true);
    });
}

} // namespace scalora_test
