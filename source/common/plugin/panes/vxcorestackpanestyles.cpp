// Styles of a pane: named settings of the bundle class kept as presets of
// usage 3 in the style category of the class. Hovering a style previews it
// in the picture, choosing it applies it as one undo command, leaving the
// menu takes the preview back.

#include <QAction>
#include <QMenu>
#include <set>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "VXCoreStyleDialogs.h"
#include "VXShippedStyles.h"
#include <QSet>
#include "vxcorestackpane.h"
#include "vxcorestackpanestack.h"
#include "vxpanecf.h"

namespace {

// Styles and menu commands arrive through the same signals with one string as identifier, so the
// handlers ask here first. A command identifier must never start a preview, because no preset
// stands behind it.
bool isCommand(const QString& id) {
    return id == QLatin1String(kVXStyleMenuUpdateCommand) || id == QLatin1String(kVXStyleMenuSaveCommand) ||
           id == QLatin1String(kVXStyleMenuDeleteCommand);
}

} // namespace

// Gives back the reference that ensureStyleCategory took with sharedInstanceAddRef. The pointer is
// cleared, so a second call does nothing and a later ensureStyleCategory fetches the service anew.
void VXCoreStackPane::releaseStyleService() {
    if (mStyleService) mStyleService->Release();
    mStyleService = nullptr;
}

