#include "SXProxyDoc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include "vx/framework/VXQtThreads.h"
#include "ProxyProtocol.h"
#include "SXProxyMgr.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The shared progress as the link's reader sees it: one stage over the
// tiles; the read cannot be cancelled.
class ProgressStage : public CProxyPluginAPI::Progress {
public:
    void begin(int64_t total) override {
        TessolProgressMgr::sharedInstance()->beginStage(1, QString(),
                                                        int(std::min<int64_t>(total, INT32_MAX)));
    }
};

// "Opened file" lines name the parser; our image-format layer is "Default".
void logOpened(const QString& name, VXResult err) {
    if (err)
        VXLogWithParams(kVXLogInfo, "Proxy", err, "********************** Opened file %s with %s error: %d",
                        name.toUtf8().constData(), "Default", int(err));
    else
        VXLogWithParams(kVXLogInfo, "Proxy", 0, "********************** Opened file %s with %s",
                        name.toUtf8().constData(), "Default");
}

// A document read from a file at 8 bits, made a 16-bit working document
// marked to be saved at 8 bits again (layers and masks widened, v * 257).
VXResult widenTo16Bits(VXDocRef* ioDoc) {
    VXDocRef src = *ioDoc;
    if (!src || VXDocGetDepth(src) != 8) return kVXNoErr;
    VXDocOwner wide(VXDocCreateWithParams(VXDocGetBounds(src), VXDocGetColorSpaceType(src), 16,
                                          VXDocGetPlanes(src), VXDocGetDensityUnit(src),
                                          VXDocGetDensityX(src), VXDocGetDensityY(src)));
    if (!wide) return kVXErrNoMemory; // the create call logged why
    for (VXLayerRef layer : VXDocGetLayers(src)) {
        VXLayerOwner copy;
        if (VXResult err = VXLayerCreateCopy(layer, copy.out())) return err;
        VXImageOwner image;
        if (VXLayerGetImage(layer)) {
            if (VXResult err = VXImageConvertToDepth(VXLayerGetImage(layer), 16, image.out())) return err;
            if (VXResult err = VXLayerSetImage(copy, image)) return err;
        }
        VXMaskRef mask = VXLayerGetLayerMask(copy);
        if (mask && VXMaskGetImage(mask) && VXImageGetDepth(VXMaskGetImage(mask)) == 8) {
            if (VXResult err = VXImageConvertToDepth(VXMaskGetImage(mask), 16, image.out())) return err;
            if (VXResult err = VXMaskSetImage(mask, image)) return err;
        }
        if (VXResult err = VXDocAddLayer(wide, copy, -1, 0)) return err;
        if (layer == VXDocGetTargetLayer(src))
            if (VXResult err = VXDocSetTargetLayer(wide, copy)) return err;
    }
    VXDocSetColorProfile(wide, VXDocGetColorProfile(src));
    VXDocSetMetaData(wide, VXDocGetMetaData(src));
    VXDocSetPath(wide, VXDocGetPath(src).c_str());
    VXDocSetName(wide, VXDocGetName(src).c_str());
    VXDocSetImageMode(wide, VXDocGetImageMode(src));
    VXDocSetOriginalDepth(wide, 8);
    VXDocSetOptions(wide, kVXDocOptionSave8Bit);
    VXDocRelease(src);
    *ioDoc = wide.release();
    return kVXNoErr;
}

} // namespace

SXProxyDoc::SXProxyDoc(CProxyPluginAPI* api, int32_t hostID) : mApi(api), mHostID(hostID) {
    if (mApi) mApi->AddRef();
}

SXProxyDoc::~SXProxyDoc() {
    if (isRunning()) wait();
    VXDocRelease(mDoc);
    if (mApi) mApi->Release();
}

