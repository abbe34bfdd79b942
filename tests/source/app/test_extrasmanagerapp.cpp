// The Extras Manager as a new user meets it, in the product and in the
// suite: which tabs each shows and which tab a page code opens on; logos
// imported into a category made on the spot, listed, one deleted; in the
// suite borders, textures, LUTs and brush shapes imported into their tabs.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "AbrWriter.h"

using namespace apptest;

namespace {

#ifdef SCALORA_APP_SUITE
constexpr bool kSuite = true;
#else
constexpr bool kSuite = false;
#endif

QString dataFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/" + AppHost::productName();
}

QString writeImage(const QString& path, int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(200, 40, 40, 120) : QColor(30, 90, 160));
    EXPECT_TRUE(image.save(path));
    return path;
}

QString jsQuoted(const QString& text) {
    QString t = text;
    t.replace('\\', "\\\\").replace('\'', "\\'").replace('\n', "\\n");
    return "'" + t + "'";
}

QString jsList(const QStringList& items) {
    QStringList quoted;
    for (const QString& s : items)
        quoted << jsQuoted(s);
    return "[" + quoted.join(',') + "]";
}

// Opens the dialog at a page code and waits until it is on screen.
::testing::AssertionResult openAt(int page) {
    if (ask(QStringLiteral("ExtrasManager.open(%1)").arg(page)) != "true")
        return ::testing::AssertionFailure() << "not opened";
    if (!waitFor("ExtrasManager.isOpen()", "true")) return ::testing::AssertionFailure() << "not on screen";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult closeIt() {
    ask("ExtrasManager.close()");
    if (!waitFor("ExtrasManager.isOpen()", "false")) return ::testing::AssertionFailure() << "still open";
    return ::testing::AssertionSuccess();
}

// Imports files on the current tab into a category made on the spot.
void importInto(const QStringList& files, const QString& newCategory) {
    ask("SXMainWindow.files.answerSaveDialogs(" + jsList({files.join('\n')}) + ")");
    ask("SXMainWindow.files.answerValueDialogs(['Add Category...', " + jsQuoted(newCategory) + "])");
    ask("SXMainWindow.files.answerDialogs(['Close'])");
    ask("SXMainWindow.files.takeShownDialogs()");
    EXPECT_EQ(ask("ExtrasManager.press('BtnImport')"), "true");
}

} // namespace

