/*
 * Places, drags and edits mask bugs on the photo, both with the pointer and from the options bar.
 * Mouse events reach onMouse() through the overlay layer, and the bar's values go through
 * liveChange(). Both work between startBug() on the stack controller and pushBugCommand(), which
 * closes that edit and puts it on the undo stack as one step. With no bug selected, currentBug()
 * is a template owned by the tool, so the bar then sets up the next bug instead of changing the
 * mask. Colour range settings belong to the target bundle and are recorded with bundle commands of
 * their own. refreshOptionsBar() brings the bar back in line with the current bug after a change.
 */
#include "SXMaskBugToolCtrlr2.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "sxmaskbugpreset.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXPreset.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// True only for kVXNoErr. A cancelled call gives false like a failure but leaves no log line, so
// callers can stop on either without telling them apart.
bool logUnlessCancelled(VXResult err, const char* what) {
    if (err && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "SXMaskBugToolCtrlr2", err, "%s failed", what);
    return err == kVXNoErr;
}

// Null when the common folder has no path, so callers have to test the result before using the
// store.
std::unique_ptr<VXPresetManager> bugPresetStore(bool user) {
    QString root = VXQtPathUtils::getCommonFolderPath(user).toString();
    if (root.isEmpty()) return nullptr;
    root += QLatin1Char('/') + QLatin1String(SXMaskBugPreset::kFolderName);
    return std::make_unique<VXPresetManager>(root.toStdString(), SXMaskBugPreset::kExtension);
}

} // namespace

// The limit is set on the overlay class, not on one layer. onMouse() and addBug() both compare the
// bug count with it before they add one.
SXMaskBugToolCtrlr2::SXMaskBugToolCtrlr2() {
    VXCoreViewOverlayMaskBug::setMaximumMaskBugsAllowed(VXCoreStackCtrlr::kMaximumBugs);
}

// A tolerance command still pending here was never handed to an undo stack, so the tool still owns
// it. The template and the preset models are the tool's own too.
SXMaskBugToolCtrlr2::~SXMaskBugToolCtrlr2() {
    delete mPendingTolerance;
    VXPreviewBugModelRelease(mTemplate);
    for (VXPreviewBugModelRef p : mPresets)
        VXPreviewBugModelRelease(p);
}

// Presets count from 1; slot 0 is the empty name that stands for no preset. The name is also the
// one a preset is stored under, so changing an entry cuts the link to files already saved.
const char* SXMaskBugToolCtrlr2::presetName(int index) {
    static const char* const names[kPresetCount + 1] = {
        "", "Vignette", "StrongVignette", "LinearTop", "LinearBottom", "LinearLeft", "LinearRight"};
    return index >= 1 && index <= kPresetCount ? names[index] : "";
}

// Writes the built-in values of one preset into `m`, overwriting its centre, opacity and rotation
// as well. Sizes, feather and opacity are fractions, so an opacity of 1.0 shows as 100 in the bar.
void SXMaskBugToolCtrlr2::makePresetBug(int index, VXPreviewBugModelRef m) {
    if (!m) return;
    VXPreviewBugModelSetBugCenterRI(m, QPointF(0.5, 0.5));
    VXPreviewBugModelSetMaskOpacityPercent(m, 1.0f);
    VXPreviewBugModelSetRotationAngle(m, 0.0f);
    switch (index) {
    case 1: // a soft darkening of the edges: the mask outside an ellipse
    case 2:
        VXPreviewBugModelSetBugShape(m, kVXBugShapeRadialInverted);
        // The inverted flag goes together with the radial-inverted shape; applyShape() keeps the
        // same pairing. A preset that broke it would no longer match a bug whose shape was set
        // from the bar.
        VXPreviewBugModelSetInverted(m, true);
        VXPreviewBugModelSetHorzRadiusPercent(m, index == 1 ? 0.5f : 0.38f);
        VXPreviewBugModelSetVertExtentPercent(m, index == 1 ? 0.5f : 0.38f);
        VXPreviewBugModelSetFeatherAmountPercent(m, index == 1 ? 0.6f : 0.35f);
        break;
    default: {
        // Graduated: full on one side, fading across a band.
        VXPreviewBugModelSetBugShape(m, kVXBugShapeLinear);
        VXPreviewBugModelSetInverted(m, false);
        VXPreviewBugModelSetHorzRadiusPercent(m, 0.25f);
        VXPreviewBugModelSetVertExtentPercent(m, 0.15f);
        VXPreviewBugModelSetFeatherAmountPercent(m, 1.0f);
        const float turn[] = {0, float(M_PI), float(-M_PI / 2), float(M_PI / 2)};
        // Presets 3 to 6 share one shape and differ only in rotation. Index 5, "LinearLeft", gives
        // i = 2 and a turn of -pi/2; index 3 gives i = 0 and no turn. The clamp keeps other
        // indexes inside the table.
        const int i = std::clamp(index - 3, 0, 3);
        VXPreviewBugModelSetRotationAngle(m, turn[i]);
        break;
    }
    }
}

