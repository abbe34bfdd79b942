#include "sxsingleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/os/VXSingleInstanceMarker.h"

SXSingleInstance::SXSingleInstance(bool askDirectly) : mSocket(VXSocketCreate()), mAskDirectly(askDirectly) {}

// The owners release the stream before its socket; deleting the marker
// frees it for the next start.
SXSingleInstance::~SXSingleInstance() = default;

QStringList SXSingleInstance::resolveArguments(const QStringList& arguments, const QString& workingFolder) {
    const QDir here(workingFolder);
    QStringList out;
    out.reserve(arguments.size());
    for (const QString& arg : arguments) {
        const bool option = arg.startsWith(QLatin1Char('-'));
        if (arg.isEmpty() || option || !QDir::isRelativePath(arg))
            out << arg;
        else
            out << QDir::cleanPath(here.absoluteFilePath(arg));
    }
    return out;
}

CFArrayRef SXSingleInstance::createHandOffCommandLine(CFArrayRef commandLine, const QString& workingFolder) {
    QStringList arguments;
    const CFIndex count = commandLine ? CFArrayGetCount(commandLine) : 0;
    for (CFIndex i = 0; i < count; ++i)
        arguments << VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(commandLine, i)));
    CFMutableArrayRef out = CFArrayCreateMutable(nullptr, count, &kCFTypeArrayCallBacks);
    for (const QString& arg : resolveArguments(arguments, workingFolder)) {
        CFRef<CFStringRef> text(VXQtCreateCFString(arg));
        CFArrayAppendValue(out, text);
    }
    return out;
}

QString SXSingleInstance::markerPath() const {
    return mMarker ? mMarker->path() : QString();
}

VXResult SXSingleInstance::connectAndSend(CFArrayRef commandLine, bool* answered) {
    *answered = false;
    if (VXResult err = VXSocketInitialize()) return err;
    if (!mProduct) return VX_LOG_EVENT(-1);
    // A fresh socket and stream for every try: a failed connection cannot be
    // opened again.
    mStream.reset();
    mSocket.reset(VXSocketCreate());
    mStream.reset(VXStreamCreateForSocket(mSocket));
    uint16_t port = 0;
    if (VXResult err = VXProductGetIPCPort2(mProduct, kVXIPCChannelInstance, &port)) return err;
    if (VXResult err = VXSocketSetAddressHostName(mSocket, "127.0.0.1", port)) return err;
    // A running instance that hangs must not hang this start for ever.
    VXSocketSetTimeouts(mSocket, 10, 10);
    if (VXResult err = VXSocketOpen(mSocket)) return err;
    VXHttpMessageOwner request(VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("instance")));
    VXHttpMessageOwner response(VXHttpMessageCreateResponse());
    VXResult err = VXHttpMessageAddParams(request, "arg", commandLine);
    if (!err) err = VXHttpMessageWrite(request, mStream);
    if (!err) err = VXHttpMessageRead(response, mStream);
    *answered = err == kVXNoErr;
    mHeldReason.clear();
    if (*answered)
        if (CFDictionaryRef content = VXHttpMessageGetContent(response))
            if (const void* held = CFDictionaryGetValue(content, CFSTR("Held:")))
                if (CFGetTypeID(held) == CFStringGetTypeID())
                    mHeldReason = VXQtStringFromCF(static_cast<CFStringRef>(held));
    return err;
}

bool SXSingleInstance::isAnotherInstanceRunning(CFStringRef productName, CFArrayRef commandLine) {
    mProduct = VXProductGetProduct(productName, nullptr);
    bool answered = false;
    if (mAskDirectly) {
        mHandOffResult = connectAndSend(commandLine, &answered);
        mHandOffSucceeded = answered;
        return answered;
    }
    if (!mMarker) {
        QString key = QStringLiteral("varnel.%1.%2")
                          .arg(QString::fromStdString(VXCFStringToStd(productName)),
                               QString::fromStdString(VXCFStringToStd(VXProductGetVersion(mProduct))));
        mMarker = std::make_unique<VXSingleInstanceMarker>(key);
    }
    const VXSingleInstanceMarker::Result held = mMarker->acquire();
    if (held == VXSingleInstanceMarker::Result::Acquired) return false;
    if (held == VXSingleInstanceMarker::Result::Failed) {
        // No marker could be made (logged with its folder): no other
        // instance is known, so this start goes on rather than waiting for
        // one that does not answer.
        VXLogWithParams(kVXLogError, "SXSingleInstance", kVXErrFileWrite,
                        "The single-instance marker could not be made in \"%s\"; starting without it",
                        mMarker->folder().toUtf8().constData());
        return false;
    }

    // Another instance holds the marker (or it could not be made). The
    // running instance may not have opened its server yet: keep trying for a
    // few seconds before giving up, and report a failure instead of dropping
    // the files silently.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        mHandOffResult = connectAndSend(commandLine, &answered);
        if (answered) break;
        if (timer.elapsed() >= kHandOffRetryMs) break;
        QThread::msleep(kHandOffPauseMs);
        // The holder may have ended meanwhile: then this process is the first.
        if (mMarker->acquire() == VXSingleInstanceMarker::Result::Acquired) {
            mHandOffResult = kVXNoErr;
            return false;
        }
    }
    mHandOffSucceeded = answered;
    return true;
}
