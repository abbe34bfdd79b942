/*
 * Builds the rating, colour-label and preview-size menus, keeps their check marks in step with a
 * photo, and adds small helpers for labels, keywords, albums, paths, numbers and themes. Label
 * names start in kLabelNames and pass through filterMenuItems to the menus and to
 * menuItemsProvider. Each refresh finds its actions in its own way: ratings by position, labels
 * and preview sizes by the property set at building, likes by shown text. Changing the order, the
 * properties or the wording of a menu therefore affects its refresh too.
 */
#include "brutils.h"

#include <QSet>

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include "SXPhotoBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXMetaDataColor.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate("BRUtils", text, disambiguation);
}

// The label names as the catalog stores them; marked so that the menus'
// translated names (tr in filterMenuItems) are extracted for translation.
const char* const kLabelNames[6] = {
    QT_TRANSLATE_NOOP("BRUtils", "None"),   QT_TRANSLATE_NOOP("BRUtils", "Red"),
    QT_TRANSLATE_NOOP("BRUtils", "Yellow"), QT_TRANSLATE_NOOP("BRUtils", "Green"),
    QT_TRANSLATE_NOOP("BRUtils", "Blue"),   QT_TRANSLATE_NOOP("BRUtils", "Purple")};

// The text tables here run parallel to the shortcut identifier arrays of the class: row i of a
// table and element i of its array mean the same item. For colours, row 1 is Red in kLabelNames,
// in both text tables and in both identifier arrays; for ratings, row n stands for n stars and row
// 0 for none. Reordering one means reordering all of its partners.
const char* const kColorMenuTexts[6] = {VXMenuText::kColorMenuNone,   VXMenuText::kColorMenuRed,
                                        VXMenuText::kColorMenuYellow, VXMenuText::kColorMenuGreen,
                                        VXMenuText::kColorMenuBlue,   VXMenuText::kColorMenuPurple};
const char* const kColorFilterTexts[6] = {
    VXMenuText::kSearchByLabelMenuNone,   VXMenuText::kSearchByLabelMenuRed,
    VXMenuText::kSearchByLabelMenuYellow, VXMenuText::kSearchByLabelMenuGreen,
    VXMenuText::kSearchByLabelMenuBlue,   VXMenuText::kSearchByLabelMenuPurple};
const char* const kRatingMenuTexts[6] = {VXMenuText::kRatingMenuClear,  VXMenuText::kRatingMenuStars1,
                                         VXMenuText::kRatingMenuStars2, VXMenuText::kRatingMenuStars3,
                                         VXMenuText::kRatingMenuStars4, VXMenuText::kRatingMenuStars5};
const char* const kRatingFilterTexts[6] = {
    VXMenuText::kSearchByRatingMenuNone,   VXMenuText::kSearchByRatingMenuStars1,
    VXMenuText::kSearchByRatingMenuStars2, VXMenuText::kSearchByRatingMenuStars3,
    VXMenuText::kSearchByRatingMenuStars4, VXMenuText::kSearchByRatingMenuStars5};

// Binds the menu's actions whose text is one of the six texts to the
// identifier in the same row.
void attachIds(QWidget* menu, const char* const texts[6], const int ids[6]) {
    // Walks every action the menu holds, including any that were there before the caller added its
    // own. Matching is by shown text, so position does not matter, and an action whose text equals
    // none of the six stays unbound.
    for (QAction* action : menu->actions()) {
        for (int i = 0; i < 6; ++i) {
            if (action->text() == VXMenuText::text(texts[i])) {
                VXShortcutManager::instance()->attachShortcutKey(action, ids[i]);
                break;
            }
        }
    }
}

// Asks the document library for a label's colour. The components arrive as floats and are cut to
// the whole numbers QColor takes, so they count on the 0 to 255 scale, not 0 to 1. On false,
// *color is left as it was.
bool labelColor(const QString& name, QColor* color) {
    CFRef<CFStringRef> text(VXQtCreateCFString(name));
    float r = 0, g = 0, b = 0, a = 0;
    if (!VXMetaDataGetColorFromString(text.get(), &r, &g, &b, &a)) return false;
    *color = QColor(int(r), int(g), int(b), int(a));
    return true;
}

