/*
 * Runs developer checks on the rendering stack. One group loads presets over a test image and
 * compares the number of live core images before and after, either directly or on the thread
 * through run. The other group renders, filters or measures photos, or checks a blit against a
 * made-up pattern; its image results go through dump into 16-bit TIFF files. The routines of that
 * group clear mLastError at the start and report a failure through fail, which keeps the words,
 * while the code goes back to the caller.
 */
#include "pcstacktester.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "SXPhotoBuilder.h"
#include "pcpixelcreator.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsLocalStats.h"
#include "vx/framework/VXCoreFilterFocus.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"

PCStackTester::PCStackTester() = default;

PCStackTester::~PCStackTester() {
    // run uses the test image, so a running thread is waited for before the image is released.
    if (isRunning()) wait();
    if (mTestImage) VXImageRelease(mTestImage);
}

bool PCStackTester::leakTestRequested() {
    VXConfig* config = VXConfig::sharedInstance();
    return config && config->valueBool(QStringLiteral("core_stack"), QStringLiteral("preset_leak_test"));
}

void PCStackTester::setTestImage(VXImageRef image) {
    // Retained before the old one is released: setting the image already held could otherwise free
    // it in between. Null just drops the old image.
    if (image) VXImageRetain(image);
    if (mTestImage) VXImageRelease(mTestImage);
    mTestImage = image;
}

VXResult PCStackTester::testPreset(const Preset& preset) {
    if (!mTestImage) return VX_LOG_EVENT(kVXErrNullObject);
    // Taken before the stack exists and again after the block below has destroyed the stack, the
    // document and the archive data. A preset passes only when both counts are equal: with 12
    // before, both 13 and 11 after are logged as a leak.
    const int64_t before = VXCoreImage::liveCount();
    VXResult err = kVXNoErr;
    {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(mTestImage);
        err = stack.get()->loadImage(&params);
        if (!err) err = stack.get()->configure();
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        // From here each step runs only while err is still 0. The block is left by its end in
        // either case, so the owners release whatever was made before the images are counted
        // again.
        if (!err) err = doc.get()->addLayer(QStringLiteral("Test Leaks"), stack.get());
        CFRef<CFDataRef> data(CFDataCreate(nullptr,
                                           reinterpret_cast<const UInt8*>(preset.archive.constData()),
                                           CFIndex(preset.archive.size())));
        if (!err) err = doc.get()->loadArchiveWithUsage(data.get(), preset.usage);
        if (!err) {
            VXCoreStackCreateImageParams request(1.0f, QStringLiteral("Test Leaks"));
            VXCoreImage* image = nullptr;
            err = stack.get()->createImage(request, &image);
            // createImage hands over a reference; kept past the block, it would itself raise the
            // count.
            VXCoreRelease(image);
        }
    }
    // Counted ahead of the error return, so a preset that could not be rendered shows up as
    // failed. A leak by itself is only logged, and the method still returns kVXNoErr.
    ++mTested;
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXCoreImage::liveCount() == before) {
        ++mPassed;
    } else {
        VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "------Leaking Preset Name: %s, %s",
                        preset.name.toUtf8().constData(), preset.id.toUtf8().constData());
        VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "Core images alive: %lld before, %lld after",
                        static_cast<long long>(before), static_cast<long long>(VXCoreImage::liveCount()));
    }
    return kVXNoErr;
}

VXResult PCStackTester::presetLeakTest(const QList<Preset>& presets) {
    VXLogNoArgs("-------Begin Preset Leak Test-------");
    mPassed = mTested = 0;
    VXResult first = kVXNoErr;
    for (const Preset& preset : presets)
        if (VXResult err = testPreset(preset); err && !first) first = err;
    // Failed covers errors and leaks together: of 10 presets, one that gives an error and two that
    // leak make Tested 10, Passed 7, Failed 3. The return value is the first error, so with leaks
    // alone it is kVXNoErr. Without a test image no preset is counted and all three numbers are 0.
    VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "Tested %d  Passed: %d  Failed: %d", int(mTested),
                    int(mPassed), int(mTested - mPassed));
    VXLogNoArgs("-------End Preset Leak Test-------");
    return first;
}

