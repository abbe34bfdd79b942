/*
 * Keeps a snapshot of the system's printers: their names, their QPrinterInfo objects and a map
 * from description to name. The shared manager fills it when first asked for, and a refresh reads
 * the printers again only when the list of names differs from the stored one. Page sizes come from
 * here too: a fixed list for PDF files, a map for one printer that load() has to fill before it is
 * read, and custom papers.
 */
#include "vxprinterinfomgr.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"

VXPrinterInfoMgr* VXPrinterInfoMgr::sharedInstance() {
    // The initializer runs once even if several threads make the first call. The manager is not
    // deleted, so the pointer stays valid until the program ends.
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
    mPrinterInfos.clear();
    mNamesByDescription.clear();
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
        // Checked after a printer is stored, so the first one is read even when cancel is already
        // set. After a stop mPrinterNames holds all names, the other two containers only the
        // printers read so far.
        if (cancel && cancel->load()) break;
    }
}

bool VXPrinterInfoMgr::refresh() {
    // One round trip to the scheduler; the slow per-printer queries only
    // when a printer was added, removed or renamed.
    if (QPrinterInfo::availablePrinterNames() == mPrinterNames) return false;
    gatherPrinterInfo();
    return true;
}

QList<QPageSize> VXPrinterInfoMgr::pdfPageSizes() {
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6,
                                     QPageSize::B5, QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid})
        sizes.append(QPageSize(id));
    // Photo papers, named as print shops name them.
    const struct { double w, h; } photo[] = {{4, 6}, {5, 7}, {8, 10}, {11, 14}, {13, 19}};
    // The pair 4, 6 becomes a paper named "4 x 6 in"; ExactMatch keeps it from being taken for a
    // standard size of nearly the same dimensions.
    for (const auto& p : photo)
        sizes.append(
            QPageSize(QSizeF(p.w, p.h), QPageSize::Inch,
                      QCoreApplication::translate("VXPrinterInfoMgr", "%1 x %2 in").arg(p.w).arg(p.h),
                      QPageSize::ExactMatch));
    return sizes;
}

void VXPrintPageSizeMgr::load() {
    mPageSizes.clear();
    for (const QPageSize& size : QPrinterInfo::printerInfo(mPrinterName).supportedPageSizes())
        mPageSizes.insert(size.windowsId(), size);
}

QPageSize VXPrintPageSizeMgr::customPageSize(int widthTenthsMm, int lengthTenthsMm) {
    const QString name = QCoreApplication::translate("VXPrinterSetupDialog", "Custom %1x%2")
                             .arg(QString::number(widthTenthsMm), QString::number(lengthTenthsMm));
    // Tenths become millimetres here: 2100 and 2970 give 210 x 297 mm, while the name keeps the
    // tenths, "Custom 2100x2970".
    return QPageSize(QSizeF(widthTenthsMm / 10.0, lengthTenthsMm / 10.0), QPageSize::Millimeter, name,
                     QPageSize::ExactMatch);
}
