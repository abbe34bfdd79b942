/*
 * Lists folders that a restore could not find and lets the user locate or remove each one.
 * setMissingFolders fills the table and then runs the dialog, so it returns only when that is
 * over. A row number is also the index into mFolders and mSettled, and rows are never taken out,
 * which keeps the three in step. locate and remove do their work through SXThreadedProgressCmd and
 * settle a row only on success; mResolved counts the settled rows and decides when Done is
 * enabled.
 */
#include "sxmissingfoldersdlg.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "sxrestore.h"
#include "sxrestorecontext.h"
#include "sxthreadedprogresscmd.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"

SXMissingFoldersDlg::SXMissingFoldersDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SXMissingFoldersDlg"));
    setWindowTitle(tr("Missing Folders"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new TessolLabel(this);
    label->setObjectName(QStringLiteral("mLabel"));
    label->setWordWrap(true);
    label->setText(tr("Some folders could not be found automatically. Please find their locations below."));
    layout->addWidget(label);
    // The columns are the path, the Locate button and the Remove button; the path takes the spare
    // width.
    mTable = new QTableWidget(0, 3, this);
    mTable->setObjectName(QStringLiteral("mMissingTable"));
    mTable->horizontalHeader()->setVisible(false);
    mTable->verticalHeader()->setVisible(false);
    mTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(mTable);
    mDone = new TessolButton(this);
    mDone->setObjectName(QStringLiteral("mDone"));
    mDone->setText(tr("Done"));
    layout->addWidget(mDone, 0, Qt::AlignRight);
    connect(mDone, &QPushButton::pressed, this, &SXMissingFoldersDlg::onDone);
    resize(560, 320);
}

// Gives back the references that setMissingFolders took on the service and on each folder.
SXMissingFoldersDlg::~SXMissingFoldersDlg() {
    for (VXExploreBaseItem* item : mFolders)
        item->Release();
    if (mService) mService->Release();
}

// Takes its own references, so the caller may release its own afterwards. The items must not be
// null, while the service may be, though locate and remove then answer kVXErrBadArgument. A second
// call adds to the list instead of replacing it.
void SXMissingFoldersDlg::setMissingFolders(VXExploreService* service, bool allowClose,
                                            const QList<VXExploreBaseItem*>& folders) {
    // The new service gets its reference before the old one is released, so passing the same
    // service again can't drop its last reference in between.
    if (service) service->AddRef();
    if (mService) mService->Release();
    mService = service;
    mAllowClose = allowClose;
    for (VXExploreBaseItem* item : folders) {
        item->AddRef();
        mFolders.append(item);
        mSettled.append(false);
        const int row = mTable->rowCount();
        mTable->insertRow(row);
        mTable->setItem(row, 0, new QTableWidgetItem(item->path().platformSpecificPath()));
        auto* locateButton = new TessolButton(mTable);
        locateButton->setText(tr("Locate..."));
        // The row is captured by value and stays right because rows are only ever appended.
        connect(locateButton, &QPushButton::pressed, this, [this, row] {
            const QString folder = QFileDialog::getExistingDirectory(this, tr("Locate Folder"));
            if (!folder.isEmpty()) locate(row, folder);
        });
        mTable->setCellWidget(row, 1, locateButton);
        auto* removeButton = new TessolButton(mTable);
        removeButton->setText(tr("Remove"));
        connect(removeButton, &QPushButton::pressed, this, [this, row] { remove(row); });
        mTable->setCellWidget(row, 2, removeButton);
    }
    mDone->setEnabled(mAllowClose || mFolders.isEmpty());
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        // Headless: the seam sees the list (one path a line) and answers.
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        QStringList paths;
        for (VXExploreBaseItem* item : mFolders)
            paths.append(item->path().toString());
        request.text = paths.join('\n');
        // The answer isn't used: headless, control goes straight back to the caller, whether or
        // not the folders are settled.
        TessolDialogSeam::answer(request);
        return;
    }
    exec();
}

// Refuses a row outside the list or already settled, so no folder is handled or counted twice. On
// failure the row stays as it was, with both buttons enabled, and can be tried again.
VXResult SXMissingFoldersDlg::locate(int row, const QString& folder) {
    if (row < 0 || row >= mFolders.size() || mSettled[row] || !mService) return kVXErrBadArgument;
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    VXExploreBaseItem* item = mFolders[row];
    // The folder is remapped first, then the albums, then the sync jobs are queued; the first
    // error ends the chain. The work captures the local context and item by reference, so it must
    // be finished when execute returns.
    const VXResult result = cmd.execute(
        tr("Locating Folder"), true,
        [&](TessolProgressMgr* progress) {
            const VXResult r =
                SXRestore::remapFolder(&context, mService, item, VXQtPath(folder, true), progress);
            if (r) return r;
            if (VXResult e = context.remapAlbums(mService, progress)) return e;
            return context.queueSyncJobs();
        },
        this);
    if (result == kVXNoErr) {
        mSettled[row] = true;
        ++mResolved;
        mTable->item(row, 0)->setText(QDir::toNativeSeparators(folder));
        mTable->cellWidget(row, 1)->setEnabled(false);
        mTable->cellWidget(row, 2)->setEnabled(false);
        // With three folders and mAllowClose false, Done stays off at mResolved 1 and 2 and comes
        // on at 3.
        mDone->setEnabled(mAllowClose || mResolved == mFolders.size());
    }
    return result;
}

// Same rules as locate, but without an album step, and the row keeps showing the old path.
VXResult SXMissingFoldersDlg::remove(int row) {
    if (row < 0 || row >= mFolders.size() || mSettled[row] || !mService) return kVXErrBadArgument;
    SXRestoreContext context;
    SXThreadedProgressCmd cmd;
    VXExploreBaseItem* item = mFolders[row];
    const VXResult result = cmd.execute(
        tr("Removing Folder"), true,
        [&](TessolProgressMgr* progress) {
            if (VXResult r = SXRestore::removeFolder(&context, mService, item, progress)) return r;
            return context.queueSyncJobs();
        },
        this);
    if (result == kVXNoErr) {
        mSettled[row] = true;
        ++mResolved;
        mTable->cellWidget(row, 1)->setEnabled(false);
        mTable->cellWidget(row, 2)->setEnabled(false);
        mDone->setEnabled(mAllowClose || mResolved == mFolders.size());
    }
    return result;
}

void SXMissingFoldersDlg::onDone() {
    // Repeats the condition that enables the button, so a direct call can't accept the dialog
    // early either.
    if (mFolders.isEmpty() || mAllowClose || mResolved == mFolders.size()) accept();
}

void SXMissingFoldersDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into a reject and end exec. The key is dropped even when
    // mAllowClose is set, so Done is the way out then too.
    if (event->key() == Qt::Key_Escape) return; // every folder needs an answer first
    QDialog::keyPressEvent(event);
}
