/*
 * Gives a module one object through which to drive a preset browser: view settings, messages, the
 * quick view window, applying, renaming, deleting and the context menu. Activations in the browser
 * or the quick view go to applyPreset(), which hands the preset id to the registered listeners,
 * and menu entries run through triggerMenuEntry(). Renaming and deleting change the store through
 * the adapter's service and then refresh the browser. The browser pointer may be null, and the
 * public calls then do nothing or return a neutral value or an error.
 */
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"

#include <QAction>
#include <algorithm>
#include <cmath>
#include <QInputDialog>
#include <QMenu>

#include "vx/core/VXLog.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"
#include "vx/widgets/browser/TessolQuickViewBrowser.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

namespace {

// How often a refused name is asked for again.
constexpr int kMaxRenameAttempts = 5;
// These two tell the service which operation a save or a delete belongs to.
const char* kRenameContext = "renamePreset";
const char* kDeleteContext = "deletePreset";

} // namespace

TessolPresetBrowserFacade::TessolPresetBrowserFacade(TessolPresetBrowser* browser, IVXPreferences* settings)
    : mBrowser(browser), mSettings(settings) {
    if (!browser) return;
    connect(browser, &TessolPresetBrowser::presetActivated, this,
            [this](const QString& id) { applyPreset(id); });
    connect(browser, &TessolPresetBrowser::selectionChanged, this, [this] {
        for (IVXPresetBrowserListener* listener : QList<IVXPresetBrowserListener*>(mListeners))
            listener->presetBrowserSelectionChanged();
    });
    connect(browser, &TessolPresetBrowser::masterOpacityChanged, this, [this](float before, float after) {
        // The loop runs over a copy so that listeners may be added or removed meanwhile, and the
        // check skips one that an earlier listener has just removed.
        for (IVXPresetBrowserListener* listener : QList<IVXPresetBrowserListener*>(mListeners))
            if (mListeners.contains(listener)) listener->setMasterOpacity(before, after);
    });
    connect(browser, &TessolPresetBrowser::contextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = createContextMenu(mBrowser);
        // There is no menu when no entry applies, for example with nothing selected and no import
        // function.
        if (!menu) return;
        menu->exec(pos);
        menu->deleteLater();
    });
}

TessolPresetBrowserFacade::~TessolPresetBrowserFacade() {
    // The window applies through this facade.
    delete mQuickView.data();
}

// The profile is remembered here even if there is no controller yet to pass it to.
void TessolPresetBrowserFacade::setDisplayProfile(const QString& profile) {
    mDisplayProfile = profile;
    if (mBrowser && mBrowser->controller()) mBrowser->controller()->setDisplayProfile(profile);
}

// Null and repeated registrations are ignored, so each listener is called once per event. The
// facade never deletes listeners; they have to unregister before they go away.
void TessolPresetBrowserFacade::addListener(IVXPresetBrowserListener* listener) {
    if (listener && !mListeners.contains(listener)) mListeners.append(listener);
}

void TessolPresetBrowserFacade::removeListener(IVXPresetBrowserListener* listener) {
    mListeners.removeAll(listener);
}

void TessolPresetBrowserFacade::setModuleWidget(QWidget* widget) {
    if (mBrowser) mBrowser->setModuleWidget(widget);
}

QString TessolPresetBrowserFacade::selectedPresetId() const {
    return mBrowser ? mBrowser->selectedPresetId() : QString();
}

int32_t TessolPresetBrowserFacade::viewMode() const {
    return mBrowser ? mBrowser->viewMode() : TessolPresetBrowser::kThumbnailView;
}

void TessolPresetBrowserFacade::setViewMode(int32_t mode) {
    if (!mBrowser) return;
    if (mode == TessolPresetBrowser::kThumbnailView)
        mBrowser->setThumbnailView();
    else if (mode == TessolPresetBrowser::kListView)
        mBrowser->setListView();
    else
        return;
    // The browser's own setters don't emit this; its buttons do so after calling them. Emitting it
    // here makes a change by code look the same to listeners as a click. An unknown mode returns
    // earlier, without a signal.
    emit mBrowser->viewModeChanged(mode);
}

