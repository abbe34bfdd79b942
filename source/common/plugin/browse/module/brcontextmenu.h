#pragma once
// The right-click menu of the browse grid and the detail view. Every click
// builds it anew: the controller surveys the selection once (what kinds of
// items, how many, where they live), gathers what the current source, the
// product and the running work allow, and the builder adds the entries in
// their fixed order, enabling each from those facts alone. The builder reads
// nothing else, so a table of facts gives a table of entries (the tests and
// the bench build menus without a catalog).
//
// Each entry names its command (the action's "command" property); the
// controller runs it by that name when the entry is chosen. Entries carry
// object names ("ctx" + a short name) so tests and scripts find them.
//
// GUI thread only.

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

#include "vx/framework/VXExploreKey.h"

class IBRViewStrategy;
class QAction;
class QAbstractItemModel;
class QMenu;
class QModelIndex;
class QObject;
class VXExploreMetadataCopy;

// The photo-settings availability of the current photo: loaded once it was
// read, whether it is the default settings, and the availability flag of
// each photo-settings menu identifier that has one (3, 4, 6 ... 11).
struct BRContextSettings {
    bool loaded = false;
    bool defaults = true;
    QMap<int, bool> available;
};

// What the selection holds, counted once per menu.
struct BRContextMenuSurvey {
    int32_t selected = 0;         // keys in the grid's selection
    bool singleContainer = false; // one key, a folder or album
    bool noContainers = false;    // a non-empty selection without containers
    int32_t photos = 0;           // photos, versions and videos the catalog counts as photos
    int32_t plainPhotos = 0;      // items of catalog type 2
    int32_t folders = 0;
    int32_t videos = 0;
    int32_t albums = 0; // albums and smart albums
    int32_t photoshopFiles = 0;
    bool extras = false; // an item inside the extras folder
    int32_t published = 0;
    int32_t cloudObjects = 0;
    int32_t catalogedFolders = 0;
    bool allFolders = false;
    bool singleFolderSelection = false;
    // The one selected photo's like flag (-1 without a single photo).
    int32_t singleUserFlag = -1;
    // The current key's photo, as the settings entries need it.
    bool currentIsPhotoLike = false;
    bool currentIsVideo = false;
    bool currentLayered = false;
    bool settingsLoaded = false;
    bool settingsAreDefaults = true;
};

// An external-edit tool button of the browse menus ("Edit in %1").
struct BRContextEditTool {
    QString text;
    QKeySequence shortcut;
    QObject* button = nullptr; // clicked when the entry is chosen (may be null)
};

// Everything else the entries depend on.
struct BRContextMenuFacts {
    IBRViewStrategy* strategy = nullptr; // the current source's permissions (null: none)
    bool resizeProduct = true;
    bool exportOffered = true;
    bool printOffered = true;
    bool cloudSyncEnabled = false; // the product syncs and the service can publish
    bool syncDebug = false;        // the "browse"/"sync_debug" switch
    QString cloudName;             // the cloud-sync service's display name
    bool busy = false;             // a modal progress or a busy host
    bool detailOrCompare = false;
    int32_t locationType = 0; // BRViewLocation::LocationType of the shown source
    bool showSubfolders = false;
    bool network = false;
    bool hasRootCatalogedFolders = false;
    bool clipboardHasFiles = false;
    QString renameText; // empty: renaming is not offered for the selection
    bool renameAllowed = false;
    bool canPasteSettings = false;
    bool canPastePreviousSettings = false;
    bool canSyncSettings = false;
    bool canShowInFileBrowser = false;
    QList<BRContextEditTool> editTools;
    // The albums of the "Add to Album" submenu as a tree (not owned; null:
    // no albums), shown as nested submenus whose titles can be chosen too;
    // albumChosen gets the chosen row.
    QAbstractItemModel* albumMenu = nullptr;
    std::function<void(const QModelIndex& index)> albumChosen;
    // Adds the external editors' send-to entries (they enable themselves
    // from the counts); unset: none are offered.
    std::function<void(QMenu* menu, int32_t photos, int32_t videos)> addSendTo;
    // The one photo's metadata for the rating and label submenus' checks
    // (not owned; null without one).
    VXExploreMetadataCopy* singleMetadata = nullptr;
    // The rating, label and like entries' receiver and slots (null: none).
    QObject* tagReceiver = nullptr;
};

namespace BRContextMenu {
// The property naming an entry's command (a controller operation's name).
inline constexpr const char* kCommandProperty = "command";

// Adds every entry to the menu. The entries' commands are left for the
// caller to connect (see connectCommands).
void populate(QMenu* menu, const BRContextMenuSurvey& survey, const BRContextMenuFacts& facts);
// Keeps a long menu in one column on a short screen: its rows a little
// closer, and what does not fit scrolls (populate does it).
void fitToScreen(QMenu* menu);
// Every action of the menu and its submenus that names a command runs
// `run` with that name when triggered.
void connectCommands(QMenu* menu, const std::function<void(QAction*, const QString&)>& run);

// One line per entry, submenus indented by two blanks: "<object name>
// <enabled 1/0> <text>" (separators "-"). What tests and the test route
// compare.
QStringList describe(QMenu* menu);
// The entries of a menu that are off (those of submenus that are on):
// "name|text|tooltip", the tooltip saying why (empty when it has none of
// its own). The test route's reading of every right-click menu.
QStringList offEntries(QMenu* menu);
// The entries a click reaches (on, in submenus that are on, no submenu
// titles): "name|text".
QStringList onEntries(QMenu* menu);
} // namespace BRContextMenu