TEST(ExtrasManagerApp, TabsPageCodesImportAndDelete) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();

    // Which tabs each configuration shows, and where each page code lands
    // (a removed tab gives the one after it; a code outside the table
    // leaves Watermarks).
    ASSERT_TRUE(openAt(0));
    EXPECT_EQ(
        ask("ExtrasManager.tabs().join(',')"),
        kSuite ? "Presets,Resize,Backgrounds,Borders,Textures,LUTs,Brush Shapes,Sun Flares,Watermarks,Skies"
               : "Resize,Watermarks");
    ASSERT_TRUE(closeIt());
    const struct {
        int page;
        const char* product;
        const char* suite;
    } pages[] = {
        {0, "Resize", "Presets"},         {1, "Resize", "Resize"},          {3, "Watermarks", "Borders"},
        {5, "Watermarks", "LUTs"},        {10, "Watermarks", "Sun Flares"}, {11, "Watermarks", "Skies"},
        {12, "Watermarks", "Watermarks"}, {99, "Watermarks", "Watermarks"},
    };
    for (const auto& p : pages) {
        ASSERT_TRUE(openAt(p.page)) << p.page;
        EXPECT_EQ(ask("ExtrasManager.currentTab()"), kSuite ? p.suite : p.product) << p.page;
        ASSERT_TRUE(closeIt());
    }

    // Two logos with transparency into a new category "Logos".
    const QString in = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/extras-in";
    QDir().mkpath(in);
    const QString red = writeImage(in + "/RedDot.png", 300, 200, true);
    const QString blue = writeImage(in + "/BlueText.png", 400, 160, true);
    ASSERT_TRUE(openAt(12));
    EXPECT_EQ(ask("ExtrasManager.buttons().join(',')"), "Import 1,DeleteCategory 0,DeleteItem 0");
    importInto({red, blue}, "Logos");
    EXPECT_TRUE(waitFor("ExtrasManager.items().join(',')", "BlueText,RedDot"))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("ExtrasManager.categories().join(',')"), "Logos");
    EXPECT_TRUE(ask("SXMainWindow.files.takeShownDialogs().join(',')").contains("Import Report"));
    const QString logos = dataFolder() + "/Watermarks/Logos";
    EXPECT_TRUE(QFileInfo(logos + "/RedDot.png").isFile());
    EXPECT_TRUE(QFileInfo(logos + "/BlueText.png").isFile());

    // One deleted after the question.
    EXPECT_EQ(ask("ExtrasManager.selectItems(['RedDot'])"), "1");
    EXPECT_EQ(ask("ExtrasManager.buttons().join(',')"), "Import 1,DeleteCategory 1,DeleteItem 1");
    ask("SXMainWindow.files.answerDialogs(['OK'])");
    EXPECT_EQ(ask("ExtrasManager.press('BtnDeleteItem')"), "true");
    EXPECT_TRUE(waitFor("ExtrasManager.items().join(',')", "BlueText"));
    EXPECT_FALSE(QFileInfo::exists(logos + "/RedDot.png"));
    EXPECT_TRUE(QFileInfo(logos + "/BlueText.png").isFile());
    ASSERT_TRUE(closeIt());

    if (kSuite) {
        // A border (transparent), a texture, a LUT and a brush file, each
        // into a category of its own tab.
        const QString border = writeImage(in + "/Frame.png", 800, 600, true);
        const QString texture = writeImage(in + "/Paper.png", 1024, 1024, false);
        const QString cube = in + "/Warm.cube";
        {
            QFile f(cube);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        }
        const QString abr = in + "/Shapes.abr";
        {
            AbrWriter w;
            w.u16(2).u16(1);
            AbrWriter body;
            body.u32(0).u16(25).ustr(u"Round.Soft");
            body.u8(1).u16(0).u16(0).u16(2).u16(3).u32(0).u32(0).u32(2).u32(3);
            body.u16(8).u8(0).raw(std::vector<uint8_t>{0, 64, 128, 255, 255, 255});
            w.u16(2).u32(uint32_t(body.bytes.size())).raw(body.bytes);
            QFile f(abr);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(w.bytes.data()), qint64(w.bytes.size()));
        }
        const struct {
            int page;
            QString file;
            const char* category;
            const char* item;
            const char* written;
        } kinds[] = {
            {3, border, "Frames", "Frame", "Borders/Large/Frames/Frame.png"},
            {4, texture, "Papers", "Paper", "Textures/Large/Papers/Paper.jpg"},
            {5, cube, "Film", "Warm", "Color Tables/Film/Warm.cube"},
            {2, texture, "Walls", "Paper", "Backgrounds/Walls/Paper.jpg"},
        };
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.category);
            ASSERT_TRUE(openAt(k.page));
            importInto({k.file}, k.category);
            EXPECT_TRUE(waitFor("ExtrasManager.items().join(',')", k.item))
                << AppHost::logText().toStdString();
            EXPECT_TRUE(QFileInfo(dataFolder() + "/" + k.written).isFile()) << k.written;
            ASSERT_TRUE(closeIt());
        }
        EXPECT_TRUE(QFileInfo(dataFolder() + "/Borders/Large/Frames/Small/Frame.png").isFile());
        EXPECT_TRUE(QFileInfo(dataFolder() + "/Textures/Large/Papers/Small/Paper.jpg").isFile());

        // Page 9 opens Brush Shapes and asks for the files at once.
        ask("SXMainWindow.files.answerSaveDialogs(" + jsList({abr}) + ")");
        ask("SXMainWindow.files.answerValueDialogs(['Add Category...', 'Shapes'])");
        ask("SXMainWindow.files.answerDialogs(['Close'])");
        ASSERT_TRUE(openAt(9));
        EXPECT_EQ(ask("ExtrasManager.currentTab()"), "Brush Shapes");
        EXPECT_TRUE(waitFor("ExtrasManager.items().join(',')", "Round")) << AppHost::logText().toStdString();
        EXPECT_TRUE(QFileInfo(dataFolder() + "/Custom Brushes/Shapes/Round.tif").isFile());
        ASSERT_TRUE(closeIt());
    }

    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    int code = -1;
    ASSERT_TRUE(app.waitForExit(30000, &code));
    EXPECT_EQ(code, 0);
}
