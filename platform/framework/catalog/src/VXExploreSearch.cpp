// Searches compiled to SQL, the membership test of one item and smart
// albums with stored search nodes.
//
// A node becomes one WHERE clause with its values in binding order; texts
// from users are only ever values. The list and the membership test share
// the clause, so they cannot disagree.

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <set>
#include <string>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// LIKE's own wildcards and its escape character are taken literally.
QString likeEscaped(const QString& text) {
    QString out = text;
    out.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return out;
}

// Full-text input as FTS5 phrases: each word quoted (quotes doubled), with
// a prefix star, all words required. Operators and quotes in the input are
// then plain text; an input without words is no criterion.
QString ftsQuery(const QString& text) {
    QStringList phrases;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        QString w = word;
        w.replace('"', "\"\"");
        phrases << "\"" + w + "\"*";
    }
    return phrases.join(' ');
}

QString isoText(const QDateTime& d) {
    return d.toUTC().toString(Qt::ISODateWithMs);
}

const char* compareOp(int32_t compare) {
    switch (compare) {
    case kVXExploreCompareLessOrEqual:
        return "<=";
    case kVXExploreCompareGreaterOrEqual:
        return ">=";
    default:
        return "=";
    }
}

QStringList rawExtensions() {
    static const QStringList list = [] {
        QStringList l;
        for (const std::string& e : VXImageFormatDescGetExtensionsByType(kVXImageFormatCameraRaw))
            l << QString::fromStdString(e).toLower();
        l.removeDuplicates();
        return l;
    }();
    return list;
}

const QStringList& jpegExtensions() {
    static const QStringList list = {"jpg", "jpeg"};
    return list;
}

// The search's statement parts.
class Compiler {
public:
    Compiler(VXExploreService* service) : mService(service) {}

    QString where;
    QVariantList values;
    QString sortExpr = "i.name";
    QString partnerExpr = "NULL";
    QVariantList partnerValues; // values of partnerExpr (it comes first in the SELECT)
    QVariantList sortValues;    // values of sortExpr in the SELECT
    bool byName = false;        // sorted by the name alone: no sort value to carry
    VXResult error = kVXNoErr;

    QString placeholders(const QVariantList& list, QVariantList* into) {
        QStringList marks;
        for (const QVariant& v : list) {
            marks << "?";
            into->append(v);
        }
        return marks.join(", ");
    }
    QString listOf(const QStringList& list, QVariantList* into) {
        QVariantList v;
        for (const QString& s : list)
            v << s;
        return placeholders(v, into);
    }
    QString listOf(const QList<int32_t>& list, QVariantList* into) {
        QVariantList v;
        for (int32_t n : list)
            v << n;
        return placeholders(v, into);
    }

    QString textMatch(const QString& column, const QString& text, int32_t match) {
        const QString esc = likeEscaped(text);
        QString pattern;
        switch (match) {
        case kVXExploreMatchEquals:
            pattern = esc;
            break;
        case kVXExploreMatchStartsWith:
            pattern = esc + "%";
            break;
        case kVXExploreMatchEndsWith:
            pattern = "%" + esc;
            break;
        default:
            pattern = "%" + esc + "%";
            break;
        }
        values << pattern;
        const QString expr = "coalesce(" + column + ", '') LIKE ? ESCAPE '\\'";
        return match == kVXExploreMatchNotContains ? "NOT (" + expr + ")" : expr;
    }

    QString equalsNoCase(const QString& column, const QString& text) {
        values << text;
        return column + " = ? COLLATE NOCASE";
    }

