#include "vxcorestackpaneportraitfaces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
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
    mStripLayout->addStretch(1);
    layout->addWidget(mStrip);
    mStrip->hide();
    setControls(body);
    connect(mFind, &QPushButton::clicked, this, &VXCoreStackPanePortraitFaces::findFacesRequested);
}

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

void VXCoreStackPanePortraitFaces::setFaces(const QList<QImage>& thumbnails, const QStringList& names) {
    qDeleteAll(mFaceButtons);
    mFaceButtons.clear();
    for (int i = 0; i < thumbnails.size(); ++i) {
        auto* button = new QPushButton(mStrip);
        button->setObjectName(QStringLiteral("faceButton%1").arg(i));
        button->setFixedSize(kFaceThumbSide + 6, kFaceThumbSide + 6);
        button->setIconSize(QSize(kFaceThumbSide, kFaceThumbSide));
        const QImage& image = thumbnails[i];
        if (!image.isNull())
            button->setIcon(QPixmap::fromImage(
                image.scaled(kFaceThumbSide, kFaceThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            button->setText(QString::number(i + 1));
        button->setToolTip(i < names.size() ? names[i] : QString());
        mStripLayout->insertWidget(i, button);
        connect(button, &QPushButton::clicked, this, [this, i] { emit faceClicked(i); });
        mFaceButtons << button;
    }
    mStrip->setVisible(!mFaceButtons.isEmpty());
}