VXResult SXMaskBugToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                   VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    if (controller) {
        auto* layer = new VXCoreViewOverlayMaskBug;
        layer->setViewController(controller);
        layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
        layer->setKeyCB([this](QKeyEvent* event) { onKey(event); });
        if (VXCoreView* view = controller->view()) layer->setFrame(SXToolLayerFrame(controller));
        // The layer has to be set before SetVisible() below, because that override finds it
        // through bugLayer(), which reads layer().
        setLayer(layer, QStringLiteral("Mask Bug Tool"));
        // Covers a stack controller that was set before the layer existed; later ones reach the
        // layer through setStackCtrlr().
        layer->setStackCtrlr(stackCtrlr());
        SetVisible(false);
        SetEnabled(false);
    }
    // Models that already exist are kept, so a second Init() does not leak them. They are made
    // even without a view controller.
    if (!mTemplate && VXPreviewBugModelCreate(&mTemplate)) return VX_LOG_EVENT(kVXErrNoMemory);
    for (int i = 1; i <= kPresetCount; ++i) {
        if (!mPresets[size_t(i)] && VXPreviewBugModelCreate(&mPresets[size_t(i)]))
            return VX_LOG_EVENT(kVXErrNoMemory);
        // Built-in values first, then the stored file over them. The result of loadPresetFile() is
        // not checked because a missing file is normal and simply leaves the built-in preset in
        // place.
        makePresetBug(i, mPresets[size_t(i)]);
        loadPresetFile(i);
    }
    const bool blocked = blockSignals(true);
    // With no bug selected this fills the template, so the first bug placed starts as preset 3,
    // "LinearTop".
    applyPreset(3);
    blockSignals(blocked);
    return kVXNoErr;
}

VXPreviewBugModelRef SXMaskBugToolCtrlr2::presetBug(int index) const {
    return index >= 1 && index <= kPresetCount ? mPresets[size_t(index)] : nullptr;
}

// Reads a stored preset over the one in memory. Returns kVXErrFileNotFound when neither store has
// a preset that could be read, or the last refusal when a file was read but its model was not
// accepted.
VXResult SXMaskBugToolCtrlr2::loadPresetFile(int index) {
    VXPreviewBugModelRef bug = presetBug(index);
    if (!bug) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mPresetFactory) mPresetFactory = std::make_unique<SXMaskBugPresetFactory>();
    if (!mLoadManager) mLoadManager = bugPresetStore(false);
    if (!mSaveManager) mSaveManager = bugPresetStore(true);
    VXResult result = kVXErrFileNotFound;
    // The user's store comes first, so a preset saved by saveMatchingPreset() wins over the shared
    // one. A missing, unreadable or refused file moves on to the next store.
    for (const VXPresetManager* store : {mSaveManager.get(), mLoadManager.get()}) {
        if (!store) continue;
        const std::string path = store->presetPath(SXMaskBugPreset::kFactoryCategory, presetName(index));
        if (!QFileInfo::exists(QString::fromStdString(path))) continue;
        std::unique_ptr<VXPreset> read =
            store->loadPreset(SXMaskBugPreset::kFactoryCategory, *mPresetFactory, presetName(index));
        auto* preset = dynamic_cast<SXMaskBugPreset*>(read.get());
        if (!preset) continue; // logged by the store
        result = preset->bugModel() ? VXPreviewBugModelInitWithDictionary(bug, preset->bugModel())
                                    : VXResult(kVXErrBadArgument);
        if (result == kVXNoErr) return kVXNoErr;
        VXLogWithParams(kVXLogError, "SXMaskBugToolCtrlr2", result, "the mask-bug preset %s was refused",
                        path.c_str());
    }
    return result;
}

