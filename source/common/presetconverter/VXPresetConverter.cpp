/*
 * Turns legacy effect presets, stored as XML property lists, into presets of the current edit
 * stack and saves them through the preset service. Both a single-file import and a folder import
 * read a file's layer list, build one stack bundle for each layer that can be converted, archive
 * those bundles as one stack and wrap the archive as a preset in a category. A folder import
 * spreads reading and archiving over worker threads, each with a converter of its own, while the
 * calling thread does the counting, logging and saving in file order. The current file path has to
 * be set before layers are converted, because layer messages take it from there. A layer that
 * cannot be converted is logged and skipped, and the rest of its file goes on.
 */
#include "VXPresetConverter.h"

#include "CXFilterData.h"
#include "VXPresetConverterUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXLogHold.h"
#include "vx/core/VXThreads.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFString.h"
#include "vx/effects/VXEffectsBlend.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"

using namespace vxpresetconv;

namespace {

// A legacy preset's blend code that names no mode is blended as normal; the
// log says so once per code, however many presets carry it.
void logUnknownBlendCode(uint32_t code) {
    // Layers are converted on several threads at once, so the set of seen codes needs a lock. The
    // scope below ends before the log call, so no thread holds the lock while it writes.
    static std::mutex m;
    static std::set<uint32_t> seen;
    {
        std::lock_guard<std::mutex> lock(m);
        if (!seen.insert(code).second) return;
    }
    VXLogWithParams(0, "PresetConverter", kVXErrBadArgument,
                    "Blend mode code 0x%08x is unknown: blended as normal\n", unsigned(code));
}

// Appears in log messages as the name of the missing key. The lookup in convertLayers spells the
// key out itself, so a change to one has to be made in the other.
constexpr const char* kTypeKey = "filterType";
constexpr const char* kUserType = "User";
// Bundle classes of filters whose bundles the edit stack does not offer in
// every build yet: a layer of such a filter is named in the log and left
// out.
constexpr const char* kBundleColorEnhancer = PCModel::kBundleColorEnhancer;
constexpr const char* kBundleHDRLookFx = PCModel::kBundleHDRLook;
constexpr const char* kBundleSkinRetouching = PCModel::kBundleSkinRetouching;
constexpr const char* kBundleTextures = PCModel::kBundleTextures;
// Decides where a bundle goes: convertLayers and createStackArchive compare class names with it
// and use the overall settings group instead of the effects group on a match.
constexpr const char* kBundleOverallSettings = "PCBundleOverallSettings";

// The result is a temporary. Calling constData() on it inside a log call works because it lives
// until the end of that full expression; a pointer kept longer would dangle.
QByteArray u8(const QString& s) {
    return s.toUtf8();
}

// Set on the converter's own worker threads, which have no events.
thread_local bool tConverterWorker = false;

// Lets a window on this thread repaint and answer while files convert: at
// most every few milliseconds, since one pass of the event loop costs as
// much as converting a layer.
void pumpEvents() {
    // Workers reach this through convertLayers. They return at once, so events are handled by the
    // thread that started the conversion.
    if (tConverterWorker) return;
    // One clock per thread. It is not valid before the first call, so that call pumps at once;
    // later calls within 8 ms return early. It restarts after the events have run, so a slow
    // handler does not use up the next interval. Handlers run inside this call, so other code of
    // this thread can execute in the middle of a conversion.
    thread_local QElapsedTimer clock;
    if (clock.isValid() && !clock.hasExpired(8)) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    clock.start();
}

// The declared encoding of an XML text ("" when it declares none).
QByteArray declaredEncoding(const QByteArray& head) {
    // Anchored at the start, so a declaration counts when nothing but white space comes before it.
    // For a text that opens with <?xml version="1.0" encoding="ISO-8859-1"?> the captured name is
    // ISO-8859-1.
    static const QRegularExpression re(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    // Latin-1 turns each byte into one character, so this decoding cannot fail whatever the real
    // encoding is. The first 200 bytes are searched; a declaration that ends later is not found.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(head.left(200)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The document as UTF-8, as the parser reads it: a byte-order mark or the
// declaration's encoding decides; UTF-8 passes as it is. Empty when the
// encoding is unknown.
QByteArray asUtf8(const QByteArray& bytes) {
    // With nullptr as the default, the codec is null unless the bytes start with a Unicode
    // byte-order mark. A mark therefore wins over whatever the declaration says.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!codec) {
        const QByteArray declared = declaredEncoding(bytes);
        // XML without a mark or a declared encoding is UTF-8 by definition, so the bytes pass
        // through. The returned array shares the input's storage, which matters to readLayerList.
        if (declared.isEmpty() || declared.compare("utf-8", Qt::CaseInsensitive) == 0) return bytes;
        codec = QTextCodec::codecForName(declared);
        if (!codec) return QByteArray();
    }
    // 106 is the registered MIB number of UTF-8. This is reached through a byte-order mark or
    // through a declared alias such as "utf8", which the comparison above does not match.
    if (codec->mibEnum() == 106) { // UTF-8, perhaps with its mark
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    }
    QString text = codec->toUnicode(bytes);
    // A mark left in the text would become the first character before the declaration, where XML
    // allows nothing.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // The declaration now names the wrong encoding: the parser is told UTF-8.
    static const QRegularExpression decl(
        QStringLiteral("(<\\?xml[^>]*encoding\\s*=\\s*[\"'])[^\"']*([\"'])"));
    text.replace(decl, QStringLiteral("\\1UTF-8\\2"));
    return text.toUtf8();
}

// Accepts a null bundle and then returns null, so callers test one pointer for both a missing
// bundle and a missing item.
VXCoreStackItem* itemOf(VXCoreStackBundle* b, const char* filterClass) {
    return b ? b->stackItemWithClassID(QString::fromLatin1(filterClass)) : nullptr;
}

} // namespace

// ---- tables ---------------------------------------------------------------------

VXPresetConverter::VXPresetConverter()
    : mService(VXNDService::sharedInstanceAddRef()),
      mWorkers(std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, kMaxWorkers)) {
    // The numeric ids tie four places together: this table, the bundle table below, the filter
    // data factory and the switch in convertFilter. A new filter needs the same id in each of
    // them. Zero must stay unused, since typeID returns it for an unknown name.
    const std::pair<const char*, int32_t> types[] = {
        {"filterAntique", 2},       {"filterBlackWhite", 3},
        {"filterBleachBypass", 4},  {"filterBlur", 5},
        {"filterBorders", 6},       {"filterColorEnhancer", 9},
        {"filterCrossProcess", 10}, {"filterClarity", 11},
        {"filterGlow", 12},         {"filterGrunge", 13},
        {"filterHDRLook", 14},      {"filterLensBlur", 15},
        {"filterLensFlare", 16},    {"filterNoiseReduction", 17},
        {"filterPhotoFilter", 18},  {"filterPortraitEnhancer", 19},
        {"filterSharpening", 20},   {"filterDuotone", 21},
        {"filterSunshine", 22},     {"filterTexturizer", 23},
        {"filterToneEnhancer", 24}, {"filterVignette", 25},
        {"filterVintage", 26},      {"filterMasterOpacity", 1000}};
    for (const auto& [key, id] : types)
        mTypeIds[QString::fromLatin1(key)] = id;
    // Ids 7 and 8 have a bundle here but no name in the table above, so typeID never returns them
    // and no layer of a file leads to them.
    const std::pair<int32_t, const char*> bundles[] = {{2, PCModel::kBundleAntique},
                                                       {3, PCModel::kBundleEffectsBlackAndWhite},
                                                       {4, PCModel::kBundleBleachBypass},
                                                       {5, PCModel::kBundleBlur},
                                                       {6, PCModel::kBundleBorders},
                                                       {7, PCModel::kBundleChannelMixer},
                                                       {8, PCModel::kBundleColorBalance},
                                                       {9, kBundleColorEnhancer},
                                                       {10, PCModel::kBundleCrossProcess},
                                                       {11, PCModel::kBundleDynamicContrast},
                                                       {12, PCModel::kBundleGlow},
                                                       {13, PCModel::kBundleGrunge},
                                                       {14, kBundleHDRLookFx},
                                                       {15, PCModel::kBundleLensBlur},
                                                       {16, PCModel::kBundleLensFlare},
                                                       {17, PCModel::kBundleNoiseReduction},
                                                       {18, PCModel::kBundlePhotoFilter},
                                                       {19, kBundleSkinRetouching},
                                                       {20, PCModel::kBundleSharpening},
                                                       {21, PCModel::kBundleSplitTone},
                                                       {22, PCModel::kBundleSunshine},
                                                       {23, kBundleTextures},
                                                       {24, PCModel::kBundleToneEnhancer},
                                                       {25, PCModel::kBundleVignette},
                                                       {26, PCModel::kBundleVintage},
                                                       {1000, kBundleOverallSettings}};
    for (const auto& [id, bundle] : bundles)
        mBundleIds[id] = QString::fromLatin1(bundle);
    // Each of the four curve channels maps to the channel of the same number.
    for (int32_t c = 0; c < 4; ++c)
        mCurveChannels[c] = c;
}

