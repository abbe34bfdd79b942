/*
 * Starts the application's services at launch and keeps what they need alive in an SXStartupState.
 * A Context gathered from the host configuration and the settings is read by a chain of named
 * steps, each of which returns a VXResult, and a service that is not available makes its step
 * succeed without doing anything. The order matters: the catalog opens first, the settings service
 * then uses its identifier, and the cloud-sync step clears the upgrade data the catalog step left
 * in the state. Longer jobs run on a worker thread under the shared progress. Folders that a
 * restore put aside are deleted only after the whole chain has succeeded.
 */
#include "sxservicesstartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>

#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/framework/VXQtThreads.h"
#include "sxapplication.h"
#include "SXBatchRenameDialog.h"
#include "sxexploresvclistener.h"
#include "sxfileopbridgeservices.h"
#include "sxfileopservice.h"
#include "sxhostconfig.h"
#include "sxinitchain.h"
#include "sxmainwindowvolumechangelistener.h"
#include "sxndsidecarpathresolver.h"
#include "sxsidecarupdatedialog.h"
#include "sxtoolbox.h"
#include "sxndsvclistener.h"
#include "sxsettings.h"
#include "SXShareJob.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "VXShippedStyles.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "sxassetmgr.h"
#include "sxassetmgrlistener.h"
#include "sxbackgroundmgrprogresswidget.h"
#include "sxnimbrelextrasaver.h"
#include "sxnimbrelmigrator.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// A service that this build lacks: the sub-step is skipped with one line.
#define SX_NEEDS(service)                                                                                    \
    if (!svc->has(SXStartupServices::service)) {                                                             \
        SXStartupNotAvailable(SXStartupServices::service);                                                   \
        return kVXNoErr;                                                                                     \
    }

} // namespace

// ---- State and context ---------------------------------------------------------------------------

SXStartupState::SXStartupState() = default;
// Shuts down in the reverse direction of use. The listeners stop first, then both delegates are
// taken out of SXFileOpService, which was given plain pointers to them. Freeing the delegates
// while they are still registered would leave that shared service with dangling pointers.
SXStartupState::~SXStartupState() {
    if (ndListener) ndListener->stop();
    if (exploreListener) exploreListener->shutdown();
    if (fileOpDelegate) SXFileOpService::instance()->removeDelegate(fileOpDelegate.get());
    if (fileOpBridgeDelegate) SXFileOpService::instance()->removeDelegate(fileOpBridgeDelegate.get());
    fileOpBridgeDelegate.reset(); // before the services it calls
}

// Collects in one place the values the steps read, so that the steps themselves hardly touch the
// host configuration. The parent may be null; the steps then fall back to the application object
// or show their messages without a parent window.
SXServicesStartup::Context SXServicesStartup::contextForApp(QWidget* parent) {
    Context ctx;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    ctx.settings = SXSettings::sharedInstance();
    ctx.parent = parent;
    ctx.productName = VXQtStringFromCF(config->productName());
    ctx.displayName = config->displayName();
    // A configuration without a product gives 0, which is none of the IDs that makeExploreParams()
    // excludes, so the recovery question is still offered in that case.
    ctx.productID = config->product() ? VXProductGetID(config->product()) : 0;
    ctx.launchHost = SXApplication::launchHost();
    ctx.resizeProduct = config->isResizeProduct();
    ctx.hasPortrait = config->hasPortrait();
    ctx.hasEffects = config->hasEffects();
    ctx.photoSettingPresetTypes = config->photoSettingPresetTypes();
    ctx.appDataFolder =
        VXQtPathUtils::getUserAppDataPathForProduct(ctx.productName, QString(), true).toString();
    ctx.systemDataFolder = VXQtPathUtils::getSystemDataPathForProduct(ctx.productName).toString();
    ctx.physicalMemory = VXProcessGetPhysicalMem();
    // The memory the system could still give is the closest this system
    // has to "actual physical memory"; the installed size when unknown.
    ctx.actualPhysicalMemory = ctx.physicalMemory;
    // At least 1, so an unknown or zero processor count can't give the background task manager an
    // empty pool size.
    ctx.processors = std::max(1, VXProcessGetNumProcessors());
    // Held as a factory, not as an object, because the listener is made only when the listeners
    // step runs. A Context that leaves it empty starts without this listener.
    ctx.makeNDListener = [] { return std::make_unique<SXNDSvcListener>(); };
    return ctx;
}

// ---- The services step ---------------------------------------------------------------------------

VXResult SXServicesStartup::initializeServices(const Context& ctx, SXStartupState& state) {
    // The chain is local and is run before this method returns, so the steps may hold pointers to
    // ctx and state.
    SXInitChain chain;
    addServiceSteps(chain, ctx, state);
    SXInitChainResult r = chain.run();
    // The failing step logged its failure where it arose.
    if (r.code) {
        // Passes on both the text and whether the user has already seen it, so that whoever
        // reports the failure can avoid a second dialog for the same error.
        SXInitChain::setFailureMessage(r.message, r.messageShown);
        return r.code;
    }
    // Reached only when no step stopped the chain. Without the catalog service the restored data
    // was never opened, so the previous data is kept. Calling makeExploreParams() again is
    // harmless: only the folder is used, and its correction of the scan interval changes nothing
    // the second time.
    if (SXStartupServices::shared()->has(SXStartupServices::kCatalog))
        finishRestoreAfterStart(ctx, makeExploreParams(ctx).datastoreLocation);
    return kVXNoErr;
}

