// The simple batch against the resize module's batch apply: the same
// generated JPEGs halved and written as JPEGs, photos per second for each.
//
// The simple batch is SXSimpleBatchMgr as the conduit uses it (each file a
// background job: open, apply the module's settings, render, save). The
// module's batch apply is GXPlugin::apply over each photo opened as a
// document, one after the other as the plug-in manager hands them over,
// with the document written afterwards the same way.
//
//   simplebatchbench [--mp 12] [--photos 8] [--simple-only]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchpreset.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "SXDoc.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "sxpluginwizard.h"
#include "sxsimplebatchmgr.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

// Halves one set of generated JPEGs twice and compares the speed: first all files in one
// SXSimpleBatchMgr::run call, then one by one through GXPlugin::apply with its own open and save.
// The batch takes a settings dictionary exported from a resize stack on the first photo, while the
// plug-in takes a preset built from the halved pixel size. BenchHost is the bare host the plug-in
// is started with; it offers no document, as the photos arrive in KMFBatchInfo. The pixel creator
// and the VXNDService are started before the first photo is opened, and the plug-in is shut down
// before the pixel creator.
class BenchHost : public KMFHost {
public:
    KMFDoc* targetDocument() override { return nullptr; }
    KMFDoc* endEditSession(int) override { return nullptr; }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
};

using benchstats::peakKiB;

// A photo-like JPEG of about `mp` megapixels (3:2).
bool writePhoto(const QString& path, double mp, int* width, int* height) {
    // The size goes back to the caller, which derives the preset's half size and the printed
    // dimensions from it.
    benchphoto::sizeForMegapixels(mp, width, height);
    return benchphoto::writeJpeg(path, *width, *height);
}

