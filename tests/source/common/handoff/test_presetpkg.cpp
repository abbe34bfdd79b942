// Preset packages: a package made here with every kind of folder lands where
// the product registry says, with installed, skipped and failed counts;
// "No" installs nothing; a second drop replaces the first; hostile entry
// names are refused without touching anything outside the targets; a
// truncated package is reported.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include "SXPresetPkgMgr.h"
#include "vx/framework/VXQtPathUtils.h"
#include "qt_pump.h"
#include "log_capture.h"
#include "vx/archive/VXZipArchive.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

VXProductRef product(CFStringRef name) {
    return VXProductGetProduct(name, nullptr);
}

QString support(VXProductRef p, int kind, const QString& category, const QString& file) {
    QString path = QString::fromStdString(VXProductGetSupportPath(p, 1, kind));
    if (!category.isEmpty()) path += "/" + category;
    return path + "/" + file;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnder(const QString& folder) {
    QStringList list;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next();
    return list;
}

// Writes a package: the root folder first, then every entry with its own
// name as content. Names given with `hostile` are written under a harmless
// stand-in of the same length and put back into the bytes afterwards, since
// the writer refuses them (as it should).
QString makePackage(const QString& path, const QStringList& entries, const QStringList& hostile = {}) {
    VXZipArchive zip;
    EXPECT_TRUE(zip.openArchive(path.toStdString(), true));
    EXPECT_EQ(zip.addToArchive("Pack/", "", 0), kVXNoErr);
    QList<QPair<QByteArray, QByteArray>> swaps;
    for (const QString& e : entries + hostile) {
        QByteArray name = e.toUtf8();
        if (hostile.contains(e)) {
            const QByteArray standIn =
                QByteArray("Z") + QByteArray::number(swaps.size()).rightJustified(name.size() - 1, 'q');
            swaps.append({standIn, name});
            name = standIn;
        }
        EXPECT_EQ(zip.addToArchive(name.toStdString(), e.toUtf8().constData(), size_t(e.toUtf8().size())),
                  kVXNoErr)
            << qPrintable(e);
    }
    EXPECT_EQ(zip.closeArchive(), kVXNoErr);
    if (!swaps.isEmpty()) {
        QByteArray bytes = readAll(path);
        for (const auto& [from, to] : swaps)
            bytes.replace(from, to);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    return path;
}

// Answers the question and the report, recording both.
struct PresetSeam {
    QList<TessolDialogRequest> asked;
    int answer = QMessageBox::Yes;
    PresetSeam() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r;
            return asked.size() == 1 ? answer : int(QMessageBox::Close);
        });
    }
    ~PresetSeam() { TessolDialogSeam::setResponder({}); }
};

class PresetPkg : public ::testing::Test {
protected:
    QTemporaryDir home;
    QByteArray savedDataHome;
    QString data;
    QStringList rawIngested;
    QStringList legacyConverted;
    // The reports' counts take their singular from the application's English
    // plural forms, as a start in English loads them.
    QTranslator plurals;

    void SetUp() override {
        ASSERT_TRUE(plurals.load(QStringLiteral(SCALORA_ENGLISH_PLURALS)));
        QCoreApplication::installTranslator(&plurals);
        savedDataHome = qgetenv("XDG_DATA_HOME");
        data = home.path() + "/data";
        qputenv("XDG_DATA_HOME", data.toUtf8());
        SXPresetPkgMgr::Hooks hooks;
        // Two modules read ".gxp" presets; portraits keep borders flat.
        hooks.presetProducts = [] {
            return QList<QPair<QString, VXProductRef>>{{"gxp", product(kVXProductGrowix)},
                                                       {"GXP", product(kVXProductChromix)},
                                                       {"tvp", product(kVXProductTovani)}};
        };
        hooks.bordersTexturesFlat = [](VXProductRef p) { return p == product(kVXProductTovani); };
        hooks.ingestRawPresets = [this](const VXQtPath& folder) {
            for (const QString& f : QDir(folder.toString()).entryList(QDir::Files))
                rawIngested << f + "=" + readAll(folder.toString() + "/" + f);
            return kVXNoErr;
        };
        // Legacy effects presets reach the converter with the package's
        // category and the file's name, unpacked as they are.
        hooks.convertLegacyPreset = [this](const QString& category, const QString& name,
                                           const QString& path) {
            legacyConverted << category + "|" + name + "|" + QString::fromUtf8(readAll(path));
            return kVXNoErr;
        };
        SXPresetPkgMgr::instance()->setHooks(hooks);
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(&plurals);
        SXPresetPkgMgr::instance()->setQueueInterval(250);
        qputenv("XDG_DATA_HOME", savedDataHome);
    }
    SXPresetPkgReport install(const QString& package, bool ask = false) {
        SXPresetPkgMgr::instance()->installPackages({VXQtPath(package)}, ask);
        const auto reports = SXPresetPkgMgr::instance()->lastReports();
        EXPECT_EQ(reports.size(), 1);
        return reports.value(0);
    }
};

