#include "sxpluginmgr.h"

#include "sxutils.h"
#include "SXDocEditOptions.h"
#include "sximportpresetcmd.h"

#include <QCoreApplication>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSignalMapper>
#include <QAbstractButton>
#include <QAction>
#include <QImage>

#include <algorithm>

#include "SXDocSaveOptions.h"
#include "sxhostconfig.h"
#include "sxplugininternal.h"
#include "sxwatermark.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFPluginTransaction.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolModuleButton.h"
#include "vx/widgets/TessolNestedToolButton.h"
#include "vx/widgets/TessolToolbar.h"

using namespace SXPluginInternal;

namespace {

// The table is built on first use, so a maker may be registered before any manager exists. It
// belongs to the process, not to one manager, and the reference lets registerBuiltInModule()
// change it in place.
QHash<QString, SXPluginMgr::ModuleMaker>& builtInMakers() {
    static QHash<QString, SXPluginMgr::ModuleMaker> makers;
    return makers;
}

// The neutral neighbours used until real ones are installed.
SXPluginWindow* neutralWindow() {
    // The shared object lives until the program exits, so a manager may point at it at any time
    // and must not delete it.
    static SXPluginWindow window;
    return &window;
}
SXPluginDocs* neutralDocs() {
    static SXPluginDocs docs;
    return &docs;
}
SXPluginRunState* neutralRunState() {
    static SXPluginRunState state;
    return &state;
}

// Raw and raw-resize presets, as the photo-settings service names them;
// they are imported by the preset-import command rather than by a module.
const QString kRawPresetExtension = QStringLiteral("vxp");
const QString kRawResizePresetExtension = QStringLiteral("vxr");

// A module button's key in the button map: its personality, else its module.
QString buttonKey(const TessolModuleButton* button) {
    // A button with module id "A" and personality "B" has the key "B"; one with no personality has
    // "A". Startup and switchToPluginSlot() depend on this same key, so a change here changes both
    // ends.
    return button->personalityID().isEmpty() ? button->pluginID() : button->personalityID();
}

} // namespace

// --- SXPluginDocs defaults ---------------------------------------------------

int SXPluginDocs::loadDocs(SXOpenInfo&) {
    // No document manager is installed: nothing can be opened, and the
    // switch that needed the photos does not happen.
    static bool logged = false;
    // Every switch may ask again, so only the first request is logged.
    if (!logged) {
        logged = true;
        VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    }
    return 0;
}

// --- Internal helpers ----------------------------------------------------------

namespace SXPluginInternal {

QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

// The bytes are returned by value: a pointer taken with constData() in a logging call is valid
// only until that statement ends, and must not be kept.
QByteArray productCategory() {
    return VXCFStringToStd(SXHostConfig::sharedInstance()->productName()).c_str();
}

bool isAnalog(VXExploreService* service, const VXExploreKey& key) {
    // A live catalog's answer is preferred over the key's own type, which is used both when the
    // service is null and when it has already shut down.
    if (service && !service->isShutDown()) return service->isPhotoAnalog(key);
    // Without a catalog the key's own item type tells: photos, versions and
    // videos are analogs, folders and albums are not.
    return key.itemType() == 2 || key.itemType() == 6 || key.itemType() == 7;
}

} // namespace SXPluginInternal

// --- Creation -------------------------------------------------------------------

SXPluginMgr* SXPluginMgr::instance() {
    // The static holds a plain pointer, so the shared manager is not destroyed at program exit.
    // The provider below calls instance() again, so it may run only after this initializer has
    // returned; running it from inside would re-enter the initialization of the same static.
    static SXPluginMgr* shared = [] {
        auto* mgr = new SXPluginMgr;
        // Files opened by name are sorted by these suffixes: a module's
        // preset files go to the module, not to the photo loader.
        SXOpenInfo::setPresetExtensionsProvider(
            []() -> QStringList { return instance()->presetExtensions(); });
        return mgr;
    }();
    return shared;
}

SXPluginMgr::SXPluginMgr()
    : mButtonGroup(new QButtonGroup(this)), mWindow(neutralWindow()), mDocs(neutralDocs()),
      mRunState(neutralRunState()) {
    // Exclusive checking means that checking one module's button unchecks the previous one, which
    // checkCurrentModuleButton() relies on.
    mButtonGroup->setExclusive(true);
}

SXPluginMgr::~SXPluginMgr() {
    // Each list owns one reference per entry, so a module that applies and has a button is
    // released three times here. The home module is not released, since setHomePlugin() takes no
    // reference.
    for (SXPlugin* p : mApplyPlugins)
        p->Release();
    for (SXPlugin* p : mButtonPlugins)
        p->Release();
    for (SXPlugin* p : mPlugins)
        p->Release();
    if (mTransaction) mTransaction->Release();
    if (mExploreService) mExploreService->Release();
}

