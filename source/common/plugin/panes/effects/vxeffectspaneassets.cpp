#include "vxeffectspaneassets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>

#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"
#include "vxpanecf.h"

namespace {

KMFAssetMgr* managerOf(VXCoreStackPane* pane) {
    return pane && pane->host() ? pane->host()->assetManager() : nullptr;
}

// The entry whose text is exactly `text`, or -1.
int exactText(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) return i;
    return -1;
}

// The first entry that is a category (not the heading of the user's own).
int firstCategory(const QComboBox* combo) {
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemData(i).toString().isEmpty()) return i;
    return -1;
}

int exactData(const QComboBox* combo, const QString& data) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == data) return i;
    return -1;
}

// The entry of the asset a bundle names: by its file name, else by its
// display name (which a bundle holds after the first asset was taken in
// place of a lost one, and which presets may carry).
int assetEntry(const QComboBox* combo, const QString& name) {
    if (name.isEmpty()) return -1;
    const int byFile = exactData(combo, name);
    return byFile >= 0 ? byFile : exactText(combo, name);
}

} // namespace

VXEffectsPaneAssets::VXEffectsPaneAssets(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, const Kind& kind)
    : QObject(nullptr), mPane(pane), mEdit(edit), mKind(kind) {}

VXEffectsPaneAssets::~VXEffectsPaneAssets() {
    disconnectManager();
}

void VXEffectsPaneAssets::attach(QComboBox* categories, QComboBox* items, QAbstractButton* import) {
    mCategories = categories;
    mItems = items;
    mImport = import;
    if (import) {
        import->setCheckable(true);
        connect(import, &QAbstractButton::clicked, this, &VXEffectsPaneAssets::importClicked);
    }
}

VXCoreStackItem* VXEffectsPaneAssets::item() const {
    return mPane && mPane->bundle()
               ? mPane->bundle()->stackItemWithClassID(QString::fromLatin1(mKind.itemClass))
               : nullptr;
}

void VXEffectsPaneAssets::disconnectManager() {
    auto* manager = qobject_cast<KMFAssetMgr*>(mManager);
    if (!manager) return;
    manager->removeAssetsChangedListener(this, SLOT(assetsChanged()));
    manager->removeAssetsDlgClosedListener(this, SLOT(assetsDlgClosed()));
    mManager = nullptr;
}

void VXEffectsPaneAssets::setUp() {
    KMFAssetMgr* manager = managerOf(mPane);
    if (manager && manager != mManager) {
        disconnectManager();
        manager->addAssetsChangedListener(this, SLOT(assetsChanged()));
        manager->addAssetsDlgClosedListener(this, SLOT(assetsDlgClosed()));
        mManager = manager;
    }
    if (!manager || !mCategories) return;
    const bool was = mCategories->blockSignals(true);
    (mPane->*mKind.loadCategories)(mCategories);
    mCategories->blockSignals(was);
}

void VXEffectsPaneAssets::write(const QString& category, const QString& name, bool user) {
    VXCoreStackItem* it = item();
    if (!it) return;
    CFRef<CFStringRef> c = vxpanecf::string(category), n = vxpanecf::string(name);
    it->setParamCFString(mKind.categoryKey, c.get());
    it->setParamCFString(mKind.nameKey, n.get());
    it->setParamBool(mKind.userKey, user);
}

bool VXEffectsPaneAssets::categoryChosen(const QString& text) {
    VXCoreStackItem* it = item();
    if (!it || !mCategories || !mItems) return false;
    const int index = exactText(mCategories, text);
    if (index < 0) return false;
    const bool user = mCategories->itemData(index, Qt::UserRole + 1).toBool();
    takeCategory(
        it, text, user, mItems, mKind.categoryKey, mKind.nameKey, mKind.userKey,
        [this](const QString& category, bool u) { (mPane->*mKind.loadItems)(category, u, mItems); }, false);
    return true;
}

int VXEffectsPaneAssets::findName(const QComboBox* items, const QString& name) {
    if (!items || name.isEmpty()) return -1;
    const int exact = items->findData(name);
    if (exact >= 0) return exact;
    for (int i = 0; i < items->count(); ++i)
        if (QFileInfo(items->itemData(i).toString()).completeBaseName() == name) return i;
    return -1;
}

void VXEffectsPaneAssets::takeCategory(VXCoreStackItem* it, const QString& category, bool user,
                                       QComboBox* items, const char* categoryKey, const char* nameKey,
                                       const char* userKey,
                                       const std::function<void(const QString&, bool)>& load,
                                       bool keepWhenEmpty) {
    if (!it || !items) return;
    const QString shown = items->currentText();
    const bool was = items->blockSignals(true);
    load(category, user);
    CFRef<CFStringRef> c = vxpanecf::string(category);
    it->setParamCFString(categoryKey, c.get());
    it->setParamBool(userKey, user);
    // The entry shown stays when the new list has one of that name (the
    // bundle then names that entry's file: the same look), else the first.
    const int kept = exactText(items, shown);
    const int chosen = kept >= 0 ? kept : items->count() > 0 ? 0 : -1;
    if (chosen >= 0 || !keepWhenEmpty) {
        CFRef<CFStringRef> n = vxpanecf::string(chosen >= 0 ? items->itemData(chosen).toString() : QString());
        it->setParamCFString(nameKey, n.get());
        items->setCurrentIndex(chosen);
    }
    items->blockSignals(was);
}