// Makes sure this plugin has a style category, creating it when the service knows none, and
// fetches the service on first use. Call it before the methods that list, bind or store styles,
// since they read mStyleService and treat a null one as "no styles". A cancelled request is passed
// on without a log entry; other errors are logged and returned.
VXResult VXCoreStackPane::ensureStyleCategory(const QString& categoryName, const QString& categoryType) {
    if (categoryName.isEmpty() || categoryType.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    if (!mStyleService) mStyleService = VXNDService::sharedInstanceAddRef();
    if (!mStyleService) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDPresetCategory* found = nullptr;
    if (VXResult err = mStyleService->getCategoryCopy(kVXNDUsageStyle, categoryType, mPluginID, &found))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    bool created = false;
    if (found) {
        // Only the existence of the category matters here, so the copy is released at once. Code
        // that needs its contents fetches it again through categoryStyles.
        found->Release();
    } else {
        VXNDCategoryOwner category(new VXNDPresetCategory());
        category.get()->setUsage(kVXNDUsageStyle);
        category.get()->setName(categoryName);
        category.get()->setType(categoryType);
        // The category of an adjustment bundle is kept out of the user's sight; createUserStyle
        // applies the same test to each style it stores.
        category.get()->setVisibleToUser(mBundleClassID != QLatin1String(PCModel::kBundleAdjustment));
        category.get()->setPluginIDs({mPluginID});
        if (VXResult err = mStyleService->saveCategory(category.get(), QString()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        created = true;
    }
    // The product's own styles: with a new category, and once per run so a
    // newer release refreshes them (installing again changes nothing else).
    // The pane works without them.
    static QSet<QString> installed;
    // The key joins the service instance and the plugin, so two panes of one plugin share an entry
    // and only the first installs, while a pane of another plugin installs its own styles. A
    // category created just now gets them even if the key is already there.
    const QString key = QString::number(quintptr(mStyleService)) + QLatin1Char('|') + mPluginID;
    if (created || !installed.contains(key)) {
        installed.insert(key);
        VXInstallShippedStyles(mStyleService, mPluginID);
    }
    return kVXNoErr;
}

namespace {

// The pane's style category and its styles; false (logged) when the
// service fails.
bool categoryStyles(VXNDService* service, const QString& type, const QString& pluginID,
                    VXNDCategoryOwner* category, std::vector<VXNDPresetOwner>* styles) {
    // A pane without a service or a category type simply has no styles. That is not a failure, so
    // nothing is logged.
    if (!service || type.isEmpty()) return false;
    VXNDPresetCategory* found = nullptr;
    if (VXResult err = service->getCategoryCopy(kVXNDUsageStyle, type, pluginID, &found)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return false;
    }
    if (!found) return false;
    // The owner takes the reference before the next call, so it is released on every way out. The
    // plain pointer stays usable below because the owner still holds the category.
    category->reset(found);
    if (VXResult err = service->presetsByCategoryCopy(found->getUUID(), styles)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return false;
    }
    return true;
}

} // namespace

// Ties each button of the style row to what it can do. A button whose text names a factory style
// gets that style's identifier and previews on hover; one with a menu becomes the style menu,
// provided the category could be read; any other is disabled. It can run again, for it drops the
// old connections first.
void VXCoreStackPane::bindStyleButtons() {
    mStyleButtonGroup = findChild<TessolToolButtonGroup*>();
    if (!mStyleButtonGroup) return;
    mStyleButtonGroup->initialize();
    VXNDCategoryOwner category;
    std::vector<VXNDPresetOwner> styles;
    const bool haveStyles = categoryStyles(mStyleService, mCategoryType, mPluginID, &category, &styles);
    for (TessolToolButtonItem* button : mStyleButtonGroup->toolButtons()) {
        // Drops every connection from this button to the pane. Without it, a second binding would
        // run each handler twice per signal.
        disconnect(button, nullptr, this, nullptr);
        QString id;
        // The button's text is matched to the style's name whatever its case, so "SOFT" finds
        // "Soft". User styles are passed over, so one that bears the same name cannot take the
        // button.
        for (const VXNDPresetOwner& style : styles)
            if (style.get()->isFactory() &&
                style.get()->name().compare(button->text(), Qt::CaseInsensitive) == 0) {
                id = style.get()->getUUID();
                break;
            }
        if (!id.isEmpty()) {
            button->setUUID(id);
            connect(button, &TessolToolButtonItem::valueChanging, this, &VXCoreStackPane::onStyleChanging);
            connect(button, &TessolToolButtonItem::valueChanged, this, &VXCoreStackPane::onStyleChanged);
            // Leaving a hovered button takes its preview back.
            connect(button, &TessolToolButtonItem::dismissMenu, this, &VXCoreStackPane::onStyleMenuDismissed);
        } else if (!button->hasMenu() || !haveStyles) {
            // Without a style category (a pane that offers no styles) the
            // menu would hold commands that have nowhere to store a style.
            button->setEnabled(false);
        } else {
            // The menu's entries are built when the button asks for them, so styles saved or
            // deleted since the last opening show up without binding again.
            connect(button, &TessolToolButtonItem::createArrayMenu, this,
                    &VXCoreStackPane::groupButtonCreateMenu);
            connect(button, &TessolToolButtonItem::triggerMenu, this, &VXCoreStackPane::onStyleMenuTriggered);
            connect(button, &TessolToolButtonItem::dismissMenu, this, &VXCoreStackPane::onStyleMenuDismissed);
            connect(button, &TessolToolButtonItem::valueChanging, this, &VXCoreStackPane::onStyleChanging);
            connect(button, &TessolToolButtonItem::valueChanged, this, &VXCoreStackPane::onStyleChanged);
        }
    }
    // The sender is the pane itself, so the disconnect in the loop does not reach this connection.
    // The unique flag keeps it single when the buttons are bound again.
    connect(this, &VXCoreStackPane::modelChanged, this, &VXCoreStackPane::onStyleUpdateButtonTextIfModified,
            Qt::UniqueConnection);
}

// Builds the menu in a fixed order: user styles, the category's default factory style, the other
// factory styles, then the three commands. Each entry carries the identifier that the handlers
// later receive.
TessolToolButtonMenu VXCoreStackPane::styleList() {
    TessolToolButtonMenu entries;
    const QString current = mBundle ? mBundle->presetStyleID() : QString();
    VXNDCategoryOwner category;
    std::vector<VXNDPresetOwner> styles;
    // The result is not needed: on failure the list stays empty, and the menu then holds just the
    // three commands, with Save as the one enabled.
    categoryStyles(mStyleService, mCategoryType, mPluginID, &category, &styles);
    QMap<QString, QString> user, factory;
    QString defaultName, defaultID;
    for (const VXNDPresetOwner& style : styles) {
        if (!style.get()->isFactory()) {
            user.insert(style.get()->name(), style.get()->getUUID());
        } else if (category && style.get()->getUUID() == category.get()->defaultPreset()) {
            defaultName = style.get()->name();
            defaultID = style.get()->getUUID();
        } else {
            factory.insert(style.get()->name(), style.get()->getUUID());
        }
    }
    // The current style changed since it was applied shows "*".
    auto addEntry = [&](const QString& name, const QString& id) {
        const bool isCurrent = id == current;
        const QString text = name + (isCurrent && mStyleModified ? QStringLiteral("*") : QString());
        // The name is escaped so that an ampersand in it shows as a character and does not become
        // a keyboard mnemonic. With a changed current style "Glow", the entry reads "Glow*" and is
        // checked.
        entries.append(TessolToolButtonMenuEntry(id, VXWidgetsEscapeMnemonic(text), true, isCurrent));
    };
    auto addSorted = [&](const QMap<QString, QString>& map) {
        QStringList names = map.keys();
        // The map yields its keys in plain string order; the names are sorted again with the
        // widget library's own list order before they are shown.
        VXWidgetsSortStringList(names);
        for (const QString& name : names)
            addEntry(name, map.value(name));
    };
    addSorted(user);
    if (!user.isEmpty()) entries.append(TessolToolButtonMenuEntry::separator());
    if (!defaultID.isEmpty()) addEntry(defaultName, defaultID);
    addSorted(factory);
    if (!factory.isEmpty()) entries.append(TessolToolButtonMenuEntry::separator());
    // Only a user style can be overwritten. With a factory style as the current one, or with no
    // change since the style was applied, the update command is shown disabled.
    const bool currentIsUser = !current.isEmpty() && user.values().contains(current);
    entries.append(TessolToolButtonMenuEntry(QString::fromLatin1(kVXStyleMenuUpdateCommand),
                                             tr("Update Style With Current Settings"),
                                             currentIsUser && mStyleModified));
    entries.append(TessolToolButtonMenuEntry(QString::fromLatin1(kVXStyleMenuSaveCommand),
                                             tr("Save New Style..."), true));
    entries.append(TessolToolButtonMenuEntry(QString::fromLatin1(kVXStyleMenuDeleteCommand),
                                             tr("Delete a Style..."), !user.isEmpty()));
    return entries;
}

void VXCoreStackPane::groupButtonCreateMenu(TessolToolButtonMenu* entries) {
    if (entries) *entries = styleList();
}

void VXCoreStackPane::populateStyleMenu(QMenu* menu) {
    if (!menu) return;
    // The same menu can be filled repeatedly, so the old entries go first; otherwise each call
    // would add the whole list again.
    menu->clear();
    VXWidgetsFillMenu(menu, styleList());
}

void VXCoreStackPane::onUpdateSelectedStyle(const QString& styleID, const QString& styleName, bool modified) {
    (void)styleName;
    if (mStyleButtonGroup) mStyleButtonGroup->setSelectedID(styleID, modified);
}

// Returns a reference that the caller must release, which is why the callers wrap it in a
// VXNDPresetOwner. An empty identifier is the normal case of a bundle without a style and gives
// null, as does a failed look-up; neither is logged.
VXNDPresetWrapper* VXCoreStackPane::styleWithID(const QString& styleID) {
    if (!mStyleService || styleID.isEmpty()) return nullptr;
    VXNDPresetWrapper* style = nullptr;
    if (mStyleService->getPresetCopy(styleID, &style) != kVXNoErr) return nullptr;
    return style;
}

// Finds a style by name, ignoring case, among either the factory or the user styles. The match is
// released from its owner and so handed to the caller; the other styles are freed with the list.
VXNDPresetWrapper* VXCoreStackPane::findStylePreset(const QString& name, bool factory) {
    VXNDCategoryOwner category;
    std::vector<VXNDPresetOwner> styles;
    if (!categoryStyles(mStyleService, mCategoryType, mPluginID, &category, &styles)) return nullptr;
    for (VXNDPresetOwner& style : styles)
        if (style.get()->isFactory() == factory &&
            style.get()->name().compare(name, Qt::CaseInsensitive) == 0)
            return style.release();
    return nullptr;
}

// Adds to the two maps without clearing them, so the caller starts with empty ones. If the styles
// cannot be read, nothing is added. Names are keys: a name met twice in one map keeps the later
// identifier.
void VXCoreStackPane::collectStyleNames(QMap<QString, QString>& userStyles,
                                        QMap<QString, QString>& factoryStyles) {
    VXNDCategoryOwner category;
    std::vector<VXNDPresetOwner> styles;
    categoryStyles(mStyleService, mCategoryType, mPluginID, &category, &styles);
    for (const VXNDPresetOwner& style : styles)
        (style.get()->isFactory() ? factoryStyles : userStyles)
            .insert(style.get()->name(), style.get()->getUUID());
}

// Turns a style's stored data into a settings dictionary and leaves the bundle untouched;
// applyStyleDictionary does the applying. The caller owns the result. Data that is no property
// list, or whose top level is not a dictionary, gives null.
CFMutableDictionaryRef VXCoreStackPane::applyPreset(VXNDPresetWrapper* style) {
    if (!style) return nullptr;
    const QByteArray data = style->data();
    CFRef<CFDataRef> cfData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), data.size()));
    // The containers must be mutable because the item array below is edited in place, and the cast
    // that removes its const relies on this.
    CFPropertyListRef plist = CFPropertyListCreateWithData(
        nullptr, cfData.get(), kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr);
    if (!plist) return nullptr;
    if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
        CFRelease(plist);
        return nullptr;
    }
    auto dict = CFMutableDictionaryRef(plist);
    // A Develop bundle keeps its own blending options under any style.
    if (mGroup && mGroup->classID() == QLatin1String(PCModel::kGroupDevelop)) {
        CFTypeRef items = vxpanecf::get(dict, "Items");
        if (items && CFGetTypeID(items) == CFArrayGetTypeID()) {
            auto array = CFMutableArrayRef(const_cast<void*>(items));
            // Runs from the end because a removal shifts the later entries down. If entry 1 of 0
            // to 3 is removed, the old entry 2 moves to 1, but it has already been checked.
            for (CFIndex i = CFArrayGetCount(array) - 1; i >= 0; --i) {
                auto item = CFDictionaryRef(CFArrayGetValueAtIndex(array, i));
                if (vxpanecf::toQString(vxpanecf::get(item, "ClassID")) ==
                    QLatin1String(kVXCoreFilterBlendingOptions))
                    CFArrayRemoveValueAtIndex(array, i);
            }
        }
    }
    return dict;
}

