/*
 * Turns a plug-in library or a built-in interface object into an SXPlugin record with its module
 * buttons, and carries counted references through module switches. A library goes through load();
 * a built-in module needs setInterface() first, then registerBuiltIn(), because the buttons are
 * made from the description that the interface fills in. Both ways end with the same steps:
 * configure, personality buttons, module button. The switch and deactivate records change their
 * object pointers through one helper that keeps the reference counts balanced across copying,
 * assignment and destruction.
 */
#include "sxplugin.h"

#include <QSizePolicy>

#include <algorithm>

#include "SXDocEditOptions.h"
#include "sxhostconfig.h"
#include "sxpluginconfig.h"
#include "sxplugininternal.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/widgets/TessolModuleButton.h"

namespace {

// Puts value into slot, moving one reference. The new object is retained before the old one is
// released, so an object that only the old one kept alive survives the change. The slot is already
// updated when Release runs, so code run by that release sees the new pointer. Either side may be
// null, and storing the same object again leaves its count alone.
template <class T> void exchange(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    T* old = slot;
    slot = value;
    if (old) old->Release();
}

// A null record matches no id, so the identity queries built on this may be called without a
// current module.
bool hasID(const SXPlugin* p, CFStringRef id) {
    return p && p->pluginID() == VXQtStringFromCF(id);
}

// Module buttons stand in the module tool bar: their height and stretch are
// the tool bar's, whatever the button's text.
void styleModuleButton(TessolModuleButton* button) {
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
}

} // namespace

// --- SXPlugin ---------------------------------------------------------------

SXPlugin::SXPlugin() : mConfig(new SXPluginConfig) {}

// Neither the interface nor the library is let go here, since the module object may outlive its
// record.
SXPlugin::~SXPlugin() {
    // Buttons that a tool bar took belong to it; the others are ours.
    dropButtons();
    mConfig->Release();
}

void SXPlugin::dropButtons() {
    // The guarded pointer reads null once a tool bar has destroyed its button, so such a button is
    // not deleted twice. A button with a parent is left to that parent. Clearing the list also
    // forgets the buttons that were taken, so moduleButtons() is empty afterwards.
    for (const QPointer<TessolModuleButton>& button : mButtons)
        if (button && !button->parent()) delete button.data();
    mButtons.clear();
}

QList<TessolModuleButton*> SXPlugin::moduleButtons() const {
    QList<TessolModuleButton*> list;
    for (const QPointer<TessolModuleButton>& button : mButtons)
        if (button) list.append(button.data());
    return list;
}

// A null interface is stored too, giving kVXErrNullObject and leaving the description as it was.
int SXPlugin::setInterface(KMFPluginInterface* pluginInterface) {
    mInterface = pluginInterface;
    return mInterface ? mInterface->pluginInfo(mInfo) : kVXErrNullObject;
}

void SXPlugin::markConfigured() {
    mConfig->setRightBumperVisible(true);
}

// Personality buttons are made first and so stand before the module's own button in
// moduleButtons(). A second call would append a second set.
VXResult SXPlugin::registerBuiltIn() {
    markConfigured();
    if (hasPersonalities()) createPersonalityButtons();
    createModuleButton();
    return kVXNoErr;
}

void SXPlugin::createModuleButton() {
    // A module without a button name gets no button, which is not an error.
    if (mInfo.moduleButtonName().isEmpty()) return;
    // The empty second argument is the personality id: this button stands for the module itself.
    auto* button = new TessolModuleButton(mInfo.pluginID(), QString());
    button->setText(mInfo.moduleButtonName());
    button->setShortcut(mInfo.shortcut());
    styleModuleButton(button);
    QString tip = QObject::tr("Switch to %1").arg(mInfo.displayName());
    // With display name "Demo" and shortcut Ctrl+E the tip reads "Switch to Demo (Ctrl+E)";
    // without a shortcut the brackets are left out.
    if (!mInfo.shortcut().isEmpty())
        tip += QStringLiteral(" (") + mInfo.shortcut().toString(QKeySequence::PortableText) +
               QStringLiteral(")");
    button->setToolTip(tip);
    mButtons.append(button);
}

