/*
 * Edits one watermark preset, mWatermark, and shows it on a scaled copy of the photo. The controls
 * write into the preset, redraw the preview and emit watermarkChanged; a style or a reset goes the
 * other way, replacing the preset and then setting the controls from it with their signals
 * blocked. The style manager calls back into the pane to read, compare and name the settings.
 * Photo and logo are cached at preview size, and the logo is read again only after its copy was
 * dropped. initialize sets up the styles and the logo list, and setBaseImage has to succeed before
 * a preview can be drawn.
 */
#include "vxprintpanewatermark.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"
#include "vxprintstyles.h"

namespace {

constexpr const char* kWatermarkPaneSource = "source/common/vxprintpanewatermark.qt";

// Passes the result through unchanged and logs it with the caller's line, except for a cancelled
// operation, which is no failure worth an entry.
VXResult watermarkPaneLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kWatermarkPaneSource, line);
    return err;
}

// Asks through the file dialog, or through the value responder when one is in use. Either way an
// empty string means that no file was chosen.
QString askLogoFile(QWidget* parent) {
    const QString caption = QCoreApplication::translate("VXPrintPaneWatermark", "Choose a watermark photo");
    const QString filter = QCoreApplication::translate("VXPrintPaneWatermark", "Photos (*.png *.jpg)");
    if (!TessolDialogSeam::usesValueResponder())
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("open-file");
    request.title = caption;
    request.text = filter;
    QVariant answer;
    return TessolDialogSeam::askValue(request, &answer) ? answer.toString() : QString();
}

} // namespace

VXPrintPaneWatermark::VXPrintPaneWatermark(QWidget* parent, VXPrintDialog* dialog)
    : VXPrintPane(parent, dialog), mWatermark(new SXWatermarkPreset2()) {
    mStylesMgr.setParentWidget(this);
    // Has to come before the connections below, which need its widgets. The values and the list
    // entry it sets also reach no slot this way.
    buildForm();
    setStyleSheet(
        VXWidgetsGetThemedStyleSheet(QStringLiteral(":/Stratix/Stylesheets/SXWatermarkPane.stylesheet")));
    mStylesMenu = new TessolMenu(this);
    connect(mStylesMenu, &QMenu::aboutToShow, this, &VXPrintPaneWatermark::onAboutToShowStylesMenu);
    connect(mStylesMenu, &QMenu::aboutToHide, this, &VXPrintPaneWatermark::onAboutToHideStylesMenu);
    connect(mStylesMenu, &QMenu::hovered, this, &VXPrintPaneWatermark::onHoveredStylesMenu);
    connect(mStylesMenu, &QMenu::triggered, this, &VXPrintPaneWatermark::onStyleMenuTriggered);
    mStyleMenuPopup->setMenu(mStylesMenu);
    mStyleMenuPopup->setShowsChosenText(false);
    setTabFocusChildrenOnly(false);
    setTabFocusList({mSizeSlider->lineEdit(), mInsetSlider->lineEdit(), mOpacitySlider->lineEdit()});

    connect(mChooseLogoFileButton, &QAbstractButton::clicked, this,
            &VXPrintPaneWatermark::onFileChooseButtonClicked);
    connect(mLogoFileComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VXPrintPaneWatermark::onCurImageChanged);
    using S = TessolHSliderEditWidgetBase;
    // The changing slots update the preset and the preview only; the changed slots also emit
    // watermarkChanged. Receivers thus see the settled value and not each step towards it.
    connect(mSizeSlider, &S::valueChanged, this, &VXPrintPaneWatermark::onSizeChanged);
    connect(mSizeSlider, &S::valueChanging, this, &VXPrintPaneWatermark::onSizeChangining);
    connect(mInsetSlider, &S::valueChanged, this, &VXPrintPaneWatermark::onInsetChanged);
    connect(mInsetSlider, &S::valueChanging, this, &VXPrintPaneWatermark::onInsetChanging);
    connect(mOpacitySlider, &S::valueChanged, this, &VXPrintPaneWatermark::onOpacityChanged);
    connect(mOpacitySlider, &S::valueChanging, this, &VXPrintPaneWatermark::onOpacityChanging);
    // idClicked comes from clicks only, so the setChecked calls in initialize and
    // applyWatermarkToControls do not lead back into the slot.
    connect(mLocationGroup, &QButtonGroup::idClicked, this,
            &VXPrintPaneWatermark::onButtonGroupLocationClicked);
    // Connected during construction, so the style state is brought up to date before directly
    // connected receivers outside the pane run. Without a logo the refresh is skipped.
    connect(this, &VXPrintPaneWatermark::watermarkChanged, this, [this] {
        if (mWatermark->hasFile()) mStylesMgr.refreshStyleState();
    });
    createHeader();
}

