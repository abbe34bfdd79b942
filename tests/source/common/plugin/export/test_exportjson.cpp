// The export preset's JSON: a full preset round trips key for key, a
// preset read from an object without keys takes the missing-key values,
// unknown keys are ignored, bad stored data gives its code or the field's
// default without crashing, and the finish actions keep their order rules.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

#include "sxexportparams2.h"
#include "vx/corefoundation/CFRef.h"

namespace {

template <typename T> using Owner = SXExportOwner<T>;

QJsonObject parseObject(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A preset with every sub-preset, both watermark kinds, style identifiers
// and finish actions, each field away from both of its defaults.
SXExportParams2* fullPreset() {
    auto* p = new SXExportParams2();
    p->mName = "Web";
    p->mAsync = true;
    p->mDestFolder = VXQtPath("/tmp/out", true);
    p->mDestFileName = "photo";
    p->mFileType = 8;
    p->mQuality = 77;
    p->mColorProfile = "sRGB IEC61966-2.1";
    p->mSubfolder = "%preset%";
    p->mSubfolderEnabled = true;
    p->mProcessIn16Bit = false;
    p->mThreads = 3;
    p->mUseGPU = true;
    p->mMergeLayers = false;
    p->mCollisionAction = 2;
    p->mDest = 3;
    p->mPreserveTransparency = false;
    p->mSaveTo16Bit = false;
    p->mCompressionType = 5;
    p->mEmbedMetadata = false;
    p->mCreateVarnelSidecar = true;

    SXRenameRules* folders = p->generateSubfolderRules();
    folders->mEnabled = true;
    folders->mPattern = "{year}/{month}";
    folders->mSequenceStart = 7;
    p->mGenerateSubfoldersStyleGuid = "folder-style";
    SXRenameRules* rename = p->renameRules();
    rename->mExpanded = true;
    rename->mCapitalizeExtension = true;
    rename->mPattern = "{name}-{seq}";
    p->mRenameRulesStyleGuid = "rename-style";

    SXExportResizeParams* resize = p->resizeParams();
    resize->mEnabled = true;
    resize->mType = SXExportResizeParams::kRuleDimensions;
    resize->mWidth = 1920.5f;
    resize->mHeight = 1080;
    resize->mCrop = 2;
    resize->mResolution = 240;
    resize->mResUnits = 2;
    resize->mLongEdge = 12.5;
    resize->mLongEdgeUnits = 3;
    resize->mShortEdge = 8;
    resize->mShortEdgeUnits = 4;
    resize->mPercentage = 33.5;
    resize->mMegapixels = 12;
    resize->mDimensionUnits = 2;
    resize->mRotateToMatch = false;
    resize->mLockProportions = false;
    resize->mDontEnlarge = true;

    SXExportWatermarkParams* watermark = p->watermarkParams();
    watermark->mEnabled = true;
    Owner<SXExportWatermarkEntry> text(new SXExportWatermarkEntry());
    text.get()->mType = SXExportWatermarkEntry::kTypeText;
    text.get()->mText = "© Me";
    text.get()->mTextFont = "DejaVu Sans";
    text.get()->mTextFontColor = QColor(250, 10, 32);
    text.get()->mTextFontFillColor = QColor(0, 0, 1);
    text.get()->mTextFontFillEnabled = true;
    text.get()->mTextBold = true;
    text.get()->mTextUnderline = true;
    text.get()->mTextAlign = 2;
    text.get()->mLocation = 0;
    watermark->addEntry(text.get());
    Owner<SXExportWatermarkEntry> logo(new SXExportWatermarkEntry());
    logo.get()->mType = SXExportWatermarkEntry::kTypeLogo;
    logo.get()->mFile = "logo.png";
    logo.get()->mFileFactory = true;
    logo.get()->mRepeat = true;
    logo.get()->mSize = 25;
    logo.get()->mInset = 1;
    logo.get()->mOpacity = 40;
    watermark->addEntry(logo.get());
    p->mWatermarkStyleGuid = "watermark-style";

    SXExportSharpeningParams* sharpening = p->sharpeningParams();
    sharpening->mEnabled = true;
    sharpening->mAmount = 150;
    sharpening->mRadius = 0.75;
    sharpening->mThreshold = 2;
    p->mSharpeningParamsStyleGuid = "sharpen-style";

    SXExportMetadata* metadata = p->metadata();
    metadata->mEnabled = true;
    metadata->mPresetGuid = "meta-preset";
    metadata->mExifGps = false;
    metadata->mCameraInfo = false;

    p->setRunScript(true, "/usr/local/bin/upload.sh");
    p->setCreateZip(true);
    p->setOpenIn("org.gimp.GIMP");
    p->setRevealInFileBrowser(true);
    return p;
}

} // namespace

TEST(ExportPresetJson, FullPresetRoundTripsKeyForKey) {
    Owner<SXExportParams2> preset(fullPreset());
    const QJsonObject written = preset.get()->toJson();

    // The stored form goes through bytes, as the preset store keeps it.
    CFRef<CFDataRef> data(preset.get()->toData());
    Owner<SXExportParams2> read(new SXExportParams2());
    ASSERT_EQ(read.get()->fromData(data.get()), kVXNoErr);
    EXPECT_EQ(read.get()->toJson(), written);

    // The keys of the stored form are the ones other versions read.
    const QStringList keys = {"name",
                              "async",
                              "destFolder",
                              "destFileName",
                              "fileType",
                              "quality",
                              "colorProfile",
                              "processIn16Bit",
                              "threads",
                              "useGPU",
                              "mergeLayers",
                              "collisionAction",
                              "dest",
                              "subfolder",
                              "subfolderEnabled",
                              "saveTo16Bit",
                              "preserveTransparency",
                              "compressionType",
                              "exportOriginal",
                              "embedMetadata",
                              "createVarnelSidecar",
                              "generateSubfolders",
                              "generateSubfoldersStyleGuid",
                              "resize",
                              "rename",
                              "renameRulesStyleGuid",
                              "watermark",
                              "watermarkStyleGuid",
                              "metadata",
                              "sharpening",
                              "sharpeningParamsStyleGuid",
                              "finishActions"};
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    EXPECT_EQ(written.keys(), sortedKeys);
    const QJsonObject resize = written.value("resize").toObject();
    EXPECT_EQ(resize.value("fixedDimensions").toObject().value("width").toDouble(), 1920.5);
    const QJsonArray entries = written.value("watermark").toObject().value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject().value("textFontColor").toString(), "#fa0a20");
    EXPECT_FALSE(entries[1].toObject().contains("text")); // a logo writes no text keys
    EXPECT_EQ(written.value("metadata").toObject().value("filter").toObject().size(), 11);