void TessolPresetBrowserFacade::setColumnMode(int32_t mode) {
    if (mBrowser && mBrowser->controller()) mBrowser->controller()->setColumnMode(mode);
    // The setting stores the mode as given, while the controller turns anything outside 1 to 3
    // into 0.
    if (mSettings) mSettings->setIntValue(QStringLiteral("LastBrowserColumnMode"), mode);
}

int32_t TessolPresetBrowserFacade::columnMode() const {
    return mBrowser && mBrowser->controller() ? mBrowser->controller()->columnMode() : 0;
}

// The window is built on first use and then kept: closing only hides it, so a later launch reloads
// its content. The state check at the top also ensures that mBrowser and its adapter exist for the
// rest of the method.
void TessolPresetBrowserFacade::launchQuickView() {
    if (presetBrowserDisplayState() == kQuickViewNotOffered) return;
    if (!mQuickView) {
        mQuickView = new TessolQuickViewBrowser(
            mBrowser, [this](const QString& id) { return applyPreset(id); }, mBrowser->window());
        mQuickView->setAttribute(Qt::WA_DeleteOnClose, false);
    } else {
        mQuickView->reload();
    }
    // Over the middle of the window the browser is in.
    if (QWidget* window = mBrowser->window()) {
        const QRect area = window->geometry();
        // For a window of 800 by 600 at (100, 100) the centre is (499, 399), so a quick view of
        // 400 by 300 is placed at (299, 249).
        mQuickView->move(area.center() - QPoint(mQuickView->width() / 2, mQuickView->height() / 2));
    }
    mQuickView->show();
    mQuickView->raise();
    mQuickView->activateWindow();
}

// Not offered wins over everything else; a window that exists but is hidden counts as ready, not
// as open.
int32_t TessolPresetBrowserFacade::presetBrowserDisplayState() const {
    if (!mQvbAvailable || !mBrowser || !mBrowser->adapter()) return kQuickViewNotOffered;
    return mQuickView && mQuickView->isVisible() ? kQuickViewOpen : kQuickViewReady;
}

void TessolPresetBrowserFacade::setIsQvbAvailable(bool available) {
    mQvbAvailable = available;
    if (!available) closeQuickView();
}

void TessolPresetBrowserFacade::closeQuickView() {
    if (mQuickView) mQuickView->hide();
}

QStringList TessolPresetBrowserFacade::getPluginFilter() const {
    return mBrowser && mBrowser->adapter() ? mBrowser->adapter()->pluginFilter() : QStringList();
}

void TessolPresetBrowserFacade::setPluginFilter(const QStringList& ids) {
    if (!mBrowser || !mBrowser->adapter()) return;
    mBrowser->adapter()->setPluginFilter(ids);
    // The filter may leave out the category on show; the refresh then falls back to the top level.
    mBrowser->refresh();
}

void TessolPresetBrowserFacade::showMessage(const QString& text) {
    if (mBrowser) mBrowser->setMessage(text);
}

void TessolPresetBrowserFacade::setTargetPhoto(const QString& guid, const QByteArray& settings) {
    // The Opacity control showed the photo before; the module shows it
    // again for this one when it offers it.
    if (mBrowser) mBrowser->setMasterOpacity(-1);
    if (mBrowser && mBrowser->adapter()) mBrowser->adapter()->setTargetPhoto(guid, settings);
}

// Takes a fraction and shows it as a percentage: 0.42 becomes 42, and 1.5 becomes 150, which the
// browser clamps to 100. A negative value, NaN or infinity means there is no opacity to show and
// hides the control.
void TessolPresetBrowserFacade::showMasterOpacity(float opacity) {
    if (!mBrowser) return;
    mBrowser->setMasterOpacity(std::isfinite(opacity) && opacity >= 0 ? int(std::lround(opacity * 100.0f))
                                                                      : -1);
}

void TessolPresetBrowserFacade::setPlaceholderImage(const QImage& image) {
    if (!mBrowser || !mBrowser->adapter()) return;
    mBrowser->adapter()->setPlaceholderImage(image);
    mBrowser->refresh();
}

void TessolPresetBrowserFacade::clearBrowser() {
    if (mBrowser) mBrowser->clear();
}

void TessolPresetBrowserFacade::showTopLevelCategories() {
    if (mBrowser) mBrowser->showTopLevel();
}

