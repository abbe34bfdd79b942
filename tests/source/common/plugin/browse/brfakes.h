/*
 * Stands in for the window and the grid around the browse module, so its code can run without the
 * application. The host answers from plain public fields that a test may preset and later read,
 * and changes of tab travel through a small signal object to whatever slots were connected. The
 * grid works the same way: its queries answer from preset lists, and its commands only append to
 * lists. Widgets handed to the host become children of its hidden window and are deleted with it
 * unless they are taken out first.
 */
#pragma once
// A module host and a grid link for the browse module's tests: the host
// keeps a real window (shortcuts and tool-well buttons need a parent), a
// preview-mode combo box and a tab bar's state, and records what the module
// asked of it; the grid link records the controller's calls.

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "brcontrollerneighbours.h"
#include "recording_navigator.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

namespace brtest {

// Emits tabSelected(QString) as the host's tab widget does.
class TabSignals : public QObject {
    Q_OBJECT
signals:
    // Connected by its text signature below, so renaming it or changing the parameter breaks the
    // connections at run time, not at compile time.
    void tabSelected(const QString& name);
};

// A navigator that records what its info view was asked to show.
using RecordingNavigator = scalora_test::RecordingNavigator;

class FakeHost : public KMFHost {
public:
    FakeHost() {
        // Owns the combo box and the well as its children; the raw pointers to them are valid as
        // long as the window lives.
        window = std::make_unique<QWidget>();
        window->setObjectName("FakeMainWindow");
        auto* layout = new QHBoxLayout(window.get());
        combo = new TessolComboBox(window.get());
        well = new QWidget(window.get());
        // The well needs a layout from the start, as the button methods add to it without
        // checking.
        well->setLayout(new QHBoxLayout());
        layout->addWidget(combo);
        layout->addWidget(well);
        tabVisible = {{"Catalog", true}, {"Browse", true}, {"Presets", true}};
    }
    QWidget* mainWindow() override { return window.get(); }
    QWidget* viewForViewIndex(KMFViewIndex) override { return nullptr; }
    TessolComboBox* previewModeComboBox() override { return combo; }
    QWidget* previewModeControls() override { return combo; }
    void setLeftTabVisible(const QString& name, bool visible) override { tabVisible[name] = visible; }
    bool isLeftTabSelected(const QString& name) override { return selectedTab == name; }
    QString selectedLeftTabName() override { return selectedTab; }
    // The name is stored before the signal goes out, so a slot that asks for the selected tab
    // already gets the new one. Selecting the current tab again emits too.
    void selectLeftTab(const QString& name) override {
        selectedTab = name;
        emit tabs.tabSelected(name);
    }
    bool connectLeftTabSelected(QObject* receiver, const char* member) override {
        return bool(QObject::connect(&tabs, SIGNAL(tabSelected(QString)), receiver, member));
    }
    bool disconnectLeftTabSelected(QObject* receiver, const char* member) override {
        return QObject::disconnect(&tabs, SIGNAL(tabSelected(QString)), receiver, member);
    }
    void addToolButtons(const KMFToolButtonList& buttons, const QString&) override {
        // Counts calls, not buttons: a group of three adds 1. Entries without a button are
        // skipped.
        ++toolButtonGroupsAdded;
        for (const KMFToolButtonEntry& e : buttons)
            if (e.first) well->layout()->addWidget(e.first);
    }
    void setCurrentToolOptions(QWidget* options) override { currentToolOptions = options; }
    // The number is only recorded; buttons for different wells all land in the one widget.
    void addToolWellButton(TessolToolButton* button, int well2) override {
        wellOfButton[button] = well2;
        well->layout()->addWidget(button);
    }
    void removeToolWellItem(QWidget* item, int) override {
        well->layout()->removeWidget(item);
        // Without a parent the item is no longer deleted with the window, so it belongs to the
        // caller again.
        item->setParent(nullptr);
        wellOfButton.remove(item);
    }
    void trackFeature(const QString& feature) override { features << feature; }
    KMFNavigatorCtrlr* navigatorCtrlr() override { return navigator; }
    void setViewMode(KMFViewIndex, bool) override {}
    void setFilmstripVisible(bool) override {}

    std::unique_ptr<QWidget> window;
    TessolComboBox* combo = nullptr;
    QWidget* well = nullptr;
    TabSignals tabs;
    QMap<QString, bool> tabVisible;
    QString selectedTab = "Browse";
    int toolButtonGroupsAdded = 0;
    QWidget* currentToolOptions = nullptr;
    QMap<QWidget*, int> wellOfButton;
    QStringList features;
    KMFNavigatorCtrlr* navigator = nullptr; // none unless a test gives one
};

// Fill keys and selected before the controller asks; the remaining lists record its calls in
// order.
class FakeGrid : public IBRGridLink {
public:
    // The answer is whatever the test put in changes, whatever the record says.
    bool handleCatalogRecord(const VXExploreServiceChange& record) override {
        handled << record.type;
        return changes;
    }
    bool containsKey(const VXExploreKey& key) override { return keys.contains(key); }
    int32_t itemCount() override { return keys.size(); }
    // The last and the first entry of the same list: with {a, b} selected this gives b and
    // mostSelectedKey gives a. Both give an empty key when nothing is selected.
    VXExploreKey lastSelectedKey() override { return selected.isEmpty() ? VXExploreKey() : selected.last(); }
    VXExploreKey mostSelectedKey() override { return selected.isEmpty() ? VXExploreKey() : selected.first(); }
    QList<VXExploreKey> selectedPhotoKeys() override { return selected; }
    void scheduleMetadataUpdate(const VXExploreKey& key) override { metadataUpdates << key; }
    void scheduleRefreshGrid(int32_t delayMs) override { refreshes << delayMs; }
    // Keeps only the key that moves; the second key is dropped.
    void moveItem(const VXExploreKey& key, const VXExploreKey&) override { moved << key; }
    // Recorded before the callback runs, so the callback already finds the key in previews. An
    // unset callback is skipped, as calling an empty std::function throws.
    void processPreview(const VXExploreKey& key) override {
        previews << key;
        if (onProcessPreview) onProcessPreview(key);
    }

    bool changes = false;
    QList<VXExploreKey> keys;
    QList<VXExploreKey> selected;
    QList<int> handled;
    QList<VXExploreKey> metadataUpdates;
    QList<int> refreshes;
    QList<VXExploreKey> moved;
    QList<VXExploreKey> previews;
    std::function<void(const VXExploreKey&)> onProcessPreview;
};

} // namespace brtest
