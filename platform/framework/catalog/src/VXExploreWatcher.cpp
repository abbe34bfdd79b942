#include "vx/framework/VXExploreWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/core/VXThreads.h"

namespace {

// How long a move's first half waits for its second (rounds of a few
// milliseconds each).
constexpr int kMoveWaits = 5;
constexpr int kMoveWaitMs = 10;
constexpr uint32_t kEventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

QString clean(const VXQtPath& path) {
    return QDir::cleanPath(path.toString());
}

QString parentOf(const QString& path) {
    const int slash = path.lastIndexOf(QChar('/'));
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Whole components: "/a/b" holds "/a/b/c" but not "/a/bc".
bool isBelow(const QString& path, const QString& folder) {
    return path != folder && VXQtPathUtils::isPathInsideFolder(path, folder);
}

// A folder's identity on its file system, to know it again under another
// name.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId& o) const { return dev == o.dev && ino == o.ino; }
};

bool folderIdOf(const QString& path, FolderId* id) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

// A registered root and the folders above it, each by its identity, from
// the root up to "/": a root whose parent (or a folder further up) was
// renamed is found through the first one still in place.
struct RootIds {
    QList<FolderId> chain; // [0] the root itself
};

RootIds rootIdsOf(const QString& root) {
    RootIds ids;
    for (QString p = root; !p.isEmpty(); p = p == QLatin1String("/") ? QString() : parentOf(p)) {
        FolderId id;
        if (!folderIdOf(p, &id)) break;
        ids.chain.append(id);
    }
    return ids;
}

// The path a root moved to, found from the folders above it that are still
// in place (the root's components below the renamed one kept their names);
// empty when it cannot be found.
QString findMovedRoot(const QString& root, const RootIds& ids) {
    if (ids.chain.isEmpty()) return QString();
    const QStringList parts = root.split(QChar('/'), Qt::SkipEmptyParts);
    // ids.chain[i] belongs to the folder with parts.size() - i components.
    for (int i = 1; i < ids.chain.size(); ++i) {
        const int depth = int(parts.size()) - i; // components of the ancestor
        if (depth < 0) break;
        const QString ancestor = QChar('/') + QStringList(parts.mid(0, depth)).join(QChar('/'));
        FolderId there;
        if (!folderIdOf(ancestor, &there) || !(there == ids.chain.at(i))) continue;
        // The ancestor is in place: its child on the way to the root was
        // renamed; found by its identity among the ancestor's folders.
        const FolderId child = ids.chain.at(i - 1);
        const QFileInfoList entries = QDir(ancestor).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            FolderId id;
            if (!folderIdOf(path, &id) || !(id == child)) continue;
            QString candidate = path;
            for (int k = depth + 1; k < parts.size(); ++k)
                candidate += QChar('/') + parts.at(k);
            FolderId found;
            return folderIdOf(candidate, &found) && found == ids.chain.first() ? candidate : QString();
        }
        return QString();
    }
    return QString();
}

// Components that begin with a dot: a folder moved into one (the desktop's
// trash, a program's own dot-folder) has left the places photos are shown.
int hiddenComponents(const QString& path) {
    int n = 0;
    for (const QString& part : path.split(QChar('/'), Qt::SkipEmptyParts))
        if (part.startsWith(QChar('.'))) ++n;
    return n;
}

// One entry of a folder compared by time.
struct Listed {
    qint64 modified = 0; // nanoseconds
    bool folder = false;
    bool operator==(const Listed& o) const { return modified == o.modified && folder == o.folder; }
};
using Listing = QHash<QString, Listed>;

Listing listFolder(const QString& folder) {
    Listing listing;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                    QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        struct stat st {};
        if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0) continue;
        listing.insert(info.fileName(),
                       {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, S_ISDIR(st.st_mode)});
    }
    return listing;
}