TEST_F(PresetPkg, EveryKindFolderInstallsWhereTheRegistrySaysWithCounts) {
    VXProductRef growix = product(kVXProductGrowix), chromix = product(kVXProductChromix),
                 tovani = product(kVXProductTovani), layers = product(kVXProductStratix);
    struct Case {
        QString entry;
        VXProductRef product; // null: written nowhere
        int kind;
        QString category;
    };
    Case cases[] = {
        {"Pack/Presets/Portraits/soft.gxp", growix, 3, "Portraits"},
        {"Pack/Presets/Portraits/Nested/deep.gxp", growix, 3, "Nested"},
        {"Pack/Borders/Edges/Small/b.png", layers, 5, "Edges"},
        {"Pack/Borders/Edges/Large/B.png", layers, 6, "Edges"},
        {"Pack/textures/Paper/LARGE/t.jpg", layers, 8, "Paper"},
        {"Pack/Textures/Paper/Small/t.jpg", layers, 7, "Paper"},
        {"Pack/Backgrounds/Studio/bg.jpg", layers, 9, "Studio"},
        {"Pack/Skies/Blue/Large/s.jpg", layers, 26, "Blue"},
        {"Pack/Skies/Blue/Small/s.jpg", layers, 25, "Blue"},
        {"Pack/Color Tables/Film/c.cube", layers, 20, "Film"},
        {"Pack/Custom Brushes/Soft/br.png", layers, 21, "Soft"},
        {"Pack/Watermarks/Logos/w.png", layers, 22, "Logos"},
        {"Pack/Extras/Watermarks/Logos/w2.png", layers, 22, "Logos"},
        {"Pack/Global/PRODUCT/Factory Presets/Cat/f.gxp", growix, 10, "Cat"},
        {"Pack/Global/PRODUCT/Toner Presets/t.x", growix, 11, ""},
        {"Pack/User/tovani/Tutorial/tut.pdf", tovani, 12, ""},
        {"Pack/Global/PRODUCT/Duotone Presets/d.x", growix, 13, ""},
        {"Pack/Global/PRODUCT/Photo Filter Presets/p.x", growix, 14, ""},
        {"Pack/Global/PRODUCT/Favorites/fav.gxp", growix, 15, "Favorites"},
        {"Pack/Global/PRODUCT/Lens Presets/l.x", growix, 16, ""},
        {"Pack/Global/PRODUCT/Lens Blur Presets/lb.x", growix, 17, ""},
        {"Pack/Global/PRODUCT/Film Grains/g.png", growix, 4, ""},
        {"Pack/Global/PRODUCT/Backgrounds/Cat/bg.jpg", growix, 9, "Cat"},
        {"Pack/Global/PRODUCT/Color Tables/Cat/ct.cube", growix, 20, "Cat"},
        {"Pack/Global/PRODUCT/Borders/E/Large/gb.png", growix, 6, "E"},
        {"Pack/Global/PRODUCT/Content/Borders/Cat/cb.png", growix, 6, "Cat"},
        {"Pack/Global/PRODUCT/Content/Textures/Cat/ct.png", growix, 8, "Cat"},
        {"Pack/Global/PRODUCT/Content/Skies/Cat/cs.jpg", growix, 26, "Cat"},
        // Reaching no product: skipped.
        {"Pack/Presets/loose.gxp", nullptr, 0, ""},
        {"Pack/Presets/Other/unknown.zzz", nullptr, 0, ""},
        {"Pack/Film Grains/grain.jpg", nullptr, 0, ""},
        {"Pack/Sun Flares/Warm/Small/f.png", nullptr, 0, ""},
        {"Pack/Global/Tovani/Borders/E/Small/flat.png", nullptr, 0, ""},
        {"Pack/Global/NoSuchProduct/Tutorial/x.pdf", nullptr, 0, ""},
        {"Pack/Global/PRODUCT/Unknown Folder/u.x", nullptr, 0, ""},
        {"Pack/readme.txt", nullptr, 0, ""},
    };
    // Product folders carry the registry's product names.
    for (Case& c : cases)
        c.entry.replace("PRODUCT", QString::fromStdString(VXCFStringToStd(VXProductGetName(growix))));
    QStringList entries;
    for (const Case& c : cases)
        entries << c.entry;
    entries << "Pack/Raw Presets/r1.vxpreset"
            << "Pack/Raw Presets/r2.vxpreset"
            << "Pack/Presets/Old/legacy.vxeffects";
    // A file of the same name in the shared folder is no business of the
    // installer's.
    const QString common = QString::fromStdString(VXProductGetSupportPath(layers, 1, 18));
    QDir().mkpath(common);
    QFile keep(common + "/soft.gxp");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();

    const SXPresetPkgReport r = install(makePackage(home.path() + "/Everything.vxpreset", entries));
    EXPECT_EQ(r.packageName, "Everything");
    EXPECT_EQ(r.result, kVXNoErr);
    int expectInstalled = 3, expectSkipped = 0;
    QStringList expectedFiles{common + "/soft.gxp"};
    for (const Case& c : cases) {
        const QString file = c.entry.section('/', -1);
        if (!c.product) {
            ++expectSkipped;
            continue;
        }
        ++expectInstalled;
        const QString dest = support(c.product, c.kind, c.category, file);
        expectedFiles << dest;
        EXPECT_EQ(readAll(dest), c.entry.toUtf8()) << qPrintable(c.entry);
    }
    // A preset goes to every product whose module reads its extension.
    expectedFiles << support(chromix, 3, "Portraits", "soft.gxp")
                  << support(chromix, 3, "Nested", "deep.gxp");
    EXPECT_EQ(readAll(support(chromix, 3, "Portraits", "soft.gxp")), "Pack/Presets/Portraits/soft.gxp");
    EXPECT_EQ(r.installedCount, expectInstalled);
    EXPECT_EQ(r.skippedCount, expectSkipped);
    EXPECT_EQ(r.legacyCount, 1);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_TRUE(r.text.contains(QString("has installed %1 new files").arg(expectInstalled)))
        << qPrintable(r.text);
    EXPECT_TRUE(r.text.contains(QString("%1 files were not installed").arg(expectSkipped)));
    EXPECT_TRUE(r.text.contains("1 legacy effects preset was converted into an edit preset."))
        << qPrintable(r.text);
    EXPECT_EQ(legacyConverted, QStringList{"Old|legacy|Pack/Presets/Old/legacy.vxeffects"});
    EXPECT_EQ(rawIngested, (QStringList{"r1.vxpreset=Pack/Raw Presets/r1.vxpreset",
                                        "r2.vxpreset=Pack/Raw Presets/r2.vxpreset"}));
    EXPECT_EQ(readAll(common + "/soft.gxp"), "keep");
    // Nothing else was written: no stray or partial files.
    QStringList written = filesUnder(data);
    written.sort();
    expectedFiles.sort();
    expectedFiles.removeDuplicates();
    EXPECT_EQ(written.join("\n").toStdString(), expectedFiles.join("\n").toStdString());
}