// Stores the current bug under the preset it matches. A bug that matches none gives
// kVXErrBadArgument and nothing is written, so this cannot create a preset under a new name.
int SXMaskBugToolCtrlr2::saveMatchingPreset() {
    VXPreviewBugModelRef bug = currentBug();
    const int match = bug ? matchingPreset() : 0;
    if (!match) return kVXErrBadArgument;
    if (!mSaveManager) mSaveManager = bugPresetStore(true);
    if (!mSaveManager) return VX_LOG_EVENT(kVXErrFileNotFound);
    // The reference holds the created dictionary until the function returns, which is after
    // savePreset() has used it.
    CFRef<CFDictionaryRef> model(VXPreviewBugModelCreateDictionaryFromModel(bug));
    SXMaskBugPreset preset;
    preset.setName(presetName(match));
    preset.setCustomSortOrder(match);
    preset.setBugModel(model.get());
    if (VXResult err = mSaveManager->savePreset(SXMaskBugPreset::kFactoryCategory, preset, presetName(match)))
        return err;
    // Keeps the preset in memory in step with the file, and only once the file is written. The
    // bug's centre is copied along, which does not matter: applyPreset() and matchingPreset() both
    // replace it.
    VXPreviewBugModelCopy(bug, mPresets[size_t(match)]);
    return kVXNoErr;
}

VXCoreViewOverlayMaskBug* SXMaskBugToolCtrlr2::bugLayer() const {
    return qobject_cast<VXCoreViewOverlayMaskBug*>(layer());
}

void SXMaskBugToolCtrlr2::setStackCtrlr(VXCoreStackCtrlr* controller) {
    // The base goes first because imageSize() below reads stackCtrlr() and must see the new
    // controller.
    SXToolCtrlr2::setStackCtrlr(controller);
    if (VXCoreViewOverlayMaskBug* l = bugLayer()) {
        l->setStackCtrlr(controller);
        l->setImageSize(imageSize());
    }
    // The last hit points to a bug of the previous stack and must not be used with the new one.
    mHit = VXBugHitRec{};
    refreshOptionsBar();
}

QSizeF SXMaskBugToolCtrlr2::imageSize() const {
    if (VXCoreStackCtrlr* s = stackCtrlr()) return QSizeF(s->maskImageSize());
    return QSizeF();
}

QObject* SXMaskBugToolCtrlr2::UndoStack() const {
    return mUndoStack.data();
}

void SXMaskBugToolCtrlr2::setUndoStack(KMFUndoStack* stack) {
    mUndoStack = stack;
}

void SXMaskBugToolCtrlr2::ResetState() {
    SXToolCtrlr2::ResetState();
    mHit = VXBugHitRec{};
}

void SXMaskBugToolCtrlr2::OrderIn() {
    SXToolCtrlr2::OrderIn();
    if (VXCoreViewOverlayMaskBug* l = bugLayer()) l->setImageSize(imageSize());
    refreshOptionsBar();
    UpdateCursor();
}

void SXMaskBugToolCtrlr2::OrderOut() {
    // A drag cut short still ends as one step.
    if (mDragging) {
        mDragging = false;
        pushBugCommand();
    }
    SXToolCtrlr2::OrderOut();
}

void SXMaskBugToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    if (VXCoreViewOverlayMaskBug* l = bugLayer()) {
        l->setActive(on);
        l->setImageSize(imageSize());
    }
    redraw(false);
}

void SXMaskBugToolCtrlr2::UpdateCursor() {
    KMFCursorChanger* c = cursorChanger();
    if (!c || !IsEnabled()) return;
    // Without a bug under the pointer the part is taken as 0, whatever the last hit left there.
    switch (mHit.bug ? mHit.part : 0) {
    case kVXBugPartBody:
    case kVXBugPartInside:
    case kVXBugPartLeft:
    case kVXBugPartRight:
    case kVXBugPartTop:
    case kVXBugPartBottom:
    case kVXBugPartRotate:
        c->SetHandPointingCursor();
        break;
    case kVXBugPartFeather: {
        // Opposite sides of a bug share a cursor, hence the remainder by 180: an angle of 225.3
        // rounds to 225, leaves 45 and picks SetArrows135Cursor(). Angles between the four
        // directions, such as 30, get the plain arrow.
        const int a = int(std::lround(mHit.angle)) % 180;
        if (a == 0)
            c->SetArrows90Cursor();
        else if (a == 45)
            c->SetArrows135Cursor();
        else if (a == 90)
            c->SetArrows0Cursor();
        else if (a == 135)
            c->SetArrows45Cursor();
        else
            c->SetArrowCursor();
        break;
    }
    default:
        c->SetMaskingBugCursor();
        break;
    }
}

// Pass true when a bug or the colour range changed and the picture has to be made again, false
// when only what is drawn over it changed.
void SXMaskBugToolCtrlr2::redraw(bool image) {
    VXCoreViewController* c = viewController();
    if (!c) return;
    if (image)
        c->setNeedsImage(nullptr);
    else
        c->setNeedsDisplay(false);
}

// The selected bug, or the template when none is selected. Writing to the result therefore changes
// the mask in one case and only the next new bug in the other. Null until Init() has created the
// template.
VXPreviewBugModelRef SXMaskBugToolCtrlr2::currentBug() const {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXPreviewBugModelRef selected = s ? s->selectedBug() : nullptr;
    return selected ? selected : mTemplate;
}

