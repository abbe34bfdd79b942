// The catalog's master keyword list: what photos bring into it when they are
// catalogued or edited, what an older catalog is seeded with, how a keyword
// is matched to the spelling the list holds, and the changes it raises.

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include <mutex>

#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"

#include "catalog_fixture.h"
#include "photo_fixture.h"

namespace {

QString tempFolder() {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/catalog-kwl-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

class Recorder : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const VXExploreServiceChange& c : batch)
            if (c.type == kVXExploreChangeKeyword)
                keywordChanges << QString("%1:%2").arg(
                    c.flags & kVXExploreFlagKeywordCreated ? "new" : "gone", c.context);
    }
    QStringList take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(keywordChanges, {});
    }
    std::mutex mutex;
    QStringList keywordChanges;
};

struct Catalog {
    explicit Catalog(const QString& folder) : service(new VXExploreService()) {
        QDir().mkpath(folder);
        bool upgrade = false;
        result = service->open(VXQtPath(folder, true), &upgrade);
        if (!result && upgrade) result = service->upgradeDatabase(nullptr, nullptr);
    }
    ~Catalog() {
        service->shutdown();
        service->Release();
    }
    QStringList list() {
        QStringList paths;
        EXPECT_EQ(service->masterKeywords(&paths), kVXNoErr);
        paths.sort();
        return paths;
    }
    VXExploreService* service;
    VXResult result = kVXNoErr;
};

// A photo as another tool tags it: the flat words and the paths.
scalora_test::PhotoTags tagged(const QStringList& flat, const QStringList& paths) {
    scalora_test::PhotoTags tags;
    for (const QString& k : flat)
        tags.emplace_back("Xmp.dc.subject", k.toStdString());
    for (const QString& k : paths)
        tags.emplace_back("Xmp.lr.hierarchicalSubject", k.toStdString());
    return tags;
}

} // namespace

TEST(CatalogKeywordList, PhotosBringTheirPathsAndTheFlatKeywordsNoPathHolds) {
    const QString dir = tempFolder();
    QDir().mkpath(dir + "/p");
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", dir + "/p/a.jpg",
                                              tagged({"Birds", "Owl", "Sunset"}, {"Birds|Owl"})),
              "");
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", dir + "/p/b.jpg", tagged({"Night"}, {})), "");
    Catalog catalog(dir + "/store");
    ASSERT_EQ(catalog.result, kVXNoErr);
    int32_t added = 0;
    ASSERT_EQ(catalog.service->addPhotos({VXQtPath(dir + "/p/a.jpg"), VXQtPath(dir + "/p/b.jpg")}, &added),
              kVXNoErr);
    ASSERT_EQ(added, 2);
    // Only browsed, their folder brings nothing; catalogued, it brings its
    // photos' keywords, each told once.
    EXPECT_EQ(catalog.list(), QStringList());
    auto* recorder = new Recorder();
    catalog.service->addListener(recorder);
    scalora_test::markCatalogedFolder(catalog.service, dir + "/p");
    EXPECT_EQ(catalog.list(), QStringList({"Birds|Owl", "Night", "Sunset"}));
    catalog.service->flushMessages();
    QStringList told = recorder->take();
    told.sort();
    EXPECT_EQ(told, QStringList({"new:Birds|Owl", "new:Night", "new:Sunset"}));
    // A photo that joins the cataloged folder later brings its own.
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", dir + "/p/c.jpg", tagged({"Harbour"}, {})), "");
    ASSERT_EQ(catalog.service->addPhotos({VXQtPath(dir + "/p/c.jpg")}, &added), kVXNoErr);
    EXPECT_EQ(catalog.list(), QStringList({"Birds|Owl", "Harbour", "Night", "Sunset"}));
    catalog.service->flushMessages();
    recorder->take();

    // A keyword with no photo stays in the list; taking one out leaves its
    // sub-keywords alone; each raises its change once.
    EXPECT_EQ(catalog.service->addKeyword(" Food | Fruit |", true), kVXNoErr);
    EXPECT_EQ(catalog.service->addKeyword("Food|Fruit", true), kVXNoErr); // already there: no change
    EXPECT_EQ(catalog.service->addKeyword("  |", true), kVXErrBadArgument);
    EXPECT_EQ(catalog.service->removeKeyword("Birds", true), kVXNoErr); // not a path of the list
    EXPECT_EQ(catalog.service->removeKeyword("Night|", true), kVXNoErr);
    catalog.service->flushMessages();
    EXPECT_EQ(recorder->take(), QStringList({"new:Food|Fruit", "gone:Birds", "gone:Night"}));
    EXPECT_EQ(catalog.list(), QStringList({"Birds|Owl", "Food|Fruit", "Harbour", "Sunset"}));
    catalog.service->removeListener(recorder);
    recorder->Release();
}