void SXPluginMgr::setWindow(SXPluginWindow* window) {
    // The manager neither owns nor deletes the window. Its owner must pass null before destroying
    // it, which puts the neutral one back and keeps mWindow usable without a check. The two
    // setters below follow the same rule.
    mWindow = window ? window : neutralWindow();
}
void SXPluginMgr::setDocs(SXPluginDocs* docs) {
    mDocs = docs ? docs : neutralDocs();
}
void SXPluginMgr::setRunState(SXPluginRunState* runState) {
    mRunState = runState ? runState : neutralRunState();
}

// Registering an id again replaces its maker, and an empty maker removes it. Only modules made
// afterwards are affected; records already created by initializePlugins() stay.
void SXPluginMgr::registerBuiltInModule(const QString& id, ModuleMaker maker) {
    if (maker)
        builtInMakers().insert(id, std::move(maker));
    else
        builtInMakers().remove(id);
}

bool SXPluginMgr::hasBuiltInModule(const QString& id) {
    return builtInMakers().contains(id);
}

VXResult SXPluginMgr::initializeServices() {
    // Qt needs these types registered before they can be carried as arguments of queued signals.
    qRegisterMetaType<SXPluginDeactivateInfo>("SXPluginDeactivateInfo");
    qRegisterMetaType<SXPlugin*>("SXPlugin*");
    VXExploreService* service = VXExploreService::sharedInstance();
    // Calling this again with the same service adds no second reference. If the shared service has
    // become null, the old one is released and isAnalog() falls back to the key's item type.
    if (service != mExploreService) {
        if (service) service->AddRef();
        if (mExploreService) mExploreService->Release();
        mExploreService = service;
    }
    return kVXNoErr;
}

// Takes one reference per list joined and leaves the caller's own alone. A module that applies
// therefore gains two, and a caller that created the record must still release its creation
// reference, as initializePlugins() and loadPlugin() do.
void SXPluginMgr::registerPlugin(SXPlugin* plugin, bool applies) {
    plugin->AddRef();
    mPlugins.append(plugin);
    if (applies) {
        plugin->AddRef();
        mApplyPlugins.append(plugin);
    }
}

// Gives back one reference for each list entry found. The last release may destroy the record, so
// the caller must not use the pointer afterwards; the loop itself only compares its value.
void SXPluginMgr::unregisterPlugin(SXPlugin* plugin) {
    for (QList<SXPlugin*>* list : {&mApplyPlugins, &mButtonPlugins, &mPlugins}) {
        while (list->removeOne(plugin))
            plugin->Release();
    }
}

VXResult SXPluginMgr::initializePlugins() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // One step per built-in module, in registration order. A module whose
    // maker is not registered (its subsystem is not there) is skipped.
    auto make = [&](const QString& id, bool builtInRegistration, bool applies) {
        // With builtInRegistration the record registers itself through registerBuiltIn();
        // otherwise it is marked configured and given a module button here. The maker is copied
        // out of the table, and an id with no maker yields an empty function that is not called.
        auto maker = builtInMakers().value(id);
        KMFPluginInterface* module = maker ? maker() : nullptr;
        if (!module) {
            VXLogWithParams(kVXLogInfo, productCategory().constData(), kVXNoErr,
                            "SXPluginMgr::initializePlugins() no module %s", id.toUtf8().constData());
            return;
        }
        auto* record = new SXPlugin;
        record->setInterface(module);
        if (builtInRegistration) {
            record->registerBuiltIn();
        } else {
            record->markConfigured();
            record->createModuleButton();
        }
        registerPlugin(record, applies);
        record->Release();
    };
    // This order becomes the order of mPlugins, which decides the order of startup and which
    // record pluginWithID() finds first.
    if (config->hasBrowseModule()) make(qs(kVXKMFPluginIDBrowse), false, false);
    if (!config->isResizeProduct()) make(qs(kVXKMFPluginIDProcess), true, false);
    make(qs(kVXKMFPluginIDGrowix), true, true);
    if (config->homePluginID() == qs(kVXKMFPluginIDBrowseLight))
        make(qs(kVXKMFPluginIDBrowseLight), false, false);
    if (config->isHDRProduct()) make(qs(kVXKMFPluginIDHDR), false, false);
    // The watermark module is built in under every host configuration; a
    // maker registered for it (a test's stand-in) takes its place.
    if (!builtInMakers().contains(watermarkModuleKey()))
        registerBuiltInModule(watermarkModuleKey(), &SXWatermarkPlugin::builtInModule);
    // The last argument puts the watermark module among the apply modules; it has to come after
    // the registration above, or make() would find no maker and skip it.
    make(watermarkModuleKey(), false, true);
    return kVXNoErr;
}

