// A batch export as File > Export with Preset runs it: every JPEG of a
// folder written with one preset (resized by a percentage, JPEG at quality
// 95, "Replace"), through the run the export's foreground and background
// jobs share, with the photos side by side as the run chooses or one at a
// time. Prints the wall time, the processor time over the wall time (how
// many cores the run kept busy) and the peak resident memory. A driver that
// prints its figures; it never fails a build. bench/exportbatchbench/run
// makes the photos and puts ImageMagick and libvips beside it.
//
//   exportbatchbench --in FOLDER --out FOLDER [--percent 200] [--in-flight 0]
//                    [--sharpen AMOUNT,RADIUS,THRESHOLD] [--text-watermark TEXT]
//                    [--logo-watermark FILE] [--whole]
//
// --sharpen: the preset's output sharpening (percent, pixels, levels);
// --text-watermark: a text in the middle, half the width, at 60 % opacity;
// --logo-watermark: a logo at the bottom right, a third of the width;
// --whole: every output made whole (the writers' size seam set out of
// reach), the road a preset that sharpens or stamps took before huge
// outputs were made band by band with them.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchstats.h"
#include "sxexportforegroundthread.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresizeparams.h"
#include "sxexportresult.h"
#include "sxexportsharpeningparams.h"
#include "sxexportwatermarkparams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString in, out;
    double percent = 200;
    int inFlight = 0;
    QString sharpen, text, logo;
    bool whole = false;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--whole")) whole = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--in"))
            in = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--out"))
            out = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--percent"))
            percent = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--in-flight"))
            inFlight = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--sharpen"))
            sharpen = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--text-watermark"))
            text = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--logo-watermark"))
            logo = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
    }
    if (in.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr,
                     "usage: exportbatchbench --in FOLDER --out FOLDER [--percent 200] [--in-flight 0]\n"
                     "       [--sharpen AMOUNT,RADIUS,THRESHOLD] [--text-watermark TEXT]\n"
                     "       [--logo-watermark FILE] [--whole]\n");
        return 2;
    }
    QDir().mkpath(out);
    QTemporaryDir tmp;
    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(tmp.path() + "/nd", true));
    VXNDService::initialize(nd);
    nd->Release();

    SXExportOwner<SXExportParams2> preset(new SXExportParams2());
    SXExportParams2* p = preset.get();
    p->mFileType = SXExportMgr::kFileTypeJPEG;
    p->mQuality = 95;
    p->mDest = SXExportParams2::kDestOtherFolder;
    p->mDestFolder = VXQtPath(out, true);
    p->mCollisionAction = SXExportParams2::kReplace;
    p->mProcessIn16Bit = false;
    p->resizeParams()->mEnabled = true;
    p->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
    p->resizeParams()->mPercentage = percent;
    if (!sharpen.isEmpty()) {
        const QStringList parts = sharpen.split(',');
        SXExportSharpeningParams* sp = p->sharpeningParams();
        sp->mEnabled = true;
        sp->mAmount = parts.value(0, "100").toInt();
        sp->mRadius = parts.value(1, "1").toDouble();
        sp->mThreshold = parts.value(2, "4").toInt();
    }
    SXExportWatermarkParams* wm = p->watermarkParams();
    if (!text.isEmpty()) {
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        entry.get()->mType = SXExportWatermarkEntry::kTypeText;
        entry.get()->mText = text;
        entry.get()->mLocation = 4;
        entry.get()->mSize = 50;
        entry.get()->mOpacity = 60;
        entry.get()->mTextFontColor = QColor(Qt::white);
        wm->mEntries.emplace_back(SXExportRetain(entry.get()));
    }
    if (!logo.isEmpty()) {
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        entry.get()->mType = SXExportWatermarkEntry::kTypeLogo;
        entry.get()->mFile = QFileInfo(logo).fileName();
        entry.get()->mLocation = 8;
        entry.get()->mSize = 33;
        entry.get()->mOpacity = 80;
        wm->mEntries.emplace_back(SXExportRetain(entry.get()));
        const QString folder = QFileInfo(logo).path();
        SXExportWatermarkEntry::setLogoFolderResolver([folder](bool) { return VXQtPath(folder, true); });
    }
    wm->mEnabled = !wm->mEntries.empty();
    if (whole) VXImageFormatSetRowsInBandsFrom(~uint64_t(0));

    SXExportOwner<SXExportPhotoList> list(new SXExportPhotoList());
    const QStringList names = QDir(in).entryList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        SXExportOwner<SXExportPhoto> photo(new SXExportPhoto());
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(in + "/" + name));
        photo.get()->setLocation(location);
        location->Release();
        list.get()->append(photo.get());
    }
    SXExportOwner<SXExportJobData> job(new SXExportJobData());
    job.get()->setPhotoList(list.get());
    job.get()->addPresets({p});

    SXExportRunHooks hooks;
    hooks.threads = VXProcessGetNumProcessors();
    hooks.photosInFlight = inFlight;
    const int32_t chosen = inFlight > 0 ? inFlight
                                        : SXExportPhotosInFlight(job.get(), VXProcessGetNumProcessors(),
                                                                 VXProcessGetAvailableMem());
    SXExportResults results;
    const double cpu0 = benchstats::processCpuSeconds();
    QElapsedTimer t;
    t.start();
    const SXExportRunOutcome outcome = SXExportRunSteps(job.get(), nullptr, nullptr, hooks, &results);
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = benchstats::processCpuSeconds() - cpu0;
    std::printf("scalora export %3.0f %%%s%s: %d photos in %.2f s (%d written, %d failed), %d side by side, "
                "processor/wall %.1f, peak %ld MiB\n",
                percent, wm->mEnabled || p->sharpeningParams()->mEnabled ? " (sharpened/stamped)" : "",
                whole ? " whole" : "", int(names.size()), wall, outcome.succeeded, outcome.failed, chosen,
                cpu / wall, benchstats::peakKiB() / 1024);
    return outcome.failed == 0 ? 0 : 1;
}
