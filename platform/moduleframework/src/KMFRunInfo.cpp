/*
 * Keeps the objects a run works with, along with a photo entry type that holds a counted location
 * and two flags. Settings have a single owner and are deleted; the other objects are reference
 * counted and change hands through exchange. Their setters add a reference of their own, so the
 * caller keeps the one it has.
 */
#include "vx/moduleframework/KMFRunInfo.h"

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

// Retains the new object before releasing the old one, so setting the same
// object again never frees it.
template <class T> void exchange(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    T* old = slot;
    // Filled before the old object is released, so code run by that Release already finds the new
    // value here.
    slot = value;
    if (old) old->Release();
}

} // namespace

KMFRunInfoPhoto::KMFRunInfoPhoto(VXPhotoLocation* location, bool flag1, bool flag2)
    : mLocation(location), mFlag1(flag1), mFlag2(flag2) {
    if (mLocation) mLocation->AddRef();
}

KMFRunInfoPhoto::KMFRunInfoPhoto(const KMFRunInfoPhoto& other)
    : mLocation(other.mLocation), mFlag1(other.mFlag1), mFlag2(other.mFlag2) {
    if (mLocation) mLocation->AddRef();
}

KMFRunInfoPhoto& KMFRunInfoPhoto::operator=(const KMFRunInfoPhoto& other) {
    exchange(mLocation, other.mLocation);
    mFlag1 = other.mFlag1;
    mFlag2 = other.mFlag2;
    return *this;
}

KMFRunInfoPhoto::~KMFRunInfoPhoto() {
    if (mLocation) mLocation->Release();
}

KMFRunInfo::~KMFRunInfo() {
    delete mSettings;
    exchange(mPreset, static_cast<KMFPreset*>(nullptr));
    exchange(mDocCtrlr, static_cast<VXCoreStackDocCtrlr*>(nullptr));
    exchange(mTransaction, static_cast<KMFPluginTransaction*>(nullptr));
}

// Takes ownership. Passing the object already held must change nothing, as deleting it would leave
// mSettings dangling.
void KMFRunInfo::setSettings(KMFSettings* settings) {
    if (settings == mSettings) return;
    delete mSettings;
    mSettings = settings;
}

// Hands ownership to the caller; clearing the field keeps the destructor from deleting the object
// as well.
KMFSettings* KMFRunInfo::takeSettings() {
    KMFSettings* s = mSettings;
    mSettings = nullptr;
    return s;
}

void KMFRunInfo::setPreset(KMFPreset* preset) {
    exchange(mPreset, preset);
}
KMFPreset* KMFRunInfo::makePreset() {
    if (!mPreset) {
        auto* made = new KMFPreset();
        setPreset(made);
        // Creation gives one reference and setPreset adds a second; dropping the first leaves 2 -
        // 1 = 1, held by mPreset.
        made->Release();
    }
    return mPreset;
}
void KMFRunInfo::setDocCtrlr(VXCoreStackDocCtrlr* ctrlr) {
    exchange(mDocCtrlr, ctrlr);
}
void KMFRunInfo::setTransaction(KMFPluginTransaction* transaction) {
    exchange(mTransaction, transaction);
}
