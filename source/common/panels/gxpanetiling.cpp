/*
 * Builds the tiling pane and links it to the resize model in both directions. User edits become
 * messages to the controller, bracketed by Begin and End so that one edit is one change;
 * updateFromModel writes the model back into the widgets with signals blocked. Width and height
 * are sent only when typing ends, while the overlap goes live at each keystroke, and mChangeOpen
 * remembers that typing has opened a change still to be closed. Tile size can be given as a
 * measure or as a count of columns and rows, and the info line shows whichever of the two the user
 * did not enter. The output folder is kept in full in mFolderText and shortened only for display.
 */
#include "gxpanetiling.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "GXModel.h"
#include "gxpanecommon.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Compares the cleaned spelling only, so "/a/b/" and "/a//b" match, but links are not followed and
// the disk is not read. Empty paths are refused first; otherwise an unset folder would match a
// location the system cannot name.
bool samePath(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Pixels and counts are whole; the other units keep single precision.
double shownValue(double value, bool whole) {
    // The cast cuts towards zero and does not round: 1234.9 pixels are shown as 1234. Other units
    // pass through float, which drops digits far beyond the two decimals the fields show.
    return whole ? double(int64_t(value)) : double(float(value));
}

} // namespace

// Creates the size group, a separator line and the output group. No slot is connected by name
// here; the constructor makes every connection explicitly, once the lists have been filled.
void GXPaneTiling::Form::setupUi(QWidget* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("GXPaneTiling"));
    pane->resize(259, 195);
    verticalLayout = new QVBoxLayout(pane);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(6, 6, 6, 6);

    auto form = [](QWidget* parent, const char* name) {
        auto* layout = new QFormLayout(parent);
        layout->setObjectName(QString::fromLatin1(name));
        layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        layout->setSpacing(2);
        layout->setContentsMargins(0, 0, 6, 0);
        return layout;
    };
    auto label = [](QWidget* parent, const char* name, int style = 0) {
        auto* l = new TessolLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        // Style 0 means the label keeps the style it was created with; the two group titles pass
        // 4.
        if (style) l->setLabelStyle(style);
        return l;
    };
    // The entries start blank and get their texts in retranslateUi, which can only change rows
    // that exist. The count passed in has to cover every index written there.
    auto combo = [](QWidget* parent, const char* name, int entries) {
        auto* c = new TessolComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setComboStyle(0);
        for (int i = 0; i < entries; ++i)
            c->addItem(QString());
        return c;
    };
    // Builds label, number field and unit list side by side, stores them through the last three
    // arguments and returns the container for the caller to place. It captures by reference
    // because it uses the label and combo helpers above.
    auto row = [&](QWidget* parent, const char* rowName, const char* labelName, const char* editName,
                   const char* comboName, int entries, TessolLabel** l, TessolDoubleLineEdit** e,
                   TessolComboBox** c) {
        auto* w = new QWidget(parent);
        w->setObjectName(QString::fromLatin1(rowName));
        auto* layout = new QHBoxLayout(w);
        layout->setSpacing(2);
        layout->setContentsMargins(0, 0, 0, 0);
        *l = label(w, labelName);
        layout->addWidget(*l);
        *e = new TessolDoubleLineEdit(w);
        (*e)->setObjectName(QString::fromLatin1(editName));
        layout->addWidget(*e);
        *c = combo(w, comboName, entries);
        layout->addWidget(*c);
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        return w;
    };

    tileSizeWidget = new QWidget(pane);
    tileSizeWidget->setObjectName(QStringLiteral("tileSizeWidget"));
    formLayout = form(tileSizeWidget, "formLayout");
    titleTileSizeLabel = label(tileSizeWidget, "titleTileSizeLabel", 4);
    formLayout->setWidget(0, QFormLayout::SpanningRole, titleTileSizeLabel);
    // Width and height get 5 entries, four units plus the count. The overlap gets only 4, since it
    // cannot be given as a number of columns or rows.
    widthWidget = row(tileSizeWidget, "widthWidget", "titleWidthLabel", "widthEdit", "widthComboBox", 5,
                      &titleWidthLabel, &widthEdit, &widthComboBox);
    formLayout->setWidget(1, QFormLayout::SpanningRole, widthWidget);
    heightWidget = row(tileSizeWidget, "heightWidget", "titleHeightLabel", "heightEdit", "heightComboBox", 5,
                       &titleHeightLabel, &heightEdit, &heightComboBox);
    formLayout->setWidget(2, QFormLayout::SpanningRole, heightWidget);
    overlapWidget = row(tileSizeWidget, "overlapWidget", "titleOverlapLabel", "overlapEdit",
                        "overlapComboBox", 4, &titleOverlapLabel, &overlapEdit, &overlapComboBox);
    formLayout->setWidget(3, QFormLayout::SpanningRole, overlapWidget);
    verticalLayout->addWidget(tileSizeWidget);

    line = new QFrame(pane);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    tileWidget = new QWidget(pane);
    tileWidget->setObjectName(QStringLiteral("tileWidget"));
    formLayout_2 = form(tileWidget, "formLayout_2");
    titleOutputLabel = label(tileWidget, "titleOutputLabel", 4);
    formLayout_2->setWidget(0, QFormLayout::SpanningRole, titleOutputLabel);
    widget = new QWidget(tileWidget);
    widget->setObjectName(QStringLiteral("widget"));
    auto* countLayout = new QHBoxLayout(widget);
    countLayout->setSpacing(2);
    countLayout->setContentsMargins(0, 0, 0, 0);
    titleTileCountLabel = label(widget, "titleTileCountLabel");
    countLayout->addWidget(titleTileCountLabel);
    tileCountLabel = label(widget, "tileCountLabel");
    tileCountLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tileCountLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    countLayout->addWidget(tileCountLabel);
    formLayout_2->setWidget(1, QFormLayout::SpanningRole, widget);
    titleFileTypeLabel = label(tileWidget, "titleFileTypeLabel");
    fileTypeComboBox = combo(tileWidget, "fileTypeComboBox", 2);
    // addRow appends after the last used row. With rows 0 and 1 taken, the file type lands in row
    // 2 and the location in row 3, which leaves row 4 for resetWidget. Adding a row in between
    // means changing that number.
    formLayout_2->addRow(titleFileTypeLabel, fileTypeComboBox);
    titleLocationLabel = label(tileWidget, "titleLocationLabel");
    filePathWidget = new QWidget(tileWidget);
    filePathWidget->setObjectName(QStringLiteral("filePathWidget"));
    auto* pathLayout = new QHBoxLayout(filePathWidget);
    pathLayout->setSpacing(2);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    filePathLineEdit = new QLineEdit(filePathWidget);
    filePathLineEdit->setObjectName(QStringLiteral("filePathLineEdit"));
    pathLayout->addWidget(filePathLineEdit);
    filePathButton = new TessolButton(filePathWidget);
    filePathButton->setObjectName(QStringLiteral("filePathButton"));
    pathLayout->addWidget(filePathButton);
    formLayout_2->addRow(titleLocationLabel, filePathWidget);
    resetWidget = new QWidget(tileWidget);
    resetWidget->setObjectName(QStringLiteral("resetWidget"));
    formLayout_2->setWidget(4, QFormLayout::SpanningRole, resetWidget);
    verticalLayout->addWidget(tileWidget);
    // Needs every pointer above to be set, so it stays at the end.
    retranslateUi(pane);
}

