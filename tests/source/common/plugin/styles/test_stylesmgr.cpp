// The styles manager against a real preset store and a fake owner: menu
// order and marks, the save, update and delete dialogs answered through the
// dialog seam, refused names, a failed save reported with nothing changed,
// and style buttons bound to shipped styles.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QUuid>

#include <memory>

#include "VXCoreStyleDialogs.h"
#include "VXShippedStyles.h"
#include "VXStylesMgr.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolToolButtonGroup.h"

namespace {

QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "sx_styles_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

const char* const kType = "printarea";
const char* const kPlugin = "com.tessolsoftware.kmf.printarea";

// The owner: its settings are a text; a style matches when its data equals it.
class FakeOwner : public IVXStyleMgrDelegate {
public:
    QString current;
    QString defaultID;
    QByteArray settings = "settings-1";
    VXResult dataError = kVXNoErr;
    int dataRequests = 0;
    QStringList states;

    QString currentStyleID() override { return current; }
    void setCurrentStyleID(const QString& id) override { current = id; }
    VXResult currentSettingsData(QByteArray* data) override {
        ++dataRequests;
        if (dataError) return dataError;
        // The stored copy carries the style it belongs to, as owners do.
        *data = settings + "|" + current.toUtf8();
        return kVXNoErr;
    }
    bool matchesSettings(const QByteArray& data) override { return data.startsWith(settings + "|"); }
    void setStyleState(const QString& id, const QString& name, bool modified) override {
        states << QString("%1 %2%3").arg(id, name, modified ? "*" : "");
    }
    QString defaultStyleID() override { return defaultID; }
};

class StylesMgr : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        dir = root + "/styles-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        service = new VXNDService();
        ASSERT_EQ(service->open(params), kVXNoErr);
        params->Release();
        ASSERT_EQ(
            service->installDefaultStyles({{kType, "Print Area", kPlugin, "Letter", "settings-letter|", true},
                                           {kType, "Print Area", kPlugin, "A4", "settings-a4|", false}}),
            kVXNoErr);
        owner.defaultID = VXNDService::defaultStyleID(kType, kPlugin, "Letter");
        mgr = std::make_unique<VXStylesMgr>(nullptr, service);
        ASSERT_EQ(mgr->initialize(&owner, {kType, "Print Area", kPlugin}), kVXNoErr);
    }
    void TearDown() override {
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setResponder({});
        mgr.reset();
        service->shutdown();
        service->Release();
    }
    QString addUserStyle(const QString& name, const QByteArray& data = "other|") {
        VXNDPresetOwner s(mgr->createStyle(name, data));
        EXPECT_TRUE(s) << name.toStdString();
        return s ? s.get()->getUUID() : QString();
    }
    // Menu as lines: text, then [x] checked, (-) disabled; "---" separators.
    QStringList menuLines() {
        QMenu menu;
        EXPECT_EQ(mgr->addStyleMenuItems(&menu), kVXNoErr);
        QStringList out;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) {
                out << "---";
                continue;
            }
            out << a->text() + (a->isChecked() ? " [x]" : "") + (a->isEnabled() ? "" : " (-)");
        }
        return out;
    }
    // The seam copies its responder for each question, so the answers left
    // live outside it.
    void answerStyleNames(QStringList answers, QStringList* errors = nullptr) {
        auto left = std::make_shared<QStringList>(answers);
        TessolDialogSeam::setValueResponder([left, errors](const TessolValueDialogRequest& r, QVariant* v) {
            EXPECT_EQ(r.kind, "style-save");
            if (errors && r.attempt > 0) errors->append(r.error);
            if (left->isEmpty()) return false;
            *v = left->takeFirst();
            return true;
        });
    }

    QString dir;
    VXNDService* service = nullptr;
    FakeOwner owner;
    std::unique_ptr<VXStylesMgr> mgr;
};

} // namespace

