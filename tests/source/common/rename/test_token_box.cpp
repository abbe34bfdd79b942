// The token box as the pattern editors use it: patterns loaded with the
// engine's display names come back unchanged, chips answer clicks and can
// be replaced, copy and paste keep tokens, and the file-name validator
// refuses what the engine's clean-up replaces.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "SXRenameEngine.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolTokenBox.h"

namespace {

void loadPattern(TessolTokenBox* box, const QString& pattern) {
    box->setDisplayNameLookup(&SXRenameEngine::tokenDisplayName);
    box->setParsedText(pattern);
}

TEST(TokenBox, GivesBackEveryPatternItLoaded) {
    const QStringList patterns = {
        "",
        "plain text",
        "{filename}",
        "IMG_{date_YYYY}{date_MM}-{seq_nnnn}",
        "{nosuchkey} and {Filename}",            // unknown keys stay tokens
        "{ date_MM } {} {date-MM} {{seq_n}} }{", // brace runs that form no token
        "(Trip {iptc_city}) / {foldername}",
        QString::fromUtf8("Caf\u00e9 \U0001F4F7 {camera_make}"),
    };
    TessolTokenBox box;
    for (const QString& p : patterns) {
        QSignalSpy changed(&box, &QTextEdit::textChanged);
        loadPattern(&box, p);
        EXPECT_EQ(box.getParsedText(), p);
        EXPECT_EQ(changed.count(), 0) << qPrintable(p); // loading is no edit
    }
}

TEST(TokenBox, ATokenGoesInAtTheRememberedCursorAsOneCharacter) {
    TessolTokenBox box;
    loadPattern(&box, "AB");
    EXPECT_TRUE(box.rememberedCursor().isNull());
    QTextCursor c = box.textCursor();
    c.setPosition(1);
    box.setTextCursor(c);
    ASSERT_FALSE(box.rememberedCursor().isNull());
    box.insertToken(box.rememberedCursor(), SXRenameEngine::tokenDisplayName("seq_nn"), "seq_nn");
    EXPECT_EQ(box.getParsedText(), "A{seq_nn}B");
    EXPECT_EQ(box.toPlainText().size(), 3);
    // Typing right after a chip gives plain text.
    QTest::keyClicks(&box, "x");
    EXPECT_EQ(box.getParsedText(), "A{seq_nn}xB");
}

TEST(TokenBox, AChipClickIsReportedAndReplacingItsDataChangesTheToken) {
    TessolTokenBox box;
    box.resize(400, 60);
    box.show();
    loadPattern(&box, "IMG {date_YYYY} end");
    QSignalSpy clicked(&box, &TessolTokenBox::menuClicked);
    // The chip is the fifth character.
    QTextCursor c(box.document());
    c.setPosition(4);
    const QRect before = box.cursorRect(c);
    c.setPosition(5);
    const QRect after = box.cursorRect(c);
    const QPoint middle((before.left() + after.left()) / 2, before.center().y());
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, middle);
    ASSERT_EQ(clicked.count(), 1);
    auto* data = clicked.at(0).at(1).value<TessolTokenBoxUserData*>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->key(), "date_YYYY");
    EXPECT_EQ(data->displayName(), "Year (YYYY)");
    data->setKey("date_YY");
    data->setDisplayName(SXRenameEngine::tokenDisplayName("date_YY"));
    EXPECT_EQ(box.getParsedText(), "IMG {date_YY} end");
    // A click on plain text is no chip click.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(2, middle.y()));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TokenBox, CopyAndPasteKeepTokens) {
    TessolTokenBox box;
    loadPattern(&box, "a{seq_n}b");
    box.selectAll();
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "a{seq_n}b");
    QTextCursor end = box.textCursor();
    end.movePosition(QTextCursor::End);
    box.setTextCursor(end);
    box.paste();
    EXPECT_EQ(box.getParsedText(), "a{seq_n}ba{seq_n}b");
    // Text from elsewhere: tokens become chips, line breaks blanks.
    auto* mime = new QMimeData;
    mime->setText("\n{filename}\r\nx");
    QApplication::clipboard()->setMimeData(mime);
    box.setParsedText("");
    box.paste();
    EXPECT_EQ(box.getParsedText(), " {filename} x");
    EXPECT_EQ(box.toPlainText().count(QChar(TessolTokenBox::kChipCharacter)), 1);
}

TEST(FilePathValidator, RefusesWhatTheEngineReplaces) {
    TessolFilePathValidator validator;
    int pos = 0;
    for (const QString& c : validator.invalidCharacters()) {
        QString text = "a" + c;
        EXPECT_EQ(validator.validate(text, pos), QValidator::Invalid) << qPrintable(c);
        EXPECT_EQ(SXRenameEngine::cleanValue(c), "-");
    }
    QString control = QStringLiteral("a\tb");
    EXPECT_EQ(validator.validate(control, pos), QValidator::Invalid);
    QString good = QString::fromUtf8("Caf\u00e9 2021 (1).jpg");
    EXPECT_EQ(validator.validate(good, pos), QValidator::Acceptable);
}

} // namespace
