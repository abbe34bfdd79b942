// The host's preset operations the preset browser's menu reaches: Import
// Presets (the preset import with its file dialog, at once) and Export
// Category (the category, its sub-categories, presets and the user's extras
// they use packed into "<name>.VXPreset" inside the chosen folder, which the
// preset-package installer reads back).

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <vector>

#include "sximportpresetcmd.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "sxundocmdexportpresetcategory.h"
#include "vx/moduleframework/KMFAssetTree.h"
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
    if (folder.isEmpty() || !folderTakesFiles(folder))
        return refuse(kVXErrFileWrite, tr("The presets of \"%1\" could not be exported: the folder \"%2\" "
                                          "does not exist or cannot be written to. Choose another folder.")
                                           .arg(name, QDir::toNativeSeparators(folder)));
    // The package goes into a new folder of the category's name inside the
    // chosen one: "<folder>/<name>/<name>.VXPreset".
    const QString target = QDir(folder).filePath(KMFAssetNames::safeComponent(name, tr("Presets")));
    SXUndoCmdExportPresetCategory command(this, found.get()->getUUID(), target);
    command.redo();
    if (command.result() == kVXNoErr)
        VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "exported the preset category '%s' to %s",
                        name.toUtf8().constData(), command.zipPath().toUtf8().constData());
    return command.result();
}
