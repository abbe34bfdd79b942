/*
 * Turns stack bundles into panes held in mPanes and keeps the per-class paneCount, the wrappers in
 * the pane list and the watch on destroyed panes in step with that vector. A class has to be
 * registered before createPaneForBundle, which builds, binds, places and watches a pane; that call
 * or attachPanes then wraps it for the list. Edits run the other way: addBundle, deleteBundle and
 * moveBundle act on bundles through undo commands or the module, while createPaneForBundle,
 * removePane and movePane adjust the panes. clearPanes also empties the registry, so the next
 * binding starts with registration.
 */
#include "vxcorestackpanectrlr.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanebindinfo.h"
#include "vxcorestackpanestack.h"
#include "vxmodulectrlr.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalBlocker>

namespace {

// The setting that collapses newly shown panes (on by default).
bool developPanesFirstShow() {
    // The settings object is made anew for each call, so a changed value takes effect at the next
    // attachPanes.
    return QSettings().value(QStringLiteral("DevelopPanesFirstShow"), true).toBool();
}

// The converted strings are temporaries that live until the end of the logging statement, so their
// pointers must not be kept beyond it.
void logMissingInfo(const char* what, const QString& group, const QString& classID) {
    VXLogWithParams(kVXLogInitFailure, "VXCoreStackPaneCtrlr", kVXErrNotFound,
                    "%s is NULL for group '%s' and bundle '%s'", what, group.toLocal8Bit().constData(),
                    classID.toLocal8Bit().constData());
}

} // namespace

VXCoreStackPaneCtrlr::VXCoreStackPaneCtrlr() = default;

VXCoreStackPaneCtrlr::~VXCoreStackPaneCtrlr() {
    // Owners call clearPanes first; whatever one left is released here
    // rather than leaked.
    std::vector<VXCoreStackPane*> panes;
    // The swap leaves mPanes empty while panes are released, so a callback arriving meanwhile
    // finds no half-released entry.
    panes.swap(mPanes);
    for (VXCoreStackPane* pane : panes)
        releasePane(pane);
    deletePaneInfos();
}

// The class ID is stored beside the address because, by the time destroyed is emitted, the pane's
// own part of the object is gone and bundleClassID can no longer be asked. The unique connection
// keeps a second watch of the same pane from calling forgetPane twice.
void VXCoreStackPaneCtrlr::watchPane(VXCoreStackPane* pane) {
    QObject* object = pane;
    mWatched[object] = pane->bundleClassID();
    connect(pane, &QObject::destroyed, this, &VXCoreStackPaneCtrlr::forgetPane, Qt::UniqueConnection);
}

// Runs while the object is being destroyed, so it compares addresses, calls nothing on the pane
// and doesn't release it. An object that isn't watched, or has already left mPanes, changes no
// count.
void VXCoreStackPaneCtrlr::forgetPane(QObject* object) {
    auto watched = mWatched.find(object);
    if (watched == mWatched.end()) return;
    const QString classID = watched->second;
    mWatched.erase(watched);
    auto it = std::find_if(mPanes.begin(), mPanes.end(),
                           [object](VXCoreStackPane* p) { return static_cast<QObject*>(p) == object; });
    if (it == mPanes.end()) return;
    mPanes.erase(it);
    // The registry may have been emptied since the pane was made, so a missing description is
    // accepted.
    if (VXCoreStackPaneInfo* info = paneInfoForClassID(classID)) info->paneCount--;
}

void VXCoreStackPaneCtrlr::deletePaneInfos() {
    for (auto& [classID, info] : mPaneInfos)
        delete info;
    mPaneInfos.clear();
}

// Gives up the controller's reference and takes the pane out of the list. It leaves mPanes and
// paneCount alone: callers have to take the pane out of mPanes themselves, and removePane also
// lowers the count.
void VXCoreStackPaneCtrlr::releasePane(VXCoreStackPane* pane) {
    if (!pane) return;
    // The watch ends first, so a deletion caused by Release below doesn't come back through
    // forgetPane.
    mWatched.erase(static_cast<QObject*>(pane));
    disconnect(pane, &QObject::destroyed, this, &VXCoreStackPaneCtrlr::forgetPane);
    if (TessolPane* wrapper = wrapperOf(pane)) {
        if (paneList) paneList->removeControlsWidget(wrapper);
        // The wrapper would delete its body; the reference decides instead.
        pane->setParent(nullptr);
        // Deletion waits for the event loop, so a wrapper whose own signal led here survives until
        // its handler has returned.
        wrapper->deleteLater();
    } else if (paneList) {
        paneList->removeControlsWidget(pane);
    }
    pane->Release();
}