TEST_F(StylesMgr, SetupNeedsNameAndTypeAndFindsOrMakesItsCategory) {
    VXStylesMgr other(nullptr, service);
    EXPECT_EQ(other.initialize(&owner, {"", "Name", kPlugin}), kVXErrBadArgument);
    EXPECT_EQ(other.initialize(&owner, {kType, "", kPlugin}), kVXErrBadArgument);
    ASSERT_EQ(other.initialize(&owner, {kType, "Print Area", kPlugin}), kVXNoErr);
    EXPECT_EQ(other.categoryID(), mgr->categoryID()); // one category, found again
    VXStylesMgr brush(nullptr, service);
    ASSERT_EQ(brush.initialize(&owner, {"brushstyle", "BrushStyle", "com.tessolsoftware.kmf.brushstyle"}),
              kVXNoErr);
    EXPECT_NE(brush.categoryID(), mgr->categoryID());
    VXNDCategoryOwner made;
    ASSERT_EQ(service->getCategoryCopy(kVXNDUsageStyle, "brushstyle", "com.tessolsoftware.kmf.brushstyle",
                                       made.out()),
              kVXNoErr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.get()->name(), "BrushStyle");

    EXPECT_TRUE(mgr->isUpdateStyleCommand("update_style_menu_command"));
    EXPECT_TRUE(mgr->isSaveStyleCommand("save_style_menu_command"));
    EXPECT_TRUE(mgr->isDeleteStyleCommand("delete_style_menu_command"));
    EXPECT_FALSE(mgr->isSaveStyleCommand(owner.defaultID));
}

TEST_F(StylesMgr, MenuListsUserStylesNaturallyThenFactoryStylesThenTheCommands) {
    EXPECT_EQ(menuLines(), (QStringList{"A4", "Letter", "---", "Update Style With Current Settings (-)",
                                        "Save New Style...", "Delete a Style... (-)"}));
    for (const char* name : {"style 10", "Salt & Pepper", "Style 2", "émile", "Zebra"})
        addUserStyle(name);
    EXPECT_EQ(menuLines(), (QStringList{"émile", "Salt && Pepper", "Style 2", "style 10", "Zebra", "---",
                                        "A4", "Letter", "---", "Update Style With Current Settings (-)",
                                        "Save New Style...", "Delete a Style..."}));
}

TEST_F(StylesMgr, ModifiedMarkAndWhenUpdateIsEnabled) {
    const QString mine = addUserStyle("Mine", "settings-1|");
    struct Case {
        const char* what;
        QString current;
        QByteArray settings;
        QString entry;
        bool updateEnabled;
    };
    const QString letter = owner.defaultID;
    for (const Case& c : {Case{"user, unchanged", mine, "settings-1", "Mine [x]", false},
                          Case{"user, modified", mine, "settings-2", "Mine* [x]", true},
                          Case{"factory, unchanged", letter, "settings-letter", "Letter [x]", false},
                          Case{"factory, modified", letter, "settings-2", "Letter* [x]", false}}) {
        owner.current = c.current;
        owner.settings = c.settings;
        mgr->refreshStyleState();
        const QStringList lines = menuLines();
        EXPECT_TRUE(lines.contains(c.entry)) << c.what << ": " << lines.join(" / ").toStdString();
        EXPECT_EQ(lines.contains("Update Style With Current Settings"), c.updateEnabled) << c.what;
        EXPECT_EQ(mgr->isModified(), c.entry.contains('*')) << c.what;
    }
    EXPECT_EQ(owner.states.last(), letter + " Letter*");
}

TEST_F(StylesMgr, SaveNewStyleThroughTheSeamMakesItCurrentWithItsOwnIdentifier) {
    answerStyleNames({"  Crisp  "});
    ASSERT_EQ(mgr->saveNewStyle(), kVXNoErr);
    ASSERT_FALSE(owner.current.isEmpty());
    VXNDPresetOwner saved(mgr->getStyle(owner.current));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.get()->name(), "Crisp");
    EXPECT_FALSE(saved.get()->isFactory());
    EXPECT_EQ(saved.get()->data(),
              "settings-1|" + owner.current.toUtf8()); // saved again as the current style
    EXPECT_EQ(owner.states.last(), owner.current + " Crisp");
    EXPECT_TRUE(mgr->styleNameExists("CRISP"));
    EXPECT_FALSE(mgr->styleNameExists("Cris"));
}