    // Everything the preset holds came back, not only what toJson shows.
    EXPECT_EQ(*read.get()->mWatermark.get(), *preset.get()->mWatermark.get());
    EXPECT_EQ(*read.get()->mSharpening.get(), *preset.get()->mSharpening.get());
    EXPECT_EQ(*read.get()->mRename.get(), *preset.get()->mRename.get());
    EXPECT_EQ(read.get()->mSharpeningParamsStyleGuid, "sharpen-style");
    EXPECT_EQ(read.get()->mDestFolder, VXQtPath("/tmp/out", true));
}

TEST(ExportPresetJson, ObjectWithoutKeysReadsMissingKeyValues) {
    Owner<SXExportParams2> p(new SXExportParams2());
    p.get()->mDestFolder = VXQtPath("/kept", true);
    ASSERT_EQ(p.get()->fromJson(QJsonObject()), kVXNoErr);
    const SXExportParams2& r = *p.get();
    EXPECT_TRUE(r.mName.isEmpty());
    EXPECT_EQ(r.mQuality, 0);  // a new preset has 90
    EXPECT_EQ(r.mFileType, 0); // a new preset has 2
    EXPECT_EQ(r.mThreads, 1);
    EXPECT_EQ(r.mDest, 1);
    EXPECT_EQ(r.mCompressionType, -1); // a new preset has 1
    EXPECT_FALSE(r.mProcessIn16Bit);   // a new preset has it on
    EXPECT_FALSE(r.mMergeLayers);
    EXPECT_FALSE(r.mEmbedMetadata);
    EXPECT_TRUE(r.mPreserveTransparency);
    EXPECT_TRUE(r.mSaveTo16Bit);
    EXPECT_EQ(r.mDestFolder, VXQtPath("/kept", true)); // "destFolder" missing keeps the folder
    EXPECT_FALSE(r.mResize || r.mRename || r.mGenerateSubfolders || r.mWatermark || r.mSharpening ||
                 r.mMetadata);
    EXPECT_TRUE(r.mActions.empty());
    EXPECT_FALSE(r.isChanged());

    // A new preset writes no sub-preset keys and no actions; rules written
    // with an empty style write the folder style key, never the others.
    Owner<SXExportParams2> fresh(new SXExportParams2());
    fresh.get()->generateSubfolderRules();
    fresh.get()->renameRules();
    const QJsonObject json = fresh.get()->toJson();
    EXPECT_EQ(json.value("generateSubfoldersStyleGuid"), QJsonValue(QString()));
    EXPECT_FALSE(json.contains("renameRulesStyleGuid"));
    EXPECT_FALSE(json.contains("finishActions"));
    EXPECT_FALSE(json.contains("resize"));
}

