#pragma once
// Fills a catalog folder with N photos (synthetic paths in folders of 500,
// as a card import leaves them; the files need not exist). The catalog is
// created when missing. Answers 0 or the catalog's code; added counts the
// photos that were new.

#include <QString>

#include "vx/framework/VXExploreService.h"

inline VXResult scaloraFillCatalog(const QString& folder, int count, int32_t* added,
                                   const QString& root = "/photos") {
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    VXResult err = catalog->open(VXQtPath(folder, true), &upgrade);
    if (!err && upgrade) err = catalog->upgradeDatabase(nullptr);
    if (!err) {
        QList<VXQtPath> paths;
        paths.reserve(count);
        for (int i = 0; i < count; ++i)
            paths.append(VXQtPath(QStringLiteral("%1/%2/IMG_%3.jpg")
                                      .arg(root)
                                      .arg(i / 500, 4, 10, QChar('0'))
                                      .arg(i, 6, 10, QChar('0'))));
        err = catalog->addPhotos(paths, added);
    }
    catalog->shutdown();
    catalog->Release();
    return err;
}