struct Registration {
    QString root;
    // The path it was registered under: a root followed to a new path is
    // still unwatched by it.
    QString registered;
    IVXExploreDSWatcherObserver* observer = nullptr;
    QString client;
    uint32_t options = 0;
    bool recursive() const { return options & kVXExploreWatchRecursive; }
    bool covers(const QString& path) const {
        return path == root || parentOf(path) == root || (recursive() && isBelow(path, root));
    }
    bool coversFolder(const QString& folder) const {
        return folder == root || (recursive() && isBelow(folder, root));
    }
};

struct Suspension {
    QString folder;
    bool recursive = false;
    int count = 0;
    bool holds(const QString& path) const {
        return path == folder || (recursive ? isBelow(path, folder) : parentOf(path) == folder);
    }
};

struct Raw {
    QString path;
    QString second;
    int32_t kind = 0;
};

struct Delivery {
    IVXExploreDSWatcherObserver* observer = nullptr;
    QString client;
    QList<VXExploreDSPathResult> results;
};

} // namespace

struct VXExploreWatcher::State {
    mutable std::mutex lock;
    std::condition_variable idle; // a report finished
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> stopping{false};
    int cap = 0;
    int rescanMs = 2000;

    QList<Registration> registrations;
    QList<Suspension> suspensions;
    QHash<IVXExploreDSWatcherObserver*, int> suspendedObservers; // nesting counts
    QHash<int, QString> wdPath;
    QHash<QString, int> pathWd;
    QHash<QString, Listing> polled;
    // Each registered root's identity: a root moved or renamed as a whole,
    // whose own watch tells only that it moved, is found at its new path by
    // it.
    QHash<QString, RootIds> rootIds;
    int batchDepth = 0;
    QList<Delivery> held;
    IVXExploreDSWatcherObserver* current = nullptr;
    std::chrono::steady_clock::time_point lastRescan = std::chrono::steady_clock::now();

    ~State() {
        for (int f : {fd, wake[0], wake[1]})
            if (f >= 0) ::close(f);
    }

    void holdRoot(const QString& root) {
        if (rootIds.contains(root)) return;
        RootIds ids = rootIdsOf(root);
        if (!ids.chain.isEmpty()) rootIds.insert(root, ids);
    }

    void releaseUnusedRoots() {
        for (auto it = rootIds.begin(); it != rootIds.end();) {
            const QString root = it.key();
            const bool used = std::any_of(registrations.begin(), registrations.end(),
                                          [&](const Registration& r) { return r.root == root; });
            it = used ? std::next(it) : rootIds.erase(it);
        }
    }

    // The registrations and watches of a folder and what lies below it
    // follow it to its new path.
    void moveRegistrations(const QString& from, const QString& to) {
        renameTree(from, to);
        for (Registration& r : registrations) {
            if (r.root == from)
                r.root = to;
            else if (isBelow(r.root, from))
                r.root = to + r.root.mid(from.size());
        }
        if (rootIds.contains(from)) rootIds.insert(to, rootIds.take(from));
    }

