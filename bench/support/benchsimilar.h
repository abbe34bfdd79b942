#pragma once
// What the find-similar benchmark drivers share: a set photo written as a
// JPEG with the EXIF the analysis reads, the set catalogued (each photo's
// catalog item handed to the driver once), and the catalog items loaded
// for a search and released after it.

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "brfindsimilaralgorithm.h"
#include "similar_photos.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace benchsimilar {

// `px` as a JPEG of `quality` at `path`, its EXIF giving its size and a
// capture date: by default one for the whole set (no time test tells the
// photos apart).
inline void writePhoto(const QString& path, const cv::Mat& px, int quality,
                       const std::string& date = "2026:06:01 10:00:00") {
    scalora_test::writeSimilarJpeg(path, px, quality);
    scalora_test::SimilarExif e;
    e.width = px.cols;
    e.height = px.rows;
    e.date = date;
    scalora_test::writeSimilarExif(path, e);
}

// Adds the photos at `paths` to the catalog; their keys, in the order of
// `paths`, leaving out a photo the catalog does not hold. `each` (if set)
// sees each held photo's index and item.
inline QList<VXExploreKey> cataloguePhotos(VXExploreService* catalog, const QList<VXQtPath>& paths,
                                           const std::function<void(size_t, VXExploreBaseItem*)>& each = {}) {
    int32_t added = 0;
    catalog->addPhotos(paths, &added);
    QList<VXExploreKey> keys;
    for (int i = 0; i < paths.size(); ++i) {
        VXExploreKey k;
        catalog->keyFromPath(paths[i], &k);
        VXExploreBaseItem* item = nullptr;
        catalog->readCopy(k, 64, &item);
        if (!item) continue;
        keys.append(item->key());
        if (each) each(size_t(i), item);
        item->Release();
    }
    return keys;
}

// The catalog items of `keys` as the search loads them; releaseAll gives
// them back.
inline QList<VXExploreBaseItem*> loadAll(const QList<VXExploreKey>& keys) {
    BRFindSimilarParams p;
    p.source_type = BRFindSimilarParams::kSourcePhotos;
    p.photos = keys;
    QList<VXExploreBaseItem*> items;
    BRFindSimilarAlgorithm::loadPhotos(p, nullptr, &items);
    return items;
}

inline void releaseAll(QList<VXExploreBaseItem*>& items) {
    for (auto* i : items)
        i->Release();
    items.clear();
}

} // namespace benchsimilar
