#pragma once
// Photo versions: a second catalog entry over the same photo file, with its
// own edit settings and metadata, named after its photo with the letter v and
// a number ("IMG_0001v1.CR2") and shown beside it in its folder and album.
//
// SXUndoCmdCreateVersion makes versions of a list of photos as one undoable
// step of the browse module. The browse controller builds it, lets
// checkCanCreate drop the photos that cannot be versioned (and warn), and
// pushes it; redo makes the versions on the command's own thread while the
// GUI thread waits in the module's progress, undo removes exactly the
// versions the last redo made (a redo after an undo makes new ones, with new
// keys). Every catalog write names "SXUndoCmdCreateVersion" as its source.
//
// A version that fails at any step leaves nothing behind (no catalog item, no
// settings); the other photos are still versioned and the run succeeds when
// at least one version was made. The user's cancel stops the run between
// photos; what was made by then stays and undo removes it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IVXNDProgressProvider;
class QWidget;
class VXExploreService;
class VXNDService;

class SXUndoCmdCreateVersion : public QThread, public QUndoCommand {
public:
    // The catalog writes' source name.
    static constexpr const char* kSourceName = "SXUndoCmdCreateVersion";
    // How many names are tried before a photo's version fails.
    static constexpr int32_t kMaxNameTries = 100;

    // Runs on the GUI thread after a run that succeeded, with the versions
    // the run made (empty after an undo).
    using Completion = std::function<void(const QList<VXExploreKey>& created)>;
    // Copies the previews the photo's caches hold for a new version that
    // renders as its photo (a copy of its settings, or none like the photo;
    // not when settings data was given). Called on the command's thread;
    // empty: nothing is copied and the version's previews are made when
    // shown.
    using PreviewDuplicator =
        std::function<VXResult(const VXExploreKey& source, const VXExploreKey& version)>;

    // `settingsData`: one settings archive per source key for the versions
    // (a filmstrip's open edits); another count is ignored and each version
    // gets a copy of its photo's settings. `album`: the album the command
    // was started in (empty: none). The provider (may be null) is retained.
    SXUndoCmdCreateVersion(const QList<VXExploreKey>& sourceKeys, const QList<QByteArray>& settingsData,
                           const VXExploreKey& album, IVXNDProgressProvider* progress, Completion completion);
    ~SXUndoCmdCreateVersion() override;

    // Drops the photos that cannot be versioned: multi-layer layered
    // documents (warned about only when nothing else is left) and cloud
    // photos the sync service has not made ready (warned about; nothing is
    // made then). The caller pushes the command only on true.
    bool checkCanCreate(QWidget* parent);

    void redo() override;
    void undo() override;

    QList<VXExploreKey> sourceKeys() const { return mSourceKeys; }
    // The versions the last redo made, in the photos' order.
    QList<VXExploreKey> created() const { return mCreated; }
    VXResult result() const { return mResult; }
    // The result of the last run of any such command (the undo stack deletes
    // a first run that made nothing before its pusher can ask it).
    static VXResult lastResult() { return sLastResult; }
    void setPreviewDuplicator(PreviewDuplicator duplicator) { mDuplicator = std::move(duplicator); }

    // ---- Naming (any thread)
    // The version number another name carries for a photo's name: the other
    // base name must start with the photo's base name (case-sensitive, 1078
    // otherwise) and the rest holds "v<digits>" anywhere (1078 without;
    // number 0). 1005 for an empty name; *number is -1 on failure.
    static VXResult parseVersionNumber(const QString& photoName, const QString& otherName, int32_t* number);
    // The name of a new version of a photo: one past the highest number the
    // existing versions' names carry, moved on past names that are taken (a
    // file of the folder or an existing version); empty after kMaxNameTries
    // taken names. `fileExists` answers for a file name in the photo's folder.
    static QString makeVersionName(const QString& photoName, const QStringList& existingNames,
                                   const std::function<bool(const QString&)>& fileExists);

protected:
    void run() override;

private:
    void runUnderProgress();
    VXResult createOne(const VXExploreKey& source, const QByteArray* settings, VXExploreKey* made);
    VXResult createItem(const VXExploreKey& source, VXExploreKey* made);
    VXResult versionNames(const QString& originalGuid, QStringList* names);
    VXResult copySettings(const QString& sourceGuid, const QString& versionGuid, const QByteArray* settings);
    VXResult placeInContainers(const VXExploreKey& source, const VXExploreKey& version);
    VXResult placeAfterOriginal(const VXExploreKey& container, const VXExploreKey& original,
                                const VXExploreKey& version);
    VXResult removeCreated();

    VXNDService* mSettings = nullptr;
    VXExploreService* mCatalog = nullptr;
    IVXNDProgressProvider* mProgress = nullptr;
    QList<VXExploreKey> mSourceKeys;
    QList<VXExploreKey> mCreated;
    VXResult mResult = kVXNoErr;
    bool mUndoMode = false;
    bool mRunSucceeded = false;
    bool mEverRan = false;
    Completion mCompletion;
    VXExploreKey mAlbum;
    QList<QByteArray> mSettingsData;
    PreviewDuplicator mDuplicator;
    static VXResult sLastResult;
};
