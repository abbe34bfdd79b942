#pragma once
// The interface of a browse controller: what the grid, the views, the panes
// and the browse commands ask of the controller they belong to. The browse
// module's own controller (BRController) implements it, and so do the
// controllers that run a grid outside the browse module (the browse
// chooser, the import-volume stand-in, find-similar).
//
// The 46 operations keep their slot order. Some subsystems were written
// calling an operation by another name; those names are thin non-virtual
// aliases kept together at the end, each beside the name it stands for:
//   gridSettingFlag        -> isGroupingEnabled        (the browse chooser)
//   isMenuItemChecked      -> isSortedByEditType       (the browse chooser)
//   isMenuItemEnabled      -> isFilteredByEditType     (the browse chooser)
//   sortDependsOnEdit      -> isSortedByEditType       (metadata commands)
//   filterDependsOnEdit    -> isFilteredByEditType     (metadata commands)
//   markPluginDirty        -> setRefreshOnActivate     (the browse chooser)
//   photoStackSettingsFlag -> hasPhotoSettingsFlag     (the browse chooser)
//   modelAdaptor           -> browserModel             (second window, views)
//
// Slot 25 carries two meanings. The browse module's grid and its commands
// call it to check favourite previews (checkFavoritePreviews); the browse
// chooser's grid calls it to re-rank its waiting preview jobs
// (reprioritizePreviewJobs). The slot is checkFavoritePreviews; the
// re-ranking is an operation of its own after the slots, whose default
// answers 0 as the chooser does. Callers use the name of the meaning they
// want.
//
// Defaults: an operation that a controller need not provide answers null,
// false, 0 or nothing; never a success for work it did not do (operations
// with a result code answer 1025 by default).
//
// GUI thread only, except browserModel (also read by the folder-preview
// discovery thread).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

struct BItemMetadataParams;
class BRDetailViewIterator;
class BRGridController;
class BRModelAdaptor;
class BRViewLocation;
class IBRViewStrategy;
class KMFHost;
class TessolSmallBigSliderWidget;
class VXExploreSearchNode;
class VXExploreSortParams;

// Counts of a key list by kind, as the grid controller counts them.
struct BRKeyTypeCounts {
    int32_t folders = 0;
    int32_t photos = 0;
    int32_t videos = 0;
    int32_t albums = 0;
    int32_t others = 0;
};

class IBRController {
public:
    virtual ~IBRController() = default;