TEST_F(StylesMgr, TakenEmptyAndStarredNamesAreRefusedAndAskedAgain) {
    addUserStyle("Mine");
    QStringList errors;
    answerStyleNames({"mine", "LETTER", "", "Bad*Name", "Fresh"}, &errors);
    ASSERT_EQ(mgr->saveNewStyle(), kVXNoErr);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0], "Preset 'mine' already exists. Please enter another name.");
    EXPECT_EQ(errors[1], "Preset 'LETTER' already exists. Please enter another name.");
    EXPECT_TRUE(errors[3].contains("*"));
    VXNDPresetOwner saved(mgr->getStyle(owner.current));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.get()->name(), "Fresh");

    // Cancelled after a refusal: nothing saved, nothing changed.
    const QString before = owner.current;
    answerStyleNames({"fresh"});
    EXPECT_EQ(mgr->saveNewStyle(), kVXNoErr);
    EXPECT_EQ(owner.current, before);
    std::vector<VXNDPresetOwner> all;
    ASSERT_EQ(service->presetsByCategoryCopy(mgr->categoryID(), &all), kVXNoErr);
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(StylesMgr, AFailedSaveIsReportedAndChangesNothing) {
    owner.current = owner.defaultID;
    // The owner cannot give its settings.
    owner.dataError = kVXErrNoMemory;
    answerStyleNames({"First"});
    EXPECT_EQ(mgr->saveNewStyle(), kVXErrNoMemory);
    EXPECT_EQ(owner.current, owner.defaultID);
    owner.dataError = kVXNoErr;

    // The store refuses the write.
    service->shutdown();
    answerStyleNames({"Second"});
    EXPECT_NE(mgr->saveNewStyle(), kVXNoErr);
    EXPECT_EQ(owner.current, owner.defaultID);
    EXPECT_EQ(mgr->createStyle("Third", "x"), nullptr);
}

TEST_F(StylesMgr, UpdateAsksAndStoresTheCurrentSettingsOfUserStylesOnly) {
    const QString mine = addUserStyle("Mine", "settings-1|");
    owner.current = mine;
    owner.settings = "settings-2";
    mgr->refreshStyleState();
    ASSERT_TRUE(mgr->isModified());

    QStringList asked;
    int answer = QMessageBox::Cancel;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        asked << r.informativeText;
        return answer;
    });
    EXPECT_EQ(mgr->updateStyle(), kVXNoErr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Would you like to update the Mine style with the current settings?");
    EXPECT_TRUE(mgr->isModified()); // cancelled: unchanged

    answer = QMessageBox::Save;
    EXPECT_EQ(mgr->updateStyle(), kVXNoErr);
    EXPECT_FALSE(mgr->isModified());
    VXNDPresetOwner stored(mgr->getStyle(mine));
    EXPECT_TRUE(stored.get()->data().startsWith("settings-2|"));

    // A factory style is never overwritten, and nothing is asked.
    owner.current = owner.defaultID;
    asked.clear();
    EXPECT_EQ(mgr->updateStyle(), kVXNoErr);
    EXPECT_TRUE(asked.isEmpty());
    VXNDPresetOwner letter(mgr->getStyle(owner.defaultID));
    EXPECT_EQ(letter.get()->data(), QByteArray("settings-letter|"));
}

TEST_F(StylesMgr, DeleteOffersUserStylesAndMakesTheDefaultCurrent) {
    const QString a = addUserStyle("Alpha");
    const QString b = addUserStyle("Beta");
    owner.current = b;
    QStringList offered;
    QString choose = a;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* v) {
        EXPECT_EQ(r.kind, "style-delete");
        offered = r.choiceTexts;
        *v = choose;
        return true;
    });
    // Deleting a style that is not current still makes the default current.
    EXPECT_EQ(mgr->deleteStyle(), kVXNoErr);
    EXPECT_EQ(offered, (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(owner.current, owner.defaultID);
    VXNDPresetOwner gone(mgr->getStyle(a));
    EXPECT_FALSE(gone);

    // A style that was not offered (a factory one) cannot be chosen.
    owner.current = b;
    choose = owner.defaultID;
    EXPECT_EQ(mgr->deleteStyle(), kVXNoErr);
    EXPECT_EQ(owner.current, b);
    VXNDPresetOwner letter(mgr->getStyle(owner.defaultID));
    EXPECT_TRUE(letter);
}

TEST_F(StylesMgr, StyleButtonsAreBoundToShippedStylesByName) {
    TessolToolButtonGroup group;
    auto* layout = new QHBoxLayout(&group);
    auto* a4 = new TessolToolButtonItem(&group);
    a4->setText("a4");
    auto* unknown = new TessolToolButtonItem(&group);
    unknown->setText("Nope");
    auto* more = new TessolToolButtonItem(&group);
    more->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(a4);
    layout->addWidget(unknown);
    layout->addWidget(more);
    addUserStyle("R&D");
    mgr->bindToolButtonGroup(&group);

    EXPECT_EQ(a4->uuid(), VXNDService::defaultStyleID(kType, kPlugin, "A4"));
    EXPECT_TRUE(a4->isEnabled());
    EXPECT_FALSE(unknown->isEnabled());
    EXPECT_TRUE(more->isEnabled());
    QStringList forwarded;
    QObject::connect(mgr.get(), &VXStylesMgr::valueChanged, [&](const QString& id) { forwarded << id; });
    a4->click();
    EXPECT_EQ(forwarded, QStringList{a4->uuid()});

    TessolToolButtonMenu entries;
    emit more->createArrayMenu(&entries);
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[0].text(), "R&D"); // the entry's own text; the menu doubles the "&"
    EXPECT_TRUE(entries[1].isSeparator());
    EXPECT_EQ(entries[7].uuid(), "delete_style_menu_command");
}

