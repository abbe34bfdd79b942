/*
 * Turns a product, a support folder type, a user flag and a category into paths on disk, and
 * builds a tree of categories and files from them. A node carries such a path: a category reads
 * its folder and gives each subcategory the path extended by its name, while an item adds a file
 * name. loadCategories and loadItems both empty the node first, so it holds the result of the
 * later call only. Removal from disk is limited to user assets inside the kind's folders and
 * leaves the tree nodes in place. The name functions translate, clean and resolve names.
 */
#include "vx/moduleframework/KMFAssetTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

VXProductRef productOf(const QString& key) {
    if (key.isEmpty()) return nullptr;
    CFRef<CFStringRef> name(VXQtCreateCFString(key));
    return name ? VXProductGetProduct(name.get(), nullptr) : nullptr;
}

// Folder entries in natural, case-insensitive order.
QFileInfoList naturalEntries(const QString& folder, QDir::Filters filters) {
    // Without NoDotAndDotDot the parent folder would be listed as a category, and recursive
    // loading would climb out of the tree. Names that compare equal keep the order of the listing.
    QFileInfoList entries = QDir(folder).entryInfoList(filters | QDir::NoDotAndDotDot, QDir::NoSort);
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a.fileName(), b.fileName());
    });
    return entries;
}

// The kind's own folders (its standard folder and, for kinds with small
// copies, the small folder of earlier versions): what removal may touch.
QStringList kindFolders(const KMFAssetPath& path) {
    QStringList roots;
    // With the category cleared, standardPath yields the kind's top folder. The standard folder
    // goes in first and the small one second; removal of a category relies on that order.
    KMFAssetPath kind = path;
    kind.setCategory(QString());
    const VXQtPath standard = kind.standardPath();
    if (!standard.isEmpty()) roots << standard.toString();
    if (VXProductRef product = path.hasSmall() ? productOf(path.productKey()) : nullptr) {
        const std::string small = VXProductGetSupportPath(product, path.user() ? 1 : 0, path.smallType());
        if (!small.empty()) roots << QString::fromStdString(small);
    }
    return roots;
}

// The entry's folder (the entry itself not followed) is one of the roots
// or lies inside one.
bool parentWithin(const QString& entry, const QStringList& roots) {
    const QString parent = QFileInfo(entry).absolutePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing parent and a missing
    // root would compare equal; the innermost test turns that case away.
    for (const QString& root : roots)
        if (KMFAssetNames::liesInside(parent, root) ||
            QFileInfo(parent).canonicalFilePath() == QFileInfo(root).canonicalFilePath())
            if (!QFileInfo(root).canonicalFilePath().isEmpty()) return true;
    return false;
}

// Removes a file or a link (never what it leads to); a missing entry is
// no failure. 0 or the errno.
int removeEntry(const QString& entry) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(entry.toStdString()), ec);
    return ec ? ec.value() : 0;
}

} // namespace

// --- KMFAssetPath ------------------------------------------------------------

KMFAssetPath::KMFAssetPath(const QString& productKey, int32_t standardType, int32_t smallType, bool user)
    : mProductKey(productKey), mStandardType(standardType), mSmallType(smallType), mUser(user) {}

// Empty when the product is unknown, the type is 0 or the product names no folder for it. The
// category may span levels: Nature/Clouds leads to the folder Clouds inside Nature.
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

// A standard file lies in the category's folder. A small copy in a nested category lies in that
// category's Small folder; otherwise the product is asked for its place under mSmallType. An empty
// result means no such place; this method does not itself test whether the file exists.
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

// A miss gives -1, which childAtIndex answers with null. Of several children with the same name
// the first is found.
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
    // The tree takes a reference of its own, so the caller keeps its one and must still release
    // it. The link to the parent takes none, as a cycle would keep both nodes alive.
    child->AddRef();
    child->mParent = this;
    mChildren.append(child);
    return mChildren.size() - 1;
}

// The child leaves the list and loses its parent before the release, because someone else may
// still hold it; with mParent null it can be added to another node.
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
    // Done before the folder is checked, so a node whose folder is gone ends up empty rather than
    // with old children.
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
        // For path Nature and entry Clouds the child's category is Nature/Clouds; at the top it is
        // the entry's name alone. KMFAssetPath::file looks for this slash to recognise a nested
        // category.
        childPath.setCategory(insideCategory ? path.category() + QLatin1Char('/') + entry.fileName()
                                             : entry.fileName());
        auto* child = new KMFAssetCategory(childPath, entry.fileName());
        addChild(child);
        if (recursive) child->loadCategories(true);
        // Gives back the reference from new; the one addChild took keeps the child in the tree.
        child->Release();
    }
}

