// Catalog search benchmark: a catalog of N photos (default 100,000) in
// folders of 500 under two years, with generated metadata, is built once in
// a temporary folder. Each search (every criterion group and rule field,
// each Settings entry and time of day, a day album, a smart album of 15
// rules matched any, every sort type, a 50-folder subtree, a full-text
// term, one membership test) is timed
// through the catalog service and compared with the same SQL and values run
// by the sqlite3 command-line tool on the same file (its own ".timer"), or,
// when the tool is not installed, through SQLite's C API. The tool orders
// names with its built-in NOCASE in place of the catalog's natural order.
//
//   catalogsearchbench [--photos N] [--runs R] [--keep FOLDER] [--only TEXT] [--threads T] [--plans]
//
// --threads gives the searches the node's thread hint (default 1); --plans
// prints each statement's query plan (which indexes it uses).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchstats.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

namespace {

using benchstats::median;

// Log sink that drops every message. main installs it before the first service call, so that log
// lines neither mix with the printed table nor add output work to the timed searches.
void quiet(std::string_view, void*) {}

// Maps a photo's number to its folder by integer division. Photo 24,999 falls in folder 49 and
// gives /photos/2020/0049; photo 25,000 starts folder 50 and gives /photos/2021/0000. main spells
// such paths out by hand, so the two must change together.
QString folderOf(int i) {
    // Years of 50 folders; 500 photos a folder.
    const int folder = i / 500;
    return QStringLiteral("/photos/%1/%2").arg(2020 + folder / 50).arg(folder % 50, 4, 10, QChar('0'));
}

// Photos through the service (its paths, folders and triggers); metadata
// written by SQL in one transaction, since only the searches are timed.
bool build(const QString& dir, int photos) {
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    VXResult err = catalog->open(VXQtPath(dir, true), &upgrade);
    if (!err) {
        QList<VXQtPath> paths;
        // One cover for each started 25,000 photos comes on top of the numbered ones: 100,000
        // photos take four covers, 100,001 take five. The spare 8 only saves regrowing the list; a
        // larger catalog still works.
        paths.reserve(photos + 8);
        // A photo in each year's folder first, so the year is a catalogued
        // folder with its 50 folders below it.
        for (int y = 0; y * 25000 < photos; ++y)
            paths.append(VXQtPath(QStringLiteral("/photos/%1/cover.jpg").arg(2020 + y)));
        for (int i = 0; i < photos; ++i) {
            const bool raw = i % 10 == 0;
            // In each ten, the raw file and the JPEG after it share a stem, which gives the
            // RAW+JPEG search its pairs: 20 becomes IMG_000020.CR2, 21 becomes IMG_000020.jpg, and
            // 23 stays IMG_000023.jpg. A pair never spans two folders, because 500 is a multiple
            // of ten.
            const int stem = raw || i % 10 == 1 ? i - i % 10 : i;
            paths.append(VXQtPath(QStringLiteral("%1/IMG_%2.%3")
                                      .arg(folderOf(i))
                                      .arg(stem, 6, 10, QChar('0'))
                                      .arg(raw ? "CR2" : "jpg")));
        }
        int32_t added = 0;
        err = catalog->addPhotos(paths, &added);
    }
    // Shutdown and release also happen after an error, and they come before the plain SQLite
    // connection below opens the same file to write to it.
    catalog->shutdown();
    catalog->Release();
    if (err) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open((dir + "/ExploreService.db").toUtf8().constData(), &db) != SQLITE_OK) return false;
    // The values are computed from the row's id, so the search texts in main can be exact. Id 10
    // gets aperture f/4, ISO 200, rating 2 and flag 2; ratings run from -1 to 5. Capture times
    // advance 3,607 seconds per id and wrap after 1,095 days: ids up to 1,000 stay within the
    // first 42 days of 2020, and 2021 begins at id 8,767. Changing a formula here changes which
    // rows the cases in main find.
    const char* sql = R"SQL(
BEGIN;
INSERT OR REPLACE INTO metadata(item_guid, orientation, make, model, lens_model, width, height, keywords,
                                capture_date, details)
SELECT guid, CASE WHEN id % 4 = 0 THEN 6 ELSE 1 END, 'Maker', 'Body ' || (id % 3), 'Lens ' || (id % 2),
       1000 + (id % 5) * 500, 1000 + (id % 3) * 500,
       CASE id % 4 WHEN 0 THEN 'Animals|Dogs' WHEN 1 THEN 'Animals|Cats' || char(10) || 'Travel'
                   WHEN 2 THEN 'Travel|Rome' ELSE 'Food' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || ((id * 3607) % 94608000) || ' seconds'),
       json_object('rating', id % 7 - 1, 'label', CASE id % 6 WHEN 0 THEN 'Red' WHEN 1 THEN 'Blue' ELSE NULL END,
                   'userFlag', (id % 3) * 2, 'aperture', 'f/' || (2 + id % 4), 'iso', 'ISO ' || (100 << (id % 3)),
                   'shutterSpeed', '1/' || (60 << (id % 4)) || ' s', 'focalLength', (24 + id % 5 * 10) || ' mm',
                   'description', 'Day ' || id || ' at the ' || CASE id % 2 WHEN 0 THEN 'beach' ELSE 'mountain' END,
                   'artists', json_array('Ann Author'))
