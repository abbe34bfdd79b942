/*
 * Opens photos on a worker thread behind a progress dialog and hands back an entry for each photo
 * that was kept. Documents or file locations are queued first; runWithProgress then starts the
 * thread and waits for it. run() works through the queue and writes its results into the entries,
 * and the calling thread shows the messages about failures afterwards. Photos accepted as a merged
 * composite go through a second run that reuses the builders of the first. The queue has no lock:
 * the calling thread touches it only while the worker is not running.
 */
#include "pcdocloader.h"

#include <QMessageBox>

#include "SXStackDocBuilder.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Empty when there is no host configuration, so callers need no null check.
QString productName() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? config->displayName() : QString();
}

// Takes the new reference before dropping the old one, so that setting the object a slot already
// holds cannot destroy it in between. A null object just empties the slot.
template <typename T> void retainInto(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

} // namespace

// ---- PCDocLoadInfo ----

PCDocLoadInfo::PCDocLoadInfo(const PCDocLoadInfo& other) {
    *this = other;
}

// Copies share the builder, controller, document and location by reference count; nothing is
// cloned. The setters release what this entry held before, so the copy constructor, which comes
// through here, relies on the pointers starting out null.
PCDocLoadInfo& PCDocLoadInfo::operator=(const PCDocLoadInfo& other) {
    if (this == &other) return *this;
    setBuilder(other.mBuilder);
    setDocCtrlr(other.mDocCtrlr);
    setDoc(other.mDoc);
    setLocation(other.mLocation);
    mLoadResult = other.mLoadResult;
    mCtrlrResult = other.mCtrlrResult;
    mUnsupportedColor = other.mUnsupportedColor;
    mPartiallyLoaded = other.mPartiallyLoaded;
    return *this;
}

PCDocLoadInfo::~PCDocLoadInfo() {
    release();
}

// Every slot is null afterwards, so a second call does nothing.
void PCDocLoadInfo::release() {
    setBuilder(nullptr);
    setDocCtrlr(nullptr);
    setDoc(nullptr);
    setLocation(nullptr);
}

void PCDocLoadInfo::setBuilder(VXCoreStackDocBuilder* builder) {
    retainInto(mBuilder, builder);
}

void PCDocLoadInfo::setDocCtrlr(PCStackDocCtrlr* ctrlr) {
    retainInto(mDocCtrlr, ctrlr);
}

// Same order as retainInto, written out because a document is counted through VXDocRetain and
// VXDocRelease.
void PCDocLoadInfo::setDoc(VXDocRef doc) {
    if (doc) VXDocRetain(doc);
    if (mDoc) VXDocRelease(mDoc);
    mDoc = doc;
}

void PCDocLoadInfo::setLocation(VXPhotoLocation* location) {
    retainInto(mLocation, location);
}

// ---- PCDocLoader ----

PCDocLoader::PCDocLoader() : QThread(nullptr) {}

// The worker uses the entries and mProgress, so it must have finished before either goes away.
PCDocLoader::~PCDocLoader() {
    wait();
    if (mProgress) VXProgressRelease(mProgress);
}

// Only prepares a builder and queues it; the controller is made later by runBuilders. The count
// raised here is what makes run() choose that path.
VXResult PCDocLoader::addDoc(VXDocRef doc, CFDataRef settings, int32_t hostKind, bool flagA, bool flagB,
                             bool noiseProduct) {
    VXCoreStackDocBuilder* builder = new VXCoreStackDocBuilder(SXHostConfig::sharedInstance());
    builder->setDoc(doc);
    builder->mThreadCount = VXProcessGetNumProcessors();
    builder->mLoadOption1 = false;
    builder->setCancelProgress(nullptr);
    builder->mHostKind1 = hostKind == 1;
    builder->mHostKind = hostKind;
    builder->mLoadOption2 = flagA;
    builder->mLoadOption3 = flagB;
    builder->mNoiseProduct = noiseProduct;
    if (settings) builder->setPhotoSettings(settings);
    if (doc) {
        // A smart photo opens as the document it was made from.
        const VXRect b = VXDocGetBounds(VXDocIsSmartPhoto(doc) ? VXDocGetChildDoc(doc) : doc);
        // The canvas takes only the size of the bounds and starts at zero: a document of 6000 by
        // 4000 gives {0, 0, 6000, 4000}.
        builder->setCanvasRect100(VXRectF{0, 0, float(b.width), float(b.height)});
    }
    PCDocLoadInfo entry;
    entry.setBuilder(builder);
    entry.setDoc(doc);
    // The entry holds its own reference by now; this drops the one from the creation.
    builder->Release();
    mEntries.append(entry);
    ++mDocCount;
    return kVXNoErr;
}

