#pragma once
// The controller of one tool well (browse, non-destructive editing, resize):
// the tool buttons in the well, the nested-tools bar and the tool options
// above the preview. Clicking a tool's button brings up its options;
// clicking a nested group's button brings up the group's bar of tools and
// chooses the group's current tool: the one chosen last, which the group
// keeps across runs (the setting CurrentNestedTool-<group>, by the tool's
// code). A button's tool code comes from its widget-library class.

#include <QHash>
#include <QObject>
#include <QPointer>

#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFToolManager.h"

class QAbstractButton;
class QToolButton;
class QWidget;
class TessolHToolbar;
class TessolStackedWidget;
class TessolToolbar;

class SXToolViewCtrlr : public QObject {
    Q_OBJECT
public:
    // The window is the Qt parent; the well and the two stacks are the
    // window's and are not owned.
    SXToolViewCtrlr(QWidget* window, TessolToolbar* toolWell, TessolStackedWidget* nestedTools,
                    TessolStackedWidget* toolOptions);

    TessolToolbar* toolWell() const { return mWell; }

    // A tool button (and the options widget of its tool, may be null) into
    // the well; group is the nested bar that takes it instead (null: the
    // well).
    void addToolButton(TessolToolButton* button, QWidget* toolOptions, TessolToolbar* group);
    void removeToolButton(const KMFToolButtonEntry& entry);
    // A group of tools: the first button stands in the well (with the label
    // text), and all of them form a bar of nested tools shown above the
    // preview while the group is chosen.
    void addNestedToolButton(const KMFToolButtonList& entries, const QString& label);
    // Takes the group out; answers the bar that held it (removed from the
    // window, the caller's to delete) or null when there was no such group.
    QWidget* removeNestedToolButtons(const KMFToolButtonList& entries);
    // Checks a button; silent, without the well's signals, and the next
    // options change (the one the check would bring) is skipped.
    void setButtonChecked(QAbstractButton* button, bool silent);
    // A separator below what the well holds; removing the button or group
    // just above a separator removes the separator too.
    void addSeparator();
    int buttonCount() const;
    // The tool code of a button by its class ('PTun' for any other).
    static KMFPreviewerToolName toolCodeOfButton(const QAbstractButton* button);
    // Checks the first button of the code (silently) and shows its
    // options; a code no button has does nothing.
    void checkToolButton(KMFPreviewerToolName code);
    // The current member of the group the button stands for (null for a
    // button that is no group's).
    TessolToolButton* currentNestedTool(const QAbstractButton* groupButton) const;
    // The group button of a label (null when none).
    TessolToolButton* groupButton(const QString& label) const;
    // Every button the controller holds: the tool buttons in the order of
    // addition (the groups' members among them), then the groups' own
    // buttons in the order of the well.
    QList<TessolToolButton*> buttons() const;
    // The label of the group a button belongs to or stands for ("" for a
    // button of no group).
    QString groupOf(const QAbstractButton* button) const;
    bool isGroupButton(const QAbstractButton* button) const;
    // The label style of the groups (the setting ToolWellButtonLabelsVisible):
    // a group's button has its label under the icon, the tools of its
    // nested bar beside it; without labels, icons only.
    void setLabelsVisible(bool labels);
    static void applyWellLabelStyle(QToolButton* button, bool labels);
    static void applyNestedLabelStyle(QToolButton* button, bool labels);

public slots:
    void setCurrentToolOptions(QWidget* options);

protected:
    // The row above the preview narrower than a group's labelled tools and
    // the options beside them: the group's tools show their icons only.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group {
        TessolHToolbar* bar = nullptr;
        QString label;
        QPointer<TessolToolButton> current;
        QList<QPointer<TessolToolButton>> members;
        // Icons only for want of room, and the bar's width with labels.
        bool compact = false;
        int labelledWidth = 0;
    };
    void fitNestedLabels();
    bool mLabels = true;
    void showNested(QWidget* bar);
    // Takes an item out of the well; a separator that then stands where it
    // stood goes with it.
    void removeFromWell(QWidget* item);
    void makeCurrent(TessolToolButton* groupButton, TessolToolButton* member);
    // The group's button usable while one of its tools is, its tip saying
    // why not otherwise.
    void syncGroupState(TessolToolButton* groupButton);
    // Keeps the group's current tool under CurrentNestedTool-<group>.
    void storeCurrentTool(TessolToolButton* groupButton) const;

    TessolToolbar* mWell;
    QPointer<TessolStackedWidget> mNested;
    QPointer<TessolStackedWidget> mOptions;
    QHash<TessolToolButton*, QPointer<QWidget>> mOptionsOf;
    // The group button of each nested bar, and the bar of each group button.
    QHash<TessolToolButton*, Group> mGroups;
    // Every tool button in the order of addition (checkToolButton's order).
    QList<QPointer<TessolToolButton>> mRecords;
    QWidget* mEmptyNested = nullptr;
    // Set by a silent check: the next setCurrentToolOptions is ignored.
    bool mSkipOptions = false;
    QWidget* mEmptyOptions = nullptr;
};
