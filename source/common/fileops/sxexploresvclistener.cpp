#include "sxexploresvclistener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "sxpercameradefaultsettings.h"
#include "sxsetpercameradefaultscmd.h"

namespace {

const char kLogSource[] = "sxexploresvclistener.qt";
// The context of the settings listener's edit-mask updates.
const char kSettingsMaskContext[] = "SXNDSvcListener";

bool isPhotoLike(int32_t kind) {
    return kind == kVXExploreItemPhoto || kind == kVXExploreItemVersion || kind == kVXExploreItemVideo;
}

} // namespace

// Forwards the catalog's changes while the listener lives; shutdown cuts the
// link, so late deliveries reach nothing.
class SXExploreSvcListener::ListenerProxy : public IVXExploreServiceListener {
public:
    explicit ListenerProxy(SXExploreSvcListener* owner) : mOwner(owner) {}
    void messagesReceived(const QList<VXExploreServiceChange>& changes) override {
        QMutexLocker lock(&mLock);
        if (mOwner) mOwner->changesReceived(changes);
    }
    void detach() {
        QMutexLocker lock(&mLock);
        mOwner = nullptr;
    }

private:
    QMutex mLock;
    SXExploreSvcListener* mOwner;
};

VXResult SXExploreSvcListener::SidecarTools::writeSidecar(const QString& guid) {
    VXNDService* settings = VXNDService::sharedInstance();
    if (!settings) return kVXNoErr;
    VXNDSettingsWrapper* stored = nullptr;
    if (const VXResult err = settings->getEditSettingsForPhotoCopy(guid, &stored, false)) return err;
    if (!stored) return kVXNoErr; // no settings, no sidecar
    // Stored again under their own key, which writes the sidecar when
    // sidecars are written.
    const VXResult err = settings->setSettingForPhoto(guid, stored->archive(), stored->key(),
                                                      QStringLiteral("SXExploreSvcListener"));
    stored->Release();
    return err;
}

VXQtPath SXExploreSvcListener::SidecarTools::sidecarPath(const QString& guid) {
    VXQtPath path;
    if (VXNDService* settings = VXNDService::sharedInstance()) settings->sidecarPathForPhoto(guid, &path);
    return path;
}

VXResult SXExploreSvcListener::SidecarTools::forgetSettings(const QString& guid) {
    VXNDService* settings = VXNDService::sharedInstance();
    return settings ? settings->removeSettingsForPhoto(guid, QStringLiteral("SXExploreSvcListener"))
                    : kVXNoErr;
}

VXResult SXExploreSvcListener::SidecarTools::applyCameraDefaults(const QString& guid) {
    if (!SXPerCameraDefaultSettings::sharedInstance()->isFeatureEnabled()) return kVXNoErr;
    bool changed = false;
    SXSetPerCameraDefaultsCmd defaults;
    return defaults.applyToPhotoGuid(guid, &changed);
}

SXExploreSvcListener::SXExploreSvcListener(QObject* parent, SidecarTools* tools)
    : QThread(parent), mTools(tools ? tools : &mDefaultTools) {
    setObjectName(QStringLiteral("SXExploreSvcListener"));
    // The per-camera table is made here, on the GUI thread, before this
    // thread asks it.
    SXPerCameraDefaultSettings::sharedInstance();
    mProxy = new ListenerProxy(this);
    mCatalog = VXExploreService::sharedInstanceAddRef();
    if (mCatalog) mCatalog->addListener(mProxy, VXMessageBus<VXExploreServiceChange>::kAllCategories, 100);
    start(QThread::currentThread()->priority() == QThread::InheritPriority
              ? QThread::InheritPriority
              : QThread::currentThread()->priority());
}

SXExploreSvcListener::~SXExploreSvcListener() {
    shutdown();
}

void SXExploreSvcListener::shutdown() {
    if (mProxy) {
        if (mCatalog) mCatalog->removeListener(mProxy);
        mProxy->detach();
        mProxy->Release();
        mProxy = nullptr;
    }
    if (mCatalog) {
        mCatalog->Release();
        mCatalog = nullptr;
    }
    {
        QMutexLocker lock(&mMutex);
        mStop = true;
        mWake.wakeAll();
        mIdle.wakeAll();
    }
    wait();
}

