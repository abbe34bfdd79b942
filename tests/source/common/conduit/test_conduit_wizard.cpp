// The plug-in wizard's runs: the batch after the first photo, one photo at a
// time with a cancel, where results are saved, and starts that fail.
#include <QSignalSpy>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "conduitfixture.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// Each descriptor comes from new, so the returned list owns one reference to each and has to go
// through release(). An empty second string in a pair means the file has no output path.
SXPluginWizardFiles filesOf(const QList<QPair<QString, QString>>& pairs) {
    SXPluginWizardFiles out;
    for (const auto& p : pairs)
        out << new SXPluginWizardFileDesc(p.first, p.second);
    return out;
}
// Tests call this right after a start, while the run may still be going, so a run has to hold by
// itself whatever it needs from the descriptors.
void release(SXPluginWizardFiles& files) {
    for (auto* f : files)
        f->Release();
    // The pointers may dangle after Release, so the list is emptied with them.
    files.clear();
}

// What a result file says about itself. Fields stay zero when the file cannot be read, so a
// missing result shows up as failed comparisons in the caller.
struct Written {
    int32_t type = 0;
    int32_t depth = 0;
    int32_t unit = 0;
    double resolution = 0;
    uint32_t profile = 0;
};
Written readBack(const QString& path) {
    Written w;
    const QByteArray p = path.toUtf8();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray head = f.read(64);
    // The type comes from the leading bytes, not the extension: a JPEG wrongly saved as a-out.tif
    // would be caught here.
    w.type = VXImageFormatGetTypeFromData(head.constData(), size_t(head.size()));
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(p.constData(), nullptr, nullptr, &doc) != kVXNoErr) return w;
    w.depth = VXDocGetDepth(doc);
    w.unit = VXDocGetDensityUnit(doc);
    w.resolution = VXDocGetDensityX(doc);
    // The profile is turned into its standard number while the document is still held, so nothing
    // in Written refers to the document after its release.
    w.profile = VXColorProfileGetStandard(VXDocGetColorProfile(doc));
    VXDocRelease(doc);
    return w;
}

} // namespace

TEST_F(ConduitTest, PauseOnFirstPhotoBatchesTheRestWithTheStubsOptions) {
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.jpg"), kVXImageFormatJPEG),
                  c = photo(QStringLiteral("c.png"));
    // Outputs pair with sources by position, and the results are expected in that same order.
    const QStringList outs{tmp.filePath("a-out.tif"), tmp.filePath("b-out.tif"), tmp.filePath("c-out.tif")};
    ASSERT_EQ(send(QStringLiteral("run_batch_pause_on_first_photo"),
                   {{"path", QStringList{a, b, c}},
                    {"writePath", outs},
                    {"host", "lightroom"},
                    {"format", "TIFF"},
                    {"color_space", "AdobeRGB"},
                    {"bit_depth", 16},
                    {"resolution_units", "cm"},
                    {"resolution", "120"},
                    {"kmf_plugin_ID", qsID(kVXKMFPluginIDGrowix)}}),
              0);
    // The reply went out first; the run starts on the next turn.
    EXPECT_FALSE(wizard->active());
    // One apply has to do for three photos: the module opens for the first, and the wait for
    // status 4 below succeeds only if the other two need no further session.
    ASSERT_TRUE(spinUntil([&] { return mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix); }));
    EXPECT_TRUE(wizard->active());
    EXPECT_EQ(wizard->mode(), 4u);
    // The user applies in the module.
    mgr->endEditSession(kKMFExitApply, false);
    ASSERT_TRUE(spinUntil([&] { return conduit->status() == 4; }));
    EXPECT_FALSE(wizard->active());
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));

    ASSERT_EQ(send(QStringLiteral("get_result_paths")), 0);
    CFArrayRef paths = VXLinkDictGetArray(reply, "result_paths");
    ASSERT_NE(paths, nullptr);
    // The count is asserted, not just expected, because CFArrayGetValueAtIndex is undefined for an
    // index past the end.
    ASSERT_EQ(CFArrayGetCount(paths), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(outs[i].toStdString());
        EXPECT_EQ(VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, i))), outs[i]);
        const Written w = readBack(outs[i]);
        EXPECT_EQ(w.type, kVXImageFormatTIFF);
        EXPECT_EQ(w.depth, 16);
        EXPECT_EQ(w.unit, kVXDensityUnitCentimeter);
        // The value stays in the unit that was sent: 120 per cm must read back as 120, where a
        // conversion to inches would give 304.8. The tolerance allows for TIFF storing densities
        // as fractions.
        EXPECT_NEAR(w.resolution, 120.0, 0.01);
        EXPECT_EQ(w.profile, kVXColorProfileAdobeRGB);
    }
}