// The description belongs to mPaneInfos, so the returned pointer is valid until clearPanes or the
// destructor deletes it. A class without bundle info is still registered, with an empty name;
// createPaneForBundle refuses it later.
VXCoreStackPaneInfo* VXCoreStackPaneCtrlr::registerPane(const QString& classID,
                                                        VXCoreStackPaneInfo::Factory factory, bool moveable,
                                                        bool selectable) {
    if (VXCoreStackPaneInfo* existing = paneInfoForClassID(classID)) return existing;
    auto* info = new VXCoreStackPaneInfo();
    const VXCoreStackBundleInfo* bundleInfo = VXCoreStackPaneBundleInfo(stackCtrlr, groupID, classID);
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(groupID, classID);
    info->name = bundleInfo ? bundleInfo->displayName : QString();
    info->description = traits.description;
    info->keywords = traits.keywords;
    info->thumbnailCopyright = traits.thumbnailCopyright;
    info->factory = std::move(factory);
    info->classID = classID;
    info->unique = traits.unique;
    // Either source can hide the class: the pane traits or the flag in the bundle info.
    info->hidden = traits.hidden || (bundleInfo && (bundleInfo->flags & kVXCoreStackFlagHidden));
    info->moveable = moveable;
    info->selectable = selectable;
    mPaneInfos[classID] = info;
    return info;
}

VXCoreStackPaneInfo* VXCoreStackPaneCtrlr::paneInfoForClassID(const QString& classID) const {
    auto it = mPaneInfos.find(classID);
    return it == mPaneInfos.end() ? nullptr : it->second;
}

// Collects what a pane needs from the traits, the registration and the fields the owner wrote, so
// creating and rebinding hand over the same set.
bool VXCoreStackPaneCtrlr::fillBindInfo(VXCoreStackBundle* bundle, VXCoreStackPaneInfo* info,
                                        VXCoreStackPaneBindInfo* bind) const {
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(groupID, bundle->classID());
    bind->bundle = bundle;
    bind->stackCtrlr = stackCtrlr;
    bind->undoStack = undoStack;
    bind->host = mModuleCtrlr;
    bind->markAllDirty = false;
    bind->sortOrder = traits.sortOrder;
    bind->categoryType = traits.categoryType;
    bind->categoryName = traits.categoryName;
    bind->pluginID = pluginID;
    bind->moveable = info->moveable;
    // Compares addresses, so the flag is true for the very bundle addBundle made and false for
    // another bundle of the same class.
    bind->newlyAdded = mJustAdded && bundle == mJustAdded.get();
    return true;
}

