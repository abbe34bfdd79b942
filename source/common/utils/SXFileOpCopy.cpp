#include "SXFileOpCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The suffix after the photo's base name: "jpg", or "jpg.xmp" for a sidecar
// named after the whole file name.
QString suffixAfter(const QString& fileName, const QString& baseName) {
    return fileName.startsWith(baseName + '.') ? fileName.mid(baseName.size() + 1)
                                               : QFileInfo(fileName).suffix();
}

} // namespace

QString SXFileOpCopy::uniqueBaseName(const QString& folder, const QString& baseName,
                                     const QStringList& suffixes, const QStringList& taken) {
    return VXQtPathUtils::uniqueBaseName(folder, baseName, suffixes, taken);
}

VXResult SXFileOpCopy::copyGroup(const SXFileOpItemGroup& group, QStringList& taken) {
    const SXFileOpItem* primary = group.firstPrimaryItem();
    if (!primary) return kVXNoErr;
    const QString folder = group.destination.toString();
    const QString base = QFileInfo(primary->location.path.toString()).completeBaseName();
    QStringList suffixes;
    for (const SXFileOpItem& item : group.items)
        suffixes << suffixAfter(item.location.path.filename(), base);
    const QString newBase = uniqueBaseName(folder, base, suffixes, taken);
    SXFileOpItemGroup result;
    result.destination = group.destination;
    QStringList written;
    for (int i = 0; i < group.items.size(); ++i) {
        SXFileOpItem item = group.items[i];
        const QString target =
            QDir(folder).filePath(suffixes[i].isEmpty() ? newBase : newBase + '.' + suffixes[i]);
        if (!QFile::copy(item.location.path.toString(), target)) {
            for (const QString& w : written)
                QFile::remove(w);
            VXLogWithParams(kVXLogError, nullptr, kVXErrFileWrite, "Copy failed - %s",
                            target.toUtf8().constData());
            return kVXErrFileWrite;
        }
        written << target;
        item.sourcePath = item.location.path;
        item.destinationPath = VXQtPath(target);
        result.items.append(item);
    }
    taken << written;
    mResults.groups.append(result);
    return kVXNoErr;
}

VXResult SXFileOpCopy::perform() {
    mResults = SXFileOpItemGroups();
    QStringList taken;
    VXResult first = kVXNoErr;
    for (const SXFileOpItemGroup& group : mGroups.groups) {
        const VXResult err = copyGroup(group, taken);
        if (err && !first) first = err;
    }
    return first;
}

VXResult SXFileOpCopy::runWithProgress(QWidget* parent) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!progress || progress->progressRunning()) return perform();
    VXResult result = kVXNoErr;
    progress->beginProgress(parent, 0);
    std::thread worker([this, &result, progress] {
        result = perform();
        progress->endProgress();
    });
    progress->runProgressIndeterminate(QObject::tr("Copying"));
    progress->endProgress();
    worker.join();
    return result;
}
