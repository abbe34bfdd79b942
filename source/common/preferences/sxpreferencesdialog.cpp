/*
 * Builds a modal, tabbed preferences dialog in code, fills its controls from the shared settings
 * and writes them back when OK is pressed. Controls are tied together by object name: the build
 * methods name each widget, and the fill methods, the handlers and accept look it up again under
 * that name, a null result meaning that this product does not have the control. The constructor
 * therefore has a fixed order: build the whole form, delete what the host configuration rules out,
 * then fill what remains. Most choices wait in the widgets or in pending members until accept,
 * which validates first and then stores. A few act at once and are not undone by Cancel, among
 * them moving or emptying the browse cache, clearing the migration cache and resetting the cloud
 * account.
 */
#include "sxpreferencesdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "SXEmitter.h"
#include "sxautomarkrulespane.h"
#include "sxclearmigrationcachecmd.h"
#include "sxhostconfig.h"
#include "sxpercameradefaultsettings.h"
#include "sxpercameradefaultview.h"
#include "sxpreferencesneighbours.h"
#include "sxsetpercameradefaultscmd.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "sxtogglelenscorrectioncmd.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/VXTheme.h"

#include "SXDocEditOptions.h"

namespace {

// Preferences dialogs open in this process.
int gOpenDialogs = 0;

// The least free space onChooseMemoryCacheLocation accepts. The comparison there is "less than",
// so a volume with exactly 2147483648 bytes free still passes.
constexpr uint64_t kMinMemoryCacheFreeBytes = 2147483648ull; // 2 GiB
// The subfolder onChooseBrowseCacheLocation appends to the folder the user picks, so that the
// cache gets a folder of its own and does not mix with the user's files.
const char* const kBrowseCacheFolderName = "BrowzelCache";

// The language choices after "Auto" and the separator.
struct LanguageRow {
    // The untranslated name. QT_TRANSLATE_NOOP merely marks it for the translators; fillLanguages
    // calls tr on it when the combo box is filled.
    const char* name;
    QLocale::Language language;
};
// The order here is the order in the combo box, where "Auto" takes index 0 and the separator index
// 1. Row i is therefore combo index i + 2, and both fillLanguages and onLanguageIndexChanged rely
// on that offset: German is row 1 and index 3. Adding or moving a row needs no other change, as
// long as nothing else is put in front of the list.
const LanguageRow kLanguages[] = {
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "English"), QLocale::English},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "German"), QLocale::German},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Spanish"), QLocale::Spanish},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "French"), QLocale::French},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Italian"), QLocale::Italian},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Dutch"), QLocale::Dutch},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Portuguese"), QLocale::Portuguese},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Japanese"), QLocale::Japanese},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Korean"), QLocale::Korean},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Russian"), QLocale::Russian},
    {QT_TRANSLATE_NOOP("SXPreferencesDialog", "Chinese"), QLocale::Chinese},
};

// Gives a widget or layout its object name and hands it back, so that creation and naming fit in
// one expression. The names are more than decoration: they are the keys by which the rest of the
// dialog finds its controls, so renaming one here without its lookups makes those lookups return
// null.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a named form label, right-aligned and vertically centred, for the rows whose label is
// built by hand and not by QFormLayout.
QLabel* rightLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = named(new QLabel(text, parent), name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Shows a path elided in the middle; the full text stays as the tool tip,
// which is where the dialog reads a chosen folder back from.
void setElidedText(QLabel* label, const QString& text) {
    // Callers pass the result of a lookup, which is null when the product lacks the label.
    if (!label) return;
    // The tool tip is set before the text is shortened, because the elided text has lost its
    // middle and cannot be turned back into a path.
    label->setToolTip(text);
    // Before the first layout a label's width says little about its final size, so at least 260
    // pixels are assumed. Without this floor a path set during construction could be cut down to
    // almost nothing.
    const int width = std::max(label->width(), 260);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
}

// For display. Paths read back from a label go through QDir::fromNativeSeparators where the code
// compares or stores them with forward slashes.
QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------------

QList<QPair<QString, QColor>> SXPreferencesDialog::accentColorEntries() {
    // The widget library's accent palette: eight colours and their light tones.
    return {{tr("Orange"), QColor(0xf0, 0x8a, 0x24)},
            {tr("Blue"), QColor(0x1e, 0x90, 0xe6)},
            {tr("Red"), QColor(0xe0, 0x45, 0x45)},
            {tr("Green"), QColor(0x4c, 0xaf, 0x50)},
            {tr("Yellow"), QColor(0xf2, 0xc9, 0x1f)},
            {tr("Pink"), QColor(0xe9, 0x5c, 0x9c)},
            {tr("Lavender"), QColor(0x9c, 0x7b, 0xd8)},
            {tr("Silver"), QColor(0xa0, 0xa4, 0xaa)},
            {tr("Light Orange"), QColor(0xf7, 0xb0, 0x6a)},
            {tr("Light Blue"), QColor(0x7c, 0xbf, 0xf2)},
            {tr("Light Red"), QColor(0xef, 0x8e, 0x8e)},
            {tr("Light Green"), QColor(0x94, 0xd3, 0x96)},
            {tr("Light Yellow"), QColor(0xf8, 0xe0, 0x7a)},
            {tr("Light Pink"), QColor(0xf3, 0xa2, 0xc6)},
            {tr("Light Lavender"), QColor(0xc9, 0xb6, 0xee)},
            {tr("Light Silver"), QColor(0xcf, 0xd2, 0xd6)},
            {QStringLiteral("Custom"), QColor(Qt::white)}};
}

// Runs in numbered steps whose order matters. Controls are deleted in step 1, so every later step
// meets the product's final set of widgets. The colour lists and the file-format map have to be
// ready before the fill methods in step 12 read them, and the tab handler has to be connected
// before the closing steps rely on it.
SXPreferencesDialog::SXPreferencesDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      mSettings(SXSettings::sharedInstance()), mHost(SXHostConfig::sharedInstance()) {
    // 1. The form and what the host configuration keeps of it.
    buildForm();
    // Has to come right after the form is built: from here on a null lookup stands for "not in
    // this product", and no signal is connected yet that a removal could set off.
    applyHostVisibility();
    // 2. Accent colours, the named custom colours and the preview backgrounds.
    mAccentColors = accentColorEntries();
    // The key is compared with QColor::name(), which gives "#rrggbb" in lower case. A key written
    // with capitals would not be found, and the swatch would be labelled "Custom".
    mNamedCustomColors.insert(QStringLiteral("#ea3a88"), tr("Magenta Rose"));
    mNamedCustomColors.insert(QStringLiteral("#7f83ff"), tr("Electric Indigo"));
    // One colour for each entry of the preview background combo box, in the same order: black,
    // dark gray, light gray, white, custom. The last is a marker and not a colour to paint with;
    // finding it in an item's data tells the code to use mCustomColor instead.
    mPreviewBackgroundColors = {QColor(0, 0, 0), QColor(20, 20, 20), QColor(128, 128, 128),
                                QColor(255, 255, 255), mCustomMarker};
    // 3. The wheel never changes the tab or these choices.
    mTabWidget->tabBar()->installEventFilter(this);
    // A wheel turned over a closed combo box would otherwise change its value while the user means
    // to scroll. The filter is this dialog's eventFilter, which swallows the wheel events of every
    // object it is installed on.
    child<QComboBox>("mPreviewBackgroundColorComboBox")->installEventFilter(this);
    child<QComboBox>("mScrollingControlsComboBox")->installEventFilter(this);
    // 4. Lightroom.
    if (auto* lr = child<TessolDoubleLineEdit>("mLightroomResolutionEditText")) {
        // The lower bound of 72 matches the lowest ppi value that resolutionAcceptable allows for
        // the edit resolution on the Files tab. The range is set before fillPlugins puts in the
        // stored value.
        lr->setRange(72, 30000);
        lr->setDecimals(2);
        for (const char* name :
             {"mLightroomBitDepthPopup", "mLightroomColorSpacePopup", "mLightroomFileTypePopup"})
            if (auto* c = child<QComboBox>(name)) c->installEventFilter(this);
    }
    // 5. Memory sliders.
    auto* memory = child<TessolHSliderEditWidget>("mSliderMemory");
    auto* vram = child<TessolHSliderEditWidget>("mSliderVRAM");
    // Percentages. The ranges have to be in place before fillSystem sets the stored values, since
    // they decide what the sliders can show: 20 to 80 for system memory and 10 to 80 for video
    // memory.
    memory->setRange(20, 80);
    vram->setRange(10, 80);
    // Both labels lose their own style sheet and take the font of the memory slider's edit field,
    // so the two rows look alike. The style sheet goes first because a font given in it would win
    // over setFont.
    for (TessolHSliderEditWidget* s : {memory, vram}) {
        s->label()->setStyleSheet(QString());
        s->label()->setFont(memory->lineEdit()->font());
    }
    // 6. Tab switching and the preview background choice.
    connect(mTabWidget, &QTabWidget::currentChanged, this, &SXPreferencesDialog::onCurrentTabChanged);
    // Connected to activated and not to currentIndexChanged: activated comes from a choice by the
    // user, also when the same entry is picked again. Picking "Custom..." a second time thus
    // reopens the colour chooser, while the setCurrentIndex in fillGeneral does not open it.
    connect(child<QComboBox>("mPreviewBackgroundColorComboBox"), QOverload<int>::of(&QComboBox::activated),
            this, &SXPreferencesDialog::onPreviewBackgroundColorActivated);
    // 7. Languages.
    fillLanguages();
    // 8. The cloud-sync tab carries the service's name.
    ISXPreferencesCloudSync* cloud = SXPreferencesNeighbours::current().cloud();
    // The tab is gone in products other than the suite. Its title is replaced by the service's
    // display name, and selectCloudSyncTab later searches for exactly that text, so the two must
    // come from the same call.
    if (QWidget* tab = child<QWidget>("nimbrelTab")) {
        mTabWidget->setTabText(mTabWidget->indexOf(tab), cloud->displayName());
        child<QPushButton>("btnReset")->setText(tr("Reset %1").arg(cloud->displayName()));
        // Hidden and not deleted: fillCloudSync still fills the combo box inside and accept still
        // reads it, so a stored size passes through the dialog without being shown.
        child<QWidget>("imageSizeWidget")->hide();
    }
    // 9. The language stored on accept unless the user picks another.
    mPendingLanguage = mSettings->language();
    // 10. Suite-only controls of the General tab act at once.
    if (mHost->isSuiteProduct()) {
        // Index 0 is "Edit" and stands for true, index 1 is "Browse" and stands for false. The
        // handler writes the setting as soon as the index changes, so Cancel does not take it
        // back.
        auto* single = child<QComboBox>("comboBox_editSingleFileIn");
        connect(single, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
            if (i == 0 || i == 1) mSettings->setSingleEditModePreference(i == 0);
        });
        // The handler is already connected, so selecting index 1 here runs it once. It then writes
        // back the value that was just read, which changes nothing.
        single->setCurrentIndex(mSettings->singleEditModePreference() ? 0 : 1);
        auto* doubleClick = child<QComboBox>("comboBox_doubleClickBehavior");
        // Set before the connection is made, unlike the box above: this handler also calls
        // writeAll, and filling the control should not cause a write to the store.
        doubleClick->setCurrentIndex(mSettings->doubleClickZoom() ? 0 : 1);
        connect(doubleClick, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
            if (i != 0 && i != 1) return;
            mSettings->setDoubleClickZoom(i == 0);
            mSettings->writeAll();
        });
    }
    // 11. "File Format" item data to the document-edit file-format code.
    mFileFormatMap = {{0, 4}, {1, 3}, {2, 2}};
    // 12. Every other control from the settings.
    fillGeneral();
    fillFiles();
    fillPlugins();
    fillSystem();
    fillServices();
    fillCloudSync();
    fillAutoMark();
    // Called by hand, because tab 0 is already current and setCurrentIndex(0) would emit no
    // signal. Without this call the contents of all tabs would stay in their layouts, and the
    // dialog would be sized for the largest of them.
    onCurrentTabChanged(0);
    // 13.
    mTabWidget->setCurrentIndex(0);
    // 14. The edit resolution: 0 to 10000, typed with or without separators.
    if (auto* res = child<QLineEdit>("resolutionFilesLineEdit")) res->setMaxLength(8);
    // 15. The per-camera editor's rows (the suite keeps the editor).
    if (auto* view = child<SXPerCameraDefaultView>("mPerCameraDefaultView")) view->setUp();
    // 16. The product's name in the Files tab's note.
    if (auto* info = child<QLabel>("mFilesInfoTextLabel"))
        info->setText(info->text().arg(mHost->displayName()));
}

SXPreferencesDialog::~SXPreferencesDialog() = default;

