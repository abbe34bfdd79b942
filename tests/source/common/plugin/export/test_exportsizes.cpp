// The export engine's computed values, one table each: target sizes of the
// resize rules (with the refusals of bad numbers and empty photos), their
// one-line descriptions, placeholders, file-name extensions and unit
// conversions.

#include <gtest/gtest.h>

#include <limits>

#include "log_capture.h"
#include "same_bits.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"

namespace {

// Takes a raw pointer from new or from a loader and holds its reference for the scope, so the
// tests make no Release call of their own on the objects they wrap.
template <typename T> using Owner = SXExportOwner<T>;

// One row of the target-size table. The width and height columns are compared only when the
// expected code is 0. A width of -1 beside code 0 means the call succeeds without writing its
// output, as for the unknown rule 99.
struct SizeCase {
    const char* what;
    int32_t rule;
    double value; // the rule's length, percentage or megapixels
    int32_t unit; // length unit
    double resolution;
    VXRect photo;
    VXResult code;
    int32_t width;
    int32_t height;
    // Extra settings of the case.
    void (*tweak)(SXExportResizeParams*) = nullptr;
};

// Writes the one field that the rule reads and leaves the others at their defaults. Rules 1, 4 and
// 5 share the default branch, which sets width and height alike, so a width row also shows that
// the height field is ignored: 1000 wide on a 6000 x 4000 photo gives 667, not 1000.
void applyValue(SXExportResizeParams* p, const SizeCase& c) {
    p->mType = c.rule;
    p->mResolution = c.resolution;
    switch (c.rule) {
    case SXExportResizeParams::kRuleLongEdge:
        p->mLongEdge = c.value;
        p->mLongEdgeUnits = c.unit;
        break;
    case SXExportResizeParams::kRuleShortEdge:
        p->mShortEdge = c.value;
        p->mShortEdgeUnits = c.unit;
        break;
    case SXExportResizeParams::kRuleMegapixels:
        // The cast drops a fraction, so a row can only carry whole megapixels.
        p->mMegapixels = int32_t(c.value);
        break;
    case SXExportResizeParams::kRulePercentage:
        p->mPercentage = c.value;
        break;
    default:
        // Even the row with 1e30 fits a float, whose limit is near 3.4e38. The value therefore
        // reaches the engine as a finite number, and the refusal comes from there.
        p->mWidth = p->mHeight = float(c.value);
        p->mDimensionUnits = c.unit;
        break;
    }
}

} // namespace

