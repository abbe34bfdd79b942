// The resize stack's copies, archives, snapshots and resets: the framework
// asks for copies and loads archives, the resize module clones the stack to
// apply a crop and to render its result, and the undo commands snapshot,
// restore and reset the resize group.

#include <QThread>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackCtrlr.h"
#include "GXStackSettings.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackBundles.h"

namespace {

// The target rectangle of a scene: each side rounded as a 32-bit float, as
// the document-size bundle places its image.
VXRectF targetRectOf(const MXScene& scene) {
    const float left = std::floor(float(scene.scaleX * scene.left) + 0.5f);
    const float top = std::floor(float(scene.scaleY * scene.top) + 0.5f);
    const float right = std::floor(float((scene.left + scene.width) * scene.scaleX) + 0.5f);
    const float bottom = std::floor(float((scene.top + scene.height) * scene.scaleY) + 0.5f);
    return VXRectF{left, top, right - left, bottom - top};
}

} // namespace

// Wires the bundles an archive (or a snapshot) brings in to their
// controller: each bundle is set up before it reads its settings, because
// the resize bundles read and write their settings through the model.
class GXStackCtrlrLoadArchiveDelegate : public IVXCoreStackLoadArchiveDelete, public CBaseCore {
public:
    explicit GXStackCtrlrLoadArchiveDelegate(GXStackCtrlr* ctrlr)
        : mCtrlr(ctrlr), mInteractive(ctrlr->mInteractive), mOutputFolder(ctrlr->mModel->tilingFolder) {}

    void didLoadNode(VXCoreStackNode* node) override {
        GXStackCtrlr* c = mCtrlr;
        if (auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(node)) {
            VXCoreReplace(c->mDocumentSizeBundle, ds);
            ds->setProgressive(mInteractive);
            ds->setKeepOriginalImage(c->mKeepOriginalImage);
            ds->setup(c, c->mModel, c->mAction, c->mName, c->mController);
            if (c->mDoc) c->initModelFromDocument(mOutputFolder);
        } else if (auto* tiling = dynamic_cast<GXStackBundleTiling*>(node)) {
            tiling->setPreview(mInteractive);
            tiling->setup(c, c->mModel, c->mAction, c->mName, c->mController);
            VXCoreReplace(c->mTilingBundle, tiling);
        } else if (auto* wrap = dynamic_cast<GXStackBundleGalleryWrap*>(node)) {
            wrap->setPreview(mInteractive);
            wrap->setup(c, c->mModel, c->mAction, c->mName, c->mController);
            VXCoreReplace(c->mGalleryWrapBundle, wrap);
        } else if (auto* crop = dynamic_cast<GXStackBundleCrop*>(node)) {
            crop->setup(c, c->mModel);
        }
    }
    bool shouldInsertNode(VXCoreStackNode*, VXCoreStackNode*) override { return true; }
    bool shouldLoadModelSettings() override { return true; }

protected:
    ~GXStackCtrlrLoadArchiveDelegate() override = default;

private:
    GXStackCtrlr* mCtrlr;
    bool mInteractive;
    QString mOutputFolder;
};

// ---- the resize group -------------------------------------------------------------

VXResult GXStackGroupResize::loadChildren(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    CFTypeRef bundles = CFDictionaryGetValue(info, CFSTR("Bundles"));
    if (!bundles || CFGetTypeID(bundles) != CFArrayGetTypeID()) return kVXNoErr;
    // The resize bundles cannot read their settings before they are wired
    // to a controller: a load without a delegate (the framework's own
    // configureArchive) wires them to this group's controller.
    GXStackCtrlrLoadArchiveDelegate* own = nullptr;
    if (!delegate)
        if (auto* ctrlr = dynamic_cast<GXStackCtrlr*>(stackCtrlr()))
            delegate = own = new GXStackCtrlrLoadArchiveDelegate(ctrlr);
    struct Release {
        GXStackCtrlrLoadArchiveDelegate* d;
        ~Release() {
            if (d) d->Release();
        }
    } release{own};
    // In the listed order, which is the order the archive writer walked the
    // group: loading last to first would turn the processing order round at
    // every save and load.
    const CFIndex n = CFArrayGetCount(CFArrayRef(bundles));
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef bundleInfo = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(bundles), i));
        if (!bundleInfo || CFGetTypeID(bundleInfo) != CFDictionaryGetTypeID()) continue;
        CFTypeRef classRef = CFDictionaryGetValue(bundleInfo, CFSTR("ClassID"));
        if (!classRef || CFGetTypeID(classRef) != CFStringGetTypeID()) continue;
        const QString classID = QString::fromStdString(VXCFStringToStd(CFStringRef(classRef)));
        if (!PCModel::isBundleSupported(classID)) continue;
        VXCoreStackNode* node = nullptr;
        // createNodeOfType logs an unknown class; the rest still loads.
        if (VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, classID, &node) != kVXNoErr) continue;
        VXCoreStackBundleOwner bundle(static_cast<VXCoreStackBundle*>(node));
        bundle.get()->setClassID(classID);
        if (delegate && !delegate->shouldInsertNode(this, bundle.get())) continue;
        if (VXResult err = insertNodeAtIndex(bundle.get(), -1)) return err;
        // Set up first: the resize bundles keep their settings in the model
        // the set-up hands them.
        if (delegate) delegate->didLoadNode(bundle.get());
        if (VXResult err = bundle.get()->loadInfo(delegate, bundleInfo)) return err;
    }
    return kVXNoErr;
}