    // Roots that are no longer where they were registered. One found again
    // (among the folders that just arrived in a watched folder, else through
    // the nearest folder above it still in place) is followed to its new
    // path, as a rename; one moved into a hidden folder (the trash) or out of
    // sight counts as gone, once. Only the root whose own watch told of its
    // move (selfWd; kAnyRoot for all) is taken for gone: another one's
    // events may not have been read yet.
    // The reports are added to raws; arrivals that were the root itself
    // leave them.
    static constexpr int kNoRoot = -1;
    static constexpr int kAnyRoot = -2;
    void followMovedRoots(QList<Raw>* raws, int selfWd = kNoRoot) {
        const QStringList roots = rootIds.keys();
        for (const QString& root : roots) {
            if (!rootIds.contains(root)) continue; // followed along with an outer root
            const RootIds ids = rootIds.value(root);
            if (ids.chain.isEmpty()) continue;
            const FolderId id = ids.chain.first();
            FolderId here;
            if (folderIdOf(root, &here) && here == id) continue;
            QString now;
            for (const Raw& r : std::as_const(*raws)) {
                FolderId there;
                if (r.kind == kVXExploreDSChangeCreated && folderIdOf(r.path, &there) && there == id) {
                    now = r.path;
                    break;
                }
            }
            if (now.isEmpty()) now = findMovedRoot(root, ids);
            const bool told = selfWd == kAnyRoot || (selfWd >= 0 && pathWd.value(root, kNoRoot) == selfWd);
            if (now.isEmpty() && !told) continue;
            if (now.isEmpty() || hiddenComponents(now) > hiddenComponents(root)) {
                if (!std::any_of(raws->begin(), raws->end(), [&](const Raw& r) {
                        return r.kind == kVXExploreDSChangeRemoved && r.path == root;
                    }))
                    raws->append({root, QString(), kVXExploreDSChangeRemoved});
                dropTree(root);
                rootIds.remove(root);
                continue;
            }
            // Its arrival was reported as a creation: it is this rename.
            raws->erase(std::remove_if(raws->begin(), raws->end(),
                                       [&](const Raw& r) {
                                           return r.kind == kVXExploreDSChangeCreated &&
                                                  (r.path == now || isBelow(r.path, now));
                                       }),
                        raws->end());
            const bool reported = std::any_of(raws->begin(), raws->end(), [&](const Raw& r) {
                return r.kind == kVXExploreDSChangeRenamed && r.path == root && r.second == now;
            });
            if (!reported) raws->append({root, now, kVXExploreDSChangeRenamed});
            moveRegistrations(root, now);
            // The folders above it may have changed: known afresh.
            const RootIds fresh = rootIdsOf(now);
            if (!fresh.chain.isEmpty()) rootIds.insert(now, fresh);
        }
    }

    // Tried once: without the kernel's watches every folder is compared by
    // time, on the same thread, which the wake pipe still stops promptly.
    bool opened = false;
    void open() {
        if (opened) return;
        opened = true;
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            VXLogWithParams(kVXLogError, "VXExploreService", kVXErrSystemObject,
                            "Folder watching cannot start (errno %d); folders are compared by time.", errno);
    }