// Leaves mDocCount alone, so a queue of locations only goes to runLocations.
VXResult PCDocLoader::addLocation(VXPhotoLocation* location) {
    PCDocLoadInfo entry;
    entry.setLocation(location);
    mEntries.append(entry);
    return kVXNoErr;
}

// One pass of the worker. The dialog's progress is begun before the thread starts, because run()
// ends it from the other thread.
void PCDocLoader::runOnce(QWidget* parent, bool titled) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    if (titled) progress->setTitle(tr("Loading Images"));
    if (mProgress) VXProgressRelease(mProgress);
    mProgress = nullptr;
    VXProgressCreate(&mProgress);
    // The builders' progress is cancelled with the dialog's.
    VXProgressSetCB(mProgress, [progress](VXProgress*) {
        return progress->cancelled() ? VXResult(kVXErrCancelled) : kVXNoErr;
    });
    start(QThread::InheritPriority);
    progress->runProgressIndeterminate(tr("Loading Images"));
    progress->endProgress();
    // Once this returns the thread is done: its results can be read without a lock, and start()
    // works again for a second pass.
    wait();
}

// A cancel during the first pass is not reported as an error: the result is kVXNoErr with an empty
// list.
VXResult PCDocLoader::runWithProgress(QWidget* parent, bool applyLensCorrection,
                                      QList<PCDocLoadInfo>& entries) {
    mApplyLensCorrection = applyLensCorrection;
    mCancelled = false;
    runOnce(parent, true);
    if (mCancelled.load()) {
        mEntries.clear();
    } else {
        int merged = 0;
        for (auto it = mEntries.begin(); it != mEntries.end();) {
            // A controller means the photo is open. The others are explained to the user and
            // dropped, unless a merged composite is accepted.
            if (it->docCtrlr()) {
                ++it;
                continue;
            }
            const QString path = it->location() ? it->location()->path().toString() : QString();
            bool keep = false;
            if (it->mLoadResult) {
                showError(parent, it->mLoadResult, path);
            } else if (it->mCtrlrResult) {
                showError(parent, it->mCtrlrResult, path);
            } else if (it->mUnsupportedColor) {
                TessolMessageBox::warning(
                    parent, tr("Unsupported Color Mode"),
                    tr("Your photo is in an unsupported color mode.  %1 supports 8 and 16-bit RGB photos.")
                        .arg(productName()),
                    QMessageBox::Ok, QMessageBox::Ok);
            } else if (it->mPartiallyLoaded) {
                keep = askMergedComposite(parent, path);
                if (keep && it->builder()) {
                    // The flag goes on the builder that already loaded the photo, so the second
                    // pass need not load the file again.
                    it->builder()->mMergedComposite = true;
                    ++merged;
                }
            } else {
                keep = true;
            }
            it = keep ? it + 1 : mEntries.erase(it);
        }
        if (merged > 0) {
            // With no documents queued, run() would otherwise load the locations again. Of three
            // photos with only the second accepted here, merged is 1 and the second pass makes
            // just that controller, as the other two have theirs.
            mLocationMode = false;
            if (!mEntries.isEmpty()) runOnce(parent, false);
        }
    }
    // The copy takes its own references, so clearing the queue leaves the caller's entries intact.
    // The mode is then set back for the next load.
    if (&entries != &mEntries) entries = mEntries;
    mEntries.clear();
    mLocationMode = true;
    return kVXNoErr;
}

void PCDocLoader::showError(QWidget* parent, VXResult code, const QString& path) {
    TessolMessageBox::warning(
        parent, productName(),
        tr("An error (%1) occurred opening the requested photo: %2").arg(code).arg(path), QMessageBox::Ok,
        QMessageBox::Ok);
}