TEST_F(PresetPkg, HostileEntryNamesFailAndWriteNothingOutsideTheTargets) {
    const QStringList hostile{
        "Pack/Presets/Cat/../../../../../../escape.gxp",
        "/tmp/Presets/Cat/absolute.gxp",
        "Pack/Presets/Cat/sub\\back.gxp",
        "Pack/Presets/Cat//empty.gxp",
        "Pack/Presets/./dot.gxp",
        "Pack/Presets/../Presets/Cat/up.gxp",
        "Pack/Presets/../dotdot.gxp",
    };
    for (const QString& name : hostile) {
        SCOPED_TRACE(qPrintable(name));
        QDir(data).removeRecursively();
        const SXPresetPkgReport r =
            install(makePackage(home.path() + "/Hostile.vxpreset", {"Pack/Presets/Cat/fine.gxp"}, {name}));
        EXPECT_EQ(r.errorCount, 1);
        EXPECT_EQ(r.installedCount, 1);
        const QStringList written = filesUnder(home.path());
        EXPECT_EQ(written.size(), 3) << qPrintable(
            written.join("\n")); // the package and two copies of fine.gxp
        EXPECT_FALSE(QFileInfo::exists("/tmp/Presets/Cat/absolute.gxp"));
    }
}

// Entry names holding control characters (an escape in a folder's name, a
// line break and a C1 control in a file's) install with none, as no typed
// name may hold one: refused (an error of the report), or, where the
// archive's names are read as the old DOS code page, as its glyphs.
TEST_F(PresetPkg, EntryNamesWithControlCharactersNeverReachAFileName) {
    const QStringList hostile{
        QStringLiteral("Pack/Presets/Ca\x1b[2Jt/escape.gxp"),
        QStringLiteral("Pack/Presets/Cat/two\nlines.gxp"),
        QStringLiteral("Pack/Presets/Cat/c1\u009b.gxp"),
        QStringLiteral("Pack/Presets/B\u0085ell\u0007/bell.gxp"),
    };
    for (const QString& name : hostile) {
        SCOPED_TRACE(qPrintable(VXQtPathUtils::visibleControlCharacters(name)));
        QDir(data).removeRecursively();
        const SXPresetPkgReport r =
            install(makePackage(home.path() + "/Controls.vxpreset", {"Pack/Presets/Cat/fine.gxp"}, {name}));
        EXPECT_EQ(r.errorCount + r.installedCount, 2);
        for (const QString& written : filesUnder(home.path()))
            EXPECT_FALSE(VXQtPathUtils::holdsControlCharacter(written))
                << qPrintable(VXQtPathUtils::visibleControlCharacters(written));
    }
}