// Both cached images are held through references that the pane must give back itself; either may
// be null when no photo or logo was ever loaded.
VXPrintPaneWatermark::~VXPrintPaneWatermark() {
    dropWatermarkImage();
    if (mBaseImage) VXImageRelease(mBaseImage);
    mWatermark->Release();
}

void VXPrintPaneWatermark::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXPrintPaneWatermark"));
    resize(330, 566);
    setOnOffVisible(true);
    setTitle(tr("Watermark"));
    setWindowTitle(tr("Watermark"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(10, 9, 10, 12);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget"));
    auto* h = new QHBoxLayout(top);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setContentsMargins(6, 6, 6, 6);
    auto* styleLabel = new TessolLabel(top);
    styleLabel->setObjectName(QStringLiteral("mLabel"));
    styleLabel->setText(tr("Style"));
    styleLabel->setMinimumHeight(22);
    mStyleMenuPopup = new TessolPopupMenuButton(top);
    mStyleMenuPopup->setObjectName(QStringLiteral("styleMenuPopup"));
    mStyleMenuPopup->setText(tr("Default"));
    mStyleMenuPopup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mStyleMenuPopup->setMinimumHeight(22);
    h->addWidget(styleLabel);
    h->addWidget(mStyleMenuPopup);
    layout->addWidget(top);

    mWidgetPreview = new QWidget(this);
    mWidgetPreview->setObjectName(QStringLiteral("widgetPreview"));
    mWidgetPreview->setMinimumSize(320, 320);
    mWidgetPreview->resize(320, 320);
    mLabelPreview = new QLabel(mWidgetPreview);
    mLabelPreview->setObjectName(QStringLiteral("labelPreview"));
    mLabelPreview->setGeometry(2, 2, 153, 79);
    mLabelPreview->setText(tr("Image"));
    layout->addWidget(mWidgetPreview, 1);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("widget_2"));
    auto* form = new QFormLayout(controls);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(2);
    form->setContentsMargins(0, 4, 6, 0);
    auto* logoLabel = new TessolLabel(controls);
    logoLabel->setObjectName(QStringLiteral("mLogoFileLabel"));
    logoLabel->setText(tr("Logo File"));
    logoLabel->setMinimumSize(78, 22);
    auto* logoWidget = new QWidget(controls);
    logoWidget->setObjectName(QStringLiteral("logoWidget"));
    logoWidget->setMinimumSize(160, 22);
    auto* h2 = new QHBoxLayout(logoWidget);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(0);
    h2->setContentsMargins(0, 0, 0, 0);
    mLogoFileComboBox = new TessolComboBox(logoWidget);
    mLogoFileComboBox->setObjectName(QStringLiteral("mLogoFileComboBox"));
    // Stands in the list only until fillLogoFileComboBox clears it. Unlike the entries added
    // there, it carries no user-file flag as item data.
    mLogoFileComboBox->addItem(QStringLiteral("logo.png"));
    mChooseLogoFileButton = new TessolButton(logoWidget);
    mChooseLogoFileButton->setObjectName(QStringLiteral("mChooseLogoFileButton"));
    mChooseLogoFileButton->setText(tr("Choose..."));
    mChooseLogoFileButton->setMinimumHeight(20);
    h2->addWidget(mLogoFileComboBox, 1);
    h2->addWidget(mChooseLogoFileButton);
    form->addRow(logoLabel, logoWidget);
    // Adds one slider row to the form and returns the slider; range and start value are left to
    // the caller because they differ for each setting.
    auto slider = [&](const char* name, const QString& label, const char* labelName) {
        auto* s = new TessolHSliderEditWidget(controls);
        s->setObjectName(QString::fromLatin1(name));
        s->setLabelText(label);
        s->label()->setObjectName(QString::fromLatin1(labelName));
        s->setMinimumSize(160, 22);
        form->addRow(s);
        return s;
    };
    mSizeSlider = slider("mSizeHSliderEdit", tr("Size"), "mSizeLabel");
    mSizeSlider->setRange(1, 100);
    mSizeSlider->setValueAndBlockSignals(1);
    mInsetSlider = slider("mInSetHSliderEdit", tr("Inset"), "mInsetLabel");
    mInsetSlider->setRange(0, 25);
    mInsetSlider->setValueAndBlockSignals(0);
    mOpacitySlider = slider("mOpacityHSliderEdit", tr("Opacity"), "mOpacityLabel");
    mOpacitySlider->setRange(0, 100);
    auto* positionLabel = new TessolLabel(controls);
    positionLabel->setObjectName(QStringLiteral("mPositionLabel"));
    positionLabel->setText(tr("Position"));
    positionLabel->setMinimumSize(78, 22);
    auto* frame = new QFrame(controls);
    frame->setObjectName(QStringLiteral("mGroupLocation"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setLineWidth(0);
    mGroupLocation = frame;
    // The chosen place stands out in the accent colour.
    frame->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; background-color: %2; }"
                                        "QToolButton:checked { background-color: %3; }")
                             .arg(VXTheme::toString(VXThemeColors::border()),
                                  VXTheme::toString(VXThemeColors::panelBackground()),
                                  VXTheme::toString(VXThemeColors::accent())));
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    // A button group is exclusive by default, so checking one place unchecks the one before it.
    mLocationGroup = new QButtonGroup(this);
    mLocationGroup->setObjectName(QStringLiteral("btnGroupLocation"));
    for (int n = 0; n < 9; ++n) {
        auto* b = new QToolButton(frame);
        b->setObjectName(QStringLiteral("mBtnLocation%1").arg(n));
        b->setCheckable(true);
        b->setFixedSize(22, 22);
        // Fills the grid row by row: 4 lands in row 1, column 1, the centre, and 5 in row 1,
        // column 2. The same number is the button's id in the group and the location stored in the
        // preset, so changing the order here would change the meaning of stored presets.
        grid->addWidget(b, n / 3, n % 3);
        mLocationGroup->addButton(b, n);
    }
    form->addRow(positionLabel, frame);
    layout->addWidget(controls);
}

