/*
 * Feeds a filmstrip with the photos of its leader's current result set. The model keeps hardly any
 * data itself: images, labels, paths and parents are asked of the leader at each call. The
 * exception is an override image kept by the base class, which comes before the leader's preview.
 * Changes to a thumbnail are announced through modelItemChanged().
 */
#include "vx/widgets/browser/TessolFilmstripModel.h"

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"

namespace {
std::atomic<bool> gSettingsLogged{false};
} // namespace

TessolFilmstripModel::TessolFilmstripModel(QObject* parent) : TessolBrowserModel(parent) {}

TessolFilmstripModel::~TessolFilmstripModel() {
    if (mLeader) mLeader->Release();
}

// The model holds its own reference, separate from the controller's. Nothing is announced here, so
// a scene made earlier stays as it is until createScene() is called again.
void TessolFilmstripModel::setLeader(IFilmstripLeader* leader) {
    if (leader == mLeader) return;
    if (leader) leader->AddRef();
    if (mLeader) mLeader->Release();
    mLeader = leader;
}

// Without a leader or a result view this still succeeds, with an empty scene. The caller receives
// a reference and has to release it.
VXResult TessolFilmstripModel::createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) {
    Q_UNUSED(key);
    if (!scene) return kVXErrBadArgument;
    auto* s = new TessolBrowserControllerScene();
    VXExploreResultView* view = mLeader ? mLeader->resultView() : nullptr;
    if (view) {
        // The strip is a row of photos beside the photo views: the folder
        // cells of a browse grid's set stay in the grid, where they open.
        for (const VXExploreKey& k : view->keys()) {
            if (isContainer(k)) continue;
            TessolBrowserModelItem* item = new TessolBrowserModelItemFile();
            item->setKey(k);
            s->push_back(item);
            // Gives up this method's own reference; from here on the scene keeps the item.
            item->Release();
        }
    }
    *scene = s;
    return kVXNoErr;
}

QImage TessolFilmstripModel::imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                                          const QSize& cellSize, bool anySize) {
    // An edited image stands in for the photo's own preview.
    if (TessolBrowserPreviewParams* override = photoOverrideCopy(key)) {
        const QImage image = override->overrideImage;
        // The QImage copied above shares its pixels by count, so it stays valid after the release.
        override->Release();
        if (!image.isNull()) return image;
    }
    if (!mLeader) return {};
    bool valid = false;
    int32_t serial = 0;
    // anySize is passed inverted: a caller that insists on its size makes the leader queue a
    // fetch. The valid flag and the serial are dropped, so the caller sees just the image.
    QImage image = mLeader->imageForItem(key, cellSize, renderContext, !anySize, valid, serial);
    return image;
}

QString TessolFilmstripModel::labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) {
    return mLeader ? mLeader->labelForItem(key, type) : TessolBrowserModel::labelForItem(key, type);
}

bool TessolFilmstripModel::isContainer(const VXExploreKey& key) {
    return mLeader ? mLeader->isContainer(key) : TessolBrowserModel::isContainer(key);
}

VXExploreKey TessolFilmstripModel::parent(const VXExploreKey& key) {
    return mLeader ? mLeader->parent(key) : VXExploreKey();
}

VXQtPath TessolFilmstripModel::getObjectPathByID(const VXExploreKey& key) {
    return mLeader ? mLeader->getObjectPathByID(key) : VXQtPath();
}

VXExploreKey TessolFilmstripModel::getObjectIDByPath(const VXQtPath& path) {
    return mLeader ? mLeader->getObjectIDByPath(path) : VXExploreKey();
}

VXResult TessolFilmstripModel::setSettingsForPhoto(const VXExploreKey& key, VXNDPresetWrapper* settings) {
    Q_UNUSED(key);
    Q_UNUSED(settings);
    // exchange() returns the former value, so one message is logged per process, even when threads
    // race here.
    if (!gSettingsLogged.exchange(true))
        VXLogWithParams(kVXLogError, "TessolFilmstripModel", kVXErrNotSupported,
                        "The filmstrip model does not render photo settings; its leader does.");
    return kVXErrNotSupported;
}

// Null settings succeed and clear the override; other settings end in kVXErrNotSupported.
VXResult TessolFilmstripModel::setPhotoThumbnail(const VXExploreKey& key, VXNDPresetWrapper* settings) {
    if (!settings) {
        // No settings: the photo's own preview again.
        clearPhotoThumbnail(key);
        return kVXNoErr;
    }
    return setSettingsForPhoto(key, settings);
}

void TessolFilmstripModel::clearPhotoThumbnail(const VXExploreKey& key) {
    // The base class has to be named here: this class's own setPhotoThumbnail() with null settings
    // calls back into this method, and the two would recurse without end.
    TessolBrowserModel::setPhotoThumbnail(key, nullptr);
    emit modelItemChanged(key);
}

// The returned image is ignored, as the call is made for the fetch it starts; the signal then
// tells listeners that the item changed.
void TessolFilmstripModel::reprocessPreview(const VXExploreKey& key,
                                            TessolBrowserRenderContext* renderContext) {
    if (!mLeader || !key.isValid()) return;
    bool valid = false;
    int32_t serial = 0;
    // Asking with queueAlways fetches the image anew.
    mLeader->imageForItem(key, QSize(), renderContext, true, valid, serial);
    emit modelItemChanged(key);
}

#include "vx/widgets/browser/moc_TessolFilmstripModel.cpp"