TEST_F(PresetPkg, NoInstallsNothingAndShowsNoReport) {
    const QString package = makePackage(home.path() + "/Declined.vxpreset", {"Pack/Presets/Cat/a.gxp"});
    PresetSeam seam;
    seam.answer = QMessageBox::No;
    const SXPresetPkgReport r = install(package, true);
    ASSERT_EQ(seam.asked.size(), 1);
    EXPECT_EQ(seam.asked[0].title, "Install Preset Package");
    EXPECT_EQ(seam.asked[0].text,
              "This will install the \"Declined\" preset package.  Do you want to continue?");
    EXPECT_FALSE(r.confirmed);
    EXPECT_TRUE(filesUnder(data).isEmpty());
}

TEST_F(PresetPkg, ASecondDropBeforeTheIntervalReplacesTheFirst) {
    const QString first = makePackage(home.path() + "/First.vxpreset", {"Pack/Presets/Cat/one.gxp"});
    const QString second = makePackage(home.path() + "/Second.vxpreset", {"Pack/Presets/Cat/two.gxp"});
    PresetSeam seam;
    SXPresetPkgMgr* m = SXPresetPkgMgr::instance();
    m->setQueueInterval(50);
    m->queueInstall({VXQtPath(first)});
    m->queueInstall({VXQtPath(second)});
    ASSERT_TRUE(scalora_test::pumpUntil(
        [m] { return !m->lastReports().isEmpty() && m->lastReports()[0].packageName == "Second"; }));
    EXPECT_EQ(m->lastReports().size(), 1);
    ASSERT_EQ(seam.asked.size(), 2); // the question and the report
    EXPECT_TRUE(seam.asked[1].text.contains("There were no errors."));
    EXPECT_TRUE(QFileInfo::exists(support(product(kVXProductGrowix), 3, "Cat", "two.gxp")));
    EXPECT_FALSE(QFileInfo::exists(support(product(kVXProductGrowix), 3, "Cat", "one.gxp")));
}