void KMFAssetCategory::loadItems() {
    removeAllChildren();
    const VXQtPath folder = assetPath().standardPath();
    if (folder.isEmpty()) return;
    for (const QFileInfo& entry : naturalEntries(folder.toString(), QDir::Files | QDir::Readable)) {
        // The item takes the category's path unchanged and keeps the full file name apart, since
        // its display name drops the extension.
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

// Tries the small copy before the standard file, and for each of them Qt's reader before the
// application's. A candidate that neither can decode leads on to the next; with none left the icon
// is null.
QIcon KMFAssetItem::icon() const {
    for (const VXQtPath& candidate : {smallFile(), standardFile()}) {
        if (candidate.isEmpty() || !QFileInfo(candidate.toString()).isFile()) continue;
        QImageReader reader(candidate.toString());
        const QImage image = reader.read();
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
        // Types Qt reads no plug-in for here (the brush shapes' TIFFs) go
        // through the application's own readers.
        if (VXImageFormatGetTypeFromPath(QFile::encodeName(candidate.toString()).constData()) == 0) continue;
        VXDocOwner doc;
        if (VXImageFormatCreateDocFromFile(QFile::encodeName(candidate.toString()).constData(), nullptr,
                                           nullptr, doc.out()))
            continue;
        const QImage own = VXQtImageUtils::createQImageFromVXImage(VXDocGetCompositeOrFirstLayerImage(doc));
        if (!own.isNull()) return QIcon(QPixmap::fromImage(own));
    }
    return QIcon();
}

// Returns 0, kVXErrBadArgument for an asset that may not be removed, or the error code of the
// deletion. The standard file goes first; if that fails, the small copy is not touched.
int KMFAssetItem::removeFromDisk() {
    const KMFAssetPath path = assetPath();
    const QString file = standardFile().toString();
    const QStringList roots = kindFolders(path);
    if (!path.user() || file.isEmpty() || !parentWithin(file, roots)) return kVXErrBadArgument;
    if (const int err = removeEntry(file)) return err;
    const QString small = smallFile().toString();
    // With the standard file gone the asset counts as removed, so a failure here is only logged.
    if (!small.isEmpty() && QFileInfo(small).exists() && parentWithin(small, roots)) {
        if (const int err = removeEntry(small))
            VXLogWithParams(0, "Extras", err, "The small copy %s could not be removed.\n",
                            small.toUtf8().constData());
    }
    return 0;
}

// Deletes the whole folder, nested categories and Small folder included. For an empty category the
// path is the kind's top folder, which parentWithin does not accept as lying in itself.
int KMFAssetCategory::removeFromDisk() {
    const KMFAssetPath path = assetPath();
    if (!path.user() || isLooseFiles()) return kVXErrBadArgument;
    const QString folder = path.standardPath().toString();
    const QStringList roots = kindFolders(path);
    if (folder.isEmpty() || !parentWithin(folder, roots)) return kVXErrBadArgument;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), ec);
    if (ec) return ec.value();
    // The small copies earlier versions kept apart, when there are any.
    if (path.hasSmall() && !path.category().contains(QLatin1Char('/')) && roots.size() > 1) {
        const QString old = QDir(roots.at(1)).filePath(path.category());
        if (QFileInfo(old).exists() && parentWithin(old, roots)) {
            std::filesystem::remove_all(std::filesystem::path(old.toStdString()), ec);
            if (ec)
                VXLogWithParams(0, "Extras", ec.value(), "The small copies in %s could not be removed.\n",
                                old.toUtf8().constData());
        }
    }
    return 0;
}

// --- KMFAssetNames -----------------------------------------------------------