namespace {
// A module button's key is the user's to choose like a menu item's: Edit >
// Keyboard Shortcuts lists it under "Module Buttons".
void registerButtonKeys(QObject* button) {
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    if (!shortcuts) return;
    // This is a free function without tr(), so the translation context is named explicitly to
    // match the manager's other texts.
    button->setProperty("shortcutGroup", QCoreApplication::translate("SXPluginMgr", "Module Buttons"));
    shortcuts->registerButton(button);
}
} // namespace

VXResult SXPluginMgr::startupPlugins(KMFHost* host, TessolToolbar* toolbar) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    mHost = host;
    mToolbar = toolbar;
    // Module buttons form one group of our own; the bar's own group would
    // fight it over which button is checked.
    if (mToolbar) mToolbar->setExclusive(false);
    if (!mSignalMapper) mSignalMapper = new QSignalMapper(this);
    mButtonPersonalities.clear();

    VXResult result = kVXNoErr;
    QHash<QString, SXPlugin*> started;
    // The loop walks a copy because unregisterPlugin() removes failed modules from mPlugins while
    // it runs. The copy holds bare pointers without references, so a failed record must not be
    // touched after it is unregistered.
    const QList<SXPlugin*> plugins = mPlugins;
    for (SXPlugin* plugin : plugins) {
        KMFSettings* settings = SXUtils::createSettingsForProductName(plugin->pluginInfo()->displayName());
        result = plugin->pluginInterface()->startup(host, settings);
        if (result == kVXNoErr) {
            if (!plugin->moduleButtons().isEmpty()) {
                // This is the button list's own reference, given back by unregisterPlugin() or the
                // destructor. Only modules that started and have at least one button enter the
                // started table, which is why the blocks below may take first() of the buttons
                // without checking for an empty list.
                plugin->AddRef();
                mButtonPlugins.append(plugin);
                started.insert(plugin->pluginID(), plugin);
            }
        } else {
            // A module that did not start is not left half-registered: no
            // switch, batch apply or button can reach it.
            VXLogWithParams(kVXLogInitFailure, productCategory().constData(), result,
                            "SXPluginMgr::startupPlugins() %s did not start",
                            plugin->pluginID().toUtf8().constData());
            // The buttons go first, while the record is certain to exist; unregistering may
            // release its last reference.
            plugin->dropButtons();
            unregisterPlugin(plugin);
        }
    }

    if (SXPlugin* browse = started.value(qs(kVXKMFPluginIDBrowse))) {
        const QList<TessolModuleButton*> buttons = browse->moduleButtons();
        registerModuleButtons(buttons);
        TessolModuleButton* first = buttons.first();
        first->setShortcutActivatedEnabled(true);
        // Qt reports a key shared by several shortcuts through a separate ambiguous signal. Both
        // signals lead to the same slot, so the browse key still works when something else in the
        // window has claimed it too.
        connect(first, &TessolModuleButton::shortcutActivated, this, &SXPluginMgr::onBrowseShortcutActivated);
        connect(first, &TessolModuleButton::shortuctActivatedAmbiguously, this,
                &SXPluginMgr::onBrowseShortcutActivated);
    }
    if (SXPlugin* edit = started.value(qs(kVXKMFPluginIDProcess))) {
        // One "Edit" button for the edit module: a click opens its default
        // persona, the menu beside it every persona.
        const bool effects = config->isEffectsProduct();
        const QString defaultPersona = effects ? qs(kVXKMFPluginIDChromix) : qs(kVXKMFPluginIDDevelop);
        const QList<TessolModuleButton*> buttons = edit->moduleButtons();
        if (config->isSuiteProduct() || config->isResizeProduct() || effects || config->isHDRProduct() ||
            config->isPortraitProduct()) {
            const QImage image =
                VXWidgetsLoadImage(effects ? QStringLiteral(":/VXWidgets/ModuleToolButtons/ModuleEffects.png")
                                           : QStringLiteral(":/VXWidgets/ModuleToolButtons/ModuleEdit.png"));
            mEditButton = new TessolNestedToolButton(image, mToolbar);
            mEditButton->setObjectName(QStringLiteral("mEditButton"));
            mEditButton->setText(tr("Edit"));
            mEditButton->setToolTip(tr("Edit Photo"));
            // The click reaches the mapper from here on, but the mapper ignores a sender without a
            // mapping. The button therefore opens a module only once the loop below has found the
            // default persona and called setMapping().
            connect(mEditButton, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map),
                    Qt::UniqueConnection);
            // The members join the button group and the mapper, not the bar.
            for (TessolModuleButton* button : buttons)
                mapModuleButton(button);
            mEditButton->setupPopupMenu();
            mEditButton->setMinimumHeight(48);
            mEditButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
            for (TessolModuleButton* button : buttons) {
                if (button->personalityID() == defaultPersona) {
                    mEditButton->setDefaultToolButton(button);
                    mEditButton->setCurrentToolButton(button);
                    mButtonPersonalities.insert(
                        defaultPersona, KMFPluginPersonality(button->pluginID(), button->personalityID()));
                    // The Edit button gets the same key as its default member, so clicking either
                    // one sends the same string to switchToPluginSlot().
                    mSignalMapper->setMapping(mEditButton, defaultPersona);
                }
                mEditButton->addToolButton(button);
            }
            // The one button the user sees for the module takes its key
            // (its click opens the default persona).
            registerButtonKeys(mEditButton);
            // Each persona's key lives on its entry in the button's menu
            // (the hidden members take none), and that entry is as much the
            // window's key as the button's: the shortcut editor must know
            // it, or a key chosen for another command would silently be
            // shared with it and neither would act.
            for (TessolModuleButton* button : buttons)
                if (QAction* entry = mEditButton->actionFor(button)) registerButtonKeys(entry);
            if (mToolbar) {
                mToolbar->addButton(mEditButton);
                // The height allows one Edit-sized slot per entry: with the minimum of 48 set
                // above and a count of 2, the bar gets at least 96. It must follow addButton() so
                // that the Edit button is counted.
                mToolbar->setMinimumHeight(mEditButton->minimumHeight() * mToolbar->count());
            }
        } else {
            registerModuleButtons(buttons);
        }
    }
    if (SXPlugin* resize = started.value(qs(kVXKMFPluginIDGrowix));
        resize && config->isSuiteOrResizeProduct()) {
        TessolModuleButton* first = resize->moduleButtons().first();
        // The resize button goes to the host at position 0 rather than to the toolbar, but it
        // joins the same button group and mapper, so its clicks take the same path as the others.
        registerHostModuleButton(first, 0);
        first->setShortcutActivatedEnabled(true);
        // The shortcut is turned into an ordinary click so that it passes through the mapper. Qt
        // drops the connection when either the button or the manager goes, so the captured pointer
        // is not used after the button's end.
        auto click = [first](TessolToolButton*) { first->click(); };
        connect(first, &TessolModuleButton::shortcutActivated, this, click);
        connect(first, &TessolModuleButton::shortuctActivatedAmbiguously, this, click);
    }
    if (SXPlugin* test = started.value(qs(kVXKMFPluginIDFilterTest)))
        registerModuleButtons(test->moduleButtons());

    // Only a value of 0 forbids modules with personalities, so -1 leaves them unrestricted. This
    // runs after the buttons are registered, so the Edit button's state can be taken from its
    // members.
    updatePluginButtons(true, -1);
    hostRefreshToolWellLabels();

    auto byName = [](const SXPlugin* a, const SXPlugin* b) {
        return a->pluginInfo()->displayName() < b->pluginInfo()->displayName();
    };
    // Only these two lists are sorted by name. mPlugins keeps its registration order, on which
    // lookups by id depend, and the stable sort keeps that order among modules with equal names.
    std::stable_sort(mApplyPlugins.begin(), mApplyPlugins.end(), byName);
    std::stable_sort(mButtonPlugins.begin(), mButtonPlugins.end(), byName);

    // The unique connection keeps a second startup from connecting the slot twice, which would
    // make one click ask for two switches.
    connect(mSignalMapper, &QSignalMapper::mappedString, this, &SXPluginMgr::switchToPluginSlot,
            Qt::UniqueConnection);
    if (result)
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), result,
                        "SXPluginMgr::startupPlugins()");
    return result;
}

