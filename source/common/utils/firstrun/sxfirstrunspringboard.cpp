/*
 * Builds the "Getting Started" page, runs it and records which row the user took and with what
 * path. run() either shows the dialog in its own event loop or, when the seam answers, calls the
 * same row actions the buttons are connected to. A cancelled chooser or a refused folder leaves
 * the page open for another try, so choice() and chosenPath() may hold leftovers and count only
 * after an accepted run. Two process-wide values, the page on screen and the flag for files handed
 * over at the start, let other code close or hold back the page.
 */
#include "sxfirstrunspringboard.h"

#include <QPointer>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "brfolderspanemodel.h"
#include "sxhostconfig.h"
#include "sximageformatlist.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"

namespace {
// Both texts are escaped because the label shows them as rich text, and the two-argument arg()
// fills both places in one pass, so a %2 inside a heading stays as it is.
QString richText(const QString& heading, const QString& text) {
    return QStringLiteral("<p style=\"margin:0\"><span style=\"font-size:12pt; font-weight:600;\">%1</span>"
                          "</p><p style=\"margin:0\">%2</p>")
        .arg(heading.toHtmlEscaped(), text.toHtmlEscaped());
}

bool isResizeProduct() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isResizeProduct();
}
} // namespace

// The buttons and the sample label have to exist before the rows, since makeRow() places them in
// its layout, which also makes the row their parent.
SXFirstRunSpringboard::SXFirstRunSpringboard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("SXFirstRunSpringboard"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(787, 384);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Getting Started"));

    const bool resize = isResizeProduct();
    mEditSinglePhotoButton = new QPushButton(resize ? tr("Resize Photo") : tr("Edit Photo"), this);
    mEditSinglePhotoButton->setObjectName(QStringLiteral("mEditSinglePhotoButton"));
    mBrowseFolderButton = new QPushButton(tr("Browse Folder"), this);
    mBrowseFolderButton->setObjectName(QStringLiteral("mBrowseFolderButton"));
    mCatalogFolderButton = new QPushButton(tr("Create Catalog"), this);
    mCatalogFolderButton->setObjectName(QStringLiteral("mCatalogFolderButton"));
    mSamplePhotoLabel = new QLabel(this);
    mSamplePhotoLabel->setObjectName(QStringLiteral("mSamplePhotoLabel"));
    mSamplePhotoLabel->setMinimumWidth(200);
    mSamplePhotoLabel->setAlignment(Qt::AlignCenter);
    mSamplePhotoLabel->setText(
        QStringLiteral("<a href=\"sample\" style=\"color:#0a7ffb; text-decoration:underline; "
                       "font-size:12pt;\">%1</a>")
            .arg(tr("Open Sample Photo").toHtmlEscaped()));
    // No sample photo ships with this build unless the product's extras
    // hold one: the link shows only then.
    mSamplePhotoLabel->setVisible(!samplePhotoPath().isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeRow("mEditWidget", resize ? tr("Resize a Single Photo") : tr("Edit a Single Photo"),
                              tr("Jump straight into editing a single photo."), mEditSinglePhotoButton,
                              mSamplePhotoLabel));
    layout->addWidget(
        makeRow("mBrowseWidget", tr("Browse a Folder"),
                tr("Browse to a folder for quick viewing, culling, and editing of your photos."),
                mBrowseFolderButton, nullptr));
    const QString catalogText =
        resize ? tr("Experience everything Scalora offers by cataloging your photos.  Varnel will not move "
                    "or hide your photos.  You can keep your photos organized and stored how you want and "
                    "Varnel will keep track of them.")
               : tr("Experience everything Varnel Lumora offers by cataloging your photos.  Varnel will not "
                    "move or hide your photos.  You can keep your photos organized and stored how you want "
                    "and Varnel will keep track of them.");
    layout->addWidget(
        makeRow("mCatalogWidget", tr("Catalog your Photos"), catalogText, mCatalogFolderButton, nullptr));
    // Takes up the spare height, so the rows stay together at the top when the dialog is enlarged.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The class selector keeps the colour on the dialog; a bare background rule would pass to the
    // buttons and labels inside it as well.
    setStyleSheet(
        QStringLiteral("%1 { background-color: %2; }")
            .arg(QString::fromLatin1(metaObject()->className()), VXThemeColors::background().name()));

    connect(mCatalogFolderButton, &QPushButton::clicked, this, &SXFirstRunSpringboard::onCatalogFolder);
    connect(mBrowseFolderButton, &QPushButton::clicked, this, &SXFirstRunSpringboard::onBrowseFolder);
    connect(mEditSinglePhotoButton, &QPushButton::clicked, this, &SXFirstRunSpringboard::onEditPhoto);
    connect(mSamplePhotoLabel, &QLabel::linkActivated, this, [this](const QString&) { onSamplePhoto(); });
}

