// The watermark pane of the export dialog and its entry panes: what loading
// and each control write into an entry, the list's validation and reset,
// and the live preview through the preview service (composition rhythm,
// logos loaded then drawn, and a pane closed while its jobs run).

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include "exportdlg_fixture.h"
#include "sxassetmgr.h"
#include "SXRenameEngine.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportstyles.h"
#include "sxexportwatermarkpane.h"
#include "sxexportwatermarkparams.h"
#include "sxlogowatermarkpane.h"
#include "sxtextwatermarkpane.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolTokenBox.h"

using export_test::Owner;
using exportdlg_test::DlgFixture;
using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// Sizes, inset and opacity all differ (33, 7, 80), and the fill has a colour although it is
// switched off, so a field that is dropped or stored in another's place shows up when the entry is
// compared after a load and a save.
Owner<SXExportWatermarkEntry> textEntry() {
    Owner<SXExportWatermarkEntry> e(new SXExportWatermarkEntry());
    SXExportWatermarkEntry& x = *e.get();
    x.mType = SXExportWatermarkEntry::kTypeText;
    x.mExpanded = true;
    x.mText = QStringLiteral("Hello {filename}");
    x.mTextFont = QStringLiteral("No Such Family Zq");
    x.mTextFontColor = QColor(10, 20, 30);
    x.mTextFontFillColor = QColor(200, 100, 50);
    x.mTextFontFillEnabled = false;
    x.mTextAlign = 2;
    x.mTextItalic = true;
    x.mSize = 33;
    x.mInset = 7;
    x.mOpacity = 80;
    x.mLocation = 11; // outside the grid: kept as stored
    return e;
}

// Saving writes into the entry it is handed. The tests therefore save into a copy and keep the
// original to compare with and to start the next copy from.
Owner<SXExportWatermarkEntry> copyOf(const SXExportWatermarkEntry& e) {
    return Owner<SXExportWatermarkEntry>(e.copy());
}

} // namespace

class WatermarkPane : public DlgFixture {
protected:
    void SetUp() override {
        // The base set-up goes first because the folders below are built on dir, which comes from
        // the base fixture.
        DlgFixture::SetUp();
        // The product's folders under the test's own data folders.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir + "/system"));
        // The argument false asks for the factory folder and true for the user's. Both are asked
        // for after XDG_DATA_DIRS has been set, and both exist and hold their files before
        // loadAssets runs.
        factory = SXAssetMgr::instance()->watermarkFolder(false).toString();
        user = SXAssetMgr::instance()->watermarkFolder(true).toString();
        QDir().mkpath(factory);
        QDir().mkpath(user);
        const QString logo = qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                             "/source/common/resources/watermarks/Copyright_Symbol.png";
        QFile::copy(logo, factory + "/Copyright_Symbol.png");
        SXAssetMgr::instance()->loadAssets();
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        // The service is shared before any pane or dialog is made. The fixture keeps its own
        // pointer to pause it, count its jobs and release it at the end.
        VXPreviewSvc::setSharedInstance(svc);
        svc->resume();
    }
    void TearDown() override {
        // The order matters: the service is shut down first, then taken back as the shared
        // instance, and only then released, so that the shared pointer never refers to a service
        // the fixture has given up.
        svc->shutdown();
        VXPreviewSvc::setSharedInstance(nullptr);
        svc->Release();
        DlgFixture::TearDown();
    }
    QString factory, user;
    VXPreviewSvc* svc = nullptr;
};