// The wiring common to toolbar, host and nested buttons: a click goes to the mapper, which emits
// the button's key, and the map entry made here lets switchToPluginSlot() resolve it. Two buttons
// with the same key would share one entry, the later one replacing the earlier.
void SXPluginMgr::mapModuleButton(TessolModuleButton* button) {
    mButtonGroup->addButton(button);
    connect(button, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map),
            Qt::UniqueConnection);
    const QString key = buttonKey(button);
    mButtonPersonalities.insert(key, KMFPluginPersonality(button->pluginID(), button->personalityID()));
    mSignalMapper->setMapping(button, key);
}

void SXPluginMgr::registerModuleButton(TessolModuleButton* button) {
    if (!button) return;
    if (mToolbar) mToolbar->addButton(button);
    mapModuleButton(button);
    registerButtonKeys(button);
}

void SXPluginMgr::registerModuleButtons(const QList<TessolModuleButton*>& buttons) {
    for (TessolModuleButton* button : buttons)
        registerModuleButton(button);
}

// Unlike registerModuleButton(), this places the button in the host's area 2. Without a host the
// placement does nothing, but the button is still mapped and gets its key.
void SXPluginMgr::registerHostModuleButton(TessolModuleButton* button, int position) {
    if (!button) return;
    hostAddModuleButton(button, 2, position);
    mapModuleButton(button);
    registerButtonKeys(button);
}

