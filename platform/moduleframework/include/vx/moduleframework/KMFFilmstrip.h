#pragma once
// The main window's filmstrip as modules see it: the one strip of photo
// thumbnails every module shares. A module gives it its leader (the object
// that supplies keys, thumbnails and labels), declares itself as the one the
// strip works for (setModuleContext), selects, scrolls and refreshes photos,
// and applies ratings, colour labels and like flags as undoable edits.
//
// Every operation but the first three has a neutral default, so a host or a
// test without a filmstrip widget can still answer the photos it has open:
// queries answer empty, actions do nothing, and operations that report a
// result answer 1025 (not supported).
//
// Names kept for the callers that use them (thin aliases, listed together):
//   setKey                     -> selectKey
//   refreshThumbnailAndPreview -> refreshThumbnail
//   isAvailable                -> hasItems (an implementation may be stricter)
//   currentKey(keys)           -> selectionKeys: the current photo and the
//                                 selected photos
//
// GUI thread only.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IFilmstripLeader;
class IVXNDProgressProvider;
class KMFPluginInterface;
class KMFUndoStack;
class QObject;
class TessolBrowserPreviewParams;
class TessolBrowserTheme;
class VXNDPresetWrapper;

class KMFFilmstrip {
public:
    virtual ~KMFFilmstrip() = default;

    // False while the filmstrip cannot act (no photos, being rebuilt).
    virtual bool isAvailable() const = 0;
    // The selected photos in the filmstrip's order.
    virtual QList<VXExploreKey> sortedSelectionKeys() const = 0;
    // The current photo (empty key when none) and, when keys is given, the
    // selected photos in the filmstrip's order.
    virtual VXExploreKey currentKey(QList<VXExploreKey>* keys) const = 0;

    // The leader's current key (the place its photos come from); empty
    // without a leader.
    virtual VXExploreKey currentKey() { return {}; }
    // The object the strip follows (null detaches).
    virtual void setLeader(IFilmstripLeader* leader) { (void)leader; }
    // The look of the filmstrip's cells (the theme is copied by a filmstrip
    // that keeps it); a filmstrip without cells ignores it.
    virtual void setCellStyle(TessolBrowserTheme* theme) { (void)theme; }
    // Asks the host to show or hide the strip.
    virtual void setExpanded(bool expanded) { (void)expanded; }
    // The current photo and the selected photos.
    virtual void selectionKeys(VXExploreKey* current, QList<VXExploreKey>* keys) const {
        if (current) *current = VXExploreKey();
        if (keys) keys->clear();
    }
    virtual VXExploreKey mostSelectedKey() const { return {}; }
    // Whether the host shows the strip.
    virtual bool isExpanded() const { return false; }
    virtual void selectAll() {}
    virtual void clearSelection() {}
    // Drops the current photo from a selection of more than one.
    virtual void deselectMostSelected() {}
    virtual bool hasItems() const { return true; }
    // Makes the key the selected, current photo; an empty key clears the
    // selection.
    virtual void selectKey(const VXExploreKey& key) { (void)key; }
    // Settings shown in place of a photo's own (an edit in progress).
    virtual void setSettingsForPhoto(const VXExploreKey& key, VXNDPresetWrapper* settings) {
        (void)key, (void)settings;
    }
    // The thumbnail drawn with the settings; null settings: the photo's own.
    virtual void setPhotoThumbnail(const VXExploreKey& key, VXNDPresetWrapper* settings) {
        (void)key, (void)settings;
    }
    // A rendered image shown as the photo's thumbnail; null: the photo's own.
    virtual void setPreviewParams(const VXExploreKey& key, TessolBrowserPreviewParams* params) {
        (void)key, (void)params;
    }
    // The photo's thumbnail is read again.
    virtual void refreshThumbnail(const VXExploreKey& key) { (void)key; }
    // The photo's badges (rating, label, like) are read again.
    virtual void updateItemMetadata(const VXExploreKey& key) { (void)key; }
    // Deletes the current photo (currentOnly) or the selection through the
    // file operations; the module's undo stack gets a step for it.
    virtual VXResult deletePhotos(KMFUndoStack* undoStack, bool currentOnly) {
        (void)undoStack, (void)currentOnly;
        return kVXErrNotSupported;
    }
    // Undoable edits of the photos the strip targets: stars 0 (clear) to 5;
    // label index 0 "None" (clear), 1 "Red", 2 "Yellow", 3 "Green", 4
    // "Blue", 5 "Purple"; flag 4 like, 2 dislike, 0 none.
    virtual VXResult setRating(KMFUndoStack* undoStack, int32_t stars) {
        (void)undoStack, (void)stars;
        return kVXErrNotSupported;
    }
    virtual VXResult setLabel(KMFUndoStack* undoStack, int32_t labelIndex) {
        (void)undoStack, (void)labelIndex;
        return kVXErrNotSupported;
    }
    virtual VXResult setLikeState(KMFUndoStack* undoStack, int32_t flag) {
        (void)undoStack, (void)flag;
        return kVXErrNotSupported;
    }
    // The module the strip now works for, its undo stack and its progress
    // provider (none is owned; the provider is retained while set).
    virtual void setModuleContext(KMFPluginInterface* module, KMFUndoStack* undoStack,
                                  IVXNDProgressProvider* progress) {
        (void)module, (void)undoStack, (void)progress;
    }
    // The arrow keys step the selection.
    virtual void handleLeftArrowKeyDown() {}
    virtual void handleRightArrowKeyDown() {}
    // Rotation through the module set with setModuleContext.
    virtual void rotate90CW() {}
    virtual void rotate90CCW() {}
    // Decides on each change of the selection's size (delta = new count -
    // old count); an empty policy allows every change.
    virtual void setSelectionChangePolicy(std::function<bool(int32_t)> policy) { (void)policy; }
    // The strip's itemsInitialized(int) signal, connected by signature.
    virtual bool connectItemsInitialized(QObject* receiver, const char* member) {
        (void)receiver, (void)member;
        return false;
    }
    virtual bool disconnectItemsInitialized(QObject* receiver, const char* member) {
        (void)receiver, (void)member;
        return false;
    }
    // New versions of the photos with the settings given for each.
    virtual void createPhotoVersions(const QList<VXExploreKey>& keys,
                                     const QList<VXNDPresetWrapper*>& settings) {
        (void)keys, (void)settings;
    }
    // Scrolls the current photo to the middle.
    virtual void centerSelection() {}
    // setLikeState for callers that need no answer (a failure is logged).
    virtual void setUserFlag(KMFUndoStack* undoStack, int32_t flag) { (void)undoStack, (void)flag; }
    // A context text (the module's); a non-empty one keeps at least one
    // photo selected.
    virtual void setContext(const QString& context) { (void)context; }
    // Told whenever the host shows or hides the strip.
    virtual void setExpansionListener(std::function<void(bool)> listener) { (void)listener; }
    // The display's colour profile the thumbnails are drawn for.
    virtual void setDisplayProfile(const QString& profilePath) { (void)profilePath; }

    // Aliases kept for their callers.
    void setKey(const VXExploreKey& key) { selectKey(key); }
    void refreshThumbnailAndPreview(const VXExploreKey& key) { refreshThumbnail(key); }
};
