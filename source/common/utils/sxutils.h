#pragma once
// The small utilities the application and its modules share: log lines,
// whole-file reads, the monitor's colour profile, the preview sizes the
// screens allow and the settings stores of products. Nothing here reaches
// the main window; what needs it stays in the application.

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"

class KMFSettings;
class QByteArray;
class VXExploreKey;
class VXPhotoLocation;
class VXQtPath;
struct SXFileOpLocation;
class QComboBox;
class QMenu;
class QUrl;
class QWidget;

struct VXRect;
struct VXImage;
using VXImageRef = VXImage*;
struct SXPhotoLocationEntry; // SXDocEditOptions.h (sx_openinfo)
struct VXColorProfile;
using VXColorProfileRef = VXColorProfile*;

class SXUtils {
public:
    // Whether Shift is held now (asked of the window system, not of the last
    // event), e.g. as a dialog opens.
    static bool isShiftKeyDown();
    // One line in the application log, written as it is (a "%" in it is
    // text). Start-up progress lines end with ">", so a start-up that stops
    // shows its last step.
    static void logMessage(const QString& text);
    // Reads a whole file (also a Qt resource path) into a new data value that
    // the caller releases. 0, or the Qt file-error code with *data null.
    static VXResult readFileData(const QString& path, CFDataRef* data);
    // The name of the colour profile of the monitor that shows a widget:
    // the display's own profile when the system tells one, else the sRGB
    // display profile's name. 0, or 1026 for a null answer slot.
    // On X11 the display's own profile is the screen's "_ICC_PROFILE" root
    // window property (colour managers set it); its data are kept in a file
    // of the cache folder, whose absolute path is the answer.
    static VXResult getMonitorColorProfile(QWidget* widget, QString* profileName);
    // The colour profile of that monitor (the caller releases it).
    static VXResult createMonitorColorProfile(QWidget* widget, VXColorProfileRef* profile);
    // The ICC files the system's colour manager (colord, on the system bus)
    // keeps for printers ("output-device" profiles); empty when it cannot
    // be reached within a short wait. installColordPrinterProfiles makes
    // them part of the colour library's printer lists (kept for a few
    // seconds between asks).
    static QStringList colordPrinterProfilePaths();
    static void installColordPrinterProfiles();
    // Reads the ICC data the display keeps for a screen (empty: none). The
    // default asks the X server when the application runs on X11.
    using MonitorProfileReader = std::function<QByteArray(int screenNumber)>;
    static void setMonitorProfileReaderForTesting(MonitorProfileReader reader);
    // Asks for an ICC or ICM file (an "open-file" value dialog of the
    // dialog seam) and installs a valid RGB profile into the user's colour
    // folder; answers its display name, or empty when the user cancelled or
    // the file was refused (said in a message box).
    static QString importColorProfile(QWidget* parent);
    // The user's colour folder, where the colour library looks first
    // ($XDG_DATA_HOME/color/icc).
    static QString userColorProfileFolder();
    // The RGB colour profiles a photo can be converted to, by display name:
    // the colour library's standard ones (sRGB first), then those installed
    // in the system's and the user's colour folders, each name once.
    static QStringList colorProfileNames();
    // Refills a profile list (export, send-to): the standard working spaces,
    // then the installed RGB profiles (fillColorProfileComboBox), display
    // name as the item's data; selects `selected` (ignoring case), else the
    // first entry; false when `selected` is not among them.
    static bool fillColorProfiles(QComboBox* combo, const QString& selected);
    // Appends the colour library's standard RGB working spaces (sRGB, Adobe
    // RGB, ProPhoto) not yet in the box, display name as data; what the
    // photo dialogs list first.
    static void addStandardColorProfiles(QComboBox* combo);
    // Appends the RGB ICC profiles installed in the colour folders (the box
    // is not cleared; names it holds already are not added again), each
    // with its display name as the item's data; the
    // ProPhoto gamma 2.2 working space shows as "Camera Calibration Space".
    // With `typeOneOnly` only input-class profiles are added (new documents
    // and preferences). Selects the item (those already in the box
    // included) whose display name equals `selected` ignoring case, else
    // index 0. 0, or the colour library's
    // code (nothing added) when the list cannot be read.
    static VXResult fillColorProfileComboBox(QComboBox* combo, const QString& selected, bool typeOneOnly);
    // The index of the item whose data (else text) is exactly `name`; for
    // an empty or unknown name the index of the sRGB display profile (-1
    // when that is missing too).
    static int32_t findColorProfileIndex(const QComboBox* combo, const QString& name);
    // A profile box's answer to a chosen entry: for the "Import Color
    // Profile..." entry, imports a profile (importColorProfile), inserts it
    // above the entry when the box does not hold it, and selects it; when
    // nothing was imported the previous choice (else sRGB) is selected
    // again. Signals blocked while the box changes. Other entries: nothing.
    static void handleColorProfileSelection(QWidget* parent, QComboBox* combo, const QString& chosen,
                                            const QString& previous);
    // The application's log file; empty when the product has none.
    static QString logFilePath();
    // Opens a file or folder with what the desktop offers (its desktop
    // services, which use xdg-open where installed, then "gio open"). Where
    // nothing can open it (or there is no screen) the user is told, through
    // the dialog seam, with the path as selectable text, naming it by
    // `what` ("the log"); 1016 (logged) then.
    static VXResult openWithDesktop(const QString& path, const QString& what);
    // Opens the log file with the desktop's default; 0, or 1016 (logged,
    // and the user told) when there is none or nothing opens it.
    static VXResult showLogFile();
    // Shows a file selected in the file manager (or, when no file manager
    // answers, opens its folder); where none can, tells the user the path.
    // Paths are turned into URLs as local files, so "#", "?" and "%" in
    // them are kept.
    static VXResult showInExplorer(const QString& path);
    // Opens a folder with the desktop's default handler (as openWithDesktop).
    static VXResult openFolder(const QString& path);
    // Tests answer the desktop here: the action ("reveal", "open") and the
    // URL; true when handled. An empty function restores the desktop.
    using DesktopHandler = std::function<bool(const QString& action, const QUrl& url)>;
    static void setDesktopHandlerForTesting(DesktopHandler handler);

