/*
 * Answers metadata queries for a browser cell by copying a few properties out of the model's
 * shared metadata object, and passes the badge questions on to the info source. Both pointers are
 * merely stored and never deleted here, so their owners must outlive this delegate's use of them.
 */
#include "sxbrowsemetadatadelegate.h"

#include <QMutexLocker>

#include "brmodeladaptor.h"
#include "brutils.h"
#include "ibrowsemetadatainfo.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"

SXBrowseMetadataDelegate::SXBrowseMetadataDelegate(int32_t listenerPriority, IBrowseMetadataInfo* info,
                                                   BRModelAdaptor* model,
                                                   const QList<TessolBrowserController*>& controllers)
    : mListenerPriority(listenerPriority), mInfo(info), mModel(model), mControllers(controllers) {}

VXResult SXBrowseMetadataDelegate::metadataForItem(const VXExploreKey& key, BItemMetadataParams* params) {
    if (!params) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!mModel) return kVXErrNullObject;
    VXExploreMetadataCopy* metadata = nullptr;
    const VXResult err = mModel->metadataFor(key, &metadata);
    if (err != kVXNoErr) {
        // Cancelling is an ordinary outcome, so it goes back to the caller without a log entry.
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    // A photo not catalogued yet: the model reads it in the background.
    if (!metadata) return kVXErrNotFound;
    {
        // The lock belongs to the metadata object, so the inner scope must end before Release,
        // which may destroy the object.
        QMutexLocker lock(metadata->metadataLock());
        const VXExploreMetadataProperties& properties = metadata->properties();
        params->rating = properties.rating;
        params->likeState = BRUtils::userFlagToLikeDislikeState(properties.userFlag);
        // The label fills both value and colorText.
        params->value = properties.label;
        params->colorText = properties.label;
    }
    metadata->Release();
    return kVXNoErr;
}

bool SXBrowseMetadataDelegate::hasPhotoSettings(const VXExploreKey& key) const {
    return mInfo && mInfo->hasPhotoSettings(key);
}

bool SXBrowseMetadataDelegate::hasGroupedJpg(const VXExploreKey& key) const {
    return mInfo && mInfo->hasGroupedJpg(key);
}

bool SXBrowseMetadataDelegate::photoSettingsFlag(const VXExploreKey& key) const {
    return mInfo && mInfo->photoSettingsFlag(key);
}
