// Export runs through the manager: a foreground run of many photos under
// the modal progress (its title, a cancel that stops at once without
// finishing actions or report), a background job (status, failures kept
// and told, finishing actions even after a cancel), the report's "Show
// Log", ZIP archives that never leave a partial file, the checks that fall
// back to the dialog entry, and the estimates.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QMessageBox>
#include <QJsonDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SXDocMemoryCheck.h"
#include "export_fixture.h"
#include "huge_images.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxexportforegroundthread.h"
#include "sxexportmgr.h"
#include "sxexportresizeparams.h"
#include "sxexportrunner.h"
#include "sxexportsharpeningparams.h"
#include "sxexportwatermarkparams.h"
#include "vx/archive/VXUnzip.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXConfig.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

using namespace export_test;

namespace {

// Shared ground for the tests that run real exports. It answers message boxes without showing
// them: each request is kept in dialogs, so a test can check which boxes came and what they said.
// The answer comes from showLog and answer, which a test sets before the run. A test that expects
// several runs clears dialogs between them, since nothing else here empties the list.
class ExportRun : public ExportFixture {
protected:
    // The base is set up first and taken down last, so the hooks set here live inside its
    // lifetime.
    void SetUp() override {
        ExportFixture::SetUp();
        // A non-zero answer wins over showLog. Otherwise showLog picks custom button 1, which is
        // the report's "Show Log", and the plain case is Ok. Ok is not Yes, so a yes/no question
        // is declined unless a test sets answer. The lambda holds this, so it has to be taken out
        // again before the fixture goes.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            dialogs.push_back(request);
            if (answer) return answer;
            return showLog ? TessolDialogSeam::customButtonAnswer(1) : int(QMessageBox::Ok);
        });
    }
    // The seams are static, so they outlive the test object. One left in place would call into a
    // destroyed fixture or change the next test's result. They go before the base is torn down.
    void TearDown() override {
        // Some tests set a limit of 1 or 4; putting back 0 keeps that from reaching the next test,
        // also when an assertion ended the test early.
        SXExportSetPhotosInFlightLimit(0);
        TessolDialogSeam::setResponder({});
        SXExportMgr::setExportDialog({});
        SXExportMgr::setFreeSpaceProbe({});
        ExportFixture::TearDown();
    }

    // n photos of 32 x 24 pixels.
    Owner<SXExportJobData> job(int n, std::vector<SXExportParams2*> presets) {
        // The owners of the list and of the photos end with this function, so the job and the list
        // must hold references of their own. The preset owners stay with the caller, who can go on
        // reading or changing the presets after the call.
        Owner<SXExportPhotoList> list(new SXExportPhotoList());
        for (int i = 0; i < n; ++i) {
            // The index is padded to three digits, so photo 7 is p007.png. Tests remove or look
            // for files by these names, and the padding makes name order the same as list order.
            const QString path = dir + QStringLiteral("/photos/p%1.png").arg(i, 3, 10, QLatin1Char('0'));
            // A photo already on disk is left alone and a missing one is written. A test that
            // wants a missing source must therefore remove it after calling job(); a later job()
            // call in the same test brings it back.
            if (!QFileInfo::exists(path)) writePhoto(path, 32, 24);
            Owner<SXExportPhoto> photo(photoAt(path));
            list.get()->append(photo.get());
        }
        Owner<SXExportJobData> j(new SXExportJobData());
        j.get()->setPhotoList(list.get());
        j.get()->addPresets(presets);
        return j;
    }

    // The title must match in full, so a box with a longer or differently written title does not
    // count.
    bool sawDialog(const QString& title) const {
        for (const auto& d : dialogs)
            if (d.title == title) return true;
        return false;
    }

    std::vector<TessolDialogRequest> dialogs;
    bool showLog = false;
    // Zero means "not set", so QMessageBox::NoButton, whose value is also 0, cannot be given as an
    // answer this way.
    int answer = 0; // the answer to every box when set
};

TEST(ExportTimes, RemainingAndElapsedTexts) {
    // Starts out invalid. The texts for less than a minute depend on whether this timer already
    // runs, so the calls below have to keep their order.
    QElapsedTimer timer;
    // 90000 ms are 90 seconds, shown as 01:30. At 125 minutes the text still counts plain minutes
    // (125:00), while 10 h 5 min 30 s is shown with hours, so the change of form lies somewhere
    // between the two.
    EXPECT_EQ(SXExportRemainingText(90000, &timer, "x"), "(01:30 remaining)");
    EXPECT_EQ(SXExportRemainingText(125 * 60000, &timer, "x"), "(125:00 remaining)");
    EXPECT_EQ(SXExportRemainingText(10 * 3600000 + 5 * 60000 + 30000, &timer, "x"), "(10:05:30 remaining)");
    // With nothing left to estimate, the text passed in comes back unchanged, so the title keeps
    // what it showed before.
    EXPECT_EQ(SXExportRemainingText(0, &timer, "keep"), "keep");
    // The first estimate under a minute still gives the old text and starts the timer. The same
    // call again finds the timer running and changes to the words.
    EXPECT_EQ(SXExportRemainingText(30000, &timer, "first"), "first");
    EXPECT_TRUE(timer.isValid());
    EXPECT_EQ(SXExportRemainingText(30000, &timer, "first"), "(less than a minute remaining)");
    // The elapsed text changes form too: 61000 ms give 01:01, while 36061000 ms, ten hours more,
    // give 10:01:01.
    EXPECT_EQ(SXExportElapsedText(61000), "01:01");
    EXPECT_EQ(SXExportElapsedText(36000000 + 61000), "10:01:01");
}

TEST_F(ExportRun, HundredPhotosTwoPresetsInTheForeground) {
    Owner<SXExportParams2> jpeg(preset(SXExportMgr::kFileTypeJPEG));
    Owner<SXExportParams2> png(preset(SXExportMgr::kFileTypePNG));
    // One preset of the two makes an archive, so the run has to carry out finishing actions per
    // preset and not once for the job.
    png.get()->setCreateZip(true);
    Owner<SXExportJobData> j = job(100, {jpeg.get(), png.get()});
    // The thread is driven directly, not through startExport, so that its counts, log path and
    // title can still be read when the run is over.
    SXExportForegroundThread thread;
    ASSERT_EQ(thread.runWithProgress(j.get()), kVXNoErr);
    // 100 photos times 2 presets are 200 outputs; the count is of files written, not of photos.
    EXPECT_EQ(thread.mSucceededCount, 200);
    EXPECT_EQ(thread.mFailedCount, 0);
    EXPECT_EQ(QDir(dir + "/out").entryList({"*.jpg"}).size(), 100);
    EXPECT_EQ(QDir(dir + "/out").entryList({"*.png"}).size(), 100);
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/" + SXExportParams2::defaultZipName() + ".zip"));
    EXPECT_TRUE(QFileInfo::exists(thread.mLogPath.toString()));
    QFile log(thread.mLogPath.toString());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Exporting 100 photos with 2 presets"));
    EXPECT_TRUE(text.contains("Ending Export"));
    // The title shows the elapsed time and the estimate of what is left.
    thread.updateTitle(5000);
    // 5000 ms read as 00:05. Just the start of the title is compared, because the estimate behind
    // it depends on how fast the run went.
    EXPECT_TRUE(thread.title().startsWith("Exporting 00:05")) << thread.title().toStdString();
}