// Shows the dialog and returns when it is closed. The result is 0 in every case, also when the
// call is refused because a dialog is already open, so a caller learns nothing from it about OK or
// Cancel. A page other than 5 or 6 opens the first tab.
int SXPreferencesDialog::run(QWidget* parent, int page) {
    // exec runs a nested event loop, in which a menu command or another caller can get here again.
    // The counter turns that second call away.
    if (gOpenDialogs > 0) return 0;
    ++gOpenDialogs;
    {
        // The inner block ends the dialog's life before the counter drops, so no new dialog can be
        // counted in while this one is still being destroyed.
        SXPreferencesDialog dialog(parent);
        // In the full form the cloud tab has index 5 and the auto-mark tab index 6, but removed
        // tabs shift the ones behind them. With the cloud tab gone, auto-mark sits at 5. The pages
        // are therefore selected by their title and not by this number.
        if (page == 5)
            dialog.selectCloudSyncTab();
        else if (page == 6)
            dialog.selectAutoMarkTab();
        dialog.exec();
    }
    --gOpenDialogs;
    return 0;
}

// Makes the frame, the seven tabs and the OK and Cancel buttons, for all products alike. Nothing
// here depends on the host or on stored values; applyHostVisibility and the fill methods take care
// of those afterwards.
void SXPreferencesDialog::buildForm() {
    setObjectName(QStringLiteral("SXPreferencesDialog"));
    setWindowTitle(tr("Preferences"));
    resize(652, 717);
    setModal(true);
    setSizeGripEnabled(false);
    auto* main = named(new QVBoxLayout(this), "mainLayout");
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog's size to the layout's size hint, so it cannot be resized by hand and
    // follows its content. onCurrentTabChanged depends on this to fit the dialog to the tab being
    // shown.
    main->setSizeConstraint(QLayout::SetFixedSize);
    mTabWidget = named(new QTabWidget(this), "tabWidget");
    mTabWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    mTabWidget->setMinimumWidth(640);
    main->addWidget(mTabWidget);
    // The name of the page, the name of its layout, its title and the member function that builds
    // its content. The loop below turns each entry into a tab.
    struct Tab {
        const char* page;
        const char* layout;
        QString text;
        QWidget* (SXPreferencesDialog::*build)();
    };
    // The order of the tabs on screen. The General tab has to stay first, since the constructor
    // opens index 0 and applyHostVisibility removes other tabs but not this one.
    const Tab tabs[] = {
        {"generalTab", "generalTabLayout", tr("General"), &SXPreferencesDialog::buildGeneralTab},
        {"filesTab", "filesTabLayout", tr("Files"), &SXPreferencesDialog::buildFilesTab},
        {"pluginsTab", "pluginsTabLayout", tr("Plug-ins"), &SXPreferencesDialog::buildPluginsTab},
        {"systemTab", "systemTabLayout", tr("System"), &SXPreferencesDialog::buildSystemTab},
        {"servicePrefsTab", "servicesTabLayout", tr("Services"), &SXPreferencesDialog::buildServicesTab},
        {"nimbrelTab", "nimbrelTabLayout", tr("Varnel Sync"), &SXPreferencesDialog::buildCloudSyncTab},
        {"autoMarkTab", "autoMarkTabLayout", tr("Auto Mark"), &SXPreferencesDialog::buildAutoMarkTab},
    };
    for (const Tab& t : tabs) {
        auto* page = named(new QWidget(), t.page);
        auto* layout = named(new QVBoxLayout(page), t.layout);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* content = (this->*t.build)();
        // The build methods create their content as a child of the dialog. Moving it under the
        // page makes it die with the page when removeTab deletes that.
        content->setParent(page);
        layout->addWidget(content);
        // A link from the page to its content that does not go through the layout.
        // onCurrentTabChanged takes the content of the hidden tabs out of their layouts and needs
        // this property to find it again.
        page->setProperty("sxContent", QVariant::fromValue<QObject*>(content));
        mTabWidget->addTab(page, t.text);
    }
    auto* buttons =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "mButtonBox");
    buttons->setOrientation(Qt::Horizontal);
    main->addWidget(buttons);
    // Leads to the overridden accept, which can return without closing the dialog when a check
    // fails. Cancel goes to QDialog's reject and stores nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &SXPreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SXPreferencesDialog::reject);
}

// Lays out the General tab as a form. Several controls are left empty or hold a placeholder: the
// scrolling choices, the swatches, the languages and the browse folder get their contents from the
// fill methods.
QWidget* SXPreferencesDialog::buildGeneralTab() {
    auto* w = named(new QWidget(this), "generalWidget");
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form = named(new QFormLayout(w), "generalWidgetLayout");
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Adds a row with a right-aligned label and a combo box and returns the box, so that the
    // caller can add the entries. A minLabel of 0 leaves the label at its natural width. The label
    // is the box's buddy, so a shortcut in its text would move the focus there.
    auto addChoice = [&](const QString& text, const char* label, const char* combo, int minLabel) {
        auto* l = rightLabel(text, label, w);
        if (minLabel) l->setMinimumWidth(minLabel);
        auto* c = named(new QComboBox(w), combo);
        c->setMinimumWidth(200);
        l->setBuddy(c);
        form->addRow(l, c);
        return c;
    };
    // Left empty on purpose: fillGeneral adds the entries together with their codes, and which
    // ones there are depends on the product.
    addChoice(tr("Scrolling Controls"), "mScrollingControlsLabel", "mScrollingControlsComboBox", 120);
    auto* bg = addChoice(tr("Preview Background Color"), "mPreviewBackgroundColorLabel",
                         "mPreviewBackgroundColorComboBox", 120);
    // These five texts have to stay in the order of mPreviewBackgroundColors, because fillGeneral
    // attaches the colours by position. The custom entry must be the last.
    for (const QString& t : {tr("Black"), tr("Dark Gray"), tr("Light Gray"), tr("White"), tr("Custom...")})
        bg->addItem(t);
    auto* accentLabel = rightLabel(tr("Accent Color"), "mAccentColorLabel", w);
    auto* accent = named(new QWidget(w), "mAccentColorContainer");
    accent->setMinimumSize(200, 50);
    auto* grid = named(new QGridLayout(accent), "colorContainerLayout");
    grid->setSpacing(5);
    grid->setContentsMargins(0, 5, 0, 5);
    form->addRow(accentLabel, accent);
    // A separate row for a stored accent colour that is not in the palette. buildAccentSwatches
    // puts a swatch and a name into it, or hides it when the colour is one of the palette's.
    auto* custom = named(new QWidget(w), "mCustomColorContainer");
    custom->setMinimumSize(200, 25);
    auto* customLayout = named(new QHBoxLayout(custom), "customColorContainerLayout");
    customLayout->setSpacing(5);
    customLayout->setContentsMargins(0, 5, 0, 5);
    form->addRow(QString(), custom);
    addChoice(tr("Application Language"), "mLanguageLabel", "mLanguageComboBox", 0);
    // One note shared by the accent colour and the language. Both handlers look it up by this name
    // to show it.
    form->addRow(QString(), named(new QLabel(tr("* The change will take effect after relaunch"), w),
                                  "mAccentColorHelpLabel"));
    form->addRow(QString(), named(new QCheckBox(tr("Legacy Browse Tab"), w), "mCheckboxLegacyBrowseTab"));
    form->addRow(QString(), named(new QCheckBox(tr("Show Folder Previews"), w), "mShowFolderPreviews"));
    form->addRow(QString(), named(new QCheckBox(tr("Check for Update on Launch"), w),
                                  "mCheckForUpdateOnLaunchCheckBox"));
    auto* single =
        addChoice(tr("Open External Files in"), "label_editSingleFileIn", "comboBox_editSingleFileIn", 0);
    // The positions carry the meaning: the constructor stores index 0 as true and index 1 as
    // false. The double-click box below works the same way, with "Zoom In" as true.
    single->addItems({tr("Edit"), tr("Browse")});
    auto* dbl =
        addChoice(tr("Double-Click in Browse"), "label_doubleClick", "comboBox_doubleClickBehavior", 0);
    dbl->addItems({tr("Zoom In"), tr("Open in Edit")});
    auto* locWidget = named(new QWidget(w), "defaultBrowseLocationGroupBoxWidget");
    auto* locOuter = named(new QHBoxLayout(locWidget), "horizontalLayout_21");
    auto* locGroup =
        named(new QGroupBox(tr("Default Browse Location"), locWidget), "defaultBrowseLocationGroupBox");
    locOuter->addWidget(locGroup);
    auto* locRow = named(new QHBoxLayout(locGroup), "horizontalLayout_20");
    // The text is a placeholder until fillGeneral replaces it. This label also serves as storage:
    // accept reads the chosen folder back from its text, so the text must stay a complete path and
    // is not shortened.
    auto* locPath = named(new QLabel(QStringLiteral("TextLabel"), locGroup), "mDefaultBrowseLocationPath");
    locPath->setMinimumWidth(150);
    locRow->addWidget(locPath);
    locRow->addStretch(1);
    locRow->addWidget(
        named(new QPushButton(tr("Choose..."), locGroup), "mChooseDefaultBrowseLocationButton"));
    locRow->addWidget(named(new QPushButton(tr("Reset"), locGroup), "mResetDefaultBrowseLocationButton"));
    form->addRow(locWidget);
    auto* portrait = addChoice(tr("Visara Default"), "mPortraitDefaultLabel", "mPortraitDefaultComboBox", 0);
    // The index itself is the stored value, 0 for none up to 2 for strong. For the portrait
    // product fillGeneral removes the first entry and both directions shift by one.
    portrait->addItems({tr("None"), tr("Subtle"), tr("Strong")});
    auto* denoise =
        addChoice(tr("Hushel AI Default"), "mDenoiseAIDefaultLabel", "mDenoiseAIDefaultComboBox", 0);
    denoise->addItems({tr("Low"), tr("Medium"), tr("High")});
    denoise->setCurrentIndex(2);
    return w;
}

// Lays out the Files tab. The boxes for colour space, bit depth and resolution unit stay empty
// here; fillFiles adds their entries with the values to be stored as item data.
QWidget* SXPreferencesDialog::buildFilesTab() {
    auto* w = named(new QWidget(this), "filesWidget");
    auto* v = named(new QVBoxLayout(w), "filesWidgetLayout");
    auto* what = named(new QGroupBox(tr("What to Edit"), w), "whatToEditGroupBox");
    auto* groupLayout = named(new QVBoxLayout(what), "groupLayout");
    // The %1 stays in the text until the last step of the constructor puts the product's name in
    // its place. A translation has to keep it.
    auto* info =
        named(new QLabel(tr("These options are used when sending photos to an external editor or %1."), what),
              "mFilesInfoTextLabel");
    info->setWordWrap(true);
    groupLayout->addWidget(info);
    auto* rows = named(new QWidget(what), "widget_4");
    auto* form = named(new QFormLayout(rows), "formLayout_7");
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* formatBox = named(new QWidget(rows), "widget_6");
    auto* formatRow = named(new QHBoxLayout(formatBox), "horizontalLayout_4");
    formatRow->setContentsMargins(0, 0, 0, 0);
    auto* format = named(new QComboBox(formatBox), "fileFormatFilesComboBox");
    // The item data is a key local to this dialog and not the stored format code. mFileFormatMap
    // translates it in both directions: 0 is stored as 4, 1 as 3 and 2 as 2.
    format->addItem(tr("PSD (Supports Layers)"), 0);
    format->addItem(tr("TIFF (No Layers)"), 1);
    format->addItem(tr("JPEG (No Layers)"), 2);
    formatRow->addWidget(format);
    formatRow->addStretch(1);
    form->addRow(rightLabel(tr("File Format"), "label_22", rows), formatBox);
    auto* spaceBox = named(new QWidget(rows), "widget_11");
    auto* spaceRow = named(new QHBoxLayout(spaceBox), "horizontalLayout_12");
    spaceRow->setContentsMargins(0, 0, 0, 0);
    spaceRow->addWidget(named(new QComboBox(spaceBox), "colorSpaceFilesComboBox"));
    form->addRow(rightLabel(tr("Color Space"), "label_20", rows), spaceBox);
    auto* depthBox = named(new QWidget(rows), "widget_2");
    auto* depthRow = named(new QHBoxLayout(depthBox), "horizontalLayout_3");
    depthRow->setContentsMargins(0, 0, 0, 0);
    depthRow->addWidget(named(new QComboBox(depthBox), "bitDepthFilesComboBox"));
    depthRow->addWidget(rightLabel(tr("Resolution"), "label_23", depthBox));
    auto* res = named(new QLineEdit(depthBox), "resolutionFilesLineEdit");
    res->setMaximumWidth(70);
    depthRow->addWidget(res);
    depthRow->addWidget(named(new QComboBox(depthBox), "resolutionUnitFilesComboBox"));
    form->addRow(rightLabel(tr("Bit Depth"), "label_21", rows), depthBox);
    form->addRow(QString(),
                 named(new QCheckBox(tr("Show these options every time"), rows), "askEachTimeCheckBox"));
    groupLayout->addWidget(rows);
    v->addWidget(what);
    auto* side = named(new QGroupBox(tr("Sidecar Options"), w), "sideCardGroupBox");
    named(new QVBoxLayout(side), "verticalLayout_6")
        ->addWidget(
            named(new QCheckBox(tr("Save Varnel sidecar files for non-destructive edits and metadata"), side),
                  "saveVarnelSidecarFiles"));
    v->addWidget(side);
    auto* pairs = named(new QGroupBox(tr("RAW+JPG"), w), "mRawPlusJpgGroupBox");
    named(new QVBoxLayout(pairs), "verticalLayout_10")
        ->addWidget(
            named(new QCheckBox(tr("Treat RAW+JPG Pairs as a Single Photo"), pairs), "mGroupRawPlusJpg"));
    v->addWidget(pairs);
    auto* processing = named(new QGroupBox(tr("Default Processing"), w), "mGroupBoxDefaultProcessing");
    processing->setFlat(true);
    auto* pl = named(new QVBoxLayout(processing), "groupBoxDefaultProcessingLayout");
    pl->addWidget(named(new QCheckBox(tr("Apply Lens Correction Automatically to Raw Photos"), processing),
                        "applyLensCorrectionToRaw"));
    auto* base = named(new QCheckBox(tr("Disable Base Corrections on Raw Photos"), processing),
                       "disableBaseCorrectionOnRaw");
    base->setToolTip(tr("Disables automatic adjustments to match in-camera processing"));
    pl->addWidget(base);
    // The per-camera default presets (the suite keeps it; applyHostVisibility
    // removes it elsewhere).
    pl->addWidget(named(new SXPerCameraDefaultView(processing), "mPerCameraDefaultView"));
    v->addWidget(processing);
    return w;
}