TEST(CatalogKeywordList, AKeywordTakesTheListsSpellingOnlyWhenTheListHoldsIt) {
    const QString dir = tempFolder();
    Catalog catalog(dir + "/store");
    ASSERT_EQ(catalog.result, kVXNoErr);
    for (const char* k : {"Birds|Owl", "Food|Fruit|Apple", "food|fruitcake"})
        ASSERT_EQ(catalog.service->addKeyword(k, false), kVXNoErr);
    const VXExploreHierarchicalKeywordsModel model =
        VXExploreMetadataModel(catalog.service).getHierarchicalKeywordsModelCopy();
    struct Case {
        const char* keyword;
        bool held;
        const char* form;
    } cases[] = {
        {"Birds|Owl", true, "Birds|Owl"},
        {"birds|OWL|", true, "Birds|Owl"},
        {"BIRDS", true, "Birds"},                   // an ancestor is held too
        {"Food|Fruit", true, "Food|Fruit"},         // the exact spelling wins
        {"food|fruitcake", true, "food|fruitcake"}, // not a level of Food|Fruit
        {"Food|Fru", false, "Food|Fru"},            // no level begins a level
        {" Fish | ", false, "Fish"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        QString form;
        EXPECT_EQ(model.normalizeKeywordToMKL(c.keyword, &form), c.held);
        EXPECT_EQ(form, QString(c.form));
    }
    EXPECT_EQ(catalog.service->normalizeKeywordsToMKL({"birds|OWL|", " Fish ", "fish", ""}),
              QStringList({"Birds|Owl|", "Fish"}));
    EXPECT_TRUE(VXExploreHierarchicalKeywordsModel::isHierarchicalKeyword("A|B"));
    EXPECT_FALSE(VXExploreHierarchicalKeywordsModel::isHierarchicalKeyword("A|"));
}

TEST(CatalogKeywordList, AnOlderCatalogIsSeededFromItsPhotosKeywords) {
    const QString store = tempFolder() + "/store";
    QDir().mkpath(store);
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(store, true), 11), kVXNoErr);
    {
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        std::vector<VXSQLiteMigration> none;
        none.push_back({VXExploreService::latestVersion(), "SELECT 1"});
        ASSERT_EQ(db.open(store + "/ExploreService.db", none, false, "test", &version, &created), kVXNoErr);
        ASSERT_EQ(version, 11);
        // Flat words that are levels of the same photo's path come in only
        // through the path; a word that is a level of another photo's path
        // stays a keyword of its own.
        ASSERT_EQ(db.execScript("INSERT INTO metadata(item_guid, keywords, details) VALUES"
                                "('a', 'Birds' || char(10) || 'Owl' || char(10) || 'Sunset', "
                                "'{\"hierarchicalKeywords\":[\"Birds|Owl\", \"Places|Europe|\"]}'),"
                                "('b', 'Owl' || char(10) || ' ' || char(10) || 'Owl', '{}'),"
                                "('c', NULL, NULL);"),
                  kVXNoErr);
    }
    Catalog catalog(store);
    ASSERT_EQ(catalog.result, kVXNoErr);
    EXPECT_EQ(catalog.list(), QStringList({"Birds|Owl", "Owl", "Places|Europe", "Sunset"}));
}
