/*
 * Connects the filmstrip widget to the modules that use it, to the browse module and to the undo
 * stacks. Selection, display and key calls go to the strip's controller, and do nothing or return
 * an empty value when there is none. Metadata edits gather their target keys, become one undo
 * command and go on the stack the caller supplies, whereas a reorder by drag goes on the browse
 * plug-in's stack. Thumbnail changes can reach both the strip's model and the browse grid's.
 * setModuleContext supplies the stack, module and progress provider that keyword drops, rotation
 * and version creation depend on, so it has to come before them.
 */
#include "sxfilmstrip.h"

#include <QGraphicsScene>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brkeywordcmd.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brsetitemgridorderundocmd.h"
#include "brundocmdeditmetadata.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "ibrcontroller.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/IVXNDProgressProvider.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"

namespace {

// Metadata edit types of the strip's edits.
constexpr int32_t kEditRating = 24;
constexpr int32_t kEditLabel = 25;
constexpr int32_t kEditUserFlag = 26;

// Null until the plug-in and its controller exist. The lookup is repeated at each use, so callers
// check for null each time instead of keeping the pointer.
IBRController* defaultBrowseController() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    BRController* controller = plugin ? plugin->controller() : nullptr;
    return controller;
}

// Keeps at least one item selected: a change that would leave none is
// refused.
std::function<bool(int32_t)> keepOneSelected(TessolFilmstripController* controller) {
    // The returned function may be called after the controller is gone. The guard is null by then,
    // and the change is refused.
    QPointer<TessolFilmstripController> guard(controller);
    // delta is the change in the number of selected items. With 3 selected, -2 leaves 1 and is
    // allowed, while -3 leaves 0 and is refused.
    return [guard](int32_t delta) { return guard && delta + guard->browserSelectionCount() > 0; };
}

// The colour-label options every cell offers: the six labels with their
// shortcuts, icons and colours.
TessolBrowserLabelOptions labelOptions() {
    QList<QPair<QString, QString>> titles;
    QList<QKeySequence> shortcuts;
    QList<QIcon> icons;
    QMap<QString, QColor> colours;
    BRUtils::menuItemsProvider(titles, shortcuts, icons, colours);
    TessolBrowserLabelOptions options;
    // The option lists are read by the same index, so a missing shortcut or icon is filled with an
    // empty one. Otherwise the entries of later labels would shift. Colours are looked up by name,
    // and an unknown name gives an invalid QColor.
    for (int32_t i = 0; i < titles.size(); ++i) {
        const QString& name = titles[i].first;
        options.names.append(name);
        options.shortcuts.append(i < shortcuts.size() ? shortcuts[i].toString() : QString());
        options.icons.append(i < icons.size() ? icons[i] : QIcon());
        options.colors.append(colours.value(name));
    }
    return options;
}

} // namespace

SXFilmstrip::SXFilmstrip(TessolFilmstrip* strip, KMFHost* host, QObject* parent)
    : QObject(parent), mStrip(strip), mHost(host), mBrowseSource(&defaultBrowseController) {
    // The strip must already have its controller here, because the label options and the signal
    // connections are set up nowhere else in this class.
    TessolFilmstripController* c = controller();
    if (!c) return;
    c->setLabelOptions(&labelOptions);
    connect(c, &TessolBrowserController::rightClickSignal, this,
            [this](const QPoint& position) { onRightClickSlot(position); });
    connect(c, &TessolBrowserController::browserItemOrderChange, this,
            [this](const QList<VXExploreKey>& keys, const VXExploreKey& target, bool before) {
                onBrowserItemOrderChange(keys, target, before);
            });
    // A keyword dragged from the keyword list onto a photo of the strip tags
    // it as a drop on the grid does.
    connect(
        c, &TessolBrowserController::keywordDropped, this,
        [this](const QString& keyword, const VXExploreKey& target) { onKeywordDropped(keyword, target); });
}

