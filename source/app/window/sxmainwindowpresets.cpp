// The host's preset operations the preset browser's menu reaches: Import
// Presets (the preset import with its file dialog, at once) and Export
// Category (every preset of a category written into a folder as the preset
// files Import Presets reads back).

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <vector>

#include "sximportpresetcmd.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNDUndoCmdExportPreset.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

void SXMainWindow::importPresets() {
    const VXResult err =
        SXImportPresetCmd::importChosenFiles(SXImportPresetCmd::kModeBoth, [this] { showLogFile(); });
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void SXMainWindow::exportPresetCategory(const QString& category, const VXQtPath& target) {
    exportPresetCategoryTo(category, target.toString());
}

namespace {

// Whether a file can be made in the folder (a probe made and removed).
bool folderTakesFiles(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".export-XXXXXX")));
    return probe.open();
}

} // namespace

int SXMainWindow::exportPresetCategoryTo(const QString& category, const QString& folder) {
    const QString title = tr("Export Category");
    auto refuse = [this, &title](VXResult code, const QString& text) {
        TessolMessageBox::warning(this, title, text, QMessageBox::Ok);
        return int(code);
    };
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);

    // The category: by identifier, else by name (the browser's selected
    // category of that name first: names repeat under other parents).
    VXNDCategoryOwner found;
    if (!category.isEmpty() && service->getCategoryByUUIDCopy(category, found.out()) != kVXNoErr)
        found.reset();
    if (!found.get() && !category.isEmpty()) {
        QString selectedId;
        if (TessolPresetBrowser* browser = mPresetBrowserFacade ? mPresetBrowserFacade->browser() : nullptr)
            if (const VXExploreKey key = browser->selectedKey(); VXNDModelAdapter::isCategoryKey(key))
                selectedId = key.value();
        std::vector<VXNDCategoryOwner> all;
        if (VXResult err = service->categoriesCopy(&all)) return VX_LOG_EVENT(err);
        std::vector<VXNDPresetCategory*> named;
        for (const VXNDCategoryOwner& c : all)
            if (c.get() && c.get()->name() == category) {
                if (c.get()->getUUID() == selectedId)
                    named.insert(named.begin(), c.get());
                else
                    named.push_back(c.get());
            }
        if (named.size() > 1 && named.front()->getUUID() != selectedId)
            return refuse(kVXErrBadArgument,
                          tr("More than one preset category is named \"%1\". Select the one to export in "
                             "the preset browser.")
                              .arg(category));
        if (!named.empty()) {
            named.front()->AddRef();
            found.reset(named.front());
        }
    }
    if (!found.get())
        return refuse(kVXErrNotFound, tr("There is no preset category \"%1\" to export.").arg(category));
    const QString name = found.get()->name();

    std::vector<VXNDPresetOwner> presets;
    if (VXResult err = service->presetsByCategoryCopy(found.get()->getUUID(), &presets))
        return VX_LOG_EVENT(err);
    QList<VXNDPresetWrapper*> list;
    for (const VXNDPresetOwner& p : presets)
        if (p.get()) list.append(p.get());
    if (list.isEmpty())
        return refuse(kVXErrNotFound, tr("The preset category \"%1\" holds no presets to export.").arg(name));
    if (folder.isEmpty() || !folderTakesFiles(folder))
        return refuse(kVXErrFileWrite, tr("The presets of \"%1\" could not be exported: the folder \"%2\" "
                                          "does not exist or cannot be written to. Choose another folder.")
                                           .arg(name, QDir::toNativeSeparators(folder)));
    QStringList written;
    QString failed;
    if (VXResult err = VXNDUndoCmdExportPreset::writePresetsToFolder(list, folder, &written, &failed))
        return refuse(err, tr("The preset \"%1\" could not be saved to \"%2\", so no preset of \"%3\" was "
                              "exported. Choose another folder.")
                               .arg(failed, QDir::toNativeSeparators(folder), name));
    VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "exported %d presets of '%s'", int(written.size()),
                    name.toUtf8().constData());
    return kVXNoErr;
}
