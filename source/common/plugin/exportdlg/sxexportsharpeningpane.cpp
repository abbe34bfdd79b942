/*
 * Shows and edits the sharpening settings of an export preset through a menu that mixes saved
 * styles with commands, and sliders for amount, radius and threshold. loadSettings moves a
 * settings object into the widgets and writeSettings reads them back; loading a preset, resetting,
 * saving and updating go through this pair. mStyle holds the style in use, or nothing, and
 * saveParams records its id in the preset. A leading "*" on a style row means the loaded settings
 * differ from the stored style. Slider and switch edits are announced with paramsChanged, while
 * loading sets the widgets quietly.
 */
#include "sxexportsharpeningpane.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "sxexportparams2.h"
#include "sxexportsharpeningparams.h"
#include "sxexportstyles.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// Passes the error through unchanged, so a caller can log and test it in one expression. A
// cancelled dialog is not logged, but its code is still returned.
VXResult logSharpeningPaneFailure(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "sxexportsharpeningpane.qt", line);
    return err;
}

// Empty for a row that carries no id, such as a command, and for index -1, because an invalid
// QVariant turns into an empty string. onStylesChanged relies on this to tell styles from
// commands.
QByteArray itemIdentifier(const QComboBox* box, int index) {
    return box->itemData(index).toString().toUtf8();
}

} // namespace

// A non-null managementMode is read once, here, and the pointer is not kept. The order at the end
// matters: mManagement must be set before fillStyles uses it, and the menu must be filled before
// onReset selects a row in it.
SXExportSharpeningPane::SXExportSharpeningPane(TessolPane* frame, SXExportDlg2* dialog,
                                               const bool* managementMode)
    : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportSharpeningPane"));
    setWindowTitle(tr("Sharpening"));
    setHeaderName(tr("Sharpening"));
    resize(395, 201);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 12);
    auto* presets = new QWidget(this);
    presets->setObjectName(QStringLiteral("presetsWidget"));
    presets->setMaximumHeight(30);
    auto* presetsLayout = new QHBoxLayout(presets);
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new TessolLabel(tr("Sharpen for"), presets);
    label->setObjectName(QStringLiteral("mLabel_2"));
    mPresetsComboBox = new TessolComboBox(presets);
    mPresetsComboBox->setObjectName(QStringLiteral("mPresetsComboBox"));
    mPresetsComboBox->setMinimumWidth(160);
    mPresetsComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mSaveStyleBtn = new TessolButton(tr("Save"), presets);
    mSaveStyleBtn->setObjectName(QStringLiteral("mSaveStyleBtn"));
    presetsLayout->addWidget(label);
    presetsLayout->addWidget(mPresetsComboBox, 1);
    presetsLayout->addWidget(mSaveStyleBtn);
    outer->addWidget(presets);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    // This layout has no parent until addLayout hands it to the outer layout, which then owns it.
    auto* manualRow = new QHBoxLayout();
    mDisclosureButton = new TessolDisclosureButton(this);
    mDisclosureButton->setObjectName(QStringLiteral("mDisclosureButton"));
    mDisclosureButton->setFixedSize(16, 16);
    auto* manual = new TessolLabel(tr("Manual"), this);
    manual->setObjectName(QStringLiteral("mLabel"));
    manualRow->addWidget(mDisclosureButton);
    manualRow->addWidget(manual, 1);
    outer->addLayout(manualRow);
    mSlidersPane = new QWidget(this);
    mSlidersPane->setObjectName(QStringLiteral("mSlidersPane"));
    auto* sliders = new QVBoxLayout(mSlidersPane);
    sliders->setContentsMargins(0, 0, 0, 0);
    mAmountSlider = new TessolHSliderEditWidget(mSlidersPane);
    mAmountSlider->setObjectName(QStringLiteral("mAmountSlider"));
    mAmountSlider->setLabelText(tr("Amount"));
    mAmountSlider->setRange(0, 500);
    mAmountSlider->setMinimumWidth(154);
    mRadius = new TessolSteppedHSliderDoubleEditWidget(mSlidersPane);
    mRadius->setObjectName(QStringLiteral("mRadius"));
    mRadius->setLabelText(tr("Radius"));
    mRadius->initPoint1to60SteppedValues();
    mRadius->setMinimumWidth(154);
    mThresholdSlider = new TessolHSliderEditWidget(mSlidersPane);
    mThresholdSlider->setObjectName(QStringLiteral("mThresholdSlider"));
    mThresholdSlider->setLabelText(tr("Threshold"));
    mThresholdSlider->setRange(0, 64);
    mThresholdSlider->setMinimumWidth(154);
    sliders->addWidget(mAmountSlider);
    sliders->addWidget(mRadius);
    sliders->addWidget(mThresholdSlider);
    outer->addWidget(mSlidersPane);
    setTabFocusChildrenOnly(true);
    setOnOffVisible(true);

    // Qt emits activated only when the user picks a row, even if it is the current one again.
    // Selecting a row from code therefore does not start onStylesChanged, and picking the current
    // style again reloads its stored values.
    connect(mPresetsComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &SXExportSharpeningPane::onStylesChanged);
    connect(mSaveStyleBtn, &QPushButton::clicked, this, &SXExportSharpeningPane::onSaveStyle);
    connect(mDisclosureButton, &QToolButton::toggled, this, &SXExportSharpeningPane::onOpenManualPane);
    connect(mAmountSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            &SXExportSharpeningPane::onSliderChanged);
    connect(mThresholdSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            &SXExportSharpeningPane::onSliderChanged);
    connect(mRadius, &TessolSteppedHSliderDoubleEditWidgetBase::valueChanged, this,
            &SXExportSharpeningPane::onRadiusChanged);
    connect(this, &TessolPaneControlsWidget::expandedChanged, this,
            &SXExportSharpeningPane::onExpandedChanged);

    // With no pointer given, the Alt key decides. queryKeyboardModifiers asks for the state of the
    // keys at this moment, not at the last input event, so Alt has to be down while the pane is
    // being built.
    mManagement =
        managementMode ? *managementMode : (QApplication::queryKeyboardModifiers() & Qt::AltModifier);
    mSaveStyleBtn->setVisible(mManagement);
    fillStyles();
    onReset();
}