    // The criteria of one set, joined by AND; "1" when none.
    QString params(const VXExploreSearchParams& p, bool root) {
        QStringList terms;
        QList<int32_t> types = p.itemTypes;
        if (types.isEmpty() && root)
            types = {kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo};
        if (!types.isEmpty()) terms << "i.type IN (" + listOf(types, &values) + ")";
        if (p.fileType == kVXExploreFileTypeVideo) {
            terms << "i.type = 7";
        } else if (p.fileType != kVXExploreFileTypeAny) {
            QStringList exts;
            if (p.fileType == kVXExploreFileTypeRaw) {
                exts = rawExtensions();
            } else {
                for (const std::string& e : VXImageFormatDescGetExtensionsByType(p.fileType))
                    exts << QString::fromStdString(e).toLower();
            }
            // A type without extensions finds nothing rather than everything.
            terms << (exts.isEmpty() ? QStringLiteral("0") : "i.ext IN (" + listOf(exts, &values) + ")");
        }
        for (const auto& n : p.names)
            if (!n.first.isEmpty()) terms << textMatch("i.name", n.first, n.second);
        for (const auto& n : p.filePaths)
            if (!n.first.isEmpty()) terms << textMatch("i.path", n.first, n.second);
        if (!p.description.isEmpty())
            terms << textMatch("m.description", p.description, kVXExploreMatchContains);
        if (!p.focalLength.isEmpty())
            terms << textMatch("m.focal_length", p.focalLength, kVXExploreMatchContains);
        const QString everything = ftsQuery(p.everything);
        if (!everything.isEmpty()) {
            values << everything;
            terms << "i.id IN (SELECT rowid FROM search_text WHERE search_text MATCH ?)";
        }
        if (!p.aperture.isEmpty()) terms << equalsNoCase("m.aperture", p.aperture);
        if (!p.iso.isEmpty()) terms << equalsNoCase("m.iso", p.iso);
        if (!p.shutterSpeed.isEmpty()) terms << equalsNoCase("m.shutter_speed", p.shutterSpeed);
        if (!p.camera.isEmpty()) terms << equalsNoCase("m.model", p.camera);
        if (!p.lens.isEmpty()) terms << equalsNoCase("m.lens_model", p.lens);
        if (!p.author.isEmpty()) {
            values << p.author;
            terms << "EXISTS (SELECT 1 FROM json_each(m.details, '$.artists') a WHERE a.value = ? COLLATE "
                     "NOCASE)";
        }
        if (p.width >= 0) {
            values << p.width;
            terms << QString("coalesce(m.width, 0) %1 ?").arg(compareOp(p.widthCompare));
        }
        if (p.height >= 0) {
            values << p.height;
            terms << QString("coalesce(m.height, 0) %1 ?").arg(compareOp(p.heightCompare));
        }
        // Orientations 5 to 8 turn the picture by a quarter.
        static const QString shownW =
            "(CASE WHEN m.orientation BETWEEN 5 AND 8 THEN m.height ELSE m.width END)";
        static const QString shownH =
            "(CASE WHEN m.orientation BETWEEN 5 AND 8 THEN m.width ELSE m.height END)";
        switch (p.orientation) {
        case kVXExploreOrientationLandscape:
            terms << shownW + " > " + shownH;
            break;
        case kVXExploreOrientationPortrait:
            terms << shownW + " < " + shownH;
            break;
        case kVXExploreOrientationSquare:
            terms << shownW + " = " + shownH + " AND m.width > 0";
            break;
        default:
            break;
        }
        static const QString hour = "CAST(substr(m.capture_date, 12, 2) AS INTEGER)";
        switch (p.timeOfDay) {
        case kVXExploreTimeMorning:
            terms << "m.capture_date IS NOT NULL AND " + hour + " BETWEEN 5 AND 11";
            break;
        case kVXExploreTimeAfternoon:
            terms << "m.capture_date IS NOT NULL AND " + hour + " BETWEEN 12 AND 16";
            break;
        case kVXExploreTimeEvening:
            terms << "m.capture_date IS NOT NULL AND " + hour + " BETWEEN 17 AND 20";
            break;
        case kVXExploreTimeNight:
            terms << "m.capture_date IS NOT NULL AND (" + hour + " >= 21 OR " + hour + " < 5)";
            break;
        default:
            break;
        }
        if (p.editSettings == kVXExploreTriYes) terms << "i.nde_settings <> 0";
        if (p.editSettings == kVXExploreTriNo) terms << "i.nde_settings = 0";
        if (p.published == kVXExploreTriYes) terms << "i.nimbrel <> 0";
        if (p.published == kVXExploreTriNo) terms << "i.nimbrel = 0";
        for (const QString& k : p.hierarchicalKeywords) {
            if (k.trimmed().isEmpty()) continue;
            const QString esc = likeEscaped(k.trimmed());
            const QString column = "(char(10) || coalesce(m.keywords, '') || char(10))";
            const QString nl = QStringLiteral("\n");
            switch (p.keywordOperator) {
            case kVXExploreKeywordContains:
                values << "%" + esc + "%";
                terms << column + " LIKE ? ESCAPE '\\'";
                break;
            case kVXExploreKeywordExact:
                values << "%" + nl + esc + nl + "%";
                terms << column + " LIKE ? ESCAPE '\\'";
                break;
            default:
                values << "%" + nl + esc + nl + "%"
                       << "%" + nl + esc + likeEscaped(kVXExploreKeywordSeparator) + "%";
                terms << "(" + column + " LIKE ? ESCAPE '\\' OR " + column + " LIKE ? ESCAPE '\\')";
                break;
            }
        }
        if (p.hasRating) {
            values << p.rating;
            terms << QString("coalesce(m.rating, 0) %1 ?").arg(compareOp(p.ratingCompare));
        }
        if (!p.userFlags.isEmpty())
            terms << "coalesce(m.user_flag, 0) IN (" + listOf(p.userFlags, &values) + ")";
        if (!p.labels.isEmpty()) terms << "coalesce(m.label, '') IN (" + listOf(p.labels, &values) + ")";
        auto range = [&](const QString& column, const QDateTime& start, const QDateTime& end) {
            if (start.isValid()) {
                values << isoText(start);
                terms << column + " >= ?";
            }
            if (end.isValid()) {
                values << isoText(end);
                terms << column + " <= ?";
            }
        };
        range("m.capture_date", p.captureDateStart, p.captureDateEnd);
        range("i.file_modified", p.modifiedDateStart, p.modifiedDateEnd);
        if (p.favoriteOnly) terms << "i.favorite <> 0";
        if (p.catalog) terms << "i.parent_guid IN (SELECT guid FROM items WHERE type = 1 AND deleted = 0)";
        return terms.isEmpty() ? QStringLiteral("1") : "(" + terms.join(") AND (") + ")";
    }

