#pragma once
// Browse's menu bar swept as a new user meets it, in the product and in the
// suite: every enabled item triggered with several photos, one and none
// selected; each must answer in the window (a dialog, a notice, a change
// of view, panes, selection or menus) or be off with a tooltip saying why,
// and none may answer "not built" unless it waits for a service this build
// does not offer.

#include "apphost.h"
#include "menusweep.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace browsemenusweep {

// The commands of browse's menus that may answer "not built", each with
// what it waits for.
inline const std::vector<menusweep::Allowed>& allowed() {
    static const std::vector<menusweep::Allowed> list = {
        {"nimbrel*", "cloud sync (not available, README)"},
        {"KMFPluginBase::onBrowseOnlineHelp", "the product's web site (not available, README)"},
        {"KMFPluginBase::onVideoTutorials", "the product's web site (not available, README)"},
        {"KMFPluginBase::onProvideFeedback", "the product's web site (not available, README)"},
        {"KMFPluginBase::onHelpImproveTessolProducts", "the product's web site (not available, README)"},
        {"KMFPluginBase::onCheckForUpdates", "the update service (not available, README)"},
        {"KMFHost::showLernix",
         "our own learning pages, not staged where this run looks for them (\"no page\")"},
    };
    return list;
}

// What a user sees of the window after an item: the module, the view and
// the folder, the status text and the grid's message, the selection, the
// panes (the navigator's fold and the search pane's criteria too), the
// thumbnails' size, the window's
// state, the notice shown and every item's enabled and checked state.
inline QString seenState() {
    return QStringLiteral(
        "(function() { var t = [];"
        " for (var m = 0; m < 10; ++m) { BRMenus.refreshMenu(m); t.push(BRMenus.menuTable(m)); }"
        " ['BRFoldersPane', 'BRAlbumsPane', 'BRFilterPane', 'BRRecentPane', 'BRMetaDataPane',"
        "  'BRKeywordsPane', 'BRSmartAlbumsPane', 'BRTetheredShootingPane']"
        "  .forEach(function(p) { t.push(BRController.paneState(p)); });"
        " t.push(SXMainWindow.files.currentModuleID(), BRController.navigationState(),"
        "  BRController.statusText(), BRController.gridMessage(), BRController.selectedCount(),"
        "  BRController.detailViewState(), BRController.browseUndoCount(), SXMainWindow.fullScreen,"
        "  SXMainWindow.minimized, SXMainWindow.maximized, SXMainWindow.windowTitle, notice(),"
        "  SXTools.navigatorRoom(), BRController.gridLayoutState().cellWidth,"
        "  typeof BRFilterPane == 'object' ? BRFilterPane.searchNodeJson() : '');"
        " return t.join('|'); })()");
}

// Items that end the run, leave the module or the window, or take the
// photos away are not tried (their own tests cover them).
inline QStringList skipped() {
    return {"exit",
            "editIn",
            "BRController::onMenu*",
            "BRController::onDeleteSelectionClicked",
            "BRController::startStopSlideshow",
            "BRFullscreenPreviewController::toggleFullScreenPreview",
            "KMFHost::toggleFullScreen",
            "KMFHost::showMinimized",
            "KMFHost::showMaximized",
            "KMFHost::showSecondaryWindow",
            "KMFHost::setSecondaryWindowFullScreen",
            "BRPlugin::onViewModeMapView"};
}

inline QString jsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

// Sweeps browse's menus over `photos` (all in `folder`, shown in the grid)
// with all of them selected, then one, then none; `extraSkip` adds
// commands not to try in this configuration.
inline void sweepWithSixOneAndNone(const QStringList& photos, const QString& folder,
                                   const QStringList& extraSkip = {}) {
    using apptest::ask;
    int selected = int(photos.size());
    auto reselect = [&] {
        ask("BRController.switchToViewMode(0)");
        const QStringList chosen = photos.mid(0, selected);
        if (selected == 0) {
            ask("BRController.selectNone()");
            return;
        }
        if (ask("BRController.selectPaths(" + jsList(chosen) + ")") != QString::number(selected)) {
            ask("BRController.openFolderInGrid('" + folder + "')");
            ask("BRController.selectPaths(" + jsList(chosen) + ")");
        }
    };
    for (const int count : {int(photos.size()), 1, 0}) {
        SCOPED_TRACE(std::to_string(count) + " selected");
        std::cout << "---- sweep with " << count << " selected\n";
        selected = count;
        reselect();
        std::vector<menusweep::Item> items;
        for (int m = 0; m < 10; ++m) {
            ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
            for (const menusweep::Item& item :
                 menusweep::parseTable(ask("BRMenus.menuTable(" + QString::number(m) + ")")))
                items.push_back(item);
        }
        const menusweep::Outcome outcome = menusweep::sweep(
            items,
            [](int id) {
                // The state of now: an earlier item may have changed it.
                for (int m = 0; m < 10; ++m)
                    ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
                ask(QString("BRMenus.triggerItem(%1)").arg(id));
            },
            allowed(), skipped() + extraSkip, reselect,
            {seenState(),
             {{"BRController::searchEditWidget", "puts the keyboard in the search field, whose cursor shows "
                                                 "it; chosen again it is there already"},
              {"sortelle",
               "opens its own window, which a run without a screen does not show (the find-similar "
               "tests drive it)"}},
             [](int id) {
                 for (int m = 0; m < 10; ++m)
                     ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
                 return ask(QString("BRMenus.itemState(%1)").arg(id)).mid(1, 1) == "c";
             },
             // As a user can: not an item of a submenu that is off.
             [](int id) {
                 for (int m = 0; m < 10; ++m)
                     ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
                 return ask(QString("BRMenus.itemReachable(%1)").arg(id)) == "true";
             }});
        std::cout << "tried " << outcome.tried << "\n";
        for (const QString& line : outcome.allowedOnlyLogged)
            std::cout << "honest: " << line.toStdString() << "\n";
        for (const QString& line : outcome.allowedNotBuilt)
            std::cout << "waits: " << line.toStdString() << "\n";
        EXPECT_GT(outcome.tried, 50);
        EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();
        // Every item does something a user sees, or says why it cannot.
        EXPECT_TRUE(outcome.onlyLogged.isEmpty()) << outcome.onlyLogged.join("\n").toStdString();
    }
}

