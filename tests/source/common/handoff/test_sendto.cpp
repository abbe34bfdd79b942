// The send-to questions: the "Edit In" dialog's controls and what it writes
// into the edit options, the folder question for photos that cannot be
// written, and the add-as-layer dialog's three outcomes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "SXDocMgr.h"
#include "SXSendTo.h"
#include "docmgr_support.h"
#include "sxsettings.h"
#include "unprivileged.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolDialogSeam.h"

using namespace docmgrtest;

namespace {

// Each entry's location comes from createWithPath and is released once in the destructor. A copy
// would release the same pointers again, so the tests keep one named Photos alive for as long as a
// dialog or request uses its entries.
struct Photos {
    QList<SXPhotoLocationEntry> entries;
    explicit Photos(const QStringList& paths) {
        for (const QString& p : paths)
            entries.append({VXPhotoLocation::createWithPath(VXQtPath(p)), 0, 0});
    }
    ~Photos() {
        for (auto& e : entries)
            e.location->Release();
    }
};

// Answers message boxes with Ok and the folder question with `folder`.
struct Seam {
    // The responders capture this object, so it has to stay in place until its destructor has
    // removed them. The destructor also clears the runner, which is why tests holding a Seam can
    // leave lambdas with references to their locals installed until they end.
    QStringList titles;
    QStringList folderCaptions;
    QString folder;
    Seam() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            titles << r.title;
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            // The caption is recorded before the answer is chosen, so a declined folder question
            // is counted too. An empty folder means declined: the responder returns false and
            // leaves the value alone.
            folderCaptions << r.title;
            if (folder.isEmpty()) return false;
            *value = folder;
            return true;
        });
    }
    ~Seam() {
        TessolDialogSeam::setResponder(nullptr);
        TessolDialogSeam::setValueResponder(nullptr);
        SXSendTo::setRunner(nullptr);
    }
};

QString writablePhoto(const QString& folderName, const QString& name = QStringLiteral("p.jpg")) {
    const QString path = QDir(freshFolder(folderName)).filePath(name);
    EXPECT_EQ(0, writePhoto(path, kVXImageFormatJPEG, 8, 8));
    return path;
}

// Goes through the real button, so the dialog's own handling of Ok decides what happens. The click
// may leave the dialog unaccepted; callers read result() afterwards.
void clickOk(QDialogButtonBox* box) {
    box->button(QDialogButtonBox::Ok)->click();
}

} // namespace

TEST(EditInDialog, JpegForcesEightBitAndTheChoicesReachTheOptions) {
    Seam seam;
    Photos photos({writablePhoto("editin")});
    SXDocEditOptions options;
    options.fileFormat = 4;
    options.bitDepth = 16;
    // The runner stands in for running the dialog: it gets the prepared dialog, works its controls
    // and returns the result that ask() acts on. Checks in here are EXPECT ones, since ASSERT
    // returns without a value and would not compile in a lambda returning int.
    SXSendTo::setRunner([](QDialog* d) {
        auto* dlg = static_cast<SXSendToExternalAppDlg*>(d);
        EXPECT_EQ(QStringLiteral("Edit In GIMP"), dlg->windowTitle());
        EXPECT_EQ(QStringLiteral("Edit"), dlg->buttonBox->button(QDialogButtonBox::Ok)->text());
        EXPECT_TRUE(dlg->radioEditACopy->isChecked());
        EXPECT_TRUE(dlg->radioEditOriginal->isEnabled());
        EXPECT_EQ(16, dlg->popupBitDepth->currentData().toInt());
        // The order matters. Item 2 pulls the depth from 16 down to 8 and locks the popup; item 1
        // then unlocks it without bringing 16 back, and that is why the options end with a depth
        // of 8.
        dlg->popupFileFormat->setCurrentIndex(dlg->popupFileFormat->findData(2));
        EXPECT_EQ(8, dlg->popupBitDepth->currentData().toInt());
        EXPECT_FALSE(dlg->popupBitDepth->isEnabled());
        dlg->popupFileFormat->setCurrentIndex(dlg->popupFileFormat->findData(1));
        EXPECT_TRUE(dlg->popupBitDepth->isEnabled());
        EXPECT_EQ(8, dlg->popupBitDepth->currentData().toInt()) << "going back keeps 8-bit";
        // Out-of-range resolutions cannot be entered.
        int pos = 0;
        // validate() takes its text and position by non-const reference, hence the two variables.
        // It is asked directly because setText() does not apply the validator.
        QString big = QStringLiteral("10001");
        EXPECT_NE(QValidator::Acceptable, dlg->editTextResolution->validator()->validate(big, pos));
        dlg->editTextResolution->setText(QStringLiteral("240"));
        dlg->dontAskAgainCheckBox->setChecked(true);
        clickOk(dlg->buttonBox);
        return dlg->result();
    });
    SXSendToExternalAppDlg dialog;
    ASSERT_TRUE(dialog.ask(photos.entries, QStringLiteral("GIMP"), options));
    // The popup's item data is not the stored format: the item last chosen carries 1, and together
    // with a depth of 8 it comes out as 3.
    EXPECT_EQ(3, options.fileFormat);
    EXPECT_EQ(8, options.bitDepth);
    EXPECT_EQ(240, options.resolution);
    EXPECT_EQ(SXDocEditOptions::kActionEditCopy, options.action);
    EXPECT_FALSE(options.colorProfile.isEmpty());
    EXPECT_FALSE(SXSettings::sharedInstance()->showDocEditOptions());
    // The settings object is shared across tests, so the effect of the ticked box is undone here.
    SXSettings::sharedInstance()->setShowDocEditOptions(true);
}

