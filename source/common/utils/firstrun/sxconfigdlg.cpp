#include "sxconfigdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"

// ---------------------------------------------------------------- controls

SXConfigCtrl::SXConfigCtrl(VXConfig* config, const QString& section, const VXConfigItem& item)
    : mConfig(config), mSection(section), mItem(item) {
    if (mConfig) mConfig->AddRef();
}

SXConfigCtrl::~SXConfigCtrl() {
    if (mConfig) mConfig->Release();
}

int32_t SXConfigCtrl::value() const {
    return mConfig ? mConfig->value(mSection, mItem.name, mItem.defaultValue) : mItem.defaultValue;
}

void SXConfigCtrl::setValue(int32_t value) {
    if (mConfig) mConfig->setValueInt(mSection, mItem.name, value);
}

void SXConfigCtrlCheckbox::setWidget(QWidget* widget) {
    mCheckBox = qobject_cast<QCheckBox*>(widget);
    if (mCheckBox)
        connect(mCheckBox, &QCheckBox::stateChanged, this, &SXConfigCtrlCheckbox::checkbox_StateChanged);
}

void SXConfigCtrlCheckbox::updateWidget() {
    if (!mCheckBox) return;
    const bool blocked = mCheckBox->blockSignals(true);
    mCheckBox->setCheckState(value() != 0 ? Qt::Checked : Qt::Unchecked);
    mCheckBox->blockSignals(blocked);
}

void SXConfigCtrlCheckbox::checkbox_StateChanged(int state) {
    setValue(state == Qt::Checked ? 1 : 0);
}

void SXConfigCtrlComboBox::setWidget(QWidget* widget) {
    mComboBox = qobject_cast<QComboBox*>(widget);
    if (mComboBox)
        connect(mComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SXConfigCtrlComboBox::currentIndexChanged);
}

void SXConfigCtrlComboBox::updateWidget() {
    if (!mComboBox) return;
    const bool blocked = mComboBox->blockSignals(true);
    mComboBox->clear();
    const int32_t current = value();
    int selected = 0;
    for (const VXConfigChoice& choice : mItem.choices) {
        mComboBox->addItem(choice.displayName, choice.value);
        if (choice.value == current) selected = mComboBox->count() - 1;
    }
    // A value outside the choices shows the first one; the value itself
    // changes only when the user picks an entry.
    mComboBox->setCurrentIndex(mComboBox->count() > 0 ? selected : -1);
    mComboBox->blockSignals(blocked);
}

void SXConfigCtrlComboBox::currentIndexChanged(int index) {
    if (!mComboBox || index < 0) return;
    setValue(mComboBox->itemData(index).toInt());
}

// ---------------------------------------------------------------- a bundle's pane

SXConfigPane::SXConfigPane(QWidget* parent) : TessolPaneControlsWidget(parent) {
    setObjectName(QStringLiteral("SXConfigPane"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumHeight(20);
    mForm = new QFormLayout(this);
    mForm->setObjectName(QStringLiteral("formLayout"));
    mForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    setTitle(QStringLiteral("FTPane"));
}

SXConfigPane::~SXConfigPane() {
    for (SXConfigCtrl* control : mControls)
        control->Release();
}

int SXConfigPane::rowCount() const {
    return mForm->rowCount();
}

VXResult SXConfigPane::fill(VXConfig* config, const VXConfigBundle& bundle) {
    VXResult result = kVXNoErr;
    for (const VXConfigItem& item : bundle.items) {
        SXConfigCtrl* control = nullptr;
        QWidget* widget = nullptr;
        if (item.type == VXConfigItem::kTypeBool) {
            widget = new QCheckBox(this);
            control = new SXConfigCtrlCheckbox(config, bundle.classID, item);
        } else if (item.type == VXConfigItem::kTypeInt) {
            widget = new QComboBox(this);
            control = new SXConfigCtrlComboBox(config, bundle.classID, item);
        } else {
            result = VX_LOG_EVENT(kVXErrTestRequestMissing);
            break;
        }
        auto* label = new QLabel(item.displayName, this);
        label->setObjectName(QStringLiteral("label") + item.name);
        widget->setObjectName(QStringLiteral("checkbox") + item.name);
        mForm->addRow(label, widget);
        control->setWidget(widget);
        mControls.push_back(control);
    }
    for (SXConfigCtrl* control : mControls)
        control->updateWidget();
    setTitle(bundle.displayName);
    const int height = mForm->rowCount() * kRowHeight + kMargin;
    setMinimumHeight(height);
    setMaximumHeight(height);
    return result;
}

// ---------------------------------------------------------------- the dialog

SXConfigDlg::SXConfigDlg(QWidget* parent, VXConfig* config)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mConfig(config ? config : VXConfig::sharedInstance()) {
    if (mConfig) mConfig->AddRef();
    setObjectName(QStringLiteral("SXConfigDlg"));
    resize(572, 800);
    setWindowTitle(tr("Debug Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    mControlPanes = new TessolPanes;
    mControlPanes->setObjectName(QStringLiteral("mControlPanes"));
    mControlPanes->setGeometry(0, 0, 260, 524);
    scroll->setWidget(mControlPanes);
    layout->addWidget(scroll);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SXConfigDlg::~SXConfigDlg() {
    if (mConfig) mConfig->Release();
}

void SXConfigDlg::fillPanes() {
    if (mFilled || !mConfig) return;
    mFilled = true;
    const int32_t count = mConfig->bundleCount();
    for (int32_t i = 0; i < count; ++i) {
        const VXConfigBundle bundle = mConfig->bundleAtIndex(i);
        auto* body = new SXConfigPane;
        // A bundle with an item of an unknown kind keeps the rows before it
        // (logged there).
        body->fill(mConfig, bundle);
        body->setPaneID(bundle.classID);
        auto* pane = new TessolPane;
        pane->setBody(body);
        pane->setSelectable(false);
        pane->setMoveable(false);
        // At the end: the bundles keep their order.
        mControlPanes->insertPane(pane, mControlPanes->paneCount(), true);
        pane->setExpanded(false);
    }
}

bool SXConfigDlg::run() {
    fillPanes();
    int result;
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        result =
            TessolDialogSeam::answer(request) == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        setResult(result);
    } else {
        result = exec();
    }
    if (result != QDialog::Accepted) return false;
    if (mConfig) mConfig->save();
    return true;
}
