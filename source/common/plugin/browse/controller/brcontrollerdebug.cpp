// The browse controller's developer diagnostics: the debug report of one
// catalog item (a window per call, its GUID links open the linked item),
// the blur-hash test, the RAM-cache purge, cell identifiers and the
// performance label. None of them changes catalog data.
//
// Every text the catalog holds (names, paths, keywords, metadata, GUIDs)
// is escaped before it goes into the report's HTML: a file called
// "<a href=...>" must show as that name, never become a link.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXBlurHash.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolBrowserCache.h"

namespace {

// Double quotes are escaped along with angle brackets and ampersands, so the result can stand
// inside a quoted attribute such as the href in guidLink, not just between tags.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}
QString yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}
// The escaped GUID fills both places marked %1, so "A1" gives a link to guid=A1 that reads A1. The
// "guid=" prefix is a contract with openDebugLink, which ignores a link without it and cuts it off
// before the lookup.
QString guidLink(const QString& guid) {
    const QString g = esc(guid);
    return QStringLiteral("<a href=\"guid=%1\">%1</a>").arg(g);
}
// A cancelled call is treated like success and leaves no log line. The function only logs, so each
// caller still has to test the result itself before it uses what was read.
void logFailure(VXResult r, const char* what) {
    if (r != kVXNoErr && r != kVXErrCancelled)
        VXLogWithParams(kVXLogError, nullptr, r, "BRController: %s", what);
}

// Kind 0 is the plain "Unknown"; a number without a name is kept in the text, so 7 reads "Unknown
// (7)" and a new kind can be told from an unset one.
QString photoKindName(int32_t kind) {
    switch (kind) {
    case 1:
        return QStringLiteral("Non-RAW");
    case 2:
        return QStringLiteral("RAW");
    case 3:
        return QStringLiteral("Smart Photo PSD");
    default:
        return kind == 0 ? QStringLiteral("Unknown") : QStringLiteral("Unknown (%1)").arg(kind);
    }
}
QString rawTierName(int32_t tier) {
    if (tier == 1) return QStringLiteral("Tier 1");
    if (tier == 2) return QStringLiteral("Tier 2");
    return QStringLiteral("Unknown");
}
// debugReport passes only 0, 1 or 2 here, worked out from two flags of the item; the other
// branches serve states that it does not produce.
QString corruptName(int32_t state) {
    switch (state) {
    case 0:
        return QStringLiteral("No");
    case 1:
        return QStringLiteral("Yes");
    case 2:
        return QStringLiteral("Varnel Sidecar Conflict");
    case 3:
        return QStringLiteral("Errors During Processing");
    default:
        return QStringLiteral("Unknown (%1)").arg(state);
    }
}
// The table is indexed by the state itself, so its first two slots are null fillers and must not
// be read. The range test keeps to 2 through 8: state 3 gives kPreviewEntryLoading, while 0, 1 and
// anything above 8 fall through to kPreviewEntryEmpty. A new name needs both a slot and a wider
// range.
QString entryStateName(int32_t state) {
    static const char* names[] = {nullptr,
                                  nullptr,
                                  "kPreviewEntryGood",
                                  "kPreviewEntryLoading",
                                  "kPreviewEntryNoMoreProcessing",
                                  "kPreviewEntryFileNotValid",
                                  "kPreviewEntryOneShot",
                                  "kPreviewEntryCompositeTooSmall",
                                  "kPreviewEntryDeleted"};
    if (state >= 2 && state <= 8) return QString::fromLatin1(names[state]);
    return QStringLiteral("kPreviewEntryEmpty");
}
QString policyName(int32_t policy) {
    switch (policy) {
    case 0:
        return QStringLiteral("kSyncPolicy_None");
    case 1:
        return QStringLiteral("kSyncPolicy_EditableProxy");
    case 2:
        return QStringLiteral("kSyncPolicy_Originals");
    case 3:
        return QStringLiteral("kSyncPolicy_Mobile");
    default:
        return QStringLiteral("unknown value");
    }
}
// The flag is compared as a whole value, not bit by bit: 2 and 4 have names, but 6 reads "Unknown
// (6)".
QString likeName(int32_t flag) {
    if (flag == 2) return QStringLiteral("Dislike");
    if (flag == 4) return QStringLiteral("Like");
    return flag == 0 ? QStringLiteral("Not Set") : QStringLiteral("Unknown (%1)").arg(flag);
}
// The values 1 to 8 follow the EXIF orientation tag, and the number stays in the text so that it
// can be compared with the file's metadata. Both orientation rows of the report use this.
QString orientationName(int32_t o) {
    switch (o) {
    case 0:
        return QStringLiteral("Unknown (0)");
    case 1:
        return QStringLiteral("Normal (1)");
    case 2:
        return QStringLiteral("Flip Horizontal (2)");
    case 3:
        return QStringLiteral("180 (3)");
    case 4:
        return QStringLiteral("Flip Vertical (4)");
    case 5:
        return QStringLiteral("Transpose (5)");
    case 6:
        return QStringLiteral("90 CW (6)");
    case 7:
        return QStringLiteral("Transverse (7)");
    case 8:
        return QStringLiteral("90 CCW (8)");
    default:
        return QStringLiteral("Unknown (%1)").arg(o);
    }
}
// Only 0 and 4 have a plain answer; any other value is shown as a number, so 2 reads "Unknown (2)"
// rather than passing for a yes.
QString syncStateName(int32_t state) {
    if (state == 0) return QStringLiteral("No");
    if (state == 4) return QStringLiteral("Yes");
    return QStringLiteral("Unknown (%1)").arg(state);
}

} // namespace

