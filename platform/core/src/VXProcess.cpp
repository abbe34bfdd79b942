#include "vx/core/VXProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXLog.h"

#ifndef SCALORA_VERSION
#define SCALORA_VERSION "1.0.0"
#endif

extern char** environ;

namespace {

// The children this process started and has not yet seen end. Only these
// may be killed by id: an id from anywhere else (a peer, a file) could name
// any process of the user, and an id of a child that was reaped may
// already belong to another program.
std::mutex gChildLock;
std::set<pid_t> gChildren;

uint64_t meminfoField(const char* field) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == field) return kb * 1024;
    }
    return 0;
}

// A number read from a one-line file; 0 for none ("max", missing, not a
// number) and for values meaning no limit (cgroup v1 writes one near 2^63).
uint64_t limitFile(const std::string& path) {
    std::ifstream in(path);
    uint64_t value = 0;
    if (!(in >> value) || value >= (uint64_t(1) << 62)) return 0;
    return value;
}

// This process's own memory bounds, which the machine's figures do not
// show: its address-space limit (RLIMIT_AS) and its control group's memory
// limit (cgroup v2 "memory.max", up the hierarchy; v1 "memory.limit_in_bytes").
// *limit is the smallest (0: none); *left what it leaves now.
void processMemoryBounds(uint64_t* limit, uint64_t* left) {
    *limit = 0;
    *left = 0;
    auto take = [&](uint64_t bound, uint64_t used) {
        if (bound == 0) return;
        const uint64_t remaining = used < bound ? bound - used : 0;
        *left = *limit == 0 ? remaining : std::min(*left, remaining);
        *limit = *limit == 0 ? bound : std::min(*limit, bound);
    };
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        take(uint64_t(as.rlim_cur), kib * 1024);
    }
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const size_t first = line.find(':'),
                     second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // v2: every level up to the root may bound it.
            for (;;) {
                const std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
                take(limitFile(dir + "/memory.max"), limitFile(dir + "/memory.current"));
                if (path.empty() || path == "/") break;
                path = path.substr(0, path.find_last_of('/'));
                if (path.empty()) path = "/";
            }
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            // v1: the group's folder, or (inside a container) the mount's own.
            for (const std::string& dir :
                 {"/sys/fs/cgroup/memory" + path, std::string("/sys/fs/cgroup/memory")}) {
                const uint64_t bound = limitFile(dir + "/memory.limit_in_bytes");
                if (bound == 0) continue;
                take(bound, limitFile(dir + "/memory.usage_in_bytes"));
                break;
            }
        }
    }
}

} // namespace

VXResult VXProcessInit() {
    // Writing to a peer that has gone away must come back as EPIPE, not end
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
    // Image-sized blocks are mapped on their own and unmapped when freed.
    // Left to itself glibc raises this threshold each time such a block is
    // freed (up to 32 MB), after which the images and buffers of the next
    // merge or render come from the heap's arenas, whose freed pages stay
    // with the process: the resident size grew with each merge and was not
    // given back (three 1-megapixel HDR merges left about 400 MB behind,
    // with the threshold fixed about 30 MB).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return kVXNoErr;
}

void VXProcessReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

CFArrayRef VXProcessGetCmdLineCopy() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return nullptr;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CFMutableArrayRef args = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(std::string_view(all).substr(start, end - start)));
        CFArrayAppendValue(args, s);
        start = end + 1;
    }
    return args;
}

CFStringRef VXProcessGetBuildString() {
#ifdef NDEBUG
    static const CFStringRef s = CFSTR(SCALORA_VERSION " (Release, built " __DATE__ " " __TIME__ ")");
#else
    static const CFStringRef s = CFSTR(SCALORA_VERSION " (Debug, built " __DATE__ " " __TIME__ ")");
#endif
    return s;
}

CFStringRef VXProcessGetAppVersion() {
    return CFSTR(SCALORA_VERSION);
}

bool VXProcessGetSandboxed() {
    struct stat st {};
    return ::stat("/.flatpak-info", &st) == 0 || std::getenv("SNAP") != nullptr;
}

int32_t VXProcessGetPID() {
    return static_cast<int32_t>(::getpid());
}

