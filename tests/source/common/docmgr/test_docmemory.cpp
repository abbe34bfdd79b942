// A photo that will not fit: its decoded size from the header, the decision
// against the machine's memory, and what the document manager does with it
// before anything is decoded.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SXDoc.h"
#include "SXDocMemoryCheck.h"
#include "SXDocMgr.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "vx/widgets/TessolDialogSeam.h"

using namespace docmgrtest;

namespace {

constexpr uint64_t GB = 1000ull * 1000 * 1000;

VXImageFormatImageInfo infoOf(int32_t w, int32_t h, int32_t channels, int32_t bytes) {
    VXImageFormatImageInfo info;
    info.type = kVXImageFormatPNG;
    info.width = w;
    info.height = h;
    info.channels = channels;
    info.bytesPerSample = bytes;
    return info;
}

// A machine of `available` of `total` bytes for the test's length.
struct FakeMemory {
    FakeMemory(uint64_t available, uint64_t total) {
        SXDocSetMemoryProbe([available, total](uint64_t* a, uint64_t* t) {
            *a = available;
            *t = total;
        });
    }
    ~FakeMemory() { SXDocSetMemoryProbe(nullptr); }
};

struct Questions {
    QList<TessolDialogRequest> asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    Questions() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked.append(r);
            return int(answer);
        });
    }
    ~Questions() { TessolDialogSeam::setResponder(nullptr); }
};

// The header of a PNG of width x height RGB, 8 bits, and no pixel data.
QByteArray pngHeader(uint32_t width, uint32_t height) {
    QByteArray v("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t x : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            v.append(char(uint8_t(x >> s)));
    v.append("\x08\x02\0\0\0\0\0\0\0", 9);
    return v;
}

} // namespace

TEST(SXDocMemoryTest, TheEstimateCountsEveryCopyOpeningTakes) {
    const SXDocMemoryEstimate rgb = SXDocEstimateMemory(infoOf(30000, 30000, 3, 1));
    EXPECT_EQ(rgb.imageBytes, 2700000000ull);
    EXPECT_EQ(rgb.neededBytes, 2700000000ull * kSXDocMemoryCopies);
    const SXDocMemoryEstimate deep = SXDocEstimateMemory(infoOf(6000, 4000, 4, 2));
    EXPECT_EQ(deep.imageBytes, 192000000ull);
    EXPECT_EQ(SXDocEstimateMemory(VXImageFormatImageInfo()).neededBytes, 0u);
}

// Pixels of fewer than 8 bits are decoded a byte a sample (a palette to
// RGB): the headers of PNGs and TIFFs of 1, 2 and 4 bits say so, and a
// 65535-pixel-square 1-bit PNG (a file of a few megabytes) is 4.3 GB once
// decoded, not nothing.
TEST(SXDocMemoryTest, PixelsOfFewerThanEightBitsCountAByteASample) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char* what;
        int depth, colourType;
        uint64_t expected;
    } const rows[] = {
        {"1-bit grey", 1, 0, 65535ull * 65535},
        {"2-bit grey", 2, 0, 65535ull * 65535},
        {"4-bit grey", 4, 0, 65535ull * 65535},
        {"1-bit palette", 1, 3, 65535ull * 65535 * 3},
    };
    for (const Row& r : rows) {
        QByteArray png = pngHeader(65535, 65535);
        png[24] = char(r.depth);
        png[25] = char(r.colourType);
        const QString path = dir.filePath(QStringLiteral("bits.png"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(png);
        f.close();
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(QFile::encodeName(path).constData(), &info), kVXNoErr) << r.what;
        const SXDocMemoryEstimate e = SXDocEstimateMemory(info);
        EXPECT_EQ(e.imageBytes, r.expected) << r.what;
        EXPECT_EQ(SXDocDecideMemory(e, 6 * GB, 8 * GB, 64 * GB), SXDocMemoryDecision::kRefuse) << r.what;
    }
}