    // Watches one folder, by the kernel while under the cap, else by time.
    // True when the kernel watches it.
    bool addFolder(const QString& folder) {
        if (pathWd.contains(folder)) return true;
        if (polled.contains(folder)) return false;
        if (fd >= 0 && pathWd.size() < cap) {
            const int wd = ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), kEventMask);
            if (wd >= 0) {
                // Two paths for one folder (a bind mount, a hard-linked
                // path): the kernel hands back the same descriptor; keep the
                // first path.
                if (!wdPath.contains(wd)) {
                    wdPath.insert(wd, folder);
                    pathWd.insert(folder, wd);
                }
                return true;
            }
            if (errno != ENOSPC && errno != ENOMEM) return false; // gone or unreadable: nothing to watch
        }
        polled.insert(folder, listFolder(folder));
        return false;
    }

    void addTree(const QString& root, bool recursive) {
        QStringList work{root};
        while (!work.isEmpty()) {
            const QString folder = work.takeFirst();
            addFolder(folder);
            if (!recursive) continue;
            const QFileInfoList subs = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                                  QDir::Hidden | QDir::NoSymLinks);
            for (const QFileInfo& sub : subs)
                work.append(QDir::cleanPath(sub.absoluteFilePath()));
        }
    }

    void dropFolder(const QString& folder) {
        auto it = pathWd.find(folder);
        if (it != pathWd.end()) {
            if (fd >= 0) ::inotify_rm_watch(fd, it.value());
            wdPath.remove(it.value());
            pathWd.erase(it);
        }
        polled.remove(folder);
    }

    // Drops the folders no registration needs any more.
    void prune() {
        QStringList all = pathWd.keys();
        all += polled.keys();
        for (const QString& folder : all) {
            const bool needed = std::any_of(registrations.begin(), registrations.end(),
                                            [&](const Registration& r) { return r.coversFolder(folder); });
            if (!needed) dropFolder(folder);
        }
    }

    bool recursiveCover(const QString& folder) const {
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const Registration& r) { return r.recursive() && r.coversFolder(folder); });
    }

    // A folder and what is below it took a new path.
    void renameTree(const QString& from, const QString& to) {
        auto move = [&](const QString& p) -> QString { return p == from ? to : to + p.mid(from.size()); };
        QHash<QString, int> nextWd;
        for (auto it = pathWd.begin(); it != pathWd.end(); ++it) {
            const QString p = (it.key() == from || isBelow(it.key(), from)) ? move(it.key()) : it.key();
            nextWd.insert(p, it.value());
            wdPath[it.value()] = p;
        }
        pathWd = nextWd;
        QHash<QString, Listing> nextPolled;
        for (auto it = polled.begin(); it != polled.end(); ++it)
            nextPolled.insert((it.key() == from || isBelow(it.key(), from)) ? move(it.key()) : it.key(),
                              it.value());
        polled = nextPolled;
    }

    void dropTree(const QString& folder) {
        QStringList all = pathWd.keys();
        all += polled.keys();
        for (const QString& p : all)
            if (p == folder || isBelow(p, folder)) dropFolder(p);
    }

    bool suspended(const QString& path) const {
        return std::any_of(suspensions.begin(), suspensions.end(),
                           [&](const Suspension& s) { return s.count > 0 && s.holds(path); });
    }

    // Sorts raw changes into one delivery per observer and client.
    void route(const QList<Raw>& raws, QList<Delivery>* out) const {
        for (const Raw& raw : raws) {
            if (suspended(raw.path) || (!raw.second.isEmpty() && suspended(raw.second))) continue;
            for (const Registration& r : registrations) {
                if (!r.covers(raw.path) && (raw.second.isEmpty() || !r.covers(raw.second))) continue;
                auto it = std::find_if(out->begin(), out->end(), [&](const Delivery& d) {
                    return d.observer == r.observer && d.client == r.client;
                });
                if (it == out->end()) {
                    out->append({r.observer, r.client, {}});
                    it = out->end() - 1;
                }
                VXExploreDSPathResult result;
                result.path = VXQtPath(raw.path);
                if (!raw.second.isEmpty()) result.secondPath = VXQtPath(raw.second);
                result.changeType = raw.kind;
                it->results.append(result);
            }
        }
    }

    // Reads what the kernel has queued; answers the changes.
    QList<Raw> readEvents() {
        QList<Raw> raws;
        struct Move {
            uint32_t cookie;
            QString path;
            bool folder;
        };
        QList<Move> moves;
        // A folder moved in from outside the watched ones may be a root
        // moved as a whole: the root's own event comes just after it.
        bool awaitingSelf = false;
        // A root whose parent was renamed hears nothing of it: it is
        // followed before its events are given paths.
        followMovedRoots(&raws);
        alignas(inotify_event) char buffer[16384];
        // The kernel queues a rename's two halves one after the other, so a
        // read can come between them: a move whose other half has not come
        // yet waits a little for it before it counts as gone (a rename
        // reported as a removal and a creation would lose the photo's
        // catalog state).
        for (int waits = 0;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                if ((moves.isEmpty() && !awaitingSelf) || waits >= kMoveWaits) break;
                pollfd ready{fd, POLLIN, 0};
                if (::poll(&ready, 1, kMoveWaitMs) <= 0) break;
                ++waits;
                continue;
            }
            for (char* p = buffer; p < buffer + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + ev->len;
                if (ev->mask & IN_Q_OVERFLOW) {
                    for (const Registration& r : registrations)
                        raws.append({r.root, QString(), kVXExploreDSChangeRescan});
                    continue;
                }
                const QString folder = wdPath.value(ev->wd);
                if (ev->mask & IN_IGNORED) {
                    if (!folder.isEmpty()) {
                        pathWd.remove(folder);
                        wdPath.remove(ev->wd);
                    }
                    continue;
                }
                if (folder.isEmpty()) continue; // a watch dropped meanwhile
                const bool isDir = ev->mask & IN_ISDIR;
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    // Only the roots report themselves; inner folders were
                    // reported by their parent's watch.
                    const bool root = std::any_of(registrations.begin(), registrations.end(),
                                                  [&](const Registration& r) { return r.root == folder; });
                    if (root && (ev->mask & IN_DELETE_SELF)) {
                        raws.append({folder, QString(), kVXExploreDSChangeRemoved});
                        rootIds.remove(folder);
                    }
                    // A moved folder's own event carries no new name: a
                    // root is found again by its identity.
                    if (ev->mask & IN_MOVE_SELF) {
                        followMovedRoots(&raws, ev->wd);
                        awaitingSelf = false;
                    }
                    continue;
                }
                const QString path = folder + QChar('/') + QFile::decodeName(ev->name);
                if (ev->mask & IN_MOVED_FROM) {
                    moves.append({ev->cookie, path, isDir});
                } else if (ev->mask & IN_MOVED_TO) {
                    auto it = std::find_if(moves.begin(), moves.end(),
                                           [&](const Move& m) { return m.cookie == ev->cookie; });
                    if (it != moves.end()) {
                        raws.append({it->path, path, kVXExploreDSChangeRenamed});
                        if (isDir) renameTree(it->path, path);
                        moves.erase(it);
                    } else {
                        raws.append({path, QString(), kVXExploreDSChangeCreated});
                        if (isDir && recursiveCover(path)) addTree(path, true);
                        awaitingSelf = awaitingSelf || (isDir && !rootIds.isEmpty());
                    }
                } else if (ev->mask & IN_CREATE) {
                    raws.append({path, QString(), kVXExploreDSChangeCreated});
                    // A new folder in a recursive registration is watched at
                    // once, and what was made in it before the watch took
                    // hold is reported as created.
                    if (isDir && recursiveCover(path)) {
                        addTree(path, true);
                        const QFileInfoList inside = QDir(path).entryInfoList(
                            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
                        for (const QFileInfo& info : inside)
                            raws.append({QDir::cleanPath(info.absoluteFilePath()), QString(),
                                         kVXExploreDSChangeCreated});
                    }
                } else if (ev->mask & IN_DELETE) {
                    raws.append({path, QString(), kVXExploreDSChangeRemoved});
                    if (isDir) dropTree(path);
                } else if (ev->mask & IN_CLOSE_WRITE) {
                    raws.append({path, QString(), kVXExploreDSChangeModified});
                } else if (ev->mask & IN_ATTRIB) {
                    raws.append({path, QString(), kVXExploreDSChangeAttributes});
                }
            }
        }
        followMovedRoots(&raws);
        // Moved out of the watched folders: gone as far as we can tell.
        for (const Move& m : moves) {
            raws.append({m.path, QString(), kVXExploreDSChangeRemoved});
            if (m.folder) dropTree(m.path);
        }
        return raws;
    }

    // Compares the folders beyond the cap with their last listing.
    QList<Raw> rescan() {
        QList<Raw> raws;
        // A root no longer in its place is followed (its listings go along)
        // or reported gone once the other folders told what arrived in them;
        // its folders wait till then.
        QStringList moved;
        for (auto it = rootIds.cbegin(); it != rootIds.cend(); ++it) {
            FolderId here;
            if (!folderIdOf(it.key(), &here) || !(here == it.value().chain.first())) moved << it.key();
        }
        const QStringList folders = polled.keys();
        for (const QString& folder : folders) {
            if (!polled.contains(folder)) continue; // dropped by an earlier one
            if (std::any_of(moved.begin(), moved.end(),
                            [&](const QString& root) { return folder == root || isBelow(folder, root); }))
                continue;
            const Listing before = polled.value(folder);
            if (!QFileInfo(folder).isDir()) {
                const bool root = std::any_of(registrations.begin(), registrations.end(),
                                              [&](const Registration& r) { return r.root == folder; });
                if (root) raws.append({folder, QString(), kVXExploreDSChangeRemoved});
                polled.remove(folder);
                continue;
            }
            const Listing now = listFolder(folder);
            for (auto it = now.begin(); it != now.end(); ++it) {
                const QString path = folder + QChar('/') + it.key();
                auto old = before.find(it.key());
                if (old == before.end()) {
                    raws.append({path, QString(), kVXExploreDSChangeCreated});
                    if (it->folder && recursiveCover(path)) addTree(path, true);
                } else if (!(old.value() == it.value()) && !it->folder) {
                    raws.append({path, QString(), kVXExploreDSChangeModified});
                }
            }
            for (auto it = before.begin(); it != before.end(); ++it) {
                if (now.contains(it.key())) continue;
                const QString path = folder + QChar('/') + it.key();
                raws.append({path, QString(), kVXExploreDSChangeRemoved});
                if (it->folder) dropTree(path);
            }
            if (polled.contains(folder)) polled[folder] = now;
        }
        if (!moved.isEmpty()) followMovedRoots(&raws, kAnyRoot);
        return raws;
    }

    void deliver(QList<Delivery> deliveries, std::unique_lock<std::mutex>& held_lock) {
        for (const Delivery& delivery : deliveries) {
            // Unwatched since the report was made: say nothing.
            const bool registered =
                std::any_of(registrations.begin(), registrations.end(), [&](const Registration& r) {
                    return r.observer == delivery.observer && r.client == delivery.client;
                });
            if (!registered || delivery.results.isEmpty()) continue;
            if (suspendedObservers.value(delivery.observer) > 0) continue; // dropped, not held
            current = delivery.observer;
            held_lock.unlock();
            delivery.observer->dataSourceChangedCallback(delivery.results,
                                                         VXExploreDSClientInfo{delivery.client});
            held_lock.lock();
            current = nullptr;
            idle.notify_all();
        }
    }

    void merge(QList<Delivery>* into, const QList<Delivery>& more) {
        for (const Delivery& d : more) {
            auto it = std::find_if(into->begin(), into->end(), [&](const Delivery& e) {
                return e.observer == d.observer && e.client == d.client;
            });
            if (it == into->end())
                into->append(d);
            else
                it->results += d.results;
        }
    }

    void run() {
        std::unique_lock<std::mutex> lk(lock);
        while (!stopping) {
            int timeout = -1;
            if (!polled.isEmpty()) {
                const auto due = lastRescan + std::chrono::milliseconds(rescanMs);
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    due - std::chrono::steady_clock::now());
                timeout = int(std::max<int64_t>(0, left.count()));
            }
            lk.unlock();
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int n = ::poll(fds, 2, timeout);
            lk.lock();
            if (stopping) break;
            if (n < 0 && errno != EINTR) {
                VXLogWithParams(kVXLogError, "VXExploreService", kVXErrSystemObject,
                                "Folder watching stopped (errno %d).", errno);
                break;
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            QList<Raw> raws;
            if (fds[0].revents & POLLIN) raws = readEvents();
            if (!polled.isEmpty() &&
                std::chrono::steady_clock::now() >= lastRescan + std::chrono::milliseconds(rescanMs)) {
                raws += rescan();
                lastRescan = std::chrono::steady_clock::now();
            }
            QList<Delivery> deliveries;
            if (!raws.isEmpty()) route(raws, &deliveries);
            if (batchDepth > 0) {
                merge(&held, deliveries);
                continue;
            }
            if (!held.isEmpty()) {
                QList<Delivery> all = std::exchange(held, {});
                merge(&all, deliveries);
                deliveries = all;
            }
            if (!deliveries.isEmpty()) deliver(deliveries, lk);
        }
    }

    void poke() const {
        const char byte = 1;
        if (wake[1] >= 0) [[maybe_unused]]
            ssize_t n = ::write(wake[1], &byte, 1);
    }

    bool onThread() const { return thread.get_id() == std::this_thread::get_id(); }
};

