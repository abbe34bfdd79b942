#pragma once
// The filter-plug-in manager: finds the image-editor filter plug-ins of the
// primary and secondary plug-in folders (only under the full suite's host
// configuration), keeps one entry per usable filter for the edit module's
// "Filters" menu, starts runs by display name and answers the host
// program's requests on the route "run_photoshop_plugin".
//
// On Linux the plug-in files it can load are this project's own test
// filters (see vx/filterhost/VXPSFilterEntry.h); Windows plug-in files are
// skipped with a log line.
//
// What it needs of the rest of the application comes through
// PCPhotoshopPluginHost, so that it runs, and is tested, on its own. All
// operations run on the GUI thread.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <deque>
#include <functional>

#include "PCPhotoshopPlugin.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXHttpMessage.h"

// The application's answers to the manager. An empty function takes the
// default given beside it.
struct PCPhotoshopPluginHost {
    std::function<bool()> isSuiteProduct;             // the host configuration's answer
    std::function<VXQtPath()> primaryFolder;          // "PhotoshopPlugins" in the product's data folder
    std::function<bool()> secondaryFolderEnabled;     // the setting SecondaryPluginFolder
    std::function<VXQtPath()> secondaryFolderPath;    // the setting SecondaryPluginFolderPath
    std::function<VXQtPath()> defaultSecondaryFolder; // the user's documents folder
    // The host program: "Varnel Photoshop Emulator" beside the application.
    std::function<QString()> hostProgramPath;
    // Brings the main window to the front (default: the run's parent window).
    std::function<void(QWidget*)> bringToFront;
};

class PCPhotoshopPluginMgr : public QObject {
    Q_OBJECT
public:
    static PCPhotoshopPluginMgr* instance();
    void setHost(const PCPhotoshopPluginHost& host);
    const PCPhotoshopPluginHost& host() const { return mHost; }

    VXResult initializeFolders();
    VXResult loadPlugins();
    VXResult scanFolder(const VXQtPath& folder);
    VXResult loadPluginFile(const VXQtPath& path);

    bool hasPlugins() const { return !mPlugins.empty(); }
    PCPhotoshopPlugin* pluginNamed(const QString& displayName) const;
    QMap<QString, QStringList> pluginsByCategory() const;
    // The same map under the name the Filters menu asks it by.
    QMap<QString, QStringList> filtersByCategory() const { return pluginsByCategory(); }

    VXResult runPluginInProcess(VXCoreStackDocCtrlr* docCtrlr, VXColorProfileRef monitorProfile,
                                QWidget* parent, const QString& displayName, VXLayerRef* outLayer,
                                VXColorProfileRef* outProfile);
    VXResult runPluginOutOfProcess(VXCoreStackDocCtrlr* docCtrlr, const QString& monitorProfileName,
                                   QWidget* parent, const QString& displayName,
                                   PCPhotoshopPlugin::Completion completion);
    void clearCurrentRun();
    PCPhotoshopPlugin* current() const { return mCurrent; }

    void revealPrimaryFolder();
    VXQtPath defaultSecondaryFolder() const;
    const VXQtPath& primaryFolder() const { return mPrimaryFolder; }
    const VXQtPath& secondaryFolder() const { return mSecondaryFolder; }
    bool loaded() const { return mLoaded; }

    // One request of the route "run_photoshop_plugin" (GUI thread).
    void handleServerRequest(VXHttpMessageRef request, VXHttpMessageRef response);

    // Watches a host process this process started until it has ended and
    // been reaped: its end reaches hostProcessEnded on the GUI thread.
    void watchHost(int32_t pid);
    void hostProcessEnded(int32_t pid);
    // How often the watched hosts are looked at, in ms.
    static constexpr int kHostWatchInterval = 50;

    // Forgets every entry, the folders and the load (tests).
    void reset();

    // The largest tile a request may ask for or write, in bytes: the link's
    // own dictionary cap keeps a reply that fits in one message.
    static constexpr uint64_t kMaxTileBytes = uint64_t(64) << 20;

private:
    PCPhotoshopPluginMgr();
    ~PCPhotoshopPluginMgr() override;
    VXResult loadFolders();
    void answerTile(VXHttpMessageRef request, VXHttpMessageRef response, bool write);
    void checkHosts();

    PCPhotoshopPluginHost mHost;
    std::deque<PCPhotoshopPlugin*> mPlugins;
    VXQtPath mPrimaryFolder;
    VXQtPath mSecondaryFolder;
    bool mLoaded = false;
    QStringList mExcludedNames;
    PCPhotoshopPlugin* mCurrent = nullptr;
    QVector<int32_t> mWatchedHosts;
    QTimer* mHostWatch = nullptr;
};
