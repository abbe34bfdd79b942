/*
 * Builds a pane of read-only fields that shows a file-size text and a pixel width and height. The
 * setters write straight into the widgets and the getters read them back, so the widgets
 * themselves hold the values and there is no second copy to keep in step. No slot is connected and
 * nothing is published. setup and rebind run the base class first and then hide the on/off switch.
 */
#include "gxpanepixeldimensions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <cmath>

#include "gxpanecommon.h"
#include "vx/widgets/TessolControls.h"

// Creates three rows, each spanning the whole form: the file size, the width and the height. The
// parents own the widgets and the Form keeps only pointers.
void GXPanePixelDimensions::Form::setupUi(QWidget* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("GXPanePixelDimensions"));
    pane->resize(264, 76);
    formLayout = new QFormLayout(pane);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setSpacing(2);
    formLayout->setContentsMargins(6, 6, 6, 6);

    widget = new QWidget(pane);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout_3 = new QHBoxLayout(widget);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(2);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    label1 = new TessolLabel(widget);
    label1->setObjectName(QStringLiteral("label1"));
    horizontalLayout_3->addWidget(label1);
    fileSizeLabel = new TessolLabel(widget);
    fileSizeLabel->setObjectName(QStringLiteral("fileSizeLabel"));
    // Lets the value take the room its title leaves, so a long file-size text is less likely to be
    // cut off.
    fileSizeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fileSizeLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_3->addWidget(fileSizeLabel);
    formLayout->setWidget(0, QFormLayout::SpanningRole, widget);

    // Builds one row of label, number field and spacer, and hands the new widgets back through the
    // pointer arguments so that they land in the Form's members. The field and the spacer, item 2
    // of the layout, both have stretch 50, so they share the spare width about equally: 200 spare
    // pixels give each around 100.
    auto row = [pane](QWidget** container, QHBoxLayout** layout, TessolLabel** label,
                      TessolDoubleLineEdit** edit, const char* containerName, const char* layoutName,
                      const char* labelName, const char* editName) {
        *container = new QWidget(pane);
        (*container)->setObjectName(QString::fromLatin1(containerName));
        *layout = new QHBoxLayout(*container);
        (*layout)->setObjectName(QString::fromLatin1(layoutName));
        (*layout)->setSpacing(2);
        (*layout)->setContentsMargins(0, 0, 0, 0);
        *label = new TessolLabel(*container);
        (*label)->setObjectName(QString::fromLatin1(labelName));
        (*layout)->addWidget(*label);
        *edit = new TessolDoubleLineEdit(*container);
        (*edit)->setObjectName(QString::fromLatin1(editName));
        // Applied to both fields here, so the constructor has to add only the style sheet, the
        // range and the read-only state.
        gxpanes::setTypingLook(*edit);
        (*layout)->addWidget(*edit, 50);
        (*layout)->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        (*layout)->setStretch(2, 50);
    };
    row(&widthWidget, &horizontalLayout, &label2, &widthEdit, "widthWidget", "horizontalLayout", "label2",
        "widthEdit");
    formLayout->setWidget(1, QFormLayout::SpanningRole, widthWidget);
    row(&heightWidget, &horizontalLayout_2, &label3, &heightEdit, "heightWidget", "horizontalLayout_2",
        "label3", "heightEdit");
    formLayout->setWidget(2, QFormLayout::SpanningRole, heightWidget);
    // Has to be last, as it writes through label and field pointers set above.
    retranslateUi(pane);
}

void GXPanePixelDimensions::Form::retranslateUi(QWidget* pane) {
    // This local tr hides the one of the pane class but names the same context, so these strings
    // and those in the constructor are looked up together.
    auto tr = [](const char* text) { return QCoreApplication::translate("GXPanePixelDimensions", text); };
    pane->setWindowTitle(tr("Pixel Dimensions"));
    label1->setText(tr("File Size"));
    fileSizeLabel->setText(QString());
    label2->setText(tr("Width"));
    widthEdit->setText(QString());
    label3->setText(tr("Height"));
    heightEdit->setText(QString());
}

GXPanePixelDimensions::GXPanePixelDimensions(QWidget* parent) : VXCoreStackPane(parent), mUi(new Form()) {
    mUi->setupUi(this);
    const QString look = gxpanes::lineEditBorderStyleSheet();
    // Both fields are displays only: whole numbers from 0 to 500000 that the user can select but
    // not type over. Zero is within the range, so an empty size can be shown.
    for (TessolDoubleLineEdit* edit : {mUi->widthEdit, mUi->heightEdit}) {
        edit->setStyleSheet(look);
        edit->setRange(0, 500000);
        edit->setDecimals(0);
        edit->setReadOnly(true);
    }
    mUi->fileSizeLabel->setToolTip(
        tr("This is the opened file size of the photo and the current magnification"));
    mUi->widthEdit->setToolTip(tr("Set the width of the crop"));
    mUi->heightEdit->setToolTip(tr("Set the height of the crop"));
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());
}

GXPanePixelDimensions::~GXPanePixelDimensions() {
    // Deletes the struct only; QObject deletes the child widgets after this.
    delete mUi;
}

void GXPanePixelDimensions::changeEvent(QEvent* event) {
    VXCoreStackPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) mUi->retranslateUi(this);
}

VXResult GXPanePixelDimensions::setup(const VXCoreStackPaneBindInfo& info) {
    // A base error returns before the switch is hidden and before the controller is taken, so a
    // failed setup leaves mController as it was.
    if (VXResult err = VXCoreStackPane::setup(info)) return GX_PANE_LOGGED(err);
    setOnOffVisible(false);
    mController = gxpanes::controllerOf(info);
    return kVXNoErr;
}

VXResult GXPanePixelDimensions::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return GX_PANE_LOGGED(err);
    // Repeats what setup does, because the new bind info may lead to another controller.
    setOnOffVisible(false);
    mController = gxpanes::controllerOf(info);
    return kVXNoErr;
}

VXResult GXPanePixelDimensions::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return GX_PANE_LOGGED(err);
    return kVXNoErr;
}

void GXPanePixelDimensions::setFileSizeText(const QString& text) {
    // Takes the text as it is; the caller does all formatting of size, depth and scale.
    mUi->fileSizeLabel->setText(text);
}

void GXPanePixelDimensions::setPixelWidth(int width) {
    // The int becomes the field's double here, and pixelWidth turns it back.
    mUi->widthEdit->setValueAndBlockSignals(width);
}

void GXPanePixelDimensions::setPixelHeight(int height) {
    mUi->heightEdit->setValueAndBlockSignals(height);
}

// Returns the text last written, or an empty string before the first write, since retranslateUi
// starts the label off empty.
QString GXPanePixelDimensions::fileSizeText() const {
    return mUi->fileSizeLabel->text();
}

int GXPanePixelDimensions::pixelWidth() const {
    // Rounds instead of cutting off, so a stored 1919.9999 still reads as 1920 where a plain cast
    // would give 1919. The field's limit of 500000 keeps the result well inside an int.
    return int(std::lround(mUi->widthEdit->value()));
}

int GXPanePixelDimensions::pixelHeight() const {
    return int(std::lround(mUi->heightEdit->value()));
}

#include "moc_gxpanepixeldimensions.cpp"
