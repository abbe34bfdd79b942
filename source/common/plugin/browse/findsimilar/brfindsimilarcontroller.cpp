/*
 * Holds the state of the similar-photos view between its model and its grid: the current group,
 * the resolve mode and the texts and button states derived from them. Questions about visibility
 * and marks go to the model, while stepping between groups and changing marks go to the grid.
 * Changes of the current group and the mode are announced by signals, and only when the value
 * really changes. Rating, label, like and rotate requests are passed to hooks that the owner may
 * leave unset. Preview notices are moved to the controller's own thread before they touch the
 * model.
 */
#include "brfindsimilarcontroller.h"

#include "brfindsimilargridcontroller.h"
#include "brfindsimilargridmodel.h"
#include "brfindsimilarresults.h"
#include "vx/framework/VXPreviewSvc.h"

BRFindSimilarController::BRFindSimilarController(BRFindSimilarGridModel* model,
                                                 BRFindSimilarGridController* grid, QObject* parent)
    : QObject(parent), mModel(model), mGrid(grid) {
    // sharedInstanceAddRef returns a reference of its own and setPreviewService takes a second
    // one, so the first is given back here. The service may be null.
    VXPreviewSvc* shared = VXPreviewSvc::sharedInstanceAddRef();
    setPreviewService(shared);
    if (shared) shared->Release();
}

BRFindSimilarController::~BRFindSimilarController() {
    // The service's calls under way end before the controller goes.
    setPreviewService(nullptr);
}

void BRFindSimilarController::setPreviewService(VXPreviewSvc* service) {
    // Besides saving work, this guarantees that the old and new service differ below, so releasing
    // the old one first cannot free the new one.
    if (service == mPreviewSvc) return;
    if (mPreviewSvc) {
        // The listener is removed while the reference is still held, as the service may go away
        // with the Release.
        mPreviewSvc->removeListener(this);
        mPreviewSvc->Release();
    }
    mPreviewSvc = service;
    if (mPreviewSvc) {
        mPreviewSvc->AddRef();
        mPreviewSvc->addListener(this);
    }
}

// May be called on a thread of the service, so it touches neither the model nor a signal and only
// posts the key, copied into the call.
void BRFindSimilarController::previewReady(const VXExploreKey& key, int32_t serial) {
    (void)serial;
    // Posted to the controller: dropped with it should it go first.
    QMetaObject::invokeMethod(
        this, [this, key] { onPreviewReady(key); }, Qt::QueuedConnection);
}

void BRFindSimilarController::onPreviewReady(const VXExploreKey& key) {
    // The results may have changed since the notice was posted; a key that no longer belongs to a
    // group is dropped here.
    if (mModel->groupForKey(key) >= 0) emit photoPreviewChanged(key);
}

void BRFindSimilarController::setResults(BRFindSimilarResults* results, bool force) {
    // The same object can hold changed contents, which the pointer comparison cannot see; force
    // reloads the model in that case.
    if (!force && results == mModel->results()) return;
    // The current group named a group of the replaced results; the new
    // layout makes the first one current.
    setCurrentGroup(-1);
    mModel->setResults(results);
}

void BRFindSimilarController::setCurrentGroup(int32_t group) {
    // The early return keeps a repeated call from emitting the signal again.
    if (group == mCurrentGroup) return;
    mCurrentGroup = group;
    emit currentGroupChanged(group);
}

// A group that is not visible leaves the current one as it was and gives false, so the next and
// previous commands can pass on whatever index they get.
bool BRFindSimilarController::showGroup(int32_t group) {
    if (!mModel->isGroupVisible(group)) return false;
    setCurrentGroup(group);
    return true;
}

// Call after the visible groups have changed: it keeps a current group that is still visible and
// otherwise picks another, and tells whether the current group changed.
bool BRFindSimilarController::followLayout() {
    const int32_t before = mCurrentGroup;
    if (mCurrentGroup >= 0 && !mModel->isGroupVisible(mCurrentGroup)) {
        // Looks forward first and backward only when nothing follows, so the view moves on through
        // the list. If both give a negative index, no group is current.
        int32_t next = mModel->nextVisibleGroup(mCurrentGroup, 1);
        if (next < 0) next = mModel->nextVisibleGroup(mCurrentGroup, -1);
        setCurrentGroup(next);
    } else if (mCurrentGroup < 0) {
        // Starting at -1 and stepping forward reaches the first visible group.
        setCurrentGroup(mModel->nextVisibleGroup(-1, 1));
    }
    return mCurrentGroup != before;
}

int32_t BRFindSimilarController::nextGroup() const {
    // Without a current group there is no step forward; followLayout is what picks the first one.
    return mCurrentGroup < 0 ? -1 : mGrid->nextGroup(mCurrentGroup);
}

int32_t BRFindSimilarController::previousGroup() const {
    return mGrid->previousGroup(mCurrentGroup);
}

bool BRFindSimilarController::onNextGroup() {
    return showGroup(nextGroup());
}

bool BRFindSimilarController::onPreviousGroup() {
    return showGroup(previousGroup());
}