// Nothing is inserted or counted until setup has succeeded, so a failure leaves mPanes and
// paneCount as they were. With addToPaneList false the pane stays unwrapped until attachPanes.
VXResult VXCoreStackPaneCtrlr::createPaneForBundle(VXCoreStackBundle* bundle, int32_t index,
                                                   bool addToPaneList) {
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    const VXCoreStackBundleInfo* bundleInfo =
        VXCoreStackPaneBundleInfo(stackCtrlr, groupID, bundle->classID());
    if (!bundleInfo) {
        logMissingInfo("bundleInfo", groupID, bundle->classID());
        return VX_LOG_EVENT(kVXErrNotFound);
    }
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(groupID, bundle->classID());
    // A sort order of -1 means the class gets no pane, which is a normal outcome and not an error.
    if (traits.sortOrder == -1) return kVXNoErr;
    VXCoreStackPaneInfo* info = paneInfoForClassID(bundle->classID());
    if (!info) {
        logMissingInfo("paneInfo", groupID, bundle->classID());
        return VX_LOG_EVENT(kVXErrNotFound);
    }
    VXCoreStackPane* pane = info->createPane();
    if (!pane) return VX_LOG_EVENT(kVXErrNoMemory);
    // Runs before the binding, so the pane is set up with a bundle that has already taken its
    // class's name if it had none.
    if (bundle->displayName().isEmpty()) bundle->setDisplayName(bundleInfo->displayName);
    VXCoreStackPaneBindInfo bind;
    fillBindInfo(bundle, info, &bind);
    // Only the first pane of a new filter starts it.
    if (bind.newlyAdded) mJustAdded.reset();
    // A cancelled setup is handed back as it is, without going through VX_LOG_EVENT. Release drops
    // the reference the factory gave, as the pane never reached mPanes.
    if (VXResult err = pane->setup(bind)) {
        pane->Release();
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }

    size_t position = mPanes.size();
    // An ordered controller ignores the index and inserts before the first pane whose order is
    // equal or higher. With orders 10, 20, 20 in place, a new 20 goes to position 1, ahead of its
    // equals, and a 30 goes to the end.
    if (ordered) {
        for (size_t i = 0; i < mPanes.size(); ++i)
            if (mPanes[i]->sortOrder() >= pane->sortOrder()) {
                position = i;
                break;
            }
    } else {
        int32_t at = index;
        // An index of -1 asks the bundle's group for the position; a bundle without a group goes
        // last.
        if (at == -1) {
            VXCoreStackGroup* group = VXCoreStackGroupFromBundle(bundle);
            at = group ? group->indexOfNode(bundle) : int32_t(mPanes.size());
        }
        // Panes and bundles can differ in number, since some classes have no pane, so the index is
        // clamped: with 3 panes, 7 becomes 3, and a node index of -1 becomes 0.
        position = size_t(std::clamp<int32_t>(at, 0, int32_t(mPanes.size())));
    }
    mPanes.insert(mPanes.begin() + ptrdiff_t(position), pane);
    info->paneCount++;
    watchPane(pane);

    if (addToPaneList && paneList) {
        TessolPane* wrapper = wrapPane(pane);
        paneList->insertPane(wrapper, int(position), true);
        paneList->ensurePaneVisible(wrapper);
    }
    return kVXNoErr;
}

// The wrapper isn't stored; it is read from the pane's direct parent. Once the pane is reparented
// the link is lost, so fetch the wrapper before calling setParent.
TessolPane* VXCoreStackPaneCtrlr::wrapperOf(VXCoreStackPane* pane) const {
    return pane ? qobject_cast<TessolPane*>(pane->parentWidget()) : nullptr;
}

// A pane already in a wrapper keeps it, and none of the header setup below is repeated. For a
// class that isn't registered, the new wrapper is neither selectable nor moveable.
TessolPane* VXCoreStackPaneCtrlr::wrapPane(VXCoreStackPane* pane) {
    if (TessolPane* existing = wrapperOf(pane)) return existing;
    VXCoreStackPaneInfo* info = paneInfoForClassID(pane->bundleClassID());
    auto* wrapper = new TessolPane();
    wrapper->setBody(pane);
    if (QWidget* left = pane->createMaskHeaderWidget()) wrapper->setLeftHeaderWidget(left);
    if (QWidget* right = pane->createBlendHeaderWidget()) wrapper->setRightHeaderWidget(right);
    wrapper->setSelectable(info && info->selectable);
    wrapper->setMoveable(info && info->moveable);
    const VXCoreStackBundleInfo* bundleInfo =
        VXCoreStackPaneBundleInfo(stackCtrlr, groupID, pane->bundleClassID());
    // A bundle's name is English; its header shows the translation (the
    // resize panes' names are marked in the context "PCModel"; a name
    // without one stays as it is).
    QString name = bundleInfo
                       ? QCoreApplication::translate("PCModel", bundleInfo->displayName.toUtf8().constData())
                       : QString();
    // Where the header can be edited, a name stored in the bundle wins over the translated class
    // name; an empty one doesn't.
    if (VXCoreStackPaneBundleTraitsFor(groupID, pane->bundleClassID()).headerNameEditable) {
        pane->setHeaderNameEditable(true);
        if (pane->bundle() && !pane->bundle()->displayName().isEmpty()) name = pane->bundle()->displayName();
    }
    pane->setHeaderName(name);
    // removePane and detachPanes test the same isMoveable before they disconnect, so keep the
    // three conditions alike.
    if (wrapper->isMoveable())
        connect(wrapper, &TessolPaneBase::paneMoved, this, &VXCoreStackPaneCtrlr::moveBundle);
    return wrapper;
}

