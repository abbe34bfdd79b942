/*
 * Builds the set of view strategies for a controller from a table of makers and holds the helpers
 * the strategies share. The local makers run first, then those registered through
 * addStrategyMaker, so registration has to happen before createStrategies in order to count. Each
 * strategy holds its own reference to the catalog service and a plain pointer to its controller.
 * The helpers check for a missing service or controller where they need one.
 */
#include "brviewstrategy.h"

#include <vector>

#include "brlocalviewstrategies.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

// One row pairs a strategy type with the function that makes it.
struct MakerRow {
    BRViewStrategyType type;
    BRViewStrategy::Maker maker;
};

// The order in which the controller's set is made: the local strategies,
// then whatever was added.
std::vector<MakerRow>& extraMakers() {
    // Created on first use, so a maker can be registered at any time, even during the start-up of
    // static objects.
    static std::vector<MakerRow> rows;
    return rows;
}

// The maker returns a bare new object, and createStrategies takes ownership of it.
template <typename T> BRViewStrategy::Maker makerOf() {
    return [](IBRViewStrategyController* controller) -> BRViewStrategy* { return new T(controller); };
}

} // namespace

// The reference taken on the catalog here is the one the destructor gives back.
BRViewStrategy::BRViewStrategy(IBRViewStrategyController* controller)
    : mExploreService(VXExploreService::sharedInstanceAddRef()), mController(controller) {}

BRViewStrategy::~BRViewStrategy() {
    if (mExploreService) mExploreService->Release();
}

// Replacing keeps the row's place: with makers for X and Y registered, a second one for X still
// runs before Y. Only earlier registered rows are searched, not the local ones.
void BRViewStrategy::addStrategyMaker(BRViewStrategyType type, Maker maker) {
    std::vector<MakerRow>& rows = extraMakers();
    for (MakerRow& row : rows)
        if (row.type == type) {
            row.maker = std::move(maker);
            return;
        }
    rows.push_back({type, std::move(maker)});
}

BRViewStrategyMap BRViewStrategy::createStrategies(IBRViewStrategyController* controller) {
    const std::vector<MakerRow> local = {
        {kBRViewStrategyAlbum, makerOf<BRAlbumViewStrategy>()},
        {kBRViewStrategySmartAlbum, makerOf<BRSmartAlbumViewStrategy>()},
        {kBRViewStrategySearch, makerOf<BRSearchViewStrategy>()},
        {kBRViewStrategyFolder, makerOf<BRFolderViewStrategy>()},
        {kBRViewStrategyTopCatalogs, makerOf<BRTopCatalogsViewStrategy>()},
        {kBRViewStrategyTopAlbums, makerOf<BRTopAlbumsViewStrategy>()},
        {kBRViewStrategyTopDrives, makerOf<BRTopDrivesViewStrategy>()},
        {kBRViewStrategyCloudSource, makerOf<BRCloudSourceViewStrategy>()},
    };
    BRViewStrategyMap map;
    // A later row of the same type takes the place of an earlier strategy, so a registered maker
    // can override a local one. An empty maker or a null result enters nothing and leaves an
    // existing entry alone.
    auto enter = [&](const MakerRow& row) {
        if (!row.maker) return;
        std::unique_ptr<BRViewStrategy> strategy(row.maker(controller));
        if (strategy) map[row.type] = std::move(strategy);
    };
    for (const MakerRow& row : local)
        enter(row);
    for (const MakerRow& row : extraMakers())
        enter(row);
    // The map is sorted by type, so walking it does not follow the order in which the strategies
    // were made.
    return map;
}

// A catalog-wide filter with criteria wins over the location. Otherwise the location's type
// decides: in an album, a catalog filter without criteria gives the album strategy, and one with
// criteria gives the search strategy.
bool BRViewStrategy::strategyTypeForSearch(VXExploreSearchNode* node, int32_t filterMode,
                                           BRViewStrategyType* type) {
    BRViewStrategyType result = kBRViewStrategyNone;
    BRViewLocation* location = mController ? mController->viewLocation() : nullptr;
    if (filterMode == kBRFilterCatalog && node && !node->isUserCriteriaEmpty()) {
        result = kBRViewStrategySearch;
    } else if (location) {
        switch (location->locationType()) {
        case BRViewLocation::kFolder:
            result = kBRViewStrategyFolder;
            break;
        case BRViewLocation::kAlbum:
            result = kBRViewStrategyAlbum;
            break;
        case BRViewLocation::kSmartAlbum:
            result = kBRViewStrategySmartAlbum;
            break;
        case BRViewLocation::kAllCatalogedFolders:
            result = kBRViewStrategyTopCatalogs;
            break;
        case BRViewLocation::kAllAlbums:
            result = kBRViewStrategyTopAlbums;
            break;
        case BRViewLocation::kDrives:
            result = kBRViewStrategyTopDrives;
            break;
        case BRViewLocation::kCloudSource:
            result = kBRViewStrategyCloudSource;
            break;
        case BRViewLocation::kNimbrelItem: {
            // A cloud-sync item shows as its folder or album, else nothing.
            const VXExploreKey key = location->key();
            if (mExploreService && key.isValid()) {
                int32_t itemType = 0;
                // A failed lookup or another item type leaves the result at none, so the method
                // answers false.
                if (mExploreService->typeFromKey(key, &itemType) == kVXNoErr) {
                    if (itemType == kVXExploreItemFolder)
                        result = kBRViewStrategyNimbrelFolder;
                    else if (itemType == kVXExploreItemStaticAlbum)
                        result = kBRViewStrategyNimbrelAlbum;
                }
            }
            break;
        }
        case 10:
            result = kBRViewStrategyNimbrelClient;
            break;
        default:
            break;
        }
    }
    // The type is written even when no strategy was found, and callers that only want the yes or
    // no may pass null.
    if (type) *type = result;
    return result != kBRViewStrategyNone;
}

VXExploreSearchNode* BRViewStrategy::createSearchNode() {
    auto* node = new VXExploreSearchNode();
    // Grouping stays off when there is no controller to ask.
    node->leftParams().setGroupRawPlusJpg(mController && mController->groupRawPlusJpg());
    return node;
}

bool BRViewStrategy::isItemOfType(const VXExploreKey& key, int32_t itemType) {
    if (!mExploreService || !key.isValid()) return false;
    // The stored type alone: reading a folder's item would list its photos.
    int32_t stored = 0;
    const VXResult err = mExploreService->typeFromKey(key, &stored);
    // A key the catalog does not know is an ordinary no and is not logged, unlike other read
    // errors.
    if (err == kVXErrNotFound) return false;
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    return stored == itemType;
}

// Stops at the first match. Keys whose type cannot be read are passed over without logging, and an
// empty selection answers false.
bool BRViewStrategy::selectionHasItemType(int32_t itemType) {
    if (!mController || !mExploreService) return false;
    for (const VXExploreKey& key : mController->selectedKeys(false)) {
        int32_t type = 0;
        if (mExploreService->typeFromKey(key, &type) == kVXNoErr && type == itemType) return true;
    }
    return false;
}

// Unlike the type test, this needs the item itself, so a copy is read for each key until one
// matches. The owner is scoped to the loop body, so each copy is let go before the next is read.
bool BRViewStrategy::selectionHasNimbrelObject() {
    if (!mController || !mExploreService) return false;
    for (const VXExploreKey& key : mController->selectedKeys(false)) {
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(key, 0, item.out()) == kVXNoErr && item && item->isNimbrelObject())
            return true;
    }
    return false;
}