// The widgets are deleted by their Qt parents, and mStyle gives up its style by itself.
SXExportSharpeningPane::~SXExportSharpeningPane() = default;

QWidget* SXExportSharpeningPane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportSharpeningPane::onReset);
    return header;
}

// Rebuilds the rows without restoring a selection or a "*" mark, so callers must select a row
// afterwards, as the constructor does through onReset and the others through selectCurrentStyle or
// selectStyle.
void SXExportSharpeningPane::fillStyles() {
    const QSignalBlocker block(mPresetsComboBox);
    logSharpeningPaneFailure(SXExportSharpeningParams::fillStyleMenu(mPresetsComboBox, mManagement),
                             __LINE__);
}

// Finds the command by its visible text and greys it or makes it selectable. A command that is not
// in the menu gives index -1 and is ignored, so callers need not know which commands the menu
// holds.
void SXExportSharpeningPane::setCommandEnabled(const QString& text, bool enabled) {
    const int index = mPresetsComboBox->findText(text);
    if (auto* model = qobject_cast<QStandardItemModel*>(mPresetsComboBox->model()))
        if (index >= 0 && model->item(index)) model->item(index)->setEnabled(enabled);
}

// Shows a style's row, looked up by id if there is one, else by name. With both empty the box goes
// blank; if nothing matches, the selection and the marks stay as they were.
void SXExportSharpeningPane::selectStyle(const QByteArray& identifier, const QString& name, bool marked) {
    int index = -1;
    if (!identifier.isEmpty()) {
        index = mPresetsComboBox->findData(QString::fromUtf8(identifier));
    } else if (!name.isEmpty()) {
        for (int i = 0; i < mPresetsComboBox->count() && index < 0; ++i) {
            // The mark is not part of the name, so it is taken off before comparing: a row reading
            // "*Web" matches the name "Web". The first match ends the loop.
            QString text = mPresetsComboBox->itemText(i);
            if (text.startsWith(QLatin1Char('*'))) text.remove(0, 1);
            if (text == name) index = i;
        }
    } else {
        mPresetsComboBox->setCurrentIndexAndBlockSignals(-1);
        return;
    }
    if (index < 0) return;
    // Only one row carries the mark: the one shown.
    for (int i = 0; i < mPresetsComboBox->count(); ++i) {
        const QString text = mPresetsComboBox->itemText(i);
        // Only rows with an id lose a mark, so the text of command rows is left alone. Example:
        // with "*Web" in row 2 and row 3 being selected, row 2 goes back to "Web".
        if (i != index && text.startsWith(QLatin1Char('*')) && !itemIdentifier(mPresetsComboBox, i).isEmpty())
            mPresetsComboBox->setItemText(i, text.mid(1));
    }
    mPresetsComboBox->setCurrentIndexAndBlockSignals(index);
    QString text = mPresetsComboBox->itemText(index);
    // Testing for the mark first keeps repeated calls from stacking it: "Web" becomes "*Web" once,
    // and a second marked call leaves it so.
    if (marked && !text.startsWith(QLatin1Char('*')))
        mPresetsComboBox->setItemText(index, QLatin1Char('*') + text);
    if (!marked && text.startsWith(QLatin1Char('*'))) mPresetsComboBox->setItemText(index, text.mid(1));
}

