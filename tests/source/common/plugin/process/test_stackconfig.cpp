// The edit module's stack configuration: the operations run in order on a
// worker thread under the modal progress, the first failure stops the rest
// and is the answer; without operations nothing is shown and the stored
// result comes back at once; the chroma rebuild brings a stack's renders
// back to its base pixels; the denoise change's undo step; the stack
// harness's preset leak test.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QThread>
#include <QUndoStack>

#include <vector>

#include "SXPresetProcessor.h"
#include "edit_settings.h"
#include "pcstackconfig.h"
#include "pcstacktester.h"
#include "raw_brackets.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/imageformats/VXImageFormat.h"
#include "pcpixelcreator.h"
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/PCUndoCmdDenoiseAI.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Notes the thread it ran on and answers a given code.
class NotingOp : public VXCoreStackConfigOp {
public:
    NotingOp(VXResult answer, std::vector<QThread*>* ran) : mAnswer(answer), mRan(ran) {}
    VXResult run(VXCoreStackConfig* config) override {
        EXPECT_NE(config->progress(), nullptr) << "the operations report to the progress";
        mRan->push_back(QThread::currentThread());
        return mAnswer;
    }
    QString title() const override { return QStringLiteral("Noting"); }

private:
    VXResult mAnswer;
    std::vector<QThread*>* mRan;
};

VXImageRef uniform(uint8_t value) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(image, x, y, c) = value;
    return image;
}

// Every sample of the image, widened to 16 bits.
std::vector<uint16_t> samples16(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    std::vector<uint16_t> out(size_t(b.width) * size_t(b.height) * size_t(planes));
    if (VXImageGetDepth(image) == 16) {
        EXPECT_EQ(VXImageRead2(image, b, 0, planes - 1, out.data(), 0, 0), kVXNoErr);
    } else {
        std::vector<uint8_t> narrow(out.size());
        EXPECT_EQ(VXImageRead2(image, b, 0, planes - 1, narrow.data(), 0, 0), kVXNoErr);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint16_t(narrow[i] * 257);
    }
    return out;
}

// A grainy 48 x 32 image, 16 bits: the same grain every call.
VXImageRef grainy() {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, 48, 32}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> px(48 * 32 * 3);
    uint32_t h = 12345;
    for (uint16_t& v : px) {
        h = h * 1664525u + 1013904223u;
        v = uint16_t(20000 + int(h >> 20) % 3000);
    }
    VXImageWrite2(image, VXRect{0, 0, 48, 32}, 0, 2, px.data(), 0, 0);
    return image;
}

} // namespace