QWidget* VXPrintPaneWatermark::createHeader() {
    QWidget* header = VXPrintPane::createHeader();
    // Calling createHeader again for the same button adds no second connection, so one click stays
    // one reset.
    if (mResetButton)
        connect(mResetButton, &QAbstractButton::clicked, this, &VXPrintPaneWatermark::onResetClicked,
                Qt::UniqueConnection);
    return header;
}

// Gives null for an index outside 0 to 8. Callers use the result directly, so they must bring the
// index into range first.
QToolButton* VXPrintPaneWatermark::locationButton(int index) const {
    return qobject_cast<QToolButton*>(mLocationGroup->button(index));
}

// ---- delegate --------------------------------------------------------------------------------

VXResult VXPrintPaneWatermark::currentSettingsData(QByteArray* data) {
    return mWatermark->toJson(false, data);
}

// Tells whether stored style data equals the settings shown now; data that cannot be read matches
// nothing. With mark.png chosen, a style that names no logo is compared as if it named mark.png,
// so the logo alone never makes it count as different.
bool VXPrintPaneWatermark::matchesSettings(const QByteArray& data) {
    SXWatermarkPreset2* other = new SXWatermarkPreset2();
    const bool read = other->fromJson(data) == kVXNoErr;
    // A style without a logo of its own applies to whichever logo is chosen.
    if (read && !other->hasFile()) other->setFile(mWatermark->isUserFile(), mWatermark->file());
    const bool same = read && *mWatermark == *other;
    other->Release();
    return same;
}

void VXPrintPaneWatermark::setStyleState(const QString&, const QString& name, bool modified) {
    // Both texts go into a single arg call, so a style name that itself contains %2 is not taken
    // for a place to fill.
    mStyleMenuPopup->setText(
        tr("%1%2").arg(name, modified ? QLatin1String(VXStylesMgr::kModifiedMark) : QLatin1String("")));
}