void VXEffectsPaneAssets::refresh() {
    VXCoreStackItem* it = item();
    if (!it || !mCategories || !mItems || !managerOf(mPane)) return;
    QString category = it->paramString(mKind.categoryKey);
    const QString name = it->paramString(mKind.nameKey);
    bool user = it->paramBool(mKind.userKey);
    const bool was = mItems->blockSignals(true), wasCategories = mCategories->blockSignals(true);
    if (mCategories->count() == 0) (mPane->*mKind.loadCategories)(mCategories);
    int categoryIndex = exactText(mCategories, category);
    // A new filter names no category yet (nor does a document's that this
    // computer lacks): the first category is shown with its assets, so there
    // is something to pick at once; the pick writes it (nameChosen).
    if (categoryIndex < 0) {
        categoryIndex = firstCategory(mCategories);
        if (categoryIndex >= 0) {
            category = mCategories->itemText(categoryIndex);
            user = mCategories->itemData(categoryIndex, Qt::UserRole + 1).toBool();
        }
    }
    if (mItems->count() == 0 || mCategories->currentIndex() != categoryIndex || assetEntry(mItems, name) < 0)
        (mPane->*mKind.loadItems)(category, user, mItems);
    if (categoryIndex >= 0 && mCategories->currentIndex() != categoryIndex)
        mCategories->setCurrentIndex(categoryIndex);
    // A name no entry carries (a document's, a removed asset, none yet)
    // selects no entry: the list never claims an asset the bundle lacks.
    const int index = assetEntry(mItems, name);
    if (index != mItems->currentIndex()) mItems->setCurrentIndex(index);
    mCategories->blockSignals(wasCategories);
    mItems->blockSignals(was);
}

void VXEffectsPaneAssets::startWithFirstAsset() {
    VXCoreStackItem* it = item();
    if (!it || !it->paramString(mKind.nameKey).isEmpty() || !managerOf(mPane)) return;
    // The reload answers the first category with an asset for one the
    // collection lacks (none yet).
    QString category, name;
    bool user = false;
    if ((mPane->*mKind.reload)(category, name, user) != kVXNoErr || name.isEmpty()) return;
    write(category, name, user);
}

bool VXEffectsPaneAssets::nameChosen(const QString& name) {
    VXCoreStackItem* it = item();
    if (!it || !mCategories) return false;
    const int index = mCategories->currentIndex();
    QString category = it->paramString(mKind.categoryKey);
    bool user = it->paramBool(mKind.userKey);
    // The asset belongs to the category shown, which a new filter has not
    // written yet: both go in the same change.
    if (index >= 0 && !mCategories->itemData(index).toString().isEmpty()) {
        category = mCategories->itemText(index);
        user = mCategories->itemData(index, Qt::UserRole + 1).toBool();
    }
    write(category, name, user);
    return true;
}

void VXEffectsPaneAssets::importClicked() {
    KMFAssetMgr* manager = managerOf(mPane);
    if (mImport) mImport->setChecked(manager != nullptr);
    if (!manager) return;
    // The dialog reports its end through assetsChanged() or assetsDlgClosed().
    manager->runAssetDialog(mPane->window(), mKind.importRequest);
}

void VXEffectsPaneAssets::assetsDlgClosed() {
    if (mImport) mImport->setChecked(false);
}

void VXEffectsPaneAssets::assetsChanged() {
    if (mImport) mImport->setChecked(false);
    VXCoreStackItem* it = item();
    if (!it) return;
    const QString c0 = it->paramString(mKind.categoryKey);
    const QString n0 = it->paramString(mKind.nameKey);
    const bool u0 = it->paramBool(mKind.userKey);
    QString category = c0, name = n0;
    bool user = u0;
    if ((mPane->*mKind.reload)(category, name, user) != kVXNoErr) return;
    if (mCategories) {
        const bool was = mCategories->blockSignals(true);
        mCategories->clear();
        (mPane->*mKind.loadCategories)(mCategories);
        mCategories->blockSignals(was);
    }
    if (mItems) {
        const bool was = mItems->blockSignals(true);
        mItems->clear();
        mItems->blockSignals(was);
    }
    // The asset is kept when the reload found the one the bundle names,
    // however it is named (file or display name): written again as it was.
    bool kept = category == c0 && name == n0 && user == u0;
    if (!kept && category == c0 && user == u0 && !n0.isEmpty()) {
        QComboBox listed;
        (mPane->*mKind.loadItems)(category, user, &listed);
        const int was = assetEntry(&listed, n0);
        kept = was >= 0 && was == exactData(&listed, name);
    }
    if (kept) {
        write(c0, n0, u0);
    } else {
        mEdit->begin();
        write(category, name, user);
        mEdit->commit(QCoreApplication::translate("VXCoreStackPane", mKind.undoName), QString());
    }
    mPane->updateFromBundle();
}
