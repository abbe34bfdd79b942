/*
 * Marks an album and the albums below it as published or not, and asks for each to be published or
 * unpublished to match. The first redo() has collect() gather the identifiers, and apply() then
 * walks that list, writing the mark to the catalog before askOwner() passes the request on. undo()
 * walks the same list with the opposite value. The first failure ends the walk and stays in
 * mResult.
 */
#include "brundocmdpublishalbum.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "bralbumcmdsupport.h"
#include "bralbumspane.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

constexpr const char* kPublishAlbumSource = "source/common/plugin/brundocmdpublishalbum";

#define FAIL(code) BRAlbumCmd::logFailure((code), kPublishAlbumSource, __LINE__)

} // namespace

BRUndoCmdPublishAlbum::BRUndoCmdPublishAlbum(QObject* owner, const QString& albumID, bool publish)
    : mOwner(owner), mAlbumID(albumID), mPublish(publish) {
    setText(publish ? QCoreApplication::translate("BRUndoCmdPublishAlbum", "Publish Album")
                    : QCoreApplication::translate("BRUndoCmdPublishAlbum", "Unpublish Album"));
}

VXResult BRUndoCmdPublishAlbum::collect() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    QStringList queue{mAlbumID};
    QStringList list{mAlbumID};
    while (!queue.isEmpty()) {
        const QString id = queue.takeFirst();
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = service->readCopy(id, 0, &item)) return FAIL(err);
        if (!BRAlbumCmd::isAlbum(item)) {
            if (item) item->Release();
            continue;
        }
        QList<VXExploreKey> members;
        {
            VXExploreItemLocker lock(item);
            members = item->getChildren();
        }
        item->Release();
        for (const VXExploreKey& key : members) {
            // The key alone tells the type, so photos are sifted out without a read.
            const int type = key.itemType();
            if (type != kVXExploreItemStaticAlbum && type != kVXExploreItemSmartAlbum) continue;
            // The list doubles as the record of what was seen. If A holds B and S, and B holds S
            // too, the result is A, B, S with S once; a loop of albums ends here as well.
            if (list.contains(key.value())) continue;
            list.append(key.value());
            queue.append(key.value());
        }
    }
    // Set only on success, so after a failed collect() the list is still empty and the next redo()
    // collects again.
    mIdentifiers = list;
    return kVXNoErr;
}

VXResult BRUndoCmdPublishAlbum::askOwner(const QString& id, int type, bool publish) {
    // Smart albums are rows of the smart-albums pane, not of the owner's
    // tree: the cloud-sync service is asked for them itself. The pane logs
    // its own failures.
    if (mOwner && type != kVXExploreItemSmartAlbum) {
        if (auto* pane = qobject_cast<BRAlbumsPane*>(mOwner.data()))
            return pane->setAlbumPublished(id, publish);
        if (mOwner->metaObject()->indexOfMethod("setAlbumPublished(QString,bool)") >= 0) {
            int asked = kVXNoErr;
            // The return value needs a direct call: Qt cannot hand one back from a queued
            // invocation.
            if (!QMetaObject::invokeMethod(mOwner, "setAlbumPublished", Qt::DirectConnection,
                                           Q_RETURN_ARG(int, asked), Q_ARG(QString, id),
                                           Q_ARG(bool, publish)))
                return FAIL(kVXErrNotSupported);
            return FAIL(asked);
        }
    }
    return FAIL(publish ? BRAlbumCmd::nimbrelPublish(id, 1) : BRAlbumCmd::nimbrelUnpublish(id));
}

VXResult BRUndoCmdPublishAlbum::apply(bool publish) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    for (const QString& id : mIdentifiers) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = service->readCopy(id, kVXExploreReadWithoutChildren, &item)) return FAIL(err);
        if (!item) continue;
        const int type = item->type();
        if (BRAlbumCmd::isAlbum(item)) static_cast<VXExploreAlbum*>(item)->setPublished(publish);
        const VXResult err = BRAlbumCmd::writeItem(service, item, QString());
        // Released before the code is tested, so both ways out give the copy up.
        item->Release();
        if (err) return FAIL(err);
        // Returned without FAIL because the failure was already logged further down.
        if (VXResult asked = askOwner(id, type, publish)) return asked;
    }
    return kVXNoErr;
}

void BRUndoCmdPublishAlbum::redo() {
    // The list holds at least the album itself once collected, so empty means not collected yet.
    // Later redos reuse it and touch the same albums.
    if (mIdentifiers.isEmpty() && (mResult = collect())) return;
    mResult = apply(mPublish);
}

void BRUndoCmdPublishAlbum::undo() {
    mResult = apply(!mPublish);
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL
