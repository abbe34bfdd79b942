// Import devices: how much the source manager's walk and transfer cost over
// libgphoto2's own calls on the same camera (a folder on a "disk:" port),
// and the same walk of a simulated device.
//
//   importdevicebench [files] [megabytes]   (defaults 5000 and 2048)

#include <QApplication>
#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gphoto2/gphoto2.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "benchstats.h"
#include "brimportsourcemanager.h"
#include "vx/os/VXGPhoto.h"
#include "vx/os/VXImportDevices.h"

using namespace benchstats;

namespace {

// Every file of every folder, with its information, as a bare client walks.
int bareWalk(Camera* camera, GPContext* context, const std::string& folder) {
    int count = 0;
    CameraList* list = nullptr;
    gp_list_new(&list);
    // A folder that can't be listed adds nothing to the count and does not stop the walk.
    if (gp_camera_folder_list_files(camera, folder.c_str(), list, context) >= GP_OK)
        for (int i = 0; i < gp_list_count(list); ++i) {
            const char* name = nullptr;
            gp_list_get_name(list, i, &name);
            CameraFileInfo info;
            // The information is fetched only for its cost and then dropped. The file counts
            // whether or not the call succeeds.
            gp_camera_file_get_info(camera, folder.c_str(), name, &info, context);
            ++count;
        }
    // The same list is used again for the subfolders, so the file names must be cleared first or
    // they would be walked as folders.
    gp_list_reset(list);
    if (gp_camera_folder_list_folders(camera, folder.c_str(), list, context) >= GP_OK)
        for (int i = 0; i < gp_list_count(list); ++i) {
            const char* name = nullptr;
            gp_list_get_name(list, i, &name);
            // The root is replaced by nothing so that the path gets one slash: "/" and "DCIM" give
            // "/DCIM", not "//DCIM". Each level of the recursion has its own list, so this one
            // stays intact meanwhile.
            count += bareWalk(camera, context, (folder == "/" ? "" : folder) + "/" + name);
        }
    gp_list_free(list);
    return count;
}

// The manager's walk of its only device until the read stopped; the items.
// The clock starts after the device list was read (a USB scan that the
// bare listing does not make).
int managerWalk(BRImportSourceManagerLinux* m, QString* id, Clock::time_point* start = nullptr) {
    // Returns -1 unless there is exactly one source and it opens. When start is given, the
    // caller's clock is overwritten here, so a time it held before is lost.
    IBRImportSourceManager::SourceList list;
    m->refreshDevices();
    if (start) *start = Clock::now();
    m->deviceSources(&list);
    if (list.size() != 1) return -1;
    *id = list[0]->sourceId;
    // The sources can go once the id is copied, since the calls below name the source by id.
    for (BRImportSource* s : list)
        s->Release();
    if (m->openSource(*id)) return -1;
    VXResult r = kVXNoErr;
    // Polling every 200 microseconds can add about that much to the measured walk.
    while (!m->readStopped(*id, &r))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    QStringList keys;
    m->takeFoundItems(*id, &keys, false);
    return keys.size();
}

// Any event ends the wait, whatever its kind. The result is stored before the atomic flag, so a
// thread that sees done set also sees the result.
class Waiter : public IBRImporterListener {
public:
    void notify(const BRImporterEvent& e) override {
        result = e.result;
        done = true;
    }
    std::atomic<bool> done{false};
    VXResult result = kVXNoErr;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and so becomes the minimum, 10 files or 1 megabyte.
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;
    const long long mb = argc > 2 ? std::max(1, atoi(argv[2])) : 2048;
    // The folder is made in the current directory, so the run measures the disk the program is
    // started from.
    QTemporaryDir tmp(QDir::currentPath() + "/importdevicebench-XXXXXX");
    const QString cam = tmp.path() + "/cam";
    for (int i = 0; i < files; ++i) {
        // Each folder takes 500 files: file 1234 becomes 102TEST/IMG_01234.JPG. The folder is
        // created when its first file comes up, at 0, 500, 1000 and so on.
        const QString folder = QStringLiteral("%1/DCIM/%2TEST").arg(cam).arg(100 + i / 500);
        if (i % 500 == 0) QDir().mkpath(folder);
        const QString name = QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 5, 10, QChar('0'));
        if (i == 0) {
            // The first a real photo, for the first thumbnail.
            QImage photo(3000, 2000, QImage::Format_RGB32);
            photo.fill(QColor(40, 120, 200));
            photo.save(name, "JPG", 90);
            continue;
        }
        // Four bytes are enough for the other files, as the walk is about listing them and not
        // about their contents.
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write("\xff\xd8\xff\xd9", 4);
    }
    const std::string port = ("disk:" + cam).toStdString();

