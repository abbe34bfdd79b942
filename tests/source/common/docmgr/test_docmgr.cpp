// The document manager: open requests through the "SXDocMgr" queue, the
// checks and warnings, the list and target, saving and closing, copy names,
// the edit options' property list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <climits>
#include <thread>

#include "qt_pump.h"
#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocEditOptionsPlist.h"
#include "SXDocFileOp.h"
#include "SXDocMgr.h"
#include "SXEmitter.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "sxsettings.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

using namespace docmgrtest;

namespace {

// Answers every dialog with `answer` and remembers what was asked.
struct Dialogs {
    QList<TessolDialogRequest> asked;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Dialogs() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked.append(r);
            return int(answer);
        });
    }
    ~Dialogs() { TessolDialogSeam::setResponder(nullptr); }
    int countTitled(const QString& title) const {
        int n = 0;
        for (const auto& r : asked)
            n += r.title == title;
        return n;
    }
};

// Closes every document the manager holds, so each test starts empty.
struct CleanManager {
    CleanManager() { SXDocMgr::instance()->removeAllDocs(); }
    ~CleanManager() { SXDocMgr::instance()->removeAllDocs(); }
};

using docmgrtest::fillRequest;

QStringList writePhotos(const QString& folder, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString p = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        EXPECT_EQ(0, writePhoto(p, kVXImageFormatJPEG, 32, 24));
        out << p;
    }
    return out;
}

} // namespace

// --- Edit options ---------------------------------------------------------------------------------

TEST(SXDocEditOptionsTest, DefaultsSerialiseToTheSevenKeys) {
    SXDocEditOptions options;
    QByteArray xml;
    ASSERT_EQ(0, options.appendXMLData(xml));
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.constData()), xml.size()));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    ASSERT_TRUE(plist);
    ASSERT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(plist));
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    EXPECT_EQ(7, CFDictionaryGetCount(dict));
    const struct {
        const char* key;
        int32_t value;
    } ints[] = {{"action", 0},          {"bit_depth", 16},  {"resolution", 300},
                {"resolution_unit", 1}, {"file_format", 4}, {"smart", 0}};
    for (const auto& row : ints) {
        CFRef<CFStringRef> k(VXCFStringCreateFromStd(row.key));
        auto v = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, k));
        ASSERT_TRUE(v) << row.key;
        ASSERT_EQ(CFNumberGetTypeID(), CFGetTypeID(v)) << row.key;
        int32_t n = -99;
        CFNumberGetValue(v, kCFNumberSInt32Type, &n);
        EXPECT_EQ(row.value, n) << row.key;
    }
    CFRef<CFStringRef> k(VXCFStringCreateFromStd("color_profile"));
    auto profile = static_cast<CFStringRef>(CFDictionaryGetValue(dict, k));
    ASSERT_TRUE(profile);
    EXPECT_EQ("", VXCFStringToStd(profile));
}

TEST(SXDocEditOptionsTest, RoundTripKeepsTheSevenFieldsOnly) {
    SXDocEditOptions a;
    a.action = 2;
    a.bitDepth = 8;
    a.resolution = 240;
    a.resolutionUnit = 2;
    a.fileFormat = 3;
    a.smart = true;
    a.colorProfile = QStringLiteral("Adobe RGB (1998)");
    a.mode = 2;
    a.returnPluginId = QStringLiteral("x");
    QByteArray xml;
    a.appendXMLData(xml);

    SXDocEditOptions b;
    ASSERT_EQ(0, b.fromXMLData(xml));
    EXPECT_EQ(2, b.action);
    EXPECT_EQ(8, b.bitDepth);
    EXPECT_EQ(240, b.resolution);
    EXPECT_EQ(2, b.resolutionUnit);
    EXPECT_EQ(3, b.fileFormat);
    EXPECT_TRUE(b.smart);
    EXPECT_EQ(QStringLiteral("Adobe RGB (1998)"), b.colorProfile);
    EXPECT_EQ(1, b.mode); // not part of the stored form
    EXPECT_TRUE(b.returnPluginId.isEmpty());

    // Not a property list: -1 and nothing changed.
    EXPECT_EQ(-1, b.fromXMLData(QByteArray("<not a plist")));
    EXPECT_EQ(-1, b.fromXMLData(QByteArray()));
    EXPECT_EQ(240, b.resolution);
}

// The settings' default for "DocEditOptions" is the edit options' own
// default, byte for byte; a stored dictionary that lacks keys leaves those
// fields as they were.
TEST(SXDocEditOptionsTest, OneStoredFormForTheOptionsAndTheSettings) {
    QByteArray options;
    SXDocEditOptions().appendXMLData(options);
    EXPECT_EQ(SXSettings::defaultDocEditOptionsData(), options);

    CFRef<CFMutableDictionaryRef> partial(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    int32_t eight = 8;
    CFRef<CFNumberRef> depth(CFNumberCreate(nullptr, kCFNumberSInt32Type, &eight));
    CFDictionarySetValue(partial, CFSTR("bit_depth"), depth);
    // A value of the wrong type is not taken.
    CFDictionarySetValue(partial, CFSTR("resolution"), CFSTR("72"));
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, partial));
    SXDocEditOptionsRecord record;
    record.fileFormat = 3;
    ASSERT_TRUE(record.readXMLData(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), int(CFDataGetLength(xml)))));
    EXPECT_EQ(8, record.bitDepth);
    EXPECT_EQ(300, record.resolution);
    EXPECT_EQ(3, record.fileFormat);
    EXPECT_FALSE(record.readXMLData(QByteArray("<array/>")));
}