QString VXPrintPaneWatermark::defaultStyleID() {
    return QString::fromLatin1(kVXWatermarkDefaultStyleID);
}

// ---- set-up ------------------------------------------------------------------------------------

VXResult VXPrintPaneWatermark::initialize(const SXWatermarkPreset2& watermark) {
    // Comes before the style manager is set up, so that the default style can be found when
    // loadStyle asks for it below.
    VXPrintInstallShippedStyles();
    const VXStyleMgrSetupInfo setup(QString::fromLatin1(kVXWatermarkStyleCategory),
                                    QStringLiteral("Watermark"),
                                    QString::fromLatin1(kVXWatermarkStylePluginID));
    if (VXResult err = mStylesMgr.initialize(this, setup)) return watermarkPaneLogged(err, __LINE__);
    mLabelPreview->setText(tr("Loading..."));
    // The centre is checked from the start and stays so if filling the logo list fails and the
    // method returns early. Otherwise applyWatermarkToControls checks the preset's own place.
    locationButton(4)->setChecked(true);
    if (VXResult err = fillLogoFileComboBox()) return err;
    // A watermark with a logo is taken over whole. Without one the default style supplies the
    // settings, and only if it cannot be loaded is the first listed logo used, provided the list
    // has two or more entries. A single entry is left for the user to choose.
    if (watermark.hasFile()) {
        *mWatermark = watermark;
    } else {
        SXWatermarkPreset2* loaded = new SXWatermarkPreset2();
        if (loadStyle(QString::fromLatin1(kVXWatermarkDefaultStyleID), loaded)) {
            takeStyleSettings(*loaded);
        } else if (mLogoFileComboBox->count() >= 2) {
            mWatermark->setFile(mLogoFileComboBox->itemData(0).toBool(), mLogoFileComboBox->itemText(0));
        }
        loaded->Release();
    }
    applyWatermarkToControls();
    return kVXNoErr;
}

VXResult VXPrintPaneWatermark::fillLogoFileComboBox() {
    QList<QPair<QString, bool>> files;
    if (VXResult err = SXWatermarkPreset2::listFiles(&files)) return watermarkPaneLogged(err, __LINE__);
    // Clearing and refilling change the current index. Unblocked, the first added file would reach
    // onCurImageChanged and replace the preset's logo.
    const QSignalBlocker blocker(mLogoFileComboBox);
    mLogoFileComboBox->clear();
    // The item data says whether the file is a user file. Name and flag belong together: setFile
    // needs both to identify the logo.
    for (const auto& [name, user] : files)
        mLogoFileComboBox->addItem(name, user);
    if (files.isEmpty()) VXLogWithParams(1, "Print", 0, "%s", "No watermark logo files are installed.");
    return kVXNoErr;
}

// Reads a stored style into target and marks it with the style's id only after the data was read.
// A missing style returns false without a log entry; unreadable data is logged as well.
bool VXPrintPaneWatermark::loadStyle(const QString& id, SXWatermarkPreset2* target) {
    VXNDPresetOwner style(mStylesMgr.getStyle(id));
    if (!style) return false;
    if (VXResult err = target->fromJson(style.get()->data())) {
        watermarkPaneLogged(err, __LINE__);
        return false;
    }
    target->setStyleID(id);
    return true;
}

void VXPrintPaneWatermark::takeStyleSettings(const SXWatermarkPreset2& style) {
    // A style without a logo of its own keeps the logo chosen now.
    const QString file = mWatermark->file();
    const bool user = mWatermark->isUserFile();
    *mWatermark = style;
    if (!style.hasFile() && !file.isEmpty()) mWatermark->setFile(user, file);
}