// Without a style the box goes blank, and marked has no effect.
void SXExportSharpeningPane::selectCurrentStyle(bool marked) {
    if (mStyle)
        selectStyle(mStyle.get()->mStyleUuid, QString(), marked);
    else
        selectStyle(QByteArray(), QString(), false);
}

// Puts the settings into the widgets and makes their style, if any, the current one. It does not
// emit paramsChanged itself; callers that change the preset's values, such as onReset, emit it
// once afterwards.
void SXExportSharpeningPane::loadSettings(SXExportSharpeningParams* s) {
    // The switch is set first because setPaneEnabled reads it back to decide whether the controls
    // and the reset button are live.
    setOnOffCheckedAndBlockSignals(s->mEnabled);
    {
        const QSignalBlocker block(this);
        setPaneEnabled(s->mEnabled);
    }
    // setExpanded runs with signals on, so other listeners can still follow the pane opening or
    // closing. The flag only stops onExpandedChanged from reporting the load as a user edit.
    mLoading = true;
    setExpanded(s->mExpanded);
    mLoading = false;
    {
        // With toggled blocked, onOpenManualPane does not run, so the sliders' visibility has to
        // be set by hand below.
        const QSignalBlocker block(mDisclosureButton);
        mDisclosureButton->setChecked(s->mManualPaneOpen);
    }
    mSlidersPane->setVisible(s->mManualPaneOpen);
    mAmountSlider->setValueAndBlockSignals(s->mAmount);
    mRadius->setValueAndBlockSignals(s->mRadius);
    mThresholdSlider->setValueAndBlockSignals(s->mThreshold);
    // An empty id means that no style is in use. Update and rename act on mStyle, so they are
    // greyed when it is dropped.
    if (s->mStyleUuid.isEmpty()) {
        selectStyle(QByteArray(), QString::fromLatin1(kDefaultStyleName), false);
        setCommandEnabled(SXExportStyleCommands::update(), false);
        setCommandEnabled(SXExportStyleCommands::rename(), false);
        mStyle.reset();
        return;
    }
    // mStyle takes its own hold on the settings, because the caller keeps or releases its own
    // separately: in onStylesChanged the local owner is gone as soon as that method returns.
    mStyle = SXExportOwner<SXExportSharpeningParams>(SXExportRetain(s));
    setCommandEnabled(SXExportStyleCommands::update(), true);
    setCommandEnabled(SXExportStyleCommands::rename(), true);
    // The style is loaded again from storage to compare it with the settings being shown; any
    // difference found by operator== puts the mark on the row. If it cannot be loaded, mStyle
    // stays set but the selected row is not touched.
    SXExportSharpeningParams* stored = nullptr;
    if (logSharpeningPaneFailure(SXExportSharpeningParams::loadStyle(s->mStyleUuid, &stored), __LINE__) ||
        !stored)
        return;
    SXExportOwner<SXExportSharpeningParams> hold(stored);
    selectStyle(s->mStyleUuid, QString(), !(*stored == *s));
}

