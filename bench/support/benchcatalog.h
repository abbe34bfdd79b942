#pragma once
// Catalogued photo folders the browse benchmark drivers share: many photos
// as hard links of a few real JPEGs under distinct names, and the program's
// catalog opened over a store folder and told to catalogue a folder.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <unistd.h>

#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

#include "benchphoto.h"

namespace benchcatalog {

// `count` hard links named "IMG_<n>.jpg" (n with `digits` digits) in
// `folder`, taking the sources in turn (a file system limits the links of
// one file). False at the first link that fails.
inline bool linkPhotos(const QStringList& sources, const QString& folder, int count, int digits) {
    if (sources.isEmpty()) return false;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, digits, 10, QChar('0'));
        if (::link(QFile::encodeName(sources[i % sources.size()]).constData(),
                   QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

// A catalog of the bench's own over `store` (made when missing), set as the
// shared instance, without a loader thread; null when it cannot be opened.
// The caller releases it.
inline VXExploreService* openOwnCatalog(const QString& store) {
    QDir().mkpath(store);
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(store, true), &upgrade) != kVXNoErr) {
        catalog->Release();
        return nullptr;
    }
    VXExploreService::setSharedInstance(catalog);
    return catalog;
}

// The shared catalog over `store` with its loader thread running; null when
// it cannot be opened.
inline VXExploreService* openCatalog(const QString& store) {
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(store, true)));
    bool upgrade = false;
    if (VXExploreService::initialize(nullptr, params, false, &upgrade) != kVXNoErr) return nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    catalog->runLoaderThread();
    return catalog;
}

// Catalogues a folder (and what is inside it): its key, how many items were
// added and the time it took. False when the catalog refuses.
inline bool catalogFolder(VXExploreService* catalog, const QString& folder, VXExploreKey* key, int* added,
                          qint64* ms) {
    QElapsedTimer timer;
    timer.start();
    VXExploreSyncResult sync;
    if (catalog->catalogFolderSync(VXQtPath(folder, true), true, &sync) != kVXNoErr) return false;
    if (ms) *ms = timer.elapsed();
    if (added) *added = sync.added;
    return catalog->keyFromPath(VXQtPath(folder, true), key) == kVXNoErr;
}

// A large catalogued folder for the scrolling drivers: `sources` generated
// JPEGs in root/src (every third one portrait, `longSide` x `shortSide`),
// `photos` hard links of them in root/photos, the catalog opened over
// `store` and the folder catalogued. False at the first step that fails.
struct CataloguedFolder {
    VXExploreService* catalog = nullptr;
    VXExploreKey folder;
    int added = 0;
    int sources = 0;
    qint64 catalogueMs = 0;
};
inline bool makeCataloguedFolder(const QString& root, const QString& store, int photos, int maxSources,
                                 int longSide, int shortSide, CataloguedFolder* out) {
    QDir().mkpath(root + "/src");
    QDir().mkpath(root + "/photos");
    out->sources = std::min(photos, maxSources);
    QStringList real;
    for (int i = 0; i < out->sources; ++i) {
        const QString path = root + QString("/src/real_%1.jpg").arg(i, 4, 10, QChar('0'));
        const bool portrait = i % 3 == 1;
        if (!benchphoto::writeJpeg(path, portrait ? shortSide : longSide, portrait ? longSide : shortSide))
            return false;
        real.append(path);
    }
    if (!linkPhotos(real, root + "/photos", photos, 6)) return false;
    out->catalog = openCatalog(store);
    return out->catalog &&
           catalogFolder(out->catalog, root + "/photos", &out->folder, &out->added, &out->catalogueMs);
}

} // namespace benchcatalog