// An empty array stands for "no settings", either without a bundle or when they cannot be read.
// createUserStyle refuses empty data, so such a result is not stored as a new style.
QByteArray VXCoreStackPane::styleSettingsData() {
    QByteArray data;
    if (mBundle && VXStyleSettingsDataFromBundle(mBundle, &data) != kVXNoErr) return QByteArray();
    return data;
}

// Stores a new user style and hands the caller its reference. Null means that the name or data was
// empty, the category could not be read, or the service did not store it.
VXNDPresetWrapper* VXCoreStackPane::createUserStyle(const QString& name, const QByteArray& data) {
    VXNDCategoryOwner category;
    std::vector<VXNDPresetOwner> styles;
    if (name.isEmpty() || data.isEmpty() ||
        !categoryStyles(mStyleService, mCategoryType, mPluginID, &category, &styles))
        return nullptr;
    VXNDPresetOwner style(new VXNDPresetWrapper(data, kVXNDUsageStyle));
    style.get()->setFactory(false);
    style.get()->setName(name);
    style.get()->setVisibleToUser(mBundleClassID != QLatin1String(PCModel::kBundleAdjustment));
    // This link is what lets the style be found again, since categoryStyles asks for presets by
    // category.
    style.get()->addCategoryID(category.get()->getUUID());
    // In these six groups the style is tied to this plugin; in any other group, or without a
    // group, its plugin list is left unset.
    const QString groupID = mGroup ? mGroup->classID() : QString();
    for (const char* g : {PCModel::kGroupDevelop, PCModel::kGroupEffects, PCModel::kGroupAdjustment,
                          PCModel::kGroupSky, PCModel::kGroupPortrait, PCModel::kGroupResize})
        if (groupID == QLatin1String(g)) style.get()->setPluginIDs({mPluginID});
    if (VXResult err = mStyleService->savePreset(style.get(), false, QString())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return nullptr; // not stored: nobody may take it for a saved style
    }
    return style.release();
}