// Only builds the list; nothing is started here. The steps capture the addresses of ctx and state,
// so a caller must keep both alive, at the same place, until the chain has run.
void SXServicesStartup::addServiceSteps(SXInitChain& chain, const Context& ctx, SXStartupState& state) {
    SXStartupServices* svc = SXStartupServices::shared();
    const Context* c = &ctx;
    SXStartupState* st = &state;
    chain.add(QStringLiteral("registerModel"), QStringLiteral("SXMainWindow registerModel>"),
              [svc]() -> VXResult {
                  // SX_NEEDS expects a local variable named svc and returns from the enclosing
                  // lambda. It returns kVXNoErr, so a missing service counts as a successful step
                  // and the chain goes on.
                  SX_NEEDS(kEditStackModel);
                  return svc->registerModel();
              });
    chain.add(QStringLiteral("startListening"), QStringLiteral("SXMainWindow VXQtNetwork startListening>"),
              [svc]() -> VXResult {
                  SX_NEEDS(kNetwork);
                  return svc->startNetworkListening();
              });
    // Has no work to do; it succeeds at once and only holds its named place in the chain.
    chain.add(QStringLiteral("initializeFFMPEG"), QStringLiteral("SXMainWindow initializeFFMPEG>"),
              []() -> VXResult { return kVXNoErr; });
    chain.add(QStringLiteral("sidecarUpdateDialog"),
              QStringLiteral("SXMainWindow SXSidecarUpdateDialog initialize>"), [c]() -> VXResult {
                  QObject* owner =
                      c->parent ? static_cast<QObject*>(c->parent) : QCoreApplication::instance();
                  auto* question = new SXSidecarUpdateDialog(owner);
                  SXSidecarUpdateDialog::Hooks hooks;
                  // The browse module's greeting is the window's toolbox's.
                  QPointer<SXToolbox> toolbox = owner ? owner->findChild<SXToolbox*>() : nullptr;
                  // The hook can be called long after this step. The QPointer turns null when the
                  // toolbox is destroyed, and the hook then answers false instead of reaching into
                  // a deleted widget.
                  hooks.greetingRunning = [toolbox] { return toolbox && toolbox->greetingRunning(); };
                  question->setHooks(hooks);
                  question->install();
                  return kVXNoErr;
              });
    chain.add(QStringLiteral("setupVXConfig"), QStringLiteral("SXMainWindow setup vxconfig>"),
              []() -> VXResult { return kVXNoErr; });
    // Must stay ahead of the settings service, which asks the catalog for its identifier and
    // whether its database is new, and ahead of the cloud-sync step, which clears the upgrade
    // fields filled in here.
    chain.add(QStringLiteral("initializeExploreService"),
              QStringLiteral("SXMainWindow initializeExploreService"),
              [c, st]() -> VXResult { return initializeExploreService(*c, *st); });
    chain.add(QStringLiteral("initializeBackgroundTaskMgr"),
              QStringLiteral("SXMainWindow initialize background task manager"), [svc, c]() -> VXResult {
                  SX_NEEDS(kBackgroundTasks);
                  if (VXResult err = svc->backgroundTasksInitialize(c->processors)) return err;
                  // The jobs show in the window's background-progress area.
                  VXBackgroundTaskMgr* tasks = svc->backgroundTaskMgr();
                  // Found by type and object name among the window's children, so the widget must
                  // already exist when the step runs. If it was renamed or there is no window, the
                  // tasks still run but nothing is attached to show them.
                  auto* area = c->parent ? c->parent->findChild<TessolBackgroundProgressWidget*>(
                                               QStringLiteral("mBackgroundProgressControls"))
                                         : nullptr;
                  if (tasks && area) {
                      auto* progress = new SXBackgroundMgrProgressWidget(area);
                      tasks->setProggressWidget(progress);
                      // Gives up this step's own reference after the manager has been handed the
                      // widget; the pointer must not be used past this line.
                      progress->Release();
                  }
                  return kVXNoErr;
              });
    chain.add(QStringLiteral("initializeCoreStackConfig"),
              QStringLiteral("SXMainWindow initialize VXCoreStackConfig2"), [svc]() -> VXResult {
                  SX_NEEDS(kEditStackModel);
                  return svc->editStackConfigInitialize();
              });
    chain.add(QStringLiteral("initializeNDService"), QStringLiteral("SXMainWindow initializeNDService"),
              [c, st]() -> VXResult { return initializeNDService(*c, *st); });
    chain.addOptional(QStringLiteral("initializeNimbrel"), QStringLiteral("SXMainWindow initializeNimbrel"),
                      [c, st]() -> VXResult { return initializeNimbrel(*c, *st); });
    chain.add(QStringLiteral("listeners"), QString(), [c, st]() -> VXResult {
        // Each object in this step is made only if the state doesn't hold it yet. Running the step
        // again with the same state therefore neither registers a delegate twice nor replaces a
        // listener in use.
        if (!st->ndListener && c->makeNDListener) st->ndListener = c->makeNDListener();
        if (!st->fileOpBridgeDelegate) {
            // The services follow the catalog of the moment; the preview
            // side answers through its default hooks until one is set.
            st->fileOpBridgeServices = std::make_unique<SXFrameworkFileOpBridgeServices>();
            // The delegate gets a plain pointer to the services object, so that object is made
            // first and must outlive the delegate. The state's destructor keeps the same rule by
            // resetting the delegate explicitly.
            st->fileOpBridgeDelegate =
                std::make_unique<SXServicesBridgeFileOpServiceDelegate>(st->fileOpBridgeServices.get());
            SXFileOpService::instance()->addDelegate(st->fileOpBridgeDelegate.get());
        }
        if (!st->fileOpDelegate) {
            st->fileOpDelegate = std::make_unique<SXFileOpServiceDelegateShared>();
            SXFileOpService::instance()->addDelegate(st->fileOpDelegate.get());
            SXBatchRenameDialog::installAsBatchRenamer();
        }
        if (!st->exploreListener && VXExploreService::sharedInstance()) {
            st->exploreListener = std::make_unique<SXExploreSvcListener>();
            // The cloud-sync account's logout closes the window, which runs
            // the shutdown stages.
            QObject* receiver = c->parent ? static_cast<QObject*>(c->parent) : QCoreApplication::instance();
            // The plain pointer is enough because the same window is the connection's receiver:
            // when the window is destroyed, Qt drops the connection and the calls still queued for
            // it. The queued connection also lets the signal's sender return before the window
            // starts to close.
            QWidget* window = c->parent;
            QObject::connect(
                st->exploreListener.get(), &SXExploreSvcListener::logoutAndQuitApp, receiver,
                [window] {
                    if (window)
                        window->close();
                    else
                        QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return kVXNoErr;
    });
    chain.add(QStringLiteral("writeQueueSize"), QString(), [svc, c]() -> VXResult {
        // A percent of 10 or below gives 0, never a negative size wrapped
        // into a huge one.
        svc->setImageCacheMaxWriteQueueKB(
            VXImageCacheSizes::writeQueueKB(c->physicalMemory, c->settings->vxImageCacheMemoryPercent(),
                                            c->settings->diskCacheWriteQueueSizePercent()));
        return kVXNoErr;
    });
    chain.add(QStringLiteral("consistencyCheckFlag"), QString(), [c]() -> VXResult {
        // The consistency check runs once, at the start after it was asked for.
        if (c->settings->runExploreServiceConsistencyCheck()) {
            c->settings->setRunExploreServiceConsistencyCheck(0);
            c->settings->writeAll();
        }
        return kVXNoErr;
    });
    chain.addOptional(QStringLiteral("initializePreviewService"), QString(), [c]() -> VXResult {
        initializePreviewService(*c); // its result is not looked at
        return kVXNoErr;
    });
    // Nothing is left to do here, since the listeners step has already registered the
    // file-operation delegates.
    chain.add(QStringLiteral("fileOpDelegates"), QString(), []() -> VXResult { return kVXNoErr; });
    chain.add(QStringLiteral("detailViewCache"), QString(), [svc, c]() -> VXResult {
        // This size is in bytes, unlike the write queue and the preview memory cache, which are
        // set in kilobytes.
        svc->setDetailViewCacheBytes(VXImageCacheSizes::detailViewCacheBytes(
            c->actualPhysicalMemory, c->settings->vxImageCacheMemoryPercent()));
        return kVXNoErr;
    });
    chain.add(QStringLiteral("importMgr"), QString(), [svc, c]() -> VXResult {
        SX_NEEDS(kImportMgr);
        return svc->importMgrCreate(c->productName);
    });
    chain.add(QStringLiteral("exportMgr"), QString(), [svc]() -> VXResult {
        SX_NEEDS(kExportMgr);
        return svc->exportMgrAttach();
    });
    chain.add(QStringLiteral("batchMgr"), QString(), [svc]() -> VXResult {
        SX_NEEDS(kBatchMgr);
        return svc->batchMgrInitialize();
    });
    chain.add(QStringLiteral("volumeChangeListener"), QString(), [st]() -> VXResult {
        // Volumes that come or go while the application runs reach it as
        // deviceConfigChanged(); the first look records the volumes there are.
        VXExploreService* catalog = VXExploreService::sharedInstance();
        if (!catalog) return kVXNoErr; // the catalog of a test's stand-in services
        // The listener is stored in the state, not in the step, because it has to live on after
        // the chain is gone. It is made before the first look, whose result becomes the result of
        // the step.
        st->volumeListener = std::make_unique<SXMainWindowVolumeChangeListener>(catalog);
        return catalog->lookForNewSources();
    });
    // As an example of the conversion, a limit of 500 megabytes is passed on as 500 * 1048576 =
    // 524288000 bytes.
    chain.add(QStringLiteral("exportCache"), QString(), [svc, c]() -> VXResult {
        SX_NEEDS(kExportCache);
        // The setting is in megabytes; the cache counts bytes.
        return svc->exportCacheInitialize(
            c->productName,
            VXImageCacheSizes::exportCacheLimit(c->settings->browseDiskCacheSize()) * 1048576);
    });
    // Needs the settings service to have been started by the earlier step, since the styles are
    // put in its store. Failures to install or load are logged and go no further: a product
    // without its shipped styles still starts.
    chain.add(QStringLiteral("shippedStyles"), QString(), [c]() -> VXResult {
        VXNDService* service = VXNDService::sharedInstance();
        if (!service) return kVXNoErr; // a test's stand-in services
        // The styles the product ships come with it, as its factory presets
        // do: the effects' style categories are in the store from the first
        // start, so the Filters browser lists them before any effect pane
        // was ever made. The panes work without them.
        if (c->hasEffects)
            if (VXResult err = VXInstallShippedStyles(service, VXQtStringFromCF(kVXKMFPluginIDChromix)))
                VX_LOG_EVENT(err);
        if (!c->hasPortrait) return kVXNoErr;
        // The faces' styles, the default one first of all, in the store
        // before the first face's pane lists them.
        if (VXResult err = VXInstallShippedStyles(service, VXQtStringFromCF(kVXKMFPluginIDTovani)))
            VX_LOG_EVENT(err);
        // The default each face starts in, as the store has it now.
        if (VXResult err = VXCoreStackBundlePortrait::loadDefaultStyleMap()) VX_LOG_EVENT(err);
        return kVXNoErr;
    });
}

// ---- Catalog -------------------------------------------------------------------------------------

SXExploreParams SXServicesStartup::makeExploreParams(const Context& ctx) {
    // Builds the catalog's parameters afresh on each call, but isn't free of side effects: it may
    // change the polling interval in the settings. With 60000 stored, the first call sets 300000,
    // that is five minutes in place of one, and later calls find nothing to change. Any stored
    // 60000 is moved, including one a user picked.
    SXExploreParams p;
    p.ignoreMetadataPaths = ctx.extrasFolders;
    p.enableWatchedFolders = ctx.launchHost == 0;
    // 60000 was the default of an older version, far too eager for large
    // catalogs: it is moved to the current default (kept in memory, written
    // with the other settings).
    if (ctx.settings->timeBetweenPolledScans() == 60000) ctx.settings->setTimeBetweenPolledScans(300000);
    p.timeBetweenWatchedFolderScanMS = ctx.settings->timeBetweenPolledScans();
    p.datastore = 2;
    p.datastoreType = 4;
    p.runConsistencyCheck = ctx.settings->runExploreServiceConsistencyCheck() != 0;
    p.metadataFileExtensions =
        QStringList{QStringLiteral("xmp"), QStringLiteral("varnel"), QStringLiteral("varnelx")};
    p.datastoreLocation = QDir(ctx.appDataFolder).filePath(QStringLiteral("ExploreService"));
    // For these three product IDs recoverQuestion is left as SXExploreParams sets it up, and no
    // question is installed here.
    if (ctx.productID != 3 && ctx.productID != 7 && ctx.productID != 11) {
        // Copied out so that the question captures the window pointer alone and doesn't depend on
        // ctx still existing when the catalog asks it.
        QWidget* parent = ctx.parent;
        p.recoverQuestion = [parent] {
            return TessolMessageBox::warning(
                       parent, QStringLiteral("Recover Photo Catalog?"),
                       QStringLiteral("The catalog of photos is damaged.  Click 'Ok' to recover "
                                      "the catalog from a backup.  Click 'Cancel' to exit the "
                                      "application."),
                       QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        };
    }
    // Declines each request. The flag is cleared as well as the error returned, so a caller that
    // looks only at the flag also sees that nothing was updated; the pointer may be null.
    p.updateFromSidecar = [](const QString&, bool* updated) {
        if (updated) *updated = false;
        return kVXErrNotSupported;
    };
    return p;
}

QString SXServicesStartup::catalogOpenFailedText(const QString& folder, VXResult err) {
    return QStringLiteral(
               "The catalog of photos in \"%1\" cannot be opened (error %2).  It has been left as it "
               "is; nothing in it was changed.  Close any other copy of the application, check the "
               "folder and start again.")
        .arg(QDir::toNativeSeparators(folder))
        .arg(err);
}

// Names the folder that data is moved to when it is kept but no longer used. cleanPath() drops a
// trailing slash, so the suffix extends the folder's own name instead of naming something inside
// it, and the time is written with dots because Windows doesn't allow colons in file names. Names
// differ only from one second to the next.
QString SXServicesStartup::setAsideName(const QString& folder, const QDateTime& when) {
    return QStringLiteral("%1 (set aside %2)")
        .arg(QDir::cleanPath(folder), when.toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
}

namespace {

// The folder a restore keeps the previous data in until the restored data
// has started once (the restore's own naming).
QString keptByRestore(const QString& folder) {
    // For a folder ".../ExploreService/" this gives ".../ExploreService.save", a sibling and not a
    // child, because the trailing slash is removed first. The check before start and the clean-up
    // after it both rely on this name, so it has to match what the restore writes.
    return QDir::cleanPath(folder) + QStringLiteral(".save");
}

// Logs a failure where it happens and returns false, which lets callers join several renames with
// && and stop at the first that fails.
bool renameFolder(const QString& from, const QString& to) {
    if (QDir().rename(from, to)) return true;
    VXLogWithParams(kVXLogError, "SXMainWindow", kVXErrFileWrite, "Cannot rename %s to %s.", qPrintable(from),
                    qPrintable(to));
    return false;
}

} // namespace

// Verifies the database file before the service opens it, so that damage is met with a choice and
// not with a failed start. kVXNoErr means that start-up may go on: there is no file yet, it
// passed, it is of a newer version, the data from before a restore was put back, or the user chose
// a new catalog. kVXErrCancelled means the user quit, and kVXErrFileWrite that the damaged folder
// couldn't be set aside.
VXResult SXServicesStartup::checkCatalogBeforeStart(const Context& ctx, const QString& folder) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(VXExploreService::kDatabaseFileName));
    if (!QFileInfo::exists(file)) return kVXNoErr;
    // Starts as false, and the call's own return value isn't looked at: a verification that ends
    // early without filling in its results counts as not passed.
    bool passed = false;
    int32_t version = 0;
    QString why;
    VXExploreService::verifyDatabase(VXQtPath(folder, true), &passed, &version, &why);
    // A newer version's catalog is refused by the service itself and left
    // as it is: it is not damaged.
    if (passed || version > VXExploreService::latestVersion()) return kVXNoErr;
    VXLogWithParams(kVXLogError, "SXMainWindow", kVXErrDatabaseCorrupt, "The catalog %s cannot be used: %s",
                    qPrintable(file), qPrintable(why));
    // Taken once, so that a catalog and its photo settings set aside together carry the same time
    // in their names and can be matched later.
    const QDateTime now = QDateTime::currentDateTime();
    const QString aside = setAsideName(folder, now);
    const QString previous = keptByRestore(folder);
    bool previousPasses = false;
    // The kept copy is verified too before it is trusted; if the folder is missing or its database
    // fails, the user is asked instead.
    if (QFileInfo(previous).isDir())
        VXExploreService::verifyDatabase(VXQtPath(previous, true), &previousPasses);
    if (previousPasses) {
        // The catalog of a restore that never started: the one the user had
        // before it goes back in its place, with the photo settings kept
        // beside it; the restored ones are kept under their new names.
        const QString settings = QDir(ctx.appDataFolder).filePath(QStringLiteral("NDService"));
        // The order is fixed: the damaged folder has to leave its name before the previous one can
        // take it.
        bool ok = renameFolder(folder, aside) && renameFolder(previous, folder);
        // Catalog and photo settings belong together, so the settings go back as well when the
        // restore kept a copy. The current settings folder may not exist, in which case there is
        // nothing to move out of the way first.
        if (ok && QFileInfo(keptByRestore(settings)).isDir()) {
            ok = (!QFileInfo::exists(settings) || renameFolder(settings, setAsideName(settings, now))) &&
                 renameFolder(keptByRestore(settings), settings);
        }
        if (ok) {
            TessolMessageBox::warning(
                ctx.parent, QStringLiteral("Photo Catalog"),
                QStringLiteral("The catalog restored from the backup cannot be used: %1.\n\nIt has been kept "
                               "at \"%2\". The catalog you had before the restore has been put back, and %3 "
                               "starts with it.")
                    .arg(why, QDir::toNativeSeparators(aside), ctx.displayName));
            return kVXNoErr;
        }
    }
    const QString text =
        QStringLiteral("The catalog of photos \"%1\" cannot be used: %2.\n\nUntil you choose, it is left as "
                       "it is. Start with a new, empty catalog (the damaged one is kept, renamed to \"%3\"), "
                       "or quit to leave it as it is.")
            .arg(QDir::toNativeSeparators(file), why, QDir::toNativeSeparators(aside));
    TessolMessageBox box(QMessageBox::Critical, QStringLiteral("Photo Catalog"), text, QMessageBox::NoButton,
                         ctx.parent);
    QAbstractButton* fresh =
        box.addButton(QStringLiteral("Start with a New Catalog"), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    // Quit is both the default and the escape button, so pressing Enter or Escape or closing the
    // box leaves the damaged catalog untouched. Only a click on the other button leads to the
    // renames below.
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    if (box.clickedButton() != fresh) {
        VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXErrCancelled,
                        "The damaged catalog %s was left as it is; the application quits.", qPrintable(file));
        // Marked as shown, because the box has just presented this same text.
        SXInitChain::setFailureMessage(text, true);
        return kVXErrCancelled;
    }
    // The new folder is made empty on purpose: the service then finds no database file in it, just
    // as on a first start. The rename comes first, so nothing of the damaged catalog is
    // overwritten.
    if (!renameFolder(folder, aside) || !QDir().mkpath(folder)) {
        const QString failed =
            QStringLiteral("The damaged catalog \"%1\" could not be set aside; it is left as it is and %2 "
                           "quits.")
                .arg(QDir::toNativeSeparators(file), ctx.displayName);
        TessolMessageBox::critical(ctx.parent, QStringLiteral("Photo Catalog"), failed);
        SXInitChain::setFailureMessage(failed, true);
        return kVXErrFileWrite;
    }
    VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXNoErr,
                    "The damaged catalog was kept at %s; a new one is made.", qPrintable(aside));
    return kVXNoErr;
}

// Deletes the previous data that a restore kept as a way back. checkCatalogBeforeStart() depends
// on these folders when a restored catalog turns out to be unusable, so this must not run before
// start-up has succeeded. After a start without a restore neither folder exists and nothing
// happens. A folder that can't be removed is only logged, and is tried again after the next
// successful start.
void SXServicesStartup::finishRestoreAfterStart(const Context& ctx, const QString& catalogFolder) {
    const QString settings = QDir(ctx.appDataFolder).filePath(QStringLiteral("NDService"));
    for (const QString& kept : {keptByRestore(catalogFolder), keptByRestore(settings)}) {
        if (!QFileInfo(kept).isDir()) continue;
        if (QDir(kept).removeRecursively())
            VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXNoErr,
                            "The restored data started; the previous data in %s is removed.",
                            qPrintable(kept));
        else
            VXLogWithParams(kVXLogError, "SXMainWindow", kVXErrFileWrite, "%s cannot be removed.",
                            qPrintable(kept));
    }
}

// Opens the catalog in a fixed order: check the file, initialize, upgrade if asked to, and only
// then start the loader thread, so that the loader never runs on a catalog whose upgrade is
// outstanding or has failed.
VXResult SXServicesStartup::initializeExploreService(const Context& ctx, SXStartupState& state) {
    SXStartupServices* svc = SXStartupServices::shared();
    SX_NEEDS(kCatalog);
    SXExploreParams params = makeExploreParams(ctx);
    if (VXResult err = checkCatalogBeforeStart(ctx, params.datastoreLocation)) return err;
    bool upgradeNeeded = false;
    VXResult err = svc->exploreInitialize(params, &upgradeNeeded);
    if (err) {
        // A cancelled start is passed on without a message, since it isn't an error the user needs
        // to be told about.
        if (err != kVXErrCancelled) {
            // A catalog that cannot be opened is never replaced or emptied
            // here: the user is told, and start-up stops.
            const QString text = catalogOpenFailedText(params.datastoreLocation, err);
            SXInitChain::setFailureMessage(text, true);
            TessolMessageBox::critical(ctx.parent, QStringLiteral("Photo Catalog"), text);
        }
        return err;
    }
    if (!upgradeNeeded) return svc->exploreRunLoaderThread();

    // Read before the upgrade, because the messages and previousCatalogVersion need the old
    // version.
    const int32_t version = svc->exploreCurrentVersion();
    VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "Upgrading the photo catalog from version %d.", version);
    QStringList keys;
    // The worker thread fills keys through a reference to this local. That holds because
    // runWithProgress() doesn't return until the work has ended.
    err = runWithProgress(QStringLiteral("Database Upgrade"), ctx.parent,
                          [svc, &keys] { return svc->exploreUpgrade(&keys); });
    // This code alone gets its own text and a dialog here. Other upgrade errors leave a failure
    // message without a dialog, and a cancelled upgrade leaves none.
    if (err == 1069) {
        const QString text = QStringLiteral("The previous version of the Varnel photo database could not be "
                                            "converted to the new version.  If you "
                                            "have a previous version of Varnel software running, please "
                                            "close it and run the new version again");
        SXInitChain::setFailureMessage(text, true);
        TessolMessageBox::critical(TessolMainWindow::activeWindow() ? TessolMainWindow::activeWindow()
                                                                    : ctx.parent,
                                   QStringLiteral("Photo Database Conversion Error"), text);
        return err;
    }
    if (err) {
        if (err != kVXErrCancelled)
            SXInitChain::setFailureMessage(
                QStringLiteral("The photo catalog could not be upgraded from version %1 (error %2).")
                    .arg(version)
                    .arg(err));
        return err;
    }
    // Recorded only once the upgrade has succeeded. The keys wait in the state until the
    // cloud-sync step, which clears them together with the pending mark.
    state.catalogUpgraded = true;
    state.previousCatalogVersion = version;
    state.upgradeCommandPending = true;
    state.keysToSync = keys;
    VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "Photo catalog upgraded from version %d.", version);
    return svc->exploreRunLoaderThread();
}

