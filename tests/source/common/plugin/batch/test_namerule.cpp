// File-name rules: serial numbers, dates, stored forms and applying a list.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "batch_fixture.h"
#include "sxbatchnamerule.h"
#include "vx/corefoundation/CFRef.h"

using batchtest::makeRule;

namespace {

// Holds the test's references to the rules it makes and gives them up when the test leaves,
// including when an ASSERT returns early. Put a rule in the list as soon as it exists, and only
// once.
struct Rules {
    QList<SXBatchNameRule*> list;
    ~Rules() { SXBatchReleaseRules(list); }
};

} // namespace

TEST(BatchNameRule, SerialDigitsAreAMinimumWidthThatNumbersOutgrow) {
    struct Row {
        const char* text;
        int serial;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {"099", 99, "099", "100"},
        {"9", 9, "9", "10"},
        {"0000", 41, "0041", "0042"},
        {"", 5, "5", "6"},
    };
    for (const Row& row : rows) {
        Rules rules;
        auto* serial = new SXBatchNameRule;
        serial->type = SXBatchNameRule::kSerialNumber;
        serial->text = QString::fromLatin1(row.text);
        // The text has to be set first: setSerialNumber rewrites it and takes the width from the
        // digits already there. "0000" with 41 becomes "0041".
        serial->setSerialNumber(row.serial);
        rules.list << serial;
        const VXExploreKey key;
        // The number is used first and advanced afterwards. With "099" the first call gives 099,
        // and the second gives 100 in the same three digits; "9" has to grow to "10".
        EXPECT_EQ(SXBatchNameRule::applyRules("x", key, rules.list, false, true), QLatin1String(row.first))
            << row.text;
        EXPECT_EQ(SXBatchNameRule::applyRules("x", key, rules.list, false, true), QLatin1String(row.second))
            << row.text;
    }
}

TEST(BatchNameRule, PreviewShowsFormatsAndNeverAdvances) {
    Rules rules;
    // Type 99 is no known rule, so it adds nothing to the name: "ignored" is absent from the
    // results expected below.
    rules.list << makeRule(SXBatchNameRule::kCurrentName) << makeRule(SXBatchNameRule::kDate, "MMDDYYYY")
               << makeRule(SXBatchNameRule::kSerialNumber, "007", 7) << makeRule(99, "ignored");
    const VXExploreKey key;
    EXPECT_EQ(SXBatchNameRule::applyRules("MyFile", key, rules.list, true, true), "MyFileMMDDYYYY007");
    // The same call again shows that the first one left the serial alone; an advance would give
    // 008 here.
    EXPECT_EQ(SXBatchNameRule::applyRules("MyFile", key, rules.list, true, true), "MyFileMMDDYYYY007");
    // Without advancing the serial stays too.
    EXPECT_EQ(SXBatchNameRule::applyRules("A", key, rules.list, false, false).right(3), "007");
    // An empty list keeps the name.
    EXPECT_EQ(SXBatchNameRule::applyRules("Keep", key, {}, false, true), "Keep");
}

TEST(BatchNameRule, DatesFollowTheFormatLettersAndTimesAreNotMonths) {
    // Month 03 and minute 05 differ on purpose: if MM in HHMMSS were read as the month, the result
    // would be 140307 instead of 140507.
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 7));
    const struct {
        const char* format;
        const char* expected;
    } rows[] = {{"MMDDYYYY", "03092024"},
                {"MMDDYY", "030924"},
                {"YYYYMMDD", "20240309"},
                {"YYMMDD", "240309"},
                {"DDMMYYYY", "09032024"},
                {"DDMMYY", "090324"},
                {"YYYY", "2024"},
                {"YY", "24"},
                {"MM", "03"},
                {"DD", "09"},
                {"HHMMSS", "140507"},
                {"HHMM", "1405"}};
    ASSERT_EQ(SXBatchNameRule::dateFormats().size(), 12);
    int i = 0;
    for (const auto& row : rows) {
        // The order of the offered formats is checked too, as i walks dateFormats() in step with
        // the rows.
        EXPECT_EQ(SXBatchNameRule::dateFormats().at(i++), QLatin1String(row.format));
        EXPECT_EQ(SXBatchNameRule::formatDate(when, QLatin1String(row.format)), QLatin1String(row.expected))
            << row.format;
    }
    // The date variant advances serials whenever preview is off.
    Rules rules;
    rules.list << makeRule(SXBatchNameRule::kDate, "YYYYMMDD") << makeRule(SXBatchNameRule::kText, "_")
               << makeRule(SXBatchNameRule::kSerialNumber, "01", 1);
    EXPECT_EQ(SXBatchNameRule::applyRules("n", when, rules.list, false), "20240309_01");
    EXPECT_EQ(SXBatchNameRule::applyRules("n", when, rules.list, false), "20240309_02");
}

TEST(BatchNameRule, AKeyWithoutCatalogItemTakesTheCurrentDate) {
    const QString today = SXBatchNameRule::formatDate(QDateTime::currentDateTime(), "YYYYMMDD");
    EXPECT_EQ(SXBatchNameRule::formatItemDate(VXExploreKey(), "YYYYMMDD"), today);
    // A path to a file that does not exist is no error either; it falls back to today like the
    // empty key.
    EXPECT_EQ(SXBatchNameRule::formatItemDate(VXExploreKey("/no/such/photo.jpg", VXExploreKey::kOriginClient),
                                              "YYYYMMDD"),
              today);
}

TEST(BatchNameRule, StoredFormsRoundTripAndTheStoredSerialWins) {
    Rules rules;
    SXBatchNameRule* stored = makeRule(SXBatchNameRule::kSerialNumber, "005", 5);
    // Assigned directly, since setSerialNumber would bring the digits into line as well. Reading
    // then takes the number 7 and keeps the three-digit width of "005", which makes "007".
    stored->serialNumber = 7; // the dictionary says 7, the digits 005
    rules.list << stored;
    CFRef<CFMutableDictionaryRef> dict(stored->toDictionary());
    auto* read = new SXBatchNameRule;
    rules.list << read;
    read->fromDictionary(dict.get());
    EXPECT_EQ(read->type, SXBatchNameRule::kSerialNumber);
    EXPECT_EQ(read->text, "007");
    EXPECT_EQ(read->serialNumber, 7);

    auto* json = new SXBatchNameRule;
    rules.list << json;
    SXBatchNameRule* text = makeRule(SXBatchNameRule::kText, "abc");
    rules.list << text;
    json->fromJson(text->toJson());
    EXPECT_EQ(json->type, SXBatchNameRule::kText);
    EXPECT_EQ(json->text, "abc");
    // Missing or unreadable keys read as empty and 0.
    auto* missing = new SXBatchNameRule;
    rules.list << missing;
    // The type is a string where a number belongs, and the text key is absent; neither makes the
    // read fail.
    missing->fromJson(QJsonObject{{"type", "three"}});
    EXPECT_EQ(missing->type, 0);
    EXPECT_TRUE(missing->text.isEmpty());

    // A clone of a serial part takes its number from its digits.
    SXBatchNameRule* clone = read->clone();
    rules.list << clone;
    // They are equal because reading already made digits and number agree: the clone gets 7 from
    // "007".
    EXPECT_TRUE(*clone == *read);
    clone->setSerialNumber(8);
    EXPECT_FALSE(*clone == *read);
    EXPECT_EQ(clone->text, "008");
}
