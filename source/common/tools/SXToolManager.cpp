/*
 * Creates the view's tools on demand, keeps them in one counted list and switches between them.
 * ToolForName finds a listed tool or has CreateTool make it and AddTool initialise and list it, so
 * merely asking about a tool can create it. SetCurrentTool orders tools out and in, then lets
 * EnableTool and ShowTool turn off the others. The view controller's signals drive the rest:
 * entering and leaving show and hide the current tool, the space bar borrows the pan tool, and the
 * wheel zooms, pans or sizes a brush. Init has to run before tools are added, as each receives the
 * cursor changer and host set there.
 */
#include "SXToolManager.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <map>

#include "SXCropToolCtrlr2.h"
#include "SXMaskRefineBrushTools.h"
#include "SXCursorChanger.h"
#include "SXCenteringToolCtrlr2.h"
#include "SXFaceToolCtrlr2.h"
#include "SXEyeDropperToolCtrlr2.h"
#include "SXGridToolCtrlr.h"
#include "SXKeystoneToolCtrlr2.h"
#include "SXLevelToolCtrlr2.h"
#include "SXMaskBrushToolCtrlr2.h"
#include "SXHealingBrushToolCtrlr.h"
#include "SXLineMaskToolCtrlr.h"
#include "SXMaskBugToolCtrlr2.h"
#include "PCMagicDropperToolCtrlr.h"
#include "SXMoveToolCtrlr2.h"
#include "SXPanToolCtrlr2.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXRetouchToolCtrlr2.h"
#include "SXQuickMaskToolCtrlr2.h"
#include "SXRefineBrushToolCtrlr2.h"
#include "SXTextToolCtrlr2.h"
#include "SXTransformToolCtrlr2.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// The table is built at the first call and returned by reference, so setToolMaker changes the same
// table that CreateTool reads. A maker returns a new tool whose first reference belongs to whoever
// called it.
std::map<KMFPreviewerToolName, SXToolManager::ToolMaker>& makers() {
    // The tool classes this build has; the other codes of the frame's table
    // (brushes, retouch, text, ...) come with their tools.
    static std::map<KMFPreviewerToolName, SXToolManager::ToolMaker> table = {
        {kKMFPreviewerToolCrop2, [] { return static_cast<KMFToolCtrlrBase*>(new SXCropToolCtrlr2); }},
        {kKMFPreviewerToolPan2, [] { return static_cast<KMFToolCtrlrBase*>(new SXPanToolCtrlr2); }},
        {kKMFPreviewerToolPanZoom, [] { return static_cast<KMFToolCtrlrBase*>(new SXPanZoomToolCtrlr); }},
        {kKMFPreviewerToolMove2, [] { return static_cast<KMFToolCtrlrBase*>(new SXMoveToolCtrlr2); }},
        {kKMFPreviewerToolBlurBrush2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXBlurBrushToolCtrlr2); }},
        {kKMFPreviewerToolChiselBrush2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXChiselBrushToolCtrlr2); }},
        {kKMFPreviewerToolCentering2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXCenteringToolCtrlr2); }},
        {kKMFPreviewerToolFace2, [] { return static_cast<KMFToolCtrlrBase*>(new SXFaceToolCtrlr2); }},
        {kKMFPreviewerToolEyeDropper2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXEyeDropperToolCtrlr2(false)); }},
        {kKMFPreviewerToolCompositeEyeDropper2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXEyeDropperToolCtrlr2(true)); }},
        {kKMFPreviewerToolGrid, [] { return static_cast<KMFToolCtrlrBase*>(new SXGridToolCtrlr); }},
        {kKMFPreviewerToolKeystone2, [] { return static_cast<KMFToolCtrlrBase*>(new SXKeystoneToolCtrlr2); }},
        {kKMFPreviewerToolMaskBrush2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXMaskBrushToolCtrlr2); }},
        {kKMFPreviewerToolMaskBug2, [] { return static_cast<KMFToolCtrlrBase*>(new SXMaskBugToolCtrlr2); }},
        {kKMFPreviewerToolLineMask2, [] { return static_cast<KMFToolCtrlrBase*>(new SXLineMaskToolCtrlr); }},
        {kKMFPreviewerToolHealingBrush,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXHealingBrushToolCtrlr); }},
        {kKMFPreviewerToolLevel2, [] { return static_cast<KMFToolCtrlrBase*>(new SXLevelToolCtrlr2); }},
        {kKMFPreviewerToolTransform2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXTransformToolCtrlr2); }},
        {kKMFPreviewerToolMagicDropper2,
         [] { return static_cast<KMFToolCtrlrBase*>(new PCMagicDropperToolCtrlr); }},
        {kKMFPreviewerToolBlemishBrush2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXRetouchToolCtrlrBlemish2); }},
        {kKMFPreviewerToolCloneStamp2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXRetouchToolCtrlrClone2); }},
        {kKMFPreviewerToolErasko2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXRetouchToolCtrlrErase2); }},
        {kKMFPreviewerToolText, [] { return static_cast<KMFToolCtrlrBase*>(new SXTextToolCtrlr2); }},
        {kKMFPreviewerToolQuickMask2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXQuickMaskToolCtrlr2); }},
        {kKMFPreviewerToolRefineBrush2,
         [] { return static_cast<KMFToolCtrlrBase*>(new SXRefineBrushToolCtrlr2); }},
    };
    return table;
}

