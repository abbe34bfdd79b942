/*
 * Keeps the top level of the folders tree in step with its sources: cataloged folders, favorites,
 * volumes and cloud services. update() splits the present roots by type and hands each list to a
 * function that compares it with what the sources model or the catalog reports, adds new roots and
 * removes stale ones. Cataloged folders and volumes are matched by path, favorites by guid, cloud
 * services by name. A change report does not refresh anything directly; it queues a delayed
 * rootChanged on the model. Row order rests on one text key, shared by insertPosition and
 * sortChildren. Lookups walk the children, and those that return indexes come back empty without a
 * current model.
 */
#include "brfolderspanemodelhiddenroot.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelroots.h"
#include "brfolderspaneutils.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/os/VXVolumes.h"

namespace {

// A free function has no tr() of its own, so the context is spelled out; translations are found
// under this class name.
QString trHiddenRoot(const char* text) {
    return QCoreApplication::translate("BRFoldersPaneModelHiddenRoot", text);
}

// Empty for null and for nodes that are not local nodes, so callers can compare paths without
// testing the node first.
VXQtPath pathOf(const BRFoldersPaneModelNode* node) {
    const BRFoldersPaneModelLocalNode* l = node ? node->asLocalNode() : nullptr;
    return l ? l->path() : VXQtPath();
}

} // namespace

BRFoldersPaneModelHiddenRoot::BRFoldersPaneModelHiddenRoot()
    : BRFoldersPaneModelLocalNode(nullptr, QString()) {}

BRFoldersPaneModelHiddenRoot::~BRFoldersPaneModelHiddenRoot() = default;

// The sort key is the type number, an underscore and the display name; a header uses its section's
// type and no name. With catalog type 3 the header gives "3_" and a root Photos gives "3_Photos",
// so the header's key is a prefix of its roots' keys and sorts ahead of them. Null gives an empty
// key.
QString BRFoldersPaneModelHiddenRoot::sectionKey(const BRFoldersPaneModelNode* node) {
    if (!node) return QString();
    if (node->type() == kTypeHeader)
        return QStringLiteral("%1_").arg(static_cast<const BRFoldersPaneModelHeader*>(node)->section());
    return QStringLiteral("%1_%2").arg(node->type()).arg(node->displayName());
}

int BRFoldersPaneModelHiddenRoot::insertPosition(const BRFoldersPaneModelNode* child) const {
    if (!child) return mChildren.size();
    const QString key = sectionKey(child);
    // The binary search holds only while mChildren is sorted by the same key. With 3_, 3_Alps and
    // 3_Rome present, 3_Oslo gets row 2, before 3_Rome. A child whose key equals an existing one
    // is placed before it.
    auto it = std::lower_bound(
        mChildren.begin(), mChildren.end(), key, [](const BRFoldersPaneModelNode* entry, const QString& k) {
            return entry && NaturalStringCaseInsensitiveCompareLessThan(sectionKey(entry), k);
        });
    return static_cast<int>(it - mChildren.begin());
}

// Needed when a display name changes, since insertPosition relies on sorted rows. It reorders
// mChildren without telling the views, so the caller has to announce the layout change. Roots with
// equal keys keep their order.
void BRFoldersPaneModelHiddenRoot::sortChildren() {
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     [](const BRFoldersPaneModelNode* a, const BRFoldersPaneModelNode* b) {
                         return a && b &&
                                NaturalStringCaseInsensitiveCompareLessThan(sectionKey(a), sectionKey(b));
                     });
}

// The reported paths are ignored: whatever changed, the model is asked for a root refresh with a
// delay of 1000 ms. The model is the context object of the queued call, so Qt drops the call if
// the model is destroyed before it runs.
void BRFoldersPaneModelHiddenRoot::dataSourceChangedCallback(const QList<VXExploreDSPathResult>&,
                                                             const VXExploreDSClientInfo&) {
    // Any thread: only a timer on the model's thread is started.
    if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel())
        QMetaObject::invokeMethod(
            m, [m] { m->rootChanged(1000); }, Qt::QueuedConnection);
}

