#pragma once
// Failures that permission bits or a read-only volume cause, produced for
// real whoever runs the tests. The superuser passes every permission check,
// and CI runs the suite as root, so a test that wants such a refusal runs that
// part as the unprivileged user "nobody" (the calling thread only, while a
// scope lives), or mounts a volume in a mount namespace of its own.
//
// Header-only: test programs add tests/support to their include folders.

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace scalora_test {

// A mount namespace of the caller's own, so that it can mount a volume without
// touching the machine's: as root directly, otherwise inside a new user
// namespace (which the kernel allows only while the process has one thread).
// False where neither is allowed.
inline bool privateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Mounts made here must not propagate back to the machine.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes an existing folder refuse new files, for real also as root: a
// read-only bind mount of it over itself in a mount namespace of the
// caller's own (which programs it starts afterwards share), or its write
// bits taken away for an ordinary user. False when neither worked.
inline bool makeReadOnlyFolder(const std::string& path) {
    if (::geteuid() != 0) return ::chmod(path.c_str(), 0555) == 0;
    return privateMountNamespace() && ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The ids a permission test runs under: "nobody" for the superuser, the
// caller's own otherwise (permission bits already bind an ordinary user).
struct UnprivilegedIds {
    uid_t uid;
    gid_t gid;
};
inline UnprivilegedIds unprivilegedIds() {
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
    return {65534, 65534};
}

// Gives `path` and everything below it to the unprivileged user, and lets
// that user pass through the test's own temporary folders above it, so only
// the permission bits the test sets decide what it may do there. Folders
// outside the test's temporary tree are never changed. Nothing to do for an
// ordinary user.
inline void handToUnprivilegedUser(const std::string& path) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) return;
    const UnprivilegedIds ids = unprivilegedIds();
    std::error_code ec;
    if (::lchown(path.c_str(), ids.uid, ids.gid) != 0) return;
    if (fs::is_directory(path, ec))
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            (void)::lchown(entry.path().c_str(), ids.uid, ids.gid);
    const char* root = std::getenv("SCALORA_TEST_TMP");
    if (!root || !*root) return;
    const fs::path top = fs::weakly_canonical(root, ec);
    for (fs::path dir = fs::weakly_canonical(path, ec).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        const std::string text = dir.string();
        if (text.compare(0, top.string().size(), top.string()) != 0) break;
        struct stat st {};
        if (::stat(text.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH))
            (void)::chmod(text.c_str(), (st.st_mode & 07777) | S_IXOTH);
        if (dir == top || dir == dir.parent_path()) break;
    }
}

// While it lives, the calling thread runs as the unprivileged user: its real,
// effective and file-system ids and its groups are nobody's, so it loses the
// superuser's capabilities and permission bits bind it. The saved user id
// stays the superuser's so that the scope can come back. Only the calling
// thread changes (the credential calls go straight to the kernel, which keeps
// ids per thread); threads it starts meanwhile inherit the ids. For an
// ordinary user nothing changes.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser() {
        if (::geteuid() != 0) {
            mOk = true;
            return;
        }
        const UnprivilegedIds ids = unprivilegedIds();
        const int count = ::getgroups(0, nullptr);
        mGroups.resize(size_t(count > 0 ? count : 0));
        if (count > 0 && ::getgroups(count, mGroups.data()) != count) return;
        mGid = ::getegid();
        const gid_t groups[] = {ids.gid};
        if (::syscall(SYS_setgroups, 1, groups) != 0) return;
        if (::syscall(SYS_setresgid, ids.gid, ids.gid, mGid) != 0) {
            restoreGroups();
            return;
        }
        if (::syscall(SYS_setresuid, ids.uid, ids.uid, 0) != 0) {
            ::syscall(SYS_setresgid, mGid, mGid, mGid);
            restoreGroups();
            return;
        }
        mDropped = true;
        mOk = true;
    }
    ~AsUnprivilegedUser() {
        if (!mDropped) return;
        // The user id first: it brings back the capabilities the rest needs.
        ::syscall(SYS_setresuid, 0, 0, 0);
        ::syscall(SYS_setresgid, mGid, mGid, mGid);
        restoreGroups();
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

    // False when the ids could not be changed: the test cannot go on.
    bool ok() const { return mOk; }

private:
    void restoreGroups() { ::syscall(SYS_setgroups, mGroups.size(), mGroups.data()); }

    std::vector<gid_t> mGroups;
    gid_t mGid = 0;
    bool mDropped = false;
    bool mOk = false;
};

} // namespace scalora_test