// Points an existing pane at a bundle and then loads its values. Both the bundle info and the
// registration are checked before the pane is touched, so kVXErrNotFound leaves its old binding in
// place.
VXResult VXCoreStackPaneCtrlr::rebindPane(VXCoreStackPane* pane, VXCoreStackBundle* bundle) {
    if (!pane || !bundle) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXCoreStackPaneBundleInfo(stackCtrlr, groupID, bundle->classID()))
        return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackPaneInfo* info = paneInfoForClassID(bundle->classID());
    if (!info) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackPaneBindInfo bind;
    fillBindInfo(bundle, info, &bind);
    if (VXResult err = pane->rebind(bind)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = pane->updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// An index out of range gives a null pane, which rebindPane answers with kVXErrNullObject.
VXResult VXCoreStackPaneCtrlr::rebindPaneAtIndex(int32_t index, VXCoreStackBundle* bundle) {
    return rebindPane(paneAtIndex(index), bundle);
}

// Stops at the first error, so panes before it are rebound and those after it are not. A pane
// without a bundle counts as such an error.
VXResult VXCoreStackPaneCtrlr::rebindPanesToBundles() {
    for (VXCoreStackPane* pane : mPanes)
        if (VXResult err = rebindPane(pane, pane->bundle())) return err;
    return kVXNoErr;
}

// Passes a new host to the panes shown in the list, with no bundle filled in the bind info, and
// then stores it as the module controller. This is the one place that sets mModuleCtrlr, so until
// it has run, moveBundle does nothing and new panes are bound with a null host.
void VXCoreStackPaneCtrlr::rebindPanes(IVXModuleCtrlr* moduleCtrlr) {
    const int listed = paneList ? paneList->paneCount() : 0;
    for (int i = 0; i < listed && i < paneCount(); ++i) {
        auto* pane = qobject_cast<VXCoreStackPane*>(paneList->controlsWidgetAtIndex(i));
        if (!pane) continue;
        VXCoreStackPaneBindInfo bind;
        bind.stackCtrlr = stackCtrlr;
        bind.host = moduleCtrlr;
        pane->rebind(bind);
    }
    mModuleCtrlr = moduleCtrlr;
}

void VXCoreStackPaneCtrlr::refreshPaneForBundle(VXCoreStackBundle* bundle) {
    for (VXCoreStackPane* pane : mPanes)
        if (pane->isBoundTo(bundle)) {
            pane->updateFromBundle();
            return;
        }
}

// A bundle without a pane is no error here, since createPaneForBundle may have made none for it.
VXResult VXCoreStackPaneCtrlr::removePane(VXCoreStackBundle* bundle) {
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    auto it = std::find_if(mPanes.begin(), mPanes.end(),
                           [bundle](VXCoreStackPane* p) { return p->isBoundTo(bundle); });
    if (it == mPanes.end()) return kVXNoErr;
    VXCoreStackPane* pane = *it;
    // Disconnected before the wrapper leaves the list, so a paneMoved sent on the way out can't
    // move bundles.
    if (TessolPane* wrapper = wrapperOf(pane); wrapper && wrapper->isMoveable())
        disconnect(wrapper, &TessolPaneBase::paneMoved, this, &VXCoreStackPaneCtrlr::moveBundle);
    // The target passes to a neighbour while the index still counts the leaving pane. With panes
    // A, B, C, removing B targets C and removing C targets B; removing a sole pane leaves the
    // target alone.
    if (autoSelect && paneList && paneList->isVisible() && stackCtrlr) {
        const size_t i = size_t(it - mPanes.begin());
        if (i + 1 < mPanes.size())
            stackCtrlr->setTargetBundle(mPanes[i + 1]->bundle());
        else if (mPanes.size() >= 2)
            stackCtrlr->setTargetBundle(mPanes[i - 1]->bundle());
    }
    // Looked up before the release, because Release may delete the pane that answers the class ID.
    VXCoreStackPaneInfo* info = paneInfoForClassID(pane->bundleClassID());
    mPanes.erase(it);
    releasePane(pane);
    if (info) info->paneCount--;
    return kVXNoErr;
}

// Panes of fixed bundles are unbound and stay in mPanes; the others are released. The pane
// descriptions go as well, so createPaneForBundle returns kVXErrNotFound until classes are
// registered again.
void VXCoreStackPaneCtrlr::clearPanes() {
    std::vector<VXCoreStackPane*> kept, panes;
    panes.swap(mPanes);
    for (VXCoreStackPane* pane : panes) {
        if (pane->bundle() && pane->bundle()->isFixed()) {
            pane->unbind();
            kept.push_back(pane);
        } else {
            releasePane(pane);
        }
    }
    mPanes = std::move(kept);
    deletePaneInfos();
}

// Can be called repeatedly: a pane already in the list is skipped, and so is one without a bundle.
// The first pane found in the list or added to it becomes the candidate to open.
void VXCoreStackPaneCtrlr::attachPanes() {
    if (!paneList) return;
    TessolPane* candidate = nullptr;
    const bool collapse = developPanesFirstShow();
    for (VXCoreStackPane* pane : mPanes) {
        if (TessolPane* wrapper = wrapperOf(pane); wrapper && paneList->indexOfPane(wrapper) >= 0) {
            if (!candidate) candidate = wrapper;
            continue;
        }
        if (!pane->bundle()) continue;
        TessolPane* wrapper = wrapPane(pane);
        paneList->addPane(wrapper);
        wrapper->show();
        if (!candidate) candidate = wrapper;
        if (collapse) pane->setExpanded(false);
    }
    // Expanding comes after the loop because the loop may just have collapsed the candidate. With
    // three new panes and the setting on, all three are collapsed and then the first is opened.
    // Selection, unlike expanding, depends on autoSelect.
    if (candidate) {
        if (autoSelect) paneList->setSelectedPane(candidate);
        candidate->setExpanded(true);
    }
}

// Takes the wrappers out of the list but releases nothing: the panes stay in mPanes, and those of
// fixed bundles also stay in the list.
void VXCoreStackPaneCtrlr::detachPanes() {
    if (!paneList) return;
    for (VXCoreStackPane* pane : mPanes) {
        if (pane->bundleFixed()) continue;
        if (TessolPane* wrapper = wrapperOf(pane)) {
            if (wrapper->isMoveable())
                disconnect(wrapper, &TessolPaneBase::paneMoved, this, &VXCoreStackPaneCtrlr::moveBundle);
            paneList->removeControlsWidget(wrapper);
        }
    }
}

void VXCoreStackPaneCtrlr::selectPane(VXCoreStackBundle* bundle) {
    auto it = std::find_if(mPanes.begin(), mPanes.end(),
                           [bundle](VXCoreStackPane* p) { return p->isBoundTo(bundle); });
    if (it == mPanes.end() || !paneList) return;
    VXCoreStackPane* pane = *it;
    TessolPane* wrapper = wrapperOf(pane);
    {
        // Signals of the list are blocked so that a selection made from code isn't reported as if
        // the user had made it. The block ends before the pane's own setSelected runs.
        const QSignalBlocker blocker(paneList);
        if (wrapper && paneList->getSelectedPane() != wrapper) paneList->setSelectedPane(wrapper);
    }
    if (wrapper) wrapper->setSelectionVisible(true);
    pane->setSelected(true);
    if (wrapper) {
        const QSignalBlocker blocker(paneList);
        // Set again after setSelected, so the list ends on this wrapper whatever that call did to
        // the selection.
        paneList->setSelectedPane(wrapper);
        if (mForceNewlyCreatedPanelOpen) wrapper->setExpanded(true);
    }
}

// The pane's own state is set even without a pane list; deselecting passes null, which leaves the
// list with no selected pane.
void VXCoreStackPaneCtrlr::setPaneSelected(VXCoreStackBundle* bundle, bool selected) {
    auto it = std::find_if(mPanes.begin(), mPanes.end(),
                           [bundle](VXCoreStackPane* p) { return p->isBoundTo(bundle); });
    if (it == mPanes.end()) return;
    (*it)->setSelected(selected);
    if (!paneList) return;
    TessolPane* wrapper = wrapperOf(*it);
    const QSignalBlocker blocker(paneList);
    paneList->setSelectedPane(selected ? wrapper : nullptr);
    if (selected && wrapper && mForceNewlyCreatedPanelOpen) wrapper->setExpanded(true);
}

// Fills an empty selection with the first pane and never replaces an existing one. Signals aren't
// blocked here, unlike in selectPane, so listeners of the list hear of it.
void VXCoreStackPaneCtrlr::ensureSelectedPane() {
    if (!autoSelect || mPanes.empty() || !paneList || paneList->getSelectedPane()) return;
    if (TessolPane* wrapper = wrapperOf(mPanes.front())) paneList->setSelectedPane(wrapper);
}

void VXCoreStackPaneCtrlr::setSelectionVisible(bool visible) {
    if (!paneList) return;
    if (auto* wrapper = qobject_cast<TessolPane*>(paneList->getSelectedPane()))
        wrapper->setSelectionVisible(visible);
}

// The list knows wrappers, not panes, so the match goes by pane ID; wrapper and pane have to
// answer the same one.
VXCoreStackPane* VXCoreStackPaneCtrlr::selectedPane() const {
    TessolPaneBase* selected = paneList ? paneList->getSelectedPane() : nullptr;
    return selected ? controlsWidgetWithPaneID(selected->paneID()) : nullptr;
}

VXCoreStackPane* VXCoreStackPaneCtrlr::paneWithClassID(const QString& classID) const {
    for (VXCoreStackPane* pane : mPanes)
        if (pane->bundleClassID() == classID) return pane;
    return nullptr;
}

// On a miss the position is the number of panes, that is, the place after the last one, so check
// the result before using it as an index. The position pointer may be null.
bool VXCoreStackPaneCtrlr::findPaneForNode(const VXCoreStackNode* node, int32_t* position) const {
    for (size_t i = 0; i < mPanes.size(); ++i)
        if (mPanes[i]->bundle() && static_cast<const VXCoreStackNode*>(mPanes[i]->bundle()) == node) {
            if (position) *position = int32_t(i);
            return true;
        }
    if (position) *position = int32_t(mPanes.size());
    return false;
}

VXCoreStackPane* VXCoreStackPaneCtrlr::controlsWidgetWithPaneID(const QString& paneID) const {
    for (VXCoreStackPane* pane : mPanes)
        if (pane->paneID() == paneID) return pane;
    return nullptr;
}

VXCoreStackPane* VXCoreStackPaneCtrlr::paneAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mPanes.size() ? mPanes[size_t(index)] : nullptr;
}

