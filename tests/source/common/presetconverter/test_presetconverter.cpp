// The legacy effects-preset converter over fixture files written for it
// (tests/fixtures/presets/legacy) and a real preset store.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "CXFilterData.h"
#include "StackTestSupport.h"
#include "VXPresetConverter.h"
#include "log_capture.h"
#include "thread_shortage.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/effects/VXEffectsBlend.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace {

// Builds the path by plain concatenation from SCALORA_SOURCE_DIR. With the variable unset, the
// prefix is empty and the result is "/tests/fixtures/...", so the tests that read fixtures fail on
// missing files rather than on a clear message.
QString fixture(const QString& name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/presets/legacy/" + name;
}

// A real preset store in a temporary folder, published as the shared instance for as long as the
// object lives. The converters are constructed without a store argument, so a test must have its
// Store before it converts into one. Two of these must not overlap, because the first to go clears
// the shared pointer for both.
struct Store {
    // Declared before the service and so destroyed last: the destructor body shuts the service
    // down while its database folder is still there, and after that the folder is removed.
    QTemporaryDir dir;
    VXNDService* service = new VXNDService;
    Store() {
        auto* params = new VXNDServiceParams();
        // The database goes into a subfolder path under the temporary folder, so each Store starts
        // empty and leaves nothing for the next test.
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        EXPECT_EQ(kVXNoErr, service->open(params));
        params->Release();
        VXNDService::setSharedInstance(service);
    }
    ~Store() {
        // Unpublish first, then shut down, then drop the reference. In another order, code asking
        // for the shared instance could be handed a service that is closed or gone.
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
    // Looks a category up among the "User" ones without creating it. A missing category leaves the
    // owner empty, and the tests use that as a bool to check that a folder produced no category.
    VXNDCategoryOwner category(const QString& name) {
        VXNDCategoryOwner c;
        service->getCategoryByNameCopy("User", name, 0, c.out());
        return c;
    }
    // Gives the preset names of a category sorted, so that expectations don't hang on the order in
    // which the store returns them. The sort is case-sensitive, which puts "WARM" before "Warm"
    // and both before "sepia". A missing category and one without presets both give an empty list.
    QStringList names(const QString& categoryName) {
        QStringList out;
        VXNDCategoryOwner c = category(categoryName);
        if (!c) return out;
        std::vector<VXNDPresetOwner> presets;
        service->presetsByCategoryCopy(c.get()->getUUID(), &presets);
        for (const VXNDPresetOwner& p : presets)
            out << p.get()->name();
        out.sort();
        return out;
    }
    // Finds a preset by its exact spelling, case included. The match is moved out of the local
    // vector, so its reference outlives it. Without a match the owner is empty, so calls that
    // chain .get()->data() directly count on the preset being there.
    VXNDPresetOwner preset(const QString& categoryName, const QString& name) {
        VXNDCategoryOwner c = category(categoryName);
        if (!c) return {};
        std::vector<VXNDPresetOwner> presets;
        service->presetsByCategoryCopy(c.get()->getUUID(), &presets);
        for (VXNDPresetOwner& p : presets)
            if (p.get()->name() == name) return std::move(p);
        return {};
    }
    // Plants a preset that a conversion will meet later and returns its identifier. Its payload is
    // the word "old", which is no archive. A test can therefore tell a preset left alone (still
    // "old") from one replaced, and can compare identifiers to see whether the replacement kept
    // its own.
    QString addPreset(const QString& categoryName, const QString& name) {
        VXPresetConverter converter; // makes the category as the converter does
        VXNDCategoryOwner c(converter.findOrCreateCategory(categoryName));
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("old"), 2));
        p.get()->setName(name);
        p.get()->addCategoryMembership(c.get()->getUUID());
        // Saved after the name and the membership are set, since the save is what puts the preset
        // into the store where names() and the converter find it.
        EXPECT_EQ(kVXNoErr, service->savePreset(p.get(), false, QString()));
        return p.get()->getUUID();
    }
};

// Copies one fixture into a folder, made if needed, under its own or another file name. The file
// name without its suffix becomes the preset's name, so "as" chooses what the converter will call
// it. QFile::copy does not overwrite, so each name can be used once per folder. A failed assertion
// here leaves this helper, not the calling test.
void copyFixture(const QString& name, const QString& folder, const QString& as = QString()) {
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(fixture(name), folder + "/" + (as.isEmpty() ? name : as))) << qPrintable(name);
}

// The stack a saved preset's archive gives back.
// A filter blended as new: its blending options (a new filter of the
// Effects tab has them, for its mask and blend buttons) at their defaults.
bool blendsAsNew(const VXCoreStackBundle* bundle) {
    // A bundle with no blending item counts as new too. The fallback arguments below equal the
    // defaults, so a parameter that was not stored also passes, and a stored value has to differ
    // to fail.
    const VXCoreStackItem* item = bundle->stackItemWithClassID(kVXCoreFilterBlendingOptionsClass);
    return !item || (item->paramFloat("BlendingOptionsOpacity", 1) == 1.0f &&
                     item->paramInt("BlendingOptionsBlendMode", 0) == 0 &&
                     item->paramInt("BlendingOptionsApplyType", 0) == 0);
}

// Loads a preset's archive into a fresh stack that has no image, which is enough for reading
// parameters back. Callers keep the returned owner in a local, because the groups, bundles and
// items they look at are raw pointers reached through it.
PCStackCtrlrOwner reopen(const VXNDPresetWrapper* preset) {
    PCStackCtrlrOwner ctrlr(new PCStackCtrlr());
    const QByteArray bytes = preset->data();
    // CFDataCreate copies the bytes, so the data does not depend on the QByteArray.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    // EXPECT, not ASSERT, because the function returns a value. After a failed load the callers go
    // on with the stack as it is, and their own ASSERTs on the group or bundle classes stop the
    // test.
    EXPECT_EQ(kVXNoErr, ctrlr.get()->loadArchive(data.get()));
    return ctrlr;
}

// Lists the class of each bundle in stack order. A null group gives an empty list, since the loop
// condition looks at the group before it asks for the count.
QStringList bundleClasses(VXCoreStackGroup* group) {
    QStringList out;
    for (int32_t i = 0; group && i < group->bundleCount(); ++i)
        out << group->bundleAtIndex(i)->classID();
    return out;
}

} // namespace

// Seven files count as found: two in the black and white folders and five in Portraits. Warm Film,
// Old Toner, Warm and WARM convert, No Layers and Nothing Converts are errors, and Sepia is
// skipped, which is neither: 4 + 2 + 1 = 7. Favourites and links are outside all of these counts.
TEST(VXPresetConverter, FolderConvertsEachCategoryOnceWithItsReport) {
    Store store;
    QTemporaryDir legacy;
    const QString root = legacy.filePath("Presets");
    // Favourites are never converted, whatever the case or suffix.
    for (const char* fav : {"Favorites", "FAVORITES", "favorites.old"})
        copyFixture("Glow Only.VXEffects", root + "/" + fav);
    // The folder "Black and White" becomes the category "Black & White", while the lower-case
    // folder below keeps its name. The renaming thus goes by exact spelling, and the two folders
    // end as two categories with one preset each.
    copyFixture("Warm Film.VXEffects", root + "/Black and White");
    copyFixture("Old Toner.VXEffects", root + "/black and white");
    copyFixture("Old Toner.VXEffects", root + "/Portraits", "Sepia.VXEffects");
    copyFixture("Glow Only.VXEffects", root + "/Portraits", "Warm.VXEffects");
    // Differs from the file before it in case alone, and both are expected to be stored. Two files
    // of one run do not block each other this way, although the "sepia" that was in the store
    // beforehand does stop "Sepia". The folder must be on a file system that tells the two names
    // apart.
    copyFixture("Glow Only.VXEffects", root + "/Portraits", "WARM.VXEffects");
    copyFixture("No Layers.VXEffects", root + "/Portraits");
    copyFixture("Nothing Converts.VXEffects", root + "/Portraits");
    // Links among the folders and files are not followed.
    QDir().mkpath(legacy.filePath("elsewhere"));
    copyFixture("Glow Only.VXEffects", legacy.filePath("elsewhere"));
    // QFile::link takes the target first and the link's own path second. One link stands for a
    // whole category folder and the other for a file inside a folder that is converted, so both
    // levels of the walk are covered.
    QFile::link(legacy.filePath("elsewhere"), root + "/Linked");
    QFile::link(legacy.filePath("elsewhere/Glow Only.VXEffects"), root + "/Portraits/Link.VXEffects");
    // Sepia is there already (another case): found, left alone.
    const QString sepiaID = store.addPreset("Portraits", "sepia");

    // The capture starts before the conversion and lives to the end of the test, because the
    // checks below read messages written while the folder was being converted.
    scalora_test::LogCapture log;
    VXPresetConverter converter;
    // The run as a whole answers true although two of its files fail: failures of single files
    // show in the counts, the report and the log.
    EXPECT_TRUE(converter.convertLegacyPresets(root));
    EXPECT_EQ(converter.foundCount(), 7);
    EXPECT_EQ(converter.convertedCount(), 4);
    EXPECT_EQ(converter.errorCount(), 2);
    EXPECT_EQ(converter.lastReport().toStdString(),
              "Legacy Effects Conversion Report.  Old Presets Found: 7. Converted: 4.  Errors: 2.");
    EXPECT_TRUE(
        log.contains("Legacy Effects Conversion Report.  Old Presets Found: 7. Converted: 4.  Errors: 2."));
    EXPECT_EQ(store.names("Black & White"), QStringList{"Warm Film"});
    EXPECT_EQ(store.names("black and white"), QStringList{"Old Toner"});
    EXPECT_EQ(store.names("Portraits"), (QStringList{"WARM", "Warm", "sepia"}));
    // No category may exist for a folder that was passed over, not even an empty one; names()
    // alone could not tell those two apart.
    EXPECT_FALSE(store.category("Favorites"));
    EXPECT_FALSE(store.category("FAVORITES"));
    EXPECT_FALSE(store.category("Linked"));
    // Payload and identifier are both compared, so neither rewriting the preset in place nor
    // deleting and adding it again would pass as left alone.
    EXPECT_EQ(store.preset("Portraits", "sepia").get()->data(), QByteArray("old"));
    EXPECT_EQ(store.preset("Portraits", "sepia").get()->getUUID(), sepiaID);
    EXPECT_TRUE(
        log.contains("Not converting preset 'Sepia' because it already exists in category 'Portraits'"));
    EXPECT_TRUE(log.contains("Could not find layers list in preset 'No Layers' for category 'Portraits'"));
    EXPECT_TRUE(log.contains("Could not convert preset file '" +
                             (root + "/Portraits/Nothing Converts.VXEffects").toStdString()));
    EXPECT_TRUE(log.contains("Unsupported filter type 'filterHologram'"));
    EXPECT_TRUE(log.contains("FilterTypeKey not found 'filterType'"));
    EXPECT_TRUE(
        log.contains("Could not create bundle info for bundle ID 'PCBundleOverallSettings' and filter type "
                     "'filterMasterOpacity'"));
}

