#pragma once
// What the user catalogued: the items inside a cataloged folder (a catalog
// root, by whole path components; a version by its source photo's file).
// Folders only browsed hold items in the catalog too (their grids, ratings
// and edits need them), but their photos are no part of the catalog's date
// albums, smart albums or master keyword list. Every question of that kind
// asks it here, in one form.

#include <QString>
#include <QStringList>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"

class VXSQLiteDatabase;

// An SQL condition that holds when the path the expression gives is a
// catalog root or lies inside one. The expression is SQL of ours (a column
// or a bound parameter), never outside text.
QString VXExploreInsideCatalogSql(const QString& pathExpression);

// The path expression of an item row aliased `alias`: its own path, or for
// a version its source photo's.
QString VXExploreItemPathSql(const QString& alias);

// Whether a folder's or file's path (clean) is or lies inside a cataloged
// folder.
VXResult VXExplorePathInsideCatalog(VXSQLiteDatabase& db, const QString& path, bool* inside);

// Whether the item with this GUID lies inside a cataloged folder.
VXResult VXExploreItemInsideCatalog(VXSQLiteDatabase& db, const QString& guid, bool* inside);

// What of a photo's keywords joins the master keyword list: its paths, and
// its flat keywords that are no level of one of its paths (condensed).
template <typename Join> VXResult VXExploreForEachKeywordListEntry(const VXExploreMetadata& m, Join join) {
    auto condensed = [&join](const QString& keyword) -> VXResult {
        const QString c = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(keyword);
        return c.isEmpty() ? kVXNoErr : join(c);
    };
    for (const QString& path : m.hierarchicalKeywords)
        if (VXResult err = condensed(path)) return err;
    for (const QString& keyword : m.keywords)
        if (keyword.contains(QChar('|')) ||
            !VXExploreHierarchicalKeywordsModel::keywordInHierarchicalList(keyword, m.hierarchicalKeywords))
            if (VXResult err = condensed(keyword)) return err;
    return kVXNoErr;
}

// A folder just made a catalog root brings the keywords its photos already
// carry (read while it was only browsed) into the master keyword list;
// `joined` gets those the list did not hold, once each.
VXResult VXExploreJoinKeywordsInside(VXSQLiteDatabase& db, const QString& folderPath, QStringList* joined);