// Sets the controls from the preset without emitting anything, so callers that change the preset
// emit watermarkChanged themselves afterwards. It ends with a redraw of the preview.
void VXPrintPaneWatermark::applyWatermarkToControls() {
    SXWatermarkPreset2& w = *mWatermark;
    int size = w.size(), opacity = w.opacity(), location = w.location();
    // This pair is read as settings not made yet and becomes size 50, full opacity and the centre.
    // Both values must match: size 1 with opacity 20 stays, and so does size 30 with opacity 0.
    if (size == 1 && opacity == 0) {
        size = 50;
        opacity = 100;
        location = 4;
    }
    // A stored place off the 3 x 3 grid reads as the centre.
    if (location < 0 || location > 8) location = 4;
    // The sliders show the settings even before a logo is chosen, so that
    // choosing one starts from them.
    mSizeSlider->setValueAndBlockSignals(size);
    mInsetSlider->setValueAndBlockSignals(w.inset());
    mOpacitySlider->setValueAndBlockSignals(opacity);
    if (w.hasFile()) {
        const int index = mLogoFileComboBox->findText(w.file());
        if (index >= 0) mLogoFileComboBox->setCurrentIndexAndBlockSignals(index);
        // The adjusted values go back into the preset only when it has a logo. Without one they
        // appear in the controls alone and the preset keeps what it held.
        w.setSize(size);
        w.setOpacity(opacity);
        w.setLocation(location);
        locationButton(location)->setChecked(true);
        // The preset may name another logo than the cached one, so refreshPreview has to read it
        // again.
        dropWatermarkImage();
    } else {
        // No logo chosen: the list shows none, so choosing its only entry
        // is a change.
        mLogoFileComboBox->setCurrentIndexAndBlockSignals(-1);
        locationButton(location)->setChecked(true);
    }
    // Without a single logo to choose, the sliders and the place grid are of no use and are
    // switched off.
    const bool any = mLogoFileComboBox->count() > 0;
    mSizeSlider->setEnabled(any);
    mInsetSlider->setEnabled(any);
    mOpacitySlider->setEnabled(any);
    mGroupLocation->setEnabled(any);
    refreshPreview();
}

// photoSize is the size the logo is scaled against and is given apart from the image. No member
// changes until every check has passed, so a failure leaves the earlier preview in place. Only a
// thumbnail is kept, not the image passed in.
VXResult VXPrintPaneWatermark::setBaseImage(VXImageRef image, const QSize& photoSize) {
    if (!image) return watermarkPaneLogged(kVXErrNullObject, __LINE__);
    if (photoSize.width() <= 0 || photoSize.height() <= 0) {
        // Nothing to scale the logo by: no preview, nothing else changes.
        return watermarkPaneLogged(kVXErrBadArgument, __LINE__);
    }
    const QSize area = mWidgetPreview->size();
    VXImageRef thumbnail = nullptr;
    if (VXResult err = VXImageFormatCreateThumbnailFromImage(image, area.width(), area.height(), &thumbnail))
        return watermarkPaneLogged(err, __LINE__);
    const VXRect b = VXImageGetBounds(thumbnail);
    const int tw = b.width, th = b.height;
    if (tw <= 0 || th <= 0) {
        // No member holds the thumbnail yet, so this path has to release it.
        VXImageRelease(thumbnail);
        return watermarkPaneLogged(kVXErrBadArgument, __LINE__);
    }
    mPhotoSize = photoSize;
    // Preview pixels per photo pixel. A 4000 x 3000 photo with a 320 x 240 thumbnail gives 0.08
    // both ways, so a 1000 x 500 logo counts as 80 x 40 in the preview. The two axes are kept
    // apart because rounding of the thumbnail's size can make them differ slightly.
    mScaleX = double(tw) / double(photoSize.width());
    mScaleY = double(th) / double(photoSize.height());
    // Centres the thumbnail: 320 x 240 in an area of 320 x 320 starts at x 0 and y 40.
    mLabelPreview->setGeometry((area.width() - tw) / 2, (area.height() - th) / 2, tw, th);
    mPreviewLabelSize = QSize(tw, th);
    // The member takes over the new thumbnail's reference, so the old one is released first and
    // the new one is not released here.
    if (mBaseImage) VXImageRelease(mBaseImage);
    mBaseImage = thumbnail;
    // The cached logo was made for the earlier preview size, and loadWatermarkImage would keep it
    // as long as it is there.
    dropWatermarkImage();
    refreshPreview();
    return kVXNoErr;
}

void VXPrintPaneWatermark::dropWatermarkImage() {
    if (mWatermarkImage) VXImageRelease(mWatermarkImage);
    // Null makes loadWatermarkImage read the logo again and lets this method be called twice
    // without a second release.
    mWatermarkImage = nullptr;
}