int SXMaskBugToolCtrlr2::bugCount() const {
    VXCoreStackCtrlr* s = stackCtrlr();
    return s ? s->bugCount() : 0;
}

uint SXMaskBugToolCtrlr2::shape() const {
    return VXPreviewBugModelGetBugShape(currentBug());
}
QPointF SXMaskBugToolCtrlr2::center() const {
    return VXPreviewBugModelGetBugCenterRI(currentBug());
}
int SXMaskBugToolCtrlr2::opacity() const {
    // The model holds a fraction and the bar shows whole percent: 0.35 becomes 35.
    return int(std::lround(VXPreviewBugModelGetMaskOpacityPercent(currentBug()) * 100));
}
int SXMaskBugToolCtrlr2::feather() const {
    return int(std::lround(VXPreviewBugModelGetFeatherAmountPercent(currentBug()) * 100));
}

// Closes the open edit and turns it into one undo step. Does nothing when no edit is open, so it
// can be called without asking first. Each successful startBug() needs this call after it, or
// later changes would fall into the same edit.
void SXMaskBugToolCtrlr2::pushBugCommand() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !s->bugEditOpen()) return;
    VXCoreStackCmd* command = nullptr;
    if (!logUnlessCancelled(s->endBug(&command), "endBug") || !command) return;
    command->setValueTextMaskBug();
    if (KMFUndoStack* undo = mUndoStack.data())
        undo->push(command);
    else
        delete command; // nothing can take it back: it stays done
    emit updateEditMenu();
}

void SXMaskBugToolCtrlr2::warnOfMaximum() {
    emit warnOfMaxMaskBugs();
}

// Adds a copy of the template at `relative`, given as fractions of the photo. The caller opens the
// edit before and closes it after, also when this fails.
VXResult SXMaskBugToolCtrlr2::addBugAt(const QPointF& relative) {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s) return VX_LOG_EVENT(kVXErrNullObject);
    VXPreviewBugModelRef model = nullptr;
    if (VXResult err = VXPreviewBugModelCreate(&model)) return err;
    VXPreviewBugModelCopy(mTemplate, model);
    VXPreviewBugModelSetBugCenterRI(model, relative);
    // The template's sizes are parts of the photo as cropped: heights and
    // widths scale by the cropped to whole photo ratios.
    const VXRectF filtered = s->filteredImageRectAt100(), whole = s->origImageRectAt100();
    // If the crop keeps 2000 of 4000 rows, sy is 0.5 and a template extent of 0.5 becomes 0.25 of
    // the whole photo, so the bug covers the same share of what the user sees. A missing size
    // gives a ratio of 1.
    const double sy = filtered.height > 0 && whole.height > 0 ? double(filtered.height) / whole.height : 1;
    const double sx = filtered.width > 0 && whole.width > 0 ? double(filtered.width) / whole.width : 1;
    if (sy != 1 || sx != 1) {
        VXPreviewBugModelSetVertTopExtentPercent(model,
                                                 float(VXPreviewBugModelGetVertTopExtentPercent(model) * sy));
        VXPreviewBugModelSetVertBotExtentPercent(model,
                                                 float(VXPreviewBugModelGetVertBotExtentPercent(model) * sy));
        VXPreviewBugModelSetHorzRadiusPercent(model,
                                              float(VXPreviewBugModelGetHorzRadiusPercent(model) * sx));
    }
    const VXResult err = s->addBug(model);
    // The reference made here is given up whether or not addBug() worked, so the error is tested
    // only afterwards.
    VXPreviewBugModelRelease(model);
    if (err) return err;
    refreshOptionsBar();
    return kVXNoErr;
}

// ---- The pointer -----------------------------------------------------------------------

