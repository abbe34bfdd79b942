/*
 * Keeps two lists and a check box in step with one item of the pane's bundle. refresh() carries
 * the item's parameters into the widgets, while choose(), rotateOrFlip() and checkboxChanged()
 * carry a user's action back into the bundle. The item is looked up again for each use, so no
 * pointer to it is kept between calls. attach() has to come before loading or refreshing, because
 * the lists are used there without a null check. A refresh works with the widgets' signals
 * blocked, so that it is not mistaken for a choice by the user.
 */
#include "vxeffectspaneoverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTimer>

#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vxcorestackpane.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

namespace {
constexpr const char* kOverlayCategoryKey = "TexturizerCategoryName";
constexpr const char* kOverlayTextureKey = "TexturizerTextureName";
constexpr const char* kOverlayUserKey = "TexturizerUserTexture";
constexpr const char* kOverlayRotationKey = "TexturizerRotation";
constexpr int kOverlayUserRole = Qt::UserRole + 1; // the category list's user flag
} // namespace

// The class name is kept as a pointer and not copied, so the string has to outlive the overlay, as
// a literal does.
VXEffectsPaneOverlay::VXEffectsPaneOverlay(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, Kind kind,
                                           const char* itemClass)
    : mPane(pane), mEdit(edit), mKind(kind), mClass(itemClass) {}

void VXEffectsPaneOverlay::attach(QComboBox* categories, QComboBox* pictures, QCheckBox* fitToCanvas) {
    mCategories = categories;
    mPictures = pictures;
    mFit = fitToCanvas;
    for (QComboBox* combo : {categories, pictures}) {
        combo->setIconSize(QSize(16, 16));
        combo->setCurrentIndex(-1);
    }
}

VXCoreStackItem* VXEffectsPaneOverlay::item() const {
    return mPane->bundle() ? mPane->bundle()->stackItemWithClassID(QString::fromLatin1(mClass)) : nullptr;
}

VXResult VXEffectsPaneOverlay::loadCategories() {
    const QSignalBlocker blocker(mCategories);
    return mKind == Kind::kTextures ? mPane->loadTextureCategoryCombo(mCategories)
                                    : mPane->loadSunFlareCategoryCombo(mCategories);
}

VXResult VXEffectsPaneOverlay::loadPictures(const QString& category, bool user) {
    const QSignalBlocker blocker(mPictures);
    return mKind == Kind::kTextures ? mPane->loadTextureItemCombo(category, user, mPictures)
                                    : mPane->loadSunFlareItemCombo(category, user, mPictures);
}

// Categories that fail to load or hold no picture are passed over. If none is left, the item stays
// unnamed and the next refresh tries again.
void VXEffectsPaneOverlay::takeFirstPicture(VXCoreStackItem* it) {
    // A new bundle names no picture: it shows the first the extras have.
    for (int i = 0; i < mCategories->count(); ++i) {
        const QString category = mCategories->itemData(i).toString();
        if (category.isEmpty()) continue; // the heading of the user's
        const bool user = mCategories->itemData(i, kOverlayUserRole).toBool();
        if (loadPictures(category, user) != kVXNoErr || mPictures->count() == 0) continue;
        CFRef<CFStringRef> c = vxpanecf::string(category);
        CFRef<CFStringRef> name = vxpanecf::string(mPictures->itemData(0).toString());
        it->setParamCFString(kOverlayCategoryKey, c.get());
        it->setParamCFString(kOverlayTextureKey, name.get());
        it->setParamBool(kOverlayUserKey, user);
        mPane->notifyStackChanged(false);
        return;
    }
}