// Loads an entry, saves it back unchanged, then works the controls one after the other and
// compares what the pane saves with an entry that has had the same edits made by hand.
TEST_F(WatermarkPane, TextEntryLoadsSilentlyAndEachControlWritesExactlyItsField) {
    SXTextWatermarkPane pane;
    // The spy is attached before loadEntry, so a signal sent while the controls are being filled
    // would be counted too.
    QSignalSpy changed(&pane, &SXWatermarkPaneBase::paramsChanged);
    Owner<SXExportWatermarkEntry> stored = textEntry();
    pane.loadEntry(*stored.get());
    EXPECT_EQ(changed.count(), 0) << "loading emits nothing";
    EXPECT_EQ(pane.locationGroup()->checkedId(), -1) << "a location outside the grid checks no button";

    // Saved unchanged: the uninstalled font and the odd location come back.
    Owner<SXExportWatermarkEntry> round = copyOf(*stored.get());
    // The save goes into an equal copy, so nothing differs and mChanged has to stay false. A pane
    // that read the font back from the font box or the location from the checked button would lose
    // both values here.
    pane.saveEntry(*round.get());
    EXPECT_TRUE(*round.get() == *stored.get());
    EXPECT_FALSE(round.get()->mChanged);
    EXPECT_EQ(round.get()->mTextFont, "No Such Family Zq");
    EXPECT_EQ(round.get()->mLocation, 11);

    // Answers the colour request of the "colour" step: onTextColorButton takes this text from the
    // queue, and #00ff00 has to arrive in the entry as QColor(0, 255, 0).
    names.push_back(QStringLiteral("#00ff00"));
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void(SXExportWatermarkEntry&)> expect; // applied to the expected entry
    };
    // The steps build on each other, since the pane is not loaded again between them. After the
    // third step the expected entry has location 2, size 61 and inset 12, with everything else as
    // stored. A new step has to allow for the state the earlier ones leave, such as the fill box
    // that one click turns on.
    const Step steps[] = {
        {"location", [&] { pane.locationGroup()->button(2)->click(); },
         [](SXExportWatermarkEntry& e) { e.mLocation = 2; }},
        {"size", [&] { pane.sizeSlider()->setValue(61); }, [](SXExportWatermarkEntry& e) { e.mSize = 61; }},
        {"inset", [&] { pane.insetSlider()->setValue(12); },
         [](SXExportWatermarkEntry& e) { e.mInset = 12; }},
        {"opacity", [&] { pane.opacitySlider()->setValue(40); },
         [](SXExportWatermarkEntry& e) { e.mOpacity = 40; }},
        {"bold", [&] { pane.styleButton(0)->click(); },
         [](SXExportWatermarkEntry& e) { e.mTextBold = true; }},
        {"align", [&] { pane.alignButton(0)->click(); }, [](SXExportWatermarkEntry& e) { e.mTextAlign = 0; }},
        {"fill", [&] { pane.fillCheckBox()->click(); },
         [](SXExportWatermarkEntry& e) { e.mTextFontFillEnabled = true; }},
        {"colour", [&] { pane.onTextColorButton(); },
         [](SXExportWatermarkEntry& e) { e.mTextFontColor = QColor(0, 255, 0); }},
        {"text",
         [&] {
             // insertPlainText writes at the cursor, so the cursor is moved behind the token
             // first. The saved text must have the token back in its written form, "Hello
             // {filename}!".
             pane.tokenBox()->moveCursor(QTextCursor::End);
             pane.tokenBox()->insertPlainText(QStringLiteral("!"));
         },
         [](SXExportWatermarkEntry& e) { e.mText = QStringLiteral("Hello {filename}!"); }},
        {"font", [&] { pane.fontComboBox()->setCurrentIndex(0); },
         [&](SXExportWatermarkEntry& e) { e.mTextFont = pane.fontComboBox()->itemText(0); }},
    };
    Owner<SXExportWatermarkEntry> expected = copyOf(*stored.get());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = changed.count();
        step.act();
        // At least one signal is asked for, not exactly one, so a text pane control may report a
        // single action more than once.
        EXPECT_GE(changed.count(), before + 1) << "the control reports its change";
        step.expect(*expected.get());
        // Each save starts from a new copy of the stored entry. Whatever earlier steps changed can
        // then only come from the pane itself, not from an entry written before.
        Owner<SXExportWatermarkEntry> written = copyOf(*stored.get());
        pane.saveEntry(*written.get());
        // The expect functions change only the value and leave mChanged alone, while saving sets
        // it. Clearing it on both sides keeps the flag from deciding the comparison.
        expected.get()->mChanged = false;
        written.get()->mChanged = false;
        EXPECT_TRUE(*written.get() == *expected.get());
        EXPECT_EQ(written.get()->mText, expected.get()->mText);
        EXPECT_EQ(written.get()->mTextFont, expected.get()->mTextFont);
        EXPECT_EQ(written.get()->mTextFontColor, expected.get()->mTextFontColor);
    }
    // The entry was loaded with the fill off. The "fill" step has ticked the box since, and the
    // colour button has to follow it.
    EXPECT_TRUE(pane.fillColorButton()->isEnabled());
}

// Covers three states of the logo box: a logo found in the collection, a stored file that is not
// there, and a logo chosen by hand. After that it checks the controls one by one, as for the text
// pane.
TEST_F(WatermarkPane, LogoEntryKeepsAVanishedFileAndWritesTheChosenLogo) {
    SXLogoWatermarkPane pane;
    QSignalSpy changed(&pane, &SXWatermarkPaneBase::paramsChanged);
    Owner<SXExportWatermarkEntry> entry(SXExportWatermarkPane::makeLogoEntry());
    entry.get()->mRepeat = true;
    pane.loadEntry(*entry.get());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(pane.logoComboBox()->currentText(), "Copyright_Symbol");
    EXPECT_TRUE(pane.repeatCheckBox()->isChecked());

    // A stored logo that is not in the collection: no row, the file stays.
    Owner<SXExportWatermarkEntry> gone(SXExportWatermarkPane::makeLogoEntry());
    gone.get()->mFile = QStringLiteral("vanished.png");
    // Loading a second entry replaces the first in the same pane. No row can be selected for it,
    // so saving has to leave the file name alone instead of writing an empty one.
    pane.loadEntry(*gone.get());
    EXPECT_EQ(pane.logoComboBox()->currentIndex(), -1);
    Owner<SXExportWatermarkEntry> written = copyOf(*gone.get());
    pane.saveEntry(*written.get());
    EXPECT_EQ(written.get()->mFile, "vanished.png");
    EXPECT_FALSE(written.get()->mChanged);

    // Choosing the logo writes its name and folder.
    pane.logoComboBox()->setCurrentIndex(0);
    // The index really moves here, from -1 to 0. The count of 1 also covers both loads before it,
    // which sent nothing.
    EXPECT_EQ(changed.count(), 1);
    pane.saveEntry(*written.get());
    EXPECT_EQ(written.get()->mFile, "Copyright_Symbol.png");
    EXPECT_TRUE(written.get()->mFileFactory);
    EXPECT_TRUE(written.get()->mChanged);

    // Each control writes its own field and nothing else (text fields stay).
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void(SXExportWatermarkEntry&)> expect;
    };
    const Step steps[] = {
        {"location", [&] { pane.locationGroup()->button(7)->click(); },
         [](SXExportWatermarkEntry& e) { e.mLocation = 7; }},
        {"size", [&] { pane.sizeSlider()->setValue(22); }, [](SXExportWatermarkEntry& e) { e.mSize = 22; }},
        {"inset", [&] { pane.insetSlider()->setValue(9); }, [](SXExportWatermarkEntry& e) { e.mInset = 9; }},
        {"opacity", [&] { pane.opacitySlider()->setValue(35); },
         [](SXExportWatermarkEntry& e) { e.mOpacity = 35; }},
        {"repeat", [&] { pane.repeatCheckBox()->click(); },
         [](SXExportWatermarkEntry& e) { e.mRepeat = false; }},
    };
    // The base comes from an entry that the save above has already marked as changed, so mChanged
    // is true on both sides in every step and need not be cleared as in the text test.
    Owner<SXExportWatermarkEntry> base = copyOf(*written.get());
    // The logo pane must pass the text fields through untouched. They are given values here
    // because a loss would not show on empty ones.
    base.get()->mText = QStringLiteral("kept");
    base.get()->mTextFont = QStringLiteral("kept font");
    // Repeat starts switched on, so the single click in the last step turns it off and matches the
    // expected false.
    base.get()->mRepeat = true;
    pane.loadEntry(*base.get());
    Owner<SXExportWatermarkEntry> expected = copyOf(*base.get());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = changed.count();
        step.act();
        // Exactly one signal is allowed for each action here, which is stricter than in the text
        // test.
        EXPECT_EQ(changed.count(), before + 1);
        step.expect(*expected.get());
        Owner<SXExportWatermarkEntry> out = copyOf(*base.get());
        pane.saveEntry(*out.get());
        EXPECT_TRUE(*out.get() == *expected.get());
        EXPECT_EQ(out.get()->mText, "kept");
        EXPECT_EQ(out.get()->mTextFont, "kept font");
    }
}