void BRFoldersPaneModelHiddenRoot::update() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelHiddenRoot::update()"));
    // Copies of the roots by type, taken before anything changes: the functions below insert into
    // and remove from mChildren, which must not happen while it is being iterated. Headers match
    // no case and are left alone.
    QList<BRFoldersPaneModelNode*> catalogs, volumes, favourites, clouds;
    for (BRFoldersPaneModelNode* c : mChildren) {
        switch (c->type()) {
        case kTypeCatalog:
            catalogs << c;
            break;
        case kTypeVolume:
            volumes << c;
            break;
        case kTypeFavorite:
            favourites << c;
            break;
        case kTypeCloudService:
            clouds << c;
            break;
        default:
            break;
        }
    }
    // Read once, up front, because adopting the first header already makes mChildren non-empty.
    // Later refreshes find it false and so do not add the headers again.
    const bool first = mChildren.isEmpty();
    if (first)
        adoptChild(new BRFoldersPaneModelHeader(this, trHiddenRoot("Cataloged Folders"), kTypeCatalog));
    updateCatalogSources(catalogs);
    if (first) adoptChild(new BRFoldersPaneModelHeader(this, trHiddenRoot("Favorites"), kTypeFavorite));
    updateFavoriteSources(favourites);
    if (BRFoldersPaneUtils::showsVolumeSources()) {
        if (first) adoptChild(new BRFoldersPaneModelHeader(this, trHiddenRoot("Local Drives"), kTypeVolume));
        updateVolumeSources(volumes);
    }
    // The cloud-sync section exists only where the service is available,
    // which it is not in this product.
    if (BRFoldersPaneUtils::showsCloudSources()) {
        if (first)
            adoptChild(new BRFoldersPaneModelHeader(this, trHiddenRoot("Cloud Storage"), kTypeCloudService));
        updateCloudSources(clouds);
    }
    // The cataloged folders and favourites kept or added: which of their
    // folders are missing now.
    for (BRFoldersPaneModelNode* c : mChildren)
        if (c->type() == kTypeCatalog || c->type() == kTypeFavorite) c->update();
    // Cleared even when a section above returned early, for example because there was no catalog.
    mFirstScanPending = false;
}

// The row is looked up by pointer at the moment of removal, since earlier insertions and removals
// shift the rows. A node that is no longer a child only leaves the warning in the trace.
void BRFoldersPaneModelHiddenRoot::removeRoot(BRFoldersPaneModelNode* node, const char* warning) {
    const int row = mChildren.indexOf(node);
    if (row < 0) {
        BRFP_TRACE(1, QString::fromLatin1(warning));
        return;
    }
    removeChildAtIndex(row);
}

void BRFoldersPaneModelHiddenRoot::updateCatalogSources(const QList<BRFoldersPaneModelNode*>& current) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelHiddenRoot::updateCatalogSources"));
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // Without a catalog the present roots stay as they are, rather than being taken for stale.
    if (!catalog) return;
    SXSourcesModel::SourceList sources;
    SXSourcesModel::instance()->catalogSources(&sources, false);
    QSet<VXQtPath> sourcePaths;
    for (SXSourcesModel::Source* s : sources)
        sourcePaths.insert(s->path);
    QSet<VXQtPath> rootPaths;
    for (BRFoldersPaneModelNode* n : current)
        rootPaths.insert(pathOf(n));
    for (SXSourcesModel::Source* s : sources) {
        if (rootPaths.contains(s->path)) continue;
        // The cast is unchecked: catalogSources must deliver FavoriteSource objects, which carry
        // the display name.
        auto* fav = static_cast<SXSourcesModel::FavoriteSource*>(s);
        BRFP_TRACE(1, QStringLiteral("Add catalog : ") + fav->displayName);
        auto* root = new BRFoldersPaneModelRootCatalog(this, s->path, fav->displayName);
        if (adoptChild(root) < 0) continue;
        VXExploreKey key;
        // Key and published state are extras. A folder the catalog cannot resolve or read still
        // keeps its root, only without them.
        if (catalog->keyFromPath(VXQtPath(s->path.toString(), true), &key) == kVXNoErr) {
            VXExploreBaseItem* item = nullptr;
            if (catalog->readCopy(key, 0, &item) == kVXNoErr && item) {
                root->setKey(item->guid());
                root->setPublished(item->getNimbrel() == kVXExploreNimbrelPublished);
                item->Release();
            }
        }
        if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->addCatalogPath(s->path);
    }
    for (BRFoldersPaneModelNode* n : current) {
        if (sourcePaths.contains(pathOf(n))) continue;
        BRFP_TRACE(1, QStringLiteral("Remove source: ") + n->name());
        // The path is read from the node, so this has to come before removeRoot.
        if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->removeCatalogPath(pathOf(n));
        removeRoot(n, "Warning: catalog node not found.");
    }
    SXSourcesModel::deleteSources(&sources);
}

