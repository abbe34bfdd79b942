/*
 * Builds a small control group with a search button, a status line and a strip of square buttons,
 * one per face, and turns clicks on them into signals. It neither finds nor deletes faces: the
 * owner answers the signals and feeds results back through setStatus and setFaces. A face is known
 * only by its position in the last list given to setFaces, so the list has to be set again
 * whenever the faces change.
 */
#include "vxcorestackpaneportraitfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString facesTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPanePortraitFaces", text);
}
constexpr int kFaceThumbSide = 48;
} // namespace

VXCoreStackPanePortraitFaces::VXCoreStackPanePortraitFaces(QWidget* parent)
    : TessolPaneControlsWidget(facesTr("Faces"), parent) {
    setObjectName(QStringLiteral("VXCoreStackPanePortraitFaces"));
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setSpacing(4);
    mFind = new QPushButton(facesTr("Find Faces"), body);
    mFind->setObjectName(QStringLiteral("findFacesButton"));
    mFind->setToolTip(facesTr("Find the faces of the photo and retouch each of them"));
    layout->addWidget(mFind);
    mStatus = new QLabel(body);
    mStatus->setObjectName(QStringLiteral("facesStatusLabel"));
    mStatus->setWordWrap(true);
    layout->addWidget(mStatus);
    mStrip = new QWidget(body);
    mStrip->setObjectName(QStringLiteral("faceStrip"));
    mStripLayout = new QHBoxLayout(mStrip);
    mStripLayout->setContentsMargins(0, 0, 0, 0);
    mStripLayout->setSpacing(3);
    // The stretch stays the last item and keeps the buttons packed to the left; setFaces inserts
    // in front of it.
    mStripLayout->addStretch(1);
    layout->addWidget(mStrip);
    mStrip->hide();
    setControls(body);
    connect(mFind, &QPushButton::clicked, this, &VXCoreStackPanePortraitFaces::findFacesRequested);
}

// A negative count reads like zero, and only the plural text carries a number.
QString VXCoreStackPanePortraitFaces::foundText(int faces) {
    if (faces <= 0) return facesTr("No faces were found in this photo.");
    return faces == 1 ? facesTr("1 face found.") : facesTr("%1 faces found.").arg(faces);
}

void VXCoreStackPanePortraitFaces::setStatus(const QString& text) {
    mStatus->setText(text);
}

QString VXCoreStackPanePortraitFaces::status() const {
    return mStatus->text();
}

// The thumbnails decide how many buttons there are; a missing name gives an empty tooltip and
// surplus names are ignored.
void VXCoreStackPanePortraitFaces::setFaces(const QList<QImage>& thumbnails, const QStringList& names) {
    // A button may be the one whose context menu asked for this (a face
    // deleted from it): the old buttons go once their events are done.
    for (QPushButton* button : mFaceButtons) {
        // Deferred deletion leaves the old button a child of the strip for a while, so it is
        // hidden and taken out of the layout at once.
        button->hide();
        mStripLayout->removeWidget(button);
        button->deleteLater();
    }
    mFaceButtons.clear();
    for (int i = 0; i < thumbnails.size(); ++i) {
        auto* button = new QPushButton(mStrip);
        button->setObjectName(QStringLiteral("faceButton%1").arg(i));
        button->setFixedSize(kFaceThumbSide + 6, kFaceThumbSide + 6);
        button->setIconSize(QSize(kFaceThumbSide, kFaceThumbSide));
        const QImage& image = thumbnails[i];
        // A null image leaves the button with its 1-based number, so index 0 shows "1".
        if (!image.isNull())
            button->setIcon(QPixmap::fromImage(
                image.scaled(kFaceThumbSide, kFaceThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            button->setText(QString::number(i + 1));
        button->setToolTip(i < names.size() ? names[i] : QString());
        mStripLayout->insertWidget(i, button);
        connect(button, &QPushButton::clicked, this, [this, i] { emit faceClicked(i); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this, [this, i, button](const QPoint& at) {
            // The menu belongs to the pane: its entry may replace the buttons.
            const QPointer<QMenu> menu(createFaceMenu(i, this));
            if (!menu) return;
            menu->exec(button->mapToGlobal(at));
            delete menu.data();
        });
        mFaceButtons << button;
    }
    // With no faces the strip takes up no room.
    mStrip->setVisible(!mFaceButtons.isEmpty());
}

// The index is fixed when the menu is made and checked only here, against the buttons present at
// that moment.
QMenu* VXCoreStackPanePortraitFaces::createFaceMenu(int index, QWidget* parent) {
    if (index < 0 || index >= mFaceButtons.size()) return nullptr;
    auto* menu = new QMenu(parent);
    QAction* remove = menu->addAction(facesTr("Delete Face"));
    remove->setObjectName(QStringLiteral("deleteFaceAction"));
    connect(remove, &QAction::triggered, this, [this, index] { emit deleteFaceRequested(index); });
    return menu;
}