// Uses a pane that stands alone, without a dialog, and follows its entry list through validation,
// loading, saving, reset and adding. The box counts run on through the whole test, so the second
// warning is expected as 2.
TEST_F(WatermarkPane, ListValidationResetAndUnknownEntries) {
    SXExportWatermarkPane pane(nullptr, nullptr);
    pane.createHeader();
    // An empty list is refused with a warning, in the same way as a logo without a file further
    // down.
    EXPECT_FALSE(pane.validate());
    EXPECT_EQ(boxCount("Watermark Missing"), 1);

    Owner<SXExportWatermarkParams> params(new SXExportWatermarkParams());
    params.get()->mEnabled = true;
    params.get()->mExpanded = true;
    Owner<SXExportWatermarkEntry> odd(new SXExportWatermarkEntry());
    // Type 3 is neither text nor logo. It stands before the text entry, so the checks below also
    // show that skipping it does not stop the entries after it from loading.
    odd.get()->mType = 3;
    params.get()->addEntry(odd.get());
    Owner<SXExportWatermarkEntry> text = textEntry();
    params.get()->addEntry(text.get());
    QSignalSpy changed(&pane, &SXExportPane::paramsChanged);
    pane.showWatermarkParams(params.get());
    EXPECT_EQ(changed.count(), 0) << "showing a sub-preset emits nothing";
    ASSERT_EQ(pane.entryPanes().size(), 1) << "the unknown type gets no pane";
    EXPECT_TRUE(pane.entryPanes().front()->isExpanded());

    Owner<SXExportWatermarkParams> out(new SXExportWatermarkParams());
    pane.storeWatermarkParams(out.get());
    ASSERT_EQ(out.get()->mEntries.size(), 1u) << "and the next save drops it";
    EXPECT_EQ(out.get()->mEntries[0].get()->mText, text.get()->mText);
    EXPECT_TRUE(pane.validate());

    // A logo without a file warns before exporting.
    Owner<SXExportWatermarkEntry> logo(SXExportWatermarkPane::makeLogoEntry());
    logo.get()->mFile = QStringLiteral("vanished.png");
    pane.addEntryPane(*logo.get());
    // The text entry is still valid, but one logo that cannot be found is enough to refuse the
    // whole list.
    EXPECT_FALSE(pane.validate());
    EXPECT_EQ(boxCount("Watermark Missing"), 2);

    // Reset: no entries, the switch and expansion kept.
    const bool on = pane.isOnOffChecked();
    pane.onResetClicked();
    EXPECT_TRUE(pane.entryPanes().isEmpty());
    EXPECT_EQ(pane.isOnOffChecked(), on);
    EXPECT_TRUE(pane.isExpanded());
    // One signal in all since the spy was attached: showing the parameters, adding the logo pane
    // and the reset together account for just this one.
    EXPECT_EQ(changed.count(), 1);

    // "Text Watermark" adds the defaults and composes; a logo not cached
    // starts the load timer instead.
    pane.composeTimer()->stop();
    // Both timers are stopped first because the steps above may have started them. An active timer
    // afterwards is then due to addWatermark alone.
    pane.loadTimer()->stop();
    pane.addWatermark(SXExportWatermarkEntry::kTypeText);
    ASSERT_EQ(pane.entryPanes().size(), 1);
    Owner<SXExportWatermarkEntry> made(new SXExportWatermarkEntry());
    // Saving into a blank entry is how the test reads the values a new pane holds.
    pane.entryPanes().front()->saveEntry(*made.get());
    EXPECT_EQ(made.get()->mText, "Your Text");
    EXPECT_EQ(made.get()->mLocation, 4);
    EXPECT_EQ(made.get()->mSize, 50);
    EXPECT_TRUE(pane.composeTimer()->isActive());
    // Stopped again, so that the compose timer found idle after the logo was added shows that a
    // logo waiting to be loaded does not start a composition.
    pane.composeTimer()->stop();
    pane.addWatermark(SXExportWatermarkEntry::kTypeLogo);
    EXPECT_TRUE(pane.loadTimer()->isActive());
    EXPECT_FALSE(pane.composeTimer()->isActive());
}