VXExploreWatcher::VXExploreWatcher() : d(std::make_shared<State>()) {
    d->cap = std::max(1, systemWatchLimit() / 2);
}

VXExploreWatcher::~VXExploreWatcher() {
    stop();
}

int VXExploreWatcher::systemWatchLimit() {
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int limit = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
        if (ok && limit > 0) return limit;
    }
    return 8192;
}

void VXExploreWatcher::setWatchCap(int folders) {
    std::lock_guard<std::mutex> lk(d->lock);
    d->cap = std::max(0, std::min(folders, systemWatchLimit() - 1));
}

int VXExploreWatcher::watchCap() const {
    std::lock_guard<std::mutex> lk(d->lock);
    return d->cap;
}

void VXExploreWatcher::setRescanInterval(int milliseconds) {
    std::lock_guard<std::mutex> lk(d->lock);
    d->rescanMs = std::max(10, milliseconds);
    d->poke();
}

void VXExploreWatcher::stop() {
    std::thread worker;
    {
        std::unique_lock<std::mutex> lk(d->lock);
        d->registrations.clear();
        d->held.clear();
        d->stopping = true;
        d->poke();
        if (d->thread.joinable()) {
            if (d->onThread()) {
                // From inside a report: the thread ends by itself once the
                // observer returns; the state it reads stays alive with it.
                d->thread.detach();
            } else {
                worker = std::move(d->thread);
            }
        }
    }
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> lk(d->lock);
    const QStringList folders = d->pathWd.keys() + d->polled.keys();
    for (const QString& folder : folders)
        d->dropFolder(folder);
    d->releaseUnusedRoots();
}