// ---- Non-destructive settings service ----------------------------------------------------------------

VXResult SXServicesStartup::makeNDServiceParams(const Context& ctx, SXNDParams* params) {
    // Fills in the parameters and makes the preset folders. A folder that can't be made is logged
    // but isn't an error, so this returns kVXNoErr in every case.
    SXStartupServices* svc = SXStartupServices::shared();
    *params = SXNDParams();
    const QDir data(ctx.appDataFolder);
    params->databaseLocation = data.filePath(QStringLiteral("NDService"));
    params->userPresetLocation = data.filePath(QStringLiteral("Presets"));
    // The whole path: on a first start the application-data folder itself
    // may not exist yet.
    if (!QDir().mkpath(params->userPresetLocation)) VXLogNoArgs("Could not make the user presets directory.");
    params->factoryPresetLocation = QDir(ctx.systemDataFolder).filePath(QStringLiteral("Presets"));
    if (!QFileInfo(ctx.systemDataFolder).isDir()) {
        // The installation's shared data folder is absent (a build run from
        // its tree): there are no factory presets, which is no failure.
        static std::atomic<bool> said{false};
        // exchange() lets just the first call in the process write the line, even if two threads
        // arrive together.
        if (!said.exchange(true))
            VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "No factory presets: the folder %s is absent.",
                            qPrintable(ctx.systemDataFolder));
    } else if (!QDir().mkpath(params->factoryPresetLocation)) {
        VXLogNoArgs("Could not make the factory presets directory.");
    }
    // The identifier comes from the opened catalog, which is why the catalog step must have run
    // before. Without a catalog service it is left empty.
    params->machineUUID = svc->has(SXStartupServices::kCatalog) ? svc->exploreDatabaseGuid() : QString();
    // This product never writes settings sidecars; the plug-in step turns
    // the setting off too, but only after the settings service started.
    params->writeSidecarFiles = ctx.settings->writeNonDestructiveSidecars() && !ctx.resizeProduct;
    params->hasPresetProcessor = true;
    params->sidecarPathResolver = std::make_shared<SXNDSidecarPathResolver>();
    // A message raised on another thread, or when there is no application object, is dropped and
    // not queued for later, so callers can't count on the user having seen it.
    params->errorDialog = [](const QString& photoPath, const QString& message) {
        // The settings service may call from any thread; only the GUI
        // thread shows anything.
        if (!QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        TessolMessageBox::warning(TessolMainWindow::activeWindow(), QFileInfo(photoPath).fileName(), message);
    };
    params->photoSettingPresetTypes = ctx.photoSettingPresetTypes;
    return kVXNoErr;
}