VXPresetConverter::~VXPresetConverter() {
    // The info controller is made on the first call of convertLayers that has layers, so it is
    // still null in a converter that has read none.
    if (mInfoCtrlr) mInfoCtrlr->Release();
    if (mService) mService->Release();
}

// Returns 0 for a name that is not in the table, which convertLayers reports as an unsupported
// filter. The match is exact, including upper and lower case.
int32_t VXPresetConverter::typeID(const QString& typeKey) const {
    const auto it = mTypeIds.find(typeKey);
    return it == mTypeIds.end() ? 0 : it->second;
}

// Returns an empty string for an id without a bundle; convertLayers tests for that before it asks
// for a bundle info.
QString VXPresetConverter::bundleID(int32_t id) const {
    const auto it = mBundleIds.find(id);
    return it == mBundleIds.end() ? QString() : it->second;
}

QString VXPresetConverter::legacySystemDataPath() {
    // Once a process, under the call's own lock; never cleared, so a
    // conversion on the start-up worker and an import on the GUI thread
    // share it safely.
    static const QString path = [] {
        QString p =
            VXQtPathUtils::getSystemDataPathForProduct(VXQtStringFromCF(kVXProductChromix)).toString();
        const QString version = VXQtStringFromCF(kVXProductVersionNumber);
        // Each occurrence of the running version number in the path becomes 10, which leads to the
        // data folder of that release. An empty version is excluded because an empty search string
        // matches at every position and would scatter 10 through the path.
        if (!version.isEmpty()) p.replace(version, QStringLiteral("10"));
        return QDir::cleanPath(p);
    }();
    return path;
}

float VXPresetConverter::remapValue(float v, float inA, float inB, float outA, float outB) {
    // Equal ends of the input range would divide by zero. The -1 returned for such a range can
    // also be an ordinary result when the output range includes it.
    if (inA == inB || outA == outB) return -1.0f;
    // Straight-line mapping without clamping. With an input range of 0 to 100 and an output range
    // of 0 to 2, 25 gives 0.5 and 150 gives 3, so a caller that needs the result in range has to
    // limit it.
    return outA + (v - inA) * (outB - outA) / (inB - inA);
}

// Translates a blend code into its position in one of the lists below, or -1 when the list does
// not hold it. The order of each list is therefore its meaning: in the border list "scrn" is 3, in
// the texture list it is 2. Inserting or reordering entries changes the numbers that callers
// receive.
int32_t VXPresetConverter::codePosition(CodeTable table, uint32_t code) {
    // The reverse entries of the glow styles are the effects layer's reverse
    // modes, found once.
    static const std::vector<uint32_t> glow = [] {
        return std::vector<uint32_t>{cxCode("lite"), cxCode("dark"),
                                     cxCode("mul "), cxCode("scrn"),
                                     cxCode("over"), VXEffectsGetReverseBlendMode(cxCode("over")),
                                     cxCode("sLit"), VXEffectsGetReverseBlendMode(cxCode("sLit"))};
    }();
    // A copy of the glow list, so it has to be initialised after it.
    static const std::vector<uint32_t> grunge = glow;
    static const std::vector<uint32_t> borders = {cxCode("norm"), cxCode("lite"), cxCode("dark"),
                                                  cxCode("scrn"), cxCode("mul "), cxCode("sLit"),
                                                  cxCode("over"), cxCode("hLit"), cxCode("colr")};
    static const std::vector<uint32_t> split = {cxCode("norm"), cxCode("colr"), cxCode("lite"),
                                                cxCode("dark"), cxCode("mul "), cxCode("scrn")};
    static const std::vector<uint32_t> texture = {cxCode("over"), cxCode("sLit"), cxCode("scrn"),
                                                  cxCode("mul ")};
    const std::vector<uint32_t>* t = nullptr;
    switch (table) {
    case kBorderModes:
        t = &borders;
        break;
    case kGlowStyles:
        t = &glow;
        break;
    case kGrungeGlowStyles:
        t = &grunge;
        break;
    case kSplitToneStyles:
        t = &split;
        break;
    case kTexturizerModes:
        t = &texture;
        break;
    }
    if (!t) return -1;
    const auto it = std::find(t->begin(), t->end(), code);
    return it == t->end() ? -1 : int32_t(it - t->begin());
}

// ---- files ------------------------------------------------------------------------

