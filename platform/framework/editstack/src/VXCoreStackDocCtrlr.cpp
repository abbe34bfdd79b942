#include "vx/framework/VXCoreStackDocCtrlr.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

VXCoreStackLayer::VXCoreStackLayer() = default;

VXCoreStackLayer::~VXCoreStackLayer() {
    VXCoreRelease(mImageStackCtrlr);
}

void VXCoreStackLayer::setImageStackCtrlr(VXCoreStackCtrlr* ctrlr) {
    VXCoreRetain(ctrlr);
    VXCoreRelease(mImageStackCtrlr);
    mImageStackCtrlr = ctrlr;
}

VXCoreStackDocCtrlr::~VXCoreStackDocCtrlr() {
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    VXMetaDataRelease(mDocMetaData);
    VXColorProfileRelease(mDocProfile);
}

void VXCoreStackDocCtrlr::setDocMetaData(VXMetaData* metaData) {
    VXMetaDataRetain(metaData);
    VXMetaDataRelease(mDocMetaData);
    mDocMetaData = metaData;
}

void VXCoreStackDocCtrlr::setDocColorProfile(VXColorProfileRef profile) {
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mDocProfile);
    mDocProfile = profile;
}

VXResult VXCoreStackDocCtrlr::finalize() {
    if (mLayers.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    mFinalized = true;
    return kVXNoErr;
}

QSize VXCoreStackDocCtrlr::canvasSize() const {
    return QSize(int(std::lround(mCanvasRect.width)), int(std::lround(mCanvasRect.height)));
}

uint64_t VXCoreStackDocCtrlr::calcUncompressedSize() const {
    const QSize size = canvasSize();
    const uint64_t pixels = uint64_t(std::max(0, size.width())) * uint64_t(std::max(0, size.height()));
    const uint64_t sampleBytes = mDocDepth > 8 ? 2 : 1;
    const uint64_t planes = uint64_t(mLayers.size()) * 4 + 3;
    return pixels * planes * sampleBytes;
}

VXCoreStackLayer* VXCoreStackDocCtrlr::layerAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mLayers.size() ? mLayers[size_t(index)] : nullptr;
}

int32_t VXCoreStackDocCtrlr::indexOfLayer(const VXCoreStackLayer* layer) const {
    for (size_t i = 0; i < mLayers.size(); ++i)
        if (mLayers[i] == layer) return int32_t(i);
    return -1;
}

VXResult VXCoreStackDocCtrlr::insertLayerAtIndex(VXCoreStackLayer* layer, int32_t index) {
    if (!layer || indexOfLayer(layer) >= 0) return VX_LOG_EVENT(kVXErrInternal);
    layer->AddRef();
    if (index < 0 || size_t(index) >= mLayers.size())
        mLayers.push_back(layer);
    else
        mLayers.insert(mLayers.begin() + index, layer);
    return kVXNoErr;
}

VXResult VXCoreStackDocCtrlr::removeLayer(VXCoreStackLayer* layer) {
    const int32_t index = indexOfLayer(layer);
    if (index < 0) return VX_LOG_EVENT(kVXErrNotFound);
    if (mTargetLayer == layer) mTargetLayer = nullptr;
    mLayers.erase(mLayers.begin() + index);
    layer->Release();
    return kVXNoErr;
}

void VXCoreStackDocCtrlr::setTargetLayer(VXCoreStackLayer* layer) {
    if (!layer || indexOfLayer(layer) >= 0) mTargetLayer = layer;
}

VXCoreStackCtrlr* VXCoreStackDocCtrlr::targetStackCtrlr() const {
    return mTargetLayer ? mTargetLayer->imageStackCtrlr() : nullptr;
}

VXResult VXCoreStackDocCtrlr::createImage(const VXCoreStackCreateImageParams& params,
                                          VXCoreImage** outImage) {
    if (outImage) *outImage = nullptr;
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    return ctrlr->createImage(params, outImage);
}

VXRectF VXCoreStackDocCtrlr::origImageRectAt100() {
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return VXRectF{};
    }
    return ctrlr->origImageRectAt100();
}

VXRectF VXCoreStackDocCtrlr::filteredImageRectAt100() {
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return VXRectF{};
    }
    return ctrlr->filteredImageRectAt100();
}

VXResult VXCoreStackDocCtrlr::loadArchive(CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackCtrlr* ctrlr = targetStackCtrlr();
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    return ctrlr->loadArchive(archive);
}

VXResult VXCoreStackDocCtrlr::rotate(int32_t orientation, bool keepCrop, bool flag) {
    for (VXCoreStackLayer* layer : mLayers) {
        if (VXCoreStackCtrlr* ctrlr = layer->imageStackCtrlr()) {
            const VXResult err = ctrlr->rotate(orientation, keepCrop, flag, nullptr);
            if (err) return err;
        }
    }
    mOrientation = orientation;
    return kVXNoErr;
}

VXResult VXCoreStackDocCtrlr::rotateDirection(int32_t direction, bool keepCrop, bool flag) {
    return rotate(VXMetaDataCalculateOrientation(mOrientation, direction), keepCrop, flag);
}

VXCoreStackDocCtrlr* VXCoreStackDocCtrlr::makeNewInstance() const {
    return new VXCoreStackDocCtrlr();
}
