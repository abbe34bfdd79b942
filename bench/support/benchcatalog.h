#pragma once
// Catalogued photo folders the browse benchmark drivers share: many photos
// as hard links of a few real JPEGs under distinct names, and the program's
// catalog opened over a store folder and told to catalogue a folder.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <unistd.h>

#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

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

} // namespace benchcatalog
