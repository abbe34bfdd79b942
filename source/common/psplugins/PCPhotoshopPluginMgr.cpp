#include "PCPhotoshopPluginMgr.h"

#include <sys/wait.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/ipc/VXLink.h"

namespace {

bool hasPluginExtension(const QString& path) {
    return path.endsWith(QLatin1String(".8bf"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".8bi"), Qt::CaseInsensitive);
}

// The folder scan's state: the folders entered so far, so that a link to a
// folder above (or beside) is not followed round for ever.
struct ScanState {
    QSet<QString> visited;
};

VXResult scanOne(PCPhotoshopPluginMgr* mgr, const VXQtPath& folder, ScanState& state);

VXResult enterFolder(PCPhotoshopPluginMgr* mgr, const QString& path, ScanState& state) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || state.visited.contains(canonical)) return kVXNoErr;
    return scanOne(mgr, VXQtPath(path, true), state);
}

VXResult scanOne(PCPhotoshopPluginMgr* mgr, const VXQtPath& folder, ScanState& state) {
    state.visited.insert(QFileInfo(folder.toString()).canonicalFilePath());
    QDir dir(folder.toString());
    dir.setFilter(QDir::AllEntries | QDir::System);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String("..")) continue;
        VXResult err = kVXNoErr;
        if (hasPluginExtension(entry.filePath())) {
            err = mgr->loadPluginFile(VXQtPath(entry.filePath()));
        } else if (entry.isSymLink()) {
            QFileInfo target(entry.symLinkTarget());
            if (!target.exists()) continue;
            if (target.canonicalFilePath() == QFileInfo(folder.toString()).canonicalFilePath()) continue;
            if (target.isDir())
                err = enterFolder(mgr, target.filePath(), state);
            else if (hasPluginExtension(target.filePath()))
                err = mgr->loadPluginFile(VXQtPath(target.filePath()));
        } else if (entry.isDir()) {
            err = enterFolder(mgr, entry.filePath(), state);
        }
        if (err) return err; // logged where it arose
    }
    return kVXNoErr;
}

// What a tile request names, read and checked against the run layer's
// image before any tile memory is taken.
struct TileRequest {
    VXRect bounds;
    int32_t planes = 0;
    int32_t depth = 0;
    uint64_t bytes = 0;
};

VXResult readTileRequest(CFDictionaryRef info, VXImageRef image, bool withData, TileRequest* out) {
    if (!info || !image) return kVXErrBadMessage;
    int32_t x = 0, y = 0, width = 0, height = 0, planes = 0, depth = 0;
    if (!VXLinkDictGetInt(info, "x", &x) || !VXLinkDictGetInt(info, "y", &y) ||
        !VXLinkDictGetInt(info, "width", &width) || !VXLinkDictGetInt(info, "height", &height) ||
        !VXLinkDictGetInt(info, "planes", &planes) || !VXLinkDictGetInt(info, "depth", &depth))
        return kVXErrBadMessage;
    const VXRect imageBounds = VXImageGetBounds(image);
    // Bounds inside the layer (in 64 bits, so no sum can wrap), the layer's
    // own planes and depth, and a size one reply can carry.
    if (width <= 0 || height <= 0 || int64_t(x) < imageBounds.x || int64_t(y) < imageBounds.y ||
        int64_t(x) + width > int64_t(imageBounds.x) + imageBounds.width ||
        int64_t(y) + height > int64_t(imageBounds.y) + imageBounds.height)
        return kVXErrBadMessage;
    if (planes != VXImageGetNumPlanes(image) || depth != VXImageGetDepth(image)) return kVXErrBadMessage;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(planes) * uint64_t(depth / 8);
    if (bytes > PCPhotoshopPluginMgr::kMaxTileBytes) return kVXErrBadMessage;
    CFDataRef data = VXLinkDictGetData(info, "data");
    if (withData && (!data || uint64_t(CFDataGetLength(data)) != bytes)) return kVXErrBadMessage;
    if (!withData && data) return kVXErrBadMessage;
    *out = TileRequest{VXRect{x, y, width, height}, planes, depth, bytes};
    return kVXNoErr;
}

} // namespace

PCPhotoshopPluginMgr* PCPhotoshopPluginMgr::instance() {
    static PCPhotoshopPluginMgr* mgr = new PCPhotoshopPluginMgr;
    return mgr;
}

PCPhotoshopPluginMgr::PCPhotoshopPluginMgr() {
    setHost(PCPhotoshopPluginHost());
}

PCPhotoshopPluginMgr::~PCPhotoshopPluginMgr() {
    reset();
}