    // True when `ancestor` is on the parent chain of `widget` (the widget
    // itself does not count). Unlike QWidget::isAncestorOf the chain does not
    // stop at a window, so a dialog is a descendant of the window it was
    // opened on.
    static bool isDescendantOf(const QWidget* widget, const QWidget* ancestor);
    // The translated name of a document that has none yet.
    static QString untitledName();
    // The same, untranslated ("Untitled"), for names the library keeps.
    static std::string untitledDocName();
    // The style sheet of a tool button drawn by images: ":/Stratix/<name>"
    // with its "_disabled" and "_pressed" states, without a border.
    static QString toolButtonStyleSheet(const QString& imageName);
    // The tiles of a grid of `tileSize` squares that cover `rect`, row by
    // row, each cut to `bounds`; tiles wholly outside `bounds` are left
    // out. Empty for a tile size below 1 or an empty rectangle.
    static QList<VXRect> tilesForRect(const VXRect& rect, const VXRect& bounds, int32_t tileSize);
    // Asks whether photos in a read-only place may be duplicated instead
    // of edited (Duplicate / Cancel, through the dialog seam); true for
    // Duplicate.
    static bool askDuplicateReadOnlyItems(QWidget* parent);

    // The preview sizes the largest screen allows: the "magic" size (the
    // thumbnail request size of the browse model) and the "fit" size. Both
    // from the largest side of any screen in device pixels and the settings'
    // two preview factors; see magicAndFitSizesFor.
    static void getMagicAndFitSizes(QSize* magicSize, QSize* fitSize);
    // The rule itself: both sizes start as 830 x 854; with a screen side
    // (not 0), each becomes a square of (side - 25) / factor, the factor
    // truncated to a whole number, where that number is above 0 (and the
    // square would not be empty); finally every side is rounded up past the
    // next multiple of 8 (side - side % 8 + 8).
    static void magicAndFitSizesFor(int32_t largestScreenSide, double magicFactor, double fitFactor,
                                    QSize* magicSize, QSize* fitSize);