void PCStackTester::run() {
    // The code is dropped on this thread; what remains is the log and the two counters.
    presetLeakTest(mPresets);
}

// ---- routines over photos --------------------------------------------------------

VXResult PCStackTester::fail(VXResult err, const QString& words) {
    // The words stay until a later failure replaces them or the next check clears them. The code
    // is returned as it came, so a caller can log and leave in one statement.
    mLastError = words;
    VXLogWithParams(kVXLogInfo, "PCStackTester", err, "%s", words.toUtf8().constData());
    return err;
}

VXResult PCStackTester::checkPhoto(const QString& path) {
    if (path.isEmpty()) return fail(kVXErrBadArgument, QStringLiteral("No photo was named."));
    const QFileInfo info(path);
    if (!info.exists()) return fail(kVXErrNotFound, QStringLiteral("The photo %1 does not exist.").arg(path));
    // A folder exists but is not a file, so it ends up here and not as not found.
    if (!info.isFile() || !info.isReadable())
        return fail(kVXErrUnreadable, QStringLiteral("The photo %1 cannot be read.").arg(path));
    return kVXNoErr;
}

// Called before any rendering by the routines that end in dump. The folder has to exist already;
// it is not made here.
VXResult PCStackTester::checkDumpFolder() {
    if (mDumpFolder.isEmpty()) return fail(kVXErrBadArgument, QStringLiteral("No dump folder was set."));
    const QFileInfo info(mDumpFolder);
    if (!info.exists())
        return fail(kVXErrNotFound, QStringLiteral("The dump folder %1 does not exist.").arg(mDumpFolder));
    if (!info.isDir() || !info.isWritable())
        return fail(kVXErrUnreadable,
                    QStringLiteral("The dump folder %1 cannot be written.").arg(mDumpFolder));
    return kVXNoErr;
}

VXResult PCStackTester::readPhoto(const QString& path, VXImageRef* outImage) {
    *outImage = nullptr;
    if (VXResult err = checkPhoto(path)) return err;
    VXDocOwner doc;
    VXResult err =
        VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out());
    // The image belongs to doc, which goes at the end of this function, so the caller gets a
    // retained reference of its own. A file that decodes to no image counts as unreadable.
    VXImageRef image = err ? nullptr : VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (err || !image)
        return fail(err ? err : kVXErrUnreadable,
                    QStringLiteral("The photo %1 could not be read (status %2).").arg(path).arg(err));
    *outImage = VXImageRetain(image);
    return kVXNoErr;
}

VXResult PCStackTester::dump(const QString& name, VXImageRef image) {
    // Callers can pass on a result without looking at it: a null image turns into an error here.
    if (!image) return fail(kVXErrNullObject, QStringLiteral("There is no image to dump as %1.").arg(name));
    VXImageOwner wide;
    if (VXResult err = VXImageConvertToDepth(image, 16, wide.out()))
        return fail(err,
                    QStringLiteral("The image %1 could not be made 16-bit (status %2).").arg(name).arg(err));
    // Bounds, colour type and planes are read from the converted image, the one that goes into the
    // document, so the two agree.
    const VXRect bounds = VXImageGetBounds(wide.get());
    VXDocOwner doc(VXDocCreateWithParams(bounds, VXImageGetColorSpaceType(wide.get()), 16,
                                         VXImageGetNumPlanes(wide.get()), kVXDensityUnitInch, 72, 72));
    if (!doc) return fail(kVXErrNoMemory, QStringLiteral("No document could be made for %1.").arg(name));
    VXDocSetCompositeImage(doc.get(), wide.get());
    // The folder is taken as already checked by the caller. The name fusion becomes fusion.tif
    // inside it.
    const QString path = QDir(mDumpFolder).filePath(name + QStringLiteral(".tif"));
    if (VXResult err = VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatTIFF, nullptr,
                                            doc.get(), nullptr))
        return fail(err, QStringLiteral("The dump %1 could not be written (status %2).").arg(path).arg(err));
    return kVXNoErr;
}

