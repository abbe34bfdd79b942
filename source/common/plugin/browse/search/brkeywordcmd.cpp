/*
 * Changes keyword paths in the photos and then in the keyword list. The path helpers are free
 * functions on strings and lists; the command classes share one runner, where launch leads to work
 * and work calls findPhotos, rewritePhotos and finish in that order. Each command supplies rewrite
 * for one photo's keywords and finish for the list, and the paths to look for are taken from
 * mPaths, which has to be set before launch. A move also keeps its photos and its rename maps, so
 * that reverse can undo what forward did.
 */
#include "brkeywordcmd.h"

#include <QSet>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace BRKeywordPaths {

QString condensed(const QString& path) {
    return VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(path);
}

QString withBar(const QString& path) {
    return path.endsWith(QChar('|')) ? path : path + QChar('|');
}

// The bar after the root stops it matching part of a level: "Animals|Cat" lies below "Animals",
// "Animals2" does not. An empty root matches nothing, not even an empty entry.
bool isSameOrBelow(const QString& entry, const QString& root) {
    const QString r = condensed(root);
    const QString e = condensed(entry);
    if (r.isEmpty()) return false;
    return e == r || e.startsWith(r + QChar('|'));
}

// Swaps the leading old path and keeps what follows. Entry "Animals|Cat|Lion" with "Animals|Cat"
// to "Pets|Cat" gives "Pets|Cat" plus "|Lion". An entry outside the old path, or an empty old or
// new path, returns false and leaves out empty. True can also come with a result equal to the
// entry, so callers that count changes compare the two.
bool rewriteKeywordPath(const QString& entry, const QString& oldPath, const QString& newPath, QString* out) {
    const QString e = condensed(entry);
    const QString o = condensed(oldPath);
    const QString n = condensed(newPath);
    if (out) out->clear();
    if (o.isEmpty() || n.isEmpty() || !isSameOrBelow(e, o)) return false;
    if (out) *out = n + e.mid(o.size());
    return true;
}

// Takes the last level of root and puts it under target: "Animals|Cat|Lion" to "Pets" gives
// "Pets|Lion". An empty target is the top level and gives "Lion".
QString movedPath(const QString& root, const QString& target) {
    const QString r = condensed(root);
    const QString t = condensed(target);
    const int bar = r.lastIndexOf(QChar('|'));
    // Only the leading parent prefix goes: a path that repeats a level keeps
    // the later one.
    const QString rest = bar < 0 ? r : r.mid(bar + 1);
    return t.isEmpty() ? rest : t + QChar('|') + rest;
}

namespace {

void unique(QStringList* list) {
    QSet<QString> seen;
    QStringList out;
    for (const QString& k : std::as_const(*list))
        if (!seen.contains(k)) {
            seen.insert(k);
            out << k;
        }
    *list = out;
}

// The photo's paths and plain keywords (flat entries that are no level of
// a path: another program's); a flat level belongs to its path and changes
// only with it. The flat list is made again from both.
struct PhotoKeywords {
    QStringList paths, plain;
    PhotoKeywords(const QStringList& flat, const QStringList& hierarchical) {
        VXExploreHierarchicalKeywordsModel::splitPhotoKeywords(flat, hierarchical, &paths, &plain);
    }
    // *flat goes in as the photo's old flat list and comes back as the new one, so it must not be
    // emptied beforehand. Duplicates are dropped first, as a rename can turn one path into another
    // the photo already has.
    void store(QStringList* hierarchical, QStringList* flat) {
        unique(&paths);
        unique(&plain);
        *hierarchical = paths;
        *flat = VXExploreHierarchicalKeywordsModel::flatKeywords(paths, plain, *flat);
    }
};

} // namespace

// Runs the renames in order, each on the result of those before it: with A to B and then B to C,
// an entry A ends as C. The photo's lists are written only when an entry really changed, so false
// tells the runner to leave the photo alone.
bool applyRenames(QStringList* hierarchical, QStringList* flat,
                  const QList<QPair<QString, QString>>& renames) {
    if (!hierarchical || !flat) return false;
    bool changed = false;
    PhotoKeywords k(*flat, *hierarchical);
    for (const auto& [from, to] : renames) {
        for (QString& entry : k.paths) {
            QString rewritten;
            if (!rewriteKeywordPath(entry, from, to, &rewritten) || rewritten == entry) continue;
            entry = rewritten;
            changed = true;
        }
        QStringList kept;
        for (const QString& entry : std::as_const(k.plain)) {
            QString rewritten;
            if (!rewriteKeywordPath(entry, from, to, &rewritten) || rewritten == entry) {
                kept << entry;
                continue;
            }
            changed = true;
            // A plain keyword that becomes a path of several levels is a
            // path now.
            if (rewritten.contains(QChar('|')))
                k.paths << rewritten;
            else
                kept << rewritten;
        }
        k.plain = kept;
    }
    if (!changed) return false;
    k.store(hierarchical, flat);
    return true;
}