VXResult SXServicesStartup::initializeNDService(const Context& ctx, SXStartupState&) {
    SXStartupServices* svc = SXStartupServices::shared();
    SX_NEEDS(kNDService);
    const bool firstLaunch = ctx.settings->productIsFirstLaunch();
    // A missing settings service merely skips the step, but a settings service without a catalog
    // is an error, because the rest of this method works on both.
    if (!svc->has(SXStartupServices::kCatalog)) return VX_LOG_EVENT(kVXErrNoCatalogService);
    SXNDParams params;
    makeNDServiceParams(ctx, &params);
    if (VXResult err = svc->ndInitialize(params)) return err;
    // Runs on a worker thread with the progress shown. The returned value isn't used, as the work
    // itself always reports kVXNoErr. firstLaunch was read beforehand and is captured by value, so
    // the worker doesn't touch the settings for it.
    runWithProgress(QStringLiteral("Configuring Non-Destructive Edits"), ctx.parent, [svc, firstLaunch] {
        svc->ndIngestPresets(firstLaunch);
        if (svc->exploreNewDatabase()) svc->ndDeleteAllSidecarMetadata();
        return kVXNoErr;
    });
    // Comes after the presets are in, since the call above waits for its worker. A failure to load
    // the albums becomes the failure of the whole step.
    return svc->exploreLoadSmartAlbums();
}