TEST(SXDocEditOptionsTest, AssignmentKeepsModeCopyTakesIt) {
    SXDocEditOptions saved;
    saved.action = 1;
    saved.mode = 1;
    SXDocEditOptions target;
    target.mode = 2;
    target.returnPluginId = QStringLiteral("keep");
    target = saved;
    EXPECT_EQ(2, target.mode);
    EXPECT_EQ(1, target.action);
    EXPECT_EQ(QStringLiteral("keep"), target.returnPluginId);
    SXDocEditOptions copy(target);
    EXPECT_EQ(2, copy.mode);

    SXDocEditOptions smart;
    smart.smart = true;
    EXPECT_TRUE(smart.isSmartCopy()); // action 0, PSD
    smart.fileFormat = 2;
    EXPECT_FALSE(smart.isSmartCopy());
    smart.action = 1;
    smart.mode = 2;
    EXPECT_TRUE(smart.isSmartCopy());
}

TEST(SXOpenInfoTest, ArgumentsAreSorted) {
    const QString folder = freshFolder(QStringLiteral("args"));
    const QString photo = QDir(folder).filePath(QStringLiteral("a.jpg"));
    ASSERT_EQ(0, writePhoto(photo, kVXImageFormatJPEG, 8, 8));
    const QString package = QDir(folder).filePath(QStringLiteral("p.VXPRESET"));
    ASSERT_TRUE(writeBytes(package, "x"));
    SXOpenInfo info;
    info.addArguments({photo, folder, package, QStringLiteral("--plugin=a=b"), QStringLiteral("--firstRun"),
                       QStringLiteral("/no/such/file.jpg")});
    EXPECT_EQ(1, info.photoCount());
    EXPECT_EQ(1, info.folders.size());
    EXPECT_EQ(1, info.presetPackages.size()); // suffix compared lower-cased
    EXPECT_EQ(QStringLiteral("a=b"), info.pluginID);
    EXPECT_TRUE(info.firstRun);
    EXPECT_FALSE(info.hasOnlyPresetFiles());
}

// --- Copy names -------------------------------------------------------------------------------------

