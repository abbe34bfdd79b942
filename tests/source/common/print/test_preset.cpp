#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <string_view>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vxprintareapreset.h"

namespace {
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}
} // namespace

TEST(VXPrintAreaPreset, DefaultDataHoldsElevenMembersWithoutStyle) {
    VXPrintAreaPreset preset;
    preset.styleID = QStringLiteral("abc");
    CFDataRef data = nullptr;
    ASSERT_EQ(preset.createData(false, &data), kVXNoErr);
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);
    const QJsonObject o = parse(bytes);
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(o.value("version").toInt(), 1);
    EXPECT_EQ(o.value("sizeWidth").toDouble(), 5.0);
    EXPECT_EQ(o.value("sizeHeight").toDouble(), 7.0);
    EXPECT_EQ(o.value("sizeType").toInt(), 1);
    EXPECT_EQ(o.value("fittingType").toInt(), 1);
    EXPECT_EQ(o.value("columns").toInt(), 5);
    EXPECT_EQ(o.value("captions").toInt(), 1);
    EXPECT_FALSE(o.contains("style_id"));
    // Indented JSON, and the identifier only on request.
    EXPECT_TRUE(bytes.contains("\n    \""));
    EXPECT_EQ(parse(preset.createJson(true)).value("style_id").toString(), "abc");
}

TEST(VXPrintAreaPreset, ReadingStopsAtTheFirstMissingKey) {
    VXPrintAreaPreset source;
    source.settings.mMode = 1;
    source.settings.mSizeType = 3;
    source.settings.mSize = QSizeF(3.5, 5);
    source.settings.mSizeUnit = 1;
    source.settings.mColumns = 9;
    QJsonObject o = parse(source.createJson(false));
    o.remove("sizeUnit");
    VXPrintAreaPreset read;
    EXPECT_EQ(read.setJson(QJsonDocument(o).toJson()), kVXErrNotFound);
    EXPECT_EQ(read.settings.mMode, 1);
    EXPECT_EQ(read.settings.mSizeType, 3);
    EXPECT_EQ(read.settings.mSize, QSizeF(3.5, 5));
    EXPECT_EQ(read.settings.mSizeUnit, 0);
    EXPECT_EQ(read.settings.mColumns, 5); // later fields keep their defaults

    VXPrintAreaPreset garbage;
    garbage.settings.mColumns = 2;
    EXPECT_EQ(garbage.setJson("not json {"), kVXErrBadArgument);
    EXPECT_EQ(garbage.settings.mColumns, 5);
    EXPECT_EQ(garbage.settings.mSize, QSizeF(5, 7));

    // Through a data object; "style_id" read when present.
    const QByteArray withStyle =
        VXPrintAreaPreset(source).createJson(false).replace("{", "{\"style_id\": \"s1\",");
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(withStyle.constData()), withStyle.size());
    VXPrintAreaPreset styled;
    EXPECT_EQ(styled.setData(data), kVXNoErr);
    CFRelease(data);
    EXPECT_EQ(styled.styleID, "s1");
    EXPECT_EQ(styled.settings.mColumns, 9);
    VXPrintAreaPreset plain;
    EXPECT_EQ(plain.setJson(source.createJson(false)), kVXNoErr);
    EXPECT_TRUE(plain.styleID.isEmpty());
    // Values of the wrong JSON type read as 0 / false.
    QJsonObject wrong = parse(source.createJson(false));
    wrong.insert("columns", "seven");
    wrong.insert("rotateToFit", 1);
    EXPECT_EQ(plain.setJson(QJsonDocument(wrong).toJson()), kVXNoErr);
    EXPECT_EQ(plain.settings.mColumns, 0);
    EXPECT_FALSE(plain.settings.mRotateToFit);
}

TEST(VXPrintAreaPreset, ComparingPresets) {
    struct Case {
        const char* what;
        void (*changeA)(VXPrintAreaSettings&);
        void (*changeB)(VXPrintAreaSettings&);
        bool equal;
    };
    const Case cases[] = {
        // Kept as designed: single-mode presets that differ only in size are
        // one style.
        {"single, size only", [](VXPrintAreaSettings&) {},
         [](VXPrintAreaSettings& s) { s.mSize = QSizeF(4, 6); }, true},
        {"single, unit", [](VXPrintAreaSettings&) {}, [](VXPrintAreaSettings& s) { s.mSizeUnit = 1; }, false},
        {"single, size type", [](VXPrintAreaSettings&) {}, [](VXPrintAreaSettings& s) { s.mSizeType = 2; },
         false},
        {"single, fitting", [](VXPrintAreaSettings&) {}, [](VXPrintAreaSettings& s) { s.mFittingType = 0; },
         false},
        {"single, other fitting value and size", [](VXPrintAreaSettings& s) { s.mFittingType = 2; },
         [](VXPrintAreaSettings& s) {
             s.mFittingType = 2;
             s.mSize = QSizeF(1, 1);
         },
         false},
        {"contact, everything but columns and captions", [](VXPrintAreaSettings& s) { s.mMode = 1; },
         [](VXPrintAreaSettings& s) {
             s.mMode = 1;
             s.mSize = QSizeF(1, 2);
             s.mSizeUnit = 1;
             s.mFittingType = 0;
         },
         true},
        {"contact, columns", [](VXPrintAreaSettings& s) { s.mMode = 1; },
         [](VXPrintAreaSettings& s) {
             s.mMode = 1;
             s.mColumns = 4;
         },
         false},
        {"single against contact", [](VXPrintAreaSettings&) {}, [](VXPrintAreaSettings& s) { s.mMode = 1; },
         false},
        {"unknown mode", [](VXPrintAreaSettings& s) { s.mMode = 7; },
         [](VXPrintAreaSettings& s) { s.mMode = 7; }, false},
    };
    for (const Case& c : cases) {
        VXPrintAreaPreset a, b;
        c.changeA(a.settings);
        c.changeB(b.settings);
        EXPECT_EQ(a.isEqualTo(b), c.equal) << c.what;
        b.styleID = QStringLiteral("other");
        EXPECT_FALSE(a == b) << c.what;
    }
    VXPrintAreaPreset odd;
    odd.settings.mMode = 7;
    EXPECT_TRUE(odd.isEqualTo(odd));
}

