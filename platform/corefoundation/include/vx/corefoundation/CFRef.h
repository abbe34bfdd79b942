#pragma once
// C++ helpers over the CF values: an owning reference that releases on scope
// exit, and conversions to and from std::string.

#include <string>
#include <string_view>
#include <utility>

#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFString.h"

// Owns one reference. CFRef<CFStringRef> s(CFStringCreate...) adopts the
// reference a Create or Copy function returned; CFRef<T>::retain(x) adds one
// for a borrowed value.
template <typename T> class CFRef {
public:
    CFRef() = default;
    explicit CFRef(T value) : mValue(value) {}
    CFRef(const CFRef& other) : mValue(other.mValue) {
        if (mValue) CFRetain(mValue);
    }
    CFRef(CFRef&& other) noexcept : mValue(std::exchange(other.mValue, nullptr)) {}
    ~CFRef() {
        if (mValue) CFRelease(mValue);
    }
    CFRef& operator=(CFRef other) noexcept {
        std::swap(mValue, other.mValue);
        return *this;
    }

    static CFRef retain(T value) {
        if (value) CFRetain(value);
        return CFRef(value);
    }

    T get() const { return mValue; }
    operator T() const { return mValue; }
    explicit operator bool() const { return mValue != nullptr; }
    // Gives up ownership: the caller releases the value.
    T release() { return std::exchange(mValue, nullptr); }
    void reset(T value = nullptr) {
        if (mValue) CFRelease(mValue);
        mValue = value;
    }
    // For out parameters: CFFoo(..., ref.out()).
    T* out() {
        reset();
        return &mValue;
    }

private:
    T mValue = nullptr;
};

// The UTF-8 text of a string; empty for null.
std::string VXCFStringToStd(CFStringRef text);
// A new string from UTF-8 bytes; invalid sequences are replaced by U+FFFD so
// that outside text never yields a null string.
CFStringRef VXCFStringCreateFromStd(std::string_view text);
// The string of a key named in code (a dictionary key such as "Params"),
// for a lookup or a store made at once: kept by this thread and handed out
// again for the same text at the same address, so reading and writing
// settings by name makes no string each time. Not owned by the caller
// (retain it to keep it); valid until this thread's next call.
CFStringRef VXCFStringKey(const char* text);