// Builds the groups for all host applications. applyHostVisibility then deletes those the product
// does not need, or the whole tab, so the controls of one group come and go together.
QWidget* SXPreferencesDialog::buildPluginsTab() {
    auto* w = named(new QWidget(this), "pluginsWidget");
    auto* v = named(new QVBoxLayout(w), "pluginsWidgetLayout");
    auto* general = named(new QGroupBox(tr("General"), w), "mGroupBoxGeneral");
    auto* gl = named(new QHBoxLayout(general), "horizontalLayout_25");
    gl->addStretch(1);
    gl->addWidget(
        named(new QCheckBox(tr("Leave \"%1\" Open when Done"), general), "mCheckboxLeaveOpenWhenDone"));
    gl->addStretch(1);
    v->addWidget(general);
    // Adds a labelled combo box that keeps its natural width, with a stretch filling the rest of
    // the row, and returns it for its entries to be added. The many name arguments give each
    // helper widget its own object name.
    auto comboRow = [](QFormLayout* form, QWidget* parent, const QString& label, const char* labelName,
                       const char* boxName, const char* rowName, const char* comboName) {
        auto* box = named(new QWidget(parent), boxName);
        auto* row = named(new QHBoxLayout(box), rowName);
        row->setContentsMargins(0, 0, 0, 0);
        auto* c = named(new QComboBox(box), comboName);
        row->addWidget(c);
        row->addStretch(1);
        form->addRow(rightLabel(label, labelName, parent), box);
        return c;
    };
    auto* ps = named(new QGroupBox(tr("Photoshop"), w), "groupBoxPhotoshop");
    auto* psForm = named(new QFormLayout(ps), "formLayout_3");
    psForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboRow(psForm, ps, tr("Apply Results to"), "label_15", "widget_14", "horizontalLayout_8",
             "mPhotoshopTargetLayerPopup")
        ->addItems({tr("Current Layer"), tr("Copy of the Current Layer")});
    psForm->addRow(QString(), named(new QCheckBox(tr("Start with the Last Used Settings"), ps),
                                    "mPhotoshopLastUsedSettingsCheckBox"));
    v->addWidget(ps);
    auto* lr = named(new QGroupBox(tr("Lightroom"), w), "groupBoxLightroom");
    auto* lrForm = named(new QFormLayout(lr), "formLayout_4");
    lrForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Gets its entries in fillPlugins, since one of them depends on the product and each carries a
    // type code as item data.
    comboRow(lrForm, lr, tr("File Type"), "label_8", "widget_17", "horizontalLayout_14",
             "mLightroomFileTypePopup");
    // Shown while "Smart Photo PSD" is chosen: which photos come back as
    // smart photos and which do not.
    auto* smartNote =
        named(new QLabel(tr("Photos processed without opening the editor come back as smart photos; a "
                            "photo edited in the editor window comes back as a PSD without its edits."),
                         lr),
              "mLightroomSmartPhotoNote");
    smartNote->setWordWrap(true);
    // Starts hidden. fillPlugins connects it to the file type box and shows it when the smart
    // photo type is selected.
    smartNote->hide();
    lrForm->addRow(QString(), smartNote);
    comboRow(lrForm, lr, tr("Color Space"), "label", "widget_18", "horizontalLayout_15",
             "mLightroomColorSpacePopup")
        ->addItems({tr("sRGB"), tr("Adobe RGB 1998"), tr("ProPhotoRGB")});
    comboRow(lrForm, lr, tr("Bit Depth"), "label_2", "widget_19", "horizontalLayout_16",
             "mLightroomBitDepthPopup")
        ->addItems({tr("8-bit"), tr("16-bit")});
    auto* resBox = named(new QWidget(lr), "widget");
    auto* resRow = named(new QHBoxLayout(resBox), "horizontalLayout");
    resRow->setContentsMargins(0, 0, 0, 0);
    auto* resEdit = named(new TessolDoubleLineEdit(resBox), "mLightroomResolutionEditText");
    resEdit->setMaximumWidth(90);
    resRow->addWidget(resEdit);
    auto* resUnit = named(new QComboBox(resBox), "mLightroomResolutionPopup");
    // Index 0 is stored as unit 1 and index 1 as unit 2; fillPlugins and accept make the
    // conversion in their own direction.
    resUnit->addItems({tr("pixels/inch"), tr("pixels/cm")});
    resRow->addWidget(resUnit);
    resRow->addStretch(1);
    lrForm->addRow(rightLabel(tr("Resolution"), "label_3", lr), resBox);
    lrForm->addRow(QString(), named(new QCheckBox(tr("Stack with Original"), lr),
                                    "mLightroomStackWithOriginalCheckBox"));
    lrForm->addRow(QString(), named(new QCheckBox(tr("Use Original for Single PSDs"), lr),
                                    "mLightroomUseOriginalCheckBox"));
    lrForm->addRow(QString(), named(new QCheckBox(tr("Ask Every Time"), lr),
                                    "mLightroomAskEditOptionsEveryTimeCheckBox"));
    v->addWidget(lr);
    auto* apple = named(new QGroupBox(tr("Apple Photos"), w), "mGroupBoxApplePhotos");
    named(new QVBoxLayout(apple), "verticalLayout_3");
    auto* appleRow = named(new QHBoxLayout(), "horizontalLayout_10");
    apple->layout()->addItem(appleRow);
    appleRow->addStretch(1);
    appleRow->addWidget(named(new QCheckBox(tr("Enable Helper"), apple), "mCheckboxEnableApplePhotosHelper"));
    appleRow->addStretch(1);
    v->addWidget(apple);
    auto* third = named(new QGroupBox(tr("Third-party Plugins"), w), "mGroupBoxThirdPartyPlugins");
    named(new QVBoxLayout(third), "verticalLayout_5");
    auto* thirdRow = named(new QHBoxLayout(), "horizontalLayout_17");
    third->layout()->addItem(thirdRow);
    auto* openBox = named(new QWidget(third), "widget_20");
    auto* openCol = named(new QVBoxLayout(openBox), "verticalLayout_8");
    openCol->addWidget(
        named(new QPushButton(tr("Open Default Folder"), openBox), "mButtonOpenDefaultFolder"));
    openCol->addStretch(1);
    thirdRow->addWidget(openBox);
    auto* secondBox = named(new QWidget(third), "widget_8");
    auto* secondCol = named(new QVBoxLayout(secondBox), "verticalLayout_2");
    auto* secondTop = named(new QWidget(secondBox), "widget_16");
    auto* secondRow = named(new QHBoxLayout(secondTop), "horizontalLayout_23");
    secondRow->addWidget(
        named(new QCheckBox(tr("Secondary Plugin Folder"), secondTop), "mCheckboxSecondaryPluginFolder"));
    secondRow->addStretch(1);
    secondRow->addWidget(named(new QPushButton(tr("Choose..."), secondTop), "mButtonChooseSecondaryFolder"));
    secondCol->addWidget(secondTop);
    secondCol->addWidget(named(new QLabel(tr("No Path Set"), secondBox), "mLabelSecondaryPluginFolderPath"));
    secondCol->addStretch(1);
    thirdRow->addWidget(secondBox);
    v->addWidget(third);
    return w;
}

// Lays out the System tab. Only the two scratch folder buttons are connected here, as they exist
// in every product. The browse cache buttons belong to the suite and are connected in fillSystem.
QWidget* SXPreferencesDialog::buildSystemTab() {
    auto* w = named(new QWidget(this), "systemWidget");
    auto* v = named(new QVBoxLayout(w), "systemWidgetLayout");
    auto* mem = named(new QGroupBox(tr("Memory Usage"), w), "groupBoxMemoryUsage");
    auto* grid = named(new QGridLayout(mem), "memUsageLayout");
    auto* memory = named(new TessolHSliderEditWidget(mem), "mSliderMemory");
    memory->setLabelText(tr("System Usage:"));
    grid->addWidget(memory, 0, 0);
    auto* pct = named(new QLabel(QStringLiteral("%"), mem), "label_6");
    pct->setMinimumSize(20, 20);
    pct->setMaximumSize(20, 27);
    grid->addWidget(pct, 0, 2);
    auto* vram = named(new TessolHSliderEditWidget(mem), "mSliderVRAM");
    vram->setLabelText(tr("VRAM Usage:  "));
    grid->addWidget(vram, 1, 0);
    grid->addWidget(named(new QLabel(QStringLiteral("%"), mem), "label_7"), 1, 2);
    grid->addWidget(
        named(new QCheckBox(tr("Process 8-bit images in 16-bit"), mem), "mProcessIn16BitCheckBox"), 2, 1);
    // What browse keeps decoded in memory, whatever the share above allows.
    const uint64_t budgetMB = VXImageCacheSizes::previewRamBudgetKB(VXProcessGetPhysicalMem()) / 1024;
    // Information for the user and not a setting. The budget and its upper limit are kept in KB
    // and are divided by 1024 to be shown in MB, while the percentage goes in as it is.
    auto* budget = named(new QLabel(tr("Thumbnails and previews kept in memory: up to %1 MB (%2 % of this "
                                       "computer's memory, at most %3 MB).")
                                        .arg(budgetMB)
                                        .arg(VXImageCacheSizes::kPreviewBudgetPercent)
                                        .arg(VXImageCacheSizes::kPreviewBudgetCapKB / 1024),
                                    mem),
                         "mPreviewMemoryBudgetLabel");
    budget->setWordWrap(true);
    grid->addWidget(budget, 3, 0, 1, 3);
    v->addWidget(mem);
    auto* scratch = named(new QGroupBox(tr("Scratch Folder Location"), w), "groupBoxScratchFolderLoc");
    auto* sl = named(new QVBoxLayout(scratch), "verticalLayout_9");
    auto* locBox = named(new QWidget(scratch), "widget_12");
    auto* locRow = named(new QHBoxLayout(locBox), "horizontalLayout_5");
    // The tool tip of this label holds the chosen folder in full, and accept reads it from there.
    // The text is a shortened form for display.
    auto* memLabel = named(new QLabel(locBox), "mMemCacheLocLabel");
    memLabel->setMinimumWidth(260);
    locRow->addWidget(memLabel, 1);
    auto* move = named(new QPushButton(tr("Move..."), locBox), "mChooseMemCacheLocButton");
    auto* reset = named(new QPushButton(tr("Reset"), locBox), "mResetMemCacheLocButton");
    locRow->addWidget(move);
    locRow->addWidget(reset);
    sl->addWidget(locBox);
    // Empty until there is something to say: fillSystem reports a stored folder that no longer
    // exists, and choosing a new folder announces that it takes effect after a relaunch.
    sl->addWidget(named(new QLabel(scratch), "mMemCacheLocHelpTextLabel"));
    v->addWidget(scratch);
    connect(move, &QPushButton::clicked, this, &SXPreferencesDialog::onChooseMemoryCacheLocation);
    connect(reset, &QPushButton::clicked, this, &SXPreferencesDialog::onResetMemoryCacheLocation);
    auto* browse = named(new QGroupBox(tr("Browse Cache"), w), "mBrowseFastCacheBox");
    auto* bl = named(new QVBoxLayout(browse), "verticalLayout_19");
    auto* sizeBox = named(new QWidget(browse), "widget_15");
    auto* sizeRow = named(new QHBoxLayout(sizeBox), "horizontalLayout_11");
    auto* size = named(new TessolHSliderEditWidget(sizeBox), "mBrowseDiskCacheHSliderEditWidget");
    size->setLabelText(tr("Cache Size"));
    sizeRow->addWidget(size);
    sizeRow->addWidget(named(new QLabel(tr(" MB"), sizeBox), "label_13"));
    bl->addWidget(sizeBox);
    auto* bBox = named(new QWidget(browse), "widget_10");
    auto* bRow = named(new QHBoxLayout(bBox), "horizontalLayout_6");
    auto* bLabel = named(new QLabel(bBox), "mBrowseFastCacheLocLabel");
    bLabel->setMinimumWidth(200);
    bRow->addWidget(bLabel, 1);
    bRow->addWidget(named(new QPushButton(tr("Empty"), bBox), "mEmptyBrowseFastCacheLocButton"));
    bRow->addWidget(named(new QPushButton(tr("Move..."), bBox), "mChooseBrowseFastCacheLocButton"));
    bRow->addWidget(named(new QPushButton(tr("Reset"), bBox), "mResetBrowseFastCacheLocButton"));
    bl->addWidget(bBox);
    v->addWidget(browse);
    auto* perf = named(new QGroupBox(tr("Performance"), w), "groupBoxPerformance");
    auto* pRow = named(new QHBoxLayout(perf), "horizontalLayout_19");
    auto* labels = named(new QVBoxLayout(), "verticalLayout_4");
    auto* strengthLabel = named(new QLabel(tr("Video Card Strength"), perf), "mPreviewVidCardStrengthLabel");
    strengthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(strengthLabel);
    auto* blank = named(new QLabel(perf), "mPreviewVidCardStrengthLabel_4");
    blank->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels->addWidget(blank);
    pRow->addLayout(labels);
    auto* sliderCol = named(new QVBoxLayout(), "verticalLayout");
    auto* strength = named(new QSlider(Qt::Horizontal, perf), "mPreviewVidCardStrengthSlider");
    strength->setTickInterval(1);
    strength->setPageStep(1);
    // Starting values. fillSystem raises the maximum to 100 and sets the stored strength, and
    // accept divides by whatever maximum is then in force.
    strength->setRange(0, 4);
    strength->setValue(2);
    strength->setToolTip(tr("Adjust the balance between responsiveness and accuracy of the previewer"));
    sliderCol->addWidget(strength);
    auto* lowHigh = named(new QHBoxLayout(), "horizontalLayout_13");
    auto* low = named(new QLabel(tr("Low"), perf), "mPreviewVidCardStrengthLabel_2");
    low->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* high = named(new QLabel(tr("High"), perf), "mPreviewVidCardStrengthLabel_3");
    high->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lowHigh->addWidget(low);
    lowHigh->addWidget(high);
    sliderCol->addLayout(lowHigh);
    pRow->addLayout(sliderCol, 1);
    auto* checks = named(new QVBoxLayout(), "verticalLayout_7");
    checks->addWidget(named(new QCheckBox(tr("Fast Panning"), perf), "mFastPanningCheckBox"));
    checks->addWidget(named(new QCheckBox(tr("Fast Preview"), perf), "mFastPreviewCheckBox"));
    checks->addWidget(named(new QCheckBox(tr("GPU Render"), perf), "mGPURenderCheckBox"));
    pRow->addLayout(checks);
    v->addWidget(perf);
    auto* lrm = named(new QGroupBox(tr("Lightroom Migration Cache"), w), "groupBoxLrMigration");
    named(new QVBoxLayout(lrm), "lrverticalLayout");
    auto* lrmRow = named(new QHBoxLayout(), "horizontalLayout_18");
    lrm->layout()->addItem(lrmRow);
    lrmRow->addStretch(1);
    lrmRow->addWidget(named(new QPushButton(tr("Clear Cache"), lrm), "mEmptyLrCacheButton"));
    lrmRow->addStretch(1);
    v->addWidget(lrm);
    return w;
}