// The cases are bare numbers, so they have to be kept in step with the catalog's item types by
// hand; a type without a case shows as "Unknown" in the report and in its table of children.
QString BRController::itemTypeName(int32_t type) {
    switch (type) {
    case 1:
        return QStringLiteral("Folder");
    case 2:
        return QStringLiteral("Photo");
    case 3:
        return QStringLiteral("Album");
    case 4:
        return QStringLiteral("File");
    case 5:
        return QStringLiteral("Smart Album");
    case 6:
        return QStringLiteral("Version");
    case 7:
        return QStringLiteral("Video");
    default:
        return QStringLiteral("Unknown");
    }
}

// Builds the report as one HTML string, section by section, from a copy of the item. Without a
// catalog, a valid key or a readable item the answer is an empty string, which showDebugInfo takes
// as "open no window". Once the item is read, a later lookup that fails costs only its own rows:
// it is logged where it is checked and the report goes on.
QString BRController::debugReport(const VXExploreKey& key) {
    if (!mCatalog || !key.isValid()) return QString();
    VXExploreBaseItem* raw = nullptr;
    // The flags stay 0 here, unlike the reads of children and albums further down, which leave the
    // children out: this copy is asked for its children's order later.
    const VXResult readResult = mCatalog->readCopy(key, 0, &raw);
    logFailure(readResult, "showDebugInfo: the item could not be read");
    if (readResult != kVXNoErr || !raw) return QString();
    // The owner releases the copy on every way out of the method. raw and the typed pointers cast
    // from it only borrow it, so none of them may be kept beyond this call.
    VXExploreBaseItemOwner item(raw);
    const int32_t type = raw->type();
    const bool photoOrVersion = type == kVXExploreItemPhoto || type == kVXExploreItemVersion;
    const bool photoLike = photoOrVersion || type == kVXExploreItemVideo;
    // Null for folders, albums and other types. A photo or version is always photoLike too, so the
    // rows guarded by photoOrVersion can use the pointer without testing it.
    auto* photo = photoLike ? static_cast<VXExplorePhoto*>(raw) : nullptr;

    QString r = QStringLiteral("<h1>Debug Data:</h1><br/>");
    r += QStringLiteral("Name: %1<br/>").arg(esc(raw->name()));
    r += QStringLiteral("Type: %1<br/>").arg(itemTypeName(type));
    r += QStringLiteral("Path: %1<br/>").arg(esc(raw->path().toString()));
    r += QStringLiteral("GUID: %1<br/>").arg(esc(raw->guid()));
    // The catalog never locks GUIDs.
    r += QStringLiteral("GUID Locked: %1<br/>").arg(QStringLiteral("No"));
    r += QStringLiteral("Explore Key: %1<br/>").arg(esc(key.show()));
    const bool isVirtual = type == kVXExploreItemFolder && static_cast<VXExploreFolder*>(raw)->isVirtual();
    r += QStringLiteral("Virtual: %1<br/>").arg(yesNo(isVirtual));
    // An item with a path exists when the file system has it now; one without a path has nothing
    // on disk to look for, so the catalog's own record decides.
    r += QStringLiteral("Exists: %1<br/>")
             .arg(yesNo(raw->path().isEmpty() ? raw->isStored() : QFileInfo::exists(raw->path().toString())));
    if (photoOrVersion) {
        r += QStringLiteral("Photo Type: %1<br/>").arg(photoKindName(photo->photoKind()));
        if (photo->photoKind() == 2)
            r += QStringLiteral("RAW Tier: %1<br/>").arg(rawTierName(photo->rawTier()));
    }
    // The parent.
    VXExploreBaseItemOwner parent;
    if (!raw->parentGuid().isEmpty()) {
        VXExploreBaseItem* p = nullptr;
        const VXResult pr = mCatalog->readCopy(raw->parentGuid(), 0, &p);
        logFailure(pr, "showDebugInfo: the parent could not be read");
        VXExploreKey parentKey;
        mCatalog->keyForGuid(raw->parentGuid(), &parentKey);
        if (pr == kVXNoErr && p) {
            // The parent is kept until the method returns, because the "Cataloged" row of a photo
            // is read from it further down.
            parent.reset(p);
            r += QStringLiteral("Parent: %1 %2<br/>").arg(esc(p->key().show()), guidLink(p->guid()));
        } else {
            // The item names a parent that could not be read. The GUID is printed without a link,
            // as a click could not open anything.
            r += QStringLiteral("Parent: %1 Missing!<br/>").arg(esc(raw->parentGuid()));
        }
    }
    if (type == kVXExploreItemVersion) {
        const QString original = static_cast<VXExploreVersion*>(raw)->original();
        r += QStringLiteral("Original GUID: %1 %2<br/>").arg(esc(original), guidLink(original));
    }
    if (type == kVXExploreItemFolder) {
        auto* folder = static_cast<VXExploreFolder*>(raw);
        r += QStringLiteral("Cataloged: %1<br/>").arg(yesNo(folder->catalog()));
        r += QStringLiteral("Cataloged Root: %1<br/>").arg(yesNo(folder->catalog()));
        // The link leads to the photo's GUID but shows its key, which is why guidLink, with one
        // text for both, is not used here.
        if (folder->previewPhoto().isValid()) {
            QString previewGuid;
            mCatalog->guidForKey(folder->previewPhoto(), &previewGuid);
            r += QStringLiteral("Preview Photo:  <a href=\"guid=%1\">%2</a><br/>")
                     .arg(esc(previewGuid), esc(folder->previewPhoto().show()));
        }
    } else if (photoLike && parent && parent.get()->type() == kVXExploreItemFolder) {
        // A photo or video has no flag of its own in this report and shows that of its parent
        // folder. The row is left out when the parent could not be read or is not a folder.
        r += QStringLiteral("Cataloged: %1<br/>")
                 .arg(yesNo(static_cast<VXExploreFolder*>(parent.get())->catalog()));
    }
    if (photoOrVersion) {
        VXNDService* nd = VXNDService::sharedInstance();
        // Stays null when there is no service or no settings were handed over, and the next row
        // then says "No". A wrapper that was handed over belongs to this method and is released
        // once its GUID is printed.
        VXNDSettingsWrapper* settings = nullptr;
        if (nd)
            logFailure(nd->getSettingForPhotoCopy(raw->guid(), &settings, QString(), false),
                       "showDebugInfo: the photo's settings could not be read");
        r += QStringLiteral("Non-Destructive Settings: %1<br/>").arg(yesNo(settings != nullptr));
        if (settings) {
            r += QStringLiteral("Non-Destructive GUID: %1<br/>").arg(esc(settings->guid()));
            settings->Release();
        }
    }
    qint64 size = 0;
    if (!raw->path().isEmpty()) size = QFileInfo(raw->path().toString()).size();
    // Whole kilobytes, rounded down: 1536 bytes show as 1 kb and 500 bytes as 0 kb. A size of
    // exactly 0, which is also what QFileInfo gives for a file that is not there, prints no row.
    if (size != 0) r += QStringLiteral("Size: %1 kb<br/>").arg(size / 1024);
    r += QStringLiteral("<br/>");
    if (!raw->dateCreated().isNull())
        r += QStringLiteral("Creation Date: %1<br/>").arg(raw->dateCreated().toString());
    if (!raw->dateModified().isNull())
        r += QStringLiteral("Mod Date: %1<br/>").arg(raw->dateModified().toString());
    if (!raw->fileModified().isNull())
        r += QStringLiteral("File Mod Date: %1<br/>").arg(raw->fileModified().toString());
    r += QStringLiteral("<br/>");
    r += QStringLiteral("Supported: %1<br/>").arg(yesNo(type != kVXExploreItemUnknown));
    // A corrupt photo outranks a sidecar conflict, so one that has both reads "Yes" and the
    // conflict is not shown. Items other than photos, versions and videos always read "No".
    r += QStringLiteral("Corrupt: %1<br/>")
             .arg(corruptName(photo ? (photo->corrupt() ? 1 : (raw->sidecarConflict() ? 2 : 0)) : 0));
    r += QStringLiteral("Render Attempts: %1<br/>").arg(0);
    if (!raw->blurhash().isEmpty()) r += QStringLiteral("Blurhash: %1<br/>").arg(esc(raw->blurhash()));
    r += QStringLiteral("<br/>");

    // The preview service's entry.
    if (VXPreviewSvc* svc = mPreviewSvc ? mPreviewSvc : VXPreviewSvc::sharedInstance()) {
        // The rows appear only for an item the preview service already has in its cache. The entry
        // is a copy that must be released at the end of this block, after the last row that reads
        // it.
        if (VXPreviewSvcEntry* entry = svc->checkCacheCopy(key)) {
            r += QStringLiteral("PS Cache Priority: %1<br/>").arg(entry->cachePriority());
            r += QStringLiteral("PS Memory: %1 KB<br/>").arg(qulonglong(entry->imageBytes() / 1024));
            r += QStringLiteral("PS Errors: %1<br/>").arg(entry->errorTries());
            r += QStringLiteral("PS State: %1<br/>").arg(entryStateName(entry->getState()));
            VXImageRef thumb = nullptr;
            int32_t serial = 0;
            if (entry->getHighQualityThumbnailCopy(&thumb, &serial) && thumb) {
                // The serial fills %1 first; the second call then fills %2 and %3 together. The
                // NDE text is left blank.
                r += QStringLiteral("PS Thumbnail: YES  sn: %1  Display: %2 NDE: %3 <br/>")
                         .arg(serial)
                         .arg(QStringLiteral("sRGB"), QString());
                VXImageRelease(thumb);
            } else {
                r += QStringLiteral("PS Thumbnail: NO<br/>");
            }
            r += QStringLiteral("<br/>");
            entry->Release();
            r += QStringLiteral("<br/>");
        }
    }

    // Children.
    if (type == kVXExploreItemFolder || type == kVXExploreItemStaticAlbum ||
        type == kVXExploreItemSmartAlbum) {
        QList<VXExploreKey> children;
        logFailure(mCatalog->getChildren(key, &children), "showDebugInfo: the children could not be listed");
        QMap<VXExploreKey, int32_t> order;
        // Holds a position only for children that were given one. The table asks contains() before
        // value(), since value() answers 0 for an absent child and would show it as the first.
        raw->getChildrenOrder(order);
        if (!children.isEmpty()) {
            r += QStringLiteral("<h3>Children:</h3><br/>");
            r += QStringLiteral("%1 children<br/>").arg(children.size());
            QString table = QStringLiteral("<table border=\"1\"><tr><th>Name</th><th>Type</th><th>Display "
                                           "Order</th><th>Key</th><th>Guid</th></tr>");
            for (const VXExploreKey& child : children) {
                VXExploreBaseItem* c = nullptr;
                const VXResult cr = mCatalog->readCopy(child, 64 | kVXExploreReadWithoutChildren, &c);
                logFailure(cr, "showDebugInfo: a child could not be read");
                if (cr == kVXNoErr && c) {
                    // All five texts go in through one arg() call, which replaces the markers in a
                    // single pass. With chained calls a child named "50%2" would have its own %2
                    // filled by the next value.
                    table +=
                        QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td> %5</td></tr>")
                            .arg(esc(c->name()), itemTypeName(c->type()),
                                 order.contains(child) ? QString::number(order.value(child)) : QString(),
                                 esc(child.show()), guidLink(c->guid()));
                    c->Release();
                } else {
                    // A child that is listed but cannot be read still gets a row, with its key in
                    // the last column, so the number of rows agrees with the count printed above
                    // the table.
                    table += QStringLiteral("<tr><td>Missing</td><td></td><td></td><td></td><td>%1</td></tr>")
                                 .arg(esc(child.show()));
                }
            }
            table += QStringLiteral("</table>");
            r += QStringLiteral("<br/>") + table;
        }
    }
    // Albums that hold the item.
    if (photoLike) {
        QList<QPair<VXExploreKey, int32_t>> albums;
        logFailure(mCatalog->albumMembership(key, &albums), "showDebugInfo: the albums could not be read");
        if (!albums.isEmpty()) {
            r += QStringLiteral("<table border=\"1\"><tr><th>Album Name</th><th>Guid</th></tr>");
            for (const auto& album : albums) {
                VXExploreBaseItem* a = nullptr;
                const VXResult ar = mCatalog->readCopy(album.first, kVXExploreReadWithoutChildren, &a);
                logFailure(ar, "showDebugInfo: an album could not be read");
                QString guid, name;
                if (ar == kVXNoErr && a) {
                    guid = a->guid();
                    name = a->name();
                    a->Release();
                } else {
                    // The album itself could not be read, so its GUID is asked for by key; the row
                    // keeps a link even though the name stays blank.
                    mCatalog->guidForKey(album.first, &guid);
                }
                r += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(esc(name), guidLink(guid));
            }
            r += QStringLiteral("</table>");
        }
    }

    // Cloud sync.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    const QString thisClient = nimbrel ? nimbrel->clientGUID() : QString();
    // An item is foreign only when it is a cloud object and carries another client's GUID. A photo
    // that is no cloud object is local whatever the client field holds; an object of client A seen
    // on client B is not.
    const bool local = !(raw->isNimbrelObject() && raw->nimbrelClientGUID() != thisClient);
    r += QStringLiteral("<h3>Nimbrel:</h3>");
    r += QStringLiteral("Nimbrel: %1<br/>").arg(syncStateName(raw->getNimbrel()));
    r += QStringLiteral("Local Photo: %1<br/>").arg(yesNo(local));
    r += QStringLiteral("Nimbrel Root: %1<br/>").arg(yesNo(raw->isNimbrelRoot()));
    r += QStringLiteral("Nimbrel Object: %1<br/>").arg(yesNo(raw->isNimbrelObject()));
    r += QStringLiteral("Nimbrel Client: %1<br/>").arg(esc(raw->nimbrelClientGUID()));
    r += QStringLiteral("Nimbrel RefCount: %1<br/>").arg(0);
    if (!photoLike) r += QStringLiteral("Nimbrel Policy: %1<br/>").arg(policyName(raw->getNimbrelPolicy()));
    r += QStringLiteral("<br/>");
    // The cloud-sync service keeps no remote copies in this build: each query
    // answers 1025 and the records stay empty.
    struct Asset {
        const char* code;
        const char* line;
    };
    const Asset assets[] = {{"kNimbrel_Preview", "Preview (NDE) ID: %1   size: %2 KB<br/>"},
                            {"kNimbrel_OriginalPreview", "Preview (no NDE) ID: %1   size: %2 KB<br/>"},
                            {"kNimbrel_EditableProxy", "Editable Preview ID: %1   size: %2 KB<br/>"},
                            {"kNimbrel_Original", "Original ID: %1   size: %2 KB<br/><br/>"}};
    // Nothing is asked of the service in this loop: each entry prints the fixed error code, then
    // its own line with a blank ID and a size of 0.
    for (const Asset& a : assets) {
        r += QStringLiteral("VXNimbrel::getRemoteDriveIDForGuid(%1) returned %2<br/>")
                 .arg(QLatin1String(a.code))
                 .arg(kVXErrNotSupported);
        r += QString::fromLatin1(a.line).arg(QString()).arg(0);
    }
    r += QStringLiteral("Total storage used: %1 KB<br/><br/>").arg(0);

    // Metadata.
    if (photoLike) {
        if (VXExploreMetadataCopy* copy = raw->metadataCopy()) {
            // A reference into the copy, so the copy may be released only after the last metadata
            // row, keywords included.
            const VXExploreMetadataProperties& m = copy->properties();
            r += QStringLiteral("<h3>Metadata:</h3>");
            // Trimming removes the joining space when one half is missing: an empty make with the
            // model "50mm" gives "50mm", and two empty halves give an empty text.
            const QString lens = (m.lensMake + QLatin1Char(' ') + m.lensModel).trimmed();
            r += QStringLiteral("Lens: %1<br/>").arg(esc(lens));
            r += QStringLiteral("Lens Make: %1<br/>").arg(esc(m.lensMake));
            r += QStringLiteral("Lens Model: %1<br/>").arg(esc(m.lensModel));
            r += QStringLiteral("Aperture: %1<br/>").arg(esc(m.apertureString));
            r += QStringLiteral("Focal Length: %1<br/>").arg(esc(m.focalLengthString));
            r += QStringLiteral("Mod Date: %1<br/>").arg(m.changedDate.toString());
            r += m.captureDate.isNull()
                     ? QStringLiteral("Capture Date: <br/>")
                     : QStringLiteral("Capture Date: %1<br/>").arg(m.captureDate.toString());
            r += QStringLiteral("Rating: %1<br/>").arg(m.rating);
            r += QStringLiteral("Like: %1<br/>").arg(likeName(m.userFlag));
            r += QStringLiteral("Orientation: %1<br/>").arg(orientationName(m.orientation));
            r += QStringLiteral("Camera Orientation: %1<br/>").arg(orientationName(m.cameraOrientation));
            r += QStringLiteral("Dimensions: %1x%2<br/>").arg(m.width).arg(m.height);
            if (!m.keywords.isEmpty()) {
                r += QStringLiteral("<table border=\"1\"><tr><th>Keyword</th></tr>");
                for (const QString& keyword : m.keywords)
                    r += QStringLiteral("<tr><td>") + esc(keyword) + QStringLiteral("</td></tr>");
                r += QStringLiteral("</table>");
            }
            copy->Release();
        }
    }
    return r;
}

