/*
 * Keeps one category of saved styles for a settings pane: it lists them, fills menus and tool
 * buttons with them, and saves, updates and deletes them through dialogs. The styles live in the
 * preset service, while the delegate holds the pane's current settings and current style
 * identifier. initialize has to succeed first, since it finds or creates the category that the
 * listing, creating and name lookup work on. refreshStyleState compares the stored data with the
 * delegate's settings, and the result decides the modified mark and whether the update command is
 * enabled in the menu.
 */
#include "VXStylesMgr.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

#include "VXCoreStyleDialogs.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButtonGroup.h"

namespace {

// The name decides only between two styles of the same group. Equal names give false in both
// directions, as a strict ordering must.
bool styleOrderBefore(const VXStyleRecord& a, const VXStyleRecord& b) {
    if (a.user != b.user) return !a.user; // factory styles first
    return VXWidgetsCompareStrings(a.name, b.name) < 0;
}

} // namespace

// A service passed in gets its own reference here. Null is allowed: initialize then takes the
// shared instance.
VXStylesMgr::VXStylesMgr(QObject* parent, VXNDService* service) : QObject(parent), mService(service) {
    if (mService) mService->AddRef();
}

// One Release is right for both sources of the service, the constructor's AddRef and the reference
// initialize gets from sharedInstanceAddRef, because only one of them ever fills mService.
VXStylesMgr::~VXStylesMgr() {
    if (mService) mService->Release();
}

QWidget* VXStylesMgr::dialogParent() const {
    if (mParentWidget) return mParentWidget;
    return TessolMainWindow::activeWindow();
}

// The text tested here and in the next two methods is a menu entry's data, not its visible label.
// That data is either a style identifier or one of the command strings, so these tests tell a
// picked command from a picked style.
bool VXStylesMgr::isSaveStyleCommand(const QString& text) const {
    return text == QLatin1String(kSaveStyleCommand);
}

bool VXStylesMgr::isDeleteStyleCommand(const QString& text) const {
    return text == QLatin1String(kDeleteStyleCommand);
}

bool VXStylesMgr::isUpdateStyleCommand(const QString& text) const {
    return text == QLatin1String(kUpdateStyleCommand);
}

// The name and type are checked before any member changes, so a bad setup leaves the manager as it
// was. The plug-in identifier may be empty. The fields are stored before ensureCategory because it
// reads them, and the style state comes last because it needs the service.
VXResult VXStylesMgr::initialize(IVXStyleMgrDelegate* delegate, const VXStyleMgrSetupInfo& setup) {
    if (setup.name().isEmpty() || setup.type().isEmpty())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    mType = setup.type();
    mName = setup.name();
    mPluginID = setup.pluginID();
    mShowUpdate = setup.showUpdate();
    mShowSave = setup.showSave();
    mShowDelete = setup.showDelete();
    mDelegate = delegate;
    if (!mService) mService = VXNDService::sharedInstanceAddRef();
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (VXResult err = ensureCategory()) return err;
    refreshStyleState();
    return kVXNoErr;
}

VXResult VXStylesMgr::ensureCategory() {
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kVXNDUsageStyle, mType, mPluginID, category.out()))
        return err;
    // The lookup can succeed and still yield nothing, which means that the category has not been
    // stored yet.
    if (!category) {
        category.reset(new VXNDPresetCategory());
        category.get()->setUsage(kVXNDUsageStyle);
        category.get()->setName(mName);
        category.get()->setType(mType);
        category.get()->setVisibleToUser(true);
        if (!mPluginID.isEmpty()) category.get()->setPluginIDs({mPluginID});
        if (VXResult err = mService->saveCategory(category.get(), QString())) return err;
    }
    // Read only after a successful lookup or save, so mCategoryID does not name a category the
    // store refused. The default style is a copy taken at this moment; styleList marks the default
    // from this copy.
    mCategoryID = category.get()->getUUID();
    mDefaultStyleID = category.get()->defaultPreset();
    return kVXNoErr;
}

