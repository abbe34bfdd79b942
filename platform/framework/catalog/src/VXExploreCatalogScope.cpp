/*
 * Decides by path text, inside SQLite, whether something lies under one of the catalog's root
 * folders, and adds the keywords of items below a folder to the keyword list. Two builders return
 * SQL fragments, one for the root test and one for an item's effective path; the queries splice
 * these in and bind the real values afterwards. The functions that run queries return the
 * statement's error separately from their out-parameter, so a false answer or a short list means
 * something only when the result is kVXNoErr.
 */
#include "VXExploreCatalogScope.h"

#include <QSet>

#include "VXExploreMetadataStore.h"
#include "vx/framework/VXSQLiteDatabase.h"

// The argument is spliced in as SQL text, several times over, so pass an expression such as ?1 or
// a column, never a literal path. It must not refer to an outer alias r, which the subquery takes
// for itself. With root /a, /a/b passes because it sorts between /a/ and /a0.
QString VXExploreInsideCatalogSql(const QString& path) {
    // By whole path components: "/a/b" lies inside "/a" but "/ab" does
    // not ('0' follows '/' in every collation SQLite uses here). The roots
    // are a handful of rows, read through their own (partial) index: the
    // planner otherwise walks every folder of the catalog for every item
    // (type and deleted match two columns of another index), 4 s over
    // 100,000 photos in 200 folders instead of 0.15 s.
    return QStringLiteral("EXISTS (SELECT 1 FROM items r INDEXED BY items_roots WHERE r.type = 1 AND "
                          "r.catalog_root <> 0 AND "
                          "r.deleted = 0 AND r.path IS NOT NULL AND (r.path = '/' OR r.path = %1 OR "
                          "(%1 > r.path || '/' AND %1 < r.path || '0')))")
        .arg(path);
}

// An item without a path of its own takes the path of the item its original_guid names, one step
// only.
QString VXExploreItemPathSql(const QString& alias) {
    return QStringLiteral("coalesce(%1.path, (SELECT o.path FROM items o WHERE o.guid = %1.original_guid))")
        .arg(alias);
}

VXResult VXExplorePathInsideCatalog(VXSQLiteDatabase& db, const QString& path, bool* inside) {
    *inside = false;
    if (path.isEmpty()) return kVXNoErr;
    const QByteArray sql =
        (QStringLiteral("SELECT ") + VXExploreInsideCatalogSql(QStringLiteral("?1"))).toUtf8();
    VXSQLiteStatement s = db.prepare(sql.constData());
    s.bind(1, path);
    *inside = s.next() && s.int32(0) != 0;
    return s.error();
}

VXResult VXExploreItemInsideCatalog(VXSQLiteDatabase& db, const QString& guid, bool* inside) {
    *inside = false;
    const QByteArray sql = (QStringLiteral("SELECT 1 FROM items i WHERE i.guid = ? AND ") +
                            VXExploreInsideCatalogSql(VXExploreItemPathSql(QStringLiteral("i"))))
                               .toUtf8();
    VXSQLiteStatement s = db.prepare(sql.constData());
    s.bind(1, guid);
    *inside = s.next();
    return s.error();
}

VXResult VXExploreJoinKeywordsInside(VXSQLiteDatabase& db, const QString& folderPath, QStringList* joined) {
    joined->clear();
    const QString path = VXExploreItemPathSql(QStringLiteral("i"));
    // The root needs its own branch: for '/', the range would run from // to /0 and miss /a. The
    // folder's own path is outside the range.
    const QByteArray sql = QStringLiteral("SELECT m.keywords, m.details FROM items i JOIN metadata m ON "
                                          "m.item_guid = i.guid WHERE i.deleted = 0 AND i.type IN (2, 6, 7) "
                                          "AND (?1 = '/' OR (%1 > ?1 || '/' AND %1 < ?1 || '0'))")
                               .arg(path)
                               .toUtf8();
    VXSQLiteStatement rows = db.prepare(sql.constData());
    rows.bind(1, folderPath);
    VXSQLiteStatement known = db.prepare("SELECT 1 FROM keyword_list WHERE path = ?");
    VXSQLiteStatement join = db.prepare("INSERT OR IGNORE INTO keyword_list(path) VALUES(?)");
    QSet<QString> seen;
    while (rows.next()) {
        VXExploreMetadata m;
        const QString keywords = rows.text(0);
        // Splitting an empty string would yield one empty keyword, hence the check.
        if (!keywords.isEmpty()) m.keywords = keywords.split(QChar('\n'));
        VXExploreMetadataDetailsFromJson(rows.textView(1), &m);
        if (m.keywords.isEmpty() && m.hierarchicalKeywords.isEmpty()) continue;
        const VXResult err = VXExploreForEachKeywordListEntry(m, [&](const QString& keyword) -> VXResult {
            if (seen.contains(keyword)) return kVXNoErr;
            seen.insert(keyword);
            known.reset();
            known.bind(1, keyword);
            if (known.next()) return kVXNoErr;
            // No row can also mean a failed lookup, which must not lead to an insert.
            if (VXResult e = known.error()) return e;
            join.reset();
            join.bind(1, keyword);
            if (VXResult e = join.exec()) return e;
            joined->append(keyword);
            return kVXNoErr;
        });
        if (err) return err;
    }
    return rows.error();
}
