/*
 * Brings user files into an asset category's folder: images are encoded anew, with a small copy
 * where a folder for it is set, colour tables are copied byte for byte once they parse, and brush
 * files become one TIFF per usable tip. Run() walks the sources, importFile() checks the folders
 * and picks the route by kind and suffix. Each route writes to a temporary through Placed, asks
 * createDstImagePath() for a free name, places the file there and reports it with wrote(). A
 * failed source is recorded and the next one is still tried. Target, destinations and callbacks
 * have to be set before Run().
 */
#include "sxassetimportjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "ABRStream.h"
#include "AdobeBrushes.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/effects/VXEffectsColorTable.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/ipc/VXStream.h"
#include "vx/moduleframework/KMFAssetTree.h"

namespace {

// Colour tables and brush files are read whole; none comes near this.
constexpr qint64 kMaxCopyBytes = qint64(64) << 20;

// The file manager, the image reader and writer and unlink() take byte strings, so paths pass
// through here to get the file system's encoding.
QByteArray fileName(const QString& path) {
    return QFile::encodeName(path);
}

// A document of one layer holding the image.
VXResult docOfImage(VXImageRef image, const char* layerName, VXDocRef like, VXDocOwner* out) {
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t colorSpace = VXImageGetColorSpaceType(image);
    const int32_t depth = VXImageGetDepth(image);
    // The new document takes its density from `like`; without one, as for brush tips, it is 72 per
    // inch.
    const int32_t unit = like ? VXDocGetDensityUnit(like) : kVXDensityUnitInch;
    const double dx = like ? VXDocGetDensityX(like) : 72.0;
    const double dy = like ? VXDocGetDensityY(like) : 72.0;
    // Density is repaired on the way in: a unit of none becomes inches, and an axis that is zero
    // or negative becomes 72 without touching the other axis.
    VXDocOwner doc(VXDocCreateWithParams(bounds, colorSpace, depth, VXImageGetNumPlanes(image),
                                         unit == kVXDensityUnitNone ? kVXDensityUnitInch : unit,
                                         dx > 0 ? dx : 72.0, dy > 0 ? dy : 72.0));
    if (!doc) return kVXErrInternal;
    VXLayerOwner layer(VXLayerCreateWithParams(layerName, colorSpace, depth, bounds,
                                               VXImageGetTransparency(image) ? 1 : 0, 0));
    if (!layer) return kVXErrInternal;
    if (VXResult err = VXLayerSetImage(layer, image)) return err;
    if (VXResult err = VXDocAddLayer(doc, layer, -1, 0)) return err;
    // The depth recorded is that of the image being stored, so a 16-bit source already reduced to
    // 8 bits is described as 8.
    VXDocSetOriginalDepth(doc, depth);
    if (like)
        if (VXColorProfileRef profile = VXDocGetColorProfile(like)) VXDocSetColorProfile(doc, profile);
    *out = std::move(doc);
    return kVXNoErr;
}

// The image scaled to fit within the small size (never enlarged), by area
// averaging.
VXResult smallImageOf(VXImageRef image, VXImageOwner* out) {
    const int32_t w = VXImageGetWidth(image);
    const int32_t h = VXImageGetHeight(image);
    const int32_t side = SXAssetImportJob::kSmallSize;
    // The tighter side decides, and the cap of 1.0 keeps small images at their size. Were the side
    // 100, an image of 400 x 300 would get the scale 0.25 and become 100 x 75.
    const double scale =
        std::min(1.0, std::min(double(side) / std::max(1, w), double(side) / std::max(1, h)));
    VXRect bounds;
    // Rounded to nearest, then held at 1 or more: at a scale of 0.1 a height of 3 rounds to 0, and
    // an image without rows could not be made.
    bounds.width = std::max(1, int32_t(w * scale + 0.5));
    bounds.height = std::max(1, int32_t(h * scale + 0.5));
    VXImageOwner small;
    if (VXResult err = VXImageCreateWithParams2(
            bounds, VXImageGetDepth(image), VXImageGetNumPlanes(image), VXImageGetColorSpaceType(image),
            VXImageGetTransparency(image), VXImageGetDataSourceType(image), small.out()))
        return err;
    if (VXResult err = VXImageBlit(image, VXImageGetBounds(image), small, bounds, kVXBlitAverage)) return err;
    *out = std::move(small);
    return kVXNoErr;
}

// One file written: as a temporary inside a private folder in the target's
// folder, then put in place under a name nobody holds yet.
class Placed {
public:
    // The temporary sits below the folder it is meant for, so putting it in place does not carry
    // data from one file system to another. One Placed serves one target folder; the small copy
    // needs its own.
    explicit Placed(const QString& folder, const QString& suffix)
        : mTemp(fileName(folder).toStdString(), suffix.toStdString(),
                VXFileMgr::TempFile::Kind::kInPrivateFolder) {}
    bool ok() const { return mTemp.ok(); }
    int error() const { return mTemp.error(); }
    QString tempPath() const { return QFile::decodeName(QByteArray::fromStdString(mTemp.path())); }
    // Returns 0 or an errno value. Callers treat EEXIST as a reason to look for another name and
    // other values as final.
    int place(const QString& target) { return mTemp.placeNew(fileName(target).toStdString()); }

private:
    VXFileMgr::TempFile mTemp;
};

// Removes a file this job put in place, by its name, only while that name
// still leads to the very file (never another's).
void removeOurs(const QString& path, const VXFileMgr::FileIdentity& ours) {
    // An identity that could not be read is not valid and removes nothing: leaving a file behind
    // is preferred to deleting one that may belong to someone else.
    if (ours.valid() && VXFileMgr::identityOf(fileName(path).toStdString(), false) == ours)
        ::unlink(fileName(path).constData());
}

QString errnoText(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

} // namespace

SXAssetImportJob::SXAssetImportJob() = default;

SXAssetImportJob::~SXAssetImportJob() {
    if (mTarget) mTarget->Release();
}

void SXAssetImportJob::setTarget(KMFAssetCategory* category) {
    // The new reference is taken before the old one is given up. With the order turned round,
    // setting the same category again could release its last reference and leave mTarget dangling.
    if (category) category->AddRef();
    if (mTarget) mTarget->Release();
    mTarget = category;
    if (mTarget) {
        // Type and user are copied here for the messages that wrote() fills in for each file.
        mStandardType = mTarget->assetPath().standardType();
        mUser = mTarget->assetPath().user();
    }
}

void SXAssetImportJob::setDestinations(const QString& standardFolder, const QString& smallFolder) {
    // An empty small folder is a valid setting: importImage() then makes no small copy and the
    // name search looks in the standard folder alone.
    mStandardFolder = standardFolder;
    mSmallFolder = smallFolder;
}

void SXAssetImportJob::setProgress(std::function<void(const QString&, int, int)> progress,
                                   std::function<bool()> cancelled) {
    // Either function may be left empty, as Run() tests them before calling. Both are called on
    // the thread that executes Run().
    mProgress = std::move(progress);
    mCancelled = std::move(cancelled);
}

QString SXAssetImportJob::createDstImagePath(const QString& standardFolder, const QString& smallFolder,
                                             const QString& baseName, const QString& extension) {
    const QDir standard(standardFolder);
    // A name counts as taken if either folder holds it, because an image and its small copy are
    // stored under the same file name.
    auto taken = [&](const QString& name) {
        // A dangling link holds its name as well.
        auto holds = [&](const QString& folder) {
            // An empty path has to be caught here, since QDir reads it as the current directory
            // and unrelated files there would block names.
            if (folder.isEmpty()) return false;
            const QFileInfo info(QDir(folder).filePath(name));
            return info.exists() || info.isSymLink();
        };
        return holds(standardFolder) || holds(smallFolder);
    };
    QString name = baseName + extension;
    // Numbering starts at 2: with "Paper.jpg" and "Paper 2.jpg" present, the result is "Paper
    // 3.jpg".
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 %2%3").arg(baseName).arg(n).arg(extension);
    // The name is free only at the moment of looking and is not reserved. Callers must place the
    // file without overwriting and ask again when someone else was faster.
    return standard.filePath(name);
}

// Without a target category there is nothing to compare with, and any folder passes.
bool SXAssetImportJob::folderIsTarget(const QString& folder) const {
    // The folder the job writes into is the target category's own folder
    // inside the kind's folder, not a place a link or a name leads to.
    if (!mTarget) return true;
    // Works on a copy of the path, so clearing the category to reach the kind's folder leaves the
    // target as it was.
    KMFAssetPath kind = mTarget->assetPath();
    const QString category = kind.category();
    kind.setCategory(QString());
    const QString kindFolder = QFileInfo(kind.standardPath().toString()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist. An empty category is refused
    // too, as the expected path would otherwise be the kind's folder itself.
    if (kindFolder.isEmpty() || category.isEmpty()) return false;
    // Links are resolved in the kind's folder but not in the category's name. With /a/Textures and
    // "Paper" the result is /a/Textures/Paper; if that is a link to /b/Paper, the canonical path
    // below differs and the folder is refused.
    const QString expected = QDir(kindFolder).filePath(category);
    return QFileInfo(folder).canonicalFilePath() == expected &&
           QFileInfo(mTarget->assetPath().standardPath().toString()).canonicalFilePath() == expected;
}

// Called once the file has its final name, so whoever receives the message can open the path. The
// path is kept in mWritten even when there is no sink.
void SXAssetImportJob::wrote(const QString& path) {
    mWritten << path;
    if (!mSink) return;
    KMFAssetMessage message;
    message.kind = KMFAssetMessage::kAssetAdded;
    message.assetType = mStandardType;
    message.path = VXQtPath(path);
    message.user = mUser;
    mSink(message);
}

// Returns the code of the last failure, or kVXNoErr if no source failed. A later success does not
// clear it: with the second of three files failing, the run still ends with that file's error.
VXResult SXAssetImportJob::Run() {
    const int total = mSources.size();
    VXResult last = kVXNoErr;
    for (int i = 0; i < total; ++i) {
        // Looked at between sources only, so a file that has been started is carried to its end.
        // Files already placed stay when the run is cancelled.
        if (IsStopped() || (mCancelled && mCancelled())) return kVXErrCancelled;
        const QString& source = mSources.at(i);
        const QString title =
            QStringLiteral("(%2 of %3) %1").arg(QFileInfo(source).fileName()).arg(i).arg(total);
        mTitles << title;
        if (mProgress) mProgress(title, i, total);
        QString why;
        const VXResult err = importFile(source, &why);
        // Counts sources that were tried, failed ones included; mFailures holds the failed share.
        ++mFilesDone;
        if (err) {
            ++mFailures;
            last = err;
            const QString line = QStringLiteral("%1: %2").arg(QFileInfo(source).fileName(), why);
            mErrors << line;
            VXLogWithParams(0, "Extras", err, "Import of %s failed: %s\n", fileName(source).constData(),
                            why.toUtf8().constData());
        }
    }
    return last;
}

void SXAssetImportJob::Finished(VXResult) {
    // The result is not handed on; the callback learns only that the job has ended.
    if (mFinish) mFinish();
}

// The folder checks are repeated for every source, so a category folder that is removed or
// replaced by a link during the run stops the files that follow.
VXResult SXAssetImportJob::importFile(const QString& source, QString* why) {
    const QFileInfo info(source);
    if (!info.isFile() || !info.isReadable()) {
        *why = QStringLiteral("The file cannot be read.");
        return kVXErrFileOpen;
    }
    if (mStandardFolder.isEmpty() || !QFileInfo(mStandardFolder).isDir() ||
        !folderIsTarget(mStandardFolder)) {
        *why = QStringLiteral("The category's folder is not there.");
        return kVXErrFileWrite;
    }
    // mkpath() also succeeds when the folder is there already. It has to come before the check of
    // where the small folder lies, because a missing folder has no canonical path.
    if (!mSmallFolder.isEmpty() && !QDir().mkpath(mSmallFolder)) {
        *why = QStringLiteral("The folder of the small copies cannot be made.");
        return kVXErrFileWrite;
    }
    // The small folder lies directly in the category's folder.
    if (!mSmallFolder.isEmpty() && QFileInfo(QFileInfo(mSmallFolder).canonicalFilePath()).absolutePath() !=
                                       QFileInfo(mStandardFolder).canonicalFilePath()) {
        *why = QStringLiteral("The folder of the small copies lies elsewhere.");
        return kVXErrFileWrite;
    }
    switch (mKind) {
    case kKindCopy:
        return importCopy(source, why);
    case kKindBrushes:
        // In a brush category only .abr files are taken apart, in any letter case. Another file is
        // read as a picture and becomes a single grey TIFF.
        if (info.suffix().compare(QLatin1String("abr"), Qt::CaseInsensitive) == 0)
            return importBrushes(source, why);
        return importImage(source, why);
    default:
        // Transparent images take this route too; importImage() looks at mKind again to choose the
        // format.
        return importImage(source, why);
    }
}

VXResult SXAssetImportJob::importImage(const QString& source, QString* why) {
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return err;
    // Only the flattened picture is wanted, as the import stores one layer.
    VXImageFormatOptionsSetCompositeOnly(options, true);
    VXDocOwner read;
    if (VXResult err =
            VXImageFormatCreateDocFromFile(fileName(source).constData(), options, nullptr, read.out())) {
        *why = err == kVXErrImageTooLarge ? QStringLiteral("The image is too large.")
               : err == kVXErrFormatUnknown
                   ? QStringLiteral("The file is not an image of a type that can be read.")
                   : QStringLiteral("The image cannot be read (it may be damaged).");
        return err;
    }
    VXDocOwner doc;
    if (VXResult err = VXDocCreateNormalizedDoc(read, 0, doc.out())) {
        *why = QStringLiteral("The image cannot be read (it may be damaged).");
        return err;
    }
    // The image is borrowed from doc. Where it is stored in an owner further down it is retained
    // first, so that owner's release does not take doc's reference.
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc);
    if (!image || VXImageGetWidth(image) < 1 || VXImageGetHeight(image) < 1) {
        *why = QStringLiteral("The image is empty.");
        return kVXErrUnreadable;
    }
    const bool brush = mKind == kKindBrushes;
    // Asked of the document as it was read, since normalizing may change the depth. A source of 32
    // bits is thus refused even if its normalized image has 16; a recorded depth of 0 passes.
    const int32_t original = VXDocGetOriginalDepth(read);
    // Brushes are exempt because they are turned into a grey mask below whatever mode they arrive
    // in.
    if (!brush && (VXImageGetColorSpaceType(image) != kVXColorSpaceRGB ||
                   (VXImageGetDepth(image) != 8 && VXImageGetDepth(image) != 16) ||
                   (original != 0 && original != 8 && original != 16))) {
        *why = QStringLiteral("The file must be RGB 8 or RGB 16");
        return kVXErrImageMode;
    }
    const bool transparent = VXImageGetTransparency(image) > 0;
    // With mTransparencyNotRequired set an opaque image is accepted, and it is still written as
    // PNG.
    if (mKind == kKindTransparent && !transparent && !mTransparencyNotRequired) {
        *why = QStringLiteral("The file must have a transparency channel.");
        return kVXErrImageMode;
    }

    // What is written: a JPEG of 8 bits (no transparency), a PNG of 8 bits,
    // or for a brush a grey TIFF.
    int32_t type = kVXImageFormatJPEG;
    QString extension = QStringLiteral(".jpg");
    // Each branch leaves an 8-bit image here, either a converted one or a further reference to an
    // image that has 8 bits already.
    VXImageOwner out;
    if (mKind == kKindTransparent) {
        type = kVXImageFormatPNG;
        extension = QStringLiteral(".png");
        if (VXImageGetDepth(image) != 8) {
            if (VXResult err = VXImageConvertToDepth(image, 8, out.out())) return err;
        } else {
            out.reset(VXImageRetain(image));
        }
    } else if (brush) {
        type = kVXImageFormatTIFF;
        extension = QStringLiteral(".tif");
        VXImageOwner grey;
        if (VXResult err = VXImageCreateMaskImageFromImage(image, grey.out())) return err;
        if (VXImageGetDepth(grey) != 8) {
            if (VXResult err = VXImageConvertToDepth(grey, 8, out.out())) return err;
        } else {
            out = std::move(grey);
        }
    } else {
        VXImageOwner flat;
        // JPEG holds no transparency, so the channel is taken out before the depth is reduced.
        if (transparent) {
            if (VXResult err = VXImageCreateCopyRemoveTransparency(image, flat.out())) return err;
        } else {
            flat.reset(VXImageRetain(image));
        }
        if (VXImageGetDepth(flat) != 8) {
            if (VXResult err = VXImageConvertToDepth(flat, 8, out.out())) return err;
        } else {
            out = std::move(flat);
        }
    }
    VXDocOwner standardDoc;
    if (VXResult err = docOfImage(out, "Background", doc, &standardDoc)) return err;
    VXDocOwner smallDoc;
    if (!mSmallFolder.isEmpty()) {
        VXImageOwner small;
        // Made from the converted image, not from the source, so the small copy matches the
        // standard file in depth, planes and colour space.
        if (VXResult err = smallImageOf(out, &small)) return err;
        if (VXResult err = docOfImage(small, "Small", doc, &smallDoc)) return err;
    }

    // Only the last suffix is dropped: "wall.old.psd" gives "wall.old".
    const QString base =
        KMFAssetNames::safeComponent(QFileInfo(source).completeBaseName(), QStringLiteral("Extra"));
    // Written under temporary names first; put in place only when both are
    // complete.
    Placed standardTemp(mStandardFolder, extension);
    if (!standardTemp.ok()) {
        *why = QStringLiteral("The category's folder cannot be written: %1")
                   .arg(errnoText(standardTemp.error()));
        return kVXErrFileWrite;
    }
    if (VXResult err = VXImageFormatSaveDoc(fileName(standardTemp.tempPath()).constData(), type, nullptr,
                                            standardDoc, nullptr)) {
        *why = QStringLiteral("The image cannot be written.");
        return err;
    }
    // Stays null when no small folder is set, and the placing loop then handles the standard file
    // alone.
    std::unique_ptr<Placed> smallTemp;
    if (smallDoc) {
        smallTemp = std::make_unique<Placed>(mSmallFolder, extension);
        if (!smallTemp->ok()) {
            *why = QStringLiteral("The folder of the small copies cannot be written: %1")
                       .arg(errnoText(smallTemp->error()));
            return kVXErrFileWrite;
        }
        if (VXResult err = VXImageFormatSaveDoc(fileName(smallTemp->tempPath()).constData(), type, nullptr,
                                                smallDoc, nullptr)) {
            *why = QStringLiteral("The small copy cannot be written.");
            return err;
        }
    }
    // A name taken meanwhile by someone else gives the next free one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Searched again in each round, so a name that was lost to someone else is now seen as
        // taken and the next number is tried. The limit of 100 rounds keeps a busy folder from
        // holding the job forever.
        const QString target = createDstImagePath(mStandardFolder, mSmallFolder, base, extension);
        if (const int err = standardTemp.place(target)) {
            if (err == EEXIST) continue;
            *why = QStringLiteral("The extra cannot be put in place: %1").arg(errnoText(err));
            return kVXErrFileWrite;
        }
        if (smallTemp) {
            // Read straight after placing, so that removeOurs() can later tell this file from one
            // that someone else has put under the same name.
            const VXFileMgr::FileIdentity ours = VXFileMgr::identityOf(fileName(target).toStdString(), false);
            // The small copy takes the name the standard file got, number included, which is how
            // the two stay paired.
            const QString smallTarget = QDir(mSmallFolder).filePath(QFileInfo(target).fileName());
            if (const int err = smallTemp->place(smallTarget)) {
                removeOurs(target, ours);
                if (err == EEXIST) {
                    // The standard file goes again; it is written anew
                    // under the next name.
                    return importImage(source, why);
                }
                *why = QStringLiteral("The small copy cannot be put in place: %1").arg(errnoText(err));
                return kVXErrFileWrite;
            }
        }
        // Reported after the small copy is in place as well, so a listener does not meet an image
        // whose small copy is still to come.
        wrote(target);
        return kVXNoErr;
    }
    *why = QStringLiteral("No free name was found.");
    return kVXErrFileWrite;
}