VXResult VXPrintPaneWatermark::loadWatermarkImage() {
    // Nothing to load counts as success: no logo, no preview size yet, or a copy already cached.
    // Whoever changes the logo must therefore call dropWatermarkImage first, or the old picture
    // stays.
    if (!mWatermark->hasFile() || mPreviewLabelSize.isEmpty() || mWatermarkImage) return kVXNoErr;
    // The logo is read once and kept at preview size while only its size,
    // inset, opacity or place change.
    VXImageRef full = nullptr;
    if (VXResult err = mWatermark->loadImage(&full)) return watermarkPaneLogged(err, __LINE__);
    const VXRect b = VXImageGetBounds(full);
    // The full size is noted before scaling down, because refreshPreview multiplies it by the
    // photo's scale. The thumbnail's size would shrink the logo twice.
    mWatermarkImageSize = QSize(b.width, b.height);
    VXImageRef small = nullptr;
    const VXResult err = VXImageFormatCreateThumbnailFromImage(full, mPreviewLabelSize.width(),
                                                               mPreviewLabelSize.height(), &small);
    // Released before the result is looked at, so the full image is freed on success and failure
    // alike.
    VXImageRelease(full);
    if (err) return watermarkPaneLogged(err, __LINE__);
    mWatermarkImage = small;
    return kVXNoErr;
}

VXResult VXPrintPaneWatermark::refreshPreview() {
    // Without a photo there is nothing to draw on, which is no error: controls may change before
    // setBaseImage was called.
    if (!mBaseImage) return kVXNoErr;
    if (VXResult err = loadWatermarkImage()) return err;
    const VXRect bounds = VXImageGetBounds(mBaseImage);
    const QRect base(0, 0, bounds.width, bounds.height);
    // The cast to int cuts off fractions, so a logo 10 pixels wide at scale 0.08 comes to 0.8 and
    // then 0, and the photo is shown without it. Passing through float first turns a product such
    // as 79.99999999999999 into 80 instead of 79.
    const QRect logo(0, 0, int(float(mWatermarkImageSize.width() * mScaleX)),
                     int(float(mWatermarkImageSize.height() * mScaleY)));
    VXImageRef result = nullptr;
    if (mWatermarkImage && mWatermark->hasFile() && !logo.isEmpty()) {
        const QRect placed = mWatermark->computeRect(base, false, logo);
        if (placed.width() > 0 && placed.height() > 0) {
            // The preset holds opacity in percent while the call gets a fraction: 50 becomes 0.5.
            if (VXResult err = mWatermark->applyToImage(mBaseImage, mWatermarkImage, placed,
                                                        float(mWatermark->opacity() / 100.0), &result))
                return watermarkPaneLogged(err, __LINE__);
        }
    }
    // Without a drawn logo the bare photo is shown. The extra reference balances the release
    // below, which would otherwise take away the pane's own hold on mBaseImage.
    if (!result) result = VXImageRetain(mBaseImage);
    mLabelPreview->setPixmap(QPixmap::fromImage(VXQtImageUtils::createQImageFromVXImage(result)));
    VXImageRelease(result);
    // Counts finished redraws only; the returns above for a missing photo or an error leave it
    // alone.
    ++mPreviewCount;
    return kVXNoErr;
}

// ---- slots ------------------------------------------------------------------------------------

void VXPrintPaneWatermark::onResetClicked() {
    SXWatermarkPreset2* loaded = new SXWatermarkPreset2();
    // If the default style cannot be loaded, the settings stay as they are and nothing is emitted.
    // Through takeStyleSettings the chosen logo survives a reset to a style without one.
    if (loadStyle(QString::fromLatin1(kVXWatermarkDefaultStyleID), loaded)) {
        takeStyleSettings(*loaded);
        applyWatermarkToControls();
        emit watermarkChanged();
    }
    loaded->Release();
}

void VXPrintPaneWatermark::onFileChooseButtonClicked() {
    const QString path = askLogoFile(mDialog ? reinterpret_cast<QWidget*>(mDialog) : this);
    if (path.isEmpty()) return;
    QString stored;
    if (VXResult err = SXWatermarkPreset2::importFileKeepingExisting(VXQtPath(path), &stored)) {
        watermarkPaneLogged(err, __LINE__);
        return;
    }
    // The list is refilled before the controls are set, so that applyWatermarkToControls finds the
    // new file's name in it. The preset gets the name handed back by the import, not the path that
    // was chosen.
    fillLogoFileComboBox();
    mWatermark->setFile(true, stored);
    applyWatermarkToControls();
    emit watermarkChanged();
}