// Runs a real dialog and checks the live preview from inside its event loop: first the base
// preview, then how changes are bundled by the compose timer, and finally a logo that has to be
// loaded before it can be drawn.
TEST_F(WatermarkPane, ThePreviewComposesOncePerBurstAndDrawsALogoOnceLoaded) {
    // A stored preset with a text watermark, current in the dialog.
    Owner<SXExportParams2> wm(preset());
    wm.get()->mName = QStringLiteral("Marked");
    SXExportWatermarkParams* marks = wm.get()->watermarkParams();
    marks->mEnabled = true;
    marks->mExpanded = true;
    Owner<SXExportWatermarkEntry> text(SXExportWatermarkPane::makeTextEntry());
    marks->addEntry(text.get());
    std::string id;
    // The preset has to be in the store before the dialog opens, because the context names it only
    // by its uuid, once in the list and once as the current one.
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(wm.get(), &id), kVXNoErr);
    Owner<SXExportPhotoList> list(photos(1, 640, 480));
    const QString uuid = QString::fromUtf8(wm.get()->mUuid);
    SXExportContext ctx = context(list.get(), {uuid}, uuid);
    SXExportDlg2 dialog(ctx, nullptr);
    auto* pane = static_cast<SXExportWatermarkPane*>(dialog.pane(kSXExportPaneWatermark));
    ASSERT_NE(pane, nullptr);
    // The checks sit in a lambda of their own because a failed ASSERT returns from the function it
    // stands in. Here it leaves only the body, and the caller still cancels the dialog; otherwise
    // run would never come back.
    auto body = [&] {
        ASSERT_TRUE(pumpUntil([&] { return pane->entryPanes().size() == 1; }));
        ASSERT_EQ(pane->entryPanes().size(), 1);
        ASSERT_TRUE(pumpUntil([&] { return pane->hasBasePreview(); }));
        // A composition alone is not enough: the timer must be idle as well, or one still due
        // would upset the counts taken below.
        ASSERT_TRUE(pumpUntil([&] { return pane->compositions() > 0 && !pane->composeTimer()->isActive(); }));
        EXPECT_EQ(pane->pendingPreviewJob(), -1);
        VXImageOwner shown(pane->copyShownImage());
        ASSERT_TRUE(shown);
        // The photo is 640 x 480, so its long edge comes down to 350.
        EXPECT_EQ(std::max(VXImageGetWidth(shown.get()), VXImageGetHeight(shown.get())), 350);

        // A burst of changes gives one composition.
        pumpFor(250);
        // Read after a quiet spell of 250 ms, well over the normal interval of 100 ms, so a
        // composition still due from loading is not counted as part of the burst.
        const int before = pane->compositions();
        for (int i = 0; i < 5; ++i)
            pane->watermarkPaneChanged(pane->entryPanes().front());
        // Five changes in a row must end in a single composition. Waiting 400 ms, four times the
        // normal interval, leaves time for a surplus one to appear and fail the count.
        pumpFor(400);
        ASSERT_EQ(pane->entryPanes().size(), 1);
        EXPECT_EQ(pane->compositions(), before + 1);
        // A drag recomposes at the fast rhythm, its release at the normal one.
        pane->onUpdateFast();
        EXPECT_EQ(pane->composeTimer()->interval(), 10);
        pane->watermarkPaneChanged(pane->entryPanes().front());
        EXPECT_EQ(pane->composeTimer()->interval(), 100);

        // A logo not yet cached is loaded, then drawn.
        Owner<SXExportWatermarkEntry> logo(SXExportWatermarkPane::makeLogoEntry());
        pane->addEntryPane(*logo.get());
        EXPECT_FALSE(pane->allLogosCached());
        // Called directly instead of waiting for the load timer, so the loading starts at once.
        pane->onLoadWatermarks();
        ASSERT_TRUE(pumpUntil([&] { return pane->allLogosCached(); }));
        // Read after the logo has been cached, so only a composition made from then on ends the
        // next wait.
        const int loaded = pane->compositions();
        ASSERT_TRUE(pumpUntil([&] { return pane->compositions() > loaded; }));
        ASSERT_TRUE(pumpUntil([&] { return !pane->previewLabel()->pixmap(Qt::ReturnByValue).isNull(); }));
        // The panes show in the entries' order.
        ASSERT_EQ(pane->entryPanes().size(), 2);
        auto* panes = pane->findChild<TessolPanes*>(QStringLiteral("mWatermarkPanes"));
        ASSERT_NE(panes, nullptr);
        ASSERT_EQ(panes->paneCount(), 2);
        EXPECT_EQ(panes->controlsWidgetAtIndex(1), pane->entryPanes().back());
        // A picture of the pane for the record, when asked for.
        if (const QString shots = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            pane->resize(pane->width(), pane->minimumHeight());
            pumpFor(300);
            EXPECT_TRUE(pane->grab().save(shots + "/watermark-pane.png"));
        }
    };
    // The timer fires as soon as run has started the event loop. The dialog is its context object,
    // so the callback cannot run once the dialog is gone. The cancel ends run whether the checks
    // passed or not.
    QTimer::singleShot(0, &dialog, [&] {
        body();
        dialog.onCancel();
    });
    std::vector<SXExportParams2*> out;
    dialog.run(&out);
}