// Called while building and on each language change. It writes fixed texts only and leaves the
// entered numbers and the chosen list entries alone.
void GXPaneTiling::Form::retranslateUi(QWidget* pane) {
    pane->setWindowTitle(tr("Tiling"));
    titleTileSizeLabel->setText(tr("Tile Size:"));
    titleWidthLabel->setText(tr("Width"));
    widthEdit->setToolTip(tr("Set width or number of columns"));
    titleHeightLabel->setText(tr("Height"));
    heightEdit->setToolTip(tr("Set height or number of rows"));
    // The positions must agree with the kGXTileUnit constants: updateFromModel uses a unit
    // directly as the list index, and the slots send the index back as it is.
    const char* const units[] = {"pixels", "percent", "inches", "cm"};
    for (int i = 0; i < 4; ++i) {
        widthComboBox->setItemText(i, tr(units[i]));
        heightComboBox->setItemText(i, tr(units[i]));
        overlapComboBox->setItemText(i, tr(units[i]));
    }
    // The count entry is the same position in both lists but reads "columns" in one and "rows" in
    // the other.
    widthComboBox->setItemText(kByCountIndex, tr("columns"));
    heightComboBox->setItemText(kByCountIndex, tr("rows"));
    widthComboBox->setToolTip(tr("Select units or columns"));
    heightComboBox->setToolTip(tr("Select units or rows"));
    titleOverlapLabel->setText(tr("Overlap"));
    overlapEdit->setToolTip(tr("Set the amount the tiles overlap or repeat"));
    overlapComboBox->setToolTip(tr("Select inches, cm or pixels"));
    titleOutputLabel->setText(tr("Output:"));
    // Only the starting title. updateTileInfo replaces it with "Tile Size" when the tiles are
    // given by count.
    titleTileCountLabel->setText(tr("Tile Count"));
    tileCountLabel->setToolTip(tr("This is the number of tiles or files that will be created"));
    titleFileTypeLabel->setText(tr("File Type"));
    fileTypeComboBox->setItemText(0, tr("TIFF"));
    fileTypeComboBox->setItemText(1, tr("JPEG"));
    fileTypeComboBox->setToolTip(tr("Select the file type for the saved tile files"));
    titleLocationLabel->setText(tr("Location"));
    filePathLineEdit->setPlaceholderText(tr("File Path"));
    filePathLineEdit->setToolTip(tr("File Path where the tile files are saved"));
    filePathButton->setText(tr("Choose..."));
    filePathButton->setToolTip(tr("Select where the tile files are saved"));
}

