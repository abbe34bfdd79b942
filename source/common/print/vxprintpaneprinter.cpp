/*
 * Builds the printer form and keeps it in step with the print controller, which holds the
 * settings; the widgets only show them. The constructor fills the lists before it connects the
 * slots, the first show copies the controller's values into the widgets, and from then on each
 * slot writes its change straight to the controller. Filling and restoring run mostly under signal
 * blockers, so that loading a value does not count as a user's choice. Printer and page-size
 * combos have lookup maps beside them, keyed by the printer name and the page-size name, which
 * must be rebuilt together with their combos. A null controller is accepted: the form still
 * appears, and the slots return at once.
 */
#include "vxprintpaneprinter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <set>

#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxprintareapreset.h"
#include "vxprintcontroller.h"
#include "vxprinterinfomgr.h"
#include "vxprintersetupdialog.h"

namespace {

// Translated once, on first use, and kept. The same string fills the list and is compared with the
// chosen text in onColorProfileChanged, so both places must go through this function.
const QString& importEntry() {
    static const QString text = QCoreApplication::translate("VXPrintPanePrinter", "Import Color Profile...");
    return text;
}

// Sorts in place by the user's locale rather than by code point, so accented names fall where a
// reader expects them.
void sortStrings(QStringList* list) {
    std::sort(list->begin(), list->end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
}

// A page outline, upright or lying.
QIcon pageIcon(bool portrait) {
    // The size equals the icon size set on the orientation buttons, so the drawing is shown
    // unscaled.
    QPixmap pixmap(28, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(200, 200, 200), 1.5));
    painter.setBrush(QColor(255, 255, 255, 40));
    // Both outlines are the same 11 by 19 rectangle, turned, and both are centred on (14, 12): 8.5
    // + 11/2 and 4.5 + 19/2 give 14, 2.5 + 19/2 and 6.5 + 11/2 give 12.
    painter.drawRect(portrait ? QRectF(8.5, 2.5, 11, 19) : QRectF(4.5, 6.5, 19, 11));
    return QIcon(pixmap);
}

TessolLabel* rowLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new TessolLabel(parent);
    l->setObjectName(name);
    l->setText(text);
    l->setMinimumHeight(22);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The printer pointer is borrowed from the controller and stays null without one;
// updateResolutionComboBox then lists the standard values only. buildForm has to run first, since
// every later step uses the widgets it creates.
VXPrintPanePrinter::VXPrintPanePrinter(VXPrintController* controller, QWidget* parent)
    : TessolPaneControlsWidget(parent), mController(controller),
      mPrinter(controller ? controller->printer() : nullptr) {
    buildForm();
    fillPrinterComboBox();
    updateResolutionComboBox();
    fillCopiesComboBox();
    fillProfileComboBox();
    // The item data equals the item's index. restoreSettings relies on this when it uses the
    // controller's intent as an index, while onPrintIntentChanged reads the data.
    mIntentComboBox->addItem(tr("Perceptual"), 0);
    mIntentComboBox->addItem(tr("Relative Colorimetric"), 1);
    // Starting state until restoreSettings runs. The call to updatePrintModeButtons must follow,
    // because it moves the mark to File when no printer can be used.
    mPrintButton->setChecked(true);
    mPortraitButton->setChecked(true);
    updatePrintModeButtons();

    // Connected only after the lists are filled, so building the pane cannot change the
    // controller's settings. A button group's buttonClicked comes from clicks, not from
    // setChecked, so marking a button in code does not run its slot.
    connect(mSetupButton, &QAbstractButton::clicked, this, &VXPrintPanePrinter::onSetupButtonClicked);
    connect(mPrintModeButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &VXPrintPanePrinter::onPrintOrPrintFileButtonClicked);
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(mPrinterComboBox, changed, this, &VXPrintPanePrinter::onPrinterChanged);
    connect(mPageSizeComboBox, changed, this, &VXPrintPanePrinter::onPageSizeChanged);
    connect(mResolutionComboBox, changed, this, &VXPrintPanePrinter::onResolutionChanged);
    connect(mProfileComboBox, changed, this, &VXPrintPanePrinter::onColorProfileChanged);
    connect(mIntentComboBox, changed, this, &VXPrintPanePrinter::onPrintIntentChanged);
    connect(mResolutionComboBox, &QComboBox::editTextChanged, this,
            &VXPrintPanePrinter::onResolutionEditTextChanged);
    connect(mOrientationButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &VXPrintPanePrinter::onOrientationButtonClicked);
    // Picking a number from the list can report both a new index and a new text. Both end in
    // applyCopiesText, where the second call merely sets the same count again. Index -1 means no
    // item is current and has no text to apply.
    connect(mCopiesComboBox, changed, this, [this](int index) {
        if (index != -1) applyCopiesText(mCopiesComboBox->itemText(index));
    });
    connect(mCopiesComboBox, &QComboBox::editTextChanged, this, &VXPrintPanePrinter::applyCopiesText);
}

VXPrintPanePrinter::~VXPrintPanePrinter() {
    // The child widgets are deleted by the QWidget base destructor, after this class's own members
    // are gone. Cutting these connections first keeps a late signal from a dying combo or group
    // out of the slots. The casts give the braced list one common element type.
    for (QObject* o :
         {static_cast<QObject*>(mPrinterComboBox), static_cast<QObject*>(mPageSizeComboBox),
          static_cast<QObject*>(mResolutionComboBox), static_cast<QObject*>(mProfileComboBox),
          static_cast<QObject*>(mIntentComboBox), static_cast<QObject*>(mCopiesComboBox),
          static_cast<QObject*>(mPrintModeButtonGroup), static_cast<QObject*>(mOrientationButtonGroup)})
        disconnect(o, nullptr, this, nullptr);
}

// Creates the widgets as children of the pane, so Qt's parent ownership deletes them. The object
// names matter beyond styling, because widget() finds controls by them. Rows appear in the order
// in which they are added.
void VXPrintPanePrinter::buildForm() {
    // A name set before this point is kept.
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXPrintPanePrinter"));
    resize(234, 250);
    setTitle(tr("Printer"));
    setWindowTitle(tr("Printer"));
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(6, 0, 6, 0);
    auto combo = [this](const char* name, bool editable) {
        auto* c = new TessolComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setComboStyle(0);
        c->setEditable(editable);
        return c;
    };

    auto* modeWidget = new QWidget(this);
    modeWidget->setObjectName(QStringLiteral("modeWidget"));
    auto* h5 = new QHBoxLayout(modeWidget);
    h5->setObjectName(QStringLiteral("horizontalLayout_5"));
    h5->setSpacing(2);
    h5->setContentsMargins(0, 0, 0, 0);
    // Also adds the button to the row's layout, so the order of the calls is the order from left
    // to right.
    auto modeButton = [&](const char* name, const QString& text, TessolIcons::Glyph glyph) {
        auto* b = new TessolToolButton(glyph, modeWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumHeight(50);
        h5->addWidget(b);
        return b;
    };
    mPrintButton = modeButton("printButton", tr("Print"), TessolIcons::kPrint);
    mPrintFileButton = modeButton("printFileButton", tr("File"), TessolIcons::kShare);
    // A QButtonGroup is exclusive by default: checking one mode unchecks the other. The code that
    // switches modes depends on this and only ever checks a button.
    mPrintModeButtonGroup = new QButtonGroup(this);
    mPrintModeButtonGroup->setObjectName(QStringLiteral("printModeButtonGroup"));
    mPrintModeButtonGroup->addButton(mPrintButton);
    mPrintModeButtonGroup->addButton(mPrintFileButton);
    h5->addStretch(1);
    mSetupButton = new TessolButton(modeWidget);
    mSetupButton->setObjectName(QStringLiteral("setupButton"));
    mSetupButton->setText(tr("Setup..."));
    h5->addWidget(mSetupButton);
    form->addRow(rowLabel(QStringLiteral("modeLabel"), tr("Mode:"), this), modeWidget);

    mPrinterComboBox = combo("printerComboBox", false);
    mPrinterComboBox->setMinimumSize(160, 22);
    form->addRow(rowLabel(QStringLiteral("printerLabel"), tr("Printer"), this), mPrinterComboBox);
    mPageSizeComboBox = combo("pageSizeComboBox", false);
    mPageSizeComboBox->setMinimumSize(160, 22);
    form->addRow(rowLabel(QStringLiteral("pageSizeLabel"), tr("Page Size"), this), mPageSizeComboBox);

    auto* orientation = new QWidget(this);
    orientation->setObjectName(QStringLiteral("orientationWidget"));
    auto* h3 = new QHBoxLayout(orientation);
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    h3->setSpacing(2);
    h3->setContentsMargins(0, 0, 0, 0);
    mPortraitButton = new TessolToolButton(orientation);
    mPortraitButton->setObjectName(QStringLiteral("portraitButton"));
    mPortraitButton->setIcon(pageIcon(true));
    mPortraitButton->setToolTip(tr("Portrait"));
    mLandscapeButton = new TessolToolButton(orientation);
    mLandscapeButton->setObjectName(QStringLiteral("landscapeButton"));
    mLandscapeButton->setIcon(pageIcon(false));
    mLandscapeButton->setToolTip(tr("Landscape"));
    for (TessolToolButton* b : {mPortraitButton, mLandscapeButton}) {
        b->setCheckable(true);
        b->setIconSize(QSize(28, 24));
        h3->addWidget(b);
    }
    mOrientationButtonGroup = new QButtonGroup(this);
    mOrientationButtonGroup->setObjectName(QStringLiteral("orientationButtonGroup"));
    mOrientationButtonGroup->addButton(mPortraitButton);
    mOrientationButtonGroup->addButton(mLandscapeButton);
    h3->addStretch(1);
    h3->addWidget(rowLabel(QStringLiteral("copiesLabel"), tr("Copies"), orientation));
    mCopiesComboBox = combo("copiesComboBox", true);
    // The helper parents its combo to the pane; this one belongs inside the orientation row.
    mCopiesComboBox->setParent(orientation);
    mCopiesComboBox->setMinimumSize(50, 22);
    h3->addWidget(mCopiesComboBox, 100);
    form->addRow(rowLabel(QStringLiteral("orientationLabel"), tr("Orientation"), this), orientation);

    auto* resolution = new QWidget(this);
    resolution->setObjectName(QStringLiteral("resolutionWidget"));
    auto* h4 = new QHBoxLayout(resolution);
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->setSpacing(2);
    h4->setContentsMargins(0, 0, 0, 0);
    mResolutionComboBox = combo("resolutionComboBox", true);
    mResolutionComboBox->setParent(resolution);
    h4->addWidget(mResolutionComboBox);
    auto* units = new TessolComboBox(resolution);
    units->setObjectName(QStringLiteral("resolutionUnitsComboBox"));
    units->addItem(tr("PPI"));
    h4->addWidget(units);
    h4->addStretch(1);
    form->addRow(rowLabel(QStringLiteral("resolutionLabel"), tr("Resolution"), this), resolution);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("line"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    // Added without a label, so the line spans both columns.
    form->addRow(rule);
    // The empty widget fills the field column and leaves the label standing as a heading for the
    // two rows below.
    form->addRow(rowLabel(QStringLiteral("colorLabel"), tr("Color:"), this), new QWidget(this));
    mProfileComboBox = combo("profileComboBox", false);
    form->addRow(rowLabel(QStringLiteral("profileLabel"), tr("Profile"), this), mProfileComboBox);
    mIntentComboBox = combo("intentComboBox", false);
    form->addRow(rowLabel(QStringLiteral("intentLabel"), tr("Intent"), this), mIntentComboBox);
}

// Searches nested children too, so controls inside the row widgets are found. Gives null for an
// unknown name.
QWidget* VXPrintPanePrinter::widget(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

// Rebuilds the combo and mPrinterInfos together. The text shown is the description, or the name if
// there is none, but the item data is the printer name, and lookups go by that. The blocker is
// needed because clearing and adding the first item both change the current index, which would
// otherwise switch the controller's printer.
void VXPrintPanePrinter::fillPrinterComboBox() {
    const QSignalBlocker blocker(mPrinterComboBox);
    mPrinterComboBox->clear();
    mPrinterInfos.clear();
    QList<QPrinterInfo> infos = VXPrinterInfoMgr::sharedInstance()->printerInfos();
    mPrinterComboBox->setEnabled(!infos.isEmpty());
    // The placeholder carries an empty name as its data. applyCopiesText takes that as no printer
    // and leaves the controller's printer alone.
    if (infos.isEmpty()) mPrinterComboBox->addItem(tr("No printer: prints to a PDF file"), QString());
    std::sort(infos.begin(), infos.end(), [](const QPrinterInfo& a, const QPrinterInfo& b) {
        return QString::localeAwareCompare(a.description(), b.description()) < 0;
    });
    for (const QPrinterInfo& info : infos) {
        mPrinterComboBox->addItem(info.description().isEmpty() ? info.printerName() : info.description(),
                                  info.printerName());
        mPrinterInfos.insert(info.printerName(), info);
    }
}

// Works in one direction only: it can force File, but never selects Print again. refreshPrinters
// does that once a printer is available.
void VXPrintPanePrinter::updatePrintModeButtons() {
    // Without a printer the pages go into a PDF file only; the file is
    // asked for when the user prints.
    const bool fileOnly = mController && mController->isFileOnly();
    mPrintButton->setEnabled(!fileOnly);
    mSetupButton->setEnabled(!fileOnly);
    if (fileOnly) {
        const QSignalBlocker blocker(mPrintModeButtonGroup);
        mPrintFileButton->setChecked(true);
    }
}

// Reloads the pane when the set of printers may have changed. The list comes first because
// restoreSettings looks up the controller's printer in the combo and in mPrinterInfos.
void VXPrintPanePrinter::refreshPrinters() {
    fillPrinterComboBox();
    updatePrintModeButtons();
    // Goes back to Print after a file-only spell, but only if no output file has been set; with a
    // path set, the mode button stays as it is.
    if (mController && !mController->isFileOnly() && !mController->hasPrintToFilePath()) {
        const QSignalBlocker blocker(mPrintModeButtonGroup);
        mPrintButton->setChecked(true);
    }
    restoreSettings();
    updateResolutionComboBox();
}

// Item i holds the number i + 1, from 1 to 99, and the validator holds typed text to the same
// range. An empty field still passes as unfinished input, so applyCopiesText has to cope with it.
void VXPrintPanePrinter::fillCopiesComboBox() {
    const QSignalBlocker blocker(mCopiesComboBox);
    mCopiesComboBox->setValidator(new QIntValidator(1, 99, mCopiesComboBox));
    for (int i = 1; i <= 99; ++i)
        mCopiesComboBox->addItem(QString::number(i));
}

// Printer-managed colour must stay at index 0, as other methods test for that index. Separators
// take up indexes too: with two printer profiles and three ICC profiles, the profiles sit at 2 to
// 3 and 5 to 7 and the import entry at 9. Profiles are therefore looked up by text, not by a
// computed index.
void VXPrintPanePrinter::fillProfileComboBox() {
    const QSignalBlocker blocker(mProfileComboBox);
    mProfileComboBox->clear();
    mProfileComboBox->addItem(tr("Printer Managed Color"));
    if (mController) {
        QStringList printer = mController->printerProfiles();
        if (!printer.isEmpty()) {
            sortStrings(&printer);
            mProfileComboBox->insertSeparator(mProfileComboBox->count());
            mProfileComboBox->addItems(printer);
        }
        QStringList icc = mController->iccProfiles();
        if (!icc.isEmpty()) {
            sortStrings(&icc);
            mProfileComboBox->insertSeparator(mProfileComboBox->count());
            mProfileComboBox->addItems(icc);
        }
    }
    mProfileComboBox->insertSeparator(mProfileComboBox->count());
    mProfileComboBox->addItem(importEntry());
}

void VXPrintPanePrinter::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    if (mFirstShow) {
        // Later shows keep what the widgets hold; a reload then takes a call to refreshPrinters.
        mFirstShow = false;
        restoreSettings();
    }
}

// Copies the controller's state into the widgets. The order counts: the page-size list is rebuilt
// for the printer before a size is selected in it, and the intent is enabled according to the
// profile just selected.
void VXPrintPanePrinter::restoreSettings() {
    if (!mController) return;
    const QString name = mController->printerName();
    // findData gives -1 for a printer that is not listed, and the maximum turns that into the
    // first row. The combo may then show a printer the controller has not taken on yet, the case
    // applyCopiesText deals with. mPrinterInfo becomes an empty QPrinterInfo in that case.
    mPrinterComboBox->setCurrentIndexAndBlockSignals(std::max(mPrinterComboBox->findData(name), 0));
    mPrinterInfo = mPrinterInfos.value(name);
    updatePageSizeComboBox(mPrinterInfo);
    {
        // Without the blocker the new text would reach applyCopiesText, which writes the printer
        // and the count back to the controller.
        const QSignalBlocker blocker(mCopiesComboBox);
        mCopiesComboBox->setCurrentText(QString::number(mController->copyCount()));
    }
    const QPageSize page = mController->pageSize();
    // A page size the printer does not list is added rather than lost. Keeping it in
    // mCustomPageSizes as well lets it survive the next updatePageSizeComboBox, which clears
    // mPageSizes.
    if (page.isValid() && mPageSizeComboBox->findText(page.name()) < 0) {
        const QSignalBlocker blocker(mPageSizeComboBox);
        mPageSizeComboBox->insertItem(0, page.name());
        mPageSizes.insert(page.name(), page);
        mCustomPageSizes.insert(page.name(), page);
    }
    VXQtLog::logAtLevel(
        3, printLogParams(),
        QStringLiteral("VXPrintPanePrinter::restoreSettings - printerName: %1, pageSize(name: %2, key: %3)")
            .arg(name, page.name(), page.key()));
    mPageSizeComboBox->setCurrentIndexAndBlockSignals(std::max(mPageSizeComboBox->findText(page.name()), 0));
    const int r = mController->resolution();
    const int ri = mResolutionComboBox->findText(QString::number(r));
    // A value that is not listed goes into the edit field instead. That path is not blocked: the
    // text change runs onResolutionEditTextChanged, which hands the value back to the controller
    // within the allowed limits.
    if (ri >= 0)
        mResolutionComboBox->setCurrentIndexAndBlockSignals(ri);
    else
        mResolutionComboBox->setEditText(QString::number(r));
    {
        // Checking one button unchecks the other through the group, so both are silenced.
        const QSignalBlocker a(mPortraitButton), b(mLandscapeButton);
        (mController->isPortrait() ? mPortraitButton : mLandscapeButton)->setChecked(true);
    }
    const QString profile = mController->colorProfileName();
    // An empty name stands for printer-managed colour. A name that is no longer listed gives -1
    // and also ends at index 0.
    const int pi = profile.isEmpty() ? 0 : mProfileComboBox->findText(profile);
    mProfileComboBox->setCurrentIndexAndBlockSignals(std::max(pi, 0));
    // Keeps the index within the two entries: -1 becomes 0 and 3 becomes 1.
    mIntentComboBox->setCurrentIndexAndBlockSignals(std::clamp(mController->printIntent(), 0, 1));
    mIntentComboBox->setEnabled(mProfileComboBox->currentIndex() != 0);
}

// Refills the combo and mPageSizes with the same names; onPageSizeChanged rejects a name that is
// missing from the map. When printing to file only, the printer info is used for the log alone and
// the sizes come from the PDF list.
void VXPrintPanePrinter::updatePageSizeComboBox(const QPrinterInfo& info) {
    const QSignalBlocker blocker(mPageSizeComboBox);
    mPageSizeComboBox->clear();
    mPageSizes.clear();
    VXQtLog::logAtLevel(
        3, printLogParams(),
        QStringLiteral("VXPrintPanePrinter::updatePageSizeComboBox - printerName: %1, description: %2")
            .arg(info.printerName(), info.description()));
    QList<QPageSize> sizes = mController && mController->isFileOnly() ? VXPrinterInfoMgr::pdfPageSizes()
                                                                      : info.supportedPageSizes();
    // Appended last, so if a name occurs twice the entry from the printer or PDF list wins.
    sizes += mCustomPageSizes.values();
    for (const QPageSize& size : sizes) {
        // The name is the key in both the combo and the map, so a second size with the same name
        // is dropped.
        if (!size.isValid() || mPageSizes.contains(size.name())) continue;
        mPageSizeComboBox->insertItem(0, size.name());
        mPageSizes.insert(size.name(), size);
        const QSizeF pt = size.sizePoints();
        VXQtLog::logAtLevel(
            3, printLogParams(),
            QStringLiteral(
                "VXPrintPanePrinter::updatePageSizeComboBox - pageSize(name: %1, key: %2, width: %3, "
                "height: %4)")
                .arg(size.name(), size.key())
                .arg(pt.width())
                .arg(pt.height()));
    }
    // The insertion order above does not matter, as the rows are sorted by name here. Sorting
    // moves rows, so callers must look up an index afterwards.
    mPageSizeComboBox->model()->sort(0, Qt::AscendingOrder);
    mPageSizeComboBox->setMaxVisibleItems(std::max(1, mPageSizeComboBox->count()));
}

// Lists the union of the standard values and those the printer reports. The set sorts and removes
// duplicates: a report of 600, 300 and 0 adds only 600, since 300 is already there and 0 is
// refused. Each number is stored as item data too, for onResolutionChanged and listedResolutions.
void VXPrintPanePrinter::updateResolutionComboBox() {
    const QSignalBlocker blocker(mResolutionComboBox);
    mResolutionComboBox->clear();
    static const std::set<int> kStandard = {72, 100, 150, 240, 250, 300, 360};
    std::set<int> values(kStandard);
    if (mPrinter) {
        const QList<int> supported = mPrinter->supportedResolutions();
        logSupportedResolutions(supported);
        for (int r : supported)
            if (r > 0) values.insert(r);
    }
    // Ascending, each once.
    for (int v : values)
        mResolutionComboBox->addItem(QString::number(v), v);
    mResolutionComboBox->setMaxVisibleItems(std::max(1, mResolutionComboBox->count()));
}

// Reads the item data, not the text, in the order of the rows.
QList<int> VXPrintPanePrinter::listedResolutions() const {
    QList<int> out;
    for (int i = 0; i < mResolutionComboBox->count(); ++i)
        out << mResolutionComboBox->itemData(i).toInt();
    return out;
}

void VXPrintPanePrinter::logSupportedResolutions(const QList<int>& resolutions) {
    QStringList texts;
    for (int r : resolutions)
        texts << QString::number(r);
    const QString line = QStringLiteral("%1: Supported Resolutions [%2]")
                             .arg(mPrinter ? mPrinter->printerName() : QString(),
                                  texts.isEmpty() ? QStringLiteral("Unknown") : texts.join(QLatin1Char(',')));
    // The line is passed as an argument to "%s", so a percent sign in a printer name is not read
    // as a format. The temporary byte array lives until the call returns, which keeps the pointer
    // valid.
    VXLogWithParams(3, "Print", 0, "%s", line.toLocal8Bit().constData());
}

// ---- slots ------------------------------------------------------------------------------------

void VXPrintPanePrinter::onPrinterChanged(int index) {
    // The index is -1 when the combo has no current item.
    if (index == -1 || !mController) return;
    const QString name = mPrinterComboBox->itemData(index).toString();
    // An unknown name is logged but still passed on, with an empty QPrinterInfo, unlike an unknown
    // page size, which is refused.
    if (!mPrinterInfos.contains(name))
        VXQtLog::logAtLevel(0, printLogParams(), QStringLiteral("Unknown printer \"%1\"").arg(name));
    mPrinterInfo = mPrinterInfos.value(name);
    mController->setPrinterName(name);
    updatePageSizeComboBox(mPrinterInfo);
    // Read only after setPrinterName, because a change of printer loads that printer's stored
    // settings and the page size may be a different one by now.
    const QPageSize current = mController->pageSize();
    QString match;
    for (auto it = mPageSizes.cbegin(); it != mPageSizes.cend(); ++it)
        if (it.value() == current) {
            match = it.key();
            break;
        }
    const int pi = match.isEmpty() ? -1 : mPageSizeComboBox->findText(match);
    // The combo is set silently and the slot is then called by hand, so the controller receives
    // the page size exactly once, as this printer's list defines it. With no match, neither step
    // runs.
    if (pi >= 0) {
        mPageSizeComboBox->setCurrentIndexAndBlockSignals(pi);
        onPageSizeChanged(pi);
    }
    updateResolutionComboBox();
}

void VXPrintPanePrinter::onPageSizeChanged(int index) {
    if (index == -1 || !mController) return;
    const QString name = mPageSizeComboBox->itemText(index);
    if (!mPageSizes.contains(name)) {
        // An unknown name is never handed on as an empty page size.
        VXQtLog::logAtLevel(0, printLogParams(), QStringLiteral("Unknown page size \"%1\"").arg(name));
        return;
    }
    mController->setPageSize(mPageSizes.value(name));
}

void VXPrintPanePrinter::onResolutionChanged(int index) {
    if (index == -1 || !mController) return;
    mController->setResolution(mResolutionComboBox->currentData().toInt());
}

void VXPrintPanePrinter::onResolutionEditTextChanged(const QString& text) {
    if (!mController) return;
    bool ok = false;
    // Runs at every keystroke: typing 300 hands over 3, 30 and 300 in turn, each brought within
    // kMinResolution and kMaxResolution. Empty or non-numeric text counts as 0 and so gives the
    // minimum. The field itself is not rewritten, so the user can go on typing.
    int value = text.trimmed().toInt(&ok);
    if (!ok) value = 0;
    value = std::max(std::min(value, kMaxResolution), kMinResolution);
    mController->setResolution(value);
}

void VXPrintPanePrinter::onPrintOrPrintFileButtonClicked(QAbstractButton* button) {
    if (!mController) return;
    // True only for a click that leaves File checked; a click on Print passes false.
    mController->setPrintToFile(button == mPrintFileButton && mPrintFileButton->isChecked(), this);
}

void VXPrintPanePrinter::onOrientationButtonClicked(QAbstractButton* button) {
    if (!mController) return;
    const bool portrait = button == mPortraitButton;
    // Must be compared before setPortrait, which would make both sides equal. Clicking the button
    // that is already checked also arrives here and then sends no signal.
    const bool changed = mController->isPortrait() != portrait;
    mController->setPortrait(portrait);
    if (changed) emit orientationChanged(portrait);
}

void VXPrintPanePrinter::onSetupButtonClicked() {
    if (!mController) return;
    // exec runs its own event loop, so the button is disabled to keep a second dialog from being
    // opened. Settings are saved only if the dialog is accepted.
    mSetupButton->setEnabled(false);
    VXPrinterSetupDialog dialog(mController, this);
    if (dialog.exec() == QDialog::Accepted) mController->savePrinterSettings();
    mSetupButton->setEnabled(true);
}

void VXPrintPanePrinter::onColorProfileChanged(int index) {
    if (index == -1 || !mController) return;
    QString chosen = mProfileComboBox->itemText(index);
    // Fetched before the import branch reloads the profiles, so the earlier choice can be selected
    // again in the refilled list.
    const QString previous = mController->colorProfileName();
    // The import entry is a command, not a profile, and its text must never reach the controller
    // as a profile name.
    if (chosen == importEntry()) {
        const QString imported = SXUtils::importColorProfile(this);
        // Has to come before the refill, which takes its names from the controller.
        mController->reloadColorProfiles();
        fillProfileComboBox();
        // The imported profile is listed, the previous one stays chosen.
        const int pi = previous.isEmpty() ? 0 : mProfileComboBox->findText(previous);
        mProfileComboBox->setCurrentIndexAndBlockSignals(pi);
        (void)imported;
        chosen = previous;
    }
    // Read again from the combo, because after an import the index passed in belongs to the old
    // list.
    const int current = mProfileComboBox->currentIndex();
    // Index 0 is stored as an empty name rather than its translated label, so the setting does not
    // depend on the language; restoreSettings reads it back the same way.
    mController->setColorProfileName(current == 0 ? QString() : chosen);
    mIntentComboBox->setEnabled(current != 0);
    emit colorProfileChanged();
}

void VXPrintPanePrinter::onPrintIntentChanged(int index) {
    if (index == -1 || !mController) return;
    mController->setPrintIntent(mIntentComboBox->itemData(index).toInt());
}

void VXPrintPanePrinter::applyCopiesText(const QString& text) {
    if (!mController) return;
    // The printer shown becomes the controller's first: a change of printer
    // loads that printer's stored settings, copies included, which would
    // undo a count set before it (a fresh CUPS without a default printer
    // shows its first queue while the controller has none yet).
    const QString name = mPrinterComboBox->currentData().toString();
    if (!name.isEmpty()) mController->setPrinterName(name);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // "12" sets 12 copies, after "1" has set 1 on the way. An empty field or "0" beeps and leaves
    // the last valid count in place.
    if (ok && n > 0)
        mController->setCopyCount(n);
    else
        QApplication::beep();
}

#include "moc_vxprintpaneprinter.cpp"
