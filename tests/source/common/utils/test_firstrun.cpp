// The first-run rules (which product and module greet, with which
// controller) and the "Getting Started" springboard answered through the
// dialog seam: the rows' buttons, a refused folder, a close without a
// choice.
#include <gtest/gtest.h>

#include <QTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QStringList>
#include <QTranslator>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <typeinfo>

#include "sxfirstruncontroller.h"
#include "sxfirstrunspringboard.h"
#include "sxsettings.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QString id(CFStringRef module) {
    return VXQtStringFromCF(module);
}

TEST(FirstRunRules, CreateGivesEachProductAndModuleItsController) {
    enum Kind { kNone, kBrowse, kEdit, kResize, kHDR };
    struct Case {
        int product;
        CFStringRef module;
        Kind kind;
    };
    const Case cases[] = {
        {1, kVXKMFPluginIDBrowse, kBrowse}, {1, kVXKMFPluginIDProcess, kEdit},
        {1, kVXKMFPluginIDGrowix, kResize}, {1, kVXKMFPluginIDHDR, kNone},
        {3, kVXKMFPluginIDProcess, kEdit},  {3, kVXKMFPluginIDBrowse, kNone},
        {7, kVXKMFPluginIDBrowse, kBrowse}, {7, kVXKMFPluginIDGrowix, kResize},
        {7, kVXKMFPluginIDProcess, kNone},  {16, kVXKMFPluginIDHDR, kHDR},
        {16, kVXKMFPluginIDProcess, kEdit}, {16, kVXKMFPluginIDGrowix, kResize},
        {16, kVXKMFPluginIDBrowse, kNone},  {11, kVXKMFPluginIDBrowse, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.product).arg(id(c.module)).toStdString());
        IVXFirstRunController* controller = SXFirstRunController::create(c.product, id(c.module), nullptr);
        switch (c.kind) {
        case kNone:
            EXPECT_EQ(controller, nullptr);
            break;
        case kBrowse:
            EXPECT_NE(dynamic_cast<SXFirstRunControllerBrowse*>(controller), nullptr);
            break;
        case kEdit:
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(typeid(*controller), typeid(SXFirstRunControllerEdit));
            break;
        case kResize:
            EXPECT_NE(dynamic_cast<SXFirstRunControllerResize*>(controller), nullptr);
            break;
        case kHDR:
            EXPECT_NE(dynamic_cast<SXFirstRunControllerHDR*>(controller), nullptr);
            break;
        }
        if (controller) {
            EXPECT_EQ(controller->productId(), c.product);
            EXPECT_EQ(controller->moduleId(), id(c.module));
            controller->Release();
        }
    }
}

TEST(FirstRunRules, ShouldShowFollowsTheSettingTheBookmarkAndForce) {
    SXSettings* s = SXSettings::sharedInstance();
    const QString browse = id(kVXKMFPluginIDBrowse);
    s->setShowFirstRunBrowse(true);
    EXPECT_TRUE(SXFirstRunController::shouldShow(7, browse, false));
    EXPECT_FALSE(SXFirstRunController::shouldShow(7, id(kVXKMFPluginIDGrowix), false));
    EXPECT_FALSE(SXFirstRunController::shouldShow(16, id(kVXKMFPluginIDHDR), true));
    EXPECT_FALSE(SXFirstRunController::shouldShow(3, browse, true));
    s->setShowFirstRunBrowse(false);
    EXPECT_FALSE(SXFirstRunController::shouldShow(7, browse, false));
    EXPECT_TRUE(SXFirstRunController::shouldShow(7, browse, true));
    // Product 1 greets while its remembered location is empty; the
    // settings start with the default location.
    EXPECT_FALSE(SXFirstRunController::shouldShow(1, browse, false));
    EXPECT_TRUE(SXFirstRunController::shouldShow(1, browse, true));
    s->setShowFirstRunBrowse(true);
}

