// Turning photos from browse, from the push of the rotate command (one
// undoable step on the browse undo stack, run on the command's thread under
// the shared progress: each photo read, its orientation and size stored
// with its XMP sidecar, its saved edit settings turned and stored, its
// preview-service entry turned and its disk-cache entries removed, then the
// views told) to done, against the same catalog, settings and cache writes
// made directly in a loop. The runs alternate clockwise and
// counter-clockwise, so every run changes every photo.
//
// Then the settings commands over the same photos: a merged paste of
// copied settings (film grain) and a reset of the effects settings, each
// from its push (its thread, the shared progress) to done, against the same
// reads and settings-service writes made directly; and the longest time the
// GUI thread's events waited while a command's thread ran.
//
// Then a capture-date shift by one hour of a larger folder through the
// capture-date dialog (answered by the dialog seam), against the same
// catalog writes made directly.
//
//   brrotatebench [photos=100] [runs=5] [dated=1000]
//
// Prints medians in milliseconds, the ratios and the peak resident size.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchsettings.h"
#include "benchstats.h"
#include "brcapturedatedialog.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "pcundocmdrotate.h"
#include "pcundocmdsettings.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

class BenchHost : public KMFHost {};

// The settings of each photo read and `make` of them written, in a loop.
template <typename Make> bool settingsDirectly(VXNDService* settings, const QStringList& guids, Make make) {
    for (const QString& guid : guids) {
        VXNDSettingsWrapper* stored = nullptr;
        if (settings->getSettingForPhotoCopy(guid, &stored, QString(), false) != kVXNoErr) return false;
        const QByteArray before = stored ? stored->archive() : QByteArray();
        if (stored) stored->Release();
        QByteArray after;
        if (!make(before, &after)) return false;
        if (settings->setSettingForPhoto(guid, after, QString(), "brrotatebench") != kVXNoErr) return false;
    }
    return true;
}

// A settings command pushed; the longest wait of a 2 ms timer on the GUI
// thread while it ran (ms) into *latency.
bool pushTimed(QUndoStack* stack, PCUndoCmdPhotoSettings* cmd, double* latency) {
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        since.restart();
    });
    since.start();
    tick.start();
    stack->push(cmd);
    tick.stop();
    *latency = std::max(*latency, longest);
    return PCUndoCmdPhotoSettings::lastResult() == kVXNoErr;
}

// The direct writes: what the command does per photo, without the command,
// its thread, the progress and the views.
bool rotateDirectly(VXExploreService* catalog, VXNDService* settings, BRController* controller,
                    const QList<VXExploreKey>& keys, const QStringList& guids, int32_t direction) {
    for (int i = 0; i < keys.size(); ++i) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(keys[i], 16, &item) != kVXNoErr || !item) return false;
        VXExploreMetadata metadata = item->metadata();
        int32_t orientation = 0, width = 0, height = 0;
        PCUndoCmdRotate::computeOrientation(metadata.orientation, metadata.width, metadata.height, direction,
                                            &orientation, &width, &height);
        VXNDSettingsWrapper* stored = nullptr;
        settings->getSettingForPhotoCopy(guids[i], &stored, QString(), false);
        QByteArray turned;
        if (stored) {
            PCUndoCmdRotate::rotateSettingsArchive(stored->archive(), metadata.width, metadata.height,
                                                   metadata.orientation == 0 ? 1 : metadata.orientation,
                                                   orientation, &turned);
            stored->Release();
        }
        metadata.orientation = orientation;
        metadata.width = width;
        metadata.height = height;
        item->setMetadata(metadata);
        item->setDimensions(width, height);
        VXResult err =
            catalog->update(item, kVXExploreWriteSidecar | kVXExploreWriteDimensions, "brrotatebench");
        item->Release();
        if (err == kVXNoErr && !turned.isEmpty())
            err = settings->setSettingForPhoto(guids[i], turned, QString(), "brrotatebench");
        if (err != kVXNoErr) return false;
        if (VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->checkCacheCopy(keys[i])) {
            bool stale = false;
            entry->rotate90(direction == PCUndoCmdRotate::kRotate90CW, -1, &stale);
            entry->Release();
        }
        controller->purgeCachedPreviews(keys[i], true, false, false);
    }
    return true;
}

