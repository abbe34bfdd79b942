/*
 * Lets test scripts question and steer the browse module. Calls about the grid and the detail view
 * fetch the controller through the plugin each time, so they cope with a module that has gone
 * away. Calls about catalog items and catalogued folders go to the shared catalog service or the
 * sources model instead. Objects read from the catalog or the preview service come with a
 * reference, which is released before the answer is returned.
 */
#include "brtestingutils.h"

#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>

#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "sxpreferencesneighbours.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// An invalid key, no catalog and a failed read all give an empty string, so a script cannot tell
// them apart.
QString describe(const VXExploreKey& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !key.isValid()) return QString();
    VXExploreBaseItem* item = nullptr;
    if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) return QString();
    // The four strings go into one arg call, which fills their places in a single pass. Chained
    // calls would treat a "%3" inside an item's name as a placeholder and put the guid there.
    const QString text = QStringLiteral("type=%1 name=%2 guid=%3 key=%4 path=%5")
                             .arg(int(item->type()))
                             .arg(item->name(), item->guid(), key.value(), item->path().toString());
    item->Release();
    return text;
}

} // namespace

BRTestingUtils::BRTestingUtils(BRPlugin* plugin, QObject* parent) : QObject(parent), mPlugin(plugin) {
    setObjectName(QStringLiteral("BRTestingUtils"));
}

// The plugin pointer is a QPointer, which turns null when the plugin is destroyed, so callers have
// to test the result every time.
BRController* BRTestingUtils::controller() const {
    return mPlugin ? mPlugin->controller() : nullptr;
}

void BRTestingUtils::startTimer() {
    mTimer.start();
}

// Milliseconds since startTimer, or 0 if the timer was not started.
int BRTestingUtils::timeElapsed() const {
    return mTimer.isValid() ? int(mTimer.elapsed()) : 0;
}

void BRTestingUtils::useDiskCache(bool on) {
    if (BRController* c = controller()) c->setDiskCacheEnabled(on);
}

// The clearing itself is a function supplied through SXPreferencesNeighbours; nothing happens when
// none is set.
void BRTestingUtils::emptyDiskCache() {
    if (!controller()) return;
    if (const auto& clear = SXPreferencesNeighbours::current().clearBrowseCache)
        clear(TessolApplication::dialogParent());
}

// Takes the first photo in the grid's own order, passing over folders, albums and items the
// catalog cannot read. With no photo in the grid the selection stays as it was.
void BRTestingUtils::selectFirstPhoto() {
    BRController* c = controller();
    BRGridController* grid = c ? c->gridController() : nullptr;
    if (!grid) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (const VXExploreKey& key : grid->keys()) {
        VXExploreBaseItem* item = nullptr;
        if (!catalog || catalog->readCopy(key, 0, &item) != kVXNoErr || !item) continue;
        // The type is read before the release, because the item may be gone afterwards.
        const bool photo = item->type() == kVXExploreItemPhoto;
        item->Release();
        if (!photo) continue;
        c->selectKey(key);
        grid->ensureKeyVisible(key, true);
        return;
    }
}

// Hands a made-up key press straight to the grid controller, so the test needs neither keyboard
// focus nor a turn of the event loop. The event lives on the stack and is valid only during the
// call.
void BRTestingUtils::sendPageKey(int key) {
    BRController* c = controller();
    BRGridController* grid = c ? c->gridController() : nullptr;
    if (!grid) return;
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), false, 1);
    grid->keyPressed(&event);
}

void BRTestingUtils::pageDown() {
    sendPageKey(Qt::Key_PageDown);
}

void BRTestingUtils::pageUp() {
    sendPageKey(Qt::Key_PageUp);
}

// When everything fits in the view, the scroll bar's minimum and maximum are equal, and both this
// and gridViewAtEnd are true.
bool BRTestingUtils::gridViewAtTop() const {
    BRController* c = controller();
    BRGridController* grid = c ? c->gridController() : nullptr;
    QScrollBar* bar = grid && grid->view() ? grid->view()->verticalScrollBar() : nullptr;
    return bar && bar->value() == bar->minimum();
}

bool BRTestingUtils::gridViewAtEnd() const {
    BRController* c = controller();
    BRGridController* grid = c ? c->gridController() : nullptr;
    QScrollBar* bar = grid && grid->view() ? grid->view()->verticalScrollBar() : nullptr;
    return bar && bar->value() == bar->maximum();
}

