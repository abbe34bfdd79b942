// Searches compiled to SQL, the membership test of one item and smart
// albums with stored search nodes.
//
// A node becomes one WHERE clause with its values in binding order; texts
// from users are only ever values. The list and the membership test share
// the clause, so they cannot disagree.

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VXExploreCatalogScope.h"
#include "VXExploreFields.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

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
        // A DNG is a raw of its own format: it groups with its JPEG too.
        for (int32_t type : {kVXImageFormatCameraRaw, kVXImageFormatDNG})
            for (const std::string& e : VXImageFormatDescGetExtensionsByType(type))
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
    QVariantList sortValues;    // values of sortExpr in the ORDER BY
    bool byName = false;        // sorted by the name alone: no sort column in the ORDER BY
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

    // A text compared ignoring case in every script: LIKE and NOCASE fold
    // ASCII letters alone, so a text with other letters compares folded on
    // both sides (the column through vx_casefold).
    static bool isAscii(const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    }
    static QString subject(const QString& column, const QString& text) {
        return isAscii(text) ? column : "vx_casefold(" + column + ")";
    }
    static QString needle(const QString& text) { return isAscii(text) ? text : text.toCaseFolded(); }

    QString textMatch(const QString& column, const QString& text, int32_t match) {
        const QString esc = VXSQLiteLikeEscaped(needle(text));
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
        const QString expr = subject("coalesce(" + column + ", '')", text) + " LIKE ? ESCAPE '\\'";
        return match == kVXExploreMatchNotContains ? "NOT (" + expr + ")" : expr;
    }

    QString equalsNoCase(const QString& column, const QString& text) {
        values << needle(text);
        return isAscii(text) ? column + " = ? COLLATE NOCASE" : subject(column, text) + " = ?";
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
            terms << "EXISTS (SELECT 1 FROM json_each(m.details, '$.artists') a WHERE " +
                         equalsNoCase("a.value", p.author) + ")";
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
        // The hour of the capture time where the photo is looked at, in the
        // quarters the time-of-day labels name: a time stored in UTC (with
        // its "Z") in local time, one stored without a zone as it stands.
        static const QString hour =
            "CAST(CASE WHEN substr(m.capture_date, -1) = 'Z' THEN strftime('%H', m.capture_date, "
            "'localtime') ELSE strftime('%H', m.capture_date) END AS INTEGER)";
        static const int quarters[][2] = {{6, 11}, {12, 17}, {18, 23}, {0, 5}};
        if (p.timeOfDay >= kVXExploreTimeMorning && p.timeOfDay <= kVXExploreTimeNight) {
            const auto& q = quarters[p.timeOfDay - kVXExploreTimeMorning];
            terms << QString("m.capture_date IS NOT NULL AND %1 BETWEEN %2 AND %3")
                         .arg(hour)
                         .arg(q[0])
                         .arg(q[1]);
        }
        // Each bit asked for must hold: "None" no kind of setting, "Any"
        // some kind, every other bit its own kind.
        for (int32_t bit = kVXExploreSettingsNone; bit <= kVXExploreSettingsText; bit <<= 1) {
            if (!(p.ndeSettings & bit)) continue;
            if (bit == kVXExploreSettingsNone) {
                terms << QString("(i.nde_settings & %1) = 0").arg(kVXExploreSettingsKinds);
            } else if (bit == kVXExploreSettingsAny) {
                terms << QString("(i.nde_settings & %1) <> 0").arg(kVXExploreSettingsKinds);
            } else {
                values << bit;
                terms << "(i.nde_settings & ?) <> 0";
            }
        }
        if (p.publishedToService != kVXExplorePublishedAny) {
            values << p.publishedToService;
            terms << "i.published_service = ?";
        }
        for (const QString& k : p.hierarchicalKeywords) {
            if (k.trimmed().isEmpty()) continue;
            const QString esc = VXSQLiteLikeEscaped(needle(k.trimmed()));
            const QString column = subject("(char(10) || coalesce(m.keywords, '') || char(10))", k);
            // The photo's keyword paths as its file or an edit gave them (a
            // path read from a file need not be in the flat list too).
            const QString path = subject("rtrim(h.value, '|')", k);
            const QString paths =
                "EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(m.details) THEN m.details "
                "ELSE '{}' END, '$.hierarchicalKeywords') h WHERE ";
            const QString nl = QStringLiteral("\n");
            const QString below = esc + VXSQLiteLikeEscaped(kVXExploreKeywordSeparator) + "%";
            // A flat keyword that is a level of one of the photo's paths
            // belongs to that path ("Owl" of "Birds|Owl"), not the keyword
            // "Owl": as the keyword list counts it.
            const QString bar = VXSQLiteLikeEscaped(kVXExploreKeywordSeparator);
            const QString level = "%" + bar + esc + bar + "%";
            const QString notLevel =
                "NOT EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(m.details) THEN m.details "
                "ELSE '{}' END, '$.hierarchicalKeywords') l WHERE " +
                subject("('|' || rtrim(l.value, '|') || '|')", k) + " LIKE ? ESCAPE '\\')";
            switch (p.keywordOperator) {
            case kVXExploreKeywordContains:
                values << "%" + esc + "%"
                       << "%" + esc + "%";
                terms << "(" + column + " LIKE ? ESCAPE '\\' OR " + paths + path + " LIKE ? ESCAPE '\\'))";
                break;
            case kVXExploreKeywordExact:
                values << "%" + nl + esc + nl + "%" << level << esc;
                terms << "((" + column + " LIKE ? ESCAPE '\\' AND " + notLevel + ") OR " + paths + path +
                             " LIKE ? ESCAPE '\\'))";
                break;
            default:
                values << "%" + nl + esc + nl + "%" << level << "%" + nl + below << esc << below;
                terms << "((" + column + " LIKE ? ESCAPE '\\' AND " + notLevel + ") OR " + column +
                             " LIKE ? ESCAPE '\\' OR " + paths + path + " LIKE ? ESCAPE '\\' OR " + path +
                             " LIKE ? ESCAPE '\\'))";
                break;
            }
        }
        if (p.hasRating) {
            values << p.rating;
            terms << QString("coalesce(m.rating, 0) %1 ?").arg(compareOp(p.ratingCompare));
        }
        if (!p.userFlags.isEmpty())
            terms << "coalesce(m.user_flag, 0) IN (" + listOf(p.userFlags, &values) + ")";
        if (!p.labels.isEmpty()) {
            // A null text would bind as NULL, which matches nothing: "no
            // label" is the empty text, however it was made.
            QStringList labels;
            for (const QString& l : p.labels)
                labels << (l.isNull() ? QStringLiteral("") : l);
            terms << "coalesce(m.label, '') IN (" + listOf(labels, &values) + ")";
        }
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
        // A capture time stored without a zone is a wall-clock time: it is
        // compared with the bounds' wall-clock times where it is looked at.
        auto captureBound = [&](const QDateTime& bound, const char* op) {
            if (!bound.isValid()) return;
            values << isoText(bound)
                   << bound.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            terms << QStringLiteral("(CASE WHEN substr(m.capture_date, -1) = 'Z' THEN m.capture_date %1 ? "
                                    "ELSE m.capture_date %1 ? END)")
                         .arg(QLatin1String(op));
        };
        captureBound(p.captureDateStart, ">=");
        captureBound(p.captureDateEnd, "<=");
        range("i.file_modified", p.modifiedDateStart, p.modifiedDateEnd);
        if (p.favoriteOnly) terms << "i.favorite <> 0";
        // The scope switches: each must hold, or with search type 1 any.
        QStringList scopes;
        // In the catalog: inside a folder the user catalogued (a catalog
        // root, by whole path components; a version by its source photo's
        // file). Folders only browsed hold their items too, and those are
        // no part of the catalog's date albums or smart albums.
        // The roots are read through their own index (see
        // VXExploreInsideCatalogSql).
        if (p.catalog) scopes << VXExploreInsideCatalogSql(VXExploreItemPathSql(QStringLiteral("i")));
        if (p.nimbrelState == kVXExploreNimbrelStateSynced) scopes << "i.nimbrel <> 0";
        if (!scopes.isEmpty())
            terms << (p.searchType == 1 ? "(" + scopes.join(") OR (") + ")" : scopes.join(") AND ("));
        return terms.isEmpty() ? QStringLiteral("1") : "(" + terms.join(") AND (") + ")";
    }

    QString chain(const VXExploreSearchNode* node, bool root, int depth) {
        if (depth > 64) {
            error = VX_LOG_EVENT(kVXErrBadArgument);
            return "0";
        }
        QString expr = params(node->getLeftParams(), root);
        if (const VXExploreSearchNode* left = node->leftNode())
            expr = "(" + expr + " AND " + chain(left, false, depth + 1) + ")";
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
            if (path.isEmpty()) {
                // A virtual folder (a top level of the browser) holds the
                // items added to it, each keeping its own parent.
                // The members go as one bound list, however many they are
                // (SQLite bounds the number of values a statement binds).
                QList<VXExploreKey> children;
                if ((error = mService->getChildren(k, &children))) return "0";
                if (children.isEmpty()) {
                    parts << QStringLiteral("0");
                    continue;
                }
                QJsonArray guids;
                for (const VXExploreKey& child : children)
                    guids.append(child.value());
                values << QString::fromUtf8(QJsonDocument(guids).toJson(QJsonDocument::Compact));
                parts << QStringLiteral("i.guid IN (SELECT value FROM json_each(?))");
                continue;
            }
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
        case VXExploreSortParams::kSortCustom: {
            // An album's own order, or the user's order of the parent view
            // (a folder's child order, an album's member order). Children
            // without a position follow those with one.
            QString album = mAlbumGuid;
            QString folder;
            const VXExploreKey parent = p.parentViewKey();
            if (album.isEmpty() && parent.isValid()) {
                QString guid;
                if (mService->guidForKey(parent, &guid) == kVXNoErr) {
                    int32_t type = parent.itemType();
                    if (type == 0) mService->typeFromKey(parent, &type);
                    (type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum ? album : folder) =
                        guid;
                }
            }
            if (!album.isEmpty()) {
                sortValues << album;
                sortExpr = "coalesce((SELECT min(position) FROM album_items WHERE item_guid = i.guid AND "
                           "album_guid = ?), 2147483647)";
            } else if (!folder.isEmpty()) {
                sortValues << folder;
                sortExpr = "coalesce((SELECT position FROM child_order WHERE item_guid = i.guid AND "
                           "parent_guid = ?), 2147483647)";
            } else {
                sortExpr = "NULL";
            }
            break;
        }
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

    // The whole statement; a key's GUID restricts it to one item. Rows
    // come in the view's order: folders first unless mixed with files (a
    // folder by its name alone), the sort column (texts ignoring case),
    // the name in natural order, the id. The rows carry no sort values: a
    // view reads them only when it orders rows itself.
    QString statement(const VXExploreSortParams& p, bool one, QVariantList* all) {
        all->clear();
        *all << partnerValues << values;
        QString sql = "SELECT i.id, i.guid, i.type, " + partnerExpr +
                      " FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid WHERE " + where;
        if (one) return sql + " AND i.guid = ?";
        const QString dir = p.ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        QStringList order;
        if (!p.macStyle()) order << "(i.type = 1) DESC";
        if (!byName) {
            *all << sortValues;
            // Among folders kept apart only names count.
            const QString value =
                p.macStyle() ? sortExpr : "(CASE WHEN i.type = 1 THEN NULL ELSE " + sortExpr + " END)";
            order << value + " COLLATE NOCASE" + dir;
        }
        if (p.sortType() != VXExploreSortParams::kSortCustom)
            order << "i.name COLLATE " + QString::fromLatin1(kVXExploreNaturalCollation) + dir;
        order << "i.id" + dir;
        return sql + " ORDER BY " + order.join(", ");
    }

    // The distinct capture dates of the rows found, in no order.
    QString captureDates(QVariantList* all) const {
        *all = values;
        return "SELECT DISTINCT m.capture_date FROM items i JOIN metadata m ON m.item_guid = i.guid WHERE " +
               where + " AND m.capture_date IS NOT NULL AND m.capture_date <> ''";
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

int naturalCollation(void*, int na, const void* a, int nb, const void* b) {
    return VXExploreNaturalCompareUtf8(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
}

// The searches order names as the result view does, in SQLite itself, so a
// result needs no second pass, and fold case as Qt does (vx_casefold).
// Registering again replaces the same functions; a connection busy with
// another statement keeps the ones it has.
VXResult registerSearchFunctions(VXSQLiteDatabase* db) {
    db->createCollation(kVXExploreNaturalCollation, &naturalCollation);
    db->createCaseFoldFunction();
    return kVXNoErr;
}

// One row of the search statement (id, guid, type, partner) into the
// search's rows: the GUID's bytes go to the one text of the result. Names
// and sort values are not carried: the statement has ordered by them, and
// a view reads them only when it orders rows itself. False for a row no
// catalog writes (a GUID of 64 KiB, a type number beyond any type).
bool rowOfStatement(const VXSQLiteStatement& s, VXExploreSearchRows* out) {
    const int32_t type = s.int32(2);
    const std::string_view guid = s.textView(1);
    if (guid.size() > UINT16_MAX || type < INT16_MIN || type > INT16_MAX ||
        out->guids.size() + guid.size() > UINT32_MAX)
        return false;
    VXExploreSearchRows::Row& row = out->rows.emplace_back();
    row.id = s.int64(0);
    row.itemType = static_cast<int16_t>(type);
    row.guidOffset = static_cast<uint32_t>(out->guids.size());
    row.guidLength = static_cast<uint16_t>(guid.size());
    out->guids.append(guid);
    if (!s.isNull(3))
        out->partners.insert(static_cast<int32_t>(out->rows.size() - 1),
                             keyOfRow(s.text(3), kVXExploreItemPhoto));
    return true;
}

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
    VXExploreSearchRows rows;
    if (VXResult err = searchRows(node, sort, progress, &rows)) return err;
    auto* out = new VXExploreResultView();
    out->setRows(std::move(rows), sort);
    *view = out;
    return kVXNoErr;
}

VXResult VXExploreService::searchRows(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                                      VXProgress* progress, VXExploreSearchRows* rows) {
    *rows = VXExploreSearchRows();
    noteSearchFailure(QString());
    if (VXResult err = injectedFault("searchRows", QString())) return err;
    Compiler c(this);
    c.compile(node, sort);
    if (c.error) return c.error;
    QVariantList values;
    const QByteArray sql = c.statement(sort, false, &values).toUtf8();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    if (VXResult err = registerSearchFunctions(db)) return err;
    // Room for every item at once: growing a vector of 100,000 rows step
    // by step moves and faults in memory several times over, and pages of
    // the reserve that are never written cost nothing.
    VXSQLiteStatement top = db->prepare("SELECT max(id) FROM items");
    if (top.next()) {
        const size_t most = static_cast<size_t>(std::max<qint64>(0, top.int64(0))) + 1;
        rows->rows.reserve(most);
        rows->guids.reserve(most * 36); // the length of the catalog's GUIDs
    }
    VXSQLiteStatement s = db->prepare(sql.constData());
    if (!s.isValid()) {
        noteSearchFailure(s.errorText());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    int n = 0;
    while (s.next()) {
        if ((++n & 1023) == 0)
            if (VXResult err = VXProgressCheck(progress)) return err;
        if (!rowOfStatement(s, rows)) return VX_LOG_EVENT(kVXErrDatabaseCorrupt);
    }
    if (s.error()) {
        noteSearchFailure(s.errorText());
        return s.error();
    }
    if (VXResult err = VXProgressCheck(progress)) return err;
    appendVirtualChildren(node, rows);
    if (rows->rows.capacity() > 2 * rows->rows.size() + 1024) rows->rows.shrink_to_fit();
    if (rows->guids.capacity() > 2 * rows->guids.size() + 65536) rows->guids.shrink_to_fit();
    return kVXNoErr;
}

VXResult VXExploreService::searchCaptureDates(VXExploreSearchNode* node,
                                              const std::function<bool(const QDateTime&)>& visit,
                                              VXProgress* progress) {
    if (!node || !visit) return VX_LOG_EVENT(kVXErrNullObject);
    Compiler c(this);
    c.compile(node, VXExploreSortParams());
    if (c.error) return c.error;
    QVariantList values;
    const QByteArray sql = c.captureDates(&values).toUtf8();
    // Read under the lock, visited outside it: the dates are few beside the
    // photos (one per distinct capture time).
    std::vector<QDateTime> dates;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        if (VXResult err = registerSearchFunctions(db)) return err;
        VXSQLiteStatement s = db->prepare(sql.constData());
        if (!s.isValid()) return VX_LOG_EVENT(kVXErrInternal);
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values[i]);
        int n = 0;
        while (s.next()) {
            if ((++n & 1023) == 0)
                if (VXResult err = VXProgressCheck(progress)) return err;
            const QDateTime taken = VXExploreDateOfText(s.textView(0));
            if (taken.isValid()) dates.push_back(taken);
        }
        if (VXResult err = s.error()) return err;
    }
    if (VXResult err = VXProgressCheck(progress)) return err;
    for (const QDateTime& taken : dates)
        if (!visit(taken)) break;
    return kVXNoErr;
}

void VXExploreService::appendVirtualChildren(VXExploreSearchNode* node, VXExploreSearchRows* rows) {
    // Virtual folders listed by a virtual folder (the cloud-sync service's
    // computers under its top level) are no rows of the database: they
    // follow the rows when the search asks for its parents' children alone
    // and for folders among them.
    if (!node || !node->isUserCriteriaEmpty() || node->album().isValid()) return;
    const QList<int32_t> types = node->leftParams().types();
    if (!types.isEmpty() && !types.contains(kVXExploreItemFolder)) return;
    for (const VXExploreKey& parent : node->parents()) {
        VXExploreFolder* folder = virtualFolderCopy(parent.value());
        if (!folder) continue;
        const QList<VXExploreKey> children = folder->getChildren();
        folder->Release();
        for (const VXExploreKey& child : children) {
            VXExploreFolder* inner = virtualFolderCopy(child.value());
            if (!inner) continue;
            inner->Release();
            const QByteArray guid = child.value().toUtf8();
            if (guid.size() > UINT16_MAX || rows->guids.size() + size_t(guid.size()) > UINT32_MAX) continue;
            VXExploreSearchRows::Row& row = rows->rows.emplace_back();
            row.itemType = kVXExploreItemFolder;
            row.guidOffset = static_cast<uint32_t>(rows->guids.size());
            row.guidLength = static_cast<uint16_t>(guid.size());
            rows->guids.append(guid.constData(), size_t(guid.size()));
        }
    }
}

VXResult VXExploreService::searchAdvancedSync(const VXExploreSearchParams& params,
                                              QList<VXExploreKey>* keys) {
    if (!keys) return VX_LOG_EVENT(kVXErrNullObject);
    keys->clear();
    if (params.itemTypes.isEmpty()) return kVXNoErr;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setLeftParams(params);
    VXExploreSearchRows rows;
    if (VXResult err = searchRows(node.get(), VXExploreSortParams(), nullptr, &rows)) return err;
    keys->reserve(static_cast<int>(rows.rows.size()));
    for (size_t i = 0; i < rows.rows.size(); ++i)
        keys->append(rows.keyAt(i));
    return kVXNoErr;
}

VXResult VXExploreService::readRowValues(std::vector<VXExploreResultRow>* rows,
                                         const VXExploreSortParams* sort, bool names) {
    if (!rows) return VX_LOG_EVENT(kVXErrNullObject);
    // The name order needs no values, nor a custom order without a parent
    // view to take positions from.
    if (sort && ((sort->sortType() == VXExploreSortParams::kSortCustom && !sort->parentViewKey().isValid()) ||
                 sort->sortType() == VXExploreSortParams::kSortFileName))
        sort = nullptr;
    if (rows->empty() || (!sort && !names)) return kVXNoErr;
    Compiler c(this);
    if (sort) c.sort(*sort);
    QJsonArray guids;
    for (const VXExploreResultRow& r : *rows)
        guids.append(r.key.value());
    const QByteArray sql = "SELECT i.guid, i.name, " + (sort ? c.sortExpr.toUtf8() : QByteArray("NULL")) +
                           " FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid "
                           "WHERE i.guid IN (SELECT value FROM json_each(?))";
    const bool numeric = sort && (sort->sortType() == VXExploreSortParams::kSortRating ||
                                  sort->sortType() == VXExploreSortParams::kSortCustom ||
                                  sort->sortType() == VXExploreSortParams::kSortFileSize);
    QHash<QString, QPair<QString, QVariant>> found;
    found.reserve(static_cast<int>(rows->size()));
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare(sql.constData());
        if (!s.isValid()) return VX_LOG_EVENT(kVXErrInternal);
        int next = 1;
        if (sort)
            for (const QVariant& v : c.sortValues)
                s.bind(next++, v);
        s.bind(next, QString::fromUtf8(QJsonDocument(guids).toJson(QJsonDocument::Compact)));
        while (s.next())
            found.insert(s.text(0), {s.text(1), s.isNull(2) ? QVariant()
                                                : numeric   ? QVariant(static_cast<qlonglong>(s.int64(2)))
                                                            : QVariant(s.text(2))});
        if (s.error()) return s.error();
    }
    for (VXExploreResultRow& r : *rows) {
        auto it = found.constFind(r.key.value());
        if (it == found.constEnd()) continue;
        if (names) r.name = it->first;
        if (sort) r.sortValue = it->second;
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
    // A failure says its own words, never those of one before.
    noteSearchFailure(QString());
    if (VXResult err = injectedFault("matchesSearchNode", guid)) return err;
    Compiler c(this);
    const VXExploreSortParams sort;
    c.compile(node, sort);
    if (c.error) return c.error;
    QVariantList values;
    const QByteArray sql = c.statement(sort, true, &values).toUtf8();
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    if (VXResult err = registerSearchFunctions(db)) return err;
    VXSQLiteStatement s = db->prepare(sql.constData());
    if (!s.isValid()) {
        noteSearchFailure(s.errorText());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    int i = 0;
    for (; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    s.bind(i + 1, guid);
    *matches = s.next();
    if (s.error()) noteSearchFailure(s.errorText());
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

VXResult VXExploreService::saveSmartAlbum(VXExploreSmartAlbum* album) {
    if (!album) return VX_LOG_EVENT(kVXErrNullObject);
    if (album->name().trimmed().isEmpty() || album->guid().isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (album->isVirtual()) return storeVirtualSmartAlbum(album);
    VXExploreSmartAlbum* stored = nullptr;
    if (VXResult err = readSmartAlbumCopy(album->key(), &stored)) return err;
    if (!stored) {
        // Not in the catalog (new, or deleted): written whole under its GUID.
        auto* fresh = static_cast<VXExploreSmartAlbum*>(
            VXExploreBaseItem::create(kVXExploreItemSmartAlbum, album->guid()));
        fresh->setName(album->name());
        fresh->setParentGuid(album->parentGuid());
        fresh->setQuery(album->query());
        fresh->setPublished(album->published());
        const VXResult err = update(fresh, kVXExploreWriteAll, QStringLiteral("saveSmartAlbum"));
        fresh->Release();
        return err;
    }
    stored->setName(album->name());
    stored->setParentGuid(album->parentGuid());
    stored->setQuery(album->query());
    const VXResult err = stored->isChanged()
                             ? update(stored, stored->changedMask(), QStringLiteral("saveSmartAlbum"))
                             : kVXNoErr;
    stored->Release();
    return err;
}

VXResult VXExploreService::deleteSmartAlbum(const VXExploreKey& key) {
    int32_t type = 0;
    if (VXResult err = typeFromKey(key, &type)) return err;
    if (type != kVXExploreItemSmartAlbum) return VX_LOG_EVENT(kVXErrBadArgument);
    VXExploreSmartAlbum* stored = nullptr;
    if (VXResult err = readSmartAlbumCopy(key, &stored)) return err;
    if (!stored) return kVXErrNotFound;
    stored->Release();
    return removeItem(key, QStringLiteral("deleteSmartAlbum"));
}

VXResult VXExploreService::getSmartAlbumsCopy(QList<VXExploreSmartAlbum*>* albums) {
    if (!albums) return VX_LOG_EVENT(kVXErrNullObject);
    albums->clear();
    QStringList guids;
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        if (VXResult err = registerSearchFunctions(db)) return err;
        const QByteArray sql =
            "SELECT guid FROM items WHERE type = 5 AND deleted = 0 ORDER BY name COLLATE " +
            QByteArray(kVXExploreNaturalCollation) + ", id";
        VXSQLiteStatement s = db->prepare(sql.constData());
        while (s.next())
            guids << s.text(0);
        if (s.error()) return s.error();
    }
    for (const QString& guid : guids) {
        VXExploreSmartAlbum* album = nullptr;
        if (VXResult err = readSmartAlbumCopy(keyOfRow(guid, kVXExploreItemSmartAlbum), &album)) {
            for (VXExploreSmartAlbum* a : *albums)
                a->Release();
            albums->clear();
            return err;
        }
        if (album) albums->append(album);
    }
    return kVXNoErr;
}
