/*
 * Keeps a process-wide table from random 64-bit handles to a record pointer and its type name. The
 * table does not own the records, so a handle must be removed before its record dies. Nothing here
 * locks.
 */
#include "mx_request_registry.h"

#include <cstring>
#include <random>
#include <unordered_map>

namespace mxps {

namespace {

struct Entry {
    void* record;
    const char* type;
};

std::unordered_map<uint64_t, Entry>& entries() {
    static std::unordered_map<uint64_t, Entry> map;
    return map;
}

uint64_t randomHandle() {
    static std::mt19937_64 engine{[] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    }()};
    return engine();
}

} // namespace

// Zero is drawn again, as is a handle already in use, so a new entry cannot replace a live one.
uint64_t MXRequestRegistry::addRaw(void* record, const char* type) {
    uint64_t handle = 0;
    do {
        handle = randomHandle();
    } while (handle == 0 || entries().count(handle));
    entries()[handle] = Entry{record, type};
    return handle;
}

// Type names are compared by their text, not by pointer.
void* MXRequestRegistry::findRaw(uint64_t handle, const char* type) {
    auto it = entries().find(handle);
    if (it == entries().end() || std::strcmp(it->second.type, type) != 0) return nullptr;
    return it->second.record;
}

void MXRequestRegistry::remove(uint64_t handle) {
    entries().erase(handle);
}

size_t MXRequestRegistry::count() {
    return entries().size();
}

} // namespace mxps