VXResult PCStackTester::filterOutput(VXCoreFilter* filter, VXImageRef* outImage) {
    *outImage = nullptr;
    VXCoreImage* out = nullptr;
    const VXResult err = filter->outputImage(&out);
    // Takes over the output before err is looked at, so it is released on both returns. The caller
    // gets a copy as a VXImage, which is the caller's to release; no output and no error code
    // together become kVXErrNullObject.
    VXCoreImageOwner held(out);
    if (err || !out) return err ? err : kVXErrNullObject;
    *outImage = out->copyVXImage();
    return kVXNoErr;
}

// Writes into the shared configuration, not into one builder or stack. The former values are not
// remembered: off means false for all five switches.
void PCStackTester::setRenderSwitches(bool on) {
    VXConfig* config = VXConfig::sharedInstance();
    if (!config) return;
    const QString context = QStringLiteral("core_context"), compiler = QStringLiteral("core_image_compiler");
    config->setValueBool(context, QStringLiteral("dump_image_pixels_cpu"), on);
    config->setValueBool(context, QStringLiteral("dump_other_image_pixels_gpu"), on);
    config->setValueBool(compiler, QStringLiteral("graph_tracing_other"), on);
    config->setValueBool(compiler, QStringLiteral("graph_tracing_history"), on);
    config->setValueBool(compiler, QStringLiteral("graph_tracing_subgraphs"), on);
}

VXResult PCStackTester::rawRenderCheck(const QString& rawPath) {
    mLastError.clear();
    if (VXResult err = checkPhoto(rawPath)) return err;
    if (VXResult err = checkDumpFolder()) return err;
    // Done only after both checks, so a wrong path or folder leaves the configuration alone.
    setRenderSwitches(true);
    struct Off {
        ~Off() { setRenderSwitches(false); }
    } off;
    // Declared after off and therefore destroyed before it: the switches stay on until the render,
    // the dump and the builder are finished, whichever return is taken.
    SXPhotoBuilder builder;
    builder.setLoad16Bit(true);
    builder.setAddTransparency(true);
    builder.setThreadCount(std::max(1, QThread::idealThreadCount()));
    builder.setLoadGPUData(true);
    builder.setRenderNonDestructiveSettings(true);
    builder.setApplyLensCorrection(false);
    builder.setUseGPU(false);
    if (VXResult err = builder.load(VXQtPath(rawPath), VXExploreKey()))
        return fail(err, QStringLiteral("The photo %1 could not be read (status %2).").arg(rawPath).arg(err));
    VXImageOwner rendered;
    VXColorProfileRef profile = nullptr;
    const VXResult err = builder.render(rendered.out(), &profile);
    // render gives out the profile as a second result that is not needed here; it is released
    // ahead of the error check so that no return skips it.
    if (profile) VXColorProfileRelease(profile);
    if (err)
        return fail(err,
                    QStringLiteral("The photo %1 could not be rendered (status %2).").arg(rawPath).arg(err));
    return dump(QStringLiteral("bad_pixels"), rendered.get());
}

VXResult PCStackTester::presetOverFile(const QString& path, const QByteArray& preset, int32_t usage) {
    mLastError.clear();
    if (VXResult err = checkPhoto(path)) return err;
    if (VXResult err = checkDumpFolder()) return err;
    if (preset.isEmpty()) return fail(kVXErrBadArgument, QStringLiteral("No preset was given."));
    VXDocOwner doc;
    if (VXResult err =
            VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()))
        return fail(err, QStringLiteral("The photo %1 could not be read (status %2).").arg(path).arg(err));
    VXNDApplyParams params;
    // doc is declared before params and so outlives it through the whole render.
    params.doc = doc.get();
    params.preset = VXNDPresetData{preset, usage};
    params.documentBounds = VXDocGetBounds(doc.get());
    params.threads = 8;
    params.useGPU = false;
    params.applyColorProfile = false;
    params.disableNoiseAndSharpen = true;
    params.sourcePath = QFile::encodeName(path).toStdString();
    // The settings service's processor: the application's renderer of a
    // photo with settings and a preset.
    VXNDService* service = VXNDService::sharedInstance();
    // A missing service or missing parameters give null here, which is then reported just like a
    // missing processor.
    IVXNDPresetProcessor* processor =
        service && service->params() ? service->params()->presetProcessor() : nullptr;
    if (!processor)
        return fail(kVXErrNullObject, QStringLiteral("The settings service has no preset processor."));
    VXImageOwner rendered;
    const VXResult err = processor->createRenderedImage(&params, rendered.out());
    if (err)
        return fail(err, QStringLiteral("The photo %1 could not be rendered with the preset (status %2).")
                             .arg(path)
                             .arg(err));
    return dump(QStringLiteral("presetOverFile"), rendered.get());
}