VXResult SXProxyDoc::read(CProxyPluginAPI::Progress* progress) {
    VXDocRelease(mDoc);
    mDoc = nullptr;
    if (!mApi) return kVXErrNullObject;
    if (mHostID == ProxyProtocol::kHostFileBased) {
        std::string path;
        VXResult err = mApi->getDocFilePath(&path);
        CFDataRef contents = nullptr;
        if (!err) err = mApi->getDocFileContents(&contents);
        if (!err) {
            const QString name = SXProxyMgr::temporaryNameFor(QString::fromStdString(path));
            const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(contents)),
                                   int(CFDataGetLength(contents)));
            const int32_t type = VXImageFormatGetTypeFromData(bytes.constData(), size_t(bytes.size()));
            if (type == kVXImageFormatJPEG) {
                err = VXImageFormatCreateDocFromStream(bytes.constData(), size_t(bytes.size()), type, nullptr,
                                                       &mDoc);
            } else {
                // Under the host file's own name (some readers go by it), in a
                // folder of our own; the folder is removed with the session.
                QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ScaloraProxy-XXXXXX"));
                dir.setAutoRemove(false);
                const QString file = dir.filePath(name);
                QFile out(file);
                if (!dir.isValid() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                    out.write(bytes) != bytes.size()) {
                    err = kVXErrFileWrite;
                } else {
                    out.close();
                    err = VXImageFormatCreateDocFromFile(QFile::encodeName(file).constData(), nullptr,
                                                         nullptr, &mDoc);
                }
                if (err) QDir(dir.path()).removeRecursively();
            }
            // The file is read for 16-bit work, as the host's tiles are.
            if (!err && mExpand8Bit) err = widenTo16Bits(&mDoc);
            logOpened(name, err);
        }
        if (contents) CFRelease(contents);
        VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    VXResult err = mApi->getImageInfo(&mDoc);
    if (!err) {
        if (VXDocGetDepth(mDoc) == 8 && mExpand8Bit)
            VXDocSetOptions(mDoc, 2);
        else if (VXDocGetDepth(mDoc) == 16 && VXDocGetOptions(mDoc) != 3)
            VXDocSetOptions(mDoc, 1);
        // An 8-bit host document is worked on at 16 bits: its layers get
        // 16-bit images and its tiles are widened as they arrive.
        VXDocOwner working;
        err = CProxyPluginAPI::createWorkingDoc(mDoc, working.out());
        VXDocRelease(mDoc);
        mDoc = working.release();
    }
    if (!err) err = mApi->readDocument(mDoc, nullptr, mHostID != ProxyProtocol::kHostPaintShop, progress);
    VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

void SXProxyDoc::run() {
    ProgressStage stage;
    mResult = read(&stage);
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult SXProxyDoc::load(VXDocRef* outDoc, bool modal) {
    VX_SOFT_ASSERT(outDoc, return kVXErrNullObject);
    *outDoc = nullptr;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!modal || progress->progressRunning()) {
        mResult = read(nullptr);
    } else {
        progress->beginProgress(TessolApplication::dialogParent(), 0);
        progress->setCancelEnabled(false);
        progress->setTitle(QObject::tr("Progress"));
        // No thread to be had: the job runs here, and the progress ends.
        if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
        progress->runProgressIndeterminate(QString());
        wait();
    }
    if (mDoc) *outDoc = VXDocRetain(mDoc);
    return mResult;
}

VXResult SXProxyDoc::convertTrimaskToPlain(VXMaskRef mask) {
    if (!mask) return kVXErrNullObject;
    if (!VXMaskGetImage(mask)) {
        VXMaskSetTrimask(mask, false);
        return kVXNoErr;
    }
    // Pixels shared with a copy of the layer (an undo state, another
    // document) stay as they are.
    if (VXResult err = VXMaskMakeMutable(mask)) return err;
    VXImageRef image = VXMaskGetImage(mask);
    const int32_t depth = VXImageGetDepth(image);
    if (VXImageGetNumPlanes(image) != 1 || (depth != 8 && depth != 16))
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    // A three-state mask holds hidden (0), shown (full) and the undecided
    // band between them, which the application composites at half strength.
    // The ordinary mask keeps the two decided states and gives the host the
    // band as the user saw it: exactly half. A value between the two that a
    // three-state mask should not hold counts as undecided too.
    const uint32_t full = depth == 16 ? 0xFFFF : 0xFF, half = depth == 16 ? 0x8000 : 0x80;
    const VXRect b = VXImageGetBounds(image);
    const size_t step = size_t(VXImageGetColBytes(image));
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        uint8_t* row = VXImageGetSamplePointer(image, b.x, y, 0);
        if (!row) return VX_LOG_EVENT(kVXErrInternal);
        for (int32_t x = 0; x < b.width; ++x) {
            uint8_t* p = row + step * size_t(x);
            if (depth == 16) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                if (v != 0 && v != full) v = uint16_t(half);
                std::memcpy(p, &v, 2);
            } else if (*p != 0 && *p != full) {
                *p = uint8_t(half);
            }
        }
    }
    VXMaskSetTrimask(mask, false);
    return kVXNoErr;
}