// Copies the widget states into the settings, and sets mChanged only when a value really differs;
// it never clears the flag. Example: an amount of 100 with the slider at 120 becomes 120 and sets
// mChanged, and a second call changes nothing. The style id and name are left to the caller.
void SXExportSharpeningPane::writeSettings(SXExportSharpeningParams* s) {
    auto set = [s](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            s->mChanged = true;
        }
    };
    set(s->mEnabled, isOnOffChecked());
    set(s->mExpanded, isExpanded());
    set(s->mManualPaneOpen, mDisclosureButton->isChecked());
    set(s->mAmount, int32_t(mAmountSlider->value()));
    set(s->mRadius, mRadius->value());
    set(s->mThreshold, int32_t(mThresholdSlider->value()));
}

void SXExportSharpeningPane::loadParams(SXExportParams2* params) {
    SXExportSharpeningParams* s = params->sharpeningParams();
    // The preset keeps the style id outside the sharpening settings. It must be copied in first,
    // since loadSettings uses the id in the settings to choose between its two paths.
    s->mStyleUuid = params->mSharpeningParamsStyleGuid;
    loadSettings(s);
}

// A change of style alone also counts as a change: if the ids differ, mChanged is set even when
// the switch, sliders and pane states are the same as before.
void SXExportSharpeningPane::saveParams(SXExportParams2* params) {
    SXExportSharpeningParams* s = params->sharpeningParams();
    const QByteArray style = mStyle ? mStyle.get()->mStyleUuid : QByteArray();
    if (params->mSharpeningParamsStyleGuid != style) {
        params->mSharpeningParamsStyleGuid = style;
        s->mChanged = true;
    }
    s->mStyleUuid = style;
    writeSettings(s);
}

void SXExportSharpeningPane::setPaneEnabled(bool enabled) {
    // Remembered for onOffChangedSlot, so that turning the switch on cannot wake the controls
    // while the pane is disabled.
    mPresetEnabled = enabled;
    if (!enabled) {
        setEnabled(false);
        setOnOffEnabled(false);
        mResetButton->setEnabled(false);
        return;
    }
    // An enabled pane still follows its own switch. With the switch off, the switch itself stays
    // usable while the controls and the reset button are grey.
    setOnOffEnabled(true);
    setEnabled(isOnOffChecked());
    mResetButton->setEnabled(isOnOffChecked());
}

// Returns the style and the three slider values to those of a newly made settings object. The
// switch, the expanded state and the manual section are copied from the widgets first, so a reset
// does not turn sharpening off or fold the pane.
void SXExportSharpeningPane::onReset() {
    SXExportOwner<SXExportSharpeningParams> fresh(new SXExportSharpeningParams());
    fresh.get()->mEnabled = isOnOffChecked();
    fresh.get()->mExpanded = isExpanded();
    fresh.get()->mManualPaneOpen = mDisclosureButton->isChecked();
    loadSettings(fresh.get());
    emit paramsChanged();
}

void SXExportSharpeningPane::onExpandedChanged(bool) {
    if (!mLoading) emit paramsChanged();
}

void SXExportSharpeningPane::onOffChangedSlot(bool on) {
    setEnabled(mPresetEnabled && on);
    emit paramsChanged();
}

