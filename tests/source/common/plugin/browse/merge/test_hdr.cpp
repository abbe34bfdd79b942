// The HDR merge's browse side: the exposure-value calculator against its
// tables, the set's order, base and reference, inclusion and ranges, the
// four default looks on a real edit stack, the save name beside the base
// bracket, a merge of JPEG brackets written at test time (without
// exposure metadata: the exposures are read from the pictures), raw
// brackets (CFA DNGs) through the raw stages, and the batch over folders
// of them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brexposurevaluecalculator.h"
#include "brhdrdlg.h"
#include "brhdritems.h"
#include "brhdrbatchmgr.h"
#include "brhdrmgr.h"
#include "catalog_fixture.h"
#include "huge_images.h"
#include "raw_brackets.h"
#include "settings_fixture.h"
#include "thread_shortage.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/rawprocessing/VXRawLinearImageInfo.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "SXDocMemoryCheck.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanecolortone.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanehdrlook.h"

namespace {

BRExposureValueCalculator calc(const char* shutter, float aperture, const char* iso) {
    BRExposureValueCalculator c;
    c.shutterSpeedText = QString::fromLatin1(shutter);
    c.aperture = aperture;
    c.isoText = QString::fromLatin1(iso);
    return c;
}

} // namespace

TEST(BRExposureValueCalculator, SnapsToStandardSettingsAndComputesStops) {
    BRExposureValueCalculator a = calc("1/125", 8, "100");
    ASSERT_EQ(a.calculate(), 0);
    ASSERT_EQ(a.computeExposureValue(), 0);
    EXPECT_FLOAT_EQ(a.isoStop, 100.0f);
    EXPECT_NEAR(a.shutterSpeedStop, 0.00781, 1e-6);
    EXPECT_NEAR(a.apertureStop, 8.0, 1e-4);
    EXPECT_NEAR(a.exposureValue, -6.3566, 1e-3);
    BRExposureValueCalculator b = calc("1/500", 8, "ISO 100");
    ASSERT_EQ(b.calculate(), 0);
    ASSERT_EQ(b.computeExposureValue(), 0);
    EXPECT_NEAR(b.shutterSpeedStop, 0.00195, 1e-6);
    EXPECT_EQ(QString::number(double(a.exposureValue - b.exposureValue), 'f', 1), QStringLiteral("2.0"));

    struct Row {
        const char* shutter;
        float aperture;
        const char* iso;
        VXResult result;
    } rows[] = {
        {"1/0", 8, "100", 1003},   {"", 8, "100", 1003},   {"1/125", 0, "100", 1003},
        {"1/125", 8, "ISO", 1003}, {"1/125", 8, "", 1003}, {"1/125", 8, "100", 0},
    };
    for (const Row& r : rows) {
        BRExposureValueCalculator c = calc(r.shutter, r.aperture, r.iso);
        EXPECT_EQ(c.calculate(), r.result) << r.shutter << " " << r.aperture << " " << r.iso;
        EXPECT_EQ(c.valid, r.result == 0);
        if (r.result) EXPECT_EQ(c.computeExposureValue(), 1003);
    }
    EXPECT_DOUBLE_EQ(BRExposureValueCalculator::nearestShutterSpeed(30), 32.0);
    EXPECT_DOUBLE_EQ(BRExposureValueCalculator::nearestShutterSpeed(0), 0.00005);
    EXPECT_DOUBLE_EQ(BRExposureValueCalculator::nearestAperture(0.5), 1.0);
    EXPECT_NEAR(BRExposureValueCalculator::nearestAperture(1000), 512.0, 0.01);
    EXPECT_DOUBLE_EQ(BRExposureValueCalculator::nearestIso(1000000), 819200.0);
    BRExposureValueCalculator iso = calc("1", 2, "ISO 6400");
    ASSERT_EQ(iso.calculate(), 0);
    EXPECT_FLOAT_EQ(iso.iso, 6400.0f);
    // Halfway between two entries: the lower one.
    const double table[] = {1.0, 2.0};
    double out = 0;
    ASSERT_TRUE(BRExposureValueCalculator::nearestInTable(table, 2, 1.5, &out));
    EXPECT_DOUBLE_EQ(out, 1.0);
    EXPECT_FALSE(BRExposureValueCalculator::nearestInTable(table, 0, 1.5, &out));
    EXPECT_FALSE(BRExposureValueCalculator::nearestInTable(table, 2, std::nan(""), &out));
}

namespace {

BRHDRItem* bracket(const QString& name, float ev) {
    auto* item = new BRHDRItem();
    item->key = VXExploreKey(QStringLiteral("/photos/") + name, VXExploreKey::kOriginClient);
    item->path = item->key.value();
    item->exposure.exposureValue = ev;
    item->setShot(QStringLiteral("Cam"), 60, 40, QStringLiteral("35 mm"), QStringLiteral("f/8"));
    return item;
}

struct Set {
    BRHDRItems* items = new BRHDRItems();
    ~Set() { items->Release(); }
    void add(const QString& name, float ev) {
        BRHDRItem* i = bracket(name, ev);
        items->insert(i);
        i->Release();
    }
};

} // namespace

TEST(BRHDRItems, SortsByExposureAndTakesTheMedianAsBaseAndReference) {
    struct Case {
        std::vector<float> evs;
        float base;
    } cases[] = {{{2, -2, 0, 1, -1}, 0}, {{1.5f, -1.5f, 0.5f, -0.5f}, -0.5f}, {{3}, 3}};
    for (const Case& c : cases) {
        Set s;
        int n = 0;
        for (float ev : c.evs)
            s.add(QString::number(n++), ev);
        s.items->resetBase();
        ASSERT_TRUE(s.items->baseItem());
        EXPECT_EQ(s.items->baseItem()->exposure.exposureValue, c.base);
        EXPECT_EQ(s.items->reference(), s.items->baseItem());
        for (int i = 1; i < s.items->size(); ++i)
            EXPECT_LE(s.items->itemAt(i - 1)->exposure.exposureValue,
                      s.items->itemAt(i)->exposure.exposureValue);
    }
    // Equal values: the later insert comes first.
    Set eq;
    eq.add(QStringLiteral("first"), 1);
    eq.add(QStringLiteral("second"), 1);
    EXPECT_TRUE(eq.items->itemAt(0)->path.endsWith(QLatin1String("second")));
    EXPECT_FALSE(Set().items->medianKey().isValid());
}

TEST(BRHDRItems, OffsetsRangeInclusionAndReference) {
    Set s;
    s.add(QStringLiteral("dark"), -2);
    s.add(QStringLiteral("mid"), 0);
    s.add(QStringLiteral("bright"), 2.5f);
    s.items->resetBase();
    const QList<VXExploreKey> keys = s.items->keys();
    EXPECT_FLOAT_EQ(s.items->evOffset(keys[0]), -2.0f);
    EXPECT_FLOAT_EQ(s.items->evOffset(keys[2]), 2.5f);
    EXPECT_FLOAT_EQ(s.items->evOffset(VXExploreKey()), 0.0f);
    EXPECT_FLOAT_EQ(s.items->evRange(), 4.5f);
    // The range follows the included brackets, not their count.
    s.items->setIncluded({keys[2]}, false);
    EXPECT_EQ(s.items->includedCount(), 2);
    EXPECT_FLOAT_EQ(s.items->evRange(), 2.0f);
    // The last included bracket stays in.
    s.items->setIncluded({keys[0], keys[1]}, false);
    EXPECT_EQ(s.items->includedCount(), 1);
    // The reference is included and the only one marked.
    s.items->setReference(keys[2]);
    EXPECT_TRUE(s.items->item(keys[2])->included);
    EXPECT_EQ(s.items->reference(), s.items->item(keys[2]));
    EXPECT_FALSE(s.items->item(keys[1])->isReference);
    EXPECT_FLOAT_EQ(s.items->evOffset(keys[0]), -4.5f);
    // Two cameras do not match.
    BRHDRItem* a = bracket(QStringLiteral("a"), 0);
    BRHDRItem* b = bracket(QStringLiteral("b"), 0);
    EXPECT_TRUE(a->matchesShot(*b));
    b->setShot(QStringLiteral("Other"), 60, 40, QStringLiteral("35 mm"), QStringLiteral("f/8"));
    EXPECT_FALSE(a->matchesShot(*b));
    b->setShot(QStringLiteral("Cam"), 40, 60, QStringLiteral("35 mm"), QStringLiteral("f/8"));
    EXPECT_TRUE(a->matchesShot(*b)); // turned
    b->setShot(QStringLiteral("Cam"), 60, 40, QStringLiteral("50 mm"), QStringLiteral("f/8"));
    EXPECT_FALSE(a->matchesShot(*b));
    a->Release();
    b->Release();
}

