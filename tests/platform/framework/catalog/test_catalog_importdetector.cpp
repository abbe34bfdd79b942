// The record of imported photos: found again after a restart, by exact name
// and capture second; a damaged file is refused and left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "vx/framework/VXImportDuplicateDetector.h"

namespace {

struct Detector {
    VXImportDuplicateDetector* p = nullptr;
    ~Detector() {
        if (p) p->Release();
    }
};

TEST(ImportDuplicateDetector, ImportedPhotosAreKnownAcrossARestart) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/AlreadyImportedDB";
    const QDateTime shot(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    {
        Detector d;
        ASSERT_EQ(VXImportDuplicateDetector::create(path, &d.p), 0);
        EXPECT_EQ(d.p->setAlreadyImported("IMG_0001.JPG", shot), 0);
        EXPECT_EQ(d.p->setAlreadyImported("IMG_0001.JPG", shot), 0); // once is enough
        // Several together (one of them known already) in one transaction.
        EXPECT_EQ(
            d.p->setAlreadyImported({{"IMG_0001.JPG", shot}, {"IMG_0003.JPG", shot}, {"IMG_0004.JPG", shot}}),
            0);
    }
    Detector d;
    ASSERT_EQ(VXImportDuplicateDetector::create(path, &d.p), 0);
    struct Case {
        QString name;
        QDateTime when;
        bool imported;
    } cases[] = {
        {"IMG_0001.JPG", shot, true},
        {"IMG_0001.JPG", shot.toOffsetFromUtc(7200), true}, // the same instant elsewhere
        {"img_0001.jpg", shot, false},                      // names are exact
        {"IMG_0001.JPG", shot.addSecs(1), false},
        {"IMG_0002.JPG", shot, false},
        {"IMG_0003.JPG", shot, true},
        {"IMG_0004.JPG", shot, true},
        {"IMG_0004.JPG", shot.addSecs(-1), false},
    };
    for (const Case& c : cases) {
        bool imported = !c.imported;
        EXPECT_EQ(d.p->alreadyImported(c.name, c.when, &imported), 0);
        EXPECT_EQ(imported, c.imported) << c.name.toStdString();
    }
}

TEST(ImportDuplicateDetector, ADamagedFileIsRefusedAndKept) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/AlreadyImportedDB";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Detector d;
    EXPECT_NE(VXImportDuplicateDetector::create(path, &d.p), 0);
    EXPECT_EQ(d.p, nullptr);
    EXPECT_EQ(QFileInfo(path).size(), 4096);
}

} // namespace
