// Saved filter styles of the filter pane: its state as a stored search kept
// as a preset of the category "browse_search". The factory styles come with
// the product's factory presets and stand behind the style buttons; the
// "More" button lists every style and saves, updates and deletes user styles.

#include <QAction>
#include <QPushButton>

#include "brfilterpanestyles.h"

#include "brfilterpane.h"
#include "VXCoreStyleDialogs.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Stores the pane's filter state as presets and loads it back, and ties both to the pane's style
// buttons and the styles menu. Construction takes a reference to the settings service, makes sure
// the category exists and then binds the buttons, since binding looks the styles up in that
// category. Applying runs from preset data through a search node into the pane; saving and
// updating run the other way. The pane holds the current style's ID and its modified flag, and the
// button group is told of them after a change made here. Without a service the style operations do
// nothing or report that they found nothing.
constexpr const char* kLogStem = "brfilterpane.qt";
constexpr int32_t kStyleUsage = BRFilterPaneStyles::kUsage;
constexpr const char* kStyleType = BRFilterPaneStyles::kCategoryType;
constexpr const char* kStylePlugin = BRFilterPaneStyles::kPluginID;
// Menu entries carry either one of these command IDs or a style's UUID in the same data slot, so a
// command ID must never equal a style's ID.
constexpr const char* kUpdateCommand = "update_style_menu_command";
constexpr const char* kSaveCommand = "save_style_menu_command";
constexpr const char* kDeleteCommand = "delete_style_menu_command";

// Hands the error back unchanged, so a call can be wrapped inside a condition. A cancellation is
// returned like any other error but leaves no log entry. The caller passes its own __LINE__, so
// the log points at the failing call and not at this helper.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kLogStem, line);
    return err;
}

} // namespace

BRFilterPaneStyles::BRFilterPaneStyles(BRFilterPane* pane, VXNDService* service)
    : QObject(pane), mPane(pane) {
    setObjectName(QStringLiteral("BRFilterPaneStyles"));
    if (service) {
        // The caller keeps its own reference; taking one here as well lets the destructor release
        // exactly one in both branches.
        service->AddRef();
        mService = service;
    } else {
        mService = VXNDService::sharedInstanceAddRef();
    }
    ensureStyleCategory();
    bindStyleButtons();
    // The pane marks the current style in the group on every change.
}

BRFilterPaneStyles::~BRFilterPaneStyles() {
    if (mService) mService->Release();
}

void BRFilterPaneStyles::markGroup() {
    if (mGroup && mPane) mGroup->setSelectedID(mPane->currentStyleID(), mPane->isStyleModified());
}

// Creates the category when the lookup succeeds without finding one. A failed lookup returns
// early, so a read error does not lead to a second category being saved.
void BRFilterPaneStyles::ensureStyleCategory() {
    if (!mService) return; // no settings service: the pane works without styles
    VXNDPresetCategory* found = nullptr;
    if (logged(mService->getCategoryCopy(kStyleUsage, QLatin1String(kStyleType), QLatin1String(kStylePlugin),
                                         &found),
               __LINE__))
        return;
    if (found) {
        found->Release();
        return;
    }
    VXNDCategoryOwner category(new VXNDPresetCategory());
    // Usage, type and plug-in ID must be the same three values the lookups pass, or the saved
    // category would not be found again.
    category.get()->setUsage(kStyleUsage);
    category.get()->setName(QStringLiteral("Search"));
    category.get()->setType(QLatin1String(kStyleType));
    category.get()->setVisibleToUser(true);
    category.get()->setPluginIDs({QLatin1String(kStylePlugin)});
    logged(mService->saveCategory(category.get(), QString()), __LINE__);
}

// False means the styles could not be read: no service, a failed call or no category. An existing
// category without styles gives true and an empty list, and callers rely on that difference. The
// category ID is written before the presets are read, so it can be set even when the result is
// false.
bool BRFilterPaneStyles::listStyles(std::vector<VXNDPresetOwner>* styles, QString* categoryID) {
    if (!mService) return false;
    VXNDPresetCategory* found = nullptr;
    if (logged(mService->getCategoryCopy(kStyleUsage, QLatin1String(kStyleType), QLatin1String(kStylePlugin),
                                         &found),
               __LINE__) ||
        !found)
        return false;
    VXNDCategoryOwner category(found);
    if (categoryID) *categoryID = found->getUUID();
    return !logged(mService->presetsByCategoryCopy(found->getUUID(), styles), __LINE__);
}

