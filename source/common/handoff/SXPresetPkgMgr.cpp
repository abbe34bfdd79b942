#include "SXPresetPkgMgr.h"

#include "VXPresetConverter.h"

#include "sxassetmgr.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "vx/archive/VXUnzip.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// What one package may unpack to, checked before anything is written.
constexpr uint64_t kMaxEntryBytes = 100ull << 20; // one file
constexpr uint64_t kMaxPackageBytes = 1ull << 30; // the whole package
constexpr uint64_t kMaxRatio = 100;               // unpacked to packed, per file over 1 MB
constexpr uint64_t kMaxEntries = 10000;           // files and folders; real packages hold a few hundred

// The folder names of a package (the registry's folder names; compared
// without regard to case).
constexpr const char* kPresets = "Presets";
constexpr const char* kFilmGrains = "Film Grains";
constexpr const char* kBorders = "Borders";
constexpr const char* kTextures = "Textures";
constexpr const char* kBackgrounds = "Backgrounds";
constexpr const char* kSunFlare = "Sun Flares";
constexpr const char* kSky = "Skies";
constexpr const char* kGlobal = "Global";
constexpr const char* kUser = "User";
constexpr const char* kRawPresets = "Raw Presets";
constexpr const char* kColorTables = "Color Tables";
constexpr const char* kCustomBrushes = "Custom Brushes";
constexpr const char* kWatermarks = "Watermarks";
constexpr const char* kSmall = "Small";
constexpr const char* kLarge = "Large";
constexpr const char* kFactoryPresets = "Factory Presets";
constexpr const char* kTonerPresets = "Toner Presets";
constexpr const char* kTutorial = "Tutorial";
constexpr const char* kDuotonePresets = "Duotone Presets";
constexpr const char* kPhotoFilterPresets = "Photo Filter Presets";
constexpr const char* kFavorites = "Favorites";
constexpr const char* kLensPresets = "Lens Presets";
constexpr const char* kLensBlurPresets = "Lens Blur Presets";
constexpr const char* kContent = "Content";

constexpr const char* kTitle = "Install Preset Package";
constexpr const char* kLegacyExtension = "vxeffects";

bool is(const QString& name, const char* folder) {
    return name.compare(QLatin1String(folder), Qt::CaseInsensitive) == 0;
}

// A name that may become one path component: as a typed name, never one
// holding a control character (it would reach a folder or file name and the
// log as it is).
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0)) &&
           !VXQtPathUtils::holdsControlCharacter(name);
}

// Whether path lies strictly inside folder (both cleaned, links resolved
// where they exist).
bool insideFolder(const QString& path, const QString& folder) {
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (f.isEmpty() || parent.isEmpty()) return false;
    return VXQtPathUtils::isPathInsideFolder(parent, f);
}

struct Placement {
    enum What { kSkip, kInstall, kRaw };
    What what = kSkip;
    int32_t kind = 0;
    QString category;
    VXProductRef product = nullptr; // the product folder's product, if any
};

Placement install(int32_t kind, const QString& category, VXProductRef product) {
    Placement p;
    p.what = Placement::kInstall;
    p.kind = kind;
    p.category = category;
    p.product = product;
    return p;
}

// A file of the last folder in `folders` (a category; a folder nested in a
// category is a category of its own).
Placement categorised(int32_t kind, const QStringList& folders, VXProductRef product) {
    return folders.isEmpty() ? Placement() : install(kind, folders.last(), product);
}

// A file lying directly in its kind folder.
Placement direct(int32_t kind, const QStringList& folders, VXProductRef product,
                 const QString& category = {}) {
    return folders.isEmpty() ? install(kind, category, product) : Placement();
}

int32_t sizedKind(const QString& kindName, bool large) {
    if (is(kindName, kBorders)) return large ? 6 : 5;
    if (is(kindName, kTextures)) return large ? 8 : 7;
    if (is(kindName, kSunFlare)) return large ? 24 : 23;
    if (is(kindName, kSky)) return large ? 26 : 25;
    return 0;
}

// Files in a "Small" or "Large" folder, under an optional category.
Placement sized(const QString& kindName, const QStringList& folders, VXProductRef product) {
    if (folders.isEmpty()) return {};
    const bool large = is(folders.last(), kLarge);
    if (!large && !is(folders.last(), kSmall)) return {};
    const int32_t kind = sizedKind(kindName, large);
    if (!kind) return {};
    return install(kind, folders.size() >= 2 ? folders.at(folders.size() - 2) : QString(), product);
}