void BRFoldersPaneModelHiddenRoot::updateFavoriteSources(const QList<BRFoldersPaneModelNode*>& current) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    VXExploreSearchParams params;
    params.setTypes({kVXExploreItemFolder});
    params.setFavoriteOnly(true);
    QList<VXExploreKey> keys;
    // A failed search leaves the present favorites untouched. Cancelling counts as normal and is
    // not logged.
    const VXResult err = catalog->searchAdvancedSync(params, &keys);
    if (err != kVXNoErr) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    // Favorites are compared by guid, not by path, so this function keeps the root of a folder
    // whose path changed but whose guid did not.
    QSet<QString> guids;
    QSet<QString> currentKeys;
    for (BRFoldersPaneModelNode* n : current)
        currentKeys.insert(n->key());
    for (const VXExploreKey& k : keys) {
        VXExploreBaseItem* item = nullptr;
        const VXResult r = catalog->readCopy(k, 0, &item);
        if (r != kVXNoErr) {
            VXLogEvent(r, __FILE__, __LINE__);
            break;
        }
        if (!item) continue;
        guids.insert(item->guid());
        if (!currentKeys.contains(item->guid())) {
            BRFP_TRACE(1, QStringLiteral("Add favorite : ") + item->path().toString());
            auto* root = new BRFoldersPaneModelRootFavorite(this, VXQtPath(item->path().toString(), true),
                                                            item->name());
            root->setPublished(item->getNimbrel() == kVXExploreNimbrelPublished);
            root->setKey(item->guid());
            if (adoptChild(root) >= 0) {
                if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel())
                    m->addFavoritePath(root->path());
            }
        }
        // Gives back the reference from readCopy; guid, path and name have to be read before this.
        item->Release();
    }
    for (BRFoldersPaneModelNode* n : current) {
        if (guids.contains(n->key())) continue;
        BRFP_TRACE(1, QStringLiteral("Remove favorite: ") + n->name());
        if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->removeFavoritePath(pathOf(n));
        removeRoot(n, "Warning: favorite node not found.");
    }
}

void BRFoldersPaneModelHiddenRoot::updateVolumeSources(const QList<BRFoldersPaneModelNode*>& current) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelHiddenRoot::updateVolumeSources"));
    SXSourcesModel::SourceList sources;
    SXSourcesModel::instance()->volumeSources(&sources);
    // Keyed by path text and holding only volumes that are online, so a volume that goes offline
    // loses its root below. The values point into sources and are not owned here.
    QMap<QString, SXSourcesModel::VolumeSource*> online;
    for (SXSourcesModel::Source* s : sources) {
        if (VXVolumes::isVolumeOnline(s->path.toString())) {
            BRFP_TRACE(1, QStringLiteral("Current Volume : ") + s->name);
            online.insert(s->path.toString(), static_cast<SXSourcesModel::VolumeSource*>(s));
        } else {
            BRFP_TRACE(1, QStringLiteral("Volume is offline : ") + s->name);
        }
    }
    // Volumes that already have a root. With /media/a shown and /media/a and /media/b online, only
    // /media/b is added.
    QSet<QString> previous;
    for (BRFoldersPaneModelNode* n : current) {
        BRFP_TRACE(1, QStringLiteral("Previous Volume : ") + n->name());
        const QString p = pathOf(n).toString();
        if (!online.contains(p)) {
            BRFP_TRACE(1, QStringLiteral("Remove drive: ") + p);
            removeRoot(n, "Warning: drive node not found.");
        } else {
            previous.insert(p);
        }
    }
    // Unlike cataloged folders and favorites, volumes are shown without a catalog too; their roots
    // then have no key.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (auto it = online.constBegin(); it != online.constEnd(); ++it) {
        if (previous.contains(it.key())) continue;
        BRFP_TRACE(1, QStringLiteral("Adding node for volume ") + it.key());
        auto* root = new BRFoldersPaneModelRootVolume(this, *it.value());
        QString guid;
        if (catalog && catalog->guidFromPath(VXQtPath(it.key(), true), &guid) == kVXNoErr) root->setKey(guid);
        if (adoptChild(root) >= 0) {
            if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel())
                m->layoutChangedFor(QModelIndex());
        }
    }
    // Must stay last, as the pointers in online refer to these sources.
    SXSourcesModel::deleteSources(&sources);
}