// Opens one more window for each call, even for an item already shown. The report is made first,
// so an item that cannot be read leaves no empty window behind and the caller gets null. The item
// is then read a second time, lightly, just for the title; if that fails the title has no name.
QWidget* BRController::showDebugInfo(const VXExploreKey& key) {
    const QString report = debugReport(key);
    if (report.isEmpty()) return nullptr;
    VXExploreBaseItem* item = nullptr;
    QString name;
    if (mCatalog && mCatalog->readCopy(key, kVXExploreReadWithoutChildren, &item) == kVXNoErr && item) {
        name = item->name();
        item->Release();
    }
    // Made without a parent so that it stands as a window of its own.
    auto* frame = new QFrame();
    frame->setObjectName(QStringLiteral("BRDebugInfoWindow"));
    frame->setWindowTitle(tr("Debug Info for %1").arg(name));
    frame->setMinimumSize(400, 600);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* browser = new QTextBrowser(frame);
    browser->setObjectName(QStringLiteral("BRDebugInfoText"));
    // QTextBrowser would otherwise try to load "guid=..." as a document and replace the report.
    // The anchorClicked signal is sent either way, and the handler below relies on it.
    browser->setOpenLinks(false);
    browser->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    browser->setHtml(report);
    layout->addWidget(browser);
    QPointer<BRController> self(this);
    // With the controller as the connection's context, Qt drops the connection when the controller
    // is destroyed, so a window still open by then cannot call into it.
    connect(browser, &QTextBrowser::anchorClicked, this, [self](const QUrl& link) {
        if (self) self->openDebugLink(link);
    });
    frame->show();
    // Appending keeps the newest window last, which clickNewestDebugLink depends on.
    mDebugWindows.append(frame);
    return frame;
}