// A photo whose decode will not fit, told from its header alone (this one
// has no pixel data at all, so a decode would fail as damaged): on a
// machine with 2 GB available of 16 GB the user is asked first, and No
// skips it in words; with 3 GB in all it is skipped with a warning, no
// question. The other photo is exported either way.
TEST_F(ExportRun, PhotosTooLargeForMemoryAreAskedAboutOrSkippedInWords) {
    const QString huge = dir + "/photos/huge.png";
    {
        // The file object lives in a block of its own, so the bytes are flushed and the file is
        // closed before the export reads the header.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // IHDR of 30000 x 30000 RGB, 8 bits: 2.7 GB decoded.
        const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                        13,   'I',  'H', 'D', 'R',  0,    0,    0x75, 0x30, 0, 0,
                                        0x75, 0x30, 8,   2,   0,    0,    0,    0,    0,    0, 0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The estimate is 12 bytes a pixel: 30000 x 30000 x 12 is 10.8 GB. That is more than the 2 GB
    // available in both rows. It would fit in 16 GB of total memory, so the first row asks; it can
    // never fit in 3 GB, so the second row just warns.
    const struct {
        const char* name;
        uint64_t available, total;
        const char* says;
    } rows[] = {
        {"asked, answered No", 2000000000ull, 16000000000ull, "Export them anyway?"},
        {"beyond the machine", 2000000000ull, 3000000000ull, "cannot be exported"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        dialogs.clear();
        // The output of the row before has to go. A p000.jpg left from it would satisfy the file
        // check below even if this row exported nothing.
        QDir(dir + "/out").removeRecursively();
        QDir().mkpath(dir + "/out");
        // The probe refers to the loop's row, so it is taken out right after the run, before the
        // row changes and before any assertion can leave the test.
        SXDocSetMemoryProbe([&](uint64_t* available, uint64_t* total) {
            *available = r.available;
            *total = r.total;
        });
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
        Owner<SXExportJobData> j = job(1, {p.get()});
        // The large photo comes second, after p000.png. Both rows expect that small photo to be
        // exported although its neighbour is dropped.
        Owner<SXExportPhoto> large(photoAt(huge));
        j.get()->mPhotoList.get()->append(large.get());
        // The run still answers without error, since a photo left out for its size is not a
        // failure of the export. In the first row the box is answered with Ok, and anything the
        // run does not take for a Yes leaves the photo out.
        EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
        SXDocSetMemoryProbe({});
        // Exactly one box: the skipped photo is told here and does not bring up an export report
        // as well.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(dialogs.front().text.contains(r.says)) << dialogs.front().text.toStdString();
        EXPECT_TRUE(dialogs.front().text.contains("\"huge.png\" (30000 x 30000 pixels, about 10.8 GB)"))
            << dialogs.front().text.toStdString();
        EXPECT_EQ(QDir(dir + "/out").entryList({"*.jpg"}), QStringList{"p000.jpg"});
        // The large photo is taken out of the job's own list, which goes from two photos to one. A
        // caller that keeps the job sees the shortened list afterwards.
        EXPECT_EQ(j.get()->mPhotoList.get()->size(), 1);
    }
}

// A TIFF whose whole decode the process cannot afford (asked about, and
// the user says Yes) is decoded at the size the preset exports, strip by
// strip into a downsample: a child whose address space is capped just
// above what the whole decode's estimate needs exports the 12000-pixel
// square TIFF at 1000 pixels while its resident memory grows by less than
// a third of the picture's 432 MB. Before, the picture was decoded whole
// (the 40000-pixel bomb peaked at 4.7 GB after Yes).
TEST_F(ExportRun, APhotoTooLargeForMemoryIsDecodedAtTheExportsSizeAfterYes) {
    const QString huge = dir + "/photos/bomb.tif";
    // The last argument is the sample value the picture is filled with; the check on the exported
    // pixel below looks for the same 90.
    ASSERT_TRUE(scalora_test::writeHugeTiff(huge.toStdString(), 12000, 12000, 3, 8, 0, 90));
    constexpr uint64_t kPicture = 12000ull * 12000ull * 3ull;
    // Empties the stdio buffers before the fork, so that the child does not start with a copy of
    // output still waiting to be written.
    std::fflush(nullptr);
    // The run happens in a child because a cap on the address space cannot simply be undone, and
    // because the peak of memory use is counted per process. The child leaves through _exit in
    // each branch, so it never returns into the test framework or runs the parent's cleanup. It
    // reports by exit code alone.
    const pid_t child = ::fork();
    if (child == 0) {
        // Reads one field of the process status word by word, such as "VmRSS:" with its colon. The
        // kernel gives the number in KiB; the result is in bytes, and 0 when the field is not
        // found.
        const auto statusValue = [](const char* name) {
            std::ifstream status("/proc/self/status");
            std::string key;
            uint64_t kib = 0;
            while (status >> key)
                if (key == name && status >> kib) return kib * 1024;
            return uint64_t(0);
        };
        VXImageFormatImageInfo info;
        if (VXImageFormatGetImageInfo(QFile::encodeName(huge).constData(), &info)) ::_exit(2);
        // The same estimate the export relies on. Taking it from the function and not as a fixed
        // number keeps the cap just above the need when the reckoning changes.
        const uint64_t needed = SXDocEstimateMemory(info).neededBytes;
        // Room for the estimate and a little more: asked, not refused.
        const rlim_t limit = rlim_t(statusValue("VmSize:") + needed + (64ull << 20));
        // Both the soft and the hard limit are set. The cap counts address space, not resident
        // memory, which is why the limit starts from the VmSize already in use.
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(3);
        // Taken just before the export, so what the forked process already holds is not charged to
        // the decode.
        const uint64_t residentBefore = statusValue("VmRSS:");
        // Changes the child's copy alone; the parent's responder is not affected.
        answer = QMessageBox::Yes;
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
        SXExportResizeParams* resize = p.get()->resizeParams();
        resize->mEnabled = true;
        resize->mType = SXExportResizeParams::kRuleLongEdge;
        // The picture is square, so a long edge of 1000 pixels gives 1000 x 1000, a twelfth of
        // each side. That leaves a large gap between decoding at the export's size and decoding
        // whole.
        resize->mLongEdge = 1000;
        resize->mLongEdgeUnits = SXExportMgr::kUnitPixels;
        Owner<SXExportJobData> j(new SXExportJobData());
        Owner<SXExportPhotoList> list(new SXExportPhotoList());
        Owner<SXExportPhoto> photo(photoAt(huge));
        list.get()->append(photo.get());
        j.get()->setPhotoList(list.get());
        j.get()->addPresets({p.get()});
        if (SXExportMgr::instance()->startExport(j.get()) != kVXNoErr) ::_exit(4);
        // The question must have come first. Without it the cap was not tight enough, and the low
        // peak would prove nothing about the road taken after Yes.
        if (dialogs.empty() || !dialogs.front().text.contains("Export them anyway?")) ::_exit(5);
        // Any further box would be a warning or a report of trouble. Its text is printed here
        // because the parent can see nothing but the exit code.
        if (dialogs.size() != 1) {
            for (const TessolDialogRequest& d : dialogs)
                std::fprintf(stderr, "%s\n", qPrintable(d.text));
            ::_exit(9);
        }
        QImage out(dir + "/out/bomb.jpg");
        if (out.width() != 1000 || out.height() != 1000) ::_exit(6);
        // The middle of the picture is compared with a margin of 3, since JPEG does not keep
        // sample values exactly.
        if (qAbs(qRed(out.pixel(500, 500)) - 90) > 3) ::_exit(7);
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        // The peak is a high-water mark, given in KiB on Linux, so a whole decode shows even when
        // its memory was freed before the end. The allowance is a third of 432 MB, which is 144 MB
        // above the starting point.
        const uint64_t peak = uint64_t(use.ru_maxrss) * 1024;
        ::_exit(peak > residentBefore + kPicture / 3 ? 8 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so that case is told apart first, with the
    // signal's number.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    // Two codes are not in the message: 2 means the TIFF's header could not be read, and 3 that
    // the cap could not be set.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: the export failed; 5: no question; 6, 7: not the photo at 1000 "
                                         "pixels; 8: decoded whole; 9: another box";
}

TEST_F(ExportRun, CancelInTheSecondStepStopsAtOnceWithoutFinishing) {
    // One photo at a time: the second step is the second photo's.
    SXExportSetPhotosInFlightLimit(1);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->setCreateZip(true);
    p.get()->setRevealInFileBrowser(true);
    Owner<SXExportJobData> j = job(5, {p.get()});
    // Atomic because the writer below can be called from the export's own threads while the test
    // thread reads the count.
    std::atomic<int> writes{0};
    // Stands in for the real writer: it counts the calls, triggers the cancel at a known point,
    // and otherwise passes everything on, so the files are real. It refers to the test's locals
    // and must not be called after the test has ended.
    SXExportRunner::setDocWriter(
        [&](const QString& path, int32_t type, VXImageFormatOptionsRef o, VXDocRef d, VXProgress* pr) {
            if (++writes == 2) {
                // The user presses Cancel while the second photo is written.
                QMetaObject::invokeMethod(qApp, [] {
                    // Runs in the application's thread, where widgets may be touched. It signals
                    // each open progress dialog as its Cancel button would, so the cancel takes
                    // the same path as a user's.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* dlg = qobject_cast<QProgressDialog*>(w)) emit dlg->canceled();
                });
                // The cancel arrives through the event loop, so the writer waits until the
                // progress manager has seen it. Going on at once could write the second file
                // before the cancel counted. After ten seconds it stops waiting, so a lost cancel
                // fails the test and does not hang it.
                QElapsedTimer t;
                t.start();
                while (!TessolProgressMgr::sharedInstance()->cancelled() && t.elapsed() < 10000)
                    QThread::msleep(5);
            }
            // Gives the cancel back as an error before the real writer is called. That is why one
            // JPEG is expected below although two writes were started.
            if (VXResult err = VXProgressCheck(pr)) return err;
            return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, o, d, pr);
        });
    SXExportForegroundThread thread;
    EXPECT_EQ(thread.runWithProgress(j.get()), kVXErrCancelled);
    EXPECT_EQ(writes.load(), 2) << "no step after the cancel";
    // Finishing actions were never reached: the preset asked for an archive and for a reveal, and
    // neither may have happened.
    EXPECT_FALSE(thread.mFinished);
    EXPECT_EQ(QDir(dir + "/out").entryList({"*.jpg"}).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/out/" + SXExportParams2::defaultZipName() + ".zip"));
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(ExportRun, ForegroundFailuresShowTheReportWhichOpensTheLog) {
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    Owner<SXExportJobData> j = job(3, {p.get()});
    // Removed after job() has made the list, so the run still holds the photo and meets the
    // missing file when its turn comes.
    QFile::remove(dir + "/photos/p001.png");
    showLog = true;
    scalora_test::LogCapture log;
    // One failed photo does not fail the run; the result stays kVXNoErr, and the failure is told
    // in the report and the log.
    EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
    ASSERT_TRUE(sawDialog("Export Report"));
    for (const auto& d : dialogs)
        if (d.title == "Export Report") {
            EXPECT_TRUE(d.text.startsWith("2 Photos Exported.")) << d.text.toStdString();
        }
    // The answer for "Show Log" makes the report hand the log's path to the viewer hook, which
    // keeps it in opened. Reading that file proves that it still exists when the report has
    // closed.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith("ExportLog.txt"));
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Source file p001.png is missing."));
}

// Replace never takes a photo of its own run, however its path is written
// (the photo itself, "./", a link), nor a file an earlier photo of the run
// wrote under the same name: those go out under a free name, told in the
// report and the log. A file that is no photo of the run is replaced.
TEST_F(ExportRun, ReplaceNeverWritesOverAPhotoOfItsOwnRun) {
    QDir().mkpath(dir + "/photos/x");
    QDir().mkpath(dir + "/photos/y");
    // The sources are 40 pixels wide and the outputs 10, so the width alone tells later whether a
    // file is an exported one or an untouched source.
    writePhoto(dir + "/photos/orig.jpg", 40, 20, kVXImageFormatJPEG);
    writePhoto(dir + "/photos/x/twin.png", 40, 20);
    writePhoto(dir + "/photos/y/twin.png", 40, 20);
    writePhoto(dir + "/photos/other.png", 40, 20);
    ASSERT_TRUE(QFile::link(dir + "/photos/orig.jpg", dir + "/photos/link.jpg"));
    QFile stranger(dir + "/photos/other.jpg"); // no photo of the run: Replace takes it
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.write("old");
    stranger.close();
    // Gives empty bytes for a file that cannot be opened. Comparing a vanished original with its
    // earlier bytes therefore fails, as it should.
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = bytes(dir + "/photos/orig.jpg");

    Owner<SXExportParams2> p(new SXExportParams2());
    // A preset read from JSON takes the missing-key values for all that is not named, so the
    // collision rule and the destination are the ones given here. With "dest" 0 the outputs land
    // beside their originals, which is what brings them into conflict with the photos of the run.
    ASSERT_EQ(
        p.get()->fromJson(QJsonDocument::fromJson(R"({"fileType":2,"dest":0,"collisionAction":2})").object()),
        kVXNoErr);
    p.get()->resizeParams()->mEnabled = true;
    p.get()->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
    p.get()->resizeParams()->mLongEdge = 10;
    p.get()->resizeParams()->mResolution = 72;
    p.get()->mName = QStringLiteral("Replace");
    Owner<SXExportPhotoList> list(new SXExportPhotoList());
    // The first three paths lead to one file under two names. They come out as "orig 1.jpg", "orig
    // 2.jpg" and "link 1.jpg", the three renamed photos the report counts. The twin meets no file
    // at all, and other.png replaces the stranger, so neither adds to the count.
    for (const QString& path :
         {dir + "/photos/orig.jpg", dir + "/photos/./orig.jpg", dir + "/photos/link.jpg",
          dir + "/photos/x/twin.png", dir + "/photos/other.png"}) {
        Owner<SXExportPhoto> photo(photoAt(path));
        list.get()->append(photo.get());
    }
    // The twin of the other folder comes out in the first twin's folder.
    Owner<SXExportParams2> twins(new SXExportParams2());
    // A copy made through the stored form, so it has the same resize and collision rule; just the
    // destination differs.
    ASSERT_EQ(twins.get()->fromJson(p.get()->toJson()), kVXNoErr);
    twins.get()->mDest = SXExportParams2::kDestOtherFolder;
    twins.get()->mDestFolder = VXQtPath(dir + "/photos/x", true);
    Owner<SXExportPhotoList> second(new SXExportPhotoList());
    // Both files are called twin.png and go to one folder, so their outputs want one name although
    // the originals never conflict.
    for (const QString& path : {dir + "/photos/x/twin.png", dir + "/photos/y/twin.png"}) {
        Owner<SXExportPhoto> photo(photoAt(path));
        second.get()->append(photo.get());
    }

    Owner<SXExportJobData> j(new SXExportJobData());
    j.get()->setPhotoList(list.get());
    j.get()->addPresets({p.get()});
    showLog = true;
    EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
    EXPECT_EQ(bytes(dir + "/photos/orig.jpg"), original);
    // A replaced link would have become a plain file, even if the original it points to were still
    // intact. The two checks cover different ways to lose the photo.
    EXPECT_TRUE(QFileInfo(dir + "/photos/link.jpg").isSymLink());
    for (const char* name : {"orig 1.jpg", "orig 2.jpg", "link 1.jpg", "twin.jpg", "other.jpg"}) {
        VXDocOwner doc(readBack(dir + "/photos/" + (QString(name) == "twin.jpg" ? "x/" : "") + name));
        ASSERT_TRUE(doc) << name;
        EXPECT_EQ(VXDocGetBounds(doc.get()).width, 10) << name;
    }
    EXPECT_NE(bytes(dir + "/photos/other.jpg"), "old");
    ASSERT_TRUE(sawDialog("Export Report"));
    for (const auto& d : dialogs)
        if (d.title == "Export Report") {
            EXPECT_TRUE(d.text.contains("3 photos were written under a new name")) << d.text.toStdString();
        }
    ASSERT_EQ(opened.size(), 1);
    const QByteArray log = bytes(opened.first());
    // The log names the photo that was kept and the name used in its place, so a user can find the
    // output.
    EXPECT_TRUE(log.contains(QFile::encodeName("Kept " + dir + "/photos/orig.jpg"))) << log.toStdString();
    EXPECT_TRUE(log.contains("orig 2.jpg written instead"));

    // Two photos of one run that come to one name: the second is kept apart.
    dialogs.clear();
    // Both records are emptied, or the report of the first run would satisfy the check for the
    // second.
    opened.clear();
    Owner<SXExportJobData> j2(new SXExportJobData());
    j2.get()->setPhotoList(second.get());
    j2.get()->addPresets({twins.get()});
    EXPECT_EQ(SXExportMgr::instance()->startExport(j2.get()), kVXNoErr);
    // The twin.jpg left by the first run is no photo of this one, so the first twin replaces it.
    // The second twin finds a file this run has just written and goes to "twin 1.jpg".
    EXPECT_EQ(QDir(dir + "/photos/x").entryList({"twin*"}),
              QStringList({"twin 1.jpg", "twin.jpg", "twin.png"}));
    EXPECT_TRUE(sawDialog("Export Report"));
}

TEST_F(ExportRun, BackgroundJobKeepsFailuresAndFinishesAfterACancel) {
    // The test brings up its own task manager and hands it to the export manager. It is shut down
    // and released at the end, once the job has reported that it is done.
    auto* tasks = new VXBackgroundTaskMgr();
    ASSERT_EQ(tasks->initialize(), kVXNoErr);
    ASSERT_EQ(SXExportMgr::instance()->initialize(tasks), kVXNoErr);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->mAsync = true;
    p.get()->setCreateZip(true);
    Owner<SXExportJobData> j = job(4, {p.get()});
    // The first photo fails before it reaches the writer, so the two writes counted below belong
    // to the photos after it. That gives one real failure ahead of the cancel.
    QFile::remove(dir + "/photos/p000.png");
    std::atomic<int> writes{0};
    // The task is built by hand and not through startExport, so the test can cancel it and read
    // its result, counts and log path after it has ended.
    Owner<SXTaskMgrExportJob> task(new SXTaskMgrExportJob(j.get()));
    // Prepared before it is handed to the task manager. After this the steps are known: 4 photos
    // times 1 preset.
    ASSERT_EQ(task.get()->prepare(), kVXNoErr);
    EXPECT_EQ(task.get()->stepCount(), 4);
    bool done = false;
    task.get()->onDone = [&](SXTaskMgrExportJob*) { done = true; };
    SXExportRunner::setDocWriter(
        [&](const QString& path, int32_t type, VXImageFormatOptionsRef o, VXDocRef d, VXProgress* pr) {
            // Cancels from inside the second write; the check on the next line then sees it. The
            // first write has already finished, so there is one whole file for the archive.
            if (++writes == 2) task.get()->cancel();
            if (VXResult err = VXProgressCheck(pr)) return err;
            return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, o, d, pr);
        });
    scalora_test::LogCapture log;
    ASSERT_EQ(tasks->addTask(tasks->makeClientID(), task.get()), kVXNoErr);
    // The job runs in the background and its end is told through the event loop, so events have to
    // be pumped here; a plain wait would never see done set.
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return done; }));
    // The job ends as cancelled and still keeps what it had found out: the failure, the log and a
    // status text.
    EXPECT_EQ(task.get()->jobResult(), kVXErrCancelled);
    EXPECT_GE(task.get()->failedCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(task.get()->logPath().toString()));
    EXPECT_FALSE(task.get()->statusText().isEmpty());
    // The file written before the cancel still went into the archive.
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/" + SXExportParams2::defaultZipName() + ".zip"));
    // Shut down before the reference is dropped, so no task is running when the manager goes.
    tasks->shutdown();
    tasks->Release();
}

TEST_F(ExportRun, BackgroundFailuresAreToldToTheUser) {
    auto* tasks = new VXBackgroundTaskMgr();
    ASSERT_EQ(tasks->initialize(), kVXNoErr);
    // The window's progress area names the job.
    struct Titles : IVXBackgroundTaskProgress {
        // Records the title of each task that starts. The other two calls are part of the
        // interface and are not needed here.
        void taskStarted(int64_t, const QString& title) override { seen << title; }
        void taskProgress(int64_t, double) override {}
        void taskFinished(int64_t, VXResult) override {}
        QStringList seen;
    };
    // The test keeps its own reference to read the titles after the job, and gives it up last,
    // once the task manager that reports to it is gone.
    auto* titles = new Titles();
    tasks->setProggressWidget(titles);
    ASSERT_EQ(SXExportMgr::instance()->initialize(tasks), kVXNoErr);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->mAsync = true;
    Owner<SXExportJobData> j = job(2, {p.get()});
    QFile::remove(dir + "/photos/p000.png");
    scalora_test::LogCapture log;
    // Returns once the job is under way. Its outcome cannot be read from this result, so the test
    // waits for the count of active jobs to fall to zero.
    ASSERT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return SXExportMgr::instance()->activeJobCount() == 0; }));
    EXPECT_TRUE(sawDialog("Export Report"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/p001.jpg"));
    // One job starts one task, whatever the number of photos in it.
    ASSERT_EQ(titles->seen.size(), 1);
    // The job's number is not fixed, since it need not be the first in this process. It has to be
    // a positive number without leading zeros.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Export Job [1-9][0-9]*$")).match(titles->seen.first()).hasMatch())
        << titles->seen.first().toStdString();
    tasks->shutdown();
    tasks->Release();
    titles->Release();
}

TEST_F(ExportRun, ZipWithReplaceKeepsTheOldArchiveWhenAnEntryFails) {
    writePhoto(dir + "/out/a.png", 8, 8);
    Owner<SXExportParams2> p(preset());
    p.get()->mCollisionAction = SXExportParams2::kReplace;
    p.get()->setCreateZip(true);
    // The action is handed out with a reference of its own, which the owner gives back. It is
    // still the preset's action, so the name set below also holds when the preset is asked.
    Owner<SXExportAction> zip(p.get()->findAction(SXExportAction::kZip));
    ASSERT_TRUE(zip);
    zip.get()->mData1 = QStringLiteral("Holiday");
    QFile old(dir + "/out/Holiday.zip");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old archive");
    old.close();
    // The results are made by hand: the first names a file that exists, the second one that does
    // not. The archive therefore fails after one entry could already have been added.
    std::vector<SXExportResult> results(2);
    results[0].mOutputPath = VXQtPath(dir + "/out/a.png");
    results[1].mOutputPath = VXQtPath(dir + "/out/vanished.png");
    {
        scalora_test::LogCapture log;
        // The archive is made directly and not through a run, so the error comes back to the test
        // and is not just reported.
        EXPECT_NE(SXExportMgr::zipResults(p.get(), zip.get(), results, nullptr), kVXNoErr);
    }
    QFile check(dir + "/out/Holiday.zip");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old archive");
    // The two files are a.png and the old archive. Hidden files are listed too, so a temporary
    // archive with a dot name would be found.
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden).size(), 2) << "no partial archive";
    // Without the missing entry the same call succeeds, which shows that the entry alone was the
    // reason for the failure.
    results.pop_back();
    ASSERT_EQ(SXExportMgr::zipResults(p.get(), zip.get(), results, nullptr), kVXNoErr);
    // "old archive" is 11 bytes long, so any other size means the file was really replaced.
    EXPECT_NE(QFileInfo(dir + "/out/Holiday.zip").size(), qint64(11));
    EXPECT_EQ(revealed.last(), dir + "/out/Holiday.zip");
    // Keep Both: the next free name.
    p.get()->mCollisionAction = SXExportParams2::kKeepBoth;
    ASSERT_EQ(SXExportMgr::zipResults(p.get(), zip.get(), results, nullptr), kVXNoErr);
    EXPECT_TRUE(QFileInfo::exists(dir + "/out/Holiday 1.zip"));
}