// ---- Cloud sync and preview service -----------------------------------------------------------------

VXResult SXServicesStartup::initializeNimbrel(const Context& ctx, SXStartupState& state) {
    // Every way out passes through dropUpgradeCommand, whether the service is missing, fails or
    // starts, so no pending upgrade or list of keys outlives this step.
    SXStartupServices* svc = SXStartupServices::shared();
    // The converted catalog's items would be queued for synchronisation
    // here; without cloud sync the list is dropped all the same.
    auto dropUpgradeCommand = [&state] {
        state.upgradeCommandPending = false;
        state.keysToSync.clear();
    };
    if (!svc->has(SXStartupServices::kCloudSync)) {
        SXStartupNotAvailable(SXStartupServices::kCloudSync);
        dropUpgradeCommand();
        return kVXNoErr;
    }
    // The previous version's datastore comes over when the service asks.
    SXNimbrelMigrator* migrator =
        SXNimbrelMigrator::create(ctx.settings && ctx.settings->productIsFirstLaunch());
    // The migrator is made and given its window before cloudSyncStartup(), because the service may
    // ask for the old data during that call.
    migrator->setParentWidget(ctx.parent);
    VXResult err = svc->cloudSyncStartup();
    dropUpgradeCommand();
    if (err) return err;
    connectNimbrelExtras();
    return kVXNoErr;
}

