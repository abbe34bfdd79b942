#pragma once
// A column of panes, the content of the side panels. A pane has a header
// that collapses and expands it; in solo mode expanding one pane collapses
// the others. Panes can be made selectable (clicking a header marks the pane
// current).

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

// Any widget the column holds.
class TessolPaneBase : public QWidget {
    Q_OBJECT
public:
    explicit TessolPaneBase(QWidget* parent = nullptr);
    virtual QString paneTitle() const { return objectName(); }
};

// A pane with a header (title and collapse arrow) over its controls.
class TessolPaneControlsWidget : public TessolPaneBase {
    Q_OBJECT
public:
    explicit TessolPaneControlsWidget(const QString& title, QWidget* parent = nullptr);
    QString paneTitle() const override { return mTitle; }
    void setTitle(const QString& title);
    // The controls shown below the header (the pane takes it).
    void setControls(QWidget* controls);
    QWidget* controls() const { return mControls; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }

signals:
    void expandedChanged(bool expanded);
    void headerClicked();

private:
    QString mTitle;
    QToolButton* mHeader;
    QVBoxLayout* mLayout;
    QWidget* mControls = nullptr;
    bool mExpanded = true;
};

class TessolPanes : public QWidget {
    Q_OBJECT
public:
    explicit TessolPanes(QWidget* parent = nullptr);

    // Appends a controls pane; answers its index (-1 for null or a pane the
    // column holds already).
    int addControlsWidget(TessolPaneControlsWidget* pane);
    // Takes it out (hidden, not deleted); false when not held.
    bool removeControlsWidget(TessolPaneControlsWidget* pane);
    void setPaneVisible(TessolPaneControlsWidget* pane, bool visible);
    // Any other pane widget.
    int addPane(TessolPaneBase* pane);
    bool removePane(TessolPaneBase* pane);

    int paneCount() const { return mPanes.size(); }
    TessolPaneBase* paneAt(int index) const { return mPanes.value(index); }
    TessolPaneControlsWidget* controlsWidgetAtIndex(int index) const;

    void setSoloPaneEnabled(bool on);
    bool isSoloPaneEnabled() const { return mSolo; }
    void setPanesSelectable(bool on) { mSelectable = on; }
    bool panesSelectable() const { return mSelectable; }
    TessolPaneBase* selectedPane() const { return mSelected; }

private:
    void connectPane(TessolPaneControlsWidget* pane);

    QVBoxLayout* mLayout;
    QList<TessolPaneBase*> mPanes;
    bool mSolo = false;
    bool mSelectable = false;
    TessolPaneBase* mSelected = nullptr;
};