void SXPluginMgr::shutdownPlugins() {
    // The current module is deactivated first, with an empty request that names no successor, so
    // that it is no longer in use when shutdown() reaches it. The records stay registered; their
    // references are dropped by the destructor.
    if (mCurrentPlugin) {
        SXPluginSwitchInfo info;
        deactivatePlugin(info);
    }
    for (SXPlugin* plugin : mPlugins)
        if (plugin->pluginInfo()->wantShutdown()) plugin->pluginInterface()->shutdown();
}

// --- Queries ----------------------------------------------------------------------

SXPlugin* SXPluginMgr::pluginWithID(const QString& id) const {
    // An id may name a module or one of its personalities, and a personality's id gives the module
    // that owns it. The first match in registration order wins. The pointer is borrowed: a caller
    // that keeps it must add its own reference.
    if (id.isEmpty()) return nullptr;
    for (SXPlugin* plugin : mPlugins)
        if (plugin->pluginID() == id || plugin->pluginInfo()->personality(id)) return plugin;
    return nullptr;
}

QString SXPluginMgr::currentPluginID() const {
    return mCurrentPlugin ? mCurrentPlugin->pluginID() : QString();
}

QString SXPluginMgr::pluginDisplayName(const QString& id) const {
    if (!id.isEmpty()) {
        for (SXPlugin* plugin : mPlugins) {
            // A module's own id gives the module's name and a personality's id the personality's.
            // An empty or unknown id gets the placeholder, so callers always have some text to
            // show.
            if (plugin->pluginID() == id) return plugin->pluginInfo()->displayName();
            if (const KMFPluginPersonality* p = plugin->pluginInfo()->personality(id))
                return p->displayName();
        }
    }
    return QStringLiteral("???");
}

QStringList SXPluginMgr::presetExtensions() const {
    QStringList list;
    for (SXPlugin* plugin : mPlugins) {
        const QString ext = plugin->pluginInfo()->presetExtension();
        // Suffixes are handed out in lower case, as importPresetsByExtension() compares them, and
        // modules without presets add nothing. Two modules with the same suffix leave it in the
        // list twice.
        if (!ext.isEmpty()) list.append(ext.toLower());
    }
    return list;
}

TessolModuleButton* SXPluginMgr::browseModuleButton() const {
    SXPlugin* browse = pluginWithID(qs(kVXKMFPluginIDBrowse));
    if (!browse || browse->moduleButtons().isEmpty()) return nullptr;
    return browse->moduleButtons().first();
}

bool SXPluginMgr::notEffectsHDRResizeNoiseCheck() const {
    SXHostConfig* c = SXHostConfig::sharedInstance();
    return !(c->isEffectsProduct() || c->isHDRProduct() || c->isResizeProduct() || c->isNoiseProduct());
}

// --- Buttons --------------------------------------------------------------------------