GXPaneTiling::GXPaneTiling(QWidget* parent) : VXCoreStackPane(parent), mUi(new Form()) {
    mUi->setupUi(this);
    const QString look = gxpanes::lineEditBorderStyleSheet();
    // A tile measures at least 1 in any unit or count, while the overlap may be 0 for tiles that
    // only touch.
    mUi->widthEdit->setRange(1, 30000);
    mUi->heightEdit->setRange(1, 30000);
    mUi->overlapEdit->setRange(0, 30000);
    for (TessolDoubleLineEdit* edit : {mUi->widthEdit, mUi->heightEdit, mUi->overlapEdit})
        edit->setStyleSheet(look);
    gxpanes::setTypingLook(mUi->widthEdit);
    gxpanes::setTypingLook(mUi->heightEdit);
    // One range checker for each field. The typing slots use these pointers without a null check,
    // so they are created before the connections below.
    mWidthTyped = new GXTypedRange(mUi->widthEdit);
    mHeightTyped = new GXTypedRange(mUi->heightEdit);
    mOverlapTyped = new GXTypedRange(mUi->overlapEdit);
    // The field may hold a shortened path or a display name, which would be useless as typed
    // input; the folder changes through the button or a reset.
    mUi->filePathLineEdit->setReadOnly(true);
    // Lets eventFilter see the field being resized, so the path can be shortened again.
    mUi->filePathLineEdit->installEventFilter(this);
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());

    // All connections come after the form is filled, so adding the list entries and texts sends no
    // messages.
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &GXPaneTiling::onOnOffChanged);
    connect(mUi->widthEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneTiling::onWidthEditValueChanged);
    connect(mUi->widthEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneTiling::onWidthEditValueChanging);
    connect(mUi->heightEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneTiling::onHeightEditValueChanged);
    connect(mUi->heightEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneTiling::onHeightEditValueChanging);
    connect(mUi->overlapEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneTiling::onOverlapEditValueChanged);
    connect(mUi->overlapEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneTiling::onOverlapEditValueChanging);
    // The signal has more than one overload in Qt 5, so the int version is picked explicitly.
    connect(mUi->widthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneTiling::onWidthComboBoxCurrentIndexChanged);
    connect(mUi->heightComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneTiling::onHeightComboBoxCurrentIndexChanged);
    connect(mUi->overlapComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneTiling::onOverlapComboBoxCurrentIndexChanged);
    connect(mUi->fileTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneTiling::onFileTypeComboBoxCurrentIndexChanged);
    connect(mUi->filePathButton, &QPushButton::clicked, this, &GXPaneTiling::onFilePathButtonClicked);
    // The base switches the bundle without an undo entry; this pane's own
    // messages make the undo step.
    setOnOffRecordsUndo(false);
}