TEST_F(ExportRun, MissingDestinationWarnsAndFallsBackToTheDialogEntry) {
    writePhoto(dir + "/photos/one.png", 8, 8);
    Owner<SXExportParams2> p(preset());
    // The folder does not exist, which makes the check of the destination fail before anything is
    // exported.
    p.get()->mDestFolder = VXQtPath(dir + "/gone", true);
    std::string id;
    // Presets are looked up by id when exporting, so this one has to be stored first; the call
    // fills in the id.
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(p.get(), &id), kVXNoErr);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/one.png"));
    {
        // Without the dialog the entry answers that it is not there.
        scalora_test::LogCapture log;
        EXPECT_EQ(SXExportMgr::instance()->exportWithPresets({photo.get()}, {QString::fromStdString(id)},
                                                             false, nullptr),
                  kVXErrNotSupported);
    }
    EXPECT_TRUE(sawDialog("Export Warning"));
    QStringList enabled;
    // The dialog is given the ids that were asked for, so the user finds the preset already
    // chosen. The list is emptied and no error is returned, which stands for a dialog closed
    // without a choice; the caller then gets kVXErrCancelled.
    SXExportMgr::setExportDialog([&](SXExportContext& context, QWidget*, QStringList* chosen) {
        enabled = context.enabledPresetIds;
        EXPECT_EQ(context.photoCount, 1);
        chosen->clear();
        return kVXNoErr;
    });
    scalora_test::LogCapture log;
    EXPECT_EQ(SXExportMgr::instance()->exportWithPresets({photo.get()}, {QString::fromStdString(id)}, false,
                                                         nullptr),
              kVXErrCancelled);
    EXPECT_EQ(enabled, QStringList{QString::fromStdString(id)});
}

