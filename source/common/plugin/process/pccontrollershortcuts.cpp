// The edit module's keyboard shortcuts: made on the main window while the
// module is current, gone when it is left.
//
// The brush keys speak to the painting tools through the signal hub; they
// are on only while a painting tool is current, and then a photo key of the
// same keys (the stars and labels share the digits with the opacity keys,
// the dislike key X with the brush mode) gives way to them. The photo keys
// rate, label and like the filmstrip's photo as steps of the module's undo
// stack. The develop-slider keys hand the keyboard to their slider of the
// Tone & Color pane (it shows a notice and the arrow keys step it); they
// have no keys until the user chooses some in Keyboard Shortcuts.
//
// A key typed into a text field is the field's: the field takes the keys it
// types before any shortcut sees them.

#include "pccontroller.h"
#include "vx/framework/VXMenuText.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QWidget>

#include "pcemitter.h"
#include "pcmenus.h"
#include "pctoolcontroller.h"
#include "pcview.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace pcshortcuts {

using K = VXKeySequence;

QString shortcutText(const char* text) {
    return QCoreApplication::translate("PCController", text);
}

enum class Kind { kMask, kBrush, kRating, kLabel, kLike, kSelectAll, kDeselect, kDevelop };

struct Row {
    int id; // the controller's number of the key
    const QKeySequence* keys;
    Kind kind;
    int value; // stars, label index, like state
    void (PCEmitter::*brush)();
    void (PCEmitter::*slider)(QShortcut*);
    int managerId;    // the shortcut manager's identifier
    const char* text; // the command's name in Keyboard Shortcuts
};

constexpr int edit(int id) {
    return Varnel::kShortcutKeyEditBase + id;
}

const Row kMaskRow = {19,          &K::kMaskShowToggle,
                      Kind::kMask, 0,
                      nullptr,     nullptr,
                      edit(19),    QT_TRANSLATE_NOOP("PCController", "Show Mask")};

