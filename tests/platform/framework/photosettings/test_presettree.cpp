// The preset store's tree of categories against real SQLite files: nested
// user categories with their parents and hidden marks, memberships, the
// conversion of an older settings database, the refusals that keep the tree
// whole (a cycle, a name taken in the same parent, a category still holding
// others) and the change records of categories.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <map>
#include <vector>

#include "file_fixture.h"
#include "vx/framework/IVXNDServiceQItemModel.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {

// Builds trees of categories through the service and checks them by reading them back, after a
// restart where storage matters. Parents have to be saved before their children, and categories
// before the presets in them, since each save checks the identifiers it refers to. An empty parent
// stands for the top level throughout. The conversion tests first swap the database for an older
// one with version3File and then call open(), which converts it. Afterwards they look into the
// file directly or compare its bytes, with no service left open on it.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Flattens each record to its type number and identifier, as in "205 <id>", in order of arrival.
// One comparison of lists then checks the kind, the target and the order of all changes, and a
// record without an identifier ends in a blank.
class TreeRecorder : public IVXNDServiceListener {
public:
    void messageReceived(const VXNDServiceMsg& message) override {
        for (const VXNDServiceRecord& r : message.records)
            seen.append(QStringLiteral("%1 %2").arg(r.type).arg(r.guid));
    }
    QStringList seen;
};

// Holds one service over a folder of its own. The service pointer is null whenever no service is
// open, and TearDown relies on that: a test whose open() fails has to release the object and clear
// the pointer itself.
class PresetTree : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testfiles::tempRoot("pt-");
        ASSERT_EQ(open(), kVXNoErr);
    }
    void TearDown() override { close(); }
    QString folder() const { return dir + "/NDService"; }
    QString file() const { return folder() + "/" + VXNDService::kDatabaseFileName; }
    // Returns the result instead of asserting it, because some tests expect the opening to fail.
    // The service object exists even then and is still owned by the fixture.
    VXResult open() {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(folder(), true));
        params->setFactoryPresetFileLocation(VXQtPath(dir + "/Factory", true));
        service = new VXNDService();
        const VXResult err = service->open(params);
        params->Release();
        return err;
    }
    void close() {
        if (!service) return;
        service->shutdown();
        service->Release();
        service = nullptr;
    }
    // A user category as the category dialogs make them.
    QString makeCategory(const QString& name, const QString& parent = QString(),
                         const QStringList& plugins = {"resize"}) {
        VXNDCategoryOwner c(new VXNDPresetCategory());
        c.get()->setUsage(kVXNDUsageMerge);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        c.get()->setName(name);
        c.get()->setParentUUID(parent);
        c.get()->setPluginIDs(plugins);
        EXPECT_EQ(service->saveCategory(c.get(), QString()), kVXNoErr) << name.toStdString();
        // After a refused save this is empty, and an empty parent means the top level. A failure
        // here can therefore bring further ones in tests that nest below the result.
        return c.get()->uuid();
    }
    // The categories must be stored already, or the save is refused. The data contains the name,
    // which keeps the presets distinguishable by content.
    QString makePreset(const QString& name, const QStringList& categories) {
        VXNDPresetOwner p(new VXNDPresetWrapper("archive of " + name.toUtf8(), kVXNDUsageMerge));
        p.get()->setName(name);
        for (const QString& c : categories)
            p.get()->addCategoryMembership(c);
        EXPECT_EQ(service->savePreset(p.get(), false, QString()), kVXNoErr) << name.toStdString();
        return p.get()->uuid();
    }
    // Closes the service and puts a version 3 settings file in its place
    // with the rows of sql, written without converting it.
    void version3File(const char* sql) {
        // The service has to let go of the file before the folder is removed. Removing the whole
        // folder also takes away anything SQLite keeps beside the database, which must not be
        // combined with the new file.
        close();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        ASSERT_EQ(VXNDService::buildDatabaseAtVersion(VXQtPath(folder(), true), 3), kVXNoErr);
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        // A list ending at 3: nothing is migrated.
        ASSERT_EQ(db.open(file(), {{3, "SELECT 1"}}, false, "test", &version, &created), kVXNoErr);
        ASSERT_EQ(version, 3);
        ASSERT_EQ(db.execScript(sql), kVXNoErr);
    }
    // Gives an empty owner for an unknown identifier, which the lookup does not treat as an error.
    // Tests use this to check that a category is gone, and must not call get() for its members in
    // that case.
    VXNDCategoryOwner category(const QString& id) {
        VXNDCategoryOwner c;
        EXPECT_EQ(service->getCategoryByUUIDCopy(id, c.out()), kVXNoErr);
        return c;
    }
    // "name" of each sub-category, through the iterator the models use.
    QStringList children(const QString& parent, bool userHidden = false, bool notVisible = false) {
        VXNDCategoryIterator* it = nullptr;
        EXPECT_EQ(VXNDUtilities::categoryIteratorCreate(parent, userHidden, notVisible, &it, service),
                  kVXNoErr);
        QStringList out;
        // Without an iterator the failed check above is already reported. Returning here keeps the
        // test from using a null pointer.
        if (!it) return out;
        VXNDPresetCategory* c = nullptr;
        // The categories handed out by next are not released here, so they are used only within
        // the loop.
        while (it->next(&c))
            out << c->name();
        EXPECT_EQ(it->count(), out.size());
        it->Release();
        return out;
    }
    // Lists the names of the presets directly in the category, in the order of the iterator. Like
    // children, it returns an empty list if no iterator was made.
    QStringList members(const QString& categoryID) {
        VXNDPresetIterator* it = nullptr;
        EXPECT_EQ(VXNDUtilities::presetIteratorCreate(categoryID, &it, service), kVXNoErr);
        QStringList out;
        if (!it) return out;
        VXNDPresetWrapper* p = nullptr;
        while (it->next(&p))
            out << p->name();
        it->Release();
        return out;
    }

    QString dir;
    VXNDService* service = nullptr;
};

} // namespace