// Three check boxes for the storage services. A checked box means that the service is shown,
// whereas the setting lists the hidden ones, so fillServices and accept both invert it.
QWidget* SXPreferencesDialog::buildServicesTab() {
    auto* w = named(new QWidget(this), "servicePrefsWidget");
    auto* form = named(new QFormLayout(w), "formLayout_2");
    form->addRow(rightLabel(tr("Services in Sources:"), "label_service_in_sources", w),
                 named(new QCheckBox(tr("Dropbox"), w), "mDropbox"));
    form->addRow(QString(), named(new QCheckBox(tr("Google Drive"), w), "mGoogleDrive"));
    form->addRow(QString(), named(new QCheckBox(tr("Microsoft OneDrive"), w), "mOneDrive"));
    auto* explain = named(
        new QLabel(
            tr("These internet storage services will be displayed in the Sources in Browse and Layers."), w),
        "label_explain");
    explain->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    explain->setWordWrap(true);
    form->addRow(QString(), explain);
    return w;
}

// Lays out the cloud tab. Some texts are provisional: the constructor replaces the button's text
// and the tab's title with ones that carry the service's name.
QWidget* SXPreferencesDialog::buildCloudSyncTab() {
    auto* w = named(new QWidget(this), "nimbrelWidget");
    auto* v = named(new QVBoxLayout(w), "nimbrelWidgetLayout");
    auto* size = named(new QWidget(w), "imageSizeWidget");
    size->setMinimumWidth(120);
    auto* sizeRow = named(new QHBoxLayout(size), "horizontalLayout_9");
    auto* sizeLabel = rightLabel(tr("Image Size"), "labelImageSize", size);
    sizeLabel->setMinimumWidth(120);
    sizeRow->addWidget(sizeLabel);
    auto* sizeCombo = named(new QComboBox(size), "comboImageSize");
    sizeCombo->addItems({QStringLiteral("Standard"), QStringLiteral("2X")});
    sizeRow->addWidget(sizeCombo);
    sizeRow->addStretch(1);
    v->addWidget(size);
    // Puts a widget in the middle of a row of its own by placing a stretch on either side. The
    // check boxes passed in are made without a parent, and setParent gives them their owner here.
    auto centred = [&](const char* box, const char* layout, QWidget* content) {
        auto* b = named(new QWidget(w), box);
        auto* row = named(new QHBoxLayout(b), layout);
        row->addStretch(1);
        content->setParent(b);
        row->addWidget(content);
        row->addStretch(1);
        v->addWidget(b);
    };
    // The wording is the opposite of the setting: a checked box means that pairs are not synced as
    // pairs. refreshCloudSync and accept negate the value for this reason.
    centred("widget_13", "horizontalLayout_22",
            named(new QCheckBox(tr("Only publish RAW photo for RAW+JPG pairs")), "syncPairs"));
    centred("widget_7", "horizontalLayout_101", named(new QCheckBox(tr("Sync presets")), "syncPresets"));
    auto* computer = named(new QWidget(w), "computerWidget");
    auto* cl = named(new QFormLayout(computer), "computerLayout");
    auto* nameBox = named(new QWidget(computer), "widget_9");
    auto* nameRow = named(new QHBoxLayout(nameBox), "horizontalLayout_7");
    nameRow->addWidget(named(new QLineEdit(nameBox), "editComputerName"));
    nameRow->addStretch(1);
    cl->addRow(rightLabel(tr("Computer Name"), "labelComputerName", computer), nameBox);
    v->addWidget(computer);
    auto* resetBox = named(new QWidget(w), "widget_5");
    auto* rf = named(new QFormLayout(resetBox), "formLayout_6");
    auto* resetRowBox = named(new QWidget(resetBox), "widget_3");
    auto* resetRow = named(new QHBoxLayout(resetRowBox), "horizontalLayout_2");
    resetRow->addWidget(named(new QPushButton(tr("Reset %1"), resetRowBox), "btnReset"));
    resetRow->addStretch(1);
    rf->addRow(resetRowBox);
    v->addWidget(resetBox);
    return w;
}

// The rules table is a widget of its own with its own layout. The name given here is the one under
// which fillAutoMark hands it the rules and accept collects them. The margins are cleared so that
// the table fills the tab.
QWidget* SXPreferencesDialog::buildAutoMarkTab() {
    auto* pane = new SXAutoMarkRulesPane(this);
    pane->setObjectName(QStringLiteral("autoMarkWidget"));
    if (QLayout* l = pane->layout()) {
        l->setObjectName(QStringLiteral("autoMarkWidgetLayout"));
        l->setSpacing(0);
        l->setContentsMargins(0, 0, 0, 0);
    }
    return pane;
}

// Deletes a control for good, so that later lookups return null. In a form layout the whole row is
// removed with it, as deleting the field alone would leave its label behind. An unknown name, or
// one already removed with its row, is ignored.
void SXPreferencesDialog::removeWidget(const char* name) {
    QWidget* w = child<QWidget>(name);
    if (!w) return;
    w->hide();
    QWidget* parent = w->parentWidget();
    if (auto* form = parent ? qobject_cast<QFormLayout*>(parent->layout()) : nullptr) {
        // getWidgetPosition sets the row to -1 when the widget is not placed in the form directly.
        // The role is read only after that has been ruled out.
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(w, &row, &role);
        if (row >= 0) {
            // The row's label goes with its field; a label alone leaves the
            // field to its own removal.
            if (role == QFormLayout::FieldRole || role == QFormLayout::SpanningRole) {
                // removeRow deletes the widgets of the row as well, the one looked up here
                // included. Going on to the delete at the end would free it a second time, hence
                // the return.
                form->removeRow(row);
                return;
            }
        }
    }
    // Reached by widgets outside a form layout and by a form label whose field is still in place.
    // Deleting a widget also takes it out of its layout.
    delete w;
}

// QTabWidget::removeTab takes the page out of the tabs but does not delete it, so the page is
// deleted separately. Its controls go with it, and lookups of their names return null afterwards.
void SXPreferencesDialog::removeTab(const char* name) {
    QWidget* page = child<QWidget>(name);
    if (!page) return;
    const int index = mTabWidget->indexOf(page);
    if (index >= 0) mTabWidget->removeTab(index);
    delete page;
}

// Cuts the full form down to what the running product offers. It works by deletion and not by
// hiding, which lets the rest of the class decide by a null check whether a control takes part.
// Each condition tells when a control stays.
void SXPreferencesDialog::applyHostVisibility() {
    const SXHostConfig* h = mHost;
    const bool S = h->isSuiteProduct(), R = h->isResizeProduct(), E = h->isEffectsProduct(),
               H = h->isHDRProduct(), P = h->isPortraitProduct(), N = h->isNoiseProduct();
    struct Row {
        const char* name;
        bool shown;
    };
    // With N alone set, for instance, the denoise default, the sidecar group and the Photoshop and
    // Lightroom groups stay, while the portrait default, the RAW+JPG group, the browse cache and
    // the per-camera view go. Where a combo box and its label both have an entry the conditions
    // must agree, because other code looks up the label as soon as it has found the box.
    const Row rows[] = {
        {"mCheckboxLegacyBrowseTab", S || R},
        {"defaultBrowseLocationGroupBoxWidget", S || R},
        {"mShowFolderPreviews", S || R},
        {"comboBox_editSingleFileIn", S},
        {"label_editSingleFileIn", S},
        {"comboBox_doubleClickBehavior", S},
        {"label_doubleClick", S},
        {"mPortraitDefaultComboBox", !(E || H || R || N)},
        {"mPortraitDefaultLabel", !(E || H || R || N)},
        {"mDenoiseAIDefaultComboBox", S || N},
        {"mDenoiseAIDefaultLabel", S || N},
        {"sideCardGroupBox", S || E || R || H || P || N},
        {"mRawPlusJpgGroupBox", !(E || H || P || N)},
        {"mGroupBoxGeneral", h->preferencesOption()},
        {"groupBoxPhotoshop", E || R || P || N},
        {"groupBoxLightroom", E || H || R || P || N},
        {"mGroupBoxApplePhotos", h->isMacEffectsPortraitOrNoise()},
        {"mGroupBoxThirdPartyPlugins", S},
        {"groupBoxLrMigration", !(E || R || H || P || N)},
        {"mBrowseFastCacheBox", S},
        {"mPerCameraDefaultView", S},
    };
    // A combo box stands before its label in the table. Removing the box takes the whole form row
    // along, so the label's own entry then finds nothing and does no harm.
    for (const Row& r : rows)
        if (!r.shown) removeWidget(r.name);
    // Removing the whole tab overrides the entries above for the groups on it. fillPlugins checks
    // for the page first, and accept checks the plug-in controls it reads.
    if (h->isStoreBuild() || !(S || E || H || R || P || N)) removeTab("pluginsTab");
    if (E || H || P || N) removeTab("servicePrefsTab");
    // Tabs of the suite. The cloud tab can still disappear there later, when fillCloudSync finds
    // that the service is not in use.
    if (!S) {
        removeTab("nimbrelTab");
        removeTab("autoMarkTab");
    }
}

// ---- Filling ---------------------------------------------------------------------------------------------