// The entries a module exports its rendered photos through hand the dialog
// the volume the originals lie on, as the browser's entry does: without it
// the dialog cannot tell the free space beside the originals nor warn that
// it falls short.
TEST_F(ExportRun, AModulesPhotosTellTheDialogTheVolumeOfTheirOriginals) {
    writePhoto(dir + "/photos/one.png", 8, 8);
    writePhoto(dir + "/photos/two.png", 8, 8);
    Owner<SXExportParams2> p(preset());
    // The missing folder sends the row that exports with presets to the dialog. With a good
    // destination it would export at once and no context would be seen.
    p.get()->mDestFolder = VXQtPath(dir + "/gone", true);
    std::string id;
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(p.get(), &id), kVXNoErr);
    Owner<SXExportPhoto> one(photoAt(dir + "/photos/one.png"));
    Owner<SXExportPhoto> two(photoAt(dir + "/photos/two.png"));
    // A photo without a path has no original on disk, so it has no volume to count.
    Owner<SXExportPhoto> unsaved(new SXExportPhoto());
    // Two photos in one folder count as one volume, so the number is of different volumes and not
    // of photos.
    const struct {
        const char* entry;
        std::vector<SXExportPhoto*> photos;
        int32_t volumes;
        std::function<VXResult(const std::vector<SXExportPhoto*>&)> run;
    } rows[] = {
        {"dialog",
         {one.get(), two.get()},
         1,
         [](const std::vector<SXExportPhoto*>& photos) {
             return SXExportMgr::instance()->exportPhotosWithDialog(photos, nullptr);
         }},
        {"presets falling back to the dialog",
         {one.get()},
         1,
         [&](const std::vector<SXExportPhoto*>& photos) {
             return SXExportMgr::instance()->exportWithPresets(photos, {QString::fromStdString(id)}, false,
                                                               nullptr);
         }},
        {"dialog, a photo without a file",
         {unsaved.get()},
         0,
         [](const std::vector<SXExportPhoto*>& photos) {
             return SXExportMgr::instance()->exportPhotosWithDialog(photos, nullptr);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // No real count is negative, so a -1 left at the end shows that the dialog was never
        // called.
        int32_t volumes = -1;
        SXExportMgr::setExportDialog([&](SXExportContext& context, QWidget*, QStringList* chosen) {
            volumes = context.volumeCount;
            chosen->clear();
            return kVXNoErr;
        });
        scalora_test::LogCapture log;
        // The result is ignored on purpose: the dialog chooses nothing, and what matters is the
        // context it was given.
        row.run(row.photos);
        EXPECT_EQ(volumes, row.volumes);
    }
}

TEST_F(ExportRun, SpaceShortfallBlocksWithItsMessage) {
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    p.get()->mCompressionType = 0;
    p.get()->resizeParams()->mEnabled = true;
    p.get()->resizeParams()->mType = SXExportResizeParams::kRuleDimensions;
    // The size is reckoned from the output, not from the 32 x 24 source: 5000 x 5000 pixels with
    // three 8-bit channels are 75 MB uncompressed. A single photo is already more than the 50 MB
    // the probe below reports, and there are two.
    p.get()->resizeParams()->mWidth = 5000;
    p.get()->resizeParams()->mHeight = 5000;
    p.get()->resizeParams()->mCrop = 1;
    Owner<SXExportJobData> j = job(2, {p.get()});
    // The probe answers in bytes and for whatever path it is asked, so the result does not depend
    // on the disk the test runs on.
    SXExportMgr::setFreeSpaceProbe([](const QString&) { return int64_t(50) * 1000000; });
    scalora_test::LogCapture log;
    // Just the check is run, without an export. The failure has a code of its own, so callers can
    // tell a refused job from an error while exporting.
    EXPECT_EQ(SXExportMgr::instance()->checkJob(j.get()), kSXExportErrCheckFailed);
    ASSERT_TRUE(sawDialog("Not Enough Space!"));
    for (const auto& d : dialogs)
        if (d.title == "Not Enough Space!") {
            EXPECT_TRUE(d.text.contains("does not have enough space")) << d.text.toStdString();
        }
}

TEST_F(ExportRun, EstimatesClampQualityAndFollowTheFormat) {
    writePhoto(dir + "/photos/e.png", 1000, 1000);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/e.png"));
    // Set by hand because the estimate is asked directly, without a run that would have filled it
    // in.
    photo.get()->mCroppedSize = VXRect{0, 0, 1000, 1000};
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    p.get()->mCompressionType = 0;
    p.get()->mPreserveTransparency = false;
    p.get()->mSaveTo16Bit = false;
    // 1000 x 1000 pixels x 3 channels x 1 byte are 3,000,000 bytes, so the estimate is in millions
    // of bytes. Transparency and 16 bits are switched off above; either would raise the number.
    EXPECT_EQ(SXExportMgr::estimateFileSize(p.get(), photo.get()), 3);
    p.get()->mFileType = SXExportMgr::kFileTypeJPEG;
    p.get()->mQuality = 100;
    const double best = SXExportMgr::estimateFileSize(p.get(), photo.get());
    p.get()->mQuality = 250;
    // A quality of 250 is held at 100, so both estimates are equal to the last digit.
    EXPECT_EQ(SXExportMgr::estimateFileSize(p.get(), photo.get()), best);
    p.get()->mQuality = -40;
    // A negative quality has no exact value to compare with. What is asked for is that the
    // estimate never falls below zero, as it would then lower a job's total.
    EXPECT_GE(SXExportMgr::estimateFileSize(p.get(), photo.get()), 0);
}

TEST_F(ExportRun, LogLevelComesFromTheDiagnosticsConfiguration) {
    Owner<VXConfig> config(new VXConfig());
    // The callback must be in place before the values are set, since it is the change that carries
    // the level over to the export manager.
    config.get()->registerCallback("export_mgr", &SXExportMgr::onLogConfigChanged);
    config.get()->setValueInt("export_mgr", "log_level", 2);
    EXPECT_EQ(SXExportMgr::exportLogLevel(), 2);
    // Shows that the level can go down as well as up, and leaves logging at 0 for the tests that
    // follow.
    config.get()->setValueInt("export_mgr", "log_level", 0);
    EXPECT_EQ(SXExportMgr::exportLogLevel(), 0);
}

TEST_F(ExportRun, PreflightCountsFolderPhotosAndFailuresInsideDoNotFailIt) {
    QDir().mkpath(dir + "/photos/sub");
    writePhoto(dir + "/photos/a.png", 8, 8);
    writePhoto(dir + "/photos/b.png", 8, 8);
    writePhoto(dir + "/photos/sub/c.png", 8, 8);
    VXPhotoLocation* folder = VXPhotoLocation::createWithPath(VXQtPath(dir + "/photos", true));
    SXExportContext context;
    // Starts below any real count, so the last check shows that the call has filled it in.
    int32_t failures = -1;
    scalora_test::LogCapture log;
    // The search goes into subfolders: c.png makes the third photo. The folder given counts as
    // well, so photos and photos/sub are two.
    EXPECT_EQ(SXExportMgr::instance()->discoverPhotos({folder}, nullptr, &context, &failures), kVXNoErr);
    folder->Release();
    EXPECT_EQ(context.photoCount, 3);
    EXPECT_EQ(context.folderCount, 2);
    EXPECT_GE(failures, 0);
}

TEST_F(ExportRun, BadRequestsAnswerTheirCodes) {
    writePhoto(dir + "/photos/one.png", 8, 8);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/one.png"));
    SXExportMgr* mgr = SXExportMgr::instance();
    scalora_test::LogCapture log;
    // Empty lists are refused before any preset is looked up, so "x" does not have to exist. A
    // list with an unknown id gets as far as the lookup and answers kVXErrNotFound.
    EXPECT_EQ(mgr->exportWithPresets({}, {"x"}, false, nullptr), kVXErrBadArgument);
    EXPECT_EQ(mgr->exportWithPresets({photo.get()}, {}, false, nullptr), kVXErrBadArgument);
    EXPECT_EQ(mgr->exportWithPresets({photo.get()}, {"no-such-preset"}, false, nullptr), kVXErrNotFound);
    EXPECT_EQ(mgr->exportPhotosWithPresets({}, {"x"}, false, nullptr), kVXErrBadArgument);
    EXPECT_EQ(mgr->exportPhotosWithDialog({}, nullptr), kVXErrBadArgument);
    Owner<SXExportJobData> empty(new SXExportJobData());
    // A job without a photo list and no job at all have different codes: the first is an
    // incomplete object, the second a bad argument.
    EXPECT_EQ(mgr->startExport(empty.get()), kVXErrNullObject);
    EXPECT_EQ(mgr->startExport(nullptr), kVXErrBadArgument);
}

// The log folders in the temporary folder whose log names this test's
// photos (other test programs may be exporting at the same time).
QStringList logFoldersOf(const QString& dir) {
    QStringList out;
    for (const QFileInfo& info :
         QDir(QDir::tempPath()).entryInfoList({"scalora-export-log-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile log(info.filePath() + "/ExportLog.txt");
        // The log names its photos with their paths, and the test's folder is part of them.
        // Folders whose log cannot be read, or that belong to another run, are left out.
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(QFile::encodeName(dir)))
            out << info.filePath();
    }
    return out;
}

TEST_F(ExportRun, TheUserLogGoesWhenTheReportClosesUnlessAViewerHasIt) {
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    {
        // No report: nothing to read the log, it goes at once.
        Owner<SXExportJobData> j = job(2, {p.get()});
        // Two good photos and no failure, so there is no report that could still need the log.
        EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
        EXPECT_FALSE(sawDialog("Export Report"));
        EXPECT_EQ(logFoldersOf(dir), QStringList());
    }
    {
        // The report closed with "Close".
        Owner<SXExportJobData> j = job(3, {p.get()});
        // The failure is needed to get a report at all.
        QFile::remove(dir + "/photos/p001.png");
        scalora_test::LogCapture log;
        EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
        EXPECT_TRUE(sawDialog("Export Report"));
        // The log was not opened, so the closed report was its last reader and the folder must be
        // gone.
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(logFoldersOf(dir), QStringList());
    }
    {
        // "Show Log": the viewer reads it later; the next start removes it.
        dialogs.clear();
        showLog = true;
        // Writes p001.png again, because the block before removed it; the next line takes it away
        // once more.
        Owner<SXExportJobData> j = job(3, {p.get()});
        QFile::remove(dir + "/photos/p001.png");
        scalora_test::LogCapture log;
        EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(opened.first()));
        const QStringList left = logFoldersOf(dir);
        ASSERT_EQ(left.size(), 1);
        // The folder was left for the viewer on purpose, so the test clears it away itself.
        QDir(left.first()).removeRecursively();
    }
}

TEST_F(ExportRun, UserLogFoldersOfOldRunsArePruned) {
    const QString old = QDir::tempPath() + "/scalora-export-log-oldtest";
    ASSERT_TRUE(QDir().mkpath(old));
    QFile f(old + "/ExportLog.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Set after the log has been created in the folder, because creating a file in it would bring
    // its time back to now. Thirty days is well past the week after which old folders go.
    std::filesystem::last_write_time(QFile::encodeName(old).toStdString(),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(24 * 30));
    // Making the new log is also what clears out the old folders. The caller owns the device that
    // comes back.
    std::unique_ptr<QIODevice> log(SXExportMgr::createUserLog());
    // The device is known by its base type; the cast gives access to the file's name, and with it
    // to the folder.
    auto* file = qobject_cast<QFile*>(log.get());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isOpen());
    EXPECT_TRUE(file->fileName().endsWith("/ExportLog.txt"));
    EXPECT_FALSE(QFileInfo::exists(old)) << "a week-old run's log folder goes";
    EXPECT_TRUE(QFileInfo::exists(file->fileName())) << "this run's stays";
    QDir(QFileInfo(file->fileName()).absolutePath()).removeRecursively();
}

// Photos side by side: a cancel while one photo is written stops what is
// still being made; the files made whole before it are in place and
// counted, nothing half-written or temporary is left, and no finishing
// action runs.
TEST_F(ExportRun, ACancelWithPhotosSideBySideLeavesWholeFilesOnlyAndNoFinishing) {
    // With four photos in work, others may be anywhere between loading and writing when the cancel
    // comes. The exact number of files is then open, so the checks below compare with the run's
    // own count.
    SXExportSetPhotosInFlightLimit(4);
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->setCreateZip(true);
    p.get()->setRevealInFileBrowser(true);
    Owner<SXExportJobData> j = job(8, {p.get()});
    std::atomic<int> writes{0};
    SXExportRunner::setDocWriter(
        [&](const QString& path, int32_t type, VXImageFormatOptionsRef o, VXDocRef d, VXProgress* pr) {
            // The counter is atomic, so exactly one of the writers sees 3, and the cancel is
            // pressed once however many write at the same moment.
            if (++writes == 3) {
                QMetaObject::invokeMethod(qApp, [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* dlg = qobject_cast<QProgressDialog*>(w)) emit dlg->canceled();
                });
                QElapsedTimer t;
                t.start();
                // Holds this writer until the cancel has arrived, while the others go on. Files
                // they complete in that time are whole and have to be counted.
                while (!TessolProgressMgr::sharedInstance()->cancelled() && t.elapsed() < 10000)
                    QThread::msleep(5);
            }
            if (VXResult err = VXProgressCheck(pr)) return err;
            return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, o, d, pr);
        });
    SXExportForegroundThread thread;
    EXPECT_EQ(thread.runWithProgress(j.get()), kVXErrCancelled);
    EXPECT_FALSE(thread.mFinished);
    EXPECT_LT(writes.load(), 8) << "photos after the cancel are not started";
    const QStringList placed = QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed as well, so a temporary file left behind would make the two numbers
    // differ.
    EXPECT_EQ(placed.size(), thread.mSucceededCount) << placed.join(", ").toStdString();
    for (const QString& name : placed)
        EXPECT_TRUE(QRegularExpression("^p00[0-7]\\.jpg$").match(name).hasMatch()) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/out/" + SXExportParams2::defaultZipName() + ".zip"));
    EXPECT_TRUE(revealed.isEmpty());
}

