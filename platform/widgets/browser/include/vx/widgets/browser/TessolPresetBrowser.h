#pragma once
// The preset and filter browsers of the left panel's "Presets" and
// "Filters" tabs. A browser shows one category of its model at a time (the
// top level first): its sub-categories, then its presets, as thumbnails (a
// grid of the browser engine) or as a list. A double click enters a
// category or activates a preset; the bar above goes back up and switches
// the view. Until a model is added the browser says there is nothing to
// browse.
//
// GUI thread only.

#include <QList>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolFilterStylePreview.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TessolGraphicsView;
class TessolPresetBrowserController;

class TessolPresetBrowser : public QWidget {
    Q_OBJECT
public:
    enum ViewMode : int32_t { kThumbnailView = 0, kListView = 1 };

    explicit TessolPresetBrowser(QWidget* parent = nullptr);
    ~TessolPresetBrowser() override;
    void setEmptyText(const QString& text);
    QString emptyText() const;

    // The grid view the thumbnail controller draws into, and the list.
    TessolGraphicsView* graphicsView() const { return mGraphicsView; }
    QListWidget* listWidget() const { return mList; }
    // The thumbnail controller (borrowed; a child of the browser).
    void setController(TessolPresetBrowserController* controller);
    TessolPresetBrowserController* controller() const { return mController; }
    // The model, with the category kind the browser answers to and the
    // catalog key and path of the place it shows (empty: the store's own).
    void addModel(VXNDModelAdapter* adapter, int32_t categoryKind, const VXExploreKey& catalogKey,
                  const VXQtPath& path);
    VXNDModelAdapter* adapter() const { return mAdapter; }
    int32_t categoryKind() const { return mCategoryKind; }
    void setGridSetting(int32_t setting) { mGridSetting = setting; }
    int32_t gridSetting() const { return mGridSetting; }

    void setThumbnailView();
    void setListView();
    // The chosen view (thumbnails may still show as a list, below).
    int32_t viewMode() const { return mViewMode; }
    // Whether thumbnails are offered at all (a module without preset
    // pictures switches them off: the list shows whatever the view mode).
    void setThumbnailsSupported(bool supported);
    // A line shown above the presets (empty: none), such as why the shown
    // photo takes no preset.
    void setMessage(const QString& text);
    QString message() const;
    // The Opacity control above the presets: the shown photo's master
    // opacity in percent (negative hides the control; no signal goes out).
    // The user's change goes out as masterOpacityChanged once it is made
    // (the slider released, a number typed).
    void setMasterOpacity(int percent);
    int masterOpacity() const; // -1 while hidden
    class TessolHSliderEditWidget* masterOpacitySlider() const {
        return mOpacity;
    }
    bool thumbnailsSupported() const { return mThumbnailsSupported; }
    // Whether the grid is what shows now.
    bool showsThumbnails() const { return mThumbnailsSupported && mViewMode == kThumbnailView; }

    // Enters a category of the browser's kind; false (the browser stays)
    // for another kind or a category the model does not list.
    bool enterPresetCategory(int32_t kind, const VXExploreKey& key);
    VXExploreKey currentCategory() const { return mCategory; }
    QString currentCategoryPath() const;
    void showTopLevel();
    // Lists the current category again (the top level when it went away).
    void refresh();
    // Lists nothing until a category or the top level is shown again.
    void clear();
    bool isCleared() const { return mCleared; }
    // Goes up one level; false at the top.
    bool goUp();

    // What is listed now, in order.
    const QList<VXNDModelAdapter::Row>& rows() const { return mRows; }
    VXExploreKey selectedKey() const;
    QString selectedPresetId() const;
    // Selects a listed row; false when the key is not listed.
    bool selectKey(const VXExploreKey& key);
    // What a double click does: a category is entered, a preset activated
    // (unless a click just applied it, see below).
    bool activateKey(const VXExploreKey& key);
    // Whether a plain click on a preset (released without a drag) applies
    // it (presetActivated): the filter browser's styles are tried by a
    // click. The double click that may follow applies nothing more.
    void setAppliesOnClick(bool on) { mAppliesOnClick = on; }
    bool appliesOnClick() const { return mAppliesOnClick; }