void SXExploreSvcListener::changesReceived(const QList<VXExploreServiceChange>& changes) {
    QList<Work> work;
    bool quit = false;
    for (const VXExploreServiceChange& c : changes) {
        switch (c.type) {
        case kVXExploreChangeAdded:
        case kVXExploreChangeUpdated:
            if (!isPhotoLike(c.kind) || c.guid.isEmpty()) break;
            // The settings listener records a photo's edit mask after each
            // settings write, the sidecar rewrite included: that is no new
            // metadata, and answering it would write the sidecar forever.
            if (c.context == QLatin1String(kSettingsMaskContext)) break;
            if ((c.flags & kVXExploreFlagMetadata) && c.type == kVXExploreChangeUpdated) {
                // A photo's camera may be known only now (a new photo's
                // metadata read): one nobody has edited gets its camera's
                // default preset first.
                if (c.kind == kVXExploreItemPhoto) work.append({Work::kApplyCameraDefaults, c.guid});
                work.append({Work::kWriteSidecar, c.guid});
                VXLogWithParams(2, "SXExploreSvcListener", 0,
                                "Photo metadata changed, need to write varnel sidecar.");
            } else if ((c.flags & kVXExploreFlagName) && c.kind == kVXExploreItemVersion) {
                work.append({Work::kWriteSidecar, c.guid});
                VXLogWithParams(2, "SXExploreSvcListener", 0,
                                "Version name changed, need to write varnel sidecar.");
            }
            break;
        case kVXExploreChangeMetadata:
            // Read again from the file or its XMP sidecar. A new photo's
            // first read changed nothing a sidecar would keep; its camera is
            // known from then on, so its camera's default preset is due.
            if (c.guid.isEmpty() || !isPhotoLike(c.kind)) break;
            if (c.context == QLatin1String(kVXExploreContextFirstRead)) {
                if (c.kind == kVXExploreItemPhoto && c.key.origin() == VXExploreKey::kOriginCatalog)
                    work.append({Work::kApplyCameraDefaults, c.guid});
                break;
            }
            work.append({Work::kWriteSidecar, c.guid});
            VXLogWithParams(2, "SXExploreSvcListener", 0,
                            "xmp sidecar changed, need to write varnel sidecar.");
            break;
        case kVXExploreChangeRemoved:
            if (!isPhotoLike(c.kind) || c.guid.isEmpty()) break;
            work.append({Work::kDeleteSidecar, c.guid});
            VXLogWithParams(2, "SXExploreSvcListener", 0, "Photo removed, need to remove varnel sidecar.");
            break;
        case kVXExploreChangeLogout:
            quit = true;
            break;
        default:
            break;
        }
    }
    if (work.isEmpty() && !quit) return;
    QMutexLocker lock(&mMutex);
    mQueue.append(work);
    mQueued += work.size();
    if (quit) mQuitRequest = true;
    mWake.wakeAll();
}

void SXExploreSvcListener::flush() {
    QMutexLocker lock(&mMutex);
    const quint64 target = mQueued;
    while (!mStop && (mHandled.load() < target || !mQueue.isEmpty() || mQuitRequest))
        mIdle.wait(&mMutex, 50);
}

bool SXExploreSvcListener::photoStillThere(const VXQtPath& sidecar) {
    const QFileInfo info(sidecar.toString());
    const QString base = info.completeBaseName();
    QDir folder = info.dir();
    const QStringList sidecars = {QStringLiteral("varnel"), QStringLiteral("xmp"), QStringLiteral("varnelx")};
    for (const QFileInfo& entry :
         folder.entryInfoList({base + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (entry.completeBaseName() == base && !sidecars.contains(entry.suffix().toLower())) return true;
    return false;
}

void SXExploreSvcListener::handle(const Work& work) {
    if (work.kind == Work::kApplyCameraDefaults) {
        // A failure was logged where it arose; the photo keeps what it had.
        mTools->applyCameraDefaults(work.guid);
        return;
    }
    if (work.kind == Work::kWriteSidecar) {
        const VXResult err = mTools->writeSidecar(work.guid);
        if (err && err != kVXErrCancelled) VXLogEvent(err, kLogSource, __LINE__);
        return;
    }
    // The photo left the catalog: its sidecar goes only with the photo file.
    const VXQtPath sidecar = mTools->sidecarPath(work.guid);
    if (sidecar.isEmpty() || photoStillThere(sidecar)) return;
    if (QFileInfo::exists(sidecar.toString())) QFile::remove(sidecar.toString());
    mTools->forgetSettings(work.guid);
}

void SXExploreSvcListener::run() {
    QMutexLocker lock(&mMutex);
    while (!mStop) {
        if (mQuitRequest.exchange(false)) {
            lock.unlock();
            emit logoutAndQuitApp();
            lock.relock();
            continue;
        }
        if (!mQueue.isEmpty()) {
            const QList<Work> taken = std::exchange(mQueue, {});
            lock.unlock();
            for (const Work& w : taken) {
                handle(w);
                ++mHandled;
            }
            lock.relock();
            continue;
        }
        mIdle.wakeAll();
        mWake.wait(&mMutex, 1000);
    }
}

#include "moc_sxexploresvclistener.cpp"