QList<VXExploreKey> keysOf(VXExploreService* catalog, const QString& folder, int count) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < count; ++i) {
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))), &key);
        if (key.isValid()) keys << key;
    }
    return keys;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int dated = argc > 3 ? std::max(1, atoi(argv[3])) : 1000;

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog || !benchsettings::startService(dir.path() + "/settings")) {
        std::fprintf(stderr, "the catalog or the settings service cannot be opened\n");
        return 1;
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    QStringList sources;
    for (int i = 0; i < 8; ++i) {
        const QString source = dir.path() + QString("/source%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(source, 64, 48)) return 1;
        sources << source;
    }
    const QString turnFolder = dir.path() + "/turn", dateFolder = dir.path() + "/dates";
    QDir().mkpath(turnFolder);
    QDir().mkpath(dateFolder);
    if (!benchcatalog::linkPhotos(sources, turnFolder, photos, 6) ||
        !benchcatalog::linkPhotos(sources, dateFolder, dated, 6))
        return 1;
    VXExploreKey folderKey;
    int added = 0;
    qint64 catalogMs = 0;
    if (!benchcatalog::catalogFolder(catalog, turnFolder, &folderKey, &added, &catalogMs) ||
        !benchcatalog::catalogFolder(catalog, dateFolder, &folderKey, &added, &catalogMs))
        return 1;
    const QList<VXExploreKey> keys = keysOf(catalog, turnFolder, photos);
    const QList<VXExploreKey> datedKeys = keysOf(catalog, dateFolder, dated);
    if (keys.size() != photos || datedKeys.size() != dated) return 1;

    // Every photo has a pixel size and saved edit settings, a preview entry
    // with a thumbnail and a cached preview, so every part of a turn works.
    VXNDService* settings = VXNDService::sharedInstance();
    QStringList guids;
    catalog->guidsForKeys(keys, &guids);
    const QByteArray archive = benchsettings::archive(64, 48, false);
    VXImageRef thumb = benchphoto::gradientImage(64, 48);
    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    plugin->startup(&host, nullptr);
    BRController* controller = plugin->controller();
    if (controller) controller->activate();
    for (int i = 0; i < keys.size(); ++i) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(keys[i], 0, &item) != kVXNoErr || !item) return 1;
        VXExploreMetadata metadata = item->metadata();
        metadata.width = 64;
        metadata.height = 48;
        item->setMetadata(metadata);
        catalog->update(item, kVXExploreWriteProperties, QString());
        item->Release();
        settings->setSettingForPhoto(guids[i], archive, QString(), QString());
        VXQtPath path;
        catalog->pathFromKey(keys[i], &path);
        if (VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->makeCacheCopy(path, keys[i])) {
            entry->setHighQualityThumbnail(thumb, QString(), 1, QString());
            entry->Release();
        }
        if (VXImageCache* cache = controller ? controller->secondaryDiskCache() : nullptr)
            cache->write(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(keys[i]), 1, 1, "", thumb);
    }
    VXImageRelease(thumb);
    if (!controller) return 1;

    bool ok = true;
    int32_t direction = PCUndoCmdRotate::kRotate90CW;
    auto flip = [&] {
        direction = direction == PCUndoCmdRotate::kRotate90CW ? PCUndoCmdRotate::kRotate90CCW
                                                              : PCUndoCmdRotate::kRotate90CW;
    };
    const double direct = benchstats::medianTime(runs, [&] {
        ok = rotateDirectly(catalog, settings, controller, keys, guids, direction) && ok;
        flip();
    });
    const double command = benchstats::medianTime(runs, [&] {
        ok = controller->rotate(keys, direction) == kVXNoErr && ok;
        flip();
    });

    // Paste and reset over the same photos (merged paste of a film grain,
    // reset of the effects settings).
    const QByteArray grain = benchsettings::archive(64, 48, true);
    QUndoStack undo;
    double pasteLatency = 0, resetLatency = 0;
    const double pasteDirect = benchstats::medianTime(runs, [&] {
        ok = settingsDirectly(settings, guids,
                              [&](const QByteArray&, QByteArray* after) {
                                  *after = grain;
                                  return true;
                              }) &&
             ok;
    });
    const double paste = benchstats::medianTime(runs, [&] {
        ok = pushTimed(&undo, new PCUndoCmdPaste(grain, true, {}, guids), &pasteLatency) && ok;
    });
    const double resetDirect = benchstats::medianTime(runs, [&] {
        ok = settingsDirectly(settings, guids,
                              [&](const QByteArray& before, QByteArray* after) {
                                  return PCUndoCmdResetPhotoSettings::resetArchive(
                                             before.isEmpty() ? grain : before,
                                             PCUndoCmdResetPhotoSettings::partForKind(3), after) == kVXNoErr;
                              }) &&
             ok;
        settingsDirectly(settings, guids, [&](const QByteArray&, QByteArray* after) {
            *after = grain;
            return true;
        });
    });
    const double reset = benchstats::medianTime(runs, [&] {
        ok = pushTimed(&undo, new PCUndoCmdResetPhotoSettings(3, guids), &resetLatency) && ok;
        undo.undo(); // the grain again for the next run
    });

    // The capture-date shift: the dialog answered with "+1".
    QList<VXPhotoLocation*> locations;
    for (const VXExploreKey& key : datedKeys) {
        VXPhotoLocation* location = nullptr;
        if (VXPhotoLocationFactory::initialize(key, &location) == kVXNoErr && location) locations << location;
        BRCaptureDateDialog::writeCaptureDate(key, QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    }
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<BRCaptureDateDialog*>(widget)) {
                dialog->timeZoneButton()->setChecked(true);
                dialog->timeZoneComboBox()->setCurrentText("+1");
            }
        return int(QDialog::Accepted);
    });
    int shifted = 0;
    const double shift = benchstats::medianTime(runs, [&] {
        BRCaptureDateDialog dialog(nullptr);
        ok = dialog.run(datedKeys.first(), locations) && ok;
        shifted = int(dialog.changes().size());
    });
    const double shiftDirect = benchstats::medianTime(runs, [&] {
        for (const VXExploreKey& key : datedKeys)
            ok = BRCaptureDateDialog::writeCaptureDate(key, QDateTime(QDate(2024, 6, 2), QTime(1, 0))) == 0 &&
                 ok;
    });
    TessolDialogSeam::setResponder({});
    for (VXPhotoLocation* location : locations)
        location->Release();

    std::printf("photos %d turned, %d dated, %d runs%s\n", photos, dated, runs,
                ok ? "" : "  [a step failed]");
    std::printf("direct catalog, settings and cache writes %8.1f ms\n", direct * 1000);
    std::printf("rotate command, push to done              %8.1f ms\n", command * 1000);
    std::printf("ratio                                     %8.2f\n", direct > 0 ? command / direct : 0.0);
    std::printf("paste (merged), push to done              %8.1f ms\n", paste * 1000);
    std::printf("direct settings reads and writes          %8.1f ms\n", pasteDirect * 1000);
    std::printf("ratio                                     %8.2f\n",
                pasteDirect > 0 ? paste / pasteDirect : 0.0);
    std::printf("longest GUI wait during pastes            %8.1f ms\n", pasteLatency);
    std::printf("reset effects, push to done               %8.1f ms\n", reset * 1000);
    std::printf("direct reads, resets and writes           %8.1f ms\n", resetDirect * 1000);
    std::printf("ratio                                     %8.2f\n",
                resetDirect > 0 ? reset / resetDirect : 0.0);
    std::printf("longest GUI wait during resets            %8.1f ms\n", resetLatency);
    std::printf("capture-date shift (%d changed)          %8.1f ms\n", shifted, shift * 1000);
    std::printf("direct capture-date writes                %8.1f ms\n", shiftDirect * 1000);
    std::printf("ratio                                     %8.2f\n",
                shiftDirect > 0 ? shift / shiftDirect : 0.0);
    std::printf("peak resident                             %8ld MiB\n", benchstats::peakKiB() / 1024);

    plugin->shutdown();
    plugin.reset();
    catalog->shutdown();
    return ok ? 0 : 2;
}
