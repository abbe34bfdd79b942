// The browse module's developer tools: a photo's metadata shown or saved as
// text, the catalog's and the cloud-sync service's databases dumped to
// text files, cataloging a folder on demand, and the performance overlay's
// text. Every failure is shown; nothing is left half written.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QThread>

#include <fstream>
#include <string>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QString trPlugin(const char* text) {
    // Free functions have no tr() of their own; naming the class as context puts these strings
    // with those BRPlugin translates through tr().
    return QCoreApplication::translate("BRPlugin", text);
}

// The metadata record as "Label: value" lines, the fields that hold a value.
QString metadataShowText(const VXExploreMetadataProperties& m) {
    QStringList lines;
    auto add = [&lines](const char* label, const QString& value) {
        // An empty value produces no line, so callers need not test text fields first. Both
        // placeholders are filled in one arg() call, so a "%1" inside the photo's own text is kept
        // as text and not replaced.
        if (!value.isEmpty()) lines << QStringLiteral("%1: %2").arg(QLatin1String(label), value);
    };
    auto addInt = [&lines](const char* label, int32_t value) {
        // Numbers have no empty state here, so the line is written for zero too: an unrated photo
        // with rating 0 gives "Rating: 0".
        lines << QStringLiteral("%1: %2").arg(QLatin1String(label)).arg(value);
    };
    add("Make", m.make);
    add("Model", m.model);
    add("Lens Make", m.lensMake);
    add("Lens Model", m.lensModel);
    addInt("Width", m.width);
    addInt("Height", m.height);
    add("Color Profile", m.colorProfile);
    addInt("Orientation", m.orientation);
    if (m.captureDate.isValid()) add("Capture Date", m.captureDate.toString(Qt::ISODate));
    if (m.changedDate.isValid()) add("Changed Date", m.changedDate.toString(Qt::ISODate));
    add("Shutter Speed", m.shutterSpeed);
    add("Aperture", m.apertureString);
    add("Focal Length", m.focalLengthString);
    add("Exposure Bias", m.exposureBias);
    add("ISO", m.iso);
    add("Flash", m.flash);
    add("Exposure Program", m.exposureProgram);
    add("Metering Mode", m.meteringMode);
    add("White Balance", m.whiteBalance);
    add("Camera Serial Number", m.cameraSN);
    // An empty list joins to an empty string, which add() then drops. The keyword lists below rely
    // on the same.
    add("Artists", m.artists.join(QStringLiteral("; ")));
    add("GPS", m.gps);
    add("GPS Altitude", m.gpsAltitude);
    add("GPS Direction", m.gpsDirection);
    add("User Comments", m.userComments);
    addInt("Rating", m.rating);
    add("Label", m.label);
    addInt("User Flag", m.userFlag);
    add("Keywords", m.keywords.join(QStringLiteral(", ")));
    add("Hierarchical Keywords", m.hierarchicalKeywords.join(QStringLiteral(", ")));
    add("Title", m.title);
    add("Headline", m.headline);
    add("Description", m.description);
    add("Copyright", m.copyright);
    add("Copyright URL", m.copyrightURL);
    add("Usage Terms", m.usageTerms);
    add("Credit Line", m.creditLine);
    add("Source", m.source);
    add("City", m.locationCity);
    add("State", m.locationState);
    add("Country", m.locationCountry);
    add("Sublocation", m.sublocation);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Lookup and read errors come back as text in place of the metadata, so a caller cannot tell them
// apart by testing for an empty string. An empty path gives an empty result.
QString BRPlugin::metadataText(const QString& path) {
    if (path.isEmpty()) return QString();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    // A missing catalog is turned into an error code here, so the return below covers it and
    // catalog can be used without another test afterwards.
    const VXResult kr = catalog ? catalog->keyFromPath(VXQtPath(path), &key) : kVXErrNullObject;
    if (kr != kVXNoErr) return QStringLiteral("VXExploreService::keyFromPath() error: %1").arg(kr);
    VXExploreBaseItem* item = nullptr;
    const VXResult rr = catalog->readCopy(key, kVXExploreReadWithoutChildren, &item);
    // A read that reports success but delivers no item is treated as a failure too, and is shown
    // with kVXErrNotFound as its code.
    if (rr != kVXNoErr || !item)
        return QStringLiteral("VXExploreService::getFileMetadata() error: %1")
            .arg(rr != kVXNoErr ? rr : kVXErrNotFound);
    VXExploreBaseItemOwner owner(item);
    const int32_t type = item->type();
    // Other item types, such as folders, are not asked for metadata; they end in the same "No
    // metadata" text as a photo whose copy is null.
    const bool photo =
        type == kVXExploreItemPhoto || type == kVXExploreItemVersion || type == kVXExploreItemVideo;
    VXExploreMetadataCopy* copy = photo ? item->metadataCopy() : nullptr;
    if (!copy) return QStringLiteral("No metadata for this image.");
    QString text;
    {
        // The inner braces end the lock before copy->Release() below. Without them the locker
        // would outlive this method's reference and unlock a copy that might already be gone.
        VXExploreMetadataLocker lock(copy);
        text = metadataShowText(copy->properties());
    }
    copy->Release();
    return text;
}

QString BRPlugin::firstTargetPath() {
    if (!mController) return QString();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // Targets whose path cannot be found are passed over, so the result may belong to a later key
    // than the first. If none has a path, the empty result makes the show and dump slots do
    // nothing.
    for (const VXExploreKey& key : mController->targetKeys(true, false)) {
        VXQtPath path;
        if (catalog && catalog->pathForKey(key, &path) == kVXNoErr && !path.isEmpty()) return path.toString();
    }
    return QString();
}

void BRPlugin::debugBox(bool warning, const QString& title, const QString& text) {
    // Stored before the box opens, so the message can already be read while the box is on screen.
    // The form is "title: text".
    mLastDebugMessage = title + QStringLiteral(": ") + text;
    if (warning)
        TessolMessageBox::warning(nullptr, title, text);
    else
        TessolMessageBox::information(nullptr, title, text);
}

void BRPlugin::onShowMetaData() {
    showMetaDataOf(firstTargetPath());
}

void BRPlugin::showMetaDataOf(const QString& path) {
    if (path.isEmpty()) return;
    QString text = metadataText(path);
    if (text.isEmpty()) text = trPlugin("No metadata found.");
    // Only the file name goes into the title: /photos/a.jpg gives "MetaData for a.jpg".
    debugBox(false, trPlugin("MetaData for ") + QFileInfo(path).fileName(), text);
}

void BRPlugin::onDumpMetaData() {
    dumpMetaDataOf(firstTargetPath());
}

void BRPlugin::dumpMetaDataOf(const QString& path) {
    if (path.isEmpty()) return;
    // The text is fetched before the file name is asked for, so the user is not sent through the
    // chooser when there is nothing to save.
    const QString text = metadataText(path);
    if (text.isEmpty()) {
        debugBox(false, trPlugin("MetaData"), trPlugin("No metadata found."));
        return;
    }
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    const QString file = TessolDialogSeam::getSaveFileName(
        window, trPlugin("Save MetaData Dump..."), QStringLiteral("metadata.txt"), QString(), nullptr);
    if (file.isEmpty()) {
        mLastDebugMessage = QStringLiteral("cancelled");
        return;
    }
    // Written whole through a temporary file, or the old file stays.
    QSaveFile out(file);
    const QByteArray bytes = text.toUtf8();
    // The tests run in order and stop at the first failure, so commit() is reached only when every
    // byte was accepted. The count is compared with the UTF-8 size, because a letter such as é is
    // one character but two bytes.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        debugBox(true, trPlugin("MetaData"),
                 trPlugin("The metadata could not be written to %1: %2").arg(file, out.errorString()));
        return;
    }
    mLastDebugMessage = QStringLiteral("written ") + file;
}

