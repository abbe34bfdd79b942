// Cameras and phones as import sources: the real libgphoto2 on "disk:"
// ports (a folder read by the library's directory driver) and the simulated
// devices of a script. The walk and its items, thumbnails, files streamed
// into the working folder, the faults a device can have, the data thread's
// order, and a device unplugged while its import runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <mutex>

#include "brimportgetptpdatathread.h"
#include "brimportjob.h"
#include "brimportmgr.h"
#include "brimportparams.h"
#include "brimportsourcemanager.h"
#include "import_test_files.h"
#include "catalog_fixture.h"
#include "photo_fixture.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXGPhoto.h"
#include "vx/os/VXImportDevices.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

using scalora_test::writePhotoFixture;

using import_test::filesUnder;
using import_test::sha;

using import_test::waitFor;

// Every event a source's import listener receives.
class Recorder : public IBRImporterListener {
public:
    // Events can arrive on another thread than the test's, so the list is touched only under the
    // lock here and in the two readers below.
    void notify(const BRImporterEvent& event) override {
        std::lock_guard<std::mutex> l(lock);
        events.push_back(event);
    }
    // Despite its name this leaves the list as it is: the caller gets a copy, made under the lock.
    // A later call therefore still counts from the first event ever received, which the tests use
    // when they index past the events they have already looked at.
    std::vector<BRImporterEvent> take() {
        std::lock_guard<std::mutex> l(lock);
        return events;
    }
    // Cheap enough to be polled by waitFor, which is how the tests learn that the answers to their
    // requests have come in.
    size_t count() {
        std::lock_guard<std::mutex> l(lock);
        return events.size();
    }
    std::mutex lock;
    std::vector<BRImporterEvent> events;
};

// Holds the one reference the constructor created and gives it back when the test leaves its
// scope, also when an ASSERT returns early. The raw pointer m is for helpers that take the manager
// itself; the arrow is for direct calls.
struct Manager {
    explicit Manager(std::unique_ptr<VXImportDevices> devices)
        : m(new BRImportSourceManagerLinux(std::move(devices))) {}
    ~Manager() { m->Release(); }
    BRImportSourceManagerLinux* operator->() const { return m; }
    BRImportSourceManagerLinux* m;
};

// A script that is refused fails the test but does not stop it: the null list is still returned.
// The base folder is where byte files named in a script are looked up, so scripts without such
// files can leave it empty.
std::unique_ptr<VXImportDevices> simulated(const std::string& script, const QString& base = QString()) {
    std::unique_ptr<VXImportDevices> out;
    EXPECT_EQ(VXImportDevices::createSimulated(script, base.toStdString(), &out), kVXNoErr) << script;
    return out;
}

// Refreshes first, so a device that came or went since the last look is taken into account, then
// expects exactly one. With none or several the id is empty and the failure is not fatal. The list
// hands over a reference to each source, so the id is copied out before they are released.
QString onlyDevice(BRImportSourceManagerLinux* m) {
    IBRImportSourceManager::SourceList list;
    m->refreshDevices();
    m->deviceSources(&list);
    const QString id = list.size() == 1 ? list[0]->sourceId : QString();
    EXPECT_EQ(list.size(), 1u);
    for (BRImportSource* s : list) {
        EXPECT_EQ(s->kind, BRImportSource::kDevice);
        s->Release();
    }
    return id;
}

// Opens the device's source, waits for its walk and hands the items to its
// content: the walk's result.
VXResult walk(BRImportSourceManagerLinux* m, const QString& id, QStringList* keys = nullptr) {
    // Any code other than kVXNoErr counts as true here, so a refused open ends the walk at once
    // and leaves the caller's keys untouched.
    if (VXResult err = m->openSource(id)) return err;
    VXResult result = kVXNoErr;
    // The walk runs on its own after openSource returns; readStopped turns true once it has ended
    // and fills in its result. Taking the items before that could miss some of them.
    EXPECT_TRUE(waitFor([&] { return m->readStopped(id, &result); }));
    QStringList added;
    // Expected to succeed whatever the walk's own result was, since a walk that failed may still
    // be asked for what it found.
    EXPECT_EQ(m->takeFoundItems(id, &added, true), kVXNoErr);
    if (keys) *keys = added;
    return result;
}

// A plain copy of what the tests compare of an item, so that it outlives the item's reference. A
// size of -1 stands for a size the device did not tell, an empty date for a date that is not
// valid.
struct ItemView {
    QString name;
    int kind;
    qint64 size;
    QString date;
    bool operator==(const ItemView& o) const {
        return name == o.name && kind == o.kind && size == o.size && date == o.date;
    }
};
// GoogleTest finds this by the argument's namespace, so it must stay beside ItemView; without it a
// failed comparison would print raw bytes.
void PrintTo(const ItemView& v, std::ostream* os) {
    *os << v.name.toStdString() << " kind " << v.kind << " size " << v.size << " " << v.date.toStdString();
}