// A run with photos side by side writes what a run of one photo at a time
// writes: the same files under the same names (sequence numbers, Keep Both
// numbering of two photos of one name, Replace that never takes a file of
// the run, Skip), the same pixels, the same records in the same order and
// the same user log.
TEST_F(ExportRun, PhotosSideBySideWriteWhatOneAtATimeWrites) {
    struct Case {
        const char* name;
        int32_t collision;
        bool rename;
    };
    // The first three cases bring all photos to one name and differ in what happens then. In the
    // last one each photo gets a number of its own, which must follow the order of the list and
    // not the order in which photos get done.
    const Case cases[] = {
        {"keep both", SXExportParams2::kKeepBoth, false},
        {"replace", SXExportParams2::kReplace, false},
        {"skip", SXExportParams2::kSkip, false},
        {"numbered", SXExportParams2::kKeepBoth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What is compared between the runs, in a form that holds no folder and no time.
        struct Run {
            QMap<QString, QByteArray> files; // name -> pixels
            QStringList records;
            QString log;
        };
        const auto runWith = [&](int32_t inFlight, const QString& out) {
            SXExportSetPhotosInFlightLimit(inFlight);
            // Each run starts from the same state, an output folder with nothing but the one file
            // written below.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            // Skip and Replace meet a file already there.
            writePhoto(out + "/twin.jpg", 8, 8);
            Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
            p.get()->mDestFolder = VXQtPath(out, true);
            p.get()->mCollisionAction = c.collision;
            if (c.rename) {
                p.get()->renameRules()->mEnabled = true;
                p.get()->renameRules()->mPattern = QStringLiteral("shot_{seq_nnn}");
            } else {
                p.get()->mDestFileName = QStringLiteral("twin"); // every photo comes to one name
            }
            // A second preset into the same folder, with no name of its own set, so the order of
            // the records is tested across presets too.
            Owner<SXExportParams2> second(preset(SXExportMgr::kFileTypePNG));
            second.get()->mDestFolder = VXQtPath(out, true);
            Owner<SXExportJobData> j = job(6, {p.get(), second.get()});
            SXExportResults results;
            SXExportRunHooks hooks;
            // The same number of threads in both runs, so that the photos in flight are the one
            // thing that differs.
            hooks.threads = 2;
            hooks.photosInFlight = inFlight;
            // The log is kept in memory, so it can be compared as text and leaves no folder
            // behind.
            QBuffer log;
            log.open(QIODevice::WriteOnly);
            SXExportRunSteps(j.get(), nullptr, &log, hooks, &results);
            Run r;
            // The pixels (the files' export stamps carry the time).
            for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
                // In this format each pixel takes four bytes, so the rows have no padding and the
                // bytes can be compared as a whole.
                const QImage image = QImage(out + "/" + name).convertToFormat(QImage::Format_RGBA8888);
                r.files[name] =
                    QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
            }
            // The presets are asked in a fixed order and their results taken as stored, so a
            // record in the wrong place shows as a difference.
            for (SXExportParams2* preset : {p.get(), second.get()})
                for (const SXExportResult& result : results[preset])
                    r.records << QFileInfo(result.mOutputPath.toString()).fileName() + ":" +
                                     QString::number(result.mResult) + ":" + QString::number(result.mSkipped);
            // The two runs write to different folders; putting one word for both paths leaves just
            // real differences in the text.
            r.log = QString::fromUtf8(log.data()).replace(out, "OUT");
            return r;
        };
        // One photo at a time is the reference. The names are compared before the pixels, so an
        // extra or a missing file is told as such.
        const Run one = runWith(1, dir + "/one");
        const Run many = runWith(4, dir + "/many");
        EXPECT_EQ(many.files.keys(), one.files.keys());
        for (const QString& name : one.files.keys())
            EXPECT_TRUE(many.files.value(name) == one.files.value(name)) << name.toStdString();
        EXPECT_EQ(many.records, one.records);
        EXPECT_EQ(many.log, one.log);
    }
}

} // namespace