VXResult VXExploreWatcher::watchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer,
                                     uint32_t options, bool quiet, const QString& clientName,
                                     bool* watching) {
    if (watching) *watching = false;
    if (folder.isEmpty() || !observer) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString root = clean(folder);
    if (!QFileInfo(root).isDir()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrNotFound, "Cannot watch %s: no such folder.",
                        qPrintable(root));
        return kVXErrNotFound;
    }
    bool kernel = false;
    {
        std::lock_guard<std::mutex> lk(d->lock);
        if (d->stopping && d->thread.joinable())
            return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        d->stopping = false;
        d->open();
        bool known = false;
        for (Registration& r : d->registrations) {
            if (r.root == root && r.observer == observer) {
                r.client = clientName;
                r.options = options;
                known = true;
            }
        }
        if (!known) d->registrations.append({root, root, observer, clientName, options});
        d->holdRoot(root);
        d->addTree(root, options & kVXExploreWatchRecursive);
        kernel = d->pathWd.contains(root);
        if (!d->thread.joinable() && (d->fd >= 0 || d->wake[0] >= 0)) {
            std::shared_ptr<State> state = d;
            // Without a thread the next registration tries again.
            VXThreads::tryStart(&d->thread, "the folder watcher", [state] { state->run(); });
        }
        d->poke(); // the thread recomputes its rescan timeout
    }
    if (watching) *watching = kernel;
    if (!quiet) observer->watchStateChanged(VXQtPath(root, true), true);
    return kVXNoErr;
}