void BRFoldersPaneModelHiddenRoot::updateCloudSources(const QList<BRFoldersPaneModelNode*>& current) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelHiddenRoot::updateCloudSources"));
    SXSourcesModel::SourceList sources;
    SXSourcesModel::instance()->createCloudSources(&sources);
    const QStringList hidden =
        SXSettings::sharedInstance() ? SXSettings::sharedInstance()->sourcesToHide() : QStringList();
    // Names that may stay. A service the settings hide is skipped before it gets here, so the last
    // loop removes a root it already had.
    QSet<QString> kept;
    for (SXSourcesModel::Source* s : sources) {
        if (hidden.contains(s->name)) continue;
        kept.insert(s->name);
        bool present = false;
        for (BRFoldersPaneModelNode* n : current)
            present = present || n->name() == s->name;
        // A known service keeps its node and at most gets a new path. An empty path from the
        // source does not overwrite the one the node has.
        if (present) {
            // A folder located or found since the last refresh.
            for (BRFoldersPaneModelNode* n : current)
                if (n->name() == s->name && pathOf(n) != s->path && !s->path.isEmpty())
                    static_cast<BRFoldersPaneModelRootCloudService*>(n)->setPath(s->path);
            continue;
        }
        auto* cloud = static_cast<SXSourcesModel::CloudSource*>(s);
        adoptChild(new BRFoldersPaneModelRootCloudService(this, cloud->name, cloud->iconPath, cloud->path));
    }
    for (BRFoldersPaneModelNode* n : current) {
        if (kept.contains(n->name())) continue;
        BRFP_TRACE(1, QStringLiteral("Remove service : ") + n->name());
        removeRoot(n, "Warning: service node not found.");
    }
    SXSourcesModel::deleteSources(&sources);
}

// Includes the section headers, in row order.
QList<QModelIndex> BRFoldersPaneModelHiddenRoot::topLevelIndexes() const {
    QList<QModelIndex> out;
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    if (!m) return out;
    for (BRFoldersPaneModelNode* c : mChildren)
        out << m->indexFromNode(c);
    return out;
}

// The text is compared with the caption as displayed, so it has to be the translated one.
QModelIndex BRFoldersPaneModelHiddenRoot::headerIndex(const QString& text) const {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    for (BRFoldersPaneModelNode* c : mChildren)
        if (c->type() == kTypeHeader && c->displayName() == text && m) return m->indexFromNode(c);
    return QModelIndex();
}

// The asLocalNode test matters for an empty path: pathOf is also empty for nodes that are not
// local, and they would match it.
QModelIndex BRFoldersPaneModelHiddenRoot::indexOfSourcePath(int type, const VXQtPath& path) const {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    for (BRFoldersPaneModelNode* c : mChildren)
        if (c->type() == type && c->asLocalNode() && pathOf(c) == path && m) return m->indexFromNode(c);
    return QModelIndex();
}

// The list is cleared before the model is checked, so the caller never keeps old indexes.
void BRFoldersPaneModelHiddenRoot::indexesWithoutPath(int type, QList<QModelIndex>* out) const {
    if (!out) return;
    out->clear();
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    if (!m) return;
    // Every root of the type: those with a path and those without one.
    for (BRFoldersPaneModelNode* c : mChildren)
        if (c->type() == type) out->append(m->indexFromNode(c));
}

// Skips roots without a path, such as a cloud service with no folder known, and needs no model.
void BRFoldersPaneModelHiddenRoot::sourcePaths(int type, QList<VXQtPath>* out) const {
    if (!out) return;
    out->clear();
    for (BRFoldersPaneModelNode* c : mChildren)
        if (c->type() == type && !pathOf(c).isEmpty()) out->append(pathOf(c));
}

// Can return several roots, as sources may nest: with /a and /a/b both cataloged, /a/b/c yields
// both, in row order. The nodes still belong to the tree, so the pointers should not be kept
// across an update() that may remove them.
QList<BRFoldersPaneModelLocalNode*>
BRFoldersPaneModelHiddenRoot::sourcesContaining(int type, const VXQtPath& path) const {
    QList<BRFoldersPaneModelLocalNode*> out;
    for (BRFoldersPaneModelNode* c : mChildren) {
        BRFoldersPaneModelLocalNode* l = c->asLocalNode();
        if (l && c->type() == type && !l->path().isEmpty() &&
            SXSourcesModel::pathHolds(l->path().toString(), path.toString()))
            out << l;
    }
    return out;
}