FROM items WHERE type = 2;
UPDATE items SET file_size = 1000000 + (id * 7919) % 9000000,
                 nde_settings = CASE id % 5 WHEN 0 THEN 12 WHEN 1 THEN 68 WHEN 2 THEN 2 ELSE 0 END WHERE type = 2;
COMMIT;
)SQL";
    char* message = nullptr;
    // sqlite3_exec stops at the first statement that fails. COMMIT is then not reached, and
    // closing the connection rolls the transaction back, so no partly written metadata stays
    // behind. The message is null on success, which sqlite3_free accepts.
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "metadata: %s\n", message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

// "?" marks numbered for the command-line tool, which binds by name.
QString numbered(const QString& sql) {
    QString out;
    int n = 0;
    bool inText = false;
    for (const QChar c : sql) {
        // A doubled quote inside a text flips the flag twice, so the state after it is right
        // again.
        if (c == '\'') inText = !inText;
        if (c == '?' && !inText) {
            out += "?" + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

// Writes a value as an SQL expression for the tool to evaluate. Null becomes NULL, integers and
// booleans become bare digits, and other types go through toString and become quoted text.
QString literal(const QVariant& v) {
    if (v.isNull()) return "NULL";
    if (v.type() == QVariant::Int || v.type() == QVariant::LongLong || v.type() == QVariant::Bool)
        return QString::number(v.toLongLong());
    QString t = v.toString();
    // Quotes are doubled before line breaks are replaced, because that replacement brings quotes
    // of its own that must stay single. O'Hara becomes 'O''Hara'; A, a line break and B become 'A'
    // || char(10) || 'B'.
    t.replace('\'', "''");
    // A line break would end the tool's command line.
    t.replace('\n', "' || char(10) || '");
    return "'" + t + "'";
}

// The tool's own time for the statement, output thrown away; -1 when it
// could not run.
double cliMilliseconds(const QString& cli, const QString& file, const QString& sql,
                       const QVariantList& values) {
    // The whole session is one script for the tool's standard input: parameters first, then the
    // output redirect and the timer, then the statement. What comes before the timer is switched
    // on, such as process start and binding, stays out of the result.
    QString script = ".parameter init\n";
    for (int i = 0; i < values.size(); ++i) {
        QString lit = literal(values[i]);
        // The value stands between double quotes on the command line, so its own double quotes
        // need a backslash. The JSON list of guids in the merged metadata test is full of them.
        lit.replace('"', "\\\"");
        script += QStringLiteral(".parameter set ?%1 \"%2\"\n").arg(i + 1).arg(lit);
    }
    // Only this one statement follows .timer on, so the first time found in the output belongs to
    // it. The parsing below relies on the timer's line still reaching standard output or standard
    // error after .output has sent the rows away.
    script += ".output /dev/null\n.timer on\n" + numbered(sql) + ";\n";
    QProcess p;
    p.start(cli, {file});
    p.write(script.toUtf8());
    // The end of its input is what makes the tool exit. Without it the wait below would last its
    // full ten minutes and then report -1.
    p.closeWriteChannel();
    if (!p.waitForFinished(600000)) return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression("Run Time: real ([0-9.]+)").match(out);
    if (!m.hasMatch()) {
        // Without a timer line the output usually explains why, for instance with an SQL error, so
        // its first 300 characters are shown.
        std::fprintf(stderr, "sqlite3: %s\n", qPrintable(out.left(300)));
        return -1;
    }
    // The tool reports seconds: 0.123 becomes 123 ms.
    return m.captured(1).toDouble() * 1000;
}

// Reference timing without the tool. The clock starts after the file is open and covers preparing,
// binding and reading the rows. Returns -1 when the file does not open or the statement does not
// prepare.
double capiMilliseconds(const QString& file, const QString& sql, const QVariantList& values) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    double ms = -1;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &s, nullptr) == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            // Text is bound as text and everything else as a 64-bit integer, since SQLite does not
            // treat 4 and '4' as equal where no column affinity applies. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, which is needed because b is gone before the first step.
            if (v.type() == QVariant::String) {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            }
        }
        // Each column is read as text so that the time includes producing the values, as it does
        // in the tool, which has to format every row.
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
        ms = t.nsecsElapsed() / 1e6;
    }
    // The statement must go before the connection, because sqlite3_close refuses to close while
    // one is still open. After a failed prepare the pointer is null, and finalizing null does
    // nothing.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ms;
}

