/*
 * Feeds a filmstrip from the host's open documents. sync() collects their keys into the result
 * view and tells the listening strip to refresh; a pick in the strip comes back through openKey(),
 * which turns the key into a document index for the switcher. Names and paths are looked up in the
 * shared catalog service. The result view therefore changes only in sync(), not when a document
 * opens or closes.
 */
#include "sxdocfilmstripleader.h"

#include <QFileInfo>

#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"

SXDocFilmstripLeader::SXDocFilmstripLeader(KMFHost* host) : mHost(host), mView(new VXExploreResultView()) {}

SXDocFilmstripLeader::~SXDocFilmstripLeader() {
    // Gives back the reference held since construction; it is released, not deleted, because the
    // view is counted.
    mView->Release();
}

QList<VXExploreKey> SXDocFilmstripLeader::keys() const {
    return mView->keys();
}

VXExploreKey SXDocFilmstripLeader::sync() {
    QList<VXExploreKey> keys;
    VXExploreKey target;
    if (mHost) {
        const int count = mHost->documentCount();
        for (int i = 0; i < count; ++i) {
            KMFDoc* doc = mHost->documentAt(i);
            // A document not from the catalog (a new, untitled one) has no
            // key to show.
            if (doc && doc->exploreKey().isValid() && !keys.contains(doc->exploreKey()))
                keys.append(doc->exploreKey());
        }
        if (KMFDoc* doc = mHost->targetDocument()) target = doc->exploreKey();
    }
    // The comparison includes order, so reordered documents refresh the strip too. The view gets
    // the new keys before the refresh, so a strip that reads them during the call sees the current
    // list.
    if (keys != mView->keys()) {
        mView->setSortedResultList(keys);
        if (mFilmstrip) mFilmstrip->filmstripRefresh();
    }
    return target;
}

QImage SXDocFilmstripLeader::imageForItem(const VXExploreKey&, const QSize&, TessolBrowserRenderContext*,
                                          bool, bool& valid, int32_t& serial) {
    valid = false;
    serial = 0;
    return {};
}

QString SXDocFilmstripLeader::labelForItem(const VXExploreKey& key, TessolBrowserLabelType) {
    return QFileInfo(getObjectPathByID(key).toString()).fileName();
}

VXQtPath SXDocFilmstripLeader::getObjectPathByID(const VXExploreKey& key) {
    VXQtPath path;
    // Without a catalog service the path stays empty, and so does the label made from it.
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->pathForKey(key, &path);
    return path;
}

VXExploreKey SXDocFilmstripLeader::getObjectIDByPath(const VXQtPath& path) {
    VXExploreKey key;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->keyFromPath(path, &key);
    return key;
}

void SXDocFilmstripLeader::openKey(const VXExploreKey& key) {
    if (!mHost || !mSwitcher || !key.isValid()) return;
    const int count = mHost->documentCount();
    KMFDoc* target = mHost->targetDocument();
    for (int i = 0; i < count; ++i) {
        KMFDoc* doc = mHost->documentAt(i);
        if (doc && doc->exploreKey() == key) {
            // Picking the current target is a no-op, which avoids a needless switch.
            if (doc != target) mSwitcher(i);
            return;
        }
    }
}
