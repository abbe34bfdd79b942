/*
 * Serves the host application with small static helpers that join Qt to the desktop, the X server,
 * D-Bus and the product library. Opening a log or folder goes through one launcher with fallbacks,
 * and when nothing can open it a message box shows the path. Finding the display's profile ends in
 * a cached ICC file or, failing that, an sRGB name. State kept between calls is small: two
 * replaceable hooks that stand in for the display and the desktop, and a short-lived list of
 * printer profiles behind a mutex. The remaining helpers compute tiles, preview sizes, settings
 * objects and texts from their arguments, the screens or the shared settings.
 */
#include "sxutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWindow>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolMessageBox.h"

void SXUtils::logMessage(const QString& text) {
    VXLogNoArgs(text.toUtf8().constData());
}

// On success the caller owns *data and must CFRelease it; on failure *data is null. An empty file
// is a success and gives a data object of length 0. Failures are reported with Qt's own file error
// numbers, passed through as the result.
VXResult SXUtils::readFileData(const QString& path, CFDataRef* data) {
    if (!data) return kVXErrNullObject;
    *data = nullptr;
    QFile file(path);
    // The fallback code keeps a failed open from returning 0 when Qt has recorded no cause.
    if (!file.open(QIODevice::ReadOnly)) return file.error() ? file.error() : QFileDevice::OpenError;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    // The size was taken before reading, so fewer bytes mean the read broke off and the partial
    // data is refused. More bytes are accepted, as with a file that grew meanwhile.
    if (bytes.size() < size) return file.error() ? file.error() : QFileDevice::ReadError;
    *data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size());
    return kVXNoErr;
}