TEST_F(ConduitTest, TheCatalogApplicationsPhotosAreWrittenWithTheSettingsEachWasLeftWith) {
    // The resize module leaves the catalog application's photo as it was and
    // hands its settings back; each result is its photo with the settings of
    // its own apply, not the first photo's.
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    ASSERT_EQ(send(QStringLiteral("run_batch_pause_on_every_photo"),
                   {{"path", QStringList{a, b}},
                    {"host", "lightroom"},
                    {"kmf_plugin_ID", qsID(kVXKMFPluginIDGrowix)}}),
              0);
    ASSERT_TRUE(spinUntil([&] { return mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix); }));
    mgr->endEditSession(kKMFExitApply, false);
    // The module ID alone would not do, since it may still be the first photo's session. One
    // recorded set of settings shows that the first photo was handled, and an open document that
    // the second one is there to apply to.
    ASSERT_TRUE(spinUntil([&] {
        return batch.settingsSeen.size() == 1 && docs.docCount() > 0 &&
               mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix);
    }));
    mgr->endEditSession(kKMFExitApply, false);
    ASSERT_TRUE(spinUntil([&] { return conduit->status() == 4; }));
    ASSERT_EQ(batch.settingsSeen.size(), 2);
    // The number at the end tells the applies apart: if the first photo's settings were used
    // again, both entries would end in 1.
    EXPECT_EQ(batch.settingsSeen[0], QByteArray("resize-settings-1"));
    EXPECT_EQ(batch.settingsSeen[1], QByteArray("resize-settings-2"));
    EXPECT_EQ(wizard->resultPaths().size(), 2);
}

TEST_F(ConduitTest, PauseOnEveryPhotoStopsAtACancelWithTheResultsBefore) {
    // The wizard gets a plain pointer to this local object, so the run has to be over before the
    // test returns. The wait for an inactive wizard sees to that.
    RecordingSaver saver;
    wizard->setSaver(&saver);
    SXPluginWizardFiles files = filesOf({{photo(QStringLiteral("a.png")), QString()},
                                         {photo(QStringLiteral("b.png")), QString()},
                                         {photo(QStringLiteral("c.png")), QString()}});
    QSignalSpy done(wizard.get(), &SXPluginWizard::pluginWizardComplete);
    // Called directly, the start has the module open by the time it returns, so the next check
    // needs no spinning. The 0 means started, not finished.
    ASSERT_EQ(wizard->pauseOnEveryPhoto(files, qsID(kVXKMFPluginIDGrowix), QString()), 0);
    release(files);
    ASSERT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDGrowix));
    mgr->endEditSession(kKMFExitApply, false);
    ASSERT_TRUE(spinUntil(
        [&] { return saver.saves.size() == 1 && mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix); }));
    // Of three photos the first is applied and the second cancelled, which leaves one save and one
    // result; the third never gets a save.
    mgr->endEditSession(kKMFExitCancel, false);
    ASSERT_TRUE(spinUntil([&] { return !wizard->active(); }));
    // A cancelled run still announces its end, and does so exactly once.
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(wizard->resultPaths().size(), 1);
    EXPECT_EQ(saver.saves.size(), 1);
    EXPECT_EQ(mgr->currentPluginID(), qsID(kVXKMFPluginIDBrowse));
}

