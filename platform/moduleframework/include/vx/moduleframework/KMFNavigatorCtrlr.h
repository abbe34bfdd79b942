#pragma once
// The navigator pane as modules drive it: the application's navigator
// controller implements it and the host hands it out (KMFHost::
// navigatorCtrlr). Tabs: 1 navigator, 3 histogram, 4 info, 5 history; mode
// groups: 1 the ordinary case, 2 the edit module, 3 an image editor's
// hand-off, 0 the current one. GUI thread only.

#include <QList>
#include <QString>

class KMFDoc;
class QObject;
class QUndoStack;
class TessolColorButton;
class TessolLikeDislikeWidget;
class TessolRatingWidget;
class VXExploreKey;

class KMFNavigatorCtrlr {
public:
    // The info view shows a catalog photo; an invalid key clears it.
    virtual void loadInfo(const VXExploreKey& key) = 0;
    // The info view shows a selection of catalog photos: what they share,
    // and where they differ that they do (one key: loadInfo).
    virtual void loadSelectionInfo(const QList<VXExploreKey>& keys) = 0;
    // The info view shows an open document (its file path and settings).
    virtual void loadDocumentInfo(const QString& path, KMFDoc* document, QObject* settingsModel) = 0;
    virtual void toggleExpanded() = 0;
    virtual void setZoomButtonsEnabled(bool enabled) = 0;
    virtual void setHistoryEnabled(bool enabled) = 0;
    virtual void showHistoryButton(bool show) = 0;
    virtual void setDisplaySettingsHidden(bool hidden) = 0;
    virtual void setUndoStack(QUndoStack* stack) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void selectStoredTab(int group) = 0;
    virtual void setInfoOnly(bool on) = 0;
    virtual void showEditButtons() = 0;
    // Null where the info view has none.
    virtual TessolRatingWidget* ratingWidget() = 0;
    virtual TessolLikeDislikeWidget* likeDislikeWidget() = 0;
    virtual TessolColorButton* colorButton() = 0;
    virtual void showUserMetadataWidgets(bool show) = 0;

protected:
    ~KMFNavigatorCtrlr() = default;
};