TEST_F(PresetTree, NestedCategoriesMarksAndMembershipsSurviveARestart) {
    const QString web = makeCategory("Web");
    const QString portrait = makeCategory("Portrait", web);
    const QString small = makeCategory("Small", portrait);
    const QString print = makeCategory("Print");
    // Made, read back and saved again with the mark, so the mark travels through an update of a
    // stored category and not through its creation.
    VXNDCategoryOwner hidden = category(makeCategory("Old sizes", web));
    hidden.get()->setUserHidden(true);
    ASSERT_EQ(service->saveCategory(hidden.get(), QString()), kVXNoErr);
    VXNDCategoryOwner program(new VXNDPresetCategory());
    program.get()->setUsage(kVXNDUsageStyle);
    program.get()->setType("export_style");
    program.get()->setName("Export");
    // This is a different mark from the user's: a category the program keeps for itself. It sits
    // at the top level because no parent is set.
    program.get()->setVisibleToUser(false);
    ASSERT_EQ(service->saveCategory(program.get(), QString()), kVXNoErr);
    const QString both = makePreset("Web 1200", {web, small});
    makePreset("A4", {print});
    close();
    ASSERT_EQ(open(), kVXNoErr);

    EXPECT_EQ(category(small).get()->parentUUID(), portrait);
    EXPECT_EQ(category(portrait).get()->parentUUID(), web);
    EXPECT_TRUE(category(web).get()->parentUUID().isEmpty());
    EXPECT_TRUE(category(hidden.get()->uuid()).get()->userHidden());
    EXPECT_FALSE(category(web).get()->userHidden());
    // The iterator's two flags widen the list by the user's hidden mark and
    // by the program's own categories.
    struct Case {
        QString parent;
        bool userHidden, notVisible;
        QStringList expected;
    };
    // "Export" appears only with notVisible and "Old sizes" only with userHidden, so neither flag
    // stands in for the other. "Print" comes before "Web" although it was made later, so the order
    // is by name. An existing category without children gives an empty list, not an error.
    for (const Case& c :
         {Case{"", false, false, {"Print", "Web"}}, Case{"", false, true, {"Export", "Print", "Web"}},
          Case{web, false, false, {"Portrait"}}, Case{web, true, false, {"Old sizes", "Portrait"}},
          Case{web, true, true, {"Old sizes", "Portrait"}}, Case{small, true, true, {}}})
        EXPECT_EQ(children(c.parent, c.userHidden, c.notVisible), c.expected)
            << c.parent.toStdString() << " " << c.userHidden << c.notVisible;

    VXNDPresetOwner p;
    ASSERT_EQ(service->getPresetCopy(both, p.out()), kVXNoErr);
    QStringList memberships = p.get()->categories();
    // The order of memberships is not checked. The identifiers are made when saving, so the
    // expected list has to be sorted as well.
    memberships.sort();
    QStringList expected{web, small};
    expected.sort();
    EXPECT_EQ(memberships, expected);
    EXPECT_EQ(members(small), QStringList{"Web 1200"});
    EXPECT_EQ(members(print), QStringList{"A4"});

    struct Has {
        QString id;
        bool categories, presets;
    };
    // Only direct content counts: portrait holds the category small but no presets, although small
    // has one. The top level holds categories and no presets. For an unknown identifier both
    // answers are simply false.
    for (const Has& h : {Has{web, true, true}, Has{portrait, true, false}, Has{small, false, true},
                         Has{"", true, false}, Has{"no-such-category", false, false}}) {
        EXPECT_EQ(VXNDUtilities::hasCategories(h.id, service), h.categories) << h.id.toStdString();
        EXPECT_EQ(VXNDUtilities::hasPresets(h.id, service), h.presets) << h.id.toStdString();
    }
    // The iterators are stricter than the two questions above: an unknown category is an error and
    // the pointer stays null, which sets it apart from a category that is merely empty.
    VXNDCategoryIterator* none = nullptr;
    EXPECT_EQ(VXNDUtilities::categoryIteratorCreate("no-such-category", false, false, &none, service),
              kVXErrNotFound);
    EXPECT_EQ(none, nullptr);
    VXNDPresetIterator* noPresets = nullptr;
    EXPECT_EQ(VXNDUtilities::presetIteratorCreate("no-such-category", &noPresets, service), kVXErrNotFound);
    EXPECT_EQ(noPresets, nullptr);
}