// Browse's batch export (File > Export with Preset over several photos) of
// an output the writer takes in bands: the resize, the colour conversion
// and the write go band by band, and every file is the one the whole
// picture's road writes, byte for byte (pixels, size, profile, resolution,
// metadata): a JPEG, a 16-bit TIFF converted to Adobe RGB, a PNG keeping a
// transparency. Small photos take the banded road through the writers'
// size seam and show several bands through the runner's.
TEST_F(ExportRun, ABatchOfHugeOutputsIsWrittenInBandsAsTheWholeRoadWritesIt) {
    // The two photos have different shapes, so the bands end at different heights and the last
    // band is not the same for both.
    writePhoto(dir + "/photos/a.png", 120, 90);
    writePhoto(dir + "/photos/b.png", 90, 140, kVXImageFormatPNG, 128);
    const struct {
        const char* name;
        int32_t type;
        double percent;
        bool sixteen, adobe, preserve;
    } rows[] = {
        {"jpeg 250 %", SXExportMgr::kFileTypeJPEG, 250, false, false, false},
        {"tiff 16-bit Adobe RGB 300 %", SXExportMgr::kFileTypeTIFF, 300, true, true, false},
        {"png with transparency 220 %", SXExportMgr::kFileTypePNG, 220, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Runs the same preset by one road or the other and gives the names of the files in order.
        // The folder is emptied first, so no collision rule can change a name.
        auto exportTo = [&](const QString& folder, bool banded) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            SXExportOwner<SXExportParams2> p(preset(row.type));
            p.get()->mDestFolder = VXQtPath(folder, true);
            p.get()->mQuality = 90;
            p.get()->mSaveTo16Bit = row.sixteen;
            p.get()->mPreserveTransparency = row.preserve;
            if (row.adobe)
                p.get()->mColorProfile = QString::fromLatin1(kVXColorProfileDisplayNameAdobeRGB1998);
            p.get()->resizeParams()->mEnabled = true;
            p.get()->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
            p.get()->resizeParams()->mPercentage = row.percent;
            p.get()->resizeParams()->mResolution = 200;
            SXExportOwner<SXExportJobData> j(new SXExportJobData());
            SXExportOwner<SXExportPhotoList> list(new SXExportPhotoList());
            for (const char* name : {"a.png", "b.png"}) {
                SXExportOwner<SXExportPhoto> photo(photoAt(dir + "/photos/" + name));
                list.get()->append(photo.get());
            }
            j.get()->setPhotoList(list.get());
            j.get()->addPresets({p.get()});
            // A threshold of 1 row lets these small outputs take the banded road, and 37 rows a
            // band cut them into several. The 90-row photo at 250 % has 225 rows: six bands of 37
            // and a last one of 3, so a short last band is covered too.
            VXImageFormatSetRowsInBandsFrom(banded ? 1 : 0);
            SXExportSetBandRows(banded ? 37 : 0);
            EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
            // Both settings hold for the whole process, so they go back to 0 at once and not at
            // the end of the test.
            VXImageFormatSetRowsInBandsFrom(0);
            SXExportSetBandRows(0);
            return QDir(folder).entryList(QDir::Files, QDir::Name);
        };
        const QStringList whole = exportTo(dir + "/whole", false);
        const QStringList banded = exportTo(dir + "/banded", true);
        // Two files on the reference road; without this, two empty folders would count as equal.
        ASSERT_EQ(whole.size(), 2) << whole.join(' ').toStdString();
        EXPECT_EQ(banded, whole);
        for (const QString& name : whole) {
            SCOPED_TRACE(name.toStdString());
            QFile a(dir + "/whole/" + name), b(dir + "/banded/" + name);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QByteArray x = a.readAll(), y = b.readAll();
            EXPECT_GT(x.size(), 1000);
            EXPECT_EQ(x.size(), y.size());
            // The export stamp holds the second it was made: left out.
            // (A PNG's chunk checksum covers it: its samples and metadata
            // are compared below.)
            for (QByteArray* bytes : {&x, &y}) {
                // The search for the closing quote begins 12 characters on, after the name, the
                // equals sign and the opening quote. The stamp is overwritten with as many x as it
                // had bytes, so nothing behind it moves. Without a stamp both positions are -1 and
                // the bytes stay as they are.
                const int at = bytes->indexOf("ExportData=\"");
                const int end = at < 0 ? -1 : bytes->indexOf('"', at + 12);
                if (end > at) bytes->replace(at, end - at, QByteArray(end - at, 'x'));
            }
            if (row.type != SXExportMgr::kFileTypePNG)
                EXPECT_TRUE(x == y) << "the files differ beside the export stamp";
            VXDocOwner u(readBack(dir + "/whole/" + name)), v(readBack(dir + "/banded/" + name));
            ASSERT_TRUE(u && v);
            VXImageRef ui = VXDocGetCompositeOrFirstLayerImage(u.get());
            VXImageRef vi = VXDocGetCompositeOrFirstLayerImage(v.get());
            ASSERT_TRUE(ui && vi);
            // Bounds, planes and depth have to agree before the samples are read, because both
            // buffers are sized after the first picture.
            ASSERT_TRUE(VXRectEqual(VXImageGetBounds(ui), VXImageGetBounds(vi)));
            ASSERT_EQ(VXImageGetNumPlanes(ui), VXImageGetNumPlanes(vi));
            ASSERT_EQ(VXImageGetDepth(ui), VXImageGetDepth(vi));
            const VXRect ib = VXImageGetBounds(ui);
            // Bytes of one row without padding: width times planes times the bytes of one sample,
            // so 16-bit files are compared in full.
            const size_t rowBytes =
                size_t(ib.width) * size_t(VXImageGetNumPlanes(ui)) * size_t(VXImageGetPlaneBytes(ui));
            std::vector<uint8_t> su(rowBytes * size_t(ib.height)), sv(su.size());
            // Reads all planes at once; the plane numbers are inclusive, hence the minus one.
            ASSERT_EQ(VXImageRead2(ui, ib, 0, VXImageGetNumPlanes(ui) - 1, su.data(), 0, 0), kVXNoErr);
            ASSERT_EQ(VXImageRead2(vi, ib, 0, VXImageGetNumPlanes(vi) - 1, sv.data(), 0, 0), kVXNoErr);
            EXPECT_TRUE(su == sv) << "the samples differ";
            ASSERT_TRUE(VXDocGetColorProfile(u.get()) && VXDocGetColorProfile(v.get()));
            EXPECT_TRUE(VXColorProfileEqual(VXDocGetColorProfile(u.get()), VXDocGetColorProfile(v.get())));
            EXPECT_EQ(VXDocGetDensityX(u.get()), VXDocGetDensityX(v.get()));
            VXMetaDataRef mu = VXDocGetMetaData(u.get()), mv = VXDocGetMetaData(v.get());
            ASSERT_TRUE(mu && mv);
            // The size written in the metadata must be that of the output. Keeping the source's
            // numbers would be easy to miss, since the pixels would still be right.
            int32_t uw = 0, uh = 0, vw = 0, vh = 0;
            VXMetaDataGetDimensions(mu, &uw, &uh);
            VXMetaDataGetDimensions(mv, &vw, &vh);
            EXPECT_EQ(uw, ib.width);
            EXPECT_EQ(uh, ib.height);
            EXPECT_EQ(vw, uw);
            EXPECT_EQ(vh, uh);
            // The XMP (the copyright, the stamp) alike but for the stamp's second.
            QByteArray xu = QByteArray::fromStdString(VXMetaDataGetRawXMP(mu)),
                       xv = QByteArray::fromStdString(VXMetaDataGetRawXMP(mv));
            EXPECT_TRUE(xu.contains("(c) Test"));
            // The same masking as above, now on the XMP text alone. This is what covers the PNG,
            // whose bytes were not compared.
            for (QByteArray* bytes : {&xu, &xv}) {
                const int at = bytes->indexOf("ExportData=\"");
                const int end = at < 0 ? -1 : bytes->indexOf('"', at + 12);
                if (end > at) bytes->replace(at, end - at, QByteArray(end - at, 'x'));
            }
            EXPECT_TRUE(xu == xv) << "the XMP differs beside the export stamp";
        }
        VXDocOwner back(readBack(dir + "/banded/" + whole.last()));
        ASSERT_TRUE(back);
        // The last name is b's, whose source is 90 pixels wide: 225 at 250 %, 270 at 300 % and 198
        // at 220 %.
        EXPECT_EQ(VXDocGetBounds(back.get()).width, int32_t(std::lround(90 * row.percent / 100)));
        // PNG keeps its resolution in whole pixels per metre: 200 per inch become 7874, which
        // reads back as 199.9996. Hence the small margin.
        EXPECT_NEAR(VXDocGetDensityX(back.get()), 200.0, 0.01);
    }
}