TEST(FirstRunRules, TheEditResizeAndHDRControllersOnlyClearTheirOwnSetting) {
    SXSettings* s = SXSettings::sharedInstance();
    s->setShowFirstRunEdit(true);
    s->setShowFirstRunResize(true);
    s->setShowFirstRunBrowse(true);
    IVXFirstRunController* hdr = SXFirstRunController::create(16, id(kVXKMFPluginIDHDR), nullptr);
    hdr->showFirstRun(true);
    hdr->clearFirstRunFlag();
    hdr->Release();
    EXPECT_TRUE(s->showFirstRunEdit());
    EXPECT_TRUE(s->showFirstRunResize());
    IVXFirstRunController* resize = SXFirstRunController::create(7, id(kVXKMFPluginIDGrowix), nullptr);
    resize->showFirstRun(false);
    resize->clearFirstRunFlag();
    resize->Release();
    EXPECT_FALSE(s->showFirstRunResize());
    EXPECT_TRUE(s->showFirstRunEdit());
    EXPECT_TRUE(s->showFirstRunBrowse());
    IVXFirstRunController* edit = SXFirstRunController::create(3, id(kVXKMFPluginIDProcess), nullptr);
    edit->clearFirstRunFlag();
    edit->Release();
    EXPECT_FALSE(s->showFirstRunEdit());
}

// The springboard through the seam: each answer in turn, with the folder
// and file choosers answered too.
class Springboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRoot.isValid());
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            mAsked << request.title;
            if (request.title == QLatin1String("Getting Started")) {
                mButtons = request.customButtons;
                if (mAnswers.isEmpty()) return int(request.escapeButton);
                return mAnswers.takeFirst();
            }
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
            if (request.kind != QLatin1String("folder") || mFolder.isEmpty()) return false;
            *value = mFolder;
            return true;
        });
        TessolDialogSeam::setFileResponder(
            [this](const TessolFileDialogRequest&, QString*) { return mFile; });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setFileResponder({});
    }
    QTemporaryDir mRoot;
    QList<int> mAnswers;
    QStringList mAsked, mButtons;
    QString mFolder, mFile;
};