// Destroys the dialog while its jobs are queued or running, in three rounds. In rounds 0 and 2 the
// service stays paused until the pane is gone; in round 1 it starts again while the pane still
// exists, so jobs and destruction overlap.
TEST_F(WatermarkPane, ClosingWhileJobsRunLeavesNoCallbackToAFreedPane) {
    Owner<SXExportPhotoList> list(photos(1, 800, 600));
    for (int round = 0; round < 3; ++round) {
        // Paused before the dialog is made, so that its jobs stay in the queue and can be counted
        // below.
        svc->pause();
        {
            SXExportContext ctx = context(list.get());
            SXExportDlg2 dialog(ctx, nullptr);
            auto* pane = static_cast<SXExportWatermarkPane*>(dialog.pane(kSXExportPaneWatermark));
            Owner<SXExportWatermarkParams> params(new SXExportWatermarkParams());
            params.get()->mEnabled = true;
            Owner<SXExportWatermarkEntry> logo(SXExportWatermarkPane::makeLogoEntry());
            params.get()->addEntry(logo.get());
            pane->showWatermarkParams(params.get());
            pane->onLoadWatermarks();
            EXPECT_GE(svc->jobCount(), 2);
            if (round == 1) svc->resume(); // some run while the pane goes
        }
        svc->resume();
        // The jobs have to be finished before the pump: whatever they queue for the main thread is
        // delivered only when events are processed, and that is where a call to a freed pane would
        // show.
        ASSERT_TRUE(svc->waitForJobs(20000));
        pumpFor(50); // queued calls find no pane
    }
}

// Takes one style through saving, changing, updating, renaming and deleting. Questions are
// answered from the two queues of the fixture: names for typed or chosen values, answers for
// message boxes.
TEST_F(WatermarkPane, StylesThroughThePresetStoreAndTheSeam) {
    SXExportWatermarkPane pane(nullptr, nullptr);
    pane.createHeader();
    TessolComboBox* box = pane.stylesComboBox();
    // Rows move as styles are added and removed, so a command is looked up by its text each time,
    // and the slot is called directly with the row found.
    auto command = [&](const QString& text) {
        const int row = box->findText(text);
        EXPECT_GE(row, 0) << text.toStdString();
        pane.onStylesChanged(row);
    };
    auto shown = [&] { return box->currentIndex() >= 0 ? box->currentText() : QString(); };
    Owner<SXExportWatermarkParams> params(new SXExportWatermarkParams());
    params.get()->mEnabled = true;
    params.get()->mExpanded = true;
    Owner<SXExportWatermarkEntry> text(SXExportWatermarkPane::makeTextEntry());
    params.get()->addEntry(text.get());
    pane.showWatermarkParams(params.get());
    // This pointer holds only as long as the list is not replaced. Choosing another style further
    // down does that, and from there on the pane is fetched again from entryPanes.
    auto* entry = static_cast<SXTextWatermarkPane*>(pane.entryPanes().front());

    // Save new: selected without the mark.
    names.push_back(QStringLiteral("Alpha"));
    command(SXExportStyleCommands::saveNew());
    EXPECT_EQ(shown(), "Alpha");
    // A change marks it; changing it back clears the mark.
    entry->sizeSlider()->setValue(70);
    EXPECT_EQ(shown(), "*Alpha");
    // A new text entry has size 50, so this restores the saved value. The mark has to come from
    // comparing with the stored style; a flag set by the first change would stay on.
    entry->sizeSlider()->setValue(50);
    EXPECT_EQ(shown(), "Alpha");
    entry->sizeSlider()->setValue(70);
    entry->sizeSlider()->setValue(71);
    EXPECT_EQ(shown(), "*Alpha") << "never two marks";

    // Update, cancelled: still marked. Update, saved: stored and unmarked.
    answers.insert(QStringLiteral("Update Preset"), int(QMessageBox::Cancel));
    command(SXExportStyleCommands::update());
    EXPECT_EQ(shown(), "*Alpha");
    // Inserting under the same key replaces the Cancel answer given above.
    answers.insert(QStringLiteral("Update Preset"), int(QMessageBox::Save));
    command(SXExportStyleCommands::update());
    EXPECT_EQ(shown(), "Alpha");
    // The id is kept because it outlives the name: the style is soon called Beta, and this id
    // still finds it.
    const QByteArray alphaID = box->currentData(Qt::UserRole).toString().toUtf8();
    SXExportWatermarkParams* stored = nullptr;
    // loadStyle hands out a reference, which is released below. The size must be 71, the last
    // slider value, not the 70 that first brought up the mark.
    ASSERT_EQ(SXExportWatermarkParams::loadStyle(alphaID, &stored), kVXNoErr);
    ASSERT_EQ(stored->mEntries.size(), 1u);
    EXPECT_EQ(stored->mEntries[0].get()->mSize, 71);
    stored->Release();

    // Rename.
    names.push_back(QStringLiteral("Beta"));
    command(SXExportStyleCommands::rename());
    EXPECT_EQ(shown(), "Beta");

    // A second style, then choosing the first replaces the list.
    entry->sizeSlider()->setValue(20);
    names.push_back(QStringLiteral("Gamma"));
    command(SXExportStyleCommands::saveNew());
    EXPECT_EQ(shown(), "Gamma");
    pane.onStylesChanged(box->findData(QString::fromUtf8(alphaID), Qt::UserRole));
    EXPECT_EQ(shown(), "Beta");
    ASSERT_EQ(pane.entryPanes().size(), 1);
    Owner<SXExportWatermarkEntry> now(new SXExportWatermarkEntry());
    pane.entryPanes().front()->saveEntry(*now.get());
    EXPECT_EQ(now.get()->mSize, 71);

    // Deleting another style keeps the current one.
    const int gammaRow = box->findText(QStringLiteral("Gamma"));
    ASSERT_GE(gammaRow, 0);
    // The remove command asks which style to delete and expects its id, not its name, so the id is
    // read from the row.
    names.push_back(box->itemData(gammaRow, Qt::UserRole).toString());
    command(SXExportStyleCommands::remove());
    EXPECT_EQ(shown(), "Beta");
    EXPECT_LT(box->findText(QStringLiteral("Gamma")), 0);
    // Deleting the current one forgets it and keeps the entries.
    names.push_back(QString::fromUtf8(alphaID));
    command(SXExportStyleCommands::remove());
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(pane.entryPanes().size(), 1);
    Owner<SXExportParams2> preset(new SXExportParams2());
    pane.saveParams(preset.get());
    // The entries stay in the pane, but a preset saved now must not refer to the deleted style.
    EXPECT_TRUE(preset.get()->mWatermarkStyleGuid.isEmpty());
}

