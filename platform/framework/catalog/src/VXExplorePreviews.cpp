// The catalog's side of its photos' previews: the installed generator is
// asked for them, told to drop them, and reports them done; the policy of
// the catalogued folder a photo lies in says how large they are; the
// generator stores each preview's histogram here.

#include "vx/framework/VXExploreService.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <deque>

#include "VXExploreFields.h"
#include "vx/core/VXLog.h"
#include "vx/framework/IExplorePreviewBridge.h"
#include "vx/framework/VXSQLiteDatabase.h"

namespace {

// Holds the generator for the length of one call.
struct GeneratorRef {
    // May be null; otherwise carries one reference, which the destructor gives back.
    IExplorePreviewBridge* generator;
    explicit GeneratorRef(IExplorePreviewBridge* g) : generator(g) {}
    ~GeneratorRef() {
        if (generator) generator->Release();
    }
    GeneratorRef(const GeneratorRef&) = delete;
    GeneratorRef& operator=(const GeneratorRef&) = delete;
};

} // namespace

// Without a generator, or for a photo no longer in the catalog, this succeeds with both flags
// false, so success alone does not mean a preview was asked for.
VXResult VXExploreService::requestPreview(const VXExploreKey& photo, bool* cached, bool* again) {
    if (cached) *cached = false;
    if (again) *again = false;
    GeneratorRef ref(previewGeneratorCopy());
    if (!ref.generator) return kVXNoErr;
    if (!photo.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXQtPath path;
    if (VXResult err = pathForKey(photo, &path)) return err == kVXErrNotFound ? kVXNoErr : err;
    const VXExplorePreviewRequest request(photo, path);
    // Locals stand in so that the generator gets valid pointers even when the caller passes null;
    // again reads true unless the generator clears it.
    bool c = false, a = true;
    const VXResult result = ref.generator->generatePreview(&request, &c, &a);
    if (cached) *cached = c;
    if (again) *again = a;
    return result;
}

// Walks the folders breadth first and asks for previews through requestPreview. A failure does not
// end the walk: the latest one is returned, and a stop returns what was gathered so far rather
// than a cancel code.
VXResult VXExploreService::requestPreviewsUnder(const VXExploreKey& folder, bool recursive,
                                                const std::atomic<bool>* stop, int32_t* asked) {
    if (asked) *asked = 0;
    {
        // Only a test that a generator exists. The reference goes at the end of the block, and
        // requestPreview takes its own for each photo.
        GeneratorRef ref(previewGeneratorCopy());
        if (!ref.generator) return kVXNoErr;
    }
    if (!folder.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::deque<VXExploreKey> queue{folder};
    VXResult last = kVXNoErr;
    while (!queue.empty() && !(stop && stop->load())) {
        const VXExploreKey key = queue.front();
        queue.pop_front();
        QList<VXExploreKey> children;
        if (VXResult err = childKeys(key, &children)) {
            if (err != kVXErrNotFound) last = err; // a folder gone meanwhile is no failure
            continue;
        }
        for (const VXExploreKey& child : children) {
            if (stop && stop->load()) break;
            if (child.itemType() == kVXExploreItemFolder) {
                if (recursive) queue.push_back(child);
                continue;
            }
            if (child.itemType() == kVXExploreItemVideo) continue;
            VXExplorePhoto* photo = nullptr;
            if (readPhotoCopy(child, &photo) != kVXNoErr || !photo) continue;
            const bool done = photo->processingState() == kVXExploreProcessingPreview;
            photo->Release();
            if (done) continue;
            const VXResult result = requestPreview(child);
            if (result != kVXNoErr && result != kVXErrCancelled) last = result; // logged by the generator
            // Counts requests made, including failed and cancelled ones; photos already at the
            // preview state are not counted.
            if (asked) ++*asked;
        }
    }
    return last;
}

VXResult VXExploreService::invalidatePhotoPreview(const VXExploreKey& photo) {
    GeneratorRef ref(previewGeneratorCopy());
    if (!ref.generator) return kVXNoErr;
    VXQtPath path;
    pathForKey(photo, &path); // a photo already gone still has previews to drop
    const VXExplorePreviewRequest request(photo, path);
    return ref.generator->invalidatePreview(&request);
}

VXResult VXExploreService::removePhotoPreview(const VXExploreKey& photo) {
    GeneratorRef ref(previewGeneratorCopy());
    if (!ref.generator) return kVXNoErr;
    VXQtPath path;
    // As in invalidatePhotoPreview, a failed lookup does not stop the call: the key still
    // identifies the photo to the generator.
    pathForKey(photo, &path);
    const VXExplorePreviewRequest request(photo, path);
    return ref.generator->removePreview(&request);
}

// cataloged tells a folder whose policy is none from an item outside every catalogued folder, as
// policy holds the same value in both. Both outputs are also reset when the path lookup fails.
VXResult VXExploreService::previewPolicyFor(const VXExploreKey& item, int32_t* policy, bool* cataloged) {
    if (!policy || !cataloged) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *policy = kVXExploreCatalogPreviewNone;
    *cataloged = false;
    VXQtPath path;
    if (VXResult err = pathForKey(item, &path)) return err;
    // The nearest catalogued folder by path, whole components only ("/a/bc"
    // is not inside "/a/b"): the folders between may not be in the catalog.
    const QString itemPath = path.toString();
    QList<VXExploreFolder*> roots;
    if (VXResult err = getRootCatalogedFolders(&roots)) return err;
    int nearest = -1;
    for (VXExploreFolder* root : roots) {
        QString rootPath = root->path().toString();
        // "/a/b/" becomes "/a/b", so the separator test below looks at the right position; a lone
        // "/" stays.
        while (rootPath.size() > 1 && rootPath.endsWith(QLatin1Char('/')))
            rootPath.chop(1);
        // For root "/a/b" and item "/a/b/c.jpg" the character at index 4 is "/", so the item lies
        // inside. The index is in range, since a path that starts with the root and differs from
        // it is longer. Root "/" skips that test.
        const bool inside =
            itemPath == rootPath ||
            (itemPath.startsWith(rootPath) &&
             (rootPath.endsWith(QLatin1Char('/')) || itemPath.at(rootPath.size()) == QLatin1Char('/')));
        // The longest root wins in whatever order they come: with "/a" (2) and "/a/b" (4), the
        // policy of "/a/b" is kept.
        if (inside && rootPath.size() > nearest) {
            nearest = int(rootPath.size());
            *policy = root->previewPolicy();
            *cataloged = true;
        }
    }
    for (VXExploreFolder* root : roots)
        root->Release();
    return kVXNoErr;
}

// A photo already in the preview state is not written again. Errors are logged rather than
// returned, except cancelled and not found, which pass silently.
void VXExploreService::markPreviewReady(const VXExploreKey& key) {
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = readPhotoCopy(key, &photo)) {
        if (err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    if (!photo) return;
    {
        // The inner block ends the lock before Release below, since the lock must not outlive the
        // photo it holds.
        VXExploreItemLocker lock(photo);
        if (photo->processingState() != kVXExploreProcessingPreview) {
            photo->setProcessingState(kVXExploreProcessingPreview);
            const VXResult err = update(photo, kVXExploreWriteFileFacts, QStringLiteral("PreviewGenerator"));
            if (err && err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    photo->Release();
}

// Encodes and checks everything before locking the database, so a rejected histogram leaves the
// stored row as it was.
VXResult VXExploreService::setPhotoHistogram(const VXExploreKey& photo,
                                             const VXExplorePhotoHistogram& histogram,
                                             const QString& context) {
    (void)context;
    if (histogram.bins <= 0 || histogram.planes.empty())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QByteArray data;
    // Four bytes per bin: 3 planes of 256 bins take 3072 bytes.
    data.reserve(int(histogram.planes.size()) * histogram.bins * 4);
    for (const std::vector<float>& plane : histogram.planes) {
        // Only bins is stored beside the data, and photoHistogram divides by it to find the
        // planes, so unequal planes could not be told apart.
        if (int32_t(plane.size()) != histogram.bins) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        for (float v : plane) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            char le[4];
            qToLittleEndian(bits, le);
            data.append(le, 4);
        }
    }
    QString guid;
    if (VXResult err = guidForKey(photo, &guid)) return err;
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    // The delete trigger clears a histogram only when its item goes, so a row for a GUID without
    // an item would stay behind. The check and the write share one lock.
    VXSQLiteStatement exists = db->prepare("SELECT type FROM items WHERE guid = ?");
    exists.bind(1, guid);
    if (!exists.next())
        return exists.error() ? VXLogEvent(exists.error(), __FILE__, __LINE__) : kVXErrNotFound;
    VXSQLiteStatement s =
        db->prepare("INSERT OR REPLACE INTO photo_histograms (guid, bins, data) VALUES (?, ?, ?)");
    s.bind(1, guid).bind(2, histogram.bins).bind(3, data);
    if (VXResult err = s.exec()) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// The output is emptied first and filled only once the row has passed its checks, so a failure
// leaves no old or partial planes.
VXResult VXExploreService::photoHistogram(const VXExploreKey& photo, VXExplorePhotoHistogram* histogram) {
    if (!histogram) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *histogram = VXExplorePhotoHistogram();
    QString guid;
    if (VXResult err = guidForKey(photo, &guid)) return err;
    std::unique_lock<std::recursive_mutex> lock;
    VXSQLiteDatabase* db = nullptr;
    if (VXResult err = lockDatabase(&lock, &db)) return err;
    VXSQLiteStatement s = db->prepare("SELECT bins, data FROM photo_histograms WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next()) return s.error() ? VXLogEvent(s.error(), __FILE__, __LINE__) : kVXErrNotFound;
    const int32_t bins = s.int32(0);
    const QByteArray data = s.blob(1);
    // A row that does not divide into whole planes is damaged: refused.
    if (bins <= 0 || data.isEmpty() || data.size() % (bins * 4) != 0)
        return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
    histogram->bins = bins;
    // 3072 bytes with 256 bins give 3072 / 1024 = 3 planes.
    const int planes = data.size() / (bins * 4);
    histogram->planes.assign(size_t(planes), std::vector<float>(size_t(bins)));
    const char* p = data.constData();
    for (int plane = 0; plane < planes; ++plane)
        for (int32_t bin = 0; bin < bins; ++bin, p += 4) {
            const uint32_t bits = qFromLittleEndian<uint32_t>(p);
            std::memcpy(&histogram->planes[size_t(plane)][size_t(bin)], &bits, 4);
        }
    return kVXNoErr;
}