// tagWithKeyword returns a refused keyword or target without logging it, so the drop is logged
// here. A cancellation is not an error.
void SXFilmstrip::onKeywordDropped(const QString& keyword, const VXExploreKey& target) {
    const VXResult err = tagWithKeyword(mUndoStack, keyword, target);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

VXResult SXFilmstrip::tagWithKeyword(KMFUndoStack* undoStack, const QString& keyword,
                                     const VXExploreKey& target) {
    // Any program can offer the keyword type: the path is checked as the
    // add-keyword dialog checks its levels.
    const QString path = BRKeywordPaths::acceptableDraggedPaths({keyword}).value(0);
    // value(0) gives an empty string when no acceptable path came back, so a rejected keyword ends
    // here, before any key is touched.
    if (path.isEmpty() || !target.isValid()) return kVXErrBadArgument;
    // A photo of the strip's targets tags them all, any other photo itself.
    QList<VXExploreKey> keys = editTargetKeys();
    // With A and B as edit targets, a drop on A tags both. A drop on C tags C alone and leaves the
    // selection as it is.
    if (!keys.contains(target)) keys = {target};
    // The final false turns auto-advance off, so a drop does not move the strip to another photo.
    return editMetadataOfKeys(undoStack, keys, kVXMetadataEditKeywordsAdd, path, false);
}

// Gives back the reference that setModuleContext took on the progress provider.
SXFilmstrip::~SXFilmstrip() {
    if (mProgress) mProgress->Release();
    mProgress = nullptr;
}

// An empty source restores the plug-in lookup instead of leaving the strip without a browse
// controller.
void SXFilmstrip::setBrowseControllerSource(BrowseControllerSource source) {
    mBrowseSource = source ? std::move(source) : BrowseControllerSource(&defaultBrowseController);
}

IBRController* SXFilmstrip::browseController() const {
    return mBrowseSource ? mBrowseSource() : nullptr;
}

TessolFilmstripController* SXFilmstrip::controller() const {
    return mStrip ? mStrip->controller() : nullptr;
}

// ---------------------------------------------------------------------------
// KMFFilmstrip

bool SXFilmstrip::isAvailable() const {
    return hasItems();
}

QList<VXExploreKey> SXFilmstrip::sortedSelectionKeys() const {
    TessolFilmstripController* c = controller();
    return c ? c->sortedSelectionKeys() : QList<VXExploreKey>();
}

// Answers from the strip's selection and can fill in the selected keys as well. The overload
// without arguments asks the strip's leader instead, so the two can differ.
VXExploreKey SXFilmstrip::currentKey(QList<VXExploreKey>* keys) const {
    VXExploreKey current;
    selectionKeys(&current, keys);
    return current;
}

VXExploreKey SXFilmstrip::currentKey() {
    IFilmstripLeader* leader = mStrip ? mStrip->leader() : nullptr;
    return leader ? leader->currentKey() : VXExploreKey();
}

void SXFilmstrip::setLeader(IFilmstripLeader* leader) {
    if (mStrip) mStrip->setLeader(leader);
}

void SXFilmstrip::setCellStyle(TessolBrowserTheme* theme) {
    if (TessolFilmstripController* c = controller()) c->setCellStyle(theme);
}

void SXFilmstrip::setExpanded(bool expanded) {
    // The host stores the choice, shows or hides the strip and calls
    // notifyExpansion.
    if (mHost) mHost->setFilmstripVisible(expanded);
}

void SXFilmstrip::selectionKeys(VXExploreKey* current, QList<VXExploreKey>* keys) const {
    if (TessolFilmstripController* c = controller()) {
        c->selectionKeys(current, keys);
        return;
    }
    // Without a controller the base class answers, so the outputs are handled as for any strip
    // that does not override this.
    KMFFilmstrip::selectionKeys(current, keys);
}

VXExploreKey SXFilmstrip::mostSelectedKey() const {
    TessolFilmstripController* c = controller();
    return c ? c->mostSelectedKey() : VXExploreKey();
}

bool SXFilmstrip::isExpanded() const {
    return mHost && mHost->isFilmstripVisible();
}

void SXFilmstrip::selectAll() {
    if (TessolFilmstripController* c = controller()) c->selectAllBrowseItems();
}

void SXFilmstrip::clearSelection() {
    if (TessolFilmstripController* c = controller()) c->clearSelectedBrowseItems(false);
}

// Takes one photo out of a multiple selection: 3 selected become 2. With one or none selected
// nothing happens, so this call cannot empty the strip.
void SXFilmstrip::deselectMostSelected() {
    TessolFilmstripController* c = controller();
    if (!c || c->browserSelectionCount() <= 1) return;
    c->selectBrowseItem(c->mostSelectedKey(), false, 0);
}

bool SXFilmstrip::hasItems() const {
    TessolFilmstripController* c = controller();
    return c && c->itemCount() > 0;
}

void SXFilmstrip::selectKey(const VXExploreKey& key) {
    TessolFilmstripController* c = controller();
    if (!c) return;
    if (!key.isValid()) {
        c->clearSelectedBrowseItems(false);
        return;
    }
    // Checked before the selection is cleared, so a missing catalog leaves the strip's selection
    // as it was.
    if (!VXExploreService::sharedInstance()) {
        VX_LOG_EVENT(kVXErrNotFound);
        return;
    }
    // The key alone becomes the selection and the current photo.
    c->clearSelectedBrowseItems(false);
    c->selectBrowseItem(key, true, 1);
}

void SXFilmstrip::setSettingsForPhoto(const VXExploreKey& key, VXNDPresetWrapper* settings) {
    if (TessolFilmstripController* c = controller())
        if (TessolFilmstripModel* model = c->filmstripModel()) model->setSettingsForPhoto(key, settings);
}

void SXFilmstrip::setPhotoThumbnail(const VXExploreKey& key, VXNDPresetWrapper* settings) {
    if (TessolFilmstripController* c = controller())
        if (TessolFilmstripModel* model = c->filmstripModel()) model->setPhotoThumbnail(key, settings);
    // Null settings drop the override in the browse grid too. Real settings stay with the strip,
    // and the grid is left alone.
    if (!settings)
        if (IBRController* browse = browseController())
            if (BRModelAdaptor* model = browse->browserModel()) model->setPhotoThumbnail(key, nullptr);
}

// Unlike setPhotoThumbnail, this passes the parameters to the strip and the browse grid alike,
// whether they are null or not.
void SXFilmstrip::setPreviewParams(const VXExploreKey& key, TessolBrowserPreviewParams* params) {
    if (TessolFilmstripController* c = controller())
        if (TessolFilmstripModel* model = c->filmstripModel()) model->setPhotoThumbnail(key, params);
    if (IBRController* browse = browseController())
        if (BRModelAdaptor* model = browse->browserModel()) model->setPhotoThumbnail(key, params);
}

void SXFilmstrip::refreshThumbnail(const VXExploreKey& key) {
    if (TessolFilmstripController* c = controller())
        if (TessolFilmstripModel* model = c->filmstripModel()) {
            // The stored thumbnail goes first, and then the preview is requested again with the
            // controller's current render context. The browse grid has its override reset below
            // and is not asked to reprocess here.
            model->clearPhotoThumbnail(key);
            model->reprocessPreview(key, c->renderContext());
        }
    if (IBRController* browse = browseController())
        if (BRModelAdaptor* model = browse->browserModel()) model->setPhotoThumbnail(key, nullptr);
}

void SXFilmstrip::updateItemMetadata(const VXExploreKey& key) {
    TessolFilmstripController* c = controller();
    if (c && c->model()) c->updateItemMetaData(key);
}

// Works in three steps: choose the keys, resolve each to a place on disk, then hand the whole set
// to the file operation service. Nothing to delete counts as success. currentOnly ignores the rest
// of the selection.
VXResult SXFilmstrip::deletePhotos(KMFUndoStack* undoStack, bool currentOnly) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey current;
    QList<VXExploreKey> selected;
    selectionKeys(&current, &selected);
    QList<VXExploreKey> keys;
    if (currentOnly) {
        if (!current.isValid()) return kVXNoErr;
        keys.append(current);
    } else {
        // Empty and repeated keys are dropped, so no photo is handed to the file operation twice.
        for (const VXExploreKey& key : selected)
            if (key.isValid() && !keys.contains(key)) keys.append(key);
        if (keys.isEmpty()) return kVXNoErr;
    }
    if (!catalog) return VX_LOG_EVENT(kVXErrNullObject);
    // The photos' places on disk, as the file operations take them.
    QList<SXFileOpLocation> locations;
    // Every key is resolved before anything is deleted. If the third of five photos has no type or
    // path, the method returns that error and all five stay on disk.
    for (const VXExploreKey& key : keys) {
        int32_t type = 0;
        VXQtPath path;
        VXResult err = catalog->typeFromKey(key, &type);
        if (!err) err = catalog->pathForKey(key, &path);
        if (err) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return err;
        }
        SXFileOpLocation location = SXFileOpLocation::forPath(path);
        location.key = key;
        location.isFile = type != kVXExploreItemFolder;
        location.isVideo = type == kVXExploreItemVideo;
        location.isVersion = type == kVXExploreItemVersion;
        locations.append(location);
    }
    const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr);
    // The service confirms with the user, then recycles or deletes.
    const VXResult err = SXFileOpService::instance()->deleteGroups(groups);
    // An undo entry is pushed only after the deletion succeeded, so a cancelled or failed one
    // leaves no step that would undo nothing.
    if (err == kVXNoErr) {
        if (undoStack) undoStack->push(new BRFileOpUndoCmdProxy());
    } else if (err != kVXErrCancelled) {
        VX_LOG_EVENT(err);
    }
    return err;
}