void SXPlugin::createPersonalityButtons() {
    // Sorts a local copy, so the order in the description is untouched. The sort is stable:
    // personalities A, B and C with orders 2, 1 and 1 give buttons B, C, A.
    QList<KMFPluginPersonality> personalities = mInfo.personalities();
    std::stable_sort(personalities.begin(), personalities.end(),
                     [](const KMFPluginPersonality& a, const KMFPluginPersonality& b) {
                         return a.sortOrder() < b.sortOrder();
                     });
    for (const KMFPluginPersonality& p : personalities) {
        // A personality needs both an id to switch to and a text to show; otherwise it is skipped
        // and the rest still get buttons.
        if (p.personalityID().isEmpty() || p.moduleButtonName().isEmpty()) continue;
        auto* button = new TessolModuleButton(p.pluginID(), p.personalityID());
        button->setText(p.moduleButtonName());
        button->setShortcut(p.shortcut());
        button->setToolTip(p.moduleButtonToolTip());
        styleModuleButton(button);
        mButtons.append(button);
    }
}

// Checks run from cheap to binding: library, two exports, API version, and only then is the module
// object created. Each failure sets both result and error, and all of them reach the shared
// release and logging at the end.
VXResult SXPlugin::load(const QFileInfo& file, QString& error) {
    mPath = file.absoluteFilePath();
    VXResult result = kVXNoErr;
    CFStringRef pathText = VXQtCreateCFString(mPath);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathText, kCFURLPOSIXPathStyle, file.isDir());
    CFRelease(pathText);
    result = VXProcessLoadFramework(url, &mLibrary);
    if (result) {
        error = QObject::tr("An error (%1) occurred loading the plugin:\n\n%2").arg(result).arg(mPath);
    } else {
        auto createInstance = reinterpret_cast<KMFCreateInstanceProc>(
            VXProcessGetFunctionPointForName(mLibrary, "CreateInstance"));
        auto getAPIVersion = reinterpret_cast<KMFGetAPIVersionProc>(
            VXProcessGetFunctionPointForName(mLibrary, "GetAPIVersion"));
        if (!createInstance) {
            error =
                QObject::tr(
                    "The plugin: %1 could not be loaded because the call CreateInstance could not be found.")
                    .arg(mPath);
            result = kVXErrModule;
        } else if (!getAPIVersion) {
            error =
                QObject::tr(
                    "The plugin: %1 could not be loaded because the call GetAPIVersion could not be found.")
                    .arg(mPath);
            result = kVXErrModule;
        } else if ((mApiVersion = getAPIVersion()) != kKMFPluginAPIVersion) {
            // The version was stored by the condition above even though it does not match, so the
            // message and apiVersion() can both report it.
            error =
                QObject::tr("The plugin: %1 could not be loaded because the api version is %2.  The host api "
                            "version is %3")
                    .arg(mPath)
                    .arg(mApiVersion)
                    .arg(kKMFPluginAPIVersion);
            result = kVXErrModule;
        } else {
            mInterface = createInstance();
            result = mInterface ? mInterface->pluginInfo(mInfo) : kVXErrNullObject;
            // The id is what the identity queries compare, so a module without one is refused even
            // though its object exists. That object keeps its library loaded.
            if (result == kVXNoErr && mInfo.pluginID().isEmpty()) {
                // QString::arg fills the lowest-numbered marker present, so the lone %2 receives
                // the path.
                error = QObject::tr("The plugin: %2 could not be loaded because no plugin id was supplied.")
                            .arg(mPath);
                result = kVXErrModule;
            } else if (result == kVXNoErr) {
                markConfigured();
                if (hasPersonalities()) createPersonalityButtons();
                createModuleButton();
            } else {
                error =
                    QObject::tr("An error (%1) occurred loading the plugin:\n\n%2").arg(result).arg(mPath);
            }
        }
        // A library that made no module is not kept loaded. One that made
        // its module stays: the module object lives in it.
        if (result && !mInterface) {
            VXProcessUnloadFramework(mLibrary);
            mLibrary = nullptr;
        }
    }
    // CFRelease must not be given null, and creating the URL can fail.
    if (url) CFRelease(url);
    if (result)
        VXLogWithParams(kVXLogInitFailure, SXPluginInternal::productCategory().constData(), result,
                        "SXPlugin::load()");
    return result;
}