VXResult PCStackTester::pixelJobRender(const QString& rawPath, int32_t times) {
    mLastError.clear();
    if (VXResult err = checkPhoto(rawPath)) return err;
    VXCorePixelCreator* creator = PCPixelCreator::instance();
    if (!creator) return fail(kVXErrNullObject, QStringLiteral("There is no pixel creator."));
    // The photo is loaded once; the loop makes a new document controller and a new job from it for
    // each render, so no render reuses the stack controller of the one before.
    SXPhotoBuilder builder;
    builder.setLoad16Bit(true);
    if (VXResult err = builder.load(VXQtPath(rawPath), VXExploreKey()))
        return fail(err, QStringLiteral("The photo %1 could not be read (status %2).").arg(rawPath).arg(err));
    VXResult first = kVXNoErr;
    for (int32_t i = 0; i < times; ++i) {
        PCStackDocCtrlr* made = nullptr;
        VXResult err = VXCoreStackDocBuilder::makeDocCtrlr(builder.doc(), nullptr, VXExploreKey(), 8, false,
                                                           false, true, nullptr, &made);
        // Owns whatever was made, also on an error. The job is declared further in and goes before
        // doc, whose stack controller it was given.
        PCStackDocCtrlrOwner doc(made);
        if (!err) {
            VXCorePixelJobOwner job(new VXCorePixelJob(
                doc.get()->targetPCStackCtrlr(), VXCoreStackCreateImageParams(1.0f, QStringLiteral("test"))));
            err = creator->renderJobSync(job.get());
            // A job that reports success but has no image counts as a failed render.
            if (!err && !job.get()->image()) err = kVXErrNullObject;
        }
        if (err) {
            VXLogWithParams(kVXLogInfo, "PCStackTester", err, "Render %d of %s failed (status %d)",
                            int(i + 1), rawPath.toUtf8().constData(), int(err));
            // A failure does not end the loop: with times 5 and failures in renders 2 and 4, both
            // are logged and the code of render 2 is returned. With times 0 or less nothing is
            // rendered and the result is kVXNoErr.
            if (!first) first = err;
        }
    }
    // Set directly and not through fail, since each failure was already logged in the loop.
    if (first) mLastError = QStringLiteral("A render of %1 failed (status %2).").arg(rawPath).arg(first);
    return first;
}

namespace {
// Null until setResizeLeakTest is called, and resizeLeakTest gives an error as long as it is.
// Atomic, so it may be installed from another thread.
std::atomic<PCStackTester::ResizeLeakTest> sResizeLeakTest{nullptr};
} // namespace

void PCStackTester::setResizeLeakTest(ResizeLeakTest test) {
    sResizeLeakTest.store(test);
}

VXResult PCStackTester::resizeLeakTest(const QString& photoPath, ResizeLeakCounts* counts) {
    mLastError.clear();
    if (VXResult err = checkPhoto(photoPath)) return err;
    // Read once into a local, so a change of the installed test between the check and the call has
    // no effect on this run.
    ResizeLeakTest test = sResizeLeakTest.load();
    if (!test)
        return fail(kVXErrNullObject, QStringLiteral("The resize module's leak test is not installed."));
    ResizeLeakCounts seen;
    if (VXResult err = test(photoPath, &seen.before, &seen.after))
        return fail(err,
                    QStringLiteral("The resize leak test of %1 failed (status %2).").arg(photoPath).arg(err));
    VXLogWithParams(kVXLogInfo, "PCStackTester", 0, "Resize leak test: %lld core images before, %lld after",
                    static_cast<long long>(seen.before), static_cast<long long>(seen.after));
    // Reached only when the test gave no error, so counts stays untouched on failure; it may also
    // be null. Different numbers are no error here: judging them is left to the caller.
    if (counts) *counts = seen;
    return kVXNoErr;
}

