#pragma once
// The slot that holds a service's shared instance: the application's running
// service, replaced at start-up and cleared at shutdown while other threads
// may read it. The slot holds one reference to what it stores (AddRef /
// Release, as CBaseCore has) and never releases it on its own at exit.

#include <mutex>

template <class T> class VXSharedInstance {
public:
    // The stored instance without a reference of its own (null when none).
    T* get() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mInstance;
    }

    // The stored instance with a reference for the caller to release.
    T* getAddRef() const {
        std::lock_guard<std::mutex> lock(mLock);
        if (mInstance) mInstance->AddRef();
        return mInstance;
    }

    // Stores `instance` (null clears the slot); the one it replaces is
    // released outside the lock, since its teardown may read the slot again.
    void set(T* instance) {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (instance == mInstance) return;
            if (instance) instance->AddRef();
            old = mInstance;
            mInstance = instance;
        }
        if (old) old->Release();
    }

private:
    mutable std::mutex mLock;
    T* mInstance = nullptr;
};
