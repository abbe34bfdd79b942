/*
 * Builds three kinds of menu: export presets, colour profiles and rendering intents. Filling one
 * clears the menu and makes its actions anew, and each action hands the user's choice to a
 * callback that was copied into its connection. The menu is the context object of those
 * connections, so they end when it is destroyed. The preset menu also carries a child object that
 * refills it whenever it is about to show. Other code can ask for the same refill through that
 * child, which is found by its object name.
 */
#include "sxutils.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXMenuText.h"
#include "vx/imaging/VXColorProfile.h"

namespace sxutilsmenus {

// The constructor sets this name and refillExportWithPresetMenu() looks it up, so both must use
// the same constant or the refill finds nothing and returns false.
const char* const kExportPresetFiller = "sxExportWithPresetFiller";

QString menuTr(const char* text) {
    return QCoreApplication::translate("SXUtils", text);
}

// What an Export with Preset submenu is refilled from; a child of the menu.
class ExportPresetFiller : public QObject {
public:
    // Being the menu's child ties the filler's lifetime to the menu and lets a search of the
    // menu's direct children find it.
    ExportPresetFiller(QMenu* menu, SXUtils::ExportPresetList presets,
                       std::function<void(const std::string&)> chosen)
        : QObject(menu), mMenu(menu), mPresets(std::move(presets)), mChosen(std::move(chosen)) {
        setObjectName(QLatin1String(kExportPresetFiller));
    }

    void refill() {
        // Runs on every showing, so without the clear each opening would append the whole list
        // again.
        mMenu->clear();
        const QList<QPair<QString, QString>> presets =
            mPresets ? mPresets() : QList<QPair<QString, QString>>();
        // An absent list function and an empty list end the same way, with one greyed entry
        // instead of a blank submenu.
        if (presets.isEmpty()) mMenu->addAction(menuTr("No Export Presets"))->setEnabled(false);
        for (const auto& preset : presets) {
            QAction* action = mMenu->addAction(preset.second);
            action->setData(preset.first);
            const std::string id = preset.first.toStdString();
            // A local copy lets the lambda capture the callback itself rather than this filler.
            auto chosen = mChosen;
            QObject::connect(action, &QAction::triggered, mMenu, [chosen, id] {
                if (chosen) chosen(id);
            });
        }
    }

private:
    QMenu* mMenu;
    SXUtils::ExportPresetList mPresets;
    std::function<void(const std::string&)> mChosen;
};

void addProfiles(QMenu* menu, const std::vector<VXColorProfileDesc>& profiles, const QString& current,
                 bool enabled, bool* checked, const std::function<void(const QString&)>& choose) {
    for (const VXColorProfileDesc& desc : profiles) {
        const QString name = QString::fromStdString(VXColorProfileDescGetDisplayName(desc));
        QAction* action = menu->addAction(name);
        action->setEnabled(enabled);
        // The flag is shared by the calls for installed and printer profiles, so at most one entry
        // in the whole menu is ticked, the first whose name equals current.
        if (!*checked && name == current) {
            action->setCheckable(true);
            action->setChecked(true);
            *checked = true;
        }
        QObject::connect(action, &QAction::triggered, menu, [choose, name] {
            if (choose) choose(name);
        });
    }
}

} // namespace sxutilsmenus

using namespace sxutilsmenus;

QMenu* SXUtils::createExportWithPresetMenu(QMenu* parent, ExportPresetList presets,
                                           std::function<void(const std::string&)> chosen) {
    auto* menu = new QMenu(menuTr("Export with Preset"), parent);
    auto* filler = new ExportPresetFiller(menu, std::move(presets), std::move(chosen));
    // The filler is the context object, so the captured raw pointer is not used after its
    // destruction.
    QObject::connect(menu, &QMenu::aboutToShow, filler, [filler] { filler->refill(); });
    // With no parent the menu belongs to the caller.
    if (parent) parent->addMenu(menu);
    return menu;
}

bool SXUtils::refillExportWithPresetMenu(QMenu* menu) {
    // The filler class has no Q_OBJECT, so it is looked up as a plain QObject by name. The cast
    // below relies on no other direct child having that name.
    auto* filler =
        menu ? menu->findChild<QObject*>(QLatin1String(kExportPresetFiller), Qt::FindDirectChildrenOnly)
             : nullptr;
    if (!filler) return false;
    static_cast<ExportPresetFiller*>(filler)->refill();
    return true;
}

void SXUtils::fillProfilesMenu(QMenu* menu, const QString& current, bool enabled, bool printerProfiles,
                               const std::function<void(const QString&)>& choose,
                               const std::function<QString()>& importProfile) {
    if (!menu) return;
    menu->clear();
    bool checked = false;
    std::vector<VXColorProfileDesc> installed;
    if (VXResult err = VXColorProfileGetICCProfilesCopy(&installed)) {
        // Failure costs only this list: a partial result is dropped, a cancellation is not logged,
        // and the import entry is still added.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        installed.clear();
    }
    addProfiles(menu, installed, current, enabled, &checked, choose);
    if (printerProfiles) {
        std::vector<VXColorProfileDesc> printers;
        if (VXResult err = VXColorProfileGetPrinterProfilesCopy(&printers)) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            printers.clear();
        }
        // The colour folders' printer profiles are among the installed ones
        // above already: apart stand only those the system's colour manager
        // keeps elsewhere.
        printers.erase(std::remove_if(printers.begin(), printers.end(),
                                      [&](const VXColorProfileDesc& p) {
                                          return std::any_of(installed.begin(), installed.end(),
                                                             [&](const VXColorProfileDesc& i) {
                                                                 return i.displayName == p.displayName;
                                                             });
                                      }),
                       printers.end());
        // Tested after the duplicates are gone, so that no separator stands above an empty group.
        if (!printers.empty()) {
            menu->addSeparator();
            addProfiles(menu, printers, current, enabled, &checked, choose);
        }
    }
    menu->addSeparator();
    QAction* importEntry = menu->addAction(menuTr("Import Color Profile..."));
    // The import runs when the entry is clicked, and the name it returns is chosen just like a
    // listed profile.
    QObject::connect(importEntry, &QAction::triggered, menu, [choose, importProfile] {
        // A cancelled or refused import leaves the proofing profile alone.
        const QString name = importProfile ? importProfile() : QString();
        if (!name.isEmpty() && choose) choose(name);
    });
}

void SXUtils::fillIntentMenu(QMenu* menu, int intent, bool enabled, const std::function<void(int)>& choose) {
    if (!menu) return;
    menu->clear();
    QAction* perceptual = menu->addAction(VXMenuText::text(VXMenuText::kIntentMenuPerceptual));
    QAction* relative = menu->addAction(VXMenuText::text(VXMenuText::kIntentMenuRelative));
    const std::pair<QAction*, int> entries[] = {{perceptual, 1}, {relative, 2}};
    for (const auto& entry : entries) {
        entry.first->setEnabled(enabled);
        const int value = entry.second;
        QObject::connect(entry.first, &QAction::triggered, menu, [choose, value] {
            if (choose) choose(value);
        });
    }
    // Only 1 marks the perceptual entry. Any other value, such as 0 or 3, marks the relative one,
    // so one entry is always ticked.
    QAction* marked = intent == 1 ? perceptual : relative;
    marked->setCheckable(true);
    marked->setChecked(true);
}
