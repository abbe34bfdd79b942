/*
 * Creates a catalog album for each old album file and has the album manager read the file into it.
 * One routine does the work for two ways in: a thread under the shared progress, or the caller's
 * own thread without it. Failures with single files do not stop the loop; the last one becomes the
 * result.
 */
#include "brlegacyalbumimportcmd.h"

#include <QCoreApplication>
#include <QSet>

#include "bralbumcmdsupport.h"
#include "bralbummgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kLegacyImportSource = "source/common/plugin/brlegacyalbumimportcmd";

// A macro, so that __LINE__ is the line of the failing call; it also yields the code, ready to
// return or store.
#define FAIL(code) BRAlbumCmd::logFailure((code), kLegacyImportSource, __LINE__)

QString trImport(const char* text) {
    return QCoreApplication::translate("BRLegacyAlbumImportCmd", text);
}

} // namespace

BRLegacyAlbumImportCmd::BRLegacyAlbumImportCmd(QObject* parent) : QThread(parent) {
    setObjectName(QStringLiteral("BRLegacyAlbumImportCmd"));
}

VXResult BRLegacyAlbumImportCmd::importLegacyAlbums(QObject* parent) {
    // Most installations have no album files: no progress flashes for them.
    QList<VXQtPath> files;
    // This list only decides whether to start; importAll fetches its own.
    if (BRAlbumMgr::instance()->albumFiles(files) != kVXNoErr || files.isEmpty()) return kVXNoErr;
    auto* command = new BRLegacyAlbumImportCmd(parent);
    BRAlbumCmd::runUnderProgress(command, trImport("Importing Albums of the Earlier Version"),
                                 trImport("Importing Album"), 0);
    // With a parent, Qt's ownership deletes the command. Deleting here requires that the thread
    // has finished, since a running QThread must not be destroyed.
    if (!parent) delete command;
    return kVXNoErr;
}

VXResult BRLegacyAlbumImportCmd::importLegacyAlbumsInline(QStringList* created) {
    BRLegacyAlbumImportCmd command(nullptr);
    const VXResult err = command.importAll(false);
    if (created) *created = command.created();
    return err;
}

void BRLegacyAlbumImportCmd::run() {
    mResult = importAll(true);
    // Reached after every outcome of importAll, including its early returns, so the progress
    // cannot stay open.
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult BRLegacyAlbumImportCmd::importAll(bool withProgress) {
    mCreated.clear();
    BRAlbumMgr* manager = BRAlbumMgr::instance();
    QList<VXQtPath> files;
    if (VXResult err = manager->albumFiles(files)) return err;
    if (files.isEmpty()) return kVXNoErr;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    TessolProgressMgr* progress = withProgress ? TessolProgressMgr::sharedInstance() : nullptr;
    if (progress) progress->beginStage(0, trImport("Importing Album"), files.size());
    QList<VXExploreAlbum*> albums;
    if (VXResult err = service->getAllAlbums(&albums)) return FAIL(err);
    // The names taken: the catalog's, and every album this import makes.
    QSet<QString> taken;
    for (VXExploreAlbum* album : albums) {
        taken.insert(album->name());
        // Gives back the reference that came with the list; only the names are needed from here
        // on.
        album->Release();
    }
    VXResult last = kVXNoErr;
    for (int i = 0; i < files.size(); ++i) {
        const QString base = BRAlbumMgr::albumNameFromPath(files[i]);
        QString name = base;
        // With "Trip" and "Trip 2" taken, the counter passes 2 and settles on "Trip 3".
        for (int counter = 2; taken.contains(name); ++counter)
            name = QStringLiteral("%1 %2").arg(base).arg(counter);
        auto* album = static_cast<VXExploreAlbum*>(VXExploreBaseItem::create(kVXExploreItemStaticAlbum));
        album->setName(name);
        VXResult err = service->update(album, kVXExploreWriteAll, QString());
        if (err) {
            last = FAIL(err);
        } else {
            // Recorded once the album is in the catalog and before its file is read, so created()
            // also names an album whose reading then fails.
            taken.insert(name);
            mCreated.append(name);
            err = manager->readAlbum(album, files[i], service, nullptr);
            if (err) {
                VXLogWithParams(kVXLogInfo, nullptr, err, "Album import could not read: %s (%d)",
                                qPrintable(files[i].toString()), err);
                last = err;
            }
        }
        album->Release();
        if (progress) progress->updateStage(i);
    }
    return last;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL

#include "moc_brlegacyalbumimportcmd.cpp"