// Takes "guid=ABC" apart into the GUID "ABC", reads that item for its key and opens a further
// window; the one that was clicked stays. Other links, and GUIDs the catalog cannot read, answer
// null.
QWidget* BRController::openDebugLink(const QUrl& link) {
    const QString text = link.toDisplayString();
    if (!text.startsWith(QLatin1String("guid=")) || !mCatalog) return nullptr;
    const QString guid = text.mid(5);
    VXExploreBaseItem* item = nullptr;
    const VXResult r = mCatalog->readCopy(guid, 0, &item);
    logFailure(r, "showDebugInfo: a linked item could not be read");
    if (r != kVXNoErr || !item) return nullptr;
    // The key is copied out before the item is released; showDebugInfo then reads the item afresh
    // by that key.
    const VXExploreKey key = item->key();
    item->Release();
    return showDebugInfo(key);
}

QString BRController::debugReportForPath(const QString& path) {
    VXExploreKey key;
    if (!mCatalog || mCatalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return QString();
    return debugReport(key);
}

void BRController::onSyncDebugDialog() {
    for (const VXExploreKey& key : targetKeys(true, false))
        showDebugInfo(key);
}

// The photo selected in the grid comes first; without one, the folder or album being shown is
// reported instead. With neither, nothing opens.
void BRController::onShowItemDebugInfo() {
    VXExploreKey key = mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
    if (!key.isValid() && mViewLocation) key = mViewLocation->key();
    if (key.isValid()) showDebugInfo(key);
}

void BRController::showNimbrelDebugInfo() {
    onShowItemDebugInfo();
}

// Hashes the preview of the most selected photo, decodes the hash again to a small picture and
// offers to save that, so the two can be compared by eye. The answer is empty only when no hash
// was made; a failed decoding, a cancelled dialog or a failed save still returns the hash.
QString BRController::createBlurHash() {
    const VXExploreKey key = mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
    if (!key.isValid() || !mCatalog) return QString();
    VXQtPath path;
    if (mCatalog->pathForKey(key, &path) != kVXNoErr || path.isEmpty()) return QString();
    VXDocRef doc = nullptr;
    const VXResult r = VXImageFormatGetPreviews(path.toString().toUtf8().constData(), 1024, kVXPreviewTypeAny,
                                                nullptr, &doc);
    logFailure(r, "createBlurHash: the photo's previews could not be read");
    if (r != kVXNoErr || !doc) return QString();
    // Releases the document on every return below. The preview taken from it is not released here,
    // so it must be used only while this owner lives.
    VXDocOwner owner(doc);
    VXImageRef preview = VXDocGetBestPreview(doc);
    std::string hash;
    QElapsedTimer timer;
    // Started after the previews are read, so the logged time leaves out file access and covers
    // the hashing.
    timer.start();
    // Six by six components, which by the BlurHash format makes a text of 4 + 2 * 36 = 76
    // characters.
    const VXResult hr = VXImageCreateBlurHash(preview, VXDocGetColorProfile(doc), 6, 6, &hash);
    logFailure(hr, "createBlurHash: no hash could be made of the preview");
    if (hr != kVXNoErr) return QString();
    VXLogUTF8(QStringLiteral("createBlurHash() took %1 ms\n").arg(timer.elapsed()).toUtf8().constData());
    VXLogUTF8((std::string("Blurhash: ") + hash + "\n").c_str());
    VXImageRef decoded = nullptr;
    if (VXImageCreateFromBlurHash(hash, 160, 120, 1.0, &decoded) != kVXNoErr)
        return QString::fromStdString(hash);
    VXImageOwner image(decoded);
    const QString chosen = TessolDialogSeam::getSaveFileName(
        nullptr, QString(), QStringLiteral("blurhash.tiff"), QString(), nullptr);
    if (!chosen.isEmpty()) {
        // The image goes beside the chosen name as "blurhash.tiff", a real
        // TIFF written whole through a temporary file.
        const QString target = QFileInfo(chosen).absolutePath() + QStringLiteral("/blurhash.tiff");
        // The same 160 by 120 as the decoded picture; change both together, or the layer will no
        // longer fit its image.
        const VXRect bounds{0, 0, 160, 120};
        VXDocOwner out(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 72, 72));
        VXColorProfileRef srgb = nullptr;
        // The profile is released right after it is set on the document. If it cannot be made, the
        // picture is still written, without a profile set here.
        if (VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb) == kVXNoErr) {
            VXDocSetColorProfile(out.get(), srgb);
            VXColorProfileRelease(srgb);
        }
        // Carries the first failure through the steps: the layer is added only to a document that
        // exists, and the file is saved only once the layer has its image. A failure ends in the
        // log and does not change the method's answer.
        VXResult wr = out ? kVXNoErr : kVXErrNoMemory;
        if (!wr)
            wr = VXLayerSetImage(VXDocAddLayerParams(out.get(), "Blurhash", bounds, 1, 0, 0, -1), decoded);
        if (!wr)
            wr = VXImageFormatSaveDoc(QFile::encodeName(target).constData(), kVXImageFormatTIFF, nullptr,
                                      out.get(), nullptr);
        if (wr)
            VXLogWithParams(kVXLogError, nullptr, wr, "createBlurHash: %s could not be written",
                            target.toUtf8().constData());
    }
    return QString::fromStdString(hash);
}