TEST(BRHDRItems, EachCellShowsItsOffsetFromTheReferenceInTheUsersLocale) {
    Set s;
    s.add(QStringLiteral("dark"), -2);
    s.add(QStringLiteral("mid"), 0.3f);
    s.add(QStringLiteral("bright"), 2.5f);
    const QList<VXExploreKey> keys = s.items->keys();
    BRHDRItem* outside = bracket(QStringLiteral("outside"), 7);
    const VXExploreKey stranger = outside->key;
    outside->Release();
    const QLocale before;
    struct Case {
        const char* locale;
        int reference; // index into keys; -1: none set
        VXExploreKey key;
        QString text;
        bool isReference;
    } cases[] = {
        {"C", -1, keys[0], "0.0", false},     // no reference yet
        {"C", 1, keys[0], "-2.3", false},     // -2 - 0.3
        {"C", 1, keys[1], "0.0", true},       // the reference itself
        {"C", 1, keys[2], "2.2", false},      // 2.5 - 0.3, one decimal
        {"de_DE", 1, keys[0], "-2,3", false}, // the user's decimal mark
        {"de_DE", 2, keys[0], "-4,5", false}, // a new reference moves every offset
        {"C", 2, stranger, "0.0", false},     // not in the set
        {"C", 2, VXExploreKey(), "", false},  // an invalid key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text.toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        if (c.reference >= 0) s.items->setReference(keys[c.reference]);
        const BRHDRItemMetaData data = s.items->itemMetaData(c.key);
        EXPECT_EQ(data.text, c.text);
        EXPECT_EQ(data.reference, c.isReference);
    }
    QLocale::setDefault(before);
}

TEST(BRHDRMgr, SavesBesideTheBaseUnderAFreeName) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("IMG_0002.jpg"));
    EXPECT_EQ(BRHDRMgr::savePathForBase(base), dir.filePath(QStringLiteral("IMG_0002_HDR.vxphoto")));
    QFile taken(dir.filePath(QStringLiteral("IMG_0002_HDR.vxphoto")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(BRHDRMgr::savePathForBase(base), dir.filePath(QStringLiteral("IMG_0002_HDR 2.vxphoto")));
    EXPECT_TRUE(BRHDRMgr::savePathForBase(QString()).isEmpty());
}

namespace {

// Brackets of one scene at -2, 0 and +2 stops, as JPEG files.
QStringList writeBrackets(const QTemporaryDir& dir, int w, int h) {
    QStringList paths;
    int n = 0;
    for (double stops : {-2.0, 0.0, 2.0}) {
        QImage image(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double light = std::exp2(-7.0 + 10.0 * x / w + 0.5 * std::sin(x * 0.21 + y * 0.13) +
                                               0.4 * std::cos(y * 0.17 - x * 0.05) + stops);
                const double v = std::clamp(light, 0.0, 1.0);
                const int code = int(
                    std::lround(255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
                image.setPixel(x, y, qRgb(code, code * 9 / 10, code * 8 / 10));
            }
        const QString path = dir.filePath(QStringLiteral("b%1.jpg").arg(n++));
        EXPECT_TRUE(image.save(path, "JPEG", 95));
        paths << path;
    }
    return paths;
}

} // namespace

TEST(BRHDRItems, MergesJpegBracketsFromTheirFiles) {
    QTemporaryDir dir;
    const QStringList paths = writeBrackets(dir, 160, 120);
    QList<VXExploreKey> keys;
    for (const QString& p : paths)
        keys << VXExploreKey(p, VXExploreKey::kOriginClient);
    BRHDRItems* items = new BRHDRItems();
    ASSERT_EQ(items->load(keys), 0);
    ASSERT_EQ(items->size(), 3);
    ASSERT_EQ(items->merge(false, nullptr), 0);
    ASSERT_TRUE(items->mergedImage());
    EXPECT_EQ(VXImageGetWidth(items->mergedImage()), 160);
    ASSERT_TRUE(items->ghostMap());
    EXPECT_GT(items->mergeLevel(), 0.5f);
    // A look over the merge renders, and the four looks set their values.
    PCStackCtrlr* stack = nullptr;
    ASSERT_EQ(BRHDRMgr::createLookStack(items->mergedImage(), &stack), 0);
    PCStackCtrlrOwner held(stack);
    ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, BRHDRMgr::kLookSurrealAuto), 0);
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(stack->findBundle(PCModel::kBundleColorTone));
    auto* look = dynamic_cast<VXCoreStackBundleHDRLook*>(stack->findBundle(PCModel::kBundleHDRLook));
    ASSERT_TRUE(tone && look);
    EXPECT_TRUE(tone->isHDRMerge());
    EXPECT_EQ(tone->autoTone(), 1);
    EXPECT_FLOAT_EQ(tone->colorStackItem()->paramFloat("ColorEnhancerVibrance"), 0.3f);
    EXPECT_FLOAT_EQ(look->hdrLookStackItem()->paramFloat("HDRLookCompression"), 1.0f);
    EXPECT_FLOAT_EQ(look->hdrLookStackItem()->paramFloat("HDRLookDetail"), 0.3f);
    ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, BRHDRMgr::kLookNatural, 2.0f), 0);
    EXPECT_EQ(tone->autoTone(), 0);
    EXPECT_FLOAT_EQ(tone->exposure(), 2.0f);
    ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, -1), 0);
    EXPECT_EQ(tone->autoTone(), 0);
    EXPECT_EQ(BRHDRMgr::applyDefaultLook(nullptr, 0), 1026);
    // Excluding all but one bracket leaves nothing to merge.
    items->setIncluded(items->keys(), false);
    EXPECT_EQ(items->merge(false, nullptr), 1005);
    // The earlier merge stays.
    EXPECT_TRUE(items->mergedImage());
    items->Release();
}

// Where the system makes no new thread the brackets still decode and
// merge at full size, each photo on the calling thread (the decodes' own
// threads threw std::system_error, which ended the program, and OpenCV's
// pool aborted it).
TEST(BRHDRItems, BracketsMergeAtFullSizeWhereNoThreadCanBeMade) {
    QTemporaryDir dir;
    const QStringList paths = writeBrackets(dir, 160, 120);
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    QList<VXExploreKey> keys;
    for (const QString& p : paths)
        keys << VXExploreKey(p, VXExploreKey::kOriginClient);
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        BRHDRItems* items = new BRHDRItems();
        if (items->load(keys) || items->size() != 3) return 3;
        if (const VXResult err = items->merge(true, nullptr)) return 10 + err % 50;
        return items->mergedImage() && VXImageGetWidth(items->mergedImage()) == 160 ? 0 : 4;
    });
    ASSERT_NE(outcome.code, scalora_test::kLimitDidNotBind) << "the thread limit did not bind";
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