void SXPreferencesDialog::fillGeneral() {
    // Each entry carries its code as item data, because the position is not reliable: the browse
    // product has no brush and leaves out code 3. The stored value is looked up by code, and one
    // that is not offered selects the first entry, "None".
    auto* scrolling = child<QComboBox>("mScrollingControlsComboBox");
    const char* const scrollTexts[] = {QT_TR_NOOP("None"), QT_TR_NOOP("Preview Zoom"),
                                       QT_TR_NOOP("Preview Pan"), QT_TR_NOOP("Brush Size")};
    for (int code = 0; code < 4; ++code) {
        if (code == 3 && mHost->isProduct(kVXProductBrowse)) continue;
        scrolling->addItem(tr(scrollTexts[code]), code);
    }
    const int scrollIndex = scrolling->findData(mSettings->scrollingControls());
    scrolling->setCurrentIndex(scrollIndex >= 0 ? scrollIndex : 0);

    auto* bg = child<QComboBox>("mPreviewBackgroundColorComboBox");
    // Attaches the colours to the entries by position. The second bound keeps the loop inside the
    // colour list, should the two differ in length.
    for (int i = 0; i < bg->count() && i < mPreviewBackgroundColors.size(); ++i)
        bg->setItemData(i, mPreviewBackgroundColors[i]);
    // Starts as the stored colour, whether or not that is a preset. If the user picks "Custom..."
    // and then cancels the colour chooser, accept therefore finds the old colour here and changes
    // nothing.
    mCustomColor = mSettings->previewBackgroundColor();
    // Assumes the custom entry and looks for a preset that matches. A stored (128, 128, 128) stops
    // at index 2, "Light Gray"; a stored (10, 20, 30) matches none and leaves index 4,
    // "Custom...". The loop leaves out the last entry because it holds the marker.
    int bgIndex = bg->count() - 1;
    for (int i = 0; i < bg->count() - 1; ++i)
        if (mPreviewBackgroundColors.value(i) == mCustomColor) {
            bgIndex = i;
            break;
        }
    bg->setCurrentIndex(bgIndex);

    if (auto* path = child<QLabel>("mDefaultBrowseLocationPath")) {
        // The two buttons change just this text. The setting is written by accept, so a folder
        // chosen here is dropped on Cancel. An empty answer means the chooser was cancelled and
        // keeps the text.
        path->setText(nativePath(mSettings->browseDefaultPhotoLocation().toString()));
        connect(child<QPushButton>("mChooseDefaultBrowseLocationButton"), &QPushButton::clicked, this,
                [this, path] {
                    const QString answer = TessolDialogSeam::getExistingDirectory(
                        parentWidget(), tr("Default Photo Location"),
                        mSettings->browseDefaultPhotoLocation().toString());
                    if (!answer.isEmpty()) path->setText(nativePath(answer));
                });
        connect(child<QPushButton>("mResetDefaultBrowseLocationButton"), &QPushButton::clicked, this,
                [path] { path->setText(nativePath(VXQtPathUtils::picturesPath().toString())); });
    }
    auto* update = child<QCheckBox>("mCheckForUpdateOnLaunchCheckBox");
    if (mHost->supportsAutoUpdate()) {
        update->setChecked(mSettings->checkForUpdatesOnLaunch());
    } else {
        // Without update support the box is cleared and hidden. accept tests the same condition
        // before writing, so the stored preference is not overwritten by this artificial value.
        update->setChecked(false);
        update->hide();
    }
    if (auto* c = child<QCheckBox>("mCheckboxLegacyBrowseTab"))
        c->setChecked(mSettings->showLegacyBrowseTab());
    if (auto* c = child<QCheckBox>("mShowFolderPreviews"))
        c->setChecked(mSettings->browseShowFolderPreviews());
    if (auto* c = child<QComboBox>("mPortraitDefaultComboBox")) {
        if (mHost->isPortraitProduct()) {
            // The portrait product has no "None": after the removal index 0 is "Subtle", whose
            // stored value is 1. A stored 2 thus selects index 1, "Strong", and accept adds the 1
            // again.
            c->removeItem(0);
            c->setCurrentIndex(mSettings->portraitDefault() - 1);
        } else {
            c->setCurrentIndex(mSettings->portraitDefault());
        }
    }
    if (auto* c = child<QComboBox>("mDenoiseAIDefaultComboBox")) {
        // The label's name comes from the same constant as the product name of the denoise bundle,
        // in place of the fixed text given when the tab was built.
        child<QLabel>("mDenoiseAIDefaultLabel")
            ->setText(tr("%1 Default").arg(QString::fromLatin1(VXCoreStackBundleDenoiseAI::kProductName)));
        c->setCurrentIndex(mSettings->denoiseAIDefault());
    }
    // Comes last because it ends in onAccentColorChanged, which sets the relaunch note according
    // to the accent colour. Filling the languages may have shown that note without any action by
    // the user, and this hides it again.
    buildAccentSwatches();
}

// Makes one checkable button for each accent colour and selects the stored one. The palette goes
// into a grid of eight columns. The last entry stands for a colour outside the palette and gets
// its own row, which is visible only when the stored colour is such a one.
void SXPreferencesDialog::buildAccentSwatches() {
    auto* container = child<QWidget>("mAccentColorContainer");
    auto* customContainer = child<QWidget>("mCustomColorContainer");
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    auto* customLayout = qobject_cast<QHBoxLayout*>(customContainer->layout());
    mAccentGroup = new QButtonGroup(this);
    mAccentGroup->setExclusive(true);
    const qreal ratio = devicePixelRatioF();
    // The swatches are as high as a line of text in the current font, so they grow with the user's
    // font size.
    const int side = fontMetrics().boundingRect(mAccentColors.first().first).height();
    const QString current = mSettings->accentColor().name();
    // Becomes true once a palette colour equals the stored one. The custom entry has to be the
    // last of the list, since it is judged by the result of all the others.
    bool themeChecked = false;
    for (int i = 0; i < mAccentColors.size(); ++i) {
        const bool custom = i == mAccentColors.size() - 1;
        QColor colour = mAccentColors[i].second;
        if (custom && !themeChecked) colour = mSettings->accentColor();
        // The pixmap is made in device pixels and told its ratio, which keeps the swatch sharp on
        // high-density screens: a side of 16 at ratio 2 gives 32 by 32 pixels drawn at 16 by 16.
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(colour);
        auto* button = new QToolButton(custom ? customContainer : container);
        button->setObjectName(QStringLiteral("accentSwatch%1").arg(i));
        button->setCheckable(true);
        button->setIcon(QIcon(pixmap));
        button->setIconSize(QSize(side, side));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMaximumSize(side + 8, side + 8);
        // The button's id is its index in mAccentColors. onAccentColorChanged and accept use
        // checkedId directly as an index into that list.
        mAccentGroup->addButton(button, i);
        connect(button, &QToolButton::clicked, this, &SXPreferencesDialog::onAccentColorChanged);
        if (!custom) {
            // Eight to a row, which puts each light tone below its full colour: index 1, blue, is
            // at row 0, column 1, and index 9, light blue, at row 1, column 1.
            grid->addWidget(button, i / 8, i % 8, Qt::AlignCenter);
            if (colour.name() == current) {
                button->setChecked(true);
                themeChecked = true;
            }
            continue;
        }
        if (themeChecked) {
            // The stored colour was found in the palette, so there is no custom colour to offer.
            // The button stays in the group but cannot be clicked.
            button->hide();
            customContainer->hide();
            continue;
        }
        customContainer->show();
        customLayout->addWidget(button, 1);
        button->setChecked(true);
        // Replaces the white placeholder with the stored colour. Should the user press OK with
        // this swatch selected, accept writes that colour back unchanged.
        mAccentColors[i].second = colour;
        // A few custom colours have names of their own; the others are labelled "Custom".
        auto* label = new QLabel(mNamedCustomColors.value(colour.name(), tr("Custom")), customContainer);
        label->setObjectName(QStringLiteral("customAccentName"));
        label->setMinimumSize(20, 20);
        customLayout->addWidget(label, 1);
        customLayout->addStretch();
    }
    // setChecked does not emit clicked, so the note about the relaunch is brought up to date by
    // hand.
    onAccentColorChanged();
}

void SXPreferencesDialog::fillLanguages() {
    auto* combo = child<QComboBox>("mLanguageComboBox");
    combo->addItem(QStringLiteral("Auto"));
    combo->insertSeparator(1);
    for (const LanguageRow& row : kLanguages)
        combo->addItem(tr(row.name));
    // Connected before the stored language is selected, so the selection below can already run the
    // handler, which sets the pending language and shows the relaunch note. The constructor
    // afterwards sets the pending language to the stored one, and fillGeneral corrects the note.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXPreferencesDialog::onLanguageIndexChanged);
    // A stored language equal to the system's is shown as "Auto". One that is missing from the
    // table also shows as "Auto", but the pending language keeps the stored value, so OK without a
    // new choice does not change it. With an English system and German stored, i is 1 and the
    // index 3.
    const QLocale::Language stored = mSettings->language();
    int index = 0;
    if (stored != QLocale::system().language())
        for (int i = 0; i < int(std::size(kLanguages)); ++i)
            if (kLanguages[i].language == stored) index = i + 2;
    combo->setCurrentIndex(index);
}

// Fills the Files tab from the stored document-edit options and some single settings. The options
// come as XML data; accept reads the same data again and replaces the fields shown here.
void SXPreferencesDialog::fillFiles() {
    SXDocEditOptions options;
    options.fromXMLData(mSettings->docEditOptionsData());
    auto* depth = child<QComboBox>("bitDepthFilesComboBox");
    depth->addItem(tr("8-bit"), 8);
    depth->addItem(tr("16-bit"), 16);
    // A value that is not among the entries leaves the first one selected, here 8-bit. The unit
    // below is treated the same way and then shows PPI.
    if (int i = depth->findData(options.bitDepth); i >= 0) depth->setCurrentIndex(i);
    auto* unit = child<QComboBox>("resolutionUnitFilesComboBox");
    unit->addItem(tr("PPI"), 1);
    unit->addItem(tr("PPC"), 2);
    child<QLineEdit>("resolutionFilesLineEdit")->setText(QString::number(options.resolution));
    if (int i = unit->findData(options.resolutionUnit); i >= 0) unit->setCurrentIndex(i);
    // No stored profile means sRGB, under the name the settings use for it. The name serves as
    // text and as item data, and accept stores the item data.
    const QString profile =
        options.colorProfile.isEmpty() ? mSettings->sRGBDisplayName() : options.colorProfile;
    auto* space = child<QComboBox>("colorSpaceFilesComboBox");
    // The profiles the document edit can convert to: the standard RGB
    // spaces, then the installed input profiles (as a new document lists
    // them).
    SXUtils::addStandardColorProfiles(space);
    SXUtils::fillColorProfileComboBox(space, profile, true);
    // A stored profile that is not installed here is added to the list. Otherwise nothing would
    // stand for it, and OK would silently replace it with another one.
    if (space->findData(profile) < 0) space->addItem(profile, profile);
    space->setCurrentIndex(space->findData(profile));
    auto* format = child<QComboBox>("fileFormatFilesComboBox");
    // Goes backwards through the map, from the stored code to the local key: code 3 gives key 1,
    // the TIFF entry. A code the map does not contain gives key 0, the PSD entry.
    const int formatKey = mFileFormatMap.key(options.fileFormat, 0);
    format->setCurrentIndex(std::max(0, format->findData(formatKey)));
    child<QCheckBox>("askEachTimeCheckBox")->setChecked(mSettings->showDocEditOptions());
    if (auto* c = child<QCheckBox>("saveVarnelSidecarFiles"))
        c->setChecked(mSettings->writeNonDestructiveSidecars());
    child<QCheckBox>("applyLensCorrectionToRaw")->setChecked(mSettings->applyLensCorrectionToRaw());
    child<QCheckBox>("disableBaseCorrectionOnRaw")->setChecked(mSettings->disableBaseCorrectionOnRawV2());
    if (auto* c = child<QCheckBox>("mGroupRawPlusJpg")) c->setChecked(mSettings->groupRawPlusJpg());
}

