// The filter browser's style cards: which filters the controller describes
// (the HDR product's eight, every effect filter otherwise), what a card
// tells of a filter the browser names by its English name, the "Undefined"
// card of a filter it does not describe, and the card shown and closed
// through the browser's two requests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "cxstylepreviewctrlr.h"
#include "sxhostconfig.h"
#include "vx/framework/PCModel.h"
#include "vx/widgets/TessolFilterInfoPane.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"

namespace {

constexpr const char* kSuite = "<------,01,03,00,------>";
constexpr const char* kHDR = "<------,16,03,00,------>";

} // namespace

TEST(StylePreview, CardsTellTheDescribedFiltersAndUndefinedOtherwise) {
    struct Row {
        const char* product;
        const char* filterName; // as the browser names it
        const char* name;       // the card's title
        const char* classID;
    } rows[] = {
        {kSuite, "Film Grain", "Film Grain", PCModel::kBundleFilmGrain},
        {kSuite, "Grunge", "Grunge", PCModel::kBundleGrunge},
        {kSuite, "film grain", "film grain", "undefined"}, // exact names only
        {kSuite, "No Such Filter", "No Such Filter", "undefined"},
        {kHDR, "Glow", "Glow", PCModel::kBundleGlow},
        {kHDR, "Grunge", "Grunge", "undefined"}, // not one of the HDR product's
    };
    SXHostConfig* config = SXHostConfig::sharedInstance();
    for (const Row& r : rows) {
        ASSERT_EQ(config->loadFromText(r.product), 0);
        TessolFilterBrowser browser;
        CXStylePreviewCtrlr ctrlr(&browser, 120, config);
        EXPECT_EQ(ctrlr.supportedIDs().size(), r.product == kHDR ? 8 : 32);
        ctrlr.loadStyleInfos();
        // Every supported filter has bundle information in the effects group.
        // Every supported filter the product offers has bundle information
        // in the effects group (the HDR product has no sharpening: it
        // comes with the resize module).
        QStringList missing;
        for (const QString& id : ctrlr.supportedIDs())
            if (!ctrlr.styleInfos().count(id)) missing << id;
        EXPECT_EQ(missing, r.product == kHDR ? QStringList{PCModel::kBundleSharpening} : QStringList());
        TessolFilterStylePreview::Options options;
        options.filterName = r.filterName;
        options.keywords = QStringList{"stale"};
        ctrlr.getOptionsFromBundle(options);
        SCOPED_TRACE(r.filterName);
        EXPECT_EQ(options.filterName, r.name);
        EXPECT_EQ(options.classID, r.classID);
        const bool undefined = QLatin1String(r.classID) == QLatin1String("undefined");
        EXPECT_EQ(options.description == "Undefined", undefined);
        EXPECT_EQ(options.thumbnailCopyright == "Undefined", undefined);
        if (undefined) EXPECT_TRUE(options.keywords.isEmpty());
        // The card shows what the options say.
        ASSERT_NE(ctrlr.preview(), nullptr);
        EXPECT_TRUE(ctrlr.preview()->isVisible());
        EXPECT_EQ(ctrlr.preview()->infoPane()->title(), r.name);
        EXPECT_EQ(ctrlr.preview()->options().classID, r.classID);
    }
    ASSERT_EQ(config->loadFromText(kSuite), 0);
}

TEST(StylePreview, TheBrowsersRequestsShowAndCloseTheCard) {
    TessolFilterBrowser browser;
    TessolFilterStylePreview* card = nullptr;
    {
        CXStylePreviewCtrlr ctrlr(&browser, 100, nullptr);
        ctrlr.loadStyleInfos();
        card = ctrlr.preview();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->parentWidget(), &browser);
        EXPECT_GE(card->minimumHeight(), 100);
        EXPECT_FALSE(card->isVisible());
        browser.setFilterStylePreviewEnabled(true);
        TessolFilterStylePreview::Options options;
        options.filterName = "Vignette";
        emit browser.showStylePreview(options);
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->options().classID, PCModel::kBundleVignette);
        EXPECT_EQ(card->infoPane()->title(), "Vignette");
        emit browser.closeStylePreview();
        EXPECT_FALSE(card->isVisible());
        EXPECT_TRUE(card->options().filterName.isEmpty());
    }
    // The controller gone, the browser's requests reach nothing and the
    // card goes with the next round of events.
    TessolFilterStylePreview::Options options;
    options.filterName = "Vignette";
    emit browser.showStylePreview(options);
    EXPECT_TRUE(options.classID.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(browser.findChildren<TessolFilterStylePreview*>().isEmpty());
}
