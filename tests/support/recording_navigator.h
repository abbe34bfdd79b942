#pragma once
// The navigator pane's controller as a module drives it, recording what it
// was asked: the photos its info view was given, whether it is enabled,
// which of its header's tab buttons show and whether its display-settings
// list is hidden.

#include <QList>
#include <QString>

#include "vx/framework/VXExploreKey.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"

namespace scalora_test {

class RecordingNavigator : public KMFNavigatorCtrlr {
public:
    void loadInfo(const VXExploreKey& key) override { loaded << key; }
    void loadSelectionInfo(const QList<VXExploreKey>& keys) override { loadedSelections << keys; }
    void loadDocumentInfo(const QString&, KMFDoc*, QObject*) override {}
    void toggleExpanded() override {}
    void setZoomButtonsEnabled(bool) override {}
    void setHistoryEnabled(bool) override {}
    void showHistoryButton(bool) override {}
    void setDisplaySettingsHidden(bool hidden) override { displaySettingsHidden = hidden; }
    void setUndoStack(QUndoStack*) override {}
    void setEnabled(bool on) override { enabled = on; }
    void selectStoredTab(int) override {}
    // Browse's grid shows the info tab alone; the edit buttons bring the
    // navigator's and the histogram's back.
    void setInfoOnly(bool on) override { editButtonsShown = !on; }
    void showEditButtons() override { editButtonsShown = true; }
    TessolRatingWidget* ratingWidget() override { return nullptr; }
    TessolLikeDislikeWidget* likeDislikeWidget() override { return nullptr; }
    TessolColorButton* colorButton() override { return nullptr; }
    void showUserMetadataWidgets(bool) override {}

    QList<VXExploreKey> loaded;
    QList<QList<VXExploreKey>> loadedSelections;
    bool enabled = false;
    bool editButtonsShown = true;
    bool displaySettingsHidden = false;
};

} // namespace scalora_test