TEST(SXDocMgrNamesTest, SmartCopyNames) {
    const struct {
        const char* source;
        const char* expected;
    } rows[] = {
        {"/p/IMG_1.PSD", "/p/IMG_1 smart.psd"},
        {"/p/My Smart photo.psd", "/p/My Smart photo.psd"},
        {"/p/a.b.jpg", "/p/a.b smart.jpg"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(QString::fromUtf8(row.expected),
                  SXDocMgr::smartCopyPath(VXQtPath(QString::fromUtf8(row.source))).toString())
            << row.source;
}

TEST(SXDocMgrNamesTest, UniqueNamesAvoidFilesAndOpenDocuments) {
    const QString folder = freshFolder(QStringLiteral("names"));
    ASSERT_TRUE(writeBytes(QDir(folder).filePath("a.jpg"), "1"));
    ASSERT_TRUE(writeBytes(QDir(folder).filePath("a copy.jpg"), "1"));
    ASSERT_TRUE(writeBytes(QDir(folder).filePath("b.psd"), "1"));
    // Links that lead nowhere are taken names too: a new file cannot be
    // made through them.
    ASSERT_TRUE(QFile::link(QDir(folder).filePath("gone"), QDir(folder).filePath("d.jpg")));
    ASSERT_TRUE(QFile::link(QDir(folder).filePath("gone"), QDir(folder).filePath("d copy.jpg")));
    const VXQtPath dir(folder, true);
    const QList<VXQtPath> open{dir.append("c.psd"), dir.append("b copy.psd")};
    const struct {
        const char* name;
        const char* expected;
    } rows[] = {
        {"new.psd", "new.psd"},                               // free: kept
        {"a.jpg", "a copy 2.jpg"},                            // "a copy" exists on disk
        {"b.psd", "b copy 2.psd"},                            // "b copy" is an open document
        {"c.psd", "c copy.psd"},                              // no file yet, but open
        {"noext", "noext"},        {"d.jpg", "d copy 2.jpg"}, // both names are dangling links
    };
    for (const auto& row : rows)
        EXPECT_EQ(QDir(folder).filePath(QString::fromUtf8(row.expected)),
                  SXDocMgr::uniquePathName(dir, QString::fromUtf8(row.name), QStringLiteral("copy"), open)
                      .toString())
            << row.name;
}

// --- Loading ------------------------------------------------------------------------------------------

TEST(SXDocMgrLoadTest, FourPhotosOpenWithoutAskingFiveAsk) {
    CleanManager clean;
    const QString folder = freshFolder(QStringLiteral("five"));
    const QStringList photos = writePhotos(folder, 5);
    SXDocMgr* mgr = SXDocMgr::instance();
    {
        Dialogs dialogs;
        SXOpenInfo four;
        fillRequest(four, photos.mid(0, 4));
        EXPECT_EQ(4, mgr->loadDocs(four));
        EXPECT_EQ(0, dialogs.countTitled(QStringLiteral("Multiple photo selection warning")));
        EXPECT_EQ(4, mgr->docCount());
    }
    mgr->removeAllDocs();
    {
        Dialogs dialogs;
        dialogs.answer = QMessageBox::No;
        SXOpenInfo five;
        fillRequest(five, photos);
        EXPECT_EQ(0, mgr->loadDocs(five));
        ASSERT_EQ(1, dialogs.countTitled(QStringLiteral("Multiple photo selection warning")));
        EXPECT_EQ(
            QStringLiteral("There are 5 photos selected. Are you sure you want to work with all of them?"),
            dialogs.asked.front().text);
        EXPECT_EQ(QMessageBox::Yes, dialogs.asked.front().defaultButton);
        EXPECT_EQ(0, mgr->docCount());
    }
    {
        Dialogs dialogs;
        dialogs.answer = QMessageBox::Yes;
        SXOpenInfo five;
        fillRequest(five, photos);
        EXPECT_EQ(5, mgr->loadDocs(five));
        EXPECT_EQ(5, mgr->docCount());
        // The last one opened is the target.
        ASSERT_TRUE(mgr->targetDocument());
        EXPECT_EQ(photos.last(), mgr->targetDocument()->path().toString());
    }
}

TEST(SXDocMgrLoadTest, EveryReadableFormatOpens) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("formats"));
    SXDocMgr* mgr = SXDocMgr::instance();
    int tried = 0;
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs()) {
        if (!desc.canWrite || !desc.canRead || desc.extensions.empty()) continue;
        const QString path =
            QDir(folder).filePath(QStringLiteral("photo.") + QString::fromStdString(desc.extensions[0]));
        ASSERT_EQ(0, writePhoto(path, desc.type, 40, 30)) << desc.name;
        SXOpenInfo info;
        fillRequest(info, {path});
        EXPECT_EQ(1, mgr->loadDocs(info)) << desc.name;
        SXDoc* doc = mgr->docForPath(VXQtPath(path));
        ASSERT_TRUE(doc) << desc.name;
        int32_t w = 0, h = 0;
        doc->documentSize(&w, &h);
        EXPECT_EQ(40, w) << desc.name;
        EXPECT_EQ(30, h) << desc.name;
        EXPECT_GE(doc->layerCount(), 1) << desc.name;
        EXPECT_FALSE(doc->isModified()) << desc.name;
        ++tried;
    }
    EXPECT_GE(tried, 5);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(SXDocMgrLoadTest, BadInputIsReportedAndLosesNothing) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("bad"));
    const QString good = QDir(folder).filePath("good.jpg");
    ASSERT_EQ(0, writePhoto(good, kVXImageFormatJPEG, 32, 24));
    const QString garbage = QDir(folder).filePath("garbage.jpg");
    ASSERT_TRUE(writeBytes(garbage, QByteArray(300, 'x')));
    const QString truncated = QDir(folder).filePath("truncated.png");
    ASSERT_EQ(0, writePhoto(truncated, kVXImageFormatPNG, 64, 64));
    const QByteArray whole = fileBytes(truncated);
    ASSERT_TRUE(writeBytes(truncated, whole.left(whole.size() / 2)));
    const QString missing = QDir(folder).filePath("missing.tif");
    const QByteArray garbageBytes = fileBytes(garbage), truncatedBytes = fileBytes(truncated);

    SXOpenInfo info;
    fillRequest(info, {garbage, good, truncated, missing});
    EXPECT_EQ(1, SXDocMgr::instance()->loadDocs(info));
    EXPECT_EQ(1, SXDocMgr::instance()->docCount());
    // One message per photo that could not be opened, with its code, its
    // path and the reason in words.
    QStringList texts;
    for (const auto& r : dialogs.asked)
        texts << r.text;
    ASSERT_EQ(3, texts.size()) << texts.join("\n").toStdString();
    const std::pair<QString, QString> reasons[] = {{garbage, "This is not an image file."},
                                                   {truncated, "The file is damaged or incomplete."},
                                                   {missing, "The file cannot be found."}};
    for (const auto& [path, reason] : reasons) {
        bool named = false;
        for (const QString& t : texts)
            if (t.startsWith("An error (") && t.endsWith(path + "\n\n" + reason) &&
                !t.startsWith("An error (0)"))
                named = true;
        EXPECT_TRUE(named) << path.toStdString() << "\n" << texts.join("\n").toStdString();
    }
    // The bad files are left as they were.
    EXPECT_EQ(garbageBytes, fileBytes(garbage));
    EXPECT_EQ(truncatedBytes, fileBytes(truncated));

    // Quiet requests say nothing.
    dialogs.asked.clear();
    SXOpenInfo quiet;
    fillRequest(quiet, {garbage});
    quiet.quiet = true;
    EXPECT_EQ(0, SXDocMgr::instance()->loadDocs(quiet));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(SXDocMgrLoadTest, UnsupportedColorModeIsLeftOut) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("gray"));
    const QString gray = QDir(folder).filePath("gray.tif");
    ASSERT_EQ(0, writeGrayPhoto(gray, kVXImageFormatTIFF));
    const QStringList rgb = writePhotos(folder, 1);
    SXOpenInfo info;
    fillRequest(info, {gray, rgb.front()});
    EXPECT_EQ(1, SXDocMgr::instance()->loadDocs(info));
    ASSERT_EQ(1, dialogs.countTitled(QStringLiteral("Unsupported Color Mode")));
    EXPECT_TRUE(dialogs.asked.front().text.startsWith(
        QStringLiteral("Your photo is in an unsupported color mode.  ")));
    EXPECT_TRUE(dialogs.asked.front().text.endsWith(QStringLiteral(" supports 8 and 16-bit RGB photos.")));
    EXPECT_EQ(rgb.front(), SXDocMgr::instance()->targetDocument()->path().toString());
}