void BRFilterPaneStyles::bindStyleButtons() {
    mGroup = mPane ? mPane->findChild<TessolToolButtonGroup*>() : nullptr;
    if (!mGroup) return;
    mGroup->initialize();
    std::vector<VXNDPresetOwner> styles;
    const bool haveStyles = listStyles(&styles);
    for (TessolToolButtonItem* button : mGroup->toolButtons()) {
        // Drops connections from an earlier binding, so running this again cannot make one click
        // call a slot twice.
        disconnect(button, nullptr, this, nullptr);
        QString id;
        // The first factory style whose name equals the button's text wins, ignoring case. A user
        // style named "liked" therefore never takes over the "Liked" button.
        for (const VXNDPresetOwner& style : styles)
            if (style.get()->isFactory() &&
                style.get()->name().compare(button->text(), Qt::CaseInsensitive) == 0) {
                id = style.get()->getUUID();
                break;
            }
        if (!id.isEmpty()) {
            button->setUUID(id);
            button->setEnabled(true);
            connect(button, &TessolToolButtonItem::valueChanged, this, &BRFilterPaneStyles::onStyleChanged);
        } else if (button->hasMenu() && haveStyles) {
            button->setEnabled(true);
            connect(button, &TessolToolButtonItem::createArrayMenu, this,
                    &BRFilterPaneStyles::groupButtonCreateMenu);
            connect(button, &TessolToolButtonItem::triggerMenu, this,
                    &BRFilterPaneStyles::onStyleMenuTriggered);
            connect(button, &TessolToolButtonItem::valueChanged, this, &BRFilterPaneStyles::onStyleChanged);
        } else {
            // A factory style the store lacks (or no store at all).
            button->setEnabled(false);
        }
    }
}

// Builds the entries anew on each call, so styles saved or deleted since the last opening are
// reflected. When the styles cannot be read the menu is empty, without even the save command.
TessolToolButtonMenu BRFilterPaneStyles::styleMenu() {
    TessolToolButtonMenu entries;
    std::vector<VXNDPresetOwner> styles;
    if (!listStyles(&styles)) return entries;
    QStringList names;
    QMap<QString, QString> ids;
    // A name gets one entry even if several styles bear it, and the map keeps the ID inserted
    // last: "Trip" with ID A and then "Trip" with ID B gives one "Trip" entry that applies B.
    for (const VXNDPresetOwner& style : styles) {
        if (!ids.contains(style.get()->name())) names << style.get()->name();
        ids.insert(style.get()->name(), style.get()->getUUID());
    }
    VXWidgetsSortStringList(names);
    const QString currentID = mPane ? mPane->currentStyleID() : QString();
    const bool modified = mPane && mPane->isStyleModified();
    bool currentListed = false;
    for (const QString& name : names) {
        const QString id = ids.value(name);
        const bool current = !currentID.isEmpty() && id == currentID;
        currentListed = currentListed || current;
        // A modified current style "Trip" shows as "Trip*". The two-argument arg() replaces both
        // markers in one pass, so a name that itself contains "%2" stays intact. Escaping keeps an
        // ampersand in a name from being read as a menu mnemonic.
        const QString text = tr("%1%2").arg(name, current && modified ? QStringLiteral("*") : QString());
        entries.append(TessolToolButtonMenuEntry(id, VXWidgetsEscapeMnemonic(text), true, current));
    }
    if (!names.isEmpty()) entries.append(TessolToolButtonMenuEntry::separator());
    entries.append(TessolToolButtonMenuEntry(
        QLatin1String(kUpdateCommand), tr("Update Style With Current Settings"), currentListed && modified));
    entries.append(TessolToolButtonMenuEntry(QLatin1String(kSaveCommand), tr("Save New Style..."), true));
    entries.append(
        TessolToolButtonMenuEntry(QLatin1String(kDeleteCommand), tr("Delete a Style..."), !names.isEmpty()));
    return entries;
}

