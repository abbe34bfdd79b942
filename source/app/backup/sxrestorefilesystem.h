#pragma once
// A cache of the folder trees of the mounted volumes, built once per folder
// reconciliation so that every missing folder is matched in memory.
//
// The scan never follows symbolic links, leaves out pseudo and network
// file systems, stops at the maximum depth and gives up once its time
// budget is spent (what was scanned by then stays usable). The volumes come
// through a seam so tests can offer their own "volumes".

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"

struct SXRestoreVolume {
    QString rootPath;
    QString fileSystemType;
};

class SXRestoreFilesystem {
public:
    struct Node {
        QString path; // "/" separated, no trailing "/" (except a root "/")
        QStringList files;
        std::vector<std::unique_ptr<Node>> children;
        QString name() const;
        // Nodes below this one (never this one) named exactly so, nearest first.
        void findByName(const QString& name, QList<const Node*>* out) const;
        // Children plus files named exactly so.
        int countNamed(const QString& name) const;
    };

    using VolumeSource = std::function<QList<SXRestoreVolume>()>;
    // Replaces the mounted volumes (empty: the system's).
    static void setVolumeSource(VolumeSource source);
    static QList<SXRestoreVolume> volumes();
    // Pseudo (proc, sysfs, ...) and network (nfs, cifs, sshfs, ...) file
    // systems are never scanned.
    static bool isScannableFileSystem(const QString& type);

    explicit SXRestoreFilesystem(int maxDepth = 4, qint64 budgetMs = 60000);
    ~SXRestoreFilesystem();

    VXResult fill();
    VXResult scanFolder(const QString& path, int depth, Node* node);
    void findByName(const QString& name, QList<const Node*>* out) const;
    int maxDepth() const { return mMaxDepth; }
    bool timedOut() const { return mTimedOut; }
    int folderCount() const { return mFolders; }

private:
    int mMaxDepth;
    qint64 mBudgetMs;
    qint64 mDeadline = 0;
    bool mTimedOut = false;
    int mFolders = 0;
    std::map<QString, std::unique_ptr<Node>> mRoots;
};
