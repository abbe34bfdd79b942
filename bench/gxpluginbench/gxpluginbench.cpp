// The resize module's plug-in on generated photos: activation (document to
// stack ready), the full-size apply (render into the document) by thread
// count against the glue's own full-size resize of the same photo, batch
// apply per photo against the interactive apply, and peak memory.
//
//   gxpluginbench [--mp 24] [--threads 1,2,4] [--skip100]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "SXDoc.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"

namespace {

class BenchHost : public KMFHost {
public:
    KMFDoc* target = nullptr;
    KMFDoc* targetDocument() override { return target; }
    KMFDoc* endEditSession(int) override { return nullptr; }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
};

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// An 8-bit RGB photo of about `mp` megapixels (3:2) with a gradient.
SXDoc* makePhoto(double mp) {
    const int w = int(std::sqrt(mp * 1e6 * 1.5)), h = int(w / 1.5);
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 255 / w);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / h);
            row[size_t(x) * 3 + 2] = uint8_t((x ^ y) & 255);
        }
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, 2, row.data(), 0, 0);
    }
    auto* doc = new SXDoc;
    VXDocRef native =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300);
    VXDocSetImageMode(native, kVXImageModeRGB);
    doc->setDocument(native);
    VXDocRelease(native);
    VXRect b{0, 0, w, h};
    int32_t id = 0;
    doc->createNewLayer(std::string("Background"), -1, kKMFNewLayerKeepImage, image, &b, &id);
    VXImageRelease(image);
    return doc;
}

double ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

void benchPhoto(double mp, const std::vector<int>& threads) {
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    for (int n : threads) {
        SXDoc* doc = makePhoto(mp);
        host.target = doc;
        KMFRunInfo run;
        run.setRunMode(GXPlugin::kRunModeApplication);
        QElapsedTimer t;
        t.start();
        if (plugin.activate(run)) {
            std::printf("activation failed\n");
            return;
        }
        const double activation = ms(t);
        GXStackCtrlr* stack = plugin.targetStackCtrlr();
        stack->setWorkerCount(n);
        const VXRectF photo = stack->origImageRectAt100();
        stack->model()->setTargetWidth(photo.width * 0.5, kMXUnitPixels);
        stack->documentSizeBundle()->updateFromModel();

        // The glue's own full-size resize of the same stack.
        t.restart();
        VXCoreImage* out = nullptr;
        stack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("bench")), &out);
        const double glue = ms(t);
        if (out) out->Release();

        t.restart();
        const VXResult err = plugin.renderIntoDocument(doc, true);
        const double apply = ms(t);
        plugin.deactivate(run, kKMFExitCancel);
        std::printf(
            "%5.0f MP  threads %2d  activation %8.1f ms  apply %8.1f ms  glue %8.1f ms  ratio %.2f%s\n", mp,
            n, activation, apply, glue, glue > 0 ? apply / glue : 0.0, err ? "  (apply failed)" : "");
        doc->Release();
    }
}

void benchBatch(double mp) {
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    // The settings of an interactive half-size resize are the batch preset.
    SXDoc* doc = makePhoto(mp);
    host.target = doc;
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeConduit);
    run.setConduitHost(GXPlugin::kConduitHostCatalogStub);
    plugin.activate(run);
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    if (!stack) {
        std::printf("activation failed\n");
        return;
    }
    stack->model()->setTargetWidth(stack->origImageRectAt100().width * 0.5, kMXUnitPixels);
    stack->documentSizeBundle()->updateFromModel();
    QElapsedTimer t;
    t.start();
    plugin.renderIntoDocument(doc, true);
    const double interactive = ms(t);
    plugin.deactivate(run, kKMFExitApply);
    doc->Release();
    KMFPreset* preset = run.preset();
    if (!preset) return;

    SXDoc* batchDoc = makePhoto(mp);
    KMFBatchInfo batch;
    batch.document = batchDoc;
    batch.preset = preset;
    t.restart();
    const VXResult err = plugin.apply(batch);
    const double perPhoto = ms(t);
    std::printf("%5.0f MP  batch %8.1f ms per photo  interactive apply %8.1f ms  ratio %.2f%s\n", mp,
                perPhoto, interactive, interactive > 0 ? perPhoto / interactive : 0.0,
                err ? "  (batch failed)" : "");
    batchDoc->Release();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PCPixelCreator::startupPixelCreator();
    // The panes read their styles from the settings service.
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(QDir::temp().filePath(QStringLiteral("gxpluginbench-nd")), true));
    VXNDService::initialize(params);
    params->Release();
    double mp = 24;
    std::vector<int> threads{1, 2, 4};
    bool with100 = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mp") && i + 1 < argc) mp = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--skip100")) with100 = false;
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(','))
                threads.push_back(n.toInt());
        }
    }
    benchPhoto(mp, threads);
    benchBatch(mp);
    if (with100) benchPhoto(100, {threads.back()});
    std::printf("peak memory %ld MiB\n", peakKiB() / 1024);
    PCPixelCreator::shutdownPixelCreator();
    return 0;
}