// Valid for n from 0 to 5 only, with no range check. The table holds addresses, so a sequence is
// read as it stands at the time of the call.
const QKeySequence& starsSequence(int n) {
    static const QKeySequence* const seqs[6] = {&VXKeySequence::kClearStars, &VXKeySequence::kStars1,
                                                &VXKeySequence::kStars2,     &VXKeySequence::kStars3,
                                                &VXKeySequence::kStars4,     &VXKeySequence::kStars5};
    return *seqs[n];
}

} // namespace

void BRUtils::addRatingMenu(QWidget* menu, QObject* receiver, const char* slot,
                            VXExploreMetadataCopy* properties, bool withShortcuts, bool checkCurrent) {
    if (!menu) return;
    VXExploreMetadataLocker lock(properties);
    const bool known = properties != nullptr;
    // -1 matches no item, so a missing photo leaves all the stars unchecked.
    const int32_t rating = known ? properties->properties().rating : -1;
    auto* clear = new QAction(menu);
    // With checkCurrent the first item is a plain command: it cannot be checked and carries no
    // "stars" property, which a slot reading it with toInt sees as 0. Without checkCurrent it is
    // one choice among six, checkable and with an explicit 0.
    if (checkCurrent) {
        clear->setText(VXMenuText::text(VXMenuText::kRatingMenuClear));
    } else {
        clear->setText(tr("None"));
        clear->setProperty("stars", 0);
        clear->setCheckable(true);
    }
    if (withShortcuts) {
        clear->setShortcut(VXKeySequence::kClearStars);
        clear->setShortcutVisibleInContextMenu(true);
    }
    if (receiver && slot) QObject::connect(clear, SIGNAL(triggered()), receiver, slot);
    menu->addAction(clear);
    for (int n = 1; n <= 5; ++n) {
        auto* action = new QAction(VXMenuText::text(kRatingMenuTexts[n]), menu);
        action->setProperty("stars", n);
        action->setCheckable(true);
        if (withShortcuts) {
            action->setShortcut(starsSequence(n));
            action->setShortcutVisibleInContextMenu(true);
        }
        if (receiver && slot) QObject::connect(action, SIGNAL(triggered()), receiver, slot);
        // At most one item gets the mark: a rating of 3 checks only n = 3. setChecked emits
        // toggled but not triggered, so the receiver connected just above is not called while the
        // menu is being built.
        action->setChecked(checkCurrent && known && rating == n);
        menu->addAction(action);
    }
    // Only a menu with both key sequences and check marks gets the menu identifiers; any other
    // combination gets the filter set. This has to follow the loop, since attachIds sees only
    // actions already in the menu.
    if (withShortcuts && checkCurrent)
        attachIds(menu, kRatingMenuTexts, kRatingMenuShortcutIds);
    else
        attachIds(menu, kRatingFilterTexts, kRatingFilterShortcutIds);
}

void BRUtils::addColorLabelMenu(QWidget* menu, QObject* receiver, const char* slot,
                                VXExploreMetadataCopy* properties, bool withShortcuts, bool checkCurrent) {
    if (!menu) return;
    VXExploreMetadataLocker lock(properties);
    // Empty both for a missing photo and for one without a label. In either case nothing is
    // checked below, not even "None".
    const QString label = properties ? properties->properties().label : QString();
    for (const auto& [name, text] : filterMenuItems()) {
        auto* action = new QAction(text, menu);
        if (withShortcuts) {
            action->setShortcut(shortcutForColorLabel(name));
            action->setShortcutVisibleInContextMenu(true);
        }
        action->setCheckable(true);
        // The property keeps the untranslated name, while the action shows the translated one.
        // updateColorLabelMenuChecks compares against this property, so the refresh works in any
        // language.
        action->setProperty("label", name);
        const QIcon icon = iconForLabel(name);
        // A name without a colour of its own has a null icon and shows as text only.
        if (!icon.isNull()) action->setIcon(icon);
        if (receiver && slot) QObject::connect(action, SIGNAL(triggered()), receiver, slot);
        // Labels match without regard to case ("red" written by another
        // program is our "Red").
        action->setChecked(checkCurrent && !label.isEmpty() && name.compare(label, Qt::CaseInsensitive) == 0);
        menu->addAction(action);
    }
    if (withShortcuts && checkCurrent)
        attachIds(menu, kColorMenuTexts, kColorMenuShortcutIds);
    else
        attachIds(menu, kColorFilterTexts, kColorFilterShortcutIds);
}