namespace {

// What the merge's message boxes said, in order ("title: text"), each
// answered with `answer` (a dialog, the look chooser, is accepted).
struct SeenBoxes {
    QStringList seen;
    explicit SeenBoxes(int answer = QMessageBox::Ok) {
        TessolDialogSeam::setResponder([this, answer](const TessolDialogRequest& r) {
            if (r.kind != QLatin1String("message")) return int(QDialog::Accepted);
            seen << r.title + ": " + r.text;
            return answer;
        });
    }
    ~SeenBoxes() { TessolDialogSeam::setResponder({}); }
};

QStringList pngs(const QString& folder, int w, int h) {
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(QColor(60 * (i + 1), 50 * (i + 1), 40 * (i + 1)));
        paths << QDir(folder).filePath(QString("b%1_%2x%3.png").arg(i).arg(w).arg(h));
        image.save(paths.last());
    }
    return paths;
}

} // namespace

// Brackets too small for the merge's alignment are refused before any
// decode, in words that give the size it needs (three 1 x 1 photos crashed
// in the alignment; 1 x 64 and 64 x 1 answered 1007 without a word).
TEST(BRHDRMgr, BracketsTooSmallToAlignAreRefusedInWords) {
    QTemporaryDir dir;
    const struct { int w, h; } sizes[] = {{1, 1}, {1, 64}, {64, 1}, {31, 400}};
    // (The brackets, of one exposure, are listed darkest first as they come.)
    for (const auto& s : sizes) {
        SCOPED_TRACE(QString("%1 x %2").arg(s.w).arg(s.h).toStdString());
        SeenBoxes boxes;
        BRHDRMgr manager(false, false);
        ASSERT_EQ(manager.setPhotoPaths(pngs(dir.path(), s.w, s.h)), 0);
        EXPECT_EQ(manager.createHdr(nullptr), 1007);
        ASSERT_EQ(boxes.seen.size(), 1) << boxes.seen.join("\n").toStdString();
        EXPECT_EQ(boxes.seen[0].toStdString(),
                  QString("HDR: Creating an HDR photo needs photos at least 32 x 32 pixels; "
                          "\"b2_%1x%2.png\" (%1 x %2 pixels), \"b1_%1x%2.png\" (%1 x %2 "
                          "pixels), \"b0_%1x%2.png\" (%1 x %2 pixels) are smaller. Choose "
                          "larger photos and try again.")
                      .arg(s.w)
                      .arg(s.h)
                      .toStdString());
    }
    // The merge itself refuses them too (it crashed in the alignment).
    VXRawFileSet set;
    VXImageOwner tiny[3];
    for (VXImageOwner& t : tiny) {
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 1, 1}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                           t.out()),
                  0);
        ASSERT_TRUE(set.add(t.get(), 0, false));
    }
    VXRawMergeHDR merger;
    VXImageRef out = nullptr;
    EXPECT_EQ(merger.mergeSet(set, true, &out), 1005);
    EXPECT_EQ(out, nullptr);
}

// Brackets whose merge needs more memory than the process can have are
// refused from their headers before any pixel is decoded (30000 x 20000
// photos decoded 4.2 GB, then "Could not recover from 1002 error."); where
// it needs most of what is free, the user is asked first, and No decodes
// nothing.
TEST(BRHDRMgr, HugeBracketsAreRefusedOrAskedAboutBeforeAnyDecode) {
    QTemporaryDir dir;
    QStringList huge;
    for (int i = 0; i < 3; ++i) {
        huge << QDir(dir.path()).filePath(QString("huge%1.png").arg(i));
        ASSERT_TRUE(scalora_test::writeHugePng(huge.last().toStdString(), 30000, 20000, 8, 2, 3));
    }
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    // A child whose address space is capped 2 GB above what it uses, as a
    // memory limit caps a user's session.
    const pid_t pid = ::fork();
    if (pid == 0) {
        uint64_t pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = rlim_t(pages * uint64_t(::sysconf(_SC_PAGESIZE)) + (2ull << 30));
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(90);
        SeenBoxes boxes;
        BRHDRMgr manager(false, false);
        if (manager.setPhotoPaths(huge) != 0) ::_exit(91);
        const VXResult result = manager.createHdr(nullptr);
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        const bool small = uint64_t(use.ru_maxrss) * 1024 < (600ull << 20);
        const bool said =
            boxes.seen.size() == 1 &&
            boxes.seen[0].startsWith("HDR: Creating an HDR photo from these 3 photos needs about ") &&
            boxes.seen[0].contains("of memory, and this computer has ") &&
            boxes.seen[0].endsWith(" in all. Choose fewer or smaller photos.");
        ::_exit(result != 1007 ? 92 : !said ? 93 : !small ? 94 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)));

    // Most of the free memory: asked, and No leaves it at that.
    SXDocSetMemoryProbe([](uint64_t* available, uint64_t* total) {
        *available = 20'000'000'000ull;
        *total = 64'000'000'000ull;
    });
    {
        SeenBoxes boxes(QMessageBox::No);
        BRHDRMgr manager(false, false);
        ASSERT_EQ(manager.setPhotoPaths(huge), 0);
        EXPECT_EQ(manager.createHdr(nullptr), 1007);
        ASSERT_EQ(boxes.seen.size(), 1) << boxes.seen.join("\n").toStdString();
        EXPECT_TRUE(
            boxes.seen[0].startsWith("HDR: Creating an HDR photo from these 3 photos needs about 54.0 GB "
                                     "of memory; this computer has 20.0 GB available."))
            << boxes.seen[0].toStdString();
    }
    SXDocSetMemoryProbe({});
}