namespace {

// A photo of fine detail (the sharpening has edges everywhere to act on).
void writeTexturedPhoto(const QString& path, int32_t w, int32_t h) {
    VXImageOwner image;
    // A failed assertion in this helper leaves the helper alone; the calling test goes on and
    // fails later, when the photo is missing.
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                       image.out()),
              kVXNoErr);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Unsigned arithmetic wraps around in a defined way, so this scatters the values like
            // noise and still gives the same picture on each run.
            const uint32_t v = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u);
            // Three kinds of content: a ramp from left to right in the first channel, noise in the
            // second, and in the third blocks of 7 x 5 pixels that change between 200 and 40.
            // Together they give soft and hard edges in both directions.
            p[0] = uint8_t((x * 255) / w);
            p[1] = uint8_t(v >> 7);
            p[2] = uint8_t(((x / 7 + y / 5) % 2) ? 200 : 40);
            p[3] = 255;
        }
    ASSERT_EQ(VXImageWrite2(image.get(), VXRect{0, 0, w, h}, 0, 3, px.data(), 0, 0), kVXNoErr);
    VXColorProfileOwner srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 4, 1, 300, 300));
    ASSERT_TRUE(doc);
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 1, 0, -1);
    ASSERT_TRUE(layer);
    // The same image serves as the layer and as the composite, so it does not matter which of the
    // two a reader takes.
    ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
    VXDocSetCompositeImage(doc.get(), image.get());
    VXImageFormatOptionsOwner options;
    ASSERT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
    ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatPNG, options.get(),
                                   doc.get(), nullptr),
              kVXNoErr);
}

// Every sample of a file's picture (empty when it cannot be read).
std::vector<uint8_t> samplesOf(const QString& path, VXRect* bounds) {
    VXDocOwner doc(readBack(path));
    VXImageRef image = doc ? VXDocGetCompositeOrFirstLayerImage(doc.get()) : nullptr;
    // The bounds are not set in this case, so a caller has to check for an empty result before
    // using them.
    if (!image) return {};
    *bounds = VXImageGetBounds(image);
    std::vector<uint8_t> samples(size_t(bounds->width) * size_t(bounds->height) *
                                 size_t(VXImageGetNumPlanes(image)) * size_t(VXImageGetPlaneBytes(image)));
    // The function returns a value, and the framework's fatal assertions work in void functions
    // alone; so this one just records the failure.
    EXPECT_EQ(VXImageRead2(image, *bounds, 0, VXImageGetNumPlanes(image) - 1, samples.data(), 0, 0),
              kVXNoErr);
    return samples;
}

} // namespace

