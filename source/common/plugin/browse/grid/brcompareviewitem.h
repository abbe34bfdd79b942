#pragma once
// One photo of the compare view: which photo, where it stands in the
// compare order, what it shows (thumbnail, proxy, fit or full-size
// document) and the stack-document controller that draws it.
//
// Reference counted; a new item holds one reference for its creator. The
// item has no lock of its own: the compare controller reads and writes its
// fields under its items lock, completion threads included.
//
// A copy (copy construction, assignment, clone) carries the photo, its
// place, its marks, its pending request, its controller and its metadata;
// everything it knows about loading (sizes, levels, lens data) starts over,
// so the view's copy never claims a load the original has not finished.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"

class VXCoreStackDocCtrlr;

class BRCompareViewItem : public CBaseCore {
public:
    // Receives each controller the item lets go of (with its reference),
    // instead of the item releasing it.
    using ControllerReleaser = std::function<void(VXCoreStackDocCtrlr*)>;
    // Shared, read-only metadata (holding the pointer is the reference).
    using Metadata = std::shared_ptr<const VXExploreMetadataProperties>;

    // What the item shows (previewLevel).
    enum PreviewLevel : int32_t {
        kPreviewDocument = 0,   // a loaded document or the placeholder
        kPreviewThumbnail = 1,  // a small thumbnail (at most 160 x 120)
        kPreviewRawProxy = 2,   // a raw photo's proxy
        kPreviewOtherProxy = 4, // another photo's proxy
    };
    // How far loading got (loadState).
    enum LoadState : int32_t {
        kLoadNothing = 0,   // nothing shown, or the placeholder
        kLoadThumbnail = 1, // a cached proxy shown
        kLoadFit = 2,       // a fit-size document loaded
        kLoadFull = 3,      // a full-size document loaded
    };

    BRCompareViewItem() = default;
    BRCompareViewItem(const BRCompareViewItem& other);
    BRCompareViewItem& operator=(const BRCompareViewItem& other);

    // A new item (one reference for the caller) copied from this one.
    VXResult clone(BRCompareViewItem** outItem) const;

    // Takes a reference on the new controller first, then lets go of the
    // old one (to the releaser when set).
    void setStackController(VXCoreStackDocCtrlr* controller);
    void setMetadata(Metadata metadata) { metadata_ = std::move(metadata); }
    void setLensData(const QByteArray& data) { lensData = data; }
    const Metadata& metadata() const { return metadata_; }
    VXCoreStackDocCtrlr* stackController() const { return stackController_; }

    bool needsDocSize() const { return docWidth == 0 || docHeight == 0; }
    // No controller and no pending request: the controller starts a load.
    bool isIdle() const { return !stackController_ && requestToken == 0; }

    VXExploreKey key;
    QString catalogGuid;
    int32_t position = -1;
    bool inSelection = false;
    bool current = false;
    int32_t requestToken = 0;
    int32_t jobId = 0;
    bool needsReload = false;
    int32_t docWidth = 0;
    int32_t docHeight = 0;
    int32_t previewLevel = kPreviewDocument;
    int32_t loadState = kLoadNothing;
    bool fullSize = false;
    bool fullSizeRequested = false;
    bool supported = true;
    ControllerReleaser controllerReleaser;
    QByteArray lensData; // empty: none
    bool settingsBurned = false;
    bool settingsChanged = false;
    int32_t loadedOrientation = 0;
    int32_t loadedWidth = 0;
    int32_t loadedHeight = 0;
    QString settingsUuid;

protected:
    ~BRCompareViewItem() override;

private:
    void letGo(VXCoreStackDocCtrlr* controller);
    void copyShared(const BRCompareViewItem& other);

    VXCoreStackDocCtrlr* stackController_ = nullptr; // one reference
    Metadata metadata_;
};
