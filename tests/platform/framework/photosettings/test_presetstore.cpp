// The preset store of styles: categories found by usage, type and plug-in,
// presets with their records and memberships surviving a reopen, searches,
// shipped styles installed once, and the refusals that keep the store whole.

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include "vx/framework/VXNDService.h"
#include "file_fixture.h"

namespace {

// Runs the preset service against a database folder that outlives it: close() drops the service
// while dir stays, so a following open() reads back what was really stored. Tests make categories
// and styles through makeCategory and makeStyle, then read them back as separate copies held in
// owner objects. A category has to be saved before a style that names it, since the store refuses
// unknown categories. After close() the service pointer is null until open() runs again, so
// lookups belong between the two.
class PresetStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testfiles::tempRoot("ps-");
        open();
    }
    void TearDown() override { close(); }
    // Serves both SetUp and the reopen in the middle of a test. A failed ASSERT_EQ returns from
    // this function only, so the caller carries on.
    void open() {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        service = new VXNDService();
        ASSERT_EQ(service->open(params), kVXNoErr);
        params->Release();
    }
    // Clearing the pointer makes a second call do nothing, so TearDown may follow a test that
    // closed the service itself. shutdown has to come before Release, while the object is still
    // held.
    void close() {
        if (!service) return;
        service->shutdown();
        service->Release();
        service = nullptr;
    }
    // Returns the identifier read from the object after the save, as none is set beforehand. The
    // save is checked with EXPECT because ASSERT macros need a function that returns void. An
    // empty plugin leaves the category without plug-ins.
    QString makeCategory(const QString& type, const QString& plugin, const QString& name = "Cat") {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setUsage(kVXNDUsageStyle);
        c.get()->setType(type);
        c.get()->setName(name);
        if (!plugin.isEmpty()) c.get()->setPluginIDs({plugin});
        EXPECT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr);
        return c.get()->getUUID();
    }
    // The data is derived from the name, so "Crisp" holds "data-Crisp" and a reader can tell which
    // style's data came back. The object is returned rather than its identifier, so that a test
    // can change it and save it again as the same style.
    VXNDPresetOwner makeStyle(const QString& name, const QString& category, bool factory = false,
                              const QString& plugin = "p") {
        VXNDPresetOwner s(new VXNDPresetWrapper(QByteArray("data-") + name.toUtf8(), kVXNDUsageStyle));
        s.get()->setName(name);
        s.get()->setFactory(factory);
        s.get()->addCategoryID(category);
        s.get()->setPluginIDs({plugin});
        EXPECT_EQ(service->savePreset(s.get(), false, QString()), kVXNoErr);
        return s;
    }
    // Keeps the order of the list, so a test that compares the result directly also checks the
    // order in which the store returned the presets.
    QStringList names(const std::vector<VXNDPresetOwner>& presets) {
        QStringList out;
        for (const VXNDPresetOwner& p : presets)
            out.append(p.get()->name());
        return out;
    }

    QString dir;
    VXNDService* service = nullptr;
};

} // namespace