TEST(PCStackConfig, OperationsRunInOrderOnAWorkerAndTheFirstFailureStopsTheRest) {
    const struct {
        const char* what;
        std::vector<VXResult> answers;
        VXResult expected;
        size_t ran;
    } rows[] = {
        {"none", {}, kVXNoErr, 0},
        {"two that work", {kVXNoErr, kVXNoErr}, kVXNoErr, 2},
        {"a failure stops the rest", {kVXNoErr, kVXErrNotSupported, kVXNoErr}, kVXErrNotSupported, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<QThread*> ran;
        PCStackConfig config;
        for (VXResult answer : row.answers) {
            auto* op = new NotingOp(answer, &ran);
            ASSERT_EQ(config.addOp(op), kVXNoErr);
            op->Release();
        }
        EXPECT_EQ(config.apply(), row.expected);
        EXPECT_EQ(config.result(), row.expected);
        EXPECT_EQ(ran.size(), row.ran);
        EXPECT_EQ(config.showedProgress(), !row.answers.empty());
        EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
        for (QThread* thread : ran)
            EXPECT_NE(thread, QThread::currentThread());
    }
    PCStackConfig config;
    EXPECT_EQ(config.addOp(nullptr), kVXErrInternal);
}

TEST(PCStackConfig, TheChromaRebuildBringsTheRenderBackToTheBaseAndOperationsWithoutTheirWorkRefuse) {
    VXImageOwner base(uniform(200)), other(uniform(20));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(base.get());
    ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    VXImageRef own = stack.get()->chromaPixels();
    const std::vector<uint16_t> ownSamples = samples16(own);
    auto rebuild = [&stack] {
        auto* op = new PCStackConfigOpRebuildChroma();
        op->setStackCtrlr(stack.get());
        PCStackConfig config;
        EXPECT_EQ(config.addOp(op), kVXNoErr);
        op->Release();
        return config.apply();
    };
    // The pixels the stack made of its photo (in the working space) stay.
    EXPECT_EQ(rebuild(), kVXNoErr);
    EXPECT_EQ(stack.get()->chromaPixels(), own);
    // Other pixels in their place: the photo's own are made again, in the
    // working space (never the base image itself, which is in the photo's
    // own profile and depth).
    stack.get()->setChromaPixels(other.get());
    EXPECT_EQ(rebuild(), kVXNoErr);
    ASSERT_NE(stack.get()->chromaPixels(), other.get());
    EXPECT_NE(stack.get()->chromaPixels(), base.get());
    EXPECT_EQ(samples16(stack.get()->chromaPixels()), ownSamples);

    // Without what they work on the mask, retouch and noise-reduction
    // operations refuse.
    const std::pair<VXCoreStackConfigOp*, VXResult> missingWork[] = {
        {new PCStackConfigOpMask(), kVXErrBadArgument},
        {new PCStackConfigOpRetouch(), kVXErrBadArgument},
        {new PCStackConfigOpDenoiseAI(), kVXErrNullObject}};
    for (const auto& [op, expected] : missingWork) {
        SCOPED_TRACE(op->title().toStdString());
        PCStackConfig missing;
        ASSERT_EQ(missing.addOp(op), kVXNoErr);
        op->Release();
        EXPECT_EQ(missing.apply(), expected);
    }
}

TEST(PCUndoCmdDenoiseAI, ItsTextFollowsTheChangeAndUndoAndRedoPutBothBundlesBack) {
    VXImageOwner base(grainy()), other(uniform(20));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(base.get());
    ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
    ASSERT_EQ(stack.get()->configure(), kVXNoErr);
    // Held: the stack lets go of its own pixels when other ones take their
    // place, and each row puts them back.
    const VXImageOwner own(VXImageRetain(stack.get()->chromaPixels()));
    ASSERT_EQ(stack.get()->configureDenoiseAI(nullptr, false, false), kVXNoErr);
    VXCoreStackBundleDenoiseAI* denoise = stack.get()->denoiseBundle();
    ASSERT_TRUE(denoise);
    // The second bundle that changes with it: a stand-in.
    VXCoreStackBundle* details = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleSharpening, -1, &details),
              kVXNoErr);
    const QString name = QStringLiteral("Hushel AI");

    // Table: enabled at creation, enabled after the change, the step's text.
    const struct {
        bool before, after;
        QString text;
    } rows[] = {{true, true, "Adjust " + name}, {true, false, "Remove " + name}, {false, true, name}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        denoise->setEnabled(row.before);
        denoise->denoiseStackItem()->setParamFloat("DetailAmount", 0.1f);
        details->setOpacity(0.5f);
        QUndoStack undo;
        auto* cmd = new PCUndoCmdDenoiseAI(stack.get(), denoise->group(), denoise, details);
        cmd->setApplied(true);
        cmd->captureBefore(denoise, details);
        denoise->setEnabled(row.after);
        denoise->denoiseStackItem()->setParamFloat("DetailAmount", 0.6f);
        details->setOpacity(0.3f);
        cmd->captureAfter(denoise, details);
        undo.push(cmd);
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(undo.undoText(), row.text);
        stack.get()->setChromaPixels(other.get());
        undo.undo();
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(denoise->enabled(), row.before);
        EXPECT_FLOAT_EQ(denoise->denoiseStackItem()->paramFloat("DetailAmount"), 0.1f);
        EXPECT_FLOAT_EQ(details->opacity(), 0.5f);
        undo.redo();
        EXPECT_EQ(cmd->result(), kVXNoErr);
        EXPECT_EQ(denoise->enabled(), row.after);
        EXPECT_FLOAT_EQ(denoise->denoiseStackItem()->paramFloat("DetailAmount"), 0.6f);
        EXPECT_FLOAT_EQ(details->opacity(), 0.3f);
        EXPECT_NE(stack.get()->chromaPixels(), other.get()) << "the redo rebuilt the chroma pixels";
        stack.get()->setChromaPixels(own.get());
    }
    // Without the stack's objects nothing happens.
    PCUndoCmdDenoiseAI lacking(stack.get(), nullptr, nullptr, nullptr);
    lacking.redo();
    EXPECT_EQ(lacking.result(), kVXErrNullObject);
}