bool VXCoreStackPaneCtrlr::arePanesMoveable() const {
    return paneList && paneList->arePanesMoveable();
}

VXResult VXCoreStackPaneCtrlr::addBundle(const QString& classID, VXCoreStackGroup* group,
                                         VXCoreStackBundle* bundle) {
    (void)group; // the group comes from the controller's group id
    const VXCoreStackBundleInfo* bundleInfo = VXCoreStackPaneBundleInfo(stackCtrlr, groupID, classID);
    VXCoreStackPaneInfo* info = paneInfoForClassID(classID);
    if (classID.isEmpty() || !bundleInfo || !info || !stackCtrlr) return kVXErrInternal;
    VXCoreStackBundle* target = stackCtrlr->targetBundle();
    VXCoreStackGroup* stackGroup = stackCtrlr->groupWithClassID(groupID);
    int32_t index = 0;
    if (!ordered) {
        VXCoreStackGroup* targetGroup = target ? VXCoreStackGroupFromBundle(target) : nullptr;
        // The new bundle takes the target's index and so lands in front of it, or in its place if
        // the target is deleted below. Without a target the index is 0.
        index = targetGroup ? std::max(0, targetGroup->indexOfNode(target)) : 0;
        if (target && VXCoreStackPaneBundleTraitsFor(groupID, target->classID()).replaceable) {
            // A class marked noReplace isn't added over a replaceable target; the call ends with
            // success and changes nothing.
            if (VXCoreStackPaneBundleTraitsFor(groupID, classID).noReplace) return kVXNoErr;
            if (undoStack) undoStack->push(new VXCoreStackCmdBundleDelete(stackCtrlr, targetGroup, target));
        }
    }
    // A unique class that already has its pane ends here with success and no new bundle.
    if (!info->canCreatePane()) return kVXNoErr;
    // Holds the reference to a bundle made here through every return below; it stays empty for a
    // bundle handed in, which is how the two cases are told apart later.
    VXCoreStackBundleOwner made;
    if (!bundle) {
        // The insert command takes a bundle: make it from the bundle info.
        VXCoreStackBundle* created = nullptr;
        if (VXResult err = VXCoreStackCtrlr::createBundleInstance(bundleInfo, created)) return err;
        made.reset(created);
        bundle = created;
    }
    if (bundle->uniqueID().isEmpty()) bundle->setUniqueID(stackCtrlr->newNodeID());
    // A filter made here for the user is new: its pane may start it (a
    // bundle handed in brings its own settings).
    mJustAdded.reset(made ? VXCoreRetain(bundle) : nullptr);
    // createPaneForBundle compares its bundle with mJustAdded, so that has to be set before the
    // insert command can lead to a pane.
    if (undoStack) undoStack->push(new VXCoreStackCmdBundleInsert(stackCtrlr, stackGroup, bundle, index));
    if (!ordered && stackGroup) {
        // Through the module, so a mask tool in use moves to the new filter.
        VXCoreStackBundle* added = stackGroup->bundleAtIndex(index);
        if (mModuleCtrlr)
            mModuleCtrlr->setTargetBundle(added);
        else
            stackCtrlr->setTargetBundle(added);
    }
    return kVXNoErr;
}