namespace {

// The X server's answer through libxcb, opened at run time: the Qt platform
// plug-in that draws on X11 has it loaded already, and nothing else of the
// application talks to X directly.
QByteArray readX11IccProfile(int screenNumber) {
    // On any other platform, Wayland for instance, the answer is empty and the caller falls back
    // to sRGB.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return QByteArray();
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) return QByteArray();
    // These structs repeat libxcb's binary layout because its headers are not included. Field
    // order and widths must stay as they are: Cookie and ScreenIterator are passed by value, and
    // the replies are read straight from the library's memory.
    struct Cookie {
        unsigned int sequence;
    };
    struct InternReply {
        uint8_t response_type, pad0;
        uint16_t sequence;
        uint32_t length, atom;
    };
    struct PropertyReply {
        uint8_t response_type, format;
        uint16_t sequence;
        uint32_t length, type, bytes_after, value_len;
        uint8_t pad0[12];
    };
    // Only the leading member of libxcb's screen record is declared, which is enough to read the
    // root window. The type is therefore smaller than the real record and must not be copied or
    // used for pointer arithmetic.
    struct Screen {
        uint32_t root;
    };
    struct ScreenIterator {
        Screen* data;
        int rem;
        int index;
    };
    using Connect = void* (*)(const char*, int*);
    using Disconnect = void (*)(void*);
    using HasError = int (*)(void*);
    using GetSetup = const void* (*)(void*);
    using RootsIterator = ScreenIterator (*)(const void*);
    using ScreenNext = void (*)(ScreenIterator*);
    using InternAtom = Cookie (*)(void*, uint8_t, uint16_t, const char*);
    using InternAtomReplyFn = InternReply* (*)(void*, Cookie, void**);
    using GetProperty = Cookie (*)(void*, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    using GetPropertyReplyFn = PropertyReply* (*)(void*, Cookie, void**);
    using PropertyValue = void* (*)(const PropertyReply*);
    using PropertyLength = int (*)(const PropertyReply*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto getSetup = reinterpret_cast<GetSetup>(dlsym(xcb, "xcb_get_setup"));
    auto roots = reinterpret_cast<RootsIterator>(dlsym(xcb, "xcb_setup_roots_iterator"));
    auto next = reinterpret_cast<ScreenNext>(dlsym(xcb, "xcb_screen_next"));
    auto intern = reinterpret_cast<InternAtom>(dlsym(xcb, "xcb_intern_atom"));
    auto internReply = reinterpret_cast<InternAtomReplyFn>(dlsym(xcb, "xcb_intern_atom_reply"));
    auto getProperty = reinterpret_cast<GetProperty>(dlsym(xcb, "xcb_get_property"));
    auto propertyReply = reinterpret_cast<GetPropertyReplyFn>(dlsym(xcb, "xcb_get_property_reply"));
    auto value = reinterpret_cast<PropertyValue>(dlsym(xcb, "xcb_get_property_value"));
    auto valueLength = reinterpret_cast<PropertyLength>(dlsym(xcb, "xcb_get_property_value_length"));
    QByteArray data;
    // One symbol that cannot be resolved skips the whole query, so no null function pointer is
    // called below.
    if (connect && disconnect && hasError && getSetup && roots && next && intern && internReply &&
        getProperty && propertyReply && value && valueLength) {
        int defaultScreen = 0;
        // A null display name means the one in the DISPLAY variable. This opens a separate
        // connection, so the requests here do not mix with those of Qt's own.
        void* c = connect(nullptr, &defaultScreen);
        if (c && !hasError(c)) {
            // The first screen's profile is "_ICC_PROFILE", the n-th one's
            // "_ICC_PROFILE_n"; each on the root window of X screen 0 (one
            // X screen spans the monitors of a desktop).
            const QByteArray atomName = screenNumber > 0
                                            ? QByteArray("_ICC_PROFILE_") + QByteArray::number(screenNumber)
                                            : QByteArray("_ICC_PROFILE");
            // The iterator starts at X screen 0, and rem counts the screens left. Without one,
            // root stays 0 and no request is sent.
            ScreenIterator it = roots(getSetup(c));
            const uint32_t root = it.rem > 0 && it.data ? it.data->root : 0;
            // The 1 asks for the atom only if it already exists. When no program has set a profile
            // under this name the server answers atom 0, and nothing is created on the server by
            // asking.
            InternReply* atom =
                root ? internReply(c, intern(c, 1, uint16_t(atomName.size()), atomName.constData()), nullptr)
                     : nullptr;
            if (atom && atom->atom) {
                // AnyPropertyType 0; at most 64 MB (the length counts 32-bit units).
                PropertyReply* reply =
                    propertyReply(c, getProperty(c, 0, root, atom->atom, 0, 0, 1u << 24), nullptr);
                if (reply) {
                    const int length = valueLength(reply);
                    // Format 8 means the property is a plain byte sequence; 16 or 32 bit items
                    // would not be an ICC file. The bytes are copied into the array, since they
                    // belong to the reply that is freed next.
                    if (length > 0 && reply->format == 8)
                        data = QByteArray(static_cast<const char*>(value(reply)), length);
                    free(reply);
                }
            }
            free(atom);
        }
        // libxcb hands back a connection object even when connecting failed, and that object has
        // to be released too, so this stands outside the error check.
        if (c) disconnect(c);
    }
    // Unloading comes after the last call through the looked-up pointers. It drops only the
    // reference taken here, so a copy of the library held by Qt stays loaded.
    dlclose(xcb);
    return data;
}

// An empty reader means the X server is asked. The static lives in a function so that it is
// constructed on first use, whatever the order in which other statics are set up.
SXUtils::MonitorProfileReader& monitorProfileReader() {
    static SXUtils::MonitorProfileReader reader;
    return reader;
}

} // namespace

void SXUtils::setMonitorProfileReaderForTesting(MonitorProfileReader reader) {
    monitorProfileReader() = std::move(reader);
}

// Writes either the path of an ICC file in the cache folder or an sRGB profile name, so callers
// must accept both forms. Apart from a null profileName this succeeds: unreadable profiles and
// failed writes end in the sRGB name.
VXResult SXUtils::getMonitorColorProfile(QWidget* widget, QString* profileName) {
    if (!profileName) return kVXErrNullObject;
    // A widget's window has no handle until its native window exists; until then the primary
    // screen is used.
    QScreen* screen = widget && widget->window() && widget->window()->windowHandle()
                          ? widget->window()->windowHandle()->screen()
                          : QGuiApplication::primaryScreen();
    // The position in Qt's screen list picks the profile: the second screen has index 1 and reads
    // "_ICC_PROFILE_1". A screen missing from the list gives -1, which is raised to 0.
    const int number = screen ? std::max(0, int(QGuiApplication::screens().indexOf(screen))) : 0;
    const QByteArray icc =
        monitorProfileReader() ? monitorProfileReader()(number) : readX11IccProfile(number);
    if (!icc.isEmpty()) {
        // Only data the colour library reads are taken; the file's name is
        // the data's digest, so a profile that changes gets a new file.
        VXColorProfileOwner check;
        // The creation must succeed before the colour space is asked for, which the order of the
        // && guarantees. Profiles of another kind, such as CMYK, are turned down here.
        if (VXColorProfileCreateWithICCData(icc.constData(), size_t(icc.size()), check.out()) == kVXNoErr &&
            VXColorProfileGetColorSpaceType(check) == kVXColorSpaceRGB) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
            const QString path = QDir(folder).filePath(
                QStringLiteral("monitor-%1.icc")
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(icc, QCryptographicHash::Sha1).toHex())));
            // The digest in the name already ties the file to its content; the size check also
            // rejects a file that was cut short, which is then written again.
            if (QFileInfo::exists(path) && QFileInfo(path).size() == icc.size()) {
                *profileName = path;
                return kVXNoErr;
            }
            // QSaveFile writes to a temporary file and renames it on commit, so a reader of the
            // path does not meet a half-written profile. Constructing it touches nothing on disk,
            // so the folder can still be made before open.
            QSaveFile file(path);
            if (QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write(icc) == icc.size() &&
                file.commit()) {
                *profileName = path;
                return kVXNoErr;
            }
            VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        }
    }
    // No profile from the display: the monitor is taken as sRGB.
    QString name =
        SXSettings::hasSharedInstance() ? SXSettings::sharedInstance()->sRGBDisplayName() : QString();
    *profileName = name.isEmpty() ? QStringLiteral("sRGB IEC61966-2.1") : name;
    return kVXNoErr;
}