namespace {

// A folder of brackets (the scene of writeBrackets) under `root`.
QStringList bracketFolder(const QString& root, const QString& name, int count = 3) {
    QDir(root).mkpath(name);
    QTemporaryDir scratch;
    QStringList made;
    const QStringList brackets = writeBrackets(scratch, 96, 64);
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(root).filePath(name + QStringLiteral("/b%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(brackets[i % 3], path);
        made << path;
    }
    return made;
}

bool isLayeredPhoto(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "PK" && file.size() > 1000;
}

} // namespace

// One HDR photo per folder beside its brackets: folders with too few
// photos are skipped and counted, a root that is not there stops the run,
// a taken name gives a free one, and the walk enters sub-folders only as
// deep as it is told.
TEST(BRHDRBatchMgr, MakesOnePhotoPerFolderAndSumsUpTheRun) {
    QTemporaryDir dir;
    const QString root = dir.path();
    bracketFolder(root, QStringLiteral("a"));
    bracketFolder(root, QStringLiteral("b"), 1);
    bracketFolder(root, QStringLiteral("c"));
    // c's base name is taken already (an earlier run's photo, which is no
    // bracket): the batch saves beside it.
    QFile taken(root + QStringLiteral("/c/b01_HDR.vxphoto"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();

    BRHDRBatchMgr batch;
    batch.setFolderPaths({root + "/a", root + "/b", root + "/c"});
    ASSERT_EQ(batch.runBatch(), 0) << batch.logLines().join('\n').toStdString();
    const QStringList expected = {root + "/a/b01_HDR.vxphoto", root + "/c/b01_HDR 2.vxphoto"};
    QStringList created;
    for (const VXQtPath& p : batch.mCreatedPaths)
        created << p.toString();
    EXPECT_EQ(created.join('\n').toStdString(), expected.join('\n').toStdString());
    for (const QString& p : expected)
        EXPECT_TRUE(isLayeredPhoto(p)) << p.toStdString();
    EXPECT_EQ(QFile(taken.fileName()).size(), 4) << "the file that was there stays as it was";
    EXPECT_EQ(batch.jobsFound(), 3);
    EXPECT_EQ(batch.jobsSucceeded(), 2);
    EXPECT_EQ(batch.jobsFailed(), 1);
    EXPECT_TRUE(batch.logLines().contains("Skipping folder 'b'. Not enough usable photos."));
    EXPECT_EQ(batch.logLines().last().toStdString(), "Found 3 HDR Jobs. 2 Jobs completed successfully.");
    EXPECT_TRUE(batch.jobs().empty());

    // A missing root stops the run before the next folder is walked.
    BRHDRBatchMgr missing;
    missing.setFolderPaths({root + "/gone", root + "/a"});
    EXPECT_EQ(missing.runBatch(), 1005);
    EXPECT_TRUE(missing.mCreatedPaths.isEmpty());
    EXPECT_EQ(missing.jobsFound(), 0);
    EXPECT_TRUE(missing.logLines().contains("Invalid root path"));
    EXPECT_FALSE(QFileInfo::exists(root + "/a/b01_HDR 2.vxphoto"));

    // The walk: level 0 the chosen folder only, level 1 its direct
    // sub-folders too (the chosen one first), never deeper.
    bracketFolder(root, QStringLiteral("tree"));
    bracketFolder(root, QStringLiteral("tree/Inner"));
    bracketFolder(root, QStringLiteral("tree/Inner/deep"));
    struct Walk {
        int32_t deepest;
        QStringList folders;
    } walks[] = {{0, {"tree"}}, {1, {"tree", "Inner"}}};
    for (const Walk& w : walks) {
        BRHDRBatchMgr tree;
        ASSERT_EQ(tree.createHdrBatchJobsForFolderTree(VXQtPath(root + "/tree"), w.deepest), 0);
        QStringList walked;
        for (BRHDRBatchJob* job : tree.jobs())
            walked << QFileInfo(job->folder().toString()).fileName();
        EXPECT_EQ(walked, w.folders) << w.deepest;
        for (BRHDRBatchJob* job : tree.jobs())
            EXPECT_EQ(job->items()->size(), 3);
        tree.releaseJobs();
    }
}

// The browse module hands the batch the chosen folders' catalog keys: a key
// the catalog does not know is named in the log and skipped, the folders
// it knows are merged.
TEST(BRHDRBatchMgr, AFolderKeyTheCatalogDoesNotKnowIsNamedAndTheOthersAreMerged) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_EQ(scalora_test::startSharedCatalog(dir.filePath("catalog")), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    bracketFolder(root, QStringLiteral("known"));
    VXExploreKey known;
    ASSERT_EQ(catalog->discoverFolder(VXQtPath(root + "/known", true), &known), kVXNoErr);
    ASSERT_TRUE(known.isValid());
    const VXExploreKey unknown(QStringLiteral("987654321"), VXExploreKey::kOriginCatalog);

    BRHDRBatchMgr batch;
    batch.setFolderKeys({unknown, known});
    EXPECT_EQ(batch.runBatch(), 0) << batch.logLines().join('\n').toStdString();
    EXPECT_TRUE(batch.logLines().contains(QStringLiteral("Folder '%1' Not found in DB.").arg(unknown.show())))
        << batch.logLines().join('\n').toStdString();
    ASSERT_EQ(batch.mCreatedPaths.size(), 1);
    EXPECT_EQ(batch.mCreatedPaths.first().toString(), root + "/known/b01_HDR.vxphoto");
    EXPECT_TRUE(isLayeredPhoto(root + "/known/b01_HDR.vxphoto"));
    EXPECT_EQ(batch.logLines().last().toStdString(), "Found 1 HDR Jobs. 1 Jobs completed successfully.");
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
}

// A folder over the single merge's limit keeps the first 13 photos in name
// order and names the rest in the log; the sub-folders listed after them
// are still walked. Folders and files sort together, case aside.
TEST(BRHDRBatchMgr, KeepsThirteenPhotosAndNamesTheRest) {
    QTemporaryDir dir;
    const QStringList photos = bracketFolder(dir.path(), QStringLiteral("many"), 15);
    QDir(dir.path()).mkpath("many/z-sub");
    QFile::copy(photos[0], dir.path() + "/many/A.jpg");
    BRHDRBatchMgr batch;
    BRHDRBatchJob* job = nullptr;
    QList<VXQtPath> subFolders;
    ASSERT_EQ(batch.createHdrBatchJobForFolder(VXQtPath(dir.path() + "/many"), &job, &subFolders), 0);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->photoKeys().size(), BRHDRBatchMgr::kMaxPhotos);
    EXPECT_TRUE(job->photoKeys().first().value().endsWith("/A.jpg"));
    EXPECT_TRUE(job->photoKeys().last().value().endsWith("/b11.jpg"));
    ASSERT_EQ(subFolders.size(), 1);
    EXPECT_TRUE(subFolders.first().toString().endsWith("/z-sub"));
    ASSERT_EQ(batch.logLines().size(), 1);
    EXPECT_TRUE(batch.logLines().first().endsWith("left out: b12.jpg, b13.jpg, b14.jpg"))
        << batch.logLines().first().toStdString();
    job->Release();

    // A folder that cannot be listed fails; its job comes back empty.
    BRHDRBatchJob* none = nullptr;
    EXPECT_EQ(batch.createHdrBatchJobForFolder(VXQtPath(dir.path() + "/nowhere"), &none, &subFolders), 1005);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->photoKeys().isEmpty());
    none->Release();
}

// A cancel before the next job: that job and the later ones never start
// and nothing is written.
TEST(BRHDRBatchMgr, ACancelStartsNoFurtherJobAndLeavesNoFile) {
    QTemporaryDir dir;
    bracketFolder(dir.path(), QStringLiteral("one"));
    bracketFolder(dir.path(), QStringLiteral("two"));
    BRHDRBatchMgr batch;
    ASSERT_EQ(batch.createHdrBatchJobsForFolderTree(VXQtPath(dir.path() + "/one"), 0), 0);
    ASSERT_EQ(batch.createHdrBatchJobsForFolderTree(VXQtPath(dir.path() + "/two"), 0), 0);
    ASSERT_EQ(batch.jobs().size(), 2u);
    batch.setCancelled(true);
    EXPECT_EQ(batch.createJobs(), kVXErrCancelled);
    EXPECT_EQ(batch.jobsSucceeded(), 0);
    EXPECT_TRUE(batch.logLines().contains("Operation was canceled"));
    for (const char* folder : {"one", "two"})
        EXPECT_EQ(QDir(dir.path() + "/" + folder).entryList({"*.vxphoto"}).size(), 0) << folder;
    batch.releaseJobs();
}

// The saved photo says what its samples are: the layer holds the merge's
// sRGB light and the document is tagged sRGB, so the edit module (which
// converts a photo into its working space by that tag) shows the colours
// of the brackets. (Tagged with the stack's working space, the edit module
// took the sRGB samples for wide-gamut ones: every colour oversaturated.)
TEST(BRHDRMgr, TheSavedPhotoIsTaggedWithTheProfileOfItsSamples) {
    QTemporaryDir dir;
    const QStringList paths = writeBrackets(dir, 120, 80);
    QList<VXExploreKey> keys;
    for (const QString& p : paths)
        keys << VXExploreKey(p, VXExploreKey::kOriginClient);
    BRHDRItems* items = new BRHDRItems();
    ASSERT_EQ(items->load(keys), 0);
    ASSERT_EQ(items->merge(false, nullptr), 0);
    PCStackCtrlr* stack = nullptr;
    ASSERT_EQ(BRHDRMgr::createLookStack(items->mergedImage(), &stack), 0);
    PCStackCtrlrOwner held(stack);
    ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, -1), 0);
    CFDataRef archive = nullptr;
    ASSERT_EQ(stack->createArchive(nullptr, archive), 0);
    CFRef<CFDataRef> heldArchive(archive);
    const QString out = dir.filePath("b1_HDR.vxphoto");
    VXExploreKey key;
    ASSERT_EQ(BRHDRMgr::saveFullMerge(items, out, archive, nullptr, &key), 0);
    EXPECT_EQ(key.value(), out);
    items->Release();

    VXDocRef doc = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(out.toUtf8().constData(), nullptr, nullptr, &doc), 0);
    EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(doc)), kVXColorProfileSRGB);
    VXDocRelease(doc);
}