// Pushes the undoable command and leaves the pane to removePane. With a null bundle or no undo
// stack nothing happens, and the result is still success.
VXResult VXCoreStackPaneCtrlr::deleteBundle(VXCoreStackBundle* bundle) {
    if (bundle && undoStack)
        undoStack->push(
            new VXCoreStackCmdBundleDelete(stackCtrlr, VXCoreStackGroupFromBundle(bundle), bundle));
    return kVXNoErr;
}

// Receives paneMoved from the wrappers and forwards it to the module with this group's ID. mPanes
// isn't reordered here; movePane does that.
void VXCoreStackPaneCtrlr::moveBundle(int32_t from, int32_t to) {
    if (mModuleCtrlr) mModuleCtrlr->moveBundle(groupID, from, to);
}

VXResult VXCoreStackPaneCtrlr::movePane(VXCoreStackBundle* bundle, int32_t index) {
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    auto it = std::find_if(mPanes.begin(), mPanes.end(),
                           [bundle](VXCoreStackPane* p) { return p->isBoundTo(bundle); });
    if (it == mPanes.end()) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackPane* pane = *it;
    // The index counts positions before the move: in front of the pane now
    // there, or the end.
    VXCoreStackPane* before = index >= 0 && size_t(index) < mPanes.size() ? mPanes[size_t(index)] : nullptr;
    // Erasing shifts the later panes, so the destination was remembered as a pane and is searched
    // again. With A, B, C, moving A to index 2 gives B, A, C; index 3 or a negative one gives B,
    // C, A.
    mPanes.erase(it);
    auto at = before ? std::find(mPanes.begin(), mPanes.end(), before) : mPanes.end();
    // A pane moved to its own index can't be found after the erase, so its old position is used
    // again: B at index 1 of A, B, C stays there.
    if (before == pane) at = mPanes.begin() + std::min<ptrdiff_t>(index, ptrdiff_t(mPanes.size()));
    mPanes.insert(at, pane);
    if (paneList)
        if (TessolPane* wrapper = wrapperOf(pane)) paneList->movePane(wrapper, index, true);
    return kVXNoErr;
}

void VXCoreStackPaneCtrlr::updateHeaderThumbnails() {
    for (VXCoreStackPane* pane : mPanes)
        pane->updateHeaderThumbnail();
}

#include "moc_vxcorestackpanectrlr.cpp"