Placement productFolder(const QStringList& folders, VXProductRef product, bool content) {
    if (folders.isEmpty()) return {};
    const QString& n = folders.first();
    const QStringList rest = folders.mid(1);
    if (is(n, kFilmGrains)) return direct(4, rest, product);
    if (is(n, kBackgrounds)) return categorised(9, rest, product);
    if (is(n, kBorders) || is(n, kTextures) || is(n, kSky)) {
        if (!content) return sized(n, rest, product);
        return categorised(is(n, kBorders) ? 6 : is(n, kTextures) ? 8 : 26, rest, product);
    }
    if (is(n, kColorTables)) return categorised(20, rest, product);
    if (is(n, kFactoryPresets)) return categorised(10, rest, product);
    if (is(n, kTonerPresets)) return direct(11, rest, product);
    if (is(n, kTutorial)) return direct(12, rest, product);
    if (is(n, kDuotonePresets)) return direct(13, rest, product);
    if (is(n, kLensBlurPresets)) return direct(17, rest, product);
    if (is(n, kPhotoFilterPresets)) return direct(14, rest, product);
    if (is(n, kFavorites)) return direct(15, rest, product, QString::fromLatin1(kFavorites));
    if (is(n, kLensPresets)) return direct(16, rest, product);
    if (is(n, kContent)) return productFolder(rest, product, true);
    return {};
}

// A registry product by name, without regard to case.
VXProductRef productNamed(const QString& name) {
    for (int32_t id = 1; id < 64; ++id) {
        VXProductRef p = VXProductGetProductByID(id);
        if (p && is(name, VXCFStringToStd(VXProductGetName(p)).c_str())) return p;
    }
    return nullptr;
}

// Where a file of the package goes, from the folders above it (the root
// folder taken off). A known folder nested in an unknown one counts.
Placement place(const QStringList& folders) {
    for (int k = 0; k < folders.size(); ++k) {
        const QString& n = folders.at(k);
        const QStringList rest = folders.mid(k + 1);
        if (is(n, kPresets)) return categorised(3, rest, nullptr);
        if (is(n, kFilmGrains)) return direct(4, rest, nullptr);
        if (is(n, kBackgrounds)) return categorised(9, rest, nullptr);
        if (is(n, kBorders) || is(n, kTextures) || is(n, kSunFlare) || is(n, kSky))
            return sized(n, rest, nullptr);
        if (is(n, kGlobal) || is(n, kUser)) {
            VXProductRef product = rest.isEmpty() ? nullptr : productNamed(rest.first());
            return product ? productFolder(rest.mid(1), product, false) : Placement();
        }
        if (is(n, kRawPresets)) {
            Placement p;
            if (rest.isEmpty()) p.what = Placement::kRaw;
            return p;
        }
        if (is(n, kColorTables)) return categorised(20, rest, nullptr);
        if (is(n, kCustomBrushes)) return categorised(21, rest, nullptr);
        if (is(n, kWatermarks)) return categorised(22, rest, nullptr);
    }
    return {};
}

// A plain copy into a new file: no temporary-file dance and no flush to
// disk per file, which would make a package of a thousand files crawl; the
// caller puts the copy in place by renaming it.
bool copyFile(const QString& from, const QString& to) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return false;
    }
    return out.flush() && out.error() == QFileDevice::NoError;
}

QWidget* dialogParent() {
    return TessolApplication::dialogParent();
}

void openLogFile() {
    CFURLRef url = nullptr;
    if (VXProductGetLogFilePathCopy(VXProductGetProduct(kVXProductGrowix, nullptr), &url) || !url) return;
    UInt8 buffer[4096];
    if (CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer))
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromUtf8(reinterpret_cast<const char*>(buffer))));
    CFRelease(url);
}