TEST_F(PresetTree, UserCategoryNamesRepeatOnlyInDifferentParents) {
    const QString web = makeCategory("Web");
    const QString print = makeCategory("Print");
    const QString webSmall = makeCategory("Small", web);
    const QString printSmall = makeCategory("Small", print);
    EXPECT_NE(webSmall, printSmall);
    // Another module's category of the same name never meets this one in a
    // list.
    makeCategory("Web", QString(), {"develop"});

    struct Case {
        const char* what;
        QString name, parent;
        QStringList plugins;
        VXResult expected;
    };
    // The cases share one store, so accepted categories stay for the cases after them. One common
    // plug-in is enough for a clash: {"develop", "x"} meets the "Web" of develop. Names are
    // compared with their case, so "small" may stand beside "Small".
    for (const Case& c :
         {Case{"the same name in the same parent", "Small", web, {"resize"}, kVXErrBadArgument},
          Case{"at the top level", "Web", "", {"resize"}, kVXErrBadArgument},
          Case{"a plug-in in common", "Web", "", {"develop", "x"}, kVXErrBadArgument},
          Case{"another case", "small", web, {"resize"}, kVXNoErr},
          Case{"another parent", "Small", webSmall, {"resize"}, kVXNoErr}}) {
        VXNDCategoryOwner cat(new VXNDPresetCategory());
        cat.get()->setUsage(kVXNDUsageMerge);
        cat.get()->setType(VXNDPresetCategory::kUserCategoryType);
        cat.get()->setName(c.name);
        cat.get()->setParentUUID(c.parent);
        cat.get()->setPluginIDs(c.plugins);
        EXPECT_EQ(service->saveCategory(cat.get(), QString()), c.expected) << c.what;
        // The identifier is filled in only by a save that succeeded.
        EXPECT_EQ(cat.get()->uuid().isEmpty(), c.expected != kVXNoErr) << c.what;
    }
    // Saving a category again under its own name is no clash.
    VXNDCategoryOwner again = category(webSmall);
    // The check for taken names has to leave out the category being saved, or no stored category
    // could ever be saved again.
    EXPECT_EQ(service->saveCategory(again.get(), QString()), kVXNoErr);

    // By name: the top-level one first, whatever was made first.
    const QString nestedFirst = makeCategory("Sizes", web);
    const QString topLevel = makeCategory("Sizes");
    VXNDCategoryOwner found;
    ASSERT_EQ(service->getCategoryByNameCopy(VXNDPresetCategory::kUserCategoryType, "Sizes", 0, found.out()),
              kVXNoErr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.get()->uuid(), topLevel);
    ASSERT_EQ(service->getCategoryByNameCopy(VXNDPresetCategory::kUserCategoryType, "Small", 0, found.out()),
              kVXNoErr);
    ASSERT_TRUE(found);
    // Three categories are called "Small" by now. The one two levels down must not be returned,
    // while which of the other two comes back is left open.
    EXPECT_TRUE(found.get()->uuid() == webSmall || found.get()->uuid() == printSmall);
    // Usage 0 above accepted any usage. Here the name exists, but only with the merge usage, so
    // asking for the style usage finds nothing, again without an error.
    ASSERT_EQ(service->getCategoryByNameCopy(VXNDPresetCategory::kUserCategoryType, "Sizes", kVXNDUsageStyle,
                                             found.out()),
              kVXNoErr);
    EXPECT_FALSE(found);
    ASSERT_EQ(service->getCategoryByNameCopy(VXNDPresetCategory::kUserCategoryType, "Absent", 0, found.out()),
              kVXNoErr);
    EXPECT_FALSE(found);
    (void)nestedFirst;
}