void PCPhotoshopPluginMgr::setHost(const PCPhotoshopPluginHost& host) {
    mHost = host;
    if (!mHost.isSuiteProduct)
        mHost.isSuiteProduct = [] { return SXHostConfig::sharedInstance()->isSuiteProduct(); };
    if (!mHost.primaryFolder)
        mHost.primaryFolder = [] {
            // The running product's data folder ($XDG_DATA_HOME/Varnel/<product>);
            // none without a product, so nothing is scanned.
            VXProductRef product =
                VXProductGetProduct(SXHostConfig::sharedInstance()->productName(), nullptr);
            CFURLRef url = nullptr;
            if (!product || VXProductGetUserDataFolderCopy(product, &url) != kVXNoErr || !url)
                return VXQtPath();
            CFRef<CFURLRef> owned(url);
            CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
            const QString folder = VXQtStringFromCF(path.get());
            return folder.isEmpty() ? VXQtPath()
                                    : VXQtPath(folder + QStringLiteral("/PhotoshopPlugins"), true);
        };
    if (!mHost.secondaryFolderEnabled)
        mHost.secondaryFolderEnabled = [] { return SXSettings::sharedInstance()->secondaryPluginFolder(); };
    if (!mHost.secondaryFolderPath)
        mHost.secondaryFolderPath = [] { return SXSettings::sharedInstance()->secondaryPluginFolderPath(); };
    if (!mHost.defaultSecondaryFolder)
        mHost.defaultSecondaryFolder = [] {
            QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            return documents.isEmpty() ? VXQtPath() : VXQtPath(documents, true);
        };
    if (!mHost.hostProgramPath)
        mHost.hostProgramPath = [] {
            return QCoreApplication::applicationDirPath() + QStringLiteral("/Varnel Photoshop Emulator");
        };
    if (!mHost.bringToFront)
        mHost.bringToFront = [](QWidget* parent) {
            if (!parent) return;
            parent->window()->raise();
            parent->window()->activateWindow();
        };
}