VXResult SXAssetImportJob::importCopy(const QString& source, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The file cannot be read.");
        return kVXErrFileOpen;
    }
    // Checked before reading, so an oversized file is not loaded into memory. The limit is 64 MiB,
    // and a file of exactly that size is accepted.
    if (in.size() > kMaxCopyBytes) {
        *why = QStringLiteral("The file is too large.");
        return kVXErrImageTooLarge;
    }
    const QByteArray bytes = in.readAll();
    // Lower case serves both the comparisons and the new name: "Look.CUBE" is parsed as a cube
    // table and stored as "Look.cube".
    const QString suffix = QFileInfo(source).suffix().toLower();
    // A colour table is text that says its size.
    if (suffix == QLatin1String("cube") &&
        (!bytes.contains("LUT_3D_SIZE") && !bytes.contains("LUT_1D_SIZE"))) {
        *why = QStringLiteral("The file is not a colour table.");
        return kVXErrFormatCorrupt;
    }
    // Applies to any suffix. A zero byte does not occur in these text formats and marks the
    // content as binary.
    if (bytes.isEmpty() || bytes.contains('\0')) {
        *why = QStringLiteral("The file is not a colour table.");
        return kVXErrFormatCorrupt;
    }
    // A colour table goes through the parser that renders it, so one it
    // would refuse (a size past its range, too few lines, a NaN) is refused
    // here, with the parser's reason, instead of listed and failing later.
    if (suffix == QLatin1String("cube") || suffix == QLatin1String("3dl")) {
        // The parsed table serves as a test only and is dropped; what gets written is the source's
        // bytes unchanged.
        VXEffectsColorTable table;
        std::string reason;
        const std::string text(bytes.constData(), size_t(bytes.size()));
        const VXResult parsed = suffix == QLatin1String("cube")
                                    ? VXEffectsParseCubeTable(text, &table, &reason)
                                    : VXEffectsParse3dlTable(text, &table, &reason);
        if (parsed) {
            // The reason may quote the file's own bytes: shown as text only.
            QString words = QString::fromUtf8(reason.empty() ? "it cannot be read" : reason.c_str());
            for (QChar& c : words)
                if (c.unicode() < 0x20 || c.unicode() > 0x7e) c = QLatin1Char('?');
            *why = QStringLiteral("The colour table cannot be used: %1.").arg(words);
            return kVXErrFormatCorrupt;
        }
    }
    // A source without a suffix gets no trailing dot.
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    Placed temp(mStandardFolder, extension);
    if (!temp.ok()) {
        *why = QStringLiteral("The category's folder cannot be written: %1").arg(errnoText(temp.error()));
        return kVXErrFileWrite;
    }
    QFile out(temp.tempPath());
    // The flush pushes Qt's buffer out while the result can still be checked. Without it a full
    // disk might show only at close(), whose outcome is not looked at, and a cut-off file would be
    // put in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        *why = QStringLiteral("The file cannot be written.");
        return kVXErrFileWrite;
    }
    out.close();
    const QString base =
        KMFAssetNames::safeComponent(QFileInfo(source).completeBaseName(), QStringLiteral("Extra"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Copied files have no small version, hence the empty folder, and only the standard folder
        // is searched for the name.
        const QString target = createDstImagePath(mStandardFolder, QString(), base, extension);
        if (const int err = temp.place(target)) {
            if (err == EEXIST) continue;
            *why = QStringLiteral("The file cannot be put in place: %1").arg(errnoText(err));
            return kVXErrFileWrite;
        }
        wrote(target);
        return kVXNoErr;
    }
    *why = QStringLiteral("No free name was found.");
    return kVXErrFileWrite;
}