// With multi-selection on, A and B selected and B current, the result is A, B. With it off, the
// result is B alone, even if the controller still reports A as selected. No controller or no valid
// key gives an empty list.
QList<VXExploreKey> SXFilmstrip::editTargetKeys() const {
    QList<VXExploreKey> keys;
    TessolFilmstripController* c = controller();
    if (!c) return keys;
    VXExploreKey current;
    QList<VXExploreKey> selected;
    c->selectionKeys(&current, &selected);
    if (c->multiSelection())
        for (const VXExploreKey& key : selected)
            if (key.isValid() && !keys.contains(key)) keys.append(key);
    // The current photo is edited too, but never as an empty key or twice.
    if (current.isValid() && !keys.contains(current)) keys.append(current);
    return keys;
}

VXResult SXFilmstrip::editMetadata(KMFUndoStack* undoStack, int32_t editType, const QVariant& value) {
    return editMetadataOfKeys(undoStack, editTargetKeys(), editType, value, true);
}

// Builds one command for all the keys, so a single undo reverts the whole edit. This method owns
// the command until the push, and each early return after its creation has to delete it.
VXResult SXFilmstrip::editMetadataOfKeys(KMFUndoStack* undoStack, const QList<VXExploreKey>& keys,
                                         int32_t editType, const QVariant& value, bool mayAdvance) {
    const BREditMetaDataMsg message(editType, value);
    IBRController* browse = browseController();
    if (!browse) return kVXNoErr;
    // No browse module or no keys means there is nothing to edit, which counts as success and is
    // not logged.
    if (keys.isEmpty()) return kVXNoErr;
    auto* command = new BRUndoCmdEditMetaData(browse, browse->gridController(), keys, message);
    // prepare runs before the push, so an edit that changes nothing leaves no empty step on the
    // undo stack.
    if (!command->prepare()) {
        // Nothing the command could change, or folders it may not write
        // (1003).
        const bool writable = command->ensureFolderAccess();
        delete command;
        return writable ? kVXNoErr : kVXErrNoWorker;
    }
    // Auto-advance only while the strip is shown and the user asked for it.
    bool rules = false;
    BRAutoAdvanceRulesEnabled scope(rules);
    if (mayAdvance && isExpanded() && BRAutoAdvanceRulesEnabled::isEnabled(rules)) {
        // The command keeps these callbacks on the undo stack and can outlive the controller,
        // hence the guard. The first callback steps forward and the second steps back to the photo
        // that was edited.
        QPointer<TessolFilmstripController> guard(controller());
        command->setCallbacks(
            [guard] {
                if (guard) guard->selectNextBrowseItem();
            },
            [guard] {
                if (guard) guard->selectPreviousBrowseItem();
            });
    }
    // The stack is checked last, so an edit that turns out to have nothing to change succeeds even
    // without one.
    if (!undoStack) {
        delete command;
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    undoStack->push(command);
    return kVXNoErr;
}

VXResult SXFilmstrip::setRating(KMFUndoStack* undoStack, int32_t stars) {
    return editMetadata(undoStack, kEditRating, stars);
}

VXResult SXFilmstrip::setLabel(KMFUndoStack* undoStack, int32_t labelIndex) {
    const QList<QPair<QString, QString>> labels = BRUtils::filterMenuItems();
    // The index is a position in the filtered label menu. With seven entries, 0 to 6 are accepted,
    // and -1 or 7 is refused before labels[labelIndex] could read outside the list.
    if (labelIndex < 0 || labelIndex >= labels.size()) return VX_LOG_EVENT(kVXErrBadArgument);
    // "None" clears the label.
    const QString label = labelIndex == 0 ? QString() : labels[labelIndex].first;
    return editMetadata(undoStack, kEditLabel, label);
}

VXResult SXFilmstrip::setLikeState(KMFUndoStack* undoStack, int32_t flag) {
    // 4 like, 2 dislike, 0 neither; nothing else is a like state.
    if (flag != 0 && flag != 2 && flag != 4) return VX_LOG_EVENT(kVXErrBadArgument);
    return editMetadata(undoStack, kEditUserFlag, flag);
}

// Has no result to return, so it logs the error instead. A bad flag is left out because
// setLikeState has already logged it.
void SXFilmstrip::setUserFlag(KMFUndoStack* undoStack, int32_t flag) {
    const VXResult err = setLikeState(undoStack, flag);
    if (err && err != kVXErrCancelled && err != kVXErrBadArgument) VX_LOG_EVENT(err);
}

void SXFilmstrip::setModuleContext(KMFPluginInterface* module, KMFUndoStack* undoStack,
                                   IVXNDProgressProvider* progress) {
    mModule = module;
    mUndoStack = undoStack;
    // The new provider gets its reference before the old one is released. If both are the same
    // object, releasing first could destroy it while it is still needed. Null clears the provider.
    if (progress) progress->AddRef();
    if (mProgress) mProgress->Release();
    mProgress = progress;
}

void SXFilmstrip::handleLeftArrowKeyDown() {
    if (TessolFilmstripController* c = controller()) c->handleLeftArrowKeyDown();
}

void SXFilmstrip::handleRightArrowKeyDown() {
    if (TessolFilmstripController* c = controller()) c->handleRightArrowKeyDown();
}

// Rotation belongs to the module set by setModuleContext. Without one, both rotate calls do
// nothing.
void SXFilmstrip::rotate90CW() {
    if (mModule) mModule->rotate90CW();
}

void SXFilmstrip::rotate90CCW() {
    if (mModule) mModule->rotate90CCW();
}

// setContext sets the policy on the same controller, so the order of the two calls matters.
void SXFilmstrip::setSelectionChangePolicy(std::function<bool(int32_t)> policy) {
    if (TessolFilmstripController* c = controller()) c->setSelectionChangePolicy(std::move(policy));
}

bool SXFilmstrip::connectItemsInitialized(QObject* receiver, const char* member) {
    TessolFilmstripController* c = controller();
    if (!c || !receiver || !member) return false;
    // The leading 2 is the code Qt's SIGNAL macro puts before a signature. member needs its own
    // code in the same way, as SLOT or SIGNAL produces it. Qt matches these strings at run time,
    // so a mistyped signature compiles and gives false here.
    return bool(QObject::connect(c, "2itemsInitialized(int)", receiver, member));
}

bool SXFilmstrip::disconnectItemsInitialized(QObject* receiver, const char* member) {
    TessolFilmstripController* c = controller();
    if (!c || !receiver || !member) return false;
    // The signal text has to stay identical to the one in connectItemsInitialized, or the
    // connection is not found and remains in place.
    return QObject::disconnect(c, "2itemsInitialized(int)", receiver, member);
}

void SXFilmstrip::createPhotoVersions(const QList<VXExploreKey>& keys,
                                      const QList<VXNDPresetWrapper*>& settings) {
    IBRController* browse = browseController();
    // An undo stack and a progress provider are required although neither is passed on below, so
    // setModuleContext must have supplied both.
    if (keys.isEmpty() || !browse || !mUndoStack || !mProgress) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    // The open edits of the photos, when the module hands one per photo.
    QList<QByteArray> archives;
    for (VXNDPresetWrapper* preset : settings)
        if (preset) archives.append(preset->data());
    // Archives are matched to photos by position. Null settings were skipped above, so 3 keys with
    // 2 archives could pair an edit with the wrong photo. In that case all archives are dropped
    // and the versions are made without them.
    if (archives.size() != keys.size()) archives.clear();
    browse->createVersions(keys, archives);
}

void SXFilmstrip::centerSelection() {
    if (TessolFilmstripController* c = controller()) c->horizontallyCenterSelection();
}

// A non-empty context also installs the rule that at least one photo stays selected. An empty
// context passes an empty policy, which lifts that rule.
void SXFilmstrip::setContext(const QString& context) {
    TessolFilmstripController* c = controller();
    if (!c) return;
    c->setContext(context);
    // A module with a context always shows one of its photos.
    c->setSelectionChangePolicy(context.isEmpty() ? std::function<bool(int32_t)>() : keepOneSelected(c));
}

void SXFilmstrip::setExpansionListener(std::function<void(bool)> listener) {
    mExpansionListener = std::move(listener);
}

void SXFilmstrip::setDisplayProfile(const QString& profilePath) {
    if (TessolFilmstripController* c = controller()) c->setDisplayProfile(profilePath);
}

// Passes the new state to the listener given to setExpansionListener, if there is one. An empty
// listener turns the notification off.
void SXFilmstrip::notifyExpansion(bool expanded) {
    if (mExpansionListener) mExpansionListener(expanded);
}

// ---------------------------------------------------------------------------
// Reordering by drag

void SXFilmstrip::onBrowserItemOrderChange(const QList<VXExploreKey>& keys, const VXExploreKey& target,
                                           bool before) {
    IBRController* browse = browseController();
    if (!browse) return;
    BRModelAdaptor* model = browse->browserModel();
    const VXExploreSortParams current = model ? model->sortParams() : VXExploreSortParams();
    // A drop makes sense only in the user's own order, so any other sort type is switched to it
    // further down, once the command is known to work.
    const bool switchToUserOrder = current.sortType() != VXExploreSortParams::kSortCustom;
    // Dropping photos onto one of themselves gives no usable insertion point, so it is ignored.
    if (keys.isEmpty() || keys.contains(target)) return;
    // Before the first photo: the very start.
    VXExploreKey dropTarget = target;
    TessolFilmstripController* c = controller();
    const QList<VXExploreKey> shown = c ? c->sortedKeys() : QList<VXExploreKey>();
    // An empty target stands for the very start. With A, B, C shown, a drop before A clears the
    // target, while a drop before B keeps B and relies on the before flag.
    if (before && !shown.isEmpty() && shown.first() == target) dropTarget = VXExploreKey();
    BRViewLocation* location = browse->viewLocation();
    const VXExploreKey locationKey = location ? location->key() : VXExploreKey();
    // The command works by keys, so the folders the strip does not show
    // cannot shift the insertion point.
    auto* command = new BRSetItemGridOrderUndoCmd(browse, browse->gridController(), locationKey, dropTarget,
                                                  !before, keys, switchToUserOrder, !current.ascending());
    // Nothing has been changed yet, so a failure here leaves the sort order and the settings as
    // they were.
    if (const VXResult err = command->prepare()) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        command->deleteLater();
        return;
    }
    // Looked up before the sort type is switched. Otherwise a missing plug-in would leave the grid
    // in user order without the move that called for it.
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) {
        VX_LOG_EVENT(kVXErrNullObject);
        command->deleteLater();
        return;
    }
    // The browse controller, the sort box and the stored setting change together, so the view, the
    // control and the next start agree. The copy keeps the other sort parameters, such as the
    // direction.
    if (switchToUserOrder) {
        VXExploreSortParams user = current;
        user.setSortType(VXExploreSortParams::kSortCustom);
        browse->setSortParams(user);
        if (TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr)
            combo->setSortType(VXExploreSortParams::kSortCustom);
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setBrowseSortType(VXExploreSortParams::kSortCustom);
    }
    // The reorder goes on the browse plug-in's stack, not on mUndoStack, so it is undone with the
    // browse module's own steps.
    plugin->pushUndoCommand(command);
}

#include "moc_sxfilmstrip.cpp"