const Row kBrushRows[] = {
    {0, &K::kBrushSizeIncrement, Kind::kBrush, 0, &PCEmitter::brushSizeLarger, nullptr, edit(0),
     QT_TRANSLATE_NOOP("PCController", "Brush Size Larger")},
    {1, &K::kBrushSizeDecrement, Kind::kBrush, 0, &PCEmitter::brushSizeSmaller, nullptr, edit(1),
     QT_TRANSLATE_NOOP("PCController", "Brush Size Smaller")},
    {2, &K::kBrushFeatherIncrement, Kind::kBrush, 0, &PCEmitter::brushFeatherSofter, nullptr, edit(2),
     QT_TRANSLATE_NOOP("PCController", "Brush Feather Softer")},
    {3, &K::kBrushFeatherDecrement, Kind::kBrush, 0, &PCEmitter::brushFeatherHarder, nullptr, edit(3),
     QT_TRANSLATE_NOOP("PCController", "Brush Feather Harder")},
    {4, &K::kBrushOpacity10Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity10, nullptr, edit(4),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 10%")},
    {5, &K::kBrushOpacity20Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity20, nullptr, edit(5),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 20%")},
    {6, &K::kBrushOpacity30Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity30, nullptr, edit(6),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 30%")},
    {7, &K::kBrushOpacity40Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity40, nullptr, edit(7),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 40%")},
    {8, &K::kBrushOpacity50Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity50, nullptr, edit(8),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 50%")},
    {9, &K::kBrushOpacity60Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity60, nullptr, edit(9),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 60%")},
    {10, &K::kBrushOpacity70Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity70, nullptr, edit(10),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 70%")},
    {11, &K::kBrushOpacity80Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity80, nullptr, edit(11),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 80%")},
    {12, &K::kBrushOpacity90Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity90, nullptr, edit(12),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 90%")},
    {13, &K::kBrushOpacity100Percent, Kind::kBrush, 0, &PCEmitter::brushOpacity100, nullptr, edit(13),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity 100%")},
    {14, &K::kBrushOpacityIncrement, Kind::kBrush, 0, &PCEmitter::brushOpacityHarder, nullptr, edit(14),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity Higher")},
    {15, &K::kBrushOpacityDecrement, Kind::kBrush, 0, &PCEmitter::brushOpacitySofter, nullptr, edit(15),
     QT_TRANSLATE_NOOP("PCController", "Brush Opacity Lower")},
    {16, &K::kBrushAngleIncrement, Kind::kBrush, 0, &PCEmitter::brushAngleIncrement, nullptr, edit(16),
     QT_TRANSLATE_NOOP("PCController", "Brush Angle Larger")},
    {17, &K::kBrushAngleDecrement, Kind::kBrush, 0, &PCEmitter::brushAngleDecrement, nullptr, edit(17),
     QT_TRANSLATE_NOOP("PCController", "Brush Angle Smaller")},
    {18, &K::kBrushModeToggle, Kind::kBrush, 0, &PCEmitter::toggleBrushMode, nullptr, edit(18),
     QT_TRANSLATE_NOOP("PCController", "Brush Mode Paint In / Out")},
};

// The photo commands keep the identifiers every module's menus bind, so a
// key the user chose for "3 stars" applies here too; they are named as
// those menus name them, so the shortcut editor lists them by name even
// where no such menu was built.
const Row kPhotoRows[] = {
    {22, &K::kSelectAll, Kind::kSelectAll, 0, nullptr, nullptr, -1, nullptr},
    {24, &K::kDeselect, Kind::kDeselect, 0, nullptr, nullptr, -1, nullptr},
    {27, &K::kStars1, Kind::kRating, 1, nullptr, nullptr, Varnel::kShortcutKeyRating1,
     VXMenuText::kRatingMenuStars1},
    {28, &K::kStars2, Kind::kRating, 2, nullptr, nullptr, Varnel::kShortcutKeyRating2,
     VXMenuText::kRatingMenuStars2},
    {29, &K::kStars3, Kind::kRating, 3, nullptr, nullptr, Varnel::kShortcutKeyRating3,
     VXMenuText::kRatingMenuStars3},
    {30, &K::kStars4, Kind::kRating, 4, nullptr, nullptr, Varnel::kShortcutKeyRating4,
     VXMenuText::kRatingMenuStars4},
    {31, &K::kStars5, Kind::kRating, 5, nullptr, nullptr, Varnel::kShortcutKeyRating5,
     VXMenuText::kRatingMenuStars5},
    {40, &K::kClearStars, Kind::kRating, 0, nullptr, nullptr, Varnel::kShortcutKeyRatingClear,
     VXMenuText::kRatingMenuClear},
    {32, &K::kRed, Kind::kLabel, 1, nullptr, nullptr, Varnel::kShortcutKeyLabelRed,
     VXMenuText::kColorMenuRed},
    {33, &K::kYellow, Kind::kLabel, 2, nullptr, nullptr, Varnel::kShortcutKeyLabelYellow,
     VXMenuText::kColorMenuYellow},
    {34, &K::kGreen, Kind::kLabel, 3, nullptr, nullptr, Varnel::kShortcutKeyLabelGreen,
     VXMenuText::kColorMenuGreen},
    {35, &K::kBlue, Kind::kLabel, 4, nullptr, nullptr, Varnel::kShortcutKeyLabelBlue,
     VXMenuText::kColorMenuBlue},
    {36, &K::kPurple, Kind::kLabel, 5, nullptr, nullptr, Varnel::kShortcutKeyLabelPurple,
     VXMenuText::kColorMenuPurple},
    {37, &K::kLike, Kind::kLike, 4, nullptr, nullptr, Varnel::kShortcutKeyLike, VXMenuText::kLikeMenuLike},
    {38, &K::kDislike, Kind::kLike, 2, nullptr, nullptr, Varnel::kShortcutKeyDislike,
     VXMenuText::kLikeMenuDislike},
    {39, &K::kClearLikeDislike, Kind::kLike, 0, nullptr, nullptr, Varnel::kShortcutKeyClearLike,
     VXMenuText::kLikeMenuClear},
};

const Row kDevelopRows[] = {
    {41, &K::kDevelopSliderExposure, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderExposure,
     edit(41), QT_TRANSLATE_NOOP("PCController", "Exposure")},
    {42, &K::kDevelopSliderContrast, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderContrast,
     edit(42), QT_TRANSLATE_NOOP("PCController", "Contrast")},
    {43, &K::kDevelopSliderHighlights, Kind::kDevelop, 0, nullptr,
     &PCEmitter::activateDevelopSliderHighlights, edit(43), QT_TRANSLATE_NOOP("PCController", "Highlights")},
    {44, &K::kDevelopSliderMidtones, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderMidtones,
     edit(44), QT_TRANSLATE_NOOP("PCController", "Midtones")},
    {45, &K::kDevelopSliderShadows, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderShadows,
     edit(45), QT_TRANSLATE_NOOP("PCController", "Shadows")},
    {46, &K::kDevelopSliderWhites, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderWhites,
     edit(46), QT_TRANSLATE_NOOP("PCController", "Whites")},
    {47, &K::kDevelopSliderBlacks, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderBlacks,
     edit(47), QT_TRANSLATE_NOOP("PCController", "Blacks")},
    {48, &K::kDevelopSliderTemperature, Kind::kDevelop, 0, nullptr,
     &PCEmitter::activateDevelopSliderTemperature, edit(48),
     QT_TRANSLATE_NOOP("PCController", "Temperature")},
    {49, &K::kDevelopSliderTint, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderTint, edit(49),
     QT_TRANSLATE_NOOP("PCController", "Tint")},
    {50, &K::kDevelopSliderSaturation, Kind::kDevelop, 0, nullptr,
     &PCEmitter::activateDevelopSliderSaturation, edit(50), QT_TRANSLATE_NOOP("PCController", "Saturation")},
    {51, &K::kDevelopSliderVibrance, Kind::kDevelop, 0, nullptr, &PCEmitter::activateDevelopSliderVibrance,
     edit(51), QT_TRANSLATE_NOOP("PCController", "Vibrance")},
};

QString groupOf(Kind kind) {
    switch (kind) {
    case Kind::kBrush:
        return shortcutText("Edit Brushes");
    case Kind::kDevelop:
        return shortcutText("Edit Develop Sliders");
    default:
        return shortcutText("Edit View");
    }
}

} // namespace pcshortcuts

void PCController::describeShortcutCommands() {
    using namespace pcshortcuts;
    VXShortcutManager* manager = VXShortcutManager::instance();
    if (!manager) return;
    QList<VXShortcutManager::CommandInfo> commands;
    auto add = [&commands](const Row& row) {
        commands.append({row.managerId, tr(row.text), groupOf(row.kind), *row.keys});
    };
    add(kMaskRow);
    for (const Row& row : kBrushRows)
        add(row);
    if (PCMenuProducts::current().notEffectsHDRPortraitOrNoise())
        for (const Row& row : kPhotoRows)
            if (row.managerId >= 0 && row.text)
                commands.append({row.managerId, QString::fromUtf8(row.text), groupOf(row.kind), *row.keys});
    if (PCMenuProducts::current().suiteEffectsHDROrPortrait())
        for (const Row& row : kDevelopRows)
            add(row);
    manager->describeCommands(commands);
}

VXResult PCController::installShortcuts() {
    using namespace pcshortcuts;
    removeShortcuts();
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    if (!window) return kVXNoErr; // nothing to put keys on (a batch, a test without a window)
    describeShortcutCommands();
    const PCMenuProducts products = PCMenuProducts::current();
    QList<const Row*> rows{&kMaskRow};
    for (const Row& row : kBrushRows)
        rows << &row;
    if (products.notEffectsHDRPortraitOrNoise())
        for (const Row& row : kPhotoRows)
            rows << &row;
    if (products.suiteEffectsHDROrPortrait())
        for (const Row& row : kDevelopRows)
            rows << &row;
    QList<QPair<QObject*, int>> bound;
    for (const Row* row : rows) {
        auto* shortcut = new QShortcut(*row->keys, window);
        shortcut->setObjectName(QStringLiteral("PCShortcut%1").arg(row->id));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(row->kind == Kind::kBrush);
        shortcut->setProperty("pcShortcutId", row->id);
        if (row->text) shortcut->setProperty("text", tr(row->text));
        connect(shortcut, &QShortcut::activated, this,
                [this, row, shortcut] { onShortcut(row->id, shortcut); });
        mShortcuts.insert(row->id, shortcut);
        if (row->managerId >= 0) bound.append({shortcut, row->managerId});
    }
    if (VXShortcutManager* manager = VXShortcutManager::instance()) {
        manager->registerShortcuts(bound);
        // A key chosen while the module is current applies at once, and may
        // change which keys the brushes take.
        mShortcutsChanged =
            connect(manager, &VXShortcutManager::shortcutsChanged, this, &PCController::updateShortcutStates);
    }
    if (mPalette)
        mToolChanged = connect(mPalette, &PCToolController::toolChangedSignal, this,
                               &PCController::updateShortcutStates);
    updateShortcutStates();
    return kVXNoErr;
}

VXResult PCController::removeShortcuts() {
    if (mShortcutsChanged) disconnect(mShortcutsChanged);
    if (mToolChanged) disconnect(mToolChanged);
    mShortcutsChanged = {};
    mToolChanged = {};
    QList<QObject*> items;
    for (QShortcut* shortcut : std::as_const(mShortcuts))
        if (shortcut) items << shortcut;
    if (VXShortcutManager* manager = VXShortcutManager::instance()) manager->unregisterShortcuts(items);
    for (QShortcut* shortcut : std::as_const(mShortcuts)) {
        if (!shortcut) continue;
        disconnect(shortcut, &QShortcut::activated, nullptr, nullptr);
        delete shortcut;
    }
    mShortcuts.clear();
    return kVXNoErr;
}

QShortcut* PCController::shortcut(int id) const {
    return mShortcuts.value(id).data();
}

void PCController::updateShortcutStates() {
    using namespace pcshortcuts;
    // The brushes' keys while a painting tool is current; a photo key with
    // the keys of a brush key that is on gives way to it, so that no key is
    // ever taken by two commands at once (Qt would then run neither).
    const bool painting = mPalette && mPalette->isPaintingToolCurrent();
    QList<QKeySequence> brushKeys;
    for (const Row& row : kBrushRows)
        if (QShortcut* s = shortcut(row.id)) {
            s->setEnabled(painting);
            if (painting && !s->key().isEmpty()) brushKeys << s->key();
        }
    for (const Row& row : kPhotoRows)
        if (QShortcut* s = shortcut(row.id)) s->setEnabled(!brushKeys.contains(s->key()));
}

void PCController::onShortcut(int id, QShortcut* from) {
    using namespace pcshortcuts;
    const Row* row = nullptr;
    if (kMaskRow.id == id) row = &kMaskRow;
    for (const Row& r : kBrushRows)
        if (r.id == id) row = &r;
    for (const Row& r : kPhotoRows)
        if (r.id == id) row = &r;
    for (const Row& r : kDevelopRows)
        if (r.id == id) row = &r;
    if (!row) return;
    KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr;
    VXResult err = kVXNoErr;
    switch (row->kind) {
    case Kind::kMask:
        toggleShowMask();
        break;
    case Kind::kBrush:
        if (mEmitter) emit(mEmitter->*(row->brush))();
        break;
    case Kind::kRating:
        if (strip) err = strip->setRating(mUndoStack, row->value);
        break;
    case Kind::kLabel:
        if (strip) err = strip->setLabel(mUndoStack, row->value);
        break;
    case Kind::kLike:
        if (strip) err = strip->setLikeState(mUndoStack, row->value);
        break;
    case Kind::kSelectAll:
        if (strip) strip->selectAll();
        break;
    case Kind::kDeselect:
        if (strip && strip->isExpanded() && strip->sortedSelectionKeys().size() > 1)
            strip->deselectMostSelected();
        break;
    case Kind::kDevelop: {
        // The sliders are in the Develop tab's Tone & Color pane: the tab is
        // shown first, so the slider can take the keyboard.
        const QString develop = VXQtStringFromCF(kVXKMFPluginIDDevelop);
        QString shown;
        for (const PCView::Tab& tab : PCView::tabs())
            if (tab.name == mView->selectedTab()) shown = tab.personaId;
        if (shown != develop) switchPersonality(develop);
        if (mEmitter) emit(mEmitter->*(row->slider))(from);
        break;
    }
    }
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}