// A folder run skips names that are already stored without being told to, whereas
// convertPresetFile replaces them unless setSkipExisting(true) was called. Skipped files still
// count as found but not as errors, which makes a second run report 3, 0 and 0.
TEST(VXPresetConverter, SecondRunOverTheSameFolderConvertsNothing) {
    Store store;
    QTemporaryDir legacy;
    copyFixture("Warm Film.VXEffects", legacy.filePath("Film"));
    copyFixture("Glow Only.VXEffects", legacy.filePath("Film"));
    copyFixture("Old Toner.VXEffects", legacy.filePath("Toners"));
    {
        VXPresetConverter first;
        first.convertLegacyPresets(legacy.path());
        EXPECT_EQ(first.lastReport().toStdString(),
                  "Legacy Effects Conversion Report.  Old Presets Found: 3. Converted: 3.  Errors: 0.");
    }
    VXPresetConverter second;
    second.convertLegacyPresets(legacy.path());
    EXPECT_EQ(second.lastReport().toStdString(),
              "Legacy Effects Conversion Report.  Old Presets Found: 3. Converted: 0.  Errors: 0.");
    EXPECT_EQ(store.names("Film"), (QStringList{"Glow Only", "Warm Film"}));
}

// The files of a folder are converted on worker threads and stored in the
// folder's order: any number of workers gives the same presets, counts and
// log, line for line. The folder is longer than the workers may run ahead.
TEST(VXPresetConverter, AFolderConvertsAlikeOnAnyNumberOfWorkers) {
    QTemporaryDir legacy;
    const QString root = legacy.filePath("Presets");
    const char* const kinds[] = {"Warm Film", "No Layers", "Masked Toning",    "Broken",      "Glow Only",
                                 "Entities",  "Old Toner", "Nothing Converts", "All Filters", "Latin1"};
    // Ninety files take the ten kinds in turn, nine of each. The two-digit number makes every name
    // unique and lets the names of one kind sort by index, for example "Warm Film 00", "Warm Film
    // 10", "Warm Film 20".
    for (int i = 0; i < 90; ++i)
        copyFixture(QString::fromLatin1(kinds[i % 10]) + ".VXEffects", root + "/Many",
                    QStringLiteral("%1 %2.VXEffects").arg(kinds[i % 10]).arg(i, 2, 10, QLatin1Char('0')));
    copyFixture("Glow Only.VXEffects", root + "/Few");
    // Meets the "kept" preset that each run plants in the store first, so that skipping an
    // existing preset is part of what must come out alike.
    copyFixture("Old Toner.VXEffects", root + "/Few", "Kept.VXEffects");

    // What one conversion leaves behind, in a form that can be compared between runs. The archives
    // are keyed by preset name alone, which works because no name occurs twice across the two
    // folders.
    struct Run {
        std::vector<std::string> log;
        std::map<QString, QByteArray> archives; // by name, identifiers masked
        QString report;
    };
    // Converts the folder once with the given number of workers. Each call has a store of its own,
    // so the runs start from the same state and none finds the presets of the one before.
    const auto convert = [&root](int workers) {
        Store store;
        store.addPreset("Few", "kept");
        Run run;
        scalora_test::LogCapture log;
        VXPresetConverter converter;
        converter.setWorkerThreads(workers);
        converter.convertLegacyPresets(root);
        run.report = converter.lastReport();
        // Drops the first two space-separated fields of each entry. An entry with fewer than two
        // spaces is kept whole: find gives npos, npos + 1 wraps to 0, and substr(0) is the full
        // text.
        for (const std::string& e : log.entries())
            run.log.push_back(e.substr(e.find(' ', e.find(' ') + 1) + 1)); // after the time
        // Hidden presets are asked for as well, so a preset stored with the wrong visibility would
        // still be counted and compared.
        VXNDSearchParams all;
        all.includeHidden = true;
        std::vector<VXNDPresetOwner> stored;
        store.service->searchPresets(all, &stored);
        // Identifiers are made afresh in each run and appear inside the archives. Putting "-" in
        // place of every one leaves text that should be the same byte for byte however many
        // workers made it.
        static const QRegularExpression uuid(
            QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
        for (const VXNDPresetOwner& p : stored)
            run.archives[p.get()->name()] = QString::fromUtf8(p.get()->data()).replace(uuid, "-").toUtf8();
        return run;
    };
    // The run with zero workers is the yardstick. Four of the ten kinds fail (No Layers, Broken,
    // Entities, Nothing Converts), which gives 4 x 9 = 36 errors. The other six give 54 presets,
    // and Glow Only in Few makes 55. "Kept" is skipped: 55 + 36 + 1 = 92.
    const Run alone = convert(0);
    EXPECT_EQ(alone.report.toStdString(),
              "Legacy Effects Conversion Report.  Old Presets Found: 92. Converted: 55.  Errors: 36.");
    EXPECT_EQ(alone.archives.size(), 56u); // with the one kept
    // One worker checks the hand-over between threads by itself; three also let files finish out
    // of order, which must not show in the order of the log.
    for (int workers : {1, 3}) {
        const Run run = convert(workers);
        EXPECT_EQ(run.report, alone.report) << workers;
        EXPECT_EQ(run.log, alone.log) << workers;
        // Compared as a bool, so a mismatch reports the worker count without printing dozens of
        // archives.
        EXPECT_TRUE(run.archives == alone.archives) << workers;
    }
}

// Where no thread can be made the caller converts the whole folder (and
// the store copies its log itself): every preset comes in.
TEST(VXPresetConverter, WithoutNewThreadsAFolderConvertsOnTheCaller) {
    // The folder is made in the parent process and shared with the child, which has to read the
    // presets and create its store in it.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    for (const char* name : {"Warm Film", "Glow Only", "Old Toner", "No Layers"})
        copyFixture(QString::fromLatin1(name) + ".VXEffects", shared.filePath("Presets/Film"));
    // Done after the fixtures are copied, so that they are handed over with the folder. A process
    // limit does not hold back a privileged user, so the child has to run as another one, and that
    // user needs access here.
    scalora_test::handToUnprivilegedUser(QFile::encodeName(shared.path()).toStdString());
    const QByteArray tmp = QFile::encodeName(shared.path());
    const QString root = shared.filePath("Presets");
    // The body runs in a child process, whose answer is its exit code: 0 for success, 11 for a
    // wrong report, 12 for wrong preset names. Different codes let the parent's message say which
    // step went wrong.
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&tmp, &root] {
        // Must come before the Store, whose QTemporaryDir is created under the path that TMPDIR
        // names. The child can write to the shared folder, which may not be so for the usual
        // temporary folder.
        qputenv("TMPDIR", tmp);
        Store store;
        VXPresetConverter converter;
        // Workers are asked for on purpose: the point is what happens when starting them fails,
        // not when none are wanted.
        converter.setWorkerThreads(3);
        converter.convertLegacyPresets(root);
        if (converter.lastReport() !=
            QLatin1String(
                "Legacy Effects Conversion Report.  Old Presets Found: 4. Converted: 3.  Errors: 1."))
            return 11;
        return store.names("Film") == QStringList{"Glow Only", "Old Toner", "Warm Film"} ? 0 : 12;
    });
    // If the limit had no effect, the child's result says nothing about a shortage of threads.
    // That is reported as a failure with its own words before the general checks on the outcome.
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}

// Three kinds of answer are told apart. An empty category, name or path is a bad argument. A file
// that is missing, of the wrong sort, too large, or yields no layer list is not found. A file
// whose layers are read but of which none converts is unreadable.
TEST(VXPresetConverter, SingleFileAnswersAndTheReplaceRule) {
    Store store;
    QTemporaryDir tmp;
    // Larger than the limit: refused before it is parsed.
    const QString huge = tmp.filePath("Huge.VXEffects");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte past the limit is the smallest size that must be refused.
        f.resize(VXPresetConverter::kMaxFileBytes + 1);
    }
    // Not regular files: refused without waiting for a writer.
    const QString fifo = tmp.filePath("Pipe.VXEffects");
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. A converter that opened the path before looking at its type would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A folder carrying the preset suffix, so that the name alone would let it through.
    const QString folder = tmp.filePath("Folder.VXEffects");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString category, name, path;
        VXResult code;
    };
    const Case cases[] = {
        {"", "x", fixture("Glow Only.VXEffects"), kVXErrBadArgument},
        {"Legacy", "", fixture("Glow Only.VXEffects"), kVXErrBadArgument},
        {"Legacy", "x", "", kVXErrBadArgument},
        {"Legacy", "x", tmp.filePath("missing.VXEffects"), kVXErrNotFound},
        {"Legacy", "x", huge, kVXErrNotFound},
        {"Legacy", "x", fifo, kVXErrNotFound},
        {"Legacy", "x", folder, kVXErrNotFound},
        {"Legacy", "x", fixture("No Layers.VXEffects"), kVXErrNotFound},
        {"Legacy", "x", fixture("Broken.VXEffects"), kVXErrNotFound},
        {"Legacy", "x", fixture("Array Root.VXEffects"), kVXErrNotFound},
        {"Legacy", "x", fixture("Entities.VXEffects"), kVXErrNotFound},
        {"Legacy", "x", fixture("Nothing Converts.VXEffects"), kVXErrUnreadable},
    };
    for (const Case& c : cases) {
        // A new converter for each row, so no row can lean on state left by the one before.
        VXPresetConverter converter;
        EXPECT_EQ(converter.convertPresetFile(c.category, c.name, c.path), c.code) << qPrintable(c.path);
    }
    // Nothing half-made: no preset came of any of them.
    EXPECT_TRUE(store.names("Legacy").isEmpty());

    // A same-named preset (another case) is replaced under its identifier.
    const QString id = store.addPreset("Legacy", "warm film");
    {
        VXPresetConverter converter;
        ASSERT_EQ(converter.convertPresetFile("Legacy", "Warm Film", fixture("Warm Film.VXEffects")),
                  kVXNoErr);
        // The identifier stays that of the preset that was there, so whatever refers to the preset
        // by it still finds it after the replacement.
        EXPECT_EQ(converter.lastPresetID(), id);
    }
    // One preset, not two, and it has taken the spelling of the new name: "warm film" is now "Warm
    // Film".
    EXPECT_EQ(store.names("Legacy"), QStringList{"Warm Film"});
    EXPECT_NE(store.preset("Legacy", "Warm Film").get()->data(), QByteArray("old"));
    // With the skip flag it stays as it is.
    scalora_test::LogCapture log;
    VXPresetConverter skipping;
    // The flag turns the replace rule round for this converter. A skip still answers kVXNoErr, so
    // the return code does not tell a caller whether anything was converted; here the log line
    // does.
    skipping.setSkipExisting(true);
    EXPECT_EQ(skipping.convertPresetFile("Legacy", "WARM FILM", fixture("Old Toner.VXEffects")), kVXNoErr);
    EXPECT_TRUE(
        log.contains("Not converting preset 'WARM FILM' because it already exists in category 'Legacy'"));
    EXPECT_EQ(store.names("Legacy"), QStringList{"Warm Film"});
}

