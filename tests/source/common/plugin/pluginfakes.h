#pragma once
// Stand-ins for the plug-in manager's tests: test modules for browse,
// resize and watermark, a module host, the main window, the document
// manager and a catalog service, each recording what the manager asked.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "SXDocEditOptions.h"
#include "sxpluginmgr.h"
#include "sxpluginneighbours.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"

// Turns a module identifier constant into the string type that the fakes record and take.
inline QString qsID(CFStringRef id) {
    return VXQtStringFromCF(id);
}

// What a module saw in its run description when it was activated.
struct RunSnapshot {
    int32_t runMode = 0;
    int32_t conduitHost = 0;
    bool editSingleImage = false;
    bool cropAvailable = false;
    bool exportAvailable = false;
    bool slideshowAvailable = false;
    bool textAvailable = false;
    QString personalityID;
    int photoCount = 0;
    KMFPluginTransaction* transaction = nullptr; // not retained: compared only
    // -1 means that the run had no transaction, which keeps it apart from one with zero items.
    int transactionItems = -1;
    // Tells of the first item only, and stays false when there is none.
    bool transactionItemCompleted = false;
    bool hasSettings = false;
    // Kept as the run gave it, neither retained nor released here.
    KMFPreset* preset = nullptr;
};

// The calls list keeps the order across methods, so a test can check that one module was
// deactivated before it was asked something else. Not every method writes to it: the availability,
// leave and file queries leave no entry there.
class TestModule : public KMFPluginInterface {
public:
    // In the initializer the outer name is the member and the inner one the parameter that hides
    // it.
    explicit TestModule(const KMFPluginInfo& info) : info(info) {}

    int pluginInfo(KMFPluginInfo& out) override {
        out = info;
        return 0;
    }
    bool isAvailable() const override { return available; }
    int startup(KMFHost*, KMFSettings* settings) override {
        calls << QStringLiteral("startup");
        // The module owns the settings it is handed and deletes them even when startupResult
        // reports a failure, so the caller must not touch them afterwards. Null is harmless to
        // delete.
        delete settings;
        return startupResult;
    }
    int shutdown() override {
        calls << QStringLiteral("shutdown");
        return 0;
    }
    int activate(KMFRunInfo& run) override {
        calls << QStringLiteral("activate");
        RunSnapshot s;
        s.runMode = run.runMode();
        s.conduitHost = run.conduitHost();
        s.editSingleImage = run.editSingleImage();
        s.cropAvailable = run.isCropAvailable();
        s.exportAvailable = run.isExportAvailable();
        s.slideshowAvailable = run.isSlideshowAvailable();
        s.textAvailable = run.isTextAvailable();
        s.personalityID = run.personalityID();
        s.photoCount = run.photoCount();
        s.transaction = run.transaction();
        s.hasSettings = run.settings() != nullptr;
        s.preset = run.preset();
        // The transaction is optional. Without one the snapshot keeps its defaults of -1 and
        // false.
        if (s.transaction) {
            s.transactionItems = s.transaction->numItems();
            KMFPluginTransaction::Item item;
            if (s.transaction->itemAtIndex(0, &item)) s.transactionItemCompleted = item.completed;
        }
        activations.push_back(s);
        return 0;
    }
    // The exit mode is recorded before the result is returned, so a refused deactivation is in the
    // lists as well.
    int deactivate(KMFRunInfo&, KMFExitMode mode) override {
        calls << QStringLiteral("deactivate");
        exitModes << mode;
        return deactivateResult;
    }
    bool shouldDeactivate(KMFRunInfo&, KMFExitMode) override { return allowLeave; }
    int apply(KMFBatchInfo&) override {
        calls << QStringLiteral("apply");
        return 0;
    }
    // The map is set to null explicitly, since the caller's pointer may hold anything before the
    // call.
    int filesToOpenOnSwitch(QList<VXExploreKey>& keys, KMFDocContextMap*& map) override {
        keys = selection;
        map = nullptr;
        return 0;
    }
    // Keeps only the number of files for each call, while importPresets() gathers the paths of all
    // calls in one list.
    void handleFiles(const QList<VXQtPath>& files) override { handedFiles << files.size(); }
    void importPresets(const QList<VXQtPath>& files) override { imported += files; }
    int canSwitchPersonality(bool& allowed) override {
        allowed = personalityAllowed;
        return 0;
    }
    int switchPersonality(KMFRunInfo& run) override {
        // The identifier is part of the entry, so a single comparison checks both the call and its
        // target.
        calls << QStringLiteral("switchPersonality:") + run.personalityID();
        return 0;
    }

    KMFPluginInfo info;
    int startupResult = 0;
    bool available = true;
    int deactivateResult = 0;
    bool allowLeave = true;
    bool personalityAllowed = true;
    QList<VXExploreKey> selection;
    QStringList calls;
    QList<KMFExitMode> exitModes;
    std::vector<RunSnapshot> activations;
    QList<int> handedFiles;
    QList<VXQtPath> imported;
};

inline KMFPluginInfo moduleInfo(const QString& id, const QString& name, const QString& button) {
    KMFPluginInfo info;
    info.setPluginID(id);
    info.setDisplayName(name);
    info.setModuleButtonName(button);
    return info;
}