void SXPluginMgr::updatePluginButtons(bool enable, int personalitiesAllowed) {
    QList<VXExploreKey> keys;
    if (mCurrentPlugin) {
        KMFDocContextMap* context = nullptr;
        // Asks the current module what it would take along if a switch happened now. Only the keys
        // matter here, so the context map is released at once. With no current module the keys
        // stay empty.
        mCurrentPlugin->pluginInterface()->filesToOpenOnSwitch(keys, context);
        releaseIfSet(context);
    }
    const bool handOff = mRunState->hasProxyRun() || mRunState->wizardRunning();
    // This gate applies to every module: a batch, a one-plugin window or a proxy run on a smart
    // object turns the buttons off whatever is selected.
    mButtonsEnabled = !mRunState->isBatchRunning() &&
                      !(mRunState->hasProxyRun() && mRunState->proxyTargetsSmartObject()) &&
                      !mWindow->isOnePluginMode();
    const bool anyAnalog = std::any_of(keys.cbegin(), keys.cend(),
                                       [&](const VXExploreKey& k) { return isAnalog(mExploreService, k); });
    const bool oneKey = keys.size() == 1;
    const bool oneKeyAnalog = oneKey && isAnalog(mExploreService, keys.first());
    const bool hasTarget = mDocs->targetDocument() != nullptr;

    for (SXPlugin* plugin : mPlugins) {
        const QList<TessolModuleButton*> buttons = plugin->moduleButtons();
        if (buttons.isEmpty()) continue;
        if (enable && mButtonsEnabled) {
            bool enabled;
            if (handOff) {
                // During a hand-off the edit and resize modules exclude each other. In the resize
                // module with only the wizard running, resizeHere is true, so resize buttons are
                // on and edit buttons off; from any other module it is the reverse. Browse and
                // Stratix buttons stay off throughout.
                const bool resizeHere = SXPlugin::isResizePlugin(mCurrentPlugin) &&
                                        (!mRunState->hasProxyRun() || mRunState->proxyHostSupportsResize());
                if (SXPlugin::isAnyBrowsePlugin(plugin) || SXPlugin::isStratixPlugin(plugin))
                    enabled = false;
                else if (SXPlugin::isResizePlugin(plugin))
                    enabled = resizeHere;
                else
                    enabled = !resizeHere;
            } else if (plugin->pluginInfo()->requiresPhoto()) {
                // In browse only the selection counts, while elsewhere an open target document is
                // enough.
                if (SXPlugin::isAnyBrowsePlugin(mCurrentPlugin))
                    enabled = anyAnalog;
                else
                    enabled = hasTarget || anyAnalog;
                // A single key must itself be a photo or video. With a target open and one folder
                // as the only key, the test above gives true and this one turns it to false.
                if (oneKey) enabled = enabled && oneKeyAnalog;
                if (plugin->hasPersonalities() && personalitiesAllowed == 0) enabled = false;
            } else if (SXPlugin::isStratixPlugin(plugin)) {
                // Nothing selected, or several items of any kind, leaves this enabled; only a
                // single item that is not a photo or video disables it.
                enabled = !(oneKey && !oneKeyAnalog);
            } else {
                enabled = keys.isEmpty() || anyAnalog;
            }
            for (TessolModuleButton* b : buttons)
                b->setEnabled(enabled);
        } else if (!(SXPlugin::isAnyBrowsePlugin(plugin) && mButtonsEnabled)) {
            // Reached when the caller passed enable as false or the gate is closed. With the gate
            // open, browse buttons are skipped and keep their previous state, so the way back to
            // browse is not cut off; with it closed they are disabled too.
            for (TessolModuleButton* b : buttons)
                b->setEnabled(false);
        }
    }
    if (mEditButton) {
        // The members are hidden behind the Edit button, so it has to show their state: enabled if
        // at least one member is, with each menu entry copying its own member. This must follow
        // the loop above, which sets those members.
        bool any = false;
        for (QAbstractButton* b : mEditButton->toolButtons())
            any = any || b->isEnabled();
        mEditButton->setEnabled(any);
        for (QAbstractButton* b : mEditButton->toolButtons())
            if (QAction* entry = mEditButton->actionFor(b)) entry->setEnabled(b->isEnabled());
    }
    mWindow->onUpdateRightBottomUtilityToolWellButtons();
}

void SXPluginMgr::checkCurrentModuleButton() {
    if (!mCurrentPlugin) return;
    TessolModuleButton* found = nullptr;
    const QList<TessolModuleButton*> buttons = mCurrentPlugin->moduleButtons();
    if (mCurrentPlugin->hasPersonalities()) {
        for (TessolModuleButton* b : buttons)
            if (b->personalityID() == mCurrentPersonality) {
                found = b;
                break;
            }
    } else if (!buttons.isEmpty()) {
        found = buttons.first();
    }
    // setChecked() does not emit clicked, so this cannot start another switch. A user's click has
    // already checked the new button by the time switchToPluginSlot() refuses, and this call then
    // moves the check back to the module that is really current.
    if (found && mButtonGroup->checkedButton() != found) found->setChecked(true);
}

void SXPluginMgr::onBrowseShortcutActivated(TessolToolButton* button) {
    // The key is ignored while a module change is under way, so it cannot start a second one
    // inside the first.
    if (mModuleBusy || !button) return;
    if (button->isChecked()) {
        // Already in browse: back to its grid.
        if (SXPlugin::isBrowsePlugin(mCurrentPlugin)) hostSetViewMode(kKMFViewGrid, true);
        return;
    }
    button->click();
}

// --- Commands ----------------------------------------------------------------------------

SXPlugin* SXPluginMgr::setHomePlugin(const QString& id) {
    // An unknown or empty id clears the home module. No reference is taken, so the record must
    // stay registered for as long as it is home.
    mHomePlugin = pluginWithID(id);
    return mHomePlugin;
}

void SXPluginMgr::notifyDocWillSave() {
    if (mCurrentPlugin) mCurrentPlugin->pluginInterface()->docWillSave();
}

void SXPluginMgr::noteDocumentWritten(const QString& path) {
    // endEditSession() clears this path before it switches, so a path found after that names a
    // file written on the way out. A later save replaces an earlier one.
    mSavedWhileLeaving = path;
}

void SXPluginMgr::notifyDocDidSave(const KMFDocSaveMsg& message) {
    // Every registered module hears of a finished save, whereas only the current one is told
    // beforehand in notifyDocWillSave().
    for (SXPlugin* plugin : mPlugins)
        plugin->pluginInterface()->docDidSave(message);
}

