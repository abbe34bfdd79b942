// The export dialog's costs: opening it over 500 stored presets until its
// first paint, and one change round (every pane stored into the preset, the
// row refreshed, the estimate over 10,000 photos) as a ratio to the bare
// estimate loop over the same photos, against a 60 Hz frame (16.7 ms).
// With --screenshot FILE it writes a picture of the dialog with a few real
// presets and the panes open instead.
//
//   exportdlgbench [--presets N] [--photos N] [--rounds N] [--screenshot FILE]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sxexportdlg2.h"
#include "sxexportfiletypepane.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportpresetlistwidget.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolPanes.h"
#include "benchstats.h"

namespace {

// Returning false lets the event go on to the dialog. The flag is set as the paint event arrives,
// but main looks at it only after processEvents returns, when the event has been delivered.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The index picks the variant: the file type goes round in fours and even presets resize. Preset 6
// is a PNG with resizing, preset 3 a PSD without. The caller owns the returned object.
SXExportParams2* makePreset(int i, const QString& folder) {
    auto* p = new SXExportParams2();
    static const int32_t types[] = {SXExportMgr::kFileTypeJPEG, SXExportMgr::kFileTypeTIFF,
                                    SXExportMgr::kFileTypePNG, SXExportMgr::kFileTypePSD};
    p->mFileType = types[i % 4];
    p->mDest = SXExportParams2::kDestOtherFolder;
    p->mDestFolder = VXQtPath(folder, true);
    p->mColorProfile = QStringLiteral("sRGB IEC61966-2.1");
    p->resizeParams()->mEnabled = i % 2 == 0;
    p->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
    p->resizeParams()->mLongEdge = 2048;
    return p;
}

// The photos have a size but no location, which is enough for an estimate. Sizes vary with the
// index: photo 8 is 6000 - 1 by 4000 + 3, so 5999 x 4003. The list keeps each photo after the
// Release; the caller owns the list.
SXExportPhotoList* makePhotos(int n) {
    auto* list = new SXExportPhotoList();
    for (int i = 0; i < n; ++i) {
        auto* photo = new SXExportPhoto();
        photo->mCroppedSize = VXRect{0, 0, 6000 - i % 7, 4000 + i % 5};
        list->append(photo);
        photo->Release();
    }
    return list;
}

// Built from nanoseconds because elapsed() counts whole milliseconds, too coarse for a figure that
// is set against 16.7 ms.
double millis(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int presetCount = 500, photoCount = 10000, rounds = 50;
    QString screenshot;
    const QStringList args = app.arguments();
    // Stops one short of the end so that args[i + 1] exists; an option given last, without a
    // value, is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--presets") presetCount = args[i + 1].toInt();
        if (args[i] == "--photos") photoCount = args[i + 1].toInt();
        // At least one round, so that the medians have a sample to work on.
        if (args[i] == "--rounds") rounds = std::max(1, args[i + 1].toInt());
        if (args[i] == "--screenshot") screenshot = args[i + 1];
    }
    // The preset store and the catalog are created in here, so each run starts with empty ones and
    // leaves the user's own alone.
    QTemporaryDir dir;
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    auto* store = new VXNDService();
    if (store->open(params)) return 1;
    params->Release();
    VXNDService::setSharedInstance(store);
    QDir().mkpath(dir.path() + "/catalog");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(dir.path() + "/catalog", true), &upgrade)) return 1;
    VXExploreService::setSharedInstance(catalog);
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    // A fixed answer of 200 GB makes the run independent of the disk. The first factor is cast so
    // that the product is computed in 64 bits.
    SXExportMgr::setFreeSpaceProbe([](const QString&) { return int64_t(200) * 1000 * 1000 * 1000; });

    if (!screenshot.isEmpty()) {
        const char* names[] = {"Web 1600 px", "Print TIFF 16-bit", "Archive originals", "Client proofs"};
        QStringList enabled;
        for (int i = 0; i < 4; ++i) {
            SXExportOwner<SXExportParams2> p(makePreset(i, QDir::homePath() + "/Pictures/Export"));
            p.get()->mName = QString::fromLatin1(names[i]);
            if (i == 2) p.get()->setExportOriginal(true);
            if (i == 1) {
                p.get()->mSubfolderEnabled = true;
                p.get()->mSubfolder = "prints";
                p.get()->renameRules()->mEnabled = true;
                p.get()->renameRules()->mExpanded = true;
                p.get()->renameRules()->mPattern = "{filename}_{seq_nn}";
                SXExportResizeParams* r = p.get()->resizeParams();
                r->mEnabled = r->mExpanded = true;
                // Replaces the 2048 pixels from makePreset: together with the unit below, the long
                // edge is now 20 cm.
                r->mLongEdge = 20;
                r->mLongEdgeUnits = SXExportMgr::kUnitCentimeters;
                p.get()->metadata()->mEnabled = p.get()->metadata()->mExpanded = true;
                p.get()->metadata()->mExifGps = false;
                SXExportSharpeningParams* sh = p.get()->sharpeningParams();
                sh->mEnabled = sh->mExpanded = sh->mManualPaneOpen = true;
                sh->mAmount = 180;
            }
            std::string id;
            SXExportMgr::instance()->saveExportPreset(p.get(), &id);
            // The third preset stays unticked, so the list holds the ids of presets 0, 1 and 3.
            if (i != 2) enabled << QString::fromStdString(id);
        }
        SXExportContext context;
        context.photoList = SXExportOwner<SXExportPhotoList>(makePhotos(3));
        context.photoCount = 3;
        context.volumeCount = 1;
        context.enabledPresetIds = enabled;
        // Index 1 in the enabled ids is preset 1, the TIFF one whose panes were expanded above, so
        // that is the preset named as the last used.
        context.lastPresetId = enabled.value(1);
        SXExportDlg2 dialog(context, nullptr);
        dialog.resize(980, 1560);
        // Has to be armed before run(), which does not return until the dialog is closed. The
        // timer fires in the dialog's event loop, takes the picture and rejects the dialog, and
        // that lets run() come back.
        QTimer::singleShot(300, &dialog, [&] {
            QPixmap shot = dialog.grab();
            std::printf("screenshot %s: %s\n", qPrintable(screenshot),
                        shot.save(screenshot) ? "written" : "FAILED");
            dialog.reject();
        });
        std::vector<SXExportParams2*> out;
        dialog.run(&out);
        return 0;
    }

    for (int i = 0; i < presetCount; ++i) {
        SXExportOwner<SXExportParams2> p(makePreset(i, dir.path() + "/out"));
        p.get()->mName = QStringLiteral("Preset %1").arg(i);
        std::string id;
        SXExportMgr::instance()->saveExportPreset(p.get(), &id);
    }
    SXExportOwner<SXExportPhotoList> photos(makePhotos(photoCount));

    // Opening until the first paint.
    {
        SXExportContext context;
        // SXExportRetain adds a reference for this context, so the list outlives the block and
        // serves the second dialog as well.
        context.photoList = SXExportOwner<SXExportPhotoList>(SXExportRetain(photos.get()));
        context.photoCount = photoCount;
        QElapsedTimer t;
        // Started before the dialog is constructed, so filling the list with the stored presets is
        // part of the figure.
        t.start();
        SXExportDlg2 dialog(context, nullptr);
        PaintWatch watch;
        dialog.installEventFilter(&watch);
        dialog.show();
        // Events are handled in slices of at most about 5 ms until the paint has come. The limit
        // of 30 seconds ends the wait if no paint arrives, and the elapsed time is printed all the
        // same.
        while (!watch.painted && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("open with %d presets until first paint: %.1f ms (%d rows)\n", presetCount, millis(t),
                    dialog.presetList()->count());
        dialog.hide();
    }

    // One change round against the bare estimate loop.
    SXExportContext context;
    context.photoList = SXExportOwner<SXExportPhotoList>(SXExportRetain(photos.get()));
    context.photoCount = photoCount;
    // This dialog is not shown here, so the change rounds measure the work of onParamsChanged and
    // not a repaint.
    SXExportDlg2 dialog(context, nullptr);
    dialog.presetList()->setCurrentRow(3);
    SXExportParams2* current = dialog.currentPreset();
    // Both measurements need a preset: the bare loop passes it to the estimate and the change
    // round stores the panes into it.
    if (!current) {
        std::printf("no current preset\n");
        return 1;
    }
    std::vector<double> bare, round;
    // The sums are needed nowhere else; storing them in a volatile keeps the compiler from
    // dropping the bare loop.
    volatile int64_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        // Both figures are taken in the same round, one after the other, so a slow spell of the
        // machine touches both sides of the ratio.
        QElapsedTimer t;
        t.start();
        int64_t sum = 0;
        for (int i = 0; i < photos.get()->size(); ++i)
            sum += SXExportMgr::estimateFileSize(current, photos.get()->at(i));
        sink = sink + sum;
        bare.push_back(millis(t));
        t.restart();
        dialog.onParamsChanged();
        round.push_back(millis(t));
    }
    // The ratio c / b shows what the dialog adds: 2 ms for the bare loop and 3 ms for the round
    // give 1.50, so half as much again.
    const double b = benchstats::median(bare), c = benchstats::median(round);
    std::printf("estimate loop over %d photos: %.2f ms (median of %d)\n", photoCount, b, rounds);
    std::printf(
        "change round (panes stored, row refreshed, estimate): %.2f ms, ratio %.2f, %s a 16.7 ms frame\n", c,
        c / b, c < 16.7 ? "within" : "over");
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    store->Release();
    catalog->Release();
    return 0;
}