// Leaves four files when all goes well: fusion, variance1, variance2 and waveletRef. Each is
// written as soon as it is ready, so a failure in a later step leaves the earlier ones in the
// folder.
VXResult PCStackTester::filterChecks(const QString& firstPath, const QString& secondPath) {
    mLastError.clear();
    if (VXResult err = checkDumpFolder()) return err;
    VXImageOwner first, second;
    if (VXResult err = readPhoto(firstPath, first.out())) return err;
    if (VXResult err = readPhoto(secondPath, second.out())) return err;
    const VXRect a = VXImageGetBounds(first.get()), b = VXImageGetBounds(second.get());
    if (a.width != b.width || a.height != b.height)
        return fail(kVXErrBadArgument,
                    QStringLiteral("The photos %1 and %2 are not of one size.").arg(firstPath, secondPath));
    // The stack's filters work on 16-bit pixels.
    VXImageOwner wide[2];
    for (int i = 0; i < 2; ++i)
        if (VXResult err =
                VXCoreImageUtils::createWorkingImage(i ? second.get() : first.get(), wide[i].out()))
            return fail(err, QStringLiteral("The photos could not be made 16-bit (status %1).").arg(err));

    // The fusion: each photo into the wavelet, the wavelets fused, back.
    VXCoreFilterHaarWavelet wavelet;
    VXCoreFilterFocusFusion fusion;
    VXCoreImageOwner forward[2];
    for (int i = 0; i < 2; ++i) {
        VXCoreImageOwner photo(VXCoreImage::imageFromVXImage(wide[i].get()));
        wavelet.setRect(photo.get()->extent());
        // The second number gives the direction: 0 goes into the wavelet, 1 further down brings
        // the fused result back.
        wavelet.setMode(1, 0);
        wavelet.setInputImage(photo.get());
        VXCoreImage* out = nullptr;
        const VXResult err = wavelet.outputImage(&out);
        // The filter outlives photo, which ends with this round, so its input is taken away before
        // any return. The output likewise gets its owner before err is checked.
        wavelet.setInputImage(nullptr);
        forward[i].reset(out);
        if (err) return fail(err, QStringLiteral("The wavelet of a photo failed (status %1).").arg(err));
        fusion.setInputImageAtIndex(forward[i].get(), i);
    }
    fusion.setParamInt("Reference", 0);
    VXCoreImage* fused = nullptr;
    VXResult err = fusion.outputImage(&fused);
    fusion.clearInputImages();
    VXCoreImageOwner fusedHeld(fused);
    if (err) return fail(err, QStringLiteral("The focus fusion failed (status %1).").arg(err));
    wavelet.setRect(fused->extent());
    wavelet.setMode(1, 1);
    wavelet.setInputImage(fused);
    VXImageOwner fusedPixels;
    err = filterOutput(&wavelet, fusedPixels.out());
    wavelet.setInputImage(nullptr);
    if (err)
        return fail(err, QStringLiteral("The fused wavelet could not be brought back (status %1).").arg(err));
    if ((err = dump(QStringLiteral("fusion"), fusedPixels.get()))) return err;

    // The variance of the box mean of each photo.
    for (int i = 0; i < 2; ++i) {
        VXImageOwner mean, variance, meanOfMean, varianceOfMean;
        err = VXEffectsBoxMeanVariance(wide[i].get(), 1, mean.out(), variance.out());
        // The box filter runs a second time over the mean of the first run, and only that second
        // variance is dumped. The first variance and the second mean are by-products of the calls.
        if (!err) err = VXEffectsBoxMeanVariance(mean.get(), 1, meanOfMean.out(), varianceOfMean.out());
        if (err) return fail(err, QStringLiteral("The box variance failed (status %1).").arg(err));
        if ((err = dump(QStringLiteral("variance%1").arg(i + 1), varianceOfMean.get()))) return err;
    }

    // The wavelet of the first photo, and of that.
    VXCoreImageOwner photo(VXCoreImage::imageFromVXImage(wide[0].get()));
    wavelet.setRect(photo.get()->extent());
    // The filter object is the one used for the fusion and still stands at the backward mode, so
    // the mode has to be set again.
    wavelet.setMode(1, 0);
    wavelet.setInputImage(photo.get());
    VXCoreImage* once = nullptr;
    err = wavelet.outputImage(&once);
    VXCoreImageOwner onceHeld(once);
    VXImageOwner twice;
    if (!err) {
        // The second pass keeps the rectangle and mode of the first and only swaps the input.
        // onceHeld keeps that input alive until it is taken away below.
        wavelet.setInputImage(once);
        err = filterOutput(&wavelet, twice.out());
    }
    wavelet.setInputImage(nullptr);
    if (err) return fail(err, QStringLiteral("The wavelet of the wavelet failed (status %1).").arg(err));
    return dump(QStringLiteral("waveletRef"), twice.get());
}