TEST_F(PresetTree, ACategoryIsNeverPlacedBelowItselfOrAnUnknownParent) {
    const QString a = makeCategory("A");
    const QString b = makeCategory("B", a);
    const QString c = makeCategory("C", b);
    const QString other = makeCategory("Other");
    struct Case {
        const char* what;
        QString moved, newParent;
        VXResult expected;
    };
    // The cases run in order on the same tree, A over B over C with Other beside it. The refusals
    // leave it alone, then C moves below Other and B moves to the top. At the end A, B and Other
    // stand at the top level, with C below Other.
    for (const Case& t :
         {Case{"onto itself", a, a, kVXErrBadArgument}, Case{"onto its child", a, b, kVXErrBadArgument},
          Case{"onto its grandchild", a, c, kVXErrBadArgument},
          Case{"into a parent that is not there", b, "no-such-category", kVXErrBadArgument},
          Case{"onto another branch", c, other, kVXNoErr}, Case{"to the top level", b, "", kVXNoErr}}) {
        VXNDCategoryOwner moving = category(t.moved);
        const QString before = moving.get()->parentUUID();
        moving.get()->setParentUUID(t.newParent);
        EXPECT_EQ(service->saveCategory(moving.get(), QString()), t.expected) << t.what;
        // Reads the parent from the store again, not from the changed copy. Any error code is
        // nonzero, so a refused move expects the old parent and an accepted one the new parent.
        EXPECT_EQ(category(t.moved).get()->parentUUID(), t.expected ? before : t.newParent) << t.what;
    }
    // Each category is reached once from the top: no cycle was stored.
    std::map<QString, int> reached;
    // Walks the tree from the top level, named by the empty string, with both flags on so that no
    // category is passed over.
    std::vector<QString> todo{QString()};
    while (!todo.empty()) {
        const QString parent = todo.back();
        todo.pop_back();
        std::vector<VXNDCategoryOwner> subs;
        ASSERT_EQ(service->subCategoriesCopy(parent, true, true, &subs), kVXNoErr);
        for (const VXNDCategoryOwner& s : subs) {
            // The assertion ends the test at the second visit, so a cycle that can be reached from
            // the top cannot keep this loop running forever.
            ASSERT_EQ(++reached[s.get()->uuid()], 1);
            todo.push_back(s.get()->uuid());
        }
    }
    // Categories that formed a closed ring would hang below none of the top-level ones and never
    // be visited. Only the count of four shows that none was lost that way.
    EXPECT_EQ(reached.size(), 4u);
}

