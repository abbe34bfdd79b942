#pragma once
// The catalog's preview generator: the catalog does not render previews of
// its photos itself, it asks the generator the application installs
// (VXExploreService::setPreviewGenerator) and hears back through the
// completion callback it keeps in the generator. The catalog calls the three
// operations on its own threads (any thread); the generator calls the
// completion callback on its worker threads.

#include <functional>
#include <mutex>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

// One photo the catalog wants a preview of.
class VXExplorePreviewRequest {
public:
    VXExplorePreviewRequest(const VXExploreKey& key, const VXQtPath& path) : mKey(key), mPath(path) {}
    const VXExploreKey& key() const { return mKey; }
    const VXQtPath& path() const { return mPath; }

private:
    VXExploreKey mKey;
    VXQtPath mPath;
};

class IExplorePreviewBridge : public CBaseCore {
public:
    // Called with the key and 0 (ready) or the job's code when a preview the
    // generator queued is done.
    using CompletionCallback = std::function<void(const VXExploreKey&, VXResult)>;

    // cached: the preview was there already; again: the catalog may ask
    // for this photo again later (false takes it out of the retries).
    virtual VXResult generatePreview(const VXExplorePreviewRequest* request, bool* cached, bool* again) = 0;
    virtual VXResult invalidatePreview(const VXExplorePreviewRequest* request) = 0;
    virtual VXResult removePreview(const VXExplorePreviewRequest* request) = 0;

    void setCompletionCallback(CompletionCallback callback) {
        std::lock_guard<std::mutex> guard(mCallbackLock);
        mCallback = std::move(callback);
    }
    bool hasCompletionCallback() const {
        std::lock_guard<std::mutex> guard(mCallbackLock);
        return bool(mCallback);
    }
    // Calls the callback when one is set (outside the lock).
    void complete(const VXExploreKey& key, VXResult code) const {
        CompletionCallback callback;
        {
            std::lock_guard<std::mutex> guard(mCallbackLock);
            callback = mCallback;
        }
        if (callback) callback(key, code);
    }

protected:
    ~IExplorePreviewBridge() override = default;

private:
    mutable std::mutex mCallbackLock;
    CompletionCallback mCallback;
};
