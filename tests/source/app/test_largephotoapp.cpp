// The real application, headless, opening a photo too large for the
// machine in the resize module: a 30000 x 30000 PNG of a few megabytes on
// disk. The machine's memory is set for the run through
// SCALORA_TEST_MEMORY, which only a run with the test route honours.

#include "apptestfiles.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <zlib.h>

#include <vector>

using apptest::ask;
using apptest::quit;

namespace {

void putBE32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

void chunk(QFile& f, const char* name, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> head;
    putBE32(head, uint32_t(data.size()));
    head.insert(head.end(), name, name + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
    std::vector<uint8_t> tail;
    putBE32(tail, uint32_t(crc));
    f.write(reinterpret_cast<const char*>(head.data()), qint64(head.size()));
    f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    f.write(reinterpret_cast<const char*>(tail.data()), qint64(tail.size()));
}

// A grey 8-bit PNG of side x side: a horizontal ramp, every row after the
// first "up"-filtered (zeros), so it compresses to a few megabytes.
bool writeHugePng(const QString& path, uint32_t side) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> ihdr;
    putBE32(ihdr, side);
    putBE32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    chunk(f, "IHDR", ihdr);
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) return false;
    std::vector<uint8_t> row(side + 1), out(1 << 20);
    row[0] = 0;
    for (uint32_t x = 0; x < side; ++x)
        row[x + 1] = uint8_t(x * 255 / (side - 1));
    for (uint32_t y = 0; y < side; ++y) {
        if (y == 1) std::fill(row.begin(), row.end(), 0), row[0] = 2;
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            const size_t n = out.size() - z.avail_out;
            if (n) chunk(f, "IDAT", std::vector<uint8_t>(out.begin(), out.begin() + long(n)));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    chunk(f, "IEND", {});
    return f.error() == QFile::NoError;
}

QString hugePng() {
    static const QString path = [] {
        QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
        root.mkpath("largephoto");
        const QString p = root.filePath("largephoto/huge.png");
        if (!QFileInfo::exists(p) && !writeHugePng(p, 30000)) return QString();
        return p;
    }();
    return path;
}

QString settingsPath() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
}

} // namespace

TEST(ScaloraLargePhoto, TheResizeModuleAsksBeforeAPhotoThatWillNotFitAndRefusesOneBeyondTheLimit) {
    const QString photo = hugePng();
    ASSERT_FALSE(photo.isEmpty());
    ASSERT_LT(QFileInfo(photo).size(), 20 << 20);
    // 30000 x 30000 grey: 0.9 GB of pixels, four copies 3.6 GB.
    struct Case {
        const char* name;
        bool newUser;
        const char* memory; // available,total
        const char* logged;
    };
    const Case cases[] = {
        {"asked, a new user", true, "2000000000,16000000000",
         "Opening \"huge.png\" (30000 x 30000 pixels) needs about 3.6 GB of memory; this computer has 2.0 GB "
         "available. The computer may slow down while it is open. Open it anyway?"},
        {"refused, a new user", true, "2000000000,3000000000",
         "\"huge.png\" (30000 x 30000 pixels) cannot be opened: it needs about 3.6 GB of memory, and this "
         "computer has 3.0 GB in all."},
        {"refused, the question off", false, "2000000000,3000000000",
         "\"huge.png\" (30000 x 30000 pixels) cannot be opened: it needs about 3.6 GB of memory, and this "
         "computer has 3.0 GB in all."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(AppHost::logPath());
        QFile::remove(settingsPath());
        if (!c.newUser) {
            QSettings ini(settingsPath(), QSettings::IniFormat);
            ini.setValue("SingleEditModePreference", false);
            ini.setValue("ShowDocEditOptions", false);
            ini.sync();
        }
        qputenv("SCALORA_TEST_MEMORY", c.memory);
        AppHost app(QStringList{"--plugin=" + apptest::kResizeModule, photo});
        qunsetenv("SCALORA_TEST_MEMORY");
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        // Headless, the question is answered with its default, No; the
        // refusal with Ok. Either way nothing is decoded or opened.
        QString log;
        for (int i = 0; i < 200 && !log.contains(c.logged); ++i) {
            QThread::msleep(100);
            log = AppHost::logText();
        }
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_EQ(ask("SXMainWindow.targetDocumentPath()"), QString()) << log.toStdString();
        EXPECT_FALSE(log.contains("Opened file huge.png")) << log.toStdString();
        quit(app);
    }
}
