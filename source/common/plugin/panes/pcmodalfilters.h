#pragma once
// The filter picker a stack's header pane opens with its "Add Filter"
// button: a frame at the right edge of the window, below the button, with a
// search box, up to three columns of filter buttons and the description of
// the filter under the mouse. Pressing a button adds that filter to the
// stack through the pane registry (one undoable insert) and closes the
// picker; Escape, a click beside the picker and its close button close it
// and add nothing.
//
// The filters are the registry's listed pane descriptions. A search of
// words (two characters or more each) keeps the filters whose name or one
// of whose keywords holds any word, ignoring case.
//
// GUI thread only. A picker lives for one run.

#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QStringList>

#include "vx/widgets/TessolModalFrame.h"

class QLabel;
class QVBoxLayout;
class TessolButton;
class TessolFilterInfoPane;
class TessolSearchEdit;
class VXCoreStackPaneCtrlr;

class PCModalFilters : public TessolModalFrame {
    Q_OBJECT
public:
    // What the picker tells of one filter.
    struct Description {
        QString classID;
        QString text;
        QString copyright;
        QStringList keywords;
        QString spare1;
        QString spare2;
    };

    // `opener` gives the place the picker opens below.
    explicit PCModalFilters(QWidget* opener);
    ~PCModalFilters() override;

    // Shows the picker for the registry's filters and returns once it
    // closed (a pick or a close).
    void run(VXCoreStackPaneCtrlr* registry);
    // The picker running now, or null (the test route drives it).
    static PCModalFilters* running();

    // What the picker shows now.
    QStringList buttonTexts() const;
    QStringList searchWords() const { return mSearchWords; }
    bool showsNoResults() const;
    QString shownName() const { return mShownName; }
    TessolFilterInfoPane* infoPane() const { return mInfoPane; }
    TessolSearchEdit* searchEdit() const { return mSearch; }
    TessolButton* buttonNamed(const QString& name) const;
    bool wasClosed() const { return mClosed; }
    // The class id the last pick added (empty when none).
    QString pickedClassID() const { return mPicked; }

public slots:
    void onAddFilter(const QString& classID);
    void onTextChanged(const QString& text);
    void onFilterPressed();
    void initializeFiltersTable();
    void onModalClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateFramePosition() override;

private:
    Description& descriptionFor(const QString& name);
    QStringList collectFilterNames() const;
    void addFilterButtons(QWidget* column, QVBoxLayout* layout, const QStringList& names);
    void fitCellsTo(const QStringList& names);
    void clearFilterButtons();
    void showFilterInfo(const QString& name);
    void quit();

    QWidget* mColumns[3] = {nullptr, nullptr, nullptr};
    QVBoxLayout* mColumnLayouts[3] = {nullptr, nullptr, nullptr};
    QLabel* mNoResults = nullptr;
    TessolSearchEdit* mSearch = nullptr;
    TessolFilterInfoPane* mInfoPane = nullptr;
    VXCoreStackPaneCtrlr* mRegistry = nullptr;
    TessolButton* mHighlighted = nullptr;
    QMap<QString, QString> mNamesByClassID;
    QMap<QString, Description> mDescriptions;
    QList<TessolButton*> mButtons;
    QString mShownName;
    QString mDefaultName;
    QStringList mSearchWords;
    QEventLoop mLoop;
    QRect mAnchor;
    QSize mCellSize{120, 22};
    QString mPicked;
    bool mDefaultShown = false;
    bool mClosed = false;
};