// CreateTool gives the tool this text as its QObject name. A null answer leaves the name unset.
const char* objectNameOf(KMFPreviewerToolName code) {
    switch (code) {
    case kKMFPreviewerToolBlurBrush2:
        return "Blur Brush Tool";
    case kKMFPreviewerToolBlemishBrush2:
        return "Blemish Brush Tool";
    case kKMFPreviewerToolChiselBrush2:
        return "Chisel Brush Tool";
    case kKMFPreviewerToolCrop2:
        return "Crop Tool";
    case kKMFPreviewerToolCloneStamp2:
        return "Clone Brush Tool";
    case kKMFPreviewerToolCompositeEyeDropper2:
        return "Composite Eye Dropper Tool";
    case kKMFPreviewerToolEyeDropper2:
        return "Eye Dropper Tool";
    case kKMFPreviewerToolFace2:
        return "Face Tool";
    case kKMFPreviewerToolHealingBrush:
        return "Healing Brush Tool";
    case kKMFPreviewerToolKeystone2:
        return "Keystone Tool";
    case kKMFPreviewerToolLevel2:
        return "Level Tool";
    case kKMFPreviewerToolLineMask2:
        return "Line Mask Tool";
    case kKMFPreviewerToolMagicDropper2:
        return "Magic Dropper Tool";
    case kKMFPreviewerToolMove2:
        return "Move Tool";
    case kKMFPreviewerToolPan2:
        return "Pan Tool";
    case kKMFPreviewerToolErasko2:
        return "Erase Brush Tool";
    case kKMFPreviewerToolRefineBrush2:
        return "Refine Brush Tool";
    case kKMFPreviewerToolTransform2:
        return "Transform Tool";
    case kKMFPreviewerToolCentering2:
        return "Centering Tool";
    case kKMFPreviewerToolGrid:
        return "Grid Tool";
    case kKMFPreviewerToolMaskBug2:
        return "Mask Bug Tool";
    case kKMFPreviewerToolMaskBrush2:
        return "Mask Brush Tool";
    case kKMFPreviewerToolPanZoom:
        return "Pan/Zoom Tool";
    case kKMFPreviewerToolQuickMask2:
        return "Quick Mask Tool";
    case kKMFPreviewerToolText:
        return "Text Tool";
    default:
        return nullptr;
    }
}

// These tools are enabled and shown as soon as they are chosen, even with the pointer outside the
// view. SetCurrentTool makes others that follow the pointer wait until it enters.
bool isAlwaysShown(KMFPreviewerToolName code) {
    return code == kKMFPreviewerToolCrop2 || code == kKMFPreviewerToolKeystone2 ||
           code == kKMFPreviewerToolTransform2 || code == kKMFPreviewerToolText;
}

// The list names the exceptions, so a code added to the enum takes tablet events unless it is
// entered here. Unknown is listed, which turns the events off when no tool is current.
bool takesTablet(KMFPreviewerToolName code) {
    static const KMFPreviewerToolName without[] = {
        kKMFPreviewerToolPan2,        kKMFPreviewerToolFace2,
        kKMFPreviewerToolCrop2,       kKMFPreviewerToolCompositeEyeDropper2,
        kKMFPreviewerToolEyeDropper2, kKMFPreviewerToolKeystone2,
        kKMFPreviewerToolLevel2,      kKMFPreviewerToolMove2,
        kKMFPreviewerToolMaskBug2,    kKMFPreviewerToolTransform2,
        kKMFPreviewerToolCentering2,  kKMFPreviewerToolMagicDropper2,
        kKMFPreviewerToolPanZoom,     kKMFPreviewerToolText,
        kKMFPreviewerToolUnknown};
    return std::find(std::begin(without), std::end(without), code) == std::end(without);
}

// ReleaseTool refuses these codes, so their tools stay listed with their state until RemoveTool,
// RemoveAllToolsButPanZoom or the destructor drops them.
bool isKept(KMFPreviewerToolName code) {
    static const KMFPreviewerToolName kept[] = {
        kKMFPreviewerToolPan2,         kKMFPreviewerToolFace2,      kKMFPreviewerToolBlurBrush2,
        kKMFPreviewerToolChiselBrush2, kKMFPreviewerToolCrop2,      kKMFPreviewerToolKeystone2,
        kKMFPreviewerToolLevel2,       kKMFPreviewerToolMove2,      kKMFPreviewerToolChiselBrush,
        kKMFPreviewerToolErasko2,      kKMFPreviewerToolTransform2, kKMFPreviewerToolGrid,
        kKMFPreviewerToolPanZoom,      kKMFPreviewerToolQuickMask2};
    return std::find(std::begin(kept), std::end(kept), code) != std::end(kept);
}

} // namespace