// --- Preview and apply -------------------------------------------------------

void VXCoreStackPane::applyStyleDictionary(CFDictionaryRef dict) {
    // The bundle must not be null here; both callers check it. Name, switch and mask are read
    // before the reload, which may replace them, and are put back after it.
    const QString name = isHeaderNameEditable() ? mBundle->displayName() : QString();
    // A style sets the bundle's settings; whether it is switched on stays
    // the user's.
    const bool enabled = mBundle->enabled();
    // A style without a mask leaves the bundle's (a painted local
    // adjustment keeps where it was painted), unless an earlier style laid
    // it and it is still as laid (Tilt Shift's band, then "Round").
    const bool styleMasks = vxpanecf::get(dict, "Mask") != nullptr;
    CFRef<CFMutableDictionaryRef> keptMask;
    if (mBundle->maskGroup() && !styleMasks) {
        CFMutableDictionaryRef mask = nullptr;
        if (mBundle->maskGroup()->createInfo(&mask) == kVXNoErr) keptMask.reset(mask);
        // A mask equal in content to the one an earlier style laid belongs to that style and goes
        // with it. Style A lays a band, then B, which has no mask, is chosen: an untouched band is
        // dropped, but one the user has altered differs and is kept.
        if (keptMask && mStyleMask && CFEqual(keptMask.get(), mStyleMask.get())) keptMask.reset(nullptr);
    }
    // The old mask is removed before the reload, so the mask found afterwards is the one this
    // style laid.
    if (mBundle->maskGroup() && styleMasks) mBundle->setMaskGroup(nullptr);
    mBundle->reloadInfo(dict);
    // The record describes the last applied style only. A style without a mask leaves it empty, so
    // a mask carried over counts as the user's next time.
    mStyleMask.reset(nullptr);
    if (styleMasks && mBundle->maskGroup()) {
        // The laid mask is read back from the bundle instead of being copied from the style, so
        // the later comparison sets two results of createInfo side by side.
        CFMutableDictionaryRef laid = nullptr;
        if (mBundle->maskGroup()->createInfo(&laid) == kVXNoErr) mStyleMask.reset(laid);
    }
    if (keptMask && mStackCtrlr) {
        VXCoreStackMaskGroup* group = nullptr;
        if (mStackCtrlr->makeMask(mBundle, group) == kVXNoErr && group) group->loadInfo(keptMask.get());
        mBundle->invalidate(2, 2);
    }
    mBundle->setEnabled(enabled);
    if (!name.isEmpty()) mBundle->setDisplayName(name);
}