// The preview is drawn as the export draws: the composition on a preview-
// sized copy of the photo matches the export's full-size output brought
// down to the same size, in place, size, opacity and repeat.
TEST_F(WatermarkPane, ThePreviewMatchesTheExportScaledDown) {
    const int w = 1800, h = 1200;
    const QString path = dir + "/photos/wide.png";
    export_test::writePhoto(path, w, h);
    Owner<SXExportPhoto> photo(photoAt(path));
    photo.get()->mCroppedSize = VXRect{0, 0, w, h};
    // No pane is created in this test, so the logo folders are installed by hand before the export
    // runs.
    SXWatermarkPaneBase::installLogoFolders();

    // PNG is lossless, so no compression errors enter the comparison of colours.
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    SXExportWatermarkParams* marks = p.get()->watermarkParams();
    marks->mEnabled = true;
    Owner<SXExportWatermarkEntry> text(SXExportWatermarkPane::makeTextEntry());
    text.get()->mText = QStringLiteral("(c) Scalora");
    text.get()->mLocation = 8;
    text.get()->mSize = 30;
    text.get()->mOpacity = 70;
    Owner<SXExportWatermarkEntry> logo(SXExportWatermarkPane::makeLogoEntry());
    logo.get()->mRepeat = true;
    logo.get()->mLocation = 0;
    logo.get()->mSize = 12;
    logo.get()->mOpacity = 60;
    marks->addEntry(text.get());
    marks->addEntry(logo.get());
    Owner<SXExportResult> result(new SXExportResult());
    ASSERT_EQ(run(photo.get(), p.get(), result.get()), kVXNoErr);
    const QStringList written = QDir(dir + "/out").entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    VXDocOwner exported(export_test::readBack(dir + "/out/" + written.front()));
    ASSERT_TRUE(exported);

    // Both brought to the preview size by the same thumbnail scaler.
    VXDocOwner source(export_test::readBack(path));
    VXImageOwner base, fromExport;
    ASSERT_EQ(
        VXImageFormatCreateThumbnailFromImage(VXDocGetCompositeImage(source.get()), 350, 350, base.out()),
        kVXNoErr);
    ASSERT_EQ(VXImageFormatCreateThumbnailFromImage(VXDocGetCompositeImage(exported.get()), 350, 350,
                                                    fromExport.out()),
              kVXNoErr);
    VXImageOwner logoImage;
    VXDocOwner logoDoc(export_test::readBack(factory + "/Copyright_Symbol.png"));
    // The composite belongs to the document, so a reference of its own is taken for logoImage. The
    // lookup below likewise hands out a new reference on each call.
    logoImage.reset(VXImageRetain(VXDocGetCompositeImage(logoDoc.get())));
    ASSERT_TRUE(logoImage);
    auto logoOf = [&](const VXQtPath&) { return VXImageRetain(logoImage.get()); };
    // Fills in the text from the photo's own data. An empty pattern comes back empty without
    // reaching the rename engine, which is the case the empty entry further down depends on.
    auto expand = [&](const QString& pattern) {
        if (pattern.isEmpty()) return QString();
        SXRenameEngine::RenameEngineContext context;
        photo.get()->fillRenameContext(context);
        SXRenameEngine engine;
        QString out;
        EXPECT_EQ(engine.makeName(pattern, &out, context), kVXNoErr);
        return out;
    };
    VXImageOwner composed;
    // The same two entries in the same order as in the exported preset, since a later one is drawn
    // over an earlier one.
    const std::vector<const SXExportWatermarkEntry*> entries = {text.get(), logo.get()};
    EXPECT_EQ(SXExportWatermarkPane::composeEntries(base.get(), VXRect{0, 0, w, h}, entries, logoOf, expand,
                                                    false, composed.out()),
              2);
    ASSERT_TRUE(composed);
    ASSERT_EQ(VXImageGetWidth(composed.get()), VXImageGetWidth(fromExport.get()));
    ASSERT_EQ(VXImageGetHeight(composed.get()), VXImageGetHeight(fromExport.get()));

    // Thin strokes drawn at preview size and strokes scaled down from full
    // size differ pixel by pixel, so the two are compared in 10 x 10
    // blocks: the blocks a watermark changes are the same ones, and their
    // mean colours agree (place, size, opacity).
    const int pw = VXImageGetWidth(base.get()), ph = VXImageGetHeight(base.get());
    // Reads the image as three bytes per pixel, row after row without padding. At 350 x 233 that
    // makes 244650 bytes. All three images are read with the size of the base, so they have to
    // agree in size.
    auto pixels = [&](VXImageRef image) {
        std::vector<uint8_t> px(size_t(pw) * ph * 3);
        EXPECT_EQ(VXImageRead2(image, VXRect{0, 0, pw, ph}, 0, 2, px.data(), 0, 0), kVXNoErr);
        return px;
    };
    const auto b = pixels(base.get()), c = pixels(composed.get()), e = pixels(fromExport.get());
    constexpr int kBlock = 10;
    // Mean of one channel over a block, cut off at the image edge. With a height of 233 the last
    // row of blocks covers only y 230 to 232, so n is 30 there instead of 100.
    auto blockMean = [&](const std::vector<uint8_t>& v, int bx, int by, int ch) {
        double sum = 0;
        int n = 0;
        for (int y = by * kBlock; y < std::min(ph, (by + 1) * kBlock); ++y)
            for (int x = bx * kBlock; x < std::min(pw, (bx + 1) * kBlock); ++x, ++n)
                sum += v[(size_t(y) * pw + x) * 3 + ch];
        return n ? sum / n : 0.0;
    };
    int markedC = 0, markedE = 0, both = 0, counted = 0;
    double diff = 0;
    for (int by = 0; by * kBlock < ph; ++by)
        for (int bx = 0; bx * kBlock < pw; ++bx) {
            // Sums over the three channels of how far the block means lie apart: preview from
            // base, export from base, and preview from export.
            double dc = 0, de = 0, dce = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double mb = blockMean(b, bx, by, ch), mc = blockMean(c, bx, by, ch),
                             me = blockMean(e, bx, by, ch);
                dc += std::abs(mc - mb);
                de += std::abs(me - mb);
                dce += std::abs(mc - me);
            }
            // A block counts as marked when its channels differ from the base by more than 3 on
            // average: differences of 4, 4 and 4 count, while 3, 3 and 3 do not. Here mc and me
            // are flags, unlike the means of the same names in the loop above.
            const bool mc = dc / 3 > 3, me = de / 3 > 3;
            markedC += mc;
            markedE += me;
            both += mc && me;
            // Only blocks marked in at least one image enter the mean. The many untouched ones
            // would pull it towards zero and hide a wrong colour.
            if (mc || me) {
                diff += dce / 3;
                ++counted;
            }
        }
    // Also guards the division below: each block marked in the export is counted, so counted
    // cannot be zero past this point.
    ASSERT_GT(markedE, 5) << "the export drew its watermarks";
    // With 100 marked blocks in the export, the preview may have 78 to 122, and the next check
    // wants at least 80 of them in common.
    EXPECT_NEAR(double(markedC), double(markedE), 0.2 * markedE + 2) << "same marked area";
    EXPECT_GE(double(both), 0.8 * markedE) << "in the same place";
    EXPECT_LT(diff / counted, 12.0) << "with the same colours and opacity (mean of 255)";
    // Bad input skips only its own entry: a photo of unknown size (no logo
    // scale), a logo that is not loaded, an empty expansion, an unknown type.
    Owner<SXExportWatermarkEntry> empty(SXExportWatermarkPane::makeTextEntry());
    empty.get()->mText.clear();
    Owner<SXExportWatermarkEntry> odd(new SXExportWatermarkEntry());
    odd.get()->mType = 3;
    struct Row {
        const char* what;
        VXRect size;
        bool logoLoaded;
        int drawn;
    };
    // Four entries go in each time, and the empty text and the unknown type never count. The text
    // entry is drawn in all three rows; the logo needs both the photo size and its image, hence 1,
    // 1 and 2.
    const Row rows[] = {
        {"photo size unknown", VXRect{0, 0, 0, 0}, true, 1},
        {"logo not loaded", VXRect{0, 0, w, h}, false, 1},
        {"all there", VXRect{0, 0, w, h}, true, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto lookup = [&](const VXQtPath&) {
            return r.logoLoaded ? VXImageRetain(logoImage.get()) : nullptr;
        };
        VXImageOwner made;
        const std::vector<const SXExportWatermarkEntry*> list = {text.get(), empty.get(), odd.get(),
                                                                 logo.get()};
        EXPECT_EQ(SXExportWatermarkPane::composeEntries(base.get(), r.size, list, lookup, expand, false,
                                                        made.out()),
                  r.drawn);
        // An image is returned even when entries were skipped.
        EXPECT_TRUE(made);
    }
    // Puts the measured values into the test report. Properties are whole numbers here, so the
    // mean is stored times 100: 4.27 becomes 427.
    RecordProperty("marked_preview", markedC);
    RecordProperty("marked_export", markedE);
    RecordProperty("overlap", both);
    RecordProperty("mean_diff_x100", int(diff / counted * 100));
}

