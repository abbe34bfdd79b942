#include "vx/moduleframework/KMFAssetTree.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtUtils.h"

namespace {

VXProductRef productOf(const QString& key) {
    if (key.isEmpty()) return nullptr;
    CFRef<CFStringRef> name(VXQtCreateCFString(key));
    return name ? VXProductGetProduct(name.get(), nullptr) : nullptr;
}

// Folder entries in natural, case-insensitive order.
QFileInfoList naturalEntries(const QString& folder, QDir::Filters filters) {
    QFileInfoList entries = QDir(folder).entryInfoList(filters | QDir::NoDotAndDotDot, QDir::NoSort);
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a.fileName(), b.fileName());
    });
    return entries;
}

} // namespace

// --- KMFAssetPath ------------------------------------------------------------

KMFAssetPath::KMFAssetPath(const QString& productKey, int32_t standardType, int32_t smallType, bool user)
    : mProductKey(productKey), mStandardType(standardType), mSmallType(smallType), mUser(user) {}

VXQtPath KMFAssetPath::standardPath() const {
    VXProductRef product = productOf(mProductKey);
    if (!product || mStandardType == 0) return VXQtPath();
    const std::string folder = VXProductGetSupportPath(product, mUser ? 1 : 0, mStandardType);
    if (folder.empty()) return VXQtPath();
    const VXQtPath kind(QString::fromStdString(folder), true);
    return mCategory.isEmpty() ? kind : kind.append(mCategory, true);
}

VXQtPath KMFAssetPath::smallPath() const {
    if (!hasSmall() || mCategory.isEmpty()) return VXQtPath();
    const VXQtPath category = standardPath();
    return category.isEmpty() ? VXQtPath() : category.append(QString::fromLatin1(kSmallFolderName), true);
}

VXQtPath KMFAssetPath::file(const QString& fileName, bool small) const {
    if (fileName.isEmpty()) return VXQtPath();
    if (!small) {
        const VXQtPath folder = standardPath();
        return folder.isEmpty() ? VXQtPath() : folder.append(fileName);
    }
    if (!hasSmall()) return VXQtPath();
    // A category inside a category has no place of the earlier layout: its
    // small copies are only in its own Small folder.
    if (mCategory.contains(QLatin1Char('/'))) {
        const VXQtPath folder = smallPath();
        return folder.isEmpty() ? VXQtPath() : folder.append(fileName);
    }
    VXProductRef product = productOf(mProductKey);
    if (!product) return VXQtPath();
    CFRef<CFStringRef> category(mCategory.isEmpty() ? nullptr : VXQtCreateCFString(mCategory));
    CFRef<CFStringRef> name(VXQtCreateCFString(fileName));
    CFRef<CFURLRef> url;
    CFURLRef out = nullptr;
    if (VXProductGetSupportFileUrlCopy(product, mUser, mSmallType, category.get(), name.get(), false, &out))
        return VXQtPath();
    url.reset(out);
    return VXQtPath::fromCFURL(url.get());
}

// --- KMFAssetBase ------------------------------------------------------------

KMFAssetBase::KMFAssetBase(const KMFAssetPath& path, int32_t assetType, const QString& displayName)
    : mPath(path), mType(assetType), mDisplayName(displayName) {}

KMFAssetBase::~KMFAssetBase() {
    removeAllChildren();
}

KMFAssetBase* KMFAssetBase::childAtIndex(int row) const {
    return row >= 0 && row < mChildren.size() ? mChildren.at(row) : nullptr;
}

int KMFAssetBase::indexOfChild(const KMFAssetBase* child) const {
    for (int i = 0; i < mChildren.size(); ++i)
        if (mChildren.at(i) == child) return i;
    return -1;
}

int KMFAssetBase::indexOfChildWithName(const QString& name) const {
    for (int i = 0; i < mChildren.size(); ++i)
        if (mChildren.at(i)->displayName() == name) return i;
    return -1;
}

KMFAssetBase* KMFAssetBase::childWithName(const QString& name) const {
    return childAtIndex(indexOfChildWithName(name));
}

QStringList KMFAssetBase::categoryNames() const {
    QStringList names;
    for (const KMFAssetBase* child : mChildren)
        if (child->assetType() == kKMFAssetTypeCategory) names.append(child->displayName());
    return names;
}

int KMFAssetBase::addChild(KMFAssetBase* child) {
    // A node in two places (or under itself) would be released twice.
    if (!child || child->mParent || child == this) return -1;
    child->AddRef();
    child->mParent = this;
    mChildren.append(child);
    return mChildren.size() - 1;
}

void KMFAssetBase::removeChildAtIndex(int row) {
    if (row < 0 || row >= mChildren.size()) return;
    KMFAssetBase* child = mChildren.takeAt(row);
    child->mParent = nullptr;
    child->Release();
}

void KMFAssetBase::removeAllChildren() {
    while (!mChildren.isEmpty())
        removeChildAtIndex(mChildren.size() - 1);
}

// --- KMFAssetCategory --------------------------------------------------------

KMFAssetCategory::KMFAssetCategory(const KMFAssetPath& path, const QString& displayName, int32_t assetType)
    : KMFAssetBase(path, assetType, displayName) {}

void KMFAssetCategory::loadCategories(bool recursive) {
    removeAllChildren();
    const KMFAssetPath path = assetPath();
    const VXQtPath folder = path.standardPath();
    if (folder.isEmpty()) return;
    // Inside a category, the small copies' folder is no category of its own.
    const bool insideCategory = !path.category().isEmpty();
    for (const QFileInfo& entry : naturalEntries(folder.toString(), QDir::Dirs)) {
        if (insideCategory && path.hasSmall() &&
            entry.fileName() == QLatin1String(KMFAssetPath::kSmallFolderName))
            continue;
        KMFAssetPath childPath = path;
        childPath.setCategory(insideCategory ? path.category() + QLatin1Char('/') + entry.fileName()
                                             : entry.fileName());
        auto* child = new KMFAssetCategory(childPath, entry.fileName());
        addChild(child);
        if (recursive) child->loadCategories(true);
        child->Release();
    }
}

void KMFAssetCategory::loadItems() {
    removeAllChildren();
    const VXQtPath folder = assetPath().standardPath();
    if (folder.isEmpty()) return;
    for (const QFileInfo& entry : naturalEntries(folder.toString(), QDir::Files | QDir::Readable)) {
        auto* item = new KMFAssetItem(assetPath(), entry.fileName());
        addChild(item);
        item->Release();
    }
}

// --- KMFAssetItem ------------------------------------------------------------

KMFAssetItem::KMFAssetItem(const KMFAssetPath& path, const QString& fileName)
    : KMFAssetBase(path, kKMFAssetTypeItem, QFileInfo(fileName).completeBaseName()), mFileName(fileName) {}

VXQtPath KMFAssetItem::smallFile() const {
    return assetPath().file(mFileName, true);
}

QIcon KMFAssetItem::icon() const {
    for (const VXQtPath& candidate : {smallFile(), standardFile()}) {
        if (candidate.isEmpty() || !QFileInfo(candidate.toString()).isFile()) continue;
        QImageReader reader(candidate.toString());
        const QImage image = reader.read();
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
    return QIcon();
}