namespace {

// The rows' pictures, drawn at 86 x 86 in the theme's light grey: a photo
// (the single photo), a folder (browsing) and a stack of photos (the
// catalog).
QPixmap rowPicture(const char* row, qreal ratio) {
    // Coordinates below are in an 86 x 86 square whatever the screen: at ratio 2 the pixmap has
    // 172 x 172 real pixels, and setting the ratio before the painter starts makes it scale the
    // drawing.
    const int side = 86;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xc8, 0xc8, 0xc8);
    const QColor accent(0x0a, 0x7f, 0xfb);
    QPen pen(ink, 3);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Draws a framed photo into r, with hills and a sun placed as fractions of it. For the 66 x 50
    // frame at (10, 18) the first peak is at about (35.1, 40.5) and the sun at about (57.5, 32)
    // with radius 5.28. The brush is cleared first because a set brush would also fill the hills;
    // the line pen is put back at the end, the accent brush is not.
    auto photo = [&](const QRectF& r) {
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 4, 4);
        QPainterPath hills;
        hills.moveTo(r.left() + 4, r.bottom() - 4);
        hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
        hills.lineTo(r.left() + r.width() * 0.58, r.top() + r.height() * 0.68);
        hills.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.55);
        hills.lineTo(r.right() - 4, r.bottom() - 4);
        p.drawPath(hills);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.28), r.width() * 0.08,
                      r.width() * 0.08);
        p.setPen(pen);
    };
    const QByteArray name(row);
    if (name == "mBrowseWidget") {
        QPainterPath folder;
        folder.moveTo(10, 24);
        folder.lineTo(32, 24);
        folder.lineTo(38, 31);
        folder.lineTo(76, 31);
        folder.lineTo(76, 70);
        folder.lineTo(10, 70);
        folder.closeSubpath();
        p.drawPath(folder);
        p.setPen(QPen(accent, 3));
        p.drawLine(QPointF(10, 40), QPointF(76, 40));
    } else if (name == "mCatalogWidget") {
        // Back to front: each card sits 8 left of and 10 below the one behind it, from (26, 12)
        // over (18, 22) to (10, 32), and the ones further back are darker.
        p.setPen(QPen(ink.darker(140), 3));
        p.drawRoundedRect(QRectF(26, 12, 50, 38), 4, 4);
        p.setPen(QPen(ink.darker(115), 3));
        p.drawRoundedRect(QRectF(18, 22, 50, 38), 4, 4);
        p.setPen(pen);
        QRectF front(10, 32, 50, 40);
        // Filling the front card hides the lines of the cards behind it; photo() then draws its
        // frame and picture on top.
        p.setBrush(VXTheme::PANE_BACKGROUND_COLOR);
        p.drawRoundedRect(front, 4, 4);
        photo(front);
    } else {
        photo(QRectF(10, 18, 66, 50));
    }
    return pixmap;
}

} // namespace

// name does three jobs: it is the row's object name, the selector of its style sheet and the key
// by which rowPicture() picks the picture. The row takes over button and below through its layout;
// below may be null.
QWidget* SXFirstRunSpringboard::makeRow(const char* name, const QString& heading, const QString& text,
                                        QPushButton* button, QLabel* below) {
    auto* row = new QWidget(this);
    row->setObjectName(QString::fromLatin1(name));
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(QStringLiteral("%1#%2 { background-color: %3 }")
                           .arg(QString::fromLatin1(row->metaObject()->className()), row->objectName(),
                                VXTheme::PANE_BACKGROUND_COLOR.name()));
    auto* h = new QHBoxLayout(row);
    auto* icon = new QLabel(row);
    icon->setObjectName(QString::fromLatin1(name) + QStringLiteral("Picture"));
    icon->setMinimumSize(86, 86);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(rowPicture(name, devicePixelRatioF()));
    h->addWidget(icon);
    h->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* description = new QLabel(richText(heading, text), row);
    description->setTextFormat(Qt::RichText);
    description->setMinimumHeight(22);
    description->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    description->setWordWrap(true);
    h->addWidget(description, 1);
    auto* column = new QVBoxLayout;
    column->addWidget(button);
    if (below) column->addWidget(below);
    h->addLayout(column);
    return row;
}

