// The export manager's presets in the preset store, the default preset of
// each catalog, and the placeholders of subfolder names and script command
// lines.

#include <QList>
#include <QPair>
#include <algorithm>

#include <functional>
#include <mutex>
#include <set>

#include "SXDocEditOptionsPlist.h"
#include "sxexportjson.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

const QString kSaveSender = QStringLiteral("SXExportMgr::saveExportPreset");
const QString kDeleteSender = QStringLiteral("SXExportMgr::deletePreset");

bool isDefaultPresetID(const QString& id) {
    return id.startsWith(QString::fromLatin1(SXExportMgr::kDefaultPresetID).section(QLatin1Char('%'), 0, 0));
}

// Reads a stored preset; the reader's code when its data is not a preset
// (logged here, where it is found).
VXResult presetFromWrapper(VXNDPresetWrapper* wrapper, SXExportParams2** out) {
    SXExportOwner<SXExportParams2> preset(new SXExportParams2());
    CFRef<CFDataRef> data(SXExportJson::createData(wrapper->data()));
    if (VXResult err = preset.get()->fromData(data.get()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    preset.get()->mUuid = wrapper->getUUID().toUtf8();
    // The name the store keeps is the preset's name however it is read: the
    // "name" inside the JSON may be older (a rename changes only the
    // store's).
    preset.get()->mName = wrapper->name();
    // The default preset has no name of its own; the store keeps it under
    // its identifier.
    if (isDefaultPresetID(wrapper->getUUID())) {
        if (wrapper->name() == wrapper->getUUID()) preset.get()->mName.clear();
        preset.get()->mIsDefault = true;
    }
    preset.get()->setChanged(false);
    *out = preset.release();
    return kVXNoErr;
}

using PlaceholderValue = std::function<QString(SXExportPhoto*, SXExportParams2*, SXExportResult*)>;

// The placeholders, in the order they are replaced. Values go into the
// text as they are: the script runner splits a command line into its
// arguments before it substitutes, so a name with spaces needs no quotes
// (quotes would become part of the argument).
const QList<QPair<QString, PlaceholderValue>>& placeholders() {
    static const QList<QPair<QString, PlaceholderValue>> table = {
        {QStringLiteral("filename"),
         [](SXExportPhoto*, SXExportParams2*, SXExportResult* r) {
             return r ? r->mOutputPath.filename() : QString();
         }},
        {QStringLiteral("filepath"),
         [](SXExportPhoto*, SXExportParams2*, SXExportResult* r) {
             return r ? r->mOutputPath.platformSpecificPath() : QString();
         }},
        {QStringLiteral("guid"),
         [](SXExportPhoto*, SXExportParams2*, SXExportResult* r) { return r ? r->mGuid : QString(); }},
        {QStringLiteral("size"), [](SXExportPhoto*, SXExportParams2*,
                                    SXExportResult* r) { return QString::number(r ? r->mFileSize : 0); }},
        {QStringLiteral("rating"),
         [](SXExportPhoto*, SXExportParams2*, SXExportResult* r) {
             if (!r || !r->mItem) return QStringLiteral("0");
             VXExploreItemLocker lock(r->mItem);
             if (!r->mItem->hasMetadata()) return QString();
             return QString::number(r->mItem->metadata().rating);
         }},
        {QStringLiteral("userflag"),
         [](SXExportPhoto*, SXExportParams2*, SXExportResult* r) {
             if (!r || !r->mItem) return QString();
             VXExploreItemLocker lock(r->mItem);
             if (!r->mItem->hasMetadata()) return QStringLiteral("none");
             switch (r->mItem->metadata().userFlag) {
             case 0:
                 return QStringLiteral("none");
             case 2:
                 return QStringLiteral("rejected");
             case 4:
                 return QStringLiteral("selected");
             default:
                 return QString();
             }
         }},
        {QStringLiteral("preset"),
         [](SXExportPhoto*, SXExportParams2* p, SXExportResult*) { return p ? p->mName : QString(); }},
    };
    return table;
}

} // namespace

// ---------------------------------------------------------------- placeholders

VXResult SXExportMgr::expandPlaceholders(SXExportPhoto* photo, SXExportParams2* preset,
                                         SXExportResult* result, QString* text) {
    if (!text || !text->contains(QLatin1Char('%'))) return kVXNoErr;
    // Find every key in the original text first and build the result in one
    // pass, so a value that holds another key (a file named "%preset%.jpg")
    // stays as it is.
    struct Value {
        QString key;
        QString value;
    };
    QList<Value> values;
    for (const auto& entry : placeholders()) {
        const QString key = QStringLiteral("%%1%").arg(entry.first);
        if (text->contains(key)) values.append({key, entry.second(photo, preset, result)});
    }
    if (values.isEmpty()) return kVXNoErr;
    QString out;
    out.reserve(text->size());
    int i = 0;
    while (i < text->size()) {
        bool replaced = false;
        if (text->at(i) == QLatin1Char('%')) {
            for (const Value& v : values) {
                if (QStringView(*text).mid(i).startsWith(v.key)) {
                    out += v.value;
                    i += v.key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text->at(i++);
    }
    *text = out;
    return kVXNoErr;
}

// ---------------------------------------------------------------- presets

namespace {

// The presets found unreadable in this run, each reported once.
std::mutex sUnreadableLock;
std::set<QString> sUnreadable;

bool unreadableReported(const QString& id) {
    std::lock_guard<std::mutex> lock(sUnreadableLock);
    return sUnreadable.count(id) > 0;
}

void markUnreadable(const QString& id) {
    std::lock_guard<std::mutex> lock(sUnreadableLock);
    sUnreadable.insert(id);
}

// A preset saved again is read afresh.
void clearUnreadable(const QString& id) {
    std::lock_guard<std::mutex> lock(sUnreadableLock);
    sUnreadable.erase(id);
}

// Whether the store holds a factory preset under the identifier.
bool isFactoryPreset(VXNDService* service, const QByteArray& identifier) {
    if (!service || identifier.isEmpty()) return false;
    VXNDPresetOwner stored;
    if (service->getPresetCopy(QString::fromUtf8(identifier), stored.out()) || !stored) return false;
    return stored.get()->isFactory();
}

} // namespace

VXResult SXExportMgr::getExportCategory(VXNDPresetCategory** category) {
    if (!category) return VX_LOG_EVENT(kVXErrNullObject);
    *category = nullptr;
    std::lock_guard<std::mutex> lock(mCategoryLock);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner found;
    if (VXResult err = ref->getCategoryCopy(kVXNDUsageStyle, QLatin1String(kCategoryType),
                                            QLatin1String(kPluginID), found.out()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    if (!found) {
        found.reset(new VXNDPresetCategory());
        found.get()->setUsage(kVXNDUsageStyle);
        found.get()->setName(QLatin1String(kCategoryName));
        found.get()->setType(QLatin1String(kCategoryType));
        found.get()->setVisibleToUser(false);
        found.get()->setPluginIDs({QLatin1String(kPluginID)});
        if (VXResult err = ref->saveCategory(found.get(), QString()))
            return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    }
    *category = found.release();
    return kVXNoErr;
}

VXResult SXExportMgr::getExportPresets(std::vector<SXExportOwner<SXExportParams2>>* presets) {
    if (!presets) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner category;
    if (VXResult err = getExportCategory(category.out())) return err;
    if (!category) return kVXNoErr;
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<VXNDPresetOwner> wrappers;
    if (VXResult err = ref->presetsByCategoryCopy(category.get()->getUUID(), &wrappers))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    for (const VXNDPresetOwner& wrapper : wrappers) {
        if (wrapper.get()->name().isEmpty() || isDefaultPresetID(wrapper.get()->getUUID())) continue;
        SXExportParams2* preset = nullptr;
        // An unreadable preset is left out; the others still list. It is
        // reported once a run: the list is read on every opening of a menu.
        if (unreadableReported(wrapper.get()->getUUID())) continue;
        if (presetFromWrapper(wrapper.get(), &preset)) {
            markUnreadable(wrapper.get()->getUUID());
            continue;
        }
        presets->emplace_back(preset);
    }
    return kVXNoErr;
}

QList<QPair<QString, QString>> SXExportMgr::exportPresetChoices() {
    QList<QPair<QString, QString>> choices;
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (getExportPresets(&presets) != kVXNoErr) return choices;
    for (const auto& preset : presets)
        if (preset.get() && !preset.get()->mUuid.isEmpty())
            choices.append({QString::fromUtf8(preset.get()->mUuid), preset.get()->mName});
    std::sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return choices;
}

VXResult SXExportMgr::getExportPreset(const std::string& identifier, SXExportParams2** preset) {
    if (!preset) return VX_LOG_EVENT(kVXErrNullObject);
    *preset = nullptr;
    if (identifier.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDPresetOwner wrapper;
    const VXResult err = ref->getPresetCopy(QString::fromStdString(identifier), wrapper.out());
    // The store answers 1016 for an identifier it does not hold.
    if (err == kVXErrNotFound || (!err && !wrapper)) return kVXNoErr;
    if (err) return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // An identifier of another kind of preset (a style, a photo preset) is
    // not an export preset.
    VXNDCategoryOwner category;
    if (VXResult catErr = getExportCategory(category.out())) return catErr;
    if (!category || !wrapper.get()->categoryIDs().contains(category.get()->getUUID())) return kVXNoErr;
    return presetFromWrapper(wrapper.get(), preset);
}

VXResult SXExportMgr::saveExportPreset(SXExportParams2* preset, std::string* identifier) {
    if (!preset) return VX_LOG_EVENT(kVXErrBadArgument);
    VXNDCategoryOwner category;
    if (VXResult err = getExportCategory(category.out())) return err;
    if (!category) return VX_LOG_EVENT(kVXErrNullObject);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFDataRef> data(preset->toData());
    VXNDPresetOwner wrapper(new VXNDPresetWrapper(SXExportJson::bytesOf(data.get()), kVXNDUsageStyle));
    wrapper.get()->setFactory(false);
    // The store refuses nameless presets: the default preset is kept under
    // its identifier (read back without a name).
    wrapper.get()->setName(preset->mName.isEmpty() && preset->mIsDefault ? QString::fromUtf8(preset->mUuid)
                                                                         : preset->mName);
    wrapper.get()->setVisibleToUser(true);
    wrapper.get()->setPluginIDs({QLatin1String(kPluginID)});
    // A factory preset is read-only: saving one keeps the user's changes as
    // a preset of their own, so the factory one stays as shipped (it is read
    // again from the installation on every start anyway).
    if (!preset->mUuid.isEmpty() && !isFactoryPreset(ref.get(), preset->mUuid))
        wrapper.get()->setUUID(QString::fromUtf8(preset->mUuid));
    wrapper.get()->addCategoryID(category.get()->getUUID());
    if (VXResult err = ref->savePreset(wrapper.get(), false, kSaveSender))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    clearUnreadable(wrapper.get()->getUUID());
    preset->mUuid = wrapper.get()->getUUID().toUtf8();
    preset->setChanged(false);
    if (identifier) *identifier = preset->mUuid.toStdString();
    return kVXNoErr;
}

VXResult SXExportMgr::deletePreset(const std::string& identifier) {
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    // Deleting a factory preset would only last until the next start, which
    // reads it from the installation again: it is refused.
    if (isFactoryPreset(ref.get(), QByteArray::fromStdString(identifier))) {
        VXLogWithParams(kVXLogError, "SXExportMgr", kVXErrBadArgument,
                        "The factory export preset %s cannot be deleted.", identifier.c_str());
        TessolMessageBox::warning(mainWindow(), QStringLiteral("Delete Preset"),
                                  QStringLiteral("This preset comes with the application and cannot be "
                                                 "deleted. You can hide it in the preset list."));
        return kVXErrBadArgument;
    }
    const VXResult err = ref->deletePreset(QString::fromStdString(identifier), true, kDeleteSender);
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

SXExportParams2* SXExportMgr::getDefaultPreset() {
    QString catalogID;
    if (VXExploreService* catalog = VXExploreService::sharedInstanceAddRef()) {
        catalogID = catalog->getDatabaseGuid();
        catalog->Release();
    }
    const std::string identifier = QString::fromLatin1(kDefaultPresetID).arg(catalogID).toStdString();
    SXExportParams2* preset = nullptr;
    getExportPreset(identifier, &preset);
    if (!preset) {
        preset = new SXExportParams2();
        preset->mUuid = QByteArray::fromStdString(identifier);
        // A new user's first export can be pressed as it stands: beside
        // the original ("Other Folder" with no folder chosen has nowhere to
        // write), as JPEG unless the user has chosen the external editing
        // format (whose own default, PSD, is an editor's working file, not
        // a photo to share).
        preset->mDest = SXExportParams2::kDestSameFolder;
        preset->mChanged = true;
        SXDocEditOptionsRecord options;
        bool chosen = false;
        if (SXSettings* settings = SXSettings::sharedInstance()) {
            const QByteArray data = settings->docEditOptionsData();
            chosen = !data.isEmpty() && data != SXSettings::defaultDocEditOptionsData();
            options.readXMLData(data);
        }
        if (preset->mColorProfile != options.colorProfile) {
            preset->mColorProfile = options.colorProfile;
            preset->mChanged = true;
        }
        if (chosen && options.fileFormat != 0 && preset->mFileType != options.fileFormat) {
            preset->mFileType = options.fileFormat;
            preset->mChanged = true;
        }
    }
    preset->mIsDefault = true;
    return preset;
}