    // A new settings store (INI, user scope) named by the preference folder
    // and name the product registry gives for the product id; null when the
    // registry does not know the id. The caller owns the store.
    static KMFSettings* createSettingsForProduct(int32_t productID);
    // The same for the product of a name ("Chromix"), and for the product
    // that owns a module by its identifier (the local-adjustment and sky
    // personalities keep theirs with the effects product); null for an
    // empty or unknown one.
    static KMFSettings* createSettingsForProductName(const QString& name);
    // The settings store of one version of a product (the previous
    // version's: kVXPreviousProductVersionNumber); null without it.
    static KMFSettings* createSettingsForProductVersion(int32_t productID, const QString& version);
    // The end of a hand-off from the catalog application: with
    // "LeaveOpenAfterConduitCompletes" on, the main windows are minimised a
    // moment later (once the reply has gone out) and the application runs
    // on; otherwise the main windows close (the application's own quit
    // path), or the event loop ends when there are none.
    static void quitApplication();
    // The catalog application's window is never on this desktop: logs that
    // and answers 0 (nothing to bring forward).
    static int32_t bringLightroomToFront();
    static KMFSettings* createSettingsForPlugin(const QString& pluginID);

    // ---- The clipboard (GUI thread; sxutilsclipboard.cpp) ----
    // Puts catalog items on the clipboard: the files of those that have one
    // here (not versions, not cloud-sync items) as file URLs, and only when
    // none has, the keys themselves (TessolKeyMimeType). An empty list, or
    // keys that give nothing, leave the clipboard as it was.
    static void copyToClipboard(const QList<VXExploreKey>& keys);
    // The files and folders the clipboard's "file" URLs name that exist
    // (folders marked as such); other schemes and vanished files are skipped.
    static QList<VXQtPath> getFilePathsFromClipboard();
    static QList<VXQtPath> clipboardFilePaths();
    // What the clipboard names, the catalog keys first (those the catalog
    // still has, versions marked), else its files. The list is emptied first.
    static void getPhotoLocationsFromClipboard(QList<SXFileOpLocation>* locations);
    static bool canPasteFromClipboard();
    static bool clipboardHasItemKeys();

    // ---- Cloud-drive folders (sxutilsonedrive.cpp) ----
    // The OneDrive folder of this computer: the one located in the
    // preferences when it still exists, else the home folder's "OneDrive",
    // "SkyDrive" or "Documents/SkyDrive", the first that exists. False (and
    // folder untouched) when there is none; folder may be null.
    static bool findOneDriveFolder(QString* folder);
    // The Dropbox and Google Drive folders the same way: the one located in
    // the preferences, else the home folder's "Dropbox" / "Google Drive".
    static bool findDropboxFolder(QString* folder);
    static bool findGoogleDriveFolder(QString* folder);

    // ---- Paths and folders (sxutilspaths.cpp; any thread unless said) ----
    // Whether a folder, or the nearest existing folder of a file path that
    // may not exist yet, takes new files: false for an empty text, for the
    // extras folders (the Extras Manager keeps them) and where a file cannot
    // be made (a read-only mount refuses root too). A path whose folders are
    // all missing up to a root that is no folder gives whether it exists.
    static bool canWriteToLocation(const QString& path);
    static bool canWriteToPath(const VXQtPath& path);
    // Whether a path lies in the user's or the product's extras folders. The
    // extras manager names them (setExtrasPathTest); without it none is.
    static bool isInExtrasFolder(const QString& path);
    using ExtrasPathTest = std::function<bool(const QString& path)>;
    static void setExtrasPathTest(ExtrasPathTest test);
    // Whether a path lies in one of the two: the user's (user true) or the
    // product's. The extras manager answers it (setExtrasFolderTest); once
    // it does, isInExtrasFolder(path) is either of the two.
    static bool isInExtrasFolder(const QString& path, bool user);
    using ExtrasFolderTest = std::function<bool(const QString& path, bool user)>;
    static void setExtrasFolderTest(ExtrasFolderTest test);
    // The product's extras (the ones shown with translated names).
    static bool isExtrasPath(const QString& path) { return isInExtrasFolder(path, false); }
    // The asset category folder (a name KMFAssetNames translates) that holds
    // the path, or is it, inside the extras of that kind; empty elsewhere.
    static QString getExtrasCategoryForPath(const QString& path, bool user);
    // The shown file name of one of the product's extras: "name.ext" with
    // the name as its category translates it; empty for folders, the user's
    // extras and every other path.
    static QString extrasDisplayFileName(const QString& path);
    // The folders pane's filter (GUI thread): "/." and "/.." are hidden;
    // inside the extras folders the small copies' folders ("Small" as a
    // whole path component) are hidden and their siblings shown.
    static bool shouldShowFolder(const QString& path);
    // The absolute file path of each entry, in order.
    static QStringList absoluteFilePaths(const QStringList& paths);
    // A URL's local file path (empty for one that is not a local file).
    static QString localFileFromUrl(const QUrl& url);
    // A path filter that lets every path through.
    static bool acceptAnyPath(const QString& path, const QString& context, int32_t flags);
    // Replaces the list with the existing files and folders the clipboard
    // names; 0.
    static int32_t replaceWithClipboardPaths(QList<VXQtPath>* paths);
    // Whether Alt is held now (asked of the window system).
    static bool isAltKeyDown();

