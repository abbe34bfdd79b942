/*
 * Builds the restore warning dialog in code and hands the caller the backup the user settled on.
 * The constructor lays out the form, then loads the last backup location and enables Restore only
 * when a file is there. chooseBackup either runs the dialog or asks the dialog seam for an answer,
 * and both routes report through mRestoreChosen. mBackupPath holds the full path, while the label
 * shows a shortened form that showPath remakes after a new choice or a resize.
 */
#include "sxrestoredlg.h"

#include <QEvent>
#include <QFileDialog>

#include <algorithm>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"

// The order matters here: widgets first, then their texts, then the sizes measured from those
// texts, and last the stored backup path, which needs mPath and mRestore to exist.
SXRestoreDlg::SXRestoreDlg(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXRestoreDlg"));
    resize(424, 149);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* widget2 = new QWidget(this);
    widget2->setObjectName(QStringLiteral("widget_2"));
    auto* verticalLayout2 = new QVBoxLayout(widget2);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* label = new TessolLabel(widget2);
    label->setObjectName(QStringLiteral("mLabel"));
    label->setMinimumSize(0, 50);
    label->setWordWrap(true);
    verticalLayout2->addWidget(label);
    auto* widget = new QWidget(widget2);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumSize(16777215, 30);
    auto* horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 8, 0, 0);
    auto* label2 = new TessolLabel(widget);
    label2->setObjectName(QStringLiteral("mLabel_2"));
    label2->setMaximumSize(40, 24);
    horizontalLayout->addWidget(label2);
    mPath = new TessolLabel(widget);
    mPath->setObjectName(QStringLiteral("mPath"));
    mPath->setMaximumSize(16777215, 24);
    // Elided by hand (showPath): a long path is shortened, never wrapped.
    mPath->setWordWrap(false);
    // Ignored keeps the label's text out of the width calculation, so a long path cannot widen the
    // dialog. It also means that setting a new text from the resize handler does not change the
    // width and start another resize.
    mPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mPath->installEventFilter(this);
    horizontalLayout->addWidget(mPath);
    auto* choose = new TessolButton(widget);
    choose->setObjectName(QStringLiteral("mChoose"));
    choose->setMaximumSize(60, 16777215);
    horizontalLayout->addWidget(choose);
    verticalLayout2->addWidget(widget);
    verticalLayout->addWidget(widget2);
    auto* widget3 = new QWidget(this);
    widget3->setObjectName(QStringLiteral("widget_3"));
    auto* horizontalLayout2 = new QHBoxLayout(widget3);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* cancel = new TessolButton(widget3);
    cancel->setObjectName(QStringLiteral("mCancel"));
    horizontalLayout2->addWidget(cancel);
    mRestore = new TessolButton(widget3);
    mRestore->setObjectName(QStringLiteral("mRestore"));
    horizontalLayout2->addWidget(mRestore);
    verticalLayout->addWidget(widget3);

    // The texts have to be in place before the size adjustments further down, because sizeHint and
    // the height of the wrapped warning are worked out from them.
    setWindowTitle(tr("Restore Data"));
    label->setText(tr("Restoring from a backup replaces your current data including all edits, metadata, "
                      "cataloged folders, albums, presets, sync settings and extras with those stored in the "
                      "backup. This can not be cancelled or undone."));
    label2->setText(tr("Backup:"));
    choose->setText(tr("Choose..."));
    cancel->setText(tr("Cancel"));
    mRestore->setText(tr("Restore"));
    QMetaObject::connectSlotsByName(this);
    // The form's sizes fit the maker's font; with ours the label, "Backup:"
    // and "Choose..." would be cut, so each gets at least the room its text
    // needs and the dialog grows to show the whole warning.
    label2->setMaximumSize(std::max(40, label2->sizeHint().width()), 24);
    // The form's width is a floor: a hint of 52 leaves the limit at 60, and a hint of 75 raises it
    // to 75.
    choose->setMaximumWidth(std::max(60, choose->sizeHint().width()));
    // The warning wraps, so its height depends on the width. At a width of 424, a needed height of
    // 190 gives a 424 by 190 dialog, while 130 keeps the form's 149.
    if (verticalLayout->hasHeightForWidth())
        resize(424, std::max(149, verticalLayout->totalHeightForWidth(424)));

    // The selector names this class, so the background colour is not applied to the child widgets.
    // It has to follow if the class is renamed.
    setStyleSheet(
        QStringLiteral("SXRestoreDlg { background-color: %1; }").arg(VXTheme::BACKGROUND_COLOR.name()));
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    // chooseBackup looks at this flag and not at the result of exec, so accepting the dialog in
    // some other way does not count as a restore.
    connect(mRestore, &QPushButton::pressed, this, [this] {
        mRestoreChosen = true;
        accept();
    });
    connect(choose, &QPushButton::pressed, this, &SXRestoreDlg::onChoose);
    mRestore->setEnabled(false);
    mBackupPath = SXSettings::sharedInstance()->lastBackupLocation();
    showPath();
    // With no stored location, or when the stored file has since been moved or deleted, Restore
    // stays disabled until the user picks a backup.
    mRestore->setEnabled(!mBackupPath.isEmpty() && QFileInfo(mBackupPath.toString()).isFile());
}

SXRestoreDlg::~SXRestoreDlg() = default;

// Shortens from the middle, so the start of the path and the file name at its end stay readable.
// The tooltip carries the whole path. The width has a floor of 40 pixels: a label squeezed to 12
// is elided as if it had 40.
void SXRestoreDlg::showPath() {
    const QString text = mBackupPath.platformSpecificPath();
    mPath->setToolTip(text);
    const int width = std::max(40, mPath->width());
    mPath->setText(mPath->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
}

// Only watches the resize and passes the event on, so the label still handles it itself.
bool SXRestoreDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPath && event->type() == QEvent::Resize) showPath();
    return QDialog::eventFilter(watched, event);
}

void SXRestoreDlg::onChoose() {
    QString chosen;
    const QString caption = tr("Choose a Backup to Restore");
    const QString filter = tr("Varnel Backup (*.%1)").arg(QStringLiteral("vxbackup"));
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        // The seam answers open dialogs the way it answers save dialogs.
        chosen = TessolDialogSeam::getSaveFileName(this, caption, mBackupPath.platformSpecificPath(), filter,
                                                   nullptr);
    } else {
        chosen = QFileDialog::getOpenFileName(this, caption, mBackupPath.platformSpecificPath(), filter);
    }
    // An empty answer means the user cancelled; the earlier path and the state of Restore are left
    // as they were.
    if (chosen.isEmpty()) return;
    mBackupPath = VXQtPath(chosen);
    mRestore->setEnabled(true);
    showPath();
}

// Returns false without touching the output when Restore was not chosen. A null pointer is
// accepted when the caller only wants the yes or no.
bool SXRestoreDlg::chooseBackup(VXQtPath* backup) {
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        // The request carries the full path and not the label's elided text, so whoever answers
        // sees which backup is meant.
        request.text = mBackupPath.toString();
        // Accepted stands for "Restore", which needs a file as on screen.
        if (TessolDialogSeam::answer(request) == QDialog::Accepted && mRestore->isEnabled())
            mRestoreChosen = true;
    } else {
        exec();
    }
    if (!mRestoreChosen) return false;
    if (backup) *backup = mBackupPath;
    return true;
}

#include "moc_sxrestoredlg.cpp"