// A 24-megapixel JPEG file and an open three-layer document as the current
// photo: the base preview arrives, the logo is loaded, and text and
// repeated logo are drawn on the 350-pixel preview.
TEST_F(WatermarkPane, LargeJpegAndLayeredDocumentPreviews) {
    Owner<SXExportParams2> wm(preset());
    wm.get()->mName = QStringLiteral("Marked");
    SXExportWatermarkParams* marks = wm.get()->watermarkParams();
    marks->mEnabled = true;
    marks->mExpanded = true;
    Owner<SXExportWatermarkEntry> text(SXExportWatermarkPane::makeTextEntry());
    Owner<SXExportWatermarkEntry> logo(SXExportWatermarkPane::makeLogoEntry());
    logo.get()->mRepeat = true;
    marks->addEntry(text.get());
    marks->addEntry(logo.get());
    std::string id;
    ASSERT_EQ(SXExportMgr::instance()->saveExportPreset(wm.get(), &id), kVXNoErr);
    const QString uuid = QString::fromUtf8(wm.get()->mUuid);

    const QString jpeg = dir + "/photos/big.jpg";
    QDir().mkpath(dir + "/photos");
    export_test::writePhoto(jpeg, 6000, 4000, kVXImageFormatJPEG);
    Owner<SXExportPhoto> fromFile(photoAt(jpeg));
    fromFile.get()->mCroppedSize = VXRect{0, 0, 6000, 4000};
    // Three layers, no composite: the preview flattens them.
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 1200, 800}, kVXColorSpaceRGB, 8, 4, 1, 300, 300));
    for (int i = 0; i < 3; ++i) {
        // The layers shrink from 1200 x 800 to 900 x 600 and 600 x 400, all from the top left
        // corner, so each leaves part of the one before it uncovered.
        VXImageOwner pixels(export_test::makeImage(1200 - 300 * i, 800 - 200 * i));
        VXLayerRef layer =
            VXDocAddLayerParams(doc.get(), "layer", VXRect{0, 0, 1200 - 300 * i, 800 - 200 * i}, 1, 1, 0, -1);
        ASSERT_TRUE(layer);
        ASSERT_EQ(VXLayerSetImage(layer, pixels.get()), kVXNoErr);
    }
    Owner<SXExportPhoto> fromDoc(new SXExportPhoto());
    fromDoc.get()->setDoc(doc.get());
    fromDoc.get()->mLayerCount = 3;
    fromDoc.get()->mCroppedSize = VXRect{0, 0, 1200, 800};

    // An edit document (the module's export hands its photos over so): its
    // own rendering, film grain and all.
    VXDocOwner flat(VXDocCreateWithParams(VXRect{0, 0, 1200, 800}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    VXImageOwner flatPixels(export_test::makeImage(1200, 800));
    VXDocSetCompositeImage(flat.get(), flatPixels.get());
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(flat.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    // The owner takes over the reference in made and lives to the end of the test, so the plain
    // pointer stays usable for the photo and the dialogs below.
    PCStackDocCtrlrOwner edit(made);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                       &grain),
              kVXNoErr);
    // The cast holds because the bundle was inserted just above as kBundleFilmGrain.
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    Owner<SXExportPhoto> fromStack(new SXExportPhoto());
    fromStack.get()->setStackDocCtrlr(made);
    fromStack.get()->mCroppedSize = VXRect{0, 0, 1200, 800};

    for (SXExportPhoto* photo : {fromFile.get(), fromDoc.get(), fromStack.get()}) {
        Owner<SXExportPhotoList> list(new SXExportPhotoList());
        list.get()->append(photo);
        SXExportContext ctx = context(list.get(), {uuid}, uuid);
        SXExportDlg2 dialog(ctx, nullptr);
        auto* pane = static_cast<SXExportWatermarkPane*>(dialog.pane(kSXExportPaneWatermark));
        auto body = [&] {
            ASSERT_TRUE(pumpUntil([&] { return pane->entryPanes().size() == 2; }));
            ASSERT_TRUE(pumpUntil([&] { return pane->hasBasePreview() && pane->allLogosCached(); }));
            const int before = pane->compositions();
            // Waits for a composition made after the base preview and the logo are both there,
            // because an earlier one may lack the logo.
            ASSERT_TRUE(pumpUntil([&] { return pane->compositions() > before; }));
            VXImageOwner shown(pane->copyShownImage());
            ASSERT_TRUE(shown);
            EXPECT_EQ(VXImageGetWidth(shown.get()), 350);
            // All three photos have sides of 3 to 2, so 350 across gives 233.3, cut to 233.
            EXPECT_EQ(VXImageGetHeight(shown.get()), 233);
        };
        QTimer::singleShot(0, &dialog, [&] {
            body();
            dialog.onCancel();
        });
        std::vector<SXExportParams2*> out;
        dialog.run(&out);
    }
}