// Lists the items in the content's order and gives back the reference that came with each one. It
// shows what was handed over by takeFoundItems or fillVolumeContent, so one of them has to run
// first.
std::vector<ItemView> itemsOf(BRImportSourceManagerLinux* m, const QString& id) {
    std::vector<BRImportItem*> items;
    m->listItems(id, &items, false);
    std::vector<ItemView> out;
    for (BRImportItem* i : items) {
        // An item that is neither photo nor video gives null here and so ends up with size -1
        // rather than a bad read.
        auto* media = dynamic_cast<BRImportPhotoOrVideo*>(i);
        out.push_back({i->fileName, i->kind, media && media->hasSize ? media->size : -1,
                       i->creationDate.isValid() ? i->creationDate.toString(Qt::ISODate) : QString()});
        i->Release();
    }
    return out;
}

// A folder tree that the directory driver presents as a camera: three dated JPEGs and a video in
// 100TEST, one undated JPEG two levels down in 101TEST, and a text file. That is six files but
// five items, the number the tests below count on.
class DiskCamera : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        cam = tmp.path() + "/cam";
        QDir().mkpath(cam + "/DCIM/100TEST");
        QDir().mkpath(cam + "/DCIM/101TEST/deeper");
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(writePhotoFixture("jpg",
                                        QStringLiteral("%1/DCIM/100TEST/IMG_000%2.JPG").arg(cam).arg(i),
                                        {{"Exif.Photo.DateTimeOriginal", "2026:07:14 22:10:00"}}),
                      "");
        ASSERT_EQ(writePhotoFixture("jpg", cam + "/DCIM/101TEST/deeper/IMG_0100.JPG", {}), "");
        // 8192 equal bytes are no readable video, so the item's kind cannot come from decoding it.
        ASSERT_TRUE(import_test::writeFile(cam + "/DCIM/100TEST/MVI_0004.MP4", QByteArray(8192, '\x22')));
        ASSERT_TRUE(import_test::writeFile(cam + "/DCIM/100TEST/notes.txt", "not a photo"));
        port = "disk:" + cam;
    }
    // Makes a fresh list on each call that knows this one port. It needs the port SetUp has put
    // together.
    std::unique_ptr<VXImportDevices> devices() { return VXImportDevices::createGPhoto({port.toStdString()}); }

    QTemporaryDir tmp;
    // A subfolder of the temporary folder, not the folder itself: a test can rename it away to
    // play an unplugged camera, and the working and destination folders can lie beside it without
    // being walked as part of the camera.
    QString cam;
    QString port;
};

} // namespace