TEST(EditInDialog, ExpandedStateIsRememberedFromTheLastAcceptedDialog) {
    Seam seam;
    Photos photos({writablePhoto("expanded")});
    // Each round accepts one dialog and then opens a fresh one, which can know the state only from
    // what the first left behind. Running true and then false shows that collapsing is remembered
    // as well as expanding.
    for (bool expanded : {true, false}) {
        SXSendTo::setRunner([expanded](QDialog* d) {
            auto* dlg = static_cast<SXSendToExternalAppDlg*>(d);
            dlg->copyOptionsButton->setChecked(expanded);
            // isHidden() tells whether the group itself was hidden, so it also works while the
            // dialog is not on screen, where isVisible() would be false either way.
            EXPECT_EQ(!expanded, dlg->groupBoxCopyOptions->isHidden());
            clickOk(dlg->buttonBox);
            return dlg->result();
        });
        SXDocEditOptions options;
        SXSendToExternalAppDlg first;
        ASSERT_TRUE(first.ask(photos.entries, QStringLiteral("GIMP"), options));
        SXSendTo::setRunner([expanded](QDialog* d) {
            auto* dlg = static_cast<SXSendToExternalAppDlg*>(d);
            EXPECT_EQ(expanded, dlg->copyOptionsButton->isChecked());
            EXPECT_EQ(!expanded, dlg->groupBoxCopyOptions->isHidden());
            return int(QDialog::Rejected);
        });
        SXSendToExternalAppDlg second;
        EXPECT_FALSE(second.ask(photos.entries, QStringLiteral("GIMP"), options));
    }
}

