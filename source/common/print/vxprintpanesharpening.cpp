/*
 * Offers the factory sharpening styles in a one-row form and reports each change through
 * sharpeningChanged. loadSharpeningStyles fills the list and keeps every style's identifier as
 * item data, which currentSharpeningID reads back, so it has to run first. A new selection and the
 * on/off switch end in the same signal, while filling the list is silent. The default row found
 * during the fill is where a reset goes.
 */
#include "vxprintpanesharpening.h"

#include <QFormLayout>
#include <QSignalBlocker>

#include "VXStylesMgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxprintstyles.h"

namespace {
constexpr const char* kSharpeningPaneSource = "source/common/vxprintpanesharpening.qt";

// Returns the result unchanged, so a failure can be logged and passed on in one statement. A
// cancelled operation still reaches the caller as an error but leaves no log entry.
VXResult sharpeningPaneLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kSharpeningPaneSource, line);
    return err;
}
} // namespace

VXPrintPaneSharpening::VXPrintPaneSharpening(QWidget* parent, VXPrintDialog* dialog)
    : VXPrintPane(parent, dialog) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXPrintPaneSharpening"));
    setOnOffVisible(true);
    setTitle(tr("Sharpening"));
    setWindowTitle(tr("Sharpening"));
    mFormLayout = new QFormLayout(this);
    mFormLayout->setObjectName(QStringLiteral("formLayout"));
    mFormLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    mFormLayout->setHorizontalSpacing(2);
    mFormLayout->setVerticalSpacing(2);
    mFormLayout->setContentsMargins(6, 6, 6, 6);
    mSharpeningLabel = new TessolLabel(this);
    mSharpeningLabel->setObjectName(QStringLiteral("mSharpeningLabel"));
    mSharpeningLabel->setMinimumWidth(60);
    mSharpeningLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mSharpeningLabel->setText(tr("Type"));
    mSharpeningTypeComboBox = new TessolComboBox(this);
    mSharpeningTypeComboBox->setObjectName(QStringLiteral("mSharpeningTypeComboBox"));
    mSharpeningTypeComboBox->setComboStyle(0);
    mSharpeningTypeComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mFormLayout->addRow(mSharpeningLabel, mSharpeningTypeComboBox);
    // Runs for a selection made from code as well as by the user, unless the combo box's signals
    // are blocked.
    connect(
        mSharpeningTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), mSharpeningTypeComboBox,
        [this](int) { emit sharpeningChanged(); }, Qt::DirectConnection);
    // Inside a constructor the virtual call runs this class's createHeader, even for a derived
    // pane.
    createHeader();
}

VXPrintPaneSharpening::~VXPrintPaneSharpening() = default;

QWidget* VXPrintPaneSharpening::createHeader() {
    QWidget* header = VXPrintPane::createHeader();
    // The unique connection lets createHeader run again for the same button and still gives one
    // reset per click.
    if (mResetButton)
        connect(mResetButton, &QAbstractButton::clicked, this, &VXPrintPaneSharpening::onResetClicked,
                Qt::UniqueConnection);
    return header;
}

VXResult VXPrintPaneSharpening::loadSharpeningStyles(const QString& selectedID) {
    VXPrintInstallShippedStyles();
    VXStylesMgr styles;
    const VXStyleMgrSetupInfo setup(QStringLiteral("sharpening"), tr("Sharpening"),
                                    VXQtStringFromCF(kVXKMFPluginIDChromix));
    // Adding the first item to an empty combo box makes it current, which would emit
    // sharpeningChanged. The blocker holds until the method returns, on the error paths too.
    const QSignalBlocker blocker(mSharpeningTypeComboBox);
    if (VXResult err = styles.initialize(nullptr, setup)) return sharpeningPaneLogged(err, __LINE__);
    QList<VXStyleRecord> records;
    if (VXResult err = styles.styleList(&records)) return sharpeningPaneLogged(err, __LINE__);
    int selection = -1;
    int categoryDefault = -1;
    bool defaultFound = false;
    // Counts listed styles only. For the records user, A, B and an empty list, A gets row 0 and B
    // row 1.
    int n = 0;
    for (const VXStyleRecord& r : records) {
        if (r.user) continue; // only factory styles are offered
        if (r.id == QLatin1String(kDefaultStyleID)) {
            mDefaultIndex = n;
            defaultFound = true;
        }
        if (r.isDefault) categoryDefault = n;
        mSharpeningTypeComboBox->addItem(r.name, r.id);
        if (!selectedID.isEmpty() && r.id == selectedID) selection = n;
        ++n;
    }
    // Without the style of the fixed identifier the category's own default
    // stands in for it.
    if (!defaultFound && categoryDefault >= 0) mDefaultIndex = categoryDefault;
    // If neither default was found, mDefaultIndex still has its earlier value, at first 0, the top
    // entry.
    if (selection < 0) selection = mDefaultIndex;
    // With no factory style at all, -1 selects nothing and currentSharpeningID returns an empty
    // string.
    mSharpeningTypeComboBox->setCurrentIndex(n > 0 ? selection : -1);
    return kVXNoErr;
}

QString VXPrintPaneSharpening::currentSharpeningID() const {
    if (mSharpeningTypeComboBox->currentIndex() < 0) return QString();
    return mSharpeningTypeComboBox->currentData().toString();
}

void VXPrintPaneSharpening::onResetClicked() {
    // If the default is already selected the index does not change and no signal follows.
    mSharpeningTypeComboBox->setCurrentIndex(mDefaultIndex);
}

// The selection survives switching off: currentSharpeningID goes on returning the style, so a
// receiver has to look at the on/off state separately.
void VXPrintPaneSharpening::onOffChangedSlot(bool on) {
    mSharpeningTypeComboBox->setEnabled(on);
    mSharpeningLabel->setEnabled(on);
    emit sharpeningChanged();
}

#include "moc_vxprintpanesharpening.cpp"