bool applyRemovals(QStringList* hierarchical, QStringList* flat, const QStringList& paths) {
    if (!hierarchical || !flat) return false;
    auto gone = [&paths](const QString& entry) {
        for (const QString& p : paths)
            if (isSameOrBelow(entry, p)) return true;
        return false;
    };
    PhotoKeywords k(*flat, *hierarchical);
    const int before = int(k.paths.size() + k.plain.size());
    k.paths.erase(std::remove_if(k.paths.begin(), k.paths.end(), gone), k.paths.end());
    k.plain.erase(std::remove_if(k.plain.begin(), k.plain.end(), gone), k.plain.end());
    if (int(k.paths.size() + k.plain.size()) == before) return false;
    k.store(hierarchical, flat);
    return true;
}

// Keeps the topmost paths, once each and in their given order: "A|B", "A", "C", "C" gives "A",
// "C". A path below another one is left out since it travels with its ancestor.
QStringList roots(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        const QString c = condensed(p);
        if (c.isEmpty() || out.contains(c)) continue;
        bool below = false;
        for (const QString& other : paths)
            if (condensed(other) != c && isSameOrBelow(c, other)) below = true;
        if (!below) out << c;
    }
    return out;
}

QStringList acceptableDraggedPaths(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        if (out.size() >= kMaxDraggedKeywords) break;
        const QString c = condensed(p);
        if (c.isEmpty()) continue;
        bool ok = true;
        for (const QString& level : c.split(QChar('|')))
            if (!isAcceptableLevel(level)) ok = false;
        if (ok && !out.contains(c)) out << c;
    }
    return out;
}

// Does not trim, so the caller has to. A star is refused at the end only: "a*b" passes, "ab*" does
// not. Tabs and line feeds fall under Other_Control.
bool isAcceptableLevel(const QString& trimmed) {
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('*')) || trimmed.contains(QLatin1Char('|')) ||
        trimmed.contains(QLatin1Char('<')))
        return false;
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return true;
}

} // namespace BRKeywordPaths

// ---------------------------------------------------------------- the runner

BRKeywordCmd::BRKeywordCmd(VXExploreService* service)
    : mService(service ? service : VXExploreService::sharedInstance()) {
    if (mService) mService->AddRef();
}

BRKeywordCmd::~BRKeywordCmd() {
    // The thread works with mService, so the reference is given back only after run() has ended.
    wait();
    if (mService) mService->Release();
}

// Returns the final result in both modes. Without modal the work runs on the calling thread; with
// it the work runs on this object's own thread behind a progress display. mModal has to be set
// before start(), as run and work read it there. wait() makes sure mResult is written before it is
// returned.
VXResult BRKeywordCmd::launch(bool modal) {
    mModal = modal;
    mPhotosChanged = 0;
    if (!mService) return mResult = kVXErrCatalogUnavailable;
    if (!modal) return mResult = work();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(text());
    progress->beginProgress(TessolApplication::activeWindow(), 0);
    progress->beginStage(0, tr("Finding Photos"), 0);
    start(QThread::InheritPriority);
    progress->runProgressIndeterminate(tr("Finding Photos"));
    wait();
    return mResult;
}

void BRKeywordCmd::run() {
    mResult = work();
    if (mModal) TessolProgressMgr::sharedInstance()->endProgress();
}

