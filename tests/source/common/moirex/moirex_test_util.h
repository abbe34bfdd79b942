#pragma once
// Shared set-up of the resize model tests: a model with its engine data
// source, set up for a photo, with an empty preference store.

#include "vx/moduleframework/KMFSettings.h"
#include <cstdlib>
#include <string>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "MXPrefs.h"
#include "vx/core/VXLocale.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace moirextest {

// Owns one reference of a counted object.
template <typename T> struct Counted {
    T* p = nullptr;
    Counted() = default;
    explicit Counted(T* object) : p(object) {}
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

inline void clearPrefs() {
    if (QSettings* s = MXPrefs::settings()) {
        s->clear();
        s->sync();
    }
}

struct ModelUnderTest {
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    Counted<GXModel> model{new GXModel()};

    explicit ModelUnderTest(int32_t width = 3000, int32_t height = 2000, double resolution = 300,
                            int32_t maxDimension = kGXMaxDimension) {
        model->setup(ds.get(), width, height, resolution, 4, maxDimension, "/tmp/tiles");
    }
    GXModel* operator->() const { return model.get(); }
};

inline CFMutableDictionaryRef newDict() {
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

inline std::string tempDir() {
    const char* t = std::getenv("SCALORA_TEST_TMP");
    return t && t[0] ? std::string(t) : std::string("/tmp");
}

} // namespace moirextest