    // ---- The launch host and the photo-settings key (sxutilshost.cpp) ----
    // Whether a launch-host kind (SXHostConfig::launchHost) is an image
    // editor that handed a photo over: photoshop (1), photos (3),
    // affinity_photo (4), corel_paint (5); not lightroom (2), capture_one
    // (6), none (0) or anything else.
    static bool isImageEditorHost(int32_t kind);
    // Replaces the process-wide key under which the settings service keeps a
    // module's settings of a photo (the host configuration's load sets it
    // first); the preview service, once it runs, prefers it as well.
    static void setNDESettingsKey(const QString& key);
    static QString ndeSettingsKey();

    // ---- Cloud-sync previews (sxutilshost.cpp; GUI thread) ----
    // Asks whether a cloud-sync preview (a smaller stand-in of a photo that
    // is not on this computer) may be worked on: true at once while the
    // setting "ShowSyncPreviewWarning" is off; otherwise a box with OK and
    // Cancel and a don't-show-again box. OK stores the setting as the
    // opposite of that box; Cancel answers false and stores nothing.
    static bool askUseSyncPreview();
    // True for a list without cloud-sync keys (origin 2), an empty one
    // included, without a question; otherwise askUseSyncPreview.
    static bool confirmSyncPreviews(const QList<VXExploreKey>& keys);
    static bool confirmSyncPreviewsForLocations(const QList<VXPhotoLocation*>& locations);

    // ---- Catalog items and image files
    // False when the item of the GUID, or for a version its original, is a
    // cloud-sync object; true when the catalog has no such item (or cannot
    // tell).
    static bool isLocalItem(const QString& guid);
    // The catalog photo of the key is a cloud-sync object, or a multi-layer
    // file of our layered format; false when it cannot be read.
    static bool isCloudPhoto(const VXExploreKey& key);
    static bool isMultiLayerPhoto(const VXExploreKey& key);
    // The photo's stored edit settings (any module's): the settings key
    // they are kept under and their data, both empty when it has none. 1063
    // without a running catalog, 1016 for a key with no photo.
    static VXResult getPhotoSettingsData(const VXExploreKey& key, QString* settingsKey, QByteArray* data);
    // The image-format type of a path by its extension; 0 when unknown or
    // the text is no local path.
    static int32_t imageFormatTypeForPath(const QString& path);
    // The locations that are files, in order.
    static QList<VXPhotoLocation*> fileLocationsOnly(const QList<VXPhotoLocation*>& locations);
    // The entries of an open request whose location is a file, in order
    // (the caller includes SXDocEditOptions.h; no reference is taken).
    static QList<SXPhotoLocationEntry> fileEntriesOnly(const QList<SXPhotoLocationEntry>& entries);
    // Whether the file's picture is RGB once read: the header's colour space
    // (no pixel decoded), else for the formats without a header reader the
    // colour space of the document read from it. False when it cannot be
    // read.
    static bool isRGBFile(const QString& path);
    // Whether the file is a cloud-sync proxy (a reduced stand-in written in
    // place of a photo). No format this program reads or writes marks a
    // file as one and the cloud sync keeps its proxies in memory, so every
    // file answers false.
    static bool isProxyFile(const QString& path);
    // The file's smart resource (the data of a smart object that some
    // layered files keep beside the picture). None of the formats this
    // program reads carries one: no value for every file, hasSmartResource
    // false.
    static std::optional<QByteArray> smartResourceCopy(const QString& path);
    static bool hasSmartResource(const QString& path);
    // The image centred on a size-by-size preview: scaled into the part of
    // (0, 0, width, height) it covers from its origin, laid over a
    // checkerboard (or over nothing with `transparent`), the rest of the
    // preview 0. Sizes below 1 count as 1. 0 and *out (the caller releases
    // it), or the imaging library's code with *out null; 1026 without an
    // image or an answer slot, 1020 for an image wholly outside the preview.
    static VXResult createPreviewOnBackground(const QSize& size, VXImageRef image, VXImageRef* out,
                                              bool transparent);
    // The scale of a photo's sync proxy from its size (0 for an item
    // without dimensions): long sides below 4000 pixels render at 2000
    // pixels (never above 1), up to 8001 at half, beyond at 4000 pixels.
    static double syncProxyScale(int32_t width, int32_t height);
    // Renders the photo's sync proxy into memory at that scale through the
    // renderer the application installs with the sync service (the photo as
    // it is shared, reduced);
    // 1025 without one.
    using SyncProxyRenderer =
        std::function<VXResult(const VXExploreKey& key, double scale, int32_t threads, QByteArray* data)>;
    static void setSyncProxyRenderer(SyncProxyRenderer renderer);
    static VXResult createSyncProxyData(const VXExploreKey& key, int32_t threads, QByteArray* data);

