/*
 * Checks two lookup tables, result code to message text and message id to name, and the way from
 * Publish to SendMessage. Codes and ids without an entry must come back inside a fallback text
 * that shows the number. The last test stands apart from the tables and uses a small receiver that
 * records what reaches it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "MXStrings.h"
#include "PublishSubscribe.h"

TEST(MXStringsTest, MessagesForResultCodes) {
    struct Row {
        int32_t code;
        const char* text;
    } rows[] = {
        {4065, "The maximum scaling amount has been exceeded."},
        {4067, "The maximum tiling overlap amount has been exceeded."},
        {4058, "MX requires the photo to be smaller than 30,000 pixels on each side."},
        {4056, "MX requires the photo to be at least four pixels on each side."},
        {4045, "Invalid data has been passed to the Scalora plug-in."},
        {4020, "An invalid magnifcation was supplied."},
        {1212, "None"},
        {0, "Unknown error occurred '0'."},
        {-128, "Unknown error occurred '-128'."},
        {99999, "Unknown error occurred '99999'."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MXStrings::messageForCode(r.code), QString(r.text)) << r.code;
    // Two codes may share one message; these pairs have to stay alike whatever the text is.
    EXPECT_EQ(MXStrings::messageForCode(1301), MXStrings::messageForCode(1302));
    EXPECT_EQ(MXStrings::messageForCode(4071), MXStrings::messageForCode(4072));
    EXPECT_FALSE(MXStrings::messageForCode(1199).startsWith("Unknown"));
    EXPECT_FALSE(MXStrings::messageForCode(4042).startsWith("Unknown"));
}

TEST(MXStringsTest, MessageNames) {
    struct Row {
        int32_t id;
        const char* name;
    } rows[] = {
        {0, "DM_ENABLE_MESSAGES"},         {1, "DM_WIDTH_TEXT_CHANGED"},
        {48, "DM_AGORITHM_POPUP_CHANGED"}, {87, "DM_TILE_HEIGHT_TEXT_CHANGING"},
        {115, "DM_SELECT_PRESET"},         {34, "UNKNOWN MSG (34)"},
        {35, "UNKNOWN MSG (35)"},          {116, "UNKNOWN MSG (116)"},
        {-1, "UNKNOWN MSG (-1)"},
    };
    // 34 and 35 are gaps inside the range and 116 lies past 115, so the lookup has to handle holes
    // as well as the ends.
    for (const auto& r : rows)
        EXPECT_EQ(messageName(r.id), r.name) << r.id;
}

namespace {

struct Receiver : PublishSubscribe {
    int32_t message = -1;
    int64_t integer = 0;
    double real = 0;
    // Returns a value the test can recognise, so a result made up by Publish would show.
    int32_t SendMessage(int32_t m, int64_t i, double r) override {
        message = m;
        integer = i;
        real = r;
        return 4065;
    }
};

} // namespace

TEST(MXStringsTest, PublishPassesEverythingThrough) {
    Receiver r;
    PublishSubscribe& p = r;
    // 2^40 + 7 needs more than 32 bits; cut to 32 it would arrive as 7.
    const int64_t wide = (int64_t{1} << 40) + 7; // a pointer-sized value
    EXPECT_EQ(p.Publish(kMXMsgBeginTilingChange, wide, 2.5), 4065);
    EXPECT_EQ(r.message, 37);
    EXPECT_EQ(r.integer, wide);
    EXPECT_EQ(r.real, 2.5);
}