void BRPlugin::onDumpMetaDataDatabase() {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    const QString file = TessolDialogSeam::getSaveFileName(
        window, trPlugin("Save MetaData Database..."), QStringLiteral("database.txt"), QString(), nullptr);
    if (file.isEmpty()) {
        mLastDebugMessage = QStringLiteral("cancelled");
        return;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // The catalog writes the file itself; this slot only supplies the path and reports the result.
    // A missing catalog takes the same error route as a failed dump.
    const VXResult r = catalog ? catalog->dumpDatabase(VXQtPath(file)) : kVXErrNullObject;
    if (r != kVXNoErr) {
        debugBox(true, trPlugin("MetaData"),
                 trPlugin("The catalog database could not be written to %1: error %2").arg(file).arg(r));
        return;
    }
    mLastDebugMessage = QStringLiteral("written ") + file;
}

void BRPlugin::onDumpCloudDatabase() {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    const QString file = TessolDialogSeam::getSaveFileName(
        window, trPlugin("Save Cloud Database..."), QStringLiteral("database.txt"), QString(), nullptr);
    if (file.isEmpty()) {
        mLastDebugMessage = QStringLiteral("cancelled");
        return;
    }
    // The cloud-sync service keeps no database of its own in this build:
    // the dump is refused openly rather than leaving an empty file.
    if (!VXNimbrel::sharedInstance()) {
        // A missing service is only noted in mLastDebugMessage, while a present one leads to the
        // warning box below. The chosen file is not opened in either case.
        mLastDebugMessage = QStringLiteral("no cloud-sync service");
        return;
    }
    debugBox(true, trPlugin("MetaData"),
             trPlugin("The cloud database could not be written to %1: error %2")
                 .arg(file)
                 .arg(kVXErrNotSupported));
}

void BRPlugin::onCatalogFileSystem() {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    const QString folder =
        TessolDialogSeam::getExistingDirectory(window, trPlugin("Open Directory"), QString());
    if (folder.isEmpty()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    // The folder must already have a valid key in the catalog. A missing catalog, a failed lookup
    // and an invalid key all end in the same message.
    if (!catalog || catalog->keyFromPath(VXQtPath(folder), &key) != kVXNoErr || !key.isValid()) {
        debugBox(true, trPlugin("MetaData"),
                 trPlugin("VXExploreService::catalog() currently needs an already scanned folder."));
        return;
    }
    // The result is checked straight after the call. Success opens no box and leaves
    // mLastDebugMessage as it was.
    const VXResult r = catalog->catalogFolderSync(VXQtPath(folder), true);
    if (r != kVXNoErr)
        debugBox(true, trPlugin("MetaData"), trPlugin("VXExploreService::catalog() error: %1").arg(r));
}

void BRPlugin::onClearRamCache() {
    if (mController) mController->onClearRamCache();
}

void BRPlugin::onShowItemDebugInfo() {
    if (mController) mController->onShowItemDebugInfo();
}

// Both results are in bytes, and either pointer may be null. Values are stored as their lines are
// found, so a false return can still leave one of them set; true means both lines were seen.
bool BRPlugin::processMemory(uint64_t* resident, uint64_t* peak) {
    std::ifstream status("/proc/self/status");
    if (!status) return false;
    bool rss = false, hwm = false;
    std::string line;
    while (std::getline(status, line)) {
        auto value = [&line](size_t skip) {
            // strtoull skips the blanks after the label and stops at the unit. The kernel gives
            // these figures in kB, hence the factor: "VmRSS: 204800 kB" becomes 204800 * 1024 =
            // 209715200 bytes.
            return uint64_t(std::strtoull(line.c_str() + skip, nullptr, 10)) * 1024;
        };
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. Both labels are six characters long, so value(6) starts right behind
        // the colon.
        if (line.rfind("VmRSS:", 0) == 0) {
            if (resident) *resident = value(6);
            rss = true;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            if (peak) *peak = value(6);
            hwm = true;
        }
    }
    return rss && hwm;
}

QString BRPlugin::performanceOverlayText(const BRGridPerformanceStats& s, uint64_t resident, uint64_t peak) {
    // A fixed locale keeps the decimals the same whatever language the user runs: 1234.5 with two
    // decimals reads "1,234.50".
    const QLocale english(QLocale::English);
    auto fixed = [&english](double value, int decimals) { return english.toString(value, 'f', decimals); };
    // The times arrive in nanoseconds. Dividing by this gives milliseconds, so 2500000 is shown as
    // "2.50 ms"; the total job time is divided by a thousand times more and shown in seconds.
    const double ms = 1000000.0;
    QString t = QStringLiteral("<span style=\"color: white; font-size: 9pt;\">");
    t += QStringLiteral("Cache Size: ") + QString::number(s.memoryCacheCount) + QStringLiteral("<br/>");
    t += QStringLiteral("Queue Size: ") + QString::number(s.queuedTasks) + QStringLiteral("<br/>");
    // Shifting by 20 bits divides by 1048576 and drops the remainder: 209715200 bytes show as 200
    // mb.
    t += QStringLiteral("RAM: ") + QString::number(resident >> 20) + QStringLiteral(" mb  ");
    t += QStringLiteral("Peak: ") + QString::number(peak >> 20) + QStringLiteral(" mb<br/>");
    t += QStringLiteral("Total Job Time: ") + fixed(double(s.totalTime) / 1000000000.0, 2) +
         QStringLiteral(" s<br/>");
    t += QStringLiteral("Thumbnails: ") + QString::number(s.thumbnailJobs) + QStringLiteral("<br/>");
    t +=
        QStringLiteral("Thumb Job t: ") + fixed(double(s.thumbnailTime) / ms, 2) + QStringLiteral(" ms<br/>");
    t += QStringLiteral("Avg. Thumb t: ") + fixed(s.thumbnailAverage / ms, 2) + QStringLiteral(" ms<br/>");
    t +=
        QStringLiteral("Preview Job t: ") + fixed(double(s.previewTime) / ms, 0) + QStringLiteral(" ms<br/>");
    t += QStringLiteral("Avg. Preview t: ") + fixed(s.previewAverage / ms, 0) + QStringLiteral(" ms<br/>");
    // The two composite lines appear only once some composite time has been measured, so the
    // overlay is shorter until then.
    if (s.compositeTime > 0) {
        t += QStringLiteral("Composite t: ") + fixed(double(s.compositeTime) / ms, 0) +
             QStringLiteral(" ms<br/>");
        t += QStringLiteral("Avg. Composite t: ") + fixed(s.compositeAverage / ms, 0) +
             QStringLiteral(" ms<br/>");
    }
    t += QStringLiteral("</span>");
    return t;
}

void BRPlugin::onUpdatePerformanceStats() {
    if (!mController || !mController->isStarted()) return;
    BRGridController* grid = mController->gridController();
    BRGridPerformanceStats stats;
    // Without a grid the statistics keep their initial state and the overlay is still updated.
    if (grid) grid->performanceStats(grid, stats);
    // The zeros are what the overlay shows when processMemory() cannot read the figures, since its
    // result is not tested here.
    uint64_t resident = 0, peak = 0;
    processMemory(&resident, &peak);
    mController->setPerformanceText(performanceOverlayText(stats, resident, peak));
}