    // 1
    virtual TessolSmallBigSliderWidget* sizeSlider() { return nullptr; }
    // 2: the controller's client id at the preview service.
    virtual int32_t previewSvcClientID() = 0;
    // 3: whether RAW and JPEG pairs are grouped.
    virtual bool isGroupingEnabled() { return false; }
    // 4
    virtual KMFHost* host() { return nullptr; }
    // 5
    virtual BRGridController* gridController() = 0;
    // 6, 7: whether the grid is sorted / filtered by the field that a
    // metadata edit type changes.
    virtual bool isSortedByEditType(int32_t editType) {
        (void)editType;
        return false;
    }
    virtual bool isFilteredByEditType(int32_t editType) {
        (void)editType;
        return false;
    }
    // 8
    virtual void onCurrentKeyChanged() {}
    // 9
    virtual bool isShuttingDown() = 0;
    // 10: refresh the grid at the next activation.
    virtual void setRefreshOnActivate() = 0;
    // 11: an undoable rating, label or like edit of the keys; false for an
    // empty list.
    virtual bool editMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit) = 0;
    // 12, 13
    virtual void locationChanged() = 0;
    virtual void updateNavigationButtons() = 0;
    // 14
    virtual void pausePreviews(bool pause) { (void)pause; }
    // 15 to 19: sorting and searching.
    virtual void setSortParams(const VXExploreSortParams& params) = 0;
    // A new node for the caller, or null.
    virtual VXExploreSearchNode* searchNode() = 0;
    virtual void setSearchNode(VXExploreSearchNode* node) = 0;
    virtual VXExploreSearchNode* currentSearchNode() = 0;
    virtual void applySearchNode(VXExploreSearchNode* node) = 0;
    // 20
    virtual BRModelAdaptor* browserModel() = 0;
    // 21
    virtual void cancelPreviewRequests(const QList<VXExploreKey>& keys) = 0;
    // 22: direction 2 clockwise, 3 counter-clockwise.
    virtual VXResult rotate(const QList<VXExploreKey>& keys, int32_t direction) = 0;
    // 23, 24
    virtual bool hasPhotoSettings(const VXExploreKey& key) = 0;
    virtual bool hasPhotoSettingsFlag(const VXExploreKey& key) = 0;
    // 25: the favourite-preview check of the keys (see the note above).
    virtual int32_t checkFavoritePreviews(const QList<VXExploreKey>& keys) = 0;
    // 26
    virtual VXResult dropUrls(const VXExploreKey& targetKey, const QList<QUrl>& urls, bool undoable) = 0;
    // 27, 28: the view location is the controller's; callers add a
    // reference to keep it.
    virtual void openDetailView() = 0;
    virtual BRViewLocation* viewLocation() = 0;
    // 29
    virtual VXResult editMetadataAndRefresh(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                            bool refresh) = 0;
    // 30
    virtual VXResult searchForKey(const VXExploreKey& key, bool& matches) = 0;
    // 31, 32, 33
    virtual void resort(int32_t sortType) = 0;
    virtual void onDetailSelectionChanged() = 0;
    virtual IBRViewStrategy* currentViewStrategy() = 0;
    // 34 to 37: view history.
    virtual void enterDetailFromCompare(int32_t index) { (void)index; }
    virtual bool returnToRememberedView() { return false; }
    virtual void forgetRememberedView() {}
    virtual void goBack() {}
    // 38 to 43: rating, colour label, like state; true when an edit was made.
    virtual bool setRating(const VXExploreKey& key, int32_t rating) {
        (void)key, (void)rating;
        return false;
    }
    virtual bool setRating(const QList<VXExploreKey>& keys, int32_t rating) {
        (void)keys, (void)rating;
        return false;
    }
    virtual bool setColorLabel(const VXExploreKey& key, const QString& label) {
        (void)key, (void)label;
        return false;
    }
    virtual bool setColorLabel(const QList<VXExploreKey>& keys, const QString& label) {
        (void)keys, (void)label;
        return false;
    }
    virtual bool setLikeState(const VXExploreKey& key, int32_t state) {
        (void)key, (void)state;
        return false;
    }
    virtual bool setLikeState(const QList<VXExploreKey>& keys, int32_t state) {
        (void)keys, (void)state;
        return false;
    }
    // 44
    virtual BRDetailViewIterator* detailViewIterator() { return nullptr; }
    // 45: the counts are left as they are by default.
    virtual void gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) {
        (void)keys, (void)counts;
    }
    // 46
    virtual void updateForSelection() {}

    // Photo versions of the keys as one undoable step (settings: one
    // archive per key for the versions, else each gets its photo's); 1025 by
    // default.
    virtual VXResult createVersions(const QList<VXExploreKey>& keys, const QList<QByteArray>& settings) {
        (void)keys, (void)settings;
        return kVXErrNotSupported;
    }

    // After the slots: the chooser's meaning of slot 25.
    virtual int32_t reprioritizePreviewJobs(const QList<VXExploreKey>& keys) {
        (void)keys;
        return 0;
    }

    // ---- Other names of the same operations (see the note above) ----
    bool gridSettingFlag() { return isGroupingEnabled(); }
    bool isMenuItemChecked(int32_t id) { return isSortedByEditType(id); }
    bool isMenuItemEnabled(int32_t id) { return isFilteredByEditType(id); }
    bool sortDependsOnEdit(int32_t editType) { return isSortedByEditType(editType); }
    bool filterDependsOnEdit(int32_t editType) { return isFilteredByEditType(editType); }
    void markPluginDirty() { setRefreshOnActivate(); }
    bool photoStackSettingsFlag(const VXExploreKey& key) { return hasPhotoSettingsFlag(key); }
    BRModelAdaptor* modelAdaptor() { return browserModel(); }
};