// A 65535 x 65535 1-bit PNG's header alone (no pixel data at all): the
// colour mode is refused from the header, so neither a memory question nor
// a decode (which would fail on the missing data) comes first.
TEST(SXDocMgrLoadTest, AColourModeNoModuleEditsIsRefusedFromTheHeader) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("bilevel"));
    const QString bomb = QDir(folder).filePath("bomb.png");
    {
        QFile f(bomb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                        13,   'I',  'H', 'D', 'R',  0,    0,    0xff, 0xff, 0, 0,
                                        0xff, 0xff, 1,   0,   0,    0,    0,    0,    0,    0, 0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    const QStringList rgb = writePhotos(folder, 1);
    SXOpenInfo info;
    fillRequest(info, {bomb, rgb.front()});
    EXPECT_EQ(1, SXDocMgr::instance()->loadDocs(info));
    ASSERT_EQ(1, dialogs.countTitled(QStringLiteral("Unsupported Color Mode")));
    EXPECT_EQ(1u, size_t(dialogs.asked.size()));
    EXPECT_EQ(rgb.front(), SXDocMgr::instance()->targetDocument()->path().toString());
}

TEST(SXDocMgrLoadTest, EditOptionsDialogsDecideTheRequest) {
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QString folder = freshFolder(QStringLiteral("settle"));
    const QStringList photos = writePhotos(folder, 2);
    QList<int> kinds;
    bool accept = false;
    mgr->setEditOptionsAsker([&](SXOpenInfo&, SXDocEditOptions& options, int kind) {
        kinds << kind;
        options.action = SXDocEditOptions::kActionEditOriginal;
        return accept;
    });
    auto request = [&](SXOpenInfo& info, const QStringList& paths, const QString& plugin) {
        for (const QString& p : paths) {
            VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(p));
            info.appendPhoto(l);
            l->Release();
        }
        info.pluginID = plugin;
        info.useSavedEditOptions = false;
    };
    {
        // An outside program: the Edit In question; cancelled opens nothing.
        SXOpenInfo info;
        request(info, photos.mid(0, 1), QStringLiteral("Outside Editor"));
        EXPECT_EQ(0, mgr->loadDocs(info));
        EXPECT_EQ(QList<int>{SXDocMgr::kAskEditIn}, kinds);
        EXPECT_FALSE(info.confirmed);
        EXPECT_EQ(0, mgr->docCount());
    }
    {
        // Accepted with "edit the original": the caller hands the originals on.
        accept = true;
        kinds.clear();
        SXOpenInfo info;
        request(info, photos.mid(0, 1), QStringLiteral("Outside Editor"));
        EXPECT_EQ(1, mgr->loadDocs(info));
        EXPECT_TRUE(info.confirmed);
        EXPECT_FALSE(info.applySettings);
        EXPECT_EQ(0, mgr->docCount());
    }
    {
        // The layers module: two photos bring the add-as-layer question, one
        // photo with nothing open the send-to form.
        kinds.clear();
        const QString layers = VXQtStringFromCF(kVXKMFPluginIDStratix);
        SXOpenInfo two;
        request(two, photos, layers);
        EXPECT_EQ(2, mgr->loadDocs(two));
        mgr->removeAllDocs();
        SXOpenInfo one;
        request(one, photos.mid(0, 1), layers);
        EXPECT_EQ(1, mgr->loadDocs(one));
        EXPECT_EQ((QList<int>{SXDocMgr::kAskAddAsLayer, SXDocMgr::kAskSendTo}), kinds);
    }
    mgr->setEditOptionsAsker(nullptr);
}

// A load turns the event loop before its photos are opened (its questions,
// its progress, the wait for the worker's completion). Whatever runs there
// sees the manager busy from the first question until the photos are open,
// also while no progress is running, so that it does not start an open
// inside the load.
TEST(SXDocMgrLoadTest, ALoadIsBusyUntilItsPhotosAreOpen) {
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QStringList photos = writePhotos(freshFolder(QStringLiteral("busy")), 1);
    struct Sample {
        bool progress;
        bool busy;
        int docs;
    };
    QList<Sample> samples;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        samples.append(
            {TessolProgressMgr::sharedInstance()->progressRunning(), mgr->busy(), mgr->docCount()});
    });
    mgr->setEditOptionsAsker([&](SXOpenInfo&, SXDocEditOptions& options, int) {
        // A modal question runs the event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        options.action = SXDocEditOptions::kActionEditOriginal;
        return true;
    });
    EXPECT_FALSE(mgr->busy());
    SXOpenInfo info;
    VXPhotoLocation* l = VXPhotoLocation::createWithPath(VXQtPath(photos.first()));
    info.appendPhoto(l);
    l->Release();
    info.pluginID = VXQtStringFromCF(kVXKMFPluginIDStratix);
    info.useSavedEditOptions = false;
    probe.start();
    EXPECT_EQ(1, mgr->loadDocs(info));
    probe.stop();
    mgr->setEditOptionsAsker(nullptr);
    EXPECT_FALSE(mgr->busy());
    ASSERT_FALSE(samples.isEmpty());
    bool quietAndBusy = false;
    for (const Sample& s : samples) {
        EXPECT_TRUE(s.busy);
        EXPECT_EQ(s.docs, 0);
        quietAndBusy = quietAndBusy || (!s.progress && s.busy);
    }
    EXPECT_TRUE(quietAndBusy); // the question, before any progress
}

// A module switch hands the document manager its caller's request: the
// switch's face loads that object, so what the caller set on it (not to make
// the photos the target, a host's round trip, the module to return to) holds,
// and what the load settles is seen by the caller.
TEST(SXDocMgrLoadTest, TheModuleSwitchsFaceLoadsTheRequestItIsHanded) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("switchface"));
    const QStringList photos = writePhotos(folder, 2);
    SXDocMgr* mgr = SXDocMgr::instance();
    SXOpenInfo info;
    fillRequest(info, photos);
    info.makeTarget = false;
    info.mode = 2;
    info.returnPluginId = QStringLiteral("com.example.return");
    ASSERT_EQ(2, mgr->pluginDocs()->loadDocs(info));
    ASSERT_EQ(2, mgr->docCount());
    EXPECT_EQ(nullptr, mgr->targetDocument());
    for (int i = 0; i < 2; ++i) {
        SXDoc* doc = mgr->docAtIndex(i);
        EXPECT_EQ(photos[i], doc->path().toString());
        EXPECT_EQ(QStringLiteral("com.example.return"), doc->returnPluginId());
        EXPECT_EQ(2, doc->editReturnMode());
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(SXDocMgrLoadTest, TaskTitlesAndRecords) {
    const QString folder = freshFolder(QStringLiteral("titles"));
    const QStringList photos = writePhotos(folder, 3);
    EXPECT_EQ(QStringLiteral("Loading - a.jpg"),
              SXDocFileOp::progressTitle(SXDocFileOp::kLoad, "a.jpg", 0, 1));
    EXPECT_EQ(QStringLiteral("Saving - a.jpg"),
              SXDocFileOp::progressTitle(SXDocFileOp::kSave, "a.jpg", 0, 1));

    SXDocFileOp* task = new SXDocFileOp();
    QList<VXPhotoLocation*> locations;
    for (const QString& p : photos)
        locations << VXPhotoLocation::createWithPath(VXQtPath(p));
    task->setLoadLocations(locations, false);
    for (VXPhotoLocation* l : locations)
        l->Release();
    task->Run();
    EXPECT_EQ((QList<QString>{"Loading - photo1.jpg (1 of 3)", "Loading - photo2.jpg (2 of 3)",
                              "Loading - photo3.jpg (3 of 3)"}),
              task->titles());
    ASSERT_EQ(3u, task->records().size());
    for (const SXDocLoadInfo& r : task->records()) {
        EXPECT_EQ(0, r.result);
        EXPECT_TRUE(r.document);
        EXPECT_FALSE(r.profileConverted);
    }
    task->Release();
}

TEST(SXDocMgrLoadTest, OpenDocsFromAnotherThreadWaitsForTheGuiThread) {
    CleanManager clean;
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("thread"));
    const QStringList photos = writePhotos(folder, 1);
    SXOpenInfo info;
    fillRequest(info, photos);
    std::atomic<int> result{-1};
    std::thread worker([&] { result = SXDocMgr::instance()->openDocs(info); });
    scalora_test::pumpUntil([&] { return result.load() >= 0; }, INT_MAX);
    worker.join();
    EXPECT_EQ(1, result.load());
    EXPECT_EQ(1, SXDocMgr::instance()->docCount());
}