void SXPluginMgr::saveOptionsForPreset(SXDocSaveOptions* out, SXDoc*, VXNDPresetWrapper* preset,
                                       int32_t usage, bool flatCopy) const {
    if (!out) return;
    *out = SXDocSaveOptions();
    out->preset = preset;
    // The integer says what the save is for; the JPEG quality keeps its
    // default (a usage of 1 taken as quality wrote a quality-1 JPEG).
    out->presetUsage = usage;
    out->flatCopy = flatCopy;
    // The catalog application and Capture One take the edited file back
    // where they handed it over: the HDR product's result is written there.
    const bool hdrForCatalogHost = isHdrForCatalogHost();
    // The two flags always go together: an HDR product started from Lightroom gets false for both,
    // and any other pairing of product and host gets true for both.
    out->askForLocation = !hdrForCatalogHost;
    out->saveAsNewFile = !hdrForCatalogHost;
}

bool SXPluginMgr::isHdrForCatalogHost() const {
    const int32_t host = mRunState->conduitHost();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isHDRProduct() &&
           (host == kKMFConduitHostLightroom || host == kKMFConduitHostCaptureOne);
}

void SXPluginMgr::importPresetFiles(const QList<VXQtPath>& paths) {
    // Suffixes are compared in any case: "Sunset.VXR" and "sunset.vxr" are
    // the same kind of file to the user.
    QStringList rawPresets;
    QList<VXQtPath> others;
    for (const VXQtPath& path : paths) {
        const QString ext = path.extension().toLower();
        if (ext == kRawPresetExtension || ext == kRawResizePresetExtension)
            rawPresets.append(path.toString());
        else
            others.append(path);
    }
    if (!rawPresets.isEmpty()) {
        // Run at once, never put on an undo stack; it reports to the user.
        SXImportPresetCmd command(rawPresets);
        // The mode has to be set before redo(), which does the import. The command lives on the
        // stack and is gone when this block ends.
        command.setMode(SXImportPresetCmd::kModeBoth);
        command.redo();
    }
    if (!others.isEmpty()) importPresetsByExtension(others);
}

void SXPluginMgr::importPresetsByExtension(const QList<VXQtPath>& paths) {
    // Starts as the whole list and shrinks as modules claim files. The inner loop goes through the
    // full list instead, so two modules with the same suffix both receive a file, and only files
    // that no module wanted are logged.
    QList<VXQtPath> unclaimed = paths;
    for (SXPlugin* plugin : mPlugins) {
        const QString ext = plugin->pluginInfo()->presetExtension().toLower();
        if (ext.isEmpty()) continue;
        QList<VXQtPath> mine;
        for (const VXQtPath& path : paths)
            if (path.extension().toLower() == ext) mine.append(path);
        if (mine.isEmpty()) continue;
        for (const VXQtPath& path : mine)
            unclaimed.removeAll(path);
        plugin->pluginInterface()->importPresets(mine);
    }
    // A file no module takes is said, not dropped without a word.
    for (const VXQtPath& path : unclaimed)
        VXLogWithParams(kVXLogError, "SXPluginMgr", kVXErrNotSupported,
                        "No module imports presets of the kind of %s.", qPrintable(path.toString()));
}

void SXPluginMgr::showLoadErrors() {
    if (mLoadErrors.isEmpty()) return;
    TessolMessageBox::warning(TessolApplication::dialogParent(),
                              SXHostConfig::sharedInstance()->displayName(), mLoadErrors, QMessageBox::Ok);
    // Clearing the text makes each batch of load errors appear once; libraries that fail later
    // start a new list.
    mLoadErrors.clear();
}

VXResult SXPluginMgr::applyPlugin(const QString& id, SXPluginDoc* doc, KMFPreset* preset, int threads,
                                  VXProgress* progress, const QString& outputFolder,
                                  const QString& colorProfileName) {
    // The id may be a personality's: it finds the owning module here and is passed on unchanged in
    // the batch, so the module knows which persona was meant.
    SXPlugin* plugin = pluginWithID(id);
    if (!plugin || !plugin->pluginInfo()->supportApply()) return VXLogEvent(kVXErrModule, __FILE__, __LINE__);
    KMFBatchInfo batch;
    batch.document = doc ? doc->kmfDoc() : nullptr;
    batch.preset = preset;
    batch.progress = progress;
    std::unique_ptr<KMFSettings> settings(
        SXUtils::createSettingsForProductName(plugin->pluginInfo()->displayName()));
    // The batch only borrows the settings. They are deleted when this method returns, early
    // returns included, so a module may use them during apply() but must not keep the pointer.
    batch.settings = settings.get();
    batch.personalityID = id;
    batch.outputFolder = outputFolder;
    batch.colorProfileName = colorProfileName;
    batch.threads = threads;
    if (preset && doc) {
        // The preset's extra data depends on the document's flag and original depth, so it is
        // loaded once both are known and before the module runs. If loading fails, apply() is not
        // called.
        if (VXResult err = preset->loadExtendedData(doc->extendedDataFlag(), doc->originalDepth())) {
            VXLogEvent(err, __FILE__, __LINE__);
            return err;
        }
    }
    VXResult result = plugin->pluginInterface()->apply(batch);
    VXLogEvent(result, __FILE__, __LINE__);
    return result;
}