// A preset names its film without the suffix: the stored film is the film
// folder's file of that name, so the film pane shows it chosen and the grain
// takes its texture; a film the folder lacks keeps the preset's name.
TEST(VXPresetConverter, FilmGrainNamesTheFilmFoldersFile) {
    QTemporaryDir films;
    ASSERT_TRUE(films.isValid());
    // The files stay empty, since their names are what counts here. "Fine 400 Push.tif" begins
    // with the wanted name, so matching by prefix could choose the wrong film; the name without
    // its suffix has to match in full.
    for (const char* name : {"Fine 400.tif", "Fine 400 Push.tif", "Coarse 800.png"}) {
        QFile f(films.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString folder;
        const char* stored;
    };
    // Three situations: a folder holding the film, which adds the suffix; no folder set; and a
    // folder that does not exist. The last two keep "Fine 400" as the preset has it.
    for (const Case& c : {Case{films.path(), "Fine 400.tif"}, Case{QString(), "Fine 400"},
                          Case{films.filePath("none"), "Fine 400"}}) {
        SCOPED_TRACE(c.folder.toStdString());
        Store store;
        scalora_test::LogCapture log;
        // The film folder is a static setting of the filter class, so it has to be set before the
        // conversion and holds for the whole process.
        VXCoreFilterFilmGrain::setFilmFolder(c.folder);
        VXPresetConverter converter;
        const VXResult err =
            converter.convertPresetFile("Legacy", "Warm Film", fixture("Warm Film.VXEffects"));
        // Reset before the result is checked. ASSERT_EQ returns from the test at once on failure,
        // and the setting would otherwise carry over into later tests, such as the one that
        // expects the bare "Fine 400".
        VXCoreFilterFilmGrain::setFilmFolder(QString());
        ASSERT_EQ(err, kVXNoErr);
        VXNDPresetOwner preset = store.preset("Legacy", "Warm Film");
        ASSERT_TRUE(preset);
        PCStackCtrlrOwner stack = reopen(preset.get());
        // Index 1, because the layers of Warm Film are a vignette, the black and white, borders
        // and a glow, in this order. The cast also checks that the archive brought back the
        // concrete bundle class.
        auto* bw = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(
            stack.get()->effectsGroup()->bundleAtIndex(1));
        ASSERT_TRUE(bw);
        EXPECT_EQ(bw->filmGrainStackItem()->paramString("FilmGrainName"), QString::fromUtf8(c.stored));
    }
}

TEST(VXPresetConverter, SavedPresetReopensWithTheBundlesInLayerOrder) {
    Store store;
    scalora_test::LogCapture log;
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Warm Film", fixture("Warm Film.VXEffects")), kVXNoErr);
    VXNDPresetOwner preset = store.preset("Legacy", "Warm Film");
    ASSERT_TRUE(preset);
    const VXNDPresetWrapper* p = preset.get();
    EXPECT_EQ(p->usage(), 2);
    EXPECT_FALSE(p->isFactory());
    EXPECT_TRUE(p->isVisibleToUser());
    // The remaining properties say that the preset is an ordinary one of the user's: not a factory
    // preset, visible, tied to the process plug-in, and a member of the one category it was
    // converted into.
    EXPECT_EQ(p->pluginIDs(), QStringList{VXQtStringFromCF(kVXKMFPluginIDProcess)});
    EXPECT_EQ(p->categoryIDs(), QStringList{store.category("Legacy").get()->getUUID()});

    PCStackCtrlrOwner stack = reopen(p);
    VXCoreStackGroup* effects = stack.get()->effectsGroup();
    ASSERT_TRUE(effects);
    // ASSERT or EXPECT makes a difference here: the order is only expected, yet the checks that
    // follow pick bundles by position, so a wrong order will show up as several failures at once.
    EXPECT_EQ(bundleClasses(effects),
              (QStringList{PCModel::kBundleVignette, PCModel::kBundleEffectsBlackAndWhite,
                           PCModel::kBundleBorders, PCModel::kBundleGlow}));
    VXCoreStackItem* vignette = effects->bundleAtIndex(0)->stackItemWithClassID("VXCoreFilterVignette");
    ASSERT_TRUE(vignette);
    EXPECT_FLOAT_EQ(vignette->paramFloat("VignetteBrightness"), -0.4f);
    EXPECT_FLOAT_EQ(vignette->paramFloat("VignetteMidpoint"), 0.45f);
    EXPECT_FLOAT_EQ(vignette->paramFloat("VignetteFeather"), 0.6f);
    EXPECT_FLOAT_EQ(vignette->paramFloat("VignetteRoundness"), 0.1f);
    EXPECT_EQ(vignette->paramInt("VignetteBlendMode"), 2); // 'over'

    // Black and white: the responses, the tone, the toner, the grain.
    auto* bw = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(effects->bundleAtIndex(1));
    ASSERT_TRUE(bw);
    // The file's choice between colour response and channel mixer becomes two switches on the
    // bundle, of which the first is on; the grain has a switch of its own.
    EXPECT_TRUE(bw->isColorResponseEnabled());
    EXPECT_FALSE(bw->isChannelMixerEnabled());
    EXPECT_TRUE(bw->isFilmGrainEnabled());
    EXPECT_FALSE(bw->autoAdjust());
    VXCoreStackItem* response = bw->colorResponseStackItem();
    const float responses[6] = {0.4f, 0.2f, -0.1f, 0.0f, -0.3f, 0.05f};
    // The six responses go by position in kVXBlackAndWhiteResponseKeys, so the array above must
    // keep the order of that key table. The fourth is expected to be exactly zero.
    for (int32_t r = 0; r < 6; ++r)
        EXPECT_FLOAT_EQ(response->paramFloat(kVXBlackAndWhiteResponseKeys[r]), responses[r]) << r;
    VXCoreStackItem* tone = bw->blackAndWhiteStackItem();
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteBrightness"), 0.1f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteContrast"), 0.25f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteHilites"), -0.1f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteShadows"), 0.15f);
    // Whites and blacks are counted in levels with 64 as one whole: 32 / 64 = 0.5 and 16 / 64 =
    // 0.25. The blacks change sign on the way, which gives -0.25.
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteWhites"), 0.5f);   // 32 levels
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteBlacks"), -0.25f); // 16 levels, stored negated
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteDetail"), 0.2f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteHiliteAmount"), 0.8f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteShadowAmount"), 0.6f);
    EXPECT_FLOAT_EQ(tone->paramFloat("BlackAndWhiteTonerBalance"), 0.4f);
    EXPECT_TRUE(tone->paramBool("BlackAndWhiteTonerPreserve"));
    // Colours are stored as three fractions, each 8-bit channel divided by 255.
    const std::vector<float> hilite = tone->paramFloats("BlackAndWhiteHiliteColor");
    ASSERT_EQ(hilite.size(), 3u);
    EXPECT_FLOAT_EQ(hilite[1], 230.0f / 255.0f);
    // No film folder is set in this test, so the name stays as the preset spells it.
    EXPECT_EQ(bw->filmGrainStackItem()->paramString("FilmGrainName"), "Fine 400");
    EXPECT_FLOAT_EQ(bw->filmGrainStackItem()->paramFloat("FilmGrainAmount"), 0.4f);
    EXPECT_FLOAT_EQ(bw->filmGrainStackItem()->paramFloat("FilmGrainSize"), 1.2f);
    // Its blending options: strength / 100, the mode by its code, -1 as the
    // custom colour, protections as the table says.
    VXCoreStackItem* blend = bw->stackItemWithClassID(kVXCoreFilterBlendingOptionsClass);
    ASSERT_TRUE(blend);
    EXPECT_FLOAT_EQ(blend->paramFloat("BlendingOptionsOpacity"), 0.75f);
    // The file carries a four-character code, while the stack keeps the position of that mode in
    // its own list. Comparing through VXEffectsBlendModeIndex keeps the test right if the list is
    // ever reordered.
    EXPECT_EQ(blend->paramInt("BlendingOptionsBlendMode"), VXEffectsBlendModeIndex(cxCode("mul ")));
    EXPECT_EQ(blend->paramInt("BlendingOptionsApplyType"), 13);
    // The units are mixed within one item: highlight and shadow protection stay whole numbers (20
    // and 10), while skin protection becomes a fraction (0.5).
    EXPECT_EQ(blend->paramInt("BlendingOptionsProtectHighlights"), 20);
    EXPECT_EQ(blend->paramInt("BlendingOptionsProtectShadows"), 10);
    EXPECT_FLOAT_EQ(blend->paramFloat("BlendingOptionsProtectSkin"), 0.5f);
    EXPECT_FLOAT_EQ(blend->paramFloats("BlendingOptionsApplyColor")[1], 128.0f / 255.0f);

    VXCoreStackBundle* borders = effects->bundleAtIndex(2);
    VXCoreStackItem* b = borders->stackItemWithClassID("VXCoreFilterBorders");
    EXPECT_EQ(b->paramString("BordersCategory"), "Stock");
    EXPECT_EQ(b->paramString("BordersName"), "Instant.png");
    EXPECT_EQ(b->paramInt("BordersMode"), 0);
    EXPECT_FLOAT_EQ(b->paramFloat("BordersOpacity"), 0.9f);
    EXPECT_FLOAT_EQ(b->paramFloat("BordersThickness"), -0.25f);
    EXPECT_FLOAT_EQ(b->paramFloat("BordersSaturation"), -0.5f);
    EXPECT_FLOAT_EQ(b->paramFloat("BordersBrightness"), 0.2f);
    EXPECT_FLOAT_EQ(b->paramFloat("BordersFitImage"), 0.5f);
    EXPECT_TRUE(b->paramBool("BordersFlipHorizontal"));
    // This layer must not pick up the blending of the black and white before it, which has a
    // strength, a mode and a colour of its own.
    EXPECT_TRUE(blendsAsNew(borders));

    VXCoreStackItem* glow = effects->bundleAtIndex(3)->stackItemWithClassID("VXCoreFilterGlow");
    // The same position that codePosition gives for 'scrn' in the glow table. The radius stays a
    // plain number (25), while the other glow values become fractions.
    EXPECT_EQ(glow->paramInt("GlowStyle"), 3); // 'scrn'
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowAmount"), 0.6f);
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowRadius"), 25.0f);
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowWarmth"), 0.3f);
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowSaturation"), -0.2f);
}