bool VXProcessIsAlive(int32_t processID) {
    if (processID <= 0) return false;
    if (::kill(processID, 0) != 0 && errno != EPERM) return false;
    // A process that has ended but waits to be reaped by its parent (a
    // zombie) still answers signals: it is not alive.
    FILE* f = std::fopen(("/proc/" + std::to_string(processID) + "/stat").c_str(), "r");
    if (!f) return true;
    char line[512] = {0};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const char* close = n ? std::strrchr(line, ')') : nullptr;
    return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

int32_t VXProcessGetNumProcessors() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int32_t>(n) : 1;
}

uint64_t VXProcessGetAvailableMem() {
    uint64_t limit = 0, left = 0;
    processMemoryBounds(&limit, &left);
    const uint64_t machine = meminfoField("MemAvailable:");
    return limit == 0 ? machine : machine == 0 ? left : std::min(machine, left);
}
uint64_t VXProcessGetPhysicalMem() {
    uint64_t limit = 0, left = 0;
    processMemoryBounds(&limit, &left);
    const uint64_t machine = meminfoField("MemTotal:");
    return limit == 0 ? machine : machine == 0 ? limit : std::min(machine, limit);
}

VXResult VXProcessLaunchApplication2(CFURLRef program, CFArrayRef arguments, uint32_t flags,
                                     int32_t* processID) {
    if (processID) *processID = 0;
    char path[4096];
    if (!program ||
        !CFURLGetFileSystemRepresentation(program, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    std::vector<std::string> args{path};
    for (CFIndex i = 0; i < CFArrayGetCount(arguments); ++i) {
        auto a = static_cast<CFStringRef>(CFArrayGetValueAtIndex(arguments, i));
        if (CFGetTypeID(a) == CFStringGetTypeID()) args.push_back(VXCFStringToStd(a));
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (flags & kVXProcessLaunchDetached) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    // Descriptors opened with O_CLOEXEC stay behind; Qt and our own code open
    // everything that way.
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, path, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (err != 0) return VXLogEvent(err, __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> guard(gChildLock);
        gChildren.insert(pid);
    }
    if (processID) *processID = static_cast<int32_t>(pid);
    return kVXNoErr;
}

bool VXProcessIsTrackedChild(int32_t processID) {
    std::lock_guard<std::mutex> guard(gChildLock);
    return processID > 0 && gChildren.count(static_cast<pid_t>(processID)) != 0;
}

VXResult VXProcessKill(int32_t processID) {
    if (processID <= 0) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    std::lock_guard<std::mutex> guard(gChildLock);
    auto it = gChildren.find(static_cast<pid_t>(processID));
    if (it == gChildren.end()) {
        VXLogWithParams(kVXLogError, nullptr, kVXErrBadArgument,
                        "VXProcessKill() refused: process %d is not a child this process tracks", processID);
        return kVXErrBadArgument;
    }
    // A child that has ended is reaped here and forgotten; until it is
    // reaped its id cannot be given to another process, so the signal below
    // reaches the child itself.
    int status = 0;
    pid_t done = ::waitpid(*it, &status, WNOHANG);
    if (done == *it || (done < 0 && errno == ECHILD)) {
        gChildren.erase(it);
        return kVXNoErr;
    }
    if (::kill(processID, SIGTERM) != 0) return VXLogEvent(errno, __FILE__, __LINE__);
    return kVXNoErr;
}

VXResult VXProcessLoadFramework(CFURLRef url, VXLibraryRef* outLibrary) {
    if (!outLibrary) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *outLibrary = nullptr;
    if (!url || !CFURLIsFileURL(url)) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFStringRef pathText = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    std::string path = pathText ? VXCFStringToStd(pathText) : std::string();
    if (pathText) CFRelease(pathText);
    if (path.empty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        path += '/' + path.substr(path.find_last_of('/') + 1);
    }
    // RTLD_LOCAL keeps one plug-in's symbols from resolving another's.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        VXLogWithParams(kVXLogError, nullptr, kVXErrFileOpen, "VXProcessLoadFramework() %s",
                        why ? why : path.c_str());
        return kVXErrFileOpen;
    }
    *outLibrary = handle;
    return kVXNoErr;
}

void* VXProcessGetFunctionPointForName(VXLibraryRef library, const char* name) {
    if (!library || !name) return nullptr;
    return ::dlsym(library, name);
}

void VXProcessUnloadFramework(VXLibraryRef library) {
    if (library) ::dlclose(library);
}

int32_t VXUtilsAtomicIncrement32(volatile int32_t* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