VXResult VXExploreWatcher::unwatchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer) {
    const QString root = clean(folder);
    std::unique_lock<std::mutex> lk(d->lock);
    const int before = d->registrations.size();
    d->registrations.erase(std::remove_if(d->registrations.begin(), d->registrations.end(),
                                          [&](const Registration& r) {
                                              return (r.root == root || r.registered == root) &&
                                                     r.observer == observer;
                                          }),
                           d->registrations.end());
    if (d->registrations.size() == before) return kVXErrNotFound;
    d->prune();
    d->releaseUnusedRoots();
    const bool stillThere = std::any_of(d->registrations.begin(), d->registrations.end(),
                                        [&](const Registration& r) { return r.observer == observer; });
    if (!stillThere) {
        for (Delivery& held : d->held)
            if (held.observer == observer) held.results.clear();
        if (!d->onThread()) d->idle.wait(lk, [&] { return d->current != observer; });
    }
    return kVXNoErr;
}

VXResult VXExploreWatcher::suspendFolder(const VXQtPath& folder, bool recursive, bool dropPending) {
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString path = clean(folder);
    std::lock_guard<std::mutex> lk(d->lock);
    auto it = std::find_if(d->suspensions.begin(), d->suspensions.end(),
                           [&](const Suspension& s) { return s.folder == path && s.recursive == recursive; });
    if (it == d->suspensions.end())
        d->suspensions.append({path, recursive, 1});
    else
        ++it->count;
    if (dropPending) {
        const Suspension s{path, recursive, 1};
        for (Delivery& held : d->held) {
            held.results.erase(std::remove_if(held.results.begin(), held.results.end(),
                                              [&](const VXExploreDSPathResult& r) {
                                                  return s.holds(r.path.toString()) ||
                                                         (!r.secondPath.isEmpty() &&
                                                          s.holds(r.secondPath.toString()));
                                              }),
                               held.results.end());
        }
    }
    return kVXNoErr;
}

