/*
 * Builds the options pane and the dialog that presents a panorama the manager has already
 * stitched. The dialog keeps no picture of its own: the edge choice picks one of the manager's
 * images, which is scaled and colour converted for the preview, and the File Size entries give its
 * pixel dimensions. A change of type can send the manager back to stitch, after which preview,
 * sizes and message are filled in again. Closing writes the choices to the settings, and the
 * caller then reads the accessors. applyAction() and state() drive and inspect the same widgets
 * for scripted runs.
 */
#include "sxpanoramadlg.h"

#include "vx/imaging/VXColorProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "sxpanoramamgr.h"
#include "sxsettings.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace {

// The combo is returned without a parent; the form layout gives it to the pane in addRow(), and
// the pane then deletes it.
QComboBox* panoramaCombo(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    c->setMinimumHeight(22);
    return c;
}

QLabel* panoramaLabel(const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(78);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

SXPanoramaOptionsPane::SXPanoramaOptionsPane(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXPanoramaOptionsPane"));
    setWindowTitle(tr("Panorama Options"));
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(8, 8, 8, 8);
    // The order of the entries is part of the code's contract: the dialog compares, stores and
    // restores bare indices, so a new entry in the middle would change the meaning of stored
    // settings and of projectionType().
    mType = panoramaCombo("mTypeComboBox", {tr("Auto"), tr("Spherical"), tr("Collage")});
    mOrientation = panoramaCombo("mOrientationComboBox", {tr("Landscape"), tr("Portrait")});
    mEdges = panoramaCombo("mEdgeOptionsComboBox", {tr("None"), tr("Crop"), tr("Warp to Fill")});
    // These texts last until updateSizeComboBox() puts the pixel sizes in.
    mFileSize = panoramaCombo("mFileSizeComboBox", {tr("50%"), tr("100%")});
    mOpen = panoramaCombo("mOpenOptionsComboBox", {tr("Browse"), tr("Develop"), tr("Effects")});
    mMetadata = new QCheckBox(tr("Add Panoramic Metadata"));
    mMetadata->setObjectName(QStringLiteral("mMetadataCheckBox"));
    mMetadata->setToolTip(
        tr("Adds metadata that allows social media sites to recognize this is a pannable panorama"));
    QLabel* edgesLabel = panoramaLabel("mEdgeOptionsLabel", tr("Edges"));
    QLabel* openLabel = panoramaLabel("mOpenOptionsLabel", tr("Open in"));
    const QString edgesTip = tr("Select how the uneven edges are handled");
    const QString openTip = tr("After saving, send the new panorama back to Browse or another module");
    edgesLabel->setToolTip(edgesTip);
    mEdges->setToolTip(edgesTip);
    openLabel->setToolTip(openTip);
    mOpen->setToolTip(openTip);
    // A member, unlike the other labels, because the dialog hides it together with its combo.
    mOrientationLabel = panoramaLabel("mOrientationLabel", tr("Orientation"));
    auto* output = new QLabel(tr("Output:"));
    output->setObjectName(QStringLiteral("mOutputLabel"));
    form->addRow(panoramaLabel("mTypeLabel", tr("Type")), mType);
    form->addRow(mOrientationLabel, mOrientation);
    form->addRow(edgesLabel, mEdges);
    form->addRow(output);
    form->addRow(panoramaLabel("mFileSizeLabel", tr("File Size")), mFileSize);
    form->addRow(openLabel, mOpen);
    form->addRow(mMetadata);
    resize(236, 182);
}

SXPanoramaDlg::SXPanoramaDlg(SXPanoramaMgr* manager, QWidget* parent) : QDialog(parent), mManager(manager) {
    setObjectName(QStringLiteral("SXPanoramaDlg"));
    setWindowTitle(tr("Create Panorama"));
    mPreview = new QLabel;
    mPreview->setObjectName(QStringLiteral("mPreviewView"));
    // An explicit minimum also replaces the label's own minimum size hint, which for a pixmap is
    // the pixmap's size; without it the dialog could not be made smaller than the picture it last
    // showed.
    mPreview->setMinimumSize(720, 420);
    mPreview->setAlignment(Qt::AlignCenter);
    mPreview->setStyleSheet(QStringLiteral("QLabel { background-color: #262626; }"));
    mMessage = new QLabel;
    mMessage->setObjectName(QStringLiteral("mMessageLabel"));
    mMessage->setToolTip(
        tr("If not all the photos were used in your panorama, they may have not aligned correctly"));
    mPane = new SXPanoramaOptionsPane(this);
    mPane->setFixedWidth(250);

    // Cancel, then Save, as in the other merge dialogs (a button box would
    // order them by the desktop's habit, so the two dialogs differed).
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("mButtonBox"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    QPushButton* cancel = new QPushButton(tr("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("mCancelButton"));
    QPushButton* save = new QPushButton(tr("Save"), buttons);
    save->setObjectName(QStringLiteral("mSaveButton"));
    save->setDefault(true);
    buttonRow->addStretch(1);
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(save);
    // accept() and reject() both end in done(), as do Escape and the window's close button, so the
    // settings are written whichever way the dialog goes.
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(mPreview, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(mPane);
    side->addStretch(1);
    top->addLayout(side);
    auto* footer = new QHBoxLayout;
    footer->addWidget(mMessage, 1);
    footer->addWidget(buttons);
    // The nested layouts belong to no widget until they are added here; at that point the preview,
    // the message and the button row become children of the dialog, which state() relies on when
    // it looks for mButtonBox.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(footer);

    // The stored choices (a negative value: the default).
    SXSettings* settings = SXSettings::sharedInstance();
    const int32_t edge = settings ? settings->panoramaEdgeOption() : -1;
    // A stored value outside 0 to 2 falls back to Crop: -1 or 5 gives 1, while 2 stays 2. The
    // member is set directly because the combo's signal is not connected yet.
    mEdgeOption = edge < 0 || edge > 2 ? 1 : edge;
    mPane->edgeComboBox()->setCurrentIndex(mEdgeOption);
    const int32_t size = settings ? settings->panoramaSizeOption() : -1;
    mPane->fileSizeComboBox()->setCurrentIndex(size < 0 || size > 1 ? 1 : size);
    const int32_t open = settings ? settings->panoramaOpenOption() : -1;
    mPane->openComboBox()->setCurrentIndex(open < 0 || open > 2 ? 0 : open);
    mPane->metadataCheckBox()->setChecked(settings && settings->panoramaAddMetadata());
    // The type is not among the stored choices: the dialog starts at Auto, which is how
    // mergePhotos() asked for the first stitch.
    mTypeIndex = 0;
    mPane->typeComboBox()->setCurrentIndex(mTypeIndex);
    // Connected after the stored indices are set, so restoring them runs no handler and cannot
    // start a stitch while the dialog is still being built.
    connect(mPane->typeComboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXPanoramaDlg::onTypeOptionChanged);
    connect(mPane->edgeComboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXPanoramaDlg::onEdgeOptionChanged);
    // highlighted() fires while the user moves through the open list, so the preview follows the
    // entry under the pointer before it is picked.
    connect(mPane->edgeComboBox(), QOverload<int>::of(&QComboBox::highlighted), this,
            &SXPanoramaDlg::onEdgeOptionChanged);
    mPane->orientationLabel()->hide();
    mPane->orientationComboBox()->hide();
    if (settings && !settings->panoramaDlgGeometry().isEmpty())
        restoreGeometry(settings->panoramaDlgGeometry());
    showMergeResult();
}

SXPanoramaDlg::~SXPanoramaDlg() = default;

// Gives the choice the preview and sizes were last made for, which an entry highlighted in the
// open list sets too.
int32_t SXPanoramaDlg::edgeOption() const {
    return mEdgeOption;
}

// Translates the combo index into the stitcher's code: Auto 0 becomes -1, Spherical 1 becomes 0
// and Collage 2 becomes 1. applyAction() holds the reverse mapping, so the two must change
// together.
int32_t SXPanoramaDlg::projectionType() const {
    const int index = mPane->typeComboBox()->currentIndex();
    return index == 1 ? 0 : index == 2 ? 1 : -1;
}

int32_t SXPanoramaDlg::sizeOption() const {
    return mPane->fileSizeComboBox()->currentIndex() == 0 ? 0 : 1;
}

// An empty result is the caller's sign to open nothing after saving.
QString SXPanoramaDlg::openInPluginId() const {
    switch (mPane->openComboBox()->currentIndex()) {
    case 1:
        return VXQtStringFromCF(kVXKMFPluginIDDevelop);
    case 2:
        return VXQtStringFromCF(kVXKMFPluginIDChromix);
    default:
        return QString();
    }
}

void SXPanoramaDlg::storeSettings() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    settings->setPanoramaEdgeOption(mEdgeOption);
    settings->setPanoramaSizeOption(sizeOption());
    settings->setPanoramaOpenOption(mPane->openComboBox()->currentIndex());
    settings->setPanoramaAddMetadata(mPane->metadataCheckBox()->isChecked());
    settings->setPanoramaDlgGeometry(saveGeometry());
    settings->writeAll();
}

// The settings are stored before the base class hides the dialog, so saveGeometry() sees it as the
// user left it.
void SXPanoramaDlg::done(int result) {
    storeSettings();
    QDialog::done(result);
}

// Called after each stitch. tr() fills in %n, the photos handed in, and arg() then fills in %1,
// those the stitcher used: five photos with one left out read "4 of 5 Photos Merged".
void SXPanoramaDlg::showMergeResult() {
    updateSizeComboBox();
    updatePreviewImage();
    if (mManager)
        mMessage->setText(tr("%1 of %n Photos Merged", nullptr, int(mManager->photoCount()))
                              .arg(mManager->componentCount()));
}

void SXPanoramaDlg::updatePreviewImage() {
    if (!mManager) return;
    VXImageRef image = mEdgeOption == 0   ? mManager->stitchedImage()
                       : mEdgeOption == 1 ? mManager->croppedImage()
                       : mEdgeOption == 2 ? mManager->warpedImage()
                                          : nullptr;
    if (!image) {
        mPreview->clear();
        return;
    }
    const qreal dpr = mPreview->devicePixelRatioF();
    const QRect frame = mPreview->contentsRect();
    // The factor that fits the picture into the frame, in device pixels. A 2880 x 840 image in a
    // 720 x 420 frame at a pixel ratio of 2 gives min(0.25, 0.5) * 2 = 0.5, so 1440 x 420 pixels
    // that cover 720 x 210 on the dialog's scale.
    const float s = std::min(float(frame.width()) / VXImageGetWidth(image),
                             float(frame.height()) / VXImageGetHeight(image)) *
                    float(dpr);
    // Owns whatever new image is made below. image may point to it, so it has to live until the
    // pixmap is built.
    VXImageOwner scaled;
    // Pictures are only ever made smaller; one that already fits is shown as it is. If scaling
    // fails, the unscaled image is used. The lower bound of 1 keeps a very long strip from getting
    // a height of 0.
    if (s < 1.0f &&
        VXImageCreateScaledImage2(image, std::max(1, int(VXImageGetWidth(image) * s)),
                                  std::max(1, int(VXImageGetHeight(image) * s)), scaled.out()) == 0) {
        image = scaled.get();
    }
    // The photos' pixels are in the merge's profile (a raw photo's wide
    // working space): shown as sRGB, they would look washed out.
    VXColorProfileRef profile = mManager->colorProfile();
    if (profile && !VXColorProfileEqual(profile, VXColorProfileSharedSRGB())) {
        // The conversion works in place, so without a scaled copy a plain one is made first.
        // Converting the manager's own image would change the pixels that are later saved.
        if (!scaled) VXImageCreateCopy(image, scaled.out());
        if (scaled && VXColorProfileConvertImageInPlace(scaled.get(), profile, VXColorProfileSharedSRGB(),
                                                        0) == kVXNoErr)
            image = scaled.get();
    }
    QPixmap pixmap = QPixmap::fromImage(VXQtImageUtils::createQImageFromVXImage(image));
    // Without the ratio the label would take device pixels for logical ones and draw the picture
    // too large on a high density screen.
    pixmap.setDevicePixelRatio(dpr);
    mPreview->setPixmap(pixmap);
}

void SXPanoramaDlg::updateSizeComboBox() {
    if (!mManager) return;
    const QSize half = mManager->resultSize(mEdgeOption, 0);
    const QSize full = mManager->resultSize(mEdgeOption, 1);
    QComboBox* sizes = mPane->fileSizeComboBox();
    // The manager gives an invalid size when it has no image for this edge choice. The bare
    // percentages then replace sizes left from an earlier result.
    if (half.isValid() && full.isValid()) {
        sizes->setItemText(0, tr("50% (%1x%2)").arg(half.width()).arg(half.height()));
        sizes->setItemText(1, tr("100% (%1x%2)").arg(full.width()).arg(full.height()));
    } else {
        sizes->setItemText(0, tr("50%"));
        sizes->setItemText(1, tr("100%"));
    }
}

void SXPanoramaDlg::onEdgeOptionChanged(int index) {
    // Picking an entry that was highlighted first reports the same index twice; the second report
    // stops here and the preview is not rendered again.
    if (index == mEdgeOption) return;
    mEdgeOption = index;
    updateSizeComboBox();
    updatePreviewImage();
}

void SXPanoramaDlg::onTypeOptionChanged(int index) {
    if (index == mTypeIndex) return;
    mTypeIndex = index;
    const int32_t code = projectionType();
    // Auto keeps what the stitcher chose; a named projection it did not
    // use stitches again.
    if (!mManager || (code == -1) || mManager->projection() == code) return;
    ++mRestitches;
    // The result code is not looked at here: an image that could not be made leaves the preview
    // empty and the sizes bare, and mergePhotos() tries once more after Save if there is no
    // stitched image.
    mManager->createPanorama(mManager->halfSize(), code);
    showMergeResult();
}

void SXPanoramaDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updatePreviewImage();
}

// The constructor rendered the preview before the dialog had its final layout, so it is rendered
// again for the frame and pixel ratio in effect once shown.
void SXPanoramaDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updatePreviewImage();
}

// Handles one key per step: with several keys the first one in the order tested here wins and the
// rest are ignored. Going through the combos makes the same handlers run as for a user, so a
// projection step may stitch before this returns.
bool SXPanoramaDlg::applyAction(const QJsonObject& a) {
    if (a.contains("projection")) {
        const int code = a.value("projection").toInt();
        mPane->typeComboBox()->setCurrentIndex(code == 0 ? 1 : code == 1 ? 2 : 0);
    } else if (a.contains("edges")) {
        mPane->edgeComboBox()->setCurrentIndex(std::clamp(a.value("edges").toInt(), 0, 2));
    } else if (a.contains("size")) {
        mPane->fileSizeComboBox()->setCurrentIndex(a.value("size").toInt() == 0 ? 0 : 1);
    } else if (a.contains("openIn")) {
        const QString id = a.value("openIn").toString();
        // An unknown id selects Browse and still counts as a known step.
        int index = 0;
        if (id == VXQtStringFromCF(kVXKMFPluginIDDevelop)) index = 1;
        if (id == VXQtStringFromCF(kVXKMFPluginIDChromix)) index = 2;
        mPane->openComboBox()->setCurrentIndex(index);
    } else if (a.contains("metadata")) {
        mPane->metadataCheckBox()->setChecked(a.value("metadata").toBool());
    } else if (a.contains("grab")) {
        // Lets pending paint events run, so the screen shows the effect of the earlier steps
        // before it is grabbed.
        QApplication::processEvents();
        if (QScreen* screen = QApplication::primaryScreen())
            screen->grabWindow(0).save(a.value("grab").toString(), "PNG");
    } else if (a.contains("save")) {
        accept();
    } else if (a.contains("cancel")) {
        reject();
    } else {
        return false;
    }
    return true;
}

QJsonObject SXPanoramaDlg::state() const {
    QJsonObject o;
    // This is the projection the stitcher used, not the Type entry: under Auto it tells what was
    // chosen.
    o.insert("projection", mManager ? mManager->projection() : -1);
    o.insert("edges", mEdgeOption);
    o.insert("size", sizeOption());
    o.insert("restitches", mRestitches);
    o.insert("message", mMessage->text());
    o.insert("sizeText", mPane->fileSizeComboBox()->itemText(1));
    o.insert("halfSizeText", mPane->fileSizeComboBox()->itemText(0));
    o.insert("components", mManager ? mManager->componentCount() : 0);
    o.insert("photos", mManager ? mManager->photoCount() : 0);
    // The footer's buttons from left to right.
    QList<QPushButton*> footer =
        findChild<QWidget*>(QStringLiteral("mButtonBox"))->findChildren<QPushButton*>();
    // findChildren() does not give the order on screen, so the buttons are sorted by their
    // position.
    std::sort(footer.begin(), footer.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QJsonArray order;
    for (QPushButton* b : footer)
        order.append(b->text());
    o.insert("buttons", order);
    // How colourful the preview shows: the mean of each pixel's largest
    // minus smallest channel (0 ... 255).
    const QImage shown = mPreview->pixmap(Qt::ReturnByValue).toImage();
    double chroma = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            // A pixel of 200, 120, 90 adds 110 and a grey one adds 0.
            chroma += std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
        }
    // A cleared preview gives a null image; it reports 0 instead of dividing by an area of zero.
    o.insert("previewChroma", shown.isNull() ? 0.0 : chroma / (double(shown.width()) * shown.height()));
    return o;
}