// Without an iterator the answer is false, so a detail view that is not there counts as neither at
// its start nor at its end.
bool BRTestingUtils::detailViewAtTop() const {
    BRController* c = controller();
    BRDetailViewIterator* iterator = c ? c->detailViewIterator() : nullptr;
    return iterator && !iterator->hasPrevious();
}

bool BRTestingUtils::detailViewAtEnd() const {
    BRController* c = controller();
    BRDetailViewIterator* iterator = c ? c->detailViewIterator() : nullptr;
    return iterator && !iterator->hasNext();
}

// Looks for a counterexample and stops at the first one. With three photos, one without an entry,
// one with a preview and one whose entry yields no image, the third makes the answer false.
// Without a grid or a preview service there is nothing to object to, and the answer is true.
bool BRTestingUtils::visiblePhotosHavePreviews() const {
    BRController* c = controller();
    BRGridController* grid = c ? c->gridController() : nullptr;
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (!grid || !previews) return true;
    for (const VXExploreKey& key : grid->visibleKeys()) {
        // Folder and album cells show their own image, not a photo's preview.
        const int32_t type = key.itemType();
        if (type == kVXExploreItemFolder || type == kVXExploreItemStaticAlbum ||
            type == kVXExploreItemSmartAlbum)
            continue;
        VXPreviewSvcEntry* entry = previews->checkCacheCopy(key);
        if (!entry) continue;
        VXImageRef image = nullptr;
        int32_t serial = 0;
        const bool has = entry->getPreviewCopy(&image, QString(), QString(), &serial) && image;
        // The image is released whether or not the call reported success. The test above has to
        // come first, since it looks at the pointer.
        if (image) VXImageRelease(image);
        entry->Release();
        if (!has) return false;
    }
    return true;
}

// Low and high quality are not told apart: this and filesInGridViewHaveHQPreviews give the same
// answer.
bool BRTestingUtils::filesInGridViewHaveLQPreviews() const {
    return visiblePhotosHavePreviews();
}

bool BRTestingUtils::filesInGridViewHaveHQPreviews() const {
    return visiblePhotosHavePreviews();
}

bool BRTestingUtils::isFolderFavorited(const VXQtPath& path) const {
    if (path.isEmpty()) return false;
    // A catalogued folder of its own (a folder browse only visited is in the
    // catalog too, but not catalogued).
    const VXQtPath folder(path.toString(), true);
    // The root must equal the folder. If the model answers "/photos" for "/photos/2020", the paths
    // differ and the result is false. Cleaning both keeps a trailing slash from mattering.
    const VXQtPath root = SXSourcesModel::instance()->catalogRootForPath(folder);
    return !root.isEmpty() && QDir::cleanPath(root.toString()) == QDir::cleanPath(folder.toString());
}

QString BRTestingUtils::exploreInfoForPath(const VXQtPath& path) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (path.isEmpty() || !catalog) return QString();
    VXExploreKey key;
    if (catalog->keyFromPath(path, &key) != kVXNoErr) return QString();
    return describe(key);
}

QString BRTestingUtils::exploreInfoForCurrentItem() const {
    BRController* c = controller();
    if (!c) return QString();
    // If the detail view shows but has no iterator, control falls through to the grid's last
    // selected item.
    if (c->isDetailView())
        if (BRDetailViewIterator* iterator = c->detailViewIterator()) return describe(iterator->currentKey());
    BRGridController* grid = c->gridController();
    return grid ? describe(grid->lastSelectedKey()) : QString();
}

// Builds the path the same way as removeFavorite and isFolderFavorited do, so that all three ask
// the sources model about the same form of it.
void BRTestingUtils::addFavorite(const VXQtPath& path) {
    if (path.isEmpty()) return;
    SXSourcesModel::instance()->catalogFolder(VXQtPath(path.toString(), true), 3);
}

void BRTestingUtils::removeFavorite(const VXQtPath& path) {
    if (path.isEmpty()) return;
    SXSourcesModel::instance()->uncatalogFolder(VXQtPath(path.toString(), true));
}

bool BRTestingUtils::startedWithCorruptDb() const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    return catalog && catalog->wasDatabaseRestored();
}
