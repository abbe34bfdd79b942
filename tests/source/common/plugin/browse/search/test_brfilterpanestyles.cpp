// The filter pane's saved styles over a real settings store holding the
// product's factory presets: each style button sets the pane from its
// factory style, and a user style is saved, marked modified, updated,
// deleted and kept by the store across a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "brfilterpane.h"
#include "brfilterpanestyles.h"
#include "brfilterpresetnamedialog.h"
#include "file_fixture.h"
#include "settings_fixture.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// A settings store started on a folder whose factory folder holds the
// shipped filter styles.
struct StyleStore {
    QString folder = testfiles::tempRoot("filterstyles-");
    StyleStore() {
        const QString factory = folder + "/Factory";
        QDir().mkpath(factory);
        const QDir shipped(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                           "/source/common/plugin/browse/search");
        for (const QString& name : shipped.entryList({"*.vxpreset"}, QDir::Files))
            QFile::copy(shipped.filePath(name), factory + "/" + name);
        start();
    }
    void start() {
        EXPECT_EQ(scalora_test::startSharedSettingsService(folder), kVXNoErr);
        if (VXNDService* s = VXNDService::sharedInstance()) EXPECT_EQ(s->ingestPresets(true), kVXNoErr);
    }
    void stop() {
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    ~StyleStore() {
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setResponder({});
        stop();
    }
};

VXExploreSearchParams paneParams(const BRFilterPane& pane) {
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    EXPECT_EQ(pane.fillSearchNode(node.get()), kVXNoErr);
    return node.get()->getLeftParams();
}

} // namespace