VXResult PCStackTester::blitCheck() {
    mLastError.clear();
    constexpr int32_t kWidth = 7366, kHeight = 4918;
    // 7366 by 4918 makes 36,225,988 samples of two bytes each.
    constexpr size_t kBytes = size_t(kWidth) * size_t(kHeight) * 2; // 72,451,976
    const VXRect bounds{0, 0, kWidth, kHeight};
    VXImageOwner source;
    if (VXResult err =
            VXImageCreateWithParams2(bounds, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, source.out()))
        return fail(err, QStringLiteral("The %1 x %2 image could not be made (status %3).")
                             .arg(kWidth)
                             .arg(kHeight)
                             .arg(err));
    // A pattern no row or column repeats at a short period.
    const auto sample = [](int32_t x, int32_t y) { return uint16_t((x * 7919u + y * 104729u) & 0xffffu); };
    // sample(1, 0) is 7919, sample(0, 1) is 104729 - 65536 = 39193 and sample(1, 1) is 47112. Both
    // steps are odd, so no value comes twice within a row or a column, both being shorter than
    // 65536 samples. This buffer holds one row, 14,732 bytes, and is filled again for each.
    std::vector<uint16_t> row(static_cast<size_t>(kWidth));
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            row[size_t(x)] = sample(x, y);
        if (VXResult err = VXImageWrite2(source.get(), VXRect{0, y, kWidth, 1}, 0, 0, row.data(), 0, 0))
            return fail(err, QStringLiteral("The pattern could not be written (status %1).").arg(err));
    }
    std::vector<uint16_t> buffer;
    try {
        // Sized in samples, hence half the bytes. An allocation that fails throws, and the catch
        // turns that into an error code like the other failures.
        buffer.assign(kBytes / 2, 0);
    } catch (const std::bad_alloc&) {
        return fail(kVXErrNoMemory,
                    QStringLiteral("No buffer of %1 bytes could be had.").arg(qulonglong(kBytes)));
    }
    VXImageOwner target;
    // The target is laid over buffer, so the blit writes straight into the vector. The comparison
    // below counts on rows that follow one another without padding.
    VXResult err = VXImageCreateMemory(bounds, 16, 1, kVXColorSpaceGray, 0, buffer.data(), 0, target.out());
    if (!err) err = VXImageBlit(source.get(), bounds, target.get(), bounds, kVXBlitCopy);
    if (err) return fail(err, QStringLiteral("The blit failed (status %1).").arg(err));
    // The image over buffer is let go before the comparison, which reads the vector alone.
    target.reset();
    // Stops at the first sample that differs, going row by row: sample (2, 1) is looked up at
    // index 1 * 7366 + 2 = 7368.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (buffer[size_t(y) * size_t(kWidth) + size_t(x)] != sample(x, y))
                return fail(kVXErrUnreadable,
                            QStringLiteral("The blit read back %1 at (%2, %3) where %4 was written.")
                                .arg(buffer[size_t(y) * size_t(kWidth) + size_t(x)])
                                .arg(x)
                                .arg(y)
                                .arg(sample(x, y)));
    return kVXNoErr;
}