void SXMaskBugToolCtrlr2::onMouse(QMouseEvent* event) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreViewOverlayMaskBug* l = bugLayer();
    if (!event || !l) return;
    // Set again for each event so that the hit test and the drag below work with the current photo
    // size.
    l->setImageSize(imageSize());
    const QPointF at = event->localPos();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton) return;
        mLast = at;
        if (!s) {
            VXLogWithParams(kVXLogInfo, "SXMaskBugToolCtrlr2", kVXErrNullObject,
                            "no edit stack to place a bug on");
            return;
        }
        mHit = l->hitTest(at);
        if (mHit.bug) {
            // A press inside a bug is treated as a press on its body for the whole drag.
            if (mHit.part == kVXBugPartInside) mHit.part = kVXBugPartBody;
            // The edit is opened before the selection or the bug changes. If it cannot be opened,
            // the bug is neither selected nor dragged.
            if (logUnlessCancelled(s->startBug(), "startBug")) {
                s->setSelectedBug(mHit.bug);
                mDragging = true;
            }
        } else if (s->bugCount() >= VXCoreViewOverlayMaskBug::maximumMaskBugsAllowed()) {
            mDragging = false;
            warnOfMaximum();
        } else {
            const QSizeF size = imageSize();
            const QPointF p = l->localToWorld100(at);
            // The press becomes a fraction of the photo: x = 1000 on a photo 4000 wide gives 0.25.
            // Without a usable size the bug goes to the middle.
            const QPointF relative(size.width() > 0 ? p.x() / size.width() : 0.5,
                                   size.height() > 0 ? p.y() / size.height() : 0.5);
            if (logUnlessCancelled(s->startBug(), "startBug") &&
                logUnlessCancelled(addBugAt(relative), "addBugAt")) {
                // The new bug counts as grabbed by its body, so the same press can go on to drag
                // it. The edit stays open until the release, which makes placing and moving one
                // undo step.
                mHit = VXBugHitRec{s->selectedBug(), kVXBugPartBody, 0};
                if (KMFCursorChanger* c = cursorChanger()) c->SetHandPointingCursor();
                mDragging = true;
                redraw(true);
            } else if (s->bugEditOpen()) {
                // The edit was opened but the bug could not be added. It has to be closed here
                // because no drag follows whose release would do it.
                pushBugCommand();
            }
        }
        refreshOptionsBar();
        redraw(false);
        break;
    }
    case QEvent::MouseMove:
        // Without a drag, a move only updates what is under the pointer and the cursor.
        if (!mDragging) {
            mHit = l->hitTest(at);
            UpdateCursor();
            return;
        }
        if (!s || !mHit.bug) return;
        l->drag(at, mLast, mHit);
        // Moved forward each time, so that drag() gets the step since the previous event and not
        // the whole way from the press.
        mLast = at;
        // The second argument is false while a change is still going on and true once it is
        // finished; the release below and liveChange() follow the same rule.
        s->invalidateBug(mHit.bug, false);
        refreshOptionsBar();
        redraw(true);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton) return;
        if (mDragging) {
            mDragging = false;
            if (s && mHit.bug) s->invalidateBug(mHit.bug, true);
            pushBugCommand();
        }
        // The centre may have moved, so the colour is read again there. This does nothing while
        // the bundle's colour range is off.
        if (s && mHit.bug) sampleColorAt(mHit.bug);
        // The drag may have left another part under the pointer, so the hit is found again before
        // the cursor is chosen.
        mHit = l->hitTest(at);
        UpdateCursor();
        redraw(true);
        break;
    default:
        break;
    }
}

void SXMaskBugToolCtrlr2::onKey(QKeyEvent* event) {
    if (!event) return;
    // Pressing Shift sets the constraint bit and letting it go clears it.
    const uint32_t bits =
        event->type() == QEvent::KeyPress && event->key() == Qt::Key_Shift ? kVXBugConstraintShift : 0;
    if (VXPreviewBugModelRef bug = currentBug()) VXPreviewBugModelSetConstraintBitfield(bug, bits);
    // The bug under the pointer need not be the selected one, so it gets the same bits.
    if (mHit.bug) VXPreviewBugModelSetConstraintBitfield(mHit.bug, bits);
}

// ---- The bar ---------------------------------------------------------------------------

void SXMaskBugToolCtrlr2::addBug() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s) return;
    if (s->bugCount() >= VXCoreViewOverlayMaskBug::maximumMaskBugsAllowed()) {
        warnOfMaximum();
        return;
    }
    if (!logUnlessCancelled(s->startBug(), "startBug")) return;
    // The result is only logged: the edit has to be closed by the next line in either case.
    logUnlessCancelled(addBugAt(QPointF(0.5, 0.5)), "addBugAt");
    pushBugCommand();
    redraw(true);
    refreshOptionsBar();
    emit bugCtrlrAddBugSignal();
}

void SXMaskBugToolCtrlr2::deleteBug() {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXPreviewBugModelRef bug = s ? s->selectedBug() : nullptr;
    if (!bug) return;
    if (!logUnlessCancelled(s->startBug(), "startBug")) return;
    logUnlessCancelled(s->deleteBug(bug), "deleteBug");
    pushBugCommand();
    // The last hit may point to the bug just deleted.
    mHit = VXBugHitRec{};
    redraw(true);
    refreshOptionsBar();
    emit bugCtrlrDeleteBugSignal();
}

