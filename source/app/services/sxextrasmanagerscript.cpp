/*
 * Drives the extras dialog from script calls by looking up SXAssetMgrDlg::current() whenever it is
 * needed, so no member keeps a pointer to it. Without a dialog the queries answer false, zero or
 * an empty value, while open() is the reverse and refuses when one exists. open(), press() and
 * close() queue their work on a zero timer and return first, because running the dialog would hold
 * the caller until it closes; true from them means queued, not done.
 */
#include "sxextrasmanagerscript.h"

#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "sxassetmgr.h"
#include "sxassetmgrdlg.h"
#include "sxmainwindow.h"

SXExtrasManagerScript::SXExtrasManagerScript(QObject* parent) : QObject(parent) {}

bool SXExtrasManagerScript::open(int page) {
    if (SXAssetMgrDlg::current()) return false;
    QTimer::singleShot(0, [page] {
        // Must be on before the call below, which comes back when the dialog has closed.
        // Afterwards it is off, whatever setRunsItsLoop() had set before.
        SXAssetMgrDlg::setRunsItsLoop(true);
        SXAssetMgr::instance()->showAssetManager(SXMainWindow::instance(), page);
        SXAssetMgrDlg::setRunsItsLoop(false);
    });
    return true;
}

void SXExtrasManagerScript::setRunsItsLoop(bool on) {
    SXAssetMgrDlg::setRunsItsLoop(on);
}

bool SXExtrasManagerScript::isOpen() const {
    return SXAssetMgrDlg::current() && SXAssetMgrDlg::current()->isVisible();
}

QStringList SXExtrasManagerScript::tabs() const {
    return SXAssetMgrDlg::current() ? SXAssetMgrDlg::current()->tabTitles() : QStringList();
}

QString SXExtrasManagerScript::currentTab() const {
    SXAssetMgrDlg* dialog = SXAssetMgrDlg::current();
    return dialog ? dialog->tabWidget()->tabText(dialog->tabWidget()->currentIndex()) : QString();
}

bool SXExtrasManagerScript::setCurrentTab(const QString& title) {
    SXAssetMgrDlg* dialog = SXAssetMgrDlg::current();
    if (!dialog) return false;
    // The position in tabTitles() serves as the tab widget's index, so both must keep the same
    // order.
    const int index = dialog->tabTitles().indexOf(title);
    if (index < 0) return false;
    dialog->tabWidget()->setCurrentIndex(index);
    return true;
}

QStringList SXExtrasManagerScript::categories() const {
    return SXAssetMgrDlg::current() ? SXAssetMgrDlg::current()->categoryNames() : QStringList();
}

QStringList SXExtrasManagerScript::items() const {
    return SXAssetMgrDlg::current() ? SXAssetMgrDlg::current()->itemNames() : QStringList();
}

bool SXExtrasManagerScript::selectCategory(const QString& name) {
    return SXAssetMgrDlg::current() && SXAssetMgrDlg::current()->selectCategory(name);
}

int SXExtrasManagerScript::selectItems(const QStringList& names) {
    return SXAssetMgrDlg::current() ? SXAssetMgrDlg::current()->selectItems(names) : 0;
}

QStringList SXExtrasManagerScript::buttons() const {
    return SXAssetMgrDlg::current() ? SXAssetMgrDlg::current()->buttonStates() : QStringList();
}

bool SXExtrasManagerScript::press(const QString& ending) {
    SXAssetMgrDlg* dialog = SXAssetMgrDlg::current();
    if (!dialog) return false;
    // The states carry no prefix: "BtnImport" becomes "Import" and is looked up as "Import 1", so
    // a disabled "Import 0" gives false.
    const QString key = ending.startsWith(QLatin1String("Btn")) ? ending.mid(3) : ending;
    if (!dialog->buttonStates().contains(key + QStringLiteral(" 1"))) return false;
    // Becomes null if the dialog is destroyed before the timer fires; the press is then dropped.
    QPointer<SXAssetMgrDlg> held(dialog);
    QTimer::singleShot(0, [held, ending] {
        if (held)
            held->press(ending.startsWith(QLatin1String("Btn")) ? ending : QStringLiteral("Btn") + ending);
    });
    return true;
}

bool SXExtrasManagerScript::close() {
    SXAssetMgrDlg* dialog = SXAssetMgrDlg::current();
    if (!dialog) return false;
    QPointer<SXAssetMgrDlg> held(dialog);
    QTimer::singleShot(0, [held] {
        if (held) held->accept();
    });
    return true;
}