// The first error ends the work. The keyword list is changed in finish, after the photos, so
// cancelling at the fourth of ten photos leaves the list untouched while the photos already
// updated keep their new keywords. A cancel is the user's choice and is not logged.
VXResult BRKeywordCmd::work() {
    if (mModal) TessolProgressMgr::sharedInstance()->beginStage(0, tr("Finding Photos"), 0);
    VXResult err = findPhotos();
    if (!err) err = rewritePhotos();
    if (!err) err = finish();
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult BRKeywordCmd::findPhotos() {
    return mService->photosWithKeywords(mPaths, &mPhotos);
}

VXResult BRKeywordCmd::rewritePhotos() {
    TessolProgressMgr* progress = mModal ? TessolProgressMgr::sharedInstance() : nullptr;
    if (progress) progress->beginStage(0, stageText(), int(mPhotos.size()));
    for (int i = 0; i < mPhotos.size(); ++i) {
        if (progress && progress->cancelled()) return kVXErrCancelled;
        VXExploreBaseItem* read = nullptr;
        if (VXResult err = mService->readCopy(mPhotos[i], 16, &read)) {
            if (err == kVXErrNotFound) continue; // gone meanwhile
            return err;
        }
        VXExploreBaseItemOwner item(read);
        if (!item.get() || !item.get()->hasMetadata()) continue;
        VXExploreMetadataProperties metadata;
        {
            // The item is locked only to copy its metadata out and, further down, to put it back;
            // rewrite works on the copy without the lock.
            VXExploreItemLocker lock(item.get());
            metadata = item.get()->metadata();
        }
        QStringList h = metadata.hierarchicalKeywords;
        QStringList f = metadata.keywords;
        if (rewrite(&h, &f)) {
            metadata.setHierarchicalKeywords(h, false);
            metadata.setKeywords(f, false);
            {
                VXExploreItemLocker lock(item.get());
                item.get()->setMetadata(metadata);
            }
            const bool online = mService->isVolumeOnline(item.get()->path());
            const uint32_t mask = online ? (kVXExploreWriteProperties | kVXExploreWriteSidecar)
                                         : uint32_t(kVXExploreWriteProperties);
            if (VXResult err = mService->update(item.get(), mask, QStringLiteral("BRKeywordCmd"))) return err;
            ++mPhotosChanged;
        }
        if (progress) progress->updateStage(i + 1);
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- rename

VXResult BREditKeywordCmd::renameKeyword(const QString& oldPath, const QString& newPath, bool modal) {
    mPaths = QStringList(BRKeywordPaths::condensed(oldPath));
    mNewPath = BRKeywordPaths::condensed(newPath);
    mListChanged = false;
    if (mPaths.first().isEmpty() || mNewPath.isEmpty()) return mResult = kVXErrBadArgument;
    return launch(modal);
}

bool BREditKeywordCmd::rewrite(QStringList* hierarchical, QStringList* flat) {
    return BRKeywordPaths::applyRenames(hierarchical, flat, {{mPaths.first(), mNewPath}});
}

VXResult BREditKeywordCmd::finish() {
    const VXExploreHierarchicalKeywordsModel list =
        VXExploreMetadataModel(mService).getHierarchicalKeywordsModelCopy();
    QList<QPair<QString, QString>> moves;
    for (const QString& entry : list.hierarchicalKeywords()) {
        QString rewritten;
        if (BRKeywordPaths::rewriteKeywordPath(entry, mPaths.first(), mNewPath, &rewritten) &&
            rewritten != entry)
            moves.append({entry, rewritten});
    }
    // All removals come before the first add. Renaming "A" to "A|B" with both in the list moves
    // "A" to "A|B" and "A|B" to "A|B|B"; done pair by pair, removing the second old path would
    // take away the first new one.
    for (const auto& m : moves)
        if (VXResult err = mService->removeKeyword(m.first, true)) return err;
    for (const auto& m : moves) {
        if (VXResult err = mService->addKeyword(m.second, true)) return err;
        if (m.first != mPaths.first()) mListChanged = true;
    }
    // A keyword only photos knew joins under its new name.
    if (moves.isEmpty())
        if (VXResult err = mService->addKeyword(mNewPath, true)) return err;
    return kVXNoErr;
}

// ---------------------------------------------------------------- delete

VXResult BRDeleteAllInstancesOfKeywordCmd::deleteKeywords(const QStringList& paths, bool modal) {
    // Each path once, longest first, so a path goes before its parents.
    mPaths.clear();
    for (const QString& p : paths) {
        const QString c = BRKeywordPaths::condensed(p);
        if (!c.isEmpty() && !mPaths.contains(c)) mPaths << c;
    }
    std::stable_sort(mPaths.begin(), mPaths.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return launch(modal);
}

bool BRDeleteAllInstancesOfKeywordCmd::rewrite(QStringList* hierarchical, QStringList* flat) {
    return BRKeywordPaths::applyRemovals(hierarchical, flat, mPaths);
}

VXResult BRDeleteAllInstancesOfKeywordCmd::finish() {
    const VXExploreHierarchicalKeywordsModel list =
        VXExploreMetadataModel(mService).getHierarchicalKeywordsModelCopy();
    QStringList gone;
    for (const QString& entry : list.hierarchicalKeywords())
        for (const QString& p : mPaths)
            if (BRKeywordPaths::isSameOrBelow(entry, p) && !gone.contains(entry)) gone << entry;
    for (const QString& entry : gone)
        if (VXResult err = mService->removeKeyword(entry, true)) return err;
    return kVXNoErr;
}

// ---------------------------------------------------------------- move

BRKeywordMoveCmd::BRKeywordMoveCmd(VXExploreService* service, const QString& target, const QStringList& moved)
    : BRKeywordCmd(service), mTarget(BRKeywordPaths::condensed(target)),
      mRoots(BRKeywordPaths::roots(moved)) {
    // A keyword cannot go under itself or below it.
    QStringList kept;
    // With target "A|B" the root "A" is dropped, because the move would cut the branch it hangs
    // on. An empty target is the top level, where a root may go.
    for (const QString& r : std::as_const(mRoots))
        if (mTarget.isEmpty() || !BRKeywordPaths::isSameOrBelow(mTarget, r)) kept << r;
    mRoots = kept;
    mPaths = mRoots;
}

// Reads the map that a forward run leaves in finish. A root that already lay under the target has
// no entry there and yields an empty string.
QStringList BRKeywordMoveCmd::movedTo() const {
    QStringList out;
    for (const QString& r : mRoots)
        out << mRenameMap.value(r);
    return out;
}

VXResult BRKeywordMoveCmd::forward(bool modal) {
    mReverse = false;
    mPhotoRenames.clear();
    for (const QString& r : std::as_const(mRoots)) {
        const QString to = BRKeywordPaths::movedPath(r, mTarget);
        if (to != r) mPhotoRenames.append({r, to});
    }
    return launch(modal);
}

// Turns the forward renames round, new path to old. It depends on mRenameMap, which is filled at
// the end of forward's finish; roots that did not move are left out.
VXResult BRKeywordMoveCmd::reverse(bool modal) {
    mReverse = true;
    mPhotoRenames.clear();
    for (const QString& r : std::as_const(mRoots))
        if (mRenameMap.contains(r) && mRenameMap.value(r) != r)
            mPhotoRenames.append({mRenameMap.value(r), r});
    return launch(modal);
}

VXResult BRKeywordMoveCmd::findPhotos() {
    // The photos are looked up once, under the old paths. After a move they no longer carry those,
    // so reverse and a repeated forward reuse mPhotos from the first run. A failed search leaves
    // the flag unset and is tried again.
    if (mPhotosFound) return kVXNoErr;
    if (VXResult err = BRKeywordCmd::findPhotos()) return err;
    mPhotosFound = true;
    return kVXNoErr;
}

bool BRKeywordMoveCmd::rewrite(QStringList* hierarchical, QStringList* flat) {
    return BRKeywordPaths::applyRenames(hierarchical, flat, mPhotoRenames);
}

VXResult BRKeywordMoveCmd::finish() {
    if (mReverse) {
        for (auto it = mListMoves.cbegin(); it != mListMoves.cend(); ++it)
            if (VXResult err = mService->removeKeyword(it.value(), true)) return err;
        for (auto it = mListMoves.cbegin(); it != mListMoves.cend(); ++it)
            if (VXResult err = mService->addKeyword(it.key(), true)) return err;
        return kVXNoErr;
    }
    const VXExploreHierarchicalKeywordsModel list =
        VXExploreMetadataModel(mService).getHierarchicalKeywordsModelCopy();
    // Take root "Animals|Cat", target "Pets" and only "Animals|Cat|Lion" in the list: map gets
    // "Animals|Cat" to "Pets|Cat" and "Animals|Cat|Lion" to "Pets|Cat|Lion". Only the second key
    // is held, so the list and mListMoves take that pair alone, while mRenameMap takes both, for
    // movedTo and for the photos in reverse.
    QMap<QString, QString> map;
    for (const auto& [from, to] : std::as_const(mPhotoRenames)) {
        // The root itself, as the list may hold it only through its
        // sub-keywords.
        map.insert(from, to);
        for (const QString& entry : list.hierarchicalKeywords()) {
            QString rewritten;
            if (BRKeywordPaths::rewriteKeywordPath(entry, from, to, &rewritten)) map.insert(entry, rewritten);
        }
    }
    QStringList held = list.hierarchicalKeywords();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (held.contains(it.key()))
            if (VXResult err = mService->removeKeyword(it.key(), true)) return err;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (held.contains(it.key()))
            if (VXResult err = mService->addKeyword(it.value(), true)) return err;
    // Roots the list held only as ancestors come back as ancestors only.
    QMap<QString, QString> kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (held.contains(it.key())) kept.insert(it.key(), it.value());
    // mListMoves is stored before the ancestors join kept; otherwise reverse would add roots the
    // list did not hold by themselves.
    mListMoves = kept;
    for (const auto& [from, to] : std::as_const(mPhotoRenames))
        if (!kept.contains(from)) kept.insert(from, to);
    mRenameMap = kept;
    return kVXNoErr;
}