namespace {

// Brush objects are reference counted, so the smart pointer calls Release() where it would
// normally delete.
struct ReleasedBrush {
    void operator()(Vigilon::IUnknown* p) const {
        if (p) p->Release();
    }
};
template <typename T> using BrushPtr = std::unique_ptr<T, ReleasedBrush>;

} // namespace

VXResult SXAssetImportJob::importBrushes(const QString& source, QString* why) {
    using namespace Vigilon;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The file cannot be read.");
        return kVXErrFileOpen;
    }
    if (uint64_t(in.size()) > kAdobeMaxFileBytes) {
        *why = QStringLiteral("The brush file is too large.");
        return kVXErrImageTooLarge;
    }
    const QByteArray bytes = in.readAll();
    // CFDataCreate() copies the bytes, so the stream does not read from the QByteArray.
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size()));
    VXStreamOwner stream(VXStreamCreateForData(data));
    CFRelease(data);
    // A failed step yields null and the next one is skipped, so the single test of brushes covers
    // stream, reader and parser. The declaration order matters as well: locals are destroyed in
    // reverse, so the brushes go before the reader and the reader before the stream.
    BrushPtr<ABRStream> abr(stream ? ABRStream::create(stream) : nullptr);
    BrushPtr<IAdobeBrushes> brushes(
        abr ? readAdobeBrushes(abr.get(), kAdobeSourceStream, kAdobeOutputRaw, nullptr) : nullptr);
    if (!brushes) {
        *why = QStringLiteral("The file is not a brush file that can be read.");
        return kVXErrFormatCorrupt;
    }
    int made = 0;
    // Counted apart from made so that the final message can tell a file without suitable brushes
    // from one whose brushes could not be written.
    int usable = 0;
    for (int32_t i = 0; i < brushes->GetCount(); ++i) {
        BrushPtr<IAdobeBrush> brush(brushes->GetBrush(i));
        if (!brush || brush->GetType() != kAdobeBrushSampled) continue;
        // A brush without a name is no shape a user chose to keep.
        const char16_t* name = brush->GetName();
        if (!name || !*name) continue;
        const auto* raw = static_cast<const AdobeRawImage*>(brush->GetImage());
        const uint32_t w = brush->GetWidth();
        const uint32_t h = brush->GetHeight();
        // The size must be exactly one byte per pixel: a tip of 64 x 64 needs 4096 bytes, and one
        // with 8192, as 16-bit data would have, is skipped. The product is formed in 64 bits
        // because the sides are not yet known to be within 30000, and in 32 bits it could wrap
        // round to a matching size.
        if (!raw || !raw->pixels || w == 0 || h == 0 || raw->size != uint64_t(w) * h || w > 30000 ||
            h > 30000)
            continue;
        ++usable;
        const std::u16string safe = brushFileBaseName(name);
        // The fallback name counts from 1, so the brush at index 2 becomes "Brush 3".
        const QString base = KMFAssetNames::safeComponent(QString::fromUtf16(safe.data(), int(safe.size())),
                                                          QStringLiteral("Brush %1").arg(i + 1));
        // The coverage inverted: the shape dark on white.
        std::vector<uint8_t> pixels(raw->pixels, raw->pixels + raw->size);
        for (uint8_t& p : pixels)
            p = uint8_t(255 - p);
        VXRect bounds;
        bounds.width = int32_t(w);
        bounds.height = int32_t(h);
        VXImageOwner image;
        if (VXResult err = VXImageCreateWithParams2(bounds, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved,
                                                    image.out()))
            continue;
        // A non-zero result means failure. Trouble with one tip's image, document or file skips
        // that tip and leaves the others their chance.
        if (VXImageWrite2(image, bounds, 0, 0, pixels.data(), w, 0)) continue;
        VXDocOwner doc;
        if (docOfImage(image, "Background", nullptr, &doc)) continue;
        Placed temp(mStandardFolder, QStringLiteral(".tif"));
        // Unlike a fault in one tip, a folder that cannot be written would stop the remaining
        // brushes too, so the import of this file ends here. Brushes placed before stay.
        if (!temp.ok()) {
            *why = QStringLiteral("The category's folder cannot be written: %1").arg(errnoText(temp.error()));
            return kVXErrFileWrite;
        }
        if (VXImageFormatSaveDoc(fileName(temp.tempPath()).constData(), kVXImageFormatTIFF, nullptr, doc,
                                 nullptr))
            continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString target =
                createDstImagePath(mStandardFolder, QString(), base, QStringLiteral(".tif"));
            const int err = temp.place(target);
            if (err == EEXIST) continue;
            if (err) {
                *why = QStringLiteral("A brush cannot be put in place: %1").arg(errnoText(err));
                return kVXErrFileWrite;
            }
            wrote(target);
            ++made;
            break;
        }
    }
    // Tips past the file's bound were never decoded: said, with the
    // brushes that were written kept.
    if (const int32_t leftOut = adobeBrushesTipsLeftOut(brushes.get()); leftOut > 0) {
        *why = QStringLiteral("%1 of its brushes were left out: the brush file's shapes together are larger "
                              "than the %2 MB one file may take.")
                   .arg(leftOut)
                   .arg(kAdobeMaxDecodedBytes >> 20);
        // An error although brushes may have been written: Run() lists the file as failed with
        // this reason, while the finished TIFFs remain in mWritten.
        return kVXErrImageTooLarge;
    }
    // One written brush is enough for success, so a file with five usable tips of which two fail
    // still returns kVXNoErr.
    if (made == 0) {
        *why = usable == 0 ? QStringLiteral("The file holds no named 8-bit sampled brush.")
                           : QStringLiteral("No brush could be written.");
        return kVXErrFormatCorrupt;
    }
    return kVXNoErr;
}