// Looks only among the top-level categories and compares names exactly, including case. The
// category is then opened by its id, and the first one wins if two share a name.
bool TessolPresetBrowserFacade::showCategoryNamed(const QString& name) {
    VXNDModelAdapter* adapter = mBrowser ? mBrowser->adapter() : nullptr;
    if (!adapter || name.isEmpty()) return false;
    QList<VXNDModelAdapter::Row> rows;
    if (adapter->rowsOf(VXExploreKey(), &rows)) return false;
    for (const VXNDModelAdapter::Row& row : rows)
        if (row.category && row.name == name)
            return mBrowser->enterPresetCategory(mBrowser->categoryKind(),
                                                 VXNDModelAdapter::categoryKey(row.id));
    return false;
}

void TessolPresetBrowserFacade::showCategories() {
    if (!mBrowser) return;
    if (mBrowser->isCleared()) {
        // After a clear the browser starts again where it was.
        const VXExploreKey category = mBrowser->currentCategory();
        // The category may have gone from the store since the clear, in which case the top level
        // is shown instead.
        if (!category.isValid() || !mBrowser->enterPresetCategory(mBrowser->categoryKind(), category))
            mBrowser->showTopLevel();
        return;
    }
    mBrowser->refresh();
}

bool TessolPresetBrowserFacade::doesBrowserSupportThumbs() const {
    return mBrowser && mBrowser->thumbnailsSupported();
}

void TessolPresetBrowserFacade::setDoesBrowserSupportThumbs(bool supported) {
    if (mBrowser) mBrowser->setThumbnailsSupported(supported);
}