void SXMaskBugToolCtrlr2::resetMask() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || s->bugCount() <= 0) return;
    if (!logUnlessCancelled(s->startBug(), "startBug")) return;
    // Deletes from the front, as the remaining bugs move down: three bugs take three deletions at
    // index 0. The count is read once, so the loop ends even if a deletion fails. All of it lies
    // in one edit, and one undo brings the bugs back.
    for (int n = s->bugCount(); n > 0; --n)
        s->deleteBug(s->bugModelAtIndex(0));
    pushBugCommand();
    mHit = VXBugHitRec{};
    redraw(true);
    refreshOptionsBar();
    emit bugCtrlrResetMaskSignal();
}

// Writes straight into the current bug, with no edit, redraw or undo step of its own. A caller
// that may have a bug selected has to open the edit first, as setNewBugPreset() does.
void SXMaskBugToolCtrlr2::applyPreset(int index) {
    if (index < 1 || index > kPresetCount) return;
    VXPreviewBugModelRef bug = currentBug();
    if (!bug) return;
    // The preset's shape and sizes; the bug keeps its place.
    const QPointF centre = VXPreviewBugModelGetBugCenterRI(bug);
    VXPreviewBugModelCopy(mPresets[size_t(index)], bug);
    VXPreviewBugModelSetBugCenterRI(bug, centre);
}

// The preset that the current bug equals in all but its place, or 0 for none. A "LinearTop" bug
// dragged elsewhere still gives 3.
int SXMaskBugToolCtrlr2::matchingPreset() const {
    VXPreviewBugModelRef bug = currentBug();
    if (!bug) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return 0;
    }
    VXPreviewBugModelRef probe = nullptr;
    if (VXPreviewBugModelCreate(&probe)) return 0;
    int match = 0;
    for (int i = 1; i <= kPresetCount && !match; ++i) {
        // The preset is copied into a probe and given the bug's centre there, so the comparison
        // ignores the place and the stored preset stays untouched.
        VXPreviewBugModelCopy(mPresets[size_t(i)], probe);
        VXPreviewBugModelSetBugCenterRI(probe, VXPreviewBugModelGetBugCenterRI(bug));
        if (VXPreviewBugModelEqual(probe, bug)) match = i;
    }
    VXPreviewBugModelRelease(probe);
    return match;
}

void SXMaskBugToolCtrlr2::setNewBugPreset(int index) {
    VXCoreStackCtrlr* s = stackCtrlr();
    // With a bug selected the preset changes the mask and becomes an undo step. Without one it
    // only changes the template, which needs neither an edit nor a redraw.
    const bool selected = s && s->selectedBug();
    if (selected) logUnlessCancelled(s->startBug(), "startBug");
    applyPreset(index);
    refreshOptionsBar();
    emit bugCtrlrPresetChangedSignal(index);
    if (selected) {
        s->invalidateBug(s->selectedBug(), true);
        pushBugCommand();
        redraw(true);
    }
}

// Opens an edit on the first change of a slider gesture and reuses it for the following ones.
// False when no bug is selected, which tells liveChange() that it is changing the template.
bool SXMaskBugToolCtrlr2::openLiveEdit() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !s->selectedBug()) return false;
    if (!s->bugEditOpen()) return logUnlessCancelled(s->startBug(), "startBug");
    return true;
}

void SXMaskBugToolCtrlr2::finishLiveEdit() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (s && s->bugEditOpen()) pushBugCommand();
    // A pointer drag uses the same open edit. Once that is closed the drag must end too, or
    // further moves would change the bug outside any undo step.
    mDragging = false;
}

// Common path of the bar's opacity, feather and shape. Moving a slider through 80, 70 and 60 and
// then setting 60 as final opens one edit at 80, reuses it and pushes a single step at the end.
void SXMaskBugToolCtrlr2::liveChange(const std::function<void(VXPreviewBugModelRef)>& change, bool final) {
    VXCoreStackCtrlr* s = stackCtrlr();
    const bool live = openLiveEdit();
    VXPreviewBugModelRef bug = currentBug();
    if (bug) change(bug);
    if (live) {
        s->invalidateBug(s->selectedBug(), final);
        redraw(true);
    }
    if (final) finishLiveEdit();
    refreshOptionsBar();
}

