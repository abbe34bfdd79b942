// A photo edited in the suite's edit module prints as it exports: File >
// Print... from browse into a PDF (the dialog's print to file) puts the
// photo's own pixels with its edit settings on the page, the same pixels
// File > Export... writes, and not the photo as it was before the edit.

#include "apphost.h"
#include "apppixels.h"
#include "apptestfiles.h"
#include "editmoduleroad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>

using namespace apptest;

namespace {

// The largest picture a PDF holds, as poppler's pdfimages extracts it.
QImage largestPdfImage(const QString& pdf) {
    QTemporaryDir dir;
    QProcess p;
    p.start("pdfimages", {"-png", pdf, dir.filePath("img")});
    p.waitForFinished(120000);
    QImage best;
    for (const QString& name : QDir(dir.path()).entryList({"img*.png"}, QDir::Files, QDir::Name)) {
        const QImage image(dir.filePath(name));
        if (image.width() * image.height() > best.width() * best.height()) best = image;
    }
    return best;
}

// The mean difference per channel of two pictures brought to one small
// size (a picture and its print at another resolution), in levels.
double meanLevelDifference(const QImage& a, const QImage& b) {
    const QSize size(60, 40);
    const QImage x =
        a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage y =
        b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < size.height(); ++r)
        for (int c = 0; c < size.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * size.width() * size.height());
}

QString json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool waitForFile(const QString& path, int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (QFileInfo(path).size() > 0) return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

TEST(PrintEditedPhoto, FileMenuPrintPutsTheEditedPixelsThatExportWritesOnThePage) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    freshProfile();
    const QString photos = folderUnderTmp("print-edited");
    copyPhotos(photos, 1);
    const QString photo = photos + "/photo 000.jpg";
    const QString out = folderUnderTmp("print-edited-out");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));

    // The edit: black and white, and brighter.
    enterEdit(photo);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    backToBrowse();
    ASSERT_NE(ask("PCPlugin.storedSettings(" + quoted(photo) + ")"), "none");

    // File > Export... with a full-size JPEG preset.
    const QJsonObject preset{{"name", "Full"},
                             {"fileType", 2},
                             {"quality", 100},
                             {"dest", 1},
                             {"destFolder", QJsonObject{{"path", out + "/"}, {"folder", true}}}};
    ASSERT_NE(ask("SXExportDialog.createPreset(" + quoted(json(preset)) + ")"), "");
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photo) + "])"), "1");
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 30000));
    EXPECT_EQ(ask("SXExportDialog.answerNextDialog('{\"check\":[\"Full\"]}')"), "true");
    ask("BRMenus.triggerItem(19)");
    const QString exported = out + "/photo 000.jpg";
    ASSERT_TRUE(waitForFile(exported, 60000))
        << ask("SXExportDialog.nextDialogProblems()").toStdString() << AppHost::logText().toStdString();
    const QImage exportedImage(exported);
    ASSERT_FALSE(exportedImage.isNull());

    // File > Print... into a PDF: the page's picture against the export's
    // and the original's pixels; what the dialog showed.
    const auto printAndCompare = [&](const QString& pdf, QJsonObject* shown) {
        ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(22))", "e v", 30000));
        ASSERT_EQ(ask("VXPrintDialog.answerNextDialog(" + quoted(json(QJsonObject{{"pdf", pdf}})) + ")"),
                  "true");
        ask("BRMenus.triggerItem(22)");
        EXPECT_EQ(ask("VXPrintDialog.answerNextDialog('')"), "true") << AppHost::logText().toStdString();
        *shown = QJsonDocument::fromJson(ask("VXPrintDialog.lastRun()").toUtf8()).object();
        ASSERT_TRUE(waitForFile(pdf, 60000)) << AppHost::logText().toStdString();
        const QImage printed = largestPdfImage(pdf);
        ASSERT_FALSE(printed.isNull());
        // The page holds the photo whole, as the export has it: the same
        // shape (turned a quarter to fit the upright page), the same pixels
        // within what the PDF's resampling changes.
        const bool turned =
            (printed.width() > printed.height()) != (exportedImage.width() > exportedImage.height());
        const auto difference = [&](const QImage& to) {
            if (!turned) return meanLevelDifference(printed, to);
            return std::min(meanLevelDifference(printed.transformed(QTransform().rotate(-90)), to),
                            meanLevelDifference(printed.transformed(QTransform().rotate(90)), to));
        };
        const QSize upright = turned ? printed.size().transposed() : printed.size();
        EXPECT_NEAR(double(upright.width()) / upright.height(),
                    double(exportedImage.width()) / exportedImage.height(), 0.02)
            << printed.width() << "x" << printed.height();
        EXPECT_LT(difference(exportedImage), 3.0) << "printed " << printed.width() << "x" << printed.height();
        EXPECT_GT(difference(QImage(photo)), 15.0) << "the print shows the photo without its edits";
    };

    // From the grid: the photo is loaded for the print.
    QJsonObject shown;
    printAndCompare(out + "/from-grid.pdf", &shown);
    EXPECT_EQ(shown.value("stackDocuments").toInt(), 0) << json(shown).toStdString();

    // From browse's detail view at 100 %: the print takes the edit-stack
    // document browse holds for the photo, and prints the same pixels.
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
    ASSERT_TRUE(waitFor("BRController.detailViewState().indexOf('photo 000.jpg') == 0", "true"))
        << ask("BRController.detailViewState()").toStdString();
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(6), BRMenus.itemState(65))", "e v", 30000))
        << ask("BRMenus.itemState(65)").toStdString();
    ask("BRMenus.triggerItem(65)");
    ASSERT_TRUE(waitFor("BRController.detailViewState().split(' ').pop()", "5", 60000))
        << ask("BRController.detailViewState()").toStdString();
    printAndCompare(out + "/from-detail-view.pdf", &shown);
    EXPECT_EQ(shown.value("stackDocuments").toInt(), 1) << json(shown).toStdString();
    quit(app);
}