// The GUI thread is never blocked on a load: its timers keep firing while
// the photo decodes, both for a load of its own (under its progress) and for
// a load that is part of a longer job already running a progress.
TEST(SXDocMgrLoadTest, TheGuiThreadKeepsTurningDuringALoad) {
    Dialogs dialogs;
    const QString folder = freshFolder(QStringLiteral("turning"));
    const QString photo = QDir(folder).filePath(QStringLiteral("large.jpg"));
    // Large enough that decoding it takes many passes of the event loop.
    ASSERT_EQ(0, writePhoto(photo, kVXImageFormatJPEG, 3000, 2000));
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    for (bool insideLongerJob : {false, true}) {
        SCOPED_TRACE(insideLongerJob);
        CleanManager clean;
        if (insideLongerJob) progress->beginProgress(nullptr, 0);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        SXOpenInfo info;
        fillRequest(info, {photo});
        EXPECT_EQ(1, SXDocMgr::instance()->loadDocs(info));
        timer.stop();
        if (insideLongerJob) {
            // The longer job's progress is its own to end.
            EXPECT_TRUE(progress->progressRunning());
            progress->endProgress();
        }
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(1, SXDocMgr::instance()->docCount());
    }
}

// --- The list and the target ---------------------------------------------------------------------------

TEST(SXDocMgrListTest, TargetFollowsRemovalsAndNotices) {
    CleanManager clean;
    SXDocMgr* mgr = SXDocMgr::instance();
    SXDoc* a = new SXDoc();
    SXDoc* b = new SXDoc();
    QList<SXDoc*> targets;
    QList<int> added, removed;
    auto c1 = QObject::connect(SXEmitter::instance(), &SXEmitter::targetDocumentChanged,
                               [&](SXDoc* d) { targets << d; });
    auto c2 = QObject::connect(SXEmitter::instance(), &SXEmitter::docAdded, [&](int id) { added << id; });
    auto c3 =
        QObject::connect(SXEmitter::instance(), &SXEmitter::docWillBeRemoved, [&](int id) { removed << id; });
    mgr->addDoc(a);
    mgr->addDoc(b);
    EXPECT_EQ((QList<int>{a->docId(), b->docId()}), added);
    EXPECT_EQ(b, mgr->previousDoc()); // no target: the last one
    mgr->setTargetDocument(a, true);
    EXPECT_EQ(b, mgr->previousDoc()); // the target is first: the last one
    mgr->setTargetDocument(a, true);  // already the target: nothing
    EXPECT_EQ(1, targets.size());
    EXPECT_TRUE(mgr->pluginDocs()->targetDocument());
    EXPECT_EQ(a, mgr->documentOfFace(mgr->pluginDocs()->targetDocument()));

    SXDoc* stranger = new SXDoc();
    mgr->removeDoc(stranger, true); // not open: nothing
    EXPECT_TRUE(removed.isEmpty());
    stranger->Release();

    mgr->removeDoc(a, true);
    EXPECT_EQ(QList<int>{a->docId()}, removed);
    EXPECT_EQ(nullptr, mgr->targetDocument());
    ASSERT_EQ(2, targets.size());
    EXPECT_EQ(nullptr, targets.last());
    EXPECT_EQ(nullptr, mgr->previousDoc()); // one document left
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    a->Release();
    b->Release();
}

// --- Usage events ------------------------------------------------------------------------------------

