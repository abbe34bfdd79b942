#pragma once
// The browse module's option bar above the grid: back and forward arrows,
// the breadcrumb trail of the shown location, a "Copy to Catalog" button
// and the search field. The bar only shows what it is given and emits what
// the user did; the browse controller decides what follows.
//
// Breadcrumbs are (text, catalog key) pairs, the root first; clicking one
// emits its key.
//
// GUI thread only.

#include <QList>
#include <QPair>
#include <QString>

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolCropOptionsBar.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TessolBrowseOptionsBar : public TessolToolOptionsBar {
    Q_OBJECT
public:
    using Breadcrumb = QPair<QString, VXExploreKey>;

    explicit TessolBrowseOptionsBar(QWidget* parent = nullptr);
    ~TessolBrowseOptionsBar() override;

    void setSearchEditVisible(bool visible);
    bool isSearchEditVisible() const;
    QString searchText() const;
    // The search field (the browse module binds it to its filter pane).
    QLineEdit* searchEdit() const { return mSearch; }

    void setCopyToCatalogVisible(bool visible);
    bool isCopyToCatalogVisible() const;
    void setCopyToCatalogButtonVisible(bool visible) { setCopyToCatalogVisible(visible); }

    // The item count shown at the bar's right ("1,204 items"); empty hides
    // it.
    void setNumberOfItemsText(const QString& text);
    QString numberOfItemsText() const;
    // When the trail is too narrow, the earlier crumbs give way first (to an
    // ellipsis, then out of sight) and the last part (the shown location or
    // the appended text) is elided in its middle last; a cut text shows
    // whole in its tool tip. The trail never takes the item count's room.
    void setEnsureAtLeastOneTabVisible(bool on);
    bool ensureAtLeastOneTabVisible() const { return mKeepLastCrumb; }
    // The trail widget (its crumbs are tool buttons "mBreadcrumb<i>").
    QWidget* breadcrumbBar() const { return mTrail; }

    // Enables the back and forward arrows.
    void setNavigationButtonsEnabled(bool left, bool right);
    bool isLeftButtonEnabled() const;
    bool isRightButtonEnabled() const;

    // Replaces the trail (the appended text goes with the old one).
    void setBreadcrumbs(const QList<Breadcrumb>& crumbs);
    QList<Breadcrumb> breadcrumbs() const { return mCrumbs; }
    // Empties the trail and the appended text.
    void reset();
    // One crumb at the end of the trail.
    void addBreadcrumb(const QString& text, const VXExploreKey& key);
    // Drops the last crumb (nothing on an empty trail).
    void back();
    // A plain text after the last crumb (the photo a view shows, say): not
    // a crumb, nothing to click; a new one replaces the old, an empty one
    // removes it.
    void appendText(const QString& text);
    QString appendedText() const { return mAppendedText; }
    // What a click on the crumb at the index does (tests and scripts); false
    // for an index out of range.
    bool clickBreadcrumb(int index);

signals:
    void leftButtonClicked();
    void rightButtonClicked();
    void breadcrumbClicked(VXExploreKey key);
    void copyToCatalogClicked();
    void searchTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTrail();
    // Fits the trail's texts into its width (elided, earlier crumbs first).
    void fitTrail();

    QToolButton* mLeft = nullptr;
    QToolButton* mRight = nullptr;
    QWidget* mTrail = nullptr;
    QHBoxLayout* mTrailLayout = nullptr;
    QPushButton* mCopyToCatalog = nullptr;
    QLineEdit* mSearch = nullptr;
    QLabel* mItemCount = nullptr;
    QList<Breadcrumb> mCrumbs;
    QString mAppendedText;
    bool mKeepLastCrumb = false;
};
