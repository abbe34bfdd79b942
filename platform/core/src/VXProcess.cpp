#include "vx/core/VXProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace

VXResult VXProcessInit() {
    // Writing to a peer that has gone away must come back as EPIPE, not end
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    return kVXNoErr;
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
    return meminfoField("MemAvailable:");
}
uint64_t VXProcessGetPhysicalMem() {
    return meminfoField("MemTotal:");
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