TEST_F(PresetPkg, DamagedPackagesAndRefusedRawPresetsAreReported) {
    const QString package =
        makePackage(home.path() + "/Cut.vxpreset", {"Pack/Presets/Cat/a.gxp", "Pack/Presets/Cat/b.gxp"});
    QFile f(package);
    ASSERT_TRUE(f.resize(f.size() / 2));
    PresetSeam seam;
    const SXPresetPkgReport cut = install(package, true);
    EXPECT_NE(cut.result, kVXNoErr);
    ASSERT_EQ(seam.asked.size(), 2);
    EXPECT_TRUE(seam.asked[1].text.contains("\"Cut\" could not be installed"))
        << qPrintable(seam.asked[1].text);
    EXPECT_TRUE(filesUnder(data).isEmpty());

    SXPresetPkgMgr::Hooks hooks;
    hooks.ingestRawPresets = [](const VXQtPath&) { return kVXErrUnreadable; };
    bool logShown = false;
    hooks.showLog = [&logShown] { logShown = true; };
    SXPresetPkgMgr::instance()->setHooks(hooks);
    PresetSeam again;
    TessolDialogSeam::setResponder([&again](const TessolDialogRequest& r) {
        again.asked << r;
        return again.asked.size() == 1 ? int(QMessageBox::Yes) : TessolDialogSeam::customButtonAnswer(1);
    });
    const SXPresetPkgReport raw =
        install(makePackage(home.path() + "/Raw.vxpreset",
                            {"Pack/Raw Presets/r1.vxpreset", "Pack/Raw Presets/r2.vxpreset"}),
                true);
    EXPECT_EQ(raw.errorCount, 2);
    EXPECT_EQ(raw.installedCount, 0);
    ASSERT_EQ(again.asked.size(), 2);
    EXPECT_EQ(again.asked[1].customButtons, (QStringList{"Close", "Show Log"}));
    EXPECT_TRUE(again.asked[1].text.contains("There were 2 errors."));
    EXPECT_TRUE(logShown);
}

