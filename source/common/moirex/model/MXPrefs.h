#pragma once
// Scoped access to the resize model's preferences. Constructing an accessor
// costs nothing; its destructor syncs the store, so every block of reads or
// writes ends on disk. The store is made once per process for this product's
// preference folder and name and then kept.
//
// The store is the module framework's settings store of this product (an INI
// file in the user's configuration folder). Without a store (the product is
// unknown to the registry) reads keep their defaults and writes are dropped;
// no operation fails.

#include <cstdint>

#include "vx/corefoundation/CFBase.h"

class KMFSettings;

class MXPrefs {
public:
    MXPrefs() = default;
    ~MXPrefs();
    MXPrefs(const MXPrefs&) = delete;
    MXPrefs& operator=(const MXPrefs&) = delete;

    // Each get leaves the output unchanged when there is no store and returns 0.
    int32_t getBool(CFStringRef key, bool* value, bool defaultValue);
    int32_t getFloat(CFStringRef key, double* value, double defaultValue);
    int32_t getInt(CFStringRef key, int32_t* value, int32_t defaultValue);
    // A new string (the caller releases it), empty when nothing is stored.
    int32_t getString(CFStringRef key, CFStringRef* value);
    int32_t setBool(CFStringRef key, bool value);
    int32_t setFloat(CFStringRef key, double value);
    int32_t setInt(CFStringRef key, int32_t value);
    int32_t setString(CFStringRef key, CFStringRef value);

    // The shared store, or null when it cannot be made. Never freed.
    static KMFSettings* settings();
};
