#include "sxmissingfoldersdlg.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"

namespace {

VXResult notBuiltOnce(std::atomic<bool>& logged, const char* what) {
    if (!logged.exchange(true))
        VXLogWithParams(0, "SXMissingFoldersDlg", kVXErrNotSupported, "%s is not available.\n", what);
    return kVXErrNotSupported;
}

enum Column { kLocateColumn = 0, kPathColumn = 1, kRemoveColumn = 2 };

} // namespace

VXResult SXMissingFoldersContext::locate(VXExploreBaseItem*, const QString&, QWidget*) {
    static std::atomic<bool> logged{false};
    return notBuiltOnce(logged, "Locating a missing folder");
}

VXResult SXMissingFoldersContext::remove(VXExploreBaseItem*, QWidget*) {
    static std::atomic<bool> logged{false};
    return notBuiltOnce(logged, "Removing a missing folder");
}

SXMissingFoldersDlg::SXMissingFoldersDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SXMissingFoldersDlg"));
    setWindowTitle(tr("Missing Folders"));
    // No close button: every folder needs an answer, or Done.
    setWindowFlags((windowFlags() & ~Qt::WindowCloseButtonHint) | Qt::CustomizeWindowHint);

    auto* layout = new QVBoxLayout(this);
    auto* topPane = new QWidget(this);
    topPane->setObjectName(QStringLiteral("topPane"));
    auto* topLayout = new QVBoxLayout(topPane);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new TessolLabel(topPane);
    label->setObjectName(QStringLiteral("mLabel"));
    label->setWordWrap(true);
    label->setText(tr("Some folders could not be found automatically. Please find their locations below."));
    topLayout->addWidget(label);
    layout->addWidget(topPane);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);

    mTable = new QTableWidget(0, 3, this);
    mTable->setObjectName(QStringLiteral("mMissingTable"));
    mTable->setHorizontalHeaderLabels({QString(), tr("Path"), QString()});
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mTable->verticalHeader()->setVisible(false);
    mTable->horizontalHeader()->setSectionResizeMode(kLocateColumn, QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
    mTable->horizontalHeader()->setSectionResizeMode(kRemoveColumn, QHeaderView::ResizeToContents);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(mTable);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_3"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addStretch(1);
    mDone = new TessolButton(buttons);
    mDone->setObjectName(QStringLiteral("mDone"));
    mDone->setText(tr("Done"));
    buttonsLayout->addWidget(mDone);
    layout->addWidget(buttons);
    connect(mDone, &QPushButton::pressed, this, &SXMissingFoldersDlg::onDone);

    setStyleSheet(QStringLiteral(" SXMissingFoldersDlg { background-color: %1; }")
                      .arg(VXTheme::toString(VXTheme::BACKGROUND_COLOR)) +
                  VXWidgetsReplaceThemedProperties(QStringLiteral(
                      "QFrame[frameShape=\"4\"][frameShadow=\"16\"][lineWidth=\"1\"][midLineWidth=\"0\"],"
                      "QFrame[frameShape=\"5\"][frameShadow=\"1\"][lineWidth=\"1\"][midLineWidth=\"0\"]"
                      " { color: THEME_LINE_SEPARATOR_COLOR; min-height: 18px; }"
                      " QLabel#mLabel { color: THEME_TEXT_COLOR; }")));
    mTable->setStyleSheet(
        VXWidgetsGetThemedStyleSheet(QStringLiteral(":/VXWidgets/StyleSheets/TessolScrollArea.stylesheet")) +
        VXWidgetsReplaceThemedProperties(
            QStringLiteral(" QTableWidget { color: THEME_TEXT_COLOR; background: transparent; }"
                           " QHeaderView::section { border: none; padding: 0px; color: THEME_TEXT_COLOR;"
                           " background-color: THEME_PANE_BACKGROUND_COLOR; }")));
    resize(620, 320);
}

SXMissingFoldersDlg::~SXMissingFoldersDlg() {
    for (VXExploreBaseItem* item : mFolders)
        item->Release();
}

void SXMissingFoldersDlg::setMissingFolders(const QList<VXExploreBaseItem*>& folders,
                                            SXMissingFoldersContext* context, bool allowClose) {
    mContext = context;
    mAllowClose = allowClose;
    for (VXExploreBaseItem* item : folders) {
        if (!item) continue;
        item->AddRef();
        mFolders.append(item);
        mSettled.append(false);
        const int row = mTable->rowCount();
        mTable->insertRow(row);
        auto* locateButton = new TessolButton(mTable);
        locateButton->setText(tr("Locate..."));
        connect(locateButton, &QPushButton::pressed, this, [this, row] {
            const QString folder =
                TessolDialogSeam::getExistingDirectory(this, tr("Locate Folder"), QString());
            if (!folder.isEmpty()) locate(row, folder);
        });
        mTable->setCellWidget(row, kLocateColumn, locateButton);
        // The path is the cell's text as it is: never a format.
        mTable->setItem(row, kPathColumn, new QTableWidgetItem(item->path().platformSpecificPath()));
        auto* removeButton = new TessolButton(mTable);
        removeButton->setText(tr("Remove"));
        connect(removeButton, &QPushButton::pressed, this, [this, row] { remove(row); });
        mTable->setCellWidget(row, kRemoveColumn, removeButton);
    }
    mDone->setEnabled(true);
}

int SXMissingFoldersDlg::run() {
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        QStringList paths;
        for (VXExploreBaseItem* item : mFolders)
            paths.append(item->path().toString());
        request.text = paths.join('\n');
        return TessolDialogSeam::answer(request);
    }
    return exec();
}

VXResult SXMissingFoldersDlg::locate(int row, const QString& folder) {
    if (row < 0 || row >= mFolders.size() || mSettled[row] || folder.isEmpty()) return kVXErrBadArgument;
    SXMissingFoldersContext fallback;
    SXMissingFoldersContext* context = mContext ? mContext : &fallback;
    const VXResult result = context->locate(mFolders[row], folder, this);
    if (result == kVXNoErr) settle(row, QDir::toNativeSeparators(folder));
    return result;
}

VXResult SXMissingFoldersDlg::remove(int row) {
    if (row < 0 || row >= mFolders.size() || mSettled[row]) return kVXErrBadArgument;
    SXMissingFoldersContext fallback;
    SXMissingFoldersContext* context = mContext ? mContext : &fallback;
    const VXResult result = context->remove(mFolders[row], this);
    if (result == kVXNoErr) settle(row, QString());
    return result;
}

void SXMissingFoldersDlg::settle(int row, const QString& shownPath) {
    mSettled[row] = true;
    ++mResolved;
    if (!shownPath.isEmpty()) mTable->item(row, kPathColumn)->setText(shownPath);
    mTable->cellWidget(row, kLocateColumn)->setEnabled(false);
    mTable->cellWidget(row, kRemoveColumn)->setEnabled(false);
}

bool SXMissingFoldersDlg::mayClose() const {
    return mFolders.isEmpty() || mAllowClose || mResolved == mFolders.size();
}

void SXMissingFoldersDlg::onDone() {
    if (mayClose()) accept();
}

void SXMissingFoldersDlg::reject() {
    if (mayClose()) QDialog::reject();
}

void SXMissingFoldersDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return; // every folder needs an answer first
    QDialog::keyPressEvent(event);
}

#include "moc_sxmissingfoldersdlg.cpp"