TEST_F(PresetTree, DeletingACategoryKeepsItsPresetsAndRefusesWhileItHoldsCategories) {
    const QString web = makeCategory("Web");
    const QString small = makeCategory("Small", web);
    const QString favorites = makeCategory(VXNDPresetCategory::kFavoritesCategoryName);
    // One preset keeps another membership after the deletion and the other loses its only one, so
    // both outcomes are checked below.
    const QString shared = makePreset("Shared", {small, favorites});
    const QString alone = makePreset("Alone", {small});

    VXNDCategoryOwner parent = category(web);
    EXPECT_EQ(service->deleteCategory(parent.get(), QString()), kVXErrBadArgument);
    EXPECT_TRUE(category(web));
    VXNDCategoryOwner child = category(small);
    ASSERT_EQ(service->deleteCategory(child.get(), QString()), kVXNoErr);
    EXPECT_FALSE(category(small));
    // The copy still carries its identifier, so deleting it twice is told apart from deleting a
    // category that never had one.
    EXPECT_EQ(service->deleteCategory(child.get(), QString()), kVXErrNotFound);
    // The presets stay, without the membership of the deleted category.
    VXNDPresetOwner p;
    ASSERT_EQ(service->getPresetCopy(shared, p.out()), kVXNoErr);
    EXPECT_EQ(p.get()->categories(), QStringList{favorites});
    ASSERT_EQ(service->getPresetCopy(alone, p.out()), kVXNoErr);
    // A preset without any category is still stored and can be found by its identifier.
    EXPECT_TRUE(p.get()->categories().isEmpty());
    EXPECT_FALSE(VXNDUtilities::hasCategories(web, service));
    // The same copy that was refused above is accepted now, as the child it held is gone.
    ASSERT_EQ(service->deleteCategory(parent.get(), QString()), kVXNoErr);
    // A category without an identifier cannot name anything stored, which is a bad argument. A
    // null pointer has an error of its own.
    VXNDCategoryOwner unnamed(new VXNDPresetCategory());
    EXPECT_EQ(service->deleteCategory(unnamed.get(), QString()), kVXErrBadArgument);
    EXPECT_EQ(service->deleteCategory(nullptr, QString()), kVXErrNullObject);
}