void BRFindSimilarController::setResolveMode(int32_t mode) {
    // Any value other than kDeleteMode becomes kRejectMode, so an unexpected number can never
    // switch the view to deleting.
    mode = mode == kDeleteMode ? kDeleteMode : kRejectMode;
    if (mode == mResolveMode) return;
    mResolveMode = mode;
    // The grid is switched before the signal, so listeners find it already in the new mode.
    mGrid->setRejectMode(mode);
    emit resolveModeChanged(mode);
}

QString BRFindSimilarController::resolveButtonText(ResolveButton button, int32_t mode) {
    const bool reject = mode == kRejectMode;
    switch (button) {
    case kAllMarkedButton:
        return reject ? tr("Reject All Marked") : tr("Delete All Marked");
    case kAllButton:
        return reject ? tr("Reject All") : tr("Delete All");
    case kMarkedButton:
        return reject ? tr("Reject Marked") : tr("Delete Marked");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

VXResult BRFindSimilarController::setMarked(const QList<VXExploreKey>& keys, bool marked) {
    mGrid->setKeysMarked(keys, marked);
    return 0;
}

void BRFindSimilarController::toggleMarks(const QList<VXExploreKey>& keys) {
    mGrid->toggleMarks(keys);
}

QString BRFindSimilarController::countsText() const {
    // No results gives an empty text, whereas results without a visible group are reported with
    // their zero counts.
    if (!mModel->results()) return {};
    return tr("%1 similar photos in %2 groups")
        .arg(mModel->visiblePhotoCount())
        .arg(mModel->visibleGroupCount());
}

QString BRFindSimilarController::notComparedText() const {
    const BRFindSimilarResults* results = mModel->results();
    const int32_t undated = results ? results->undatedLeftOut() : 0;
    if (undated <= 0) return {};
    // The count is given to tr as a number, so a translation can choose the right plural form for
    // %n.
    return tr("%n photos have no capture date and were not compared. Set Advanced > Time Gap to 0 "
              "to compare photos without one.",
              nullptr, int(undated));
}

QString BRFindSimilarController::caption() const {
    // A negative index means the current group has no place in the grid, and the caption is then
    // empty.
    const int32_t position = mGrid->groupIndex(mCurrentGroup);
    if (position < 0) return {};
    return tr("Group %1 of %2 | %3 of %4 Marked")
        .arg(position)
        .arg(mGrid->groupCount())
        .arg(mModel->markedKeys(mCurrentGroup).size())
        .arg(mModel->visibleKeys(mCurrentGroup).size());
}

// Works out all button states in one go from the current layout, so it has to be called again
// after marks, groups or the current group change.
BRFindSimilarController::Buttons BRFindSimilarController::buttons() const {
    Buttons b;
    // The same functions that the navigation uses decide here, so an enabled button and its click
    // agree on the target.
    b.previous = previousGroup() >= 0;
    b.next = nextGroup() >= 0;
    const bool shown = mModel->isGroupVisible(mCurrentGroup);
    const QList<VXExploreKey> marked = shown ? mModel->markedKeys(mCurrentGroup) : QList<VXExploreKey>();
    b.resolveMarked = !marked.isEmpty();
    // A subfolder needs one parent, so the marked photos must share a folder; an empty list is
    // excluded before that question is asked.
    b.newSubfolder = b.resolveMarked && BRFindSimilarThumbnails::inOneFolder(marked);
    b.resolveAll = shown;
    b.skipGroup = shown;
    // Unlike the states above, this one looks beyond the current group and can be true while that
    // group has no marks.
    b.resolveAllMarked = mModel->hasVisibleMarks();
    b.compare = mModel->visibleGroupCount() > 0;
    return b;
}

VXResult BRFindSimilarController::rotate(const QList<VXExploreKey>& keys, int32_t direction) {
    // An empty selection or an unset hook returns 0, the same code as a success.
    if (keys.isEmpty() || !mHooks.rotate) return 0;
    return mHooks.rotate(keys, direction);
}

// The return value tells whether the request was passed on, not whether the rating was stored.
bool BRFindSimilarController::setRating(const QList<VXExploreKey>& keys, int32_t rating) {
    if (keys.isEmpty() || !mHooks.setRating) return false;
    mHooks.setRating(keys, rating);
    return true;
}

bool BRFindSimilarController::setColorLabel(const QList<VXExploreKey>& keys, const QString& label) {
    // The comparison below uses the translated word, so the caller has to pass the label as the
    // user sees it.
    if (keys.isEmpty() || !mHooks.setColorLabel) return false;
    // "None" is no label.
    mHooks.setColorLabel(keys, label == tr("None") ? QString() : label);
    return true;
}

bool BRFindSimilarController::setLikeState(const QList<VXExploreKey>& keys, int32_t state) {
    // As with the rating, false means only that nothing was selected or no hook is set.
    if (keys.isEmpty() || !mHooks.setLikeState) return false;
    mHooks.setLikeState(keys, state);
    return true;
}
