#pragma once
// The test route's ExtrasManager object: opens the Extras Manager at a page
// code (as File > Manage Extras and the logo pane's "Import..." do) and
// drives the dialog while it runs: its tabs, the current tab's categories,
// extras and button states, selections and button presses. Reached only
// through the test route, which runs nothing without its token. GUI
// thread only.

#include <QObject>
#include <QStringList>

class SXExtrasManagerScript : public QObject {
    Q_OBJECT
public:
    explicit SXExtrasManagerScript(QObject* parent = nullptr);

    // Opens the dialog once the current request has returned; it runs its
    // own loop (also on a headless run) until it is closed.
    Q_INVOKABLE bool open(int page);
    // While on, the dialog opened by any caller (a pane's Import...) runs
    // its own loop for the script to drive, as open() has it.
    Q_INVOKABLE void setRunsItsLoop(bool on);
    Q_INVOKABLE bool isOpen() const;
    Q_INVOKABLE QStringList tabs() const;
    Q_INVOKABLE QString currentTab() const;
    Q_INVOKABLE bool setCurrentTab(const QString& title);
    Q_INVOKABLE QStringList categories() const;
    Q_INVOKABLE QStringList items() const;
    Q_INVOKABLE bool selectCategory(const QString& name);
    Q_INVOKABLE int selectItems(const QStringList& names);
    // "Import 1", "DeleteCategory 0"...
    Q_INVOKABLE QStringList buttons() const;
    // Presses a button by its ending ("BtnImport", "BtnDeleteItem"...) once
    // the current request has returned; false when there is no such
    // enabled button.
    Q_INVOKABLE bool press(const QString& ending);
    // Closes the dialog as its Close button does.
    Q_INVOKABLE bool close();
};
