/*
 * Lets the user choose the look of the thumbnails and previews each change at once in the grid and
 * the filmstrip. showOptions() is the way in: it loads the current theme, fills the controls from
 * it, runs the dialog and hands a theme back to the caller. Each change of a control builds a
 * complete new theme from all controls and applies it. The values travel as the combo boxes' item
 * data, so texts can be translated and reordered freely. Signals are connected only after the
 * controls are filled, so filling them causes no preview.
 */
#include "brthumbviewoptionsdlg.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include "brgridcontroller.h"
#include "brutils.h"
#include "ibrcontroller.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

// The dialog's widgets, built as a designer form would build them.
class BRThumbViewOptionsDlgForm {
public:
    // The pointers are null until setupUi() has run. The widgets belong to the dialog through Qt's
    // parent links, so deleting the form deletes none of them.
    QVBoxLayout* verticalLayout = nullptr;
    TessolLabel* mLabel = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    TessolLabel* mLabel_2 = nullptr;
    TessolComboBox* mSize = nullptr;
    TessolLabel* mLabel_8 = nullptr;
    TessolComboBox* mFitting = nullptr;
    QWidget* widget_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    TessolLabel* mLabel_3 = nullptr;
    TessolComboBox* mTheme = nullptr;
    QFrame* line = nullptr;
    TessolLabel* mLabel_4 = nullptr;
    TessolLabel* mLabel_5 = nullptr;
    TessolComboBox* mLeftLabel = nullptr;
    TessolLabel* mLabel_9 = nullptr;
    TessolComboBox* mLeftShow = nullptr;
    TessolLabel* mLabel_6 = nullptr;
    TessolComboBox* mRightLabel = nullptr;
    TessolLabel* mLabel_10 = nullptr;
    TessolComboBox* mRightShow = nullptr;
    TessolLabel* mLabel_7 = nullptr;
    TessolComboBox* mBottomLabel = nullptr;
    TessolLabel* mLabel_11 = nullptr;
    TessolComboBox* mBottomShow = nullptr;
    TessolCheckBox* mShowRotateArrows = nullptr;
    TessolCheckBox* mShowEditBadges = nullptr;
    TessolCheckBox* mShowFolderPreviews = nullptr;
    // Hidden unless the dialog is opened with debug on, yet still filled and read, so a theme's
    // debug flag passes through unchanged.
    TessolCheckBox* mDebug = nullptr;
    TessolButton* mCancel = nullptr;
    TessolButton* mOK = nullptr;

    void setupUi(QDialog* dialog);
};