// One fixture holds a layer for each of eight filters, and the whole table is checked against a
// single converted stack.
TEST(VXPresetConverter, EachMappingSetsItsParameters) {
    Store store;
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "All", fixture("All Filters.VXEffects")), kVXNoErr);
    PCStackCtrlrOwner stack = reopen(store.preset("Legacy", "All").get());
    VXCoreStackGroup* effects = stack.get()->effectsGroup();
    ASSERT_TRUE(effects);
    // The rows below address bundles by index, so a wrong list stops the test here instead of
    // comparing the values of one filter with the keys of another.
    ASSERT_EQ(bundleClasses(effects),
              (QStringList{PCModel::kBundleAntique, PCModel::kBundleBleachBypass, PCModel::kBundleBlur,
                           PCModel::kBundleDynamicContrast, PCModel::kBundleCrossProcess,
                           PCModel::kBundleGrunge, PCModel::kBundleHDRLook, PCModel::kBundleSplitTone}));
    struct Row {
        int32_t bundle;
        const char* filter;
        const char* key;
        float value;
    };
    // The dynamic contrast whites and blacks also count 64 levels as one, but are rounded to
    // hundredths: 8 / 64 = 0.125 becomes 0.13, and 10 / 64 = 0.15625 becomes 0.16 with its sign
    // turned. The rows for blur cover the filters that are switched off as well, since their
    // values are kept too.
    const Row rows[] = {
        {0, "VXCoreFilterAntique", "AntiqueHaze", 0.3f},
        {0, "VXCoreFilterAntique", "AntiqueBrightness", 0.1f},
        {0, "VXCoreFilterAntique", "AntiqueSaturation", -0.4f},
        {0, "VXCoreFilterAntique", "AntiqueGrainAmount", 0.25f},
        {0, "VXCoreFilterAntique", "AntiqueGrainSize", 0.8f},
        {0, "VXCoreFilterAntique", "AntiqueShadowAmount", 0.9f},
        {0, "VXCoreFilterAntique", "AntiqueHiliteAmount", 0.7f},
        {0, "VXCoreFilterAntique", "AntiqueBalance", 0.6f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassAmount", 0.8f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassBrightness", -0.1f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassContrast", 0.2f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassSaturation", -0.3f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassDetail", 0.4f},
        {1, "VXCoreFilterBleachBypass", "BleachBypassTintAmount", 0.35f},
        // Motion blur: quality 20 of 4 ... 20 is 1; smoothing 7 of 0 ... 20
        // is 17.5, cut to 17.
        {2, "VXCoreFilterGaussianBlur", "GaussianBlurRadius", 12.0f},
        {2, "VXCoreFilterGaussianBlur", "GaussianBlurAmount", 0.7f},
        {2, "VXCoreFilterMotionBlur", "MotionBlurDistance", 40.0f},
        {2, "VXCoreFilterMotionBlur", "MotionBlurAngle", -30.0f},
        {2, "VXCoreFilterMotionBlur", "MotionBlurQuality", 1.0f},
        {2, "VXCoreFilterMotionBlur", "MotionBlurSmoothing", 17.0f},
        {2, "VXCoreFilterRadialBlur", "RadialBlurQuality", 100.0f},
        {2, "VXCoreFilterRadialBlur", "RadialBlurZooming", 0.05f},
        {2, "VXCoreFilterSurfaceBlur", "SurfaceBlurThreshold", 0.2f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastSmall", 0.3f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastMedium", 0.2f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastLarge", 0.1f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastHilites", -0.2f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastShadows", 0.25f},
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastWhites", 0.13f},  // 8 levels
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastBlacks", -0.16f}, // 10 levels
        {3, "VXCoreFilterDynamicContrast", "DynamicContrastVibrance", 0.15f},
        {4, "VXCoreFilterCrossProcess", "CrossProcessAmount", 0.65f},
        {4, "VXCoreFilterCrossProcess", "CrossProcessBrightness", 0.05f},
        {4, "VXCoreFilterCrossProcess", "CrossProcessContrast", -0.15f},
        {4, "VXCoreFilterCrossProcess", "CrossProcessSaturation", 0.25f},
        {5, "VXCoreFilterGrunge", "GrungeAmount", 0.6f},
        {5, "VXCoreFilterGrunge", "GrungeBrightness", -0.2f},
        {5, "VXCoreFilterGrunge", "GrungeSaturation", 0.4f},
        {5, "VXCoreFilterGrunge", "GrungeDetail", 0.3f},
        {5, "VXCoreFilterGrunge", "GrungeGlowAmount", 0.2f},
        {5, "VXCoreFilterGrunge", "GrungeGrainAmount", 0.15f},
        {5, "VXCoreFilterGrunge", "GrungeGrainSize", 1.0f}, // 200 of 50 ... 200
        {6, "VXCoreFilterHDRLook", "HDRLookCompression", 0.4f},
        {6, "VXCoreFilterHDRLook", "HDRLookDetail", -0.5f},
        {6, "VXCoreFilterHDRLook", "HDRLookClarity", 0.6f},
        {6, "VXCoreFilterHDRLook", "HDRLookHilights", 0.1f},
        {6, "VXCoreFilterHDRLook", "HDRLookShadows", -0.2f},
        {6, "VXCoreFilterHDRLook", "HDRLookVibrance", 0.5f},
        {6, "VXCoreFilterHDRLook", "HDRLookGlow", 0.0f},
        {6, "VXCoreFilterHDRLook", "HDRLookGrunge", 0.7f},
        {7, "VXCoreFilterSplitTone", "SplitToneHiliteAmount", 0.7f},
        {7, "VXCoreFilterSplitTone", "SplitToneShadowAmount", 0.4f},
        {7, "VXCoreFilterSplitTone", "SplitToneBalance", 0.3f},
    };
    for (const Row& r : rows) {
        VXCoreStackBundle* bundle = effects->bundleAtIndex(r.bundle);
        VXCoreStackItem* item = bundle->stackItemWithClassID(r.filter);
        // When the class is not found and the bundle holds a single item, that item is taken
        // instead. The parameter key still has to match, or the check below fails.
        if (!item && bundle->stackItemCount() == 1) item = bundle->stackItemAtIndex(0);
        ASSERT_TRUE(item) << r.filter;
        // The fallback of -99 lies outside every expected value. A key that was not stored
        // therefore fails, even in the row that expects 0.
        EXPECT_FLOAT_EQ(item->paramFloat(r.key, -99.0f), r.value) << r.key;
    }
    auto* blur = dynamic_cast<VXCoreStackBundleBlur*>(effects->bundleAtIndex(2));
    ASSERT_TRUE(blur);
    // All the blurs share one bundle, and the file's choice of type decides which one is on. The
    // others keep their converted values but must be off, or several blurs would be applied at
    // once.
    EXPECT_TRUE(blur->isMotionBlurFilterEnabled());
    EXPECT_FALSE(blur->isGaussianBlurFilterEnabled() || blur->isRadialBlurFilterEnabled() ||
                 blur->isSurfaceBlurFilterEnabled() || blur->isBoxBlurFilterEnabled());
    const std::vector<float> tint = effects->bundleAtIndex(1)
                                        ->stackItemWithClassID("VXCoreFilterBleachBypass")
                                        ->paramFloats("BleachBypassTintColor");
    // An exact comparison of floats, which holds because the expected values come from the same
    // division by 255 in single precision.
    EXPECT_EQ(tint, (std::vector<float>{0.0f, 128.0f / 255.0f, 1.0f}));
    EXPECT_EQ(
        effects->bundleAtIndex(5)->stackItemWithClassID("VXCoreFilterGrunge")->paramInt("GrungeGlowStyle"),
        4);
}

// Checks the two pure helpers directly and then the case where a lookup finds nothing, through a
// whole conversion.
TEST(VXPresetConverter, RemapAndCodeTables) {
    struct Remap {
        float v, inA, inB, outA, outB, want;
    };
    // The mapping is linear and not clamped: 150 of 0 ... 100 gives 1.5, and 2 of 4 ... 20 gives
    // (2 - 4) / 16 = -0.125. A reversed input range works, so 50 of 100 ... 0 gives 0.5. A range
    // of no width, on the input or the output side, answers -1.
    for (const Remap& r : {Remap{0, 0, 100, 0, 1, 0}, Remap{150, 0, 100, 0, 1, 1.5f},
                           Remap{5, 3, 3, 0, 1, -1}, Remap{5, 0, 1, 2, 2, -1}, Remap{100, 0, 200, -1, 1, 0},
                           Remap{2, 4, 20, 0, 1, -0.125f}, Remap{50, 100, 0, 0, 1, 0.5f}})
        EXPECT_FLOAT_EQ(VXPresetConverter::remapValue(r.v, r.inA, r.inB, r.outA, r.outB), r.want) << r.v;
    struct Code {
        VXPresetConverter::CodeTable table;
        uint32_t code;
        int32_t want;
    };
    using C = VXPresetConverter;
    // Each table numbers its codes in its own way: 'colr' is 8 among the border modes, 1 among the
    // split tone styles, and -1 in the glow table, which lacks it. All four characters count, the
    // trailing space included, so "mul_" does not match "mul ".
    const Code codes[] = {
        {C::kBorderModes, cxCode("norm"), 0},      {C::kBorderModes, cxCode("mul "), 4},
        {C::kBorderModes, cxCode("colr"), 8},      {C::kBorderModes, cxCode("mul_"), -1},
        {C::kGlowStyles, cxCode("lite"), 0},       {C::kGlowStyles, cxCode("scrn"), 3},
        {C::kGlowStyles, cxCode("over"), 4},       {C::kGlowStyles, cxCode("hLit"), 5},
        {C::kGlowStyles, cxCode("sLit"), 6},       {C::kGlowStyles, cxCode("colr"), -1},
        {C::kGrungeGlowStyles, cxCode("dark"), 1}, {C::kSplitToneStyles, cxCode("colr"), 1},
        {C::kSplitToneStyles, cxCode("scrn"), 5},  {C::kTexturizerModes, cxCode("mul "), 3},
        {C::kTexturizerModes, cxCode("colr"), -1},
    };
    for (const Code& c : codes)
        EXPECT_EQ(VXPresetConverter::codePosition(c.table, c.code), c.want) << c.code;
    // A glow whose style is not in the table keeps its style.
    Store store;
    QTemporaryDir tmp;
    const QString path = tmp.filePath("Colour Glow.VXEffects");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>layerList</key><array>"
        "<dict><key>filterType</key><string>filterGlow</string><key>mode</key><integer>1668246642</integer>"
        "</dict></array></dict></plist>");
    // Closed before the converter opens the path, because the text may still be in the file
    // object's buffer until then.
    f.close();
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Colour Glow", path), kVXNoErr);
    PCStackCtrlrOwner stack = reopen(store.preset("Legacy", "Colour Glow").get());
    VXCoreStackItem* glow =
        stack.get()->effectsGroup()->bundleAtIndex(0)->stackItemWithClassID("VXCoreFilterGlow");
    // The -1 from the lookup must not reach the filter: the style stays at 0, the value it has
    // when nothing sets it.
    EXPECT_EQ(glow->paramInt("GlowStyle"), 0);
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowAmount"), 0.7f); // the legacy default strength 70
}