// A process capped below the machine's memory (ulimit -v, a control
// group) is told its own bound: the 65535-pixel-square 1-bit PNG, which a
// large machine would open without a question, is refused in a child that
// may map only 3 GB more. Before, the machine's figures alone were read.
TEST(SXDocMemoryTest, TheMemoryReadIsTheProcesssOwnBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray png = pngHeader(65535, 65535);
    png[24] = char(1);
    png[25] = char(0);
    const QString path = dir.filePath(QStringLiteral("bilevel.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    constexpr uint64_t kHeadroom = 3 * GB;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        cap.rlim_cur = rlim_t(kib * 1024 + kHeadroom);
        setrlimit(RLIMIT_AS, &cap);
        uint64_t available = 0, total = 0;
        SXDocReadMemory(&available, &total);
        if (available == 0 || available > kHeadroom) _exit(2);
        if (total == 0 || total > kib * 1024 + kHeadroom) _exit(3);
        VXImageFormatImageInfo info;
        if (VXImageFormatGetImageInfo(QFile::encodeName(path).constData(), &info)) _exit(4);
        const SXDocMemoryDecision d =
            SXDocDecideMemory(SXDocEstimateMemory(info), available, total, VXImageMaxBytes());
        _exit(d == SXDocMemoryDecision::kRefuse ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2, 3: the machine's figures; 4: no header; 5: not refused";
}

TEST(SXDocMemoryTest, TheDecisionFollowsTheMachinesMemory) {
    using D = SXDocMemoryDecision;
    struct Row {
        uint64_t image, available, total, limit;
        D expected;
    };
    const Row rows[] = {
        {0, 1 * GB, 2 * GB, 64 * GB, D::kOpen},                // unknown size: the readers decide
        {100'000'000, 6 * GB, 8 * GB, 64 * GB, D::kOpen},      // 400 MB of 6 GB
        {1 * GB, 6 * GB, 8 * GB, 64 * GB, D::kOpen},           // 4 GB is under three quarters of 6 GB
        {1'200'000'000, 6 * GB, 8 * GB, 64 * GB, D::kAsk},     // 4.8 GB is above them
        {2'700'000'000, 6 * GB, 16 * GB, 64 * GB, D::kAsk},    // 10.8 GB of 6.1 available
        {2'700'000'000, 6 * GB, 8 * GB, 64 * GB, D::kRefuse},  // more than the machine has
        {2'700'000'000, 30 * GB, 64 * GB, 2 * GB, D::kRefuse}, // one copy above the image limit
        {2'700'000'000, 0, 0, 64 * GB, D::kOpen},              // memory unknown
        {2'700'000'000, 0, 8 * GB, 64 * GB, D::kRefuse},       // total known, available not
    };
    for (const Row& r : rows) {
        SXDocMemoryEstimate e;
        e.imageBytes = r.image;
        e.neededBytes = r.image * kSXDocMemoryCopies;
        EXPECT_EQ(SXDocDecideMemory(e, r.available, r.total, r.limit), r.expected)
            << r.image << " " << r.available << " " << r.total << " " << r.limit;
    }
}

TEST(SXDocMemoryTest, SizesReadAsWords) {
    EXPECT_EQ(SXDocMemoryInWords(10'800'000'000ull), QStringLiteral("10.8 GB"));
    EXPECT_EQ(SXDocMemoryInWords(6'100'000'000ull), QStringLiteral("6.1 GB"));
    EXPECT_EQ(SXDocMemoryInWords(850'000'000ull), QStringLiteral("850 MB"));
    EXPECT_EQ(SXDocMemoryInWords(1000), QStringLiteral("1 MB"));
}

TEST(SXDocMemoryTest, ALoadAsksFirstOpensOnlyOnYesAndRefusesBeyondTheLimit) {
    SXDocMgr* mgr = SXDocMgr::instance();
    mgr->removeAllDocs();
    const QString folder = freshFolder(QStringLiteral("memory"));
    const QString small = QDir(folder).filePath("small.jpg");
    ASSERT_EQ(0, writePhoto(small, kVXImageFormatJPEG, 1000, 750));
    const QString huge = QDir(folder).filePath("huge.png");
    ASSERT_TRUE(writeBytes(huge, pngHeader(30000, 30000)));
    {
        // 1000 x 750 x 3 x 4 copies = 9 MB against 5 MB available: asked; No opens nothing.
        FakeMemory memory(5'000'000, 16 * GB);
        Questions questions;
        SXOpenInfo info;
        fillRequest(info, {small});
        EXPECT_EQ(0, mgr->loadDocs(info));
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_EQ(questions.asked.front().text,
                  QStringLiteral("Opening \"small.jpg\" (1000 x 750 pixels) needs about 9 MB of memory; this "
                                 "computer has 5 MB available. The computer may slow down while it is open. "
                                 "Open it anyway?"));
        EXPECT_EQ(questions.asked.front().defaultButton, QMessageBox::No);
        EXPECT_EQ(mgr->docCount(), 0);
        // Yes opens it.
        questions.answer = QMessageBox::Yes;
        SXOpenInfo again;
        fillRequest(again, {small});
        EXPECT_EQ(1, mgr->loadDocs(again));
        EXPECT_EQ(mgr->docCount(), 1);
    }
    mgr->removeAllDocs();
    {
        // 30000 x 30000 RGB: 10.8 GB against 8 GB in all is refused, and
        // the small photo of the same request still opens, unasked.
        FakeMemory memory(6 * GB, 8 * GB);
        Questions questions;
        questions.answer = QMessageBox::Ok;
        SXOpenInfo info;
        fillRequest(info, {huge, small});
        EXPECT_EQ(1, mgr->loadDocs(info));
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_EQ(
            questions.asked.front().text,
            QStringLiteral("\"huge.png\" (30000 x 30000 pixels) cannot be opened: it needs about 10.8 GB "
                           "of memory, and this computer has 8.0 GB in all."));
        ASSERT_EQ(mgr->docCount(), 1);
        EXPECT_EQ(mgr->docAtIndex(0)->path().toString(), small);
    }
    mgr->removeAllDocs();
    {
        // A quiet request (a batch) asks nothing and still refuses.
        FakeMemory memory(6 * GB, 8 * GB);
        Questions questions;
        SXOpenInfo info;
        fillRequest(info, {huge});
        info.quiet = true;
        EXPECT_EQ(0, mgr->loadDocs(info));
        EXPECT_TRUE(questions.asked.isEmpty());
    }
    mgr->removeAllDocs();
}