// Runs `work` on a thread of its own while the GUI thread's event loop keeps
// turning (the local server's queued requests, timers, repaints; user input
// waits); on any other thread, or when no thread can be started, right here.
void runOffGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker;
    try {
        worker = std::thread([&work, done, app] {
            work();
            done->store(true);
            // Wakes the wait below.
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        VXLogWithParams(kVXLogInfo, "SXPresetPkgMgr", kVXErrNoWorker,
                        "No thread for the preset package; it is installed on the calling thread.");
        work();
        return;
    }
    QEventLoop loop;
    while (!done->load())
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
}

// One run's state: the product lists and the current package's counts.
class Installer {
public:
    Installer(const SXPresetPkgMgr::Hooks& hooks, SXPresetPkgReport* report)
        : mHooks(hooks), mReport(report) {
        // The layers product takes borders, textures, backgrounds, colour
        // tables, brushes, watermarks and skies from outside product
        // folders; film grains and sun flares go to no product.
        if (VXProductRef host = VXProductGetProduct(kVXProductStratix, nullptr)) mHostList.push_back(host);
        if (mHooks.presetProducts)
            for (const auto& [ext, product] : mHooks.presetProducts())
                if (product) mByExtension[ext.toLower()].push_back(product);
    }

    // Installs the current entry (a file) placed by `placement`.
    void installFile(VXUnzipRef unzip, const QString& entryName, const Placement& placement);
    // Hands the raw presets gathered so far to the preset service.
    void finishRawPresets();
    bool tempReady() {
        if (!mTemp.isValid()) {
            VXLogWithParams(kVXLogError, "SXPresetPkgMgr", kVXErrFileWrite,
                            "No temporary folder for unpacking preset packages: %s",
                            qPrintable(mTemp.errorString()));
            return false;
        }
        return true;
    }

private:
    std::vector<VXProductRef> productsFor(const Placement& p, const QString& fileName) const {
        if (p.product) return {p.product};
        switch (p.kind) {
        case 3:
        case 15:
        case 16:
            return mByExtension.value(QFileInfo(fileName).suffix().toLower());
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 20:
        case 21:
        case 22:
        case 25:
        case 26:
            return mHostList;
        default:
            return {};
        }
    }
    void failed(const QString& what) {
        ++mReport->errorCount;
        VXLogWithParams(kVXLogInfo, "SXPresetPkgMgr", kVXErrFileWrite, "Install Failed - %s",
                        qPrintable(what));
    }

    const SXPresetPkgMgr::Hooks& mHooks;
    SXPresetPkgReport* mReport;
    std::vector<VXProductRef> mHostList;
    QHash<QString, std::vector<VXProductRef>> mByExtension;
    QTemporaryDir mTemp; // private (0700): nothing else writes here
    QString mRawFolder;
    int mRawCount = 0;
    int mEntrySerial = 0;
};

void Installer::installFile(VXUnzipRef unzip, const QString& entryName, const Placement& placement) {
    const QString fileName = entryName.section('/', -1);
    if (placement.what == Placement::kRaw) {
        if (!tempReady()) return failed(entryName);
        if (mRawFolder.isEmpty()) {
            mRawFolder = mTemp.path() + "/raw";
            if (!QDir().mkpath(mRawFolder)) return failed(mRawFolder);
        }
        const QString target = mRawFolder + "/" + fileName;
        if (VXUnzipExtractCurrentFile(unzip, target.toStdString())) return failed(target);
        ++mRawCount;
        return;
    }
    if (QFileInfo(fileName).suffix().compare(QLatin1String(kLegacyExtension), Qt::CaseInsensitive) == 0) {
        // A legacy effects preset becomes an edit preset of the package's
        // category (the package's name when it names none), converted from
        // a copy unpacked under a name of our own.
        if (!tempReady()) return failed(entryName);
        const QString extracted = mTemp.path() + "/" + QString::number(++mEntrySerial) + ".VXEffects";
        if (VXUnzipExtractCurrentFile(unzip, extracted.toStdString())) return failed(entryName);
        const QString category = placement.category.isEmpty() ? mReport->packageName : placement.category;
        const QString name = QFileInfo(fileName).completeBaseName();
        VXResult err = kVXNoErr;
        if (mHooks.convertLegacyPreset) {
            err = mHooks.convertLegacyPreset(category, name, extracted);
        } else {
            VXPresetConverter converter;
            converter.setSkipExisting(false);
            err = converter.convertPresetFile(category, name, extracted);
        }
        QFile::remove(extracted);
        if (err) return failed(entryName);
        ++mReport->legacyCount;
        ++mReport->installedCount;
        return;
    }
    const std::vector<VXProductRef> products = productsFor(placement, fileName);
    if (products.empty()) {
        ++mReport->skippedCount;
        return;
    }
    if (!placement.category.isEmpty() && !plainName(placement.category)) return failed(entryName);
    if (!tempReady()) return failed(entryName);
    // Unpacked under a name of our own: the entry's name never touches a
    // folder another program or product reads.
    const QString extracted = mTemp.path() + "/" + QString::number(++mEntrySerial);
    if (VXUnzipExtractCurrentFile(unzip, extracted.toStdString())) return failed(entryName);
    bool written = false, error = false;
    QString failure;
    for (size_t i = 0; i < products.size(); ++i) {
        VXProductRef product = products[i];
        if ((placement.kind == 5 || placement.kind == 7) && mHooks.bordersTexturesFlat &&
            mHooks.bordersTexturesFlat(product))
            continue;
        const QString kindFolder =
            QString::fromStdString(VXProductGetSupportPath(product, 1, placement.kind));
        if (kindFolder.isEmpty()) {
            error = true;
            failure = entryName;
            continue;
        }
        const QString folder =
            placement.category.isEmpty() ? kindFolder : kindFolder + "/" + placement.category;
        const QString destination = folder + "/" + fileName;
        if (!QDir().mkpath(folder) || !insideFolder(destination, kindFolder)) {
            error = true;
            failure = destination;
            continue;
        }
        // The last product takes the unpacked file itself when it can be
        // renamed there; otherwise it is copied beside the destination
        // first and then put in its place, so a failed copy never costs
        // the file that was there.
        if (i + 1 == products.size() && std::rename(QFile::encodeName(extracted).constData(),
                                                    QFile::encodeName(destination).constData()) == 0) {
            written = true;
            mReport->extras.append(qMakePair(int(placement.kind), destination));
            continue;
        }
        // A new name of our own (never one chosen in advance, which a
        // link could wait at), removed again unless it took the place.
        VXFileMgr::TempFile partial(QFile::encodeName(folder).toStdString(), std::string(),
                                    VXFileMgr::TempFile::Kind::kInPrivateFolder);
        if (!partial.ok() || !copyFile(extracted, QFile::decodeName(partial.path().c_str())) ||
            partial.replace(QFile::encodeName(destination).toStdString()) != 0) {
            error = true;
            failure = destination;
            continue;
        }
        written = true;
        mReport->extras.append(qMakePair(int(placement.kind), destination));
    }
    QFile::remove(extracted);
    if (error)
        failed(failure);
    else if (written)
        ++mReport->installedCount;
    else
        ++mReport->skippedCount;
}

void Installer::finishRawPresets() {
    if (mRawFolder.isEmpty()) return;
    const int n = mRawCount;
    VXResult err = kVXErrNotFound;
    if (n > 0) {
        if (mHooks.ingestRawPresets) {
            err = mHooks.ingestRawPresets(VXQtPath(mRawFolder, true));
        } else if (VXNDService* nd = VXNDService::sharedInstance()) {
            err = nd->ingestPresets(VXQtPath(mRawFolder, true), true, true);
        }
    }
    if (n > 0 && (err == kVXNoErr || err == -100)) {
        mReport->installedCount += n;
    } else if (n > 0) {
        mReport->errorCount += n;
        VXLogWithParams(kVXLogInfo, "SXPresetPkgMgr", err, "Installing Raw Presets Failed");
    }
    QDir(mRawFolder).removeRecursively();
    mRawFolder.clear();
    mRawCount = 0;
}

QString reportText(const SXPresetPkgReport& r) {
    // One paragraph a sentence; each count takes the language's plural forms.
    const QString gap = QStringLiteral("\n\n");
    QString text =
        QObject::tr("The preset package \"%1\" has installed %n new files.", nullptr, int(r.installedCount))
            .arg(r.packageName) +
        gap;
    if (r.skippedCount)
        text += QObject::tr("%n files were not installed because no product here uses them.", nullptr,
                            int(r.skippedCount)) +
                gap;
    if (r.legacyCount)
        text += QObject::tr("%n legacy effects presets were converted into edit presets.", nullptr,
                            int(r.legacyCount)) +
                gap;
    if (r.errorCount == 1)
        text += QObject::tr("There was 1 error. Press the Show Log button to see it.");
    else if (r.errorCount)
        text += QObject::tr("There were %n errors. Press the Show Log button to see the errors.", nullptr,
                            int(r.errorCount));
    else
        text += QObject::tr("There were no errors.");
    return text;
}

} // namespace

