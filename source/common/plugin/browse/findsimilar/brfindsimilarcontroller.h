#pragma once
// The "Sortelle" window's controller: what the window shows of a search's
// results, apart from its widgets. It installs results in the grid model,
// keeps the current group (the one the compare view, the counts line and
// the group buttons speak of) and has it follow the grid when groups are
// resolved, skipped or brought back, walks from group to group, switches
// between delete and reject mode, sets and turns over marks, and answers
// the texts and enabled states of the counts line and the buttons. As the
// browse controller of the window's grid it passes the label keys and the
// rotate keys on to browse (the hooks), where each is one undoable step.
// It listens to the preview service: a photo of the results whose preview
// was made again (turned, edited or read afresh in browse) is told to the
// window, which reads its thumbnails of it again.
//
// GUI thread, apart from the preview service's calls.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>

#include "brplaingridowner.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPreviewSvcEntry.h"

class BRFindSimilarGridController;
class BRFindSimilarGridModel;
class BRFindSimilarResults;
class VXPreviewSvc;

// What the window asks of browse, which opened it. Every member may be
// empty.
struct BRFindSimilarHooks {
    // Opens the preferences at a page (6: the auto-mark rules).
    std::function<int(int)> showPreferences;
    // Browse takes no drops while the window is open (true), again after.
    std::function<void(bool)> setDropsPaused;
    // The label keys' commands on photos (browse's own, undoable there).
    std::function<void(const QList<VXExploreKey>&, int32_t)> setRating;
    std::function<void(const QList<VXExploreKey>&, const QString&)> setColorLabel;
    std::function<void(const QList<VXExploreKey>&, int32_t)> setLikeState;
    // Turns photos a quarter (2 clockwise, 3 counter-clockwise) as one step
    // on browse's undo stack; its code.
    std::function<VXResult(const QList<VXExploreKey>&, int32_t)> rotate;
    // The shortcut identifiers of label keys (a key the user chose for the
    // menus' command applies in the window too); keys not listed keep their
    // default.
    QList<QPair<QKeySequence, int>> labelShortcutIds;
};

class BRFindSimilarController : public QObject, public BRPlainGridOwner, public IPreviewSvcListener {
    Q_OBJECT
public:
    // Delete mode (the photos to the trash) and reject mode (the catalog's
    // Disliked flag).
    enum ResolveMode : int32_t { kDeleteMode = 1, kRejectMode = 2 };
    // The buttons whose text follows the mode.
    enum ResolveButton : int32_t { kAllMarkedButton = 0, kAllButton = 1, kMarkedButton = 2 };

    // The model and grid are the window's and outlive the controller.
    BRFindSimilarController(BRFindSimilarGridModel* model, BRFindSimilarGridController* grid,
                            QObject* parent = nullptr);
    ~BRFindSimilarController() override;

    void setHooks(const BRFindSimilarHooks& hooks) { mHooks = hooks; }
    const BRFindSimilarHooks& hooks() const { return mHooks; }
    void setSizeSlider(TessolSmallBigSliderWidget* slider) { mSizeSlider = slider; }

    // ---- results
    // Installs a search's results (null empties the grid). The current
    // group of the replaced results is forgotten first; the grid's layout
    // then makes the first group current. The same results again change
    // nothing unless forced.
    void setResults(BRFindSimilarResults* results, bool force = true);

    // ---- the current group (-1 none)
    int32_t currentGroup() const { return mCurrentGroup; }
    // Makes a shown group current (others are refused: false).
    bool showGroup(int32_t group);
    // Sets the current group as it is (-1 or a group; the window's
    // choices).
    void setCurrentGroup(int32_t group);
    // After the grid was laid out again: a current group no longer shown
    // gives way to the next one (the previous one at the end); without one
    // the first shown group is current. True when it changed.
    bool followLayout();
    // The shown group after / before the current one (-1 none).
    int32_t nextGroup() const;
    int32_t previousGroup() const;
    // Steps to it; false when there is none.
    bool onNextGroup();
    bool onPreviousGroup();

    // ---- resolve mode
    void setResolveMode(int32_t mode);
    void setRejectMode(int32_t mode) { setResolveMode(mode); }
    int32_t resolveMode() const { return mResolveMode; }
    // A resolve button's text in a mode.
    static QString resolveButtonText(ResolveButton button, int32_t mode);