TEST(PCStackTester, PresetsOverTheTestImageCountAsPassedWhenTheyLeaveNoImageAlive) {
    PCStackTester tester;
    EXPECT_EQ(tester.testImage(), nullptr);
    EXPECT_FALSE(PCStackTester::leakTestRequested()) << "off unless a developer switches it on";
    PCStackTester::Preset none{"none", "id-0", QByteArray("x"), kVXNDUsageMerge};
    EXPECT_EQ(tester.testPreset(none), kVXErrNullObject) << "no test image";

    VXImageOwner image(uniform(120));
    tester.setTestImage(image.get());
    // A preset of settings with an effect, a style with one filter, and
    // bytes that are no preset.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 6, 4}, 1), kVXNoErr);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
                                                            -1, &grain),
              kVXNoErr);
    CFDataRef data = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
    const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                             int(CFDataGetLength(data)));
    CFRelease(data);
    const QList<PCStackTester::Preset> presets{
        {"Grain", "id-1", archive, kVXNDUsageMerge},
        {"Grain style", "id-2", archive, kVXNDUsageStyle},
        {"Broken", "id-3", QByteArray("not a preset"), kVXNDUsageMerge}};
    const int64_t before = VXCoreImage::liveCount();
    EXPECT_EQ(tester.presetLeakTest(presets), kVXErrUnreadable) << "the broken one's code";
    EXPECT_EQ(tester.tested(), 3);
    EXPECT_EQ(tester.passed(), 2);
    EXPECT_EQ(VXCoreImage::liveCount(), before);
    // The thread runs the same test.
    tester.setPresets(presets.mid(0, 2));
    tester.start();
    ASSERT_TRUE(tester.wait(30000));
    EXPECT_EQ(tester.tested(), 2);
    EXPECT_EQ(tester.passed(), 2);
}

namespace {

// A photo of the test's own: `sharpLeft` draws fine stripes on the left
// half and soft ones on the right (or the other way round), as two shots
// of one scene focused at two distances.
QImage stripes(bool sharpLeft) {
    QImage image(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool sharp = (x < image.width() / 2) == sharpLeft;
            const int v = sharp ? ((x / 2) % 2 ? 230 : 30) : 130 + int(20 * std::sin(x / 6.0));
            image.setPixelColor(x, y, QColor(v, (v + y) % 256, 255 - v));
        }
    return image;
}

// The photo as a 16-bit TIFF written by the image-format layer.
bool writeTiff16(const QImage& picture, const QString& path) {
    const VXRect bounds{0, 0, picture.width(), picture.height()};
    VXImageOwner image;
    if (VXImageCreateWithParams2(bounds, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out()))
        return false;
    std::vector<uint16_t> row(static_cast<size_t>(picture.width()) * 3);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            row[size_t(x) * 3] = uint16_t(c.red() * 257);
            row[size_t(x) * 3 + 1] = uint16_t(c.green() * 257);
            row[size_t(x) * 3 + 2] = uint16_t(c.blue() * 257);
        }
        if (VXImageWrite2(image.get(), VXRect{0, y, picture.width(), 1}, 0, 2, row.data(), 0, 0))
            return false;
    }
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 16, 3, kVXDensityUnitInch, 72, 72));
    VXDocSetCompositeImage(doc.get(), image.get());
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatTIFF, nullptr, doc.get(),
                                nullptr) == kVXNoErr;
}

// A dump read back: its size and depth, or an empty rectangle.
QString dumpOf(const QString& path) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()))
        return "unreadable";
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (!image) return "empty";
    return QString("%1x%2 %3-bit")
        .arg(VXImageGetWidth(image))
        .arg(VXImageGetHeight(image))
        .arg(VXImageGetDepth(image));
}

// The first plane of an image file's left or right half: the mean of its
// samples (0 ... 1) and of the steps between neighbours (its detail).
struct Half {
    double mean = -1, detail = -1;
};
Half halfOf(const QString& path, bool left) {
    Half h;
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()))
        return h;
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (!image || VXImageGetDepth(image) != 16) return h;
    const int w = VXImageGetWidth(image), ht = VXImageGetHeight(image);
    std::vector<uint16_t> row(static_cast<size_t>(w));
    double sum = 0, steps = 0;
    int n = 0;
    const int from = left ? 2 : w / 2 + 2, to = left ? w / 2 - 2 : w - 2;
    for (int y = 2; y < ht - 2; ++y) {
        if (VXImageRead2(image, VXRect{0, y, w, 1}, 0, 0, row.data(), 0, 0)) return h;
        for (int x = from; x < to; ++x, ++n) {
            sum += row[size_t(x)] / 65535.0;
            steps += std::abs(int(row[size_t(x) + 1]) - int(row[size_t(x)])) / 65535.0;
        }
    }
    h.mean = sum / n;
    h.detail = steps / n;
    return h;
}

} // namespace