void BRUtils::addPreviewSizeMenu(QWidget* menu, QObject* receiver, const char* slot) {
    if (!menu) return;
    static const QPair<int, const char*> kPolicies[] = {{1, "Minimal"}, {2, "Medium"}, {3, "Standard Sized"}};
    for (const auto& [policy, text] : kPolicies) {
        auto* action = new QAction(tr(text), menu);
        action->setCheckable(true);
        // Read back by updatePreviewSizeMenuChecks, which checks the action whose number equals
        // the policy: 2 checks "Medium".
        action->setProperty("previewSize", policy);
        if (receiver && slot) QObject::connect(action, SIGNAL(triggered()), receiver, slot);
        menu->addAction(action);
    }
}

// Relies on the order addRatingMenu lays down in an empty menu: the clearing item first, then one
// to five stars. An action inserted ahead of them would shift each check by one place. Null
// properties uncheck all six.
void BRUtils::updateRatingMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties) {
    if (!menu) return;
    VXExploreMetadataLocker lock(properties);
    const QList<QAction*> actions = menu->actions();
    // Only the actions the menu holds: a menu built by other code may have
    // fewer than six.
    const int n = std::min<int>(6, actions.size());
    for (int i = 0; i < n; ++i)
        actions[i]->setChecked(properties && properties->properties().rating == i);
}

void BRUtils::updateColorLabelMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties) {
    if (!menu) return;
    VXExploreMetadataLocker lock(properties);
    const QString label = properties ? properties->properties().label : QString();
    // By the stored label, as the menu was built: the shown text may be
    // translated.
    for (QAction* action : menu->actions())
        action->setChecked(!label.isEmpty() &&
                           action->property("label").toString().compare(label, Qt::CaseInsensitive) == 0);
}

// Recognises the like and dislike items by their shown text, so the menu must have been built from
// the same VXMenuText entries.
void BRUtils::updateLikeMenuChecks(QWidget* menu, VXExploreMetadataCopy* properties) {
    if (!menu) return;
    VXExploreMetadataLocker lock(properties);
    for (QAction* action : menu->actions()) {
        // Any action that is neither like nor dislike keeps 0 and is checked when the photo has no
        // flag. For example, userFlag 4 checks the like item and clears the others.
        int32_t flag = 0;
        if (action->text() == VXMenuText::text(VXMenuText::kLikeMenuLike))
            flag = 4;
        else if (action->text() == VXMenuText::text(VXMenuText::kLikeMenuDislike))
            flag = 2;
        action->setChecked(properties && properties->properties().userFlag == flag);
    }
}

void BRUtils::updatePreviewSizeMenuChecks(QWidget* menu, int32_t policy) {
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        const QVariant v = action->property("previewSize");
        // The validity test matters for policy 0: an action without the property would convert to
        // 0 and be checked by mistake.
        action->setChecked(v.isValid() && v.toInt() == policy);
    }
}

// Translates on each call rather than caching, so a menu built after a change of language shows
// the new texts. The first of each pair is the name to store and compare, the second is for
// display only.
QList<QPair<QString, QString>> BRUtils::filterMenuItems() {
    QList<QPair<QString, QString>> items;
    for (const char* name : kLabelNames)
        items.append({QString::fromLatin1(name), tr(name)});
    return items;
}

QStringList BRUtils::labelSetNames() {
    return {"Winner", "Winner alt", "Superior", "Superior alt", "Typical", "Typical alt", "Extras",
            "Trash",  "Second",     "Approved", "Select",       "Review",  "To Do"};
}

// The grey makes this usable for any name, but it also hides whether the label has a colour.
// Callers that need to know the difference use iconForLabel, which answers a null icon instead.
QColor BRUtils::colorForLabel(const QString& name) {
    QColor color;
    return labelColor(name, &color) ? color : QColor(140, 140, 140, 255);
}

QIcon BRUtils::iconForLabel(const QString& name) {
    QColor color;
    if (!labelColor(name, &color)) return QIcon();
    QImage swatch(32, 32, QImage::Format_RGB16);
    swatch.fill(color);
    return QIcon(QPixmap::fromImage(swatch));
}

// Compares the stored English name exactly, case included. "None" and names outside the five
// colours get an empty sequence, which leaves an action without a shortcut.
QKeySequence BRUtils::shortcutForColorLabel(const QString& name) {
    if (name == QLatin1String("Red")) return VXKeySequence::kRed;
    if (name == QLatin1String("Yellow")) return VXKeySequence::kYellow;
    if (name == QLatin1String("Green")) return VXKeySequence::kGreen;
    if (name == QLatin1String("Blue")) return VXKeySequence::kBlue;
    if (name == QLatin1String("Purple")) return VXKeySequence::kPurple;
    return QKeySequence();
}

