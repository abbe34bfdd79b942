#pragma once
// Keyword changes made on every photo of the catalog that carries them: a
// rename (a keyword and everything below it gets a new path), a move (a
// rename to another parent) and a delete everywhere. Each finds its photos
// through the catalog, rewrites their keyword lists, saves them (with their
// XMP sidecars while their volume is online) and then changes the master
// keyword list; a stopped run leaves the list as it was.
//
// A keyword path is its levels joined by "|". Paths compare exactly and by
// whole levels: "Food|Fruit" lies below "Food", "Food|Fruitcake" does not
// lie below "Food|Fruit". Flat keywords (one word, as other tools list each
// level) are touched only when they were levels of a rewritten or removed
// path, and a level goes only when no remaining path of the photo holds it.
//
// Run modal (the shared progress on the GUI thread while the worker thread
// works) or inline on a worker of the caller's own.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreService;

namespace BRKeywordPaths {
// Levels trimmed, empty ones dropped, no closing "|".
QString condensed(const QString& path);
// The path with one closing "|".
QString withBar(const QString& path);
// Whether entry is root or lies below it (whole levels, case-sensitive).
bool isSameOrBelow(const QString& entry, const QString& root);
// The entry under a rename of oldPath to newPath (both with or without
// their closing "|"); false when the entry is not affected.
bool rewriteKeywordPath(const QString& entry, const QString& oldPath, const QString& newPath, QString* out);
// Where a move puts a path: its parent prefix (up to and with its last "|")
// stripped once from the start, the rest under target (empty: the top).
QString movedPath(const QString& root, const QString& target);
// A photo's lists under renames (old root to new root, in order); true
// when anything changed.
bool applyRenames(QStringList* hierarchical, QStringList* flat,
                  const QList<QPair<QString, QString>>& renames);
// A photo's lists without the paths and everything below them; true when
// anything changed.
bool applyRemovals(QStringList* hierarchical, QStringList* flat, const QStringList& paths);
// The roots of a set of paths: a path below another of the set is dropped,
// each root once, in order.
QStringList roots(const QStringList& paths);
// A level the add-keyword dialog takes (trimmed): not empty, not ending
// "*", holding no "|", "<" or control character.
bool isAcceptableLevel(const QString& trimmed);
// The paths (at most kMaxDraggedKeywords) that a drag from anywhere
// may carry, each checked as the add-keyword dialog checks a level.
constexpr int kMaxDraggedKeywords = 1000;
QStringList acceptableDraggedPaths(const QStringList& paths);
} // namespace BRKeywordPaths

class BRKeywordCmd : public QThread {
    Q_OBJECT
public:
    // Takes a reference to the service (null: the shared one).
    explicit BRKeywordCmd(VXExploreService* service = nullptr);
    ~BRKeywordCmd() override;

    // Modal: the shared progress over the active window while the worker
    // runs; otherwise everything on the caller's thread. The run's code.
    VXResult launch(bool modal);
    VXResult result() const { return mResult; }
    // The photos changed by the last run.
    int photosChanged() const { return mPhotosChanged; }

protected:
    void run() override;
    virtual QString text() const { return QString(); }
    // The photos to rewrite (the base: those carrying any of the command's
    // paths).
    virtual VXResult findPhotos();
    // Rewrites one photo's lists; true when anything changed.
    virtual bool rewrite(QStringList* hierarchical, QStringList* flat) = 0;
    virtual QString stageText() const { return tr("Changing Photos"); }
    // After the last photo: the keyword list's part.
    virtual VXResult finish() = 0;
    VXResult work();
    VXResult rewritePhotos();

    VXExploreService* mService = nullptr;
    QStringList mPaths;
    QList<VXExploreKey> mPhotos;
    bool mPhotosFound = false;
    VXResult mResult = kVXNoErr;
    bool mModal = false;
    int mPhotosChanged = 0;
};

// Renames a keyword, and everything below it, on every photo and in the
// master keyword list.
class BREditKeywordCmd : public BRKeywordCmd {
    Q_OBJECT
public:
    using BRKeywordCmd::BRKeywordCmd;
    VXResult renameKeyword(const QString& oldPath, const QString& newPath, bool modal);
    // Whether keywords below the renamed one were renamed too.
    bool keywordListChanged() const { return mListChanged; }

protected:
    QString text() const override { return tr("Edit Keyword"); }
    bool rewrite(QStringList* hierarchical, QStringList* flat) override;
    VXResult finish() override;

private:
    QString mNewPath;
    bool mListChanged = false;
};

// Removes keyword paths, and everything below them, from every photo and
// from the master keyword list (each path once, longest first).
class BRDeleteAllInstancesOfKeywordCmd : public BRKeywordCmd {
    Q_OBJECT
public:
    using BRKeywordCmd::BRKeywordCmd;
    VXResult deleteKeywords(const QStringList& paths, bool modal = true);

protected:
    QString text() const override { return tr("Deleting Keyword"); }
    QString stageText() const override { return tr("Removing Keyword from Photos"); }
    bool rewrite(QStringList* hierarchical, QStringList* flat) override;
    VXResult finish() override;
};

// Moves keywords under another (empty: to the top level) and back: the
// work of the undoable move. The photos are found once, at the first
// forward run.
class BRKeywordMoveCmd : public BRKeywordCmd {
    Q_OBJECT
public:
    BRKeywordMoveCmd(VXExploreService* service, const QString& target, const QStringList& moved);
    VXResult forward(bool modal);
    VXResult reverse(bool modal);
    // Old path to new path of every list entry the last forward run moved.
    const QMap<QString, QString>& renameMap() const { return mRenameMap; }
    // The new paths of the moved roots.
    QStringList movedTo() const;
    QStringList movedFrom() const { return mRoots; }

protected:
    VXResult findPhotos() override;
    bool rewrite(QStringList* hierarchical, QStringList* flat) override;
    VXResult finish() override;

private:
    QString mTarget;
    QStringList mRoots;
    bool mReverse = false;
    QMap<QString, QString> mRenameMap;
    QMap<QString, QString> mListMoves; // the list's own entries moved
    QList<QPair<QString, QString>> mPhotoRenames;
};