// Previews the style under the pointer by changing the bundle itself. The pending command holds
// the settings from before the first preview, so hovering A, then B, then leaving goes back to the
// state before A.
void VXCoreStackPane::onStyleChanging(const QString& styleID) {
    if (!mBundle) return;
    if (isCommand(styleID)) {
        // Over a command entry no style should show, so the open preview is taken back. The member
        // is cleared before the undo, so that code reached from the updates below finds no pending
        // command.
        if (VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr)) {
            cmd->undo();
            delete cmd;
            updateFromBundle();
            notifyStackChanged(false);
        }
        return;
    }
    if (!mPendingChange) {
        mPendingChange =
            new VXCoreStackCmdBundleChange(mStackCtrlr, VXCoreStackGroupFromBundle(mBundle), mBundle);
        // The original settings must be recorded before applyStyleDictionary runs, and only when
        // no preview is open; a later capture would take previewed settings for the user's own.
        mPendingChange->loadOrigInfoFromBundle();
    }
    VXNDPresetOwner style(styleWithID(styleID));
    if (!style) return;
    CFRef<CFMutableDictionaryRef> dict(applyPreset(style.get()));
    if (!dict) return;
    applyStyleDictionary(dict.get());
    bundleDidChange(mBundle);
    notifyStackChanged(false);
}

void VXCoreStackPane::onStyleChanged(const QString& styleID) {
    onStyleChangedWithLabel(styleID, QString());
}