// Asks first for the list of output-device profiles, then for the file name of each. Every call
// blocks for up to kWaitMs, so the longest total wait grows with the number of profiles. Any
// failure of the first call gives an empty list.
QStringList SXUtils::colordPrinterProfilePaths() {
    QStringList paths;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return paths;
    const QString service = QStringLiteral("org.freedesktop.ColorManager");
    // A manager that is not running and cannot be started answers at once;
    // one that hangs is given a short wait only (menus list these).
    constexpr int kWaitMs = 800;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ColorManager"), service,
                                       QStringLiteral("GetProfilesByKind"));
    call << QStringLiteral("output-device");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return paths;
    const auto objects = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
    for (const QDBusObjectPath& object : objects) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, object.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.ColorManager.Profile") << QStringLiteral("Filename");
        const QDBusMessage answer = bus.call(get, QDBus::Block, kWaitMs);
        // A profile that does not answer, for example because it was removed since the list was
        // made, is left out and the others are kept.
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) continue;
        // A property comes back wrapped in a D-Bus variant, so one layer is the reply's argument
        // and the next holds the string.
        const QString file = qdbus_cast<QDBusVariant>(answer.arguments().first()).variant().toString();
        // Only files named by an absolute path are read.
        if (QDir::isAbsolutePath(file) && !paths.contains(file)) paths << file;
    }
    return paths;
}

