#include "vx/document/VXDocInProgress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vx/core/VXLog.h"

namespace {

// A slot is free (0), being filled or emptied by its owner (1), or holds an
// entry (2). Only the owner moves it out of 1; readers trust the path and
// the thread id only in state 2.
enum : uint32_t { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<uint32_t> state{kFree};
    std::atomic<uint64_t> thread{0};
    char path[kVXDocInProgressPathMax];
};

// Zero-initialised storage: untouched slots cost no memory until used.
Slot gSlots[kVXDocInProgressSlots];
std::atomic<int32_t> gHighWater{0};
std::atomic<bool> gFullLogged{false};
std::atomic<bool> gTooLongLogged{false};

// The journal's layout: a magic, then one record per slot of the table.
// A record's state is kHeld while its path is the slot's; the path is
// written before the state says so.
constexpr char kJournalMagic[16] = "VXDecodeTable1";
constexpr char kJournalPrefix[] = "DecodesInProgress-";
constexpr char kJournalSuffix[] = ".journal";
struct JournalRecord {
    uint32_t state;
    uint32_t length;
    char path[kVXDocInProgressPathMax];
};
constexpr size_t kJournalBytes = sizeof kJournalMagic + sizeof(JournalRecord) * kVXDocInProgressSlots;

std::atomic<JournalRecord*> gJournal{nullptr};
// The journal's path, for its removal (also inside a signal handler).
char gJournalPath[kVXDocInProgressPathMax + 64];
std::atomic<bool> gJournalNamed{false};
// The process that made it: a child forked from it (which inherits the
// mapping and the handlers run at exit) never removes its parent's.
std::atomic<pid_t> gJournalOwner{0};
std::atomic<int> gJournalFd{-1};

void journalHold(int32_t i, const char* path, size_t length) {
    JournalRecord* journal = gJournal.load(std::memory_order_acquire);
    if (!journal) return;
    JournalRecord& r = journal[i];
    std::memcpy(r.path, path, length + 1);
    r.length = uint32_t(length);
    std::atomic_ref<uint32_t>(r.state).store(kHeld, std::memory_order_release);
}

void journalRelease(int32_t i) {
    if (JournalRecord* journal = gJournal.load(std::memory_order_acquire))
        std::atomic_ref<uint32_t>(journal[i].state).store(kFree, std::memory_order_release);
}

bool isJournalName(const char* name) {
    const size_t n = std::strlen(name), p = sizeof kJournalPrefix - 1, s = sizeof kJournalSuffix - 1;
    return n > p + s && std::memcmp(name, kJournalPrefix, p) == 0 &&
           std::strcmp(name + n - s, kJournalSuffix) == 0;
}

// The held entries of a journal no live process holds (its lock is free),
// which is then removed; nothing for a journal in use.
void readLeftJournal(const std::string& path, std::vector<std::string>* out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    std::vector<char> bytes(kJournalBytes);
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (n == ssize_t(kJournalBytes) && std::memcmp(bytes.data(), kJournalMagic, sizeof kJournalMagic) == 0) {
        for (int32_t i = 0; i < kVXDocInProgressSlots; ++i) {
            JournalRecord r;
            std::memcpy(&r, bytes.data() + sizeof kJournalMagic + sizeof(JournalRecord) * size_t(i),
                        sizeof r);
            if (r.state == kHeld && r.length > 0 && r.length < kVXDocInProgressPathMax &&
                r.path[r.length] == 0)
                out->emplace_back(r.path, r.length);
        }
    }
    ::unlink(path.c_str());
    ::close(fd);
}

void removeJournalAtExit() {
    VXDocInProgressRemoveJournal();
}

} // namespace