// The same batch export of huge outputs with a preset that sharpens and
// stamps watermarks: each band is made with the rows the unsharp mask
// reads around it, stamped with the part of every watermark that falls in
// it (the same place, size, opacity and blend) and sharpened, and the
// file's samples are the whole road's, sample for sample: amounts, radii
// and thresholds, a logo at several places (across the bands' edges,
// repeated, cut by the picture's edge), a text with and without its box,
// all together into a 16-bit TIFF converted to Adobe RGB. Before, these
// presets kept the whole picture (several copies of it) in memory.
TEST_F(ExportRun, HugeOutputsWithSharpeningAndWatermarksAreWrittenInBandsAsTheWholeRoadWritesThem) {
    writeTexturedPhoto(dir + "/photos/t.png", 120, 90);
    writeTexturedPhoto(dir + "/logo.png", 24, 16);
    // Logos are looked up in the test's own folder, so the name "logo.png" is enough for an entry.
    // The resolver is static and holds this, and so it is taken out at the end of the test.
    SXExportWatermarkEntry::setLogoFolderResolver([this](bool) { return VXQtPath(dir, true); });
    // The fields of a watermark entry that decide where and how it is drawn. The order matters,
    // since the marks below are written as plain lists of values.
    struct Mark {
        int32_t type, location, size, inset, opacity;
        bool repeat, fill;
    };
    const Mark logoTopLeft{SXExportWatermarkEntry::kTypeLogo, 0, 50, 0, 70, false, false};
    const Mark logoCentre{SXExportWatermarkEntry::kTypeLogo, 4, 33, 0, 100, false, false};
    const Mark logoBottomRight{SXExportWatermarkEntry::kTypeLogo, 8, 40, 7, 55, false, false};
    const Mark logoRepeated{SXExportWatermarkEntry::kTypeLogo, 3, 15, 3, 80, true, false};
    // A size of 120 makes the logo larger than the room it has, so part of it must be cut off, and
    // in the same way by both roads.
    const Mark logoPastTheEdge{SXExportWatermarkEntry::kTypeLogo, 2, 120, 0, 90, false, false};
    const Mark textCentre{SXExportWatermarkEntry::kTypeText, 4, 60, 0, 60, false, true};
    const Mark textBottom{SXExportWatermarkEntry::kTypeText, 7, 50, 4, 100, false, false};
    const struct {
        const char* name;
        int32_t type;
        bool sixteen, adobe;
        int32_t amount;
        double radius;
        int32_t threshold;
        std::vector<Mark> marks;
    } rows[] = {
        {"jpeg sharpened 100 % r 1", SXExportMgr::kFileTypeJPEG, false, false, 100, 1.0, 0, {}},
        {"png sharpened 250 % r 3.5 threshold 4", SXExportMgr::kFileTypePNG, false, false, 250, 3.5, 4, {}},
        {"tiff 16-bit Adobe RGB sharpened 60 % r 0.3",
         SXExportMgr::kFileTypeTIFF,
         true,
         true,
         60,
         0.3,
         0,
         {}},
        {"jpeg, logo top left across bands",
         SXExportMgr::kFileTypeJPEG,
         false,
         false,
         0,
         0,
         0,
         {logoTopLeft}},
        {"png, logos bottom right and repeated",
         SXExportMgr::kFileTypePNG,
         false,
         false,
         0,
         0,
         0,
         {logoBottomRight, logoRepeated}},
        {"jpeg, a logo past the picture's edge",
         SXExportMgr::kFileTypeJPEG,
         false,
         false,
         0,
         0,
         0,
         {logoPastTheEdge}},
        {"jpeg, text centre in its box, text bottom",
         SXExportMgr::kFileTypeJPEG,
         false,
         false,
         0,
         0,
         0,
         {textCentre, textBottom}},
        {"tiff 16-bit Adobe RGB, logo, text and sharpening r 2",
         SXExportMgr::kFileTypeTIFF,
         true,
         true,
         180,
         2.0,
         2,
         {logoCentre, textBottom}},
    };
    // The choice of the road is told in the log at this level. The check on "band by band" needs
    // it, because equal files alone would not show that two different roads were taken.
    SXExportMgr::setExportLogLevel(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto exportTo = [&](const QString& folder, bool banded) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            SXExportOwner<SXExportParams2> p(preset(row.type));
            p.get()->mDestFolder = VXQtPath(folder, true);
            p.get()->mQuality = 90;
            p.get()->mSaveTo16Bit = row.sixteen;
            if (row.adobe)
                p.get()->mColorProfile = QString::fromLatin1(kVXColorProfileDisplayNameAdobeRGB1998);
            p.get()->resizeParams()->mEnabled = true;
            p.get()->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
            p.get()->resizeParams()->mPercentage = 250;
            p.get()->resizeParams()->mResolution = 200;
            // An amount of 0 stands for no sharpening, and the sub-preset is then not touched at
            // all.
            if (row.amount > 0) {
                p.get()->sharpeningParams()->mEnabled = true;
                p.get()->sharpeningParams()->mAmount = row.amount;
                p.get()->sharpeningParams()->mRadius = row.radius;
                p.get()->sharpeningParams()->mThreshold = row.threshold;
            }
            SXExportWatermarkParams* wm = p.get()->watermarkParams();
            // Rows without marks leave the watermark switched off, so they test the sharpening by
            // itself.
            wm->mEnabled = !row.marks.empty();
            for (const Mark& m : row.marks) {
                SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
                entry.get()->mType = m.type;
                entry.get()->mLocation = m.location;
                entry.get()->mSize = m.size;
                entry.get()->mInset = m.inset;
                entry.get()->mOpacity = m.opacity;
                entry.get()->mRepeat = m.repeat;
                if (m.type == SXExportWatermarkEntry::kTypeLogo) {
                    entry.get()->mFile = QStringLiteral("logo.png");
                } else {
                    entry.get()->mText = QStringLiteral("(c) Band Test");
                    entry.get()->mTextFontColor = QColor(250, 240, 20);
                    entry.get()->mTextFontFillEnabled = m.fill;
                    entry.get()->mTextFontFillColor = QColor(20, 30, 160);
                }
                // The list takes over the reference it is given, and the local owner gives back
                // its own at the end of the loop. The extra retain keeps the two from releasing
                // the same one.
                wm->mEntries.emplace_back(SXExportRetain(entry.get()));
            }
            SXExportOwner<SXExportJobData> j(new SXExportJobData());
            SXExportOwner<SXExportPhotoList> list(new SXExportPhotoList());
            SXExportOwner<SXExportPhoto> photo(photoAt(dir + "/photos/t.png"));
            list.get()->append(photo.get());
            j.get()->setPhotoList(list.get());
            j.get()->addPresets({p.get()});
            // The same settings as for the plain batch. The 225 rows are cut at rows 37, 74 and so
            // on, and the unsharp mask needs neighbours from beyond each of those cuts.
            VXImageFormatSetRowsInBandsFrom(banded ? 1 : 0);
            SXExportSetBandRows(banded ? 37 : 0);
            scalora_test::LogCapture log;
            EXPECT_EQ(SXExportMgr::instance()->startExport(j.get()), kVXNoErr);
            VXImageFormatSetRowsInBandsFrom(0);
            SXExportSetBandRows(0);
            // Checked for both roads: the reference must not have gone in bands either, or the
            // file would be compared with its own kind.
            EXPECT_EQ(log.contains("band by band"), banded) << "the road taken is not the one asked for";
            const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
            // Anything but exactly one file gives an empty path, which the caller takes as a
            // failure.
            return files.size() == 1 ? folder + "/" + files.first() : QString();
        };
        const QString whole = exportTo(dir + "/whole", false);
        const QString banded = exportTo(dir + "/banded", true);
        ASSERT_FALSE(whole.isEmpty());
        ASSERT_FALSE(banded.isEmpty());
        VXRect wb{}, bb{};
        const std::vector<uint8_t> ws = samplesOf(whole, &wb), bs = samplesOf(banded, &bb);
        ASSERT_FALSE(ws.empty());
        // 120 x 90 at 250 % are 300 x 225.
        EXPECT_EQ(wb.width, 300);
        EXPECT_EQ(wb.height, 225);
        ASSERT_TRUE(VXRectEqual(wb, bb));
        ASSERT_EQ(ws.size(), bs.size());
        // All differing bytes are counted, but just the place of the first is kept. Its row helps
        // to find the cause: with three 8-bit channels a row has 900 bytes, so byte 33300 lies in
        // row 37, the first row of the second band.
        size_t differ = 0, firstAt = 0;
        for (size_t i = 0; i < ws.size(); ++i)
            if (ws[i] != bs[i] && differ++ == 0) firstAt = i;
        EXPECT_EQ(differ, 0u) << "samples differ, the first at byte " << firstAt << " (row "
                              << firstAt / (ws.size() / size_t(wb.height)) << ")";
    }
    // Put back for the tests that follow, as the level belongs to the manager and not to this run.
    SXExportMgr::setExportLogLevel(0);
    SXExportWatermarkEntry::setLogoFolderResolver({});
}

// Photos whose huge outputs are written in bands take a few bands' memory,
// not the output's: four 24 MP photos at 400 % (1.15 GB of 8-bit pixels
// each, 6 GB in the whole road's reckoning) go side by side where 20 GB
// are available, as they did not before, also when they are sharpened and
// stamped with a watermark (each band is); CMYK (the whole road) one at a
// time still.
TEST_F(ExportRun, PhotosWhoseHugeOutputsAreWrittenInBandsGoSideBySide) {
    SXExportOwner<SXExportPhotoList> list(new SXExportPhotoList());
    for (int i = 0; i < 4; ++i) {
        // The header of a 6000 x 4000 PNG: its size is all the choice reads.
        const QString path = dir + QStringLiteral("/photos/big%1.png").arg(i);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                        13,   'I',  'H', 'D', 'R',  0,    0,    0x17, 0x70, 0, 0,
                                        0x0f, 0xa0, 8,   2,   0,    0,    0,    0,    0,    0, 0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
        // Closed before the photo is made from the path, so the header is complete on disk
        // whenever its size is read.
        f.close();
        SXExportOwner<SXExportPhoto> photo(photoAt(path));
        list.get()->append(photo.get());
    }
    for (const bool sharpen : {false, true}) {
        SCOPED_TRACE(sharpen ? "sharpened, with a watermark" : "plain");
        SXExportOwner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
        p.get()->resizeParams()->mEnabled = true;
        p.get()->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
        p.get()->resizeParams()->mPercentage = 400;
        // Both sub-presets exist in both rounds and differ in their switch alone. The plain round
        // thus also shows that a sub-preset that is off costs nothing.
        p.get()->sharpeningParams()->mEnabled = sharpen;
        p.get()->watermarkParams()->mEnabled = sharpen;
        SXExportOwner<SXExportJobData> j(new SXExportJobData());
        j.get()->setPhotoList(list.get());
        j.get()->addPresets({p.get()});
        // The memory given is 20 x 2^30, about 21.5 GB. By the whole road's 6 GB a photo, four
        // would need 24 GB and could not go together, so the answer 4 depends on the reckoning by
        // bands.
        EXPECT_EQ(SXExportPhotosInFlight(j.get(), 15, uint64_t(20) << 30), 4);
        // Where memory is short the bands' sharpening and stamping count:
        // 2 GB available take two plain photos (each 0.38 GB loaded and
        // rendered and 0.13 GB of bands), one that is finished too.
        EXPECT_EQ(SXExportPhotosInFlight(j.get(), 15, uint64_t(2) << 30), sharpen ? 1 : 2);
    }
    // CMYK documents of the same size take the whole road: one at a time.
    SXExportOwner<SXExportPhotoList> cmyk(new SXExportPhotoList());
    for (int i = 0; i < 4; ++i) {
        // These photos carry a document and have no file, so the choice must also work from the
        // document's size and colour space.
        SXExportOwner<SXExportPhoto> photo(new SXExportPhoto());
        photo.get()->mDoc = VXDocCreateWithParams(VXRect{0, 0, 6000, 4000}, kVXColorSpaceCMYK, 8, 4,
                                                  kVXDensityUnitInch, 300, 300);
        ASSERT_TRUE(photo.get()->mDoc);
        cmyk.get()->append(photo.get());
    }
    SXExportOwner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->resizeParams()->mEnabled = true;
    p.get()->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
    p.get()->resizeParams()->mPercentage = 400;
    SXExportOwner<SXExportJobData> j(new SXExportJobData());
    j.get()->setPhotoList(cmyk.get());
    j.get()->addPresets({p.get()});
    // The same memory and the same percentage as above; the colour space makes the difference.
    EXPECT_EQ(SXExportPhotosInFlight(j.get(), 15, uint64_t(20) << 30), 1);
}