TEST(ExportSizes, TargetSizeOfEveryRule) {
    // Edge, width, height, percentage and megapixel rules round to the nearest pixel: 2000 / 6000
    // x 4000 is 1333.3 and gives 1333, and 50% of 3001 is 1500.5 and gives 1501. Twelve megapixels
    // of a 24-megapixel photo scale both sides by the root of 0.5, so 6000 becomes 4242.6 and then
    // 4243. Rule 1 cuts instead: one inch at 299.7 gives 299. An unknown unit is refused by rule 1
    // with 1025, but makes rule 4 answer 0 x 0 with success.
    const SizeCase cases[] = {
        {"long edge, landscape", 2, 2000, 1, 300, {0, 0, 6000, 4000}, 0, 2000, 1333},
        {"short edge, landscape", 3, 2000, 1, 300, {0, 0, 6000, 4000}, 0, 3000, 2000},
        {"long edge, portrait", 2, 2000, 1, 300, {0, 0, 4000, 6000}, 0, 1333, 2000},
        {"long edge, square takes the width", 2, 1000, 1, 300, {0, 0, 3000, 3000}, 0, 1000, 1000},
        {"short edge, square takes the width", 3, 999, 1, 300, {0, 0, 3001, 3001}, 0, 999, 999},
        {"long edge in inches", 2, 10, 2, 300, {0, 0, 6000, 4000}, 0, 3000, 2000},
        {"long edge in millimetres", 2, 254, 4, 300, {0, 0, 6000, 4000}, 0, 3000, 2000},
        {"long edge at pixels per centimetre",
         2,
         10,
         2,
         118.11,
         {0, 0, 6000, 4000},
         0,
         3000,
         2000,
         [](SXExportResizeParams* p) { p->mResUnits = 2; }},
        {"percentage halves away from zero", 7, 50, 1, 300, {0, 0, 3001, 2001}, 0, 1501, 1001},
        {"megapixels", 6, 12, 1, 300, {0, 0, 6000, 4000}, 0, 4243, 2828},
        // More pixels than an int32 holds: the count is formed in 64 bits.
        {"megapixels of a 2.5-gigapixel photo", 6, 12, 1, 300, {0, 0, 50000, 50000}, 0, 3464, 3464},
        // The megapixels are checked, not the percentage field.
        {"megapixels with percentage 0",
         6,
         12,
         1,
         300,
         {0, 0, 6000, 4000},
         0,
         4243,
         2828,
         [](SXExportResizeParams* p) { p->mPercentage = 0; }},
        {"megapixels 0 refused", 6, 0, 1, 300, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"negative megapixels refused", 6, -3, 1, 300, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"width", 4, 1000, 1, 300, {0, 0, 6000, 4000}, 0, 1000, 667},
        {"height", 5, 1000, 1, 300, {0, 0, 6000, 4000}, 0, 1500, 1000},
        {"width of an unknown unit is 0", 4, 1000, 9, 300, {0, 0, 6000, 4000}, 0, 0, 0},
        {"dimensions",
         1,
         1500,
         1,
         300,
         {0, 0, 6000, 4000},
         0,
         1500,
         1500,
         [](SXExportResizeParams* p) { p->mCrop = 1; }},
        {"dimensions, don't enlarge a smaller photo",
         1,
         1500,
         1,
         300,
         {0, 0, 800, 600},
         0,
         800,
         600,
         [](SXExportResizeParams* p) {
             // Rule 1 needs a crop mode; the row that leaves this field at its default is refused
             // with 1025.
             p->mCrop = 2;
             // The 800 x 600 photo already fits within 1500 x 1500, so its own size is the answer.
             p->mDontEnlarge = true;
         }},
        {"dimensions in inches cut",
         1,
         1,
         2,
         299.7,
         {0, 0, 6000, 4000},
         0,
         299,
         299,
         [](SXExportResizeParams* p) { p->mCrop = 2; }},
        {"dimensions without a crop mode", 1, 1500, 1, 300, {0, 0, 6000, 4000}, 1025, 0, 0},
        {"dimensions of an unknown unit",
         1,
         1500,
         5,
         300,
         {0, 0, 6000, 4000},
         1025,
         0,
         0,
         [](SXExportResizeParams* p) { p->mCrop = 1; }},
        {"dimensions of 0",
         1,
         0,
         1,
         300,
         {0, 0, 6000, 4000},
         1005,
         0,
         0,
         [](SXExportResizeParams* p) { p->mCrop = 1; }},
        {"dimensions beyond any image",
         1,
         1e30,
         1,
         300,
         {0, 0, 6000, 4000},
         1005,
         0,
         0,
         [](SXExportResizeParams* p) { p->mCrop = 1; }},
        {"no rule", 0, 0, 1, 300, {0, 0, 6000, 4000}, 1025, 0, 0},
        {"unknown rule leaves the output", 99, 0, 1, 300, {0, 0, 6000, 4000}, 0, -1, -1},
        {"edge at resolution 0", 2, 2000, 1, 0, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"width at negative resolution", 4, 2000, 1, -1, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"percentage 0", 7, 0, 1, 300, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"percentage 401", 7, 401, 1, 300, {0, 0, 6000, 4000}, 1005, 0, 0},
        {"percentage past int32", 7, 400, 1, 300, {0, 0, 2000000000, 1}, 1005, 0, 0},
        {"long edge of an empty photo", 2, 2000, 1, 300, {0, 0, 0, 4000}, 1005, 0, 0},
        {"short edge of an empty photo", 3, 2000, 1, 300, {0, 0, 6000, 0}, 1005, 0, 0},
        {"width of an empty photo", 4, 2000, 1, 300, {0, 0, 0, 0}, 1005, 0, 0},
        {"height of an empty photo", 5, 2000, 1, 300, {0, 0, 6000, 0}, 1005, 0, 0},
        {"megapixels of an empty photo", 6, 12, 1, 300, {0, 0, 0, 0}, 1005, 0, 0},
        {"percentage of an empty photo", 7, 50, 1, 300, {0, 0, 0, 10}, 1005, 0, 0},
    };
    // A new parameter object per row keeps a setting made by one tweak from leaking into the next
    // row.
    for (const SizeCase& c : cases) {
        Owner<SXExportResizeParams> p(new SXExportResizeParams());
        applyValue(p.get(), c);
        // Runs after applyValue, so a tweak has the last word on a field, such as percentage 0 in
        // a megapixel row.
        if (c.tweak) c.tweak(p.get());
        // No successful rule yields -1, so these values reveal whether targetSize wrote to the
        // rectangle.
        VXRect out{-1, -1, -1, -1};
        // Opened after the setup and just before the call, so the entries counted below come from
        // targetSize.
        scalora_test::LogCapture log;
        EXPECT_EQ(p.get()->targetSize(c.photo, &out), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(out.width, c.width) << c.what;
            EXPECT_EQ(out.height, c.height) << c.what;
            // Rule 99 reports success but leaves the rectangle alone, so its x is still -1 and
            // must not be compared with 0.
            if (c.width >= 0) {
                EXPECT_EQ(out.x, 0) << c.what;
            }
        } else {
            EXPECT_EQ(out.width, -1) << c.what << ": the output is untouched on failure";
            // Logged once where found; rule 0 is a plain answer.
            EXPECT_EQ(int(log.entries().size()), c.rule == 0 ? 0 : 1) << c.what;
        }
    }
}