// titles is replaced, but shortcuts and icons are appended to, so the three line up by index only
// when those two lists arrive empty. colours is a map, so filling it again just overwrites the
// same names.
void BRUtils::menuItemsProvider(QList<QPair<QString, QString>>& titles, QList<QKeySequence>& shortcuts,
                                QList<QIcon>& icons, QMap<QString, QColor>& colours) {
    for (const QString& name : labelSetNames())
        colours[name] = colorForLabel(name);
    titles = filterMenuItems();
    for (const auto& [name, text] : titles) {
        // Both appends happen for every title, even when the sequence is empty or the icon null;
        // skipping one would shift the entries after it.
        shortcuts.append(shortcutForColorLabel(name));
        icons.append(iconForLabel(name));
        colours[name] = colorForLabel(name);
    }
}

// Hands back the argument itself, so the call can stand where a filled provider is expected. The
// stored target is a static function and captures nothing, so copies of the provider have no
// lifetime to watch.
BRMenuItemsProvider& BRUtils::makeMenuItemsProvider(BRMenuItemsProvider& provider) {
    provider = &BRUtils::menuItemsProvider;
    return provider;
}

// Maps 2 to 1 and 4 to 2. Any other flag, such as 1 or 6, counts as state 0, the same answers
// likeDislikeStateFromUserFlag gives from its table.
int32_t BRUtils::userFlagToLikeDislikeState(int32_t flag) {
    return flag == 2 ? 1 : flag == 4 ? 2 : 0;
}

int32_t BRUtils::likeDislikeStateFromUserFlag(int32_t flag) {
    static const QMap<int32_t, int32_t> table = {{0, 0}, {2, 1}, {4, 2}};
    return table.value(flag, 0);
}

// The inverse for the three known states: 1 gives 2, which maps back to 1. An unknown state gives
// flag 0.
int32_t BRUtils::likeDislikeStateToUserFlag(int32_t state) {
    return state == 1 ? 2 : state == 2 ? 4 : 0;
}

// Translates a filter text only if it is exactly one of these, stars included; anything else comes
// back unchanged. The literals are UTF-8 and also serve as translation keys, so editing one breaks
// both the match and its translation.
QString BRUtils::ratingFilterText(const QString& text) {
    static const char* const kTexts[] = {
        "★ and higher",       "★★ and higher",     "★★★ and higher", "★★★★ and higher", "★★★★★",
        "Disliked (Rejects)", "Liked and Not Set", "Liked",          "Recent Likes",    "Red Label"};
    for (const char* t : kTexts)
        if (text == QString::fromUtf8(t)) return tr(t);
    return text;
}

// Tests the item against the node's left parameters only. A criterion counts when the node sets it
// and the item's value is known; otherwise it is passed over, so an item of which nothing is known
// matches. All the criteria that count must hold.
bool BRUtils::matchesSearchNode(const VXExploreSearchNode* node, const BRItemFilterState& state) {
    if (!node) return true;
    const VXExploreSearchParams& params = node->getLeftParams();
    if (state.rating != -1 && params.hasRating && !node->ratingSatisifed(state.rating)) return false;
    if (!state.label.isNull() && !params.labels.isEmpty()) {
        QString label = state.label.toString();
        // A known but empty label means the photo has none. It is turned into "None" here, and the
        // test below then accepts a node holding either "None" or the empty string.
        if (label.isEmpty()) label = QStringLiteral("None");
        // The node keeps "" for "no label"; both spellings stand for it.
        const bool none = label == QLatin1String("None");
        if (!params.labels.contains(label) && !(none && params.labels.contains(QString()))) return false;
    }
    // The item carries a like state but the node lists user flags, so the state is converted
    // first: state 2 (liked) matches a node whose flags contain 4.
    if (state.likeDislikeState != -1 && !params.userFlags.isEmpty())
        return params.userFlags.contains(likeDislikeStateToUserFlag(state.likeDislikeState));
    return true;
}

QString BRUtils::keywordsText(VXExploreMetadataCopy* properties) {
    if (!properties) return QString();
    VXExploreMetadataLocker lock(properties);
    // The text is built while the lock is still held. The overload taking the properties by
    // reference locks nothing itself.
    return keywordsText(properties->properties());
}