TEST(ExportPresetJson, SubPresetsReadTheirOwnMissingKeyValues) {
    const QJsonObject json = parseObject(R"({
        "resize": {"type": 2},
        "sharpening": {"amount": 57.9},
        "rename": {"rename": "{name}"},
        "generateSubfolders": "not an object",
        "metadata": {"enabled": true},
        "watermark": {"entries": [
            {"type": 2, "textFont": "Ignored", "textFontColor": "#000000"},
            {"type": 1, "text": "hi"}]}
    })");
    Owner<SXExportParams2> p(new SXExportParams2());
    ASSERT_EQ(p.get()->fromJson(json), kVXNoErr);
    const SXExportResizeParams& resize = *p.get()->mResize.get();
    EXPECT_EQ(resize.mWidth, 0.0f);      // no "fixedDimensions": the new object's 0
    EXPECT_FALSE(resize.mRotateToMatch); // a new object has it on
    EXPECT_EQ(resize.mResolution, 300);
    EXPECT_EQ(resize.mPercentage, 100);
    const SXExportSharpeningParams& sharpening = *p.get()->mSharpening.get();
    EXPECT_EQ(sharpening.mAmount, 57);                    // cut toward zero
    EXPECT_EQ(sharpening.mRadius, 0.0);                   // a new object has 1.0
    EXPECT_EQ(sharpening.mThreshold, 0);                  // a new object has 4
    EXPECT_EQ(p.get()->mRename.get()->mSequenceStart, 0); // new rules start at 1
    EXPECT_EQ(p.get()->mGenerateSubfolders.get()->mSequenceStart, 0);
    EXPECT_TRUE(p.get()->mGenerateSubfoldersStyleGuid.isEmpty());
    const SXExportMetadata& metadata = *p.get()->mMetadata.get();
    EXPECT_TRUE(metadata.mEnabled);
    EXPECT_FALSE(metadata.mKeywords || metadata.mDescriptions || metadata.mRatingsLabels ||
                 metadata.mExifUserComments || metadata.mExifGps || metadata.mIptcContact ||
                 metadata.mIptcContent || metadata.mIptcImage || metadata.mIptcStatus ||
                 metadata.mIptcCopyright || metadata.mCameraInfo);
    const auto& entries = p.get()->mWatermark.get()->mEntries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].get()->mTextFont, "Arial"); // text keys are not read for a logo
    EXPECT_EQ(entries[0].get()->mTextFontColor, QColor(Qt::white));
    EXPECT_EQ(entries[0].get()->mSize, 0);
    EXPECT_EQ(entries[0].get()->mLocation, 6);
    EXPECT_TRUE(entries[1].get()->mTextFont.isEmpty());
    EXPECT_FALSE(entries[1].get()->mTextFontColor.isValid());
}