// Checks the text against the rule number and the fields that the row sets. What a row leaves out
// comes from the defaults, which is how pixels and 300 ppi appear in rows that mention neither.
TEST(ExportSizes, DescriptionOfEveryRule) {
    struct Case {
        int32_t rule;
        void (*set)(SXExportResizeParams*);
        const char* expected;
    };
    // Numbers are printed without padding zeros and to six significant digits: 11 stays "11",
    // 12.25 stays whole and 33.3333333 becomes "33.3333". Rule 0 and the unknown rule 9 give an
    // empty text.
    const Case cases[] = {
        {1,
         [](SXExportResizeParams* p) {
             p->mWidth = 8.5f;
             p->mHeight = 11;
             p->mDimensionUnits = 2;
         },
         "8.5in x 11in @ 300 ppi"},
        {2, [](SXExportResizeParams* p) { p->mLongEdge = 2000; }, "2000px Long Side @ 300 ppi"},
        {3,
         [](SXExportResizeParams* p) {
             p->mShortEdge = 12.25;
             p->mShortEdgeUnits = 3;
             p->mResolution = 118.11;
             p->mResUnits = 2;
         },
         "12.25cm Short Side @ 118.11 ppcm"},
        {4,
         [](SXExportResizeParams* p) {
             p->mWidth = 100;
             p->mDimensionUnits = 4;
         },
         "100mm Width @ 300 ppi"},
        {5, [](SXExportResizeParams* p) { p->mHeight = 1080; }, "1080px Height @ 300 ppi"},
        {6, [](SXExportResizeParams* p) { p->mMegapixels = 24; }, "24 Megapixels @ 300 ppi"},
        {7, [](SXExportResizeParams* p) { p->mPercentage = 33.3333333; }, "33.3333% @ 300 ppi"},
        {0, [](SXExportResizeParams*) {}, ""},
        {9, [](SXExportResizeParams* p) { p->mResUnits = 7; }, ""},
    };
    for (const Case& c : cases) {
        Owner<SXExportResizeParams> p(new SXExportResizeParams());
        p.get()->mType = c.rule;
        c.set(p.get());
        EXPECT_EQ(p.get()->description(), QString::fromUtf8(c.expected)) << c.rule;
    }
}

// Expands command texts against one photo, one preset and two results. The photo has no location
// or key, so file name and path can only come from the result's output path.
TEST(ExportSizes, Placeholders) {
    Owner<SXExportParams2> preset(new SXExportParams2());
    preset.get()->mName = "Web";
    Owner<SXExportPhoto> photo(new SXExportPhoto());
    Owner<SXExportResult> spaced(new SXExportResult());
    spaced.get()->mOutputPath = VXQtPath("/out/My Photo.jpg");
    spaced.get()->mGuid = "guid-1";
    spaced.get()->mFileSize = 1234567;
    Owner<SXExportResult> tricky(new SXExportResult());
    // The file name itself looks like two placeholders, which makes a second round of replacement
    // visible in the expected text.
    tricky.get()->mOutputPath = VXQtPath("/out/%preset% %size%.jpg");

    struct Case {
        SXExportResult* result;
        const char* text;
        const char* expected;
    };
    // Keys are matched with their case and both percent signs. In "%%filename%%" the outer signs
    // belong to no key and stay, giving "%My Photo.jpg%", and the lone sign in "100% " is plain
    // text.
    const Case cases[] = {
        // Values go in as they are: the script runner splits the command
        // line before substituting, so quotes would end up in the argument.
        {spaced.get(), "%filename%", "My Photo.jpg"},
        {spaced.get(), "upload %filepath% --id %guid%", "upload /out/My Photo.jpg --id guid-1"},
        {spaced.get(), "%size% bytes", "1234567 bytes"},
        {spaced.get(), "%preset%/%preset%", "Web/Web"},
        {spaced.get(), "no placeholders", "no placeholders"},
        {spaced.get(), "%FileName% stays", "%FileName% stays"},
        {spaced.get(), "100% %filename%", "100% My Photo.jpg"},
        {spaced.get(), "%%filename%%", "%My Photo.jpg%"},
        {spaced.get(), "%rating% %userflag%.", "0 ."}, // no catalog item
        // One pass: a value holding a later key is not expanded again.
        {tricky.get(), "%filename% by %preset%", "%preset% %size%.jpg by Web"},
    };
    for (const Case& c : cases) {
        // The expansion edits this string in place, so it is built anew for every row.
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(SXExportMgr::expandPlaceholders(photo.get(), preset.get(), c.result, &text), kVXNoErr);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
    }
}

