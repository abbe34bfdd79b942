/*
 * Builds the widget tree of a metadata editing pane: a preset row, a block of basic fields with
 * four group buttons, then an EXIF, an IPTC and a location group, stacked in one column. The
 * helpers in the unnamed namespace each create one kind of control with its name, sizes and focus
 * rules, and setupUi strings them together and keeps the pointers in members. Texts are not set
 * during building: setupUi ends in retranslateUi, which fills in all of them and then has
 * alignLabelColumns measure the labels and give them one common width. No values are loaded, no
 * signals connected and no group hidden here, so the code that owns the pane does that after
 * setupUi. Qt's parent relation owns every object made here, and the members are plain pointers
 * that die with the pane.
 */
#include "brmetadatapaneform.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/widgets/TessolPanes.h"

namespace {

// The pane is made for the right panel's column: its widest row (label,
// field and right margin) must fit in it, or its fields and buttons are cut
// at the right edge.
constexpr int kPaneColumnWidth = 270;
// The label column's widest; a longer label is elided (its full text is
// the tooltip).
constexpr int kMaxLabelWidth = 96;
// A field's narrowest: what is left of the column beside the labels.
constexpr int kMinFieldWidth = kPaneColumnWidth - kMaxLabelWidth - 2 - 6 - 20;

// Sets the object name and hands the same pointer back with its own type, so creating, naming and
// storing fit in one expression. The names passed in setupUi repeat the member names; findChild
// and style sheet selectors go by this string, and the compiler does not notice when the two drift
// apart. The object must not be null.
template <class T> T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A thin horizontal rule between sections. The parent decides what it is hidden with: a rule made
// inside a group disappears with that group, one made directly on the pane does not.
QFrame* separator(QWidget* parent, const char* name) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

// A bare container without a layout; the caller installs one next. Keeping a block of rows in a
// widget of its own lets the whole block be shown or hidden with a single setVisible, without
// touching its fields one by one.
QWidget* section(QWidget* parent, const char* name) {
    return named(new QWidget(parent), name);
}

// Installs a two-column form on owner, which must not have a layout yet, since Qt refuses a second
// one. With rightMargin the fields end 6 pixels before the section's edge, otherwise they run up
// to it. The label width is not decided here: it follows from the labels, which alignLabelColumns
// later makes equally wide in all forms.
QFormLayout* form(QWidget* owner, const char* name, bool rightMargin) {
    auto* layout = named(new QFormLayout(owner), name);
    // This sets the horizontal and the vertical spacing at once, so it has to come before the two
    // separate calls below; placed after them it would reset their 2 and 1 to 0.
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, rightMargin ? 6 : 0, 0);
    // Set explicitly because the default depends on the platform style, and some styles keep
    // fields at their size hint. With this policy the fields whose size policy expands take the
    // width left beside the labels.
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(1);
    return layout;
}

// Field labels: right aligned, elided in the middle when the column is too
// narrow (the label keeps its full text as tooltip then).
class ElidingLabel : public TessolLabel {
public:
    using TessolLabel::TessolLabel;

protected:
    // Paints the text shortened to the label's present width. Outside painting, text() holds the
    // full text, which is what alignLabelColumns measures.
    void paintEvent(QPaintEvent* event) override {
        const QString full = text();
        // The cut is made in the middle so that the start and the end of the text both stay
        // readable. A text that fits comes back unchanged, and the comparison below uses that to
        // tell whether anything was cut.
        const QString shown = fontMetrics().elidedText(full, Qt::ElideMiddle, contentsRect().width());
        if (shown == full) return TessolLabel::paintEvent(event);
        setText(shown);
        TessolLabel::paintEvent(event);
        setText(full);
    }
    // A plain label asks for at least the width of its whole text, which would let one long
    // translation widen the column. Reporting 78 instead allows the label to be narrower than its
    // text; the height is still the one the base class works out from the font.
    QSize minimumSizeHint() const override { return QSize(78, TessolLabel::minimumSizeHint().height()); }
};

// Creates a field label without text; retranslateUi supplies that. The 78 set here is only a
// starting width, the same lower bound that alignLabelColumns begins with, and is replaced once
// the texts are known. With top the label's text stands at the upper edge of its row and the label
// is at least 22 high, for a field several lines tall; otherwise it is centred on its field.
TessolLabel* label(QWidget* parent, const char* name, bool top) {
    auto* l = named(static_cast<TessolLabel*>(new ElidingLabel(parent)), name);
    l->setMinimumWidth(78);
    l->setAlignment(top ? (Qt::AlignRight | Qt::AlignTop) : (Qt::AlignRight | Qt::AlignVCenter));
    if (top) l->setMinimumHeight(22);
    return l;
}

// The title of a block of rows. It is not made as an ElidingLabel, and setupUi puts it in the
// field column of row 0, so it stands above the fields with the label column empty beside it.
TessolGroupLabel* heading(QWidget* parent, const char* name) {
    return named(new TessolGroupLabel(parent), name);
}

// Creates a one-line field. readOnly decides two things together: whether the user can type, and
// the border style, 0 for a field that only displays and 1 for one that can be edited. Switching a
// field to editable later therefore takes both calls, or it keeps the look of a display field.
TessolLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly) {
    auto* e = named(new TessolLineEdit(parent), name);
    // The minimum width is what the constants leave: 270 - 96 - 2 - 6 - 20 = 146. With the widest
    // label column the row then needs 96 + 2 + 146 + 6 = 250 of the 270 pixels. Raising any of
    // these numbers eats into the remaining 20.
    e->setMinimumSize(kMinFieldWidth, 18);
    // The field takes the keyboard only when clicked. Tab passes it by, and so does a change of
    // focus that Qt makes by itself along the tab chain.
    e->setFocusPolicy(Qt::ClickFocus);
    e->setReadOnly(readOnly);
    e->setBorderStyle(readOnly ? 0 : 1);
    return e;
}

