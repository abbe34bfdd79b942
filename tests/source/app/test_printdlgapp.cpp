// The print dialog in the running application, driven through the test
// route: six photos go to a print run whose dialog is answered by the
// script; the PDFs show Print All without an unchecked photo and Print One;
// after a restart the dialog opens with the size and pane states it had.
// The application sees the printers of a private CUPS scheduler.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Makes text fit to stand inside a single-quoted JavaScript literal, which is how the tests below
// pass paths and JSON to a script. It adds no quotes itself and escapes only backslashes and
// single quotes, so a line break in the text would still break the literal.
QString printJs(const QString& text) {
    QString out = text;
    // Backslashes must be doubled first: it's becomes it\'s. The other way round, the backslash
    // added before the quote would be doubled too, and the quote would end the literal early.
    out.replace('\\', "\\\\").replace('\'', "\\'");
    return out;
}

// Counts pages by reading the output of pdfinfo, so callers first check that the tool is
// installed. A line such as "Pages:   5" loses its six-character label and is trimmed to give 5.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    // No "Pages:" line was printed, as for a PDF that was never written. -1 differs from every
    // expected count, so the comparison fails.
    return -1;
}

// The private scheduler for the application's printers; stopped at the end.
struct PrivateCups {
    // Still exists while the destructor body runs the stop command on its path, because members
    // are destroyed after that body.
    QTemporaryDir root;
    bool running = false;
    QString why;
    // A failed start does not fail the test: running stays false, why keeps the helper's error
    // output, and the test skips itself with that text.
    PrivateCups() {
        QProcess start;
        start.start(
            QStringLiteral(SCALORA_PRIVATE_CUPSD),
            {QStringLiteral("start"), root.path(), QString::number(QCoreApplication::applicationPid())});
        if (!start.waitForFinished(30000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            why = QString::fromUtf8(start.readAllStandardError()).trimmed();
            return;
        }
        running = true;
        // The helper prints the server address on its standard output. An application only picks
        // it up from its environment if it is started after this, so this object has to be built
        // before any AppHost.
        qputenv("CUPS_SERVER", QString::fromUtf8(start.readAllStandardOutput()).trimmed().toUtf8());
    }
    ~PrivateCups() {
        QProcess::execute(QStringLiteral(SCALORA_PRIVATE_CUPSD), {QStringLiteral("stop"), root.path()});
    }
};

} // namespace

TEST(ScaloraPrintDialogApp, ScriptedPrintsAndTheStateAfterARestart) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    // QCoreApplication keeps a reference to argc, so argc is declared first and outlives it.
    int argc = 0;
    QCoreApplication core(argc, nullptr);
    // Declared before both application objects and so destroyed after them: the scheduler is
    // stopped last.
    PrivateCups cups;
    if (!cups.running) GTEST_SKIP() << "no private cupsd: " << cups.why.toStdString();
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/printdlg-XXXXXX");
    QStringList photos;
    for (int i = 0; i < 6; ++i) {
        QImage image(900, 600, QImage::Format_RGB32);
        // Hues 0, 60, 120 and so on up to 300 give six photos of clearly different colours.
        image.fill(QColor::fromHsv(i * 60, 200, 220));
        photos << QStringLiteral("%1/IMG_%2.jpg").arg(dir.path()).arg(i);
        ASSERT_TRUE(image.save(photos.last(), "JPEG", 90));
    }
    QStringList quoted;
    for (const QString& p : photos)
        quoted << "'" + printJs(p) + "'";
    const QString list = "[" + quoted.join(", ") + "]";

    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        const QString all = dir.path() + "/all.pdf";
        // Answers for the dialog: one photo is unchecked, and the size and pane states set here
        // are the values looked for after the restart.
        const QJsonObject answers{{"pdf", all},
                                  {"uncheck", QJsonArray{1}},
                                  {"size", QJsonArray{960, 720}},
                                  {"expand", QJsonObject{{"Watermark", true}, {"Sharpening", false}}}};
        // Both values go into one arg() call, which fills the markers in a single pass. With
        // chained calls, a percent sign and digit within a photo path could be taken for a marker.
        auto run = AppHost::runScript(
            "all.js",
            QString("var r = VXPrintDialog.printPaths(%1, '%2');\ntestlog(VXPrintDialog.lastRun());\n"
                    "success = (r == 0);\n")
                .arg(list, printJs(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact)))),
            AppHost::testToken());
        // "2" is what the runner reports for a script that ended with success set to true, here
        // when printPaths returned 0.
        EXPECT_EQ(run.value("Success"), "2")
            << run.value("Test Message").toStdString() << AppHost::logText().toStdString();
        const QJsonObject shown = QJsonDocument::fromJson(run.value("Test Message").toUtf8()).object();
        EXPECT_EQ(shown.value("cells").toInt(), 6) << run.value("Test Message").toStdString();
        // Six cells less the one unchecked leave five pages. The report and the file itself are
        // both checked for that number.
        EXPECT_EQ(shown.value("pages").toInt(), 5);
        EXPECT_EQ(pdfPages(all), 5);

        const QString one = dir.path() + "/one.pdf";
        run = AppHost::runScript(
            "one.js",
            QString(
                "var r = VXPrintDialog.printPaths(%1, '{\"pdf\":\"%2\",\"current\":3,"
                "\"button\":\"printOneButton\"}');\ntestlog(VXPrintDialog.lastRun());\nsuccess = (r == 0);\n")
                .arg(list, printJs(one)),
            AppHost::testToken());
        EXPECT_EQ(run.value("Success"), "2") << run.value("Test Message").toStdString();
        EXPECT_EQ(pdfPages(one), 1);
        // The current photo is counted from 0 and the page range from 1, so current 3 prints pages
        // 4 to 4. The parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(
            QJsonDocument::fromJson(run.value("Test Message").toUtf8()).object().value("range").toArray(),
            (QJsonArray{4, 4}));
        // The first application has to be gone before the next one starts, otherwise the state
        // below would not be that of a restart.
        AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
        app.waitForExit(30000);
    }

    // After a restart the dialog opens as it was left.
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    auto state = AppHost::runScript("state.js", "testlog(VXPrintDialog.state());\nsuccess = true;\n",
                                    AppHost::testToken());
    const QJsonObject s = QJsonDocument::fromJson(state.value("Test Message").toUtf8()).object();
    // Text that is not JSON parses to an empty object, whose missing values read as 0 and false.
    // Without this check the Sharpening expectation would pass on no data at all.
    ASSERT_FALSE(s.isEmpty()) << state.value("Test Message").toStdString();
    EXPECT_EQ(s.value("width").toInt(), 960);
    EXPECT_EQ(s.value("height").toInt(), 720);
    EXPECT_TRUE(s.value("expanded").toObject().value("Watermark").toBool());
    EXPECT_FALSE(s.value("expanded").toObject().value("Sharpening").toBool());
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    again.waitForExit(30000);
}