    // Walk: bare libgphoto2, then the manager, alternating, three runs each.
    std::vector<double> bare, ours, sim;
    for (int run = 0; run < 3; ++run) {
        GPContext* context = gp_context_new();
        Camera* camera = nullptr;
        auto t = Clock::now();
        // The clock is already running, so opening the camera counts for the bare client, as
        // openSource counts for the manager.
        if (VXGPhotoOpen(context, "Directory Browse", port, &camera) < GP_OK) return 1;
        const int n = bareWalk(camera, context, "/");
        bare.push_back(ms(t));
        gp_camera_exit(camera, context);
        gp_camera_unref(camera);
        gp_context_unref(context);
        auto* m = new BRImportSourceManagerLinux(VXImportDevices::createGPhoto({port}));
        QString id;
        // The clock is passed in to be set again after the device scan. Without that, the
        // manager's time would include the bare walk before it.
        const int found = managerWalk(m, &id, &t);
        ours.push_back(ms(t));
        m->Release();
        // A different count is reported but the timing is kept. A found value of -1 means that
        // managerWalk gave up.
        if (found != n) std::printf("walk found %d of %d\n", found, n);
    }
    // The script has one line for the camera and one per file, split 500 to a folder like the
    // files on disk: file 1234 is IMG_1234.JPG in /DCIM/102SIM.
    std::string script = "camera s1 0 Simulated\n";
    for (int i = 0; i < files; ++i)
        script += "file /DCIM/" + std::to_string(100 + i / 500) + "SIM IMG_" + std::to_string(i) +
                  ".JPG 4000000 2026-07-14T22:10:00 image/jpeg none\n";
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<VXImportDevices> d;
        VXImportDevices::createSimulated(script, "", &d);
        auto* m = new BRImportSourceManagerLinux(std::move(d));
        QString id;
        Clock::time_point t;
        managerWalk(m, &id, &t);
        sim.push_back(ms(t));
        m->Release();
    }
    std::printf("walk of %d files: bare libgphoto2 %.1f ms, manager (disk: port) %.1f ms = %.2fx, "
                "simulated %.1f ms\n",
                files, median(bare), median(ours), median(ours) / median(bare), median(sim));

    // The first thumbnail: the directory driver has no previews, so the
    // photo itself is fetched and decoded.
    {
        // A new manager, so that nothing read in the walks above shortens the time to the
        // thumbnail.
        auto* m = new BRImportSourceManagerLinux(VXImportDevices::createGPhoto({port}));
        std::atomic<bool> got{false};
        // The callback refers to the local flag, so the manager is released before this block
        // ends.
        m->setItemDataCallback([&](const QString&, BRImportItem*) { got = true; });
        QString id;
        Clock::time_point t;
        managerWalk(m, &id, &t);
        std::vector<BRImportItem*> items;
        m->listItems(id, &items, false);
        m->requestThumbnail(items.front());
        // The limit of 10 seconds runs from the start of the walk, not from the request.
        while (!got && ms(t) < 10000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::printf("time to the first thumbnail (walk of all %d files included; a 6-megapixel JPEG without "
                    "a stored preview): %.1f ms%s\n",
                    files, ms(t), got ? "" : " (none arrived)");
        // The listed items are held by this code and are released one by one, before the manager.
        for (BRImportItem* i : items)
            i->Release();
        m->Release();
    }

    // Streaming: one file of `mb` megabytes (sparse: the disk's speed stays
    // out of it), bare gp_camera_file_get into a descriptor against the
    // manager's request into a working folder.
    const QString bigCam = tmp.path() + "/big";
    QDir().mkpath(bigCam + "/DCIM/100BIG");
    {
        QFile big(bigCam + "/DCIM/100BIG/MVI_0001.MP4");
        big.open(QIODevice::WriteOnly);
        // Setting the length writes no data. The shift turns megabytes into bytes, 2048 into
        // 2,147,483,648, which is one more than a 32-bit int can hold, hence the long long.
        big.resize(mb << 20);
    }
    const std::string bigPort = ("disk:" + bigCam).toStdString();
    const QString work = tmp.path() + "/work";
    QDir().mkpath(work);
    std::vector<double> bareCopy, oursCopy;
    long bareGrowth = 0, oursGrowth = 0;
    for (int run = 0; run < 2; ++run) {
        GPContext* context = gp_context_new();
        Camera* camera = nullptr;
        VXGPhotoOpen(context, "Directory Browse", bigPort, &camera);
        const int fd = ::open((work + "/bare.mp4").toUtf8().constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        CameraFile* file = nullptr;
        // The file object takes over the descriptor and closes it when freed, so there is no close
        // here.
        gp_file_new_from_fd(&file, fd);
        // The peak is reset before the starting value is read, so that the growth covers this
        // transfer and not an earlier, higher peak. The larger growth of the two runs is kept.
        resetPeak();
        long before = resettablePeakKiB();
        // Unlike in the walk, the clock starts after the camera is open, so only the transfer is
        // timed.
        auto t = Clock::now();
        gp_camera_file_get(camera, "/DCIM/100BIG", "MVI_0001.MP4", GP_FILE_TYPE_NORMAL, file, context);
        bareCopy.push_back(ms(t));
        bareGrowth = std::max(bareGrowth, resettablePeakKiB() - before);
        gp_file_free(file);
        gp_camera_exit(camera, context);
        gp_camera_unref(camera);
        gp_context_unref(context);
        QFile::remove(work + "/bare.mp4");

        auto* m = new BRImportSourceManagerLinux(VXImportDevices::createGPhoto({bigPort}));
        QString id;
        // No clock is passed: the walk is only needed so that the import queue has something to
        // hold.
        managerWalk(m, &id);
        QStringList keys;
        m->createImportQueue(id);
        m->importQueueCheckedKeys(id, &keys);
        auto* waiter = new Waiter();
        // The listener is added before the request, or a quick transfer could finish unheard and
        // the loop below would never end.
        m->addImportListener(id, waiter);
        resetPeak();
        before = resettablePeakKiB();
        t = Clock::now();
        m->requestFileData(id, keys.value(0), work);
        while (!waiter->done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        oursCopy.push_back(ms(t));
        oursGrowth = std::max(oursGrowth, resettablePeakKiB() - before);
        m->endImport(id);
        // The listener is taken off the manager before its own reference is dropped.
        m->removeImportListener(id);
        waiter->Release();
        m->Release();
        // The working folder is emptied and made again, so that the next run does not find the
        // copied file there.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
    }
    std::printf("streaming %lld MB: bare gp_camera_file_get %.0f ms, manager %.0f ms = %.2fx; "
                "peak memory growth %ld KiB bare, %ld KiB manager\n",
                mb, median(bareCopy), median(oursCopy), median(oursCopy) / median(bareCopy), bareGrowth,
                oursGrowth);
    return 0;
}