CFArrayRef VXPresetConverter::readLayerList(const QString& path) {
    // One open and one read, of a regular file only (a FIFO never blocks the
    // reader), its size checked before a byte is read.
    std::string raw;
    // A non-zero result is an errno value and ends the read with a logged message and null. On
    // success the caller owns the array that is returned at the end.
    if (const int err =
            VXFileMgr::readSmallFile(QFile::encodeName(path).toStdString(), kMaxFileBytes, &raw)) {
        // The errno values fall into three messages: over the size limit, no such regular file,
        // and everything else, such as missing permission. The shift by 20 turns the limit from
        // bytes into whole megabytes.
        if (err == EFBIG)
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                            "The preset file '%s' is larger than %d MB and is not read.",
                            u8(path).constData(), int(kMaxFileBytes >> 20));
        else if (err == EINVAL || err == ENOENT || err == ENOTDIR || err == EISDIR)
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrNotFound, "The preset file '%s' cannot be read.",
                            u8(path).constData());
        else
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrUnreadable,
                            "The preset file '%s' cannot be opened.", u8(path).constData());
        return nullptr;
    }
    // No bytes are copied here. Both this array and the text below may point straight into `raw`,
    // which must stay alive and unchanged until CFDataCreate has made its own copy.
    const QByteArray bytes = QByteArray::fromRawData(raw.data(), int(raw.size()));
    const QByteArray text = asUtf8(bytes);
    // Entities are never expanded: a document that declares any is refused.
    if (text.isEmpty() || text.contains("<!ENTITY")) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                        "The preset file '%s' is not a property list this program reads.",
                        u8(path).constData());
        return nullptr;
    }
    CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.constData()),
                                       CFIndex(text.size())));
    CFStringRef error = nullptr;
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, &error));
    // Takes ownership of the message that the parser may have created. It has to come after the
    // parse, because `error` is still null before it.
    CFRef<CFStringRef> why(error);
    if (!plist) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                        "The preset file '%s' is malformed: %s.", u8(path).constData(),
                        why ? u8(VXQtStringFromCF(why.get())).constData() : "unreadable");
        return nullptr;
    }
    // A property list may have an array, a string or another type at its root, and the dictionary
    // lookup below is valid for a dictionary alone.
    if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                        "The preset file '%s' does not hold a dictionary.", u8(path).constData());
        return nullptr;
    }
    CFTypeRef layers = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("layerList"));
    // Nothing is logged here for a missing or mistyped list. Both callers treat null as "no
    // layers" and log it themselves.
    if (!layers || CFGetTypeID(layers) != CFArrayGetTypeID()) return nullptr;
    // `plist` is released on return and would take the array with it. The copy retains the layers,
    // so they outlive the parsed document.
    return CFArrayCreateCopy(kCFAllocatorDefault, static_cast<CFArrayRef>(layers));
}

// ---- the store ----------------------------------------------------------------------

VXResult VXPresetConverter::existingPresets(const QString& categoryName,
                                            QMap<QString, QPair<QString, QString>>* out) {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    // Cleared before the first call that can fail, so an error leaves an empty map and not the
    // entries of an earlier category.
    out->clear();
    if (!mService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXNDCategoryOwner category;
    // A chosen target category takes precedence over the name. Without one, the name is looked up
    // among the user categories.
    if (!mTargetCategoryID.isEmpty()) {
        if (VXResult err = mService->getCategoryByUUIDCopy(mTargetCategoryID, category.out())) {
            // A cancelled call is still returned as an error, but it is not logged as one. The
            // other service calls here follow the same pattern.
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return err;
        }
    } else if (VXResult err = mService->getCategoryByNameCopy(QString::fromLatin1(kUserType), categoryName, 0,
                                                              category.out())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    // A category that does not exist yet is no error: the map stays empty, so every preset counts
    // as new.
    if (!category) return kVXNoErr;
    std::vector<VXNDPresetOwner> presets;
    if (VXResult err = mService->presetsByCategoryCopy(category.get()->getUUID(), &presets)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    // Keyed by the lower-case name, so "Soft Glow" and "soft glow" are the same preset to the
    // callers. If the category holds both, the later one replaces the earlier in the map. The
    // second half of the value is the UUID that convertPresetFile needs to overwrite a preset.
    for (const VXNDPresetOwner& p : presets) {
        const QString lower = p.get()->name().toLower();
        out->insert(lower, qMakePair(lower, p.get()->getUUID()));
    }
    return kVXNoErr;
}

VXNDPresetCategory* VXPresetConverter::findOrCreateCategory(const QString& name) {
    // The category returned carries a reference that belongs to the caller; both callers put it
    // into an owner at once. Null means that there is no category to save into.
    if (!mService || name.isEmpty()) return nullptr;
    VXNDPresetCategory* found = nullptr;
    if (!mTargetCategoryID.isEmpty()) {
        // The chosen category or none: never one made in its place.
        if (VXResult err = mService->getCategoryByUUIDCopy(mTargetCategoryID, &found)) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        }
        return found;
    }
    if (VXResult err = mService->getCategoryByNameCopy(QString::fromLatin1(kUserType), name, 0, &found)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    if (found) return found;
    auto* category = new VXNDPresetCategory();
    category->setUsage(kVXNDUsageMerge);
    category->setName(name);
    category->setType(QString::fromLatin1(kUserType));
    category->setVisibleToUser(true);
    // Stored before it is returned, since createPresetWrapper makes presets members by the
    // category's UUID.
    if (VXResult err = mService->saveCategory(category, QString())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        // Not stored: no preset can be a member of it.
        category->Release();
        return nullptr;
    }
    return category;
}

// Copies the bytes out of the archive and leaves the other checks to the overload below. The
// caller keeps its reference to `archive`.
VXNDPresetWrapper* VXPresetConverter::createPresetWrapper(VXNDPresetCategory* category,
                                                          const QString& presetName, CFDataRef archive) {
    if (!archive) return nullptr;
    return createPresetWrapper(
        category, presetName,
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)), int(CFDataGetLength(archive))));
}

VXNDPresetWrapper* VXPresetConverter::createPresetWrapper(VXNDPresetCategory* category,
                                                          const QString& presetName,
                                                          const QByteArray& archive) {
    // Builds the preset in memory and stores nothing; savePending or convertPresetFile does that.
    // An empty archive is refused here, so no preset without content gets as far as the store.
    if (!category || presetName.isEmpty() || archive.isEmpty()) return nullptr;
    auto* preset = new VXNDPresetWrapper();
    preset->setUsage(kVXNDUsageMerge);
    preset->setFactory(false);
    preset->setName(presetName);
    preset->setVisibleToUser(true);
    preset->setData(archive);
    preset->addCategoryMembership(category->getUUID());
    preset->setPluginIDs({VXQtStringFromCF(kVXKMFPluginIDProcess)});
    return preset;
}

// Builds a temporary stack from the bundles and serialises it. The caller owns the returned data
// and still has to release the bundles, whether or not an archive comes back.
CFDataRef VXPresetConverter::createStackArchive(const std::vector<VXCoreStackBundle*>& bundles) {
    PCStackCtrlrOwner ctrlr(new PCStackCtrlr());
    VXCoreStackGroup* effects = nullptr;
    if (VXResult err = ctrlr.get()->makeEffectsGroup(&effects)) {
        VX_LOG_EVENT(err);
        return nullptr;
    }
    std::vector<VXCoreStackBundle*> rest;
    bool overall = false;
    for (VXCoreStackBundle* b : bundles) {
        // The first overall settings bundle gets the settings group. Any further one goes to the
        // effects with the rest, because the group's single place is taken.
        if (!overall && b && b->classID() == QLatin1String(kBundleOverallSettings)) {
            overall = true;
            VXCoreStackGroup* group = nullptr;
            if (VXResult err = ctrlr.get()->makeOverallSettingsGroup(&group)) {
                VX_LOG_EVENT(err);
                return nullptr;
            }
            // A newly made group may already hold a bundle. It is removed so that the preset's own
            // settings take its place and do not end up beside it.
            if (group->bundleCount() > 0) group->removeNode(group->bundleAtIndex(0));
            group->insertNodeAtIndex(b, 0);
        } else {
            rest.push_back(b);
        }
    }
    // The order of the layers in the file becomes the order in the stack. Counting over `rest`
    // keeps the positions free of gaps: glow, overall settings, blur puts glow at 0 and blur at 1.
    for (size_t i = 0; i < rest.size(); ++i)
        if (VXResult err = effects->insertNodeAtIndex(rest[i], int32_t(i))) {
            VX_LOG_EVENT(err);
            return nullptr;
        }
    CFDataRef data = nullptr;
    if (VXResult err = ctrlr.get()->createArchive(nullptr, data)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        // The call hands its data out through a reference, so there may be something to release
        // even when it reports an error.
        if (data) CFRelease(data);
        return nullptr;
    }
    return data;
}

