// A readable text dump of the catalog, for support and the debug menu.

#include <QSaveFile>
#include <QTextStream>

#include "VXExploreFields.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {

// One value on one line of the dump: line breaks and tabs shown escaped so
// a name cannot forge a line.
QString field(const QString& text) {
    QString out = text;
    // The backslash goes first, or it would double the ones the later steps add. A name with a
    // real tab comes out as a\tb and one with a typed backslash and t as a\\tb, so the two stay
    // apart.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return out;
}

} // namespace

// Writes the header, the counts per type, one line per item and one per album with members.
// QSaveFile keeps the text in a temporary file until commit(), so an early return leaves an
// earlier dump at that path as it was.
VXResult VXExploreService::dumpDatabase(const VXQtPath& file) {
    if (file.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QSaveFile out(file.toString());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrFileWrite,
                        "The catalog dump %s cannot be written.", qPrintable(file.toString()));
        return kVXErrFileWrite;
    }
    QTextStream text(&out);
    // Set before anything is written, so that names outside the local encoding survive.
    text.setCodec("UTF-8");
    {
        // One lock spans all the queries, so the counts, items and albums describe the same state;
        // it is released before the file is committed.
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        text << "Catalog " << field(getDatabaseGuid()) << "\n";
        text << "file\t" << field(db->path()) << "\n";
        text << "schema\t" << db->userVersion() << "\n";
        {
            VXSQLiteStatement s = db->prepare("SELECT type, COUNT(*) FROM items GROUP BY type ORDER BY type");
            while (s.next())
                text << "count\ttype=" << s.int32(0) << "\t" << s.int32(1) << "\n";
            // next() ends the loop on a failure as well as after the last row, so error() tells a
            // full list from a cut one.
            if (s.error()) return s.error();
        }
        text << "\n[items]\n";
        // The reads below go by column position, 0 for id to 25 for original_guid; a column added
        // in the middle shifts those after it. Rows marked deleted are listed too, with their
        // flag.
        VXSQLiteStatement s = db->prepare(
            "SELECT id, type, guid, coalesce(parent_guid, ''), deleted, name, coalesce(path, ''), "
            "processing_state, photo_kind, raw_tier, layer_count, sidecar_conflict, nimbrel, nimbrel_state, "
            "nimbrel_policy, coalesce(nimbrel_client, ''), nimbrel_root, catalog_root, watched_root, "
            "catalog_count, watch_count, preview_policy, coalesce(preview_photo_guid, ''), favorite, "
            "nde_settings, coalesce(original_guid, '') FROM items ORDER BY id");
        while (s.next()) {
            const int32_t type = s.int32(1);
            text << s.int64(0) << "\ttype=" << type << "\tguid=" << field(s.text(2))
                 << "\tparent=" << field(s.text(3)) << "\tdeleted=" << s.int32(4)
                 << "\tname=" << field(s.text(5)) << "\tpath=" << field(s.text(6));
            if (type == kVXExploreItemFolder) {
                text << "\tcatalog_root=" << s.int32(17) << "\twatched_root=" << s.int32(18)
                     << "\tcatalog_count=" << s.int32(19) << "\twatch_count=" << s.int32(20)
                     << "\tpreview_policy=" << s.int32(21) << "\tpreview_photo=" << field(s.text(22))
                     << "\tfavorite=" << s.int32(23);
            } else if (type == kVXExploreItemPhoto || type == kVXExploreItemVideo ||
                       type == kVXExploreItemVersion) {
                text << "\tstate=" << s.int32(7) << "\tkind=" << s.int32(8) << "\traw_tier=" << s.int32(9)
                     << "\tlayers=" << s.int32(10) << "\tsidecar_conflict=" << s.int32(11)
                     << "\tsettings=" << s.int32(24);
                if (type == kVXExploreItemVersion) text << "\toriginal=" << field(s.text(25));
            }
            // Columns 12 to 16 in the order of the SELECT: nimbrel, its state, policy, client and
            // root.
            text << "\tcloud=" << s.int32(12) << "," << s.int32(13) << "," << s.int32(14) << ","
                 << field(s.text(15)) << "," << s.int32(16) << "\n";
        }
        if (s.error()) return s.error();
        text << "\n[albums]\n";
        // The inner query sorts by position before group_concat joins the members, so that the
        // line shows the album's order; an album without members has no line.
        VXSQLiteStatement a = db->prepare("SELECT album_guid, group_concat(item_guid, ',') FROM "
                                          "(SELECT album_guid, item_guid FROM album_items ORDER BY "
                                          "album_guid, position) GROUP BY album_guid "
                                          "ORDER BY album_guid");
        while (a.next())
            text << field(a.text(0)) << "\t" << field(a.text(1)) << "\n";
        if (a.error()) return a.error();
    }
    text.flush();
    // commit() runs only when the stream reports no error, so a failed write does not replace an
    // earlier dump.
    if (text.status() != QTextStream::Ok || !out.commit()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrFileWrite,
                        "The catalog dump %s cannot be written.", qPrintable(file.toString()));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}