namespace KMFAssetNames {

namespace {

// The kinds' names and the factory's categories: shown translated.
constexpr const char* kTranslatable[] = {
    QT_TRANSLATE_NOOP("KMFAssetNames", "Backgrounds"),  QT_TRANSLATE_NOOP("KMFAssetNames", "Borders"),
    QT_TRANSLATE_NOOP("KMFAssetNames", "Textures"),     QT_TRANSLATE_NOOP("KMFAssetNames", "LUTs"),
    QT_TRANSLATE_NOOP("KMFAssetNames", "Brush Shapes"), QT_TRANSLATE_NOOP("KMFAssetNames", "Sun Flares"),
    QT_TRANSLATE_NOOP("KMFAssetNames", "Skies"),        QT_TRANSLATE_NOOP("KMFAssetNames", "Watermarks"),
    QT_TRANSLATE_NOOP("KMFAssetNames", "Symbols"),
};

} // namespace

bool isTranslatableCategory(const QString& name) {
    for (const char* t : kTranslatable)
        if (name == QLatin1String(t)) return true;
    return false;
}

// Names outside the table, such as a user's own categories, come back unchanged. The context
// string has to equal the one in the table's macros, or no translation is found.
QString translateAssetString(const QString& name, const QString&) {
    return isTranslatableCategory(name)
               ? QCoreApplication::translate("KMFAssetNames", name.toUtf8().constData())
               : name;
}

// Translation cannot be run backwards, so each known name is translated and compared. Text without
// a match is returned as it is; if two names had the same translation, the earlier would win.
QString untranslateAssetString(const QString& text, const QString&) {
    for (const char* t : kTranslatable)
        if (QCoreApplication::translate("KMFAssetNames", t) == text) return QString::fromLatin1(t);
    return text;
}

// Makes a single file or folder name out of free text: a/b becomes a_b. The fallback is returned
// as given, without this cleaning.
QString safeComponent(const QString& name, const QString& fallback) {
    QString out;
    for (const QChar c : name.trimmed())
        out += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
                   ? QLatin1Char('_')
                   : c;
    out = out.trimmed();
    // At most 255 bytes in UTF-8, cut between characters.
    while (out.toUtf8().size() > 255) {
        out.chop(1);
        // A character outside the basic plane is two QChars; once its low half is cut, the high
        // half has to go too.
        if (!out.isEmpty() && out.at(out.size() - 1).isHighSurrogate()) out.chop(1);
    }
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) return fallback;
    return out;
}

// Both paths are resolved through links and must exist, or the answer is false. The slash added to
// the folder keeps Skies2 from passing as inside Skies, and also means that a folder does not lie
// inside itself.
bool liesInside(const QString& path, const QString& folder) {
    const QString inner = QFileInfo(path).canonicalFilePath();
    const QString outer = QFileInfo(folder).canonicalFilePath();
    if (inner.isEmpty() || outer.isEmpty()) return false;
    return inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

// Accepts name or category/name. A leading slash makes an empty first part and is refused, as are
// .. and a third level. A bare name found nowhere comes back as a path directly in the folder,
// even though no such file exists.
VXQtPath resolveStoredFile(const VXQtPath& folder, const QString& storedName) {
    if (folder.isEmpty() || storedName.isEmpty()) return VXQtPath();
    const QStringList parts = storedName.split(QLatin1Char('/'));
    if (parts.size() > 2) return VXQtPath();
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char('\\')) || part.contains(QChar(0)))
            return VXQtPath();
    const QDir root(folder.toString());
    auto within = [&](const QString& candidate) {
        // A file that is not there yet cannot lead anywhere.
        return !QFileInfo::exists(candidate) || liesInside(candidate, root.path());
    };
    QString found = root.filePath(storedName);
    if (parts.size() == 1 && !QFileInfo(found).isFile()) {
        // Of several categories that have the file, the first in natural order wins.
        for (const QFileInfo& category : naturalEntries(root.path(), QDir::Dirs)) {
            const QString candidate = QDir(category.filePath()).filePath(storedName);
            if (QFileInfo(candidate).isFile()) {
                found = candidate;
                break;
            }
        }
    }
    return within(found) ? VXQtPath(found) : VXQtPath();
}

// The counterpart of resolveStoredFile: a file directly in the folder gives a.png, one in its
// category Nature gives Nature/a.png. The comparison is on cleaned text, so a trailing slash makes
// no difference, and links are not resolved.
QString storedNameOf(const VXQtPath& folder, const VXQtPath& file) {
    const QFileInfo info(file.toString());
    const QString parent = QDir::cleanPath(info.absolutePath());
    if (parent == QDir::cleanPath(folder.toString())) return info.fileName();
    return QFileInfo(parent).fileName() + QLatin1Char('/') + info.fileName();
}

} // namespace KMFAssetNames