// Shared by amount and threshold. The value is not needed here, because writeSettings reads the
// sliders themselves when the settings are saved.
void SXExportSharpeningPane::onSliderChanged(int) {
    emit paramsChanged();
}

void SXExportSharpeningPane::onRadiusChanged(double) {
    emit paramsChanged();
}

void SXExportSharpeningPane::onOpenManualPane(bool open) {
    mSlidersPane->setVisible(open);
    // The open state of the manual section is itself stored with the settings, so toggling it
    // counts as a change.
    emit paramsChanged();
}

void SXExportSharpeningPane::onSaveStyle() {
    SXExportOwner<SXExportSharpeningParams> style(new SXExportSharpeningParams());
    writeSettings(style.get());
    // The stored style gets a fixed layout, expanded with the manual section closed, whatever the
    // pane shows now. Only the new settings object is altered, not the widgets.
    style.get()->mExpanded = true;
    style.get()->mManualPaneOpen = false;
    bool saved = false;
    logSharpeningPaneFailure(
        SXExportSharpeningParams::saveNewStyle(style.get(), messageParent(), &saved, true), __LINE__);
    if (!saved) {
        if (mStyle) selectCurrentStyle(false);
        return;
    }
    SXExportSharpeningParams* stored = nullptr;
    logSharpeningPaneFailure(SXExportSharpeningParams::loadStyle(style.get()->mStyleUuid, &stored), __LINE__);
    // The reloaded object becomes the current style. If loading failed, the former mStyle remains
    // and is the one selected after the menu is rebuilt.
    if (stored) mStyle = SXExportOwner<SXExportSharpeningParams>(stored);
    fillStyles();
    selectCurrentStyle(false);
    // The temporary made by toUtf8 lives until the end of this statement, so the pointer taken
    // from it stays valid for the call.
    VXLog("Export: Saved sharpening preset \"%s\" as %s.\n", style.get()->mStyleName.toUtf8().constData(),
          style.get()->mStyleUuid.constData());
    setCommandEnabled(SXExportStyleCommands::remove(), true);
}