// ---- copies -----------------------------------------------------------------------

VXResult GXStackCtrlr::createCopy(VXCoreStackCtrlr** outCtrlr, bool unique) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    GXStackCtrlr* copy = nullptr;
    if (VXResult err = cloneFromArchive(&copy, false, unique)) return err;
    *outCtrlr = copy;
    return kVXNoErr;
}

VXResult GXStackCtrlr::cloneFromArchive(GXStackCtrlr** outCtrlr, bool interactive, bool unique) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    CFDataRef data = nullptr;
    if (VXResult err = createArchive(nullptr, data)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    CFRef<CFDataRef> archive(data);
    return createStackCtrlrWithArchive(archive.get(), outCtrlr, interactive, unique, true);
}

VXResult GXStackCtrlr::createStackCtrlrWithArchive(CFDataRef archive, GXStackCtrlr** outCtrlr,
                                                   bool interactive, bool unique, bool copyModel) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    if (!mDocumentSizeBundle) return VX_LOG_EVENT(kVXErrNullObject);
    if (!dynamic_cast<GXStackBundleCrop*>(cropBundle())) return VX_LOG_EVENT(kVXErrNullObject);

    GXStackCtrlrOwner copy(new GXStackCtrlr(mDoc, mHost, QStringLiteral("Nothing"), nullptr));
    copy.get()->setKeepOriginalImage(mKeepOriginalImage);
    VXCoreStackImageParams params;
    VXImageOwner base;
    VXImageOwner source;
    if (!unique) {
        base.reset(VXImageRetain(mBase100Image));
        source.reset(VXImageRetain(mDocumentSizeBundle->sourceImage()));
    } else {
        // Own pixels: the copy may outlive this stack or be rendered while
        // this one changes.
        if (mBase100Image)
            if (VXResult err = VXImageCreateCopy(mBase100Image, base.out())) return VX_LOG_EVENT(err);
        if (VXImageRef s = mDocumentSizeBundle->sourceImage())
            if (VXResult err = VXImageCreateCopy(s, source.out())) return VX_LOG_EVENT(err);
    }
    if (!base || !source) return VX_LOG_EVENT(kVXErrNullObject);
    if (mOriginalImageRGBAt100)
        VXImageSetName(mOriginalImageRGBAt100, "GXStackCtrlr::createStackCtrlrWithArchive_chromaPixels");
    VXImageSetName(source.get(), "GXStackCtrlr::createStackCtrlrWithArchive_dsModifiedImage");
    params.setBaseImage(base.get());
    // The working image is only read by the copy (its document-size bundle
    // keeps it for resets); a unique copy makes its own when it is
    // configured, a plain one shares this stack's.
    params.setChromaPixels(mOriginalImageRGBAt100);
    params.setRect(origImageRectAt100());
    if (VXResult err =
            configureCopyFromArchive(copy.get(), &params, archive, interactive, copyModel, source.get()))
        return err;
    // New identifiers once the copy is whole: every node's identifier is
    // prefixed by the model identifier that makeUnique replaces.
    if (unique)
        if (VXResult err = copy.get()->makeUnique()) return err;
    *outCtrlr = copy.release();
    return kVXNoErr;
}