VXResult PCPhotoshopPluginMgr::initializeFolders() {
    if (!mHost.isSuiteProduct()) return kVXNoErr;
    VXQtPath primary = mHost.primaryFolder();
    if (primary.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    if (!QFileInfo(primary.toString()).isDir() && !QDir().mkpath(primary.toString()))
        return VX_LOG_EVENT(kVXErrFileWrite);
    mPrimaryFolder = VXQtPath(primary.toString(), true);
    mSecondaryFolder = mHost.secondaryFolderPath();
    return kVXNoErr;
}

VXResult PCPhotoshopPluginMgr::loadPlugins() {
    if (mLoaded) return kVXNoErr;
    mExcludedNames << QStringLiteral("ParticleShop");
    if (mHost.isSuiteProduct()) {
        // The folders are known before anything is scanned: an unset folder
        // is no folder, never the working directory.
        if (mPrimaryFolder.isEmpty())
            if (VXResult err = initializeFolders()) return err;
        if (VXResult err = loadFolders()) return err;
    }
    mLoaded = true;
    return kVXNoErr;
}

VXResult PCPhotoshopPluginMgr::loadFolders() {
    if (VXResult err = scanFolder(mPrimaryFolder)) return err;
    if (mHost.secondaryFolderEnabled() && !mSecondaryFolder.isEmpty() &&
        QFileInfo(mSecondaryFolder.toString()).isDir()) {
        if (VXResult err = scanFolder(mSecondaryFolder)) return err;
    }
    return kVXNoErr;
}

VXResult PCPhotoshopPluginMgr::scanFolder(const VXQtPath& folder) {
    // An empty path would read as the working directory: the libraries
    // loaded are those of the plug-in folders only.
    if (folder.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    ScanState state;
    return scanOne(this, folder, state);
}

VXResult PCPhotoshopPluginMgr::loadPluginFile(const VXQtPath& path) {
    const QString baseName = path.baseName();
    for (const QString& excluded : mExcludedNames) {
        if (baseName.contains(excluded, Qt::CaseInsensitive)) return kVXNoErr;
    }
    const QString platformPath = path.platformSpecificPath();
    VXPSPluginOwner plugin;
    VXResult err = VXPSPluginCreate(plugin.out());
    CFRef<CFURLRef> url(path.createCFURL());
    if (!err) err = VXPSPluginLoad(plugin, url);
    if (err) {
        SXUtils::logMessage(
            QStringLiteral("Failed loading filters from plugin: %1 Error %2").arg(platformPath).arg(err));
        return kVXNoErr;
    }
    SXUtils::logMessage(QStringLiteral("Loading filters from plugin: %1").arg(platformPath));
    for (VXPSEntryPointRef entry : VXPSPluginGetEntryPointsCopy(plugin)) {
        VXPSEntryPointOwner owner(entry);
        if (!VXPSEntryPointIsFilter(entry) || VXPSEntryPointIsHidden(entry)) continue;
        auto* candidate = new PCPhotoshopPlugin(plugin, entry);
        // The maker's own filters are never listed; the first of equal names
        // wins.
        if (candidate->displayName().startsWith(QLatin1String("Varnel")) ||
            pluginNamed(candidate->displayName())) {
            candidate->Release();
            continue;
        }
        mPlugins.push_back(candidate);
        SXUtils::logMessage(QStringLiteral("Found filter named: %1").arg(candidate->displayName()));
    }
    VXPSPluginEmulatorRegisterPlugin(plugin);
    return kVXNoErr;
}

PCPhotoshopPlugin* PCPhotoshopPluginMgr::pluginNamed(const QString& displayName) const {
    for (PCPhotoshopPlugin* plugin : mPlugins) {
        if (plugin->displayName() == displayName) return plugin;
    }
    return nullptr;
}

QMap<QString, QStringList> PCPhotoshopPluginMgr::pluginsByCategory() const {
    QMap<QString, QStringList> map;
    for (PCPhotoshopPlugin* plugin : mPlugins) {
        if (!plugin->category().isEmpty())
            map[plugin->category()].append(plugin->displayName());
        else
            map.insert(plugin->displayName(), QStringList());
    }
    return map;
}

VXResult PCPhotoshopPluginMgr::runPluginInProcess(VXCoreStackDocCtrlr* docCtrlr,
                                                  VXColorProfileRef monitorProfile, QWidget* parent,
                                                  const QString& displayName, VXLayerRef* outLayer,
                                                  VXColorProfileRef* outProfile) {
    *outLayer = nullptr;
    *outProfile = nullptr;
    PCPhotoshopPlugin* plugin = pluginNamed(displayName);
    if (!plugin) return VX_LOG_EVENT(kVXErrNotFound);
    return plugin->runInProcess(docCtrlr, monitorProfile, parent, outLayer, outProfile);
}

VXResult PCPhotoshopPluginMgr::runPluginOutOfProcess(VXCoreStackDocCtrlr* docCtrlr,
                                                     const QString& monitorProfileName, QWidget* parent,
                                                     const QString& displayName,
                                                     PCPhotoshopPlugin::Completion completion) {
    PCPhotoshopPlugin* plugin = pluginNamed(displayName);
    if (!plugin) return VX_LOG_EVENT(kVXErrNotFound);
    plugin->AddRef();
    if (mCurrent) {
        // The run before (finished or not) ends with its host.
        mCurrent->endRun();
        mCurrent->Release();
    }
    mCurrent = plugin;
    VXResult err = plugin->runOutOfProcess(docCtrlr, monitorProfileName, parent, std::move(completion));
    if (err) clearCurrentRun(); // logged where it arose
    return err;
}

void PCPhotoshopPluginMgr::clearCurrentRun() {
    if (mCurrent) mCurrent->Release();
    mCurrent = nullptr;
}

void PCPhotoshopPluginMgr::revealPrimaryFolder() {
    if (!mPrimaryFolder.isEmpty()) QDesktopServices::openUrl(mPrimaryFolder.toUrl());
}

VXQtPath PCPhotoshopPluginMgr::defaultSecondaryFolder() const {
    return mHost.defaultSecondaryFolder();
}

void PCPhotoshopPluginMgr::watchHost(int32_t pid) {
    if (pid <= 0 || mWatchedHosts.contains(pid)) return;
    mWatchedHosts.append(pid);
    if (!mHostWatch) {
        mHostWatch = new QTimer(this);
        mHostWatch->setInterval(kHostWatchInterval);
        connect(mHostWatch, &QTimer::timeout, this, &PCPhotoshopPluginMgr::checkHosts);
    }
    mHostWatch->start();
}

void PCPhotoshopPluginMgr::checkHosts() {
    // Looked at from the GUI thread without reaping: until it is reaped
    // (VXProcessKill of an ended child) an ended host's id cannot be given
    // to another process, so nothing here can signal a stranger.
    const QVector<int32_t> watched = mWatchedHosts;
    for (int32_t pid : watched) {
        siginfo_t info{};
        const int rc = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        const bool gone = rc != 0 && errno == ECHILD; // reaped already
        if (!gone && !(rc == 0 && info.si_pid == pid)) continue;
        hostProcessEnded(pid);
        if (gone || !VXProcessIsTrackedChild(pid)) mWatchedHosts.removeAll(pid);
    }
    if (mWatchedHosts.isEmpty() && mHostWatch) mHostWatch->stop();
}

void PCPhotoshopPluginMgr::hostProcessEnded(int32_t pid) {
    for (PCPhotoshopPlugin* plugin : mPlugins) {
        if (plugin->hostProcessId() == pid) {
            plugin->hostProcessEnded(pid);
            return;
        }
    }
    // No run waits for it any more: reap it.
    if (VXProcessIsTrackedChild(pid)) VXProcessKill(pid);
}

void PCPhotoshopPluginMgr::reset() {
    clearCurrentRun();
    for (PCPhotoshopPlugin* plugin : mPlugins) {
        plugin->endRun();
        plugin->Release();
    }
    mPlugins.clear();
    mPrimaryFolder = VXQtPath();
    mSecondaryFolder = VXQtPath();
    mLoaded = false;
    mExcludedNames.clear();
}

// --- The host program's requests ---------------------------------------------

void PCPhotoshopPluginMgr::handleServerRequest(VXHttpMessageRef request, VXHttpMessageRef response) {
    CFStringRef cmdText = VXHttpMessageGetParamCmd(request);
    if (!cmdText) return;
    const std::string cmd = VXCFStringToStd(cmdText);
    if (cmd == "get_run_info") {
        if (!mCurrent) {
            VX_LOG_EVENT(kVXErrNoTargetLayer);
            return;
        }
        CFRef<CFMutableDictionaryRef> info(VXLinkDictCreate());
        VXLinkDictSetString(info, "plugin_path", mCurrent->pluginPath().platformSpecificPath().toStdString());
        VXLinkDictSetString(info, "plugin_entry_point", mCurrent->displayName().toStdString());
        VXLinkDictSetString(info, "monitor_profile_name", mCurrent->monitorProfileName().toStdString());
        VXLinkDictSetInt(info, "host_process_pid", VXProcessGetPID());
        VXLinkDictSetString(info, "doc_name", mCurrent->docName().toStdString());
        VXHttpMessageSetContent(response, info);
        return;
    }
    if (!mCurrent) return;
    if (cmd == "get_doc_info") {
        if (VXDocRef doc = mCurrent->document()) {
            CFRef<CFDictionaryRef> info(VXDocGetInfoCopy(doc));
            if (info) VXHttpMessageSetContent(response, info);
        }
        return;
    }
    if (cmd == "get_color_profile") {
        VXDocRef doc = mCurrent->document();
        if (VXColorProfileRef profile = doc ? VXDocGetColorProfile(doc) : nullptr) {
            CFRef<CFDictionaryRef> info(VXColorProfileGetInfoCopy(profile));
            if (info) VXHttpMessageSetContent(response, info);
        }
        return;
    }
    if (cmd == "get_image_tile" || cmd == "set_image_tile") {
        answerTile(request, response, cmd == "set_image_tile");
        return;
    }
    if (cmd == "run_completed") {
        int32_t result = kVXLinkFailed;
        if (VXHttpMessageGetParamInt(request, "run_result", &result) != kVXNoErr) result = kVXLinkFailed;
        mCurrent->setCompletionPending();
        // The response goes out first; the entry that is current then
        // completes.
        QTimer::singleShot(0, this, [this, result] {
            if (mCurrent) mCurrent->completeRun(result);
        });
        return;
    }
}

void PCPhotoshopPluginMgr::answerTile(VXHttpMessageRef request, VXHttpMessageRef response, bool write) {
    VXDocRef doc = mCurrent->document();
    VXLayerRef layer = doc && VXDocGetLayerCount(doc) > 0 ? VXDocGetLayerAtIndex(doc, 0) : nullptr;
    VXImageRef image = layer ? VXLayerGetImage(layer) : nullptr;
    if (!image) return; // the run has ended: an empty answer
    // Everything the peer names is checked before a tile is made or copied.
    TileRequest checked;
    if (VXResult err = readTileRequest(VXHttpMessageGetContent(request), image, write, &checked)) {
        VX_LOG_EVENT(err);
        return;
    }
    VXTileOwner tile;
    if (VXResult err = VXTileCreateWithInfo(VXHttpMessageGetContent(request), tile.out())) {
        VX_LOG_EVENT(err);
        return;
    }
    if (!VXRectEqual(VXTileGetBounds(tile), checked.bounds) || VXTileGetByteSize(tile) != checked.bytes) {
        VX_LOG_EVENT(kVXErrBadMessage);
        return;
    }
    if (write) {
        if (VXResult err = VXImageSetImageTile2(image, tile, 0, -1, 0)) VX_LOG_EVENT(err);
        return;
    }
    if (VXResult err = VXImageGetImageTile2(image, tile, 0, -1, 0)) {
        VX_LOG_EVENT(err);
        return;
    }
    CFRef<CFDictionaryRef> info(VXTileGetInfoCopy(tile, true));
    if (info) VXHttpMessageSetContent(response, info);
}

#include "moc_PCPhotoshopPluginMgr.cpp"