// Passes the preset to every registered listener, even after one has failed, and returns the first
// error. A cancel is returned like an error but not logged: if the first listener cancels and the
// second fails, the second error is logged and the result is kVXErrCancelled. With no listener, or
// when the module reports no selection, nothing is applied.
VXResult TessolPresetBrowserFacade::applyPreset(const QString& presetId) {
    if (presetId.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    if (mListeners.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
    if (mModuleHasSelection && !mModuleHasSelection()) return VX_LOG_EVENT(kVXErrNullObject);
    VXResult first = kVXNoErr;
    // A listener may unregister itself while it applies.
    for (IVXPresetBrowserListener* listener : QList<IVXPresetBrowserListener*>(mListeners)) {
        if (!mListeners.contains(listener)) continue;
        const VXResult err = listener->applyPresetById(presetId, 0);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        if (err && !first) first = err;
    }
    return first;
}

// The id is tried as a preset first and as a category only if no row matches. Only rows of the
// category on show can be found.
bool TessolPresetBrowserFacade::selectItem(const QString& id) {
    if (!mBrowser || id.isEmpty()) return false;
    return mBrowser->selectKey(VXNDModelAdapter::presetKey(id)) ||
           mBrowser->selectKey(VXNDModelAdapter::categoryKey(id));
}

// Dialogs belong to the module's parent widget if the menu context names one, otherwise to the
// browser.
QWidget* TessolPresetBrowserFacade::dialogParent() const {
    QWidget* parent = mMenuContext ? mMenuContext->parentWidget() : nullptr;
    return parent ? parent : mBrowser.data();
}

QString TessolPresetBrowserFacade::categoryNameOf(const QString& categoryId) const {
    return mBrowser && mBrowser->adapter()
               ? mBrowser->adapter()->nameOf(VXNDModelAdapter::categoryKey(categoryId))
               : QString();
}

VXResult TessolPresetBrowserFacade::deleteCurrentPreset() {
    // An empty id also covers a null browser, which is why mBrowser is used without a check after
    // the next line.
    const QString id = selectedPresetId();
    if (id.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDService* service = mBrowser->adapter() ? mBrowser->adapter()->service() : nullptr;
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    const QString name = mBrowser->adapter()->nameOf(VXNDModelAdapter::presetKey(id));
    // No is the default button, so pressing Enter at once does not delete.
    const QMessageBox::StandardButton answer = TessolMessageBox::question(
        dialogParent(), tr("Delete Preset"),
        tr("Are you sure you want to delete the preset '%1'? This can not be undone.").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return kVXErrCancelled;
    if (VXResult err = service->deletePreset(id, true, QString::fromLatin1(kDeleteContext)))
        return VX_LOG_EVENT(err);
    mBrowser->refresh();
    return kVXNoErr;
}

// Asks for a name once and returns false if the user cancels. With a value responder in place no
// dialog opens here: the responder receives the attempt number and the last error in the request.
// Otherwise the error is shown first in its own message box.
bool TessolPresetBrowserFacade::askName(const QString& current, int attempt, const QString& error,
                                        QString* name) {
    if (TessolDialogSeam::usesValueResponder()) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("preset-rename");
        request.title = tr("Rename Preset");
        request.text = current;
        request.initial = current;
        request.attempt = attempt;
        request.error = error;
        QVariant value;
        if (!TessolDialogSeam::askValue(request, &value)) return false;
        *name = value.toString();
        return true;
    }
    if (!error.isEmpty()) TessolMessageBox::critical(dialogParent(), tr("Rename Preset"), error);
    // getText() also returns a string on cancel, so ok and not the text decides the result.
    bool ok = false;
    *name = QInputDialog::getText(dialogParent(), tr("Rename Preset"), tr("Preset Name"), QLineEdit::Normal,
                                  current, &ok);
    return ok;
}

// Fills *error only when the name itself is refused; failures of the service leave it empty.
// renameCurrentPreset() uses that difference to decide whether to ask again. The adapter and its
// service must exist, which that caller checks beforehand.
VXResult TessolPresetBrowserFacade::renameSelected(const QString& presetId, const QString& name,
                                                   QString* error) {
    VXNDModelAdapter* adapter = mBrowser->adapter();
    VXNDService* service = adapter->service();
    // Validation, comparison and saving all use the trimmed name, so surrounding blanks can't make
    // a taken name look free.
    const QString trimmed = name.trimmed();
    if (!TessolNDPresetNames::isValidName(trimmed)) {
        *error = tr("Could not rename preset. The preset name '%1' is not valid.").arg(trimmed);
        return kVXErrBadArgument;
    }
    // Another preset of the category it is listed under with exactly that
    // name (a case variant is another name).
    const QString category = adapter->listedUnder(VXNDModelAdapter::presetKey(presetId)).value();
    if (!category.isEmpty()) {
        VXNDPresetIterator* it = nullptr;
        if (VXResult err = VXNDUtilities::presetIteratorCreate(category, &it, service))
            return VX_LOG_EVENT(err);
        VXNDPresetWrapper* other = nullptr;
        bool taken = false;
        // The preset's own entry is skipped by id, so it can't collide with itself. The search
        // stops at the first match.
        while (!taken && it->next(&other))
            taken = other && other->getUUID() != presetId && other->name() == trimmed;
        // The iterator is released before the result is examined, so the refusal below doesn't
        // leave it behind.
        it->Release();
        if (taken) {
            *error = tr("Could not rename preset. The preset name '%1' already exists.").arg(trimmed);
            return kVXErrBadArgument;
        }
    }
    VXNDPresetOwner preset;
    if (VXResult err = service->getPresetCopy(presetId, preset.out())) return VX_LOG_EVENT(err);
    // The name is set on a copy, so the change reaches the store only through savePreset().
    preset.get()->setName(trimmed);
    if (VXResult err = service->savePreset(preset.get(), true, QString::fromLatin1(kRenameContext)))
        return VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Asks for a name until one is accepted, the user cancels or the attempts run out. With a limit of
// 5 the attempts are numbered 0 to 4, and after the fifth refusal the result is the same as a
// cancel.
VXResult TessolPresetBrowserFacade::renameCurrentPreset() {
    const QString id = selectedPresetId();
    if (id.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    if (!mBrowser->adapter() || !mBrowser->adapter()->service()) return VX_LOG_EVENT(kVXErrNullObject);
    const QString current = mBrowser->adapter()->nameOf(VXNDModelAdapter::presetKey(id));
    QString error;
    for (int attempt = 0; attempt < kMaxRenameAttempts; ++attempt) {
        QString name;
        if (!askName(current, attempt, error, &name)) return kVXErrCancelled;
        // Compared after trimming, so adding only blanks around the old name counts as no change
        // and saves nothing.
        if (name.trimmed() == current) return kVXNoErr; // nothing to change
        error.clear();
        const VXResult err = renameSelected(id, name, &error);
        if (!err) {
            mBrowser->refresh();
            // The refresh may have reordered the rows, so the renamed preset is selected again by
            // its id, which a rename doesn't change.
            mBrowser->selectKey(VXNDModelAdapter::presetKey(id));
            return kVXNoErr;
        }
        // A name refused is asked again; a failure of the store ends it.
        if (error.isEmpty()) return err;
    }
    return kVXErrCancelled;
}

// Builds the menu from the current selection and the module's context. An entry whose function the
// context doesn't supply is left out, while an action the context disallows is listed but
// disabled. Without a context a selected preset still offers rename and delete, both enabled,
// because those are done here.
QList<TessolPresetBrowserFacade::MenuEntry> TessolPresetBrowserFacade::menuEntries() const {
    QList<MenuEntry> entries;
    if (!mBrowser) return entries;
    const VXExploreKey selected = mBrowser->selectedKey();
    IVXPresetBrowserMenuContext* context = mMenuContext;
    auto allowed = [context](int32_t action) { return !context || context->allowsAction(action); };
    if (VXNDModelAdapter::isPresetKey(selected)) {
        if (context && context->applyPresetFunction())
            entries.append({kMenuApply, tr("Apply Preset"), allowed(kActionApply)});
        if (context && context->updatePresetFunction())
            entries.append({kMenuUpdate, tr("Update Preset with Current Settings"), allowed(kActionUpdate)});
        entries.append({kMenuRename, tr("Rename Preset..."), allowed(kActionRename)});
        entries.append({kMenuDelete, tr("Delete Preset"), allowed(kActionDelete)});
    }
    if (VXNDModelAdapter::isCategoryKey(selected) && context && context->exportCategoryFunction())
        entries.append({kMenuExportCategory, tr("Export Category..."), allowed(kActionExportCategory)});
    if (context && context->importPresetsFunction())
        entries.append({kMenuImport, tr("Import Presets..."), allowed(kActionImport)});
    return entries;
}

// Runs one entry by its id. The entries are built afresh, so one that no longer fits the selection
// is refused with kVXErrNotFound and a disabled one with kVXErrNullObject. Finding the entry also
// proves that mBrowser is set and, for apply, update, import and export, that the context and its
// function exist, so the branches below use them without checks.
VXResult TessolPresetBrowserFacade::triggerMenuEntry(const QString& id) {
    const QList<MenuEntry> entries = menuEntries();
    auto it = std::find_if(entries.begin(), entries.end(), [&id](const MenuEntry& e) { return e.id == id; });
    if (it == entries.end()) return VX_LOG_EVENT(kVXErrNotFound);
    if (!it->enabled) return VX_LOG_EVENT(kVXErrNullObject);
    const VXExploreKey selected = mBrowser->selectedKey();
    if (id == QLatin1String(kMenuApply)) {
        mMenuContext->applyPresetFunction()(selected.value());
    } else if (id == QLatin1String(kMenuUpdate)) {
        mMenuContext->updatePresetFunction()(selected.value());
    } else if (id == QLatin1String(kMenuRename)) {
        return renameCurrentPreset();
    } else if (id == QLatin1String(kMenuDelete)) {
        return deleteCurrentPreset();
    } else if (id == QLatin1String(kMenuImport)) {
        mMenuContext->importPresetsFunction()();
    } else if (id == QLatin1String(kMenuExportCategory)) {
        const QString folder =
            TessolDialogSeam::getExistingDirectory(dialogParent(), tr("Export Category"), QString());
        // An empty folder name means the folder dialog was cancelled.
        if (folder.isEmpty()) return kVXErrCancelled;
        mMenuContext->exportCategoryFunction()(categoryNameOf(selected.value()), VXQtPath(folder, true));
    }
    return kVXNoErr;
}

// Returns null rather than an empty menu. The menu is a child of the given parent, and a caller
// that wants it gone sooner has to delete it, as the context menu handler does.
QMenu* TessolPresetBrowserFacade::createContextMenu(QWidget* parent) {
    const QList<MenuEntry> entries = menuEntries();
    if (entries.isEmpty()) return nullptr;
    auto* menu = new QMenu(parent);
    for (const MenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setEnabled(entry.enabled);
        // The id is copied for the lambda because the entry list is local and gone by the time an
        // action is triggered. Only the id is kept, and triggerMenuEntry() looks up the rest at
        // that moment.
        const QString id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { triggerMenuEntry(id); });
    }
    return menu;
}

#include "vx/widgets/browser/moc_TessolPresetBrowserFacade.cpp"