// Fills whichever groups are left on the Plug-ins tab. Each group is represented by one of its
// controls: when that one exists, its neighbours in the same group box exist too and are used
// without a check.
void SXPreferencesDialog::fillPlugins() {
    if (!child<QWidget>("pluginsTab")) return;
    if (auto* c = child<QCheckBox>("mCheckboxLeaveOpenWhenDone")) {
        // Puts the product's name in place of the %1. This can be done once only, as the text
        // contains no placeholder afterwards.
        c->setText(c->text().arg(mHost->displayName()));
        c->setChecked(mSettings->leaveOpenAfterConduitCompletes());
    }
    if (auto* c = child<QComboBox>("mPhotoshopTargetLayerPopup")) {
        c->setCurrentIndex(mSettings->photoshopTargetLayer() ? 1 : 0);
        child<QCheckBox>("mPhotoshopLastUsedSettingsCheckBox")
            ->setChecked(mSettings->photoshopStartWithLastUsedSettings());
    }
    if (auto* type = child<QComboBox>("mLightroomFileTypePopup")) {
        const QString texts[] = {tr("PSD (Supports Layers, Default)"),
                                 tr("Same as Source (PSD for Raw)"),
                                 tr("TIFF (No Layers)"),
                                 tr("JPEG (No Layers)"),
                                 tr("Smart Photo PSD"),
                                 tr("DNG (No Layers)")};
        // The position and the code agree while the list is complete. Later code goes by the item
        // data all the same, because an entry may be removed below.
        for (int i = 0; i < 6; ++i)
            type->addItem(texts[i], i);
        type->setCurrentIndex(0);
        child<QComboBox>("mLightroomColorSpacePopup")->setCurrentIndex(mSettings->lightroomColorspace());
        child<TessolDoubleLineEdit>("mLightroomResolutionEditText")
            ->setValue(mSettings->lightroomResolution());
        if (!(mHost->isSuiteProduct() || mHost->isEffectsProduct() || mHost->isHDRProduct() ||
              mHost->isPortraitProduct()))
            type->removeItem(type->findData(4));
        // After code 4 has been removed, code 5 is at index 4, so the stored type must be searched
        // for. A stored type this product does not offer falls back to the first entry.
        type->setCurrentIndex(std::max(0, type->findData(mSettings->lightroomFileType())));
        if (auto* note = child<QLabel>("mLightroomSmartPhotoNote")) {
            // Shows the note exactly while the smart photo type, code 4, is selected. The note is
            // the context of the connection, so the link ends with it. The direct call sets the
            // first state, since the selection above was made before the connection.
            auto follow = [type, note] { note->setVisible(type->currentData().toInt() == 4); };
            connect(type, qOverload<int>(&QComboBox::currentIndexChanged), note, follow);
            follow();
        }
        child<QComboBox>("mLightroomResolutionPopup")
            ->setCurrentIndex(mSettings->lightroomResolutionUnits() == 1 ? 0 : 1);
        child<QComboBox>("mLightroomBitDepthPopup")
            ->setCurrentIndex(mSettings->lightroomBitDepth() == 8 ? 0 : 1);
        child<QCheckBox>("mLightroomStackWithOriginalCheckBox")
            ->setChecked(mSettings->lightroomStackWithOriginal());
        child<QCheckBox>("mLightroomUseOriginalCheckBox")
            ->setChecked(mSettings->lightroomUseOriginalWithSinglePSD());
        child<QCheckBox>("mLightroomAskEditOptionsEveryTimeCheckBox")
            ->setChecked(mSettings->lightroomAskEveryTime());
    }
    if (auto* c = child<QCheckBox>("mCheckboxEnableApplePhotosHelper"))
        c->setChecked(mSettings->enableApplePhotosHelper());
    if (auto* c = child<QCheckBox>("mCheckboxSecondaryPluginFolder")) {
        c->setChecked(mSettings->secondaryPluginFolder());
        const VXQtPath stored = mSettings->secondaryPluginFolderPath();
        if (!stored.isEmpty())
            setElidedText(child<QLabel>("mLabelSecondaryPluginFolderPath"), nativePath(stored.toString()));
        connect(child<QPushButton>("mButtonChooseSecondaryFolder"), &QPushButton::clicked, this, [this] {
            // Starts the chooser at the folder picked earlier in this dialog, if there is one, and
            // otherwise at the stored folder.
            const QString start = mSecondaryPluginFolder.isEmpty()
                                      ? mSettings->secondaryPluginFolderPath().toString()
                                      : mSecondaryPluginFolder.toString();
            const QString answer = TessolDialogSeam::getExistingDirectory(
                TessolApplication::dialogParent(), tr("Choose a secondary folder"), start);
            // Cancelling, or picking the same folder again, ends here without repeating the
            // message about the relaunch.
            if (answer.isEmpty() || VXQtPath(answer, true) == mSecondaryPluginFolder) return;
            TessolMessageBox::warning(
                this, tr("Set Third-party search path"),
                tr("You will need to quit and relaunch for the new plugins in the directory to "
                   "be recognized."),
                QMessageBox::Ok);
            // Held back until accept stores it. The check box is set as well, on the assumption
            // that someone who picks a folder wants to use it; the user can still clear it.
            mSecondaryPluginFolder = VXQtPath(answer, true);
            setElidedText(child<QLabel>("mLabelSecondaryPluginFolderPath"), nativePath(answer));
            child<QCheckBox>("mCheckboxSecondaryPluginFolder")->setChecked(true);
        });
    }
}

// Fills the System tab and, in the suite, connects the buttons of the browse cache and the
// migration cache. Those widgets are deleted in the other products, so their lookups must stay
// inside the suite's branch.
void SXPreferencesDialog::fillSystem() {
    child<TessolHSliderEditWidget>("mSliderMemory")->setValue(int(mSettings->vxImageCacheMemoryPercent()));
    child<TessolHSliderEditWidget>("mSliderVRAM")->setValue(mSettings->maxVRAMUsageHintPercent());
    // Always on: 8-bit images are processed in 16 bits.
    auto* in16 = child<QCheckBox>("mProcessIn16BitCheckBox");
    // Hidden but kept: accept still reads this box and thereby stores true. It is also taken out
    // of the grid so that it leaves no empty row.
    in16->setChecked(true);
    in16->hide();
    if (QLayout* l = in16->parentWidget()->layout()) l->removeWidget(in16);
    auto* memLabel = child<QLabel>("mMemCacheLocLabel");
    const QString stored = mSettings->memoryCachePath() ? mSettings->memoryCachePath()->path() : QString();
    // The user data folder is the default place, so it is shown as such and not as a path. The
    // translated words then also stand in the tool tip, where accept recognises them and turns
    // them back into the folder.
    if (stored.isEmpty() || stored == mSettings->productUserDataPath()) {
        setElidedText(memLabel, tr("(Default Location)"));
    } else {
        setElidedText(memLabel, stored);
        if (!QFileInfo(stored).isDir())
            child<QLabel>("mMemCacheLocHelpTextLabel")
                ->setText(tr("\t The memory cache path doesn't exist.  The default cache location is used."));
    }
    if (mHost->isSuiteProduct()) {
        setElidedText(child<QLabel>("mBrowseFastCacheLocLabel"),
                      nativePath(mSettings->browseDiskCacheLocation().toString()));
        auto* size = child<TessolHSliderEditWidget>("mBrowseDiskCacheHSliderEditWidget");
        // In MB, and set before the stored size. accept applies the same lower limit of 100 once
        // more.
        size->setRange(100, 10000);
        size->lineEdit()->setMinimumWidth(48);
        size->label()->setStyleSheet(QString());
        size->label()->setFont(child<TessolHSliderEditWidget>("mSliderMemory")->lineEdit()->font());
        size->setValue(mSettings->browseDiskCacheSize());
        connect(child<QPushButton>("mChooseBrowseFastCacheLocButton"), &QPushButton::clicked, this,
                &SXPreferencesDialog::onChooseBrowseCacheLocation);
        connect(child<QPushButton>("mResetBrowseFastCacheLocButton"), &QPushButton::clicked, this,
                &SXPreferencesDialog::onResetBrowseCacheLocation);
        connect(child<QPushButton>("mEmptyBrowseFastCacheLocButton"), &QPushButton::clicked, this,
                &SXPreferencesDialog::onClearBrowseCache);
        connect(child<QPushButton>("mEmptyLrCacheButton"), &QPushButton::clicked, this,
                &SXPreferencesDialog::onClearMigrationCache);
    }
    auto* strength = child<QSlider>("mPreviewVidCardStrengthSlider");
    // The setting is a fraction and the slider counts hundredths: 0.5 becomes 50, and accept
    // divides 50 by 100 again. Rounding matters, since a value such as 0.29 times 100 can come out
    // just below 29 and would be cut to 28, losing a step each time the dialog is confirmed.
    strength->setMaximum(100);
    strength->setValue(int(std::lround(mSettings->previewVidCardStrength() * 100.0)));
    child<QCheckBox>("mFastPanningCheckBox")->setChecked(mSettings->fastPanning());
    child<QCheckBox>("mFastPreviewCheckBox")->setChecked(mSettings->fastPreview());
    auto* gpu = child<QCheckBox>("mGPURenderCheckBox");
    gpu->setChecked(mSettings->gpuRender());
    // A card that does not meet the requirements greys the box out but leaves its check mark, so
    // accept writes the stored choice back unchanged.
    gpu->setEnabled(SXPreferencesNeighbours::current().gpuRequirementsMet());
}

// A service is checked unless the setting lists it as hidden. The names searched for here have to
// be spelled exactly as accept writes them; the third is "OneDrive", although its box says more.
void SXPreferencesDialog::fillServices() {
    if (!child<QWidget>("servicePrefsTab")) return;
    const QStringList hidden = mSettings->sourcesToHide();
    child<QCheckBox>("mDropbox")->setChecked(!hidden.contains(QStringLiteral("Dropbox")));
    child<QCheckBox>("mGoogleDrive")->setChecked(!hidden.contains(QStringLiteral("Google Drive")));
    child<QCheckBox>("mOneDrive")->setChecked(!hidden.contains(QStringLiteral("OneDrive")));
}