namespace {

// A host that keeps the usage events it is given.
class RecordingHost : public KMFHost {
public:
    QWidget* mainWindow() override { return nullptr; }
    QWidget* viewForViewIndex(KMFViewIndex) override { return nullptr; }
    void trackFeature(const QString& f) override { events << f; }
    bool trackFeatureStart(const QString& f) override {
        started << f;
        return true;
    }
    bool trackFeatureStop(const QString& f) override {
        stopped << f;
        return true;
    }
    QStringList events, started, stopped;
};

} // namespace

TEST(BRHDRMgr, SavesAndFailuresAreCountedWithTheirBracketsAndCodes) {
    QTemporaryDir dir;
    const QStringList paths = writeBrackets(dir, 120, 80);
    QList<VXExploreKey> keys;
    for (const QString& p : paths)
        keys << VXExploreKey(p, VXExploreKey::kOriginClient);
    RecordingHost host;
    BRHDRMgr manager(true, true);
    manager.setHost(&host);
    ASSERT_EQ(manager.items()->load(keys), 0);
    ASSERT_EQ(manager.items()->merge(false, nullptr), 0);
    PCStackCtrlr* stack = nullptr;
    ASSERT_EQ(BRHDRMgr::createLookStack(manager.items()->mergedImage(), &stack), 0);
    PCStackCtrlrOwner held(stack);
    ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, -1), 0);

    // A save: the merge with its bracket count, timed.
    ASSERT_EQ(manager.runSave(nullptr, dir.filePath("b1_HDR.vxphoto"), stack), 0);
    EXPECT_EQ(host.events, QStringList({"HDRMerge", "HDRMergeCount_3"}));
    EXPECT_EQ(host.started, QStringList({"HDRMergeTime"}));
    EXPECT_EQ(host.stopped, QStringList({"HDRMergeTime"}));

    // A failing save of two brackets: counted, and its timer stopped too.
    manager.items()->setIncluded({manager.items()->keys().last()}, false);
    host.events.clear();
    EXPECT_NE(manager.runSave(nullptr, dir.filePath("missing/b1_HDR.vxphoto"), stack), 0);
    EXPECT_EQ(host.events, QStringList({"HDRMerge", "HDRMergeCount_2"}));
    EXPECT_EQ(host.stopped.size(), 2);

    // Every failure's code is counted, a cancel's too (which shows no box);
    // success counts nothing.
    host.events.clear();
    manager.showError(nullptr, 0);
    manager.showError(nullptr, 1007);
    EXPECT_EQ(host.events, QStringList({"HDRError_1007"}));
}

namespace {

// Three CFA DNG brackets two stops apart (1/250, 1/60, 1/15 s) of a
// left-to-right ramp of twelve stops, warm; their keys outside the catalog
// (none for a file that could not be written).
QList<VXExploreKey> writeRawBrackets(const QTemporaryDir& dir, int w, int h, uint32_t firstSeed) {
    QList<VXExploreKey> keys;
    const char* times[] = {"1/250", "1/60", "1/15"};
    for (int i = 0; i < 3; ++i) {
        stng::testing::RawBracketSpec spec;
        spec.width = w;
        spec.height = h;
        spec.seed = firstSeed + uint32_t(i);
        spec.exposureTime = times[i];
        const double gain = std::exp2(2.0 * (i - 1));
        spec.light = [gain, w](int x, int, int p) {
            return std::exp2(-9.0 + 12.0 * x / w) * gain * (p == 0 ? 0.9 : p == 1 ? 0.8 : 0.6);
        };
        const QString path = dir.filePath(QStringLiteral("raw%1.dng").arg(i));
        if (stng::testing::writeCfaDng(path.toStdString(), spec))
            keys << VXExploreKey(path, VXExploreKey::kOriginClient);
    }
    return keys;
}

} // namespace