// Covers the two keys whose values come from the result's catalog item rather than from the result
// itself.
TEST(ExportSizes, RatingAndUserFlagPlaceholders) {
    struct Case {
        bool metadata;
        int32_t rating;
        int32_t flag;
        const char* expected;
    };
    // Flags 0, 2 and 4 have words, and an unknown flag such as 7 gives nothing, while the rating
    // is printed unchecked, even -1. The last row has an item without metadata: its 3 and 2 are
    // not applied, the rating is blank and the flag reads "none". That differs from a result with
    // no item, which gives rating "0" and a blank flag.
    const Case cases[] = {
        {true, 4, 2, "4 rejected"}, {true, 0, 4, "0 selected"}, {true, 5, 0, "5 none"},
        {true, -1, 7, "-1 "},       {false, 3, 2, " none"},
    };
    for (const Case& c : cases) {
        VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemPhoto);
        if (c.metadata) {
            VXExploreMetadataProperties properties;
            properties.rating = c.rating;
            properties.userFlag = c.flag;
            item->setMetadata(properties);
        }
        Owner<SXExportResult> result(new SXExportResult());
        result.get()->setItem(item);
        // Drops the reference from create; the result took its own in setItem, so the item lives
        // on until the result goes.
        item->Release();
        QString text = "%rating% %userflag%";
        // Photo and preset may be null here, since neither of the two keys draws on them.
        SXExportMgr::expandPlaceholders(nullptr, nullptr, result.get(), &text);
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
    }
}

TEST(ExportSizes, ExtensionsOfFileTypes) {
    // Extensions come without a dot. Codes that have none, including -1 below and 12 above the
    // known range, give an empty string instead of an error.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""},    {1, ""},    {2, "jpg"}, {3, "tif"},      {4, "psd"},   {5, ""},  {6, ""},
        {7, "psb"}, {8, "png"}, {9, "dng"}, {10, "VXPhoto"}, {11, "heic"}, {12, ""}, {-1, ""},
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(SXExportMgr::extensionForFileType(type), QString::fromLatin1(extension)) << type;
}

TEST(ExportSizes, BatchFolderUnderTheApplicationData) {
    VXQtPath path;
    // More than a path lookup: after this call the parent folder exists on disk. The test makes no
    // claim about the "Batch" folder itself.
    SXExportMgr::batchFolderPath(&path);
    EXPECT_EQ(path.filename(), "Batch");
    EXPECT_TRUE(path.pathOnly().exists()); // the application-data folder is made
}

TEST(ExportSizes, UnitConversions) {
    struct LengthCase {
        int32_t from;
        float value;
        int32_t to;
        double resolution;
        float expected;
    };
    // Worked through inches, 254 mm is 10 in and so 3000 pixels at 300 per inch. Between two
    // physical units the resolution cancels out: 2 in is 50.8 mm at 150 as well. Unit 9 counts as
    // pixels on either side, so 5 stays 5.
    const LengthCase lengths[] = {
        {2, 1, 3, 300, 2.54f}, {1, 300, 2, 300, 1},   {4, 254, 1, 300, 3000},
        {3, 2.54f, 2, 72, 1},  {2, 2, 4, 150, 50.8f}, {1, 600, 3, 300, 5.08f},
        {9, 5, 1, 300, 5},     {1, 5, 9, 300, 5},     {1, 42, 1, 300, 42},
    };
    // The tolerance grows with the expected value: 0.03 for 3000 pixels, but only 0.00001 for one
    // inch.
    for (const LengthCase& c : lengths)
        EXPECT_NEAR(SXExportMgr::convertLength(c.from, c.value, c.to, c.resolution), c.expected,
                    c.expected * 1e-5)
            << c.from << " -> " << c.to << " of " << c.value;

    struct ResolutionCase {
        int32_t from;
        double value;
        int32_t to;
        double expected;
    };
    // Resolution unit 1 is per inch and 2 per centimetre, so the factor is 2.54: 118.11 x 2.54 is
    // 299.9994, within the fixed tolerance of 0.01 around 300.
    const ResolutionCase resolutions[] = {
        {2, 118.11, 1, 300},
        {1, 300, 2, 118.11},
        {1, 300, 1, 300},
        {2, 100, 2, 100},
    };
    for (const ResolutionCase& c : resolutions)
        EXPECT_NEAR(SXExportMgr::convertResolution(c.from, c.value, c.to), c.expected, 0.01)
            << c.from << " -> " << c.to << " of " << c.value;
}

