// The preset browser's previews: the target photo decoded once at a small
// size, then rendered on workers with each shown preset over the photo's
// own settings, through the settings service's renderer (the one render of
// saved settings that thumbnails and exports share).

#include "vx/widgets/browser/VXNDModelAdapter.h"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>

#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

// The long side the photo is decoded at: a cell of the widest column mode
// stays sharp, and a preset renders in a few milliseconds.
constexpr int32_t kPreviewLongSide = 320;

// The turn of an EXIF orientation, for a photo whose settings do not turn
// it themselves.
QTransform orientationTransform(int32_t orientation) {
    QTransform t;
    switch (orientation) {
    case 2:
        t.scale(-1, 1);
        break;
    case 3:
        t.rotate(180);
        break;
    case 4:
        t.scale(1, -1);
        break;
    case 5:
        t.rotate(90);
        t.scale(-1, 1);
        break;
    case 6:
        t.rotate(90);
        break;
    case 7:
        t.rotate(-90);
        t.scale(-1, 1);
        break;
    case 8:
        t.rotate(-90);
        break;
    default:
        break;
    }
    return t;
}

VXColorProfileRef srgbProfile() {
    return VXColorProfileSharedSRGB();
}

} // namespace

struct VXNDModelAdapter::PreviewSource {
    QString guid;
    QByteArray settings;
    std::once_flag decoded;
    VXImageRef image = nullptr; // one reference, or none when the photo cannot be read
    VXColorProfileRef profile = nullptr;
    int32_t orientation = 1;

    ~PreviewSource() {
        if (image) VXImageRelease(image);
        if (profile) VXColorProfileRelease(profile);
    }

    // On a worker: the photo's pixels, read once for every preset.
    void decode() {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        VXExploreKey key;
        VXQtPath path;
        if (!catalog || catalog->keyForGuid(guid, &key) != kVXNoErr || !key.isValid() ||
            catalog->pathForKey(key, &path) != kVXNoErr || path.isEmpty())
            return; // a photo the catalog no longer knows: the placeholder stays
        VXPreviewSvcDecodeInfo info;
        VXImage* pixels = nullptr;
        VXColorProfile* read = nullptr;
        const VXResult err = VXPreviewSvc::decodeForKey(
            key, path, kPreviewLongSide, kVXThumbDecodeEmbeddedIfCovers, 1, &pixels, &read, &info);
        if (err != kVXNoErr || !pixels) {
            if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
            if (pixels) VXImageRelease(pixels);
            if (read) VXColorProfileRelease(read);
            return;
        }
        image = pixels;
        profile = read;
        orientation = info.orientation > 0 ? info.orientation : 1;
    }
};

void VXNDModelAdapter::setTargetPhoto(const QString& guid, const QByteArray& settings) {
    if (guid == mTargetGuid && settings == mTargetSettings) return;
    mTargetGuid = guid;
    mTargetSettings = settings;
    dropPreviews();
}

void VXNDModelAdapter::dropPreviews() {
    ++mTargetGeneration;
    mPreviews.clear();
    mRendering.clear();
    mSource.reset();
    if (!mTargetGuid.isEmpty()) {
        mSource = std::make_shared<PreviewSource>();
        mSource->guid = mTargetGuid;
        mSource->settings = mTargetSettings;
    }
    for (auto it = mListed.cbegin(); it != mListed.cend(); ++it) {
        const int split = it.key().indexOf(QLatin1Char(':'));
        if (it.key().left(split).toInt() == kPresetItemType)
            emit modelItemChanged(presetKey(it.key().mid(split + 1)));
    }
}

QImage VXNDModelAdapter::presetPreview(const QString& presetId, const QSize& cellSize) {
    const auto found = mPreviews.constFind(presetId);
    if (found != mPreviews.cend())
        return found->isNull() || !cellSize.isValid()
                   ? scaledPlaceholder(cellSize)
                   : found->scaled(cellSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!mRendering.contains(presetId) && mSource && mService) {
        mRendering.insert(presetId);
        QPointer<VXNDModelAdapter> adapter(this);
        const quint64 generation = mTargetGeneration;
        std::shared_ptr<PreviewSource> source = mSource;
        VXNDService* service = mService;
        service->AddRef();
        QThreadPool::globalInstance()->start([adapter, generation, source, service, presetId] {
            std::call_once(source->decoded, [&] { source->decode(); });
            QImage made;
            VXNDPresetWrapper* preset = nullptr;
            if (source->image && service->getPresetCopy(presetId, &preset) == kVXNoErr && preset) {
                VXNDApplyParams apply;
                apply.sourceImage = source->image;
                apply.colorProfile = source->profile;
                apply.photoSettings = {source->settings, kVXNDUsagePhotoSettings};
                apply.preset = {preset->data(), preset->usage()};
                apply.depth = 8;
                apply.threads = 1;
                apply.disableNoiseAndSharpen = true;
                VXImageRef rendered = nullptr;
                const VXResult err = service->applySync(&apply, &rendered);
                if (err == kVXNoErr && rendered) {
                    // The render comes back in the photo's own profile; the
                    // cells show sRGB, as the grid's thumbnails do (a copy:
                    // a render without changes may be the source itself).
                    VXImageOwner shown;
                    if (source->profile && !VXColorProfileEqual(source->profile, srgbProfile()) &&
                        VXImageCreateCopy(rendered, shown.out()) == kVXNoErr &&
                        VXColorProfileConvertImageInPlace(shown.get(), source->profile, srgbProfile(), 1) ==
                            kVXNoErr)
                        made = VXQtImageUtils::createQImageFromVXImage(shown.get());
                    else
                        made = VXQtImageUtils::createQImageFromVXImage(rendered);
                    // Settings carry the photo's turn; the file's own turn
                    // is the catalog's for a photo without any.
                    if (source->settings.isEmpty() && source->orientation > 1 && !made.isNull())
                        made = made.transformed(orientationTransform(source->orientation));
                } else if (err != kVXNoErr && err != kVXErrCancelled) {
                    VX_LOG_EVENT(err);
                }
                if (rendered) VXImageRelease(rendered);
            }
            if (preset) preset->Release();
            service->Release();
            QMetaObject::invokeMethod(
                qApp,
                [adapter, generation, presetId, made] {
                    // A target changed (or the adapter went) meanwhile: this
                    // preview is of no use any more.
                    if (!adapter || adapter->mTargetGeneration != generation) return;
                    adapter->mRendering.remove(presetId);
                    adapter->mPreviews.insert(presetId, made);
                    emit adapter->modelItemChanged(presetKey(presetId));
                },
                Qt::QueuedConnection);
        });
    }
    return scaledPlaceholder(cellSize);
}
