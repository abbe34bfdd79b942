#pragma once
// Shared set-up of the resize stack tests: a photo saved as a real file and
// opened as a document, a resize stack controller over it, the resize
// module controller's three queued redraw slots, and requests at a
// magnification.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include "qt_pump.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackCtrlr.h"
#include "GXTileTracker.h"
#include "MXAction.h"
#include "glue_test_util.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"

namespace stacktest {

using namespace gluetest;

// The resize module controller as the bundles see it: three queued slots.
class FakeResizeController : public QObject {
    Q_OBJECT
public:
    GXStackCtrlr* ctrlr = nullptr;
    int imageUpdates = 0;
    int invalidates = 0;
    int draws = 0;

    Q_INVOKABLE void dsImageNeedsUpdateQueued() {
        ++imageUpdates;
        if (ctrlr && ctrlr->documentSizeBundle()) ctrlr->documentSizeBundle()->imageNeedsUpdate();
    }
    Q_INVOKABLE void invalidateDSBundleQueued() {
        ++invalidates;
        if (ctrlr && ctrlr->documentSizeBundle()) ctrlr->documentSizeBundle()->invalidateAll();
    }
    Q_INVOKABLE void requestNewDrawQueued() { ++draws; }
};

inline void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Waits (processing queued calls) until `done` or about 30 s.
template <typename F> bool waitFor(F done) {
    return scalora_test::pumpUntil(done, 30000);
}

// Writes `image` as a file of `format` and opens it as a document of the
// application, as the resize module gets its photo.
inline SXDoc* openedAsFile(VXImageRef image, int32_t format, const char* name) {
    const QString path = QDir(QString::fromStdString(moirextest::tempDir())).filePath(name);
    VXDocOwner doc(VXDocCreateWithParams(VXImageGetBounds(image), VXImageGetColorSpaceType(image),
                                         VXImageGetDepth(image), VXImageGetNumPlanes(image),
                                         kVXDensityUnitInch, 300, 300));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    VXLayerOwner layer(VXLayerCreateWithParams("Background", VXImageGetColorSpaceType(image),
                                               VXImageGetDepth(image), VXImageGetBounds(image),
                                               VXImageGetTransparency(image), 0));
    EXPECT_EQ(0, VXLayerSetImage(layer.get(), image));
    EXPECT_EQ(0, VXDocAddLayer(doc.get(), layer.get(), -1, 0));
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr));
    VXDocRef loaded = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &loaded));
    VXDocOwner held(loaded);
    auto* opened = new SXDoc();
    EXPECT_EQ(0, opened->loadNativeDoc(loaded, 0, 0, 1, false));
    return opened;
}

// An interactive resize stack over a document's first layer.
struct Stack {
    Counted<SXDoc> doc;
    DocHost host;
    FakeResizeController controller;
    GXStackCtrlr* ctrlr = nullptr;
    VXImageOwner photo; // the image handed to the stack

    explicit Stack(SXDoc* document, bool interactive = true) : doc(document) {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, photo.out()));
        ctrlr = new GXStackCtrlr(doc.get(), &host, QStringLiteral("GXResizeView"), &controller);
        controller.ctrlr = ctrlr;
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        ctrlr->setInteractive(interactive);
        EXPECT_EQ(0, ctrlr->configure());
        EXPECT_EQ(0, ctrlr->ensureResizeGroup());
        EXPECT_EQ(0, ctrlr->initModelFromDocument(QString::fromStdString(moirextest::tempDir())));
    }
    ~Stack() {
        ctrlr->prepareToClose();
        processEvents(); // queued calls to the controller run before it goes
        controller.ctrlr = nullptr;
        ctrlr->Release();
    }

    GXStackBundleDocumentSize* ds() const { return ctrlr->documentSizeBundle(); }
    GXModel* model() const { return ctrlr->model(); }

    // The target size as a multiple of the photo (proportions kept).
    void resizeBy(double factor) {
        const VXRect b = VXImageGetBounds(photo.get());
        EXPECT_EQ(0, model()->setTargetWidth(b.width * factor, kMXUnitPixels));
        ds()->updateFromModel();
    }

    // One request, by default the view's; `visible` in pixels at the
    // magnification.
    VXCoreImage* request(float mag, const VXRectF& visible = VXRectF{},
                         const char* renderID = kGXPreviewRenderID) {
        VXCoreStackCreateImageParams params(mag, QString::fromLatin1(renderID));
        params.setVisibleRect(visible);
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(params, &out));
        return out;
    }
    bool idle() const { return !ds()->jobRunning(); }
};

// A checksum of every sample of an image.
inline uint64_t checksum(VXImageRef image) {
    uint64_t sum = 1469598103934665603ull;
    for (int p = 0; p < VXImageGetNumPlanes(image); ++p)
        for (uint16_t v : planeValues(image, p))
            sum = (sum ^ v) * 1099511628211ull;
    return sum;
}

} // namespace stacktest