// Registers a callback and queries nothing itself; the bus is asked when the colour library calls
// the source. The statics inside the lambda are shared by all its calls.
void SXUtils::installColordPrinterProfiles() {
    VXColorProfileSetSystemPrinterSource([] {
        static std::mutex lock;
        static QElapsedTimer age;
        static QStringList cached;
        // Held during the bus query as well, so a second thread waits and then finds the fresh
        // list instead of asking again.
        std::lock_guard<std::mutex> guard(lock);
        // The timer is invalid until its first start, so the first call queries. It restarts after
        // the query, which gives the list a full ten seconds of use. An empty answer is kept just
        // as long, sparing repeated waits for a manager that does not respond.
        if (!age.isValid() || age.elapsed() > 10000) {
            cached = colordPrinterProfilePaths();
            age.start();
        }
        std::vector<std::string> out;
        for (const QString& path : cached)
            out.push_back(path.toStdString());
        return out;
    });
}

// An empty string stands for failure, whether the product has no log location or its URL has no
// file system path. Both CF objects are released by their CFRef holders.
QString SXUtils::logFilePath() {
    CFRef<CFURLRef> url;
    if (VXProductGetLogFilePathCopy(SXHostConfig::sharedInstance()->product(), url.out()) != kVXNoErr)
        return QString();
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    return path ? QString::fromStdString(VXCFStringToStd(path)) : QString();
}

namespace {

SXUtils::DesktopHandler& desktopHandler() {
    static SXUtils::DesktopHandler handler;
    return handler;
}

// The cast fails when there is no application object or only a QCoreApplication, so command-line
// use counts as having no screen.
bool onScreen() {
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// What a Linux desktop offers to open a file or folder: its desktop services
// (which use xdg-open where it is installed), then GIO's own launcher. The
// path goes as one argument, never through a shell.
bool launch(const QUrl& url) {
    // A handler that is set has the final word: even when it answers false, no real program is
    // started.
    if (desktopHandler()) return desktopHandler()(QStringLiteral("open"), url);
    // Without a screen no program can show anything.
    if (!onScreen()) return false;
    if (QDesktopServices::openUrl(url)) return true;
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        // Success needs the process to finish within five seconds, without a crash and with exit
        // code 0. A process still running after that is killed when the QProcess is destroyed, and
        // the caller is blocked for the wait.
        QProcess process;
        process.start(gio, {QStringLiteral("open"), url.toString()});
        // "gio open" hands the file to its application and ends at once.
        if (process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
    }
    return false;
}

// Nothing on this computer opens it: the user is told, with the path as
// text that can be selected and copied.
VXResult tellNoLauncher(const QString& path, const QString& what) {
    // Logged before the box opens, because exec blocks until the user closes it.
    VXLogWithParams(kVXLogInfo, "SXUtils", kVXErrNotFound, "No program was found to open %s",
                    qUtf8Printable(path));
    // The argument what is an already translated phrase that completes the sentence: "the log"
    // gives "No program to show the log was found on this computer."
    TessolMessageBox box(QMessageBox::Information, SXHostConfig::sharedInstance()->displayName(),
                         QObject::tr("No program to show %1 was found on this computer.").arg(what),
                         QMessageBox::Ok, QApplication::activeWindow());
    box.setInformativeText(QDir::toNativeSeparators(path));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    return kVXErrNotFound;
}

} // namespace

void SXUtils::setDesktopHandlerForTesting(DesktopHandler handler) {
    desktopHandler() = std::move(handler);
}

// An empty path is a quiet success with nothing opened. Otherwise the result is success or, once
// the user has closed the message, kVXErrNotFound.
VXResult SXUtils::openWithDesktop(const QString& path, const QString& what) {
    if (path.isEmpty()) return kVXNoErr;
    // Building the URL from a local path keeps characters such as "#" or "?" as part of the file
    // name instead of starting a fragment or query.
    if (launch(QUrl::fromLocalFile(path))) return kVXNoErr;
    return tellNoLauncher(path, what);
}

VXResult SXUtils::showLogFile() {
    const QString path = logFilePath();
    // The product can name a log path before anything was written there, so the file's existence
    // is checked too.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        TessolMessageBox::information(QApplication::activeWindow(),
                                      SXHostConfig::sharedInstance()->displayName(),
                                      QObject::tr("There is no log file yet."));
        return kVXErrNotFound;
    }
    return openWithDesktop(path, QObject::tr("the log"));
}