// The routines over photos, on photos the test makes (a JPEG, a 16-bit TIFF
// of the same scene focused elsewhere, a raw DNG): each writes its dumps,
// the raw render runs with the render switches on and leaves them off, the
// pixel job renders through the pixel creator, the blit reads back what it
// wrote; a photo or dump folder that is missing or unreadable stops the
// routine with its code and says so in words.
TEST(PCStackTester, TheRoutinesOverPhotosDumpTheirImagesAndNameWhatIsMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dumps = dir.filePath("dumps");
    ASSERT_TRUE(QDir().mkpath(dumps));
    const QString jpeg = dir.filePath("near.jpg"), tiff = dir.filePath("far.tif"),
                  dng = dir.filePath("raw.dng");
    ASSERT_TRUE(stripes(true).save(jpeg, "JPEG", 95));
    ASSERT_TRUE(writeTiff16(stripes(false), tiff));
    stng::testing::RawBracketSpec raw;
    raw.light = [](int x, int y, int plane) { return 0.1 + 0.6 * ((x + y * (plane + 1)) % 17) / 17.0; };
    ASSERT_TRUE(stng::testing::writeCfaDng(dng.toStdString(), raw));
    const QString other = dir.filePath("other.jpg");
    ASSERT_TRUE(stripes(true).scaled(48, 32).save(other, "JPEG"));
    const QString garbage = dir.filePath("garbage.jpg");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo");
    }

    PCStackTester tester;
    // What is missing or unreadable, before anything runs.
    struct Refusal {
        const char* what;
        QString dumpFolder;
        std::function<VXResult(PCStackTester&)> run;
        VXResult code;
        QString words;
    } refusals[] = {
        {"no photo", dumps, [](PCStackTester& t) { return t.rawRenderCheck(QString()); }, kVXErrBadArgument,
         "No photo was named."},
        {"a missing photo", dumps,
         [&](PCStackTester& t) { return t.pixelJobRender(dir.filePath("gone.dng")); }, kVXErrNotFound,
         QString("The photo %1 does not exist.").arg(dir.filePath("gone.dng"))},
        {"a folder for a photo", dumps, [&](PCStackTester& t) { return t.filterChecks(dumps, tiff); },
         kVXErrUnreadable, QString("The photo %1 cannot be read.").arg(dumps)},
        {"bytes that are no photo (the reader's code)", dumps,
         [&](PCStackTester& t) { return t.filterChecks(jpeg, garbage); }, kVXErrFormatCorrupt,
         QString("The photo %1 could not be read (status 1204).").arg(garbage)},
        {"no dump folder", QString(), [&](PCStackTester& t) { return t.rawRenderCheck(dng); },
         kVXErrBadArgument, "No dump folder was set."},
        {"a missing dump folder", dir.filePath("nowhere"),
         [&](PCStackTester& t) { return t.filterChecks(jpeg, tiff); }, kVXErrNotFound,
         QString("The dump folder %1 does not exist.").arg(dir.filePath("nowhere"))},
        {"photos of two sizes", dumps, [&](PCStackTester& t) { return t.filterChecks(jpeg, other); },
         kVXErrBadArgument, QString("The photos %1 and %2 are not of one size.").arg(jpeg, other)},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        tester.setDumpFolder(r.dumpFolder);
        const VXResult err = r.run(tester);
        EXPECT_EQ(err, r.code);
        EXPECT_TRUE(tester.lastError().startsWith(r.words)) << tester.lastError().toStdString();
    }
    EXPECT_TRUE(QDir(dumps).isEmpty()) << "nothing was dumped";

    tester.setDumpFolder(dumps);
    // The raw render: the switches are on while it renders, off after.
    VXConfig* config = VXConfig::sharedInstance();
    ASSERT_NE(config, nullptr);
    QList<bool> seen;
    config->registerCallback("core_image_compiler", [&seen](VXConfig* c) {
        seen << c->valueBool("core_image_compiler", "graph_tracing_subgraphs");
    });
    ASSERT_EQ(tester.rawRenderCheck(dng), kVXNoErr) << tester.lastError().toStdString();
    EXPECT_TRUE(tester.lastError().isEmpty());
    EXPECT_EQ(seen.first(), false) << "set in order: the last switch comes on last";
    EXPECT_TRUE(seen.contains(true));
    EXPECT_FALSE(seen.last());
    for (const char* key : {"dump_image_pixels_cpu", "dump_other_image_pixels_gpu"})
        EXPECT_FALSE(config->valueBool("core_context", key)) << key;
    EXPECT_EQ(dumpOf(dumps + "/bad_pixels.tif"), QString("%1x%2 16-bit").arg(raw.width).arg(raw.height));

    VXCorePixelCreator* creator = PCPixelCreator::instance();
    ASSERT_NE(creator, nullptr);
    const int64_t rendered = creator->renderedJobCount();
    ASSERT_EQ(tester.pixelJobRender(dng, 3), kVXNoErr) << tester.lastError().toStdString();
    EXPECT_EQ(creator->renderedJobCount(), rendered + 3);

    ASSERT_EQ(tester.filterChecks(jpeg, tiff), kVXNoErr) << tester.lastError().toStdString();
    for (const char* name : {"fusion", "variance1", "variance2", "waveletRef"})
        EXPECT_EQ(dumpOf(dumps + "/" + name + ".tif"), "96x64 16-bit") << name;
    // The fusion keeps each photo's sharp half; the variance is high where
    // the stripes are fine.
    EXPECT_GT(halfOf(dumps + "/fusion.tif", true).detail, 0.1) << "the near photo's fine stripes on the left";
    EXPECT_GT(halfOf(dumps + "/fusion.tif", false).detail, 0.1)
        << "the far photo's fine stripes on the right";
    EXPECT_LT(halfOf(tiff, true).detail, 0.05) << "the far photo alone is soft on the left";
    EXPECT_GT(halfOf(dumps + "/variance1.tif", true).mean, 4 * halfOf(dumps + "/variance1.tif", false).mean);
    EXPECT_GT(halfOf(dumps + "/variance2.tif", false).mean, 4 * halfOf(dumps + "/variance2.tif", true).mean);

    EXPECT_EQ(tester.blitCheck(), kVXNoErr) << tester.lastError().toStdString();

    // A preset over a file, through the settings service's processor: the
    // photo rendered with it, a preset that is no archive refused in words.
    VXNDService::setSharedInstance(nullptr);
    EXPECT_EQ(tester.presetOverFile(jpeg, edittest::filmGrainArchive(jpeg)), kVXErrNullObject);
    EXPECT_EQ(tester.lastError(), "The settings service has no preset processor.");
    auto* serviceParams = new VXNDServiceParams();
    serviceParams->setDatabaseLocation(VXQtPath(dir.filePath("settings"), true));
    auto* processor = new SXPresetProcessor;
    serviceParams->setPresetProcessor(processor);
    processor->Release();
    auto* service = new VXNDService();
    ASSERT_EQ(service->open(serviceParams), kVXNoErr);
    serviceParams->Release();
    VXNDService::setSharedInstance(service);
    auto dropService = qScopeGuard([service] {
        VXNDService::setSharedInstance(nullptr);
        service->Release();
    });
    ASSERT_EQ(tester.presetOverFile(jpeg, edittest::filmGrainArchive(jpeg)), kVXNoErr)
        << tester.lastError().toStdString();
    EXPECT_EQ(dumpOf(dumps + "/presetOverFile.tif"), "96x64 16-bit");
    EXPECT_NE(tester.presetOverFile(jpeg, QByteArray("not a preset")), kVXNoErr);
    EXPECT_TRUE(tester.lastError().startsWith("The photo " + jpeg + " could not be rendered with the preset"))
        << tester.lastError().toStdString();

    // The resize module's leak check runs once the application installed it.
    PCStackTester::setResizeLeakTest(nullptr);
    EXPECT_EQ(tester.resizeLeakTest(jpeg), kVXErrNullObject);
    EXPECT_EQ(tester.lastError(), "The resize module's leak test is not installed.");
    static QString ranOn;
    PCStackTester::setResizeLeakTest([](const QString& path, int64_t* before, int64_t* after) -> VXResult {
        ranOn = path;
        *before = 7;
        *after = 9;
        return path.endsWith(".tif") ? kVXErrFormatCorrupt : kVXNoErr;
    });
    PCStackTester::ResizeLeakCounts counts;
    ASSERT_EQ(tester.resizeLeakTest(jpeg, &counts), kVXNoErr);
    EXPECT_EQ(ranOn, jpeg);
    EXPECT_EQ(counts.before, 7);
    EXPECT_EQ(counts.after, 9);
    EXPECT_EQ(tester.resizeLeakTest(tiff), kVXErrFormatCorrupt);
    EXPECT_EQ(tester.lastError(), QString("The resize leak test of %1 failed (status 1204).").arg(tiff));
    EXPECT_EQ(tester.resizeLeakTest(dir.filePath("gone.jpg")), kVXErrNotFound)
        << "the photo is looked at first";
    PCStackTester::setResizeLeakTest(nullptr);
}