TEST_F(PresetStore, CategoriesAndStylesSurviveAReopenWithTheirRecords) {
    const QString cat = makeCategory("sharpening", "com.example.fx", "Sharpening");
    VXNDPresetOwner made = makeStyle("Crisp", cat, false, "com.example.fx");
    const QString id = made.get()->getUUID();
    ASSERT_FALSE(id.isEmpty());
    // The identifier was read before closing. From here on the lookups go to a new service object,
    // so the values can only come from the database and not from the objects made above.
    close();
    open();

    VXNDCategoryOwner found;
    ASSERT_EQ(service->getCategoryCopy(kVXNDUsageStyle, "sharpening", "com.example.fx", found.out()),
              kVXNoErr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.get()->getUUID(), cat);
    EXPECT_EQ(found.get()->name(), "Sharpening");
    EXPECT_EQ(found.get()->pluginIDs(), QStringList{"com.example.fx"});
    // Another plug-in, type or usage is another category.
    for (auto [usage, type, plugin] :
         {std::tuple{3, "sharpening", "other"}, std::tuple{3, "grain", "com.example.fx"},
          std::tuple{1, "sharpening", "com.example.fx"}}) {
        VXNDCategoryOwner none;
        // A category that does not exist is no error here: the call succeeds and leaves the owner
        // empty. Callers have to test the owner before using it, not just the result.
        EXPECT_EQ(service->getCategoryCopy(usage, type, plugin, none.out()), kVXNoErr);
        EXPECT_FALSE(none) << type << " " << plugin;
    }

    VXNDPresetOwner style;
    ASSERT_EQ(service->getPresetCopy(id, style.out()), kVXNoErr);
    EXPECT_EQ(style.get()->name(), "Crisp");
    EXPECT_EQ(style.get()->data(), QByteArray("data-Crisp"));
    EXPECT_EQ(style.get()->usage(), kVXNDUsageStyle);
    EXPECT_FALSE(style.get()->isFactory());
    EXPECT_TRUE(style.get()->isVisibleToUser());
    EXPECT_EQ(style.get()->categoryIDs(), QStringList{cat});
    EXPECT_EQ(style.get()->pluginIDs(), QStringList{"com.example.fx"});

    // Presets differ from categories: an unknown identifier is reported as kVXErrNotFound, and the
    // owner stays empty as well.
    VXNDPresetOwner unknown;
    EXPECT_EQ(service->getPresetCopy("no-such-id", unknown.out()), kVXErrNotFound);
    EXPECT_FALSE(unknown);
}

TEST_F(PresetStore, CategoriesFoundByIdentifierMayGoWithoutAType) {
    // A category saved under a chosen identifier is found by it after a
    // reopen; untyped ones need an identifier and may share a plug-in.
    for (const char* id : {"rules.a", "rules.b"}) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setUUID(id);
        c.get()->setUsage(kVXNDUsageStyle);
        c.get()->setName("Rules");
        c.get()->setPluginIDs({"rename.rules"});
        c.get()->setVisibleToUser(false);
        // On the second pass "rules.b" has the same usage, name and plug-in as the stored
        // "rules.a" and is still accepted. The rule of one category per usage, type and plug-in
        // therefore does not bind categories without a type.
        ASSERT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr) << id;
    }
    VXNDCategoryOwner untypedWithoutID(new VXNDPresetCategory());
    untypedWithoutID.get()->setUsage(kVXNDUsageStyle);
    EXPECT_EQ(service->saveCategory(untypedWithoutID.get(), QString()), kVXErrBadArgument);
    close();
    open();
    VXNDCategoryOwner found;
    ASSERT_EQ(service->getCategoryByUUIDCopy("rules.b", found.out()), kVXNoErr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.get()->name(), "Rules");
    EXPECT_TRUE(found.get()->type().isEmpty());
    EXPECT_EQ(found.get()->usage(), kVXNDUsageStyle);
    EXPECT_FALSE(found.get()->isVisibleToUser());
    EXPECT_EQ(found.get()->pluginIDs(), QStringList{"rename.rules"});
    VXNDCategoryOwner none;
    EXPECT_EQ(service->getCategoryByUUIDCopy("rules.c", none.out()), kVXNoErr);
    EXPECT_FALSE(none);
}

TEST_F(PresetStore, SavingAgainUpdatesInPlaceAndMustExistRefusesAVanishedStyle) {
    const QString cat = makeCategory("grain", "p");
    VXNDPresetOwner s = makeStyle("Soft", cat);
    const QString id = s.get()->getUUID();
    s.get()->setData("changed");
    // With true the style must already be stored. The wrapper kept its identifier from the first
    // save, so this one replaces the data of that row, and the category lists one style afterwards
    // instead of two.
    ASSERT_EQ(service->savePreset(s.get(), true, QString()), kVXNoErr);
    EXPECT_EQ(s.get()->getUUID(), id);
    std::vector<VXNDPresetOwner> list;
    ASSERT_EQ(service->presetsByCategoryCopy(cat, &list), kVXNoErr);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].get()->data(), QByteArray("changed"));

    ASSERT_EQ(service->deletePreset(id, true, QString()), kVXNoErr);
    // The wrapper still carries the identifier of the deleted style. The save must report that it
    // is gone and not quietly create it again.
    EXPECT_EQ(service->savePreset(s.get(), true, QString()), kVXErrNotFound);
    // The vector still holds one style from the earlier call, so an empty result also shows that
    // the call replaces the old content instead of appending to it.
    ASSERT_EQ(service->presetsByCategoryCopy(cat, &list), kVXNoErr);
    EXPECT_TRUE(list.empty());
}