TEST(SXDocMgrUsageTest, OpenedAndSavedDocumentsAreRecordedWhileAToolboxIsSet) {
    struct Recorder : SXDocMgrToolbox {
        QStringList events;
        void trackFeature(const QString& f) override { events << f; }
        void trackFeatureValue(const QString& f, uint32_t v) override {
            events << QStringLiteral("%1=%2").arg(f).arg(v);
        }
    } recorder;
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QString folder = freshFolder(QStringLiteral("usage"));
    const QStringList photos = writePhotos(folder, 1);
    SXOpenInfo none;
    fillRequest(none, photos);
    ASSERT_EQ(1, mgr->loadDocs(none)); // no toolbox: nothing recorded, nothing breaks
    mgr->removeAllDocs();

    mgr->setToolbox(&recorder);
    SXOpenInfo info;
    fillRequest(info, photos);
    ASSERT_EQ(1, mgr->loadDocs(info));
    EXPECT_EQ(recorder.events,
              QStringList({"DocumentsOpened.jpg", "DocumentSizesOpened=0", "DocumentSizesOpened.32x24"}));

    recorder.events.clear();
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatPNG;
    options.directSave = true;
    mgr->targetDocument()->setDocState(1);
    EXPECT_EQ(
        0, mgr->saveDoc(nullptr, mgr->targetDocument(), VXQtPath(QDir(folder).filePath("out.png")), options));
    EXPECT_EQ(recorder.events, QStringList({"DocumentsSaved.png"}));

    // A large document counts its megapixels, rounded half up.
    recorder.events.clear();
    VXDocOwner big(VXDocCreateWithParams(VXRect{0, 0, 1536, 1024}, kVXColorSpaceRGB, 8, 3, 1, 72, 72));
    mgr->trackDocOpened(big, VXQtPath("/x/y.TIF"));
    EXPECT_EQ(recorder.events,
              QStringList({"DocumentsOpened.TIF", "DocumentSizesOpened=2", "DocumentSizesOpened.1536x1024"}));
    mgr->setToolbox(nullptr);
}

// --- Saving and closing
// -------------------------------------------------------------------------------------

TEST(SXDocMgrSaveTest, SaveThroughTheQueueAndCloseModes) {
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QString folder = freshFolder(QStringLiteral("mgrsave"));
    const QStringList photos = writePhotos(folder, 2);
    SXOpenInfo info;
    fillRequest(info, photos);
    ASSERT_EQ(2, mgr->loadDocs(info));
    SXDoc* target = mgr->targetDocument();
    ASSERT_TRUE(target);

    // Save As PNG through the queue: the document takes the new path.
    const QString png = QDir(folder).filePath("saved.png");
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatPNG;
    options.directSave = true;
    target->setDocState(1);
    EXPECT_EQ(0, mgr->saveDoc(nullptr, target, VXQtPath(png), options));
    EXPECT_EQ(kVXImageFormatPNG, typeOfFile(png));
    EXPECT_EQ(png, target->path().toString());
    EXPECT_FALSE(target->isModified());
    EXPECT_EQ(nullptr, mgr->docBeingSaved());

    // A flattened save handed to the queue's save task stays flattened: a
    // photo given two more layers comes out as one layer, and the document
    // keeps its path.
    for (int32_t w : {20, 10}) {
        VXDocRef extra = makeGradientDoc(w, w / 2);
        ASSERT_EQ(0, target->loadNativeDoc(extra, 2, -1, 0, false));
        VXDocRelease(extra);
    }
    ASSERT_EQ(3, target->layerCount());
    const QString flat = QDir(folder).filePath("flat.psd");
    SXDocSaveOptions flatten;
    flatten.fileFormat() = kVXImageFormatPSD;
    flatten.saveLayered() = true;
    flatten.flatten() = true;
    EXPECT_EQ(0, mgr->saveDoc(nullptr, target, VXQtPath(flat), flatten));
    VXDocRef read = nullptr;
    ASSERT_EQ(0,
              VXImageFormatCreateDocFromFile(QFile::encodeName(flat).constData(), nullptr, nullptr, &read));
    EXPECT_EQ(1, VXDocGetLayerCount(read));
    VXDocRelease(read);
    EXPECT_EQ(png, target->path().toString());

    // Mode 1 whose save fails (the file's folder is gone) keeps the work open.
    target->setDocState(1);
    QDir(folder).rename("saved.png", "elsewhere.png");
    SXDoc* stays = target;
    target->setSavedCount(1);
    EXPECT_FALSE(mgr->saveTargetDocIfNeeded(1)); // nobody to ask for a name
    EXPECT_EQ(stays, mgr->targetDocument());
    EXPECT_EQ(2, mgr->docCount());

    // A modified document is not closed silently; mode 0 closes without saving.
    EXPECT_FALSE(mgr->saveTargetDocIfNeeded(2));
    EXPECT_EQ(2, mgr->docCount());
    EXPECT_TRUE(mgr->saveTargetDocIfNeeded(0));
    EXPECT_EQ(1, mgr->docCount());
    EXPECT_TRUE(mgr->targetDocument()); // the next one became the target
    EXPECT_TRUE(mgr->closeAllDocs(0));
    EXPECT_EQ(0, mgr->docCount());
}

TEST(SXDocMgrSaveTest, ASaveThatNeverRanIsAFailure) {
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QString folder = freshFolder(QStringLiteral("stopped"));
    const QStringList photos = writePhotos(folder, 1);
    SXOpenInfo info;
    fillRequest(info, photos);
    ASSERT_EQ(1, mgr->loadDocs(info));
    SXDoc* doc = mgr->targetDocument();
    doc->setDocState(1);
    const QByteArray before = fileBytes(photos.front());
    mgr->stopQueue(); // as at quit
    SXDocSaveOptions options;
    options.fileType = kVXImageFormatJPEG;
    options.directSave = true;
    EXPECT_NE(0, mgr->saveDoc(nullptr, doc, VXQtPath(photos.front()), options));
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(before, fileBytes(photos.front()));
    SXOpenInfo again;
    fillRequest(again, photos);
    EXPECT_EQ(0, mgr->loadDocs(again));
    // The next test of this program gets a manager that works.
    EXPECT_EQ(kVXNoErr, mgr->restartQueue());
}

