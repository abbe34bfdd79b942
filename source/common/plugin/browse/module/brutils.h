#pragma once
// Helpers the browse module's menus, panes and views share: the colour-label
// and rating vocabulary (names, colours, icons, key sequences, shortcut
// identifiers), the rating, colour-label and preview-size menus and the
// refresh of their check marks, the like/dislike mapping, the test of an
// item against a search node, and small conversions. No state; GUI thread.

#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/imaging/VXImage.h"

class QObject;
class QWidget;
class TessolBrowserTheme;
class TessolColorButton;
class VXExploreAlbum;
class VXExploreMetadataCopy;
struct VXExploreMetadataProperties;
class VXExploreSearchNode;

// What the search-node test knows of a browser item; -1 and a null label
// stand for "not known".
struct BRItemFilterState {
    int32_t rating = -1;
    int32_t likeDislikeState = -1;
    QVariant label;
};

// The settings the browser theme is chosen by; the callers, which sit above
// the settings, pass their values ("ThumbViewThemeLastStyle",
// "BrowseGridCellStyle", "BrowseAlwaysShowFilenames").
struct BRBrowserThemeSettings {
    QString lastStyle;                // the stored theme's name; empty: none stored
    int32_t gridCellStyle = 0;        // 1: photos fill their cells
    bool alwaysShowFilenames = false; // the bottom label always shows
};

// The label options the filmstrips and grid items build their colour-label
// menus from: the items (name, text), their key sequences and icons, and
// the colour of every label name.
using BRMenuItemsProvider =
    std::function<void(QList<QPair<QString, QString>>& titles, QList<QKeySequence>& shortcuts,
                       QList<QIcon>& icons, QMap<QString, QColor>& colours)>;

class BRUtils {
public:
    // Whether a path is the folder itself or lies inside it, compared by
    // whole components ("/a/b" holds "/a/b/c" but not "/a/bc"); a trailing
    // separator on either side is ignored. False when either is empty.
    static bool isSameOrInsidePath(const QString& path, const QString& folder);

    // Shortcut identifiers of the rating and colour-label items: the menu
    // set (with key sequences and check marks) and the filter set.
    static constexpr int kRatingMenuShortcutIds[6] = {
        Varnel::kShortcutKeyRatingClear, Varnel::kShortcutKeyRating1, Varnel::kShortcutKeyRating2,
        Varnel::kShortcutKeyRating3,     Varnel::kShortcutKeyRating4, Varnel::kShortcutKeyRating5};
    static constexpr int kColorMenuShortcutIds[6] = {
        Varnel::kShortcutKeyLabelNone,  Varnel::kShortcutKeyLabelRed,  Varnel::kShortcutKeyLabelYellow,
        Varnel::kShortcutKeyLabelGreen, Varnel::kShortcutKeyLabelBlue, Varnel::kShortcutKeyLabelPurple};
    static constexpr int kRatingFilterShortcutIds[6] = {124, 125, 126, 127, 128, 129};
    static constexpr int kColorFilterShortcutIds[6] = {133, 134, 135, 136, 137, 138};