TEST_F(PresetStore, RefusedSavesLeaveTheStoreUnchanged) {
    const QString cat = makeCategory("grain", "p");
    struct Case {
        const char* what;
        QString name;
        QString category;
    };
    // Each case has a single fault: the two bad names come with a category that exists, and the
    // unknown category comes with a good name. A refusal can then only have the cause named in
    // what.
    for (const Case& c : {Case{"empty name", "", cat}, Case{"blank name", "   ", cat},
                          Case{"unknown category", "Fine", "no-such-category"}}) {
        VXNDPresetOwner s(new VXNDPresetWrapper("x", kVXNDUsageStyle));
        s.get()->setName(c.name);
        s.get()->addCategoryID(c.category);
        EXPECT_EQ(service->savePreset(s.get(), false, QString()), kVXErrBadArgument) << c.what;
        // A refused style must not walk away with an identifier, or a later save could take it for
        // one that is stored.
        EXPECT_TRUE(s.get()->getUUID().isEmpty()) << c.what;
    }
    VXNDSearchParams all;
    std::vector<VXNDPresetOwner> found;
    ASSERT_EQ(service->searchPresets(all, &found), kVXNoErr);
    EXPECT_TRUE(found.empty());

    // One category per usage, type and plug-in.
    VXNDCategoryOwner twin(new VXNDPresetCategory());
    twin.get()->setUsage(kVXNDUsageStyle);
    twin.get()->setType("grain");
    twin.get()->setPluginIDs({"p"});
    EXPECT_EQ(service->saveCategory(twin.get(), QString()), kVXErrBadArgument);
    VXNDCategoryOwner noType(new VXNDPresetCategory());
    noType.get()->setUsage(kVXNDUsageStyle);
    EXPECT_EQ(service->saveCategory(noType.get(), QString()), kVXErrBadArgument);
    // An unknown category is an error, whereas an existing category without presets gives kVXNoErr
    // and an empty list.
    EXPECT_EQ(service->presetsByCategoryCopy("no-such-category", &found), kVXErrNotFound);
}

TEST_F(PresetStore, SearchMatchesNamesIgnoringCaseWithinUsagePluginAndVisibility) {
    const QString cat = makeCategory("grain", "p");
    makeStyle("Strong Grain", cat, true);
    makeStyle("strong", cat);
    makeStyle("Strong", makeCategory("grain", "q"), false, "q");
    VXNDPresetOwner hidden = makeStyle("STRONG", cat);
    // The style is first saved visible and then hidden by an update, so the search has to go by
    // the stored mark as it is now.
    hidden.get()->setVisibleToUser(false);
    ASSERT_EQ(service->savePreset(hidden.get(), true, QString()), kVXNoErr);
    ASSERT_EQ(service->addPreset("legacy", "Strong", "Old", "x", false), kVXNoErr); // usage 0

    struct Case {
        VXNDSearchParams params;
        QStringList expected;
    };
    // The first case leaves only "strong": "Strong Grain" is a factory style, "Strong" belongs to
    // q and "STRONG" is hidden. "grain" finds "Strong Grain", so a part of the name is enough. An
    // empty plug-in takes in both p and q, and usage 0 takes in every usage, which adds the second
    // "Strong" from the legacy preset.
    const Case cases[] = {
        {{"strong", "p", false, false, kVXNDUsageStyle}, {"strong"}},
        {{"STRONG", "p", false, true, kVXNDUsageStyle}, {"STRONG", "strong"}},
        {{"grain", "p", true, false, kVXNDUsageStyle}, {"Strong Grain"}},
        {{"Strong", "", false, false, kVXNDUsageStyle}, {"Strong", "strong"}},
        {{"Strong", "", false, false, 0}, {"Strong", "Strong", "strong"}},
        {{"Absent", "p", false, false, kVXNDUsageStyle}, {}},
    };
    for (const Case& c : cases) {
        std::vector<VXNDPresetOwner> found;
        ASSERT_EQ(service->searchPresets(c.params, &found), kVXNoErr);
        QStringList got = names(found);
        // Both lists are sorted the same way because the order of search results is not checked
        // here. The case-sensitive sort gives names that differ only in case a fixed order.
        got.sort(Qt::CaseSensitive);
        QStringList want = c.expected;
        want.sort(Qt::CaseSensitive);
        EXPECT_EQ(got, want) << c.params.text.toStdString() << " in " << c.params.pluginID.toStdString();
    }
}