TEST(VXPresetConverter, MalformedLayersReadAsDefaultsAndNamesKeepTheirEncoding) {
    Store store;
    VXPresetConverter converter;
    // Values of the wrong kind read as the defaults.
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Wrong", fixture("Wrong Types.VXEffects")), kVXNoErr);
    PCStackCtrlrOwner stack = reopen(store.preset("Legacy", "Wrong").get());
    VXCoreStackBundle* bundle = stack.get()->effectsGroup()->bundleAtIndex(0);
    VXCoreStackItem* glow = bundle->stackItemWithClassID("VXCoreFilterGlow");
    // The same 0.7 that a glow without a strength gets: a value of the wrong kind is treated as
    // missing, and the layer converts all the same.
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowAmount"), 0.7f);
    EXPECT_FLOAT_EQ(glow->paramFloat("GlowRadius"), 10.0f);
    EXPECT_EQ(glow->paramInt("GlowStyle"), 0);
    EXPECT_TRUE(blendsAsNew(bundle));
    // A Latin-1 file's names read as they are written.
    CFRef<CFArrayRef> layers(converter.readLayerList(fixture("Latin1.VXEffects")));
    ASSERT_TRUE(layers);
    CXFilterDataGlow data("filterType");
    data.initWithPresetData(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(layers.get(), 0)));
    // The expected text is UTF-8, where the u with two dots takes the bytes c3 bc. In a Latin-1
    // file it is the single byte fc, so the name matches only if the file's declared encoding was
    // respected.
    EXPECT_EQ(data.presetDisplayName(), "Gl\xc3\xbc"
                                        "hen");
    EXPECT_EQ(data.intKey("strength"), 40);
}

// A layer's blend code that names no mode is stored as Normal, and the log
// names the code once however many layers and presets carry it; a known
// code beside it keeps its mode.
TEST(VXPresetConverter, UnknownBlendCodeIsStoredAsNormalAndLoggedOnce) {
    Store store;
    QTemporaryDir tmp;
    const int32_t unknown = int32_t(cxCode("qz9!")), known = int32_t(cxCode("scrn"));
    const QString path = tmp.filePath("Odd Blend.VXEffects");
    {
        // Takes a real layer as the starting point and changes just its blend code, so that
        // everything else about the three layers is known to convert.
        CFRef<CFArrayRef> all(VXPresetConverter().readLayerList(fixture("Warm Film.VXEffects")));
        ASSERT_TRUE(all);
        // These callbacks make the array retain what is appended, so each layer outlives the
        // wrapper object of its loop pass.
        CFMutableArrayRef kept = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const int32_t code : {unknown, unknown, known}) {
            VXPresetData bw(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(all.get(), 1)));
            VXPresetData blending(bw.dictionaryValue("blendingOptions"));
            blending.setInt("blendMode", code);
            // The changed dictionary is put back into the layer before the layer is appended.
            // Without this step the layer would go into the array with the blend mode it had in
            // the fixture.
            bw.setValue("blendingOptions", blending.dictionary());
            CFArrayAppendValue(kept, bw.dictionary());
        }
        VXPresetData root;
        root.setValue("layerList", kept);
        // The root dictionary holds the array by now, so this gives up the reference from the
        // create call.
        CFRelease(kept);
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, root.dictionary()));
        // The file object goes out of scope with this block, so the text is on disk before the
        // first conversion reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    }
    char words[64];
    // The log is expected to name the code as eight hexadecimal digits after 0x, in lower case.
    std::snprintf(words, sizeof words, "Blend mode code 0x%08x is unknown", unsigned(unknown));
    // One capture spans both presets, and each preset has a converter of its own. That a code is
    // logged once must therefore be remembered beyond a single converter. The code used here
    // should not appear in other tests of the process, because an earlier log line for it would
    // make the count 0.
    scalora_test::LogCapture log;
    for (const char* name : {"Odd Blend", "Odd Blend Again"}) {
        VXPresetConverter converter;
        ASSERT_EQ(converter.convertPresetFile("Legacy", name, path), kVXNoErr) << name;
        PCStackCtrlrOwner stack = reopen(store.preset("Legacy", name).get());
        VXCoreStackGroup* effects = stack.get()->effectsGroup();
        ASSERT_EQ(effects->bundleCount(), 3) << name;
        for (int32_t i = 0; i < 3; ++i) {
            VXCoreStackItem* blend =
                effects->bundleAtIndex(i)->stackItemWithClassID(kVXCoreFilterBlendingOptionsClass);
            ASSERT_TRUE(blend) << name << " " << i;
            // The first two layers carry the unknown code and must be 0, Normal. The third must
            // have the position of its own mode, which shows that the fallback does not spill over
            // to its neighbour.
            EXPECT_EQ(blend->paramInt("BlendingOptionsBlendMode"),
                      i < 2 ? 0 : VXEffectsBlendModeIndex(uint32_t(known)))
                << name << " " << i;
        }
    }
    EXPECT_EQ(log.count(words), 1);
}

// The converted preset changes the picture as its legacy settings say: over
// a photo running from orange to blue, the sepia-toned black and white
// (blended normally here) and the screen glow leave every pixel warm.
TEST(VXPresetConverter, ConvertedPresetRendersTheLegacyLook) {
    Store store;
    QTemporaryDir tmp;
    // Black and white and glow only (the border picture is an extra).
    const QString path = tmp.filePath("Toned.VXEffects");
    {
        CFRef<CFArrayRef> all(VXPresetConverter().readLayerList(fixture("Warm Film.VXEffects")));
        ASSERT_TRUE(all);
        CFMutableArrayRef kept = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        VXPresetData bw(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(all.get(), 1)));
        // Taking the blending options out leaves full opacity and the normal mode. With them the
        // layer would be multiplied at 75 per cent and limited to one colour, and the blue side of
        // the photo would stay blue.
        bw.remove("blendingOptions");
        CFArrayAppendValue(kept, bw.dictionary());
        CFArrayAppendValue(kept, CFArrayGetValueAtIndex(all.get(), 3));
        VXPresetData root;
        root.setValue("layerList", kept);
        CFRelease(kept);
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, root.dictionary()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    }
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Toned", path), kVXNoErr);
    const QByteArray archive = store.preset("Legacy", "Toned").get()->data();

    const int32_t w = 96, h = 64;
    // Red falls from 0.95 to 0.15 while blue rises from 0.1 to 0.9 across the 96 columns. The two
    // cross at t = 0.53, so blue leads from column 51 on. The factor 60000 keeps every sample
    // within 16 bits.
    VXImageRef photo = stacktest::makeImage(w, h, 3, 0, [](int32_t x, int32_t, int32_t p) {
        const double t = x / 95.0; // orange on the left, blue on the right
        const double rgb[3] = {0.95 - 0.8 * t, 0.55 - 0.35 * t, 0.1 + 0.8 * t};
        return int(rgb[p] * 60000);
    });
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    stack.get()->setRendersInWorkingSpace(false);
    VXCoreStackImageParams params;
    params.setBaseImage(photo);
    // The order matters: the image is loaded and the stack configured first, then the archive is
    // loaded into it, and only then is the picture made.
    stack.get()->loadImage(&params);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    ASSERT_EQ(stack.get()->loadArchive(data.get()), kVXNoErr);
    VXCoreImage* out = nullptr;
    // Rendered at scale 1, so that the result has as many samples as the photo and the two can be
    // compared by index.
    ASSERT_EQ(stack.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    // The created image belongs to the caller; the owner releases it when the test ends.
    VXCoreImageOwner held(out);
    const std::vector<uint16_t> in = stacktest::samples(photo), px = stacktest::samples(out->vxImage());
    ASSERT_EQ(in.size(), px.size());
    int blueIn = 0, blueOut = 0;
    // Steps by whole pixels of three samples, with red at i and blue at i + 2. The output may have
    // up to 600 levels more blue than red, under one per cent of the range, so that a neutral
    // pixel with rounding noise does not count as blue.
    for (size_t i = 0; i < px.size(); i += 3) {
        blueIn += in[i + 2] > in[i];
        blueOut += px[i + 2] > px[i] + 600;
    }
    // Makes sure that the photo gave the filter something to do: 45 columns of 64 rows, 2880
    // pixels, start out blue, and the bound is 96 x 64 / 3 = 2048.
    EXPECT_GT(blueIn, w * h / 3);
    EXPECT_EQ(blueOut, 0);
    EXPECT_NE(in, px);
    VXImageRelease(photo);
}

namespace {

// A texture collection of its own for the converter: "Canvas 02" in the
// user's category "Canvas" and "Paper Cream" in the product's "Paper".
class TextureMgr : public KMFAssetMgr {
public:
    QTemporaryDir dir;
    TextureMgr() { KMFAssetMgr::setApplicationManager(this); }
    ~TextureMgr() override { KMFAssetMgr::setApplicationManager(nullptr); }

protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        // Other kinds of asset stay empty; only the texture lookup has entries to find.
        if (kind != KMFAssetKind::kTextures) return;
        c->addAsset("Paper", "Paper Cream", VXQtPath(dir.filePath("Paper Cream.png"), true), false);
        c->addAsset("Canvas", "Canvas 02", VXQtPath(dir.filePath("Canvas 02.jpg"), true), true);
    }
};

} // namespace