SXPresetPkgMgr* SXPresetPkgMgr::instance() {
    static SXPresetPkgMgr* manager = new SXPresetPkgMgr;
    return manager;
}

SXPresetPkgMgr::SXPresetPkgMgr() {
    mTimer = new QTimer(this);
    mTimer->setSingleShot(true);
    mTimer->setInterval(250);
    connect(mTimer, &QTimer::timeout, this, &SXPresetPkgMgr::installTimerSlot);
}

void SXPresetPkgMgr::setHooks(const Hooks& hooks) {
    mHooks = hooks;
}

void SXPresetPkgMgr::setQueueInterval(int ms) {
    mTimer->setInterval(ms);
}

void SXPresetPkgMgr::queueInstall(const QList<VXQtPath>& paths) {
    if (paths != mPendingPackages) mPendingPackages = paths;
    mTimer->start();
}

void SXPresetPkgMgr::installTimerSlot() {
    const QList<VXQtPath> paths = mPendingPackages;
    mPendingPackages.clear();
    installPackages(paths, true);
}

void SXPresetPkgMgr::installPackages(const QList<VXQtPath>& paths, bool ask) {
    if (!mMutex.tryLock(0)) {
        VXLogWithParams(kVXLogInfo, "SXPresetPkgMgr", kVXErrNotSupported,
                        "Preset packages are being installed; %d more were not taken.", int(paths.size()));
        return;
    }
    mReports.clear();
    for (const VXQtPath& path : paths)
        installPackage(path, ask);
    // The asset manager is told of every new extra and the panes' lists
    // are read again.
    bool any = false;
    for (const SXPresetPkgReport& report : mReports)
        for (const auto& extra : report.extras) {
            KMFAssetMessage message;
            message.kind = KMFAssetMessage::kAssetAdded;
            message.assetType = extra.first;
            message.path = VXQtPath(extra.second);
            message.user = true;
            SXAssetMgr::instance()->postMessage(message);
            any = true;
        }
    mMutex.unlock();
    if (any) SXAssetMgr::instance()->loadAssets();
}