TEST_F(Springboard, TheRowsOfTheResizeProduct) {
    SXFirstRunSpringboard board;
    EXPECT_EQ(board.windowTitle(), QStringLiteral("Getting Started"));
    EXPECT_EQ(board.size(), QSize(787, 384));
    auto* edit = board.findChild<QPushButton*>(QStringLiteral("mEditSinglePhotoButton"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Resize Photo"));
    board.run();
    // No sample photo ships with this build: its link is not offered.
    EXPECT_EQ(mButtons, (QStringList{"Resize Photo", "Browse Folder", "Create Catalog"}));
    EXPECT_EQ(board.choice(), SXFirstRunSpringboard::kNone);
    EXPECT_NE(board.result(), QDialog::Accepted);
}

// The springboard in German and Japanese, with the translation a start in
// that language loads: its title and its long sentences. Before, the title
// "Getting Started" stayed English in every language, and so did the
// suite's catalog sentence.
TEST_F(Springboard, ItSpeaksTheStartsLanguage) {
    const struct {
        const char* code;
        const char* title;
        const char* catalog; // a part of the catalog row's sentence
    } rows[] = {
        {"de", "Erste Schritte", "Katalogisieren Sie Ihre Fotos"},
        {"ja", "はじめに", "写真をカタログに登録すると"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        QTranslator translator;
        ASSERT_TRUE(translator.load(
            QStringLiteral(SCALORA_LOCALIZATION_DIR "/Stratix_%1.qm").arg(QLatin1String(row.code))));
        QCoreApplication::installTranslator(&translator);
        {
            SXFirstRunSpringboard board;
            EXPECT_EQ(board.windowTitle(), QString::fromUtf8(row.title));
            QStringList sentences;
            for (QLabel* label : board.findChildren<QLabel*>())
                sentences << label->text();
            EXPECT_EQ(sentences.filter(QString::fromUtf8(row.catalog)).size(), 1)
                << sentences.join('\n').toStdString();
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(Springboard, ChoicesCarryTheirPath) {
    const QString folder = mRoot.filePath(QStringLiteral("Photos"));
    QDir().mkpath(folder);
    const QString photo = QDir(folder).filePath(QStringLiteral("IMG_0001.jpg"));
    QFile(photo).open(QIODevice::WriteOnly);
    struct Case {
        int button;
        int choice;
        QString path;
    };
    for (const Case& c : {Case{1, SXFirstRunSpringboard::kBrowseFolder, folder},
                          Case{2, SXFirstRunSpringboard::kCatalogFolder, folder},
                          Case{0, SXFirstRunSpringboard::kEditPhoto, photo}}) {
        SCOPED_TRACE(c.button);
        mFolder = folder;
        mFile = photo;
        mAnswers = {TessolDialogSeam::customButtonAnswer(c.button)};
        SXFirstRunSpringboard board;
        EXPECT_TRUE(board.run());
        EXPECT_EQ(board.choice(), c.choice);
        EXPECT_EQ(board.chosenPath(), c.path);
    }
}

// A hidden folder cannot be browsed: the box says so and the springboard
// stays open; a chooser cancelled leaves it open too; Close ends it
// without a choice to carry out.
TEST_F(Springboard, ARefusedFolderKeepsTheSpringboardOpen) {
    const QString hidden = mRoot.filePath(QStringLiteral(".hidden"));
    QDir().mkpath(hidden);
    mFolder = hidden;
    mAnswers = {TessolDialogSeam::customButtonAnswer(1), TessolDialogSeam::customButtonAnswer(2)};
    SXFirstRunSpringboard board;
    EXPECT_FALSE(board.run());
    EXPECT_TRUE(mAsked.contains("Unable to Browse Folder")) << mAsked.join(',').toStdString();
    EXPECT_TRUE(mAsked.contains("Unable to Catalog Folder")) << mAsked.join(',').toStdString();
    EXPECT_EQ(mAsked.count("Getting Started"), 3);
    EXPECT_TRUE(board.chosenPath().isEmpty());
}

// Closing the springboard carries nothing out and the setting is cleared
// all the same.
TEST_F(Springboard, ClosingChoosesNothingAndClearsTheSetting) {
    SXSettings* s = SXSettings::sharedInstance();
    s->setShowFirstRunBrowse(true);
    IVXFirstRunController* browse = SXFirstRunController::create(7, id(kVXKMFPluginIDBrowse), nullptr);
    browse->showFirstRun(false);
    browse->Release();
    EXPECT_FALSE(s->showFirstRunBrowse());
    EXPECT_FALSE(SXFirstRunController::shouldShow(7, id(kVXKMFPluginIDBrowse), false));
    EXPECT_EQ(0, SXFirstRunControllerBrowse::carryOut(SXFirstRunSpringboard::kNone, QString()));
    s->setShowFirstRunBrowse(true);
}

} // namespace

// The page shown on screen (no seam answers it) closes choosing nothing
// when photos handed over from outside dismiss it.
TEST(SpringboardOnScreen, PhotosHandedOverCloseThePage) {
    SXFirstRunSpringboard board;
    QTimer::singleShot(0, [] { SXFirstRunSpringboard::dismissShown(); });
    // Should the dismissal not come, the page is closed a while later
    // (and the test fails on its result).
    QTimer::singleShot(5000, &board, [&board] {
        ADD_FAILURE() << "the page stayed open";
        board.done(QDialog::Accepted);
    });
    EXPECT_FALSE(board.run());
    EXPECT_EQ(board.choice(), SXFirstRunSpringboard::kNone);
    SXFirstRunSpringboard::dismissShown(); // nothing shown: nothing happens
}