void SXServicesStartup::connectNimbrelExtras() {
    VXNimbrel* service = VXNimbrel::sharedInstance();
    // The shared instance is looked up after the service has started; without one, none of the
    // hooks below are set.
    if (!service) return;
    service->setDataMigration(&SXNimbrelMigrator::migrateData);
    // The service keeps the saver; the asset bus keeps the listener.
    auto* saver = new SXNimbrelExtraSaver(SXAssetMgr::instance());
    service->setExtrasInterface(saver);
    saver->Release();
    SXAssetMgrListener::registerOn(SXAssetMgr::instance()->messageBus());
    // The proxies the service uploads are the photos as they are shared.
    SXUtils::setSyncProxyRenderer(&SXShareImage::renderSyncProxy);
}

VXResult SXServicesStartup::initializePreviewService(const Context& ctx) {
    SXStartupServices* svc = SXStartupServices::shared();
    SX_NEEDS(kPreviewService);
    VXResult err = svc->previewInitialize(ctx.productName, ctx.settings->sRGBDisplayName());
    if (err) return err;
    // The settings' share of memory, within the decoded previews' budget.
    svc->previewSetMemoryCacheMaxSizeKB(std::min(
        VXImageCacheSizes::previewMemoryCacheKB(ctx.physicalMemory, ctx.settings->vxImageCacheMemoryPercent(),
                                                ctx.settings->previewServiceMaxMemCachSizePercent()),
        VXImageCacheSizes::previewRamBudgetKB(ctx.physicalMemory)));
    // Leaves two processors for the rest of the application where there are enough: 8 processors
    // give 6 threads, while 3, 2 or 1 give a single thread.
    svc->previewSetThreads(std::max(1, ctx.processors - 2));
    // Paused until the post-splash start-up resumes it.
    svc->previewPause();
    return kVXNoErr;
}