VXResult GXStackCtrlr::configureCopyFromArchive(GXStackCtrlr* copy, VXCoreStackImageParams* params,
                                                CFDataRef archive, bool interactive, bool copyModel,
                                                VXImageRef sourceImage) {
    if (!params || !copy) return VX_LOG_EVENT(kVXErrInternal);
    copy->setInteractive(interactive);
    copy->setWorkerCount(std::max(1, QThread::idealThreadCount() - 1));
    copy->setProcessingMode(1);

    if (VXResult err = copy->loadImage(params)) return err;
    copy->setProfile(colorProfile());
    // Over the same photo the copy takes this stack's working image: its
    // configure below would otherwise convert the whole photo again.
    if (mOriginalImageRGBAt100 && params->baseImage() == mBase100Image && mWorkingImageBase == mBase100Image)
        copy->setWorkingImage(mOriginalImageRGBAt100, mWorkingImageBase, mWorkingImageProfile);
    copy->setChromaPixels(params->chromaPixels());
    if (VXResult err = copy->loadArchive(archive)) return err;

    GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(cropBundle());
    GXStackBundleCrop* copyCrop = dynamic_cast<GXStackBundleCrop*>(copy->cropBundle());
    GXStackBundleDocumentSize* ds = copy->mDocumentSizeBundle;
    if (!mDocumentSizeBundle || !crop || !copyCrop || !ds || !copy->mTilingBundle ||
        !copy->mGalleryWrapBundle)
        return VX_LOG_EVENT(kVXErrNullObject);

    copyCrop->currentOrientation = crop->currentOrientation;
    copyCrop->newOrientation = crop->newOrientation;
    copyCrop->orientationChanged = crop->orientationChanged;
    float angle = 0;
    GXFloatRect rect;
    crop->cropInfo(&angle, &rect);
    copyCrop->setCropInfo(angle, rect);
    // A copy renders what this stack shows: its crop acts only where this
    // one's does (crop mode), whatever the archive said.
    copyCrop->setCropEnabled(crop->enabled());

    GXModel* model = copy->mModel;
    copy->mTilingBundle->setEnabled(model->tilingEnabled());
    copy->mGalleryWrapBundle->setEnabled(model->dataSource() && model->dataSource()->galleryWrapPreview());
    model->tilingFolder = mModel->tilingFolder;

    copy->setImageRect(origImageRectAt100());
    if (VXResult err = ds->updateImage100(sourceImage)) return err;
    // After the new photo: an interactive bundle puts the model back to
    // scale 1 when it takes a photo.
    MXScene scene = model->scene();
    if (copyModel) {
        model->tilingFileName = mModel->tilingFileName;
        model->tilingFileType = mModel->tilingFileType;
        scene = mModel->scene();
        model->setScene(scene);
    }
    if (MXCustomDataSource* source = ds->dataSource()) {
        source->setScaleX(float(scene.scaleX));
        source->setScaleY(float(scene.scaleY));
        source->updateOutputScene();
    }
    ds->setTargetRect(targetRectOf(scene));
    if (VXResult err = copy->configure()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// ---- archives ---------------------------------------------------------------------

VXResult GXStackCtrlr::loadArchive(CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = configureModel()) return err;
    // The old bundles go with their groups; a running preview job of the
    // old document-size bundle must not outlive them.
    if (mDocumentSizeBundle) mDocumentSizeBundle->waitForJob();
    VXCoreRelease(mDocumentSizeBundle);
    VXCoreRelease(mTilingBundle);
    VXCoreRelease(mGalleryWrapBundle);
    mDocumentSizeBundle = nullptr;
    mTilingBundle = nullptr;
    mGalleryWrapBundle = nullptr;
    auto* delegate = new GXStackCtrlrLoadArchiveDelegate(this);
    const VXResult err = configureArchive(delegate, archive);
    delegate->Release();
    if (err) {
        // The framework logged it. The groups it could not replace are still
        // in place: their bundles become this controller's again.
        if (GXStackGroupResize* group = resizeGroup()) {
            for (int32_t i = 0; i < group->bundleCount(); ++i) {
                VXCoreStackBundle* b = group->bundleAtIndex(i);
                if (auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(b))
                    VXCoreReplace(mDocumentSizeBundle, ds);
                if (auto* t = dynamic_cast<GXStackBundleTiling*>(b)) VXCoreReplace(mTilingBundle, t);
                if (auto* w = dynamic_cast<GXStackBundleGalleryWrap*>(b))
                    VXCoreReplace(mGalleryWrapBundle, w);
            }
        }
        return err;
    }
    return kVXNoErr;
}

VXResult GXStackCtrlr::makeUnique() {
    return VXCoreStackCtrlr::makeUnique();
}

// ---- snapshots --------------------------------------------------------------------

VXResult GXStackCtrlr::createSnapShot(const QStringList& groupIDs, PCStackSnapShot** outShot) {
    if (!outShot) return VX_LOG_EVENT(kVXErrInternal);
    *outShot = nullptr;
    PCStackSnapShotOwner shot(new PCStackSnapShot());
    bool targetInList = false;
    for (const QString& id : groupIDs) {
        VXCoreStackGroup* group = groupWithClassID(id);
        if (!group)
            if (VXResult err = ensureGroup(id, &group)) return err;
        auto* item = new PCStackSnapShotGroup();
        const VXResult err = item->load(group);
        if (!err) shot.get()->addGroup(item);
        item->Release();
        if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        if (mTargetBundle && mTargetBundle->group() == group) targetInList = true;
    }
    if (targetInList) shot.get()->setTargetBundleID(mTargetBundle->uniqueID());
    *outShot = shot.release();
    return kVXNoErr;
}

VXResult GXStackCtrlr::restoreSnapShot(PCStackSnapShot* shot) {
    if (!shot) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackChangeMsg msg(QStringLiteral("restoreSnapShot"));
    VXCoreStackChangeMsg* message = hasListeners() ? &msg : nullptr;
    for (PCStackSnapShotGroup* recorded : shot->groups()) {
        VXCoreStackGroup* group = groupWithClassID(recorded->classID());
        if (group) {
            if (VXResult err = resetGroup(group, 1, message)) return err;
        } else if (VXResult err = ensureGroup(recorded->classID(), &group)) {
            return err;
        }
        for (PCStackSnapShotItem* item : recorded->items()) {
            if (item->permanent()) {
                // The bundle recorded, or, in a group made again since, the
                // bundle of its class.
                VXCoreStackBundle* bundle = group->nodeWithUniqueID(item->uniqueID());
                if (!bundle) bundle = group->nodeWithClassID(item->classID());
                if (!bundle) return VX_LOG_EVENT(kVXErrNotFound);
                CFMutableDictionaryRef old = nullptr;
                if (VXResult err = bundle->createInfoUndo(&old)) return VX_LOG_EVENT(err);
                CFRef<CFMutableDictionaryRef> oldInfo(old);
                if (VXResult err = bundle->reloadInfo(item->info())) return VX_LOG_EVENT(err);
                if (message) message->addChange(VXCoreStackChangeMsg::kChangeSettings, bundle, oldInfo.get());
            } else {
                // A fresh bundle from the recorded settings: the snapshot's
                // own copy stays untouched for the next restore.
                VXCoreStackNode* node = nullptr;
                if (VXResult err =
                        VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, item->classID(), &node))
                    return err;
                VXCoreStackBundleOwner bundle(static_cast<VXCoreStackBundle*>(node));
                bundle.get()->setClassID(item->classID());
                if (VXResult err = group->insertNodeAtIndex(bundle.get(), item->index()))
                    return VX_LOG_EVENT(err);
                auto* delegate = new GXStackCtrlrLoadArchiveDelegate(this);
                delegate->didLoadNode(bundle.get());
                delegate->Release();
                if (VXResult err = bundle.get()->loadInfo(nullptr, item->info())) return VX_LOG_EVENT(err);
                if (message) message->addChange(VXCoreStackChangeMsg::kChangeInserted, bundle.get());
            }
        }
    }
    // The model took the recorded size: the document-size bundle follows it.
    if (mDocumentSizeBundle) mDocumentSizeBundle->updateFromModel();
    if (message) sendChangeMsg(*message);
    if (!shot->targetBundleID().isEmpty())
        if (VXCoreStackBundle* target = bundleWithUniqueID(shot->targetBundleID())) setTargetBundle(target);
    return kVXNoErr;
}

