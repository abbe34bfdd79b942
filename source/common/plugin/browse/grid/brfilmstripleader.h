#pragma once
// The leader of a filmstrip that follows the browse grid. It lends the
// strip the grid's current result set, forwards the strip's item questions
// to the browse model, opens the photo the user picks in the strip in the
// current module, and passes the grid's news (new images, changed items,
// metadata and keys) on to the strip's model. It also answers the badge
// questions of the strip's metadata delegate.
//
// The grid makes one leader when it is set up (through the factory that
// install() gives the grid) and releases it when it goes; every filmstrip
// that keeps the leader holds a reference of its own. GUI thread; a module
// switch may run the event loop, so a second open that arrives while one
// runs is dropped.

#include <QMutex>

#include <functional>

#include "brgridcontroller.h"
#include "ibrowsemetadatainfo.h"
#include "vx/widgets/browser/IFilmstripLeader.h"

class BRModelAdaptor;
class IBRController;
class VXExploreResultView;

class BRFilmstripLeader : public IFilmstripLeader, public IBrowseMetadataInfo, public IBRGridFilmstripLink {
public:
    // Empty result view, no filmstrip, active.
    BRFilmstripLeader(IBRController* owner, BRModelAdaptor* model, BRGridController* grid);

    // Makes every browse grid set up from now on lead its filmstrip through
    // a leader of this class.
    static void install();

    // How a picked photo is opened: a valid key switches the current module
    // to the photo, an empty key switches to the browse module. The module
    // manager by default; tests put their own.
    using Opener = std::function<VXResult(const VXExploreKey& key)>;
    static void setOpener(Opener opener);

    // --- IFilmstripLeader ----------------------------------------------------
    VXExploreKey currentKey() override;
    VXExploreResultView* resultView() override { return mResultView; }
    // The model's newest preview of the key fitted into the size (a null
    // image with valid false while there is none or the photo is corrupt).
    QImage imageForItem(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
                        bool queueAlways, bool& valid, int32_t& serial) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXExploreKey parent(const VXExploreKey& key) override;
    bool isContainer(const VXExploreKey& key) override;
    bool isVideo(const VXExploreKey& key) override;
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath& path) override;
    int32_t serialForKey(const VXExploreKey& key) override;
    // A filmstrip that lets go (or is replaced) takes its thumbnail requests
    // with it: the model forgets its render context, so that no request
    // still waiting is served for a strip that is gone.
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override;
    void openKey(const VXExploreKey& key) override;
    void activateKey(const VXExploreKey& key) override;
    TessolBrowserItemEditHandler* editHandler() override;
    // A browse metadata delegate whose badge questions come back here.
    TessolBrowserMetadataDelegate* createMetadataDelegate() override;
    void setPurgeable(const QList<VXExploreKey>& keys, bool pinned) override;
    bool isActive() override { return mActive; }

    // --- IBrowseMetadataInfo -------------------------------------------------
    bool hasPhotoSettings(const VXExploreKey& key) override;
    bool hasGroupedJpg(const VXExploreKey& key) override;
    bool photoSettingsFlag(const VXExploreKey& key) override;

    // --- What the grid tells the strip ---------------------------------------
    // Takes a reference to the new set, releases the old one and refreshes
    // the strip.
    void setResultView(VXExploreResultView* view) override;
    // A change refreshes the strip.
    void setActive(bool active) override;
    void refreshFilmstrip() override;
    void filmstripImageReady(const VXExploreKey& key) override;
    void filmstripItemChanged(const VXExploreKey& key) override;
    void filmstripMetadataChanged(const VXExploreKey& key) override;
    void filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) override;
    // The grid lets go: it no longer reaches the grid, and its reference
    // goes.
    void releaseLink() override;

    IFilmstripLeaderListener* filmstrip() const { return mFilmstrip; }
    BRGridController* gridController() const { return mGridController; }

protected:
    ~BRFilmstripLeader() override;

private:
    // Opens the key in the current module (the browse module for an empty
    // key) unless another open runs.
    void openInCurrentModule(const VXExploreKey& key);

    IBRController* mOwner = nullptr;
    IFilmstripLeaderListener* mFilmstrip = nullptr;
    VXExploreResultView* mResultView = nullptr;
    BRModelAdaptor* mModel = nullptr;
    BRGridController* mGridController = nullptr;
    bool mActive = true;
    QMutex mOpenGuard;
};