// ---- folder and file conversion ---------------------------------------------------------

void VXPresetConverter::savePending(std::vector<PendingPreset>* pending) {
    // An empty batch is normal: the last call for a folder comes here with nothing left if the
    // folder's presets exactly filled the earlier batches.
    if (pending->empty()) return;
    std::vector<VXNDPresetWrapper*> presets;
    presets.reserve(pending->size());
    for (const PendingPreset& p : *pending)
        presets.push_back(p.preset.get());
    std::vector<VXResult> results;
    // The raw pointers are borrowed from `pending`, which therefore keeps its entries until the
    // end of this function. Success is judged for each preset from `results`, not from one value
    // for the whole batch.
    mService->savePresets(presets, QString(), &results);
    // Set while workers are running. The archives are passed to them so that freeing large buffers
    // does not hold up this thread. This has to follow the save, because it empties the presets'
    // data; emptying them also drops their share of the buffers.
    if (mGiveBack) {
        std::vector<QByteArray> archives;
        archives.reserve(pending->size());
        for (const PendingPreset& p : *pending) {
            archives.push_back(p.preset.get()->data());
            p.preset.get()->setData(QByteArray());
        }
        mGiveBack(std::move(archives));
    }
    for (size_t i = 0; i < pending->size(); ++i) {
        const PendingPreset& p = (*pending)[i];
        // A preset without an entry in `results` counts as an error, so a save that stops early
        // does not report presets as converted.
        if (i < results.size() && results[i] == kVXNoErr) {
            ++mConverted;
            continue;
        }
        ++mErrors;
        VXLogWithParams(kVXLogInitFailure, kLogCategory, 0,
                        "Could not save preset '%s' for category '%s', file '%s'", u8(p.name).constData(),
                        u8(p.category).constData(), u8(p.path).constData());
    }
    pending->clear();
}

// Works on the given file and this converter's own members, and leaves the counters and the store
// alone. That is what lets workers run it in parallel, each on a converter of its own. The result
// travels in the file's outcome, archive and log fields.
void VXPresetConverter::convertFolderFile(FolderFile* file) {
    // Everything logged on the way is kept with the file.
    VXLogHold hold;
    // Has to be set before convertLayers, whose messages name the file through this member.
    mCurrentFile = file->path;
    CFRef<CFArrayRef> layers(readLayerList(file->path));
    if (!layers) {
        file->outcome = FolderFile::kNoLayers;
    } else {
        std::vector<VXCoreStackBundle*> bundles;
        convertLayers(layers.get(), &bundles);
        // The list was read, but no layer in it could be converted. This is kept apart from
        // kNoLayers because the two are reported with different messages.
        if (bundles.empty()) {
            file->outcome = FolderFile::kNothingConverts;
        } else {
            CFRef<CFDataRef> archive(createStackArchive(bundles));
            if (archive)
                file->archive = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive.get())),
                                           int(CFDataGetLength(archive.get())));
            file->outcome = archive ? FolderFile::kArchived : FolderFile::kNoArchive;
        }
        // convertLayers handed over one reference for each bundle. They are dropped after the
        // archive has been made, since archiving still uses the bundles.
        for (VXCoreStackBundle* b : bundles)
            b->Release();
    }
    // Taken as the last step, so messages from archiving are included. The folder import writes
    // them when the file's turn comes, which keeps the log in file order however the threads ran.
    file->log = hold.take();
}

namespace {

// The files of a folder, claimed one at a time by the workers and by the
// thread that waits for them in order. Workers stay at most `ahead` files in
// front of the one the caller takes next, so a large folder never holds more
// than that many archives.
class FolderWork {
public:
    // With a count of zero, claimForWorker returns false at once and claimOrWait must not be
    // called, as there is no index it could wait for.
    FolderWork(size_t count, size_t ahead) : mDone(count, false), mAhead(ahead) {}