    QString chain(const VXExploreSearchNode* node, bool root, int depth) {
        if (depth > 64) {
            error = VX_LOG_EVENT(kVXErrBadArgument);
            return "0";
        }
        QString expr = params(node->getLeftParams(), root);
        const VXExploreSearchNode* right = node->rightNode();
        if (right && node->operation() != VXExploreSearchNode::kOperationNone) {
            const char* op = node->operation() == VXExploreSearchNode::kOperationAny ? " OR " : " AND ";
            expr = "(" + expr + op + chain(right, false, depth + 1) + ")";
        }
        return expr;
    }

    // The folders searched, by whole path components.
    QString scope(const VXExploreSearchNode* node) {
        QStringList parts;
        for (const VXExploreKey& k : node->parents()) {
            QString guid;
            VXQtPath path;
            if ((error = mService->guidForKey(k, &guid))) return "0";
            if ((error = mService->pathForKey(k, &path))) return "0";
            if (!node->includeSubfolders()) {
                values << guid;
                parts << "i.parent_guid = ?";
                continue;
            }
            QString prefix = path.toString();
            if (!prefix.endsWith('/')) prefix += '/';
            // Every path below the folder starts with "<folder>/" and sorts
            // before "<folder>0" ('0' follows '/').
            const QString upper = prefix.left(prefix.size() - 1) + '0';
            values << guid << prefix << upper;
            parts << "i.parent_guid IN (SELECT guid FROM items WHERE type = 1 AND deleted = 0 AND "
                     "(guid = ? OR (path >= ? AND path < ?)))";
        }
        QString where = parts.isEmpty() ? QStringLiteral("1") : "(" + parts.join(" OR ") + ")";
        if (node->album().isValid()) {
            QString guid;
            if ((error = mService->guidForKey(node->album(), &guid))) return "0";
            values << guid;
            if (node->includeSubAlbums()) {
                where +=
                    " AND i.guid IN (SELECT item_guid FROM album_items WHERE album_guid IN ("
                    "WITH RECURSIVE sub(g) AS (SELECT ? UNION SELECT a.guid FROM items a JOIN sub ON "
                    "a.parent_guid = sub.g WHERE a.type IN (3, 5) AND a.deleted = 0) SELECT g FROM sub))";
            } else {
                where += " AND i.guid IN (SELECT item_guid FROM album_items WHERE album_guid = ?)";
            }
            mAlbumGuid = guid;
        }
        return where;
    }