VXResult VXDocInProgressOpenJournal(const char* folder, std::vector<std::string>* leftBehind) {
    if (!folder || !*folder || !leftBehind) return kVXErrBadArgument;
    VXDocInProgressRemoveJournal();
    if (DIR* dir = ::opendir(folder)) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir))
            if (isJournalName(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : names)
            readLeftJournal(std::string(folder) + "/" + name, leftBehind);
    }
    const std::string path =
        std::string(folder) + "/" + kJournalPrefix + std::to_string(::getpid()) + kJournalSuffix;
    if (path.size() >= sizeof gJournalPath) return kVXErrBadArgument;
    // Made and locked under a name no reader looks for, then put in place:
    // a start that scans meanwhile never takes a journal being made for one
    // left behind.
    const std::string making = path + ".new";
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int e = errno;
        VXLogWithParams(kVXLogError, "VXDocInProgress", e, "The decode journal %s cannot be made: %s",
                        making.c_str(), std::strerror(e));
        return kVXErrFileWrite;
    }
    void* map = MAP_FAILED;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, off_t(kJournalBytes)) == 0)
        map = ::mmap(nullptr, kJournalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED || ::rename(making.c_str(), path.c_str()) != 0) {
        const int e = errno;
        if (map != MAP_FAILED) ::munmap(map, kJournalBytes);
        ::unlink(making.c_str());
        ::close(fd);
        VXLogWithParams(kVXLogError, "VXDocInProgress", e, "The decode journal %s cannot be made: %s",
                        path.c_str(), std::strerror(e));
        return kVXErrFileWrite;
    }
    std::memcpy(map, kJournalMagic, sizeof kJournalMagic);
    auto* records = reinterpret_cast<JournalRecord*>(static_cast<char*>(map) + sizeof kJournalMagic);
    // The decodes under way now go in as well.
    for (int32_t i = 0; i < kVXDocInProgressSlots; ++i) {
        Slot& slot = gSlots[i];
        if (slot.state.load(std::memory_order_acquire) == kHeld) {
            std::memcpy(records[i].path, slot.path, kVXDocInProgressPathMax);
            records[i].length = uint32_t(std::strlen(records[i].path));
            records[i].state = kHeld;
        }
    }
    std::memcpy(gJournalPath, path.c_str(), path.size() + 1);
    gJournalFd.store(fd); // held open (and locked) while it is the process's journal
    gJournalOwner.store(::getpid());
    gJournalNamed.store(true, std::memory_order_release);
    gJournal.store(records, std::memory_order_release);
    static const bool registered = std::atexit(removeJournalAtExit) == 0;
    (void)registered;
    return kVXNoErr;
}

void VXDocInProgressRemoveJournal() {
    // The mapping stays (a decode may be writing to it this moment); the
    // file goes, so no later start reads it.
    gJournal.store(nullptr, std::memory_order_release);
    const bool own = gJournalOwner.load() == ::getpid();
    if (gJournalNamed.exchange(false) && own) ::unlink(gJournalPath);
    if (const int fd = gJournalFd.exchange(-1); fd >= 0) ::close(fd);
}

uint64_t VXDocCurrentThreadID() {
    return static_cast<uint64_t>(gettid());
}

int32_t VXDocBeginInProgress(const char* path) {
    if (!path || !*path) return -1;
    const size_t length = std::strlen(path);
    if (length >= kVXDocInProgressPathMax) {
        if (!gTooLongLogged.exchange(true))
            VXLogWithParams(kVXLogError, "VXDocInProgress", 0,
                            "A path of %zu bytes is too long for the decode table; it is not tracked.",
                            length);
        return -1;
    }
    const uint64_t thread = VXDocCurrentThreadID();
    for (int32_t i = 0; i < kVXDocInProgressSlots; ++i) {
        Slot& slot = gSlots[i];
        uint32_t expected = kFree;
        if (slot.state.load(std::memory_order_relaxed) != kFree ||
            !slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            continue;
        std::memcpy(slot.path, path, length + 1);
        slot.thread.store(thread, std::memory_order_relaxed);
        slot.state.store(kHeld, std::memory_order_release);
        journalHold(i, path, length);
        int32_t high = gHighWater.load(std::memory_order_relaxed);
        while (high < i + 1 && !gHighWater.compare_exchange_weak(high, i + 1, std::memory_order_release)) {
        }
        return i;
    }
    if (!gFullLogged.exchange(true))
        VXLogWithParams(kVXLogError, "VXDocInProgress", 0,
                        "The decode table is full (%d decodes at once); further decodes are not tracked.",
                        kVXDocInProgressSlots);
    return -1;
}

void VXDocEndInProgress(int32_t index) {
    if (index < 0 || index >= kVXDocInProgressSlots) return;
    journalRelease(index);
    Slot& slot = gSlots[index];
    slot.state.store(kFilling, std::memory_order_relaxed);
    slot.thread.store(0, std::memory_order_relaxed);
    slot.path[0] = '\0';
    slot.state.store(kFree, std::memory_order_release);
}

int32_t VXDocGetInProgressCount() {
    return gHighWater.load(std::memory_order_acquire);
}

bool VXDocGetInProgress(int32_t index, const char** path, uint64_t* threadID) {
    if (index < 0 || index >= kVXDocInProgressSlots) return false;
    Slot& slot = gSlots[index];
    if (slot.state.load(std::memory_order_acquire) != kHeld) return false;
    if (path) *path = slot.path;
    if (threadID) *threadID = slot.thread.load(std::memory_order_relaxed);
    return true;
}