void BRFilterPaneStyles::groupButtonCreateMenu(TessolToolButtonMenu* entries) {
    if (entries) *entries = styleMenu();
}

// The fixed commands are compared first and anything else is taken as a style ID. An action
// without data yields an empty ID, which applyStyle ignores.
void BRFilterPaneStyles::onStyleMenuTriggered(QAction* action) {
    if (!action) return;
    const QString id = action->data().toString();
    if (id == QLatin1String(kUpdateCommand))
        updateStyle();
    else if (id == QLatin1String(kSaveCommand))
        saveNewStyle();
    else if (id == QLatin1String(kDeleteCommand))
        deleteStyle();
    else
        applyStyle(id);
}

// Works out from sender() whether the button was switched on or off. A checked button, or one that
// cannot be checked, applies its style; an unchecked one resets the pane. A direct call has no
// sending button and resets as well.
void BRFilterPaneStyles::onStyleChanged(const QString& styleID) {
    auto* button = qobject_cast<TessolToolButtonItem*>(sender());
    if (button && (!button->isCheckable() || button->isChecked())) {
        applyStyle(styleID);
        return;
    }
    if (mPane) mPane->resetSlot();
}

// An empty ID or a style that is no longer stored counts as success and leaves the pane alone. The
// stored JSON is parsed into a node first, so unreadable data returns its error before the pane is
// touched.
VXResult BRFilterPaneStyles::applyStyle(const QString& styleID) {
    if (!mService || !mPane || styleID.isEmpty()) return kVXNoErr;
    VXNDPresetWrapper* found = nullptr;
    if (VXResult err = logged(mService->getPresetCopy(styleID, &found), __LINE__)) return err;
    if (!found) return kVXNoErr;
    VXNDPresetOwner style(found);
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (VXResult err = logged(node.get()->loadJson(style.get()->data()), __LINE__)) return err;
    const QString id = styleID;
    mPane->setCurrentStyle(id, false);
    VXResult err = mPane->loadSearchNode(node.get());
    // Loading goes through the pane's own reset, which forgets the style.
    mPane->setCurrentStyle(id, false);
    markGroup();
    return logged(err, __LINE__);
}

// The comparison is case-sensitive and covers factory styles too. If the list cannot be read the
// name counts as free; createStylePreset reads the list again itself and refuses then.
bool BRFilterPaneStyles::isStyleNameFree(const QString& name) {
    std::vector<VXNDPresetOwner> styles;
    if (!listStyles(&styles)) return true;
    for (const VXNDPresetOwner& style : styles)
        if (style.get()->name() == name) return false;
    return true;
}

// The caller owns the returned preset and must release it, as saveNewStyle does through its owner
// object.
VXNDPresetWrapper* BRFilterPaneStyles::createStylePreset(const QString& name) {
    if (name.isEmpty() || !mService) return nullptr;
    std::vector<VXNDPresetOwner> styles;
    QString categoryID;
    if (!listStyles(&styles, &categoryID) || categoryID.isEmpty()) return nullptr;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (!mPane || logged(mPane->fillSearchNode(node.get()), __LINE__)) return nullptr;
    VXNDPresetOwner style(new VXNDPresetWrapper(node.get()->createData(), kStyleUsage));
    style.get()->setFactory(false);
    style.get()->setVisibleToUser(true);
    style.get()->setName(name);
    style.get()->setPluginIDs({QLatin1String(kStylePlugin)});
    style.get()->addCategoryID(categoryID);
    if (logged(mService->savePreset(style.get(), false, QStringLiteral("BRFilterPane")), __LINE__))
        return nullptr; // not stored: nobody may take it for a saved style
    return style.release();
}

void BRFilterPaneStyles::saveNewStyle() {
    VXCoreSaveStyleDialog dialog(TessolMainWindow::activeWindow(), nullptr);
    dialog.setNameCheck([this](const QString& name) { return isStyleNameFree(name); });
    if (dialog.exec() != QDialog::Accepted) return;
    VXNDPresetOwner style(createStylePreset(dialog.styleName()));
    if (!style) return;
    // The pane is not null here, because createStylePreset returns null without one. The style was
    // just written from the pane's state, so it starts out unmodified.
    mPane->setCurrentStyle(style.get()->getUUID(), false);
    markGroup();
}