TEST(BRHDRItems, MergesRawBracketsThroughTheRawStages) {
    QTemporaryDir dir;
    constexpr int w = 120, h = 80;
    const QList<VXExploreKey> keys = writeRawBrackets(dir, w, h, 7);
    ASSERT_EQ(keys.size(), 3);
    BRHDRItems* items = new BRHDRItems();
    ASSERT_EQ(items->load(keys), 0);
    ASSERT_EQ(items->size(), 3);
    // The exposures come from the files: two stops apart.
    EXPECT_NEAR(items->itemAt(2)->exposure.exposureValue - items->itemAt(0)->exposure.exposureValue, 4.0f,
                0.2f);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full size" : "preview");
        ASSERT_EQ(items->merge(full, nullptr), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(items->itemAt(i)->linear);
        VXImageRef merged = items->mergedImage();
        ASSERT_TRUE(merged);
        ASSERT_EQ(VXImageGetWidth(merged), w);
        EXPECT_GT(items->mergeLevel(), 1.5f);
        // The merged light is the scene's, written through the sRGB curve
        // (as the look's stack reads it) with the base's white mergeLevel
        // stops below 1; the colour kept.
        const std::vector<uint16_t> px = [&] {
            std::vector<uint16_t> v(size_t(w) * h * 3);
            VXImageRead2(merged, VXRect{0, 0, w, h}, 0, -1, v.data(), 0, 0);
            return v;
        }();
        auto lin = [&](int x, int p) {
            const double s = px[(size_t(h / 2) * w + x) * 3 + p] / 65535.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        // (Equal steps of light across: 1.2 stops every 12 pixels.)
        for (const int x : {30, 42, 54, 78, 90})
            EXPECT_NEAR(std::log2(lin(x, 1) / lin(66, 1)), 12.0 * (x - 66) / w, 0.2) << "x " << x;
        EXPECT_NEAR(lin(60, 2) / lin(60, 1), 0.6 / 0.8, 0.08);
    }
    items->Release();
}

// Raw brackets merge as browse shows them: upright by the catalog's
// orientation, whether that is the file's own or one the photo was turned
// to in browse (the raw reader hands them over upright by the file's).
TEST(BRHDRItems, RawBracketsMergeTurnedAsBrowseShowsThem) {
    constexpr int w = 60, h = 40;
    struct Case {
        int stored, shown;
        const char* darkSide; // where the scene's dark (left) side ends up
    };
    const Case cases[] = {{1, 1, "left"}, {1, 6, "top"},    {6, 6, "top"},
                          {6, 1, "left"}, {6, 8, "bottom"}, {3, 3, "right"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " shown as " + std::to_string(c.shown));
        QTemporaryDir dir;
        QList<VXExploreKey> keys;
        const char* times[] = {"1/250", "1/60"};
        for (int i = 0; i < 2; ++i) {
            stng::testing::RawBracketSpec spec;
            spec.width = w;
            spec.height = h;
            spec.orientation = c.stored;
            spec.seed = uint32_t(i + 3);
            spec.exposureTime = times[i];
            const double gain = std::exp2(2.0 * i);
            spec.light = [gain](int x, int, int) { return std::exp2(-8.0 + 7.0 * x / w) * gain; };
            const QString path = dir.filePath(QStringLiteral("raw%1.dng").arg(i));
            ASSERT_TRUE(stng::testing::writeCfaDng(path.toStdString(), spec));
            keys << VXExploreKey(path, VXExploreKey::kOriginClient);
        }
        BRHDRItems* items = new BRHDRItems();
        ASSERT_EQ(items->load(keys), 0);
        for (int i = 0; i < items->size(); ++i)
            items->itemAt(i)->orientation = c.shown; // as the catalog holds it
        ASSERT_EQ(items->merge(true, nullptr), 0);
        VXImageRef merged = items->mergedImage();
        ASSERT_TRUE(merged);
        const int mw = VXImageGetWidth(merged), mh = VXImageGetHeight(merged);
        const bool sideways = c.shown >= 5;
        EXPECT_EQ(mw, sideways ? h : w);
        EXPECT_EQ(mh, sideways ? w : h);
        std::vector<uint16_t> px(size_t(mw) * mh * 3);
        VXImageRead2(merged, VXRect{0, 0, mw, mh}, 0, -1, px.data(), 0, 0);
        auto green = [&](int x, int y) { return double(px[(size_t(y) * mw + x) * 3 + 1]); };
        const double left = green(2, mh / 2), right = green(mw - 3, mh / 2), top = green(mw / 2, 2),
                     bottom = green(mw / 2, mh - 3);
        const std::string dark = c.darkSide;
        if (dark == "left") EXPECT_LT(left, 0.5 * right);
        if (dark == "right") EXPECT_LT(right, 0.5 * left);
        if (dark == "top") EXPECT_LT(top, 0.5 * bottom);
        if (dark == "bottom") EXPECT_LT(bottom, 0.5 * top);
        items->Release();
    }
}

// Every look over a merge of a dark roof under a bright sky: the roof next
// to the sky keeps the light and colour it has further down (the surreal
// looks used to draw black halos and red and yellow specks along dark
// edges there).
namespace {

// The preview's mean green level (0 ... 255).
double meanLevel(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGreen(image.pixel(x, y));
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

// A slider dragged as a user drags it: steps while the mouse moves, the
// last value when it is let go.
template <class Slider, class Value> void drag(Slider* slider, std::initializer_list<Value> steps) {
    for (Value v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(slider->value());
    }
    emit slider->valueChanged(slider->value());
}

bool waitForRenders(const BRHDRDlg& dlg, int beyond) {
    for (int i = 0; i < 500 && dlg.renderCount() <= beyond; ++i)
        QTest::qWait(10);
    return dlg.renderCount() > beyond;
}

} // namespace

// "Create HDR"'s "Tone & Color" and "HDR Look" are the edit module's own
// panes on the look's bundles: a drag is one undo step that Ctrl+Z and
// Ctrl+Shift+Z take back and bring again (sliders and preview with them),
// and a re-merge keeps the adjustments and rebinds the same panes. (They
// were plain sliders with no undo.) The single-purpose product's dialog,
// without "Open in", has them too.
TEST(BRHDRDlg, TheToneAndLookPanesEditTheLookOneUndoStepPerDrag) {
    QTemporaryDir dir;
    // The panes keep their styles in the photo-settings service.
    ASSERT_EQ(scalora_test::startSharedSettingsService(dir.filePath("settings")), kVXNoErr);
    struct Stop {
        ~Stop() {
            if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
            VXNDService::setSharedInstance(nullptr);
        }
    } stop;
    QList<VXExploreKey> keys;
    for (const QString& p : writeBrackets(dir, 120, 80))
        keys << VXExploreKey(p, VXExploreKey::kOriginClient);
    for (const bool openIn : {true, false}) {
        SCOPED_TRACE(openIn ? "the suite" : "the product");
        BRHDRMgr manager(true, openIn);
        ASSERT_EQ(manager.items()->load(keys), 0);
        ASSERT_EQ(manager.items()->merge(false, nullptr), 0);
        BRHDRDlg dlg(&manager, nullptr);
        ASSERT_EQ(dlg.setup(), 0);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

        auto* tonePanes = dlg.findChild<TessolPanes*>(QStringLiteral("tonePanes"));
        auto* hdrPanes = dlg.findChild<TessolPanes*>(QStringLiteral("hdrPanes"));
        ASSERT_TRUE(tonePanes && hdrPanes);
        auto* tone = tonePanes->findChild<VXCoreStackPaneColorTone*>();
        auto* look = hdrPanes->findChild<VXCoreStackPaneHDRLook*>();
        ASSERT_TRUE(tone && look);
        EXPECT_EQ(tone->bundle(), dlg.stack()->findBundle(PCModel::kBundleColorTone));
        EXPECT_EQ(look->bundle(), dlg.stack()->findBundle(PCModel::kBundleHDRLook));
        // The merge's look stays in its two bundles: no pane removes one.
        for (VXCoreStackPane* pane :
             {static_cast<VXCoreStackPane*>(tone), static_cast<VXCoreStackPane*>(look)})
            EXPECT_FALSE(pane->removeButton() && pane->removeButton()->isVisible());
        auto* exposure =
            tone->findChild<TessolSteppedHSliderDoubleEditWidgetBase*>(QStringLiteral("exposureSlider"));
        auto* detail = look->findChild<TessolHSliderEditWidgetBase*>(QStringLiteral("detailSlider"));
        ASSERT_TRUE(exposure && detail);
        auto exposureParam = [&dlg] {
            auto* b =
                dynamic_cast<VXCoreStackBundleColorTone*>(dlg.stack()->findBundle(PCModel::kBundleColorTone));
            return b->rawStackItem()->paramFloat("ToneEnhancerExposure");
        };
        auto detailParam = [&dlg] {
            auto* b =
                dynamic_cast<VXCoreStackBundleHDRLook*>(dlg.stack()->findBundle(PCModel::kBundleHDRLook));
            return b->hdrLookStackItem()->paramFloat("HDRLookDetail");
        };
        const double startLevel = meanLevel(dlg.previewImage());
        const float startExposure = exposureParam(), startDetail = detailParam();
        const int startDetailSlider = detail->value();
        // The slider shows the look's exposure on its steps (a twentieth).
        const double startSlider = exposure->value(), target = startSlider + 1.0;

        // Exposure dragged up by a stop: brighter, one step.
        int renders = dlg.renderCount();
        drag(exposure, {startSlider + 0.5, target});
        ASSERT_TRUE(waitForRenders(dlg, renders));
        EXPECT_NEAR(exposureParam(), float(target), 0.01f);
        EXPECT_GT(meanLevel(dlg.previewImage()), startLevel + 10);
        EXPECT_EQ(dlg.undoStack()->count(), 1);
        // The look's detail: a second step.
        drag(detail, {startDetailSlider + 20, startDetailSlider + 40});
        EXPECT_NE(detailParam(), startDetail);
        EXPECT_EQ(dlg.undoStack()->count(), 2);

        // Ctrl+Z twice: the values, the sliders and the preview as they were.
        renders = dlg.renderCount();
        QTest::keyClick(&dlg, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&dlg, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitForRenders(dlg, renders));
        EXPECT_FLOAT_EQ(detailParam(), startDetail);
        EXPECT_FLOAT_EQ(exposureParam(), startExposure);
        EXPECT_EQ(detail->value(), startDetailSlider);
        EXPECT_NEAR(exposure->value(), startSlider, 0.01);
        EXPECT_NEAR(meanLevel(dlg.previewImage()), startLevel, 1.0);
        // Ctrl+Shift+Z: the exposure again.
        renders = dlg.renderCount();
        QTest::keyClick(&dlg, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitForRenders(dlg, renders));
        EXPECT_NEAR(exposureParam(), float(target), 0.01f);
        EXPECT_NEAR(exposure->value(), target, 0.01);

        // Deghosting changed: a new merge under the same adjustment, the
        // same panes on the new stack's bundles, no steps into the old one.
        dlg.setDeghostLevel(manager.items()->ghostLevel() == 4 ? 3 : 4);
        EXPECT_EQ(dlg.mergeCount(), 1);
        EXPECT_NEAR(exposureParam(), float(target), 0.01f);
        EXPECT_EQ(tonePanes->findChild<VXCoreStackPaneColorTone*>(), tone);
        EXPECT_EQ(tone->bundle(), dlg.stack()->findBundle(PCModel::kBundleColorTone));
        EXPECT_EQ(look->bundle(), dlg.stack()->findBundle(PCModel::kBundleHDRLook));
        EXPECT_EQ(dlg.undoStack()->count(), 0);
        EXPECT_EQ(dlg.state().value("openInShown").toBool(), openIn);
        static_cast<QDialog&>(dlg).reject();
    }
}

TEST(BRHDRMgr, LooksKeepDarkEdgesUnderABrightSky) {
    constexpr int w = 160, h = 120, horizon = 40;
    VXImageRef merged = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &merged),
              0);
    VXImageOwner heldMerged(merged);
    {
        // Samples through the sRGB curve, as the merge writes them; the
        // base's white two stops below the merge's.
        auto code = [](double linear) {
            const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
        };
        std::vector<uint16_t> px(size_t(w) * h * 3);
        const double sky[3] = {0.8, 0.9, 1.0}, roof[3] = {0.012, 0.008, 0.006};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < 3; ++p)
                    px[(size_t(y) * w + x) * 3 + p] = code(y < horizon ? sky[p] : roof[p]);
        ASSERT_EQ(VXImageWrite2(merged, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0), 0);
    }
    for (const int look : {BRHDRMgr::kLookNatural, BRHDRMgr::kLookNaturalAuto, BRHDRMgr::kLookSurreal,
                           BRHDRMgr::kLookSurrealAuto}) {
        SCOPED_TRACE(BRHDRMgr::lookNames()[look].toStdString());
        PCStackCtrlr* stack = nullptr;
        ASSERT_EQ(BRHDRMgr::createLookStack(merged, &stack), 0);
        PCStackCtrlrOwner held(stack);
        ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, look, 2.0f), 0);
        VXCoreImage* out = nullptr;
        ASSERT_EQ(stack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("test")), &out), 0);
        VXCoreImageOwner heldOut(out);
        VXImageRef image = out->vxImage();
        ASSERT_EQ(VXImageGetWidth(image), w);
        std::vector<uint16_t> px(size_t(w) * h * 3);
        ASSERT_EQ(VXImageGetNumPlanes(image), 3);
        ASSERT_EQ(VXImageGetPlaneBytes(image), 2);
        VXImageRead2(image, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
        auto at = [&](int y, int p) { return double(px[(size_t(y) * w + w / 2) * 3 + p]); };
        const int far = h - 10;
        ASSERT_GT(at(far, 2), 200.0);
        for (int y = horizon + 1; y < horizon + 25; ++y) {
            // Near the edge a look may lift or lower the roof a little
            // (local contrast), never to black, and keep its colour (but
            // for the first two rows, where the sky's glow falls in the
            // sky's own blue).
            for (int p = 0; p < 3; ++p) {
                EXPECT_GT(at(y, p), 0.5 * at(far, p)) << "row " << y << " plane " << p;
                EXPECT_LT(at(y, p), 2.0 * at(far, p)) << "row " << y << " plane " << p;
            }
            if (y <= horizon + 2) continue;
            EXPECT_NEAR(at(y, 0) / at(y, 1), at(far, 0) / at(far, 1), 0.15 * at(far, 0) / at(far, 1))
                << "row " << y;
            EXPECT_NEAR(at(y, 2) / at(y, 1), at(far, 2) / at(far, 1), 0.15 * at(far, 2) / at(far, 1))
                << "row " << y;
        }
    }
}

