#include "SXProxyDoc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ProxyProtocol.h"
#include "SXProxyMgr.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The shared progress as the link's reader sees it: one stage over the
// tiles; the read cannot be cancelled.
class ProgressStage : public CProxyPluginAPI::Progress {
public:
    void begin(int64_t total) override {
        TessolProgressMgr::sharedInstance()->beginStage(1, QString(), int(std::min<int64_t>(total, INT32_MAX)));
    }
};

// "Opened file" lines name the parser; our image-format layer is "Default".
void logOpened(const QString& name, VXResult err) {
    if (err)
        VXLogWithParams(kVXLogInfo, "Proxy", err, "********************** Opened file %s with %s error: %d",
                        name.toUtf8().constData(), "Default", int(err));
    else
        VXLogWithParams(kVXLogInfo, "Proxy", 0, "********************** Opened file %s with %s", name.toUtf8().constData(),
                        "Default");
}

}  // namespace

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
            const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(contents)), int(CFDataGetLength(contents)));
            const int32_t type = VXImageFormatGetTypeFromData(bytes.constData(), size_t(bytes.size()));
            if (type == kVXImageFormatJPEG) {
                err = VXImageFormatCreateDocFromStream(bytes.constData(), size_t(bytes.size()), type, nullptr, &mDoc);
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
                    err = VXImageFormatCreateDocFromFile(QFile::encodeName(file).constData(), nullptr, nullptr, &mDoc);
                }
                if (err) QDir(dir.path()).removeRecursively();
            }
            logOpened(name, err);
        }
        if (contents) CFRelease(contents);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    VXResult err = mApi->getImageInfo(&mDoc);
    if (!err) {
        if (VXDocGetDepth(mDoc) == 8 && mExpand8Bit)
            VXDocSetOptions(mDoc, 2);
        else if (VXDocGetDepth(mDoc) == 16 && VXDocGetOptions(mDoc) != 3)
            VXDocSetOptions(mDoc, 1);
        err = mApi->readDocument(mDoc, nullptr, mHostID != ProxyProtocol::kHostPaintShop, progress);
    }
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

void SXProxyDoc::run() {
    ProgressStage stage;
    mResult = read(&stage);
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult SXProxyDoc::load(VXDocRef* outDoc, bool modal) {
    if (!outDoc) return kVXErrNullObject;
    *outDoc = nullptr;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!modal || progress->progressRunning()) {
        mResult = read(nullptr);
    } else {
        progress->beginProgress(QApplication::activeWindow(), 0);
        progress->setCancelEnabled(false);
        progress->setTitle(QObject::tr("Progress"));
        start(QThread::InheritPriority);
        progress->runProgressIndeterminate(QString());
        wait();
    }
    if (mDoc) *outDoc = VXDocRetain(mDoc);
    return mResult;
}

VXResult SXProxyDoc::writeBack(VXDocRef doc, bool createLayers) {
    if (!mApi || !doc) return kVXErrNullObject;
    if (mHostID == ProxyProtocol::kHostFileBased) return mApi->saveJpegData(doc);
    VXLayerRef target = VXDocGetLayerWithID(doc, mDocTargetLayerID);
    if (!target) return VXLogEvent(1006, __FILE__, __LINE__);
    // Three-state masks go back as ordinary masks: the host knows no other.
    auto plainMask = [](VXLayerRef layer) {
        if (VXMaskRef mask = VXLayerGetLayerMask(layer))
            if (VXMaskGetTrimask(mask)) VXMaskSetTrimask(mask, false);
    };
    if (VXLayerGetDirty(target)) plainMask(target);
    for (int32_t i = VXDocGetIndexOfLayer(doc, target) - 1; i >= 0; --i) {
        VXLayerRef layer = VXDocGetLayerAtIndex(doc, i);
        if (layer && VXLayerGetDirty(layer) && VXLayerGetID(layer) != mLayerBelowTargetID) plainMask(layer);
    }
    VXResult err = mApi->writeBack(doc, mHostTargetLayerID, mDocTargetLayerID, mLayerBelowTargetID, createLayers);
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}