// The settings dictionary the resize module hands back, asking for half
// the photo's width.
QByteArray halfWidthSettings(const QString& path) {
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    builder.get()->setLoadComposite(true);
    builder.get()->loadPhoto(location);
    location->Release();
    GXStackDocCtrlr* made = nullptr;
    builder.get()->makeDocCtrlr(&made);
    // Holds the new controller for the rest of the function, early return included; made stays as
    // the plain pointer for reaching the layer.
    GXStackDocCtrlrOwner doc(made);
    // No controller, a target layer of another type or no resize stack all lead to the empty
    // result below.
    auto* layer = made ? dynamic_cast<GXStackLayer*>(made->targetLayer()) : nullptr;
    GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
    if (!stack) return QByteArray();
    // Only the width is set here, in whole pixels: a photo 4001 wide asks for 2000 if the
    // rectangle holds integers.
    stack->model()->setTargetWidth(stack->origImageRectAt100().width / 2, kMXUnitPixels);
    // Runs between the model change and the export, so that the bundle has the new width when the
    // dictionary is filled.
    stack->documentSizeBundle()->updateFromModel();
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    stack->savePresetPrefs(dict.get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    // Called while the controller still exists; doc and builder go away on return.
    stack->prepareToClose();
    // QByteArray copies the bytes, so the result outlives xml. A failed serialization gives an
    // empty array.
    return xml ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                            int(CFDataGetLength(xml.get())))
               : QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment wins. This must come before QApplication, which
    // loads the platform plug-in as it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PCPixelCreator::startupPixelCreator();
    QTemporaryDir tmp;
    auto* params = new VXNDServiceParams();
    // The database lives in the temporary directory and is removed along with it.
    params->setDatabaseLocation(VXQtPath(QDir(tmp.path()).filePath(QStringLiteral("nd")), true));
    VXNDService::initialize(params);
    params->Release();
    double mp = 12;
    int photos = 8;
    bool moduleToo = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--simple-only")) moduleToo = false;
        if (!std::strcmp(argv[i], "--mp") && i + 1 < argc) mp = std::atof(argv[++i]);
        // At least one photo is needed, because files.first() is read below; a value that is no
        // number becomes 0 and is raised to 1.
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) photos = std::max(1, std::atoi(argv[++i]));
    }
    QStringList files;
    // Each writePhoto() call overwrites both; as mp is the same for the whole set, the last values
    // serve for all photos.
    int w = 0, h = 0;
    for (int i = 0; i < photos; ++i) {
        files << QDir(tmp.path()).filePath(QStringLiteral("p%1.jpg").arg(i));
        if (!writePhoto(files.last(), mp, &w, &h)) {
            std::printf("could not write %s\n", files.last().toUtf8().constData());
            return 1;
        }
    }
    // Built once, before the clock starts, and used for the whole batch, which works because the
    // photos share one size.
    const QByteArray settings = halfWidthSettings(files.first());

    // The simple batch.
    QList<SXPluginWizardFileDesc*> items;
    // Pairs each source with its own output, p0.jpg with s0.jpg, so the sources stay as they are
    // for the second half.
    for (int i = 0; i < photos; ++i)
        items << new SXPluginWizardFileDesc(files[i],
                                            QDir(tmp.path()).filePath(QStringLiteral("s%1.jpg").arg(i)));
    SXSimpleBatchMgr mgr;
    mgr.initialize(nullptr);
    SXSimpleBatchResult* result = nullptr;
    QElapsedTimer t;
    t.start();
    const VXResult err = mgr.run(items, QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix)),
                                 settings, SXConduitFileOptions(), &result);
    const double simpleMs = t.nsecsElapsed() / 1e6;
    // A run that hands back no result object counts as 0 written.
    const int written = result ? int(result->paths().size()) : 0;
    if (result) result->Release();
    // Drops this function's references only after run() has returned.
    for (SXPluginWizardFileDesc* d : items)
        d->Release();

    // The module's batch apply: open, apply, write.
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    auto* preset = new KMFPreset();
    // Whole-number halves: 4243 x 2829 would become 2121 x 1414.
    preset->setSettingsData(benchpreset::fitPreset(w / 2, h / 2));
    VXResult applyErr = kVXNoErr;
    t.restart();
    // The first error ends the loop, and --simple-only keeps it from running at all.
    for (int i = 0; i < photos && !applyErr && moduleToo; ++i) {
        VXDocRef native = nullptr;
        applyErr = VXImageFormatCreateDocFromFile(files[i].toUtf8().constData(), nullptr, nullptr, &native);
        if (applyErr) break;
        auto* doc = new SXDoc;
        doc->loadNativeDoc(native, 0, -1, 0, false);
        // Released as soon as doc has loaded it; from here on the work goes through doc, and the
        // file is saved from doc->document().
        VXDocRelease(native);
        KMFBatchInfo batch;
        batch.document = doc;
        batch.preset = preset;
        // Photos go through one at a time, so each may use all cores. The floor of 1 keeps the
        // count valid.
        batch.threads = std::max(1, QThread::idealThreadCount());
        applyErr = plugin.apply(batch);
        if (!applyErr)
            applyErr = VXImageFormatSaveDoc(
                QDir(tmp.path()).filePath(QStringLiteral("m%1.jpg").arg(i)).toUtf8().constData(),
                kVXImageFormatJPEG, nullptr, doc->document(), nullptr);
        // Reached after a failed apply or save too. The break above leaves before doc is created,
        // so nothing is left over there.
        doc->Release();
    }
    const double moduleMs = t.nsecsElapsed() / 1e6;
    preset->Release();
    plugin.shutdown();

    // The rate comes from the total time: 8 photos in 2000 ms give 8 * 1000 / 2000 = 4 per second.
    // The check avoids dividing by zero.
    const double simpleRate = simpleMs > 0 ? photos * 1000.0 / simpleMs : 0;
    const double moduleRate = moduleMs > 0 ? photos * 1000.0 / moduleMs : 0;
    std::printf("%d photos of %.0f MP (%dx%d)\n", photos, mp, w, h);
    std::printf("simple batch   %7.2f photos/s  (%d written)%s\n", simpleRate, written,
                err ? "  (failed)" : "");
    std::printf("module apply   %7.2f photos/s%s\n", moduleRate, applyErr ? "  (failed)" : "");
    // Above 1 the simple batch was the slower one.
    std::printf("time ratio simple/module %.2f\n", moduleMs > 0 ? simpleMs / moduleMs : 0.0);
    std::printf("peak memory %ld MiB\n", peakKiB() / 1024);
    PCPixelCreator::shutdownPixelCreator();
    return 0;
}
