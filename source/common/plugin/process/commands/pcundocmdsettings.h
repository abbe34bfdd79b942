#pragma once
// Undoable changes of the saved edit settings of many catalog photos at
// once: pasting copied settings (PCUndoCmdPaste) and resetting a group of
// settings, or all of them (PCUndoCmdResetPhotoSettings). Browse pushes
// them onto its undo stack; the edit module pushes them with its open
// photo (setDocument), whose settings change on the GUI thread.
//
// redo() and undo() run on the GUI thread, which sits in the shared modal
// progress while the command's own thread changes the photos; the progress
// ends from that thread. Each photo's settings are captured before the
// first change; a photo whose settings cannot be read or written fails the
// run with its code, and the run is rolled back (the photos it changed get
// their settings back) so no photo is left half changed. A cancelled paste
// is rolled back the same way. Undo and redo go over the photos the last
// run finished only.
//
// The completion callback runs on the GUI thread once a run succeeded (the
// grid is refreshed from there, never from the command's thread).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <atomic>
#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IVXNDProgressProvider;
class PCStackDocCtrlr;
class PCStackDocSnapShot;
class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXNDService;
class VXNDSettingsWrapper;

namespace pcundocmdsettings {
// A photo's stored settings loaded into an empty document (1003 for
// settings that cannot be read), and a document's settings as stored.
VXResult load(PCStackDocCtrlr* doc, const QByteArray& archive);
VXResult archiveOf(PCStackDocCtrlr* doc, QByteArray* out);
} // namespace pcundocmdsettings

// Drops what the photo-settings cache keeps for a photo's settings (its
// settings archive, or the wrapper the settings service gives; 0 for none
// or empty ones): the settings are loaded into an edit document of their
// own, which names its stacks' cache owners. Settings that cannot be read
// answer 1003. Any thread.
VXResult removePhotoSettingsCacheRefs(const QByteArray& archive);
VXResult removePhotoSettingsCacheRefs(const VXNDSettingsWrapper* settings);

// What one photo had before a run changed it (a paste, a reset or a
// master-opacity change: every run over photos' settings keeps these).
struct PCUndoCmdResetPhotoSettingsItem {
    bool hadSettings = false;
    QByteArray archive;
    // The photo's catalog key (invalid when the catalog has none), whose
    // stale preview each run drops.
    VXExploreKey key;
    // A photo without settings: its size and turn as the catalog has them
    // (read with the capture when the command asks for them).
    bool sized = false;
    int32_t width = 0, height = 0, orientation = 1;
};

class PCUndoCmdPhotoSettings : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    using Completion = std::function<void()>;
    ~PCUndoCmdPhotoSettings() override;

    void redo() override;
    void undo() override;
    // The module's progress the runs are shown under (retained; null: the
    // shared progress over the active window).
    void setProgressProvider(IVXNDProgressProvider* progress);
    // The open photo's part (the edit module): the settings of the
    // document's layer `layer` change at once on the GUI thread, before the
    // photos' run, which is skipped when the command names no photo. The
    // first change records the layer before and after it; undo and every
    // later redo put those records back, so its groups and bundles are the
    // same objects each time and older and later undo steps go on acting
    // on what the panes show. A change that fails leaves the layer as it
    // was; so does a photos' run that fails. `settled` runs after each
    // change of the layer, before the state it leaves is recorded: the
    // module rebinds its panes to the stack there and completes the stack
    // as it shows it. `doc` is retained.
    void setDocument(PCStackDocCtrlr* doc, int32_t layer, std::function<void()> settled = {});
    // The open photo's part of the last redo or undo: 0, or its failure
    // (1003 for an undo before anything was recorded).
    VXResult documentResult() const { return mDocResult; }
    VXResult result() const { return mResult; }
    QStringList photoGuids() const { return mGuids; }
    // The photos the last forward run finished.
    QStringList donePhotoGuids() const { return mDone; }
    // The same as result() for the last command of this kind that ran.
    static VXResult lastResult() { return sLastResult; }
    // A test's view of the run: called on the command's thread before each
    // photo's new settings are written (its index), before each photo's
    // settings are read for the capture (-1 - its index), and before each
    // photo's settings are put back (kRestoreHookIndex + its index); a
    // non-zero answer fails that step with the code.
    using PhotoHook = std::function<VXResult(int32_t index, const QString& guid)>;
    static constexpr int32_t kRestoreHookIndex = 1000000;
    static void setPhotoHookForTesting(PhotoHook hook);

