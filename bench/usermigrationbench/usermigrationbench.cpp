// The previous version's user data carried over at the first start: its
// catalog holding 1,000 smart albums (each one's search record read as
// this version reads it; a tenth of them with a rule this version does not
// know, named in the run's report), through the whole migration of
// SXMigrateUserData (every stage, the catalog copied into an empty folder
// and upgraded when it opens), against copying the same catalog file.
//
// The browse disk cache of the previous version moves the way the
// migration's disk-cache stage moves it (VXQtPathUtils::moveFile): a rename
// when the new place is on the same volume, a copy and a removal when it is
// on another. USERMIGRATION_CACHE_MB sets the cache's size (5120, 5 GB, by
// default); USERMIGRATION_OTHER_VOLUME names a folder on another volume
// (/dev/shm by default; the cross-volume move is skipped when it is the
// same volume or cannot hold the cache).
//
// QT_QPA_PLATFORM=offscreen ./usermigrationbench
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "sxmigrateuserdata.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

struct Previous {
    QTemporaryDir root;
    QString old;
    Previous() {
        old = root.filePath("Scalora 2021");
        const QString catalog = old + "/ExploreService";
        QDir().mkpath(catalog);
        VXExploreService::buildDatabaseAtVersion(VXQtPath(catalog, true), 2);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(catalog + "/ExploreService.db").constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items (guid, type, name, album_query) VALUES (?, 5, ?, ?)", -1,
                           &s, nullptr);
        for (int i = 0; i < 1000; ++i) {
            const QByteArray guid = "album-" + QByteArray::number(i);
            const QByteArray name = "Album " + QByteArray::number(i);
            const QByteArray query =
                i % 10 == 9 ? QByteArray(R"({"version":1,"node":{"params":{"sharpness":3}}})")
                            : R"({"version":1,"node":{"params":{"keywords":["k)" + QByteArray::number(i) +
                                  R"("],"rating":[)" + QByteArray::number(i % 6) + ",0]}}}";
            sqlite3_bind_text(s, 1, guid.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, query.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Previous& previous() {
    static std::unique_ptr<Previous> made(new Previous);
    return *made;
}

void BM_MigrateThousandSmartAlbums(benchmark::State& state) {
    Previous& p = previous();
    int run = 0;
    int reported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString fresh = p.root.filePath(QStringLiteral("Scalora-%1").arg(run++));
        SXSettings::sharedInstance()->setDataMigrationFromPreviousVersionFinished(0);
        state.ResumeTiming();
        SXMigrateUserData migration(TessolProgressMgr::sharedInstance());
        migration.setFolders(p.old, fresh);
        migration.setPauseMs(0);
        if (migration.migrateIfNeeded() != kVXNoErr) state.SkipWithError("the migration failed");
        reported = migration.report().size();
        state.PauseTiming();
        QDir(fresh).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["albums_reported"] = reported;
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MigrateThousandSmartAlbums)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor: the catalog file copied into an empty folder.
void BM_CopyTheCatalogFile(benchmark::State& state) {
    Previous& p = previous();
    int run = 0;
    for (auto _ : state) {
        const QString fresh = p.root.filePath(QStringLiteral("copy-%1").arg(run++));
        QDir().mkpath(fresh);
        QFile::copy(p.old + "/ExploreService/ExploreService.db", fresh + "/ExploreService.db");
        state.PauseTiming();
        QDir(fresh).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyTheCatalogFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A browse cache of 1 MB files in 64 shard folders.
qint64 cacheMegabytes() {
    bool ok = false;
    const qint64 mb = qEnvironmentVariable("USERMIGRATION_CACHE_MB").toLongLong(&ok);
    return ok && mb > 0 ? mb : 5120;
}

bool writeCache(const QString& folder, qint64 megabytes) {
    const QByteArray block(1 << 20, '\x5a');
    for (qint64 i = 0; i < megabytes; ++i) {
        const QString shard = QStringLiteral("%1/%2").arg(folder).arg(i % 64, 2, 16, QLatin1Char('0'));
        if (i < 64 && !QDir().mkpath(shard)) return false;
        QFile f(QStringLiteral("%1/%2.cache").arg(shard).arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(block) != block.size()) return false;
    }
    return true;
}

dev_t deviceOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The cache moved there and back (each run times one move); `otherVolume`
// puts the new place on another volume.
void moveBrowseCache(benchmark::State& state, bool otherVolume) {
    const qint64 mb = cacheMegabytes();
    QTemporaryDir home;
    QString there = home.filePath("moved");
    std::unique_ptr<QTemporaryDir> other;
    if (otherVolume) {
        const QString base = qEnvironmentVariable("USERMIGRATION_OTHER_VOLUME", QStringLiteral("/dev/shm"));
        other = std::make_unique<QTemporaryDir>(base + "/usermigrationbench-XXXXXX");
        if (!other->isValid() || deviceOf(other->path()) == deviceOf(home.path()) ||
            QStorageInfo(other->path()).bytesAvailable() < (mb + 64) << 20) {
            state.SkipWithError("no other volume with room for the cache");
            return;
        }
        there = other->filePath("BrowzelCache");
    }
    const QString here = home.filePath("BrowzelCache");
    if (!writeCache(here, mb)) {
        state.SkipWithError("the cache could not be written");
        return;
    }
    QString from = here, to = there;
    for (auto _ : state) {
        if (VXQtPathUtils::moveFile(VXQtPath(from, true), VXQtPath(to, true)) != kVXNoErr) {
            state.SkipWithError("the move failed");
            break;
        }
        std::swap(from, to);
    }
    state.SetBytesProcessed(state.iterations() * (mb << 20));
    state.counters["cache_MB"] = double(mb);
}
void BM_MoveBrowseCacheSameVolume(benchmark::State& state) {
    moveBrowseCache(state, false);
}
void BM_MoveBrowseCacheOtherVolume(benchmark::State& state) {
    moveBrowseCache(state, true);
}
BENCHMARK(BM_MoveBrowseCacheSameVolume)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_MoveBrowseCacheOtherVolume)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