    void sort(const VXExploreSortParams& p) {
        switch (p.sortType()) {
        case VXExploreSortParams::kSortLabel:
            sortExpr = "m.label";
            break;
        case VXExploreSortParams::kSortDateCreated:
            sortExpr = "i.date_created";
            break;
        case VXExploreSortParams::kSortDateModified:
            sortExpr = "i.file_modified";
            break;
        case VXExploreSortParams::kSortDateCaptured:
            sortExpr = "m.capture_date";
            break;
        case VXExploreSortParams::kSortFileSize:
            sortExpr = "i.file_size";
            break;
        case VXExploreSortParams::kSortFileType:
            sortExpr = "i.ext";
            break;
        case VXExploreSortParams::kSortRating:
            sortExpr = "coalesce(m.rating, 0)";
            break;
        case VXExploreSortParams::kSortCustom:
            if (!mAlbumGuid.isEmpty()) {
                sortValues << mAlbumGuid;
                sortExpr =
                    "(SELECT min(position) FROM album_items WHERE item_guid = i.guid AND album_guid = ?)";
            } else {
                sortExpr = "NULL";
            }
            break;
        default:
            sortExpr = "i.name";
            byName = true;
            break;
        }
    }

    void compile(const VXExploreSearchNode* node, const VXExploreSortParams& sortParams) {
        const QString scopeWhere = scope(node);
        if (error) return;
        const QString criteria = chain(node, true, 0);
        if (error) return;
        where = "i.deleted = 0 AND " + scopeWhere + " AND " + criteria;
        if (node->getLeftParams().groupRawPlusJpg) {
            // A JPEG whose RAW of the same stem lies in the same folder is
            // shown through its RAW.
            // Values bind in the order their marks appear in the text.
            const QString jpegs = listOf(jpegExtensions(), &values);
            const QString raws = listOf(rawExtensions(), &values);
            where += " AND NOT (i.ext IN (" + jpegs +
                     ") AND EXISTS (SELECT 1 FROM items r WHERE "
                     "r.parent_guid = i.parent_guid AND r.stem = i.stem AND r.deleted = 0 AND r.ext IN (" +
                     raws + ")))";
            const QString raws2 = listOf(rawExtensions(), &partnerValues);
            const QString jpegs2 = listOf(jpegExtensions(), &partnerValues);
            partnerExpr =
                "CASE WHEN i.ext IN (" + raws2 +
                ") THEN (SELECT j.guid FROM items j WHERE "
                "j.parent_guid = i.parent_guid AND j.stem = i.stem AND j.deleted = 0 AND j.ext IN (" +
                jpegs2 + ") ORDER BY j.id LIMIT 1) END";
        }
        sort(sortParams);
    }