    // A widget of the active module shown above the list (null: none). The
    // module keeps it: the browser gives it back (hidden, without parent)
    // when another one, or none, is set.
    void setModuleWidget(QWidget* widget);
    QWidget* moduleWidget() const { return mModuleWidget; }

signals:
    // The category shown changed (the empty key: the top level).
    void categoryChanged(const VXExploreKey& key);
    void presetActivated(const QString& presetId);
    void selectionChanged();
    void viewModeChanged(int32_t mode);
    // Opacities 0 ... 1: the one the control showed, the one the user set.
    void masterOpacityChanged(float before, float after);
    // A right click on a listed row or the empty area (global position).
    void contextMenuRequested(const QPoint& globalPos);

protected:
    VXExploreKey keyOfItem(const QListWidgetItem* item) const;

    QLabel* mEmpty;
    QLabel* mMessage = nullptr;
    class TessolHSliderEditWidget* mOpacity = nullptr;
    int mOpacityShown = 100; // the value last shown or reported

private:
    void showCategory(const VXExploreKey& category, bool announce);
    void clickedKey(const VXExploreKey& key);
    void updateViews();
    void fillList();

    QVBoxLayout* mModuleSlot = nullptr;
    QToolButton* mUp = nullptr;
    QLabel* mTitle = nullptr;
    QToolButton* mThumbsButton = nullptr;
    QToolButton* mListButton = nullptr;
    QStackedWidget* mStack = nullptr;
    TessolGraphicsView* mGraphicsView = nullptr;
    QListWidget* mList = nullptr;
    TessolPresetBrowserController* mController = nullptr;
    VXNDModelAdapter* mAdapter = nullptr;
    QPointer<QWidget> mModuleWidget;
    int32_t mCategoryKind = -1;
    int32_t mGridSetting = 0;
    int32_t mViewMode = kThumbnailView;
    bool mThumbnailsSupported = true;
    bool mCleared = false;
    bool mAppliesOnClick = false;
    // The preset a click applied last, and when (a double click's second
    // press comes within the double-click interval).
    VXExploreKey mClickApplied;
    QElapsedTimer mClickAppliedAt;
    VXExploreKey mCategory;
    QList<VXNDModelAdapter::Row> mRows;
};

// The filter browser lists the filters' styles. While its style preview is
// on, the pointer resting on a listed row (a filter's category or one of
// its styles) asks for the filter's card (showStylePreview, with the
// filter's English name as the name); moving to another row, leaving the
// list or turning the preview off closes it (closeStylePreview).
class TessolFilterBrowser : public TessolPresetBrowser {
    Q_OBJECT
public:
    // How long the pointer rests on a row before its card is asked for.
    static constexpr int kStylePreviewDelayMs = 600;

    explicit TessolFilterBrowser(QWidget* parent = nullptr);
    // Whether the description and preview of the selected filter are shown.
    void setFilterStylePreviewEnabled(bool enabled);
    bool isFilterStylePreviewEnabled() const { return mPreview; }
    // The filter a listed key belongs to: the name of its top-level
    // category (empty for a key never listed).
    QString filterNameOf(const VXExploreKey& key) const;
    // Asks for the card of the filter of `key` as the resting pointer does
    // (nothing while the preview is off or the key names no filter); true
    // when it was asked for.
    bool requestStylePreview(const VXExploreKey& key);
    // The key whose card was asked for last (invalid once closed).
    VXExploreKey previewedKey() const { return mPreviewed; }

public slots:
    // The user's toggle: changes the state and reports it.
    void toggleFilterStylePreview(bool enabled);
    // Closes the card shown, if any.
    void closeStylePreviewIfShown();

signals:
    void filterStylePreviewSettingChanged(bool enabled);
    // The card of a filter: the answer completes the options and shows it.
    void showStylePreview(TessolFilterStylePreview::Options& options);
    void closeStylePreview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The listed key under a point of the list's or the grid's viewport.
    VXExploreKey keyAt(QObject* viewport, const QPoint& pos) const;
    void onRestTimeout();

    bool mPreview = false;
    QTimer* mRestTimer = nullptr;
    QPointer<QObject> mRestViewport;
    QPoint mRestPos;
    VXExploreKey mPreviewed;
};