VXResult SXUtils::openFolder(const QString& path) {
    return openWithDesktop(path, QObject::tr("the folder"));
}

// Tries the file manager's bus interface, which can select the item, then opens the containing
// folder, and last tells the user. With a desktop handler set, only the handler is asked, under
// the action "reveal".
VXResult SXUtils::showInExplorer(const QString& path) {
    if (path.isEmpty()) return kVXNoErr;
    // Made absolute first, because another process does not share this one's working directory.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (desktopHandler()) {
        if (desktopHandler()(QStringLiteral("reveal"), url)) return kVXNoErr;
        return tellNoLauncher(url.toLocalFile(), QObject::tr("it in a file manager"));
    }
    if (onScreen()) {
        // The path travels as a URI argument of the call and, in the
        // fallback, as the URL handed to the desktop's handler: never through
        // a shell, so spaces, quotes or a leading "-" in a name stay part of
        // the name.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // The second argument is the startup notification id, left empty here.
        call << QStringList{url.toString()} << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        // Any regular reply counts as shown; an error, such as no service under that name, or a
        // timeout after five seconds leads on to the folder.
        if (reply.type() == QDBusMessage::ReplyMessage) return kVXNoErr;
        // No file manager answers on the bus: open the folder instead.
        if (launch(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) return kVXNoErr;
    }
    return tellNoLauncher(url.toLocalFile(), QObject::tr("it in a file manager"));
}