    // The whole statement; a key's GUID restricts it to one item.
    QString statement(const VXExploreSortParams& p, bool one, QVariantList* all) {
        all->clear();
        *all << partnerValues << sortValues << values;
        // The view orders names by themselves: a name sort carries no
        // second copy of each name as its sort value.
        QString sql = "SELECT i.id, i.guid, i.type, i.name, " + partnerExpr + ", " +
                      (byName ? QStringLiteral("NULL") : sortExpr) +
                      " FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid WHERE " + where;
        if (one) return sql + " AND i.guid = ?";
        const char* dir = p.ascending() ? " ASC" : " DESC";
        // Texts are ordered ignoring case, as the result view orders them,
        // so the view's natural-name pass mostly finds them in order.
        if (byName) return sql + " ORDER BY i.name COLLATE NOCASE" + dir + ", i.id" + dir;
        // The sort expression's values come a second time for ORDER BY.
        *all << sortValues;
        return sql + " ORDER BY " + sortExpr + " COLLATE NOCASE" + dir + ", i.name COLLATE NOCASE" + dir +
               ", i.id" + dir;
    }

private:
    VXExploreService* mService;
    QString mAlbumGuid;
};

VXExploreKey keyOfRow(const QString& guid, int type) {
    VXExploreKey k(guid, VXExploreKey::kOriginCatalog, type);
    k.setGuid(true);
    return k;
}

// Turns statement rows into result rows. SQLite's bytes are copied into
// chunks as the statement steps; making the keys, names and sort values
// (a few allocations a row, about as long as SQLite's own work per row)
// happens chunk by chunk, on a second thread when the search may use more
// than one and the result outgrows a chunk, so that a large search then
// costs about what its statement costs. On a busy machine the second
// thread only adds contention, hence the node's hint decides.
class RowConverter {
public:
    RowConverter(bool numeric, bool worker) : mNumeric(numeric), mUseWorker(worker) {}
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;
    ~RowConverter() { stop(); }

    void reserve(size_t n) { mRows.reserve(n); }

    // One row of the search statement: id, guid, type, name, partner, sort
    // value.
    void add(const VXSQLiteStatement& s) {
        Raw r;
        r.id = s.int64(0);
        r.type = s.int32(2);
        r.guid = append(s.textView(1));
        r.name = append(s.textView(3));
        r.hasPartner = !s.isNull(4);
        if (r.hasPartner) r.partner = append(s.textView(4));
        r.hasSort = !s.isNull(5);
        if (r.hasSort) {
            if (mNumeric)
                r.sortNumber = s.int64(5);
            else
                r.sortText = append(s.textView(5));
        }
        mChunk.rows.push_back(r);
        if (mChunk.rows.size() < kChunkRows) return;
        if (mUseWorker) {
            hand();
        } else {
            convert(mChunk);
            mChunk.rows.clear();
            mChunk.bytes.clear();
        }
    }

    // Every row converted, in statement order.
    void finish(std::vector<VXExploreResultRow>* out) {
        if (mWorker.joinable()) {
            hand();
            stop();
        } else {
            convert(mChunk);
        }
        *out = std::move(mRows);
    }

private:
    // Small enough that a browse folder of a few hundred photos already
    // overlaps; a hand-over costs about a microsecond.
    static constexpr size_t kChunkRows = 128;
    struct Span {
        uint32_t at = 0, size = 0;
    };
    struct Raw {
        qint64 id = 0;
        int32_t type = 0;
        Span guid, name, partner, sortText;
        qint64 sortNumber = 0;
        bool hasPartner = false, hasSort = false;
    };
    struct Chunk {
        std::vector<Raw> rows;
        std::string bytes;
    };

    Span append(std::string_view text) {
        Span span{static_cast<uint32_t>(mChunk.bytes.size()), static_cast<uint32_t>(text.size())};
        mChunk.bytes.append(text.data(), text.size());
        return span;
    }

    void convert(const Chunk& chunk) {
        auto text = [&](const Span& span) {
            return QString::fromUtf8(chunk.bytes.data() + span.at, static_cast<int>(span.size));
        };
        for (const Raw& r : chunk.rows) {
            VXExploreResultRow row;
            row.id = r.id;
            row.key = keyOfRow(text(r.guid), r.type);
            row.name = text(r.name);
            row.folder = r.type == kVXExploreItemFolder;
            if (r.hasPartner) row.partner = keyOfRow(text(r.partner), kVXExploreItemPhoto);
            if (r.hasSort)
                row.sortValue =
                    mNumeric ? QVariant(static_cast<qlonglong>(r.sortNumber)) : QVariant(text(r.sortText));
            mRows.push_back(std::move(row));
        }
    }