// Exposure pushed far up over a merge: the sky, raised past white, is
// eased back under it in its own colour and brighter than the look left it
// (never the flat grey of about 150 to 170 the range compression once made
// of clipped light, nor blown to white, which takes its clouds), under
// every look; the darker ground keeps its detail below it.
TEST(BRHDRMgr, ExposurePushedUpKeepsTheSkyBrightAndInItsColour) {
    constexpr int w = 160, h = 120, horizon = 40;
    VXImageRef merged = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &merged),
              0);
    VXImageOwner heldMerged(merged);
    auto code = [](double linear) {
        const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
    };
    {
        // A light sky and a ground with texture, as the merge writes them.
        std::vector<uint16_t> px(size_t(w) * h * 3);
        const double sky[3] = {0.20, 0.22, 0.25};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < 3; ++p)
                    px[(size_t(y) * w + x) * 3 + p] =
                        code(y < horizon ? sky[p] : ((x / 8 + y / 8) % 2 ? 0.004 : 0.001));
        ASSERT_EQ(VXImageWrite2(merged, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0), 0);
    }
    for (const int look : {BRHDRMgr::kLookNatural, BRHDRMgr::kLookNaturalAuto, BRHDRMgr::kLookSurreal,
                           BRHDRMgr::kLookSurrealAuto}) {
        SCOPED_TRACE(BRHDRMgr::lookNames()[look].toStdString());
        PCStackCtrlr* stack = nullptr;
        ASSERT_EQ(BRHDRMgr::createLookStack(merged, &stack), 0);
        PCStackCtrlrOwner held(stack);
        ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, look, 2.0f), 0);
        auto render = [&] {
            std::vector<uint16_t> px(size_t(w) * h * 3);
            VXCoreImage* out = nullptr;
            EXPECT_EQ(stack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("test")), &out),
                      0);
            VXCoreImageOwner heldOut(out);
            if (!out) return px;
            VXImageRef image = out->vxImage();
            EXPECT_EQ(VXImageGetNumPlanes(image), 3);
            EXPECT_EQ(VXImageGetPlaneBytes(image), 2);
            VXImageRead2(image, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
            return px;
        };
        const std::vector<uint16_t> asLooked = render();
        auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(stack->findBundle(PCModel::kBundleColorTone));
        ASSERT_NE(tone, nullptr);
        // The Exposure slider at its top, as the dialog sets it.
        tone->rawStackItem()->setParamFloat("ToneEnhancerExposure", 4.0f);
        stack->stackChanged(true);
        const std::vector<uint16_t> px = render();
        auto at = [&](int x, int y, int p) { return int(px[(size_t(y) * w + x) * 3 + p]) >> 8; };
        for (int y : {2, horizon / 2, horizon - 8})
            for (int x : {4, w / 2, w - 5}) {
                EXPECT_GE(at(x, y, 1), 180) << "sky at " << x << "," << y;
                for (int p = 0; p < 3; ++p) {
                    EXPECT_LT(at(x, y, p), 253) << "sky at " << x << "," << y << " plane " << p;
                    EXPECT_GT(at(x, y, p), int(asLooked[(size_t(y) * w + x) * 3 + p]) >> 8)
                        << "sky at " << x << "," << y << " plane " << p;
                }
                EXPECT_GT(at(x, y, 2), at(x, y, 0)) << "sky at " << x << "," << y;
            }
        // The ground's squares stay apart (not blown, not flattened).
        const int y = h - 12;
        EXPECT_LT(at(4, y, 1), 250);
        EXPECT_NE(at(4, y, 1), at(12, y, 1));
    }
}