TEST(BRFilterPaneStyles, EachFactoryButtonSetsThePaneFromItsStyle) {
    StyleStore store;
    BRFilterPane pane;
    pane.initialize(nullptr);
    pane.setOnOffChecked(true);
    auto* styles = new BRFilterPaneStyles(&pane);
    EXPECT_EQ(styles->styleButtons(),
              QStringList({"Liked|on", "Five Stars|on", "Recent|on", "Cataloged|on", "More|on"}));

    struct Case {
        const char* button;
        std::function<bool(const BRFilterPane&)> holds;
    };
    const Case cases[] = {
        {"Liked", [](const BRFilterPane& p) { return paneParams(p).userFlags == QList<int32_t>{4}; }},
        {"Five Stars",
         [](const BRFilterPane& p) { return paneParams(p).hasRating && paneParams(p).rating == 5; }},
        {"Recent",
         [](const BRFilterPane& p) {
             const VXExploreSearchParams q = paneParams(p);
             return q.captureDateStart.isValid() &&
                    q.captureDateStart.date() == QDate::currentDate().addDays(-29);
         }},
        {"Cataloged",
         [](const BRFilterPane& p) { return p.currentSearchType() == BRFilterPane::kScopeCatalogedFolders; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pane.resetFilters(true, false);
        ASSERT_TRUE(styles->clickStyleButton(QLatin1String(c.button)));
        EXPECT_TRUE(c.holds(pane));
        EXPECT_FALSE(pane.currentStyleID().isEmpty());
        EXPECT_FALSE(pane.isStyleModified());
        // The menu lists it, checked.
        EXPECT_TRUE(styles->styleMenuEntries().contains(QLatin1String(c.button) + "|1|1"));
    }
    // "Liked" checked, then unchecked: the pane is reset, the style gone.
    pane.resetFilters(true, false);
    ASSERT_TRUE(styles->clickStyleButton("Liked"));
    ASSERT_EQ(paneParams(pane).userFlags, QList<int32_t>{4});
    ASSERT_TRUE(styles->clickStyleButton("Liked"));
    EXPECT_TRUE(paneParams(pane).userFlags.isEmpty());
    EXPECT_TRUE(pane.currentStyleID().isEmpty());
    // Only factory styles: nothing to update, nothing the delete dialog
    // offers, yet the entry stays enabled.
    const QStringList menu = styles->styleMenuEntries();
    EXPECT_TRUE(menu.contains("Update Style With Current Settings|0|0"));
    EXPECT_TRUE(menu.contains("Save New Style...|1|0"));
    EXPECT_TRUE(menu.contains("Delete a Style...|1|0"));
}

TEST(BRFilterPaneStyles, AUserStyleIsSavedMarkedUpdatedKeptAndDeleted) {
    StyleStore store;
    QStringList asked, shown;
    QString deleteChoice;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant* value) {
        asked << q.kind;
        if (q.kind == QLatin1String("style-save")) {
            // A taken name is refused and asked again.
            *value = q.attempt == 0 ? QStringLiteral("Liked") : QStringLiteral("Owls & Stars");
            return q.attempt < 2;
        }
        if (q.kind == QLatin1String("style-delete")) {
            EXPECT_EQ(q.choiceTexts, QStringList({"Owls & Stars"})); // factory styles left out
            if (q.choices.isEmpty()) return false;
            *value = q.choices.value(0);
            deleteChoice = q.choices.value(0);
            return true;
        }
        return false;
    });
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        shown << r.title + "|" + r.text + "|" + r.informativeText;
        return int(QMessageBox::Save);
    });
    QString saved;
    {
        BRFilterPane pane;
        pane.initialize(nullptr);
        pane.setOnOffChecked(true);
        pane.setOnOffChecked(true);
        auto* styles = new BRFilterPaneStyles(&pane);
        pane.setRatingFilter(true, 4);
        ASSERT_TRUE(styles->chooseStyleMenuEntry("Save New Style..."));
        saved = pane.currentStyleID();
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_EQ(asked.count("style-save"), 2);
        EXPECT_FALSE(styles->isStyleNameFree("Owls & Stars"));
        // Names compare exactly.
        EXPECT_TRUE(styles->isStyleNameFree("owls & stars"));
        EXPECT_TRUE(styles->isStyleNameFree("Owls & Stars "));
        // The "&" shows as itself; the new style is current and unmodified.
        EXPECT_TRUE(styles->styleMenuEntries().contains("Owls && Stars|1|1"));

        pane.toggleUserFlagFilter(true, 4);
        EXPECT_TRUE(pane.isStyleModified());
        EXPECT_TRUE(styles->styleMenuEntries().contains("Owls && Stars*|1|1"));
        ASSERT_TRUE(styles->chooseStyleMenuEntry("Update Style With Current Settings"));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0],
                  "Update Style|Update Style?|Would you like to update the Owls & Stars style with the "
                  "current settings?");
        EXPECT_FALSE(pane.isStyleModified());
    }
    // A restart of the store and a new pane: the style holds what was
    // updated into it.
    store.stop();
    store.start();
    {
        BRFilterPane pane;
        pane.initialize(nullptr);
        pane.setOnOffChecked(true);
        pane.setOnOffChecked(true);
        auto* styles = new BRFilterPaneStyles(&pane);
        ASSERT_TRUE(styles->chooseStyleMenuEntry("Owls && Stars"));
        EXPECT_EQ(pane.currentStyleID(), saved);
        const VXExploreSearchParams q = paneParams(pane);
        EXPECT_EQ(q.rating, 4);
        EXPECT_EQ(q.userFlags, QList<int32_t>{4});

        ASSERT_TRUE(styles->chooseStyleMenuEntry("Delete a Style..."));
        EXPECT_EQ(deleteChoice, saved);
        EXPECT_TRUE(styles->isStyleNameFree("Owls & Stars"));
        const QStringList menu = styles->styleMenuEntries();
        EXPECT_FALSE(menu.contains("Owls && Stars|1|1"));
        // Still current until the next reset, but no longer to update.
        EXPECT_TRUE(menu.contains("Update Style With Current Settings|0|0"));
        pane.resetFilters(false, false);
        EXPECT_TRUE(pane.currentStyleID().isEmpty());
    }
}

// The preset name dialog: OK only for a name of more than white space; the
// characters a file name cannot hold never get in, whether typed or pasted.
TEST(BRFilterPresetNameDialog, OkWantsANameAndFileNameCharactersAreRefused) {
    BRFilterPresetNameDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Filter Preset Name");
    QLineEdit* edit = dialog.findChild<QLineEdit*>("mCategory");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->toolTip(), "Enter the Preset Name");
    QPushButton* ok = dialog.buttonBox()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
        bool okEnabled;
    };
    const Case cases[] = {{"   ", "   ", false},
                          {" Night ", " Night ", true},
                          {"a/b", "ab", true},
                          {"?\\:*|<>\"", "", false},
                          {"Ann & Bob", "Ann & Bob", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
    }
    // A paste of a refused text is refused whole.
    edit->setText("Keep");
    QApplication::clipboard()->setText("x|y");
    edit->paste();
    EXPECT_EQ(dialog.text(), "Keep");
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ok->click();
    EXPECT_EQ(accepted.count(), 1);
}