TEST_F(PresetTree, CategoryChangesAreAnnouncedWithTheCategoryAndIngestionUnderItsOwnNumber) {
    auto* presets = new TreeRecorder();
    auto* photos = new TreeRecorder();
    // Each listener asks for one category of messages. The second one shows that changes to
    // presets and categories do not reach listeners of photo settings.
    service->addListener(presets, VXNDServiceMsg::kCategoryPresets);
    service->addListener(photos, VXNDServiceMsg::kCategoryPhotoSettings);
    const QString web = makeCategory("Web");
    VXNDCategoryOwner c = category(web);
    c.get()->setName("Web pages");
    ASSERT_EQ(service->saveCategory(c.get(), "rename"), kVXNoErr);
    const QString preset = makePreset("Web 1200", {web});
    ASSERT_EQ(service->deleteCategory(c.get(), QString()), kVXNoErr);
    // The folder is created empty, so the ingestion succeeds without adding presets and its own
    // record is the only one it can leave.
    QDir().mkpath(dir + "/Factory");
    ASSERT_EQ(service->ingestPresets(false), kVXNoErr);
    // A refused save announces nothing.
    VXNDCategoryOwner refused(new VXNDPresetCategory());
    refused.get()->setUsage(kVXNDUsageMerge);
    refused.get()->setType(VXNDPresetCategory::kUserCategoryType);
    refused.get()->setName("Loop");
    refused.get()->setParentUUID("no-such-category");
    EXPECT_EQ(service->saveCategory(refused.get(), QString()), kVXErrBadArgument);

    // In order: 205 for making the category and 205 for renaming it, 201 for the preset, 206 for
    // the deletion and 207 for the ingestion, which names no identifier. The preset that lost its
    // membership through the deletion gets no record of its own.
    EXPECT_EQ(presets->seen,
              (QStringList{"205 " + web, "205 " + web, "201 " + preset, "206 " + web, "207 "}));
    EXPECT_TRUE(photos->seen.isEmpty());
    service->removeListener(presets);
    service->removeListener(photos);
    presets->Release();
    photos->Release();
}

TEST_F(PresetTree, AVersion3DatabaseConvertsWithItsPresetsAndMemberships) {
    // Rows as the service of version 3 wrote them.
    version3File(R"SQL(
INSERT INTO preset_categories(id, usage, name, type, visible, plugins, default_preset, modified)
  VALUES ('c-user', 2, 'My Sizes', 'User', 1, 'resize', '', '2024-01-01'),
         ('c-style', 3, 'Grain', 'filmgrain', 0, 'fx' || char(10) || 'fy', 'p-two', '2024-01-01');
INSERT INTO presets(id, name, category, archive, factory, modified, usage, visible, plugins)
  VALUES ('p-one', 'Web 1200', '', X'00010203', 0, '2024-01-01', 2, 1, 'resize'),
         ('p-two', 'Subtle', '', X'FF', 1, '2024-01-01', 3, 0, 'fx'),
         ('p-old', 'Legacy', 'Basics', X'AA', 0, '2024-01-01', 0, 1, '');
INSERT INTO preset_category_members(preset_id, category_id)
  VALUES ('p-one', 'c-user'), ('p-two', 'c-style'), ('p-two', 'c-user');
)SQL");
    ASSERT_EQ(open(), kVXNoErr);
    bool passed = false;
    // The result tells whether the check could run and passed tells what it found, so both have to
    // be looked at.
    ASSERT_EQ(VXNDService::verifyDatabase(VXQtPath(folder(), true), &passed), kVXNoErr);
    EXPECT_TRUE(passed);

    VXNDCategoryOwner user = category("c-user");
    ASSERT_TRUE(user);
    EXPECT_EQ(user.get()->name(), "My Sizes");
    EXPECT_EQ(user.get()->type(), "User");
    EXPECT_EQ(user.get()->usage(), 2);
    EXPECT_EQ(user.get()->pluginIDs(), QStringList{"resize"});
    // Parent and hidden mark did not exist in version 3. Converted categories must end up at the
    // top level and not hidden.
    EXPECT_TRUE(user.get()->parentUUID().isEmpty());
    EXPECT_FALSE(user.get()->userHidden());
    VXNDCategoryOwner style = category("c-style");
    ASSERT_TRUE(style);
    EXPECT_EQ(style.get()->pluginIDs(), (QStringList{"fx", "fy"}));
    EXPECT_EQ(style.get()->defaultPreset(), "p-two");
    EXPECT_FALSE(style.get()->isVisibleToUser());

    struct Expected {
        const char* id;
        const char* name;
        QByteArray data;
        int usage;
        bool factory, visible;
        QStringList categories;
    };
    // The length 4 is given because the data starts with a zero byte, where a plain C string would
    // end at once and be empty. "p-old" is expected without categories: its old text "Basics" is
    // not turned into a membership.
    for (const Expected& e :
         {Expected{"p-one", "Web 1200", QByteArray("\x00\x01\x02\x03", 4), 2, false, true, {"c-user"}},
          Expected{"p-two", "Subtle", "\xff", 3, true, false, {"c-style", "c-user"}},
          Expected{"p-old", "Legacy", "\xaa", 0, false, true, {}}}) {
        VXNDPresetOwner p;
        ASSERT_EQ(service->getPresetCopy(e.id, p.out()), kVXNoErr) << e.id;
        EXPECT_EQ(p.get()->name(), e.name);
        EXPECT_EQ(p.get()->data(), e.data) << e.id;
        EXPECT_EQ(p.get()->usage(), e.usage) << e.id;
        EXPECT_EQ(p.get()->isFactory(), e.factory) << e.id;
        EXPECT_EQ(p.get()->isVisibleToUser(), e.visible) << e.id;
        QStringList got = p.get()->categories();
        got.sort();
        EXPECT_EQ(got, e.categories) << e.id;
    }
    // "Subtle" is hidden from the user and has usage 3, while the category has usage 2. Membership
    // alone decides whether it is listed.
    EXPECT_EQ(members("c-user"), (QStringList{"Subtle", "Web 1200"}));
    // The converted file takes the new columns.
    EXPECT_NE(makeCategory("Nested", "c-user"), QString());
    close();
    VXSQLiteDatabase db;
    int32_t version = 0;
    bool created = false;
    // The list ends at the latest version, so this opening migrates nothing and version receives
    // the number that the conversion left in the file.
    ASSERT_EQ(db.open(file(), {{VXNDService::latestVersion(), "SELECT 1"}}, true, "test", &version, &created),
              kVXNoErr);
    EXPECT_EQ(version, 4);
    // Fixes the number itself. With a newer schema this test fails and has to be looked at again,
    // together with the version expected above.
    EXPECT_EQ(VXNDService::latestVersion(), 4);
}

