#pragma once
// The leader of the main window's filmstrip while no module leads it with a
// catalog set of its own: it lends the strip the photos that are open as
// documents (their catalog keys, in document order), and picking a photo in
// the strip (a click, the arrow keys) makes that document the target. It
// keeps no photos of its own: sync() reads the window's documents again and
// refreshes the strip when they changed, so the strip is in step with the
// document list whenever a module asks for it.
//
// Reference counted; GUI thread only.

#include <functional>

#include "vx/widgets/browser/IFilmstripLeader.h"

class KMFHost;

class SXDocFilmstripLeader : public IFilmstripLeader {
public:
    // The host's documents are read at each sync (the host is borrowed).
    explicit SXDocFilmstripLeader(KMFHost* host);

    // How a pick makes another document the target (the window's own target
    // switch, by document index); without one, picks change nothing.
    void setTargetSwitcher(std::function<void(int index)> switcher) { mSwitcher = std::move(switcher); }
    // Reads the open documents: the strip is refreshed when their keys
    // changed. Returns the target document's key (empty when none).
    VXExploreKey sync();
    // The documents' keys as the strip shows them.
    QList<VXExploreKey> keys() const;

    // ---- IFilmstripLeader
    VXExploreKey currentKey() override { return {}; }
    VXExploreResultView* resultView() override { return mView; }
    // Documents have no thumbnails in the strip yet: a placeholder.
    QImage imageForItem(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
                        bool queueAlways, bool& valid, int32_t& serial) override;
    // The photo's file name.
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXExploreKey parent(const VXExploreKey&) override { return {}; }
    bool isContainer(const VXExploreKey&) override { return false; }
    bool isVideo(const VXExploreKey&) override { return false; }
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath& path) override;
    int32_t serialForKey(const VXExploreKey&) override { return 0; }
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override { mFilmstrip = filmstrip; }
    // Makes the key's document the target.
    void openKey(const VXExploreKey& key) override;
    void activateKey(const VXExploreKey& key) override { openKey(key); }
    TessolBrowserItemEditHandler* editHandler() override { return nullptr; }
    TessolBrowserMetadataDelegate* createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const QList<VXExploreKey>&, bool) override {}
    bool isActive() override { return true; }

protected:
    ~SXDocFilmstripLeader() override;

private:
    KMFHost* mHost = nullptr;
    VXExploreResultView* mView = nullptr;
    IFilmstripLeaderListener* mFilmstrip = nullptr;
    std::function<void(int)> mSwitcher;
};
