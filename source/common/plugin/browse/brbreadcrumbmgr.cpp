/*
 * Builds the trail from the bottom up: starting at the key shown, it reads the item, prepends its
 * crumb and goes on to the parent until a root, the extras folder or the depth limit is met. The
 * bar itself stores the trail, so appending reads the bar's list, extends it and sets it again.
 * Besides the bar, the object keeps the current key and a counted reference on the catalog.
 */
#include "brbreadcrumbmgr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"

namespace {

QString crumbText(VXExploreBaseItem* item) {
    // The alternate name comes before the plain name, and the path is the last resort. A path such
    // as "/" has no last component, so the whole path is shown for it.
    if (!item->alternateName().isEmpty()) return item->alternateName();
    if (!item->name().isEmpty()) return item->name();
    const QString path = item->path().toString();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

BRBreadcrumbMgr::BRBreadcrumbMgr(QObject* parent, TessolBrowseOptionsBar* bar, VXExploreService* catalog)
    : QObject(parent), mBar(bar), mCatalog(catalog ? catalog : VXExploreService::sharedInstance()) {
    if (mCatalog) mCatalog->AddRef();
}

BRBreadcrumbMgr::~BRBreadcrumbMgr() {
    if (mCatalog) mCatalog->Release();
}

QString BRBreadcrumbMgr::extrasRootText() {
    return QCoreApplication::translate("BRBreadcrumbMgr", "Extras");
}

void BRBreadcrumbMgr::setSingleBreadcrumb(const QString& text) {
    mCurrentKey = VXExploreKey();
    if (mBar) mBar->setBreadcrumbs({{text, VXExploreKey()}});
}

void BRBreadcrumbMgr::clearBreadcrumbs() {
    mCurrentKey = VXExploreKey();
    if (mBar) mBar->setBreadcrumbs({});
}

void BRBreadcrumbMgr::addBreadcrumb(const QString& text, const VXExploreKey& key) {
    if (!mBar) return;
    QList<TessolBrowseOptionsBar::Breadcrumb> crumbs = mBar->breadcrumbs();
    // At the limit the crumb is dropped and mCurrentKey keeps naming the last crumb that was
    // added.
    if (crumbs.size() >= kMaxDepth) return;
    crumbs.append({text, key});
    mBar->setBreadcrumbs(crumbs);
    mCurrentKey = key;
}

void BRBreadcrumbMgr::appendSourceBreadcrumb(const VXExploreKey& photo) {
    if (!mCatalog || !photo.isValid()) return;
    VXExploreBaseItem* item = nullptr;
    const VXResult err = mCatalog->readCopy(photo, kVXExploreReadWithoutChildren, &item);
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    if (!item) return;
    addBreadcrumb(crumbText(item), item->key());
    item->Release();
}

VXResult BRBreadcrumbMgr::updateBreadcrumbs(int32_t sourceType, const VXExploreKey& key) {
    mCurrentKey = key;
    QList<TessolBrowseOptionsBar::Breadcrumb> crumbs;
    VXResult result = kVXNoErr;
    if (!key.isValid()) {
        if (mBar) mBar->setBreadcrumbs(crumbs);
        return kVXNoErr;
    }
    if (!mCatalog) {
        if (mBar) mBar->setBreadcrumbs(crumbs);
        return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    }
    VXExploreKey at = key;
    bool reachedExtras = false;
    for (int32_t depth = 0; at.isValid() && depth < kMaxDepth; ++depth) {
        VXExploreBaseItem* item = nullptr;
        VXResult err = mCatalog->readCopy(at, 0, &item);
        if (err || !item) {
            if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            // A failure counts as the result while the trail is still empty. If the folder itself
            // was read and its parent was not, the shorter trail is shown and the call succeeds.
            if (crumbs.isEmpty()) result = err ? err : kVXErrNotFound;
            break;
        }
        crumbs.prepend({crumbText(item), item->key()});
        // An extras folder is the top of an extras trail: what lies above
        // it on disk is not the user's business here.
        const bool extrasTop = mExtras && !item->alternateName().isEmpty();
        // The item is a counted copy, so its parent is taken before Release() gives it up.
        const QString parentGuid = item->parentGuid();
        item->Release();
        if (extrasTop) {
            reachedExtras = true;
            break;
        }
        if (sourceType != kSourceFolder || parentGuid.isEmpty()) break;
        at = VXExploreKey();
        if (mCatalog->keyForGuid(parentGuid, &at) != kVXNoErr) break;
    }
    // With folder B inside the extras folder "My Extras", the loop yields "My Extras", B and this
    // puts the root before them. An extras trail that broke off below the extras folder gets no
    // root.
    if (mExtras && (reachedExtras || crumbs.isEmpty())) crumbs.prepend({extrasRootText(), VXExploreKey()});
    if (mBar) mBar->setBreadcrumbs(crumbs);
    return result;
}