    // Passes the full chunk to the worker, starting it on the first.
    void hand() {
        Chunk full;
        std::swap(full, mChunk);
        mChunk.rows.reserve(kChunkRows);
        mChunk.bytes.reserve(full.bytes.size());
        {
            std::lock_guard<std::mutex> guard(mLock);
            mQueue.push_back(std::move(full));
        }
        mWake.notify_one();
        if (!mWorker.joinable()) mWorker = std::thread([this] { work(); });
    }

    void work() {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock<std::mutex> guard(mLock);
                mWake.wait(guard, [&] { return !mQueue.empty() || mDone; });
                if (mQueue.empty()) return; // done and drained
                chunk = std::move(mQueue.front());
                mQueue.pop_front();
            }
            convert(chunk);
        }
    }

    // Lets the worker drain what it was given and end.
    void stop() {
        if (!mWorker.joinable()) return;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mDone = true;
        }
        mWake.notify_one();
        mWorker.join();
    }

    const bool mNumeric;
    const bool mUseWorker;
    Chunk mChunk;
    std::vector<VXExploreResultRow> mRows; // the worker's alone while it runs
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<Chunk> mQueue;
    bool mDone = false;
    std::thread mWorker;
};

} // namespace

QStringList VXExploreService::apertureOptions() {
    return {"f/1.2", "f/1.4", "f/1.8", "f/2.0", "f/2.8", "f/4.0", "f/5.6", "f/8.0", "f/11", "f/16", "f/22"};
}

QStringList VXExploreService::isoOptions() {
    return {"ISO 50",   "ISO 100",  "ISO 200",   "ISO 400",   "ISO 800",  "ISO 1600",
            "ISO 3200", "ISO 6400", "ISO 12800", "ISO 25600", "ISO 51200"};
}

QStringList VXExploreService::shutterSpeedOptions() {
    return {"1/8000 s", "1/4000 s", "1/2000 s", "1/1000 s", "1/500 s", "1/250 s", "1/125 s", "1/60 s",
            "1/30 s",   "1/15 s",   "1/8 s",    "1/4 s",    "1/2 s",   "1 s",     "2 s",     "4 s"};
}

VXExploreServiceSession* VXExploreService::makeSession() {
    return new VXExploreServiceSession();
}

VXResult VXExploreService::compileSearch(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                         QString* sql, QVariantList* values) {
    if (!node || !sql || !values) return VX_LOG_EVENT(kVXErrNullObject);
    Compiler c(this);
    c.compile(node, sort);
    if (c.error) return c.error;
    *sql = c.statement(sort, false, values);
    return kVXNoErr;
}

VXResult VXExploreService::searchAdvancedSync(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                              VXExploreResultView** view, VXProgress* progress,
                                              VXExploreServiceSession* session) {
    (void)session;
    if (!view) return VX_LOG_EVENT(kVXErrNullObject);
    *view = nullptr;
    if (!node) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<VXExploreResultRow> rows;
    if (VXResult err = searchRows(node, sort, progress, &rows)) return err;
    auto* out = new VXExploreResultView();
    out->setRows(std::move(rows), sort);
    *view = out;
    return kVXNoErr;
}

VXResult VXExploreService::searchRows(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                      VXProgress* progress, std::vector<VXExploreResultRow>* rows) {
    Compiler c(this);
    c.compile(node, sort);
    if (c.error) return c.error;
    QVariantList values;
    const QByteArray sql = c.statement(sort, false, &values).toUtf8();
    const bool numeric = sort.sortType() == VXExploreSortParams::kSortRating ||
                         sort.sortType() == VXExploreSortParams::kSortFileSize ||
                         sort.sortType() == VXExploreSortParams::kSortCustom;
    RowConverter converter(numeric, node->threadCount() > 1);
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        // Room for every item at once: growing a vector of 100,000 rows
        // step by step moves and faults in memory several times over, and
        // pages of the reserve that are never written cost nothing.
        VXSQLiteStatement top = db->prepare("SELECT max(id) FROM items");
        if (top.next()) converter.reserve(static_cast<size_t>(std::max<qint64>(0, top.int64(0))) + 1);
        VXSQLiteStatement s = db->prepare(sql.constData());
        if (!s.isValid()) return VX_LOG_EVENT(kVXErrInternal);
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values[i]);
        int n = 0;
        while (s.next()) {
            if ((++n & 1023) == 0)
                if (VXResult err = VXProgressCheck(progress)) return err; // the converter stops itself
            converter.add(s);
        }
        if (s.error()) return s.error();
    }
    converter.finish(rows);
    if (VXResult err = VXProgressCheck(progress)) return err;
    // SQLite ordered by the column and the names ignoring case; people
    // count digits as numbers, so the view's order is the authority. Most
    // names compare alike both ways, so the pass is mostly a check.
    auto less = [&](const VXExploreResultRow& a, const VXExploreResultRow& b) {
        return VXExploreResultView::rowLess(a, b, sort);
    };
    const bool ownOrder = sort.sortType() == VXExploreSortParams::kSortCustom && node->album().isValid();
    if (!ownOrder && !std::is_sorted(rows->begin(), rows->end(), less))
        std::stable_sort(rows->begin(), rows->end(), less);
    if (rows->capacity() > 2 * rows->size() + 1024) rows->shrink_to_fit();
    return kVXNoErr;
}

VXResult VXExploreService::searchAdvancedSync(const VXExploreSearchParams& params,
                                              QList<VXExploreKey>* keys) {
    if (!keys) return VX_LOG_EVENT(kVXErrNullObject);
    keys->clear();
    if (params.itemTypes.isEmpty()) return kVXNoErr;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setLeftParams(params);
    std::vector<VXExploreResultRow> rows;
    if (VXResult err = searchRows(node.get(), VXExploreSortParams(), nullptr, &rows)) return err;
    keys->reserve(static_cast<int>(rows.size()));
    for (VXExploreResultRow& r : rows)
        keys->append(std::move(r.key));
    return kVXNoErr;
}

VXResult VXExploreService::readSortValues(const VXExploreSortParams& sort,
                                          std::vector<VXExploreResultRow>* rows) {
    if (!rows) return VX_LOG_EVENT(kVXErrNullObject);
    // An album's own order and the name order need no values.
    if (rows->empty() || sort.sortType() == VXExploreSortParams::kSortCustom ||
        sort.sortType() == VXExploreSortParams::kSortFileName)
        return kVXNoErr;
    Compiler c(this);
    c.sort(sort);
    QJsonArray guids;
    for (const VXExploreResultRow& r : *rows)
        guids.append(r.key.value());
    const QByteArray sql = "SELECT i.guid, " + c.sortExpr.toUtf8() +
                           " FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid "
                           "WHERE i.guid IN (SELECT value FROM json_each(?))";
    const bool numeric = sort.sortType() == VXExploreSortParams::kSortRating ||
                         sort.sortType() == VXExploreSortParams::kSortFileSize;
    QHash<QString, QVariant> values;
    values.reserve(static_cast<int>(rows->size()));
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare(sql.constData());
        if (!s.isValid()) return VX_LOG_EVENT(kVXErrInternal);
        s.bind(1, QString::fromUtf8(QJsonDocument(guids).toJson(QJsonDocument::Compact)));
        while (s.next())
            values.insert(s.text(0), s.isNull(1) ? QVariant()
                                     : numeric   ? QVariant(static_cast<qlonglong>(s.int64(1)))
                                                 : QVariant(s.text(1)));
        if (s.error()) return s.error();
    }
    for (VXExploreResultRow& r : *rows) {
        auto it = values.constFind(r.key.value());
        if (it != values.constEnd()) r.sortValue = it.value();
    }
    return kVXNoErr;
}