// A Color Enhancer layer sets its colour filter: temperature and tint of
// -400 ... 400 onto -4 ... 4, the rest in hundredths, each of the nine
// colour ranges its own hue, saturation and lightness (a ninth entry that
// is not 0 stands for all nine; a short list or an entry that is no number
// reads 0), and the file's chosen range shows.
TEST(VXPresetConverter, ColorEnhancerLayersSetEveryColourRange) {
    Store store;
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Ranges", fixture("Color Ranges.VXEffects")), kVXNoErr);
    PCStackCtrlrOwner stack = reopen(store.preset("Legacy", "Ranges").get());
    VXCoreStackGroup* effects = stack.get()->effectsGroup();
    ASSERT_TRUE(effects);
    ASSERT_EQ(bundleClasses(effects), (QStringList{PCModel::kBundleColorEnhancer}));
    VXCoreStackItem* f = effects->bundleAtIndex(0)->stackItemWithClassID("VXCoreFilterColorEnhancer");
    ASSERT_TRUE(f);
    // Temperature and tint are divided by 100, the others too: 200 of the legacy scale is 2.0
    // here, and 40 is 0.4.
    const std::pair<const char*, float> scalars[] = {
        {"ColorEnhancerTemp", 2.0f},    {"ColorEnhancerTint", -1.0f},   {"ColorEnhancerVibrance", 0.4f},
        {"ColorEnhancerHilites", 0.3f}, {"ColorEnhancerShadows", 0.2f},
    };
    for (const auto& [key, value] : scalars)
        EXPECT_FLOAT_EQ(f->paramFloat(key, -99.0f), value) << key;
    EXPECT_TRUE(f->paramBool("ColorEnhancerProtectSkin"));
    EXPECT_EQ(f->paramInt("ColorEnhancerColorIndex", -1), 3);
    const std::vector<float> zeros(9, 0.0f);
    // Hue stands for the short list, with three values and six zeros after them. Saturation stands
    // for the ninth entry that fills all nine with 0.5. Brightness has a value in its first range
    // and reads 0 in the rest.
    std::vector<float> hue = zeros, light = zeros;
    hue[0] = 0.1f, hue[1] = 0.2f, hue[2] = 0.3f;
    light[0] = -0.4f;
    const std::pair<const char*, std::vector<float>> lists[] = {
        {"ColorEnhancerHueByIndex", hue},
        {"ColorEnhancerSatByIndex", std::vector<float>(9, 0.5f)},
        {"ColorEnhancerBrightnessByIndex", light},
    };
    for (const auto& [key, want] : lists) {
        const std::vector<float> got = f->paramFloats(key);
        ASSERT_EQ(got.size(), 9u) << key;
        for (size_t i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << key << " " << i;
    }
    // The shown range's own values.
    EXPECT_FLOAT_EQ(f->paramFloat("ColorEnhancerSat", -99.0f), 0.5f);
}

TEST(VXPresetConverter, UpgradedFiltersSetTheirParameters) {
    Store store;
    // Must be in place before the conversion, because the texturizer layer is matched against it
    // by name while it is converted.
    TextureMgr textures;
    VXPresetConverter converter;
    scalora_test::LogCapture log;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Upgraded", fixture("Upgraded Filters.VXEffects")),
              kVXNoErr);
    PCStackCtrlrOwner stack = reopen(store.preset("Legacy", "Upgraded").get());
    VXCoreStackGroup* effects = stack.get()->effectsGroup();
    ASSERT_TRUE(effects);
    // The master opacity never converts: it is named in the log.
    ASSERT_EQ(bundleClasses(effects),
              (QStringList{PCModel::kBundleLensFlare, PCModel::kBundleNoiseReduction,
                           PCModel::kBundlePhotoFilter, PCModel::kBundleSkinRetouching,
                           PCModel::kBundleSharpening, PCModel::kBundleSunshine, PCModel::kBundleTextures,
                           PCModel::kBundleToneEnhancer, PCModel::kBundleVignette, PCModel::kBundleVintage}));
    // The portrait layer is among those that convert, into the skin retouching bundle, so the log
    // must not mention its type. The master opacity layer has no bundle and must be mentioned.
    EXPECT_FALSE(log.contains("filterPortraitEnhancer"));
    EXPECT_TRUE(log.contains("filterMasterOpacity"));
    struct Row {
        int32_t bundle;
        const char* filter;
        const char* key;
        float value;
    };
    // One legacy layer can set several filters of a bundle: the lens flare also feeds a cross
    // process and a vibrance item, and the sharpening layer fills all its sharpeners and the
    // colour protection. Each row therefore names the filter as well as the bundle.
    const Row rows[] = {
        {0, "VXCoreFilterLensFlare", "LensFlareAmount1", 0.6f},
        {0, "VXCoreFilterLensFlare", "LensFlareEffectSize", 0.6f},
        {0, "VXCoreFilterLensFlare", "LensFlareIntensity", 0.7f},
        {0, "VXCoreFilterLensFlare", "LensFlareBloomAmount", 0.25f},
        {0, "VXCoreFilterLensFlare", "LensFlareShadowFadeAmount", 0.1f},
        {0, "VXCoreFilterCrossProcess", "CrossProcessAmount", 0.4f},
        {0, "VXCoreFilterVibrance", "VibranceAmount", 0.3f},
        {1, "VXCoreFilterNoiseReduction", "NoiseReductionDetailAmount", 0.6f},
        {1, "VXCoreFilterNoiseReduction", "NoiseReductionLumaAmount", 0.4f},
        {1, "VXCoreFilterNoiseReduction", "NoiseReductionColorAmount", 0.3f},
        {1, "VXCoreFilterBlendingOptions", "BlendingOptionsApplyRange", 0.5f},
        // The older photo filter: angle 90 and (10, 30) give distance 30.
        {2, "VXCoreFilterPhoto", "PhotoColor1Amount", 0.6f},
        {2, "VXCoreFilterPhoto", "PhotoColor2Amount", 0.2f},
        {2, "VXCoreFilterPhoto", "PhotoSaturationAmount", -0.2f},
        {2, "VXCoreFilterPhoto", "PhotoPolarizeAmount", 0.0f},
        {2, "VXCoreFilterPhoto", "PhotoRotationAngle", 90.0f},
        {2, "VXCoreFilterPhoto", "PhotoTransitionAmount", 0.4f},
        {2, "VXCoreFilterPhoto", "PhotoDistance", 0.3f},
        {2, "VXCoreFilterPhoto", "PhotoRadialSize", 0.5f},
        // Skin range 120 of 0 ... 200.
        {3, "VXCoreFilterPortraitEnhancer", "PortraitEnhancerBlemishes", 0.7f},
        {3, "VXCoreFilterPortraitEnhancer", "PortraitEnhancerSmoothing", 0.4f},
        {3, "VXCoreFilterPortraitEnhancer", "PortraitEnhancerShine", 0.1f},
        {3, "VXCoreFilterPortraitEnhancer", "PortraitEnhancerSkinRange", 1.2f},
        // Unsharp mask with type 2's default strength 150 (per cent, as our
        // filter counts it: 1.5 there barely sharpens); halo 120 / 60; the
        // threshold in the older product's levels, as our filter keeps it.
        {4, "VXCoreFilterUnsharpMask", "UnsharpMaskStrength", 150.0f},
        {4, "VXCoreFilterUnsharpMask", "UnsharpMaskRadius", 2.0f},
        {4, "VXCoreFilterUnsharpMask", "UnsharpMaskThreshold", 32.0f},
        {4, "VXCoreFilterSharpenHighPass", "SharpenHighPassRadius", 12.0f},
        {4, "VXCoreFilterSharpenProgressive", "SharpenProgressiveDetail", 0.4f},
        // Protection 16 and 32 of the older 0 ... 64: the pane's slider at
        // 16 and 32, stored / 100.
        {4, "VXCoreFilterProtectColors", "ProtectColorsProtectDarks", 0.16f},
        {4, "VXCoreFilterProtectColors", "ProtectColorsProtectLites", 0.32f},
        {4, "VXCoreFilterProtectColors", "ProtectColorsProtectSkin", 0.2f},
        {5, "VXCoreFilterSunshine", "SunshineAmount", 0.8f},
        // Warmth and saturation are neutral at 0.5 in the stack.
        {5, "VXCoreFilterSunshine", "SunshineWarmth", 0.75f},
        {5, "VXCoreFilterSunshine", "SunshineSaturation", 0.4f},
        {5, "VXCoreFilterSunshine", "SunshineGlow", 0.3f},
        {6, "VXCoreFilterTexturizer", "TexturizerOpacity", 0.6f},
        {6, "VXCoreFilterTexturizer", "TexturizerHue", 0.1f},
        {6, "VXCoreFilterTexturizer", "TexturizerScale", 0.2f},
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerContrast", 0.4f},
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerShadows", 0.3f},
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerHilites", -0.2f},
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerWhites", 0.5f},   // 32 stored
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerBlacks", -0.25f}, // 16 stored
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerCompression", 0.1f},
        {7, "VXCoreFilterToneEnhancer", "ToneEnhancerClarity", 0.2f},
        {8, "VXCoreFilterVignette", "VignetteBrightness", -0.3f},
        {8, "VXCoreFilterVignette", "VignetteMidpoint", 0.4f},
        {8, "VXCoreFilterVignette", "VignetteFeather", 0.7f},
        {8, "VXCoreFilterVignette", "VignetteRoundness", 0.2f},
        {9, "VXCoreFilterVintage", "VintageAmount", 0.7f},
        {9, "VXCoreFilterVintage", "VintageSaturation", -0.3f},
        {9, "VXCoreFilterVintage", "VintageGrainAmount", 0.2f},
        {9, "VXCoreFilterVintage", "VintageGrainSize", 1.5f},
    };
    for (const Row& r : rows) {
        VXCoreStackBundle* bundle = effects->bundleAtIndex(r.bundle);
        VXCoreStackItem* item = bundle->stackItemWithClassID(r.filter);
        // Falls back to the first item of a bundle that does not know the class name. If that is
        // the wrong filter, it lacks the key, the lookup gives -99 and the row fails.
        if (!item && bundle->stackItemCount() >= 1) item = bundle->stackItemAtIndex(0);
        ASSERT_TRUE(item) << r.filter;
        EXPECT_FLOAT_EQ(item->paramFloat(r.key, -99.0f), r.value) << r.key;
    }
    // Styles, modes and types are kept as integers and read through paramInt, so they have a table
    // of their own. Here the class has to be found in the bundle, without a fallback.
    struct IntRow {
        int32_t bundle;
        const char* filter;
        const char* key;
        int32_t value;
    };
    const IntRow ints[] = {
        {0, "VXCoreFilterLensFlare", "LensFlareStyle", 1},
        {0, "VXCoreFilterLensFlare", "LensFlareRayCount", 60},
        {1, "VXCoreFilterBlendingOptions", "BlendingOptionsApplyType", 13},
        {2, "VXCoreFilterPhoto", "PhotoGradientType", 1},
        {2, "VXCoreFilterPhoto", "PhotoBlendMode", 1},
        {6, "VXCoreFilterTexturizer", "TexturizerRotation", -1},
        {6, "VXCoreFilterTexturizer", "TexturizerMode", 1},
        {8, "VXCoreFilterVignette", "VignetteBlendMode", 2},
    };
    for (const IntRow& r : ints)
        EXPECT_EQ(effects->bundleAtIndex(r.bundle)->stackItemWithClassID(r.filter)->paramInt(r.key, -99),
                  r.value)
            << r.key;
    // The light source is a point given as fractions of the picture.
    VXCoreStackItem* flare = effects->bundleAtIndex(0)->stackItemWithClassID("VXCoreFilterLensFlare");
    EXPECT_FALSE(flare->paramBool("LensFlareShowRings"));
    EXPECT_EQ(flare->paramFloats("LensFlareLightSource"), (std::vector<float>{0.2f, 0.3f}));
    // The colour style's curves tint through the cross process.
    EXPECT_EQ(effects->bundleAtIndex(0)
                  ->stackItemWithClassID("VXCoreFilterCrossProcess")
                  ->paramFloats("CrossProcessCurves")
                  .size(),
              1024u);
    EXPECT_EQ(effects->bundleAtIndex(1)
                  ->stackItemWithClassID("VXCoreFilterBlendingOptions")
                  ->paramFloats("BlendingOptionsApplyColor"),
              (std::vector<float>{200 / 255.0f, 100 / 255.0f, 50 / 255.0f}));
    EXPECT_EQ(
        effects->bundleAtIndex(2)->stackItemWithClassID("VXCoreFilterPhoto")->paramFloats("PhotoColor1"),
        (std::vector<float>{1.0f, 128 / 255.0f, 0.0f}));
    // All three sharpeners have converted values, but the file's type selects the unsharp mask, so
    // the other two must be switched off.
    auto* sharpen = dynamic_cast<VXCoreStackBundleSharpening*>(effects->bundleAtIndex(4));
    ASSERT_TRUE(sharpen);
    EXPECT_TRUE(sharpen->unsharpMaskStackItem()->enabled());
    EXPECT_FALSE(sharpen->highPassStackItem()->enabled() || sharpen->progressiveStackItem()->enabled());
    // The older texturizer names "Canvas 02.jpg": found in the user's Canvas.
    VXCoreStackItem* texture = effects->bundleAtIndex(6)->stackItemWithClassID("VXCoreFilterTexturizer");
    EXPECT_EQ(texture->paramString("TexturizerCategoryName"), "Canvas");
    EXPECT_EQ(texture->paramString("TexturizerTextureName"), "Canvas 02.jpg");
    // The fake collection registers "Canvas 02" as a user's texture, and that origin has to be
    // stored along with the category and the file name.
    EXPECT_TRUE(texture->paramBool("TexturizerUserTexture"));
    EXPECT_TRUE(texture->paramBool("TexturizerFlipHorizontal"));
    // The curve travels in the bundle itself and not in a filter parameter, hence the cast to the
    // curves interface. A curve that was dropped would read as the identity.
    auto* tone = dynamic_cast<VXCoreStackBundleCurvesData*>(effects->bundleAtIndex(7));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->curveType, 2);
    EXPECT_FALSE(tone->curvesAreIdentity());
    // A vignette of version 7 keeps its style; the handle converts.
    EXPECT_EQ(effects->bundleAtIndex(8)
                  ->stackItemWithClassID("VXCoreFilterVignette")
                  ->paramFloats("VignetteCenter"),
              (std::vector<float>{0.4f, 0.6f}));
}