TEST(VXPrintAreaPreset, SettingsConversionAndReset) {
    struct Case {
        bool factory;
        const char* name;
        bool printable;
    };
    for (const Case& c : {Case{true, "Fill", true}, Case{true, "Fit", true}, Case{false, "Fill", false},
                          Case{true, "fill", false}, Case{true, "5x7", false}}) {
        VXPrintAreaPreset p;
        p.isFactory = c.factory;
        p.name = QString::fromLatin1(c.name);
        p.styleID = QStringLiteral("id");
        const VXPrintAreaSettings s = p.toSettings();
        EXPECT_EQ(s.mUsePrintableArea, c.printable) << c.name;
        EXPECT_EQ(s.mStyleID, "id");
    }
    VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
    s.mStyleID = QStringLiteral("from-store");
    s.mColumns = 8;
    VXPrintAreaPreset p;
    p.fromSettings(s);
    EXPECT_EQ(p.styleID, "from-store");
    EXPECT_EQ(p.settings.mColumns, 8);
    p.name = QStringLiteral("n");
    p.isFactory = true;
    p.settings.mUsePrintableArea = true;
    p.reset();
    EXPECT_TRUE(p.styleID.isEmpty());
    EXPECT_TRUE(p.name.isEmpty());
    EXPECT_FALSE(p.isFactory);
    EXPECT_EQ(p.settings.mColumns, 5);
    EXPECT_EQ(p.settings.mStyleID, "from-store"); // kept by reset
    EXPECT_TRUE(p.settings.mUsePrintableArea);
}

TEST(VXPrintAreaPreset, TablesAndUnits) {
    EXPECT_EQ(VXPrintAreaSizeTypeForSize(QSizeF(5, 5)), kVXPrintAreaSizeCustom);
    EXPECT_EQ(VXPrintAreaSizeTypeForSize(QSizeF(3.5, 5)), kVXPrintAreaSize3_5x5);
    EXPECT_EQ(VXPrintAreaSizeTypeForSize(QSizeF(6, 9)), kVXPrintAreaSizeCustom);
    EXPECT_EQ(VXPrintAreaSizeTable().firstKey(), 0);
    EXPECT_EQ(VXPrintAreaSizeTable().value(0), QSizeF(8, 10));
    double divisor = 0;
    EXPECT_EQ(VXPrintAreaUnitToPageSizeUnit(1, &divisor), QPageSize::Millimeter);
    EXPECT_EQ(divisor, 10.0);
    EXPECT_EQ(VXPrintAreaUnitToPageSizeUnit(0), QPageSize::Inch);
    EXPECT_EQ(VXPrintAreaUnitToPageSizeUnit(3), QPageSize::Point);
    EXPECT_EQ(VXPrintAreaUnitToPageSizeUnit(42), QPageSize::Millimeter);
    for (int u = 0; u <= 5; ++u) {
        EXPECT_EQ(VXPrintPageSizeUnitCode(QPageSize::Unit(u)), u);
        EXPECT_EQ(VXPrintPageSizeUnitFromCode(u), QPageSize::Unit(u));
    }
    EXPECT_EQ(VXPrintPageSizeUnitFromCode(9), QPageSize::Millimeter);
}

namespace {
std::string gLines;
void capture(std::string_view entry, void*) {
    gLines += std::string(entry);
    gLines += '\n';
}
} // namespace

TEST(VXPrintAreaPreset, LogChannelWritesUpToItsLevel) {
    VXQtLog::LogParams& channel = printLogParams();
    const int oldLevel = channel.level;
    VXLogSetSink(capture, nullptr);
    gLines.clear();
    channel.level = 0;
    VXQtLog::logAtLevel(4, channel, QStringLiteral("hidden line"));
    channel.level = 4;
    for (int level = 0; level <= 4; ++level)
        VXQtLog::logAtLevel(level, channel, QStringLiteral("shown %1").arg(level));
    VXQtLog::logAtLevel(5, channel, QStringLiteral("too detailed"));
    VXLogSetSink(nullptr, nullptr);
    channel.level = oldLevel;
    EXPECT_EQ(gLines.find("hidden"), std::string::npos);
    EXPECT_EQ(gLines.find("too detailed"), std::string::npos);
    for (int level = 0; level <= 4; ++level)
        EXPECT_NE(gLines.find("shown " + std::to_string(level)), std::string::npos) << gLines;
    ASSERT_TRUE(channel.formatter);
    EXPECT_TRUE(channel.formatter(channel).endsWith(' '));
}