TEST(ExportPresetJson, BadStoredDataGivesCodesAndDefaults) {
    // Not JSON: 1001, and the preset keeps what it held.
    for (const char* text : {"", "{", "not json", "{\"name\": }"}) {
        Owner<SXExportParams2> p(new SXExportParams2());
        p.get()->mName = "kept";
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text), CFIndex(strlen(text))));
        EXPECT_EQ(p.get()->fromData(data.get()), 1001) << text;
        EXPECT_EQ(p.get()->mName, "kept") << text;
    }
    // JSON whose top level is not an object reads as an empty object.
    {
        Owner<SXExportParams2> p(new SXExportParams2());
        const QByteArray text = "[1, 2]";
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), text.size()));
        EXPECT_EQ(p.get()->fromData(data.get()), kVXNoErr);
        EXPECT_EQ(p.get()->mQuality, 0);
    }
    // Wrong types, numbers beyond any field and unparsable colours read as
    // the missing-key values; unknown keys are ignored.
    const QJsonObject json = parseObject(R"({
        "name": 12, "quality": "90", "threads": 1e300, "fileType": -1e300, "dest": 2147483648,
        "compressionType": -2147483648, "async": "yes", "unknownKey": {"deep": [1, 2]},
        "resize": {"megapixels": 1e40, "resolution": "300", "percentage": -5,
                   "fixedDimensions": {"width": 1e300, "height": "x"}},
        "watermark": {"entries": "none"},
        "sharpening": {"radius": true},
        "finishActions": [7, {"order": 1e20, "type": 4}],
        "rename": {"sequenceStart": 3.99}
    })");
    Owner<SXExportParams2> p(new SXExportParams2());
    ASSERT_EQ(p.get()->fromJson(json), kVXNoErr);
    EXPECT_TRUE(p.get()->mName.isEmpty());
    EXPECT_EQ(p.get()->mQuality, 0);
    EXPECT_EQ(p.get()->mThreads, 1);
    EXPECT_EQ(p.get()->mFileType, 0);
    EXPECT_EQ(p.get()->mDest, 1);
    EXPECT_EQ(p.get()->mCompressionType, std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(p.get()->mAsync);
    const SXExportResizeParams& resize = *p.get()->mResize.get();
    EXPECT_EQ(resize.mMegapixels, 0);
    EXPECT_EQ(resize.mResolution, 300);
    EXPECT_EQ(resize.mPercentage, -5); // read as stored; the size computation refuses it
    EXPECT_EQ(resize.mWidth, 0.0f);
    EXPECT_EQ(resize.mHeight, 0.0f);
    EXPECT_TRUE(p.get()->mWatermark.get()->mEntries.empty());
    EXPECT_EQ(p.get()->mSharpening.get()->mRadius, 0.0);
    EXPECT_EQ(p.get()->mRename.get()->mSequenceStart, 3);
    // Every element of the action array becomes an action, read as far as
    // it goes.
    ASSERT_EQ(p.get()->mActions.size(), 2u);
    EXPECT_EQ(p.get()->mActions[0].get()->mType, 0);
    EXPECT_EQ(p.get()->mActions[0].get()->mTime, 2);
    EXPECT_EQ(p.get()->mActions[1].get()->mOrder, 0);
    EXPECT_EQ(p.get()->mActions[1].get()->mType, 4);
    EXPECT_TRUE(p.get()->isChanged()); // actions were added; loaders clear it

    // Colours: a name Qt cannot parse reads invalid; an invalid colour
    // written and read back stays invalid.
    Owner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
    entry.get()->fromJson(parseObject(R"({"type": 1, "textFontColor": "#zz0000", "textFontFillColor": 5})"));
    EXPECT_FALSE(entry.get()->mTextFontColor.isValid());
    EXPECT_FALSE(entry.get()->mTextFontFillColor.isValid());
    Owner<SXExportWatermarkEntry> back(new SXExportWatermarkEntry());
    back.get()->fromJson(entry.get()->toJson());
    EXPECT_FALSE(back.get()->mTextFontFillColor.isValid());
}

TEST(ExportPresetJson, FinishActionsSortAndSwitch) {
    Owner<SXExportParams2> p(new SXExportParams2());
    for (int order : {0, 3, 1, 2}) {
        Owner<SXExportAction> a(new SXExportAction());
        a.get()->mOrder = order;
        p.get()->addAction(a.get());
    }
    std::vector<int> orders;
    for (SXExportAction* a : p.get()->sortedActions())
        orders.push_back(a->mOrder);
    EXPECT_EQ(orders, (std::vector<int>{3, 2, 1, 0}));

    // The switches' actions run as script, reveal, open in, ZIP.
    Owner<SXExportParams2> q(new SXExportParams2());
    q.get()->setCreateZip(true);
    q.get()->setCreateZip(true);
    q.get()->setOpenIn("app");
    q.get()->setRevealInFileBrowser(true);
    q.get()->setRunScript(true, "/s.sh");
    ASSERT_EQ(q.get()->mActions.size(), 4u);
    std::vector<int> types;
    for (SXExportAction* a : q.get()->sortedActions())
        types.push_back(a->mType);
    EXPECT_EQ(types, (std::vector<int>{4, 1, 3, 2}));
    Owner<SXExportAction> zip(q.get()->findAction(SXExportAction::kZip));
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip.get()->mData1, "Varnel-Export");
    EXPECT_EQ(zip.get()->mBasis, 1);
    Owner<SXExportAction> script(q.get()->findAction(SXExportAction::kScript));
    EXPECT_EQ(script.get()->mBasis, 0);

    // Switching off removes; an empty application on a preset without an
    // open-in action changes nothing.
    q.get()->setChanged(false);
    q.get()->setRunScript(false, QString());
    EXPECT_FALSE(q.get()->hasAction(SXExportAction::kScript));
    EXPECT_TRUE(q.get()->isChanged());
    Owner<SXExportParams2> r(new SXExportParams2());
    r.get()->setOpenIn(QString());
    EXPECT_FALSE(r.get()->isChanged());
    EXPECT_FALSE(r.get()->removeAction(zip.get())); // not one of r's
    EXPECT_TRUE(q.get()->removeAction(zip.get()));
    EXPECT_FALSE(q.get()->hasAction(SXExportAction::kZip));

    // Export original: on sets the file type to the original's, off keeps it.
    r.get()->setExportOriginal(true);
    EXPECT_EQ(r.get()->mFileType, 0);
    EXPECT_TRUE(r.get()->isChanged());
    r.get()->setExportOriginal(false);
    EXPECT_EQ(r.get()->mFileType, 0);
}

TEST(ExportPresetJson, CopyAndChangeTracking) {
    Owner<SXExportParams2> preset(fullPreset());
    preset.get()->mUuid = "stored-id";
    preset.get()->mIsDefault = true;
    Owner<SXExportParams2> copy(preset.get()->copy(false));
    EXPECT_TRUE(copy.get()->mName.isEmpty());
    EXPECT_TRUE(copy.get()->mUuid.isEmpty());
    EXPECT_FALSE(copy.get()->mIsDefault);
    EXPECT_FALSE(copy.get()->isChanged());
    QJsonObject expected = preset.get()->toJson();
    expected.insert("name", QString());
    EXPECT_EQ(copy.get()->toJson(), expected);
    // The copy owns its own sub-presets.
    EXPECT_NE(copy.get()->mWatermark.get(), preset.get()->mWatermark.get());
    EXPECT_NE(copy.get()->mActions[0].get(), preset.get()->mActions[0].get());

    // The watermark counts its entries' flags; setChanged clears them.
    SXExportWatermarkParams* wm = copy.get()->watermarkParams();
    wm->mEntries[1].get()->mChanged = true;
    EXPECT_TRUE(copy.get()->isChanged());
    copy.get()->setChanged(true);
    EXPECT_FALSE(wm->mEntries[1].get()->mChanged);
    EXPECT_TRUE(wm->isChanged());
    copy.get()->setChanged(false);
    EXPECT_FALSE(copy.get()->isChanged());
}

TEST(ExportPresetJson, EqualityOfSubPresets) {
    // Entries: a logo ignores its text, a text entry does not; the fill
    // colour counts only when the fill is on.
    Owner<SXExportWatermarkEntry> a(new SXExportWatermarkEntry());
    Owner<SXExportWatermarkEntry> b(new SXExportWatermarkEntry());
    a.get()->mType = b.get()->mType = SXExportWatermarkEntry::kTypeLogo;
    a.get()->mText = "one";
    b.get()->mText = "two";
    EXPECT_TRUE(*a.get() == *b.get());
    a.get()->mType = b.get()->mType = SXExportWatermarkEntry::kTypeText;
    EXPECT_FALSE(*a.get() == *b.get());
    b.get()->mText = "one";
    b.get()->mTextFontFillColor = Qt::red;
    EXPECT_TRUE(*a.get() == *b.get());
    a.get()->mTextFontFillEnabled = b.get()->mTextFontFillEnabled = true;
    EXPECT_FALSE(*a.get() == *b.get());
    a.get()->mTextBold = a.get()->mTextUnderline = true;
    EXPECT_EQ(a.get()->fontStyleFlags(), 10);

    // Rules differ by pattern (case counts), not by their enabled mark.
    Owner<SXRenameRules> r1(new SXRenameRules());
    Owner<SXRenameRules> r2(new SXRenameRules());
    r2.get()->mEnabled = true;
    EXPECT_TRUE(*r1.get() == *r2.get());
    r2.get()->mPattern = "A";
    r1.get()->mPattern = "a";
    EXPECT_FALSE(*r1.get() == *r2.get());
}