TEST_F(PresetStore, ShippedStylesInstallOnceAsFactoryStylesWithTheirDefault) {
    // The default is the middle entry, so neither taking the first nor the last style of the list
    // would pass.
    const QList<VXNDDefaultStyle> styles = {
        {"filmgrain", "Film Grain", "fx", "Subtle", "s", false},
        {"filmgrain", "Film Grain", "fx", "Moderate", "m", true},
        {"filmgrain", "Film Grain", "fx", "Strong", "t", false},
    };
    ASSERT_EQ(service->installDefaultStyles(styles), kVXNoErr);
    VXNDCategoryOwner cat;
    ASSERT_EQ(service->getCategoryCopy(kVXNDUsageStyle, "filmgrain", "fx", cat.out()), kVXNoErr);
    ASSERT_TRUE(cat);
    // The identifier follows from type, plug-in and name alone. That lets a later install
    // recognise a style it stored before, and lets this test name one without searching for it.
    const QString moderate = VXNDService::defaultStyleID("filmgrain", "fx", "Moderate");
    EXPECT_EQ(cat.get()->defaultPreset(), moderate);

    // A user style beside them survives a second install, which adds nothing.
    VXNDPresetOwner mine = makeStyle("Mine", cat.get()->getUUID(), false, "fx");
    ASSERT_EQ(service->installDefaultStyles(styles), kVXNoErr);
    std::vector<VXNDPresetOwner> list;
    ASSERT_EQ(service->presetsByCategoryCopy(cat.get()->getUUID(), &list), kVXNoErr);
    // Four names, not seven: the second install recognised its three styles. The comparison is not
    // sorted first, so it also expects the category's presets in order of name.
    EXPECT_EQ(names(list), (QStringList{"Mine", "Moderate", "Strong", "Subtle"}));
    for (const VXNDPresetOwner& p : list)
        EXPECT_EQ(p.get()->isFactory(), p.get()->name() != "Mine") << p.get()->name().toStdString();
    VXNDPresetOwner m;
    ASSERT_EQ(service->getPresetCopy(moderate, m.out()), kVXNoErr);
    EXPECT_EQ(m.get()->data(), QByteArray("m"));

    EXPECT_EQ(service->installDefaultStyles({{"", "x", "fx", "Nameless type", "d", false}}),
              kVXErrBadArgument);
}

namespace {

// Counts messages and the records in them separately, because one message can carry several
// changes. The tests read the counts right after a call to the service, so they rely on messages
// being delivered before that call returns.
class MessageCounter : public IVXNDServiceListener {
public:
    void messageReceived(const VXNDServiceMsg& message) override {
        ++messages;
        records += int(message.records.size());
    }
    int messages = 0, records = 0;
};

} // namespace