// Only a path to an existing file counts; otherwise the result is empty, which hides the link in
// the constructor and makes carryOut() open nothing.
QString SXFirstRunSpringboard::samplePhotoPath() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config) return QString();
    const QString path = config->samplesFolderPath();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

namespace {
// The page on screen, while its own loop runs.
QPointer<SXFirstRunSpringboard> gShown;
bool gStartHandedOverFiles = false;
} // namespace

void SXFirstRunSpringboard::setStartHandedOverFiles(bool handedOver) {
    gStartHandedOverFiles = handedOver;
}

bool SXFirstRunSpringboard::startHandedOverFiles() {
    return gStartHandedOverFiles;
}

// Ends the loop of exec() in run(), which then returns false. Does nothing while no page is in
// that loop, such as when the seam answers.
void SXFirstRunSpringboard::dismissShown() {
    if (gShown) gShown->reject();
}

bool SXFirstRunSpringboard::run() {
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing()) {
        gShown = this;
        const bool accepted = exec() == QDialog::Accepted;
        gShown = nullptr;
        return accepted;
    }
    // Asked again after an action stayed open (a refused folder), as the
    // dialog stays on screen for another choice.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Eight tries at most, so a responder that keeps naming a refused folder cannot hold the
        // loop forever; after the last one the page is rejected.
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = tr("Getting Started");
        request.buttons = QMessageBox::Close;
        request.escapeButton = QMessageBox::Close;
        // The order here fixes the case numbers of the switch below: the base plus 1 is the second
        // button and browses a folder. Moving or adding a button means changing both.
        request.customButtons = QStringList() << mEditSinglePhotoButton->text() << mBrowseFolderButton->text()
                                              << mCatalogFolderButton->text();
        // isHidden() rather than isVisible(): the dialog is not shown on this way, so isVisible()
        // would be false even for an offered sample photo.
        if (!mSamplePhotoLabel->isHidden()) request.customButtons.append(tr("Open Sample Photo"));
        const int answer = TessolDialogSeam::answer(request);
        if (!TessolDialogSeam::isCustomButtonAnswer(answer)) {
            reject();
            return false;
        }
        switch (answer - TessolDialogSeam::kCustomButtonAnswerBase) {
        case 0:
            onEditPhoto();
            break;
        case 1:
            onBrowseFolder();
            break;
        case 2:
            onCatalogFolder();
            break;
        case 3:
            onSamplePhoto();
            break;
        default:
            reject();
            return false;
        }
        if (result() == QDialog::Accepted) return true;
    }
    reject();
    return false;
}

void SXFirstRunSpringboard::chooseFolder(int choice, const QString& refusedTitle,
                                         const QString& refusedText) {
    // No parent, caption or start folder: the chooser opens where the
    // system's own does.
    const QString folder = TessolDialogSeam::getExistingDirectory(nullptr, QString(), QString());
    // Neither a cancelled chooser, which gives an empty path, nor a filtered folder stores
    // anything; the page just stays open.
    if (folder.isEmpty()) return;
    const VXQtPath path(folder, true);
    if (BRFoldersPaneModel::isDirectoryFiltered(path)) {
        TessolMessageBox::warning(this, refusedTitle, refusedText, QMessageBox::Ok);
        return;
    }
    mChoice = choice;
    mChosenPath = folder;
    if (QFileInfo(folder).isDir()) accept();
}

void SXFirstRunSpringboard::onCatalogFolder() {
    chooseFolder(kCatalogFolder, tr("Unable to Catalog Folder"),
                 tr("This folder is either restricted or otherwise unable to be cataloged.  Please select "
                    "another folder"));
}

void SXFirstRunSpringboard::onBrowseFolder() {
    chooseFolder(kBrowseFolder, tr("Unable to Browse Folder"),
                 tr("This folder is unable to be browsed.  Please try again"));
}

void SXFirstRunSpringboard::onEditPhoto() {
    // Set before the chooser runs, so a cancelled one leaves kEditPhoto with no new path. That has
    // no effect, because showFirstRun() reads the choice as kNone unless the dialog was accepted.
    mChoice = kEditPhoto;
    const QString file =
        TessolDialogSeam::getOpenFileName(nullptr, QString(), QString(), SXImageFormatList::openFileFilter());
    if (file.isEmpty()) return;
    mChosenPath = file;
    if (QFileInfo(file).isFile()) accept();
}

// Stores no path: carryOut() asks samplePhotoPath() itself and ignores the one passed for this
// choice.
void SXFirstRunSpringboard::onSamplePhoto() {
    mChoice = kSamplePhoto;
    accept();
}