// One session from walk to transfer: items, the same keys after closing and reopening, one
// thumbnail, then the files. The keys of the first walk are used for the requests after the
// second, so they have to mean the same files in both.
TEST_F(DiskCamera, TheRealLibraryWalksTheFolderAsACameraWithStableKeysThumbnailsAndByteIdenticalFiles) {
    Manager m(devices());
    const QString id = onlyDevice(m.m);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(m->sourceKind(id), BRImportSource::kDevice);
    QStringList keys;
    ASSERT_EQ(walk(m.m, id, &keys), kVXNoErr);
    // Photos and videos of every folder; the notes file and the folders
    // themselves are no items.
    std::vector<ItemView> items = itemsOf(m.m, id);
    ASSERT_EQ(items.size(), 5u);
    QStringList names;
    for (const ItemView& v : items)
        names << v.name;
    // Sorted because the order in which the driver lists a folder is not part of what is checked
    // here.
    names.sort();
    EXPECT_EQ(names,
              (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0100.JPG", "MVI_0004.MP4"}));
    for (const ItemView& v : items) {
        EXPECT_EQ(v.kind, v.name.endsWith(".MP4") ? BRImportItem::kVideo : BRImportItem::kPhoto)
            << v.name.toStdString();
        // The original is looked up by name alone, which works because no two files of the fixture
        // share a name, whatever folder they are in.
        EXPECT_EQ(
            v.size,
            QFileInfo(QDirIterator(cam, {v.name}, QDir::Files, QDirIterator::Subdirectories).next()).size());
        EXPECT_FALSE(v.date.isEmpty()); // the file's time
    }

    // A second walk gives every object its key again.
    ASSERT_EQ(m->closeSource(id), kVXNoErr);
    QStringList again;
    ASSERT_EQ(walk(m.m, id, &again), kVXNoErr);
    // Compared as sets: the same objects must get the same keys, but the second walk may find them
    // in another order.
    EXPECT_EQ(QSet<QString>(again.begin(), again.end()), QSet<QString>(keys.begin(), keys.end()));

    // A thumbnail: the directory driver keeps no previews, so the photo
    // itself is fetched and decoded by our readers.
    std::atomic<int> changed{0};
    m->setItemDataCallback([&](const QString&, BRImportItem*) { ++changed; });
    std::vector<BRImportItem*> list;
    m->listItems(id, &list, false);
    BRImportItem* photo = nullptr;
    // Takes the first photo and passes over the video. The pointer borrows the list's reference,
    // so the list is released only after the thumbnail has been looked at.
    for (BRImportItem* i : list)
        if (!photo && i->kind == BRImportItem::kPhoto) photo = i;
    ASSERT_TRUE(photo);
    ASSERT_EQ(m->requestThumbnail(photo), kVXNoErr);
    // The count must reach exactly one: a single request, a single notice.
    ASSERT_TRUE(waitFor([&] { return changed.load() == 1; }));
    {
        auto* media = static_cast<BRImportPhotoOrVideo*>(photo);
        // The thumbnail is filled in by the manager's side, so it is read under the item's own
        // lock.
        QMutexLocker lock(&media->lock);
        EXPECT_FALSE(media->thumbnail.isNull());
        EXPECT_LE(std::max(media->thumbnail.width(), media->thumbnail.height()), 640);
    }
    for (BRImportItem* i : list)
        i->Release();

    // Every file streamed into the working folder, byte for byte.
    auto* recorder = new Recorder();
    // The listener goes in before the queue and the requests, so that no answer can come before
    // there is someone to record it.
    ASSERT_EQ(m->addImportListener(id, recorder), kVXNoErr);
    ASSERT_EQ(m->createImportQueue(id), kVXNoErr);
    const QString work = tmp.path() + "/work";
    QDir().mkpath(work);
    for (const QString& key : keys)
        ASSERT_EQ(m->requestFileData(id, key, work), kVXNoErr);
    // Requests return at once and the outcome comes later as one event per key, here five.
    // Counting the events is what tells the test that the transfers are over, whether they went
    // well or not.
    ASSERT_TRUE(waitFor([&] { return recorder->count() == size_t(keys.size()); }));
    for (const BRImporterEvent& e : recorder->take()) {
        EXPECT_EQ(e.result, kVXNoErr) << e.fileName.toStdString();
        EXPECT_TRUE(e.path.toString().startsWith(work + "/")) << e.path.toString().toStdString();
        EXPECT_EQ(e.path.filename(), e.fileName);
        const QString original =
            QDirIterator(cam, {e.fileName}, QDir::Files, QDirIterator::Subdirectories).next();
        // Equal hashes show that the bytes came through unchanged, which a comparison of sizes
        // alone would not.
        EXPECT_EQ(sha(e.path.toString()), sha(original)) << e.fileName.toStdString();
    }
    // A second request for a key already taken, and a key the device never
    // had: each answered at once with 1016.
    ASSERT_EQ(m->requestFileData(id, keys[0], work), kVXNoErr);
    // The call itself reports success even for an unknown key; the refusal comes as an event like
    // any other answer.
    ASSERT_EQ(m->requestFileData(id, "device:no-such-key", work), kVXNoErr);
    // Five files and two refusals make seven events. The recorder keeps the earlier ones, so the
    // refusals are at index 5 and 6, in the order they were asked for.
    ASSERT_TRUE(waitFor([&] { return recorder->count() == size_t(keys.size() + 2); }));
    const auto events = recorder->take();
    EXPECT_EQ(events[keys.size()].result, kVXErrNotFound);
    EXPECT_EQ(events[keys.size() + 1].result, kVXErrNotFound);
    EXPECT_EQ(filesUnder(work).size(), size_t(keys.size())); // nothing else written
    // The import is ended and the listener taken out before the test lets go of the recorder, so
    // no event is sent to it afterwards.
    m->endImport(id);
    m->removeImportListener(id);
    recorder->Release();
}

TEST_F(DiskCamera, AnUnpluggedCameraIsMarkedRemovedAndComesBackWithItsIdAndKeys) {
    Manager m(devices());
    const QString id = onlyDevice(m.m);
    QStringList keys;
    ASSERT_EQ(walk(m.m, id, &keys), kVXNoErr);
    m->closeSource(id);
    // Renaming the folder leaves the port pointing at nothing, which is what an unplugged camera
    // looks like to the list. The manager takes note at the refresh that follows.
    ASSERT_TRUE(QDir().rename(cam, cam + ".away"));
    m->refreshDevices();
    EXPECT_TRUE(m->deviceRemoved(id));
    IBRImportSourceManager::SourceList list;
    m->deviceSources(&list);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(QDir().rename(cam + ".away", cam));
    // onlyDevice refreshes by itself, so this is the look that finds the folder back. The id must
    // be the one from before, or whatever was stored under it would no longer match.
    EXPECT_EQ(onlyDevice(m.m), id);
    EXPECT_FALSE(m->deviceRemoved(id));
    QStringList again;
    ASSERT_EQ(walk(m.m, id, &again), kVXNoErr);
    EXPECT_EQ(QSet<QString>(again.begin(), again.end()), QSet<QString>(keys.begin(), keys.end()));
}

TEST_F(DiskCamera, CameraDriversLoadOnceARunWhileEveryLookFindsTheCamerasPluggedInNow) {
    const QString later = tmp.path() + "/later";
    // Two ports are configured, but the second one's folder does not exist yet, so the first look
    // finds one camera. Being configured is not enough to be listed.
    auto list = VXImportDevices::createGPhoto({port.toStdString(), ("disk:" + later).toStdString()});
    std::vector<VXImportDeviceInfo> found;
    ASSERT_EQ(list->list(&found), kVXNoErr);
    EXPECT_EQ(found.size(), 1u);
    // A camera plugged in after the first look is found by the next one.
    ASSERT_TRUE(QDir().mkpath(later + "/DCIM"));
    // The same vector is passed each time and holds 2 entries after every look: list replaces what
    // was there. Were it to append, the first round would already give 3.
    for (int look = 0; look < 3; ++look) {
        ASSERT_EQ(list->list(&found), kVXNoErr);
        EXPECT_EQ(found.size(), 2u);
    }
    // Opening one looks its model up in the same list.
    std::shared_ptr<VXImportDevice> camera;
    ASSERT_EQ(list->open(found[0].id, &camera), kVXNoErr);
    EXPECT_TRUE(camera->present());
    // Four looks and one open came before this, and the drivers were still loaded a single time.
    EXPECT_EQ(VXGPhotoDriverLoads(), 1);
}

TEST(ImportDevices, MountedCardsAreNoDevicesAndNoDeviceListLeavesCardsAndFoldersWorking) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/DCIM");
    // A disk port nobody listed (a mounted card) is the card side's.
    std::vector<VXImportDeviceInfo> found;
    ASSERT_EQ(VXImportDevices::createGPhoto({})->list(&found), kVXNoErr);
    // A real camera may be plugged into the machine that runs the test, so the list is not
    // expected to be empty. The search is pinned to position 0 and gives 0 exactly when the port
    // starts with "disk:".
    for (const VXImportDeviceInfo& d : found)
        EXPECT_NE(d.port.rfind("disk:", 0), 0u) << d.port;
    // Without any device list a folder source still opens and lists.
    QFile photo(tmp.path() + "/DCIM/a.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    // One byte is no image; the file counts as a photo without being decoded.
    photo.write("x");
    photo.close();
    // A null device list is a valid way to build the manager: refreshing, choosing a folder and
    // opening it must all work without one.
    Manager m(nullptr);
    ASSERT_EQ(m->refreshSources(), kVXNoErr);
    ASSERT_EQ(m->setFolderSource(VXQtPath(tmp.path(), true)), kVXNoErr);
    const QString folder = m->folderSourceId();
    ASSERT_EQ(m->openSource(folder), kVXNoErr);
    // A folder is filled by this call, not by a walk that has to be waited for, so its items can
    // be listed right after it.
    ASSERT_EQ(m->fillVolumeContent(folder, true, false), kVXNoErr);
    EXPECT_EQ(itemsOf(m.m, folder).size(), 1u);
}

TEST(ImportDevices, TheSimulatedCameraYieldsItemsAsTheDeviceDescribesThem) {
    // Photo and video by MIME type, else by extension; a photo without an
    // extension gets ".jpg"; names made safe; a size beyond 4 GiB.
    const std::string script = "camera c1 0 Canon EOS Test\n"
                               "serial 4242\n"
                               "file /DCIM/100CANON IMG_0001.JPG 1000 2026-07-14T22:10:00 image/jpeg none\n"
                               "file /DCIM/100CANON SHOT 2000 2026-07-14T22:11:00 image/jpeg none\n"
                               "file /DCIM/100CANON CLIP 6000000000 2026-07-14T22:12:00 video/mp4 none\n"
                               "file /DCIM/100CANON IMG_0002.CR2 3000 - none none\n"
                               "file /DCIM/100CANON MVI_0003.MOV 4000 - none none\n"
                               "file /DCIM/100CANON README 50 - none none\n"
                               "file /DCIM/100CANON \x01"
                               "bad.jpg 10 - none none\n"
                               "file /DCIM/100CANON .. 10 - image/jpeg none\n"
                               "file /DCIM/100CANON ../escape.jpg 10 - none none\n"
                               "file /MISC/deep/er notes.txt 5 - text/plain none\n";
    // In the script the text is split after \x01 on purpose: a hex escape takes in every hex digit
    // that follows, so "\x01bad" in one piece would swallow the b, a and d.
    Manager m(simulated(script));
    const QString id = onlyDevice(m.m);
    // The id is put together from the model and the serial number, which lets the same camera be
    // known again.
    EXPECT_EQ(id, "Canon EOS Test#4242");
    ASSERT_EQ(walk(m.m, id), kVXNoErr);
    std::vector<ItemView> items = itemsOf(m.m, id);
    // The script has ten files; README and notes.txt are neither photo nor video, which leaves
    // eight.
    ASSERT_EQ(items.size(), 8u);
    // In the order of the script. SHOT gains an extension because its type says it is a JPEG,
    // while CLIP, a video, keeps its bare name. 6000000000 does not fit in 32 bits, so a size cut
    // short would show here. A "-" for the date gives an empty one.
    const std::vector<ItemView> expected = {
        {"IMG_0001.JPG", BRImportItem::kPhoto, 1000, "2026-07-14T22:10:00Z"},
        {"SHOT.jpg", BRImportItem::kPhoto, 2000, "2026-07-14T22:11:00Z"},
        {"CLIP", BRImportItem::kVideo, 6000000000LL, "2026-07-14T22:12:00Z"},
        {"IMG_0002.CR2", BRImportItem::kPhoto, 3000, ""},
        {"MVI_0003.MOV", BRImportItem::kVideo, 4000, ""},
        {"_bad.jpg", BRImportItem::kPhoto, 10, ""},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(items[i], expected[i]);
    // "..": a generated name; "../escape.jpg": one component, not hidden.
    EXPECT_TRUE(items[6].name.startsWith("file-")) << items[6].name.toStdString();
    EXPECT_EQ(items[7].name, "_escape.jpg");
    // The rule behind the cases above: a device's name becomes a file name in a folder of ours, so
    // it must be a single component, without a separator or a leading dot.
    for (const ItemView& v : items)
        EXPECT_FALSE(v.name.contains('/') || v.name.startsWith('.')) << v.name.toStdString();
}

TEST(ImportDevices, AScriptLineTheSimulationCannotReadIsRefused) {
    QTemporaryDir tmp;
    QFile bytes(tmp.path() + "/ten.bin");
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    // Ten bytes, so that the claimed 2000000 below is more than the file holds.
    bytes.write("0123456789");
    bytes.close();
    // A valid beginning for the scripts below, so that the line added to it is the one reason for
    // the refusal.
    const std::string camera = "camera c1 0 Test\n";
    const std::string refused[] = {
        "file /D A.JPG 10 - image/jpeg none\n",                       // before any camera
        camera + "explode\n",                                         // unknown
        camera + "file D A.JPG 10 - image/jpeg none\n",               // folder without "/"
        camera + "file /D A.JPG -5 - image/jpeg none\n",              // negative size
        camera + "file /D A.JPG - - image/jpeg none\n",               // "-" without bytes
        camera + "file /D A.JPG 2000000 - image/jpeg none ten.bin\n", // size beyond the bytes
        camera + "gone_after x\n",
    };
    for (const std::string& script : refused) {
        std::unique_ptr<VXImportDevices> out;
        EXPECT_EQ(VXImportDevices::createSimulated(script, tmp.path().toStdString(), &out), kVXErrBadArgument)
            << script;
        // A refused script must not leave a half-built list behind; the pointer starts null for
        // each script and has to stay so.
        EXPECT_FALSE(out) << script;
    }
    // The capture program's own lines are read and left to it.
    std::unique_ptr<VXImportDevices> out;
    // Here "-" for the size is accepted because a byte file is named; among the refused lines the
    // same "-" stands without one.
    EXPECT_EQ(VXImportDevices::createSimulated(
                  camera + "field iso 100\nfile /D A.JPG - - image/jpeg none ten.bin\n",
                  tmp.path().toStdString(), &out),
              kVXNoErr);
}

TEST(ImportDevices, DeviceFaultsEndTheWalkOrTheTransferAsTheyShould) {
    struct Case {
        const char* what;
        std::string directives;
        VXResult openResult;
        VXResult walkResult;
        int items;
    } cases[] = {
        {"the root refused (offline)", "offline\n", kVXNoErr, kVXErrSourceOffline, 0},
        {"a deeper refusal skips only that folder", "list_error /DCIM/101\n", kVXNoErr, kVXNoErr, 2},
        {"the device busy", "busy\n", kVXErrUnreadable, kVXErrUnreadable, 0},
    };
    for (const Case& c : cases) {
        // Three files in two folders, the same for all cases. Losing /DCIM/101 costs C.JPG alone,
        // so 3 - 1 = 2 items remain; the other two cases yield none.
        const std::string script = "camera c1 0 Phone\n" + c.directives +
                                   "file /DCIM/100 A.JPG 10 - image/jpeg none\n"
                                   "file /DCIM/100 B.JPG 10 - image/jpeg none\n"
                                   "file /DCIM/101 C.JPG 10 - image/jpeg none\n";
        Manager m(simulated(script));
        const QString id = onlyDevice(m.m);
        EXPECT_EQ(m->openSource(id), c.openResult) << c.what;
        VXResult result = kVXNoErr;
        // This has to turn true even when the open was refused, or a caller waiting for the read
        // to stop would wait for one that never began.
        EXPECT_TRUE(waitFor([&] { return m->readStopped(id, &result); })) << c.what;
        EXPECT_EQ(result, c.walkResult) << c.what;
        // After a refused open there is no session to take items from, so the step is left out and
        // the content is expected to be empty.
        if (c.openResult == kVXNoErr) m->takeFoundItems(id, nullptr, false);
        EXPECT_EQ(int(itemsOf(m.m, id).size()), c.items) << c.what;
    }

    // Transfers: a short one and a failing one end in 1003 and leave no
    // file; the device gone after two transfers answers 1080.
    QTemporaryDir tmp;
    // Traced through the requests: A arrives, B comes up short and C fails, and these three use up
    // gone_after, so D finds the device gone. A failed transfer counts towards that number like a
    // good one.
    const std::string script = "camera c1 0 Phone\n"
                               "short B.JPG\nfail C.JPG\ngone_after 3\n"
                               "file /DCIM/100 A.JPG 70000 - image/jpeg none\n"
                               "file /DCIM/100 B.JPG 70000 - image/jpeg none\n"
                               "file /DCIM/100 C.JPG 70000 - image/jpeg none\n"
                               "file /DCIM/100 D.JPG 70000 - image/jpeg none\n";
    Manager m(simulated(script));
    const QString id = onlyDevice(m.m);
    QStringList keys;
    ASSERT_EQ(walk(m.m, id, &keys), kVXNoErr);
    ASSERT_EQ(keys.size(), 4);
    auto* recorder = new Recorder();
    m->addImportListener(id, recorder);
    ASSERT_EQ(m->createImportQueue(id), kVXNoErr);
    for (const QString& key : keys)
        m->requestFileData(id, key, tmp.path());
    ASSERT_TRUE(waitFor([&] { return recorder->count() == 4; }));
    const auto events = recorder->take();
    const VXResult expected[] = {kVXNoErr, kVXErrUnreadable, kVXErrUnreadable, kVXErrSourceOffline};
    // The events are matched by position, which holds because the requests are served one after
    // another in the order they were made.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(events[i].result, expected[i]) << events[i].fileName.toStdString();
    // B and C had begun when they failed, so what they may have written must be gone again; only
    // the whole A.JPG stays.
    EXPECT_EQ(filesUnder(tmp.path()), QStringList{"A.JPG"});
    EXPECT_EQ(QFileInfo(tmp.path() + "/A.JPG").size(), 70000);
    m->endImport(id);
    m->removeImportListener(id);
    recorder->Release();
}

TEST(ImportDevices, ANewWalkWaitsForTheLastOneOrIsRefusedNeverTwoOnOneDevice) {
    // Each listing takes 1.5 s: a walk asked to stop ends within it; one
    // of 5 s does not within its bound, and the new session is refused.
    struct Case {
        // The time one folder listing takes. A listing under way is not broken off, so this is
        // also about how long a walk told to stop goes on.
        int slowMs;
        VXResult reopened;
    } cases[] = {{1500, kVXNoErr}, {5000, kVXErrSharingViolation}};
    for (const Case& c : cases) {
        Manager m(simulated("camera c1 0 Slow\nslow " + std::to_string(c.slowMs) +
                            "\nfile /D A.JPG 10 - image/jpeg none\n"));
        const QString id = onlyDevice(m.m);
        ASSERT_EQ(m->openSource(id), kVXNoErr);
        // Without this pause the close could come before the walk has entered its listing, and
        // there would be nothing to wait for.
        QTest::qWait(50); // the walk is in its first listing
        ASSERT_EQ(m->closeSource(id), kVXNoErr);
        // About 1.45 s of the first listing remain at this point, and about 4.95 s of the second.
        // The manager's bound lies between the two, so the first reopening goes through and the
        // second gives up with a sharing violation rather than start a second walk.
        EXPECT_EQ(m->openSource(id), c.reopened) << c.slowMs;
    }
}

TEST(ImportDevices, TheDataThreadServesThumbnailsFirstDropsWaitingDuplicatesAndRefusesMalformedJobs) {
    BRImportGetPtpDataThread idle(nullptr); // never started: the queues only
    // In the kinds, 1 asks for the thumbnail and 2 for the file. A job must have exactly one of
    // them, and a key and a source that are not empty.
    auto job = [](const QString& key, QList<int32_t> kinds, const QString& source = "s") {
        return new BRImportGetPtpDataThreadJobData(source, key, kinds, {});
    };
    struct Case {
        BRImportGetPtpDataThreadJobData* job;
        VXResult result;
        int waiting;
    } cases[] = {
        {job("a", {1}), kVXNoErr, 1},
        {job("a", {1}), kVXNoErr, 1}, // a waiting duplicate
        {job("a", {2}), kVXNoErr, 2}, // the same key for its file
        {job("a", {1, 2}), kVXErrBadArgument, 2},
        {job("b", {}), kVXErrBadArgument, 2},
        {job("", {1}), kVXErrBadArgument, 2},
        {job("c", {1}, ""), kVXErrBadArgument, 2},
        {job("c", {3}), kVXErrBadArgument, 2},
    };
    // The cases build on each other: a for its thumbnail makes 1, the repeat is accepted but adds
    // nothing, a for its file makes 2, and the five refused jobs leave it at 2. Changing the order
    // changes the expected counts.
    for (const Case& c : cases) {
        EXPECT_EQ(idle.addJob(c.job), c.result);
        EXPECT_EQ(idle.waitingJobs(), c.waiting);
        // The test drops its reference while the job may still be waiting, so the queue cannot
        // rely on the test to keep it alive.
        c.job->Release();
    }
    idle.clearThumbnailQueue(); // a session closed: its file job stays
    EXPECT_EQ(idle.waitingJobs(), 1);

    // On a slow device: a file request already running, then a second file
    // and two thumbnails: the thumbnails come before the second file.
    QTemporaryDir tmp;
    // 40 ms per step is slow enough for the later requests to be queued while the first file is
    // still being fetched.
    const std::string script = "camera c1 0 Slow\nslow 40\n"
                               "file /D A.JPG 10 - image/jpeg none\n"
                               "file /D B.JPG 10 - image/jpeg none\n"
                               "file /D C.JPG 10 - image/jpeg none\n"
                               "file /D D.JPG 10 - image/jpeg none\n";
    Manager m(simulated(script));
    const QString id = onlyDevice(m.m);
    QStringList keys;
    ASSERT_EQ(walk(m.m, id, &keys), kVXNoErr);
    std::mutex lock;
    QStringList order;
    auto* recorder = new Recorder();
    m->addImportListener(id, recorder);
    m->setItemDataCallback([&](const QString&, BRImportItem* item) {
        // The callback may run on the data thread while the test goes on, so the list it fills has
        // its own lock.
        std::lock_guard<std::mutex> l(lock);
        order << "thumb " + item->fileName;
    });
    ASSERT_EQ(m->createImportQueue(id), kVXNoErr);
    // A goes in alone, and the next line waits until it has left the queue. If B were asked for at
    // the same time, the thumbnails could not be shown to overtake it.
    m->requestFileData(id, keys[0], tmp.path());
    ASSERT_TRUE(waitFor([&] { return !m->hasPendingRequests(); })); // A is being fetched
    m->requestFileData(id, keys[1], tmp.path());
    std::vector<BRImportItem*> items;
    m->listItems(id, &items, false);
    m->requestThumbnail(items[2]);
    m->requestThumbnail(items[3]);
    ASSERT_TRUE(waitFor([&] { return recorder->count() == 2; }));
    for (BRImportItem* i : items)
        i->Release();
    // The simulated previews are none and the photos are no images: no
    // thumbnail arrived, but the file of B waited for both attempts.
    ASSERT_TRUE(waitFor([&] { return !m->hasPendingRequests(); }));
    // The callback reports thumbnails that arrived, not attempts, so two failed attempts leave
    // nothing here.
    EXPECT_TRUE(order.isEmpty());
    const auto events = recorder->take();
    EXPECT_EQ(events[0].fileName, "A.JPG");
    EXPECT_EQ(events[1].fileName, "B.JPG");
    m->endImport(id);
    m->removeImportListener(id);
    recorder->Release();
}

// --- unplugged during an import --------------------------------------------------------------------

namespace {

// Adds to the camera folder what a whole import needs: running services, a destination and an
// answer for dialogs.
class DeviceImport : public DiskCamera {
protected:
    void SetUp() override {
        DiskCamera::SetUp();
        // An ASSERT inside start returns from start alone; the wrapper makes such a failure end
        // SetUp too. The base's SetUp runs first because it checks the temporary folder used here.
        ASSERT_NO_FATAL_FAILURE(services.start(tmp.path()));
        // Any message box is answered with OK, so none can hold up a test with nobody there to
        // press a button.
        TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
        dest = tmp.path() + "/Pictures";
        QDir().mkpath(dest);
    }
    void TearDown() override {
        // The responder is shared by the whole program and would otherwise answer dialogs in the
        // tests that follow.
        TessolDialogSeam::setResponder({});
        services.stop();
    }
    // The caller gets the one reference and has to release it after the job is done with it.
    BRImportParams* params(const QString& id) {
        auto* p = new BRImportParams();
        p->mSourceId = id;
        p->mSourceName = "cam";
        p->mDestination = VXQtPath(dest, true);
        return p;
    }
    import_test::ImportServices services;
    QString dest;
};

// A manager whose device is unplugged (its folder taken away) when the
// import asks for its third file.
class UnplugOnThirdRequest : public BRImportSourceManagerLinux {
public:
    UnplugOnThirdRequest(std::unique_ptr<VXImportDevices> d, QString folder)
        : BRImportSourceManagerLinux(std::move(d)), mFolder(std::move(folder)) {}
    VXResult requestFileData(const QString& sourceId, const QString& key,
                             const QString& workingFolder) override {
        // The count goes up before it is compared: requests 1 and 2 pass untouched, and the third
        // takes the folder away first and is then sent on, so it already meets a missing camera.
        // Comparing for equality keeps a later request from renaming again.
        if (++mRequests == 3) QDir().rename(mFolder, mFolder + ".away");
        return BRImportSourceManagerLinux::requestFileData(sourceId, key, workingFolder);
    }
    int mRequests = 0;
    QString mFolder;
};

} // namespace

TEST_F(DeviceImport, ACameraUnpluggedMidImportEndsItAsGoneOfflineWithNothingPartialInTheDestination) {
    auto* m = new UnplugOnThirdRequest(devices(), cam);
    const QString id = onlyDevice(m);
    ASSERT_EQ(walk(m, id), kVXNoErr);
    BRImportParams* p = params(id);
    auto* job = new BRImportJob();
    // Manager, parameters and the synchronous mode are all set before run, which works with what
    // it finds. Being synchronous, run returns when the import is over, so its errors can be read
    // straight away.
    job->setSourceManager(m);
    job->setParams(p);
    job->setSynchronous(true);
    job->run();
    const QList<VXBackgroundTaskProgressError> errors = job->progressErrors();
    // Three of the five files can no longer arrive, yet the loss of the device is reported once
    // and not per file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].kind, 3);
    EXPECT_EQ(errors[0].code, kVXErrSourceOffline);
    EXPECT_EQ(errors[0].message, "It appears the Import source has gone offline.");
    // The two files that arrived, whole; no temporary, no partial third.
    const QStringList landed = filesUnder(dest);
    QStringList photos;
    // Sidecar files may lie beside the photos and are left out of the count; the search for
    // temporary names further down does include them.
    for (const QString& f : landed)
        if (!f.endsWith(".xmp")) photos << f;
    EXPECT_EQ(photos.size(), 2) << landed.join(", ").toStdString();
    for (const QString& f : photos) {
        // The camera's folder still has its changed name here, so the originals are looked up
        // there.
        const QString original =
            QDirIterator(cam + ".away", {QFileInfo(f).fileName()}, QDir::Files, QDirIterator::Subdirectories)
                .next();
        EXPECT_EQ(sha(dest + "/" + f), sha(original)) << f.toStdString();
    }
    for (const QString& f : landed)
        EXPECT_FALSE(f.contains(".scalora-tmp-")) << f.toStdString();
    EXPECT_FALSE(m->isImporting(id));
    job->Release();
    p->Release();
    // Plugged in again: a new session on the device works.
    ASSERT_TRUE(QDir().rename(cam + ".away", cam));
    EXPECT_EQ(onlyDevice(m), id);
    // The session from before the import is closed first, because walk opens the source anew.
    m->closeSource(id);
    QStringList keys;
    EXPECT_EQ(walk(m, id, &keys), kVXNoErr);
    EXPECT_EQ(keys.size(), 5);
    m->Release();
}

TEST_F(DeviceImport, ADeviceChangeEndsOnlyARunningImportOfTheDeviceThatWentAway) {
    Manager m(devices());
    const QString id = onlyDevice(m.m);
    ASSERT_EQ(walk(m.m, id), kVXNoErr);
    auto* recorder = new Recorder();
    m->addImportListener(id, recorder);
    // No import runs: a change is ignored, even with the device gone.
    ASSERT_TRUE(QDir().rename(cam, cam + ".away"));
    // Called by hand, in place of the notice that a device came or went.
    m->onDeviceChanged();
    EXPECT_EQ(recorder->count(), 0u);
    // False although the folder is gone: the ignored notice did not even refresh the list, and the
    // flag changes with a refresh.
    EXPECT_FALSE(m->deviceRemoved(id));
    // The import dialog open: it refreshes its own list.
    ASSERT_EQ(m->createImportQueue(id), kVXNoErr);
    // The queue made just above already counts as a running import, so the open dialog is the one
    // thing that keeps the event back.
    m->setImportDialogOpen(true);
    m->onDeviceChanged();
    EXPECT_EQ(recorder->count(), 0u);
    m->setImportDialogOpen(false);
    // A running import of the device: exactly one 1080 event, with no key.
    m->onDeviceChanged();
    // The same loss is announced a second time and must not add another event.
    m->onDeviceChanged();
    // Read without waiting: the event is delivered before onDeviceChanged returns, which is also
    // why the counts of 0 above can be trusted at once.
    const auto events = recorder->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result, kVXErrSourceOffline);
    // The event is about the source as a whole, and the empty key tells it apart from the answer
    // to a request for one file.
    EXPECT_TRUE(events[0].key.isEmpty());
    EXPECT_EQ(events[0].sourceId, id);
    m->endImport(id);
    m->removeImportListener(id);
    recorder->Release();
}
