#pragma once
// The filmstrips of the merge dialogs (HDR, focus stacking, panorama): one
// row of the photos being merged under the preview. One design, shared:
//
//   BRMergeFilmstrip            owns the widget library's filmstrip model and
//                               controller over a graphics view of the
//                               dialog's form;
//   BRMergeFilmstripController  keeps exactly one photo selected, shows no
//                               context menu, and fills every cell's metadata
//                               (check box: the photo takes part) from the
//                               dialog's item functions;
//   BRMergeFilmstripLeader      answers the strip's questions about the
//                               merge's photos: keys, names, paths, captions,
//                               thumbnails. Thumbnails come first from the
//                               dialog (the merge already holds preview
//                               pixels of every photo), else from the
//                               catalog's cached thumbnail;
//   BRMergeItemEditHandler      turns a cell's check box into the dialog's
//                               include and exclude.
//
// A member (HDR's, focus stacking's) supplies BRMergeItemFunctions; nothing
// else differs. GUI thread only: thumbnails are the dialog's own pixels, so
// no preview job calls back from another thread.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/IFilmstripLeader.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"
#include "vx/widgets/browser/TessolFilmstripController.h"

class TessolFilmstrip;
class TessolFilmstripModel;
class TessolGraphicsView;
class VXExploreResultView;

// What a dialog tells its filmstrip about each photo. Every function may be
// empty: the strip then shows nothing of that kind (no caption, a check
// box that is always on, no change on a click of it).
struct BRMergeItemFunctions {
    // The cell's caption (HDR: the exposure offset from the reference).
    std::function<QString(const VXExploreKey&)> caption;
    // Whether the photo takes part in the merge, and the user's change.
    std::function<bool(const VXExploreKey&)> isIncluded;
    std::function<void(const QList<VXExploreKey>&, bool)> setIncluded;
    // Whether the photo is the merge's reference (the caption is marked).
    std::function<bool(const VXExploreKey&)> isReference;
    // A thumbnail the dialog already holds (a null image: none).
    std::function<QImage(const VXExploreKey&)> thumbnail;
    // Whether the photo is used now (focus stacking: included and within
    // the Depth of Field range); a photo left out shows dimmed. Empty: all
    // are used.
    std::function<bool(const VXExploreKey&)> isActive;
    // The user picked the photo (the one selected cell).
    std::function<void(const VXExploreKey&)> picked;
    // The photo's stars, like state and colour label for its cell (false:
    // none known). Empty: the cells show no stars, like or label (a merge
    // edits its photos' merge, not the photos).
    std::function<bool(const VXExploreKey&, BItemMetadataParams*)> metadata;
    // A cell's stars, like or label set by the user (the fields the edit
    // holds; -1 and a null label unchanged).
    std::function<void(const QList<VXExploreKey>&, const BItemMetadataParams&)> applyMetadata;
};

class BRMergeItemEditHandler : public TessolBrowserItemEditHandler {
public:
    explicit BRMergeItemEditHandler(const BRMergeItemFunctions* functions) : mFunctions(functions) {}
    // A cell's check box: include or exclude those photos; 0, or 1007
    // when the dialog refused it for one of them (the boxes stay).
    VXResult setItemsChecked(const QList<VXExploreKey>& keys, bool checked) override;
    // A cell's stars, like or label: the dialog's applyMetadata when it
    // has one (else nothing); 0.
    VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit, bool) override;
    // Rotating does nothing here; 0.
    VXResult rotateItems(const QList<VXExploreKey>&, bool) override { return 0; }

protected:
    ~BRMergeItemEditHandler() override = default;

private:
    const BRMergeItemFunctions* mFunctions; // the dialog's, not owned
};

class BRMergeFilmstripLeader : public IFilmstripLeader {
public:
    explicit BRMergeFilmstripLeader(const BRMergeItemFunctions* functions);

    // The photos shown, in the merge's order (one reference taken; the old
    // one released after). Tells the strip.
    void setResultView(VXExploreResultView* view);
    void setKeys(const QList<VXExploreKey>& keys);
    QList<VXExploreKey> keys() const;
    // Asks the strip to read every cell's caption and metadata again.
    void refreshItems();
    // Drops the thumbnails it keeps.
    void cancelAndClear();

