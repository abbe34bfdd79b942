#include "sxmissingfoldersdlg.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"

namespace {

VXResult notBuiltOnce(std::atomic<bool>& logged, const char* what) {
    if (!logged.exchange(true))
        VXLogWithParams(0, "SXMissingFoldersDlg", kVXErrNotSupported, "%s is not available.\n", what);
    return kVXErrNotSupported;
}

enum Column { kRemoveColumn = 0, kPathColumn = 1, kLocateColumn = 2 };

// The row's mark ("\u274c" to remove, "\u2705" once located; empty once
// removed). Where the font has no such glyph the same mark is drawn, so the
// button never shows an empty box.
void setMark(QToolButton* button, uint codepoint) {
    button->setText(codepoint ? QString::fromUcs4(&codepoint, 1) : QString());
    if (!codepoint || QFontMetrics(button->font()).inFontUcs4(codepoint)) {
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    if (codepoint == 0x274C) {
        p.setPen(QPen(QColor(0xe0, 0x40, 0x40), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3c, 0xb0, 0x4c));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setPen(QPen(Qt::white, 2.2));
        p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 4.5)}));
    }
    p.end();
    button->setIcon(QIcon(mark));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

SXMissingFoldersContext::Factory& factoryHolder() {
    static SXMissingFoldersContext::Factory factory;
    return factory;
}

} // namespace

void SXMissingFoldersContext::setFactory(Factory factory) {
    factoryHolder() = std::move(factory);
}

std::unique_ptr<SXMissingFoldersContext> SXMissingFoldersContext::make(VXExploreService* catalog) {
    if (const Factory& factory = factoryHolder()) return factory(catalog);
    return std::make_unique<SXMissingFoldersContext>();
}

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
    mTable->horizontalHeader()->setHighlightSections(false);
    mTable->horizontalHeader()->setSectionResizeMode(kRemoveColumn, QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setSectionResizeMode(kPathColumn, QHeaderView::Stretch);
    mTable->horizontalHeader()->setSectionResizeMode(kLocateColumn, QHeaderView::ResizeToContents);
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
        auto* removeButton = new TessolToolButton(mTable);
        setMark(removeButton, 0x274C);
        removeButton->setCheckable(false);
        connect(removeButton, &QToolButton::pressed, this, [this, row] { remove(row); });
        mTable->setCellWidget(row, kRemoveColumn, removeButton);
        // The path is the cell's text as it is: never a format.
        auto* pathItem = new QTableWidgetItem(item->path().platformSpecificPath());
        pathItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mTable->setItem(row, kPathColumn, pathItem);
        auto* locateButton = new TessolButton(mTable);
        locateButton->setText(tr("Locate..."));
        connect(locateButton, &QPushButton::pressed, this, [this, row] { locateFolder(row); });
        mTable->setCellWidget(row, kLocateColumn, locateButton);
    }
    // After a restore every folder needs an answer before Done.
    mDone->setEnabled(mFolders.isEmpty() || mAllowClose);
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

VXResult SXMissingFoldersDlg::locateFolder(int row) {
    if (row < 0 || row >= mFolders.size() || mSettled[row]) return kVXErrBadArgument;
    const QString folder = TessolDialogSeam::getExistingDirectory(this, tr("Choose a folder  "), QString());
    if (folder.isEmpty()) return kVXErrCancelled;
    return locate(row, folder);
}

VXResult SXMissingFoldersDlg::locate(int row, const QString& folder) {
    if (row < 0 || row >= mFolders.size() || mSettled[row] || folder.isEmpty()) return kVXErrBadArgument;
    const VXQtPath chosen(QDir::cleanPath(folder), true);
    if (chosen.filename() != VXQtPath(QDir::cleanPath(mFolders[row]->path().toString()), true).filename() &&
        TessolMessageBox::question(
            this, tr("Names do not Match"),
            tr("The name of the folder you have chosen does not match. Do you want to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return kVXErrCancelled;
    SXMissingFoldersContext fallback;
    SXMissingFoldersContext* context = mContext ? mContext : &fallback;
    const VXResult result = context->locate(mFolders[row], chosen.toString(), this);
    if (result == kVXNoErr) {
        settle(row, Outcome::kLocated, chosen.platformSpecificPath());
    } else if (result != kVXErrCancelled) {
        // The catalog still points at the old place: the row stays open.
        TessolMessageBox::warning(
            this, tr("Missing Folders"),
            tr("\u201c%1\u201d could not be used for the missing folder \u201c%2\u201d (error %3). The "
               "folder "
               "is still missing.")
                .arg(chosen.platformSpecificPath(), mFolders[row]->path().platformSpecificPath())
                .arg(result),
            QMessageBox::Ok);
    }
    return result;
}

VXResult SXMissingFoldersDlg::remove(int row) {
    if (row < 0 || row >= mFolders.size() || mSettled[row]) return kVXErrBadArgument;
    SXMissingFoldersContext fallback;
    SXMissingFoldersContext* context = mContext ? mContext : &fallback;
    const VXResult result = context->remove(mFolders[row], this);
    if (result == kVXErrCancelled) return result;
    if (result == kVXNoErr)
        settle(row, Outcome::kRemoved, QString());
    else
        settle(row, Outcome::kRemoveFailed,
               tr("%1 (could not be removed: error %2)")
                   .arg(mFolders[row]->path().platformSpecificPath())
                   .arg(result));
    return result;
}

void SXMissingFoldersDlg::settle(int row, Outcome outcome, const QString& text) {
    mSettled[row] = true;
    ++mResolved;
    if (outcome == Outcome::kRemoveFailed) ++mFailed;
    if (!text.isEmpty()) mTable->item(row, kPathColumn)->setText(text);
    mTable->cellWidget(row, kLocateColumn)->setVisible(false);
    auto* removeButton = qobject_cast<QToolButton*>(mTable->cellWidget(row, kRemoveColumn));
    setMark(removeButton, outcome == Outcome::kLocated ? 0x2705 : 0);
    removeButton->setEnabled(false);
    if (mResolved == mFolders.size()) mDone->setEnabled(true);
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