TEST_F(ConduitTest, WhereTheWizardSaves) {
    RecordingSaver saver;
    wizard->setSaver(&saver);
    // A file with an output path: written there with the stub's options,
    // even for a JPEG source. A raw original without an output path is
    // never overwritten: its result goes beside it.
    const QString jpeg = photo(QStringLiteral("j.jpg"), kVXImageFormatJPEG);
    // The three bytes written here are no picture, so only the .cr2 extension marks this file as a
    // raw original.
    QFile raw(tmp.filePath("r.cr2"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("raw");
    raw.close();
    // No command is sent in this test, so the options are set on the wizard directly. The TIFF
    // type is also what turns r.cr2 into r.tif below.
    wizard->fileOptions.mFileType = kVXImageFormatTIFF;
    SXPluginWizardFiles files = filesOf({{jpeg, tmp.filePath("j-out.tif")}, {raw.fileName(), QString()}});
    ASSERT_EQ(wizard->pauseOnEveryPhoto(files, qsID(kVXKMFPluginIDGrowix), QString()), 0);
    release(files);
    mgr->endEditSession(kKMFExitApply, false);
    ASSERT_TRUE(spinUntil(
        [&] { return saver.saves.size() == 1 && mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix); }));
    // Leaving with Keep still yields a result, unlike Cancel: the second save is expected after
    // it.
    mgr->endEditSession(kKMFExitKeep, false);
    ASSERT_TRUE(spinUntil([&] { return !wizard->active(); }));
    ASSERT_EQ(saver.saves.size(), 2);
    EXPECT_EQ(saver.saves[0],
              QStringLiteral("j.jpg -> ") + tmp.filePath("j-out.tif") + QStringLiteral(" [options]"));
    EXPECT_EQ(saver.saves[1],
              QStringLiteral("r.cr2 -> ") + tmp.filePath("r.tif") + QStringLiteral(" [options]"));
}

TEST_F(ConduitTest, EveryFailedStartFinishesTheRun) {
    // One spy covers all the starts, so its count adds up: after the third failure it must be 3. A
    // start that signals twice, or not at all, breaks the comparison.
    QSignalSpy done(wizard.get(), &SXPluginWizard::pluginWizardComplete);
    const QString a = photo(QStringLiteral("a.png"));
    struct Start {
        const char* name;
        std::function<VXResult(SXPluginWizardFiles&)> run;
    };
    const QList<Start> starts = {
        {"open in a module that does not exist",
         [&](SXPluginWizardFiles& f) {
             return wizard->openInModule(f, QStringLiteral("com.example.none"), QString());
         }},
        {"open as layers without the edit module",
         [&](SXPluginWizardFiles& f) { return wizard->openAsLayers(f); }},
        {"HDR merge, which this build does not have",
         [&](SXPluginWizardFiles& f) {
             return wizard->mergeHdrThenEdit(f, qsID(kVXKMFPluginIDHDR), QString(),
                                             VXQtPath(tmp.path(), true));
         }},
        {"pause on the first photo of no photos",
         [&](SXPluginWizardFiles& f) {
             // The photo passed in is ignored; this row needs an empty list, which holds no
             // references to release.
             SXPluginWizardFiles none;
             return wizard->pauseOnFirstPhoto(none, qsID(kVXKMFPluginIDGrowix), QString());
         }},
        {"pause on the first photo in a module that does not exist",
         [&](SXPluginWizardFiles& f) {
             return wizard->pauseOnFirstPhoto(f, QStringLiteral("com.example.none"), QString());
         }},
    };
    int expected = 0;
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        SXPluginWizardFiles files = filesOf({{a, QString()}});
        // A failed start must both return an error and finish the run before returning, since the
        // checks below follow without spinning the event loop.
        EXPECT_NE(s.run(files), 0);
        release(files);
        EXPECT_FALSE(wizard->active());
        EXPECT_EQ(done.count(), ++expected);
        // A failed start must not leave the buttons disabled.
        EXPECT_TRUE(mgr->buttonsEnabled());
    }
    // A document that cannot be opened ends a one-at-a-time run as well.
    docs.refuseLoad = true;
    SXPluginWizardFiles files = filesOf({{a, QString()}});
    // Here the start itself succeeds with 0 and the refused load ends the run, so the end is
    // waited for.
    EXPECT_EQ(wizard->pauseOnEveryPhoto(files, qsID(kVXKMFPluginIDGrowix), QString()), 0);
    release(files);
    ASSERT_TRUE(spinUntil([&] { return !wizard->active(); }));
    EXPECT_EQ(done.count(), expected + 1);
    EXPECT_TRUE(wizard->resultPaths().isEmpty());
}

