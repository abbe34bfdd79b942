// Page composition: the cells of a page, the page set of a paint, drawing a
// photo into its cell with its caption and watermark, and the two renders
// (the quick preview and the full-resolution print with the printer's
// colour profile).

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "vx/framework/VXQtThreads.h"
#include "VXStylesMgr.h"
#include "sxsettings.h"
#include "sxsoftproof.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vxprintcontroller.h"

namespace {

// The missing printer profile: no print in the wrong colours.
constexpr VXResult kPrintErrNoProfile = 1002;
// Preview renders are made this many times smaller than the photo's pixels
// (at least the size of a page cell at screen resolution).
constexpr int32_t kPreviewMaxSize = 1600;

QFont captionFont(int pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    font.setWeight(87);
    return font;
}

QImage toQImage(VXImageRef image) {
    return VXQtImageUtils::createQImageFromVXImage(image);
}

struct ImageRef {
    VXImageRef p = nullptr;
    ~ImageRef() {
        if (p) VXImageRelease(p);
    }
};
struct ProfileRef {
    VXColorProfileRef p = nullptr;
    ~ProfileRef() {
        if (p) VXColorProfileRelease(p);
    }
};

// Why a PDF cannot be made in `folder`, in words (errno `error`).
QString printFolderError(const QString& folder, int error) {
    const QString where = QDir::toNativeSeparators(folder);
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return VXPrintController::tr(
                   "The folder \"%1\" cannot be written. Choose another folder for the PDF.")
            .arg(where);
    case ENOENT:
    case ENOTDIR:
        return VXPrintController::tr("The folder \"%1\" does not exist. Choose another folder for the PDF.")
            .arg(where);
    case ENOSPC:
    case EDQUOT:
        return VXPrintController::tr("The disk of the folder \"%1\" is full.").arg(where);
    default:
        return VXPrintController::tr("The PDF could not be written in the folder \"%1\": %2.")
            .arg(where, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// One paint at a time in the process.
std::atomic<bool> gPainting{false};
} // namespace

// ---- layout ---------------------------------------------------------------------------------

QSizeF VXPrintController::printAreaSizePoints(const VXPrintAreaSettings& s) {
    if (s.mUsePrintableArea || !(s.mSize.width() > 0) || !(s.mSize.height() > 0)) return QSizeF();
    double divisor = 1.0;
    const QPageSize::Unit unit = VXPrintAreaUnitToPageSizeUnit(s.mSizeUnit, &divisor);
    // Centimetres are read as ten times as many millimetres.
    const QSizeF size = divisor == 10.0 ? s.mSize * 10.0 : s.mSize;
    return QPageSize(size, unit, QString(), QPageSize::FuzzyMatch).size(QPageSize::Point);
}

double VXPrintController::captionHeightPoints() {
    const QFontMetrics fm(captionFont(10));
    return fm.ascent() + fm.descent() + fm.capHeight();
}

VXPrintCellLayout VXPrintController::computeCellLayout(const VXPrintAreaSettings& s, const QRectF& P,
                                                       const QRectF& Ppt, double leftMargin,
                                                       double captionHeightPt) {
    VXPrintCellLayout L;
    if (P.width() <= 0 || P.height() <= 0 || Ppt.width() <= 0 || Ppt.height() <= 0) {
        L.rows = L.columns = 0;
        return L;
    }
    L.scale = QSizeF(P.width() / Ppt.width(), P.height() / Ppt.height());
    if (s.mMode == kVXPrintAreaModeContact) {
        const int columns = std::max(1, s.mColumns);
        const double side = std::trunc(Ppt.width() / columns);
        double d = leftMargin / 2.0;
        if (d == 0) d = 4;
        // At least one point, however many columns are asked for.
        const double cell = std::max(1.0, side - d);
        L.cellSize = QSizeF(cell * L.scale.width(), cell * L.scale.height());
        L.captionHeight =
            (s.mCaptionFlags & kVXPrintCaptionFilename) ? captionHeightPt * L.scale.height() : 0;
        L.rows = std::max(1, int(std::floor(P.height() / (L.captionHeight + L.cellSize.height()))));
        L.columns = std::max(1, int(std::floor(P.width() / L.cellSize.width())));
    } else {
        QSizeF C = printAreaSizePoints(s);
        // No size, or the printable area asked for: one cell of the whole area.
        if (C.isEmpty()) C = Ppt.size();
        L.columns = std::max(1, int(std::floor(Ppt.width() / C.width())));
        L.rows = std::max(1, int(std::floor(Ppt.height() / C.height())));
        const QSizeF clipped(std::min(C.width(), Ppt.width()), std::min(C.height(), Ppt.height()));
        L.cellSize = QSizeF(clipped.width() * L.scale.width(), clipped.height() * L.scale.height());
    }
    const double rowHeight = L.captionHeight + L.cellSize.height();
    const double gx = std::max(0.0, P.width() - L.columns * L.cellSize.width()) / (L.columns + 1);
    const double gy = std::max(0.0, P.height() - L.rows * rowHeight) / (L.rows + 1);
    double y = gy;
    for (int r = 0; r < L.rows; ++r) {
        double x = gx;
        for (int c = 0; c < L.columns; ++c) {
            L.origins.append(QPointF(x, y));
            x += gx + L.cellSize.width();
        }
        y += rowHeight + gy;
    }
    return L;
}

VXPrintCellLayout VXPrintController::cellLayout() const {
    if (!mPrinter) return VXPrintCellLayout();
    const QRectF P = mPrinter->pageRect(QPrinter::DevicePixel);
    const QRectF Ppt = mPrinter->pageRect(QPrinter::Point);
    const double left = mPrinter->pageLayout().margins().left();
    return computeCellLayout(mAreaSettings, P, Ppt, left, captionHeightPoints());
}

int VXPrintController::photosPerPage() const {
    if (!mPrinter) return 1;
    const VXPrintCellLayout L = cellLayout();
    return std::max(1, L.rows * L.columns);
}

bool VXPrintController::isOnePhotoPerPage() const {
    return mAreaSettings.mMode == kVXPrintAreaModeSingle && mAreaSettings.mPhotoPerPage;
}

VXPrintPageSet VXPrintController::pageSet(int itemCount) const {
    VXPrintPageSet set;
    set.itemCount = itemCount;
    set.layout = cellLayout();
    const int perPage = mPrinter ? std::max(1, set.layout.rows * set.layout.columns) : 1;
    set.pageCount = isOnePhotoPerPage() ? itemCount : std::max(1, (itemCount + perPage - 1) / perPage);
    set.fromPage = 1;
    set.toPage = set.pageCount;
    if (mPrinter) {
        if (mPrinter->fromPage() > 0) set.fromPage = mPrinter->fromPage();
        if (mPrinter->toPage() > 0) set.toPage = mPrinter->toPage();
    }
    set.perPage = isOnePhotoPerPage() ? 1 : perPage;
    return set;
}

// ---- painting ---------------------------------------------------------------------------------

VXResult VXPrintController::paintPages(QPrinter* printer) {
    if (!printer) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    bool idle = false;
    if (!gPainting.compare_exchange_strong(idle, true)) return kVXNoErr; // a paint is running
    struct Done {
        ~Done() { gPainting.store(false); }
    } done;

    // The marked items, each held by its own reference: the lock is not
    // held while pages are painted, so loading callbacks and the dialog
    // never wait for a print, and what they release stays alive here.
    std::vector<VXPrintViewItem*> items;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->printList(&items);
        for (VXPrintViewItem* item : items)
            item->AddRef();
    }
    struct Held {
        std::vector<VXPrintViewItem*>& list;
        ~Held() {
            for (VXPrintViewItem* item : list)
                item->Release();
        }
    } held{items};
    const VXPrintPageSet set = pageSet(int(items.size()));
    if (!mPrinting) return paintPageRange(printer, items, set, false);

    savePrinterSettings();
    mCancel.store(false);
    if (!mColorProfileName.isEmpty()) {
        // A printer profile that is not installed stops the job before a
        // page is written: no print in the wrong colours.
        ProfileRef check;
        if (VXColorProfileCreateWithName(mColorProfileName.toUtf8().constData(), &check.p) || !check.p) {
            const VXResult err = VXPrintControllerLogged(kPrintErrNoProfile, __LINE__);
            TessolMessageBox::critical(
                nullptr, tr("Print"),
                tr("The printer profile \"%1\" is not installed.").arg(mColorProfileName), QMessageBox::Ok);
            return err;
        }
    }
    // A PDF is written into a temporary of our own beside its place and
    // moved there when the job has finished: a cancelled or failed job
    // leaves no half-written file, and a file the user did not pick is
    // never replaced. The printer opens its output by name, and the folder
    // may be shared with other users (the photo's own folder is the
    // default), so the name it gets must be one nobody else can have
    // chosen or can swap: a file made exclusively inside a new user-only
    // folder, named through that folder's held descriptor (see
    // VXFileMgr::TempFile::Kind::kInPrivateFolder). The move into place is
    // one rename, so a link planted at the target is replaced, never
    // followed.
    QString target;
    std::unique_ptr<VXFileMgr::TempFile> pdf;
    const QPrinter::OutputFormat oldFormat = printer->outputFormat();
    const QString oldFileName = printer->outputFileName();
    if (!mPrintToFilePath.isEmpty()) {
        target = mPrintToFilePicked ? mPrintToFilePath : freePdfPath(mPrintToFilePath);
        const QString folder = QFileInfo(target).absolutePath();
        pdf = std::make_unique<VXFileMgr::TempFile>(QFile::encodeName(folder).toStdString(), ".pdf",
                                                    VXFileMgr::TempFile::Kind::kInPrivateFolder);
        if (!pdf->ok()) {
            const VXResult err = VXPrintControllerLogged(kVXErrFileWrite, __LINE__);
            TessolMessageBox::critical(nullptr, tr("Print"), printFolderError(folder, pdf->error()),
                                       QMessageBox::Ok);
            return err;
        }
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QFile::decodeName(QByteArray::fromStdString(pdf->path())));
    }
    VXResult result = kVXNoErr;
    std::atomic<bool> finished{false};
    // Module documents render on the GUI thread, with the module's own
    // progress: their full-size composites are taken before the job.
    for (VXPrintViewItem* item : items) {
        if (!item->mPluginInterface || mPrerendered.count(item)) continue;
        Prerendered made;
        VXResult err = loadSource(item, false, &made.image, &made.profile);
        if (err) {
            if (made.image) VXImageRelease(made.image);
            if (made.profile) VXColorProfileRelease(made.profile);
            clearPrerendered();
            if (pdf) {
                printer->setOutputFileName(oldFileName);
                printer->setOutputFormat(oldFormat);
            }
            if (err != kVXErrCancelled) {
                VXPrintControllerLogged(err, __LINE__);
                TessolMessageBox::critical(nullptr, tr("Print"),
                                           tr("Error %1 occurred while printing photo.").arg(err),
                                           QMessageBox::Ok);
            }
            return err;
        }
        mPrerendered[item] = made;
    }
    // The shared progress "Printing", with a cancel button, runs on the GUI
    // thread (serving the dialog and loading callbacks) while a worker
    // paints and ends it.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    QWidget* window = TessolApplication::dialogParent();
    progress->beginProgress(window, 0);
    progress->setTitle(tr("Printing"));
    progress->setCancelEnabled(true);
    progress->setCancelButtonVisible(true);
    progress->beginStage(0, QString(), set.pageCount);
    mProgress = progress;
    // A QThread: modules render their composite images with Qt objects of
    // their own, which need a Qt thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = paintPageRange(printer, items, set, true);
        finished.store(true);
        progress->endProgress();
    }));
    // No thread to be had: the pages are painted here (the progress ends
    // with them), the dialog waiting meanwhile.
    VXQtThreads::startOrRunHere(worker.get());
    progress->runProgressIndeterminate(tr("Printing"));
    while (!finished.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker->wait();
    mProgress = nullptr;
    clearPrerendered();
    if (pdf) {
        printer->setOutputFileName(oldFileName);
        printer->setOutputFormat(oldFormat);
        if (result == kVXNoErr) {
            if (const int e = pdf->replace(QFile::encodeName(target).toStdString())) {
                const VXResult err = VXPrintControllerLogged(kVXErrFileWrite, __LINE__);
                TessolMessageBox::critical(
                    nullptr, tr("Print"),
                    tr("The PDF could not be put in place as \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(e))),
                    QMessageBox::Ok);
                return err;
            }
        }
        // Not replaced: the temporary and its folder go with the holder.
    }
    if (result && result != kVXErrCancelled) {
        VXPrintControllerLogged(result, __LINE__);
        TessolMessageBox::critical(
            nullptr, tr("Print"), tr("Error %1 occurred while printing photo.").arg(result), QMessageBox::Ok);
    }
    return result;
}

VXResult VXPrintController::paintPageRange(QPrinter* printer, const std::vector<VXPrintViewItem*>& items,
                                           const VXPrintPageSet& set, bool printing) {
    QPainter painter;
    if (!painter.begin(printer)) return VXPrintControllerLogged(kVXErrUnknown, __LINE__);
    const VXPrintCellLayout& L = set.layout;
    if (!printing && mSoftProof->isEnabled()) {
        // The page shows the paper the printer profile prints on.
        if (VXResult err = mSoftProof->buildColorCube(); err && err != kVXErrCancelled)
            VXPrintControllerLogged(err, __LINE__);
        const QRectF page = printer->pageRect(QPrinter::DevicePixel);
        painter.fillRect(QRectF(0, 0, page.width(), page.height()), mSoftProof->paperColor());
    }
    size_t next = 0;
    if (set.fromPage > 1) next = std::min(items.size(), size_t(set.fromPage - 1) * size_t(set.perPage));
    VXResult result = kVXNoErr;
    const bool onePerPage = isOnePhotoPerPage();
    const QString captionCells = QString();
    for (int page = set.fromPage; page <= set.toPage && next < items.size(); ++page) {
        if (printing && mProgress) mProgress->beginStage(page, tr("Page %1").arg(page), 1);
        for (int j = 0; j < L.origins.size() && next < items.size(); ++j) {
            if (printing && (mCancel.load() || (mProgress && mProgress->cancelled()))) {
                result = kVXErrCancelled;
                break;
            }
            VXPrintViewItem* item = items[next];
            bool visible;
            {
                std::lock_guard<std::recursive_mutex> lock(mMutex);
                item->mPageIndex = page - 1;
                visible = item->mOnVisiblePage;
            }
            QImage image;
            VXResult err = kVXNoErr;
            if (printing)
                err = renderPrintImage(item, &image);
            else if (visible)
                err = renderDisplayImage(item, &image);
            if (err && err != kVXErrCancelled) VXPrintControllerLogged(err, __LINE__);
            if (printing &&
                (err == kVXErrCancelled || mCancel.load() || (mProgress && mProgress->cancelled()))) {
                // Cancelled while the photo rendered.
                result = kVXErrCancelled;
                break;
            }
            const QRectF cell(L.origins.at(j), L.cellSize);
            if (!image.isNull()) {
                drawPhoto(&painter, item, cell, image);
                if (mAreaSettings.mMode == kVXPrintAreaModeContact &&
                    (mAreaSettings.mCaptionFlags & kVXPrintCaptionFilename))
                    drawCaption(&painter, cell.topLeft(), cell.size(), L.scale, L.captionHeight,
                                QFileInfo(item->mPath.toString()).fileName());
            }
            if (!onePerPage) ++next;
        }
        if (result) break;
        if (onePerPage) {
            if (next + 1 < items.size() && page + 1 <= set.toPage) printer->newPage();
            ++next;
        } else if (page + 1 <= set.toPage && next < items.size()) {
            printer->newPage();
        }
    }
    (void)captionCells;
    if (result == kVXErrCancelled) printer->abort();
    painter.end();
    return result;
}

void VXPrintController::drawPhoto(QPainter* painter, VXPrintViewItem* item, const QRectF& cell,
                                  const QImage& source) {
    painter->save();
    QImage image = source;
    bool rotated = false;
    if (mAreaSettings.mMode == kVXPrintAreaModeSingle && mAreaSettings.mRotateToFit && cell.height() > 0 &&
        image.height() > 0) {
        const double cellRatio = cell.width() / cell.height();
        const double imageRatio = double(image.width()) / image.height();
        if ((cellRatio > 1 && imageRatio < 1) || (cellRatio < 1 && imageRatio > 1)) {
            image = image.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
            rotated = true;
        }
    }
    const QSize cellSize(int(cell.width()), int(cell.height()));
    const bool fill =
        mAreaSettings.mMode != kVXPrintAreaModeContact && mAreaSettings.mFittingType != kVXPrintAreaFit;
    if (cellSize.width() > 0 && cellSize.height() > 0)
        image = image.scaled(cellSize, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    const QPointF at(cell.x() - (image.width() - cell.width()) / 2.0,
                     cell.y() - (image.height() - cell.height()) / 2.0);
    painter->setClipRect(cell.toRect(), Qt::ReplaceClip);
    painter->drawImage(at, image);
    if (mWatermarkEnabled && mAreaSettings.mMode != kVXPrintAreaModeContact) {
        const QRectF visible = QRectF(at, QSizeF(image.size())).intersected(cell);
        QSize full;
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            full = item->mPixelSize;
        }
        if (rotated) full.transpose();
        // No pixel size known: no watermark rather than a division by zero.
        if (full.width() > 0 && full.height() > 0 && !image.isNull()) {
            const double scale =
                std::min(double(image.width()) / full.width(), double(image.height()) / full.height());
            drawWatermark(painter, scale, rotated, visible);
        }
    }
    painter->restore();
}

void VXPrintController::drawWatermark(QPainter* painter, double scale, bool rotated, const QRectF& visible) {
    if (!mWatermark->hasFile()) return;
    QImage logo;
    {
        std::lock_guard<std::mutex> lock(mWatermarkMutex);
        if (!mWatermarkImage) {
            VXImageRef loaded = nullptr;
            if (VXResult err = mWatermark->loadImage(&loaded)) {
                VXPrintControllerLogged(err, __LINE__);
                return;
            }
            mWatermarkImage = loaded;
        }
        logo = toQImage(mWatermarkImage);
    }
    if (logo.isNull()) return;
    if (rotated) logo = logo.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    const QRect area(0, 0, int(visible.width()), int(visible.height()));
    const QRect mark(0, 0, int(logo.width() * scale), int(logo.height() * scale));
    const QRect place = mWatermark->computeRect(area, rotated, mark);
    if (place.width() <= 0 || place.height() <= 0) return;
    logo = logo.scaled(place.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->setOpacity(mWatermark->opacity() / 100.0);
    painter->drawImage(
        QRectF(visible.x() + place.x(), visible.y() + place.y(), place.width(), place.height()), logo);
}

VXResult VXPrintController::applyPrintSharpening(VXImageRef image, VXImageRef* out) {
    if (!out) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    *out = nullptr;
    if (!image) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    // The edit stack's sharpening bundle with the saved style's settings
    // (a new bundle's are the default style's).
    VXCoreStackBundleSharpening* bundle = new VXCoreStackBundleSharpening();
    struct BundleRef {
        VXCoreStackBundleSharpening* p;
        ~BundleRef() { p->Release(); }
    } bundleRef{bundle};
    if (!mSharpeningStyleID.isEmpty()) {
        CFPropertyListRef settings = nullptr;
        if (VXResult err = styleSettingsCopy(mSharpeningStyleID, &settings)) return err; // logged there
        CFRef<CFPropertyListRef> owner(settings);
        if (CFGetTypeID(settings) != CFDictionaryGetTypeID())
            return VXPrintControllerLogged(kVXErrBadArgument, __LINE__);
        if (VXResult err = bundle->reloadInfo(static_cast<CFDictionaryRef>(settings)))
            return VXPrintControllerLogged(err, __LINE__);
    }
    bundle->setEnabled(true);
    // The stack works in 16 bits; the print render keeps its own depth.
    VXImageOwner working;
    if (VXResult err = VXCoreImageUtils::createWorkingImage(image, working.out()))
        return VXPrintControllerLogged(err, __LINE__);
    const VXCoreStackCreateImageParams params(1.0f, QStringLiteral("print_printing"));
    if (VXResult err = bundle->prepareToCreateImage(params)) return VXPrintControllerLogged(err, __LINE__);
    VXCoreImageOwner input(VXCoreImage::imageFromVXImage(working));
    VXCoreImage* made = nullptr;
    if (VXResult err = bundle->createFiltersImage(params, input.get(), &made))
        return VXPrintControllerLogged(err, __LINE__);
    VXCoreImageOwner result(made);
    if (!made || !made->vxImage()) return VXPrintControllerLogged(kVXErrNoMemory, __LINE__);
    // Back to the bounds and depth of the image it started from.
    const VXRect bounds = VXImageGetBounds(image);
    VXImageOwner sharpened;
    if (VXResult err = VXImageCreateWithParams2(
            bounds, VXImageGetDepth(image), VXImageGetNumPlanes(image), VXImageGetColorSpaceType(image),
            VXImageGetTransparency(image), kVXImageInterleaved, sharpened.out()))
        return VXPrintControllerLogged(err, __LINE__);
    if (VXResult err = VXImageBlit(made->vxImage(), bounds, sharpened, bounds, kVXBlitCopy))
        return VXPrintControllerLogged(err, __LINE__);
    *out = sharpened.release();
    return kVXNoErr;
}

QString VXPrintController::elideCaption(const QString& fileName, double width, int* pointSize) {
    int size = 10;
    QString elided;
    for (;;) {
        const QFontMetricsF fm(captionFont(size));
        elided = fm.elidedText(fileName, Qt::ElideMiddle, width);
        --size;
        if (size == 7 || elided == fileName) break;
    }
    if (pointSize) *pointSize = size;
    return elided;
}

void VXPrintController::drawCaption(QPainter* painter, const QPointF& origin, const QSizeF& cell,
                                    const QSizeF& scale, double captionHeight, const QString& fileName) {
    const QRectF rect(origin.x(), origin.y() + cell.height(), cell.width(), captionHeight);
    int size = 10;
    const QString text = elideCaption(fileName, cell.width() / scale.width(), &size);
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(captionFont(size));
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}

// ---- renders ------------------------------------------------------------------------------------

QImage VXPrintController::unavailableImage() const {
    // A light grey card, framed and crossed: the photo cannot be shown.
    QImage card(300, 200, QImage::Format_RGB32);
    card.fill(QColor(224, 224, 224));
    QPainter p(&card);
    p.setPen(QPen(QColor(128, 128, 128), 6));
    p.drawRect(card.rect().adjusted(3, 3, -3, -3));
    p.drawLine(QPoint(0, 0), QPoint(card.width(), card.height()));
    p.drawLine(QPoint(card.width(), 0), QPoint(0, card.height()));
    return card;
}

VXResult VXPrintController::loadSource(VXPrintViewItem* item, bool preview, VXImageRef* image,
                                       VXColorProfileRef* profile) {
    *image = nullptr;
    *profile = nullptr;
    if (item->mPluginInterface && !preview) {
        auto found = mPrerendered.find(item);
        if (found != mPrerendered.end() && found->second.image) {
            *image = VXImageRetain(found->second.image);
            if (found->second.profile) *profile = VXColorProfileRetain(found->second.profile);
            return kVXNoErr;
        }
    }
    if (item->mPluginInterface) {
        QSize size;
        const int err = item->mPluginInterface->createCompositeImage(preview, image, profile, size, nullptr);
        if (err) return VXResult(err);
        if (!*image) return VXPrintControllerLogged(kVXErrUnreadable, __LINE__);
        // The module tells the document's pixel size with either image.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        item->mPixelSize = size;
        return kVXNoErr;
    }
    // The edit-stack document browse holds for the photo at full level is
    // the photo itself with its settings: printed without loading it again.
    if (!preview) {
        const VXResult err = renderStackDocument(item, image, profile);
        if (err != kVXErrNotFound) {
            if (!err) {
                std::lock_guard<std::recursive_mutex> lock(mMutex);
                item->mPixelSize = QSize(VXImageGetWidth(*image), VXImageGetHeight(*image));
            }
            return err;
        }
    }
    const QByteArray path = QFile::encodeName(item->mPath.toString());
    VXDocRef doc = nullptr;
    // The photo's saved edit settings (null without any), read once.
    const auto editSettingsOf = [&](CFRef<CFDataRef>* out) -> VXResult {
        if (!item->mKey.isValid()) return kVXNoErr;
        CFDataRef found = nullptr;
        const VXResult err = SXStackDocBuilder::editSettingsForKey(item->mKey, &found); // logged
        out->reset(found);
        return err;
    };
    // The photo through its edit stack (settings holding filters this build
    // lacks leave it out, 1025, rather than show or print it without them).
    const auto withSettings = [&](VXDocRef source, CFDataRef settings, VXDocRef* out) -> VXResult {
        auto* params = new VXCoreDocExportParams();
        params->threads = std::max(1, VXProcessGetNumProcessors());
        // Lenses are corrected as the user's setting says, for the preview
        // as for the print.
        params->lensCorrection = SXSettings::hasSharedInstance()
                                     ? SXSettings::sharedInstance()->applyLensCorrectionToRaw()
                                     : mApplyLensCorrection;
        const VXResult err = VXCoreDocExporter::createDocWithSettings(source, settings, item->mKey, params,
                                                                      false, nullptr, out);
        params->Release();
        return err; // logged where it arose
    };
    // Pixels read as the file stores them (no settings rendered them, which
    // turns them as browse shows the photo) are turned by the photo's
    // orientation.
    int32_t storedTurn = 1;
    if (preview) {
        VXDocRef read = nullptr;
        if (VXResult err = VXImageFormatGetPreviews(path.constData(), kPreviewMaxSize, 0, nullptr, &read))
            return err;
        VXDocOwner held(read);
        // The preview shows the photo as the print will: with its edits.
        CFRef<CFDataRef> editSettings;
        if (VXResult err = editSettingsOf(&editSettings)) return err;
        if (editSettings) {
            if (VXResult err = withSettings(read, editSettings.get(), &doc)) return err;
        } else {
            storedTurn = item->mOrientation;
            doc = held.release();
        }
    } else {
        // The full photo as every document load reads it, with the settings
        // saved for it.
        SXPhotoBuilder builder;
        builder.setLoadComposite(true);
        builder.setLoad16Bit(false);
        builder.setThreadCount(0);
        if (VXResult err = builder.load(item->mPath, item->mKey)) return err; // logged by the builder
        if (!builder.doc()) return VXPrintControllerLogged(kVXErrUnreadable, __LINE__);
        CFRef<CFDataRef> editSettings;
        if (VXResult err = editSettingsOf(&editSettings)) return err;
        if (editSettings) {
            if (VXResult err = withSettings(builder.doc(), editSettings.get(), &doc)) return err;
        } else if (builder.photoSettings() && !builder.photoSettingsData().isEmpty()) {
            // Settings of another module are rendered by its own stack, which
            // printing does not drive: the photo is left out rather than
            // printed without its edits.
            static std::once_flag once;
            std::call_once(once, [] { VXLogEvent(kVXErrNotSupported, kVXPrintControllerLogName, __LINE__); });
            return kVXErrNotSupported;
        } else {
            storedTurn = item->mOrientation;
            doc = VXDocRetain(builder.doc());
        }
    }
    VXDocOwner owner(doc);
    VXImageRef composite = VXDocGetCompositeImage(doc);
    if (!composite) return VXPrintControllerLogged(kVXErrUnreadable, __LINE__);
    if (storedTurn > 1 && storedTurn <= 8) {
        VXImageRef upright = nullptr;
        if (VXResult err = VXImageFormatOrientImage(composite, storedTurn, &upright))
            return VXPrintControllerLogged(err, __LINE__);
        *image = upright;
    } else {
        *image = VXImageRetain(composite);
    }
    composite = *image;
    if (VXColorProfileRef p = VXDocGetColorProfile(doc); p && VXColorProfileIsValid(p))
        *profile = VXColorProfileRetain(p);
    if (!preview) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        item->mPixelSize = QSize(VXImageGetWidth(composite), VXImageGetHeight(composite));
    }
    return kVXNoErr;
}

VXResult VXPrintController::loadPreview(VXPrintViewItem* item) {
    ImageRef image;
    ProfileRef profile;
    if (!item->mSupported) return kVXErrNotSupported;
    VXQtLog::logAtLevel(4, printLogParams(),
                        QStringLiteral("VXPrintController::loadPreview(%1)").arg(item->mPath.toString()));
    VXResult err = loadSource(item, true, &image.p, &profile.p);
    ++mPreviewLoads;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    item->mReloadRequested = false;
    if (err) {
        item->mLoadFailed = true;
        return err;
    }
    item->setImage(image.p);
    item->setColorProfile(profile.p);
    item->mColorConverted = profile.p == nullptr;
    if (item->hasNoPixelSize() && item->mPluginInterface == nullptr && item->mMetadataSize.width() > 0)
        item->mPixelSize = item->mMetadataSize;
    return kVXNoErr;
}

VXResult VXPrintController::renderDisplayImage(VXPrintViewItem* item, QImage* out) {
    *out = QImage();
    bool unsupported, failed, needsLoad;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        unsupported = !item->mSupported;
        failed = item->mLoadFailed;
        needsLoad = item->needsLoad();
    }
    if (unsupported) {
        *out = unavailableImage();
        return kVXNoErr;
    }
    if (failed) return kVXNoErr; // logged when the load failed; the cell stays empty
    if (needsLoad) {
        // Photos load through the preview service when it runs: the paint
        // goes on with what is there, the result refreshes the preview.
        const VXResult err = item->mPluginInterface ? loadPreview(item) : load(item, true);
        if (err) return err;
    }
    bool fromStack;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        fromStack = item->stackDocCtrlr() && !item->mStackPreviewMade;
    }
    if (fromStack) {
        // The preview of the edit-stack document: its render, as the print
        // renders it, at the preview's size.
        ImageRef rendered;
        ProfileRef renderedProfile;
        VXResult err = renderStackDocument(item, &rendered.p, &renderedProfile.p, false);
        if (err && err != kVXErrNotFound) return err;
        if (!err) {
            const QSizeF page = pageSize().size(QPageSize::Point);
            const int w = VXImageGetWidth(rendered.p), h = VXImageGetHeight(rendered.p);
            const double box = std::max(1.0, 2 * std::max(page.width(), page.height()));
            const double scale = std::min(1.0, box / std::max(w, h));
            ImageRef shown;
            if (scale < 1.0) {
                if (VXResult e = VXImageCreateScaledImage2(rendered.p, std::max(1, int(w * scale)),
                                                           std::max(1, int(h * scale)), &shown.p))
                    return VXPrintControllerLogged(e, __LINE__);
            } else {
                shown.p = VXImageRetain(rendered.p);
            }
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            item->setImage(shown.p);
            item->setColorProfile(renderedProfile.p);
            item->mColorConverted = renderedProfile.p == nullptr;
            item->mLoadFailed = false;
            item->mStackPreviewMade = true;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXImageRef image = item->image();
    if (!image) return kVXNoErr;
    if (!item->mColorConverted && item->mSoftProof && mSoftProof->isEnabled() &&
        VXImageGetColorSpaceType(image) == kVXColorSpaceRGB) {
        // The preview keeps the pixels as loaded; the proofed copy is shown.
        VXImageOwner proofed;
        if (VXResult err = VXImageCreateCopy(image, proofed.out()))
            return VXPrintControllerLogged(err, __LINE__);
        if (VXResult err = mSoftProof->proofImage(proofed, item->colorProfile())) return err;
        item->setImage(proofed);
        item->mColorConverted = true;
        image = item->image();
    } else if (!item->mColorConverted && item->colorProfile()) {
        if (VXColorProfileGetColorSpaceType(item->colorProfile()) == kVXColorSpaceRGB &&
            VXImageGetColorSpaceType(image) == kVXColorSpaceRGB)
            if (VXResult err = VXColorProfileApplyToImage(item->colorProfile(), image)) return err;
        item->mColorConverted = true;
    }
    *out = toQImage(image);
    return kVXNoErr;
}

VXResult VXPrintController::convertToPrinterProfile(VXImageRef image, VXColorProfileRef source,
                                                    VXImageRef* out) {
    *out = nullptr;
    ProfileRef destination, fallback;
    if (!mColorProfileName.isEmpty()) {
        if (VXColorProfileCreateWithName(mColorProfileName.toUtf8().constData(), &destination.p) ||
            !destination.p)
            return VXPrintControllerLogged(kPrintErrNoProfile, __LINE__);
    } else if (VXColorProfileCreateStandard(kVXColorProfileSRGB, &destination.p)) {
        return VXPrintControllerLogged(kPrintErrNoProfile, __LINE__);
    }
    if (!source) {
        // Pixels without a profile are taken as sRGB, as every viewer does.
        if (VXColorProfileCreateStandard(kVXColorProfileSRGB, &fallback.p))
            return VXPrintControllerLogged(kPrintErrNoProfile, __LINE__);
        source = fallback.p;
    }
    if (VXColorProfileGetColorSpaceType(source) != VXImageGetColorSpaceType(image) ||
        VXColorProfileGetColorSpaceType(destination.p) != kVXColorSpaceRGB)
        return VXPrintControllerLogged(kVXErrUnreadable, __LINE__);
    const VXRect b = VXImageGetBounds(image);
    VXImageRef made = nullptr;
    if (VXResult err = VXImageCreateWithParams2(b, VXImageGetDepth(image), 3 + VXImageGetTransparency(image),
                                                kVXColorSpaceRGB, VXImageGetTransparency(image),
                                                kVXImageInterleaved, &made))
        return err;
    ImageRef owner{made};
    const int32_t intent =
        mPrintIntent == 1 ? kVXColorProfileIntentRelativeColorimetric : kVXColorProfileIntentPerceptual;
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (VXImageGetColorSpaceType(image) == kVXColorSpaceRGB) {
        if (VXResult err =
                VXColorProfileConvertProfile2(source, destination.p, image, made, b, threads, intent))
            return err;
    } else {
        return VXPrintControllerLogged(kVXErrNotSupported, __LINE__);
    }
    owner.p = nullptr;
    *out = made;
    return kVXNoErr;
}

void VXPrintController::clearPrerendered() {
    for (auto& [item, made] : mPrerendered) {
        if (made.image) VXImageRelease(made.image);
        if (made.profile) VXColorProfileRelease(made.profile);
    }
    mPrerendered.clear();
}

VXResult VXPrintController::renderStackDocument(VXPrintViewItem* item, VXImageRef* image,
                                                VXColorProfileRef* profile, bool fullLevelOnly) {
    *image = nullptr;
    *profile = nullptr;
    PCStackDocCtrlrOwner copy;
    VXDocOwner source;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        auto* stack = dynamic_cast<PCStackDocCtrlr*>(item->stackDocCtrlr());
        if (!stack || !item->stackDoc() || (fullLevelOnly && !item->mCachedDocFull)) return kVXErrNotFound;
        // A copy: browse goes on using its own while the print renders.
        if (VXResult err = stack->createCopy(copy.out())) return VXPrintControllerLogged(err, __LINE__);
        source.reset(VXDocRetain(item->stackDoc()));
    }
    auto* params = new VXCoreDocExportParams();
    struct ParamsRef {
        VXCoreDocExportParams* p;
        ~ParamsRef() { p->Release(); }
    } paramsRef{params};
    params->threads = std::max(1, VXProcessGetNumProcessors());
    params->lensCorrection = SXSettings::hasSharedInstance()
                                 ? SXSettings::sharedInstance()->applyLensCorrectionToRaw()
                                 : mApplyLensCorrection;
    VXDocOwner rendered;
    if (VXResult err = VXCoreDocExporter::createDocFromDocCtrlr(copy.get(), source.get(), params, false,
                                                                nullptr, rendered.out()))
        return err; // logged where it arose
    VXImageRef composite = VXDocGetCompositeImage(rendered.get());
    if (!composite) return VXPrintControllerLogged(kVXErrUnreadable, __LINE__);
    *image = VXImageRetain(composite);
    if (VXColorProfileRef p = VXDocGetColorProfile(rendered.get()); p && VXColorProfileIsValid(p))
        *profile = VXColorProfileRetain(p);
    return kVXNoErr;
}

VXResult VXPrintController::renderPrintImage(VXPrintViewItem* item, QImage* out) {
    *out = QImage();
    if (mPrintRenderHook) mPrintRenderHook(item);
    bool supported;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        supported = item->mSupported;
    }
    if (!supported) {
        *out = unavailableImage();
        return kVXNoErr;
    }
    ImageRef image;
    ProfileRef profile;
    if (VXResult err = loadSource(item, false, &image.p, &profile.p)) return err;
    if (mSharpeningEnabled) {
        ImageRef sharpened;
        if (VXResult err = applyPrintSharpening(image.p, &sharpened.p)) return err;
        std::swap(image.p, sharpened.p);
    }
    ImageRef converted;
    if (VXResult err = convertToPrinterProfile(image.p, profile.p, &converted.p)) return err;
    *out = toQImage(converted.p);
    if (out->isNull()) return VXPrintControllerLogged(kVXErrNoMemory, __LINE__);
    return kVXNoErr;
}