// ---- Beta styles ---------------------------------------------------------------------------------

const char* const SXServicesStartup::kBetaAdjustmentStyles[12] = {
    "156b632b-60e0-4c85-b183-ec2773ac13c2", "37018f3f-8337-419e-b306-80385c5cb929",
    "3be0584a-56d8-4a3c-88da-0f07ef20fae2", "3f17894f-75a4-4a3d-b579-ce735038c973",
    "675d965d-977b-4585-87ac-b7b5b93c47db", "a7e0550e-ed1f-4383-9448-88973d818d21",
    "c16ced9b-7d50-44e3-be4f-9d14569f31ab", "ce0966dc-7b49-4517-8580-bfef223814b6",
    "dd28c42f-332c-423e-99b3-c02675fb0969", "e4f23dff-8215-4fcf-8a0a-737d08f6b308",
    "f28f12d4-d56c-4e08-b322-c5e68fec7a77", "f33a0c9a-e9e7-4a14-bb41-4fa7e73228da",
};

// Deletes a fixed list of presets once; the flag in the settings makes later calls return
// immediately. It isn't a step of the service chain and has to be called after the settings
// service has started. The result of each deletion isn't looked at, so a preset that is already
// gone doesn't stop the loop.
void SXServicesStartup::removeBetaAdjustmentStyles(const Context& ctx) {
    if (ctx.settings->fixedAdjustmentStylesFromBetaRelease()) return;
    SXStartupServices* svc = SXStartupServices::shared();
    if (svc->has(SXStartupServices::kNDService)) {
        for (const char* id : kBetaAdjustmentStyles)
            svc->ndDeletePreset(QString::fromLatin1(id));
    } else {
        SXStartupNotAvailable(SXStartupServices::kNDService);
    }
    ctx.settings->setFixedAdjustmentStylesFromBetaRelease(true);
}