VXResult SXPresetPkgMgr::installPackage(const VXQtPath& path, bool ask) {
    SXPresetPkgReport report;
    report.packageName = QFileInfo(path.toString()).completeBaseName();
    if (ask) {
        const QString text = tr("This will install the \"%1\" preset package.  Do you want to continue?")
                                 .arg(report.packageName);
        if (TessolMessageBox::question(dialogParent(), tr(kTitle), text, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::Yes) != QMessageBox::Yes) {
            mReports.append(report);
            return kVXNoErr;
        }
    }
    report.confirmed = true;

    // Read, checked and unpacked on a thread of its own: a large package
    // takes a while, and the GUI thread keeps answering the local link and
    // repainting meanwhile. The questions and the preset service stay here.
    enum class Refusal { kNone, kUnreadable, kLimits };
    Refusal refusal = Refusal::kNone;
    std::string why;
    VXResult err = kVXNoErr;
    Installer installer(mHooks, &report);
    runOffGuiThread([&] {
        VXUnzipOwner unzip(VXUnzipCreate());
        err = VXUnzipOpen(unzip.get(), path.toString().toStdString());
        if (!err) err = VXUnzipSetFirstFileCurrent(unzip.get());
        if (err) {
            refusal = Refusal::kUnreadable;
            return;
        }
        // A package comes from anywhere: what it would unpack to (and how
        // many entries it holds) is checked from its directory before
        // anything is written, and extraction stops at the declared size.
        // Presets, looks and watermarks are small; the limits leave
        // textures and LUTs ample room.
        err =
            VXUnzipCheckLimits(unzip.get(), {kMaxEntryBytes, kMaxPackageBytes, kMaxRatio, kMaxEntries}, &why);
        if (!err) {
            const QStorageInfo volume(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
            const uint64_t needed = VXUnzipGetTotalUncompressedSize(unzip.get());
            if (volume.isValid() && volume.bytesAvailable() >= 0 &&
                needed > uint64_t(volume.bytesAvailable())) {
                why = "it needs " + std::to_string(needed) + " bytes and the disk has " +
                      std::to_string(volume.bytesAvailable());
                err = kVXErrDiskFull;
            }
        }
        if (err) {
            refusal = Refusal::kLimits;
            return;
        }
        // The first entry is normally the package's root folder; its name is
        // taken off the names below it and never looked at itself.
        const QString first = QString::fromStdString(VXUnzipGetCurrentFileNameCopy(unzip.get()));
        const QString root = first.endsWith('/') ? first : QString();
        while (!(err = VXUnzipSetNextFileCurrent(unzip.get()))) {
            if (VXUnzipIsCurrentFileFolder(unzip.get())) continue;
            const std::string raw = VXUnzipGetCurrentFileNameCopy(unzip.get());
            const QString name = QString::fromStdString(raw);
            QStringList parts = name.split('/', Qt::KeepEmptyParts);
            const bool safe = VXUnzipIsSafeEntryName(raw) && !VXUnzipIsCurrentFileLink(unzip.get()) &&
                              raw.find('\0') == std::string::npos &&
                              std::all_of(parts.begin(), parts.end(), plainName);
            if (!safe) {
                ++report.errorCount;
                VXLogWithParams(kVXLogError, "SXPresetPkgMgr", kVXErrBadArgument,
                                "Install Failed - entry \"%s\" is not a plain relative name",
                                qPrintable(VXQtPathUtils::visibleControlCharacters(name)));
                continue;
            }
            if (!root.isEmpty() && name.startsWith(root)) parts = name.mid(root.size()).split('/');
            parts.removeLast(); // the file name
            const Placement placement = place(parts);
            if (placement.what == Placement::kSkip) {
                ++report.skippedCount;
                continue;
            }
            installer.installFile(unzip.get(), name, placement);
        }
        if (err == kVXErrNotFound) {
            err = kVXNoErr; // the end of the archive
        } else if (err) {
            // Damaged past this point: what came before stays installed.
            report.result = err;
            ++report.errorCount;
            VXLogWithParams(kVXLogError, "SXPresetPkgMgr", err, "Preset package %s is damaged.",
                            qPrintable(path.toString()));
        }
    });
    if (refusal == Refusal::kUnreadable) {
        report.result = err;
        report.text =
            tr("The preset package \"%1\" could not be installed: it cannot be read, or it is damaged "
               "or incomplete.")
                .arg(report.packageName);
        VXLogWithParams(kVXLogError, "SXPresetPkgMgr", err, "Preset package %s cannot be read.",
                        qPrintable(path.toString()));
        mReports.append(report);
        if (ask) TessolMessageBox::warning(dialogParent(), tr(kTitle), report.text);
        return err;
    }
    if (refusal == Refusal::kLimits) {
        report.result = err;
        report.text = tr("The preset package \"%1\" was not installed: %2.")
                          .arg(report.packageName, QString::fromStdString(why));
        VXLogWithParams(kVXLogError, "SXPresetPkgMgr", err, "Preset package %s refused: %s.",
                        qPrintable(path.toString()), why.c_str());
        mReports.append(report);
        if (ask) TessolMessageBox::warning(dialogParent(), tr(kTitle), report.text);
        return err;
    }
    installer.finishRawPresets();
    report.text = reportText(report);
    mReports.append(report);
    if (!ask) return report.result;

    if (report.errorCount) {
        TessolMessageBox box(QMessageBox::Warning, tr(kTitle), report.text, QMessageBox::NoButton,
                             dialogParent());
        box.addButton(tr("Close"), QMessageBox::AcceptRole);
        QPushButton* showLog = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
        const int answer = box.exec();
        if (box.clickedButton() == showLog || answer == TessolDialogSeam::customButtonAnswer(1)) {
            if (mHooks.showLog)
                mHooks.showLog();
            else
                openLogFile();
        }
    } else {
        TessolMessageBox::question(dialogParent(), tr(kTitle), report.text, QMessageBox::Close,
                                   QMessageBox::Close);
    }
    return report.result;
}

#include "moc_SXPresetPkgMgr.cpp"
