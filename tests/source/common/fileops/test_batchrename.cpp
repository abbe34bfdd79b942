// The batch rename dialog offscreen: sequence numbers in the files' order,
// raw+JPEG pairs sharing one number, the extension case, refusals that keep
// the dialog open, and the rules coming back after a restart.

#include "SXBatchRenameDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>

#include "SXRenameWidget.h"
#include "sxfileutils.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Pairs files by their keys, as the browse side's raw+JPEG grouping does.
struct PairResolver : IQueryToolsForRawPlusJpg {
    // Keyed by the text of a file's key. A file that was never paired has no entry, and the
    // lookups below then give a default-constructed key, which is how lone.jpg ends up without a
    // partner.
    QHash<QString, VXExploreKey> partner;
    // Stored in both directions, so a lookup from the raw or from the JPEG finds the other.
    // Pairing a file again replaces its entry but leaves the old partner still pointing at it.
    void pair(const SXFileOpLocation& a, const SXFileOpLocation& b) {
        partner.insert(a.key.value(), b.key);
        partner.insert(b.key.value(), a.key);
    }
    VXExploreKey pairedKey(const VXExploreKey& key) override { return partner.value(key.value()); }
    VXExploreKey pairedJpgKey(const VXExploreKey& key) override { return partner.value(key.value()); }
};

class BatchRename : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // The settings object is shared by the whole process, so rules stored by an earlier test
        // would otherwise show up here. The refusal test also relies on starting from empty
        // settings.
        SXSettings::sharedInstance()->setBatchSettingsBM(QByteArray());
        // Answers OK to each message in place of a user and keeps the request for the test to
        // check. The lambda holds this fixture's pointer, so TearDown has to remove it before the
        // fixture goes.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked.append(r);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override { TessolDialogSeam::setResponder({}); }
    // Creates an empty file on disk first, then builds its location from the path. The checks are
    // EXPECT because ASSERT can't be used in a function that returns a value.
    SXFileOpLocation file(const QString& name) {
        const QString path = mDir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        SXFileOpLocation l = SXFileOpLocation::forPath(VXQtPath(path));
        EXPECT_TRUE(l.key.isValid());
        return l;
    }
    // Each test calls this after show(), so these rules replace whatever the dialog restored from
    // the settings by then.
    static void setRules(SXBatchRenameDialog& dialog, const QString& pattern, int start, bool upper = false) {
        auto* rules = new SXRenameRules;
        rules->mPattern = pattern;
        rules->mSequenceStart = start;
        rules->mCapitalizeExtension = upper;
        dialog.renameWidget()->setRenameRules(rules);
        // Gives up the reference held since new; the pointer must not be used after this.
        rules->Release();
    }
    // Keeps the order of newPaths(), so comparing the list also checks which name comes first.
    QStringList newNames(const SXBatchRenameDialog& dialog) const {
        QStringList names;
        for (const VXQtPath& p : dialog.newPaths())
            names << QFileInfo(p.toString()).fileName();
        return names;
    }
    // The directory in SCALORA_TEST_TMP must exist, or the folder is not created and SetUp stops
    // the test.
    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/batch-XXXXXX"};
    QList<TessolDialogRequest> asked;
};

} // namespace

