#pragma once
// The handles that name request records in the descriptors the engine
// automation plays. A descriptor is outside input (any host script can play
// the engine filter with its own values), so it never carries an address:
// the automation registers each record for the length of its run and puts a
// random 64-bit handle in the descriptor; the filter looks the handle up with
// the type it expects. An unknown handle, or one registered for another type,
// finds nothing ('PARM' to the caller).
//
// Host's main thread only, like every entry of the plug-in.

#include <cstdint>
#include <cstddef>
#include <typeinfo>

namespace mxps {

class MXRequestRegistry {
public:
    // A new handle for `record` (never 0).
    template <typename T> static uint64_t add(T* record) { return addRaw(record, typeid(T).name()); }
    template <typename T> static T* find(uint64_t handle) {
        return static_cast<T*>(findRaw(handle, typeid(T).name()));
    }
    static void remove(uint64_t handle);
    static size_t count();

private:
    static uint64_t addRaw(void* record, const char* type);
    static void* findRaw(uint64_t handle, const char* type);
};

// Registers a record for one scope (one command of a run).
template <typename T> class MXRegisteredRequest {
public:
    explicit MXRegisteredRequest(T* record) : handle(MXRequestRegistry::add(record)) {}
    ~MXRegisteredRequest() { MXRequestRegistry::remove(handle); }
    MXRegisteredRequest(const MXRegisteredRequest&) = delete;
    MXRegisteredRequest& operator=(const MXRegisteredRequest&) = delete;
    const uint64_t handle;
};

} // namespace mxps