namespace {

// Translations are looked up under this context, so a changed name would no longer find the
// existing ones.
const char* const kContext = "BRThumbViewOptionsDlg";

QString trOptions(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

// Hands the object back so that it can be created, named and stored in one expression.
template <typename T> T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Takes up the spare width of a row: added last it keeps the widgets to the left, added first it
// pushes them to the right. The layout that receives it owns it.
QSpacerItem* spacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A row widget with its horizontal layout (no top and bottom margins).
QHBoxLayout* row(QDialog* dialog, QWidget** widget, const char* widgetName, const char* layoutName) {
    *widget = named(new QWidget(dialog), widgetName);
    // Constructing the layout on the widget also installs it there.
    auto* layout = named(new QHBoxLayout(*widget), layoutName);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(m.left(), 0, m.right(), 0);
    return layout;
}

// With a width the label is capped at the larger of that width and what its text needs: 35 with a
// text needing 52 gives 52, with one needing 20 it stays 35. The text is set first because the
// size hint depends on it. Without a width there is no cap.
TessolLabel* label(QWidget* parent, const char* name, const char* text, int maxWidth = -1) {
    auto* l = named(new TessolLabel(parent), name);
    l->setText(trOptions(text));
    // The form's widths, unless this platform's font needs more: a label is
    // never cut.
    if (maxWidth > 0) l->setMaximumWidth(std::max(maxWidth, l->sizeHint().width()));
    return l;
}

TessolComboBox* combo(QWidget* parent, const char* name) {
    auto* c = named(new TessolComboBox(parent), name);
    c->setComboStyle(0);
    return c;
}

// The label kinds offered, in the order shown ("GUID" only in debug).
struct LabelKind {
    // The untranslated text; it is translated when the boxes are filled.
    const char* text;
    // Stored as item data and used to find the entry again, so each type may appear only once.
    int32_t type;
};
constexpr LabelKind kLabelKinds[] = {
    {"None", kTessolLabelNone},
    {"Filename", kTessolLabelFilename},
    {"Filename Base", kTessolLabelFilenameBase},
    {"Extension", kTessolLabelExtension},
    {"Folder", kTessolLabelFolder},
    {"Ratings and Label", kTessolLabelRatingsAndLabel},
    {"Like", kTessolLabelLike},
    {"Capture Date", kTessolLabelCaptureDate},
    {"Description", kTessolLabelDescription},
    {"Copyright", kTessolLabelCopyright},
    {"Sublocation", kTessolLabelSublocation},
    {"Author", kTessolLabelAuthor},
    {"Exposure", kTessolLabelExposure},
    {"Exposure and ISO", kTessolLabelExposureAndISO},
    {"ISO", kTessolLabelISO},
    {"Shutter Speed", kTessolLabelShutterSpeed},
    {"Aperture", kTessolLabelAperture},
    {"Camera Model", kTessolLabelCameraModel},
    {"Lens Model", kTessolLabelLensModel},
    {"Title", kTessolLabelTitle},
    {"Original Dimensions", kTessolLabelOriginalDimensions},
    {"Video Duration", kTessolLabelVideoDuration},
};

// Selects by item data without sending signals, so neither the label rule nor a preview runs. A
// value that is not offered gives index -1 from findData(), for instance the GUID label when debug
// is off. The cast requires one of this dialog's own combo boxes.
void selectData(QComboBox* box, const QVariant& value) {
    static_cast<TessolComboBoxBase*>(box)->setCurrentIndexAndBlockSignals(box->findData(value));
}

// The fallback serves a box with no current item, or one whose data is not a number.
int32_t intData(const QComboBox* box, int32_t fallback) {
    bool ok = false;
    const int32_t v = box->currentData().toInt(&ok);
    return ok ? v : fallback;
}

// The blocker ends with the function, so later clicks by the user are signalled again.
void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

// Widgets are added in the order in which they appear, from top to bottom. The boxes stay empty
// here; the dialog's constructor fills them.
void BRThumbViewOptionsDlgForm::setupUi(QDialog* dialog) {
    dialog->resize(400, 315);
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    const QMargins m = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(m.left(), 6, m.right(), m.bottom());

    mLabel = label(dialog, "mLabel", "Appearance:");
    verticalLayout->addWidget(mLabel);

    horizontalLayout = row(dialog, &widget, "widget", "horizontalLayout");
    mLabel_2 = label(widget, "mLabel_2", "Size:", 35);
    mSize = combo(widget, "mSize");
    mLabel_8 = label(widget, "mLabel_8", "Fitting", 40);
    mFitting = combo(widget, "mFitting");
    horizontalLayout->addWidget(mLabel_2);
    horizontalLayout->addWidget(mSize);
    horizontalLayout->addWidget(mLabel_8);
    horizontalLayout->addWidget(mFitting);
    horizontalLayout->addItem(spacer());
    verticalLayout->addWidget(widget);

    horizontalLayout_2 = row(dialog, &widget_2, "widget_2", "horizontalLayout_2");
    mLabel_3 = label(widget_2, "mLabel_3", "Theme", 45);
    mTheme = combo(widget_2, "mTheme");
    horizontalLayout_2->addWidget(mLabel_3);
    horizontalLayout_2->addWidget(mTheme);
    horizontalLayout_2->addItem(spacer());
    verticalLayout->addWidget(widget_2);

    line = named(new QFrame(dialog), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    verticalLayout->addWidget(line);

    mLabel_4 = label(dialog, "mLabel_4", "Labels:");
    verticalLayout->addWidget(mLabel_4);

    // Describes one label row: the object names, the place text, and the addresses of the form's
    // pointers, so that one loop can create the widgets and store them in the right fields.
    struct LabelRow {
        const char *widget, *layout, *place, *placeText, *kind, *show, *showName;
        TessolLabel** placeLabel;
        TessolComboBox** kindBox;
        TessolLabel** showLabel;
        TessolComboBox** showBox;
    };
    // The row containers are needed only while building, so the form keeps no pointer to them; the
    // dialog owns them.
    QWidget* rowWidgets[3] = {};
    const LabelRow rows[] = {
        {"widget_3", "horizontalLayout_3", "mLabel_5", "Left", "mLeftLabel", "mLabel_9", "mLeftShow",
         &mLabel_5, &mLeftLabel, &mLabel_9, &mLeftShow},
        {"widget_4", "horizontalLayout_4", "mLabel_6", "Right", "mRightLabel", "mLabel_10", "mRightShow",
         &mLabel_6, &mRightLabel, &mLabel_10, &mRightShow},
        {"widget_5", "horizontalLayout_5", "mLabel_7", "Bottom", "mBottomLabel", "mLabel_11", "mBottomShow",
         &mLabel_7, &mBottomLabel, &mLabel_11, &mBottomShow},
    };
    // The count is fixed here and in rowWidgets; another entry in rows needs both raised.
    for (int i = 0; i < 3; ++i) {
        const LabelRow& r = rows[i];
        QHBoxLayout* layout = row(dialog, &rowWidgets[i], r.widget, r.layout);
        QWidget* w = rowWidgets[i];
        *r.placeLabel = label(w, r.place, r.placeText, 35);
        *r.kindBox = combo(w, r.kind);
        *r.showLabel = label(w, r.show, "Show", 35);
        *r.showBox = combo(w, r.showName);
        layout->addWidget(*r.placeLabel);
        layout->addWidget(*r.kindBox);
        layout->addWidget(*r.showLabel);
        layout->addWidget(*r.showBox);
        verticalLayout->addWidget(w);
    }
    // The three rows line up: their place labels take the widest one's width.
    const int placeWidth =
        std::max({mLabel_5->maximumWidth(), mLabel_6->maximumWidth(), mLabel_7->maximumWidth()});
    // The maximum widths can be compared because label() gave each of these labels a cap; an
    // uncapped widget would report Qt's very large default. Caps of 35, 35 and 48 make all three
    // 48 wide.
    for (TessolLabel* place : {mLabel_5, mLabel_6, mLabel_7})
        place->setFixedWidth(placeWidth);

    QWidget* widget_6 = nullptr;
    QHBoxLayout* horizontalLayout_6 = row(dialog, &widget_6, "widget_6", "horizontalLayout_6");
    mShowRotateArrows = named(new TessolCheckBox(widget_6), "mShowRotateArrows");
    mShowRotateArrows->setText(trOptions("Show Rotate Arrows"));
    mShowEditBadges = named(new TessolCheckBox(widget_6), "mShowEditBadges");
    mShowEditBadges->setText(trOptions("Show Edit Badges"));
    horizontalLayout_6->addWidget(mShowRotateArrows);
    horizontalLayout_6->addWidget(mShowEditBadges);
    verticalLayout->addWidget(widget_6);

    QWidget* widget_7 = nullptr;
    QHBoxLayout* horizontalLayout_7 = row(dialog, &widget_7, "widget_7", "horizontalLayout_7");
    mShowFolderPreviews = named(new TessolCheckBox(widget_7), "mShowFolderPreviews");
    mShowFolderPreviews->setText(trOptions("Show Folder Previews"));
    mDebug = named(new TessolCheckBox(widget_7), "mDebug");
    mDebug->setText(trOptions("Debug"));
    horizontalLayout_7->addWidget(mShowFolderPreviews);
    horizontalLayout_7->addWidget(mDebug);
    verticalLayout->addWidget(widget_7);

    QWidget* widget_8 = nullptr;
    QHBoxLayout* horizontalLayout_8 = row(dialog, &widget_8, "widget_8", "horizontalLayout_8");
    // The spacer comes first, so both buttons sit at the right edge.
    horizontalLayout_8->addItem(spacer());
    mCancel = named(new TessolButton(widget_8), "mCancel");
    mCancel->setText(trOptions("Cancel"));
    // At least 50 wide, and more when the translated text needs it: a hint of 72 gives 72, a hint
    // of 41 gives 50.
    mCancel->setFixedWidth(std::max(50, mCancel->sizeHint().width()));
    mOK = named(new TessolButton(widget_8), "mOK");
    mOK->setText(trOptions("OK"));
    mOK->setFixedWidth(std::max(50, mOK->sizeHint().width()));
    horizontalLayout_8->addWidget(mCancel);
    horizontalLayout_8->addWidget(mOK);
    verticalLayout->addWidget(widget_8);
}

// Creates and fills the controls but connects only the two buttons. Adding the first item to an
// empty combo box makes it current and signals a change, which would start a preview if the change
// signals were connected already.
BRThumbViewOptionsDlg::BRThumbViewOptionsDlg(bool showDebug, IBRController* controller, QWidget* parent)
    : QDialog(parent), mController(controller), mForm(new BRThumbViewOptionsDlgForm()) {
    setObjectName(QStringLiteral("BRThumbViewOptionsDlg"));
    mForm->setupUi(this);
    setWindowTitle(trOptions("Thumbnail View Options"));
    // 4 and 16 are the values of QFrame::HLine and QFrame::Plain, the shape and shadow setupUi()
    // gives the separator.
    setStyleSheet(
        QStringLiteral(" BRThumbViewOptionsDlg { background-color: %1; }"
                       " QFrame[frameShape=\"4\"][frameShadow=\"16\"],"
                       " QFrame[frameShape=\"5\"][frameShadow=\"1\"]"
                       " { color: %2; min-height: 18px; }")
            .arg(VXTheme::toString(VXTheme::BACKGROUND_COLOR), VXTheme::toString(VXThemeColors::border())));
    mForm->line->setLineWidth(1);
    mForm->line->setMidLineWidth(0);
    connect(mForm->mCancel, &QPushButton::clicked, this, &QDialog::reject, Qt::DirectConnection);
    connect(mForm->mOK, &QPushButton::clicked, this, &QDialog::accept, Qt::DirectConnection);

    // The data 0 and 1 are what the theme stores as its size; themeFromControls() also picks the
    // text font by them.
    mForm->mSize->addItem(trOptions("Normal"), 0);
    mForm->mSize->addItem(trOptions("Small"), 1);
    mForm->mFitting->addItem(trOptions("Fit"), 0);
    mForm->mFitting->addItem(trOptions("Fill"), 1);
    // The data is the sub-theme name the factory creates a theme from, so it must stay a string
    // while the other boxes hold numbers.
    mForm->mTheme->addItem(trOptions("Dark"), QString::fromLatin1(TessolBrowserThemeFactory::kDefaultTheme));
    mForm->mTheme->addItem(trOptions("Light"), QString::fromLatin1(TessolBrowserThemeFactory::kLightTheme));
    for (QComboBox* box : {mForm->mLeftLabel, mForm->mRightLabel, mForm->mBottomLabel}) {
        for (const LabelKind& kind : kLabelKinds)
            box->addItem(trOptions(kind.text), kind.type);
        // The cast makes the data a plain number, which intData() can read back.
        if (showDebug) box->addItem(trOptions("GUID"), int32_t(kTessolLabelGUID));
    }
    for (QComboBox* box : {mForm->mLeftShow, mForm->mRightShow, mForm->mBottomShow}) {
        box->addItem(trOptions("Always"), int32_t(kTessolLabelShowAlways));
        box->addItem(trOptions("Mouse Over"), int32_t(kTessolLabelShowMouseOver));
    }
    mForm->mDebug->setVisible(showDebug);
}

BRThumbViewOptionsDlg::~BRThumbViewOptionsDlg() {
    // Frees the struct of pointers only; the widgets go with the dialog's base class.
    delete mForm;
}

// Without a theme each box keeps its first entry, so the dialog opens as Normal, Fit and Dark with
// no labels.
void BRThumbViewOptionsDlg::setControlsFromTheme(TessolBrowserTheme* theme) {
    if (theme) {
        selectData(mForm->mSize, theme->size());
        selectData(mForm->mFitting, theme->fittingType());
        // A sub-theme that is not offered is shown as Dark rather than leaving the box without a
        // selection.
        if (mForm->mTheme->findData(theme->subTheme()) >= 0)
            selectData(mForm->mTheme, theme->subTheme());
        else
            selectData(mForm->mTheme, QString::fromLatin1(TessolBrowserThemeFactory::kDefaultTheme));
        selectData(mForm->mLeftLabel, theme->leftLabel());
        selectData(mForm->mLeftShow, theme->showLeftLabel());
        selectData(mForm->mRightLabel, theme->rightLabel());
        selectData(mForm->mRightShow, theme->showRightLabel());
        selectData(mForm->mBottomLabel, theme->bottomLabel());
        selectData(mForm->mBottomShow, theme->showBottomLabel());
        setChecked(mForm->mShowRotateArrows, theme->showRotateArrows());
        setChecked(mForm->mShowEditBadges, theme->showEditBadges());
        setChecked(mForm->mShowFolderPreviews, theme->showFolderPreviews());
        setChecked(mForm->mDebug, theme->debug());
    }
    // Runs without a theme too, since the preview must work in either case.
    connectControls();
}

void BRThumbViewOptionsDlg::connectControls() {
    // A second connection would run the preview twice for each change, so filling the controls
    // again must not connect again.
    if (mConnected) return;
    mConnected = true;
    using IndexSignal = void (QComboBox::*)(int);
    // The typed pointer picks the overload with the index where Qt offers more than one signal of
    // this name.
    const IndexSignal changed = &QComboBox::currentIndexChanged;
    for (QComboBox* box : {mForm->mLeftLabel, mForm->mRightLabel, mForm->mBottomLabel})
        connect(
            box, changed, this,
            [this, box](int) {
                // The rule comes first so that the preview already shows the corrected labels. It
                // changes the other boxes silently, so one choice leads to one preview.
                applyLabelRule(box);
                applyPreview();
            },
            Qt::DirectConnection);
    for (QComboBox* box :
         {static_cast<QComboBox*>(mForm->mSize), static_cast<QComboBox*>(mForm->mFitting),
          static_cast<QComboBox*>(mForm->mTheme), static_cast<QComboBox*>(mForm->mLeftShow),
          static_cast<QComboBox*>(mForm->mRightShow), static_cast<QComboBox*>(mForm->mBottomShow)})
        connect(
            box, changed, this, [this](int) { applyPreview(); }, Qt::DirectConnection);
    for (QCheckBox* box :
         {mForm->mShowRotateArrows, mForm->mShowEditBadges, mForm->mShowFolderPreviews, mForm->mDebug})
        connect(
            box, &QCheckBox::stateChanged, this, [this](int) { applyPreview(); }, Qt::DirectConnection);
}

// Keeps a label kind from appearing in two places; the box changed last wins. With Filename at the
// left, choosing Filename at the right sets the left to None. None itself may be chosen in all
// three.
void BRThumbViewOptionsDlg::applyLabelRule(QComboBox* changed) {
    const int32_t kind = intData(changed, kTessolLabelNone);
    if (kind == kTessolLabelNone) return;
    for (QComboBox* other : {mForm->mLeftLabel, mForm->mRightLabel, mForm->mBottomLabel})
        if (other != changed && intData(other, kTessolLabelNone) == kind)
            selectData(other, int32_t(kTessolLabelNone));
}

// Builds a new theme that the caller must release. It starts from the factory's theme for the
// chosen sub-theme, so whatever has no control here comes from that and not from the theme the
// dialog was opened with.
TessolBrowserTheme* BRThumbViewOptionsDlg::themeFromControls() const {
    const QString sub = mForm->mTheme->currentData().toString();
    TessolBrowserTheme* theme = TessolBrowserThemeFactory::createTheme(sub);
    const int32_t size = intData(mForm->mSize, 0);
    theme->setSize(size);
    // The text font follows the size: Normal takes the extra large font, Small the extra small
    // one.
    if (size == 0) theme->setTextFont(TessolFont::extraLargeFont());
    if (size == 1) theme->setTextFont(TessolFont::extraSmallFont());
    const int32_t fitting = intData(mForm->mFitting, 0);
    theme->setFittingType(fitting);
    // The name is empty when the box has no current item; the default theme's name is then stored.
    theme->setSubTheme(sub.isEmpty() ? QString::fromLatin1(TessolBrowserThemeFactory::kDefaultTheme) : sub);
    // Here and below, a box without a selection keeps the value the new theme was created with.
    theme->setLeftLabel(intData(mForm->mLeftLabel, theme->leftLabel()));
    theme->setShowLeftLabel(intData(mForm->mLeftShow, theme->showLeftLabel()));
    theme->setRightLabel(intData(mForm->mRightLabel, theme->rightLabel()));
    theme->setShowRightLabel(intData(mForm->mRightShow, theme->showRightLabel()));
    theme->setBottomLabel(intData(mForm->mBottomLabel, theme->bottomLabel()));
    theme->setShowBottomLabel(intData(mForm->mBottomShow, theme->showBottomLabel()));
    theme->setShowRotateArrows(mForm->mShowRotateArrows->isChecked());
    theme->setShowEditBadges(mForm->mShowEditBadges->isChecked());
    theme->setShowFolderPreviews(mForm->mShowFolderPreviews->isChecked());
    theme->setDebug(mForm->mDebug->isChecked());
    // Not a choice of its own: Fill uses implementation 1, Fit uses 0.
    theme->setImplementation(fitting == 1 ? 1 : 0);
    return theme;
}

// Replaces the whole style in both views instead of the one changed value. The controller, the
// grid, the host and the filmstrip may each be absent, and a missing grid does not stop the
// filmstrip from being updated.
void BRThumbViewOptionsDlg::applyPreview() {
    TessolBrowserThemeOwner theme(themeFromControls());
    if (!mController) return;
    if (BRGridController* grid = mController->gridController()) grid->setCellStyle(theme.get());
    if (KMFHost* host = mController->host())
        if (KMFFilmstrip* filmstrip = host->filmstrip()) filmstrip->setCellStyle(theme.get());
}

// Answers true for OK and Cancel alike, so the result lies in *theme: the new theme after OK, the
// one loaded at the start after Cancel. The caller owns one reference to it. A null theme pointer
// is allowed; the previews and the saving still take place.
bool BRThumbViewOptionsDlg::showOptions(IBRController* controller, QWidget* parent,
                                        TessolBrowserTheme** theme) {
    // Cleared first, so the caller finds null if the dialog is cancelled and no theme could be
    // loaded.
    if (theme) *theme = nullptr;
    // Holding Shift while the dialog is opened adds the debug check box and the GUID label.
    BRThumbViewOptionsDlg dialog(SXUtils::isShiftKeyDown(), controller, parent);
    // The theme the grid has now; a theme that cannot be loaded was logged
    // where it failed, and the default look stands in.
    TessolBrowserTheme* loaded = nullptr;
    // Keeps its default values when there are no settings to read.
    BRBrowserThemeSettings settings;
    if (SXSettings* s = SXSettings::sharedInstance()) {
        settings.lastStyle = s->thumbViewThemeLastStyle();
        settings.gridCellStyle = s->browseGridCellStyle();
        settings.alwaysShowFilenames = s->browseAlwaysShowFilenames();
    }
    BRUtils::loadBrowserTheme(settings, &loaded);
    // Takes over the loaded reference, so each way out of the function releases it.
    TessolBrowserThemeOwner current(loaded);
    dialog.setControlsFromTheme(current.get());

    int result = QDialog::Rejected;
    // With a responder, or when dialogs are answered unseen, the answer comes from the seam and
    // exec() is not entered. Both ways give the same kind of result code.
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = dialog.windowTitle();
        result = TessolDialogSeam::answer(request);
    } else {
        result = dialog.exec();
    }

    if (result == QDialog::Accepted) {
        // The dialog is closed but still exists, so its controls can be read. The theme is built
        // anew because the preview themes are not kept.
        TessolBrowserThemeOwner chosen(dialog.themeFromControls());
        QString name;
        const VXResult err = TessolBrowserThemeFactory::saveTheme(chosen.get(), &name);
        // A theme that cannot be stored was logged where it failed; the new
        // look still applies for this run, and the setting keeps the name of
        // the last stored theme.
        if (err == kVXNoErr)
            if (SXSettings* s = SXSettings::sharedInstance()) s->setThumbViewThemeLastStyle(name.toUtf8());
        // Passes the reference to the caller; if no theme was asked for, the owner releases it
        // instead.
        if (theme) *theme = chosen.release();
    } else if (theme && current) {
        // The local owner drops its own reference on return, so the caller needs a second one.
        current.get()->AddRef();
        *theme = current.get();
    }
    return true;
}

#include "moc_brthumbviewoptionsdlg.cpp"