// Lists filled by the same method run in parallel: views[i] and filmstrips[i] come from one call,
// as do wellButtons[i] and wellButtonPtrs[i].
class TestHost : public KMFHost {
public:
    void setViewMode(KMFViewIndex view, bool filmstrip) override {
        views << view;
        filmstrips << filmstrip;
    }
    void insertToolWellButton(TessolToolButton* button, int well, int position) override {
        wellButtons << qMakePair(well, position);
        // The host does not own the button; the pointer is good only as long as the button lives.
        wellButtonPtrs << button;
    }
    bool toolButtonLabelsVisible() override { return true; }
    void setToolButtonLabelsVisible(bool) override {}
    void setPreviewEnabled(bool on) override { previews << on; }
    bool setDisplayMode(VXPreviewDisplayMode mode, bool) override {
        displayModes << mode;
        return true;
    }

    QList<int> views;
    QList<bool> filmstrips;
    QList<QPair<int, int>> wellButtons;
    QList<TessolToolButton*> wellButtonPtrs;
    QList<bool> previews;
    QList<uint32_t> displayModes;
};

class TestWindow : public SXPluginWindow {
public:
    bool shouldSwitchToPlugin(SXPluginSwitchInfo&) override {
        // Counted before the answer, so a refused switch counts too.
        ++consentAsked;
        return consent;
    }
    void setApplyCancelTexts(const QString& cancel, const QString& apply, const QString& cancelTip,
                             const QString& applyTip) override {
        // Replaced at each call, so only the latest four texts are kept, in the order of the
        // parameters.
        texts = QStringList{cancel, apply, cancelTip, applyTip};
    }
    void setRightBumperVisible(bool visible) override { rightBumper = visible; }
    bool isOnePluginMode() const override { return onePlugin; }

    bool consent = true;
    int consentAsked = 0;
    QStringList texts;
    bool rightBumper = false;
    bool onePlugin = false;
};

class TestDoc : public SXPluginDoc {
public:
    // Both paths start out equal; setOpenedPath() moves only the second, so path() keeps telling
    // where the document was loaded from.
    TestDoc(const VXQtPath& path, const QString& returnID) : mPath(path), mOpened(path), mReturn(returnID) {}
    QString returnPluginID() const override { return mReturn; }
    bool closeOnLeave() const override { return mCloseOnLeave; }
    void setCloseOnLeave(bool c) override { mCloseOnLeave = c; }
    VXQtPath path() const override { return mPath; }
    VXQtPath openedPath() const override { return mOpened; }
    void setOpenedPath(const VXQtPath& p) override { mOpened = p; }

    VXQtPath mPath, mOpened;
    QString mReturn;
    bool mCloseOnLeave = false;
};

// The document manager's stand-in: "opens" each photo of a request as a
// document, the last one becoming the target.
class TestDocs : public SXPluginDocs {
public:
    // The pointer stays owned by the list and dies with its document when that is saved or closed.
    SXPluginDoc* targetDocument() override { return docs.empty() ? nullptr : docs.back().get(); }
    int docCount() override { return int(docs.size()); }
    int loadDocs(SXOpenInfo& request) override {
        // The stored owner needs a reference of its own, so the request can be read after the
        // caller has let go of it.
        request.AddRef();
        requests.emplace_back(&request);
        // A refused request is still recorded, but opens nothing and reports zero photos.
        if (refuseLoad) return 0;
        // Documents already open stay. With one open and a request for two photos, docCount()
        // becomes 3, the second photo is the target and the call returns 2.
        for (const SXPhotoLocationEntry& photo : request.photos)
            docs.push_back(std::make_unique<TestDoc>(photo.location->path(), returnID));
        return request.photoCount();
    }
    bool saveTargetDocIfNeeded(int mode) override {
        saveModes << mode;
        // Whatever the mode, the target is closed, and the document opened before it becomes the
        // target. With none open the call still succeeds.
        if (!docs.empty()) docs.pop_back();
        return true;
    }
    VXResult saveDocument(SXPluginDoc*) override {
        ++saves;
        return kVXNoErr;
    }
    void closeMarkedDocuments() override {
        // erase() returns the element after the removed one, so the iterator moves on by itself
        // only when a document is kept.
        for (auto it = docs.begin(); it != docs.end();)
            it = (*it)->closeOnLeave() ? docs.erase(it) : it + 1;
    }

    std::vector<std::unique_ptr<TestDoc>> docs;
    std::vector<SXOpenInfoOwner> requests; // each as handed over, retained
    QList<int> saveModes;
    int saves = 0;
    bool refuseLoad = false;
    QString returnID; // the module the opened documents return to
};

class TestRunState : public SXPluginRunState {
public:
    bool isBatchRunning() const override { return batch; }
    // Derived from the host number, so the two proxy answers cannot contradict each other.
    bool hasProxyRun() const override { return proxyHost != 0; }
    int32_t proxyConduitHost() const override { return proxyHost; }
    int32_t conduitHost() const override { return conduit; }
    bool batch = false;
    int32_t conduit = kKMFConduitHostNone; // the catalog-application link's host
    int32_t proxyHost = 0;                 // 0: no run for an image-editor host
};

// A catalog over plain files: every existing file is a photo of a
// client-folder key.
class TestCatalog : public VXExploreService {
public:
    VXResult discoverPhoto(const VXQtPath& path, bool* found) override {
        *found = path.exists() && !path.isFolder();
        return kVXNoErr;
    }
    VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key) override {
        *key = VXExploreKey(path.toString(), VXExploreKey::kOriginClient, 2);
        return kVXNoErr;
    }
    VXResult pathForKey(const VXExploreKey& key, VXQtPath* path) override {
        *path = VXQtPath(key.value(), key.itemType() == 1);
        return kVXNoErr;
    }
    bool isPhotoAnalog(const VXExploreKey& key) const override { return key.itemType() == 2; }
};