    // The next file a worker may convert, or false once there is none.
    // Archives given back are freed on the way, outside the lock.
    bool claimForWorker(size_t* index) {
        // Declared before the lock and destroyed on return, after the lock has been let go, so
        // other threads do not wait while buffers are freed.
        std::vector<QByteArray> spent;
        std::unique_lock<std::mutex> lock(mLock);
        // A worker sleeps while the next file lies outside the window. With 5 files taken and 32
        // allowed ahead, index 36 can be claimed and index 37 waits until the caller takes another
        // file. Running out of files also ends the wait, so workers can finish.
        mChanged.wait(lock, [&] { return mNext >= mDone.size() || mNext < mTaken + mAhead; });
        spent.swap(mSpent);
        if (mNext >= mDone.size()) {
            lock.unlock();
            return false;
        }
        *index = mNext++;
        lock.unlock();
        return true;
    }
    // Wakes nobody: the archives stay here until a worker makes its next claim. Those still here
    // at the end are freed with this object.
    void giveBack(std::vector<QByteArray>&& archives) {
        std::lock_guard<std::mutex> lock(mLock);
        for (QByteArray& a : archives)
            mSpent.push_back(std::move(a));
    }
    // For the caller waiting on file `wanted`: a file to convert itself
    // (true), or false once `wanted` is done. While a worker converts
    // `wanted` the caller takes a later file rather than wait idle.
    bool claimOrWait(size_t wanted, size_t* index) {
        std::unique_lock<std::mutex> lock(mLock);
        for (;;) {
            // Tested before anything is claimed, so a file that is ready is used at once. Moving
            // mTaken forward shifts the window, and the workers waiting for that have to be woken.
            if (mDone[wanted]) {
                mTaken = wanted + 1;
                mChanged.notify_all();
                return false;
            }
            // The first condition lets the caller take the wanted file itself when nobody has
            // claimed it, which is also how everything gets done without workers. The second keeps
            // the caller's extra files within the same window as the workers'. If a worker holds
            // file 3 and the next unclaimed one is 6, the caller converts 6.
            if (mNext <= wanted || (mNext < mDone.size() && mNext < mTaken + mAhead)) {
                *index = mNext++;
                return true;
            }
            // The loop looks at the state again after each wake-up, so a wake-up for some other
            // file or for no reason does no harm.
            mChanged.wait(lock);
        }
    }
    // Must be called once for each claimed index, or the caller waits for that file forever. The
    // lock also makes what the converting thread wrote into the file visible to the caller that
    // sees the flag.
    void finished(size_t index) {
        std::lock_guard<std::mutex> lock(mLock);
        mDone[index] = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    // The flags are packed as bits, so two threads setting neighbouring entries would write the
    // same memory. They are touched under mLock for that reason.
    std::vector<bool> mDone;
    std::vector<QByteArray> mSpent;
    // mNext is the first index nobody has claimed. mTaken is how many files the caller has
    // finished waiting for, and so the start of the window. Both are guarded by mLock.
    size_t mNext = 0, mTaken = 0;
    const size_t mAhead;
};

} // namespace

void VXPresetConverter::convertFolderFiles(std::vector<FolderFile>* files,
                                           const std::function<void(FolderFile&)>& done) {
    // Files already in the category are not converted: they are only
    // counted and logged in their turn.
    std::vector<FolderFile*> work;
    // These pointers go into the caller's vector, so it must not grow or shrink until the workers
    // have been joined.
    for (FolderFile& f : *files)
        if (!f.exists) work.push_back(&f);
    // The calling thread converts too, so one worker fewer than there are files is enough, and a
    // single file starts none. mWorkers already leaves one hardware thread for the caller and is 0
    // where the hardware count is unknown.
    const size_t workers = std::min(size_t(mWorkers), work.size() > 1 ? work.size() - 1 : 0);
    // The window is 16 files for each converting thread, but at least one save batch. With 3
    // workers that is 64 files, or kSaveBatch if that is larger.
    FolderWork claims(work.size(), std::max<size_t>(kSaveBatch, 16 * (workers + 1)));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        // A worker that cannot be made leaves its share to the others and
        // this thread.
        std::thread t;
        // The thread function refers to `claims` and `work` on this stack frame, so each thread
        // started here has to be joined before the function returns.
        if (!VXThreads::tryStart(&t, "converting legacy presets", [&claims, &work] {
                tConverterWorker = true;
                // The current file and the info controller are members without a lock, so a
                // converter must not be shared between threads.
                VXPresetConverter worker;
                size_t i = 0;
                while (claims.claimForWorker(&i)) {
                    worker.convertFolderFile(work[i]);
                    claims.finished(i);
                }
            }))
            break;
        threads.push_back(std::move(t));
    }
    // Without workers nobody would collect returned archives, so the callback stays empty and
    // savePending leaves the data in the presets.
    if (!threads.empty())
        mGiveBack = [&claims](std::vector<QByteArray>&& a) { claims.giveBack(std::move(a)); };
    // Counts positions in `work`, not in `files`. If the first of three files already exists, the
    // second is index 0 and the third index 1.
    size_t next = 0;
    for (FolderFile& f : *files) {
        if (!f.exists) {
            // Converts other files until the one at `next` is done, so `done` is called in the
            // order of `files` even when later files are ready first.
            for (size_t i = 0; claims.claimOrWait(next, &i);) {
                convertFolderFile(work[i]);
                claims.finished(i);
            }
            ++next;
        }
        done(f);
        pumpEvents();
    }
    // The callback refers to `claims`, which ends with this function, so it must not outlive it.
    mGiveBack = nullptr;
    // Each file has been claimed and finished by now, so a worker's next claim returns false and
    // its thread ends.
    for (std::thread& t : threads)
        t.join();
}

// Treats each direct subfolder as one category. The return value is true in every case; what
// happened to the files is in the counters and in mReport.
bool VXPresetConverter::convertLegacyPresets(QString rootFolder) {
    mFound = mConverted = mErrors = 0;
    const QDir root(rootFolder);
    const QFileInfoList folders = root.entryInfoList(
        {QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink()) continue;
        // The category is the part of the folder name before the first dot: a folder
        // "Portrait.old" goes to the category "Portrait".
        QString category = folder.fileName().section(QLatin1Char('.'), 0, 0);
        if (category.toLower() == QLatin1String("favorites")) continue;
        if (category.isEmpty()) continue;
        // This folder name is stored under a different spelling. The change has to come before the
        // lookup below, or the presets already in that category would not be found.
        if (category == QLatin1String("Black and White")) category = QStringLiteral("Black & White");
        QMap<QString, QPair<QString, QString>> existing;
        // Without the list of existing names duplicates could not be recognised, so the whole
        // folder is skipped. Its files do not appear in the count of presets found.
        if (existingPresets(category, &existing)) continue; // logged there
        std::vector<FolderFile> files;
        for (const QFileInfo& file : QDir(folder.filePath())
                                         .entryInfoList({QStringLiteral("*.VXEffects")},
                                                        QDir::Files | QDir::NoSymLinks, QDir::Name)) {
            if (file.isSymLink()) continue;
            // completeBaseName removes the last extension alone, so "Soft.Warm.VXEffects" becomes
            // the preset "Soft.Warm".
            FolderFile f;
            f.name = file.completeBaseName();
            f.path = file.filePath();
            f.exists = existing.contains(f.name.toLower());
            files.push_back(std::move(f));
        }
        // Stays empty until the first archive of the folder is ready. A folder in which nothing
        // converts therefore does not create a category, and after a failed attempt the next file
        // tries again.
        VXNDCategoryOwner folderCategory;
        std::vector<PendingPreset> pending;
        // This callback runs on the calling thread, one file after another, so it can change the
        // counters and `pending` without a lock.
        convertFolderFiles(&files, [&](FolderFile& f) {
            const QString& name = f.name;
            const QString& path = f.path;
            ++mFound;
            if (f.exists) {
                VXLogWithParams(kVXLogInfo, kLogCategory, 0,
                                "Not converting preset '%s' because it already exists in category '%s'",
                                u8(name).constData(), u8(category).constData());
                return;
            }
            // Written before the outcome, so the detailed messages stand ahead of the summary line
            // for the same file.
            VXLogWriteHeld(f.log);
            if (f.outcome == FolderFile::kNoLayers) {
                ++mErrors;
                VXLogWithParams(kVXLogInitFailure, kLogCategory, 0,
                                "Could not find layers list in preset '%s' for category '%s', file '%s'",
                                u8(name).constData(), u8(category).constData(), u8(path).constData());
            } else if (f.outcome == FolderFile::kNothingConverts) {
                ++mErrors;
                VXLogWithParams(kVXLogInitFailure, kLogCategory, 0, "Could not convert preset file '%s'",
                                u8(path).constData());
            } else if (f.outcome == FolderFile::kNoArchive) {
                ++mErrors;
                VX_LOG_EVENT(kVXErrUnreadable);
            } else if (!folderCategory &&
                       !(folderCategory = VXNDCategoryOwner(findOrCreateCategory(category)))) {
                ++mErrors;
                VXLogWithParams(kVXLogInitFailure, kLogCategory, 0, "Could not create category '%s'",
                                u8(category).constData());
            } else {
                // The category is found (or made) once a folder.
                VXNDPresetOwner preset(createPresetWrapper(folderCategory.get(), name, f.archive));
                if (!preset) {
                    ++mErrors;
                    VXLogWithParams(kVXLogInitFailure, kLogCategory, 0,
                                    "Could not save preset '%s' for category '%s', file '%s'",
                                    u8(name).constData(), u8(category).constData(), u8(path).constData());
                } else {
                    // Counted as converted or as an error when its batch is saved, not here. The
                    // preset has its own share of the archive by now.
                    pending.push_back({std::move(preset), name, category, path});
                    if (pending.size() >= kSaveBatch) savePending(&pending);
                }
            }
            // The FolderFile entries live until the whole folder is done. Dropping the archive
            // here keeps a large folder from holding all of them in memory.
            f.archive = QByteArray();
        });
        // Saves what did not fill a batch. The workers have been joined by now, so the archives
        // are freed on this thread.
        savePending(&pending);
        pumpEvents();
    }
    // Presets that already existed are part of the found count but of neither other count. Ten
    // found with three existing may read as 6 converted and 1 error.
    mReport = QString::asprintf(
        "Legacy Effects Conversion Report.  Old Presets Found: %d. Converted: %d.  Errors: %d.", mFound,
        mConverted, mErrors);
    VXLogWithParams(kVXLogInfo, kLogCategory, 0, "%s", u8(mReport).constData());
    return true;
}