// The list is cleared before the checks that can fail, so after an error the caller holds an empty
// list and not an old one.
VXResult VXStylesMgr::styleList(QList<VXStyleRecord>* styles) {
    if (!styles) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    styles->clear();
    if (!mService || mCategoryID.isEmpty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    std::vector<VXNDPresetOwner> presets;
    if (VXResult err = mService->presetsByCategoryCopy(mCategoryID, &presets)) return VX_LOG_EVENT(err);
    for (const VXNDPresetOwner& p : presets) {
        VXStyleRecord r;
        r.name = p.get()->name();
        r.id = p.get()->getUUID();
        r.user = !p.get()->isFactory();
        // Only a factory style can be the default. The test for an empty default keeps a record
        // without an identifier from matching a category that has no default.
        r.isDefault = !r.user && !mDefaultStyleID.isEmpty() && r.id == mDefaultStyleID;
        // In sorted position; a new record goes before records equal to it.
        int at = 0;
        // For example, with factory "Cool" and "Warm" and user "Blue" in the list, a factory "Red"
        // passes "Cool", stops at "Warm" and is inserted at index 1.
        while (at < styles->size() && styleOrderBefore(styles->at(at), r))
            ++at;
        styles->insert(at, r);
    }
    return kVXNoErr;
}

// User styles go above factory styles here, the reverse of styleList's order, so the list is
// walked twice; each group keeps its name order. If the listing fails, the menu stays empty.
VXResult VXStylesMgr::addStyleMenuItems(QMenu* menu) {
    if (!menu) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const QString current = mDelegate ? mDelegate->currentStyleID() : QString();
    menu->clear();
    QList<VXStyleRecord> styles;
    if (VXResult err = styleList(&styles)) return err;

    auto addStyle = [&](const VXStyleRecord& r) {
        const bool isCurrent = !current.isEmpty() && r.id == current;
        // Names are shown literally: "&" is no keyboard mnemonic here.
        QAction* a = menu->addAction(
            tr("%1%2").arg(VXWidgetsEscapeMnemonic(r.name),
                           isCurrent && mModified ? QLatin1String(kModifiedMark) : QLatin1String("")));
        // The identifier travels as data because the visible text may carry escapes and the
        // modified mark, and so cannot be used to look the style up.
        a->setData(r.id);
        a->setCheckable(true);
        a->setEnabled(true);
        a->setChecked(isCurrent);
        return isCurrent;
    };

    bool updateEnabled = false;
    int users = 0, factories = 0;
    for (const VXStyleRecord& r : styles)
        if (r.user) {
            ++users;
            // addStyle must stay on the left of the "&&": it adds the entry, and with the operands
            // swapped user styles would vanish from the menu whenever the settings are unmodified.
            // Update is enabled only when the current style is a user style with changed settings.
            if (addStyle(r) && mModified) updateEnabled = true;
        }
    if (users) menu->addSeparator();
    for (const VXStyleRecord& r : styles)
        if (!r.user) {
            ++factories;
            addStyle(r);
        }
    if (factories) menu->addSeparator();

    // The labels reach tr through a variable, so the calls below wrap them in QT_TR_NOOP; without
    // it the translation tools would not find them.
    auto addCommand = [&](const char* text, const char* id, bool enabled) {
        QAction* a = menu->addAction(tr(text));
        a->setData(QString::fromLatin1(id));
        a->setCheckable(true);
        a->setChecked(false);
        a->setEnabled(enabled);
    };
    if (mShowUpdate)
        addCommand(QT_TR_NOOP("Update Style With Current Settings"), kUpdateStyleCommand, updateEnabled);
    if (mShowSave) addCommand(QT_TR_NOOP("Save New Style..."), kSaveStyleCommand, true);
    // Factory styles cannot be deleted, so the command needs at least one user style.
    if (mShowDelete) addCommand(QT_TR_NOOP("Delete a Style..."), kDeleteStyleCommand, users > 0);
    return kVXNoErr;
}

VXResult VXStylesMgr::savePreset(VXNDPresetWrapper* style, bool mustExist) {
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The preset store logs its own failures.
    return mService->savePreset(style, mustExist, QString());
}

// The caller owns the returned style and must release it; the callers here hold it in a
// VXNDPresetOwner. An empty identifier, a missing service and a failed lookup all give null.
VXNDPresetWrapper* VXStylesMgr::getStyle(const QString& id) {
    if (!mService || id.isEmpty()) return nullptr;
    VXNDPresetWrapper* style = nullptr;
    if (mService->getPresetCopy(id, &style)) return nullptr;
    return style;
}

// For callers that need only a style or null; the error code is dropped. A returned style belongs
// to the caller.
VXNDPresetWrapper* VXStylesMgr::createStyle(const QString& name, const QByteArray& data) {
    VXNDPresetWrapper* style = nullptr;
    createStyleChecked(name, data, &style);
    return style;
}

// The out pointer must not be null. The name is stored trimmed, so "  Warm " becomes "Warm", and a
// name of spaces alone is refused, as is empty data.
VXResult VXStylesMgr::createStyleChecked(const QString& name, const QByteArray& data,
                                         VXNDPresetWrapper** out) {
    *out = nullptr;
    if (name.trimmed().isEmpty() || data.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (mCategoryID.isEmpty() || !mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The owner frees the style on the early return below; release() gives it to the caller only
    // once it is stored.
    VXNDPresetOwner style(new VXNDPresetWrapper(data, kVXNDUsageStyle));
    style.get()->setFactory(false);
    style.get()->setName(name.trimmed());
    style.get()->setVisibleToUser(true);
    style.get()->addCategoryID(mCategoryID);
    if (!mPluginID.isEmpty()) style.get()->setPluginIDs({mPluginID});
    // A style whose save failed is not a style: handing it out would let the
    // owner make a style current that the store does not hold.
    if (VXResult err = savePreset(style.get(), false)) return err;
    *out = style.release();
    return kVXNoErr;
}

// Case is ignored, so "warm" finds "Warm". The flag picks the group searched, factory or user. The
// match is released to the caller while the vector frees the rest. Null means no match or a failed
// listing.
VXNDPresetWrapper* VXStylesMgr::findStylePreset(const QString& name, bool factory) {
    if (!mService || mCategoryID.isEmpty()) return nullptr;
    std::vector<VXNDPresetOwner> presets;
    if (VXResult err = mService->presetsByCategoryCopy(mCategoryID, &presets)) {
        VX_LOG_EVENT(err);
        return nullptr;
    }
    for (VXNDPresetOwner& p : presets)
        if (p.get()->isFactory() == factory && p.get()->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.release();
    return nullptr;
}

// Unlike findStylePreset, this search names the plug-in and not the category, and it does not
// separate factory from user styles. Hidden styles are left out, and a failed search counts as not
// found.
bool VXStylesMgr::styleNameExists(const QString& name) {
    if (!mService) return false;
    VXNDSearchParams params;
    params.text = name;
    params.pluginID = mPluginID;
    params.matchSubstring = false;
    params.includeHidden = false;
    params.usage = kVXNDUsageStyle;
    std::vector<VXNDPresetOwner> found;
    if (VXResult err = mService->searchPresets(params, &found)) {
        VX_LOG_EVENT(err);
        return false;
    }
    return !found.empty();
}

// The flag is reset first, so having no current style, or one the store cannot return, counts as
// unmodified.
void VXStylesMgr::refreshStyleState() {
    mModified = false;
    const QString id = mDelegate ? mDelegate->currentStyleID() : QString();
    QString name;
    if (!id.isEmpty()) {
        VXNDPresetOwner style(getStyle(id));
        if (style) {
            mModified = !mDelegate->matchesSettings(style.get()->data());
            name = style.get()->name();
        }
    }
    // A name is set only when the identifier came from the delegate, so the delegate cannot be
    // null here.
    if (!name.isEmpty()) mDelegate->setStyleState(id, name, mModified);
}

// Saves twice: the first save gives the style its identifier, the second stores settings that
// carry it. Cancelling the dialog is not an error.
VXResult VXStylesMgr::saveNewStyle() {
    VXCoreSaveStyleDialog dialog(dialogParent());
    dialog.setLabels(tr("Preset"), tr("Save Preset"), tr("Preset Name"));
    // A name is refused if either group has it. The owners release whatever the lookups return.
    dialog.setNameCheck([this](const QString& name) {
        VXNDPresetOwner user(findStylePreset(name, false));
        VXNDPresetOwner factory(findStylePreset(name, true));
        return !user && !factory;
    });
    if (dialog.exec() != QDialog::Accepted) return kVXNoErr;
    if (!mDelegate) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);

    QByteArray data;
    if (VXResult err = mDelegate->currentSettingsData(&data)) return VX_LOG_EVENT(err);
    VXNDPresetOwner style;
    // Nothing stored: the owner's current style stays as it was and the
    // caller learns that the save failed.
    if (VXResult err = createStyleChecked(dialog.styleName(), data, style.out())) return err;
    if (style.get()->getUUID().isEmpty()) return kVXNoErr;
    mDelegate->setCurrentStyleID(style.get()->getUUID());
    // Asked again now that the owner's current style is the new one, so the
    // stored settings carry their own style identifier.
    QByteArray again;
    if (VXResult err = mDelegate->currentSettingsData(&again)) return VX_LOG_EVENT(err);
    style.get()->setData(again);
    // The style must exist now, as the first save created it. The result is kept and not returned
    // at once, because the owner has already switched to the new style and its state needs
    // refreshing even if this save fails.
    VXResult err = savePreset(style.get(), true);
    refreshStyleState();
    return err;
}

// With no current style, or one that may not be updated, this returns without error and without
// asking.
VXResult VXStylesMgr::updateStyle() {
    const QString id = mDelegate ? mDelegate->currentStyleID() : QString();
    if (id.isEmpty()) return kVXNoErr;
    VXNDPresetOwner style(getStyle(id));
    // Factory styles ship with the product and are never overwritten.
    if (!style || style.get()->name().isEmpty() || style.get()->isFactory()) return kVXNoErr;

    TessolMessageBox box(QMessageBox::Question, tr("Update Style"), tr("Update Style?"),
                         QMessageBox::Save | QMessageBox::Cancel, dialogParent());
    box.setInformativeText(
        tr("Would you like to update the %1 style with the current settings?").arg(style.get()->name()));
    box.setDefaultButton(QMessageBox::Save);
    // Only the label changes; the button keeps its Save role, which the check below relies on.
    if (QAbstractButton* save = box.button(QMessageBox::Save)) save->setText(tr("Update"));
    if (box.exec() != QMessageBox::Save) return kVXNoErr;

    // The settings are read after the user confirms, so a cancelled dialog costs nothing and the
    // style gets the settings as they are at that point.
    QByteArray data;
    if (VXResult err = mDelegate->currentSettingsData(&data)) return VX_LOG_EVENT(err);
    style.get()->setData(data);
    if (VXResult err = savePreset(style.get(), false)) return err;
    refreshStyleState();
    return kVXNoErr;
}

VXResult VXStylesMgr::deleteStyle() {
    // The category's presets in the store's order; factory styles are not
    // the user's to delete. A list that cannot be read leaves the dialog
    // with nothing to offer.
    std::vector<VXNDPresetOwner> presets;
    // These pointers are borrowed from presets, which must therefore outlive the dialog.
    std::vector<VXNDPresetWrapper*> list;
    bool listed = false;
    if (!mService || mCategoryID.isEmpty()) {
        VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    } else if (VXResult err = mService->presetsByCategoryCopy(mCategoryID, &presets)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    } else {
        listed = true;
        for (const VXNDPresetOwner& p : presets)
            list.push_back(p.get());
    }
    // A null list tells the dialog that reading failed, as opposed to a category that is empty.
    VXCoreDeleteStyleDialog dialog(dialogParent(), listed ? &list : nullptr, tr("Preset"), true);
    if (dialog.exec() != QDialog::Accepted) return kVXNoErr;
    const QString id = dialog.selectedStyle();
    if (id.isEmpty() || !mService) return kVXNoErr;
    if (VXResult err = mService->deletePreset(id, true, QString())) {
        VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    // The deleted style may have been the current one, so the owner moves to its default before
    // the refresh looks the current style up.
    if (mDelegate) mDelegate->setCurrentStyleID(mDelegate->defaultStyleID());
    refreshStyleState();
    return kVXNoErr;
}

// A button whose text matches a factory style's name becomes that style's button; otherwise one
// with a menu gets the style menu, and one with neither is disabled. The category and its factory
// styles must be in place beforehand, or the style buttons find no match.
void VXStylesMgr::bindToolButtonGroup(TessolToolButtonGroup* group) {
    if (!group) return;
    group->initialize();
    for (TessolToolButtonItem* button : group->toolButtons()) {
        VXNDPresetOwner style(findStylePreset(button->text(), true));
        if (style) {
            button->setUUID(style.get()->getUUID());
            connect(button, &TessolToolButtonItem::valueChanging, this, &VXStylesMgr::valueChanging);
            connect(button, &TessolToolButtonItem::valueChanged, this, &VXStylesMgr::valueChanged);
        } else if (button->hasMenu()) {
            // The entries are built each time the button asks for them, so they show the current
            // styles and marks. A scratch menu lets addStyleMenuItems do the work; on failure the
            // entries are left untouched.
            connect(button, &TessolToolButtonItem::createArrayMenu, this,
                    [this](TessolToolButtonMenu* entries) {
                        QMenu scratch;
                        if (addStyleMenuItems(&scratch) || !entries) return;
                        for (QAction* a : scratch.actions()) {
                            if (a->isSeparator()) {
                                entries->append(TessolToolButtonMenuEntry::separator());
                                continue;
                            }
                            QString text = a->text();
                            // Undoes the escaping made for QMenu: "Black && White" becomes "Black
                            // & White" again.
                            text.replace(QStringLiteral("&&"), QStringLiteral("&"));
                            entries->append({a->data().toString(), text, a->isEnabled(), a->isChecked()});
                        }
                    });
        } else {
            button->setEnabled(false);
        }
    }
}

// On success the caller owns the property list and must release it with CFRelease; on failure the
// result is null, provided the out pointer itself was given.
VXResult styleSettingsCopy(const QString& id, CFPropertyListRef* settings) {
    if (!settings) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *settings = nullptr;
    VXNDService* service = VXNDService::sharedInstanceAddRef();
    if (!service) return VXLogEvent(kVXErrNoTargetLayer, __FILE__, __LINE__);
    VXNDPresetWrapper* style = nullptr;
    VXResult err = service->getPresetCopy(id, &style);
    service->Release();
    if (err) return VX_LOG_EVENT(err);
    // Taken before the style is released, since the bytes are still needed for parsing.
    const QByteArray bytes = style->data();
    style->Release();
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size());
    // Option 0 asks for an immutable list. No error object is requested, so a null result is the
    // only sign that the data could not be parsed.
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    CFRelease(data);
    if (!plist) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *settings = plist;
    return kVXNoErr;
}

#include "moc_VXStylesMgr.cpp"