TEST(SXConduitFileOptions, NamesAndPaths) {
    SXConduitFileOptions o;
    // The rows share one options object, so their order matters: DNG after SMART_PHOTO_PSD shows
    // that the smart flag is cleared again. ORIGINAL and an empty name both give type 4 without
    // the flag.
    const struct {
        const char* name;
        int32_t type;
        uint8_t smart;
    } names[] = {{"JPEG", 2, 0}, {"TIFF", 3, 0},     {"SMART_PHOTO_PSD", 4, 1},
                 {"DNG", 9, 0},  {"ORIGINAL", 4, 0}, {"", 4, 0}};
    for (const auto& n : names) {
        o.setFileTypeFromName(QString::fromLatin1(n.name));
        EXPECT_EQ(o.mFileType, n.type) << n.name;
        EXPECT_EQ(o.mSmartPhoto, n.smart) << n.name;
    }
    // The upper-case .PSD checks that case is ignored, and .cr2 maps to the same type as .dng.
    const struct {
        const char* path;
        int32_t type;
    } paths[] = {{"/a/b.PSD", 4}, {"/a/b.jpeg", 2}, {"/a/b.tif", 3},
                 {"/a/b.png", 8}, {"/a/b.dng", 9},  {"/a/b.cr2", 9}};
    for (const auto& p : paths) {
        o.setFileTypeFromPath(VXQtPath(QString::fromLatin1(p.path)));
        EXPECT_EQ(o.mFileType, p.type) << p.path;
    }
    // Negative and non-numeric resolutions are ignored. No other value was set on this object, so
    // it still holds 300.
    o.setResolutionFromText(QStringLiteral("-5"));
    o.setResolutionFromText(QStringLiteral("nan"));
    EXPECT_DOUBLE_EQ(o.mResolution, 300.0);
    o.setColorSpaceFromName(QStringLiteral("AdobeRGB"));
    // The copy is taken between two colour space changes: it must keep AdobeRGB when the original
    // moves on to sRGB.
    SXConduitFileOptions copy(o);
    o.setColorSpaceFromName(QStringLiteral("sRGB"));
    EXPECT_EQ(VXColorProfileGetStandard(copy.colorProfile()), kVXColorProfileAdobeRGB);
    EXPECT_EQ(VXColorProfileGetStandard(o.colorProfile()), kVXColorProfileSRGB);
}