VXResult VXPresetConverter::convertPresetFile(const QString& categoryName, const QString& presetName,
                                              const QString& path) {
    // Cleared first, so that after a failure or a skipped preset the id of an earlier import is
    // not taken for this one.
    mLastPresetID.clear();
    if (categoryName.isEmpty() || presetName.isEmpty() || path.isEmpty())
        return VX_LOG_EVENT(kVXErrBadArgument);
    QMap<QString, QPair<QString, QString>> existing;
    if (VXResult err = existingPresets(categoryName, &existing)) return err;
    const QString lower = presetName.toLower();
    // Skipping counts as success, and a caller can tell it from an import by the empty
    // mLastPresetID. When skipping is off, an existing preset of this name is replaced further
    // down.
    if (mSkipExisting && existing.contains(lower)) {
        VXLogWithParams(kVXLogInfo, kLogCategory, 0,
                        "Not converting preset '%s' because it already exists in category '%s'",
                        u8(presetName).constData(), u8(categoryName).constData());
        return kVXNoErr;
    }
    mCurrentFile = path;
    CFRef<CFArrayRef> layers(readLayerList(path));
    if (!layers) return VX_LOG_EVENT(kVXErrNotFound);
    std::vector<VXCoreStackBundle*> bundles;
    convertLayers(layers.get(), &bundles);
    // Releases the bundles on every way out from here on, including the early error returns. It
    // refers to the vector, so it has to be declared after it.
    struct Release {
        std::vector<VXCoreStackBundle*>& list;
        ~Release() {
            for (VXCoreStackBundle* b : list)
                b->Release();
        }
    } release{bundles};
    if (bundles.empty()) return VX_LOG_EVENT(kVXErrUnreadable);
    CFRef<CFDataRef> archive(createStackArchive(bundles));
    if (!archive) return VX_LOG_EVENT(kVXErrUnreadable);
    // Looked up once the archive exists, so a file that cannot be converted does not leave a new,
    // empty category behind.
    VXNDCategoryOwner category(findOrCreateCategory(categoryName));
    if (!category) return VX_LOG_EVENT(kVXErrUnreadable);
    VXNDPresetOwner preset(createPresetWrapper(category.get(), presetName, archive.get()));
    if (!preset) return VX_LOG_EVENT(kVXErrUnreadable);
    // A preset of the same name, ignoring case, passes its UUID on to the new one, so the save
    // overwrites that entry and does not add a second. Importing "soft glow" replaces a stored
    // "Soft Glow".
    const auto same = existing.constFind(lower);
    const bool replaces = same != existing.constEnd();
    if (replaces) preset.get()->setUUID(same.value().second);
    if (VXResult err = mService->savePreset(preset.get(), replaces, QString())) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    mLastPresetID = preset.get()->getUUID();
    return kVXNoErr;
}

// ---- layers ---------------------------------------------------------------------------

void VXPresetConverter::logLayer(const char* format, const QString& a, const QString& b, int32_t n) {
    // Every message names the layer's filter, then what the format asks for,
    // then the file.
    const QByteArray file = u8(mCurrentFile), x = u8(a), y = u8(b);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The arguments are chosen by the shape of the format: with %d they are a, n and the file,
    // otherwise a, b and the file, or a and the file when b is null. The test is for null and not
    // for empty, so an empty name still fills its place. The compiler's format check is off here,
    // so a new message has to fit one of these shapes.
    if (std::string_view(format).find("%d") != std::string_view::npos)
        VXLogWithParams(kVXLogError, kLogCategory, 0, format, x.constData(), n, file.constData());
    else if (!b.isNull())
        VXLogWithParams(kVXLogError, kLogCategory, 0, format, x.constData(), y.constData(), file.constData());
    else
        VXLogWithParams(kVXLogError, kLogCategory, 0, format, x.constData(), file.constData());
#pragma GCC diagnostic pop
}

// Appends one owned bundle to `out` for each converted layer, and the caller has to release them.
// The result is true even if every layer was skipped, so callers look at whether `out` is empty.
bool VXPresetConverter::convertLayers(CFArrayRef layers, std::vector<VXCoreStackBundle*>* out) {
    if (!layers || !out) return true;
    // One controller answers the bundle infos of every file the converter
    // reads (its groups stay empty).
    if (!mInfoCtrlr) {
        // Made on first use and kept until the converter is destroyed, since a folder import would
        // otherwise build a new controller and two groups for every file.
        mInfoCtrlr = new PCStackCtrlr();
        mInfoCtrlr->makeEffectsGroup(&mInfoEffects);
        mInfoCtrlr->makeOverallSettingsGroup(&mInfoOverall);
    }
    PCStackCtrlr* const ctrlr = mInfoCtrlr;
    VXCoreStackGroup* const effects = mInfoEffects;
    VXCoreStackGroup* const overall = mInfoOverall;
    for (CFIndex l = 0; l < CFArrayGetCount(layers); ++l) {
        // One long file would otherwise keep the window from repainting until its last layer.
        pumpEvents();
        CFTypeRef value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(layers, l));
        // The types are checked before each cast because the file may hold anything here, and the
        // dictionary and string functions require the matching type.
        if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID()) {
            logLayer("FilterTypeKey not found '%s' in file '%s'", QString::fromLatin1(kTypeKey));
            continue;
        }
        const CFDictionaryRef layer = static_cast<CFDictionaryRef>(value);
        CFTypeRef key = CFDictionaryGetValue(layer, CFSTR("filterType"));
        if (!key || CFGetTypeID(key) != CFStringGetTypeID()) {
            logLayer("FilterTypeKey not found '%s' in file '%s'", QString::fromLatin1(kTypeKey));
            continue;
        }
        const QString type = VXQtStringFromCF(static_cast<CFStringRef>(key));
        const int32_t id = typeID(type);
        if (!id) {
            logLayer("Unsupported filter type '%s' in file '%s'", type);
            continue;
        }
        CXFilterData* data = CXFilterDataPresetFactory(id).newFilterData();
        if (!data) {
            logLayer("Could not create filter data for filter type '%s' in file '%s'", type);
            continue;
        }
        // The loop has many early exits. This releases the filter data on each of them as well as
        // at the normal end of a pass.
        struct Hold {
            CXFilterData* d;
            ~Hold() { d->Release(); }
        } hold{data};
        CFRef<CFDictionaryRef> copy(CFDictionaryCreateCopy(kCFAllocatorDefault, layer));
        data->initWithPresetData(copy.get());
        const QString bundleClass = bundleID(id);
        if (bundleClass.isEmpty()) {
            logLayer("Could not find bundle ID for filter type '%s' and filter type ID '%d' in file '%s'",
                     type, QString(), id);
            continue;
        }
        // Bundle infos are looked up within a group, and overall settings belong to a different
        // one from the effects. A group that could not be made is null and leads to the logged
        // case below.
        VXCoreStackGroup* group = bundleClass == QLatin1String(kBundleOverallSettings) ? overall : effects;
        const VXCoreStackBundleInfo* info =
            group ? ctrlr->bundleInfoWithClassID(group, bundleClass) : nullptr;
        if (!info) {
            logLayer("Could not create bundle info for bundle ID '%s' and filter type '%s' in file '%s'",
                     bundleClass, type);
            continue;
        }
        VXCoreStackBundle* bundle = nullptr;
        // A non-zero result is an error; the pointer is tested too, so the mapping below always
        // gets a bundle.
        if (VXCoreStackCtrlr::createBundleInstance(info, bundle) || !bundle) {
            logLayer("Could not create bundle instance for bundle ID '%s' and filter type '%s' in file '%s'",
                     bundleClass, type);
            continue;
        }
        // On success the reference moves to `out`. On failure it is dropped here, since nobody
        // else would release the half-filled bundle.
        if (convertFilter(id, data, bundle)) {
            out->push_back(bundle);
        } else {
            logLayer("Could not convert bundle with bundle ID '%s' and filter type '%s' in file '%s'",
                     bundleClass, type);
            bundle->Release();
        }
    }
    return true;
}

