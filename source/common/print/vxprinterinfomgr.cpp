#include "vxprinterinfomgr.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"

VXPrinterInfoMgr* VXPrinterInfoMgr::sharedInstance() {
    static VXPrinterInfoMgr* shared = [] {
        auto* mgr = new VXPrinterInfoMgr;
        mgr->gatherPrinterInfo();
        return mgr;
    }();
    return shared;
}

QString VXPrinterInfoMgr::printerNameForDescription(const QString& description) const {
    return mNamesByDescription.value(description);
}

void VXPrinterInfoMgr::gatherPrinterInfo(const std::atomic<bool>* cancel) {
    (void)QPrinterInfo::defaultPrinter();
    mPrinterNames = QPrinterInfo::availablePrinterNames();
    for (const QString& name : mPrinterNames) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        mPrinterInfos.append(info);
        mNamesByDescription.insert(info.description(), name);
        QStringList dpi;
        for (int r : info.supportedResolutions())
            dpi.append(QString::number(r));
        const QString line = dpi.isEmpty() ? QStringLiteral("%1: %2").arg(name, info.description())
                                           : QStringLiteral("%1: %2, Supported Resolutions: [%3]")
                                                 .arg(name, info.description(), dpi.join(QLatin1Char(',')));
        VXLogWithParams(kVXLogInfo, "Print", 0, "%s", line.toUtf8().constData());
        if (cancel && cancel->load()) break;
    }
}

void VXPrintPageSizeMgr::load() {
    mPageSizes.clear();
    for (const QPageSize& size : QPrinterInfo::printerInfo(mPrinterName).supportedPageSizes())
        mPageSizes.insert(size.windowsId(), size);
}

QPageSize VXPrintPageSizeMgr::customPageSize(int widthTenthsMm, int lengthTenthsMm) {
    const QString name = QCoreApplication::translate("VXPrinterSetupDialog", "Custom %1x%2")
                             .arg(QString::number(widthTenthsMm), QString::number(lengthTenthsMm));
    return QPageSize(QSizeF(widthTenthsMm / 10.0, lengthTenthsMm / 10.0), QPageSize::Millimeter, name,
                     QPageSize::ExactMatch);
}