// Only the pointer struct is freed here; the widgets go with their Qt parents.
GXPaneTiling::~GXPaneTiling() {
    delete mUi;
}

void GXPaneTiling::changeEvent(QEvent* event) {
    VXCoreStackPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        mUi->retranslateUi(this);
        // retranslateUi has just put back the title "Tile Count". In count mode that title would
        // be wrong, so the info line is written again from the model, now in the new language.
        updateTileInfo(model());
    }
}

bool GXPaneTiling::eventFilter(QObject* watched, QEvent* event) {
    // The shortened folder follows the field's width.
    if (watched == mUi->filePathLineEdit && event->type() == QEvent::Resize) elideOutputFolder();
    // The event is always passed on, so the field still handles its own resize.
    return VXCoreStackPane::eventFilter(watched, event);
}

VXResult GXPaneTiling::setup(const VXCoreStackPaneBindInfo& info) {
    // If the base fails, bind is skipped and the earlier controller and folder text stay in place.
    if (VXResult err = VXCoreStackPane::setup(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneTiling::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneTiling::bind(const VXCoreStackPaneBindInfo& info) {
    mController = gxpanes::controllerOf(info);
    // Only the folder is shown here; the sizes, units and switch are left to updateFromModel.
    if (GXModel* m = model()) showOutputFolder(m->tilingFolder);
    return kVXNoErr;
}

VXResult GXPaneTiling::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return GX_PANE_LOGGED(err);
    return kVXNoErr;
}

// Null before the first bind or when the controller has no resize model. It is asked for each
// time, as a message may make the controller replace the model.
GXModel* GXPaneTiling::model() const {
    return mController ? mController->resizeModel() : nullptr;
}

// Whole values go in the second argument and measures in the third. With no controller the call
// does nothing.
void GXPaneTiling::publish(int32_t message, int64_t integer, double real) {
    if (mController) mController->Publish(message, integer, real);
}

void GXPaneTiling::onOnOffChanged(bool on) {
    // Skips both a write by updateFromModel and a repeated signal with the state already known. If
    // mLastOnOff is true, a further true sends nothing, so no empty undo step appears.
    if (mUpdating || on == mLastOnOff) return;
    publish(kMXMsgBeginTilingChange);
    publish(DM_TILING_ENABLED_CHANGED, on ? 1 : 0);
    publish(kMXMsgEndTilingChange);
    mLastOnOff = on;
}

void GXPaneTiling::onWidthEditValueChanging(double) {
    // The passing value takes effect with the final one; typing opens the
    // change so the final value lands in one undo step.
    if (mWidthTyped->outOfRange()) return;
    publish(kMXMsgBeginTilingChange);
    // Tells sendSize that a Begin is waiting for its End, even if the final value is refused.
    mChangeOpen = true;
}

void GXPaneTiling::onHeightEditValueChanging(double) {
    // Follows the width: a passing value outside the range opens nothing, so an entry that never
    // becomes valid leaves no change to close.
    if (mHeightTyped->outOfRange()) return;
    publish(kMXMsgBeginTilingChange);
    mChangeOpen = true;
}

// Finishes an entry in the width or height field. Typing 5 opens a change; going on to 50000,
// beyond the limit of 30000, and finishing there sends only End, so the model keeps its old size.
void GXPaneTiling::sendSize(int32_t message, GXTypedRange* typed, double value) {
    if (typed->rejectFinished()) {
        // The End is sent only if typing opened a change; a refused value without one has nothing
        // to close.
        if (mChangeOpen) publish(kMXMsgEndTilingChange);
        mChangeOpen = false;
        return;
    }
    // Opens a change of its own when no typing opened one (37 does nothing
    // while a change is open), so every final value is one undo step.
    publish(kMXMsgBeginTilingChange);
    // Carries the bare number. Whether it means a measure or a count depends on the unit entry
    // chosen before.
    publish(message, 0, value);
    publish(kMXMsgEndTilingChange);
    mChangeOpen = false;
}

void GXPaneTiling::onWidthEditValueChanged(double value) {
    sendSize(DM_TILE_WIDTH_TEXT_CHANGED, mWidthTyped, value);
}

void GXPaneTiling::onHeightEditValueChanged(double value) {
    sendSize(DM_TILE_HEIGHT_TEXT_CHANGED, mHeightTyped, value);
}

void GXPaneTiling::onWidthComboBoxCurrentIndexChanged(int index) {
    // -1 means no entry is selected, so there is no unit to send.
    if (index < 0) return;
    publish(kMXMsgBeginTilingChange);
    // Covers the units and the count entry alike: choosing "columns" sends kByCountIndex in the
    // same message as a unit.
    publish(DM_TILE_UNITS_POPUP_CHANGED, index);
    publish(kMXMsgEndTilingChange);
}

// Tile width and height share one unit, so either list sends the same message. updateFromModel
// then sets both lists to the same entry.
void GXPaneTiling::onHeightComboBoxCurrentIndexChanged(int index) {
    onWidthComboBoxCurrentIndexChanged(index);
}

// Unlike width and height, each valid passing value is published at once, so the model follows the
// typing. This is why a refused entry has to be undone later.
void GXPaneTiling::onOverlapEditValueChanging(double value) {
    if (mOverlapTyped->outOfRange()) return;
    publish(kMXMsgBeginTilingChange);
    publish(DM_TILE_OVERLAP_TEXT_CHANGED, 0, value);
    mChangeOpen = true;
}

// With an overlap of 10, typing 25 sends Begin and 25. If the entry then grows to 99999 and is
// finished, 10 is sent again before End, so the change closes with the old overlap.
void GXPaneTiling::onOverlapEditValueChanged(double value) {
    if (mOverlapTyped->rejectFinished()) {
        // The passing values went live: put the one from before back.
        if (mChangeOpen) {
            publish(DM_TILE_OVERLAP_TEXT_CHANGED, 0, mOverlapTyped->valueBefore());
            publish(kMXMsgEndTilingChange);
        }
        mChangeOpen = false;
        return;
    }
    // Sent even if typing has already opened a change, so that a value arriving without any typing
    // still gets its bracket.
    publish(kMXMsgBeginTilingChange);
    publish(DM_TILE_OVERLAP_TEXT_CHANGED, 0, value);
    publish(kMXMsgEndTilingChange);
    mChangeOpen = false;
}

void GXPaneTiling::onOverlapComboBoxCurrentIndexChanged(int index) {
    if (index < 0) return;
    publish(kMXMsgBeginTilingChange);
    // The overlap has its own unit and its own message; changing it does not touch the unit of the
    // tile size.
    publish(DM_TILE_OVERLAP_UNITS_POPUP_CHANGED, index);
    publish(kMXMsgEndTilingChange);
}

void GXPaneTiling::onFileTypeComboBoxCurrentIndexChanged(int index) {
    if (index < 0) return;
    publish(kMXMsgBeginTilingChange);
    // Sends the position in the list, 0 for TIFF and 1 for JPEG, so the entries must keep this
    // order.
    publish(DM_TILING_FILE_TYPE_SELECTED, index);
    publish(kMXMsgEndTilingChange);
}

void GXPaneTiling::onFilePathButtonClicked() {
    // Opened before the folder is chosen, so whatever the controller publishes while choosing
    // falls inside this change. The End below is reached on every path, also when the choice
    // returns false.
    publish(kMXMsgBeginTilingChange);
    GXModel* m = model();
    if (mController && m && mController->chooseTilingFolder(m->tilingFolder)) {
        // The controller's message may have replaced the model's folder.
        if (GXModel* now = model()) showOutputFolder(now->tilingFolder);
    }
    publish(kMXMsgEndTilingChange);
}

void GXPaneTiling::onResetClicked() {
    // The folder is read again after the message, because a reset may have changed it and
    // updateFromModel does not refresh that field.
    publish(DM_TILING_RESET_BUTTON_PRESSED);
    if (GXModel* m = model()) showOutputFolder(m->tilingFolder);
}

// Writes the model's state into the widgets without sending messages. It does nothing without a
// model, so the last shown values stay.
void GXPaneTiling::updateFromModel() {
    GXModel* m = model();
    if (!m) return;
    // Recorded before the switch is written, so the next click is compared with the model's state.
    mLastOnOff = m->tilingEnabled();
    // The switch shows the model; nothing goes back to the controller and
    // the base does not switch the bundle again.
    mUpdating = true;
    setOnOffCheckedAndBlockSignals(mLastOnOff);
    mUpdating = false;

    if (m->tilingUseCount()) {
        mUi->widthComboBox->setCurrentIndexAndBlockSignals(kByCountIndex);
        mUi->heightComboBox->setCurrentIndexAndBlockSignals(kByCountIndex);
        // The decimals are set before the value, so the number is written in its final form.
        // Counts have none.
        mUi->widthEdit->setDecimals(0);
        mUi->heightEdit->setDecimals(0);
        mUi->widthEdit->setValueAndBlockSignals(m->tileColumns());
        mUi->heightEdit->setValueAndBlockSignals(m->tileRows());
    } else {
        // The unit doubles as the list index. A width of 8.5 inches selects "inches", sets two
        // decimals and shows 8.50; in pixels the same path sets no decimals and cuts the value to
        // a whole number.
        const int32_t unit = m->tilingSizeUnits;
        const bool pixels = unit == kGXTileUnitPixels;
        mUi->widthComboBox->setCurrentIndexAndBlockSignals(unit);
        mUi->heightComboBox->setCurrentIndexAndBlockSignals(unit);
        mUi->widthEdit->setDecimals(pixels ? 0 : 2);
        mUi->heightEdit->setDecimals(pixels ? 0 : 2);
        mUi->widthEdit->setValueAndBlockSignals(shownValue(m->tileWidth(unit), pixels));
        mUi->heightEdit->setValueAndBlockSignals(shownValue(m->tileHeight(unit), pixels));
    }
    // Taken from the overlap's own unit, so an overlap in pixels can stand next to a tile size in
    // inches.
    const int32_t overlapUnit = m->tilingOverlapUnits;
    mUi->overlapComboBox->setCurrentIndexAndBlockSignals(overlapUnit);
    mUi->overlapEdit->setDecimals(overlapUnit == kGXTileUnitPixels ? 0 : 2);
    mUi->overlapEdit->setValueAndBlockSignals(
        shownValue(m->tilingOverlap(overlapUnit), overlapUnit == kGXTileUnitPixels));
    mUi->fileTypeComboBox->setCurrentIndexAndBlockSignals(m->tilingFileType);
    updateTileInfo(m);
    // Comes from the model and not from the click: onOnOffChanged only publishes, and the controls
    // follow when this runs.
    setControlsEnabled(m->tilingEnabled());
}

// Shows the result of the user's input. If columns and rows were entered it gives the tile size in
// tilingSizeUnits, for example "8.50 x 11.00 inches"; if a size was entered it gives the number of
// tiles, for example 12 for 3 columns by 4 rows.
void GXPaneTiling::updateTileInfo(GXModel* m) {
    if (!m) return;
    if (m->tilingUseCount()) {
        mUi->titleTileCountLabel->setText(tr("Tile Size"));
        const int32_t unit = m->tilingSizeUnits;
        const double w = m->tileWidth(unit);
        const double h = m->tileHeight(unit);
        if (unit == kGXTileUnitPixels) {
            mUi->tileCountLabel->setText(tr("%1 x %2 Pixels").arg(w).arg(h));
        } else {
            // Pixels were handled above, and any unit other than percent or inches is labelled cm.
            const QString unitText = unit == kGXTileUnitPercent  ? tr("%")
                                     : unit == kGXTileUnitInches ? tr("inches")
                                                                 : tr("cm");
            mUi->tileCountLabel->setText(tr("%1 x %2 %3").arg(w, 0, 'f', 2).arg(h, 0, 'f', 2).arg(unitText));
        }
    } else {
        mUi->titleTileCountLabel->setText(tr("Tile Count"));
        // Widened to 64 bits before multiplying, because two large counts can pass the 32-bit
        // limit: 50000 x 50000 is 2.5 billion.
        mUi->tileCountLabel->setText(tr("%1").arg(qint64(m->tileColumnCount()) * m->tileRowCount()));
    }
}

void GXPaneTiling::setControlsEnabled(bool on) {
    // Listed singly so that the pane and its on/off switch stay usable while everything else is
    // grey. A new control must be added here to follow the switch.
    QWidget* const controls[] = {mUi->widthComboBox,      mUi->heightComboBox,     mUi->overlapComboBox,
                                 mUi->widthEdit,          mUi->heightEdit,         mUi->overlapEdit,
                                 mUi->fileTypeComboBox,   mUi->filePathButton,     mUi->filePathLineEdit,
                                 mUi->titleTileSizeLabel, mUi->titleWidthLabel,    mUi->titleHeightLabel,
                                 mUi->titleOverlapLabel,  mUi->titleOutputLabel,   mUi->titleTileCountLabel,
                                 mUi->tileCountLabel,     mUi->titleFileTypeLabel, mUi->titleLocationLabel};
    for (QWidget* w : controls)
        w->setEnabled(on);
}

// Turns the desktop and pictures folders into the names the system shows for them. Only the folder
// itself matches; a folder inside it, like any other path, is shown in full.
QString GXPaneTiling::folderDisplayText(const QString& path) {
    if (samePath(path, VXQtPathUtils::desktopPath().toString()))
        return QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    if (samePath(path, VXQtPathUtils::picturesPath().toString()))
        return QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    return path;
}

void GXPaneTiling::showOutputFolder(const QString& path) {
    // Keeps the full text apart from the field. Shortening what the field already shows would lose
    // characters for good, whereas this lets a widened field show more again.
    mFolderText = folderDisplayText(path);
    elideOutputFolder();
}

void GXPaneTiling::elideOutputFolder() {
    QLineEdit* field = mUi->filePathLineEdit;
    // The room for text: the field less its frame and text margins. A field
    // not laid out yet shows the whole text until its first resize.
    const QMargins margins = field->textMargins();
    // An example: 206 pixels inside the frame with no text margins leave 200 for the text.
    const int room = field->contentsRect().width() - margins.left() - margins.right() - 6;
    // Cuts from the middle, so the start of the path and the last folder name both stay readable.
    // The metrics come from the field's own font, or the measured width would not fit what is
    // drawn.
    const QString text =
        room > 0 ? QFontMetrics(field->font()).elidedText(mFolderText, Qt::ElideMiddle, room) : mFolderText;
    field->setText(text);
}

#include "moc_gxpanetiling.cpp"
