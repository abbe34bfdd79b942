#pragma once
// The "File Info" pane of the "Sortelle" window: the info panel with the
// file facts of the window's current photo (type, camera, lens, capture
// date, place, exposure, dimensions, profile, size), filled from the
// catalog. GUI thread.

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"

class TessolInfoNavigator;

// The class name is spelt so.
class BRFindSimiliarMetadataPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit BRFindSimiliarMetadataPane(QWidget* parent = nullptr);

    // The photo's facts (the panel is emptied first).
    void loadInfo(const VXExploreKey& key);
    void showKey(const VXExploreKey& key) { loadInfo(key); }
    // No photo: no file facts show (nothing to do when none show).
    void clearInfo();
    void clear() { clearInfo(); }
    TessolInfoNavigator* infoNavigator() const { return mInfoNavigatorWidget; }

private:
    TessolInfoNavigator* mInfoNavigatorWidget;
    bool mCleared = false; // the panel shows no photo's facts
};