// The grid's right-click menu swept as the menu bar is: every entry a user
// can reach (its submenus on) with all of `photos`, one and none selected,
// and every entry that is off says why in its tooltip. With `detailView`
// the same menu of browse's detail view (view mode 1), with the photos
// selected in the grid first.
// Entries are named by their object name, or by their text where the menu
// gives them none (the ratings and labels).
inline void sweepContextMenuWithSixOneAndNone(const QStringList& photos, const QString& folder,
                                              const QStringList& skip, bool detailView = false) {
    using apptest::ask;
    int selected = int(photos.size());
    auto reselect = [&] {
        ask("BRController.switchToViewMode(0)");
        if (selected == 0) {
            ask("BRController.selectNone()");
            return;
        }
        if (detailView) {
            const QStringList chosen = photos.mid(0, selected);
            if (ask("BRController.selectPaths(" + jsList(chosen) + ")") != QString::number(selected)) {
                ask("BRController.openFolderInGrid('" + folder + "')");
                ask("BRController.selectPaths(" + jsList(chosen) + ")");
            }
            ask("BRController.switchToViewMode(1)");
            return;
        }
        const QStringList chosen = photos.mid(0, selected);
        if (ask("BRController.selectPaths(" + jsList(chosen) + ")") != QString::number(selected)) {
            ask("BRController.openFolderInGrid('" + folder + "')");
            ask("BRController.selectPaths(" + jsList(chosen) + ")");
        }
    };
    for (const int count : {int(photos.size()), 1, 0}) {
        if (detailView && count == 0) continue; // the detail view shows a photo
        SCOPED_TRACE(std::to_string(count) + " selected (right-click menu" +
                     (detailView ? std::string(" of the detail view)") : std::string(")")));
        selected = count;
        reselect();
        // Entries that are off say why.
        QStringList silentOff;
        for (const QString& row : ask("BRController.contextMenuOffEntries().join('\\n')").split('\n'))
            if (!row.isEmpty() && row.section('|', 2).isEmpty()) silentOff << row.section('|', 0, 1);
        EXPECT_TRUE(silentOff.isEmpty()) << "off without saying why:\n" << silentOff.join("\n").toStdString();
        // "name enabled text", submenu entries indented under their title.
        struct Entry {
            QString name, text;
        };
        std::vector<Entry> entries;
        std::vector<menusweep::Item> items;
        std::vector<bool> children;
        bool parentOn = true;
        for (const QString& line : ask("BRController.contextMenuEntries().join('\\n')").split('\n')) {
            const bool child = line.startsWith("  ");
            const QString t = line.trimmed();
            const QString name = t.section(' ', 0, 0);
            if (t == "-" || t.isEmpty()) continue;
            const bool on = t.section(' ', 1, 1) == "1";
            QString text = t.section(' ', 2);
            const int key = text.lastIndexOf(" [");
            if (key > 0) text = text.left(key);
            if (!child) parentOn = on;
            menusweep::Item item;
            item.id = int(entries.size());
            item.text = text;
            item.command = name == "-" ? text : name;
            item.enabled = on && (!child || parentOn);
            item.visible = true;
            // A title of a submenu only opens it.
            if (child && !items.empty() && !children.back()) items.back().submenu = true;
            entries.push_back({name == "-" ? QString() : name, text});
            items.push_back(item);
            children.push_back(child);
        }
        const menusweep::Outcome outcome =
            menusweep::sweep(items,
                             [&entries](int id) {
                                 const auto& e = entries[size_t(id)];
                                 ask(QString("BRController.triggerContextEntryText('%1', '%2')")
                                         .arg(e.name, QString(e.text).replace("'", "\\'")));
                             },
                             allowed(), skip, reselect, {seenState(), {}, {}, {}});
        std::cout << "right-click menu: tried " << outcome.tried << "\n";
        EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();
        EXPECT_TRUE(outcome.onlyLogged.isEmpty()) << outcome.onlyLogged.join("\n").toStdString();
    }
}

} // namespace browsemenusweep