protected:
    PCUndoCmdPhotoSettings(const QStringList& guids, Completion completion, const QString& title,
                           bool cancellable);
    void run() override;
    // The new settings of a photo from what it had; 1007 leaves it alone.
    virtual VXResult buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                                   QByteArray* after, bool* remove) = 0;
    // The captured settings of every photo (once, before the first run),
    // with the photos' keys; with `wantsGeometry`, the size and turn of
    // the photos without settings too, all read in a few statements.
    VXResult capture(VXNDService* service);
    // Runs the command's thread under the progress and waits for it (GUI
    // thread); false when the thread could not start.
    bool runUnderProgress(bool cancellable);
    IVXNDProgressProvider* progress() const;
    virtual bool wantsGeometry() const { return false; }
    // The change of the open photo's layer, made on the first redo only.
    virtual VXResult changeDocument(PCStackDocCtrlr* doc, int32_t layer);
    // Whether a failing change of the open photo leaves the photos alone.
    virtual bool documentFailureStops() const { return true; }
    VXResult forward(VXNDService* service);
    VXResult restore(VXNDService* service, const QStringList& guids);
    static VXResult geometryOf(const QString& guid, int32_t* width, int32_t* height, int32_t* orientation);

    QStringList mGuids;
    IVXNDProgressProvider* mProgress = nullptr; // one reference
    Completion mCompletion;
    QString mTitle;
    bool mCancellable = false;
    bool mUndoMode = false;
    bool mCaptured = false;
    QMap<QString, PCUndoCmdResetPhotoSettingsItem> mSaved;
    QStringList mDone;
    VXResult mResult = kVXNoErr;
    static VXResult sLastResult;

private:
    VXResult redoDocument();
    VXResult undoDocument();
    void settle();

    PCStackDocCtrlr* mDoc = nullptr; // one reference
    int32_t mLayer = 0;
    std::function<void()> mSettled;
    PCStackDocSnapShot* mDocBefore = nullptr; // one reference each, from the first redo
    PCStackDocSnapShot* mDocAfter = nullptr;
    VXResult mDocResult = kVXNoErr;
};

class PCUndoCmdPaste : public PCUndoCmdPhotoSettings {
    Q_OBJECT
public:
    // `groups`: the group class ids to paste (empty: every group of the
    // archive). `partial`: merge those groups into the photos' settings;
    // otherwise the photos' settings become the archive's (on their own
    // size and orientation).
    PCUndoCmdPaste(const QByteArray& archive, bool partial, const QStringList& groups,
                   const QStringList& guids, Completion completion = {});

protected:
    VXResult buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                           QByteArray* after, bool* remove) override;
    bool wantsGeometry() const override { return true; }
    // Merges the chosen groups into the layer (or, not partial, the layer's
    // settings become them).
    VXResult changeDocument(PCStackDocCtrlr* doc, int32_t layer) override;

private:
    // The chosen groups of the archive, made once (1003 for a copy that
    // cannot be read).
    VXResult makePasted();

    QByteArray mArchive;
    bool mPartial = false;
    QStringList mGroups;
    // Made on the command's thread: the chosen groups of the archive, and
    // the settings of photos without any by their size and turn.
    QByteArray mPasted;
    QMap<QString, QByteArray> mFresh;
};

class PCUndoCmdResetPhotoSettings : public PCUndoCmdPhotoSettings {
    Q_OBJECT
public:
    // Kinds: 1 all settings, 2 develop, 3 effects, 4 retouching, 5 local
    // adjustments, 6 portrait, 7 crop, 8 text, 9 layer, 10 all settings
    // removed entirely, 11 sky.
    PCUndoCmdResetPhotoSettings(int32_t kind, const QStringList& guids, Completion completion = {});

    // What a kind resets (0 for an unknown kind) and its label.
    static int32_t partForKind(int32_t kind);
    static QString partLabel(int32_t part);
    // The group class ids a part takes away (empty: every group).
    static QStringList groupsForPart(int32_t part);
    // An archive with a part reset; 1005 for part 0.
    static VXResult resetArchive(const QByteArray& archive, int32_t part, QByteArray* out);

protected:
    VXResult buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                           QByteArray* after, bool* remove) override;
    // The kind's part of the layer reset; the step reads "Reset <label>"
    // unless its creator named it. 1005 for a kind outside the table.
    VXResult changeDocument(PCStackDocCtrlr* doc, int32_t layer) override;
    // The photos are reset even when the open one could not be.
    bool documentFailureStops() const override { return false; }

private:
    int32_t mKind = 0;
};

class PCUndoCmdDeleteBundle : public PCUndoCmdPhotoSettings {
    Q_OBJECT
public:
    // Deletes the first filter of class `bundleClassID` in the group of
    // class `groupClassID` from the open stack (`stack`, may be null;
    // retained) and from the saved settings of the catalog photos; photos
    // whose settings do not hold it are left as they are (not written).
    // Undo puts the filter back where it was, and the photos' settings as
    // they were. The step reads "Deleting <displayName>".
    PCUndoCmdDeleteBundle(const QString& groupClassID, const QString& bundleClassID,
                          const QString& displayName, VXCoreStackCtrlr* stack, const QStringList& guids,
                          Completion completion = {});
    ~PCUndoCmdDeleteBundle() override;

    void redo() override;
    void undo() override;
    // The open stack's part of the last redo: 0, or 1016 when the filter
    // was not in its group there.
    VXResult stackResult() const { return mStackResult; }

protected:
    VXResult buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                           QByteArray* after, bool* remove) override;

private:
    VXResult deleteFromStack();
    // The filter taken from the open stack goes back where it was.
    void putBack();

    QString mGroupClassID;
    QString mBundleClassID;
    VXCoreStackCtrlr* mStack = nullptr;    // one reference
    VXCoreStackBundle* mDeleted = nullptr; // one reference, from redo to undo
    int32_t mIndex = -1;
    VXResult mStackResult = kVXNoErr;
};