TEST_F(PresetTree, AFileThatCannotBeConvertedWhollyStaysAtItsVersion) {
    // A version 3 file that someone gave the new column already: the
    // conversion fails part way and changes nothing at all.
    version3File("ALTER TABLE preset_categories ADD COLUMN user_hidden TEXT;"
                 "INSERT INTO preset_categories(id, usage, name, type, modified) "
                 "VALUES ('c', 2, 'Kept', 'User', 'x')");
    EXPECT_EQ(open(), kVXErrCatalogConversion);
    // The opening failed, so the object is only released, without a shutdown. Clearing the pointer
    // keeps TearDown from using it again.
    service->Release();
    service = nullptr;
    VXSQLiteDatabase db;
    int32_t version = 0;
    bool created = false;
    ASSERT_EQ(db.open(file(), {{3, "SELECT 1"}}, true, "test", &version, &created), kVXNoErr);
    EXPECT_EQ(version, 3);
    // The first step of the conversion (the parent column) was undone too.
    VXSQLiteStatement s = db.prepare("SELECT name FROM pragma_table_info('preset_categories') WHERE "
                                     "name = 'parent'");
    EXPECT_FALSE(s.next());
    VXSQLiteStatement kept = db.prepare("SELECT name FROM preset_categories WHERE id = 'c'");
    ASSERT_TRUE(kept.next());
    EXPECT_EQ(kept.text(0), "Kept");
}