// An empty maker removes the code, after which ToolForName answers null for it unless the tool is
// already listed. The previous maker is returned so that a caller can put it back. Tools already
// listed are not replaced, because ToolForName looks in the list before it asks a maker.
SXToolManager::ToolMaker SXToolManager::setToolMaker(KMFPreviewerToolName code, ToolMaker maker) {
    auto& table = makers();
    const auto found = table.find(code);
    ToolMaker previous = found != table.end() ? found->second : ToolMaker();
    if (maker)
        table[code] = std::move(maker);
    else if (found != table.end())
        table.erase(found);
    return previous;
}

SXToolManager::SXToolManager() : QObject(nullptr) {
    // Filtering on the application rather than on the view lets eventFilter see the space bar's
    // release even when another widget has taken the focus during the pan.
    if (qApp) qApp->installEventFilter(this);
}

SXToolManager::~SXToolManager() {
    if (qApp) qApp->removeEventFilter(this);
    // Each beginInteraction needs its endInteraction, and the timers that would normally send it
    // are deleted just below.
    holdWheelInteraction(mWheelZoomHeld, false);
    holdWheelInteraction(mWheelPanHeld, false);
    delete mWheelPanTimer;
    delete mWheelZoomTimer;
    delete mBusyTimer;
    EndBusyWait();
    // Disconnects from the view while the tools still exist, so no view event can reach the
    // manager during the releases below.
    SetViewController(nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
    std::vector<Entry> tools;
    // The list is emptied before the first release, so a call back into the manager from a tool's
    // destructor finds no entry instead of a tool already gone.
    tools.swap(mTools);
    for (Entry& entry : tools)
        if (entry.tool) entry.tool->Release();
    // Deleted after the tools are released, since each of them was handed this object in AddTool.
    delete mCursorChanger;
}

VXResult SXToolManager::Init(KMFHost* host) {
    mHost = host;
    delete mCursorChanger;
    mCursorChanger = new SXCursorChanger(
        viewController() && viewController()->view() ? viewController()->view() : nullptr);
    return kVXNoErr;
}

// The pointer leads into mTools and is good only until the list next grows or shrinks, so callers
// use it at once and do not store it.
SXToolManager::Entry* SXToolManager::entryWithTool(KMFPreviewerToolName code) {
    for (Entry& entry : mTools)
        if (entry.code == code && entry.tool) return &entry;
    return nullptr;
}

VXResult SXToolManager::AddTool(KMFToolCtrlrBase* tool, KMFPreviewerToolName code) {
    // A code is listed once: a second tool for the same code is turned away with -1 and is not
    // retained, so it stays the caller's to release.
    if (!tool || entryWithTool(code)) return -1;
    // A failing Init is logged and the tool is listed all the same, so a success result from
    // AddTool does not mean that Init succeeded.
    if (VXResult err = tool->Init(mCursorChanger, mHost, viewController())) VX_LOG_EVENT(err);
    tool->AddRef();
    tool->SetName(code);
    mTools.push_back({code, tool});
    // The members of a composite tool get entries of their own, each with its own reference, so
    // that ToolForName, EnableTool and ShowTool reach them by code. A member whose name is already
    // listed is passed over. Init is not called on members here.
    if (tool->IsCompositeTool()) {
        for (int32_t i = 0; i < tool->NumCompositeTools(); ++i) {
            KMFToolCtrlrBase* member = tool->GetCompositeToolController(i);
            if (!member || entryWithTool(member->Name())) continue;
            member->AddRef();
            member->SetName(tool->GetCompositeToolName(i));
            mTools.push_back({member->Name(), member});
        }
    }
    return kVXNoErr;
}

VXResult SXToolManager::RemoveTool(KMFPreviewerToolName code) {
    // Cleared even when the code is not listed. If it stayed, the next CurrentTool would create
    // the removed tool again through ToolForName.
    if (code == mCurrent) mCurrent = kKMFPreviewerToolUnknown;
    auto found =
        std::find_if(mTools.begin(), mTools.end(), [code](const Entry& e) { return e.code == code; });
    if (found == mTools.end()) return -1;
    KMFToolCtrlrBase* tool = found->tool;
    // The entry goes before the release, so the list never holds a pointer to a tool that the
    // release may have destroyed.
    mTools.erase(found);
    if (tool) tool->Release();
    return kVXNoErr;
}

// Makes a tool without listing or initialising it, and returns null for a code that has no maker.
// The caller owns the reference it gets.
KMFToolCtrlrBase* SXToolManager::CreateTool(KMFPreviewerToolName code) {
    auto maker = makers().find(code);
    if (maker == makers().end()) return nullptr;
    KMFToolCtrlrBase* tool = maker->second();
    if (tool && objectNameOf(code)) tool->setObjectName(QString::fromLatin1(objectNameOf(code)));
    return tool;
}

VXResult SXToolManager::ReleaseTool(KMFPreviewerToolName code) {
    // The answer is -1 both for a kept tool and, from RemoveTool, for one that is not listed.
    if (isKept(code)) return -1;
    return RemoveTool(code);
}

// The returned pointer is borrowed from the list: a caller that needs the tool beyond a RemoveTool
// or ReleaseTool must retain it. Unknown gives null without consulting the makers.
KMFToolCtrlrBase* SXToolManager::ToolForName(KMFPreviewerToolName code) {
    if (code == kKMFPreviewerToolUnknown) return nullptr;
    if (Entry* entry = entryWithTool(code)) return entry->tool;
    KMFToolCtrlrBase* tool = CreateTool(code);
    if (!tool) return nullptr;
    if (VXResult err = AddTool(tool, code)) {
        if (err != -1) VX_LOG_EVENT(err);
        tool->Release();
        ReleaseTool(code);
        return nullptr;
    }
    tool->Release(); // the list keeps its own reference
    return tool;
}

KMFToolCtrlrBase* SXToolManager::CurrentTool() {
    return ToolForName(mCurrent);
}

bool SXToolManager::IsToolEnabled(KMFPreviewerToolName code) {
    KMFToolCtrlrBase* tool = ToolForName(code);
    return tool && tool->IsEnabled();
}

bool SXToolManager::IsToolVisible(KMFPreviewerToolName code) {
    KMFToolCtrlrBase* tool = ToolForName(code);
    return tool && tool->IsVisible();
}

void SXToolManager::SetCurrentTool(KMFPreviewerToolName code, bool temporary) {
    KMFToolCtrlrBase* tool = ToolForName(code);
    KMFToolCtrlrBase* old = CurrentTool();
    // Comparing the tools alone is not enough: two different codes without makers both give null,
    // yet mCurrent still has to change. During a space pan the call goes on even for the same
    // code, because the choice may have to be stored in mSaved.
    if (tool == old && code == mCurrent && !mSpacePan) return;
    if (!temporary) {
        if (mSpacePan && mSaved != kKMFPreviewerToolUnknown) {
            // The new tool comes when the space bar is released.
            mSaved = code;
            return;
        }
        // A temporary switch skips this pair, so borrowing the pan tool with the space bar leaves
        // the options bar of the interrupted tool ordered in. mCurrent changes only afterwards, so
        // CurrentTool still gives the old tool while these two calls run.
        if (old) old->OrderOut();
        if (tool) tool->OrderIn();
    }
    mCurrent = code;
    VXCoreViewController* controller = viewController();
    VXCoreView* view = controller ? controller->view() : nullptr;
    // No enter event comes for a pointer that was already over the view, so its real position is
    // asked for. The flag is only ever raised here; the leave event lowers it.
    if (!mPointerInside && view) mPointerInside = view->rect().contains(view->mapFromGlobal(QCursor::pos()));
    // A tool that neither shows on entering nor hides on leaving the view
    // does not follow the pointer: chosen from a pane while the pointer is
    // over the pane, it must not stay hidden (nothing would show it).
    const bool followsPointer = !tool || tool->ShouldShowOnEnter() || tool->ShouldHideOnLeave();
    // For example, a tool that follows the pointer, chosen from a palette with the pointer outside
    // the view, gets false here and is turned on later by showOnEnter. The crop tool gets true in
    // the same situation.
    const bool show = isAlwaysShown(code) || mPointerInside || !followsPointer;
    // These calls go through the whole list, so the old tool is turned off here even if the new
    // one is not to show yet.
    EnableTool(code, show);
    ShowTool(code, show);
    if (show && view) {
        view->simulateMouseMove();
        if (code != kKMFPreviewerToolUnknown) view->setNeedsDisplay(true);
        // Left out for the text tool so that the keyboard focus stays where its OrderIn put it,
        // such as in a text box opened for editing.
        if (code != kKMFPreviewerToolText) view->setFocus();
    }
    if (controller) controller->setTabletEventsEnabled(takesTablet(code));
    if (tool)
        tool->UpdateCursor();
    else if (mCursorChanger)
        mCursorChanger->SetArrowCursor();
}

void SXToolManager::selectTool(KMFPreviewerToolName code, bool force) {
    // SetCurrentTool returns early for the tool that is already current, so a forced choice runs
    // the order out and in here to start it afresh. During a space pan the choice goes to
    // SetCurrentTool instead, which keeps it for the release of the bar.
    if (force && code == mCurrent && !mSpacePan) {
        if (KMFToolCtrlrBase* tool = CurrentTool()) {
            tool->OrderOut();
            tool->OrderIn();
            tool->UpdateCursor();
        }
        return;
    }
    SetCurrentTool(code, false);
}

VXResult SXToolManager::setPreviewWidget(QWidget* widget) {
    // The cast gives null for a null widget or one of another class, and the manager then lets go
    // of the controller it had.
    auto* view = qobject_cast<VXCoreView*>(widget);
    SetViewController(view ? view->controller() : nullptr);
    return kVXNoErr;
}

// Goes through listed tools only and creates none. With `on` false, or a code that is not listed,
// every tool is disabled.
void SXToolManager::EnableTool(KMFPreviewerToolName code, bool on) {
    for (Entry& entry : mTools)
        if (entry.tool) entry.tool->SetEnabled(on && entry.code == code);
}

void SXToolManager::ShowTool(KMFPreviewerToolName code, bool on) {
    for (Entry& entry : mTools)
        if (entry.tool) entry.tool->SetVisible(on && entry.code == code);
}

KMFCursorChanger* SXToolManager::CursorChanger() const {
    return mCursorChanger;
}

// ---- Busy cursor ---------------------------------------------------------------

void SXToolManager::BeginBusyWait(int32_t delay) {
    // Waits do not nest: a second begin is ignored while one is pending, shown or suspended, and a
    // single EndBusyWait ends the wait.
    if (mBusyState != kBusyIdle) return;
    if (delay <= 0) {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        mOwnsBusyCursor = true;
        mBusyState = kBusyShown;
        return;
    }
    mBusyState = kBusyPending;
    // A QTimer has to be started in its own thread. With an automatic connection the slot runs
    // directly when called from the manager's thread and is queued from another one.
    QMetaObject::invokeMethod(this, "OnBusyWaitStart", Qt::AutoConnection, Q_ARG(int, int(delay)));
}

void SXToolManager::OnBusyWaitStart(int delay) {
    // A queued start may arrive after EndBusyWait has set the state back to idle; no timer is
    // started then. A suspended state passes, because the suspension may have come between the
    // begin and this call.
    if (mBusyState != kBusyPending && mBusyState != kBusySuspended) return;
    if (!mBusyTimer) {
        mBusyTimer = new QTimer(this);
        mBusyTimer->setSingleShot(true);
        connect(mBusyTimer, &QTimer::timeout, this, &SXToolManager::OnBusyWaitTimeout);
    }
    mBusyTimer->start(delay);
}

void SXToolManager::OnBusyWaitTimeout() {
    // The timer keeps running through a suspension. With a delay of 300 ms and a suspension after
    // 100 ms, the cursor still appears at 300 ms, and mSavedBusyState becomes kBusyShown so that
    // resuming leads to a state whose EndBusyWait takes the cursor down.
    if (mBusyState == kBusyPending) {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        mOwnsBusyCursor = true;
        mBusyState = kBusyShown;
    } else if (mBusyState == kBusySuspended && mSavedBusyState == kBusyPending) {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        mOwnsBusyCursor = true;
        mSavedBusyState = kBusyShown;
    }
}

void SXToolManager::EndBusyWait() {
    // Idle and suspended both return here: a suspended wait has to be resumed before it can be
    // ended.
    if (mBusyState != kBusyPending && mBusyState != kBusyShown) return;
    if (mBusyTimer) mBusyTimer->stop();
    // Only a cursor this wait put up is taken down: a pending wait never set
    // one, and restoring anyway would take down another owner's cursor.
    if (mOwnsBusyCursor) QApplication::restoreOverrideCursor();
    mOwnsBusyCursor = false;
    mBusyState = kBusyIdle;
}

void SXToolManager::SuspendBusyWait(bool on) {
    if (on) {
        // A second suspension must not store kBusySuspended as the saved state, or resuming would
        // never leave the suspension.
        if (mBusyState == kBusySuspended) return;
        mSavedBusyState = mBusyState;
        mBusyState = kBusySuspended;
    } else if (mBusyState == kBusySuspended) {
        mBusyState = BusyState(mSavedBusyState);
        mSavedBusyState = 0;
    }
}

// ---- Connections -----------------------------------------------------------------

bool SXToolManager::ConnectSignal(const char* signal, QObject* receiver, const char* method) {
    // These four use Qt's string form of connect, so the arguments must come from the SIGNAL and
    // SLOT macros. A mismatch shows up only at run time, as a false result.
    return bool(connect(this, signal, receiver, method, Qt::AutoConnection));
}

bool SXToolManager::DisconnectSignal(const char* signal, QObject* receiver, const char* method) {
    return disconnect(this, signal, receiver, method);
}

bool SXToolManager::ConnectSlot(QObject* sender, const char* signal, const char* method) {
    return bool(connect(sender, signal, this, method, Qt::AutoConnection));
}

bool SXToolManager::DisconnectSlot(QObject* sender, const char* signal, const char* method) {
    return disconnect(sender, signal, this, method);
}

// Connecting the same controller twice would deliver each event twice; SetViewController prevents
// that by returning early when the controller does not change.
void SXToolManager::connectController(VXCoreViewController* c, bool on) {
    if (on) {
        connect(c, &VXCoreViewController::enterEventSignal, this, &SXToolManager::OnPreviewWidgetEnterEvent);
        connect(c, &VXCoreViewController::leaveEventSignal, this, &SXToolManager::OnPreviewWidgetLeaveEvent);
        connect(c, &VXCoreViewController::mousePressEventSignal, this,
                &SXToolManager::OnPreviewWidgetMousePressEvent);
        connect(c, &VXCoreViewController::mouseReleaseEventSignal, this,
                &SXToolManager::OnPreviewWidgetMouseReleaseEvent);
        // A pointer already over the view when the tool came (no enter
        // event follows) shows the tool at its first move.
        connect(c, &VXCoreViewController::mouseMoveEventSignal, this,
                &SXToolManager::OnPreviewWidgetMouseMoveEvent);
        connect(c, &VXCoreViewController::keyPressEventSignal, this,
                &SXToolManager::OnPreviewWidgetKeyPressEvent);
        connect(c, &VXCoreViewController::keyReleaseEventSignal, this,
                &SXToolManager::OnPreviewWidgetKeyReleaseEvent);
        connect(c, &VXCoreViewController::wheelEventSignal, this, &SXToolManager::OnPreviewWidgetWheelEvent);
    } else {
        // Removes every connection from this controller to the manager, including those made
        // through ConnectSlot with the controller as sender.
        disconnect(c, nullptr, this, nullptr);
    }
}

// `held` is mWheelZoomHeld or mWheelPanHeld. Each flag stands for one beginInteraction not yet
// ended, so repeated wheel events in a burst begin it just once and a repeated end does nothing.
void SXToolManager::holdWheelInteraction(bool& held, bool on) {
    if (held == on) return;
    if (on) {
        VXCoreViewController* c = viewController();
        // Both flags share mWheelController, so a hold on a second controller is refused while the
        // first still has one open. Otherwise the end would go to the wrong controller.
        if (!c || (mWheelController && mWheelController != c)) return;
        mWheelController = c;
        c->beginInteraction();
        held = true;
        return;
    }
    // `held` refers to one of the two members tested below, so it has to be cleared first. If zoom
    // ends while pan is still held, the controller is kept for the pan's end.
    held = false;
    if (mWheelController) mWheelController->endInteraction();
    if (!mWheelZoomHeld && !mWheelPanHeld) mWheelController = nullptr;
}

VXResult SXToolManager::SetViewController(VXCoreViewController* controller) {
    if (controller == mViewController) return kVXNoErr;
    // A burst still running on the old controller ends there.
    holdWheelInteraction(mWheelZoomHeld, false);
    holdWheelInteraction(mWheelPanHeld, false);
    if (controller) {
        if (mCursorChanger) mCursorChanger->setWidget(controller->view());
        // The new controller can be connected before the old one is disconnected because the early
        // return above guarantees that they differ.
        connectController(controller, true);
    }
    if (mViewController) connectController(mViewController, false);
    mViewController = controller;
    return kVXNoErr;
}

float SXToolManager::CurrentMag() {
    VXCoreViewController* c = viewController();
    if (!c) return 0.0f;
    const float m = float(c->magnification());
    // A stored magnification of 0 means that the image is fitted to the view, so the factor that
    // results from fitting is worked out instead. Without a controller the answer is 0.
    return m == 0.0f ? c->calcFitMag() : m;
}

uint32_t SXToolManager::ZoomStopForMag(float mag) {
    VXCoreViewController* c = viewController();
    if (!c) return 0;
    // The controller's own fit state wins over the argument: with the view fitted, 0.5 gives zFit
    // and not z50p.
    if (mag == 0.0f || c->magnification() == 0.0) return KMFToolCode("zFit");
    // Exact comparison works here, as 1, 0.5 and 0.25 have exact float values. A value merely
    // close to a stop, such as 0.501, falls through to zOth.
    if (mag == 1.0f) return KMFToolCode("z100");
    if (mag == 0.5f) return KMFToolCode("z50p");
    if (mag == 0.25f) return KMFToolCode("z25p");
    return KMFToolCode("zOth");
}

void SXToolManager::ResetAllTools() {
    for (Entry& entry : mTools)
        if (entry.tool) entry.tool->ResetState2(true);
}

void SXToolManager::DisableAllTools() {
    for (Entry& entry : mTools)
        if (entry.tool) entry.tool->SetEnabled(false);
}

void SXToolManager::HideAllTools() {
    for (Entry& entry : mTools)
        if (entry.tool) entry.tool->SetVisible(false);
}

void SXToolManager::RemoveAllToolsButPanZoom() {
    // isKept is not asked: tools that ReleaseTool would refuse are dropped here too.
    std::vector<Entry> keep;
    std::vector<Entry> drop;
    for (Entry& entry : mTools)
        (entry.code == kKMFPreviewerToolPanZoom ? keep : drop).push_back(entry);
    // The shortened list is in place before the first release, so the releases below cannot leave
    // dead entries in mTools.
    mTools.swap(keep);
    for (Entry& entry : drop)
        if (entry.tool) entry.tool->Release();
    mCurrent = mSaved = kKMFPreviewerToolUnknown;
}

// ---- Input ------------------------------------------------------------------------

void SXToolManager::OnPreviewWidgetChanged(QEvent*, bool present) {
    // Without a widget the code is Unknown, which matches no tool added by ToolForName, so the two
    // calls below turn every one of those off.
    const KMFPreviewerToolName code = present ? mCurrent : kKMFPreviewerToolUnknown;
    EnableTool(code, true);
    ShowTool(code, true);
}

void SXToolManager::OnPreviewWidgetMousePressEvent(QMouseEvent*) {
    // Read by the key press handler, which does not start a space pan while a button is down, so a
    // drag keeps its tool.
    mMouseDown = true;
}

void SXToolManager::OnPreviewWidgetMouseReleaseEvent(QMouseEvent*) {
    mMouseDown = false;
}

void SXToolManager::showOnEnter() {
    KMFToolCtrlrBase* tool = CurrentTool();
    // Leaving the view only hides a tool and does not disable it, so both states are tested: a
    // tool that is enabled but hidden still has to be shown here.
    if (!tool || !tool->ShouldShowOnEnter() || mSpacePan || (tool->IsEnabled() && tool->IsVisible())) return;
    tool->SetEnabled(true);
    tool->SetVisible(true);
    if (viewController() && viewController()->view()) viewController()->view()->simulateMouseMove();
}

void SXToolManager::OnPreviewWidgetMouseMoveEvent(QMouseEvent* event) {
    VXCoreView* view = viewController() ? viewController()->view() : nullptr;
    if (mPointerInside || !view || !event) return;
    // While a button is held Qt goes on sending moves from outside the widget; those do not count
    // as the pointer being inside.
    if (!view->rect().contains(event->pos())) return;
    showOnEnter();
    mPointerInside = true;
}

void SXToolManager::OnPreviewWidgetEnterEvent(QEvent*) {
    mPointerInside = true;
    showOnEnter();
}

void SXToolManager::OnPreviewWidgetLeaveEvent(QEvent*) {
    mPointerInside = false;
    KMFToolCtrlrBase* tool = CurrentTool();
    if (!tool || !tool->ShouldHideOnLeave() || mSpacePan || !(tool->IsEnabled() || tool->IsVisible())) return;
    // Only the showing is turned off. The tool stays enabled, and showOnEnter brings it back when
    // the pointer returns.
    tool->SetVisible(false);
    if (viewController() && viewController()->view()) viewController()->view()->simulateMouseMove();
}

void SXToolManager::OnPreviewWidgetKeyPressEvent(QKeyEvent* event) {
    KMFToolCtrlrBase* tool = CurrentTool();
    // Holding the bar down produces repeated presses; taking one would overwrite mSaved with the
    // pan tool, and the release could not return to the user's tool.
    if (!event || event->key() != Qt::Key_Space || event->isAutoRepeat() || !tool || !tool->SupportsPan() ||
        mMouseDown)
        return;
    // Set before SetCurrentTool, whose early return would otherwise stop the call when the pan
    // tool is already the current one.
    mSpacePan = true;
    mSaved = mCurrent;
    SetCurrentTool(kKMFPreviewerToolPan2, true);
    if (viewController() && viewController()->view()) viewController()->view()->simulateMouseMove();
}

void SXToolManager::OnPreviewWidgetKeyReleaseEvent(QKeyEvent* event) {
    if (!event || event->key() != Qt::Key_Space || event->isAutoRepeat() || !mSpacePan) return;
    KMFToolCtrlrBase* tool = CurrentTool();
    if (!tool || !tool->SupportsPan()) return;
    // Cleared before SetCurrentTool, so that the manager is out of the space pan when the saved
    // tool is shown and later choices are no longer put off.
    mSpacePan = false;
    SetCurrentTool(mSaved, true);
    if (VXCoreViewController* c = viewController()) {
        if (c->view()) c->view()->simulateMouseMove();
        c->setNeedsImage(nullptr);
    }
    mSaved = kKMFPreviewerToolUnknown;
}

bool SXToolManager::eventFilter(QObject* watched, QEvent* event) {
    // While the space pan lasts, every key release in the application ends here and goes no
    // further. Only a space release that is not an auto-repeat ends the pan, as the handler
    // checks.
    if (mSpacePan && event->type() == QEvent::KeyRelease) {
        OnPreviewWidgetKeyReleaseEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SXToolManager::OnPreviewWidgetWheelEvent(QWheelEvent* event) {
    if (!event) return;
    const int32_t mode = SXSettings::sharedInstance()->scrollingControls();
    const QPoint angle = event->angleDelta();
    const bool vertical = angle.y() != 0;
    const int delta = vertical ? angle.y() : angle.x();
    if (mode == 1) {
        // Zooming takes vertical movement only. The begin, end and momentum phases of a trackpad
        // gesture are dropped, so the zoom stops when the fingers do; plain wheels report
        // NoScrollPhase and pass.
        if (!vertical || (event->phase() != Qt::ScrollUpdate && event->phase() != Qt::NoScrollPhase)) return;
        // In a fitted view this is the fitted factor and not 0, so the first step starts from what
        // is on the screen.
        const float current = CurrentMag();
        float mag = current;
        if (event->source() == Qt::MouseEventSynthesizedBySystem)
            mag += (current < 0.5f ? 0.1f : 0.2f) * (delta < 0 ? -1.0f : 1.0f);
        else
            mag += float(delta / 8) * 0.5f / 100.0f;
        // angleDelta is in eighths of a degree, and delta / 8 is an integer division. A usual
        // wheel notch of 120 gives 15 degrees, so 15 * 0.5 / 100 = 0.075 is added and 1.0 becomes
        // 1.075. A delta of 7 gives 0 and ends here without starting a burst.
        if (mag == current) return;
        if (!mWheelZoomTimer) {
            mWheelZoomTimer = new QTimer(this);
            mWheelZoomTimer->setObjectName(QStringLiteral("mScrollWheelZoomTimer"));
            mWheelZoomTimer->setInterval(500);
            mWheelZoomTimer->setSingleShot(true);
            connect(mWheelZoomTimer, &QTimer::timeout, this, &SXToolManager::onScrollWheelZoomDone);
        } else {
            // Each event restarts the 500 ms, so a burst ends half a second after its last step.
            mWheelZoomTimer->stop();
        }
        // The current tool is hidden and disabled once per burst, at its first step;
        // onScrollWheelZoomDone turns it on again.
        if (!mWheelZoom) {
            if (KMFToolCtrlrBase* tool = CurrentTool()) {
                tool->SetVisible(false);
                tool->SetEnabled(false);
            }
            mWheelZoom = true;
        }
        holdWheelInteraction(mWheelZoomHeld, true);
        mWheelZoomTimer->start();
        // With the crop tool the magnification stays as it is, but the burst has already begun, so
        // the timer still ends it and brings the tool back.
        if (mCurrent == kKMFPreviewerToolCrop2) return;
        auto* zoom = qobject_cast<SXPanZoomToolCtrlr*>(ToolForName(kKMFPreviewerToolPanZoom));
        if (!zoom) return;
        // Limits the zoom to between 2 % and 400 %: from 3.95 a step of 0.075 would give 4.025,
        // and 4.0 is used.
        zoom->zoomToMag(std::clamp(mag, 0.02f, 4.0f));
        zoom->UpdateCursor();
    } else if (mode == 2) {
        // Pans along one axis per event, the vertical one first: an angle of (30, 120) moves by
        // (0, 120).
        const QPointF amount = vertical ? QPointF(0, delta) : QPointF(delta, 0);
        holdWheelInteraction(mWheelPanHeld, true);
        // Unlike the zoom branch, this only looks the tool up and does not create it; without a
        // listed pan-zoom tool nothing is moved.
        if (auto* zoom = qobject_cast<SXPanZoomToolCtrlr*>(entryWithTool(kKMFPreviewerToolPanZoom)
                                                               ? entryWithTool(kKMFPreviewerToolPanZoom)->tool
                                                               : nullptr))
            zoom->PanAmountChangedSlot(amount);
        if (!mWheelPanTimer) {
            mWheelPanTimer = new QTimer(this);
            mWheelPanTimer->setObjectName(QStringLiteral("mScrollWheelPanTimer"));
            mWheelPanTimer->setInterval(500);
            mWheelPanTimer->setSingleShot(true);
            connect(mWheelPanTimer, &QTimer::timeout, this, &SXToolManager::onScrollWheelPanDone);
        } else {
            mWheelPanTimer->stop();
        }
        mWheelPanTimer->start();
    } else if (mode == 3) {
        // The current brush tool tells its palette, which sets the size;
        // over any other tool the wheel does nothing.
        if (auto* brush = dynamic_cast<SXBrushToolCtrlr2*>(CurrentTool())) {
            // One event is one step whatever its size: 120 and 240 both ask for a single
            // increment.
            if (delta > 0)
                emit brush->incrementBrushSize();
            else
                emit brush->decrementBrushSize();
        }
    }
}

void SXToolManager::onScrollWheelZoomDone() {
    // Cleared first, so that the next wheel event counts as a new burst and hides the tool again.
    mWheelZoom = false;
    // The burst's end asks once for the pixels the final magnification
    // needs and draws in full.
    holdWheelInteraction(mWheelZoomHeld, false);
    // This is the tool current now, which may differ from the one hidden at the start if another
    // was chosen during the burst.
    if (KMFToolCtrlrBase* tool = CurrentTool()) {
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->UpdateCursor();
    }
    if (VXCoreViewController* c = viewController()) {
        if (c->view()) c->view()->simulateMouseMove();
        c->setNeedsDisplay(false);
    }
}

void SXToolManager::onScrollWheelPanDone() {
    // The hold ends before the image is asked for, so the request is not made inside the
    // interaction.
    holdWheelInteraction(mWheelPanHeld, false);
    if (viewController()) viewController()->setNeedsImage(nullptr);
}

void SXToolManager::DumpTools() {
    VXLogUTF8("SXToolManager::DumpTools> ----------------------------->\n");
    for (const Entry& entry : mTools) {
        if (!entry.tool) continue;
        // The temporary byte array behind constData lives until the end of this full expression,
        // so the pointer is good for the whole call.
        VXLogWithParams(kVXLogInfo, nullptr, 0,
                        "SXToolManager::DumpTools> visible:%s enabled:%s name:%s ctrlr:%p\n",
                        entry.tool->IsVisible() ? "YES" : "NO", entry.tool->IsEnabled() ? "YES" : "NO",
                        toolNameToString(entry.code).toLatin1().constData(), static_cast<void*>(entry.tool));
    }
    VXLogUTF8("SXToolManager::DumpTools> <-----------------------------\n");
}

#include "moc_SXToolManager.cpp"