void VXCoreStackPane::onStyleChangedWithLabel(const QString& styleID, const QString& label) {
    // A choice with no preview before it (a button without hover
    // previews, a click straight after the pointer arrived, the keyboard)
    // applies and records in one step.
    if (!mPendingChange && !isCommand(styleID) && VXNDPresetOwner(styleWithID(styleID)).get())
        onStyleChanging(styleID);
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr);
    if (!cmd) return;
    // The bundle already shows the chosen style, so its present settings become the command's new
    // state beside the original ones recorded at the first preview. Marking the command as applied
    // tells it that the change is in place.
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    // The undo text is the caller's label if there is one, else the style's name, else "Undefined"
    // with the identifier when the style cannot be read.
    if (!label.isEmpty()) {
        cmd->setLabelText(label);
    } else if (VXNDPresetOwner style(styleWithID(styleID)); style) {
        cmd->setValueTextStyle(style.get()->name());
    } else {
        cmd->setText(tr("Undefined %1").arg(styleID));
    }
    // The undo stack takes over the command. Without a stack the command is deleted, which leaves
    // the new settings in place but nothing to undo.
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

// Takes an open preview back. After a choice the pending command has already been handed on, so a
// dismissal that follows finds null and the chosen style stays.
void VXCoreStackPane::onStyleMenuDismissed(const QString& styleID) {
    (void)styleID;
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr);
    if (!cmd) return;
    cmd->undo();
    delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPane::onStyleMenuTriggered(QAction* action) {
    onStyleMenuTriggeredWithName(action, QString());
}

// Runs a menu entry picked through an action. True means that one of the three commands was run,
// whatever the user answered in its dialog. Every other case gives false, including a style that
// was applied, so the result is no measure of success.
bool VXCoreStackPane::onStyleMenuTriggeredWithName(QAction* action, const QString& name) {
    if (!action) return false;
    const QString id = action->data().toString();
    if (id == QLatin1String(kVXStyleMenuUpdateCommand)) {
        runUpdateStyle();
        return true;
    }
    if (id == QLatin1String(kVXStyleMenuSaveCommand)) {
        runSaveStyle();
        return true;
    }
    if (id == QLatin1String(kVXStyleMenuDeleteCommand)) {
        runDeleteStyle();
        return true;
    }
    // A preview still open is taken back first: the one command below
    // carries the settings from before it.
    if (VXCoreStackCmdBundleChange* pending = std::exchange(mPendingChange, nullptr)) {
        pending->undo();
        delete pending;
    }
    VXNDPresetOwner style(styleWithID(id));
    if (!style || !mBundle) return false;
    CFRef<CFMutableDictionaryRef> dict(applyPreset(style.get()));
    if (!dict) return false;
    auto* cmd = newChangeCommand();
    // The order matters: original settings, then the style, then the new settings. Recording both
    // on the same side of the change would give a command whose undo changes nothing.
    cmd->loadOrigInfoFromBundle();
    applyStyleDictionary(dict.get());
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setValueTextStyle(name.isEmpty() ? style.get()->name() : name);
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
    return false;
}

// --- Style commands ----------------------------------------------------------

