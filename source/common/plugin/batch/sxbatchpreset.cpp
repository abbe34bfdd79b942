/*
 * Stores batch descriptions as presets and lists the stored presets for a browser. SXBatchPreset
 * keeps the description as one dictionary inside the preset data it inherits. SXBatchPresetModel
 * works on preset files: it cuts the shown name from the path and loads the preset itself only
 * when a tool tip is asked for.
 */
#include "sxbatchpreset.h"

#include <QDir>
#include <QFileInfo>

#include "sxbatchcf.h"
#include "vx/corefoundation/CFDictionary.h"

VXResult SXBatchPreset::initWithPresetData(CFDictionaryRef data) {
    // The base starts the preset data afresh; the description is taken
    // before and put back after.
    CFRef<CFTypeRef> info = CFRef<CFTypeRef>::retain(SXBatchCF::value(data, kBatchInfoKey));
    if (VXResult err = VXPreset::initWithPresetData(data)) return err;
    // A value that is no dictionary is dropped without an error.
    if (info && SXBatchCF::isDictionary(info.get())) mPresetData.setValue(kBatchInfoKey, info.get());
    return kVXNoErr;
}

CFDictionaryRef SXBatchPreset::batchInfo() const {
    return mPresetData.dictionaryValue(kBatchInfoKey);
}

void SXBatchPreset::setBatchInfo(CFDictionaryRef info) {
    mPresetData.setValue(kBatchInfoKey, info);
}

SXBatchPresetModel::SXBatchPresetModel(VXPresetManager* manager, VXPresetFactory* factory, QObject* parent)
    : QFileSystemModel(parent), mManager(manager), mFactory(factory) {}

QVariant SXBatchPresetModel::data(const QModelIndex& index, int role) const {
    if (index.column() != 0) return QFileSystemModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole: {
        // fileName() reads the display role: the name comes from the path.
        const QString name = QFileInfo(filePath(index)).fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // "Web.small.xml" shows as "Web.small"; a name without a dot, or with its only dot in
        // front, stays whole.
        return dot > 0 ? name.left(dot) : name;
    }
    case Qt::ToolTipRole: {
        if (mManager && mFactory) {
            const QString name = data(index, Qt::DisplayRole).toString();
            // The folder holding the file names the category, and the display name is the key
            // within it.
            const QString category = QFileInfo(filePath(index)).dir().dirName();
            std::unique_ptr<VXPreset> preset =
                mManager->loadPreset(category.toStdString(), *mFactory, name.toStdString());
            if (preset) return QString::fromStdString(preset->description());
        }
        return QFileSystemModel::data(index, role);
    }
    case Qt::DecorationRole:
        return QVariant();
    default:
        return QFileSystemModel::data(index, role);
    }
}

#include "moc_sxbatchpreset.cpp"