    // ---- marks: the photos take a mark (the check boxes), or Space's turn
    // (all marked when any is not, else all cleared).
    VXResult setMarked(const QList<VXExploreKey>& keys, bool marked);
    void toggleMarks(const QList<VXExploreKey>& keys);
    void toggleCurrentMarks(const QList<VXExploreKey>& keys) { toggleMarks(keys); }

    // ---- what the window shows
    // "%1 similar photos in %2 groups" (empty without results).
    QString countsText() const;
    // Why photos without a capture date are in no group when the search
    // compared capture times (empty when none was left out).
    QString notComparedText() const;
    // "Group %1 of %2 | %3 of %4 Marked" for the current group (empty
    // without one).
    QString caption() const;
    QString updateCaption() const { return caption(); }
    struct Buttons {
        bool previous = false, next = false;
        bool newSubfolder = false; // the marked photos share one folder
        bool resolveMarked = false;
        bool resolveAll = false, skipGroup = false;
        bool resolveAllMarked = false; // a shown group holds a marked photo
        bool compare = false;
    };
    Buttons buttons() const;
    Buttons updateActionButtons() const { return buttons(); }

    // ---- the browse controller of the window's grid (a plain grid owner's
    // answers, apart from these)
    TessolSmallBigSliderWidget* sizeSlider() override { return mSizeSlider; }
    int32_t previewSvcClientID() override { return 0; }
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    // Browse's turn of the photos (one step on its undo stack); 0 and
    // nothing without photos or without browse.
    VXResult rotate(const QList<VXExploreKey>& keys, int32_t direction) override;
    VXResult dropUrls(const VXExploreKey&, const QList<QUrl>&, bool) override { return 0; }
    // Every key of a search's results is a photo (the compare view counts
    // what it may compare by these).
    void gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) override {
        counts.photos = int32_t(keys.size());
    }
    VXResult editMetadataAndRefresh(const QList<VXExploreKey>&, const BItemMetadataParams&, bool) override {
        return 0;
    }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return 0;
    }
    // The label keys: browse's commands on the photos; false for none or
    // without browse. The colour label "None" (or empty) clears it.
    using IBRController::setColorLabel;
    using IBRController::setLikeState;
    using IBRController::setRating;
    bool setRating(const QList<VXExploreKey>& keys, int32_t rating) override;
    bool setRating(const VXExploreKey& key, int32_t rating) override { return setRating(QList{key}, rating); }
    bool setColorLabel(const QList<VXExploreKey>& keys, const QString& label) override;
    bool setColorLabel(const VXExploreKey& key, const QString& label) override {
        return setColorLabel(QList{key}, label);
    }
    bool setLikeState(const QList<VXExploreKey>& keys, int32_t state) override;
    bool setLikeState(const VXExploreKey& key, int32_t state) override {
        return setLikeState(QList{key}, state);
    }

    // ---- the preview service (the shared one from construction)
    // Listens to another service (null: none); the old one lets go.
    void setPreviewService(VXPreviewSvc* service);
    VXPreviewSvc* previewService() const { return mPreviewSvc; }
    // The listener's calls, on the service's threads: a made preview of a
    // photo reaches onPreviewReady on the GUI thread; failures and job ends
    // change nothing here (the compare view's jobs report to it directly).
    void previewReady(const VXExploreKey& key, int32_t serial) override;
    void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
    // A photo's new preview: told on (photoPreviewChanged) when the photo
    // is one of the results.
    void onPreviewReady(const VXExploreKey& key);

signals:
    void currentGroupChanged(int32_t group);
    void resolveModeChanged(int32_t mode);
    void photoPreviewChanged(const VXExploreKey& key);

private:
    BRFindSimilarGridModel* mModel;
    BRFindSimilarGridController* mGrid;
    BRFindSimilarHooks mHooks;
    TessolSmallBigSliderWidget* mSizeSlider = nullptr;
    int32_t mCurrentGroup = -1;
    int32_t mResolveMode = kRejectMode;
    VXPreviewSvc* mPreviewSvc = nullptr;
};