// Creates a field of several lines with a fixed height, so a long text never pushes the rows below
// it down; what does not fit is reached with the scroll bar, which appears only then.
TessolTextEdit* textEdit(QWidget* parent, const char* name, int height) {
    auto* e = named(new TessolTextEdit(parent), name);
    e->setMinimumWidth(kMinFieldWidth);
    e->setFixedHeight(height);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without this, Tab would insert a tab character into the description or the keywords instead
    // of moving on to the next control.
    e->setTabChangesFocus(true);
    e->setBorderStyle(1);
    return e;
}

// One of the buttons that choose which group is shown. It is checkable because its checked state
// is the choice; that only one can be checked comes from the button group in setupUi, not from the
// button. setupUi passes style 1 for the first button of the row, 3 for the two in the middle and
// 2 for the last.
TessolButton* showButton(QWidget* parent, const char* name, int style) {
    auto* b = named(new TessolButton(parent), name);
    b->setCheckable(true);
    b->setMinimumHeight(20);
    b->setButtonStyle(style);
    b->setFont(TessolFont::smallFont());
    // Expanding lets the four buttons divide the whole width of the field column between them. At
    // the narrowest field of 146 pixels that is about 36 pixels for each.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Four share a field's width beside the labels: a narrow padding keeps
    // their texts whole there.
    b->setHorizontalPadding(3);
    // A click shows the group and leaves the keyboard where it was: the
    // arrow keys go on stepping photos instead of moving between these
    // buttons. Tab still reaches them.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Every group has a form of its own; one label width for all of them
// lines their fields up. The widest label text sets it (at least 78, at
// most kMaxLabelWidth).
void alignLabelColumns(QWidget* pane) {
    // Starts again from the lower bound on every call instead of from the last result, so the
    // column can become narrower as well as wider when the texts change to another language.
    int width = 78;
    // The search goes through all nested sections, so the labels of the EXIF, IPTC and location
    // forms count too, whether or not their group is visible. That keeps the fields in place when
    // the user switches groups.
    const QList<ElidingLabel*> labels = pane->findChildren<ElidingLabel*>();
    for (const ElidingLabel* l : labels)
        width = std::max(width, l->fontMetrics().horizontalAdvance(l->text()) + 4);
    // The 4 added above is slack around the text. If the widest text is 86 pixels, the column
    // becomes 90 and every label fits. If it is 110, the sum is 114 and the column stops at 96,
    // which leaves room for texts up to 92; longer ones are elided when painted.
    width = std::min(width, kMaxLabelWidth);
    for (ElidingLabel* l : labels) {
        // Equal minimum and maximum fix the width, so no layout can stretch or squeeze a single
        // label. As each form takes its label column from its labels, the fields of all forms then
        // begin at the same x position.
        l->setMinimumWidth(width);
        l->setMaximumWidth(width);
        // Uses the same sum as the measurement above, so it can be true only when the cap took
        // effect. For a column of 96, a text of 92 pixels gets no tooltip and one of 93 does.
        if (l->fontMetrics().horizontalAdvance(l->text()) + 4 > width) l->setToolTip(l->text());
    }
}

} // namespace

namespace Ui {

// Builds everything once, for a pane that has no layout yet. A second call on the same object
// would overwrite the member pointers while the first set of widgets still hangs on the pane.
// Within each block the order is container, layout, rows, and only then adding the block to the
// outer layout; the order of those last calls is the order on screen.
void BRMetaDataPane::setupUi(TessolPaneControlsWidget* pane) {
    // A name the caller has already given is kept, so two instances of this pane can be told
    // apart.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("BRMetaDataPane"));
    // Only the size before a surrounding layout places the pane. The 270 is the value of
    // kPaneColumnWidth written out, so the two have to be changed together.
    pane->resize(270, 1515);
    pane->setOnOffVisible(false);
    verticalLayout_3 = named(new QVBoxLayout(pane), "verticalLayout_3");
    // No spacing between the sections: a hidden group leaves no gap behind, and the distances
    // within a group come from its own layout.
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 9);

    mPresetWidget = section(pane, "mPresetWidget");
    // This row is not a form, but its spacing of 2 equals the horizontal spacing that form() sets.
    // With the label width shared by alignLabelColumns, the combo box therefore starts exactly
    // where the fields below it start.
    mPresetWidget_layout = named(new QHBoxLayout(mPresetWidget), "mPresetWidget_layout");
    mPresetWidget_layout->setSpacing(2);
    mPresetWidget_layout->setContentsMargins(0, 0, 0, 0);
    mPresetsLabel = label(mPresetWidget, "mPresetsLabel", false);
    mPresetWidget_layout->addWidget(mPresetsLabel);
    // Stays empty here; the preset rows and action rows are filled in from outside once the pane
    // exists.
    mPresetsComboBox = named(new TessolComboBox(mPresetWidget), "mPresetsComboBox");
    mPresetsComboBox->setMinimumSize(kMinFieldWidth, 22);
    // Its longest entry must not widen the pane: the list shows names whole
    // when it opens.
    mPresetsComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under the policy set above, the width hint is computed from this many characters plus an
    // icon instead of from the entries. A preset name of 60 characters therefore asks for no more
    // room than one of 8.
    mPresetsComboBox->setMinimumContentsLength(8);
    // The combo box may grow into free width but not shrink below its hint, so it takes up the
    // rest of the row beside the label.
    mPresetsComboBox->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    mPresetWidget_layout->addWidget(mPresetsComboBox);
    verticalLayout_3->addWidget(mPresetWidget);
    line1 = separator(pane, "line1");
    verticalLayout_3->addWidget(line1);