// The cache is emptied before the grid is told to update, so the update cannot reuse what was just
// dropped. The log line is written even when there was no cache to clear.
void BRController::onClearRamCache() {
    if (mModel && mModel->browserCache()) mModel->browserCache()->clear();
    VXLogUTF8("Deleting the Browse RAM cache.\n");
    if (mGridController) mGridController->updateView();
}

void BRController::setShowCellID(bool show) {
    if (mGridController) mGridController->setShowCellID(show);
}

// A label set here takes the place of the built-in overlay, which setPerformanceText creates only
// while there is none. After a null label, the next text makes a new overlay if there is a grid
// view.
void BRController::setPerformanceLabel(QLabel* label) {
    mPerformanceLabel = label;
}

// The text is stored first, so it is kept even when there is neither a label nor a grid to show
// it.
void BRController::setPerformanceText(const QString& text) {
    mPerformanceText = text;
    // The overlay sits in the grid's top-left corner, over the cells, and
    // lets the mouse through; it is made on the first figures.
    if (!mPerformanceLabel && mGridView) {
        // As a child of the viewport the label lies over the cells and is destroyed with the
        // viewport by Qt.
        auto* label = new QLabel(mGridView->viewport());
        label->setObjectName(QStringLiteral("BRPerformanceOverlay"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setTextFormat(Qt::RichText);
        label->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 160); padding: 4px;"));
        label->move(8, 8);
        label->show();
        mPerformanceLabel = label;
    }
    if (auto* label = qobject_cast<QLabel*>(mPerformanceLabel.data())) {
        label->setText(text);
        // No layout manages the overlay, so it has to be resized to each new text; raising it
        // keeps it above any sibling added since.
        label->adjustSize();
        label->raise();
    }
}

// Answers how many windows the list holds afterwards. A path the catalog does not know, or an item
// without a report, leaves that number unchanged, so a caller can tell by comparing it with the
// one before.
int BRController::showDebugInfoForPath(const QString& path) {
    VXExploreKey key;
    if (mCatalog && mCatalog->keyFromPath(VXQtPath(path), &key) == kVXNoErr) showDebugInfo(key);
    return mDebugWindows.size();
}

// Sends the signal a real click would send, which runs openDebugLink before the emit returns. With
// one window listed and a link to a readable item the answer is therefore 2; a link that opens
// nothing leaves it at 1. If the newest window no longer exists, nothing is clicked and the count
// is returned as it is.
int BRController::clickNewestDebugLink(const QString& link) {
    if (mDebugWindows.isEmpty() || !mDebugWindows.last()) return mDebugWindows.size();
    if (auto* browser = mDebugWindows.last()->findChild<QTextBrowser*>())
        emit browser->anchorClicked(QUrl(link));
    return mDebugWindows.size();
}