// A widget is not its own descendant. The walk follows parents across window borders, so a dialog
// counts as a descendant of the widget it was opened for; QWidget::isAncestorOf would stop at the
// dialog's window.
bool SXUtils::isDescendantOf(const QWidget* widget, const QWidget* ancestor) {
    if (!widget || !ancestor) return false;
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

QString SXUtils::untitledName() {
    return QCoreApplication::translate("SXUtils", "Untitled");
}

// Stays the same in every interface language, unlike untitledName.
std::string SXUtils::untitledDocName() {
    return "Untitled";
}

// The one argument fills all three places, so "zoom" needs the resources zoom, zoom_disabled and
// zoom_pressed under :/Stratix.
QString SXUtils::toolButtonStyleSheet(const QString& imageName) {
    return QStringLiteral("QToolButton {border: none;background-image: url(:/Stratix/%1);}"
                          "QToolButton:disabled {background-image: url(:/Stratix/%1_disabled);}"
                          "QToolButton:pressed {background-image: url(:/Stratix/%1_pressed);}")
        .arg(imageName);
}

// The grid is anchored at (0, 0), not at the rectangle's corner, so overlapping requests yield the
// same tiles. Tiles come row by row, cut to bounds but not to rect, so they can reach beyond the
// area asked for. A tile size below 1 or an empty rectangle gives no tiles.
QList<VXRect> SXUtils::tilesForRect(const VXRect& rect, const VXRect& bounds, int32_t tileSize) {
    QList<VXRect> tiles;
    if (tileSize < 1 || VXRectEmpty(rect)) return tiles;
    // Floor and ceiling divisions in 64 bits, so negative origins and
    // rectangles near the integer limits still give whole tiles.
    const auto floorDiv = [tileSize](int64_t v) {
        // C++ division rounds towards zero, which is wrong for negative coordinates. With tiles of
        // 256, -10 becomes -((10 + 255) / 256) = -1, where plain division would give 0.
        return v >= 0 ? v / tileSize : -((-v + tileSize - 1) / tileSize);
    };
    const int64_t col0 = floorDiv(rect.x);
    // The ceiling is a floor with both signs turned, and the result is exclusive. For x = -10 and
    // width 300 the right edge 290 gives 2, so columns -1, 0 and 1 are visited; an edge at exactly
    // 512 also gives 2 and adds no further column.
    const int64_t col1 = -floorDiv(-(int64_t(rect.x) + rect.width));
    const int64_t row0 = floorDiv(rect.y);
    const int64_t row1 = -floorDiv(-(int64_t(rect.y) + rect.height));
    for (int64_t row = row0; row < row1; ++row)
        for (int64_t col = col0; col < col1; ++col) {
            const int64_t tx = col * tileSize, ty = row * tileSize;
            // Tiles whose origin or far edge would not fit in 32 bits are passed over before the
            // narrowing casts below.
            if (tx < std::numeric_limits<int32_t>::min() || ty < std::numeric_limits<int32_t>::min() ||
                tx > std::numeric_limits<int32_t>::max() - tileSize ||
                ty > std::numeric_limits<int32_t>::max() - tileSize)
                continue;
            VXRect cut;
            if (VXRectIntersect(VXRectMake(int32_t(tx), int32_t(ty), tileSize, tileSize), bounds, &cut))
                tiles.append(cut);
        }
    return tiles;
}

// Only asks; making the duplicates is left to the caller. True comes from the Duplicate button
// alone, which Enter also presses, while Escape counts as Cancel.
bool SXUtils::askDuplicateReadOnlyItems(QWidget* parent) {
    TessolMessageBox box(QMessageBox::Question, QString(),
                         QCoreApplication::translate("SXUtils", "Duplicate the selected items?"),
                         QMessageBox::NoButton, parent);
    box.setInformativeText(QCoreApplication::translate("SXUtils",
                                                       "The selected items are located in a read-only "
                                                       "location and cannot be edited. You can make a "
                                                       "duplicate instead."));
    QPushButton* duplicate =
        box.addButton(QCoreApplication::translate("SXUtils", "Duplicate"), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box.addButton(QCoreApplication::translate("SXUtils", "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(duplicate);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == duplicate;
}

// Each size is a square of the largest screen side less 25, divided by the whole part of its
// factor, then rounded up. A side of 1920 with factor 2.5 gives 1895 / 2 = 947 and then 952. The
// unchanged default of 830 x 854 comes out as 832 x 856.
void SXUtils::magicAndFitSizesFor(int32_t largestScreenSide, double magicFactor, double fitFactor,
                                  QSize* magicSize, QSize* fitSize) {
    QSize sizes[2] = {QSize(830, 854), QSize(830, 854)};
    const double factors[2] = {magicFactor, fitFactor};
    // A screen no larger than the margin would give an empty or negative
    // preview: then the defaults stay.
    if (largestScreenSide > 25) {
        for (int i = 0; i < 2; ++i) {
            // A factor that is not a number, or too large to truncate into an
            // int, keeps the default like a factor below 1.
            if (!std::isfinite(factors[i]) || factors[i] < 1.0 ||
                factors[i] > std::numeric_limits<int32_t>::max())
                continue;
            // The factor is cut to a whole number, so 2.9 divides by 2. The checks above keep the
            // divisor at 1 or more and the cast in range.
            const auto divisor = static_cast<int32_t>(std::trunc(factors[i]));
            const int32_t side = (largestScreenSide - 25) / divisor;
            if (side > 0) sizes[i] = QSize(side, side); // a factor above the screen keeps the default too
        }
    }
    // The result is always larger than the input: a side already divisible by 8 gains a full 8, so
    // 952 becomes 960.
    auto roundUp = [](int side) { return side - side % 8 + 8; };
    for (QSize& s : sizes)
        s = QSize(roundUp(s.width()), roundUp(s.height()));
    // Either output may be null when the caller wants only the other size.
    if (magicSize) *magicSize = sizes[0];
    if (fitSize) *fitSize = sizes[1];
}

// Measures the longest side over all connected screens, not just the one in use. Without a GUI
// application it stays 0, which leaves both sizes at their defaults.
void SXUtils::getMagicAndFitSizes(QSize* magicSize, QSize* fitSize) {
    int32_t largest = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize size = screen->size();
            const double dpr = screen->devicePixelRatio();
            // Qt reports sizes in logical pixels, so they are scaled to device pixels: 1536 at a
            // ratio of 1.25 counts as 1920.
            largest = std::max<int32_t>(
                largest, static_cast<int32_t>(std::lround(std::max(size.width(), size.height()) * dpr)));
        }
    }
    // Without the settings no factor applies and both sizes keep their
    // defaults.
    double magicFactor = 0.0, fitFactor = 0.0;
    if (SXSettings::hasSharedInstance()) {
        magicFactor = SXSettings::sharedInstance()->magicSizePreviewFactor();
        fitFactor = SXSettings::sharedInstance()->magicSizePreviewFactorBig();
    }
    magicAndFitSizesFor(largest, magicFactor, fitFactor, magicSize, fitSize);
}

KMFSettings* SXUtils::createSettingsForProduct(int32_t productID) {
    return KMFSettings::createForProduct(VXProductGetProductByID(productID));
}

// Gives null for an empty name or one that no product carries.
KMFSettings* SXUtils::createSettingsForProductName(const QString& name) {
    if (name.isEmpty()) return nullptr;
    CFStringRef text = VXQtCreateCFString(name);
    VXProductRef product = VXProductGetProduct(text, nullptr);
    // The string was created here and is needed only for the lookup, so it is released before
    // either return.
    CFRelease(text);
    return product ? KMFSettings::createForProduct(product) : nullptr;
}

// Two plug-ins are tied to the Chromix product directly; any other is found by comparing it with
// the plug-in ID of each product. Null means the ID is empty or no product matched.
KMFSettings* SXUtils::createSettingsForPlugin(const QString& pluginID) {
    if (pluginID.isEmpty()) return nullptr;
    if (pluginID == VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments) ||
        pluginID == VXQtStringFromCF(kVXKMFPluginIDReplaceSky))
        return KMFSettings::createForProduct(VXProductGetProduct(kVXProductChromix, nullptr));
    // Product IDs may have gaps, so an unknown one is skipped rather than ending the search. IDs 1
    // to 255 are tried in rising order and the first match wins.
    for (int32_t id = 1; id < 256; ++id) {
        VXProductRef product = VXProductGetProductByID(id);
        if (!product) continue;
        CFStringRef moduleID = VXProductGetKMFPluginID(product);
        if (moduleID && VXQtStringFromCF(moduleID) == pluginID) return KMFSettings::createForProduct(product);
    }
    return nullptr;
}

bool SXUtils::isShiftKeyDown() {
    // Asks the window system for the keys held at this moment, not the state as of the last event
    // Qt handled, so it also works outside an event handler.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// The exported count is stated even when it is 0; the other two paragraphs appear only for counts
// above 0. With 3 exported, 0 errors and 1 renamed, the text has two paragraphs separated by a
// blank line.
QString SXUtils::exportReportText(int32_t exported, int32_t errors, int32_t renamed, const QString& what) {
    // Each count takes the language's plural forms (English's "1 Photo" too).
    const QString gap = QStringLiteral("\n\n");
    QString text = QCoreApplication::translate("SXUtils", "%n Photos Exported.", nullptr, int(exported));
    if (errors > 0)
        text += gap + QCoreApplication::translate(
                          "SXUtils", "There were %n errors. Press the Show Log button to see the errors.",
                          nullptr, int(errors));
    // The count is filled in by translate and the place name by arg afterwards, which applies to
    // this paragraph alone. The caller passes what already translated, as it lands inside the
    // sentence.
    if (renamed > 0)
        text +=
            gap + QCoreApplication::translate("SXUtils",
                                              "%n photos were written under a new name so that a photo of "
                                              "this %1 was not replaced. The log names each one.",
                                              nullptr, int(renamed))
                      .arg(what);
    return text;
}