// With the document manager's target being the document to save, the
// module's edited document is written, not the photo's file.
TEST_F(ConduitTest, TheEditedTargetDocumentIsWritten) {
    SXDocMgr* docMgr = SXDocMgr::instance();
    // The document manager is a shared instance, so documents left by another test could become
    // the target. The call at the end clears up for the next one.
    docMgr->removeAllDocs();
    const QString source = photo(QStringLiteral("s.png"));
    SXOpenInfo info;
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(source));
    info.appendPhoto(location);
    location->Release();
    info.useSavedEditOptions = false;
    info.setAction(SXDocEditOptions::kActionEditOriginal);
    // loadDocs is compared with 1, the number of photos asked for, not with 0 as the calls that
    // return an error code are.
    ASSERT_EQ(docMgr->loadDocs(info), 1);
    SXDoc* doc = docMgr->targetDocument();
    ASSERT_NE(doc, nullptr);
    // The module's edit: the document is now 9 x 4.
    const VXRect bounds{0, 0, 9, 4};
    VXDocRef edited = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72.0, 72.0);
    VXLayerRef layer = VXLayerCreateWithParams("Background", kVXColorSpaceRGB, 8, bounds, 0, 0);
    ASSERT_EQ(VXLayerCreateImage(layer), 0);
    ASSERT_EQ(VXDocAddLayer(edited, layer, -1, 0), 0);
    VXLayerRelease(layer);
    // The edited document carries the path of the photo that save is asked for below.
    VXDocSetPath(edited, source.toUtf8().constData());
    doc->setDocument(edited);
    VXDocRelease(edited);

    SXConduitFileOptions options;
    options.mFileType = kVXImageFormatTIFF;
    options.mBitDepth = 8;
    SXPluginWizardSaver saver;
    VXQtPath written;
    const QString target = tmp.filePath("s-out.tif");
    ASSERT_EQ(saver.save(VXQtPath(source), VXQtPath(target), options, true, &written), 0);
    EXPECT_EQ(written.toString(), target);
    VXDocRef back = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(target.toUtf8().constData(), nullptr, nullptr, &back), 0);
    EXPECT_EQ(VXDocGetBounds(back).width, 9);
    EXPECT_EQ(VXDocGetBounds(back).height, 4);
    VXDocRelease(back);
    docMgr->removeAllDocs();
}

// The HDR step hands every photo to the merge, in order; whatever the
// merge answers (cancelled, or a photo with no module to edit it in), the
// run ends and says so instead of waiting for a module.
TEST_F(ConduitTest, TheHDRStepMergesEveryPhotoAndAlwaysEndsTheRun) {
    // Stands in for the merge. It calls back before returning, and only when the answer is 0 and a
    // photo was made, so an answer of 0 without a callback is possible too.
    struct FakeMerge : SXConduitHdrMerge {
        QStringList paths;
        VXResult answer = 0;
        QString made;
        VXResult merge(const QStringList& p,
                       const std::function<void(const VXExploreKey&)>& merged) override {
            paths = p;
            if (!answer && !made.isEmpty()) merged(VXExploreKey(made, VXExploreKey::kOriginClient));
            return answer;
        }
    } merge;
    wizard->setHdrMerge(&merge);
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    // answer is what the merge returns and result what the wizard must return for it: a cancel is
    // passed on, while the other two rows give 0.
    struct Row {
        const char* what;
        VXResult answer;
        bool makesPhoto;
        VXResult result;
    } rows[] = {
        {"cancelled in the dialog", kVXErrCancelled, false, kVXErrCancelled},
        {"too few photos, said in a box", 0, false, 0},
        {"a photo, no edit module here", 0, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        merge.answer = r.answer;
        merge.made = r.makesPhoto ? a : QString();
        // A new spy for each row, so the count is 1 every time instead of adding up.
        QSignalSpy complete(wizard.get(), &SXPluginWizard::pluginWizardComplete);
        SXPluginWizardFiles files = filesOf({{a, QString()}, {b, QString()}});
        EXPECT_EQ(wizard->mergeHdrThenEdit(files, qsID(kVXKMFPluginIDHDR), QString(), VXQtPath()), r.result);
        release(files);
        EXPECT_EQ(merge.paths, (QStringList{a, b}));
        EXPECT_FALSE(wizard->active());
        EXPECT_EQ(complete.count(), 1);
    }
    // The fake is a local of this test and the wizard belongs to the fixture, so the pointer is
    // taken back before the fake is destroyed.
    wizard->setHdrMerge(nullptr);
}
