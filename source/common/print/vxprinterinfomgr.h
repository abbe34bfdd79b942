#pragma once
// What the system says about its printers, asked on first use and again
// whenever a print run starts or its dialog looks (printers come and go
// while the program runs), and the page sizes of one printer by paper
// number.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPageSize>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>

#include <atomic>

class VXPrinterInfoMgr : public QObject {
public:
    // Created and filled on the first call.
    static VXPrinterInfoMgr* sharedInstance();

    QList<QPrinterInfo> printerInfos() const { return mPrinterInfos; }
    QStringList printerNames() const { return mPrinterNames; }
    // The printer of a description; empty when none has it. A later printer
    // with the same description wins.
    QString printerNameForDescription(const QString& description) const;

    // Reads the printers (stops after the current one when `cancel` is set).
    void gatherPrinterInfo(const std::atomic<bool>* cancel = nullptr);
    // Asks the print system for its printer names again and reads them
    // all when the list changed; true then.
    bool refresh();

    // The paper sizes offered for a PDF file when no printer says which it
    // takes: the ISO and North American office sizes and the photo sizes.
    static QList<QPageSize> pdfPageSizes();

private:
    VXPrinterInfoMgr() = default;
    QList<QPrinterInfo> mPrinterInfos;
    QStringList mPrinterNames;
    QMap<QString, QString> mNamesByDescription;
};

class VXPrintPageSizeMgr {
public:
    explicit VXPrintPageSizeMgr(const QString& printerName) : mPrinterName(printerName) {}
    virtual ~VXPrintPageSizeMgr() = default;
    // The printer's page sizes by paper number (a later size with the same
    // number replaces the earlier).
    void load();
    QPageSize pageSize(int paperNumber) const { return mPageSizes.value(paperNumber); }
    const QMap<int, QPageSize>& pageSizes() const { return mPageSizes; }
    // A paper known only by its dimensions in tenths of a millimetre.
    static QPageSize customPageSize(int widthTenthsMm, int lengthTenthsMm);

private:
    QString mPrinterName;
    QMap<int, QPageSize> mPageSizes;
};