// Chooses the mapping for the filter, then applies what all filters share. False tells
// convertLayers to log the layer and drop the bundle, so a mapping may leave the bundle half
// filled when it fails.
bool VXPresetConverter::convertFilter(int32_t id, CXFilterData* data, VXCoreStackBundle* bundle) {
    if (!data || !bundle) return false;
    bool done = false;
    switch (id) {
    case 2:
        done = convertAntique(data, bundle);
        break;
    case 3:
        done = convertBlackWhite(data, bundle);
        break;
    case 4:
        done = convertBleachBypass(data, bundle);
        break;
    case 5:
        done = convertBlur(data, bundle);
        break;
    case 6:
        done = convertBorders(data, bundle);
        break;
    case 9:
        done = convertColorEnhancer(data, bundle);
        break;
    case 10:
        done = convertCrossProcess(data, bundle);
        break;
    case 11:
        done = convertClarity(data, bundle);
        break;
    case 12:
        done = convertGlow(data, bundle);
        break;
    case 13:
        done = convertGrunge(data, bundle);
        break;
    case 14:
        done = convertHDRLook(data, bundle);
        break;
    case 15:
        done = convertLensBlur(data, bundle);
        break;
    case 16:
        done = convertLensFlare(data, bundle);
        break;
    case 17:
        done = convertNoiseReduction(data, bundle);
        break;
    case 18:
        done = convertPhotoFilter(data, bundle);
        break;
    case 19:
        done = convertPortraitEnhancer(data, bundle);
        break;
    case 20:
        done = convertSharpening(data, bundle);
        break;
    case 21:
        done = convertDuotone(data, bundle);
        break;
    case 22:
        done = convertSunshine(data, bundle);
        break;
    case 23:
        done = convertTexturizer(data, bundle);
        break;
    case 24:
        done = convertToneEnhancer(data, bundle);
        break;
    case 25:
        done = convertVignette(data, bundle);
        break;
    case 26:
        done = convertVintage(data, bundle);
        break;
    default:
        return false;
    }
    if (!done) return false;
    // The shared part comes after the mapping, because the mapping may already have added a
    // blending item. applyBlendingOptions looks for that item and changes it in place.
    bundle->setEnabled(data->isEnabled());
    applyBlendingOptions(data, bundle);
    convertMaskPoints(data, bundle);
    return true;
}

namespace {

// A mask point's number: the key's value, or `fallback` when it is absent;
// false for a value that is not a finite number.
bool bugNumber(CFDictionaryRef bug, const char* key, double fallback, double* out) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
    CFTypeRef v = CFDictionaryGetValue(bug, name.get());
    *out = fallback;
    // An absent key is normal and keeps the fallback. A present key of the wrong type is an error,
    // which makes maskPointGradient reject the whole point.
    if (!v) return true;
    if (CFGetTypeID(v) != CFNumberGetTypeID()) return false;
    CFNumberGetValue(CFNumberRef(v), kCFNumberDoubleType, out);
    return std::isfinite(*out);
}

// The dictionary retains both key and value, so the local references may go at the end. That
// relies on the CFType callbacks with which the dictionaries here are created.
void putNumber(CFMutableDictionaryRef d, const char* key, double value) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
    CFDictionarySetValue(d, name.get(), n.get());
}