TEST(SXDocMgrSaveTest, DefaultOptionsAskWhereNeeded) {
    SXDocMgr* mgr = SXDocMgr::instance();
    SXDoc* doc = new SXDoc();
    SXDocSaveOptions untitled = mgr->defaultSaveOptions(doc);
    EXPECT_TRUE(untitled.askForLocation);
    EXPECT_FALSE(untitled.saveAsNewFile);
    VXDocRef library = makeGradientDoc(4, 4);
    doc->setDocument(library);
    VXDocRelease(library);
    doc->setUntitled(false);
    doc->setDocumentPath(VXQtPath("/no/such/folder/x.jpg"));
    SXDocSaveOptions gone = mgr->defaultSaveOptions(doc);
    EXPECT_TRUE(gone.askForLocation);
    EXPECT_TRUE(gone.saveAsNewFile);
    const QString folder = freshFolder(QStringLiteral("defaults"));
    doc->setDocumentPath(VXQtPath(QDir(folder).filePath("x.jpg")));
    SXDocSaveOptions plain = mgr->defaultSaveOptions(doc);
    EXPECT_FALSE(plain.askForLocation);
    doc->Release();
}

namespace {

// The standard code of the profile a written file carries (0 for none).
uint32_t profileOfFile(const QString& path) {
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &doc) || !doc)
        return 0;
    VXColorProfileRef profile = VXDocGetColorProfile(doc);
    const uint32_t code = profile ? VXColorProfileGetStandard(profile) : 0;
    VXDocRelease(doc);
    return code;
}

} // namespace

// A document handed to an external editor keeps its own colour profile
// whatever the save options ask; others are converted as asked. Both the
// direct save and the exporter's render are covered.
TEST(SXDocFileOpTest, KeepOwnProfileWritesTheDocumentsProfile) {
    const QString folder = freshFolder(QStringLiteral("keepown"));
    VXColorProfileRef adobe = nullptr, srgb = nullptr;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe));
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb));
    struct Case {
        bool keepOwn;
        bool directSave;
        uint32_t expected;
    } cases[] = {{false, true, kVXColorProfileSRGB},
                 {true, true, kVXColorProfileAdobeRGB},
                 {false, false, kVXColorProfileSRGB},
                 {true, false, kVXColorProfileAdobeRGB}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keepOwn " << c.keepOwn << " direct " << c.directSave);
        SXDoc* doc = new SXDoc();
        VXDocRef library = makeGradientDoc(16, 12);
        VXDocSetColorProfile(library, adobe);
        ASSERT_EQ(0, doc->loadNativeDoc(library, 0, -1, 0, false));
        VXDocRelease(library);
        doc->setKeepOwnProfile(c.keepOwn);
        EXPECT_EQ(c.keepOwn, doc->keepOwnProfile());
        EXPECT_EQ(0, doc->keepProfile()); // the first byte is its own
        SXDocSaveOptions options;
        options.fileType = kVXImageFormatTIFF;
        options.directSave = c.directSave;
        options.convertProfile = true;
        options.setColorProfile(srgb);
        const QString path = QDir(folder).filePath(QStringLiteral("out%1.tif").arg(i++));
        SXDocFileOp* task = new SXDocFileOp();
        task->setSaveDoc(doc, VXQtPath(path), options);
        task->Run();
        EXPECT_EQ(0, task->saveResult());
        task->Release();
        EXPECT_EQ(c.expected, profileOfFile(path));
        doc->Release();
    }
    VXColorProfileRelease(adobe);
    VXColorProfileRelease(srgb);
}

namespace {

// A main window that opens nothing and notes whether the previews were
// paused while the loaded photos were handed to it.
struct PauseProbe : SXDocMgrWindow {
    QList<bool> pausedAtOpen;
    VXResult handleDocOpened(VXDocRef, VXPhotoLocation*, bool, SXDocEditOptions&, int32_t, bool) override {
        VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
        pausedAtOpen.append(previews && previews->isPaused());
        return kVXErrCancelled;
    }
    void closeCurrentDoc() override {}
    VXResult saveDocWithRetry(SXDoc*, SXDocSaveOptions&) override { return kVXNoErr; }
    bool verifyWithUser() override { return true; }
};

} // namespace

// Loads pause the preview service and resume it after, unless it was paused
// already (as while the application starts); the request's progress delay
// reaches the shared progress, -1 keeps the progress's own.
TEST(SXDocMgrLoadTest, PreviewsPausedAndProgressDelay) {
    CleanManager clean;
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QStringList photos = writePhotos(freshFolder(QStringLiteral("pauses")), 1);
    auto* previews = new VXPreviewSvc(QStringLiteral("Scalora Test"), QStringLiteral("sRGB IEC61966-2.1"));
    VXPreviewSvc::setSharedInstance(previews);
    PauseProbe probe;
    mgr->setWindow(&probe);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();

    for (bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore);
        if (pausedBefore)
            previews->pause();
        else
            previews->resume();
        probe.pausedAtOpen.clear();
        SXOpenInfo info;
        fillRequest(info, photos);
        info.progressDelay = pausedBefore ? -1 : 60000;
        EXPECT_EQ(0, mgr->loadDocs(info)); // the probe opens nothing
        EXPECT_EQ(QList<bool>{true}, probe.pausedAtOpen);
        EXPECT_EQ(pausedBefore, previews->isPaused());
        EXPECT_EQ(pausedBefore ? 0 : 60000, progress->delay());
        // The load ended long before the delay: no dialog flashed.
        if (!pausedBefore) {
            EXPECT_FALSE(progress->dialogShown());
        }
    }
    mgr->setWindow(nullptr);
    VXPreviewSvc::setSharedInstance(nullptr);
    previews->Release();
}