// A new user's machine with no print queue at all (no scheduler): the run
// still opens the dialog and writes its pages into the PDF file.
TEST(ScaloraPrintDialogApp, WithoutAnyPrintQueueThePagesGoIntoAPdf) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    int argc = 0;
    QCoreApplication core(argc, nullptr);
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/printnoqueue-XXXXXX");
    // A scheduler socket that nothing listens on.
    const QByteArray cups = qgetenv("CUPS_SERVER");
    // Set before the application starts, so that it inherits the value. The directory is new and
    // nothing creates this socket in it.
    qputenv("CUPS_SERVER", (dir.path() + "/no-cupsd.sock").toUtf8());
    QStringList quoted;
    for (int i = 0; i < 3; ++i) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 100, 200, 220));
        const QString path = QStringLiteral("%1/P_%2.jpg").arg(dir.path()).arg(i);
        ASSERT_TRUE(image.save(path, "JPEG", 90));
        quoted << "'" + printJs(path) + "'";
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const QString pdf = dir.path() + "/pages.pdf";
    auto run = AppHost::runScript(
        "noqueue.js",
        QString(
            "var r = VXPrintDialog.printPaths([%1], '{\"pdf\":\"%2\"}');\ntestlog(VXPrintDialog.lastRun());\n"
            "success = (r == 0);\n")
            .arg(quoted.join(", "), printJs(pdf)),
        AppHost::testToken());
    EXPECT_EQ(run.value("Success"), "2")
        << run.value("Test Message").toStdString() << AppHost::logText().toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(run.value("Test Message").toUtf8()).object();
    // Shows that the run really took the path without printers; the page count alone would look
    // the same with a printer present.
    EXPECT_TRUE(shown.value("fileOnly").toBool()) << run.value("Test Message").toStdString();
    EXPECT_EQ(pdfPages(pdf), 3);
    EXPECT_FALSE(AppHost::logText().contains("No printers found."));
    apptest::quit(app);
    // A null value means the variable was not set before, so it is removed again instead of being
    // left empty. The environment belongs to the whole test process and would carry over into
    // later tests.
    if (cups.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", cups);
}

// With no print queue the Print button asks for the PDF's name; a user who
// cancels that question gets no PDF: none lands beside the photos under the
// proposed name, and the next print still writes where it is told.
TEST(ScaloraPrintDialogApp, CancellingThePdfNameWritesNoPdf) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    int argc = 0;
    QCoreApplication core(argc, nullptr);
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/printcancel-XXXXXX");
    const QByteArray cups = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", (dir.path() + "/no-cupsd.sock").toUtf8());
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(30, 200, 220));
    const QString photo = dir.path() + "/Beach.jpg";
    ASSERT_TRUE(image.save(photo, "JPEG", 90));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // No "pdf" answer: the file chooser of the headless run is cancelled.
    auto run = AppHost::runScript("cancel.js",
                                  QString("var r = VXPrintDialog.printPaths(['%1'], '{}');\n"
                                          "testlog(VXPrintDialog.lastRun());\nsuccess = true;\n")
                                      .arg(printJs(photo)),
                                  AppHost::testToken());
    // The script sets success to true whatever printPaths returned, so this only shows that it ran
    // to its end. What the cancelled run did is judged by its report and by the folder.
    ASSERT_EQ(run.value("Success"), "2")
        << run.value("Test Message").toStdString() << AppHost::logText().toStdString();
    EXPECT_TRUE(
        QJsonDocument::fromJson(run.value("Test Message").toUtf8()).object().value("fileOnly").toBool())
        << run.value("Test Message").toStdString();
    // The photo lies in this same folder, so a PDF written beside it under any name would be
    // listed here.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}, QDir::Files).join(", ").toStdString(), "")
        << AppHost::logText().toStdString();

    const QString pdf = dir.path() + "/chosen.pdf";
    // Runs in the same application as the cancelled print, so anything the cancellation left
    // behind would show here.
    run = AppHost::runScript("print.js",
                             QString("var r = VXPrintDialog.printPaths(['%1'], '{\"pdf\":\"%2\"}');\n"
                                     "success = (r == 0);\n")
                                 .arg(printJs(photo), printJs(pdf)),
                             AppHost::testToken());
    EXPECT_EQ(run.value("Success"), "2") << run.value("Test Message").toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    // The exact list also shows that the second print added no further PDF under the proposed
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}, QDir::Files).join(", ").toStdString(), "chosen.pdf");
    apptest::quit(app);
    if (cups.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", cups);
}