void putBool(CFMutableDictionaryRef d, const char* key, bool value) {
    CFRef<CFStringRef> name(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
    CFDictionarySetValue(d, name.get(), value ? kCFBooleanTrue : kCFBooleanFalse);
}

// Packs four characters with the first in the highest byte: "bsEO" becomes 0x6273454F. The array
// type accepts exactly four characters and the terminator, and the cast to uint8_t keeps a
// negative char from spreading its sign over the other bytes.
constexpr uint32_t fourCC(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

} // namespace

// Builds the gradient description of one legacy mask point. The caller owns the result; null means
// that the point is not a dictionary or has a value of the wrong type, an unknown shape or a
// number out of range.
CFMutableDictionaryRef VXPresetConverter::maskPointGradient(CFDictionaryRef bug) {
    if (!bug || CFGetTypeID(bug) != CFDictionaryGetTypeID()) return nullptr;
    double shape = 0, cx = 0, cy = 0, horz = 0, top = 0, bottom = 0, angle = 0, feather = 0, opacity = 0;
    // A point that lacks all of these keys is read as an ellipse in the middle of the photo, with
    // extents of 25, a feather of 50 and full opacity.
    if (!bugNumber(bug, "bugShape", double(fourCC("bsEO")), &shape) || !bugNumber(bug, "centerX", 0.5, &cx) ||
        !bugNumber(bug, "centerY", 0.5, &cy) || !bugNumber(bug, "horzRadius", 25, &horz) ||
        !bugNumber(bug, "vertTopExtent", 25, &top) || !bugNumber(bug, "vertBotExtent", 25, &bottom) ||
        !bugNumber(bug, "rotationAngle", 0, &angle) || !bugNumber(bug, "feather", 50, &feather) ||
        !bugNumber(bug, "opacity", 100, &opacity))
        return nullptr;
    // Goes through a signed 64-bit integer because converting a negative double straight to an
    // unsigned type is undefined.
    const uint32_t code = uint32_t(int64_t(shape));
    const bool linear = code == fourCC("bsLN");
    // Out-of-range values reject the point and are not clamped. The centre and the angle have no
    // limits here, so a centre outside the photo is kept.
    if ((!linear && code != fourCC("bsEO") && code != fourCC("bsRI")) || horz < 0 || top < 0 || bottom < 0 ||
        opacity < 0 || opacity > 100 || feather < 0 || feather > 100)
        return nullptr;
    // The shape "bsRI" starts out inverted and a true "inverted" entry flips the state, so both
    // together give a mask that is not inverted. An entry that is not a boolean is ignored.
    bool inverted = code == fourCC("bsRI");
    CFRef<CFStringRef> invertedKey(
        CFStringCreateWithCString(kCFAllocatorDefault, "inverted", kCFStringEncodingUTF8));
    if (CFTypeRef v = CFDictionaryGetValue(bug, invertedKey.get()))
        if (CFGetTypeID(v) == CFBooleanGetTypeID() && CFBooleanGetValue(CFBooleanRef(v)))
            inverted = !inverted;
    CFMutableDictionaryRef g = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Extents are shares of the photo's height (the radius of its width);
    // the centre is a share of both.
    const double a = angle * (3.14159265358979323846 / 180.0);
    if (linear) {
        // Full at the centre, none at the top extent, the way the angle
        // turns it.
        putNumber(g, "Type", 0);
        putNumber(g, "StartX", cx);
        putNumber(g, "StartY", cy);
        // With the centre at 0.5, 0.5 and a top extent of 25, angle 0 ends at 0.5, 0.25, straight
        // above the centre. At 90 degrees the end is at 0.75, 0.5.
        putNumber(g, "EndX", cx + std::sin(a) * top / 100.0);
        putNumber(g, "EndY", cy - std::cos(a) * top / 100.0);
    } else {
        // An ellipse over both vertical extents: its centre lies midway.
        const double shift = (bottom - top) / 200.0;
        // For a top extent of 10 and a bottom extent of 30 the shift is 0.1 and the vertical
        // radius 0.2. At angle 0 a centre at 0.5 moves to 0.6, so the ellipse runs from 0.4 to
        // 0.8, the same span as the two extents. Sine and cosine turn the shift along with the
        // ellipse.
        putNumber(g, "Type", 1);
        putNumber(g, "CenterX", cx - std::sin(a) * shift);
        putNumber(g, "CenterY", cy + std::cos(a) * shift);
        putNumber(g, "RadiusX", horz / 100.0);
        putNumber(g, "RadiusY", (top + bottom) / 200.0);
        putNumber(g, "Feather", feather / 100.0);
        // Stored in degrees as it was read; the value in radians serves the sine and cosine above.
        putNumber(g, "Angle", angle);
    }
    putBool(g, "Inverted", inverted);
    putBool(g, "Relative", true);
    putNumber(g, "Opacity", opacity / 100.0);
    return g;
}

void VXPresetConverter::convertMaskPoints(CXFilterData* data, VXCoreStackBundle* bundle) {
    const int32_t count = data->bugMaskCount();
    // For a bundle without mask support the points are left out and no message is logged.
    if (count < 1 || !bundle->supportsMask()) return;
    CFRef<CFMutableArrayRef> gradients(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
    for (int32_t i = 0; i < count; ++i) {
        // The mask tools keep at most six points a mask.
        if (CFArrayGetCount(gradients.get()) >= kMaxMaskPoints) {
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                            "Only the first %d mask points of filter type '%s' in file '%s' are converted.",
                            int(kMaxMaskPoints), data->filterDataID().c_str(), u8(mCurrentFile).constData());
            break;
        }
        CFRef<CFMutableDictionaryRef> g(maskPointGradient(data->bugMaskAt(i)));
        if (!g) {
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadArgument,
                            "Mask point %d of filter type '%s' in file '%s' cannot be read.", int(i),
                            data->filterDataID().c_str(), u8(mCurrentFile).constData());
            continue;
        }
        CFArrayAppendValue(gradients.get(), g.get());
    }
    // If no point could be read, the bundle gets no mask group, so the effect applies without a
    // mask.
    if (CFArrayGetCount(gradients.get()) == 0) return;
    CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFRef<CFStringRef> key(
        CFStringCreateWithCString(kCFAllocatorDefault, "MaskGradients", kCFStringEncodingUTF8));
    CFDictionarySetValue(info.get(), key.get(), gradients.get());
    auto* mask = new VXCoreStackMaskGroup();
    bundle->setMaskGroup(mask);
    // Gives up this function's reference right after the bundle has been given the group. The call
    // below then relies on the bundle's own hold on it.
    mask->Release();
    if (mask->loadInfo(info.get())) VX_LOG_EVENT(kVXErrInternal);
}

void VXPresetConverter::applyBlendingOptions(CXFilterData* data, VXCoreStackBundle* bundle) {
    const EEBlendingOptions& o = data->getBlendOptions();
    VXCoreStackItem* item = itemOf(bundle, kVXCoreFilterBlendingOptionsClass);
    // A layer blended as new needs no blending item; one that is blended
    // otherwise gets it.
    // A layer blended as new changes nothing: the item keeps what the
    // mapping gave it (noise reduction limits itself through it).
    if (o.isDefault()) return;
    // The item is missing unless the mapping or the bundle already provided one. If it cannot be
    // inserted, the layer is kept without its blending options and the failure is logged.
    if (!item && bundle->insertFilterWithClassNameAtIndex(
                     QString::fromLatin1(kVXCoreFilterBlendingOptionsClass), -1, &item)) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    item->setParamFloat("BlendingOptionsOpacity", div100(o.getStrength()));
    // The stack names its modes by index; a code it does not know blends
    // normally.
    const int32_t mode = VXEffectsBlendModeIndex(o.getBlendMode());
    // An unknown code yields a negative index. It is stored as 0, which is the normal mode, so the
    // layer is kept instead of being rejected.
    if (mode < 0) logUnknownBlendCode(o.getBlendMode());
    item->setParamInt("BlendingOptionsBlendMode", mode < 0 ? 0 : mode);
    // With 0 neither the type nor the colour is written. A value of -1 is stored as 13 and any
    // other value as it stands; the colour is written in both cases.
    if (o.getBlendColors() != 0) {
        item->setParamInt("BlendingOptionsApplyType", o.getBlendColors() == -1 ? 13 : o.getBlendColors());
        item->setParamFloats("BlendingOptionsApplyColor", rgb(o.getCustomBlendColor()));
    }
    item->setParamInt("BlendingOptionsProtectHighlights", o.getProtectHighlights());
    item->setParamInt("BlendingOptionsProtectShadows", o.getProtectShadows());
    item->setParamFloat("BlendingOptionsProtectSkin", div100(o.getProtectFleshColors()));
}

// Copies the legacy curves channel by channel into the bundle's curve data. With either pointer
// null nothing is changed.
void VXPresetConverter::convertCurves(const CXPresetCurves* curves, VXCoreStackBundleCurvesData* data) {
    if (!curves || !data) return;
    data->curveType = 0;
    for (int32_t c = 0; c < 4; ++c) {
        const VXBezierCurve* source = curves->curve(c);
        // A channel without a legacy curve is left as it is in `data`.
        if (!source) continue;
        // Each channel gets a curve object of its own, filled from the source's preset data, so
        // later edits of the bundle do not reach the legacy curve.
        auto* curve = new VXBezierCurve(0, 210, 11);
        CFRef<CFDictionaryRef> copy(source->presetData());
        // A non-zero result means that the data could not be read. The curve is then made an
        // identity, so this channel changes nothing and the others are still converted.
        if (curve->initWithPresetData(copy.get())) curve->setIdentity();
        data->setCurve(c, curve);
        // Drops the reference that came from new; from here on the curve belongs to `data`.
        curve->Release();
    }
}