TEST(ExportSizes, LengthConversionsKeepTheirFiguresToTheBit) {
    // What convertLength has always given, pinned exactly (stored export
    // settings and the resize fields hold them): units 1-4 are pixels,
    // inches, centimetres and millimetres in single precision, 9 none
    // (taken as pixels). Each row: one length from its unit into units 1,
    // 2, 3, 4 and 9 at 71.3 per inch.
    constexpr int32_t kTo[] = {1, 2, 3, 4, 9};
    struct FromUnit {
        int32_t from;
        float value;
        float pinned[5];
    };
    // Hexadecimal literals state the floats exactly, with no decimal rounding between the table
    // and the result. The first and last columns agree because unit 9 is taken as pixels, and the
    // rows for 7.77 cm and 77.7 mm agree because they are the same length.
    const FromUnit rows[] = {
        {1, 1234.5678f, {0x1.34a456p+10f, 0x1.150ab6p+4f, 0x1.5fd7dap+5f, 0x1.b7cddp+8f, 0x1.34a456p+10f}},
        {2, 3.3f, {0x1.d6947ap+7f, 0x1.a66666p+1f, 0x1.0c3958p+3f, 0x1.4f47aep+6f, 0x1.d6947ap+7f}},
        {3, 7.77f, {0x1.b438a4p+7f, 0x1.878f1ep+1f, 0x1.f147aep+2f, 0x1.36ccccp+6f, 0x1.b438a4p+7f}},
        {4, 77.7f, {0x1.b438a4p+7f, 0x1.878f1ep+1f, 0x1.f147aep+2f, 0x1.36ccccp+6f, 0x1.b438a4p+7f}},
        {9, 5.5f, {0x1.6p+2f, 0x1.3bf5f2p-4f, 0x1.914528p-3f, 0x1.f5967p+0f, 0x1.6p+2f}},
    };
    // Compares bits and not nearness, so reordering the arithmetic in convertLength, or doing it
    // in double precision, can fail here while the tolerant test above still passes.
    for (const FromUnit& r : rows)
        for (size_t t = 0; t < 5; ++t)
            EXPECT_TRUE(
                samebits::same(SXExportMgr::convertLength(r.from, r.value, kTo[t], 71.3), r.pinned[t]))
                << r.value << " from " << r.from << " to " << kTo[t];
    // Without a usable resolution a physical length is not converted (to
    // its own unit it was once 0 / 0).
    struct Unresolved {
        int32_t from;
        float value;
        int32_t to;
        double resolution;
        float pinned;
    };
    // Zero, a negative number and NaN all count as unusable, and the input comes back as it was:
    // 7.77 cm asked for in pixels at 0 stays 7.77. This holds for inches to centimetres too,
    // although that ratio does not depend on the resolution.
    const Unresolved unresolved[] = {
        {3, 7.77f, 1, 0, 0x1.f147aep+2f},
        {1, 1234.5678f, 4, -1, 0x1.34a456p+10f},
        {2, 3.3f, 3, std::numeric_limits<double>::quiet_NaN(), 0x1.a66666p+1f},
        {1, 1234.5678f, 1, 0, 0x1.34a456p+10f},
        {1, 1234.5678f, 9, 0, 0x1.34a456p+10f},
        {3, 7.77f, 3, 0, 7.77f},
        {2, 3.3f, 2, std::numeric_limits<double>::quiet_NaN(), 3.3f},
    };
    for (const Unresolved& r : unresolved)
        EXPECT_TRUE(samebits::same(SXExportMgr::convertLength(r.from, r.value, r.to, r.resolution), r.pinned))
            << r.value << " from " << r.from << " to " << r.to << " at " << r.resolution;
}