TEST(ShippedStyles, InstallOnceAndApplyToBundlesAsTheButtonsNameThem) {
    ensureApp();
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(
        VXQtPath(root + "/shipped-" + QUuid::createUuid().toString(QUuid::WithoutBraces), true));
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(params), kVXNoErr);
    params->Release();
    const QString plugin = "com.tessolsoftware.kmf.moirex";
    ASSERT_EQ(VXInstallShippedStyles(service, plugin), kVXNoErr);
    ASSERT_EQ(VXInstallShippedStyles(service, plugin), kVXNoErr); // a second install adds nothing

    struct Case {
        const char* type;
        QStringList names;
        QString defaultName;
    };
    for (const Case& c : {Case{kVXStyleCategoryFilmGrain, {"Moderate", "Strong", "Subtle"}, "Moderate"},
                          Case{kVXStyleCategorySharpening, {"Fix Focus", "Print", "Screen"}, "Screen"},
                          Case{kVXStyleCategoryHDRLook, {"Glow", "Natural", "Surreal"}, "Natural"}}) {
        VXNDCategoryOwner cat;
        ASSERT_EQ(service->getCategoryCopy(kVXNDUsageStyle, c.type, plugin, cat.out()), kVXNoErr);
        ASSERT_TRUE(cat) << c.type;
        EXPECT_EQ(cat.get()->defaultPreset(), VXNDService::defaultStyleID(c.type, plugin, c.defaultName));
        std::vector<VXNDPresetOwner> styles;
        ASSERT_EQ(service->presetsByCategoryCopy(cat.get()->getUUID(), &styles), kVXNoErr);
        QStringList names;
        for (const VXNDPresetOwner& s : styles) {
            names << s.get()->name();
            EXPECT_TRUE(s.get()->isFactory());
        }
        EXPECT_EQ(names, c.names);
    }

    // "Strong" applied to a new film-grain bundle gives its grain and makes
    // it the bundle's style.
    const QString strong = VXNDService::defaultStyleID(kVXStyleCategoryFilmGrain, plugin, "Strong");
    VXNDPresetOwner style;
    ASSERT_EQ(service->getPresetCopy(strong, style.out()), kVXNoErr);
    const QByteArray bytes = style.get()->data();
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFDictionaryRef> info(
        CFDictionaryRef(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr)));
    ASSERT_TRUE(info);
    int32_t version = 0;
    ASSERT_TRUE(CFNumberGetValue(CFNumberRef(CFDictionaryGetValue(info.get(), CFSTR("Version"))),
                                 kCFNumberSInt32Type, &version));
    EXPECT_EQ(version, kVXStyleSettingsVersion);
    VXCoreStackBundleOwner bundle(new VXCoreStackBundleFilmGrain());
    auto* grain = static_cast<VXCoreStackBundleFilmGrain*>(bundle.get());
    ASSERT_EQ(grain->reloadInfo(info.get()), kVXNoErr);
    EXPECT_FLOAT_EQ(grain->grainAmount(), 0.5f);
    EXPECT_FLOAT_EQ(grain->grainSize(), 1.4f);
    EXPECT_EQ(grain->presetStyleID(), strong);
    service->shutdown();
    service->Release();
}