    // ---- IFilmstripLeader
    VXExploreKey currentKey() override { return {}; }
    VXExploreResultView* resultView() override { return mView; }
    QImage imageForItem(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
                        bool queueAlways, bool& valid, int32_t& serial) override;
    // The caption (marked for the reference) before the photo's name.
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXExploreKey parent(const VXExploreKey&) override { return {}; }
    bool isContainer(const VXExploreKey&) override { return false; }
    bool isVideo(const VXExploreKey&) override { return false; }
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath&) override { return {}; }
    int32_t serialForKey(const VXExploreKey&) override { return 0; }
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override { mListener = filmstrip; }
    void openKey(const VXExploreKey& key) override;
    void activateKey(const VXExploreKey&) override {}
    TessolBrowserItemEditHandler* editHandler() override { return mEditHandler; }
    TessolBrowserMetadataDelegate* createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const QList<VXExploreKey>&, bool) override {}
    bool isActive() override { return false; }

protected:
    ~BRMergeFilmstripLeader() override;

private:
    const BRMergeItemFunctions* mFunctions;
    VXExploreResultView* mView = nullptr;
    BRMergeItemEditHandler* mEditHandler = nullptr;
    IFilmstripLeaderListener* mListener = nullptr;
    QHash<VXExploreKey, QImage> mThumbnails; // scaled once
};

class BRMergeFilmstripController : public TessolFilmstripController {
    Q_OBJECT
public:
    BRMergeFilmstripController(const BRMergeItemFunctions* functions, TessolGraphicsView* view,
                               TessolFilmstripModel* model, QObject* parent);
    // Caption through the leader's labels; the check box from isIncluded;
    // the stars, like and label controls with the photo's own where the
    // dialog gives them.
    void setBrowserItemMetaData(BrowserItem* item, bool force) override;
    // A cell has no context menu.
    void rightClickSlot(const QPoint&) override {}
    void shiftRightClickSlot(const QPoint&) override {}
    // Makes the key the one selected photo (the one-photo rule set aside
    // for the swap).
    void selectKey(const VXExploreKey& key);

private:
    const BRMergeItemFunctions* mFunctions;
    bool mSwapping = false;
};

class BRMergeFilmstrip : public QObject {
    Q_OBJECT
public:
    // The strip's view is made in `parentWidget` (the dialog lays out widget()).
    BRMergeFilmstrip(QWidget* parentWidget, QObject* parent);
    ~BRMergeFilmstrip() override;
    // Creates the controller over the item functions (kept by pointer: they
    // must outlive the strip). 0, or the widget library's failure.
    VXResult initController(const BRMergeItemFunctions* functions);
    // Null stops the controller's timers first.
    void setLeader(IFilmstripLeader* leader);
    void selectKey(const VXExploreKey& key);
    BRMergeFilmstripController* controller() const;
    QWidget* widget() const;

private:
    // A child of the parent widget: it may go with that widget before this
    // object does.
    QPointer<TessolFilmstrip> mStrip;
};

// The HDR member: the same strip, its captions the brackets' exposure
// offsets from the reference.
using BRHDRFilmstrip = BRMergeFilmstrip;
using BRHDRFilmstripController = BRMergeFilmstripController;
using BRHDRFilmstripLeader = BRMergeFilmstripLeader;
using BRHDRItemEditHandler = BRMergeItemEditHandler;

// The focus-stacking member: the same strip, its captions the photos' focus
// distances ("1.25 m"; a dash when the photo gives none), its check boxes
// the photos taking part (the last included photo stays).
using BRFocusStackFilmstrip = BRMergeFilmstrip;
using BRFocusStackFilmstripController = BRMergeFilmstripController;
using BRFocusStackFilmstripLeader = BRMergeFilmstripLeader;
using BRFocusStackItemEditHandler = BRMergeItemEditHandler;
using BRFocusStackItemCallbacks = BRMergeItemFunctions;
