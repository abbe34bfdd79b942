#pragma once
// The controller of a filmstrip: a browser controller that lays its cells
// out in one row (scrolling sideways) and follows a leader
// (IFilmstripLeader). It registers itself as the leader's listener, shows
// the leader's set, hands clicks to the leader (openKey) and double clicks
// (activateKey), gives its cells the leader's edit handler, and keeps the
// selection within what a selection-change policy allows.
//
// GUI thread only.

#include <QString>

#include <functional>

#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/IFilmstripLeader.h"
#include "vx/widgets/browser/TessolBrowserController.h"

class TessolFilmstripModel;

class TessolFilmstripController : public TessolBrowserController, public IFilmstripLeaderListener {
    Q_OBJECT
public:
    // multiSelection: metadata edits take the whole selection (else the
    // current photo alone).
    TessolFilmstripController(TessolGraphicsView* view, TessolFilmstripModel* model,
                              bool multiSelection = false, QObject* parent = nullptr);
    ~TessolFilmstripController() override;

    // The leader (retained; null detaches). The strip shows its set.
    void setLeader(IFilmstripLeader* leader);
    IFilmstripLeader* leader() const { return mLeader; }
    TessolFilmstripModel* filmstripModel() const { return mFilmstripModel; }

    bool multiSelection() const { return mMultiSelection; }
    // The current key and the selected keys in grid order.
    void selectionKeys(VXExploreKey* current, QList<VXExploreKey>* keys) const;
    using TessolBrowserController::selectionKeys;

    // The colour-label options every cell offers.
    void setLabelOptions(std::function<TessolBrowserLabelOptions()> provider);
    // A context text (the module the strip works for); empty: none.
    void setContext(const QString& context) { mContext = context; }
    QString context() const { return mContext; }

    // The arrow keys step the current cell (and open it through the leader).
    void handleLeftArrowKeyDown();
    void handleRightArrowKeyDown();
    // Scrolls so that the current cell stands in the middle.
    void horizontallyCenterSelection();
    // How often the strip redraws after changes (ms); stops every timer.
    void setUpdateTimer(int32_t ms);
    void stopAllTimers();

    // IFilmstripLeaderListener.
    void filmstripRefresh() override;
    void filmstripImageReady(const VXExploreKey& key) override;
    void filmstripItemChanged(const VXExploreKey& key) override;
    void filmstripMetadataChanged(const VXExploreKey& key) override;
    void filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) override;

    void configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) override;
    void finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) override;
    void setBrowserItemMetaData(BrowserItem* item, bool force) override;
    void getMetadataActionSelection(const VXExploreKey& key, QList<VXExploreKey>& keys) const override;
    // Return and double clicks activate the key through the leader.
    void handleOpenAction() override;
    void keyPressed(QKeyEvent* event) override;

private:
    void openCurrent();

    TessolFilmstripModel* mFilmstripModel;
    IFilmstripLeader* mLeader = nullptr;
    TessolBrowserMetadataDelegate* mMetadataDelegate = nullptr;
    std::function<TessolBrowserLabelOptions()> mLabelProvider;
    QString mContext;
    QTimer mUpdateTimer;
    bool mOpening = false;
    bool mMultiSelection;
};