void VXCoreStackPane::runSaveStyle() {
    if (!mBundle) return;
    // The dialog refuses a name the pane already has, user or factory,
    // whatever its case.
    VXCoreSaveStyleDialog dialog(TessolMainWindow::activeWindow(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    VXNDPresetOwner style(createUserStyle(dialog.styleName(), styleSettingsData()));
    // Without an identifier the bundle could not refer to the style, so the method stops before it
    // marks the style as the current one.
    if (!style || style.get()->getUUID().isEmpty()) return;
    // The bundle must name the new style before its settings are taken a second time. The data of
    // the first save was read before the style had an identifier.
    mBundle->setPresetStyleID(style.get()->getUUID());
    // Stored again, now carrying its own identifier.
    style.get()->setData(styleSettingsData());
    if (VXResult err = mStyleService->savePreset(style.get(), true, QString()))
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    onStyleUpdateButtonTextIfModified();
}

// Overwrites the current style's stored settings after asking. With no current style, or one that
// cannot be read, it returns without a message.
void VXCoreStackPane::runUpdateStyle() {
    const QString current = mBundle ? mBundle->presetStyleID() : QString();
    VXNDPresetOwner style(styleWithID(current));
    if (!style || style.get()->name().isEmpty()) return;
    TessolMessageBox box(
        QMessageBox::Question, tr("Update Style"),
        tr("Would you like to update the %1 style with the current settings?").arg(style.get()->name()),
        QMessageBox::Save | QMessageBox::Cancel, TessolMainWindow::activeWindow());
    box.setInformativeText(tr("Update Style?"));
    box.setDefaultButton(QMessageBox::Save);
    // Only the caption changes; the button is still the standard Save button, which is why the
    // answer below is compared with Save.
    box.button(QMessageBox::Save)->setText(tr("Update"));
    if (box.exec() != QMessageBox::Save) return;
    style.get()->setData(styleSettingsData());
    if (VXResult err = mStyleService->savePreset(style.get(), false, QString())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    onStyleUpdateButtonTextIfModified();
}

void VXCoreStackPane::runDeleteStyle() {
    if (!mStyleService) return;
    VXCoreDeleteStyleDialog dialog(TessolMainWindow::activeWindow(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString id = dialog.selectedStyle();
    if (id.isEmpty()) return;
    if (VXResult err = mStyleService->deletePreset(id, true, QString())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    // The bundle keeps its settings and only loses the reference, and only if it named the deleted
    // style. The reference goes before the refresh below, so the row no longer shows that style as
    // current.
    if (mBundle && mBundle->presetStyleID() == id) mBundle->setPresetStyleID(QString());
    updateFromBundle();
    onStyleUpdateButtonTextIfModified();
}

// Decides whether the bundle still matches its current style. It builds a second bundle of the
// same class, gives it the bound bundle's own traits, applies the style to it and compares the
// two. bindStyleButtons connects this to modelChanged, so it runs with each such signal; the bound
// bundle itself is not changed.
void VXCoreStackPane::onStyleUpdateButtonTextIfModified(VXCoreStackPaneItemDesc* desc) {
    (void)desc;
    mStyleModified = false;
    const QString current = mBundle ? mBundle->presetStyleID() : QString();
    QString name;
    if (VXNDPresetOwner style(styleWithID(current)); style && mStackCtrlr && mGroup) {
        name = style.get()->name();
        const VXCoreStackBundleInfo* info = mStackCtrlr->bundleInfoWithClassID(mGroup, mBundleClassID);
        VXCoreStackBundle* fresh = nullptr;
        if (!info || VXCoreStackCtrlr::createBundleInstance(info, fresh) != kVXNoErr) {
            VX_LOG_EVENT(kVXErrNotFound);
        } else {
            // The owner takes the comparison bundle at once, so it is freed when this branch ends,
            // whichever way the steps below go.
            VXCoreStackBundleOwner held(fresh);
            // What a style does not carry comes from the bound bundle.
            fresh->setEnabled(mBundle->enabled());
            // Identifier, name and flags are copied because the comparison covers whole bundles; a
            // difference in one of them could otherwise pass for a changed style.
            fresh->setUniqueID(mBundle->uniqueID());
            fresh->setDisplayName(mBundle->displayName());
            fresh->setFlags(mBundle->flags());
            for (int32_t i = 0; i < mBundle->stackItemCount(); ++i) {
                VXCoreStackItem* mine = mBundle->stackItemAtIndex(i);
                VXCoreStackItem* theirs = fresh->stackItemWithClassID(mine->classID());
                if (!theirs) {
                    // Items the class adds later (blending options) are the
                    // bundle's own until the style names them.
                    CFRef<CFMutableDictionaryRef> itemInfo = vxpanecf::newDict();
                    mine->createInfo(itemInfo.get());
                    if (fresh->insertFilterWithClassNameAtIndex(mine->classID(), -1, &theirs) == kVXNoErr &&
                        theirs)
                        theirs->loadInfo(itemInfo.get());
                } else {
                    theirs->setEnabled(mine->enabled());
                }
            }
            // The style goes on last, over the copied items, so wherever it names a setting its
            // value wins. If the user moved that setting from 30 to 40, the fresh bundle has 30
            // and the style counts as modified. A style whose data cannot be read leaves the flag
            // false.
            if (CFRef<CFMutableDictionaryRef> dict(applyPreset(style.get())); dict) {
                fresh->reloadInfo(dict.get());
                fresh->setEnabled(mBundle->enabled()); // the switch is not part of a style
                mStyleModified = !(*fresh == *mBundle);
            }
        }
    }
    // This is reached in every case. Without a current style it passes an empty identifier and
    // false, so the row does not go on showing an earlier selection.
    onUpdateSelectedStyle(current, name, mStyleModified);
}