// The catalog's orientation and profile of a photo: 1001 without a catalog,
// the catalog's not-found code and zeros for a photo it does not know, its
// record otherwise.
TEST(SXDocFileOpTest, ReadOrientationAndProfile) {
    const QString folder = freshFolder(QStringLiteral("orient"));
    const QString photoPath = QDir(folder).filePath("p.jpg");
    ASSERT_EQ(0, writePhoto(photoPath, kVXImageFormatJPEG, 16, 12));
    int32_t orientation = -1;
    uint32_t profile = 7;
    EXPECT_EQ(1001, SXDocFileOp::readOrientationAndProfile(VXQtPath(photoPath), &orientation, &profile));
    EXPECT_EQ(0, orientation);
    EXPECT_EQ(0u, profile);

    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(0, service->open(VXQtPath(freshFolder(QStringLiteral("orientstore")), true), &upgrade));
    VXExploreService::setSharedInstance(service);
    EXPECT_EQ(kVXErrNotFound,
              SXDocFileOp::readOrientationAndProfile(VXQtPath(photoPath), &orientation, &profile));
    EXPECT_EQ(0, orientation);
    bool found = false;
    ASSERT_EQ(0, service->discoverPhoto(VXQtPath(photoPath), &found));
    VXExploreKey key;
    ASSERT_EQ(0, service->keyFromPath(VXQtPath(photoPath), &key));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(0, service->readPhotoCopy(key, &photo));
    VXExploreMetadata m = photo->metadata();
    m.orientation = 6;
    m.colorProfileEnum = int32_t(kVXColorProfileAdobeRGB);
    photo->setMetadata(m);
    ASSERT_EQ(0, service->update(photo, kVXExploreWriteProperties, QString()));
    photo->Release();
    EXPECT_EQ(0, SXDocFileOp::readOrientationAndProfile(VXQtPath(photoPath), &orientation, &profile));
    EXPECT_EQ(6, orientation);
    EXPECT_EQ(kVXColorProfileAdobeRGB, profile);
    VXExploreService::setSharedInstance(nullptr);
    service->shutdown();
    service->Release();
}

namespace {

// A one-layer document whose layer is smart: its original image is kept in
// the smart data and the layer shows an edited one. `original` is the
// original image (not retained).
VXDocRef makeSmartDoc(int32_t rsrcVersion, VXImageRef* original) {
    VXDocRef doc = makeGradientDoc(8, 6);
    VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
    *original = VXLayerGetImage(layer);
    VXLayerSmartItemRef item = VXLayerSmartItemCreate("com.example.unloaded", {1, 2}, {}, true);
    EXPECT_EQ(0, VXLayerInsertSmartItem(layer, item, 0));
    VXLayerSmartItemRelease(item);
    VXImageRef edited = nullptr;
    VXImageCreateCopy(*original, &edited);
    VXImageFill(edited, 0);
    VXLayerSetImage(layer, edited);
    VXImageRelease(edited);
    VXMetaDataRef md = nullptr;
    VXMetaDataCreate(&md);
    VXMetaDataSetSmartRSRCVersion(md, rsrcVersion);
    VXDocSetMetaData(doc, md);
    VXMetaDataRelease(md);
    return doc;
}

} // namespace

// Smart photos whose smart data cannot be re-edited: an older resource is
// flattened without a question (edits dropped) for modules other than the
// layers module; there, and for items of modules that are not loaded, the
// user chooses. Quiet requests and Cancel leave the photo out.
TEST(SXDocMgrLoadTest, LegacySmartPhotos) {
    Dialogs dialogs;
    SXDocMgr* mgr = SXDocMgr::instance();
    const QString layers = VXQtStringFromCF(kVXKMFPluginIDStratix);
    const QString other = QStringLiteral("com.example.other");
    const int old = VXSmartRSRCGetCurrentVersion() + 1;
    const int cur = VXSmartRSRCGetCurrentVersion();
    const int discard = TessolDialogSeam::customButtonAnswer(2); // reset role after accept and reject
    struct Case {
        const char* name;
        int version; // 0: no resource
        QString plugin;
        bool quiet;
        int answer; // -1: no question expected
        bool accepted;
        bool reverted; // the original pixels are back
        bool stillSmart;
    };
    const Case cases[] = {
        {"no resource", 0, other, false, -1, true, false, true},
        {"old, other module", old, other, false, -1, true, true, false},
        {"old, layers, quiet", old, layers, true, -1, false, false, true},
        {"old, layers, keep", old, layers, false, TessolDialogSeam::customButtonAnswer(0), true, false,
         false},
        {"unknown items, discard", cur, layers, false, discard, true, true, false},
        {"unknown items, cancel", cur, other, false, TessolDialogSeam::customButtonAnswer(1), false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXImageRef original = nullptr;
        VXDocRef doc = makeSmartDoc(c.version, &original);
        VXImageRetain(original);
        int asked = 0;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            ++asked;
            EXPECT_EQ(QStringLiteral("Legacy Smart Photo"), r.title);
            EXPECT_EQ((QStringList{"Keep", "Cancel", "Discard"}), r.customButtons);
            return c.answer;
        });
        EXPECT_EQ(c.accepted, mgr->checkLegacySmartPhoto(nullptr, doc, c.quiet, c.plugin));
        EXPECT_EQ(c.answer == -1 ? 0 : 1, asked);
        VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
        EXPECT_EQ(c.reverted, VXLayerGetImage(layer) == original);
        EXPECT_EQ(c.stillSmart, VXDocIsSmart(doc));
        if (!c.stillSmart) {
            EXPECT_EQ(nullptr, VXMetaDataGetSmartRSRC(VXDocGetMetaData(doc)));
        }
        VXImageRelease(original);
        VXDocRelease(doc);
    }
    TessolDialogSeam::setResponder(nullptr);
}

// The merge thread runs under the shared progress titled by its first value
// and returns once its thread has ended the progress.
TEST(SXDocFileOpTest, MergeThreadRunsUnderTheProgress) {
    const void* values[] = {CFSTR("Background"), CFSTR("Layer 1")};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    SXDocMergeThread thread(array, nullptr, true);
    CFRelease(array);
    EXPECT_EQ(QStringLiteral("Background"), thread.title());
    EXPECT_TRUE(thread.flag());
    EXPECT_EQ(0, thread.runWithProgress(nullptr));
    EXPECT_TRUE(thread.isFinished());
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    EXPECT_EQ(nullptr, thread.resultLayer());
    SXDocMergeThread empty(nullptr, nullptr, false);
    EXPECT_TRUE(empty.title().isEmpty());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