namespace {

// A colour photo rendered through a converted preset's archive.
std::vector<uint16_t> renderThrough(const QByteArray& archive, VXImageRef photo) {
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    stack.get()->setRendersInWorkingSpace(false);
    VXCoreStackImageParams params;
    params.setBaseImage(photo);
    stack.get()->loadImage(&params);
    EXPECT_EQ(stack.get()->configure(), kVXNoErr);
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    EXPECT_EQ(stack.get()->loadArchive(data.get()), kVXNoErr);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(stack.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    return out ? stacktest::samples(out->vxImage()) : std::vector<uint16_t>();
}

// Gives NaN for a missing key. NaN is near nothing, so EXPECT_NEAR fails on it instead of
// mistaking the gap for a 0.
double gradientNumber(CFDictionaryRef g, const char* key) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    double v = NAN;
    if (CFTypeRef n = CFDictionaryGetValue(g, name.get()))
        CFNumberGetValue(CFNumberRef(n), kCFNumberDoubleType, &v);
    return v;
}

// Anything that is not a real boolean reads as false, a number included. A check for true
// therefore needs the key to be there, whereas a check for false also passes without it.
bool gradientBool(CFDictionaryRef g, const char* key) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFTypeRef v = CFDictionaryGetValue(g, name.get());
    return v && CFGetTypeID(v) == CFBooleanGetTypeID() && CFBooleanGetValue(CFBooleanRef(v));
}

} // namespace

TEST(VXPresetConverter, MaskPointsBecomeGradientsOfTheBundlesMask) {
    constexpr double kEllipse = 1651721551, kInverse = 1651724873, kLinear = 1651723342;
    // One mask point as the file has it and the gradient it should become. When "readable" is
    // false the point must give no gradient, and the fields after it are not looked at.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> bug;
        bool readable;
        int type;
        // Expected: CenterX/StartX, CenterY/StartY, RadiusX/EndX, RadiusY/EndY.
        double a, b, c, d;
        bool inverted;
        double opacity;
    };
    // Centres are fractions already; radii, extents and opacity are in hundredths. Extents of 10
    // above and 30 below give a radius of (10 + 30) / 2 = 20, so 0.2, and move the centre down by
    // (30 - 10) / 2 = 10, from 0.4 to 0.5. The linear one starts at 0.6 and ends 40 higher, at
    // 0.2.
    const Case cases[] = {
        {"defaults", {}, true, 1, 0.5, 0.5, 0.25, 0.25, false, 1},
        {"uneven extents move the centre midway",
         {{"centerX", 0.3},
          {"centerY", 0.4},
          {"horzRadius", 10},
          {"vertTopExtent", 10},
          {"vertBotExtent", 30},
          {"opacity", 40}},
         true,
         1,
         0.3,
         0.5,
         0.1,
         0.2,
         false,
         0.4},
        {"the inverse shape", {{"bugShape", kInverse}}, true, 1, 0.5, 0.5, 0.25, 0.25, true, 1},
        {"an ellipse marked inverted",
         {{"bugShape", kEllipse}, {"inverted", 1}},
         true,
         1,
         0.5,
         0.5,
         0.25,
         0.25,
         true,
         1},
        {"linear, up from the centre",
         {{"bugShape", kLinear}, {"centerY", 0.6}, {"vertTopExtent", 40}},
         true,
         0,
         0.5,
         0.6,
         0.5,
         0.2,
         false,
         1},
        {"negative radius", {{"horzRadius", -1}}, false, 0, 0, 0, 0, 0, false, 0},
        {"opacity above 100", {{"opacity", 101}}, false, 0, 0, 0, 0, 0, false, 0},
        {"unknown shape", {{"bugShape", 1234}}, false, 0, 0, 0, 0, 0, false, 0},
        {"not a number", {{"centerX", NAN}}, false, 0, 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXPresetData bug;
        for (const auto& [key, value] : c.bug) {
            // The table holds plain doubles, so the one flag among the keys is turned into a
            // boolean here. The shape codes go in as doubles as well, which hold integers of that
            // size exactly.
            if (qstrcmp(key, "inverted") == 0)
                bug.setBool(key, value != 0);
            else
                bug.setDouble(key, value);
        }
        CFRef<CFMutableDictionaryRef> g(VXPresetConverter::maskPointGradient(bug.dictionary()));
        ASSERT_EQ(c.readable, bool(g));
        // A refused point has been checked in full by the line above, and there is no gradient to
        // look into.
        if (!g) continue;
        EXPECT_EQ(c.type, int(gradientNumber(g.get(), "Type")));
        // Both shapes are described by four numbers but under different keys: a centre and radii
        // for type 1, a start and an end for type 0.
        const bool radial = c.type == 1;
        EXPECT_NEAR(c.a, gradientNumber(g.get(), radial ? "CenterX" : "StartX"), 1e-9);
        EXPECT_NEAR(c.b, gradientNumber(g.get(), radial ? "CenterY" : "StartY"), 1e-9);
        EXPECT_NEAR(c.c, gradientNumber(g.get(), radial ? "RadiusX" : "EndX"), 1e-9);
        EXPECT_NEAR(c.d, gradientNumber(g.get(), radial ? "RadiusY" : "EndY"), 1e-9);
        EXPECT_EQ(c.inverted, gradientBool(g.get(), "Inverted"));
        // Relative gradients are given in fractions of the picture, which lets one preset fit
        // photos of different sizes.
        EXPECT_TRUE(gradientBool(g.get(), "Relative"));
        EXPECT_NEAR(c.opacity, gradientNumber(g.get(), "Opacity"), 1e-9);
    }

    // More points than a mask keeps: the first six, and the log says so.
    VXPresetData layer;
    layer.setString("filterType", "filterBlackWhite");
    CFMutableArrayRef bugs = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    VXPresetData point;
    // An empty dictionary is a valid point with all its defaults, as the first case above shows.
    // All seven are therefore readable, and what drops the last one is the limit alone.
    for (int i = 0; i < 7; ++i)
        CFArrayAppendValue(bugs, point.dictionary());
    layer.setValue("bugMasks", bugs);
    CFRelease(bugs);
    CFMutableArrayRef layers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(layers, layer.dictionary());
    scalora_test::LogCapture log;
    std::vector<VXCoreStackBundle*> bundles;
    VXPresetConverter converter;
    // Layers can be converted without a file or a store. The bundles come back with a reference
    // each, which the loop at the end gives up.
    converter.convertLayers(layers, &bundles);
    CFRelease(layers);
    ASSERT_EQ(1u, bundles.size());
    ASSERT_NE(nullptr, bundles[0]->maskGroup());
    CFRef<CFStringRef> key(CFStringCreateWithCString(nullptr, "MaskGradients", kCFStringEncodingUTF8));
    // The array is borrowed from the mask group, so it is not released here and is valid while the
    // bundle lives.
    auto kept = CFArrayRef(CFDictionaryGetValue(bundles[0]->maskGroup()->info(), key.get()));
    ASSERT_TRUE(kept);
    EXPECT_EQ(6, CFArrayGetCount(kept));
    EXPECT_TRUE(log.contains("Only the first 6 mask points"));
    for (VXCoreStackBundle* b : bundles)
        b->Release();
}

// A black-and-white layer with a mask point over the photo's left part
// turns only that part grey, on photos of two sizes; the point that cannot
// be read is named in the log and the layer still converts.
TEST(VXPresetConverter, MaskedLayerChangesOnlyWhereItsPointsAre) {
    Store store;
    scalora_test::LogCapture log;
    VXPresetConverter converter;
    ASSERT_EQ(converter.convertPresetFile("Legacy", "Masked", fixture("Masked Toning.VXEffects")), kVXNoErr);
    EXPECT_TRUE(log.contains("Mask point 1 of filter type 'filterBlackWhite'"));
    const QByteArray archive = store.preset("Legacy", "Masked").get()->data();
    // The two sizes have the same shape, so a mask placed in fractions covers the same part of
    // both. One placed in pixels would miss the sampled spots on one of them.
    for (const int32_t w : {64, 160}) {
        SCOPED_TRACE(w);
        const int32_t h = w / 2;
        VXImageRef photo = stacktest::makeImage(w, h, 3, 0, [](int32_t, int32_t, int32_t p) {
            const double rgb[3] = {0.9, 0.5, 0.1}; // orange
            return int(rgb[p] * 60000);
        });
        const std::vector<uint16_t> px = renderThrough(archive, photo);
        // An assertion, because the lambda below indexes without checking, and a failed render
        // gives an empty vector.
        ASSERT_EQ(size_t(w) * size_t(h) * 3, px.size());
        auto at = [&](int32_t x, int32_t y, int32_t p) {
            return int(px[(size_t(y) * size_t(w) + size_t(x)) * 3 + p]);
        };
        // Inside the point (a quarter across, half down): near grey.
        const int32_t x = w / 4, y = h / 2;
        // In the photo red and blue are 54000 and 6000, which is 48000 apart. Less than 12000
        // means that most of the colour is gone, while leaving room for the soft edge of the mask.
        EXPECT_LT(std::abs(at(x, y, 0) - at(x, y, 2)), 12000);
        // Outside (three quarters across): the photo's orange.
        const int32_t ox = w * 3 / 4;
        // 0.9 x 60000 = 54000 and 0.1 x 60000 = 6000, the photo's own red and blue; 300 levels
        // allow for rounding and for the last trace of the mask.
        EXPECT_NEAR(at(ox, y, 0), 54000, 300);
        EXPECT_NEAR(at(ox, y, 2), 6000, 300);
        VXImageRelease(photo);
    }
}