TEST(EditInDialog, UnwritablePhotosDisableEditOriginalAndAskForAFolder) {
    Seam seam;
    const QString photo = writablePhoto("locked-editin");
    const QString folder = QFileInfo(photo).path();
    const QString target = freshFolder("editin-target");
    // Permission bits do not hold back root, so the question is asked below as an ordinary user.
    // That user gets both folders; only the photo's folder then loses its write bits, and the
    // target stays usable as the alternative.
    scalora_test::handToUnprivilegedUser(folder.toStdString());
    scalora_test::handToUnprivilegedUser(target.toStdString());
    QFile::setPermissions(photo, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The folder keeps its execute bits so the photo in it can still be reached and read; only
    // writing is taken away.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                      QFile::ReadGroup | QFile::ExeGroup);
    Photos photos({photo});

    struct Case {
        const char* what;
        QString folder;
        bool accepted;
    };
    for (const Case& c : QList<Case>{{"no folder", QString(), false}, {"a folder", target, true}}) {
        seam.titles.clear();
        seam.folderCaptions.clear();
        seam.folder = c.folder;
        bool stayedOpen = false;
        SXSendTo::setRunner([&](QDialog* d) {
            auto* dlg = static_cast<SXSendToExternalAppDlg*>(d);
            EXPECT_FALSE(dlg->radioEditOriginal->isEnabled());
            EXPECT_TRUE(dlg->labelEditOriginal->styleSheet().contains("128,128,128"));
            clickOk(dlg->buttonBox);
            // Without a folder, Ok does not accept the dialog. Cancel then ends it, and the flag
            // records that this way out was needed.
            if (dlg->result() != QDialog::Accepted) {
                stayedOpen = true;
                dlg->buttonBox->button(QDialogButtonBox::Cancel)->click();
            }
            return dlg->result();
        });
        SXDocEditOptions options;
        bool answered = false;
        {
            // The block confines the changed user to the question itself. The dialog is declared
            // after the guard and so is destroyed before it.
            scalora_test::AsUnprivilegedUser nobody;
            ASSERT_TRUE(nobody.ok());
            SXSendToExternalAppDlg dialog;
            answered = dialog.ask(photos.entries, QStringLiteral("Krita"), options);
        }
        EXPECT_EQ(c.accepted, answered) << c.what;
        EXPECT_EQ(!c.accepted, stayedOpen) << c.what;
        // Both rounds expect exactly one warning and one folder question, whether or not a folder
        // is then given.
        EXPECT_EQ(1, seam.titles.size()) << "the warning";
        EXPECT_EQ(QStringList{"Choose an alternate place to save the photos"}, seam.folderCaptions);
        if (c.accepted) {
            // The one chosen folder has to arrive in both fields.
            EXPECT_EQ(target, options.copyFolder.toString());
            EXPECT_EQ(target, options.sourceFolder.toString());
        }
    }
}

TEST(AddAsLayerDialog, ThreeOutcomes) {
    Seam seam;
    Photos photos({writablePhoto("layer")});
    struct Case {
        const char* button;
        bool answered;
        int32_t action;
    };
    const QList<Case> cases = {
        {"New Photo", true, SXDocEditOptions::kActionEditCopy},
        {"Add as Layer", true, SXDocEditOptions::kActionAddAsLayer},
        {"Cancel", false, -1},
    };
    for (const Case& c : cases) {
        SXSendTo::setRunner([&c](QDialog* d) {
            auto* dlg = static_cast<SXSendToAddAsLayerDlg*>(d);
            EXPECT_EQ(QStringLiteral("Do you want to add this photo as a layer, or open it as a new photo?"),
                      dlg->label->text());
            // Buttons are found by their visible text, so a changed label needs the same change in
            // the table above.
            for (QAbstractButton* b : dlg->buttonBox->buttons())
                if (b->text() == QLatin1String(c.button)) b->click();
            return dlg->result();
        });
        SXDocEditOptions options;
        // No outcome sets -1, so finding it after Cancel shows that the options were left alone.
        // The other two buttons both answer true and differ only in the action.
        options.action = -1;
        SXSendToAddAsLayerDlg dialog;
        EXPECT_EQ(c.answered,
                  dialog.ask(photos.entries, QStringLiteral("com.example.stratix"), false, options))
            << c.button;
        EXPECT_EQ(c.action, options.action) << c.button;
    }
}

TEST(SendTo, InstalledAskerAnswersTheDocumentManagersQuestions) {
    Seam seam;
    Photos photos({writablePhoto("asker")});
    SXDocMgr* docs = SXDocMgr::instance();
    SXSendTo::installAsker(docs);
    QStringList shown;
    SXSendTo::setRunner([&shown](QDialog* d) {
        // The object name shows which dialog was run, and the list shows that it ran once.
        shown << d->objectName();
        return int(QDialog::Rejected);
    });
    SXOpenInfo request;
    for (const auto& e : photos.entries)
        request.appendPhoto(e.location);
    request.setPluginID(QStringLiteral("GIMP"));
    // Declining the dialog is not an error: loadDocs still returns 0.
    EXPECT_EQ(0, docs->loadDocs(request));
    EXPECT_EQ(QStringList{"SXSendToExternalAppDlg"}, shown);
    // The document manager outlives this test, so the asker is taken out again.
    docs->setEditOptionsAsker(nullptr);
}

// Pictures of the dialog for review (run under a display with
// SCALORA_SHOT_DIR set); skipped otherwise.
TEST(EditInDialog, Picture) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    // An unset variable and an empty one both read as empty, and both skip the test.
    if (dir.isEmpty()) GTEST_SKIP() << "SCALORA_SHOT_DIR not set";
    Photos photos({writablePhoto("picture")});
    // Set before the dialog is made, so that it opens with the copy options expanded.
    SXSettings::sharedInstance()->setDocEditColorOptionsExpanded(true);
    SXSendTo::setRunner([&dir](QDialog* d) {
        auto* dlg = static_cast<SXSendToExternalAppDlg*>(d);
        dlg->show();
        dlg->adjustSize();
        // Lets the pending show and layout events run before the dialog is grabbed.
        QApplication::processEvents();
        dlg->grab().save(QDir(dir).filePath("edit-in-dialog.png"));
        return int(QDialog::Rejected);
    });
    SXDocEditOptions options;
    SXSendToExternalAppDlg dialog;
    dialog.ask(photos.entries, QStringLiteral("GIMP 2"), options);
    // There is no Seam here to clear the runner, and the lambda refers to the local dir, so it
    // must not outlive the test.
    SXSendTo::setRunner(nullptr);
}