    mInfoWidget = section(pane, "mInfoWidget");
    // The basic fields stand outside the three groups below, so they are there whichever group is
    // chosen. Rows are addressed by number: Qt refuses to put a widget into a cell that is taken,
    // so inserting a row in the middle means renumbering the ones after it.
    formLayout = form(mInfoWidget, "formLayout", false);
    mAuthorLabel = label(mInfoWidget, "mAuthorLabel", false);
    formLayout->setWidget(0, QFormLayout::LabelRole, mAuthorLabel);
    mAuthorEdit = lineEdit(mInfoWidget, "mAuthorEdit", false);
    formLayout->setWidget(0, QFormLayout::FieldRole, mAuthorEdit);
    mDescriptionLabel = label(mInfoWidget, "mDescriptionLabel", false);
    formLayout->setWidget(1, QFormLayout::LabelRole, mDescriptionLabel);
    mDescriptionText = textEdit(mInfoWidget, "mDescriptionText", 44);
    formLayout->setWidget(1, QFormLayout::FieldRole, mDescriptionText);
    mAddKeywordLabel = label(mInfoWidget, "mAddKeywordLabel", false);
    formLayout->setWidget(2, QFormLayout::LabelRole, mAddKeywordLabel);
    mAddKeywordEdit = lineEdit(mInfoWidget, "mAddKeywordEdit", false);
    formLayout->setWidget(2, QFormLayout::FieldRole, mAddKeywordEdit);
    // The one label built with top: its field is 66 pixels high, and a centred label would stand
    // beside the middle of the keyword list instead of its first line.
    mKeywordsLabel = label(mInfoWidget, "mKeywordsLabel", true);
    formLayout->setWidget(3, QFormLayout::LabelRole, mKeywordsLabel);
    mKeywordsText = textEdit(mInfoWidget, "mKeywordsText", 66);
    formLayout->setWidget(3, QFormLayout::FieldRole, mKeywordsText);
    mShowLabel = label(mInfoWidget, "mShowLabel", false);
    formLayout->setWidget(4, QFormLayout::LabelRole, mShowLabel);
    // The four buttons need a container because a form row has a single field cell.
    mMetaDataButtons = section(mInfoWidget, "mMetaDataButtons");
    horizontalLayout = named(new QHBoxLayout(mMetaDataButtons), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    mExifButton = showButton(mMetaDataButtons, "mExifButton", 1);
    mIptcButton = showButton(mMetaDataButtons, "mIptcButton", 3);
    mLocationButton = showButton(mMetaDataButtons, "mLocationButton", 3);
    mNoneButton = showButton(mMetaDataButtons, "mNoneButton", 2);
    mMetaDataButtonGroup = named(new QButtonGroup(pane), "mMetaDataButtonGroup");
    // Checking one button unchecks the others, and a click on the checked one does not clear it.
    // No button is checked at this point, so the owner has to check the first one to get a defined
    // state.
    mMetaDataButtonGroup->setExclusive(true);
    // The order of this list is the order from left to right. The buttons are added without an id,
    // so Qt assigns negative ones, starting at -2; a handler does better to compare the button
    // pointers than to expect 0 to 3.
    for (TessolButton* b : {mExifButton, mIptcButton, mLocationButton, mNoneButton}) {
        horizontalLayout->addWidget(b);
        mMetaDataButtonGroup->addButton(b);
    }
    formLayout->setWidget(4, QFormLayout::FieldRole, mMetaDataButtons);
    verticalLayout_3->addWidget(mInfoWidget);

    // The EXIF group: three forms with a rule before each, all inside one container, so hiding
    // mExifWidget hides the rules as well. Most of its fields report what the file says and are
    // read-only; only the user comment and the GPS field can be edited.
    mExifWidget = section(pane, "mExifWidget");
    verticalLayout = named(new QVBoxLayout(mExifWidget), "verticalLayout");
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    line2 = separator(mExifWidget, "line2");
    verticalLayout->addWidget(line2);
    mExif1InfoWidget = section(mExifWidget, "mExif1InfoWidget");
    formLayout_10 = form(mExif1InfoWidget, "formLayout_10", false);
    mFileNameLabel = label(mExif1InfoWidget, "mFileNameLabel", false);
    formLayout_10->setWidget(0, QFormLayout::LabelRole, mFileNameLabel);
    mFileNameEdit = lineEdit(mExif1InfoWidget, "mFileNameEdit", true);
    formLayout_10->setWidget(0, QFormLayout::FieldRole, mFileNameEdit);
    mDimensionsLabel = label(mExif1InfoWidget, "mDimensionsLabel", false);
    formLayout_10->setWidget(1, QFormLayout::LabelRole, mDimensionsLabel);
    mDimensionsEdit = lineEdit(mExif1InfoWidget, "mDimensionsEdit", true);
    formLayout_10->setWidget(1, QFormLayout::FieldRole, mDimensionsEdit);
    mColorSpaceLabel = label(mExif1InfoWidget, "mColorSpaceLabel", false);
    formLayout_10->setWidget(2, QFormLayout::LabelRole, mColorSpaceLabel);
    mColorSpaceEdit = lineEdit(mExif1InfoWidget, "mColorSpaceEdit", true);
    formLayout_10->setWidget(2, QFormLayout::FieldRole, mColorSpaceEdit);
    mEXIFCaptureDateLabel = label(mExif1InfoWidget, "mEXIFCaptureDateLabel", false);
    formLayout_10->setWidget(3, QFormLayout::LabelRole, mEXIFCaptureDateLabel);
    mEXIFCaptureDateEdit = lineEdit(mExif1InfoWidget, "mEXIFCaptureDateEdit", true);
    formLayout_10->setWidget(3, QFormLayout::FieldRole, mEXIFCaptureDateEdit);
    mUserCommentLabel = label(mExif1InfoWidget, "mUserCommentLabel", false);
    formLayout_10->setWidget(4, QFormLayout::LabelRole, mUserCommentLabel);
    mUserCommentEdit = lineEdit(mExif1InfoWidget, "mUserCommentEdit", false);
    formLayout_10->setWidget(4, QFormLayout::FieldRole, mUserCommentEdit);
    // The location group has a GPS field of its own, mLocationGpsEdit. Nothing here connects the
    // two, so code that shows or stores a position has to handle both.
    mGpsLabel = label(mExif1InfoWidget, "mGpsLabel", false);
    formLayout_10->setWidget(5, QFormLayout::LabelRole, mGpsLabel);
    mGpsEdit = lineEdit(mExif1InfoWidget, "mGpsEdit", false);
    formLayout_10->setWidget(5, QFormLayout::FieldRole, mGpsEdit);
    verticalLayout->addWidget(mExif1InfoWidget);
    line3 = separator(mExifWidget, "line3");
    verticalLayout->addWidget(line3);
    mExif2ExposureWidget = section(mExifWidget, "mExif2ExposureWidget");
    formLayout_3 = form(mExif2ExposureWidget, "formLayout_3", false);
    mExposureLabel = label(mExif2ExposureWidget, "mExposureLabel", false);
    // The rows of this form begin at 1. QFormLayout gives an empty row neither height nor spacing,
    // so the unused row 0 cannot be seen; it only counts in rowCount().
    formLayout_3->setWidget(1, QFormLayout::LabelRole, mExposureLabel);
    mExposureEdit = lineEdit(mExif2ExposureWidget, "mExposureEdit", true);
    formLayout_3->setWidget(1, QFormLayout::FieldRole, mExposureEdit);
    mISOLabel = label(mExif2ExposureWidget, "mISOLabel", false);
    formLayout_3->setWidget(2, QFormLayout::LabelRole, mISOLabel);
    mISOEdit = lineEdit(mExif2ExposureWidget, "mISOEdit", true);
    formLayout_3->setWidget(2, QFormLayout::FieldRole, mISOEdit);
    mExposureBiasLabel = label(mExif2ExposureWidget, "mExposureBiasLabel", false);
    formLayout_3->setWidget(3, QFormLayout::LabelRole, mExposureBiasLabel);
    mExposureBiasEdit = lineEdit(mExif2ExposureWidget, "mExposureBiasEdit", true);
    formLayout_3->setWidget(3, QFormLayout::FieldRole, mExposureBiasEdit);
    mFocalLengthLabel = label(mExif2ExposureWidget, "mFocalLengthLabel", false);
    formLayout_3->setWidget(4, QFormLayout::LabelRole, mFocalLengthLabel);
    mFocalLengthEdit = lineEdit(mExif2ExposureWidget, "mFocalLengthEdit", true);
    formLayout_3->setWidget(4, QFormLayout::FieldRole, mFocalLengthEdit);
    verticalLayout->addWidget(mExif2ExposureWidget);
    line4 = separator(mExifWidget, "line4");
    verticalLayout->addWidget(line4);
    mExif3ExposureWidget = section(mExifWidget, "mExif3ExposureWidget");
    formLayout_2 = form(mExif3ExposureWidget, "formLayout_2", false);
    mModelLabel = label(mExif3ExposureWidget, "mModelLabel", false);
    // The numbering has gaps here too: rows 0 to 3 and row 6 are empty, and seven fields occupy 4,
    // 5 and 7 to 11. Only the order matters on screen, but a loop over the rows must expect cells
    // without a widget, for which itemAt returns null.
    formLayout_2->setWidget(4, QFormLayout::LabelRole, mModelLabel);
    mModelEdit = lineEdit(mExif3ExposureWidget, "mModelEdit", true);
    formLayout_2->setWidget(4, QFormLayout::FieldRole, mModelEdit);
    mLensLabel = label(mExif3ExposureWidget, "mLensLabel", false);
    formLayout_2->setWidget(5, QFormLayout::LabelRole, mLensLabel);
    mLensEdit = lineEdit(mExif3ExposureWidget, "mLensEdit", true);
    formLayout_2->setWidget(5, QFormLayout::FieldRole, mLensEdit);
    mExposureProgramLabel = label(mExif3ExposureWidget, "mExposureProgramLabel", false);
    formLayout_2->setWidget(7, QFormLayout::LabelRole, mExposureProgramLabel);
    mExposureProgramEdit = lineEdit(mExif3ExposureWidget, "mExposureProgramEdit", true);
    formLayout_2->setWidget(7, QFormLayout::FieldRole, mExposureProgramEdit);
    mFlashModeLabel = label(mExif3ExposureWidget, "mFlashModeLabel", false);
    formLayout_2->setWidget(8, QFormLayout::LabelRole, mFlashModeLabel);
    mFlashModeEdit = lineEdit(mExif3ExposureWidget, "mFlashModeEdit", true);
    formLayout_2->setWidget(8, QFormLayout::FieldRole, mFlashModeEdit);
    mMeteringModeLabel = label(mExif3ExposureWidget, "mMeteringModeLabel", false);
    formLayout_2->setWidget(9, QFormLayout::LabelRole, mMeteringModeLabel);
    mMeteringModeEdit = lineEdit(mExif3ExposureWidget, "mMeteringModeEdit", true);
    formLayout_2->setWidget(9, QFormLayout::FieldRole, mMeteringModeEdit);
    mWhiteBalanceLabel = label(mExif3ExposureWidget, "mWhiteBalanceLabel", false);
    formLayout_2->setWidget(10, QFormLayout::LabelRole, mWhiteBalanceLabel);
    mWhiteBalanceEdit = lineEdit(mExif3ExposureWidget, "mWhiteBalanceEdit", true);
    formLayout_2->setWidget(10, QFormLayout::FieldRole, mWhiteBalanceEdit);
    mFocusDistanceLabel = label(mExif3ExposureWidget, "mFocusDistanceLabel", false);
    formLayout_2->setWidget(11, QFormLayout::LabelRole, mFocusDistanceLabel);
    mFocusDistanceEdit = lineEdit(mExif3ExposureWidget, "mFocusDistanceEdit", true);
    formLayout_2->setWidget(11, QFormLayout::FieldRole, mFocusDistanceEdit);
    verticalLayout->addWidget(mExif3ExposureWidget);
    verticalLayout_3->addWidget(mExifWidget);

    mIptcWidget = section(pane, "mIptcWidget");
    verticalLayout_2 = named(new QVBoxLayout(mIptcWidget), "verticalLayout_2");
    verticalLayout_2->setSpacing(2);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    line5 = separator(mIptcWidget, "line5");
    verticalLayout_2->addWidget(line5);
    mIptcContactWidget = section(mIptcWidget, "mIptcContactWidget");
    formLayout_5 = form(mIptcContactWidget, "formLayout_5", true);
    mContactLabel = heading(mIptcContactWidget, "mContactLabel");
    // The heading takes the field cell, not the label cell, so it lines up with the fields and
    // leaves the width of the label column alone.
    formLayout_5->setWidget(0, QFormLayout::FieldRole, mContactLabel);
    mCreatorLabel = label(mIptcContactWidget, "mCreatorLabel", false);
    formLayout_5->setWidget(1, QFormLayout::LabelRole, mCreatorLabel);
    mCreatorEdit = lineEdit(mIptcContactWidget, "mCreatorEdit", false);
    formLayout_5->setWidget(1, QFormLayout::FieldRole, mCreatorEdit);
    mJobTitleLabel = label(mIptcContactWidget, "mJobTitleLabel", false);
    formLayout_5->setWidget(2, QFormLayout::LabelRole, mJobTitleLabel);
    mJobTitleEdit = lineEdit(mIptcContactWidget, "mJobTitleEdit", false);
    formLayout_5->setWidget(2, QFormLayout::FieldRole, mJobTitleEdit);
    mContactAddressLabel = label(mIptcContactWidget, "mContactAddressLabel", false);
    formLayout_5->setWidget(3, QFormLayout::LabelRole, mContactAddressLabel);
    mContactAddressEdit = lineEdit(mIptcContactWidget, "mContactAddressEdit", false);
    formLayout_5->setWidget(3, QFormLayout::FieldRole, mContactAddressEdit);
    mContactCityLabel = label(mIptcContactWidget, "mContactCityLabel", false);
    formLayout_5->setWidget(4, QFormLayout::LabelRole, mContactCityLabel);
    mContactCityEdit = lineEdit(mIptcContactWidget, "mContactCityEdit", false);
    formLayout_5->setWidget(4, QFormLayout::FieldRole, mContactCityEdit);
    mContactStateLabel = label(mIptcContactWidget, "mContactStateLabel", false);
    formLayout_5->setWidget(5, QFormLayout::LabelRole, mContactStateLabel);
    mContactStateEdit = lineEdit(mIptcContactWidget, "mContactStateEdit", false);
    formLayout_5->setWidget(5, QFormLayout::FieldRole, mContactStateEdit);
    mContactPostalCodeLabel = label(mIptcContactWidget, "mContactPostalCodeLabel", false);
    formLayout_5->setWidget(6, QFormLayout::LabelRole, mContactPostalCodeLabel);
    mContactPostalCodeEdit = lineEdit(mIptcContactWidget, "mContactPostalCodeEdit", false);
    formLayout_5->setWidget(6, QFormLayout::FieldRole, mContactPostalCodeEdit);
    mContactCountryLabel = label(mIptcContactWidget, "mContactCountryLabel", false);
    formLayout_5->setWidget(7, QFormLayout::LabelRole, mContactCountryLabel);
    mContactCountryEdit = lineEdit(mIptcContactWidget, "mContactCountryEdit", false);
    formLayout_5->setWidget(7, QFormLayout::FieldRole, mContactCountryEdit);
    mContactPhoneLabel = label(mIptcContactWidget, "mContactPhoneLabel", false);
    formLayout_5->setWidget(8, QFormLayout::LabelRole, mContactPhoneLabel);
    mContactPhoneEdit = lineEdit(mIptcContactWidget, "mContactPhoneEdit", false);
    formLayout_5->setWidget(8, QFormLayout::FieldRole, mContactPhoneEdit);
    mContactEmailLabel = label(mIptcContactWidget, "mContactEmailLabel", false);
    formLayout_5->setWidget(9, QFormLayout::LabelRole, mContactEmailLabel);
    mContactEmailEdit = lineEdit(mIptcContactWidget, "mContactEmailEdit", false);
    formLayout_5->setWidget(9, QFormLayout::FieldRole, mContactEmailEdit);
    mContactWebsiteLabel = label(mIptcContactWidget, "mContactWebsiteLabel", false);
    formLayout_5->setWidget(10, QFormLayout::LabelRole, mContactWebsiteLabel);
    mContactWebsiteEdit = lineEdit(mIptcContactWidget, "mContactWebsiteEdit", false);
    formLayout_5->setWidget(10, QFormLayout::FieldRole, mContactWebsiteEdit);
    verticalLayout_2->addWidget(mIptcContactWidget);
    line6 = separator(mIptcWidget, "line6");
    verticalLayout_2->addWidget(line6);
    mIptcContentWidget = section(mIptcWidget, "mIptcContentWidget");
    formLayout_6 = form(mIptcContentWidget, "formLayout_6", false);
    mContentLabel = heading(mIptcContentWidget, "mContentLabel");
    formLayout_6->setWidget(0, QFormLayout::FieldRole, mContentLabel);
    mHeadlineLabel = label(mIptcContentWidget, "mHeadlineLabel", false);
    formLayout_6->setWidget(1, QFormLayout::LabelRole, mHeadlineLabel);
    mHeadlineEdit = lineEdit(mIptcContentWidget, "mHeadlineEdit", false);
    formLayout_6->setWidget(1, QFormLayout::FieldRole, mHeadlineEdit);
    mSubjectCodeLabel = label(mIptcContentWidget, "mSubjectCodeLabel", false);
    formLayout_6->setWidget(2, QFormLayout::LabelRole, mSubjectCodeLabel);
    mSubjectCodeEdit = lineEdit(mIptcContentWidget, "mSubjectCodeEdit", false);
    formLayout_6->setWidget(2, QFormLayout::FieldRole, mSubjectCodeEdit);
    mDescriptionWriterLabel = label(mIptcContentWidget, "mDescriptionWriterLabel", false);
    formLayout_6->setWidget(3, QFormLayout::LabelRole, mDescriptionWriterLabel);
    mDescriptionWriterEdit = lineEdit(mIptcContentWidget, "mDescriptionWriterEdit", false);
    formLayout_6->setWidget(3, QFormLayout::FieldRole, mDescriptionWriterEdit);
    verticalLayout_2->addWidget(mIptcContentWidget);
    line7 = separator(mIptcWidget, "line7");
    verticalLayout_2->addWidget(line7);
    mIptcLocationWidget = section(mIptcWidget, "mIptcLocationWidget");
    formLayout_7 = form(mIptcLocationWidget, "formLayout_7", false);
    mImageLabel = heading(mIptcLocationWidget, "mImageLabel");
    formLayout_7->setWidget(0, QFormLayout::FieldRole, mImageLabel);
    mIPTCCaptureDateLabel = label(mIptcLocationWidget, "mIPTCCaptureDateLabel", false);
    formLayout_7->setWidget(1, QFormLayout::LabelRole, mIPTCCaptureDateLabel);
    // Read-only like mEXIFCaptureDateEdit in the EXIF group. Both rows carry the label "Capture
    // Date" but are separate widgets that are filled separately.
    mIPTCCaptureDateEdit = lineEdit(mIptcLocationWidget, "mIPTCCaptureDateEdit", true);
    formLayout_7->setWidget(1, QFormLayout::FieldRole, mIPTCCaptureDateEdit);
    mIntellectualGenreLabel = label(mIptcLocationWidget, "mIntellectualGenreLabel", false);
    formLayout_7->setWidget(2, QFormLayout::LabelRole, mIntellectualGenreLabel);
    mIntellectualGenreEdit = lineEdit(mIptcLocationWidget, "mIntellectualGenreEdit", false);
    formLayout_7->setWidget(2, QFormLayout::FieldRole, mIntellectualGenreEdit);
    mSceneCodeLabel = label(mIptcLocationWidget, "mSceneCodeLabel", false);
    formLayout_7->setWidget(3, QFormLayout::LabelRole, mSceneCodeLabel);
    mSceneCodeEdit = lineEdit(mIptcLocationWidget, "mSceneCodeEdit", false);
    formLayout_7->setWidget(3, QFormLayout::FieldRole, mSceneCodeEdit);
    // Sublocation, city, state and country appear a second time in the location group, as
    // mLocationSublocationEdit and the mLocationLocation... fields. They are independent widgets:
    // an edit in one set reaches the other only if the owner copies it.
    mSublocationLabel = label(mIptcLocationWidget, "mSublocationLabel", false);
    formLayout_7->setWidget(4, QFormLayout::LabelRole, mSublocationLabel);
    mSublocationEdit = lineEdit(mIptcLocationWidget, "mSublocationEdit", false);
    formLayout_7->setWidget(4, QFormLayout::FieldRole, mSublocationEdit);
    mLocationCityLabel = label(mIptcLocationWidget, "mLocationCityLabel", false);
    formLayout_7->setWidget(5, QFormLayout::LabelRole, mLocationCityLabel);
    mLocationCityEdit = lineEdit(mIptcLocationWidget, "mLocationCityEdit", false);
    formLayout_7->setWidget(5, QFormLayout::FieldRole, mLocationCityEdit);
    mLocationStateProvinceLabel = label(mIptcLocationWidget, "mLocationStateProvinceLabel", false);
    formLayout_7->setWidget(6, QFormLayout::LabelRole, mLocationStateProvinceLabel);
    mLocationStateProvinceEdit = lineEdit(mIptcLocationWidget, "mLocationStateProvinceEdit", false);
    formLayout_7->setWidget(6, QFormLayout::FieldRole, mLocationStateProvinceEdit);
    mLocationCountryLabel = label(mIptcLocationWidget, "mLocationCountryLabel", false);
    formLayout_7->setWidget(7, QFormLayout::LabelRole, mLocationCountryLabel);
    mLocationCountryEdit = lineEdit(mIptcLocationWidget, "mLocationCountryEdit", false);
    formLayout_7->setWidget(7, QFormLayout::FieldRole, mLocationCountryEdit);
    verticalLayout_2->addWidget(mIptcLocationWidget);
    line8 = separator(mIptcWidget, "line8");
    verticalLayout_2->addWidget(line8);
    mIptcStatusWidget = section(mIptcWidget, "mIptcStatusWidget");
    formLayout_8 = form(mIptcStatusWidget, "formLayout_8", true);
    mStatusLabel = heading(mIptcStatusWidget, "mStatusLabel");
    formLayout_8->setWidget(0, QFormLayout::FieldRole, mStatusLabel);
    mTitleLabel = label(mIptcStatusWidget, "mTitleLabel", false);
    formLayout_8->setWidget(1, QFormLayout::LabelRole, mTitleLabel);
    mTitleEdit = lineEdit(mIptcStatusWidget, "mTitleEdit", false);
    formLayout_8->setWidget(1, QFormLayout::FieldRole, mTitleEdit);
    mJobIdentifierLabel = label(mIptcStatusWidget, "mJobIdentifierLabel", false);
    formLayout_8->setWidget(2, QFormLayout::LabelRole, mJobIdentifierLabel);
    mJobIdentifierEdit = lineEdit(mIptcStatusWidget, "mJobIdentifierEdit", false);
    formLayout_8->setWidget(2, QFormLayout::FieldRole, mJobIdentifierEdit);
    mInstructionsLabel = label(mIptcStatusWidget, "mInstructionsLabel", false);
    formLayout_8->setWidget(3, QFormLayout::LabelRole, mInstructionsLabel);
    mInstructionsEdit = lineEdit(mIptcStatusWidget, "mInstructionsEdit", false);
    formLayout_8->setWidget(3, QFormLayout::FieldRole, mInstructionsEdit);
    mCreditlineLabel = label(mIptcStatusWidget, "mCreditlineLabel", false);
    formLayout_8->setWidget(4, QFormLayout::LabelRole, mCreditlineLabel);
    mCreditlineEdit = lineEdit(mIptcStatusWidget, "mCreditlineEdit", false);
    formLayout_8->setWidget(4, QFormLayout::FieldRole, mCreditlineEdit);
    mSourceLabel = label(mIptcStatusWidget, "mSourceLabel", false);
    formLayout_8->setWidget(5, QFormLayout::LabelRole, mSourceLabel);
    mSourceEdit = lineEdit(mIptcStatusWidget, "mSourceEdit", false);
    formLayout_8->setWidget(5, QFormLayout::FieldRole, mSourceEdit);
    verticalLayout_2->addWidget(mIptcStatusWidget);
    line9 = separator(mIptcWidget, "line9");
    verticalLayout_2->addWidget(line9);
    mIptcCopyrightWidget = section(mIptcWidget, "mIptcCopyrightWidget");
    formLayout_4 = form(mIptcCopyrightWidget, "formLayout_4", true);
    mCopyrightLabel1 = heading(mIptcCopyrightWidget, "mCopyrightLabel1");
    formLayout_4->setWidget(0, QFormLayout::FieldRole, mCopyrightLabel1);
    mCopyrightLabel2 = label(mIptcCopyrightWidget, "mCopyrightLabel2", false);
    formLayout_4->setWidget(1, QFormLayout::LabelRole, mCopyrightLabel2);
    mCopyrightEdit = lineEdit(mIptcCopyrightWidget, "mCopyrightEdit", false);
    formLayout_4->setWidget(1, QFormLayout::FieldRole, mCopyrightEdit);
    mUsageTermsLabel = label(mIptcCopyrightWidget, "mUsageTermsLabel", false);
    formLayout_4->setWidget(2, QFormLayout::LabelRole, mUsageTermsLabel);
    mUsageTermsEdit = lineEdit(mIptcCopyrightWidget, "mUsageTermsEdit", false);
    formLayout_4->setWidget(2, QFormLayout::FieldRole, mUsageTermsEdit);
    mCopyrightUrlLabel = label(mIptcCopyrightWidget, "mCopyrightUrlLabel", false);
    formLayout_4->setWidget(3, QFormLayout::LabelRole, mCopyrightUrlLabel);
    mCopyrightUrlEdit = lineEdit(mIptcCopyrightWidget, "mCopyrightUrlEdit", false);
    formLayout_4->setWidget(3, QFormLayout::FieldRole, mCopyrightUrlEdit);
    verticalLayout_2->addWidget(mIptcCopyrightWidget);
    verticalLayout_3->addWidget(mIptcWidget);

    // Unlike line2 to line9, this rule is a child of the pane and not of the group it introduces.
    // Hiding mLocationWidget leaves it visible, so it has to be switched along with the group.
    line = separator(pane, "line");
    verticalLayout_3->addWidget(line);
    // The location group is a single form without blocks or headings, so its container holds the
    // rows directly. All of its fields can be edited.
    mLocationWidget = section(pane, "mLocationWidget");
    formLayout_9 = form(mLocationWidget, "formLayout_9", true);
    mLocationSublocationLabel = label(mLocationWidget, "mLocationSublocationLabel", false);
    formLayout_9->setWidget(0, QFormLayout::LabelRole, mLocationSublocationLabel);
    mLocationSublocationEdit = lineEdit(mLocationWidget, "mLocationSublocationEdit", false);
    formLayout_9->setWidget(0, QFormLayout::FieldRole, mLocationSublocationEdit);
    // A label in spite of its name, which lacks the usual ending; the field that belongs to it is
    // mLocationLocationCityEdit.
    mLocationLocationCity = label(mLocationWidget, "mLocationLocationCity", false);
    formLayout_9->setWidget(1, QFormLayout::LabelRole, mLocationLocationCity);
    mLocationLocationCityEdit = lineEdit(mLocationWidget, "mLocationLocationCityEdit", false);
    formLayout_9->setWidget(1, QFormLayout::FieldRole, mLocationLocationCityEdit);
    mLocationLocationStateProvinceLabel =
        label(mLocationWidget, "mLocationLocationStateProvinceLabel", false);
    formLayout_9->setWidget(2, QFormLayout::LabelRole, mLocationLocationStateProvinceLabel);
    mLocationLocationStateProvinceEdit =
        lineEdit(mLocationWidget, "mLocationLocationStateProvinceEdit", false);
    formLayout_9->setWidget(2, QFormLayout::FieldRole, mLocationLocationStateProvinceEdit);
    mLocationLocationCountryLabel = label(mLocationWidget, "mLocationLocationCountryLabel", false);
    formLayout_9->setWidget(3, QFormLayout::LabelRole, mLocationLocationCountryLabel);
    mLocationLocationCountryEdit = lineEdit(mLocationWidget, "mLocationLocationCountryEdit", false);
    formLayout_9->setWidget(3, QFormLayout::FieldRole, mLocationLocationCountryEdit);
    mLocationGpsLabel = label(mLocationWidget, "mLocationGpsLabel", false);
    formLayout_9->setWidget(4, QFormLayout::LabelRole, mLocationGpsLabel);
    mLocationGpsEdit = lineEdit(mLocationWidget, "mLocationGpsEdit", false);
    formLayout_9->setWidget(4, QFormLayout::FieldRole, mLocationGpsEdit);
    mLocationAltitudeLabel = label(mLocationWidget, "mLocationAltitudeLabel", false);
    formLayout_9->setWidget(5, QFormLayout::LabelRole, mLocationAltitudeLabel);
    mLocationAltitudeEdit = lineEdit(mLocationWidget, "mLocationAltitudeEdit", false);
    formLayout_9->setWidget(5, QFormLayout::FieldRole, mLocationAltitudeEdit);
    mLocationDirectionLabel = label(mLocationWidget, "mLocationDirectionLabel", false);
    formLayout_9->setWidget(6, QFormLayout::LabelRole, mLocationDirectionLabel);
    mLocationDirectionEdit = lineEdit(mLocationWidget, "mLocationDirectionEdit", false);
    formLayout_9->setWidget(6, QFormLayout::FieldRole, mLocationDirectionEdit);
    mLocationSpeedLabel = label(mLocationWidget, "mLocationSpeedLabel", false);
    formLayout_9->setWidget(7, QFormLayout::LabelRole, mLocationSpeedLabel);
    mLocationSpeedEdit = lineEdit(mLocationWidget, "mLocationSpeedEdit", false);
    formLayout_9->setWidget(7, QFormLayout::FieldRole, mLocationSpeedEdit);
    verticalLayout_3->addWidget(mLocationWidget);
    // Takes up all spare height at the bottom. Without it, hiding a tall group would spread the
    // remaining sections over the pane instead of leaving them packed at the top.
    verticalLayout_3->addStretch(1);

    // Has to stay last: it writes to widgets of every section through the member pointers, which
    // are set only by the code above.
    retranslateUi(pane);
}

// Sets every fixed text of the pane and nothing the user has entered, so it can be called again
// after a change of language while the pane is in use. A label added in setupUi needs its line
// here as well, or it stays blank.
void BRMetaDataPane::retranslateUi(TessolPaneControlsWidget* pane) {
    pane->setWindowTitle(tr("Metadata"));
    pane->setTitle(tr("Metadata"));
    mPresetsLabel->setText(tr("Preset"));
    mShowLabel->setText(tr("Show"));
    mExifButton->setText(tr("EXIF"));
    mExifButton->setToolTip(tr("Show EXIF information"));
    mIptcButton->setText(tr("IPTC"));
    mIptcButton->setToolTip(tr("Show IPTC information"));
    mLocationButton->setText(tr("Location"));
    mLocationButton->setToolTip(tr("Show GPS Location information"));
    mNoneButton->setText(tr("None"));
    // Window titles of embedded widgets are not drawn anywhere; the user does not see these two
    // texts.
    mExifWidget->setWindowTitle(tr("TessolExifWidget"));
    mIptcWidget->setWindowTitle(tr("TessolIptcWidget"));
    mAuthorLabel->setText(tr("Author"));
    mDescriptionLabel->setText(tr("Description"));
    mAddKeywordLabel->setText(tr("Add Keyword"));
    mKeywordsLabel->setText(tr("Keywords"));
    mFileNameLabel->setText(tr("File Name"));
    mDimensionsLabel->setText(tr("Dimensions"));
    mColorSpaceLabel->setText(tr("Color Space"));
    mEXIFCaptureDateLabel->setText(tr("Capture Date"));
    mUserCommentLabel->setText(tr("User Comment"));
    mGpsLabel->setText(tr("GPS"));
    mExposureLabel->setText(tr("Exposure"));
    mISOLabel->setText(tr("ISO"));
    mExposureBiasLabel->setText(tr("Exposure Bias"));
    mFocalLengthLabel->setText(tr("Focal Length"));
    mModelLabel->setText(tr("Model"));
    mLensLabel->setText(tr("Lens"));
    // Shortened to suit the narrow label column, with the full wording in the tooltip. "Desc.
    // Writer" and "Intellect. Genre" below are handled the same way.
    mExposureProgramLabel->setText(tr("Exposure Prog."));
    mExposureProgramLabel->setToolTip(tr("Exposure Program"));
    mFlashModeLabel->setText(tr("Flash Mode"));
    mMeteringModeLabel->setText(tr("Metering Mode"));
    mWhiteBalanceLabel->setText(tr("White Balance"));
    mFocusDistanceLabel->setText(tr("Focus Distance"));
    mContactLabel->setText(tr("Contact:"));
    mCreatorLabel->setText(tr("Creator"));
    mJobTitleLabel->setText(tr("Job Title"));
    mContactAddressLabel->setText(tr("Address"));
    mContactCityLabel->setText(tr("City"));
    mContactStateLabel->setText(tr("State/Province"));
    mContactPostalCodeLabel->setText(tr("Postal Code"));
    mContactCountryLabel->setText(tr("Country"));
    mContactPhoneLabel->setText(tr("Phone"));
    mContactEmailLabel->setText(tr("E-Mail"));
    mContactWebsiteLabel->setText(tr("Website"));
    mContentLabel->setText(tr("Content:"));
    mHeadlineLabel->setText(tr("Headline"));
    mSubjectCodeLabel->setText(tr("Subject Code"));
    mDescriptionWriterLabel->setText(tr("Desc. Writer"));
    mDescriptionWriterLabel->setToolTip(tr("Description Writer"));
    mImageLabel->setText(tr("Image:"));
    mIPTCCaptureDateLabel->setText(tr("Capture Date"));
    mIntellectualGenreLabel->setText(tr("Intellect. Genre"));
    mIntellectualGenreLabel->setToolTip(tr("Intellectual Genre"));
    mSceneCodeLabel->setText(tr("Scene Code"));
    mSublocationLabel->setText(tr("Sublocation"));
    mLocationCityLabel->setText(tr("City"));
    mLocationStateProvinceLabel->setText(tr("State/Province"));
    mLocationCountryLabel->setText(tr("Country"));
    mStatusLabel->setText(tr("Status:"));
    mTitleLabel->setText(tr("Title"));
    mJobIdentifierLabel->setText(tr("Job Identifier"));
    mInstructionsLabel->setText(tr("Instructions"));
    mCreditlineLabel->setText(tr("Creditline"));
    mSourceLabel->setText(tr("Source"));
    mCopyrightLabel1->setText(tr("Copyright:"));
    mCopyrightLabel2->setText(tr("Copyright"));
    mUsageTermsLabel->setText(tr("Usage Terms"));
    mCopyrightUrlLabel->setText(tr("URL"));
    mLocationSublocationLabel->setText(tr("Sublocation"));
    mLocationLocationCity->setText(tr("City"));
    mLocationLocationStateProvinceLabel->setText(tr("State/Province"));
    mLocationLocationCountryLabel->setText(tr("Country"));
    mLocationGpsLabel->setText(tr("GPS"));
    mLocationAltitudeLabel->setText(tr("Altitude"));
    mLocationDirectionLabel->setText(tr("Direction"));
    mLocationSpeedLabel->setText(tr("Speed"));
    // Must follow all the setText calls, because it measures the texts. Run on labels that are
    // still empty, it would find 0 + 4 pixels everywhere and leave the column at its lower bound
    // of 78.
    alignLabelColumns(pane);
}

} // namespace Ui