// A layer limited to a colour of its own ("blendColors" -1 with its
// "customBlendColor", an 8-bit sRGB colour) changes the photo where it has
// that colour and leaves other colours alone, in the stack's working space
// (the photo converted from sRGB) as without it.
TEST(VXPresetConverter, ALayerLimitedToItsOwnColourChangesThatColour) {
    Store store;
    QTemporaryDir tmp;
    // Warm Film's black and white alone: multiply at 75 %, applied to
    // orange (255, 128, 0).
    const QString path = tmp.filePath("Orange Only.VXEffects");
    {
        CFRef<CFArrayRef> all(VXPresetConverter().readLayerList(fixture("Warm Film.VXEffects")));
        ASSERT_TRUE(all);
        CFMutableArrayRef kept = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        // Index 1 again, but this time the layer keeps its blending options, since the limit to a
        // colour is what matters here.
        CFArrayAppendValue(kept, CFArrayGetValueAtIndex(all.get(), 1));
        VXPresetData root;
        root.setValue("layerList", kept);
        CFRelease(kept);
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, root.dictionary()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    }
    ASSERT_EQ(VXPresetConverter().convertPresetFile("Legacy", "Orange Only", path), kVXNoErr);
    const QByteArray archive = store.preset("Legacy", "Orange Only").get()->data();
    for (const bool working : {false, true}) {
        SCOPED_TRACE(working ? "in the working space" : "in the photo's own values");
        const int32_t w = 64, h = 8;
        // Orange on the left, blue on the right.
        VXImageRef photo = stacktest::makeImage(w, h, 3, 0, [](int32_t x, int32_t, int32_t p) {
            const double orange[3] = {1.0, 128.0 / 255.0, 0.0}, blue[3] = {0.1, 0.2, 0.9};
            // Scaled by 65535, so the orange is exactly the 8-bit colour of the layer: 128 / 255 x
            // 65535 = 32896. A photo colour slightly off would test the tolerance of the match
            // rather than the match.
            return int(std::lround((x < 32 ? orange[p] : blue[p]) * 65535));
        });
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        stack.get()->setRendersInWorkingSpace(working);
        VXCoreStackImageParams params;
        params.setBaseImage(photo);
        // Tells the stack what the numbers mean. The working-space pass needs it to convert the
        // photo from sRGB, and the layer's colour has to go the same way to be recognised.
        params.setColorProfile(VXColorProfileSharedSRGB());
        stack.get()->loadImage(&params);
        ASSERT_EQ(stack.get()->configure(), kVXNoErr);
        // Taken from the configured stack before the archive is loaded, not from the photo: with
        // the working space on, the samples have been converted, and the render has to be compared
        // with values in the same space.
        const std::vector<uint16_t> before = stacktest::samples(stack.get()->chromaPixels());
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        ASSERT_EQ(stack.get()->loadArchive(data.get()), kVXNoErr);
        VXCoreImage* out = nullptr;
        ASSERT_EQ(stack.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        const std::vector<uint16_t> px = stacktest::samples(out->vxImage());
        ASSERT_EQ(before.size(), px.size());
        // Two columns in each half, the nearer ones four pixels from the border at 32. The row is
        // the fifth of eight, away from the upper and lower edges.
        for (const int32_t x : {4, 28}) { // the orange: darkened by a fifth at least
            const size_t i = size_t(4 * w + x) * 3;
            EXPECT_LT(px[i], before[i] * 0.8) << "x " << x;
        }
        for (const int32_t x : {36, 60}) { // the blue as it was
            const size_t i = size_t(4 * w + x) * 3;
            // All three channels must stay within one level, so the blue is left alone and not
            // merely changed less.
            for (int p = 0; p < 3; ++p)
                EXPECT_NEAR(px[i + p], before[i + p], 1) << "x " << x;
        }
        VXImageRelease(photo);
    }
}

// The converted values that are not plain hundredths land in the unit the
// filter's key and its pane use: a radial photo filter is the Center type
// the pane shows (with its centre controls), full protection is the
// sharpening pane's slider top (64, stored / 100), the unsharp mask's
// threshold and the progressive smoothing stay in levels, its strength in
// per cent, a halo under one pixel raises the radius to the least the
// filter takes, and a flare's scale of 0 ... 100 is a fraction.
TEST(VXPresetConverter, SettersStoreTheUnitsOfTheFiltersKeys) {
    // A flat picture of 8 x 8 is enough. It is there so that the stack can be configured and take
    // bundles, and its content plays no part in the values checked.
    VXImageOwner photo(stacktest::makeImage(8, 8, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(photo.get());
    stack.get()->loadImage(&params);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    VXPresetConverter converter;
    struct Value {
        const char* filter;
        const char* key;
        float stored;
    };
    // The callback writes just the legacy keys a case is about, and the rest read as defaults.
    // That is how the full-protection case comes to a strength of 150 without setting one.
    struct Case {
        const char* what;
        int32_t typeID;
        const char* bundleClass;
        std::function<void(VXPresetData*)> layer;
        std::vector<Value> values;
    };
    // The photo filter types are translated and not copied: 3 becomes 4, 1 stays 1, and a number
    // that names no type becomes 0.
    const Case cases[] = {
        {"radial photo filter",
         18,
         PCModel::kBundlePhotoFilter,
         [](VXPresetData* l) { l->setInt("photoFilterType", 3); },
         {{"VXCoreFilterPhoto", "PhotoGradientType", 4}}},
        {"unknown photo filter type",
         18,
         PCModel::kBundlePhotoFilter,
         [](VXPresetData* l) { l->setInt("photoFilterType", 7); },
         {{"VXCoreFilterPhoto", "PhotoGradientType", 0}}},
        {"graduated photo filter",
         18,
         PCModel::kBundlePhotoFilter,
         [](VXPresetData* l) { l->setInt("photoFilterType", 1); },
         {{"VXCoreFilterPhoto", "PhotoGradientType", 1}}},
        {"unsharp mask, full protection",
         20,
         PCModel::kBundleSharpening,
         [](VXPresetData* l) {
             l->setInt("type", 2);
             l->setInt("protectDarks", 64);
             l->setInt("protectLights", 32);
             l->setInt("unsharpMaskProtection", 32);
             l->setInt("progressiveProtection", 16);
             // The halo counts 60 to the pixel, so 120 gives a radius of 2.
             l->setFloat("unsharpHalo", 120.0f);
         },
         {{"VXCoreFilterProtectColors", "ProtectColorsProtectDarks", 0.64f},
          {"VXCoreFilterProtectColors", "ProtectColorsProtectLites", 0.32f},
          {"VXCoreFilterUnsharpMask", "UnsharpMaskThreshold", 32},
          {"VXCoreFilterUnsharpMask", "UnsharpMaskStrength", 150},
          {"VXCoreFilterUnsharpMask", "UnsharpMaskRadius", 2},
          {"VXCoreFilterSharpenProgressive", "SharpenProgressiveSmoothing", 16}}},
        {"unsharp mask, halo under a pixel",
         20,
         PCModel::kBundleSharpening,
         [](VXPresetData* l) {
             l->setInt("type", 2);
             l->setInt("strength", 33);
             // 59.5 / 60 is just under one pixel and comes out as the least radius, 0.1, not as
             // 0.99. At the other end a halo of 1e30 stops at 60.
             l->setFloat("unsharpHalo", 59.5f);
         },
         {{"VXCoreFilterUnsharpMask", "UnsharpMaskRadius", 0.1f},
          {"VXCoreFilterUnsharpMask", "UnsharpMaskStrength", 33}}},
        {"unsharp mask, huge halo",
         20,
         PCModel::kBundleSharpening,
         [](VXPresetData* l) { l->setFloat("unsharpHalo", 1e30f); },
         {{"VXCoreFilterUnsharpMask", "UnsharpMaskRadius", 60}}},
        {"lens flare",
         16,
         PCModel::kBundleLensFlare,
         [](VXPresetData* l) { l->setInt("scale", 60); },
         {{"VXCoreFilterLensFlare", "LensFlareEffectSize", 0.6f},
          {"VXCoreFilterLensFlare", "LensFlareAmount1", 0.6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXCoreStackBundle* bundle = nullptr;
        // Each case gets a fresh bundle in the same stack, so no value left by an earlier case can
        // pass for a converted one. The stack owns the bundle, and the test does not release it.
        ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, c.bundleClass, -1, &bundle), kVXNoErr);
        // Follows the steps of a file conversion for one layer: the type gives the data object,
        // the layer's dictionary fills it, and convertFilter carries its values over to the
        // bundle.
        CXFilterData* data = CXFilterDataPresetFactory(c.typeID).newFilterData();
        ASSERT_TRUE(data);
        VXPresetData layer;
        c.layer(&layer);
        ASSERT_EQ(data->initWithPresetData(layer.dictionary()), kVXNoErr);
        EXPECT_TRUE(converter.convertFilter(c.typeID, data, bundle));
        // Released before the values are read, so what is checked below is what the bundle holds
        // by itself.
        data->Release();
        for (const Value& v : c.values) {
            VXCoreStackItem* item = bundle->stackItemWithClassID(v.filter);
            ASSERT_TRUE(item) << v.filter;
            EXPECT_FLOAT_EQ(item->paramFloat(v.key, -99.0f), v.stored) << v.key;
        }
    }
    // A filter of no stack item raises a radius of nothing or NaN as well.
    VXCoreFilter* loose = nullptr;
    // Created outside any stack, so the limit is shown to be in the filter's setter itself. The
    // filter comes back with a reference, which is released at the end.
    ASSERT_EQ(VXCoreFilter::createFilterWithClassName("VXCoreFilterUnsharpMask", &loose), kVXNoErr);
    auto* unsharp = dynamic_cast<VXCoreFilterUnsharpMask*>(loose);
    ASSERT_TRUE(unsharp);
    // Zero and a negative number are below the limit in the ordinary way. NaN is not, because
    // every ordering comparison with it is false, so a plain "less than the minimum" test in
    // setRadius would let it through.
    for (float radius : {0.0f, -3.0f, std::nanf("")}) {
        unsharp->setRadius(radius);
        EXPECT_FLOAT_EQ(unsharp->paramFloat("UnsharpMaskRadius"), 0.1f) << radius;
    }
    // A radius within the limits is stored unchanged, so the raising applies to small values and
    // does not round the others.
    unsharp->setRadius(2.5f);
    EXPECT_FLOAT_EQ(unsharp->paramFloat("UnsharpMaskRadius"), 2.5f);
    loose->Release();
}
