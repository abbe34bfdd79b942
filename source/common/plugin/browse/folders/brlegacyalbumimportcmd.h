#pragma once
// Turns the ".album" files of the earlier generation of albums into catalog
// albums, once, at the first start of the browse module: each file becomes
// an album named after it, made unique against the catalog's albums and
// the ones this import made ("Trip", "Trip 2", ...), holding the file's
// photos (catalogued on the way). A file that cannot be read is logged and
// skipped. Runs on its thread under the shared modal progress.

#include <QObject>
#include <QStringList>
#include <QThread>

#include "vx/core/VXResult.h"

class BRLegacyAlbumImportCmd : public QThread {
    Q_OBJECT
public:
    // Runs the import under the progress; always 0 (failures are logged).
    static VXResult importLegacyAlbums(QObject* parent);
    // The same on the calling thread, without progress (tests, benches);
    // answers the last failure.
    static VXResult importLegacyAlbumsInline(QStringList* created = nullptr);

    explicit BRLegacyAlbumImportCmd(QObject* parent);
    VXResult result() const { return mResult; }
    QStringList created() const { return mCreated; }

protected:
    void run() override;

private:
    VXResult importAll(bool withProgress);

    VXResult mResult = kVXNoErr;
    QStringList mCreated;
};