VXResult SXPluginMgr::createResizeImage(const QString& id, SXPluginDoc* doc, KMFPreset* preset,
                                        VXProgress* progress) {
    // Unlike applyPlugin(), this needs a document and fails without one. Personality, output
    // folder, colour profile and thread count are left at the batch's defaults.
    SXPlugin* plugin = pluginWithID(id);
    if (!plugin || !plugin->pluginInfo()->supportApply() || !doc)
        return VXLogEvent(kVXErrModule, __FILE__, __LINE__);
    KMFBatchInfo batch;
    batch.document = doc->kmfDoc();
    batch.preset = preset;
    batch.progress = progress;
    std::unique_ptr<KMFSettings> settings(
        SXUtils::createSettingsForProductName(plugin->pluginInfo()->displayName()));
    batch.settings = settings.get();
    if (preset) {
        if (VXResult err = preset->loadExtendedData(doc->extendedDataFlag(), doc->originalDepth())) {
            VXLogEvent(err, __FILE__, __LINE__);
            return err;
        }
    }
    VXResult result = plugin->pluginInterface()->createResizeImage(batch);
    VXLogEvent(result, __FILE__, __LINE__);
    return result;
}

void SXPluginMgr::handleFiles(const QList<VXQtPath>& files) {
    if (mCurrentPlugin) mCurrentPlugin->pluginInterface()->handleFiles(files);
}

// --- Plug-in libraries ---------------------------------------------------------------------

VXResult SXPluginMgr::loadPlugin(const QFileInfo& file) {
    auto* record = new SXPlugin;
    QString error;
    VXResult result = record->load(file, error);
    if (result) {
        // Errors gather one per line, so that showLoadErrors() can report a whole folder's
        // failures in a single message.
        mLoadErrors += error + QLatin1Char('\n');
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), result,
                        "SXPluginMgr::loadPlugin() ");
    } else {
        // A product that names its own module registers only that one and those that support
        // running in a plug-in; an empty id lets every library in. A library left out this way is
        // not an error, and the result still says success.
        const QString own = SXHostConfig::sharedInstance()->productPluginID();
        const KMFPluginInfo* info = record->pluginInfo();
        if (own.isEmpty() || own == info->pluginID() || info->supportInPlugin())
            registerPlugin(record, info->supportApply());
    }
    // Drops the creation reference. A registered record lives on through its lists, while one that
    // failed to load or was left out is let go here.
    record->Release();
    return result;
}

namespace {

// Walks one folder: plug-in files are loaded, bundles ("X.kmfplugin"
// folders holding "X.kmfplugin") are loaded, other matching folders are
// walked. Links are followed to existing targets; a folder is walked once.
VXResult walkPluginFolder(SXPluginMgr* mgr, const QString& folder, QSet<QString>& seen) {
    // The canonical path resolves links, so a folder reached by two routes counts as one and a
    // link back to a parent cannot cause endless recursion. It is empty for a folder that does not
    // exist, which is treated as having nothing to load.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || seen.contains(canonical)) return kVXNoErr;
    seen.insert(canonical);
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.kmfplugin")},
                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    for (QFileInfo entry : entries) {
        if (entry.isSymLink()) {
            QFileInfo target(entry.symLinkTarget());
            if (!target.exists()) continue;
            // From here on the target's name counts, not the link's: a link A.kmfplugin to a
            // folder B.kmfplugin is a bundle if that folder holds a file B.kmfplugin.
            entry = target;
        }
        if (entry.isDir()) {
            // A folder holding a file of its own name is loaded as one bundle and not searched
            // further. The name filter covers folders as well, so subfolders without the suffix
            // are never entered.
            if (QFileInfo(entry.absoluteFilePath() + QLatin1Char('/') + entry.fileName()).isFile()) {
                mgr->loadPlugin(entry);
                continue;
            }
            if (VXResult err = walkPluginFolder(mgr, entry.absoluteFilePath(), seen)) {
                VXLogEvent(err, __FILE__, __LINE__);
                VXLogWithParams(kVXLogInitFailure, productCategory().constData(), err,
                                "SXPluginMgr::loadPluginsAtPath() ");
                return err;
            }
        } else if (entry.isFile()) {
            // A library that cannot be loaded is reported with the others
            // (showLoadErrors); it does not keep the rest from loading.
            mgr->loadPlugin(entry);
        }
    }
    return kVXNoErr;
}

} // namespace

VXResult SXPluginMgr::loadPluginsAtPath(const QString& folder) {
    // The set lasts for one call, so a later call walks the same folder again. Modules found here
    // are started only if this runs before startupPlugins().
    QSet<QString> seen;
    return walkPluginFolder(this, folder, seen);
}

#include "moc_sxpluginmgr.cpp"