    // ---- Folders of the product family
    // The per-user and the shared data folders of the layers product the
    // family keeps its common data under; 0, or -1 when there is none.
    static int32_t getUserAppDataPath(QString* path);
    static int32_t getSystemDataPath(QString* path);

    // The text of an export or batch report: how many photos were written,
    // how many steps failed (the Show Log button is offered only when some
    // did) and how many were written under a new name; `what` is the word
    // for the run in the last sentence ("export", "batch"). Singular and
    // plural forms follow the numbers.
    static QString exportReportText(int32_t exported, int32_t errors, int32_t renamed, const QString& what);

    // ---- Menus every editing module shares (sxutilsmenus.cpp) ----
    // The export presets offered: id and display name, in menu order.
    using ExportPresetList = std::function<QList<QPair<QString, QString>>()>;
    // A plain "Export with Preset" submenu of `parent`, refilled with the
    // presets whenever it is about to show (before anything else connected
    // to its aboutToShow runs): one entry per preset, its id as the entry's
    // data, `chosen` run with the id; without presets one disabled "No
    // Export Presets". The menu is parent's child.
    static QMenu* createExportWithPresetMenu(QMenu* parent, ExportPresetList presets,
                                             std::function<void(const std::string&)> chosen);
    // Refills such a submenu now (a menu without entries does not open, so
    // a validation fills it before it can be hovered); false for another
    // menu.
    static bool refillExportWithPresetMenu(QMenu* menu);
    // The same under the name the menu views use.
    static bool fillExportWithPresetMenu(QMenu* menu) { return refillExportWithPresetMenu(menu); }
    // Rebuilds a soft-proof Profiles menu: the installed ICC profiles by
    // display name (and, with `printerProfiles`, a separator and the
    // printer profiles not listed above, those of the system's colour
    // manager outside the colour folders), each enabled as `enabled` and running `choose`
    // with its name; the first entry named `current` is checked. Then a
    // separator and "Import Color Profile...", whose answer (non-empty) is
    // handed to `choose`. Lists that cannot be read are logged and left out.
    static void fillProfilesMenu(QMenu* menu, const QString& current, bool enabled, bool printerProfiles,
                                 const std::function<void(const QString&)>& choose,
                                 const std::function<QString()>& importProfile);
    // Rebuilds an Intent menu: Perceptual (1) and Relative Colorimetric
    // (2), enabled as `enabled`, running `choose` with the intent; the one
    // of `intent` checked (Relative for any other value).
    static void fillIntentMenu(QMenu* menu, int intent, bool enabled, const std::function<void(int)>& choose);
};
