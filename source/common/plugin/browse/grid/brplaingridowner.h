#pragma once
// The owner of a grid that is not the browse module's main grid (the
// browse chooser, tools, benchmarks, tests): it offers the grid and its
// model and nothing else of the browse controller. Every other operation
// does nothing or answers as refused (1025, false, 0, null); a search
// matches every key the grid's own search found. Owners override what they
// do offer.

#include "ibrcontroller.h"
#include "vx/framework/VXExploreSearch.h"

class BRPlainGridOwner : public IBRController {
public:
    int32_t previewSvcClientID() override { return -1; }
    bool isShuttingDown() override { return false; }
    void setRefreshOnActivate() override {}
    bool editMetadata(const QList<VXExploreKey>&, const BItemMetadataParams&) override { return false; }
    void locationChanged() override {}
    void updateNavigationButtons() override {}
    void setSortParams(const VXExploreSortParams&) override {}
    // A new, empty search for the caller.
    VXExploreSearchNode* searchNode() override { return new VXExploreSearchNode(); }
    void setSearchNode(VXExploreSearchNode*) override {}
    VXExploreSearchNode* currentSearchNode() override { return nullptr; }
    void applySearchNode(VXExploreSearchNode*) override {}
    void cancelPreviewRequests(const QList<VXExploreKey>&) override {}
    VXResult rotate(const QList<VXExploreKey>&, int32_t) override { return kVXErrNotSupported; }
    bool hasPhotoSettings(const VXExploreKey&) override { return false; }
    bool hasPhotoSettingsFlag(const VXExploreKey&) override { return false; }
    int32_t checkFavoritePreviews(const QList<VXExploreKey>&) override { return 0; }
    VXResult dropUrls(const VXExploreKey&, const QList<QUrl>&, bool) override { return kVXErrNotSupported; }
    void openDetailView() override {}
    BRViewLocation* viewLocation() override { return nullptr; }
    VXResult editMetadataAndRefresh(const QList<VXExploreKey>&, const BItemMetadataParams&, bool) override {
        return kVXErrNotSupported;
    }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = true;
        return kVXNoErr;
    }
    void resort(int32_t) override {}
    void onDetailSelectionChanged() override {}
    IBRViewStrategy* currentViewStrategy() override { return nullptr; }
};