QString BRUtils::keywordsText(const VXExploreMetadataProperties& properties) {
    // The photo's keywords as paths ("Birds|Owl"), not the single levels of
    // its flat list: the text is given back as the photo's keywords when it
    // is edited. Reads cap how many one photo may hold, so this stays
    // bounded per selection.
    QStringList list = VXExploreHierarchicalKeywordsModel::photoKeywords(properties.keywords,
                                                                         properties.hierarchicalKeywords);
    NaturalStringCaseInsensitiveSort(&list);
    return list.join(tr(", ", "keywords separator"));
}

std::vector<VXExploreKey> BRUtils::toKeyVector(const QList<VXExploreKey>& keys) {
    return std::vector<VXExploreKey>(keys.begin(), keys.end());
}

// Appends to the vector without clearing it, static albums first, then smart ones. An error
// returns at once, before the sort, so the albums gathered by then are in reading order and still
// hold references the caller must release.
VXResult BRUtils::allAlbumsSorted(std::vector<VXExploreAlbum*>* albums) {
    if (!albums) return VX_LOG_EVENT(kVXErrNullObject);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    for (int32_t type : {kVXExploreItemStaticAlbum, kVXExploreItemSmartAlbum}) {
        QList<VXExploreKey> keys;
        if (VXResult err = catalog->itemsOfType(type, &keys)) return err;
        for (const VXExploreKey& key : keys) {
            VXExploreBaseItem* item = nullptr;
            // The cast below depends on the key list having been asked for by album type; readCopy
            // itself hands out the base type.
            if (VXResult err = catalog->readCopy(key, 0, &item)) return err;
            // Removed meanwhile: not an album any more.
            if (item) albums->push_back(static_cast<VXExploreAlbum*>(item));
        }
    }
    // Sorts the whole vector, including entries the caller had in it before, so the two album
    // types end up mixed by name.
    std::sort(albums->begin(), albums->end(), [](VXExploreAlbum* a, VXExploreAlbum* b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a->name(), b->name());
    });
    return kVXNoErr;
}

// Looks at the last component only: a plain folder inside a hidden one still passes.
bool BRUtils::isBrowsablePath(const VXQtPath& path) {
    return isBrowsableName(path.filename());
}

bool BRUtils::isBrowsableName(const QString& name) {
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // These are directories that macOS presents as single items, so browsing does not descend into
    // them. The match is on the end of the name and is case-sensitive.
    for (const char* ext : {".app", ".aplibrary", ".lrdata", ".pkg", ".mpkg"})
        if (name.endsWith(QLatin1String(ext))) return false;
    if (name == QLatin1String("Photo Booth Library")) return false;
    // Names with a leading dot are hidden by Unix convention. An empty name passes every test here
    // and counts as browsable.
    return !name.startsWith(QChar('.'));
}

bool BRUtils::confirmCatalogFolderLocation(const QString& path, QWidget* parent) {
    static const char* const kSystem[] = {"/Volumes/Macintosh HD", "/Users", "/System", "/Applications",
                                          "C:/", "C:/Windows", "C:/Users", "C:/Program Files",
                                          // The same places on this system.
                                          "/", "/home", "/usr", "/etc", "/var"};
    bool system = false;
    // Compares whole strings, so only the listed places themselves ask: "/home" does,
    // "/home/photos" does not.
    for (const char* s : kSystem)
        system = system || path == QLatin1String(s);
    if (!system) return true;
    // "No" is the default button, and any answer other than "Yes" refuses, so dismissing the
    // question does not add the folder.
    return TessolMessageBox::question(
               parent, tr("Cataloged Folder"),
               tr("Warning: The location you are adding to Cataloged Folders could result in decreased "
                  "performance. It is not recommended to add the boot drive or system locations. Do you want "
                  "to "
                  "continue?"),
               TessolMessageBox::StandardButtons(TessolMessageBox::Yes | TessolMessageBox::No),
               TessolMessageBox::No) == TessolMessageBox::Yes;
}