void VXEffectsPaneOverlay::refresh() {
    if (VXCoreStackItem* it = item()) {
        if (it->paramString(kOverlayCategoryKey).isEmpty() && it->paramString(kOverlayTextureKey).isEmpty())
            takeFirstPicture(it);
        // Read after takeFirstPicture(), so that the names it has just written are the ones shown.
        const QString category = it->paramString(kOverlayCategoryKey);
        const QString picture = it->paramString(kOverlayTextureKey);
        const bool user = it->paramBool(kOverlayUserKey);
        const QSignalBlocker categories(mCategories);
        const QSignalBlocker pictures(mPictures);
        // The current index is still the one of the last refresh: if it differs, the picture list
        // belongs to another category and is loaded again. A picture the list lacks also causes a
        // reload. Without a host and its asset manager the old list stays.
        const int at = mCategories->findData(category);
        if (mPane->host() && mPane->host()->assetManager() &&
            (mPictures->count() == 0 || at != mCategories->currentIndex() ||
             VXEffectsPaneAssets::findName(mPictures, picture) < 0))
            loadPictures(category, user);
        // A name no entry carries (a document's, one removed since, or no
        // extras at hand) selects nothing: the lists never claim a picture
        // the extras lack, and the name is never read as a path here.
        mCategories->setCurrentIndex(mCategories->findData(category));
        // A name without its suffix (the new texture's stock paper) picks
        // the file the filter finds by it.
        mPictures->setCurrentIndex(VXEffectsPaneAssets::findName(mPictures, picture));
    }
    // While the bundle fits itself, its fitting shows a moment later.
    const auto* texturizer = dynamic_cast<const VXCoreStackBundleTexturizer*>(mPane->bundle());
    readFitLater(mPane, texturizer && texturizer->autoFitToCanvas(), [this] { refreshFitToCanvas(); });
}

// The first call for a pane creates the timer and binds its `read`. Later calls find that timer by
// its name and restart it, and their own `read` is dropped. Callers sharing a pane must therefore
// pass the same job, and whatever it captures must live as long as the timer can fire.
void VXEffectsPaneOverlay::readFitLater(QObject* pane, bool automatic, const std::function<void()>& read) {
    if (!pane) return;
    static const QString kName = QStringLiteral("fitToCanvasRead");
    auto* timer = pane->findChild<QTimer*>(kName, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(pane);
        timer->setObjectName(kName);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, pane, read);
    }
    // Even a delay of 0 runs the read from the event loop, after the current call chain has
    // returned.
    timer->start(automatic ? 500 : 0);
}

// Handles the category list alone: a choice in the picture list also returns false. True for an
// unknown value means that the choice is dealt with, though nothing changed.
bool VXEffectsPaneOverlay::choose(VXCoreStackPaneItemDesc* desc, const QString& value) {
    VXCoreStackItem* it = item();
    if (!desc || !it || desc->widget != mCategories) return false;
    const int at = mCategories->findData(value);
    if (at < 0) return true; // a heading or a name nobody lists
    const bool user = mCategories->itemData(at, kOverlayUserRole).toBool();
    VXEffectsPaneAssets::takeCategory(
        it, value, user, mPictures, kOverlayCategoryKey, kOverlayTextureKey, kOverlayUserKey,
        [this](const QString& category, bool u) { loadPictures(category, u); }, true);
    return true;
}

// The keys are compared by their text, not by address. A key other than the rotation's is toggled
// as a flip.
void VXEffectsPaneOverlay::rotateOrFlip(const char* key, const QString& text) {
    turnOrFlip(mPane, mEdit, item(), key, qstrcmp(key, kOverlayRotationKey) == 0, text);
}

void VXEffectsPaneOverlay::turnOrFlip(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, VXCoreStackItem* it,
                                      const char* key, bool rotation, const QString& text) {
    // Tested before begin(), so a missing item leaves no edit open.
    if (!it) return;
    edit->begin();
    // In C++ the remainder keeps the sign, so 4 is added to bring it into 0 to 3 before the step:
    // -1 becomes 3 and then 0, 1 becomes 2, and 3 wraps to 0.
    if (rotation)
        it->setParamInt(key, ((it->paramInt(key) % 4 + 4) % 4 + 1) % 4); // a stored -1 steps on as 3
    else
        it->setParamBool(key, it->paramInt(key) == 0);
    edit->commit(text, QString());
    pane->updateFromBundle();
}

void VXEffectsPaneOverlay::checkboxChanged(VXCoreStackPaneItemDesc* desc) {
    if (!desc || desc->widget != mFit) return;
    if (auto* texturizer = dynamic_cast<VXCoreStackBundleTexturizer*>(mPane->bundle()))
        texturizer->setAutoFitToCanvas(false); // the user has chosen
}

// Called from the timer, when the bundle may have changed since the refresh, so the item is
// fetched and tested anew. The blocked signals keep setChecked() from looking like a click by
// hand, which would end the automatic fitting.
void VXEffectsPaneOverlay::refreshFitToCanvas() {
    VXCoreStackItem* it = item();
    if (!it || !mFit) return;
    const QSignalBlocker blocker(mFit);
    mFit->setChecked(it->paramBool("TexturizerFitToCanvas"));
}
