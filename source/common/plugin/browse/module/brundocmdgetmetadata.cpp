#include "brundocmdgetmetadata.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXQtThreads.h"
#include "brcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

using M = VXExploreMetadataProperties;

// Records are read this many at a time: one catalog query per batch, and a
// cancel is seen between batches.
constexpr int kBatch = 250;

// The texts compared in the order the pane lists them, each with its own
// mixed marker.
const QList<QString M::*>& mergedTexts() {
    static const QList<QString M::*> list{
        &M::make,
        &M::model,
        &M::iso,
        &M::shutterSpeed,
        &M::apertureString,
        &M::exposureBias,
        &M::focalLengthString,
        &M::lensMake,
        &M::lensModel,
        &M::userComments,
        &M::gps,
        &M::jobTitle,
        &M::contactAddress,
        &M::contactCity,
        &M::contactState,
        &M::contactCountry,
        &M::contactPostalCode,
        &M::contactPhone,
        &M::contactEmail,
        &M::contactWebsite,
        &M::headline,
        &M::description,
        &M::subjectCode,
        &M::descriptionWriter,
        &M::intellectualGenre,
        &M::sceneCode,
        &M::sublocation,
        &M::locationCity,
        &M::locationState,
        &M::locationCountry,
        &M::locationISOCountryCode,
        // The pane shows these too: a selection whose photos differ in
        // them must not show the first photo's text as everyone's.
        &M::title,
        &M::jobIdentifier,
        &M::instructions,
        &M::creditLine,
        &M::source,
        &M::copyright,
        &M::usageTerms,
        &M::copyrightURL,
        &M::gpsAltitude,
        &M::gpsDirection,
    };
    return list;
}

} // namespace

BRUndoCmdGetMetaData::BRUndoCmdGetMetaData(BRController* controller, const QList<VXExploreKey>& keys)
    : mController(controller), mKeys(keys) {
    setText(QCoreApplication::translate("BRUndoCmdGetMetaData", "Loading Metadata"));
}

BRUndoCmdGetMetaData::~BRUndoCmdGetMetaData() {
    wait();
}

QString BRUndoCmdGetMetaData::mixedText() {
    return QCoreApplication::translate("BRUndoCmdGetMetaData", M::kMixed);
}

bool BRUndoCmdGetMetaData::sameStringSet(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    QStringList x = a;
    QStringList y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

void BRUndoCmdGetMetaData::mergeMetadata(M& accumulated, const M& next) {
    const QString mixed = mixedText();
    if (!sameStringSet(accumulated.hierarchicalKeywords, next.hierarchicalKeywords) ||
        !sameStringSet(accumulated.keywords, next.keywords)) {
        accumulated.setKeywords(QStringList{mixed}, false);
        accumulated.setHierarchicalKeywords(QStringList{mixed}, false);
    }
    for (QString M::*field : mergedTexts())
        if (accumulated.*field != next.*field) accumulated.*field = mixed;
    if (accumulated.width != next.width || accumulated.height != next.height) {
        accumulated.width = -1;
        accumulated.height = -1;
    }
    if (!sameStringSet(accumulated.artists, next.artists)) accumulated.setArtists(QStringList{mixed}, false);
    if (accumulated.captureDate != next.captureDate) accumulated.setCaptureDate(M::mixedDate());
    if (accumulated.metadataTemplateGUID != next.metadataTemplateGUID)
        accumulated.metadataTemplateGUID = M::kMixed;
}

void BRUndoCmdGetMetaData::redo() {
    mCancelled = false;
    // Inside a running progress (a file operation whose steps refresh the
    // selection's metadata) the read runs here: a second progress would
    // take over the shared one and the running one would never end.
    if (mKeys.size() <= kInlineLimit || TessolProgressMgr::sharedInstance()->progressRunning()) {
        mThreaded = false;
        run();
    } else {
        mThreaded = true;
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        const int keptDelay = progress->delay();
        progress->beginProgress(TessolMainWindow::activeWindow(), 0);
        // A quick read flashes no dialog.
        progress->setDelay(50);
        progress->setTitle(text());
        progress->setCancelEnabled(true);
        // No thread to be had: the job runs here, and the progress ends.
        if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
        progress->runProgressIndeterminate(text());
        wait();
        mCancelled = progress->cancelled();
        progress->setDelay(keptDelay);
    }
    // A cancelled read leaves the pane with what it showed.
    if (mCancelled) {
        mResult = kVXErrCancelled;
        return;
    }
    if (mController) mController->setSharedMetadata(mCombined ? &*mCombined : nullptr);
}

void BRUndoCmdGetMetaData::run() {
    TessolProgressMgr* progress = mThreaded ? TessolProgressMgr::sharedInstance() : nullptr;
    mCombined.reset();
    mMergedCount = 0;
    mResult = kVXNoErr;
    VXExploreService* raw = VXExploreService::sharedInstanceAddRef();
    struct Release {
        VXExploreService* s;
        ~Release() {
            if (s) s->Release();
        }
    } hold{raw};
    if (!raw || raw->isShutDown()) {
        mResult = kVXErrCatalogUnavailable;
        if (progress) progress->endProgress();
        return;
    }
    if (progress)
        progress->beginStage(0, QCoreApplication::translate("BRUndoCmdGetMetaData", "Loading Metadata"),
                             static_cast<int>(mKeys.size()));
    auto fold = [this](const M& record) {
        if (!mCombined)
            mCombined = record;
        else
            mergeMetadata(*mCombined, record);
        ++mMergedCount;
    };
    // The first photo that can be read lends the fields that are not
    // compared (rating, label, like flag, ...): read it by itself so that it
    // is the first of the selection, not the first the catalog returns.
    int i = 0;
    for (; i < mKeys.size() && !mCombined; ++i) {
        if (progress && progress->cancelled()) break;
        VXExploreBaseItem* read = nullptr;
        const VXResult err = raw->readCopy(mKeys[i], 16, &read);
        VXExploreBaseItemOwner item(read);
        // A photo that cannot be read is skipped: the rest still share
        // what they share.
        if (err) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            continue;
        }
        if (!item.get() || !item.get()->hasMetadata()) continue;
        VXExploreItemLocker lock(item.get());
        fold(item.get()->metadata());
    }
    while (i < mKeys.size()) {
        if (progress) {
            progress->updateStage(i);
            if (progress->cancelled()) break;
        }
        const QList<VXExploreKey> batch = mKeys.mid(i, kBatch);
        QList<M> records;
        if (raw->readMetadataCopies(batch, &records) == kVXNoErr) {
            for (const M& r : records)
                fold(r);
        } else {
            // One key the catalog cannot name spoils the batch query: read
            // the batch one by one and skip what fails.
            for (const VXExploreKey& key : batch) {
                QList<M> one;
                if (raw->readMetadataCopies({key}, &one) != kVXNoErr) continue;
                for (const M& r : one)
                    fold(r);
            }
        }
        i += static_cast<int>(batch.size());
    }
    if (!mCombined && !mKeys.isEmpty()) mResult = kVXErrNotFound;
    if (progress) progress->endProgress();
}

#include "moc_brundocmdgetmetadata.cpp"