// ---- resets -----------------------------------------------------------------------

VXResult GXStackCtrlr::resetSettings(int32_t kind) {
    VXCoreStackChangeMsg msg(QStringLiteral("resetSettings"));
    VXCoreStackChangeMsg* message = hasListeners() ? &msg : nullptr;
    const QStringList groups{QString::fromLatin1(PCModel::kGroupResize)};
    for (const QString& id : groups) {
        VXCoreStackGroup* group = groupWithClassID(id);
        if (!group) return VX_LOG_EVENT(kVXErrNullObject);
        if (VXResult err = resetGroup(group, kind, message)) return err;
    }
    if (message) sendChangeMsg(*message);
    return kVXNoErr;
}

VXResult GXStackCtrlr::resetGroup(VXCoreStackGroup* group, int32_t kind, VXCoreStackChangeMsg* msg) {
    if (!group) return VX_LOG_EVENT(kVXErrInternal);
    // The bundle's settings before, as a change of kind 3 with them.
    auto recordOld = [&](VXCoreStackBundle* bundle) -> VXResult {
        CFMutableDictionaryRef old = nullptr;
        if (VXResult err = bundle->createInfoUndo(&old)) return VX_LOG_EVENT(err);
        CFRef<CFMutableDictionaryRef> held(old);
        if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeSettings, bundle, held.get());
        return kVXNoErr;
    };
    auto resetCrop = [&]() -> VXResult {
        VXCoreStackBundleCrop* crop = cropBundle();
        if (!crop) return VX_LOG_EVENT(kVXErrNullObject);
        if (VXResult err = crop->reset()) return VX_LOG_EVENT(err);
        if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeSettings, crop);
        return kVXNoErr;
    };
    auto bundleOf = [&](const char* classID) { return group->nodeWithClassID(QString::fromLatin1(classID)); };
    auto resetOne = [&](const char* classID) -> VXResult {
        VXCoreStackBundle* bundle = bundleOf(classID);
        if (!bundle) {
            // Logged; the rest of the reset has nothing to do.
            VX_LOG_EVENT(kVXErrNullObject);
            return kVXNoErr;
        }
        if (VXResult err = recordOld(bundle)) return err;
        if (VXResult err = bundle->reset()) return VX_LOG_EVENT(err);
        return kVXNoErr;
    };

    switch (kind) {
    case 1:
    case 2: {
        // A copy of the list: resets do not change the group's structure,
        // but the walk must not depend on that.
        std::vector<VXCoreStackBundle*> bundles;
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            bundles.push_back(group->bundleAtIndex(i));
        for (VXCoreStackBundle* bundle : bundles) {
            if (!bundle->hasFlag(kVXCoreStackFlagResettable)) continue;
            if (dynamic_cast<VXCoreStackBundleCrop*>(bundle)) {
                if (VXResult err = resetCrop()) return err;
            } else if (dynamic_cast<GXStackBundleDocumentSize*>(bundle)) {
                if (VXResult err = recordOld(bundle)) return err;
                if (VXResult err = bundle->reset()) return VX_LOG_EVENT(err);
                if (VXResult err = resetCrop()) return err;
            } else {
                if (VXResult err = recordOld(bundle)) return err;
                if (VXResult err = bundle->reset()) return VX_LOG_EVENT(err);
            }
        }
        return kVXNoErr;
    }
    case 3: {
        VXCoreStackBundleCrop* crop = cropBundle();
        if (crop && crop->hasFlag(kVXCoreStackFlagResettable)) return resetCrop();
        return kVXNoErr;
    }
    case 4: {
        auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(bundleOf(PCModel::kBundleDocumentSize));
        if (!ds) {
            VX_LOG_EVENT(kVXErrNullObject);
            return kVXNoErr;
        }
        if (VXResult err = recordOld(ds)) return err;
        ds->restoreModel();
        return resetCrop();
    }
    case 5: {
        auto* ds = dynamic_cast<GXStackBundleDocumentSize*>(bundleOf(PCModel::kBundleDocumentSize));
        if (!ds) {
            VX_LOG_EVENT(kVXErrNullObject);
            return kVXNoErr;
        }
        if (VXResult err = recordOld(ds)) return err;
        ds->resetEngineOptions();
        return kVXNoErr;
    }
    case 6:
        return resetOne(PCModel::kBundleSharpening);
    case 7:
        return resetOne(PCModel::kBundleFilmGrain);
    case 8:
        return resetOne(PCModel::kBundleTiling);
    case 9:
        return resetOne(PCModel::kBundleGalleryWrap);
    default:
        return kVXNoErr;
    }
}

// ---- preset archives --------------------------------------------------------------

VXResult GXStackCtrlr::fillStackSettings(GXStackSettings* settings) {
    if (!settings) return VX_LOG_EVENT(kVXErrInternal);
    if (resizeGroup()) {
        settings->mIncludeResizeGroup = true;
        if (VXCoreStackBundleCrop* crop = cropBundle()) settings->mCropped = !crop->isDefault();
    }
    settings->mRect = filteredImageRectAt100();
    return kVXNoErr;
}