VXResult VXExploreService::matchesSearchNode(VXExploreSearchNode* node, const VXExploreKey& key,
                                             bool* matches) {
    if (!matches) return VX_LOG_EVENT(kVXErrNullObject);
    *matches = false;
    if (!node) return VX_LOG_EVENT(kVXErrNullObject);
    QString guid;
    if (VXResult err = guidForKey(key, &guid)) return err;
    Compiler c(this);
    const VXExploreSortParams sort;
    c.compile(node, sort);
    if (c.error) return c.error;
    QVariantList values;
    const QByteArray sql = c.statement(sort, true, &values).toUtf8();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare(sql.constData());
    if (!s.isValid()) return VX_LOG_EVENT(kVXErrInternal);
    int i = 0;
    for (; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    s.bind(i + 1, guid);
    *matches = s.next();
    return s.error();
}

// ---------------------------------------------------------------- smart albums

VXResult VXExploreService::createSmartAlbum(const QString& name, const VXExploreKey& parent,
                                            VXExploreSearchNode* node, VXExploreKey* album) {
    if (album) *album = VXExploreKey();
    if (name.trimmed().isEmpty() || !node) return VX_LOG_EVENT(kVXErrBadArgument);
    QString parentGuid;
    if (parent.isValid()) {
        VXExploreBaseItem* p = nullptr;
        if (VXResult err = readCopy(parent, 0, &p)) return err;
        const bool ok =
            p && (p->type() == kVXExploreItemStaticAlbum || p->type() == kVXExploreItemSmartAlbum);
        if (p) {
            parentGuid = p->guid();
            p->Release();
        }
        if (!ok) return VX_LOG_EVENT(kVXErrNotFound);
    }
    auto* a = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    a->setName(name);
    a->setParentGuid(parentGuid);
    a->setSearchNode(node);
    const VXResult err = update(a, kVXExploreWriteAll, QStringLiteral("createSmartAlbum"));
    if (!err && album) *album = a->key();
    a->Release();
    return err;
}

VXResult VXExploreService::readSmartAlbumCopy(const VXExploreKey& key, VXExploreSmartAlbum** album) {
    if (!album) return VX_LOG_EVENT(kVXErrNullObject);
    *album = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, 0, &item)) return err;
    if (item && item->type() != kVXExploreItemSmartAlbum) {
        item->Release();
        return kVXNoErr;
    }
    *album = static_cast<VXExploreSmartAlbum*>(item);
    return kVXNoErr;
}

VXResult VXExploreService::getSmartAlbumByNameCopy(const QString& name, VXExploreSmartAlbum** album) {
    if (!album) return VX_LOG_EVENT(kVXErrNullObject);
    *album = nullptr;
    if (name.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    QString guid;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare(
            "SELECT guid FROM items WHERE type = 5 AND deleted = 0 AND name = ? ORDER BY id LIMIT 1");
        s.bind(1, name);
        if (!s.next()) return s.error();
        guid = s.text(0);
    }
    return readSmartAlbumCopy(keyOfRow(guid, kVXExploreItemSmartAlbum), album);
}

VXResult VXExploreService::setSmartAlbumSearchNode(const VXExploreKey& key, VXExploreSearchNode* node) {
    if (!node) return VX_LOG_EVENT(kVXErrNullObject);
    VXExploreSmartAlbum* album = nullptr;
    if (VXResult err = readSmartAlbumCopy(key, &album)) return err;
    if (!album) return VX_LOG_EVENT(kVXErrNotFound);
    album->setSearchNode(node);
    const VXResult err = update(album, kVXExploreWriteAlbum, QStringLiteral("setSmartAlbumSearchNode"));
    album->Release();
    return err;
}

VXResult VXExploreService::setSmartAlbumSearchData(const VXExploreKey& key, const QByteArray& data) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (VXResult err = node.get()->loadJson(data)) return err;
    return setSmartAlbumSearchNode(key, node.get());
}
