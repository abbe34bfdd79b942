#pragma once
// The filmstrip the main window answers modules with until the filmstrip
// widget is built: it knows only the photos that are open as documents.
// Their catalog keys are the selection, in document order, and the target
// document's key is the current one; arrow keys step the target through
// the open documents. It holds no photos of its own, so it is always in
// step with the document list.
//
// GUI thread only.

#include <functional>

#include "vx/moduleframework/KMFFilmstrip.h"

class KMFHost;

class SXDocFilmstrip : public KMFFilmstrip {
public:
    // The host's documents are read at each call (the host is borrowed).
    explicit SXDocFilmstrip(KMFHost* host) : mHost(host) {}

    bool isAvailable() const override;
    QList<VXExploreKey> sortedSelectionKeys() const override;
    VXExploreKey currentKey(QList<VXExploreKey>* keys) const override;
    void setKey(const VXExploreKey& key) override;
    void refreshThumbnailAndPreview(const VXExploreKey& key) override;
    void handleRightArrowKeyDown() override { step(1); }
    void handleLeftArrowKeyDown() override { step(-1); }

    // How a step makes another document the target (the window's own
    // target switch); without one, arrows do nothing.
    void setTargetSwitcher(std::function<void(int index)> switcher) { mSwitcher = std::move(switcher); }
    // The last key set and the photos refreshed (what the stand-in was
    // asked; tests and the log read them).
    const VXExploreKey& lastSetKey() const { return mSetKey; }
    int refreshCount() const { return mRefreshes; }

private:
    void step(int delta);

    KMFHost* mHost = nullptr;
    std::function<void(int)> mSwitcher;
    VXExploreKey mSetKey;
    int mRefreshes = 0;
};
