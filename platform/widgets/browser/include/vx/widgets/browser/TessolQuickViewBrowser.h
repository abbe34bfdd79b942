#pragma once
// The quick view browser: a window over the main window that shows the
// category the preset browser (or filter browser) shows, with large cells,
// so that the user picks a look without opening the left panel. Each
// preset's cell is the picture the browser's model makes of it (the photo
// with the preset over its own settings, or the placeholder while that is
// being made, or when there is no photo); a category's cell is a folder.
// A double click (or Return) on a category enters it in the browser too,
// on a preset applies it as a double click in the browser does; Back goes
// up a level, Escape closes the window. The size of the cells follows the
// browser's grid setting ("LastQVBGridSetting"). An empty category says so
// in the browser's words.
//
// It follows the browser: the category shown, the store's changes and the
// previews as they are made. GUI thread only.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TessolPresetBrowser;

class TessolQuickViewBrowser : public QWidget {
    Q_OBJECT
public:
    // What applying a preset does (the facade's apply: the module's
    // listeners with mode 0); its code is the answer of activate.
    using ApplyFn = std::function<VXResult(const QString& presetId)>;

    // Over the browser (borrowed); a top-level tool window of `parent`.
    TessolQuickViewBrowser(TessolPresetBrowser* browser, ApplyFn apply, QWidget* parent = nullptr);
    ~TessolQuickViewBrowser() override;

    // The cell of a grid setting: 1 (smallest) to 10, other values as the
    // nearest of those; the picture is 4:3.
    static QSize cellSizeFor(int32_t gridSetting);
    QSize cellSize() const { return mCellSize; }

    // Lists the browser's current category again (with the cells' size
    // taken from the browser's grid setting).
    void reload();
    // The shown rows as "[category]" or the preset's name, in order.
    QStringList shownNames() const;
    // The row's cell as drawn now (null for a row that is not shown).
    QImage cellImage(int row) const;
    QString title() const;
    // The line shown in place of an empty category (empty while rows show).
    QString emptyText() const;
    // What a double click on the row does: a category is entered, a preset
    // applied (the apply function's code; 1016 for a row that is not
    // shown, 1026 without a browser).
    VXResult activate(int row);
    // Back: the browser goes up a level; false at the top.
    bool goUp();

    QListWidget* listWidget() const { return mList; }

signals:
    // The window was closed or hidden.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage imageOf(const VXExploreKey& key, bool category) const;
    void updateCell(const VXExploreKey& key);
    void scheduleReload();

    QPointer<TessolPresetBrowser> mBrowser;
    ApplyFn mApply;
    QToolButton* mUp = nullptr;
    QLabel* mTitle = nullptr;
    // The browser's own words for an empty category ("No presets").
    QLabel* mEmpty = nullptr;
    QListWidget* mList = nullptr;
    QSize mCellSize;
    bool mReloadPending = false;
};