VXResult BRUtils::parseNumber(const QString& text, double* value) {
    // Without a place for the result there is nothing to do. *value is set to 0 next, before
    // matching, so text without a number leaves a defined result.
    if (!value) return kVXNoErr;
    *value = 0.0;
    // The exponent is accepted only after a fraction: "1.5e2" reads as 150, but "1e3" gives 1.
    // Because a comma is taken as the decimal point, "1,250" reads as 1.25.
    static const QRegularExpression number(QStringLiteral("(-?\\d+(?:[\\.,]\\d+(?:e\\d+)?)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return kVXNoErr;
    // Cameras and locales write "5,6": the comma is the decimal point, not
    // the end of the number.
    QString digits = match.captured(1);
    digits.replace(QChar(','), QChar('.'));
    bool ok = false;
    const double parsed = digits.toDouble(&ok); // C locale
    if (ok) *value = parsed;
    return kVXNoErr;
}

VXResult BRUtils::loadBrowserTheme(const BRBrowserThemeSettings& settings, TessolBrowserTheme** theme) {
    if (!theme) return VX_LOG_EVENT(kVXErrNullObject);
    *theme = nullptr;
    // Stays null when no style is set, when the factory fails or when it yields nothing; each of
    // these leads to the default theme below.
    TessolBrowserTheme* stored = nullptr;
    VXResult err = kVXNoErr;
    if (!settings.lastStyle.isEmpty()) {
        // The factory logs what it refuses; the default look stands in.
        err = TessolBrowserThemeFactory::getThemeCopy(settings.lastStyle, &stored);
        // A theme that came along with an error is released and dropped, so the owner below takes
        // over either a usable theme or null.
        if (err && stored) {
            stored->Release();
            stored = nullptr;
        }
    }
    TessolBrowserThemeOwner out(stored);
    if (!out) {
        out.reset(TessolBrowserTheme::createDefaultTheme());
        // Grid style and label settings go only into the default theme; a stored theme keeps its
        // own.
        out.get()->setFittingType(settings.gridCellStyle == 1 ? 1 : 0);
        out.get()->setShowBottomLabel(settings.alwaysShowFilenames ? kTessolLabelShowAlways
                                                                   : kTessolLabelShowMouseOver);
    }
    // Set for both kinds of theme. The plain selection is the accent colour at about half opacity
    // (128 of 255), the super selection the same colour in full.
    QColor selected = VXTheme::ACCENT_COLOR;
    selected.setAlpha(128);
    out.get()->setSelectedColor(selected);
    out.get()->setSuperSelectedColor(VXTheme::ACCENT_COLOR);
    *theme = out.release();
    // May be an error although *theme is filled, so a caller has to take and release the theme
    // whatever the code says.
    return err;
}

bool BRUtils::isSameOrInsidePath(const QString& path, const QString& folder) {
    auto trimmed = [](QString p) {
        // Stops at one character so that the root "/" survives: "/a/b//" becomes "/a/b", while
        // "//" becomes "/".
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    };
    const QString p = trimmed(path);
    const QString f = trimmed(folder);
    if (p.isEmpty() || f.isEmpty()) return false;
    if (p == f) return true;
    // The root needs its own case because it already ends in the separator. The general test below
    // would look at index 1 of "/a", find "a" and answer false.
    if (f == QLatin1String("/")) return p.startsWith(f);
    // Since p differs from f but starts with it, p is longer and the index is in range. With f
    // "/a/b", the character at index 4 is "/" in "/a/b/c" (inside) and "c" in "/a/bc" (not
    // inside).
    return p.startsWith(f) && p.at(f.size()) == QLatin1Char('/');
}

void BRUtils::showLabelOnColorButton(TessolColorButton* button, const QString& label) {
    if (!button) return;
    const bool blocked = button->blockSignals(true);
    QColor color;
    // "None" and the empty label must skip colorForLabel, whose grey fallback would look like a
    // real label. The default QColor is invalid and stands for no colour.
    if (!label.isEmpty() && label != QLatin1String("None")) color = colorForLabel(label);
    button->setCheckedColor(color);
    button->setUncheckedColor(color);
    button->update();
    // Restores the earlier state instead of plainly unblocking, so a caller that had already
    // blocked the button's signals keeps them blocked.
    button->blockSignals(blocked);
}

VXImageRef BRUtils::createUnavailableImage() {
    return createUnavailableImage(QString());
}

VXImageRef BRUtils::createUnavailableImage(const QString& reason) {
    return VXQtImageUtils::createUnavailableImage(reason);
}

VXResult BRUtils::loadStackDocCtrlr(CFDataRef data, bool* outUseMatchRef) {
    // One reading of the switch for browse and every other preview request.
    return SXPhotoBuilder::loadStackDocCtrlr(data, outUseMatchRef);
}