void SXMaskBugToolCtrlr2::setBugOpacityChanging(int value) {
    liveChange(
        [value](VXPreviewBugModelRef b) {
            // Values outside 0 to 100 are cut before they become a fraction: 150 gives 1.0.
            VXPreviewBugModelSetMaskOpacityPercent(b, std::clamp(value, 0, 100) / 100.0f);
        },
        false);
}
void SXMaskBugToolCtrlr2::setBugOpacity(int value) {
    liveChange(
        [value](VXPreviewBugModelRef b) {
            VXPreviewBugModelSetMaskOpacityPercent(b, std::clamp(value, 0, 100) / 100.0f);
        },
        true);
}
void SXMaskBugToolCtrlr2::bugOpacityReleased() {
    // Closes a gesture that ended without a final value. After setBugOpacity() the edit is already
    // closed and this adds no second step.
    finishLiveEdit();
}
void SXMaskBugToolCtrlr2::setBugFeatherChanging(int value) {
    liveChange(
        [value](VXPreviewBugModelRef b) {
            VXPreviewBugModelSetFeatherAmountPercent(b, std::clamp(value, 0, 100) / 100.0f);
        },
        false);
}
void SXMaskBugToolCtrlr2::setBugFeather(int value) {
    liveChange(
        [value](VXPreviewBugModelRef b) {
            VXPreviewBugModelSetFeatherAmountPercent(b, std::clamp(value, 0, 100) / 100.0f);
        },
        true);
}
void SXMaskBugToolCtrlr2::bugFeatherReleased() {
    finishLiveEdit();
}

namespace {

void applyShape(VXPreviewBugModelRef b, uint shape) {
    // An unknown shape code leaves the bug as it was.
    if (!VXPreviewBugShapeIsKnown(shape)) return;
    VXPreviewBugModelSetInverted(b, shape == kVXBugShapeRadialInverted);
    VXPreviewBugModelSetBugShape(b, shape);
}

} // namespace

void SXMaskBugToolCtrlr2::setBugShapeChanging(uint shape) {
    liveChange([shape](VXPreviewBugModelRef b) { applyShape(b, shape); }, false);
}
void SXMaskBugToolCtrlr2::setBugShape(uint shape) {
    liveChange([shape](VXPreviewBugModelRef b) { applyShape(b, shape); }, true);
}

// ---- Colour range ----------------------------------------------------------------------

void SXMaskBugToolCtrlr2::setColorRangeMaskEnabled(bool on) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* bundle = s ? s->targetBundle() : nullptr;
    if (!bundle) return;
    // The command takes the state before the change here and the state after it further down. The
    // order matters: reading the first state later would leave undo nothing to go back to.
    auto* command = new VXCoreStackCmdBundleChange(s, bundle->group(), bundle);
    command->loadOrigInfoFromBundle();
    if (!logUnlessCancelled(s->setMaskColorRange(bundle, on ? 1 : 0, -1, -1), "setMaskColorRange")) {
        delete command;
        return;
    }
    // Sampled before the new state is read, so that the colour becomes part of the same undo step.
    // It needs the range already switched on, because sampleColorAt() returns early otherwise.
    if (on)
        if (VXPreviewBugModelRef bug = s->selectedBug()) sampleColorAt(bug);
    command->loadInfoFromBundle();
    // The change is already made on the bundle, and the command is told so before it is pushed.
    command->setApplied(true);
    command->setValueTextMaskBug();
    if (KMFUndoStack* undo = mUndoStack.data())
        undo->push(command);
    else
        delete command;
    redraw(true);
}

void SXMaskBugToolCtrlr2::setColorRangeMaskValueChanging(int value) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* bundle = s ? s->targetBundle() : nullptr;
    if (!bundle) return;
    // Only the first change of a gesture records the old state. Going from 20 through 30 and 40 to
    // a final 50 thus undoes straight to 20. The command waits in mPendingTolerance until
    // setColorRangeMaskValue() pushes it.
    if (!mPendingTolerance) {
        mPendingTolerance = new VXCoreStackCmdBundleChange(s, bundle->group(), bundle);
        mPendingTolerance->loadOrigInfoFromBundle();
    }
    s->setMaskColorRange(bundle, -1, -1, value);
    redraw(true);
}

void SXMaskBugToolCtrlr2::setColorRangeMaskValue(int value) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* bundle = s ? s->targetBundle() : nullptr;
    if (!bundle) return;
    // A value set without any changes before it has no pending command yet, so the old state is
    // recorded now.
    if (!mPendingTolerance) {
        mPendingTolerance = new VXCoreStackCmdBundleChange(s, bundle->group(), bundle);
        mPendingTolerance->loadOrigInfoFromBundle();
    }
    s->setMaskColorRange(bundle, -1, -1, value);
    mPendingTolerance->loadInfoFromBundle();
    mPendingTolerance->setApplied(true);
    mPendingTolerance->setValueTextMaskColorRangeTolerance(value);
    if (KMFUndoStack* undo = mUndoStack.data())
        undo->push(mPendingTolerance);
    else
        delete mPendingTolerance;
    // The command now belongs to the undo stack or is deleted. Clearing the pointer keeps the
    // destructor from deleting it again and lets the next gesture record its own start.
    mPendingTolerance = nullptr;
    redraw(true);
}