// A package whose entries would unpack to more than the stated sizes, or
// grow far beyond their packed size, is refused before anything is
// written; a package of ordinary files of a few megabytes installs.
TEST_F(PresetPkg, OversizedOrOverCompressedPackagesAreRefusedBeforeWriting) {
    QByteArray noise(2 << 20, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    struct Row {
        const char* name;
        QByteArray bytes;
        bool installs;
        const char* why;
    } rows[] = {
        {"Huge", QByteArray(120 << 20, 0), false, "more than 104857600"},
        {"Bomb", QByteArray(5 << 20, 0), false, "more than 100 times its packed size"},
        {"Fine", noise, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = home.path() + "/" + row.name + ".vxpreset";
        {
            VXZipArchive zip;
            ASSERT_TRUE(zip.openArchive(path.toStdString(), true));
            ASSERT_EQ(zip.addToArchive("Pack/", "", 0), kVXNoErr);
            ASSERT_EQ(zip.addToArchive("Pack/Presets/Cat/small.gxp", "small", 5), kVXNoErr);
            ASSERT_EQ(
                zip.addToArchive("Pack/Presets/Cat/big.gxp", row.bytes.constData(), size_t(row.bytes.size())),
                kVXNoErr);
            ASSERT_EQ(zip.closeArchive(), kVXNoErr);
        }
        if (!row.installs) {
            EXPECT_LT(QFileInfo(path).size(), 1 << 20);
        }
        scalora_test::LogCapture log;
        PresetSeam seam;
        const SXPresetPkgReport r = install(path, true);
        if (row.installs) {
            EXPECT_EQ(r.result, kVXNoErr);
            EXPECT_EQ(r.installedCount, 2);
        } else {
            EXPECT_EQ(r.result, kVXErrBadArgument);
            EXPECT_EQ(r.installedCount, 0);
            EXPECT_TRUE(filesUnder(data).isEmpty());
            ASSERT_EQ(seam.asked.size(), 2);
            EXPECT_TRUE(seam.asked[1].text.contains(QString("\"%1\" was not installed").arg(row.name)))
                << qPrintable(seam.asked[1].text);
            EXPECT_TRUE(seam.asked[1].text.contains(row.why)) << qPrintable(seam.asked[1].text);
        }
    }
}

// A package of more entries than any real one (empty ones cost time, not
// bytes) is refused by its count before anything is written; one at the
// limit installs (a large one here), while the event loop keeps turning (a timer of the GUI
// thread fires during the install).
TEST_F(PresetPkg, APackageOfTooManyEntriesIsRefusedAndTheGuiThreadKeepsTurning) {
    struct Row {
        const char* name;
        int entries; // the root folder counts as one
        bool installs;
    } rows[] = {{"Crowd", 10001, false}, {"Many", 2000, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList entries;
        for (int i = 0; i < row.entries - 1; ++i)
            entries << QStringLiteral("Pack/Presets/Cat/p%1.gxp").arg(i);
        const QString path = makePackage(home.path() + "/" + row.name + ".vxpreset", entries);
        scalora_test::LogCapture log;
        PresetSeam seam;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(0);
        const SXPresetPkgReport r = install(path, true);
        tick.stop();
        if (row.installs) {
            EXPECT_EQ(r.result, kVXNoErr);
            EXPECT_EQ(r.installedCount, row.entries - 1);
            EXPECT_GT(ticks, 0) << "the GUI thread waited without turning";
        } else {
            EXPECT_EQ(r.result, kVXErrBadArgument);
            EXPECT_EQ(r.installedCount, 0);
            EXPECT_TRUE(filesUnder(data).isEmpty());
            ASSERT_EQ(seam.asked.size(), 2);
            EXPECT_TRUE(seam.asked[1].text.contains("it holds 10001 entries, more than 10000"))
                << qPrintable(seam.asked[1].text);
        }
    }
}

TEST_F(PresetPkg, AFolderThatCannotBeWrittenFailsThatFileAlone) {
    // A plain file stands where the resize product's presets folder goes.
    const QString blocked = QString::fromStdString(VXProductGetSupportPath(product(kVXProductGrowix), 1, 3));
    QDir().mkpath(QFileInfo(blocked).path());
    QFile block(blocked);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    const SXPresetPkgReport r = install(makePackage(
        home.path() + "/Blocked.vxpreset", {"Pack/Presets/Cat/a.gxp", "Pack/Backgrounds/Cat/bg.jpg"}));
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_EQ(r.installedCount, 1);
    EXPECT_TRUE(r.text.contains("There was 1 error.")) << r.text.toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isFile());
    // The other product that reads the preset still received it.
    EXPECT_TRUE(QFileInfo::exists(support(product(kVXProductChromix), 3, "Cat", "a.gxp")));
}

} // namespace

// A file that goes to two products is copied into the first one's folder
// through a temporary of a new name: whatever waits at a name chosen in
// advance (a folder, a link to another file) neither stops the install nor
// is written through.
TEST_F(PresetPkg, WhatWaitsAtAPredictableTemporaryNameIsNeitherFollowedNorInTheWay) {
    VXProductRef growix = product(kVXProductGrowix);
    const QString victim = home.path() + "/victim.txt";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched");
    }
    const QString portraits = support(growix, 3, "Portraits", "soft.gxp");
    const QString nested = support(growix, 3, "Nested", "deep.gxp");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(portraits).path() + "/.soft.gxp.installing"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(nested).path()));
    ASSERT_TRUE(QFile::link(victim, QFileInfo(nested).path() + "/.deep.gxp.installing"));

    const SXPresetPkgReport r =
        install(makePackage(home.path() + "/Two.vxpreset",
                            {"Pack/Presets/Portraits/soft.gxp", "Pack/Presets/Portraits/Nested/deep.gxp"}));
    EXPECT_EQ(r.errorCount, 0) << qPrintable(r.text);
    EXPECT_EQ(r.installedCount, 2);
    EXPECT_EQ(readAll(portraits), "Pack/Presets/Portraits/soft.gxp");
    EXPECT_EQ(readAll(nested), "Pack/Presets/Portraits/Nested/deep.gxp");
    EXPECT_FALSE(QFileInfo(nested).isSymLink());
    EXPECT_EQ(readAll(victim), "untouched");
}