void VXPrintPaneWatermark::onCurImageChanged(int index) {
    // An index of -1 means that no entry is selected; the preset then keeps its logo.
    if (index < 0) return;
    mWatermark->setFile(mLogoFileComboBox->itemData(index).toBool(), mLogoFileComboBox->itemText(index));
    // Has to come before the redraw, which would otherwise place the previous logo's cached copy.
    dropWatermarkImage();
    refreshPreview();
    emit watermarkChanged();
}

void VXPrintPaneWatermark::onSizeChanged(int value) {
    // Without a logo a settled value changes nothing visible, so it is not announced.
    if (!mWatermark->hasFile()) return;
    mWatermark->setSize(value);
    refreshPreview();
    emit watermarkChanged();
}

// Interim values go straight into the preset, so reading it during a change gives them, but
// watermarkChanged waits for onSizeChanged.
void VXPrintPaneWatermark::onSizeChangining(int value) {
    mWatermark->setSize(value);
    refreshPreview();
}

void VXPrintPaneWatermark::onInsetChanged(int value) {
    if (!mWatermark->hasFile()) return;
    mWatermark->setInset(value);
    // The cached logo stays valid, since the inset affects only where it is placed; the redraw
    // reads no file.
    refreshPreview();
    emit watermarkChanged();
}

void VXPrintPaneWatermark::onInsetChanging(int value) {
    mWatermark->setInset(value);
    refreshPreview();
}

void VXPrintPaneWatermark::onOpacityChanged(int value) {
    if (!mWatermark->hasFile()) return;
    mWatermark->setOpacity(value);
    refreshPreview();
    emit watermarkChanged();
}

void VXPrintPaneWatermark::onOpacityChanging(int value) {
    mWatermark->setOpacity(value);
    refreshPreview();
}

void VXPrintPaneWatermark::onButtonGroupLocationClicked(int id) {
    if (!mWatermark->hasFile()) return;
    // The id is the grid number given in buildForm. Clamping keeps the stored place on the grid:
    // 12 would become 8.
    mWatermark->setLocation(std::clamp(id, 0, 8));
    refreshPreview();
    emit watermarkChanged();
}

void VXPrintPaneWatermark::onAboutToShowStylesMenu() {
    // The items are added when the menu opens and not in the constructor, where the style manager
    // is not yet initialized.
    mStylesMgr.addStyleMenuItems(mStylesMenu);
}

void VXPrintPaneWatermark::onAboutToHideStylesMenu() {}

void VXPrintPaneWatermark::onHoveredStylesMenu(QAction*) {}

void VXPrintPaneWatermark::onStyleMenuTriggered(QAction* action) {
    if (!action) return;
    // The action's data holds either a command or a style's id. The commands are tested first, and
    // whatever is none of them is looked up as a style; an id without a style changes nothing.
    const QString id = action->data().toString();
    if (mStylesMgr.isUpdateStyleCommand(id)) {
        mStylesMgr.updateStyle();
    } else if (mStylesMgr.isSaveStyleCommand(id)) {
        mStylesMgr.saveNewStyle();
    } else if (mStylesMgr.isDeleteStyleCommand(id)) {
        mStylesMgr.deleteStyle();
    } else {
        VXNDPresetOwner style(mStylesMgr.getStyle(id));
        if (!style) return;
        SXWatermarkPreset2* read = new SXWatermarkPreset2();
        read->fromJson(style.get()->data());
        read->setStyleID(id);
        // Copies the values into the pane's own preset, so the temporary one can be released
        // before the controls are set.
        takeStyleSettings(*read);
        read->Release();
        applyWatermarkToControls();
        emit watermarkChanged();
    }
}

void VXPrintPaneWatermark::onOffChangedSlot(bool on) {
    // Only direct children are switched. The sliders and the place grid lie deeper, so those that
    // applyWatermarkToControls disabled for want of a logo stay disabled when the pane is turned
    // on again.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setEnabled(on);
    emit watermarkChanged();
}

#include "moc_vxprintpanewatermark.cpp"