VXResult VXExploreWatcher::resumeFolder(const VXQtPath& folder, bool recursive) {
    const QString path = clean(folder);
    std::lock_guard<std::mutex> lk(d->lock);
    auto it = std::find_if(d->suspensions.begin(), d->suspensions.end(),
                           [&](const Suspension& s) { return s.folder == path && s.recursive == recursive; });
    if (it == d->suspensions.end()) return kVXErrNotFound;
    if (--it->count <= 0) d->suspensions.erase(it);
    return kVXNoErr;
}

VXResult VXExploreWatcher::suspendObserver(IVXExploreDSWatcherObserver* observer) {
    if (!observer) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::lock_guard<std::mutex> lk(d->lock);
    ++d->suspendedObservers[observer];
    // What waits in a batch for it goes too.
    for (Delivery& held : d->held)
        if (held.observer == observer) held.results.clear();
    return kVXNoErr;
}

VXResult VXExploreWatcher::resumeObserver(IVXExploreDSWatcherObserver* observer) {
    std::lock_guard<std::mutex> lk(d->lock);
    auto it = d->suspendedObservers.find(observer);
    if (it == d->suspendedObservers.end()) return kVXErrBadArgument;
    if (--it.value() <= 0) d->suspendedObservers.erase(it);
    return kVXNoErr;
}

bool VXExploreWatcher::isObserverSuspended(IVXExploreDSWatcherObserver* observer) const {
    std::lock_guard<std::mutex> lk(d->lock);
    return d->suspendedObservers.value(observer) > 0;
}

void VXExploreWatcher::beginBatch() {
    std::lock_guard<std::mutex> lk(d->lock);
    ++d->batchDepth;
}

void VXExploreWatcher::endBatch(bool discard) {
    std::lock_guard<std::mutex> lk(d->lock);
    if (d->batchDepth == 0) return;
    if (discard) d->held.clear();
    // Held reports go out from the watcher's thread, like every report.
    if (--d->batchDepth == 0 && !d->held.isEmpty()) d->poke();
}

VXResult VXExploreWatcher::folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) {
    if (oldPath.isEmpty() || newPath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString from = clean(oldPath);
    const QString to = clean(newPath);
    std::lock_guard<std::mutex> lk(d->lock);
    d->moveRegistrations(from, to);
    // Roots below it keep their identities under their new paths.
    QHash<QString, RootIds> next;
    for (auto it = d->rootIds.begin(); it != d->rootIds.end(); ++it) {
        const bool moved = it.key() == to || isBelow(it.key(), from);
        const QString root = isBelow(it.key(), from) ? to + it.key().mid(from.size()) : it.key();
        const RootIds ids = moved ? rootIdsOf(root) : it.value();
        if (!ids.chain.isEmpty()) next.insert(root, ids);
    }
    d->rootIds = next;
    return kVXNoErr;
}

VXResult VXExploreWatcher::folderWillBeRemoved(const VXQtPath& folder) {
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString path = clean(folder);
    std::lock_guard<std::mutex> lk(d->lock);
    d->dropTree(path);
    return kVXNoErr;
}

int VXExploreWatcher::watchedFolderCount() const {
    std::lock_guard<std::mutex> lk(d->lock);
    return d->pathWd.size();
}

int VXExploreWatcher::polledFolderCount() const {
    std::lock_guard<std::mutex> lk(d->lock);
    return d->polled.size();
}