// The query plan's lines of the statement (SQLite's EXPLAIN QUERY PLAN).
QStringList plan(const QString& file, const QString& sql, const QVariantList& values) {
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return out;
    sqlite3_stmt* s = nullptr;
    const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &s, nullptr) == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray b = values[i].toString().toUtf8();
            if (values[i].type() == QVariant::String)
                sqlite3_bind_text(s, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(s, i + 1, values[i].toLongLong());
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    } else {
        out << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// One row of the printed table. set fills a fresh search node, and sort is handed to the search
// beside it. Some of the functions capture main's locals by reference, so a Case must not outlive
// them.
struct Case {
    QString name;
    std::function<void(VXExploreSearchNode*)> set;
    VXExploreSortParams sort;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int photos = 100000;
    int runs = 3;
    QString keep;
    QString only; // run the searches whose name contains this text
    int threads = 1;
    bool plans = false;
    // An option that needs a value is ignored when it comes last. toInt gives 0 for text that is
    // no number, so the lower bounds also catch typing errors: --photos abc means 1,000 and --runs
    // 0 means 1.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--plans") plans = true;
        if (args[i] == "--photos" && i + 1 < args.size()) photos = std::max(1000, args[++i].toInt());
        if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        if (args[i] == "--keep" && i + 1 < args.size()) keep = args[++i];
        if (args[i] == "--only" && i + 1 < args.size()) only = args[++i];
        if (args[i] == "--threads" && i + 1 < args.size()) threads = std::max(1, args[++i].toInt());
    }
    VXLogSetSink(&quiet, nullptr);
    // The temporary folder is deleted with its contents when main returns, so a catalog survives
    // the run only in a --keep folder.
    QTemporaryDir temp;
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);
    const QString file = dir + "/ExploreService.db";
    QElapsedTimer t;
    t.start();
    // A new temporary folder has no file, so the catalog is built. A --keep folder that already
    // has one is used as it stands, with however many photos it holds.
    if (!QFileInfo::exists(file) && !build(dir, photos)) {
        std::fprintf(stderr, "building the catalog failed\n");
        return 1;
    }
    std::printf("catalog of %d photos built in %.1f s (%.1f MiB)\n", photos, t.nsecsElapsed() / 1e9,
                QFileInfo(file).size() / 1048576.0);

    auto* catalog = new VXExploreService();
    bool upgrade = false;
    // A nonzero result means the open failed. A catalog that reports an upgrade is turned away
    // too, which can concern a kept one.
    if (catalog->open(VXQtPath(dir, true), &upgrade) || upgrade) {
        std::fprintf(stderr, "the catalog does not open\n");
        return 1;
    }
    // Code that asks for the shared instance now gets this catalog. It is cleared again before the
    // last release, so that it never points to a released service.
    VXExploreService::setSharedInstance(catalog);
    VXExploreKey year;
    catalog->keyFromPath(VXQtPath("/photos/2020", true), &year);
    QList<VXExploreKey> fifty;
    // These are folders 50 to 99 of folderOf, holding photos 25,000 to 49,999. The default catalog
    // fills them all; one of 25,000 photos or fewer has none of them.
    for (int f = 0; f < 50; ++f) {
        VXExploreKey k;
        catalog->keyFromPath(VXQtPath(QStringLiteral("/photos/2021/%1").arg(f, 4, 10, QChar('0')), true), &k);
        fifty.append(k);
    }
    using S = VXExploreSortParams;
    const S byName;
    std::vector<Case> cases = {
        {"all photos", [](VXExploreSearchNode*) {}, byName},
        {"rating >= 4",
         [](VXExploreSearchNode* n) { n->leftParams().setRating(4, kVXExploreCompareGreaterOrEqual); },
         byName},
        {"label Red", [](VXExploreSearchNode* n) { n->leftParams().setLabels({"Red"}); }, byName},
        {"liked", [](VXExploreSearchNode* n) { n->leftParams().setUserFlags({4}); }, byName},
        {"capture 2021",
         [](VXExploreSearchNode* n) {
             // The bounds are in UTC because build stores the capture dates in UTC.
             n->leftParams().setCaptureDateRange(QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC),
                                                 QDateTime(QDate(2021, 12, 31), QTime(23, 59), Qt::UTC));
         },
         byName},
        {"name contains 123", [](VXExploreSearchNode* n) { n->leftParams().setName("123"); }, byName},
        {"camera", [](VXExploreSearchNode* n) { n->leftParams().camera = "Body 1"; }, byName},
        {"aperture+iso",
         [](VXExploreSearchNode* n) {
             // build gives this pair to ids that leave 2 when divided by 4 and 1 when divided by
             // 3, such as 10 and 22: one photo in twelve.
             n->leftParams().aperture = "f/4";
             n->leftParams().iso = "ISO 200";
         },
         byName},
        {"keyword Animals and below",
         [](VXExploreSearchNode* n) { n->leftParams().addHierarchicalKeyword("Animals"); }, byName},
        {"width >= 2000", [](VXExploreSearchNode* n) { n->leftParams().width = 2000; }, byName},
        {"orientation portrait",
         [](VXExploreSearchNode* n) { n->leftParams().orientation = kVXExploreOrientationPortrait; }, byName},
        {"time of day morning",
         [](VXExploreSearchNode* n) { n->leftParams().setTimeOfDay(kVXExploreTimeMorning); }, byName},
        {"time of day afternoon",
         [](VXExploreSearchNode* n) { n->leftParams().setTimeOfDay(kVXExploreTimeAfternoon); }, byName},
        {"time of day evening",
         [](VXExploreSearchNode* n) { n->leftParams().setTimeOfDay(kVXExploreTimeEvening); }, byName},
        {"time of day night",
         [](VXExploreSearchNode* n) { n->leftParams().setTimeOfDay(kVXExploreTimeNight); }, byName},
        {"file type raw", [](VXExploreSearchNode* n) { n->leftParams().fileType = kVXExploreFileTypeRaw; },
         byName},
        {"author", [](VXExploreSearchNode* n) { n->leftParams().author = "ann author"; }, byName},
        {"lens", [](VXExploreSearchNode* n) { n->leftParams().lens = "Lens 1"; }, byName},
        {"shutter speed", [](VXExploreSearchNode* n) { n->leftParams().shutterSpeed = "1/120 s"; }, byName},
        {"focal length '34'", [](VXExploreSearchNode* n) { n->leftParams().focalLength = "34"; }, byName},
        {"file path '/0007'", [](VXExploreSearchNode* n) { n->leftParams().setFilePath("/0007"); }, byName},
        {"height >= 1500", [](VXExploreSearchNode* n) { n->leftParams().height = 1500; }, byName},
        {"object type version",
         [](VXExploreSearchNode* n) { n->leftParams().setTypes({kVXExploreItemVersion}); }, byName},
        {"published: not", [](VXExploreSearchNode* n) { n->leftParams().setPublishedToService(0); }, byName},
        // A day album as the Dates pane searches it.
        {"day album",
         [](VXExploreSearchNode* n) {
             VXExploreSearchParams& p = n->leftParams();
             p.setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemSmartAlbum});
             p.setDateRangeType(5);
             p.setCatalog(true);
             // The day runs from midnight to midnight in local time, unlike the UTC bounds of the
             // 2021 search, so the number of rows can differ between time zones.
             p.setCaptureDate(QDate(2021, 6, 3).startOfDay(), QDate(2021, 6, 3).endOfDay());
         },
         byName},
        // A smart album of 15 rules matched any.
        {"15 rules, match any",
         [](VXExploreSearchNode* n) {
             const std::function<void(VXExploreSearchParams&)> rules[] = {
                 [](auto& p) { p.camera = "Body 2"; },
                 [](auto& p) { p.lens = "Lens 0"; },
                 [](auto& p) { p.aperture = "f/5"; },
                 [](auto& p) { p.iso = "ISO 400"; },
                 [](auto& p) { p.shutterSpeed = "1/480 s"; },
                 [](auto& p) { p.author = "Nobody"; },
                 [](auto& p) { p.description = "day 77"; },
                 [](auto& p) { p.focalLength = "64"; },
                 [](auto& p) { p.setName("IMG_00001"); },
                 [](auto& p) { p.setFilePath("/0042/"); },
                 [](auto& p) { p.width = 3000; },
                 [](auto& p) { p.height = 2000; },
                 [](auto& p) { p.orientation = kVXExploreOrientationSquare; },
                 [](auto& p) { p.setTimeOfDay(kVXExploreTimeNight); },
                 [](auto& p) { p.addHierarchicalKeyword("Travel|Rome"); },
             };
             // The rules form a chain leaning to the right: each node holds one rule in its left
             // parameters and the rest of the chain as its right node. Fifteen rules take the
             // given node and fourteen new ones.
             VXExploreSearchNode* cursor = n;
             for (size_t i = 0; i < std::size(rules); ++i) {
                 rules[i](cursor->leftParams());
                 // Stopping here keeps the chain from ending in a node without a rule, which would
                 // restrict nothing, as in the "all photos" case.
                 if (i + 1 == std::size(rules)) break;
                 cursor->setOperation(VXExploreSearchNode::kOperationAny);
                 VXExploreSearchNodeOwner next(new VXExploreSearchNode());
                 cursor->setRightNode(next.get());
                 // next goes out of scope at the end of this pass while cursor lives on, so the
                 // loop relies on setRightNode holding its own reference to the node.
                 cursor = next.get();
             }
         },
         byName},
        {"full text 'mountain'", [](VXExploreSearchNode* n) { n->leftParams().everything = "mountain"; },
         byName},
        {"description 'beach'", [](VXExploreSearchNode* n) { n->leftParams().description = "beach"; },
         byName},
        {"50-folder subtree",
         [&](VXExploreSearchNode* n) {
             n->setParent(year);
             n->setIncludeSubfolders(true);
         },
         byName},
        {"50 folders named", [&](VXExploreSearchNode* n) { n->setParents(fifty); }, byName},
        {"RAW+JPEG grouped", [](VXExploreSearchNode* n) { n->leftParams().setGroupRawPlusJpg(true); },
         byName},
        {"sort label", [](VXExploreSearchNode*) {}, S(S::kSortLabel, true)},
        {"sort date created", [](VXExploreSearchNode*) {}, S(S::kSortDateCreated, true)},
        {"sort date modified", [](VXExploreSearchNode*) {}, S(S::kSortDateModified, true)},
        {"sort date captured", [](VXExploreSearchNode*) {}, S(S::kSortDateCaptured, false)},
        {"sort file size", [](VXExploreSearchNode*) {}, S(S::kSortFileSize, true)},
        {"sort file type", [](VXExploreSearchNode*) {}, S(S::kSortFileType, true)},
        {"sort rating", [](VXExploreSearchNode*) {}, S(S::kSortRating, false)},
    };
    // Each Settings entry.
    for (int32_t bit = kVXExploreSettingsNone; bit <= kVXExploreSettingsText; bit <<= 1)
        cases.push_back({QStringLiteral("settings %1").arg(bit),
                         [bit](VXExploreSearchNode* n) { n->leftParams().setNdeSettings(bit); }, byName});
    // Looked up once, so that every row of the table is compared with the same kind of reference.
    const QString cli = QStandardPaths::findExecutable("sqlite3");
    std::printf("reference: %s\n", cli.isEmpty()
                                       ? "SQLite C API (the sqlite3 tool is not installed)"
                                       : qPrintable("the sqlite3 tool, " + cli + ", its own .timer"));
    std::printf("%-28s %8s %10s %10s %6s\n", "search", "rows", "service", "reference", "ratio");
    for (const Case& c : cases) {
        // Every name contains the empty text, so all searches run without --only. The match is
        // case-sensitive.
        if (!c.name.contains(only)) continue;
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        c.set(node.get());
        // Set after the case's own function, and on the top node only; the inner nodes of the
        // 15-rule chain are not given the hint here.
        node.get()->setThreadCount(threads);
        std::vector<double> ours, theirs;
        int rows = 0;
        QString sql;
        QVariantList values;
        // Compiled once and outside the timed runs, only to give the reference its SQL and values.
        // The service itself is timed on the node below.
        catalog->compileSearch(node.get(), c.sort, &sql, &values);
        // The tool does not have the catalog's natural order of names; its
        // own case-blind order is the nearest built-in one.
        sql.replace(QStringLiteral("COLLATE ") + kVXExploreNaturalCollation,
                    QStringLiteral("COLLATE NOCASE"));
        // Service and reference take turns, so both meet similar conditions, and the median keeps
        // a single slow run, such as a first one on a cold file cache, from deciding the figure.
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            VXExploreResultView* view = nullptr;
            if (catalog->searchAdvancedSync(node.get(), c.sort, &view)) {
                std::fprintf(stderr, "%s failed\n", qPrintable(c.name));
                break;
            }
            // The clock is read before the rows are counted and the view released. Each run gets a
            // view of its own and has to release it.
            ours.push_back(timer.nsecsElapsed() / 1e6);
            rows = view->count();
            view->Release();
            theirs.push_back(cli.isEmpty() ? capiMilliseconds(file, sql, values)
                                           : cliMilliseconds(cli, file, sql, values));
        }
        // A search that fails in its first run gets no row; one that fails later is reported from
        // the runs before.
        if (ours.empty()) continue;
        // A ratio above 1 means the service is slower: 12 ms against 10 ms prints 1.20. When the
        // reference could not run, its median is -1 and the ratio prints as 0.00.
        const double a = median(ours), b = median(theirs);
        std::printf("%-28s %8d %8.1f ms %8.1f ms %6.2f\n", qPrintable(c.name), rows, a, b,
                    b > 0 ? a / b : 0.0);
        // The plan belongs to the reference SQL with NOCASE in it. An index serves an ordering
        // only in its own collation, so for name order the plan can differ from that of the
        // service's statement.
        if (plans)
            for (const QString& line : plan(file, sql, values))
                std::printf("    plan: %s\n", qPrintable(line));
    }
    // One membership test: the same statement for one item.
    {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node.get()->leftParams().setRating(3, kVXExploreCompareEqual);
        node.get()->leftParams().addHierarchicalKeyword("Animals");
        VXExploreKey key;
        // Number 25,003 lies in folder 50, the first of 2021, and ends in 3, so it keeps its own
        // stem and is a JPEG. Both folderOf and the naming in build determine this path.
        catalog->keyFromPath(VXQtPath("/photos/2021/0000/IMG_025003.jpg"), &key);
        const int n = 1000;
        QElapsedTimer timer;
        timer.start();
        bool member = false;
        for (int i = 0; i < n; ++i)
            catalog->matchesSearchNode(node.get(), key, &member);
        // The mean of 1,000 calls, since one is too short to time well: 50 ms in total gives 0.050
        // ms each.
        const double each = timer.nsecsElapsed() / 1e6 / n;
        std::printf("membership test: %.3f ms each (%s)\n", each, member ? "member" : "not a member");
    }
    // The merged metadata of 10,000 photos: one statement and the merge,
    // against that statement alone.
    if (only.isEmpty() || QString("merged metadata").contains(only)) {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node.get()->setParent(year);
        node.get()->setIncludeSubfolders(true);
        VXExploreResultView* view = nullptr;
        catalog->searchAdvancedSync(node.get(), byName, &view);
        // The keys are taken before the view is released. mid stops at the end of a shorter list,
        // and a search that gave no view leaves the list empty.
        const QList<VXExploreKey> keys = view ? view->keys().mid(0, 10000) : QList<VXExploreKey>();
        if (view) view->Release();
        QStringList guids;
        for (const VXExploreKey& k : keys)
            guids << k.value();
        // The statement the service runs: the metadata's own columns.
        const QString sql =
            "SELECT m.orientation, m.camera_orientation, m.make, m.model, m.lens_make, m.lens_model, "
            "m.width, m.height, m.color_profile, m.color_profile_enum, m.keywords, m.capture_date, "
            "m.changed_date, m.details FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid "
            "WHERE i.guid IN (SELECT value FROM json_each(?)) AND m.item_guid IS NOT NULL";
        // All guids travel as one JSON text, so a single mark serves any number of them: a and b
        // give ["a","b"]. They are inserted without escaping and so must contain no quotes or
        // backslashes.
        const QVariantList values = {"[\"" + guids.join("\",\"") + "\"]"};
        std::vector<double> ours, theirs;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            // A new object for each run, so that none starts from the result of the one before.
            VXExploreMetadata merged;
            catalog->mergedMetadata(keys, &merged);
            ours.push_back(timer.nsecsElapsed() / 1e6);
            theirs.push_back(cli.isEmpty() ? capiMilliseconds(file, sql, values)
                                           : cliMilliseconds(cli, file, sql, values));
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-28s %8d %8.1f ms %8.1f ms %6.2f\n", "merged metadata", static_cast<int>(keys.size()),
                    a, b, b > 0 ? a / b : 0.0);
    }
    // The log sink is removed last, so that messages logged during shutdown are still dropped. The
    // temporary folder is deleted after that, when the catalog is no longer open.
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
    VXLogSetSink(nullptr, nullptr);
    return 0;
}