// The product installs its styles at every start: a style stored as it
// ships is not written again (the store tells nothing), one whose settings
// changed in a newer release is.
TEST_F(PresetStore, ShippedStylesStoredAsTheyShipAreNotWrittenAgain) {
    QList<VXNDDefaultStyle> styles = {
        {"vignette", "Vignette", "fx", "Subtle", "s", true},
        {"vignette", "Vignette", "fx", "Strong", "t", false},
    };
    ASSERT_EQ(service->installDefaultStyles(styles), kVXNoErr);
    auto* counter = new MessageCounter();
    // The listener is added only after the first install, whose messages would otherwise be
    // counted too.
    service->addListener(counter);
    ASSERT_EQ(service->installDefaultStyles(styles), kVXNoErr);
    EXPECT_EQ(counter->messages, 0);
    // Type, plug-in and name stay the same, and with them the identifier, so the changed data has
    // to reach the row already stored. How many messages this takes is left open.
    styles[1].data = "t2";
    ASSERT_EQ(service->installDefaultStyles(styles), kVXNoErr);
    EXPECT_GT(counter->messages, 0);
    service->removeListener(counter);
    counter->Release();
    VXNDPresetOwner strong;
    ASSERT_EQ(service->getPresetCopy(VXNDService::defaultStyleID("vignette", "fx", "Strong"), strong.out()),
              kVXNoErr);
    EXPECT_EQ(strong.get()->data(), QByteArray("t2"));
    VXNDCategoryOwner cat;
    ASSERT_EQ(service->getCategoryCopy(kVXNDUsageStyle, "vignette", "fx", cat.out()), kVXNoErr);
    EXPECT_EQ(cat.get()->defaultPreset(), VXNDService::defaultStyleID("vignette", "fx", "Subtle"));
}

// Many presets in one transaction: one that cannot be stored is left out
// alone, the others are stored (and stay after a reopen), told in one
// message.
TEST_F(PresetStore, PresetsSavedTogetherLeaveOutOnlyTheOneThatFails) {
    const QString cat = makeCategory("grain", "p");
    auto* counter = new MessageCounter();
    service->addListener(counter);
    std::vector<VXNDPresetOwner> owned;
    // The bad preset stands in the middle, so the test sees both that earlier work is not undone
    // and that the presets after the failure are still handled.
    for (const char* category : {"good", "no-such-category", "good"}) {
        VXNDPresetOwner s(new VXNDPresetWrapper("archive", kVXNDUsageStyle));
        // The size is read before the preset is appended, so the names run "Batch 0", "Batch 1",
        // "Batch 2" and match the positions in results.
        s.get()->setName(QStringLiteral("Batch %1").arg(owned.size()));
        s.get()->addCategoryID(QLatin1String(category) == QLatin1String("good") ? cat : QString(category));
        owned.push_back(std::move(s));
    }
    // These pointers are only borrowed. owned has to stay alive and unchanged while they are in
    // use.
    std::vector<VXNDPresetWrapper*> presets;
    for (const VXNDPresetOwner& p : owned)
        presets.push_back(p.get());
    std::vector<VXResult> results;
    // The overall result is an error although two presets were stored. Only results, in the order
    // of the input, tells which ones failed.
    EXPECT_EQ(service->savePresets(presets, QString(), &results), kVXErrBadArgument);
    EXPECT_EQ(results, (std::vector<VXResult>{kVXNoErr, kVXErrBadArgument, kVXNoErr}));
    EXPECT_TRUE(owned[1].get()->getUUID().isEmpty());
    EXPECT_EQ(counter->messages, 1);
    EXPECT_EQ(counter->records, 2);
    service->removeListener(counter);
    counter->Release();

    close();
    open();
    std::vector<VXNDPresetOwner> list;
    ASSERT_EQ(service->presetsByCategoryCopy(cat, &list), kVXNoErr);
    EXPECT_EQ(names(list), (QStringList{"Batch 0", "Batch 2"}));
    // Reads with a plain pointer instead of an owner: the copy handed out belongs to the caller,
    // who has to release it.
    for (int i : {0, 2}) {
        VXNDPresetWrapper* back = nullptr;
        ASSERT_EQ(service->getPresetCopy(owned[size_t(i)].get()->getUUID(), &back), kVXNoErr);
        EXPECT_EQ(back->data(), QByteArray("archive"));
        back->Release();
    }
    // Nothing to store is no failure.
    EXPECT_EQ(service->savePresets({}, QString(), &results), kVXNoErr);
    EXPECT_TRUE(results.empty());
}
