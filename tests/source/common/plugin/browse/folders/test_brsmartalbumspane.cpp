// The "Dates" pane over a real catalog: the catalog's smart albums list
// beside "Date" and follow the catalog; removing the open album opens the
// row above it (below it for the first row); a changed album the grid shows is selected again; a pane
// without rows hides its frame and stays collapsed.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include "albumstestsupport.h"
#include "brsmartalbumspane.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"

namespace {

class SmartAlbumsPane : public AlbumCatalogTest {
protected:
    void SetUp() override {
        AlbumCatalogTest::SetUp();
        if (HasFatalFailure()) return;
        mPane = std::make_unique<BRSmartAlbumsPane>();
        mPane->setHost(&mHost);
        mHost.show();
    }
    void TearDown() override {
        mPane.reset();
        AlbumCatalogTest::TearDown();
    }

    VXExploreKey save(const QString& name, const VXExploreKey& key = VXExploreKey()) {
        VXRefOwner<VXExploreSmartAlbum> album;
        if (key.isValid()) {
            EXPECT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
        } else {
            album.reset(
                static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum)));
            VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
            node->leftParams().setRating(3, kVXExploreCompareGreaterOrEqual);
            album->setSearchNode(node.get());
        }
        if (!album) return VXExploreKey();
        album->setName(name);
        EXPECT_EQ(catalog()->saveSmartAlbum(album.get()), kVXNoErr);
        return album->key();
    }
    void activate() {
        mPane->activatePane();
        ASSERT_TRUE(scalora_test::pumpUntil([this] { return mPane->isDiscoveryDone(); }));
    }
    // Waits until the pane's top level reads `want`.
    bool topLevelIs(const QStringList& want) {
        const bool ok = scalora_test::pumpUntil([&] { return topLevel() == want; }, 10000);
        if (!ok) ADD_FAILURE() << topLevel().join('|').toStdString();
        return ok;
    }
    QStringList topLevel() const {
        QStringList out;
        for (const QString& row : mPane->rows())
            if (!row.startsWith(' ')) out << row;
        return out;
    }

    QWidget mHost;
    std::unique_ptr<BRSmartAlbumsPane> mPane;
};

} // namespace

TEST_F(SmartAlbumsPane, RemovingTheOpenAlbumOpensTheRowAboveItOrBelowTheFirst) {
    const VXExploreKey alpha = save("Alpha"), beta = save("Beta"), gamma = save("Gamma");
    ASSERT_NO_FATAL_FAILURE(activate());
    // By name, "Date" among them.
    ASSERT_TRUE(topLevelIs({"Alpha", "Beta", "Date", "Gamma"}));
    QSignalSpy opened(mPane.get(), &BRSmartAlbumsPane::smartAlbumSelectionChanged);
    QSignalSpy fallback(mPane.get(), &BRSmartAlbumsPane::defaultSourceRequested);

    // An album that is not selected goes without opening anything.
    ASSERT_TRUE(mPane->clickRow("Beta"));
    opened.clear();
    ASSERT_EQ(catalog()->deleteSmartAlbum(gamma), kVXNoErr);
    ASSERT_TRUE(topLevelIs({"Alpha", "Beta", "Date"}));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(mPane->selectedRow(), "Beta");

    // The selected one: the row above opens and is selected.
    ASSERT_EQ(catalog()->deleteSmartAlbum(beta), kVXNoErr);
    ASSERT_TRUE(topLevelIs({"Alpha", "Date"}));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), alpha.value());
    EXPECT_EQ(mPane->selectedRow(), "Alpha");

    // The first row: the one below it.
    ASSERT_EQ(catalog()->deleteSmartAlbum(alpha), kVXNoErr);
    ASSERT_TRUE(topLevelIs({"Date"}));
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(mPane->selectedRow(), "Date");
    EXPECT_EQ(fallback.count(), 0);
}

TEST_F(SmartAlbumsPane, AChangedAlbumTheGridShowsIsSelectedAgainUnderItsNewName) {
    const VXExploreKey keepers = save("Keepers");
    save("Other");
    ASSERT_NO_FATAL_FAILURE(activate());
    ASSERT_TRUE(topLevelIs({"Date", "Keepers", "Other"}));
    // The grid opened the album by another road (a breadcrumb, the albums
    // top level): the pane follows the open.
    mPane->onFolderOpened(keepers);
    EXPECT_EQ(mPane->selectedRow(), "Keepers");
    save("Best Keepers", keepers);
    ASSERT_TRUE(topLevelIs({"Best Keepers", "Date", "Other"}));
    EXPECT_EQ(mPane->selectedRow(), "Best Keepers");

    // Another location: the selection goes; a change of the album then
    // selects nothing.
    mPane->onFolderOpened(mFolder);
    EXPECT_EQ(mPane->selectedRow(), "");
    save("Keepers", keepers);
    ASSERT_TRUE(topLevelIs({"Date", "Keepers", "Other"}));
    EXPECT_EQ(mPane->selectedRow(), "");
}

TEST_F(SmartAlbumsPane, WithoutRowsThePaneHidesItsFrameAndStaysCollapsed) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_TRUE(settings);
    settings->setBrowseSmartAlbumsPaneExpanded(true);
    // Not activated yet: no Date row, nothing to show.
    mPane->updateRowCount();
    EXPECT_TRUE(mHost.isHidden());
    EXPECT_FALSE(settings->browseSmartAlbumsPaneExpanded());
    // Activated: Date is a row, and the pane is as high as its rows.
    ASSERT_NO_FATAL_FAILURE(activate());
    EXPECT_GE(mPane->countVisibleRows(), 1);
    EXPECT_GT(mPane->maximumHeight(), 0);
}