    // --- Menus. Actions carry their value in "stars", "label" or
    // "previewSize"; properties may be null (nothing is checked).
    static void addRatingMenu(QWidget* menu, QObject* receiver, const char* slot,
                              VXExploreMetadataCopy* properties, bool withShortcuts, bool checkCurrent);
    static void addColorLabelMenu(QWidget* menu, QObject* receiver, const char* slot,
                                  VXExploreMetadataCopy* properties, bool withShortcuts, bool checkCurrent);
    static void addPreviewSizeMenu(QWidget* menu, QObject* receiver, const char* slot);
    // Checks action i (0 ... 5) exactly when the photo's rating is i. A menu
    // with fewer than six actions has only those it holds refreshed.
    static void updateRatingMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties);
    static void updateColorLabelMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties);
    static void updateLikeMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties);
    static void updatePreviewSizeMenuChecks(QWidget* menu, int32_t policy);

    // --- Label vocabulary.
    // The six colour-label items: (name, translated text).
    static QList<QPair<QString, QString>> filterMenuItems();
    // The label-set names whose colours the filmstrips also show.
    static QStringList labelSetNames();
    // The document library's colour of a label, grey 140 when it has none.
    static QColor colorForLabel(const QString& name);
    // A 32 by 32 swatch of the label's colour; null for a name without one.
    static QIcon iconForLabel(const QString& name);
    // Shows a colour label on the navigator's colour button (no colour for
    // none or "None"), its signals blocked.
    static void showLabelOnColorButton(TessolColorButton* button, const QString& label);
    // The picture a view shows for a photo it cannot show (one reference
    // for the caller): the widget library's image-unavailable picture, drawn
    // here when the library has none.
    static VXImageRef createUnavailableImage();
    // The same picture with a line of words under it saying why the photo
    // cannot be shown; the plain picture when `reason` is empty.
    static VXImageRef createUnavailableImage(const QString& reason);
    static QKeySequence shortcutForColorLabel(const QString& name);
    // Fills the label options: titles become the six items, shortcuts and
    // icons follow them one for one, colours gain the label-set names and
    // the six names.
    static void menuItemsProvider(QList<QPair<QString, QString>>& titles, QList<QKeySequence>& shortcuts,
                                  QList<QIcon>& icons, QMap<QString, QColor>& colours);
    // Stores menuItemsProvider into the callback and returns it.
    static BRMenuItemsProvider& makeMenuItemsProvider(BRMenuItemsProvider& provider);

    // User flag 0 none, 2 disliked, 4 liked <-> like state 0, 1, 2.
    static int32_t userFlagToLikeDislikeState(int32_t flag);
    static int32_t likeDislikeStateFromUserFlag(int32_t flag);
    static int32_t likeDislikeStateToUserFlag(int32_t state);
    static QString ratingFilterText(const QString& text);

    // --- Catalog helpers.
    static bool matchesSearchNode(const VXExploreSearchNode* node, const BRItemFilterState& state);
    // The photo's keywords, each once, in natural order, joined by ", ".
    static QString keywordsText(VXExploreMetadataCopy* properties);
    static QString keywordsText(const VXExploreMetadataProperties& properties);
    static std::vector<VXExploreKey> toKeyVector(const QList<VXExploreKey>& keys);
    // Every album of the shared catalog (static and smart), by name in
    // natural order ignoring case; the caller releases each. On failure the
    // code, with the albums read so far.
    static VXResult allAlbumsSorted(std::vector<VXExploreAlbum*>* albums);
    static VXResult getAllAlbumsSorted(std::vector<VXExploreAlbum*>* albums) {
        return allAlbumsSorted(albums);
    }
    static bool isBrowsablePath(const VXQtPath& path);
    static bool isBrowsableName(const QString& name);
    // Asks before a system location becomes a catalogued folder; true
    // without asking for any other path.
    static bool confirmCatalogFolderLocation(const QString& path, QWidget* parent);

    // --- Small conversions.
    // The first number of a text ("f/5.6" 5.6, "1/250 s" 1); a decimal
    // comma counts as a point ("5,6" 5.6); 0 without a number. Always 0.
    static VXResult parseNumber(const QString& text, double* value);
    // The name the merges' exposure readers call it by.
    static VXResult parseFirstNumber(const QString& text, double* value) { return parseNumber(text, value); }
    static QString browseCacheFolderName() { return QStringLiteral("BrowzelCache"); }
    // Whether a photo's settings use a match reference, as the photo
    // builder reads it for every preview request (SXPhotoBuilder::
    // loadStackDocCtrlr): true by default, false without a layer, else the
    // switch of the first layer's colour-tone bundle.
    static VXResult loadStackDocCtrlr(CFDataRef data, bool* outUseMatchRef);

    // --- The browser theme: the stored theme of the settings' name, else
    // the default theme with the fitting and bottom label the settings ask
    // for; either with the accent colour as its selection colours (one
    // reference for the caller). A stored theme that cannot be used answers
    // its code (logged) and the default theme all the same, so the grid
    // always has a look.
    static VXResult loadBrowserTheme(const BRBrowserThemeSettings& settings, TessolBrowserTheme** theme);
};
