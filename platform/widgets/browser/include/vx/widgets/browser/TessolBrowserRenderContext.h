#pragma once
// What one browser controller draws with: the display colour profile its
// screen uses (a profile path or name; empty means sRGB) and whether the
// photos' edit settings are applied to its thumbnails. Models keep one
// record per render context with the cell size it asks for. The controller
// owns its render context; worker threads read it, so both values are kept
// under a lock.

#include <QMutex>
#include <QString>

class TessolBrowserController;

class TessolBrowserRenderContext {
public:
    explicit TessolBrowserRenderContext(TessolBrowserController* owner = nullptr) : mOwner(owner) {}
    TessolBrowserRenderContext(const TessolBrowserRenderContext&) = delete;
    TessolBrowserRenderContext& operator=(const TessolBrowserRenderContext&) = delete;

    // The controller that draws with it (none for a context made alone).
    TessolBrowserController* owner() const { return mOwner; }

    QString displayProfile() const {
        QMutexLocker lock(&mLock);
        return mDisplayProfile;
    }
    void setDisplayProfile(const QString& profile) {
        QMutexLocker lock(&mLock);
        mDisplayProfile = profile;
    }
    bool applySettings() const {
        QMutexLocker lock(&mLock);
        return mApplySettings;
    }
    void setApplySettings(bool on) {
        QMutexLocker lock(&mLock);
        mApplySettings = on;
    }

private:
    TessolBrowserController* const mOwner;
    mutable QMutex mLock;
    QString mDisplayProfile;
    bool mApplySettings = true;
};