TEST_F(BatchRename, SequenceNumbersFollowTheFilesAndTheStartNumber) {
    // Deliberately not in alphabetical order: if the dialog sorted by name, c.jpg would get the
    // last number instead of the first.
    const QList<SXFileOpLocation> items = {file("c.jpg"), file("a.jpg"), file("b.jpg")};
    struct Case {
        int start;
        bool upper;
        QStringList names;
    };
    for (const Case& c : {Case{1, false, {"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"}},
                          Case{5, true, {"Trip_5.JPG", "Trip_6.JPG", "Trip_7.JPG"}}}) {
        SCOPED_TRACE(c.start);
        SXBatchRenameDialog dialog(nullptr, items);
        dialog.show();
        setRules(dialog, "Trip_{seq_n}", c.start, c.upper);
        dialog.applyButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(newNames(dialog), c.names);
        // Paired by file: the first file given takes the first number.
        EXPECT_EQ(QFileInfo(dialog.newPathFor(items[0].path).toString()).fileName(), c.names[0]);
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(BatchRename, ARawAndItsJpegShareOneNumberAndKeepTheirExtensions) {
    const SXFileOpLocation jpg1 = file("IMG_1.jpg"), raw1 = file("IMG_1.CR2");
    const SXFileOpLocation jpg2 = file("IMG_2.jpg"), raw2 = file("IMG_2.CR2");
    const SXFileOpLocation lone = file("lone.jpg");
    // The files are empty, so this must hold without any image content. The expected order below
    // depends on it.
    ASSERT_TRUE(raw1.isRaw);
    PairResolver resolver;
    resolver.pair(raw1, jpg1);
    resolver.pair(raw2, jpg2);
    // The raws appear as raw2, raw1, so the IMG_2 pair gets 01 and the IMG_1 pair 02. The unpaired
    // JPEG follows with 03.
    SXBatchRenameDialog dialog(nullptr, {jpg1, raw2, lone, raw1, jpg2}, &resolver);
    dialog.show();
    setRules(dialog, "Beach {seq_nn}", 1);
    dialog.applyButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Raw files first in their given order, each with its partner.
    EXPECT_EQ(newNames(dialog),
              (QStringList{"Beach 01.CR2", "Beach 01.jpg", "Beach 02.CR2", "Beach 02.jpg", "Beach 03.jpg"}));
    // jpg1 is first in the list given, yet takes 02 from its raw, which is the second raw.
    EXPECT_EQ(dialog.newPathFor(jpg1.path).toString(), mDir.path() + "/Beach 02.jpg");
    EXPECT_EQ(dialog.newPathFor(lone.path).toString(), mDir.path() + "/Beach 03.jpg");
}

TEST_F(BatchRename, LongNamesAreCutToTheFileSystemsBytes) {
    const QList<SXFileOpLocation> items = {file("a.jpg"), file("b.jpg")};
    // In UTF-8 the first text takes 250 x 2 = 500 bytes and the second 200 x 4 = 800, so both
    // exceed 255 bytes.
    for (const QString& text :
         {QString(250, QChar(0xE9)), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200)}) {
        asked.clear();
        SXBatchRenameDialog dialog(nullptr, items);
        dialog.show();
        // The number stands in front so that it survives the cut; at the end it would be lost and
        // both names would be equal.
        setRules(dialog, "{seq_n} " + text, 1);
        dialog.applyButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(asked.isEmpty());
        const QStringList names = newNames(dialog);
        ASSERT_EQ(names.size(), 2);
        for (const QString& name : names) {
            EXPECT_LE(name.toUtf8().size(), 255);
            EXPECT_TRUE(name.endsWith(".jpg"));
        }
    }
}

TEST_F(BatchRename, RefusalsExplainAndKeepTheDialogOpen) {
    const QList<SXFileOpLocation> items = {file("a.jpg"), file("b.jpg")};
    // Not among the items renamed. With start 1, a.jpg becomes Taken 1.jpg, which is free, and
    // b.jpg runs into this file.
    file("Taken 2.jpg");
    struct Case {
        const char* pattern;
        QString text;
    };
    // Same has no sequence number, so both items would become Same.jpg. The message texts are
    // compared character for character.
    const QList<Case> cases = {
        {"Same",
         "The renamed files would contain duplicate filenames.\n\nPlease choose diffent renaming rules."},
        {"Taken {seq_n}",
         "An item with the name Taken 2.jpg already exists.\n\nPlease choose diffent renaming rules."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        asked.clear();
        SXBatchRenameDialog dialog(nullptr, items);
        dialog.show();
        setRules(dialog, c.pattern, 1);
        dialog.applyButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        // A dialog that has not finished also reports Rejected, so the visibility check above is
        // what shows it stayed open.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.newPaths().isEmpty());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, "Cannot rename");
        EXPECT_EQ(asked[0].text, c.text);
    }
    // An empty pattern does nothing at all; nothing was stored.
    SXBatchRenameDialog dialog(nullptr, items);
    dialog.show();
    setRules(dialog, "", 1);
    dialog.applyButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    // Empty since SetUp, so this also shows that the refused patterns above were not stored.
    EXPECT_TRUE(SXSettings::sharedInstance()->batchSettingsBM().isEmpty());
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(QFileInfo::exists(mDir.path() + "/a.jpg"));
}

TEST_F(BatchRename, TheRulesAppliedComeBackAtTheNextShowAndAfterARestart) {
    const QList<SXFileOpLocation> items = {file("a.jpg"), file("b.jpg")};
    {
        // This dialog is destroyed at the end of the block, before the next one is created.
        SXBatchRenameDialog dialog(nullptr, items);
        dialog.show();
        setRules(dialog, "Kept {seq_nnn}", 7);
        dialog.applyButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    SXBatchRenameDialog again(nullptr, items);
    again.show();
    EXPECT_EQ(again.renameWidget()->getPattern(), "Kept {seq_nnn}");
    EXPECT_EQ(again.renameWidget()->getStartNumber(), 7);
    // What the settings file holds, as a new process reads it.
    SXSettings restarted(SXSettings::sharedProduct());
    // Loads into a separate object, so the rules must already have left the shared instance's
    // memory.
    restarted.load();
    const QByteArray stored = restarted.batchSettingsBM();
    ASSERT_FALSE(stored.isEmpty());
    // Matches the stored text literally, including the space after the colon, so a change in JSON
    // formatting fails here.
    EXPECT_TRUE(stored.contains("\"rename\": \"Kept {seq_nnn}\""));
    // A stored start number of 0 shows as 1; rules that do not parse give
    // the defaults.
    SXSettings::sharedInstance()->setBatchSettingsBM(R"({"rename": "Zero {seq_n}", "sequenceStart": 0})");
    SXBatchRenameDialog zero(nullptr, items);
    zero.show();
    EXPECT_EQ(zero.renameWidget()->getPattern(), "Zero {seq_n}");
    EXPECT_EQ(zero.renameWidget()->getStartNumber(), 1);
}