// True only for OK; any other way out of the box drops the photo.
bool PCDocLoader::askMergedComposite(QWidget* parent, const QString& path) {
    TessolMessageBox box(
        QMessageBox::NoIcon, productName(),
        tr("The requested photo: %1 contains unsupported elements. These could include:").arg(path),
        QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setInformativeText(tr("SmartObjects\nText Layers\nAdjustment Layers and Styles\nAlpha Channels\n") +
                           tr("Unsupported Blending Modes\nUnsupported Masks\nLayer Groups\n\n") +
                           tr("Do you want to open a merged composite of the photo?"));
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

namespace {

// A photo that opens with the AI noise reduction on is analysed here, under
// the load's progress (a cancel cancels the load), so that the edit view's
// first render finds the analysis made. Another failure is left to that
// render, which tries again and says so.
VXResult prepareNoiseReduction(PCStackDocCtrlr* doc, VXProgress* progress) {
    // A null document skips the loop, and layers whose stack is not a PCStackCtrlr are passed
    // over. The callback returns false once the progress is cancelled.
    for (int32_t i = 0; doc && i < doc->layerCount(); ++i)
        if (auto* stack = dynamic_cast<PCStackCtrlr*>(
                doc->layerAtIndex(i) ? doc->layerAtIndex(i)->imageStackCtrlr() : nullptr))
            if (stack->prepareDenoise([progress](float) { return !VXProgressGetCancel(progress); }) ==
                kVXErrCancelled)
                return kVXErrCancelled;
    return kVXNoErr;
}

} // namespace

void PCDocLoader::run() {
    if (mDocCount > 0 || !mLocationMode)
        runBuilders();
    else
        runLocations();
    // Reached after a cancel too, since both paths just leave their loops.
    TessolProgressMgr::sharedInstance()->endProgress();
}

void PCDocLoader::runLocations() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const int count = int(mEntries.size());
    const auto nameOf = [](const PCDocLoadInfo& e) {
        return e.location() ? e.location()->path().filename() : QString();
    };
    // A single photo passes a total of 0 and gets no step updates; three photos pass 3 and step
    // through 1, 2, 3.
    progress->beginStage(0, count ? nameOf(mEntries.first()) : QString(), count >= 2 ? count : 0);
    for (int i = 0; i < count; ++i) {
        PCDocLoadInfo& entry = mEntries[i];
        SXStackDocBuilderOwner builder(new SXStackDocBuilder());
        builder.get()->mThreadCount = VXProcessGetNumProcessors();
        builder.get()->mLensCorrectionRaw = mApplyLensCorrection;
        builder.get()->mLoadOption3 = true;
        builder.get()->setCancelProgress(mProgress);
        progress->beginStage(0, nameOf(entry), count >= 2 ? count : 0);
        if (count >= 2) progress->updateStage(i + 1);
        // Asked before loading, so a cancel made between two photos stops here without opening the
        // next file.
        entry.mLoadResult = VXProgressCheck(mProgress);
        if (!entry.mLoadResult) entry.mLoadResult = builder.get()->loadDoc(entry.location(), nullptr, true);
        // Kept even when no controller follows: a partially loaded photo needs this builder for
        // its second pass.
        entry.setBuilder(builder.get());
        VXResult made = kVXNoErr;
        if (!entry.mLoadResult) {
            entry.mUnsupportedColor = !builder.get()->isValidDepthAndColor();
            entry.mPartiallyLoaded = builder.get()->isPartiallyLoaded();
            // Neither case gets a controller here. The flags are left for runWithProgress, which
            // can show a message or ask.
            if (!entry.mUnsupportedColor && !entry.mPartiallyLoaded) {
                PCStackDocCtrlr* ctrlr = nullptr;
                made = builder.get()->createDocCtrlr(&ctrlr);
                if (!made) made = prepareNoiseReduction(ctrlr, mProgress);
                entry.mCtrlrResult = made;
                entry.setDocCtrlr(ctrlr);
                if (ctrlr) ctrlr->Release();
            }
        }
        // The builder lives on in the entry, while mProgress is released by the next pass or the
        // destructor, so the pointer must not stay behind.
        builder.get()->setCancelProgress(nullptr);
        // The progress is asked as well, because a cancel can arrive after the last step that
        // would have returned it.
        if (entry.mLoadResult == kVXErrCancelled || made == kVXErrCancelled ||
            VXProgressGetCancel(mProgress)) {
            mCancelled = true;
            break;
        }
    }
}

void PCDocLoader::runBuilders() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    const int count = int(mEntries.size());
    progress->beginStage(0, QString(), count >= 2 ? count : 0);
    for (int i = 0; i < count; ++i) {
        PCDocLoadInfo& entry = mEntries[i];
        if (entry.location()) {
            progress->beginStage(0, entry.location()->path().filename(), count >= 2 ? count : 0);
            if (count >= 2) progress->updateStage(i + 1);
        }
        // Photos finished in the first pass keep their controller, and an entry without a builder
        // has nothing to make one from.
        if (entry.docCtrlr() || !entry.builder()) continue;
        entry.builder()->setCancelProgress(mProgress);
        PCStackDocCtrlr* ctrlr = nullptr;
        entry.mCtrlrResult = entry.builder()->createDocCtrlr(&ctrlr);
        if (!entry.mCtrlrResult) entry.mCtrlrResult = prepareNoiseReduction(ctrlr, mProgress);
        entry.builder()->setCancelProgress(nullptr);
        entry.setDocCtrlr(ctrlr);
        // createDocCtrlr handed over a reference and the entry took another; this gives back the
        // first.
        if (ctrlr) ctrlr->Release();
        if (entry.mCtrlrResult == kVXErrCancelled) {
            mCancelled = true;
            break;
        }
    }
}