TEST_F(PresetTree, ADamagedOrNewerDatabaseIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        VXResult expected;
    };
    for (const Case& c : {Case{"damaged", kVXErrDatabaseCorrupt}, Case{"newer", kVXErrDatabaseTooNew}}) {
        SCOPED_TRACE(c.what);
        // Both cases begin with a proper version 3 file marked as version 9, which lies above the
        // latest version 4. The damaged case then overwrites the whole file.
        version3File("PRAGMA user_version = 9");
        if (c.expected == kVXErrDatabaseCorrupt)
            testfiles::write(file(), QByteArray("SQLite format 3") + QByteArray(4000, '\x5a'));
        // Read after the damage is done and before the opening, so the comparison covers only what
        // the opening does to the file.
        const QByteArray before = fileBytes(file());
        const QStringList entriesBefore = QDir(folder()).entryList(QDir::Files);
        EXPECT_EQ(open(), c.expected);
        service->Release();
        service = nullptr;
        EXPECT_EQ(fileBytes(file()), before);
        // Comparing the names as well shows that the refused opening left no journal, backup or
        // other new file in the folder.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files), entriesBefore);
    }
}

TEST(PresetWrapper, MembershipNamesAndADeepCopyThatStandsAlone) {
    VXNDPresetOwner p(new VXNDPresetWrapper("data", kVXNDUsageMerge));
    p.get()->setUUID("id-1");
    p.get()->setName("Web");
    p.get()->setPluginID({"resize"});
    p.get()->addCategoryMembership("a");
    p.get()->addCategoryMembership("b");
    // Adding "a" a second time and adding an empty identifier both change nothing. The list keeps
    // the order in which the identifiers were first added.
    p.get()->addCategoryMembership("a");
    p.get()->addCategoryMembership(QString());
    EXPECT_EQ(p.get()->categories(), (QStringList{"a", "b"}));
    EXPECT_EQ(p.get()->categoryIDs(), p.get()->categories());
    // The copy is taken before the changes below, so a list or name shared with the original would
    // show up in it. The owner takes over the copy that deepCopy returns.
    VXNDPresetOwner copy(p.get()->deepCopy());
    p.get()->removeCategoryMembership("a");
    p.get()->setName("Changed");
    EXPECT_EQ(p.get()->categories(), QStringList{"b"});
    EXPECT_EQ(copy.get()->categories(), (QStringList{"a", "b"}));
    EXPECT_EQ(copy.get()->name(), "Web");
    EXPECT_EQ(copy.get()->uuid(), "id-1");
    EXPECT_EQ(copy.get()->data(), QByteArray("data"));
    EXPECT_EQ(copy.get()->usage(), kVXNDUsageMerge);
    EXPECT_EQ(copy.get()->pluginIDs(), QStringList{"resize"});
    EXPECT_STREQ(VXNDPresetCategory::kFavoritesCategoryName, "Favorites");
}

TEST(NDServiceQItemModel, RoleValuesBecomeTheIdentifiersTheStoreFilesUnder) {
    const QUuid uuid = QUuid::createUuid();
    const QString plain = uuid.toString(QUuid::WithoutBraces);
    struct Case {
        QVariant value;
        QString expected;
    };
    // The plain text, the text with braces and a QUuid value all have to give the same identifier,
    // or one category would be looked up under several names. Other text is only trimmed, so " web
    // " becomes "web", and its braces stay. Invalid and empty values give an empty identifier.
    for (const Case& c :
         {Case{plain, plain}, Case{uuid.toString(), plain}, Case{QVariant(uuid), plain}, Case{" web ", "web"},
          Case{"{not a uuid}", "{not a uuid}"}, Case{QVariant(), ""}, Case{QString(), ""}})
        EXPECT_EQ(IVXNDServiceQItemModel::uuidFromValue(c.value), c.expected)
            << c.value.toString().toStdString();
    // The key carries the identifier as text and does not count as a GUID, even though this text
    // came from one. Identifiers such as "web" have no GUID form, so text suits both kinds.
    const VXExploreKey key = IVXNDServiceQItemModel::keyForUUID(plain);
    EXPECT_EQ(key.value(), plain);
    EXPECT_EQ(key.origin(), 0);
    EXPECT_FALSE(key.isGuid());
}