VXResult SXProxyDoc::encodeJpeg(VXImageRef image, VXColorProfileRef profile, std::vector<uint8_t>* out) {
    VX_SOFT_ASSERT(image && out, return kVXErrNullObject);
    out->clear();
    // The image as a one-layer document through the JPEG writer, into a
    // private folder that goes with this call.
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    VXDocOwner doc(VXDocCreateWithParams(b, VXImageGetColorSpaceType(image), VXImageGetDepth(image), planes,
                                         kVXDensityUnitInch, 72, 72));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXResult err = kVXNoErr;
    {
        VXLayerOwner layer(VXLayerCreateWithParams("Background", VXImageGetColorSpaceType(image),
                                                   VXImageGetDepth(image), b,
                                                   VXImageGetTransparency(image) ? 1 : 0, 0));
        if (!layer) err = kVXErrNoMemory; // the create call logged why
        if (!err) err = VXLayerSetImage(layer, image);
        if (!err) err = VXDocAddLayer(doc, layer, -1, 0);
    }
    VXDocSetColorProfile(doc, profile);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ScaloraProxy-XXXXXX"));
    if (!err && !dir.isValid()) err = VX_LOG_EVENT(kVXErrFileWrite);
    const QString file = dir.filePath(QStringLiteral("result.jpg"));
    if (!err)
        err = VXImageFormatSaveDoc(QFile::encodeName(file).constData(), kVXImageFormatJPEG, nullptr, doc,
                                   nullptr);
    doc.reset();
    if (err) return err;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return VX_LOG_EVENT(kVXErrFileOpen);
    const QByteArray bytes = in.readAll();
    out->assign(bytes.constBegin(), bytes.constEnd());
    return kVXNoErr;
}

VXResult SXProxyDoc::writeBack(VXDocRef doc, bool createLayers) {
    if (!mApi || !doc) return kVXErrNullObject;
    if (mHostID == ProxyProtocol::kHostFileBased) {
        VXResult err = mApi->saveJpegData(doc, &SXProxyDoc::encodeJpeg);
        VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    VXLayerRef target = VXDocGetLayerWithID(doc, mDocTargetLayerID);
    if (!target) return VXLogEvent(kVXErrNoTargetLayer, __FILE__, __LINE__);
    // Three-state masks go back as ordinary masks: the host knows no other.
    auto plainMask = [](VXLayerRef layer) -> VXResult {
        VXMaskRef mask = VXLayerGetLayerMask(layer);
        return mask && VXMaskGetTrimask(mask) ? convertTrimaskToPlain(mask) : kVXNoErr;
    };
    VXResult err = VXLayerGetDirty(target) ? plainMask(target) : kVXNoErr;
    for (int32_t i = VXDocGetIndexOfLayer(doc, target) - 1; !err && i >= 0; --i) {
        VXLayerRef layer = VXDocGetLayerAtIndex(doc, i);
        if (layer && VXLayerGetDirty(layer) && VXLayerGetID(layer) != mLayerBelowTargetID)
            err = plainMask(layer);
    }
    if (err) {
        VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    err = mApi->writeBack(doc, mHostTargetLayerID, mDocTargetLayerID, mLayerBelowTargetID, createLayers);
    VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

#include "moc_SXProxyDoc.cpp"