// Removes the tab when the service is not in use, so in accept the presence of the tab also tells
// that it was in use when the dialog opened. Otherwise it fills the tab and connects the reset
// button.
void SXPreferencesDialog::fillCloudSync() {
    if (!child<QWidget>("nimbrelTab")) return;
    ISXPreferencesCloudSync* cloud = SXPreferencesNeighbours::current().cloud();
    if (!cloud->isInUse()) {
        removeTab("nimbrelTab");
        return;
    }
    refreshCloudSync(cloud->canReset());
    connect(child<QPushButton>("btnReset"), &QPushButton::clicked, this, [this] {
        ISXPreferencesCloudSync* c = SXPreferencesNeighbours::current().cloud();
        c->resetAccount(this); // reports its own failure
        // A reset can change the computer's name and whether another reset is possible, so the
        // controls are read afresh. Unsaved edits to the name and the two check boxes are replaced
        // by this.
        refreshCloudSync(c->canReset());
    });
    auto* size = child<QComboBox>("comboImageSize");
    // Exact text only: a size stored in other letters selects nothing.
    size->setCurrentIndex(size->findText(cloud->imageSize(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Shows the service's present state. It runs when the tab is filled and again after each reset, so
// it must not make connections, which would then pile up.
void SXPreferencesDialog::refreshCloudSync(bool canReset) {
    ISXPreferencesCloudSync* cloud = SXPreferencesNeighbours::current().cloud();
    child<QPushButton>("btnReset")->setVisible(canReset);
    auto* name = child<QLineEdit>("editComputerName");
    name->setText(cloud->clientName());
    name->selectAll();
    // Negated, because the box asks for the RAW photo alone while the setting speaks of syncing
    // pairs.
    child<QCheckBox>("syncPairs")->setChecked(!mSettings->nimbrelSyncPairs());
    child<QCheckBox>("syncPresets")->setChecked(mSettings->nimbrelSyncPresets());
}

void SXPreferencesDialog::fillAutoMark() {
    auto* pane = child<SXAutoMarkRulesPane>("autoMarkWidget");
    if (!pane) return;
    SXAutoMarkRuleList rules;
    // With no rules to be read from the settings, the built-in ones are shown.
    if (!mSettings->autoMarkRules(&rules)) rules = SXAutoMarkRules::defaults();
    // A copy for comparison. accept stores the rules only if the list it gets from the pane
    // differs from this one.
    mAutoMarkRulesRead = rules;
    pane->setRules(rules);
}

// ---- Frame -----------------------------------------------------------------------------------------------

bool SXPreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Applies to every object the filter is installed on, without looking at which one it is.
    // Installing it on something that has to scroll would stop that from scrolling.
    if (event->type() == QEvent::Wheel) return true;
    return QDialog::eventFilter(watched, event);
}

void SXPreferencesDialog::onCurrentTabChanged(int index) {
    // Only the current tab's content takes part in the layout, so the
    // fixed-size dialog takes the size of that tab.
    auto contentOf = [](QWidget* page) {
        return page ? qobject_cast<QWidget*>(page->property("sxContent").value<QObject*>()) : nullptr;
    };
    // First empties every page and then fills the one to be shown, so the method works from any
    // state and does not need to know the tab before. Taking a widget out of a layout does not
    // hide it, which is why hide is called as well.
    for (int i = 0; i < mTabWidget->count(); ++i) {
        QWidget* page = mTabWidget->widget(i);
        if (QWidget* content = contentOf(page); content && page->layout()) {
            page->layout()->removeWidget(content);
            content->hide();
        }
    }
    // For an index without a page, such as -1, this is null. contentOf then returns null too, and
    // nothing is shown.
    QWidget* page = mTabWidget->widget(index);
    if (QWidget* content = contentOf(page); content && page->layout()) {
        page->layout()->addWidget(content);
        content->show();
    }
}

// Selects the first tab with this title. If there is none, because the product lacks it or it was
// removed, the current tab stays.
void SXPreferencesDialog::selectTabWithText(const QString& text) {
    for (int i = 0; i < mTabWidget->count(); ++i)
        if (mTabWidget->tabText(i) == text) {
            mTabWidget->setCurrentIndex(i);
            return;
        }
}

void SXPreferencesDialog::selectCloudSyncTab() {
    // The constructor gave the tab this very text. When the service is not in use the tab does not
    // exist, and the dialog stays where it is.
    selectTabWithText(SXPreferencesNeighbours::current().cloud()->displayName());
}

void SXPreferencesDialog::selectAutoMarkTab() {
    selectTabWithText(tr("Auto Mark"));
}

// Shows a message over the dialog under the dialog's own title. It returns once the user has
// answered, so callers can go on to select the tab with the faulty entry.
void SXPreferencesDialog::warn(const QString& text) {
    TessolMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

// ---- General tab handlers --------------------------------------------------------------------------------

void SXPreferencesDialog::onPreviewBackgroundColorActivated(int index) {
    auto* bg = child<QComboBox>("mPreviewBackgroundColorComboBox");
    const QColor colour = bg->itemData(index).value<QColor>();
    // A preset needs nothing more: its colour is in the item data, and accept reads it there.
    if (colour != mCustomMarker) return;
    const QColor picked = TessolDialogSeam::getColor(QColor(), this, QString());
    // A cancelled chooser returns an invalid colour. The earlier colour is then kept, although the
    // combo box stays on "Custom...".
    if (picked.isValid()) mCustomColor = picked;
}

void SXPreferencesDialog::onLanguageIndexChanged(int index) {
    // "Auto" is stored as the language the system has now and not as a value of its own. Index 1
    // is the separator; it, like -1, fits neither branch and leaves the pending language alone.
    if (index == 0)
        mPendingLanguage = QLocale::system().language();
    else if (index >= 2 && index - 2 < int(std::size(kLanguages)))
        mPendingLanguage = kLanguages[index - 2].language;
    auto* note = child<QLabel>("mAccentColorHelpLabel");
    note->setText(tr("\t * The change will take effect after relaunch"));
    note->show();
}

// Shows the relaunch note while the selected swatch differs from the stored accent colour, and
// hides it when the user returns to the stored one. The setting itself is not written until
// accept.
void SXPreferencesDialog::onAccentColorChanged() {
    auto* note = child<QLabel>("mAccentColorHelpLabel");
    const int id = mAccentGroup ? mAccentGroup->checkedId() : -1;
    // An id of -1 means that no swatch is checked. The colours are compared by name, that is by
    // their red, green and blue parts, as buildAccentSwatches does.
    const bool changed = id >= 0 && id < mAccentColors.size() &&
                         mAccentColors[id].second.name() != mSettings->accentColor().name();
    note->setVisible(changed);
}

// ---- System tab handlers ---------------------------------------------------------------------------------

void SXPreferencesDialog::onChooseMemoryCacheLocation() {
    auto* label = child<QLabel>("mMemCacheLocLabel");
    QString start = label->toolTip();
    // The tool tip may hold the words for the default place instead of a path. The chooser then
    // starts at the stored path or, without one, at the user data folder.
    if (start.isEmpty() || start == tr("(Default Location)"))
        start = mSettings->memoryCachePath() ? mSettings->memoryCachePath()->path()
                                             : mSettings->productUserDataPath();
    // If the folder no longer exists, the chooser opens at its parent.
    if (!QFileInfo(start).isDir()) start = QFileInfo(start).absolutePath();
    QString answer = TessolDialogSeam::getExistingDirectory(this, tr("Memory Cache Location"), start);
    if (answer.isEmpty()) return;
    answer = nativePath(answer);
    const SXPreferencesNeighbours& n = SXPreferencesNeighbours::current();
    if (!n.canWrite(answer)) {
        warn(tr("The selected location is not writable.  The default location is used."));
        return;
    }
    uint64_t free = 0;
    // When the free space cannot be found out, the folder is refused just as if it had too little.
    if (n.bytesFree(answer, &free) != kVXNoErr || free < kMinMemoryCacheFreeBytes) {
        warn(
            tr("The selected location must have at least 2GB of free space.  The default location is used."));
        return;
    }
    child<QLabel>("mMemCacheLocHelpTextLabel")
        ->setText(tr("\t * The change will take effect after relaunch"));
    setElidedText(label, answer);
}

void SXPreferencesDialog::onResetMemoryCacheLocation() {
    // Puts the marker text in the label and its tool tip. accept compares the tool tip with the
    // same translated text and then stores the user data folder.
    setElidedText(child<QLabel>("mMemCacheLocLabel"), tr("(Default Location)"));
}

bool SXPreferencesDialog::isInsideFolder(const QString& path, const QString& folder) {
    return SXSettings::isPathInsideFolder(path, folder);
}

// Moves the browse cache at once and does not wait for OK. Every check comes before the move, and
// the setting is changed after it has succeeded, so a refused or failed attempt leaves the setting
// pointing at the old folder.
void SXPreferencesDialog::onChooseBrowseCacheLocation() {
    auto* label = child<QLabel>("mBrowseFastCacheLocLabel");
    if (!label) return;
    QString current = label->toolTip();
    const QString answer = TessolDialogSeam::getExistingDirectory(this, tr("Browse Cache Location"), current);
    // The tool tip has the system's separators. Both sides of the comparison are brought to
    // forward slashes, without which a folder inside the current one would not be recognised on
    // Windows.
    current = QDir::fromNativeSeparators(current);
    // The current folder itself or a folder inside it: nothing to move. A
    // sibling that merely starts with the same letters ("cache2") is not
    // inside it.
    if (answer.isEmpty() || isInsideFolder(QDir::fromNativeSeparators(answer), current)) return;
    // The label shows where the cache was when it was last updated; the setting is what counts for
    // the move, so the target is compared with it once more after cleaning.
    const QString oldFolder = mSettings->browseDiskCacheLocation().toString();
    QString target = QDir::cleanPath(QDir::fromNativeSeparators(answer));
    if (QDir::cleanPath(oldFolder) == target) return;
    const SXPreferencesNeighbours& n = SXPreferencesNeighbours::current();
    if (!n.canWrite(target)) {
        warn(tr("The selected location is not writable. The location is not changed."));
        return;
    }
    // The new place needs room for what the cache holds now.
    uint64_t needed = 0;
    for (QDirIterator it(oldFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        // A negative size would turn into a huge number when made unsigned and block the move, so
        // it counts as 0. Hidden files are included and symbolic links are left out.
        needed += uint64_t(std::max<qint64>(0, it.fileInfo().size()));
    }
    uint64_t free = 0;
    if (n.bytesFree(target, &free) != kVXNoErr || free < needed) {
        warn(tr("The selected location must have enough free space to move the cache. "));
        return;
    }
    // The cache gets its own subfolder: "/data/fast" becomes "/data/fast/BrowzelCache". A folder
    // that already has this name is not nested again. The space was measured on the picked folder,
    // since the subfolder does not exist yet.
    if (QFileInfo(target).fileName() != QLatin1String(kBrowseCacheFolderName))
        target += QLatin1Char('/') + QLatin1String(kBrowseCacheFolderName);
    // Something with this name is already there. The move is refused so that the cache is not
    // mixed with it or written over it.
    if (QFileInfo::exists(target)) {
        warn(tr("The selected location already exists."));
        return;
    }
    if (VXResult err = n.moveBrowseCache(target, this)) {
        warn(tr("An error occured moving the disk cache. (%1)").arg(err));
        return;
    }
    // Saved at once, because the files are already in the new place. If this waited for OK, Cancel
    // would leave the setting pointing at a folder that has been moved away.
    mSettings->setBrowseDiskCacheLocation(VXQtPath(target, true));
    mSettings->save();
    setElidedText(label, nativePath(target));
}

// Brings the browse cache back to its default folder at once, without waiting for OK. If it is
// already there, nothing happens; the paths are cleaned first so that a trailing slash does not
// look like a difference.
void SXPreferencesDialog::onResetBrowseCacheLocation() {
    auto* label = child<QLabel>("mBrowseFastCacheLocLabel");
    const VXQtPath def = mSettings->defaultBrowseDiskCacheLocation();
    const QString current = mSettings->browseDiskCacheLocation().toString();
    if (QDir::cleanPath(current) != QDir::cleanPath(def.toString())) {
        bool moved = true;
        // If the current folder has vanished, for example with an unplugged drive, there is
        // nothing to move and the setting is simply switched back.
        if (QFileInfo(current).isDir()) {
            // Whatever is in the default folder is deleted with all its contents, to clear the way
            // for the move.
            if (QFileInfo::exists(def.toString()) && !QDir(def.toString()).removeRecursively())
                VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__); // the move below reports what it cannot do
            if (VXResult err = SXPreferencesNeighbours::current().moveBrowseCache(def.toString(), this)) {
                warn(tr("An error occured moving the disk cache. (%1)").arg(err));
                // Keeps the setting on the old folder, where the cache still is after a failed
                // move.
                moved = false;
            }
        }
        if (moved) {
            mSettings->setBrowseDiskCacheLocation(def);
            mSettings->save();
            if (label) setElidedText(label, nativePath(def.toString()));
        }
    }
    // Without the browse module there is no preview cache whose size to reset.
}

void SXPreferencesDialog::onClearBrowseCache() {
    // Acts at once (Cancel does not undo it); a failure was logged where it
    // arose.
    SXPreferencesNeighbours::current().clearBrowseCache(this);
}

void SXPreferencesDialog::onClearMigrationCache() {
    // The command lives on the stack while a thread works on it. That is possible because execute
    // does not return before the thread has finished, and the destructor waits as well.
    SXClearMigrationCacheCmd cmd(TessolProgressMgr::sharedInstance(),
                                 tr("Clearing the Lightroom Migration Cache..."));
    cmd.execute(true, this);
}

// ---- Accept ----------------------------------------------------------------------------------------------

bool SXPreferencesDialog::validateComputerName() {
    // Checks the computer name and, if it is new, passes it to the service. True lets accept go
    // on; false keeps the dialog open, with the cloud tab in front when the name is empty or
    // already taken.
    ISXPreferencesCloudSync* cloud = SXPreferencesNeighbours::current().cloud();
    auto* edit = child<QLineEdit>("editComputerName");
    // Spaces around the name do not count, so a name made of spaces alone is treated as empty.
    const QString name = edit ? edit->text().trimmed() : QString();
    if (name.isEmpty()) {
        warn(tr("%1 Computer Name needs to be set.").arg(cloud->displayName()));
        selectCloudSyncTab();
        return false;
    }
    // An unchanged name needs no request, so OK does not depend on the service answering when the
    // user has not touched the name.
    if (name == cloud->clientName()) return true;
    const VXResult err = cloud->changeClientName(name);
    if (err == kVXNoErr) {
        // The local name follows only once the service has accepted the new one.
        cloud->setClientName(name);
        return true;
    }
    if (err == kVXErrNameInUse) {
        warn(tr("%1 Computer Name is already being used. Please choose a different name.")
                 .arg(cloud->displayName()));
        selectCloudSyncTab();
        return false;
    }
    // Other failures are logged without a message to the user. Cancelling is not a failure and is
    // not logged, but it too returns false and keeps the dialog open.
    if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return false;
}

// Reads the edit resolution and its unit and checks them against the unit's lower limit. Both
// values are written to the arguments even when the answer is false; accept uses them only after
// true.
bool SXPreferencesDialog::resolutionAcceptable(int* resolution, int* unit) {
    QString text = child<QLineEdit>("resolutionFilesLineEdit")->text().trimmed();
    // Typed with or without the locale's thousands separator.
    text.remove(QLocale().groupSeparator());
    bool ok = false;
    *resolution = text.toInt(&ok, 10);
    // Text that is not a whole number, or an empty field, counts as 0. It then fails the lower
    // limit below, so the user gets the same message and no separate one is needed. With a comma
    // as separator "1,200" gives 1200, while "abc" gives 0.
    if (!ok) *resolution = 0;
    *unit = child<QComboBox>("resolutionUnitFilesComboBox")->currentData().toInt();
    if (*unit == 1 && *resolution < 72) {
        warn(tr("The resolution must be equal to or greater than 72 ppi."));
        return false;
    }
    // The same limit in the other unit: 72 per inch divided by 2.54 is about 28.3 per centimetre,
    // cut to 28.
    if (*unit == 2 && *resolution < 28) {
        warn(tr("The resolution must be equal to or greater than 28 ppc."));
        return false;
    }
    return true;
}

// Stores the dialog's state. After the checks come the values covered by the save in the middle,
// then those that are set after it, and at the end the store is synchronised and the dialog
// closes. Values with listeners are compared with the old ones before being written, so signals go
// out only for real changes.
void SXPreferencesDialog::accept() {
    SXSettings* s = mSettings;
    SXHostConfig* h = mHost;
    ISXPreferencesCloudSync* cloud = SXPreferencesNeighbours::current().cloud();
    // Taken once, since the tab is either removed during construction or stays for the dialog's
    // whole life.
    const bool cloudTab = child<QWidget>("nimbrelTab") != nullptr;

    // Every check runs before anything is stored: a refused OK leaves the
    // settings exactly as they were, so Cancel afterwards loses nothing.
    if (cloudTab && cloud->isInUse() && !validateComputerName()) return;
    int resolution = 0, unit = 1;
    if (!resolutionAcceptable(&resolution, &unit)) return;

    // Cloud-sync options only from the tab that shows them.
    if (cloudTab && cloud->exists()) {
        const bool presets = child<QCheckBox>("syncPresets")->isChecked();
        // The negation undoes the one in refreshCloudSync: a checked box means that pairs are not
        // synced.
        cloud->setSyncPairs(!child<QCheckBox>("syncPairs")->isChecked());
        cloud->setSyncPresets(presets);
        cloud->setSyncExtras(presets);
        s->setNimbrelSyncPresets(presets);
    }
    // The legacy tab, the default folder and the folder previews exist in these two products
    // alone, matching the conditions in applyHostVisibility.
    const bool suiteOrResize = h->isSuiteProduct() || h->isResizeProduct();
    if (suiteOrResize)
        if (auto* path = child<QLabel>("mDefaultBrowseLocationPath"))
            s->setBrowseDefaultPhotoLocation(VXQtPath(QDir::fromNativeSeparators(path->text()), true));
    // The code from the item data and not the index, since the two part ways when an entry is left
    // out.
    const int scrolling = child<QComboBox>("mScrollingControlsComboBox")->currentData().toInt();
    if (scrolling != s->scrollingControls()) {
        s->setScrollingControls(scrolling);
        SXEmitter::instance()->emitScrollingControlsOptionChanged(SXScrollingControlsOption(scrolling));
    }
    QColor background = child<QComboBox>("mPreviewBackgroundColorComboBox")->currentData().value<QColor>();
    // The marker is swapped for the picked colour before any comparison. Without this the marker
    // itself would be stored as the background.
    if (background == mCustomMarker) background = mCustomColor;
    if (background.isValid() && background != s->previewBackgroundColor()) {
        // If the dialog's parent is such a host, the host takes the colour. In all other cases,
        // also without a parent, the setting is written here and the change announced here.
        if (auto* host = dynamic_cast<KMFHost*>(parentWidget())) {
            host->setPreviewBackgroundColor(background);
        } else {
            s->setPreviewBackgroundColor(background);
            SXEmitter::instance()->emitPreviewBackgroundColorChanged(background);
        }
    }
    // The checked id is an index into the colour list. For the custom swatch that entry holds the
    // stored colour, so it is written back as it was.
    if (mAccentGroup && mAccentGroup->checkedId() >= 0 && mAccentGroup->checkedId() < mAccentColors.size())
        s->setAccentColor(mAccentColors[mAccentGroup->checkedId()].second);
    if (h->supportsAutoUpdate())
        s->setCheckForUpdatesOnLaunch(child<QCheckBox>("mCheckForUpdateOnLaunchCheckBox")->isChecked());
    // Still the stored language unless the user picked another, so a language missing from the
    // list survives OK.
    s->setLanguage(mPendingLanguage);
    if (suiteOrResize)
        if (auto* legacy = child<QCheckBox>("mCheckboxLegacyBrowseTab");
            legacy && legacy->isChecked() != s->showLegacyBrowseTab()) {
            s->setShowLegacyBrowseTab(legacy->isChecked());
            SXEmitter::instance()->emitBrowseTabPreferenceChangedSignal();
        }
    if (auto* c = child<QComboBox>("mPortraitDefaultComboBox"))
        s->setPortraitDefault(c->currentIndex() + (h->isPortraitProduct() ? 1 : 0));
    if (auto* c = child<QComboBox>("mDenoiseAIDefaultComboBox")) s->setDenoiseAIDefault(c->currentIndex());

    // Starts from the stored options and not from an empty set, so any field the dialog does not
    // show keeps its value when the data is written back.
    SXDocEditOptions options;
    options.fromXMLData(s->docEditOptionsData());
    options.fileFormat =
        mFileFormatMap.value(child<QComboBox>("fileFormatFilesComboBox")->currentData().toInt(), 4);
    options.bitDepth = child<QComboBox>("bitDepthFilesComboBox")->currentData().toInt();
    options.resolutionUnit = unit;
    options.resolution = resolution;
    options.colorProfile = child<QComboBox>("colorSpaceFilesComboBox")->currentData().toString();
    QByteArray optionsData;
    options.appendXMLData(optionsData);
    s->setDocEditOptionsData(optionsData);
    s->setShowDocEditOptions(child<QCheckBox>("askEachTimeCheckBox")->isChecked());

    if (h->preferencesOption())
        if (auto* c = child<QCheckBox>("mCheckboxLeaveOpenWhenDone"))
            s->setLeaveOpenAfterConduitCompletes(c->isChecked());
    if (h->isEffectsResizePortraitOrNoiseProduct())
        if (auto* c = child<QComboBox>("mPhotoshopTargetLayerPopup")) {
            // Index 0 applies results to the current layer and is stored as false; a copy of the
            // layer is stored as true.
            s->setPhotoshopTargetLayer(c->currentIndex() != 0);
            s->setPhotoshopStartWithLastUsedSettings(
                child<QCheckBox>("mPhotoshopLastUsedSettingsCheckBox")->isChecked());
        }
    if (auto* type = child<QComboBox>("mLightroomFileTypePopup")) {
        s->setLightroomColorspace(child<QComboBox>("mLightroomColorSpacePopup")->currentIndex());
        // The type code from the item data. The index would be wrong for the entries behind a
        // removed one.
        s->setLightroomFileType(type->currentData().toInt());
        s->setLightroomResolution(int(child<TessolDoubleLineEdit>("mLightroomResolutionEditText")->value()));
        s->setLightroomResolutionUnits(
            child<QComboBox>("mLightroomResolutionPopup")->currentIndex() != 0 ? 2 : 1);
        s->setLightroomBitDepth(child<QComboBox>("mLightroomBitDepthPopup")->currentIndex() != 0 ? 16 : 8);
        s->setLightroomStackWithOriginal(
            child<QCheckBox>("mLightroomStackWithOriginalCheckBox")->isChecked());
        s->setLightroomUseOriginalWithSinglePSD(
            child<QCheckBox>("mLightroomUseOriginalCheckBox")->isChecked());
        s->setLightroomAskEveryTime(
            child<QCheckBox>("mLightroomAskEditOptionsEveryTimeCheckBox")->isChecked());
    }
    if (auto* c = child<QCheckBox>("mCheckboxEnableApplePhotosHelper"))
        s->setEnableApplePhotosHelper(c->isChecked());
    if (h->isSuiteProduct())
        if (auto* c = child<QCheckBox>("mCheckboxSecondaryPluginFolder")) {
            s->setSecondaryPluginFolder(c->isChecked());
            // Empty means that no folder was picked in this dialog, and the stored one stays.
            if (!mSecondaryPluginFolder.isEmpty()) s->setSecondaryPluginFolderPath(mSecondaryPluginFolder);
        }
    const int memory = child<TessolHSliderEditWidget>("mSliderMemory")->value();
    s->setVXImageCacheMemoryPercent(memory);
    // The setting alone would not reach the image cache that is already running, so the new share
    // is passed to it directly as well.
    VXImageSetCacheMemPercent(double(memory));
    s->setMaxVRAMUsageHintPercent(child<TessolHSliderEditWidget>("mSliderVRAM")->value());
    s->setProcessIn16Bit(child<QCheckBox>("mProcessIn16BitCheckBox")->isChecked());

    s->save();

    // From here on in memory; the file takes them at the next save.
    const QString memFolder = child<QLabel>("mMemCacheLocLabel")->toolTip();
    if (!memFolder.isEmpty()) {
        // Turns the marker text back into the folder it stands for. A translated text can be used
        // here because fillSystem and the reset handler write it with the same tr call in the same
        // run.
        const QString folder = memFolder == tr("(Default Location)") ? s->productUserDataPath() : memFolder;
        VXBookmark* bookmark = nullptr;
        if (VXBookmark::create(folder, true, &bookmark) == kVXNoErr) {
            s->setMemoryCachePath(bookmark); // keeps its own reference
            // Gives up the reference that create returned. If the bookmark cannot be made, the
            // stored path stays as it is.
            bookmark->Release();
        }
    }
    if (auto* label = child<QLabel>("mBrowseFastCacheLocLabel")) {
        // The move and reset handlers store the location themselves, so the two usually agree
        // here. Both sides are cleaned first, so that a different spelling of the same folder is
        // not written as a change.
        const QString tip = QDir::fromNativeSeparators(label->toolTip());
        if (!tip.isEmpty() &&
            QDir::cleanPath(tip) != QDir::cleanPath(s->browseDiskCacheLocation().toString()))
            s->setBrowseDiskCacheLocation(VXQtPath(tip, true));
    }
    if (child<QWidget>("mBrowseFastCacheBox"))
        s->setBrowseDiskCacheSize(
            std::max(100, child<TessolHSliderEditWidget>("mBrowseDiskCacheHSliderEditWidget")->value()));
    auto* strength = child<QSlider>("mPreviewVidCardStrengthSlider");
    // Dividing by the slider's own maximum gives a fraction from 0 to 1 and keeps this line right
    // if fillSystem chooses another scale.
    s->setPreviewVidCardStrength(float(strength->value()) / float(strength->maximum()));
    s->setFastPanning(child<QCheckBox>("mFastPanningCheckBox")->isChecked());
    s->setFastPreview(child<QCheckBox>("mFastPreviewCheckBox")->isChecked());
    s->setGPURender(child<QCheckBox>("mGPURenderCheckBox")->isChecked());
    if (suiteOrResize)
        if (auto* c = child<QCheckBox>("mShowFolderPreviews");
            c && c->isChecked() != s->browseShowFolderPreviews()) {
            s->setBrowseShowFolderPreviews(c->isChecked());
            SXEmitter::instance()->emitBrowseShowFolderPreviewsPrefsChanged();
        }
    if (child<QWidget>("servicePrefsTab")) {
        // Turns the boxes into the list of hidden services: an unchecked one is added. The order
        // is fixed, which matters because the lists are compared with their order when deciding
        // whether to send the signal.
        QStringList hide;
        if (!child<QCheckBox>("mDropbox")->isChecked()) hide << QStringLiteral("Dropbox");
        if (!child<QCheckBox>("mGoogleDrive")->isChecked()) hide << QStringLiteral("Google Drive");
        if (!child<QCheckBox>("mOneDrive")->isChecked()) hide << QStringLiteral("OneDrive");
        const QStringList before = s->sourcesToHide();
        s->setSourcesToHide(hide);
        if (before != hide) SXEmitter::instance()->emitFoldersPreferencesChanged();
    }
    const bool lens = child<QCheckBox>("applyLensCorrectionToRaw")->isChecked();
    const bool base = child<QCheckBox>("disableBaseCorrectionOnRaw")->isChecked();
    // Compared with the stored values, so these are written further below and not before. The
    // command is run only if one of the two has changed.
    if (lens != s->applyLensCorrectionToRaw() || base != s->disableBaseCorrectionOnRawV2()) {
        VXImageFormatDisableMatchReference(base);
        auto* cmd = new SXToggleLensCorrectionCmd();
        const VXResult err = cmd->execute(lens);
        // The command is a QObject and is handed to the event loop for deletion instead of being
        // deleted on the spot. A cancelled command is not logged as an error, and the settings
        // below are stored in either case.
        cmd->deleteLater();
        if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    if (auto* view = child<SXPerCameraDefaultView>("mPerCameraDefaultView");
        view && h->isSuiteProduct() && view->isModified()) {
        // The view saves its own presets first, so that the command which then sets the defaults
        // works with the new ones. With the feature switched off they are saved but no command is
        // run.
        view->save();
        if (SXPerCameraDefaultSettings::sharedInstance()->isFeatureEnabled()) {
            auto* cmd = new SXSetPerCameraDefaultsCmd();
            const VXResult err = cmd->execute();
            cmd->deleteLater();
            if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    // Written now that the comparison with the old values is done.
    s->setApplyLensCorrectionToRaw(lens);
    s->setDisableBaseCorrectionOnRawV2(base);
    if (auto* c = child<QCheckBox>("mGroupRawPlusJpg"); c && c->isChecked() != s->groupRawPlusJpg()) {
        s->setGroupRawPlusJpg(c->isChecked());
        SXEmitter::instance()->emitGroupRawPlusJpgPreferenceChangedSignal();
    }
    if (auto* c = child<QCheckBox>("saveVarnelSidecarFiles")) {
        const bool write = c->isChecked();
        // The settings service takes the switch from here at its next start.
        s->setWriteNonDestructiveSidecars(write);
        cloud->setWriteSidecars(write);
    }
    if (cloudTab) {
        auto* size = child<QComboBox>("comboImageSize");
        // Index 1 is "2X". Everything else, including -1 when the stored text matched no entry, is
        // stored as "Standard".
        cloud->setImageSize(size->currentIndex() == 1 ? QStringLiteral("2X") : QStringLiteral("Standard"));
    }
    if (auto* pane = child<SXAutoMarkRulesPane>("autoMarkWidget"); pane && h->isSuiteProduct()) {
        SXAutoMarkRuleList rules;
        // The pane numbers the rules by their place in the table, so a changed order shows up as a
        // difference from the list that was read.
        pane->rules(&rules);
        if (rules != mAutoMarkRulesRead) s->setAutoMarkRules(rules);
    }
    // The keys written straight to the store after the save (the hidden
    // sources and the other live ones) reach the file now: the store's own
    // deferred write waits for an event loop on the thread that made it,
    // which a start-up can leave without one (the hidden sources were then
    // missing from the file until the program ended). The held values set
    // after the save still wait for the next save.
    if (KMFSettings* store = s->store()) store->syncStore();
    // Closes the dialog with the accepted result. It comes last because the early returns above
    // rely on the dialog staying open until everything has been stored.
    QDialog::accept();
}

#include "moc_sxpreferencesdialog.cpp"