bool SXPlugin::isBrowsePlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDBrowse);
}
bool SXPlugin::isBrowseLightPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDBrowseLight);
}
bool SXPlugin::isAnyBrowsePlugin(const SXPlugin* p) {
    return isBrowsePlugin(p) || isBrowseLightPlugin(p);
}
bool SXPlugin::isChromixPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDChromix);
}
bool SXPlugin::isHDRPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDHDR);
}
bool SXPlugin::isStratixPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDStratix);
}
bool SXPlugin::isTovaniPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDTovani);
}
bool SXPlugin::isProcessPlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDProcess);
}
// Resize is recognised by the Growix module id.
bool SXPlugin::isResizePlugin(const SXPlugin* p) {
    return hasID(p, kVXKMFPluginIDGrowix);
}

// --- SXPluginSwitchInfo -----------------------------------------------------

SXPluginSwitchInfo::SXPluginSwitchInfo(const SXPluginSwitchInfo& other)
    : pluginID(other.pluginID), personalityID(other.personalityID), returnPluginID(other.returnPluginID),
      stackPath(other.stackPath), plugin(other.plugin), applyToTargetLayer(other.applyToTargetLayer),
      batch(other.batch), photoLocations(other.photoLocations), files(other.files),
      personalitySwitch(other.personalitySwitch) {
    // The pointers start out null, so these calls only add references. A preset held once is held
    // twice after the copy, and each record gives back its own.
    setPreset(other.mPreset);
    setDocContextMap(other.mDocContextMap);
    setDocCtrlr(other.mDocCtrlr);
    setOpenInfo(other.mOpenInfo);
}

SXPluginSwitchInfo& SXPluginSwitchInfo::operator=(const SXPluginSwitchInfo& other) {
    if (this == &other) return *this;
    pluginID = other.pluginID;
    personalityID = other.personalityID;
    returnPluginID = other.returnPluginID;
    stackPath = other.stackPath;
    // Copied as a plain pointer without a reference, unlike the four objects set below, so the
    // record must stay alive by other means.
    plugin = other.plugin;
    applyToTargetLayer = other.applyToTargetLayer;
    batch = other.batch;
    photoLocations = other.photoLocations;
    files = other.files;
    personalitySwitch = other.personalitySwitch;
    setPreset(other.mPreset);
    setDocContextMap(other.mDocContextMap);
    setDocCtrlr(other.mDocCtrlr);
    setOpenInfo(other.mOpenInfo);
    return *this;
}

// Setting null releases whatever is held and does nothing for members never set.
SXPluginSwitchInfo::~SXPluginSwitchInfo() {
    setPreset(nullptr);
    setDocContextMap(nullptr);
    setDocCtrlr(nullptr);
    setOpenInfo(nullptr);
}

void SXPluginSwitchInfo::addPhotoLocation(VXPhotoLocation* location, bool flag1, bool flag2) {
    photoLocations.append(KMFRunInfoPhoto(location, flag1, flag2));
}

void SXPluginSwitchInfo::setPreset(KMFPreset* preset) {
    exchange(mPreset, preset);
}
void SXPluginSwitchInfo::setDocContextMap(KMFDocContextMap* map) {
    exchange(mDocContextMap, map);
}
void SXPluginSwitchInfo::setDocCtrlr(VXCoreStackDocCtrlr* ctrlr) {
    exchange(mDocCtrlr, ctrlr);
}
void SXPluginSwitchInfo::setOpenInfo(SXOpenInfo* request) {
    exchange(mOpenInfo, request);
}

// --- SXPluginDeactivateInfo -------------------------------------------------

SXPluginDeactivateInfo::SXPluginDeactivateInfo(const SXPluginDeactivateInfo& other)
    : exitMode(other.exitMode), pluginID(other.pluginID) {
    setPreset(other.mPreset);
    setDocCtrlr(other.mDocCtrlr);
}

SXPluginDeactivateInfo& SXPluginDeactivateInfo::operator=(const SXPluginDeactivateInfo& other) {
    if (this == &other) return *this;
    exitMode = other.exitMode;
    pluginID = other.pluginID;
    setPreset(other.mPreset);
    setDocCtrlr(other.mDocCtrlr);
    return *this;
}

// Gives back this copy's references only; other copies keep theirs.
SXPluginDeactivateInfo::~SXPluginDeactivateInfo() {
    setPreset(nullptr);
    setDocCtrlr(nullptr);
}

void SXPluginDeactivateInfo::setPreset(KMFPreset* preset) {
    exchange(mPreset, preset);
}
void SXPluginDeactivateInfo::setDocCtrlr(VXCoreStackDocCtrlr* ctrlr) {
    exchange(mDocCtrlr, ctrlr);
}