void BRFilterPaneStyles::updateStyle() {
    const QString current = mPane ? mPane->currentStyleID() : QString();
    if (current.isEmpty() || !mService) return;
    VXNDPresetWrapper* found = nullptr;
    if (logged(mService->getPresetCopy(current, &found), __LINE__) || !found) return;
    VXNDPresetOwner style(found);
    if (style.get()->name().isEmpty()) return;
    TessolMessageBox box(QMessageBox::Question, tr("Update Style"), tr("Update Style?"),
                         QMessageBox::Save | QMessageBox::Cancel, TessolMainWindow::activeWindow());
    box.setInformativeText(
        tr("Would you like to update the %1 style with the current settings?").arg(style.get()->name()));
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText(tr("Update"));
    if (box.exec() != QMessageBox::Save) return;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    if (logged(mPane->fillSearchNode(node.get()), __LINE__)) return;
    // Replaces just the data in the fetched copy, so the preset keeps its UUID and name and stays
    // the current style.
    style.get()->setData(node.get()->createData());
    if (logged(mService->savePreset(style.get(), true, QString()), __LINE__)) return;
    // Reached only after a successful save, so a failed one leaves the modified mark in place.
    mPane->setCurrentStyle(current, false);
    markGroup();
}

void BRFilterPaneStyles::deleteStyle() {
    std::vector<VXNDPresetOwner> styles;
    if (!listStyles(&styles)) return;
    // These pointers are borrowed from the owners in styles, which must outlive the dialog;
    // declaring styles first ensures that, as locals are destroyed in reverse order.
    std::vector<VXNDPresetWrapper*> presets;
    for (const VXNDPresetOwner& style : styles)
        presets.push_back(style.get());
    VXCoreDeleteStyleDialog dialog(TessolMainWindow::activeWindow(), &presets, tr("Saved Search"), true);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString id = dialog.selectedStyle();
    if (id.isEmpty()) return;
    logged(mService->deletePreset(id, true, QString()), __LINE__);
}

// ---------------------------------------------------------------- test route

QStringList BRFilterPaneStyles::styleButtons() const {
    QStringList out;
    if (!mGroup) return out;
    // Tests the button's own disabled attribute instead of isEnabled(), which is also false while
    // a parent is disabled. A bound button thus reads "on" even when the whole pane is switched
    // off.
    for (TessolToolButtonItem* button : mGroup->toolButtons())
        out << button->text() + (!button->testAttribute(Qt::WA_ForceDisabled) ? QStringLiteral("|on")
                                                                              : QStringLiteral("|off"));
    return out;
}

QStringList BRFilterPaneStyles::styleMenuEntries() {
    QStringList out;
    for (const TessolToolButtonMenuEntry& e : styleMenu())
        out << (e.isSeparator() ? QString()
                                : e.text() + QLatin1Char('|') + QString::number(e.isEnabled()) +
                                      QLatin1Char('|') + QString::number(e.isChecked()));
    return out;
}

// The text must match the entry as displayed, so a modified current style is found as "Trip*" and
// not as "Trip". True means the entry was triggered, not that its command succeeded; a command
// that opens a dialog returns once the dialog closes.
bool BRFilterPaneStyles::chooseStyleMenuEntry(const QString& text) {
    for (const TessolToolButtonMenuEntry& e : styleMenu())
        if (!e.isSeparator() && e.isEnabled() && e.text() == text) {
            // A temporary action on the stack is enough, since the handler is called directly and
            // reads nothing but its data.
            QAction action;
            action.setData(e.uuid());
            onStyleMenuTriggered(&action);
            return true;
        }
    return false;
}

// Buttons with a menu are passed over; their entries are reached through chooseStyleMenuEntry.
bool BRFilterPaneStyles::clickStyleButton(const QString& text) {
    if (!mGroup) return false;
    for (TessolToolButtonItem* button : mGroup->toolButtons())
        if (button->text() == text && !button->testAttribute(Qt::WA_ForceDisabled) && !button->hasMenu()) {
            button->click();
            return true;
        }
    return false;
}

#include "moc_brfilterpanestyles.cpp"