// A row with an id loads that style, and a row without one is compared with the command texts.
// Picking a command makes its row current, so the command branches have to move the selection back
// to a style or to blank.
void SXExportSharpeningPane::onStylesChanged(int index) {
    const QByteArray id = itemIdentifier(mPresetsComboBox, index);
    if (!id.isEmpty()) {
        SXExportSharpeningParams* stored = nullptr;
        if (logSharpeningPaneFailure(SXExportSharpeningParams::loadStyle(id, &stored), __LINE__) || !stored)
            return;
        SXExportOwner<SXExportSharpeningParams> hold(stored);
        loadSettings(stored);
        emit paramsChanged();
        return;
    }
    const QString command = mPresetsComboBox->itemText(index);
    // fillStyles sets a blocker of its own inside this one. That is fine, since a QSignalBlocker
    // restores the earlier state when it ends, and signals stay blocked until this method returns.
    const QSignalBlocker block(mPresetsComboBox);
    if (command == SXExportStyleCommands::update() && mStyle) {
        TessolMessageBox box(QMessageBox::Question, tr("Update Preset"), tr("Update Preset?"),
                             QMessageBox::Save | QMessageBox::Cancel, messageParent());
        box.setInformativeText(tr("Would you like to update the %1 preset with the current settings?")
                                   .arg(mStyle.get()->mStyleName));
        box.setDefaultButton(QMessageBox::Save);
        box.setButtonText(QMessageBox::Save, tr("Update"));
        const bool update = box.exec() == QMessageBox::Save;
        if (update) {
            // The work is done on a copy because the stored style is always saved switched on and
            // expanded, and those forced values must not reach mStyle. The id and name are set by
            // hand so that the copy keeps the style's identity.
            SXExportOwner<SXExportSharpeningParams> copy(mStyle.get()->copy());
            copy.get()->mStyleUuid = mStyle.get()->mStyleUuid;
            copy.get()->mStyleName = mStyle.get()->mStyleName;
            writeSettings(copy.get());
            copy.get()->mEnabled = true;
            copy.get()->mExpanded = true;
            logSharpeningPaneFailure(SXExportSharpeningParams::saveStyle(copy.get(), false), __LINE__);
            // mStyle takes the real widget states, including the switch, so that it matches what
            // the pane shows.
            writeSettings(mStyle.get());
        }
        selectCurrentStyle(!update);
    } else if (command == SXExportStyleCommands::rename() && mStyle) {
        // The dialog works on a copy, so a cancelled rename leaves the name in mStyle as it was.
        // Only a saved rename is carried over to mStyle.
        SXExportOwner<SXExportSharpeningParams> copy(mStyle.get()->copy());
        copy.get()->mStyleUuid = mStyle.get()->mStyleUuid;
        copy.get()->mStyleName = mStyle.get()->mStyleName;
        const int row = mPresetsComboBox->findText(mStyle.get()->mStyleName);
        bool saved = false;
        logSharpeningPaneFailure(SXExportSharpeningParams::renameStyle(copy.get(), messageParent(), &saved),
                                 __LINE__);
        if (saved) {
            mStyle.get()->mStyleName = copy.get()->mStyleName;
            if (row >= 0) mPresetsComboBox->setItemText(row, copy.get()->mStyleName);
        }
        selectCurrentStyle(false);
    } else if (command == SXExportStyleCommands::saveNew()) {
        SXExportOwner<SXExportSharpeningParams> style(new SXExportSharpeningParams());
        // Unlike onSaveStyle, this keeps the expanded state and the manual section as the pane
        // shows them now.
        writeSettings(style.get());
        bool saved = false;
        logSharpeningPaneFailure(
            SXExportSharpeningParams::saveNewStyle(style.get(), messageParent(), &saved, false), __LINE__);
        if (saved) {
            SXExportSharpeningParams* stored = nullptr;
            logSharpeningPaneFailure(SXExportSharpeningParams::loadStyle(style.get()->mStyleUuid, &stored),
                                     __LINE__);
            if (stored) mStyle = SXExportOwner<SXExportSharpeningParams>(stored);
            fillStyles();
            selectCurrentStyle(false);
            setCommandEnabled(SXExportStyleCommands::remove(), true);
            // A new current style means a new style id for the preset, even though the slider
            // values have not moved.
            emit paramsChanged();
        } else {
            selectCurrentStyle(false);
        }
    } else if (command == SXExportStyleCommands::remove()) {
        bool deleted = false;
        QByteArray chosen;
        const VXResult err = logSharpeningPaneFailure(
            SXExportSharpeningParams::deleteStyleDialog(messageParent(), &deleted, &chosen), __LINE__);
        // An empty id means that no style was chosen, and the current one is simply selected
        // again. Otherwise the menu is rebuilt, whether or not the deletion succeeded.
        if (!chosen.isEmpty()) {
            // Only deleting the style in use clears mStyle; deleting another one leaves it
            // current. The sliders keep their values in both cases.
            if (mStyle && mStyle.get()->mStyleUuid == chosen && deleted) mStyle.reset();
            fillStyles();
            if (mStyle) {
                selectCurrentStyle(false);
            } else {
                selectStyle(QByteArray(), QString(), false);
                emit paramsChanged();
            }
            if (err || !deleted) return;
        }
        selectCurrentStyle(false);
    } else {
        // Reached by a row with neither an id nor a matching command, and by update or rename when
        // there is no style. The sliders keep their values, and with mStyle empty the next
        // saveParams stores an empty style id.
        setCommandEnabled(SXExportStyleCommands::update(), false);
        setCommandEnabled(SXExportStyleCommands::rename(), false);
        mStyle.reset();
    }
}

#include "moc_sxexportsharpeningpane.cpp"