void SXMaskBugToolCtrlr2::colorRangeMaskValueReleased() {}

// Takes the colour at the bug's centre as the colour range's colour. Does nothing when the range
// is off, or when the image has fewer than three planes.
void SXMaskBugToolCtrlr2::sampleColorAt(VXPreviewBugModelRef bug) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* bundle = s ? s->targetBundle() : nullptr;
    bool valid = false;
    if (!bundle || !bug || !s->maskColorRange(bundle, &valid, nullptr, nullptr) || !valid) return;
    VXImageRef image = s->base100Image();
    if (!image || VXImageGetNumPlanes(image) < 3) return;
    // The mean of the 3 x 3 pixels around the bug's centre, cut to the photo.
    const VXRect b = VXImageGetBounds(image);
    const QPointF c = VXPreviewBugModelGetBugCenterRI(bug);
    // On a photo 4000 wide a centre of 0.5 gives x = 1999, so columns 1999 to 2001 are read.
    const int32_t x = b.x + int32_t(std::floor(c.x() * b.width)) - 1,
                  y = b.y + int32_t(std::floor(c.y() * b.height)) - 1;
    const int32_t x0 = std::max(x, b.x), y0 = std::max(y, b.y);
    // At the photo's left edge x is -1, which cuts the columns to 0 and 1; in a corner four pixels
    // remain. A centre too far outside leaves none, and the old colour stays.
    const int32_t x1 = std::min(x + 3, b.x + b.width), y1 = std::min(y + 3, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t planes = VXImageGetNumPlanes(image), depth = VXImageGetDepth(image);
    const size_t n = size_t(x1 - x0) * size_t(y1 - y0);
    double sum[3] = {0, 0, 0};
    if (depth == 8) {
        std::vector<uint8_t> px(n * size_t(planes));
        VXImageRead2(image, VXRect{x0, y0, x1 - x0, y1 - y0}, 0, -1, px.data(), 0, 0);
        for (size_t i = 0; i < n; ++i)
            for (int p = 0; p < 3; ++p)
                sum[p] += px[i * size_t(planes) + size_t(p)] / 255.0;
    } else {
        std::vector<uint16_t> px(n * size_t(planes));
        VXImageRead2(image, VXRect{x0, y0, x1 - x0, y1 - y0}, 0, -1, px.data(), 0, 0);
        // Depths other than 8 and 16 are read as values up to 32768. The cap below keeps larger
        // ones from counting as more than full.
        const double top = depth == 16 ? 65535.0 : 32768.0;
        for (size_t i = 0; i < n; ++i)
            for (int p = 0; p < 3; ++p)
                sum[p] += std::min(1.0, px[i * size_t(planes) + size_t(p)] / top);
    }
    int32_t rgb = 0;
    // Packs the means with the first plane in the highest byte: 1.0, 0.5 and 0 become 255, 128 and
    // 0, or 0xFF8000.
    for (int p = 0; p < 3; ++p)
        rgb = (rgb << 8) | int32_t(std::clamp(sum[p] / double(n) * 255.0 + 0.5, 0.0, 255.0));
    // Passes -1 for the tolerance, as the other calls do for a part they do not set.
    s->setMaskColorRange(bundle, 1, rgb, -1);
    redraw(true);
}

void SXMaskBugToolCtrlr2::refreshOptionsBar() {
    SXMaskBugBarHooks* bar = mBar;
    if (!bar) return;
    bar->refreshBugButtons();
    // 0 when the bug matches no preset.
    bar->selectBugPresetByValue(matchingPreset());
    bar->setOpacity(opacity());
    bar->setEdgeFeather(feather());
    bar->setBugShape(shape() == 0 ? kVXBugShapeElliptical : shape());
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* bundle = s ? s->targetBundle() : nullptr;
    VXCoreStackGroup* group = bundle ? bundle->group() : nullptr;
    const QString kind = group ? group->classID() : QString();
    // The colour range controls show only while the tool is enabled and visible and the target
    // bundle belongs to an effects, adjustment or layer group. This being true also means that `s`
    // is not null below.
    const bool rangeShown =
        bundle && IsEnabled() && IsVisible() &&
        (kind == PCModel::kGroupEffects || kind == PCModel::kGroupAdjustment || kind == PCModel::kGroupLayer);
    bar->setColorRangeShown(rangeShown);
    if (rangeShown) {
        bool valid = false;
        int32_t tolerance = -1;
        s->maskColorRange(bundle, &valid, nullptr, &tolerance);
        bar->setColorRangeMaskChecked(valid);
        bar->setColorRangeMaskValue(tolerance);
    }
}

#include "moc_SXMaskBugToolCtrlr2.cpp"