// ---- Work under the shared progress --------------------------------------------------------------

VXResult SXServicesStartup::runWithProgress(const QString& title, QWidget* parent,
                                            std::function<VXResult()> work) {
    // Runs the work on its own thread while the calling thread shows the progress, and returns the
    // work's result. The work must therefore not touch widgets. Without a QApplication there is
    // nothing to show progress in, and the work simply runs on the calling thread.
    VXResult result = kVXNoErr;
    TessolProgressMgr* progress = qobject_cast<QApplication*>(QCoreApplication::instance())
                                      ? TessolProgressMgr::sharedInstance()
                                      : nullptr;
    if (!progress) return work();
    // Begun before the thread starts, because the worker ends the progress itself; a very short
    // job could otherwise end it before it had begun.
    progress->beginProgress(parent, 0);
    progress->setTitle(title);
    // The work is a plain function with no way to be told to stop, so no cancel button is offered.
    progress->setCancelEnabled(false);
    // The lambda refers to result, work and progress in this stack frame, so this method must not
    // return before the thread has finished.
    QThread* thread = QThread::create([&] {
        result = work();
        progress->endProgress();
    });
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(thread)) progress->endProgress();
    progress->runProgressIndeterminate(title);
    // Makes sure the worker is done before result is read and the thread object deleted, even if
    // the progress display returned a moment earlier. For a thread that was never started, wait()
    // returns at once.
    thread->wait();
    delete thread;
    return result;
}
