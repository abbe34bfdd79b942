// Coordinate, altitude and direction texts: the forms users type, the
// catalog's form every edit writes, and the texts refused.

#include <gtest/gtest.h>

#include <QLocale>

#include "vx/framework/VXQtLocationUtils.h"

// Runs typed positions, heights and directions through tables and compares the text that comes
// back, with a null expectation marking input that must be refused. Coordinates end up as degrees,
// minutes and seconds with one decimal, whichever accepted form was typed. Going the other way,
// coordinates are written as text and parsed again to bound what rounding loses. Altitudes and
// directions are read under a given locale, but an altitude keeps that locale's decimal sign while
// a direction is stored with a point. Refused input must leave the output text empty.
TEST(LocationUtils, CoordinateFormsReadAndWriteTheCatalogsForm) {
    // For example, 48.85667 leaves 0.85667 * 60 = 51.4002 minutes, and 0.4002 * 60 = 24.012
    // seconds, written as 24.0.
    struct Case {
        const char* typed;
        const char* normalized; // nullptr: refused
    } cases[] = {
        {"48\u00B051'24.0\"N 2\u00B021'3.0\"E", "48\u00B051'24.0\"N 2\u00B021'3.0\"E"},
        {"48\u00B051.400'N 2\u00B021.050'E", "48\u00B051'24.0\"N 2\u00B021'3.0\"E"},
        {"48.85667, 2.35083", "48\u00B051'24.0\"N 2\u00B021'3.0\"E"},
        {"  -33.8568 ; 151.2153 ", "33\u00B051'24.5\"S 151\u00B012'55.1\"E"},
        {"S 33\u00B051'24.5\" E 151\u00B012'55.1\"", "33\u00B051'24.5\"S 151\u00B012'55.1\"E"},
        {"40\u00B026'46\"n 79\u00B058'56\"w", "40\u00B026'46.0\"N 79\u00B058'56.0\"W"},
        // Seconds that round up to a whole minute carry into the minutes.
        {"10.9999999, 20", "11\u00B00'0.0\"N 20\u00B00'0.0\"E"},
        {"90, 180", "90\u00B00'0.0\"N 180\u00B00'0.0\"E"},
        {"", ""},
        {"   ", ""},
        {"91, 0", nullptr},
        {"0, 180.5", nullptr},
        {"48\u00B061'0\"N 2\u00B00'0\"E", nullptr}, // 61 minutes
        {"48\u00B00'60\"N 2\u00B00'0\"E", nullptr}, // 60 seconds
        {"-48.5 S, 2", nullptr},                    // sign and hemisphere
        {"N48.5S, 2", nullptr},                     // two hemispheres
        {"48.5 E, 2 N", nullptr},                   // swapped halves
        {"48.5\u00B030'N 2\u00B0E", nullptr},       // decimals before minutes
        {"48.85667", nullptr},                      // one half only
        {"north-by-nowhere", nullptr},
        {"48.1, 2.1, 3.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Filled beforehand so that a refusal which merely leaves the output alone is caught: it
        // has to be cleared.
        QString out = QStringLiteral("stale");
        const int code = VXQtLocationUtils::getNormalizedGpsString(QString::fromUtf8(c.typed), out);
        // An empty expected text is not a null one. Blank input is accepted with code 0 and gives
        // an empty result.
        if (c.normalized) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(out.toStdString(), c.normalized);
        } else {
            EXPECT_NE(code, 0);
            EXPECT_TRUE(out.isEmpty());
        }
    }
}

TEST(LocationUtils, ACoordinateSurvivesItsOwnText) {
    // The values cover both negative signs close to the limits, the zero point, and a small
    // negative longitude whose whole degrees are 0, so its sign can't come from the degrees.
    for (const QGeoCoordinate& c :
         {QGeoCoordinate(-89.99, -179.99), QGeoCoordinate(0, 0), QGeoCoordinate(51.5, -0.12)}) {
        QGeoCoordinate back;
        ASSERT_TRUE(VXQtLocationUtils::parseCoordinate(VXQtLocationUtils::coordinateToString(c), &back));
        // 1/36000 of a degree is 0.1 second. Rounding to one decimal of a second loses up to half
        // of that, so the check leaves room for it.
        EXPECT_NEAR(back.latitude(), c.latitude(), 1.0 / 36000);
        EXPECT_NEAR(back.longitude(), c.longitude(), 1.0 / 36000);
        ASSERT_TRUE(
            VXQtLocationUtils::parseCoordinate(VXQtLocationUtils::coordinateToDecimalString(c), &back));
        EXPECT_NEAR(back.latitude(), c.latitude(), 1e-6);
    }
    // A default QGeoCoordinate is invalid and has no position to write.
    EXPECT_TRUE(VXQtLocationUtils::coordinateToString(QGeoCoordinate()).isEmpty());
    // Long texts are refused without being looked at.
    EXPECT_FALSE(VXQtLocationUtils::parseCoordinate(QString(10000, QLatin1Char('1')), nullptr));
}

TEST(LocationUtils, AltitudeInTheLocalesOwnDecimalPoint) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* typed;
        // Held by reference, so the two locales above must outlive the table.
        const QLocale& locale;
        const char* value; // nullptr: refused
    } cases[] = {
        {"12,5", german, "12,5"},   {"12.5", german, "12,5"},     {"-412 m", german, "-412"},
        {"12.5", english, "12.5"},  {"99999", english, "99999"},  {"-99999.0", english, "-99999"},
        {"12,5", english, nullptr}, {"1.234,5", german, nullptr}, {"100000", english, nullptr},
        {"high", english, nullptr}, {"", english, nullptr},       {"1e3", english, nullptr},
        {"nan", english, nullptr},
    };
    // The point is accepted under the German locale and written back as a comma, but a comma under
    // the English one is refused. 99999 is the largest size accepted here in either direction, and
    // a trailing ".0" is dropped. "1e3" and "nan" are refused although number parsers commonly
    // read them.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.locale.name().toStdString());
        QString out;
        const bool ok = VXQtLocationUtils::altitudeTextToValue(QString::fromUtf8(c.typed), out, c.locale);
        EXPECT_EQ(ok, c.value != nullptr);
        EXPECT_EQ(out.toStdString(), c.value ? c.value : "");
    }
}

TEST(LocationUtils, DirectionInDegreesOrCompassPoints) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* typed;
        const char* degrees; // nullptr: refused
    } cases[] = {
        {"0", "0"},
        {"360", "360"},
        {"135\u00B0", "135"},
        {"22,5", "22.5"},
        {"NE", "45"},
        {"ne", "45"},
        {"North-East", "45"},
        {"north east", "45"},
        {"NNW", "337.5"},
        {"West", "270"},
        {"S", "180"},
        {"south-south-west", "202.5"},
        {"361", nullptr},
        {"-1", nullptr},
        {"north-by-nowhere", nullptr},
        {"NEE", nullptr},
        {"", nullptr},
        {"-", nullptr},
        // As the pane shows a direction: the degrees count.
        {"135\u00B0 SE", "135"},
        {"22,5\u00B0 NNE", "22.5"},
        {"400\u00B0 SE", nullptr},
    };
    // The sixteen compass points lie 22.5 degrees apart clockwise from north, so NNW, the
    // fifteenth step, is 337.5. Case, hyphens and spaces make no difference. 360 stays 360 and is
    // not folded to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString out;
        const bool ok = VXQtLocationUtils::directionTextToValue(QString::fromUtf8(c.typed), out, german);
        EXPECT_EQ(ok, c.degrees != nullptr);
        EXPECT_EQ(out.toStdString(), c.degrees ? c.degrees : "");
    }
}