namespace {

// The record on the first layer of the layered photo at `path`; false when
// the layer has none or it cannot be read.
bool linearRecordOf(VXDocRef doc, VXRawLinearImageInfo* record) {
    VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
    VXLinearImageInfoRef info = VXLayerGetLinearImageInfo(layer);
    return info && record->readInfo(VXLinearImageInfoGetProxyData(info));
}

VXDocRef openDoc(const QString& path) {
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &doc), 0);
    return doc;
}

} // namespace

// A saved merge is scene light and says so: its layer carries the merge's
// record (samples through the sRGB curve, the merge level, the base's raw
// and DNG flags and its decode's calibration), and the edit module opening
// it keeps the record, so a save from there writes it again. A layered
// photo from before (no record) opens as before, as display pixels.
TEST(BRHDRMgr, ASavedMergeReopensWithItsLinearLayer) {
    QTemporaryDir dir;
    constexpr int w = 90, h = 60;
    const QList<VXExploreKey> rawKeys = writeRawBrackets(dir, w, h, 3);
    ASSERT_EQ(rawKeys.size(), 3);
    QList<VXExploreKey> jpegKeys;
    for (const QString& p : writeBrackets(dir, 120, 80))
        jpegKeys << VXExploreKey(p, VXExploreKey::kOriginClient);

    struct Case {
        const char* name;
        QList<VXExploreKey> keys;
        bool raw;
    } const cases[] = {{"raw brackets", rawKeys, true}, {"JPEG brackets", jpegKeys, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BRHDRItems* items = new BRHDRItems();
        ASSERT_EQ(items->load(c.keys), 0);
        ASSERT_EQ(items->merge(false, nullptr), 0);
        PCStackCtrlr* stack = nullptr;
        ASSERT_EQ(BRHDRMgr::createLookStack(items->mergedImage(), &stack), 0);
        PCStackCtrlrOwner held(stack);
        ASSERT_EQ(BRHDRMgr::applyDefaultLook(stack, -1), 0);
        CFDataRef archive = nullptr;
        ASSERT_EQ(stack->createArchive(nullptr, archive), 0);
        CFRef<CFDataRef> heldArchive(archive);
        const QString out = dir.filePath(QString::fromLatin1(c.name).left(3) + "_HDR.vxphoto");
        VXExploreKey key;
        ASSERT_EQ(BRHDRMgr::saveFullMerge(items, out, archive, nullptr, &key), 0);
        const float level = items->mergeLevel();
        VXImageOwner firstMerge(VXImageRetain(items->mergedImage()));
        const VXExploreKey baseKey = items->baseItem()->key;
        items->Release();

        // Merged again: the saved photo comes back as the light of its
        // linear layer, standing `level` stops above the base bracket's
        // white, and gives the first merge's light again. (A raw merge's
        // photo is no raw photo and matches no raw bracket.)
        if (!c.raw) {
            BRHDRItems* again = new BRHDRItems();
            ASSERT_EQ(again->load({VXExploreKey(out, VXExploreKey::kOriginClient), baseKey}), 0);
            ASSERT_EQ(again->includedCount(), 2);
            again->setBaseKey(baseKey);
            ASSERT_EQ(again->merge(false, nullptr), 0);
            BRHDRItem* saved = again->item(VXExploreKey(out, VXExploreKey::kOriginClient));
            ASSERT_TRUE(saved);
            EXPECT_TRUE(saved->linear);
            EXPECT_FLOAT_EQ(saved->linearStops, level);
            VXImageRef second = again->mergedImage();
            ASSERT_TRUE(second);
            ASSERT_TRUE(VXRectEqual(VXImageGetBounds(second), VXImageGetBounds(firstMerge.get())));
            auto light = [](VXImageRef image, float stops, int x, int y) {
                const double v =
                    *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(image, x, y, 0)) / 65535.0;
                return (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * std::exp2(stops);
            };
            double sum = 0;
            int count = 0;
            const VXRect b = VXImageGetBounds(second);
            for (int y = 2; y < b.height - 2; ++y)
                for (int x = 2; x < b.width - 2; ++x) {
                    const double want = light(firstMerge.get(), level, x, y);
                    if (want < 0.02 || want > 3.0) continue;
                    sum +=
                        std::abs(std::log2(std::max(light(second, again->mergeLevel(), x, y), 1e-9) / want));
                    ++count;
                }
            ASSERT_GT(count, 100);
            EXPECT_LT(sum / count, 0.1);
            again->Release();
        }

        VXDocOwner doc(openDoc(out));
        ASSERT_TRUE(doc);
        VXRawLinearImageInfo record;
        ASSERT_TRUE(linearRecordOf(doc.get(), &record));
        EXPECT_EQ(record.encoding(), VXRawLinearImageInfo::kEncodingSRGB);
        EXPECT_FLOAT_EQ(record.mergeLevel(), level);
        EXPECT_GT(record.mergeLevel(), 1.0f);
        EXPECT_EQ(record.rawFile(), c.raw);
        EXPECT_EQ(record.isDNG(), c.raw);
        EXPECT_EQ(record.hasCalibrateInfo(), c.raw);
        if (c.raw) EXPECT_NE(record.calibrateInfo().cameraName.find("Bracket One"), std::string::npos);
        EXPECT_FLOAT_EQ(record.aperture(), c.raw ? 8.0f : 0.0f);

        // Opened as Develop opens it, then saved from there.
        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, true, true,
                                                      false, nullptr, &made),
                  0);
        PCStackDocCtrlrOwner edit(made);
        ASSERT_EQ(edit.get()->layerCount(), 1);
        auto* layerStack = dynamic_cast<PCStackCtrlr*>(edit.get()->layerAtIndex(0)->imageStackCtrlr());
        ASSERT_TRUE(layerStack);
        ASSERT_NE(layerStack->linearImageInfo(), nullptr);
        const QString again = dir.filePath("again.vxphoto");
        QFile::remove(again);
        // The layered save writes the document as the edit shows it.
        VXDocRef native = nullptr;
        ASSERT_EQ(edit.get()->createNativeDoc(PCStackDocCtrlr::kPCNativeDocAsShown, &native), 0);
        VXDocOwner nativeOwner(native);
        ASSERT_EQ(
            VXImageFormatSaveDoc(again.toUtf8().constData(), kVXImageFormatVXPhoto, nullptr, native, nullptr),
            0);
        VXDocOwner reopened(openDoc(again));
        ASSERT_TRUE(reopened);
        VXRawLinearImageInfo kept;
        ASSERT_TRUE(linearRecordOf(reopened.get(), &kept));
        EXPECT_EQ(kept, record);
    }

    // A layered photo without a record: display pixels, as before.
    const QString plain = dir.filePath("plain.vxphoto");
    {
        VXDocOwner doc(openDoc(dir.filePath("again.vxphoto")));
        ASSERT_TRUE(doc);
        VXLayerSetLinearImageInfo(VXDocGetLayerAtIndex(doc.get(), 0), nullptr);
        ASSERT_EQ(VXImageFormatSaveDoc(plain.toUtf8().constData(), kVXImageFormatVXPhoto, nullptr, doc.get(),
                                       nullptr),
                  0);
    }
    VXDocOwner doc(openDoc(plain));
    ASSERT_TRUE(doc);
    VXRawLinearImageInfo none;
    EXPECT_FALSE(linearRecordOf(doc.get(), &none));
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, true, true, false,
                                                  nullptr, &made),
              0);
    PCStackDocCtrlrOwner edit(made);
    auto* layerStack = dynamic_cast<PCStackCtrlr*>(edit.get()->layerAtIndex(0)->imageStackCtrlr());
    ASSERT_TRUE(layerStack);
    EXPECT_EQ(layerStack->linearImageInfo(), nullptr);
}
