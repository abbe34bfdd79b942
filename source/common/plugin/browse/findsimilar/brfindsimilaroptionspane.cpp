/*
 * Lays out the search controls and translates between them and a BRFindSimilarParams: getParams
 * reads the controls, setParams writes them. Each source entry carries its kind as item data, a
 * root folder's entry also its key, and mFolderKey holds the key of the folder in use. Edits end
 * in valuesChanged, which enables or disables the Search button; a click on it emits
 * paramsChanged. The helpers that fill, change and read a source combo work on the combo passed in
 * and touch no member.
 */
#include "brfindsimilaroptionspane.h"

#include <QDir>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

TessolComboBox* optionsCombo(const char* name, QWidget* parent) {
    auto* box = new TessolComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumSize(160, 22);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

TessolHSliderEditWidget* optionsSlider(const char* name, const QString& label, const char* labelName,
                                       QWidget* parent) {
    auto* s = new TessolHSliderEditWidget(parent);
    s->setObjectName(QLatin1String(name));
    s->setMinimumWidth(154);
    s->setLabelText(label);
    s->label()->setObjectName(QLatin1String(labelName));
    return s;
}

QString folderEntryText() {
    return BRFindSimilarOptionsPane::tr("Folder...");
}

} // namespace

BRFindSimilarOptionsPane::BRFindSimilarOptionsPane(QWidget* parent)
    : TessolPaneControlsWidget(tr("Search Options"), parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRFindSimilarOptionsPane"));
    setWindowTitle(tr("Search Options"));
    setFont(TessolFont::mainFont());
    setMinimumSize(250, 200);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    mSource = optionsCombo("mSource", body);
    mFindMethod = optionsCombo("mFindMethod", body);
    mAdvancedWidget = new TessolAdvancedWidget(body);
    mAdvancedWidget->setObjectName(QStringLiteral("mAdvancedWidget"));
    mAdvancedWidget->setMinimumHeight(22);
    mAdvancedWidget->setText(tr("Advanced"));
    mAdvancedArea = new QWidget(body);
    mAdvancedArea->setObjectName(QStringLiteral("mAdvancedArea"));
    auto* advanced = new QVBoxLayout(mAdvancedArea);
    advanced->setObjectName(QStringLiteral("verticalLayout_2"));
    advanced->setContentsMargins(20, 0, 15, 0);
    mMatchingLevel =
        optionsSlider("mMatchingLevel", tr("Matching Level"), "matchingLevelLabel", mAdvancedArea);
    mMatchingLevel->setRange(0, 4);
    mMatchingLevel->setValueAndBlockSignals(1);
    mTimeGap = optionsSlider("mTimeGap", tr("Time Gap (sec)"), "timeGapLabel", mAdvancedArea);
    mTimeGap->setRange(0, 1000);
    mTimeGap->setValueAndBlockSignals(70);
    mGPSDistance =
        optionsSlider("mGPSDistance", tr("GPS Distance (meters)"), "gpsDistanceLabel", mAdvancedArea);
    mGPSDistance->setRange(0, 1000);
    advanced->addWidget(mMatchingLevel);
    advanced->addWidget(mTimeGap);
    advanced->addWidget(mGPSDistance);
    // Placed outside the advanced area, because showModeLayout shows this combo just when that
    // area is hidden.
    mFilenameMatchingLvl = optionsCombo("mFilenameMatchingLvl", body);
    mDimensions = optionsCombo("mDimensions", body);
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("widget"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setObjectName(QStringLiteral("horizontalLayout"));
    rowLayout->setContentsMargins(0, 0, 0, 0);
    mLogginLvl = new TessolComboBox(row);
    mLogginLvl->setObjectName(QStringLiteral("mLogginLvl"));
    mLogginLvl->setMinimumSize(40, 22);
    mLogginLvl->setComboStyle(0);
    mSearch = new TessolButton(tr("Search"), row);
    mSearch->setObjectName(QStringLiteral("mSearch"));
    mSearch->setMinimumHeight(20);
    // Inside a dialog an auto-default button can be pressed by the Enter key; this keeps a search
    // from starting that way.
    mSearch->setAutoDefault(false);
    rowLayout->addWidget(mLogginLvl);
    rowLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rowLayout->addWidget(mSearch);
    layout->addWidget(mSource);
    layout->addWidget(mFindMethod);
    layout->addWidget(mAdvancedWidget);
    layout->addWidget(mAdvancedArea);
    layout->addWidget(mFilenameMatchingLvl);
    layout->addWidget(mDimensions);
    layout->addWidget(row);
    setControls(body);

    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mReset"));
    reset->setToolTip(tr("Reset"));
    setRightHeaderWidget(reset);
    connect(reset, &QToolButton::clicked, this, &BRFindSimilarOptionsPane::onReset);

    mFindMethod->addItem(tr("Find Duplicates"), int(BRFindSimilarParams::kFindDuplicates));
    mFindMethod->addItem(tr("Find Similar Appearance"), int(BRFindSimilarParams::kSimilarAppearance));
    mFindMethod->addItem(tr("Group by Time"), int(BRFindSimilarParams::kGroupByTime));
    mFindMethod->addItem(tr("Group by Location"), int(BRFindSimilarParams::kGroupByLocation));
    // The order of these three entries matters: setParams picks one by position (match_level - 1)
    // and onModeChanged takes position 2, while getParams reads the item data.
    mFilenameMatchingLvl->addItem(tr("Same Name & Extension"), int(BRFindSimilarParams::kSameFileName));
    mFilenameMatchingLvl->addItem(tr("Same Base Name"), int(BRFindSimilarParams::kSameBaseName));
    mFilenameMatchingLvl->addItem(tr("Similar Names"), int(BRFindSimilarParams::kSimilarNames));
    mDimensions->addItem(tr("None"), -1);
    mDimensions->addItem(tr("Same Dimensions"), 1);
    mDimensions->addItem(tr("Same Aspect Ratio"), 2);
    selectByData(mDimensions, 2);
    // The logging level is a debugging aid: one level, hidden.
    mLogginLvl->addItem(QStringLiteral("0"), 0);
    mLogginLvl->hide();

    fillSourceCombo(mSource);
    // activated comes from the user's choice, not from setCurrentIndex, and also when the current
    // entry is picked again, so "Folder..." can open its dialog twice in a row. The connection is
    // queued so that the dialog opens from the event loop, after the combo has finished handling
    // the click.
    connect(mSource, QOverload<int>::of(&QComboBox::activated), this,
            &BRFindSimilarOptionsPane::onSourceChanged, Qt::QueuedConnection);
    // Also activated, so that setParams can select a method without the mode's defaults
    // overwriting the values it has just restored.
    connect(mFindMethod, QOverload<int>::of(&QComboBox::activated), this,
            &BRFindSimilarOptionsPane::onModeChanged);
    connect(mAdvancedWidget, &TessolAdvancedWidget::expandedChanged, this,
            &BRFindSimilarOptionsPane::onAdvancedWidgetExpanded);
    mAdvancedWidget->setExpanded(false);
    for (TessolHSliderEditWidget* s : {mMatchingLevel, mTimeGap, mGPSDistance})
        connect(s, &TessolHSliderEditWidgetBase::valueChanged, this,
                &BRFindSimilarOptionsPane::valuesChanged);
    // Unlike activated, currentIndexChanged also fires for changes made in code; that is why
    // setParams and selectByData block the combo's signals.
    connect(mFilenameMatchingLvl, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRFindSimilarOptionsPane::valuesChanged);
    connect(mDimensions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRFindSimilarOptionsPane::valuesChanged);
    connect(mSearch, &QPushButton::clicked, this, &BRFindSimilarOptionsPane::onSearch);
    connect(this, &BRFindSimilarOptionsPane::valuesChanged, this, &BRFindSimilarOptionsPane::onValuesChanged);

    // Find Duplicates' layout until a record is shown.
    showModeLayout(BRFindSimilarParams::kFindDuplicates);
    mSource->setCurrentIndex(-1);
    mFindMethod->setCurrentIndex(0);
    // Needed for the button's first state: the index calls above emit nothing that is connected to
    // valuesChanged.
    onValuesChanged();
    resize(364, 310);
}

// Can be run again, since it starts by clearing the combo. The fixed entries take positions 0 to
// 2, the separator 3, and the catalog's root folders follow from 4, sorted by path. Without a
// catalog the list ends at the separator.
void BRFindSimilarOptionsPane::fillSourceCombo(QComboBox* combo) {
    combo->clear();
    combo->addItem(tr("Current Photos"), int(kCurrentPhotos));
    combo->addItem(tr("All Cataloged Folders"), int(kAllCatalogedFolders));
    combo->addItem(folderEntryText(), int(kFolder));
    combo->insertSeparator(combo->count());
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    QList<VXExploreFolder*> roots;
    const VXResult err = catalog->getRootCatalogedFolders(&roots);
    // A failure is logged but does not stop the fill: whatever roots were returned are still
    // listed and released below. A cancelled call is not logged.
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    struct Root {
        QString path;
        VXExploreKey key;
    };
    QList<Root> list;
    for (VXExploreFolder* folder : roots) {
        {
            // The inner block ends the lock before Release, which may give up the last reference
            // to the folder. Path and key are copied out, so the list does not need the folder
            // afterwards.
            VXExploreItemLocker lock(folder);
            list.append({folder->path().platformSpecificPath(), folder->key()});
        }
        folder->Release();
    }
    // The comparison is by character code and so case-sensitive: "/Zoo" comes before "/abc".
    std::sort(list.begin(), list.end(), [](const Root& a, const Root& b) { return a.path < b.path; });
    for (const Root& root : list) {
        combo->addItem(tr("Search %1").arg(QDir::toNativeSeparators(root.path)), int(kRootFolder));
        // All root entries share the kind kRootFolder; the key stored here is what tells them
        // apart in chooseSource and setParams.
        combo->setItemData(combo->count() - 1, root.key.toVariant(), kFolderKeyRole);
    }
}

// folderKey goes in as the folder used so far, which gives the dialog its starting place, and
// comes out as the folder of the new choice. It is made invalid first, so sources that need no
// folder leave no old key behind.
void BRFindSimilarOptionsPane::chooseSource(QComboBox* combo, int index, VXExploreKey* folderKey,
                                            QWidget* parent) {
    const VXExploreKey previous = *folderKey;
    *folderKey = VXExploreKey();
    const int folderEntry = combo->findData(int(kFolder));
    const int data = combo->itemData(index).toInt();
    if (data == kFolder) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        QString start;
        if (previous.isValid() && catalog) {
            VXQtPath path;
            if (catalog->pathFromKey(previous, &path) == kVXNoErr) start = path.platformSpecificPath();
        }
        const QString chosen = TessolDialogSeam::getExistingDirectory(parent, tr("Select a folder"), start);
        if (chosen.isEmpty() || !catalog) return;
        VXExploreKey key;
        const VXResult err = catalog->discoverFolder(VXQtPath(chosen, true), &key);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        if (err || !key.isValid()) return;
        *folderKey = key;
        // The entry names the folder only once the catalog has given a valid key for it.
        showChosenFolder(combo, chosen);
        return;
    }
    if (data == kRootFolder) *folderKey = VXExploreKey::fromVariant(combo->itemData(index, kFolderKeyRole));
    // Reached when an entry other than "Folder..." was picked: its generic text comes back, so it
    // no longer names a folder that is not in use.
    if (folderEntry >= 0) combo->setItemText(folderEntry, folderEntryText());
}

// Selects the "Folder..." entry and writes the path into its text, for a folder picked in the
// dialog as well as one restored by setParams. On Windows "C:/Photos" shows as "Folder:
// C:\Photos".
void BRFindSimilarOptionsPane::showChosenFolder(QComboBox* combo, const QString& path) {
    const int folderEntry = combo->findData(int(kFolder));
    if (folderEntry < 0) return;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(folderEntry);
    combo->setItemText(folderEntry, tr("Folder: %1").arg(QDir::toNativeSeparators(path)));
}

// Returns false and leaves the selection as it was when no entry carries the data, which lets
// setParams choose a fallback. The combo's signals are blocked, so the caller has to emit
// valuesChanged itself.
bool BRFindSimilarOptionsPane::selectByData(QComboBox* combo, int data) {
    const int index = combo->findData(data);
    if (index < 0) return false;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
    return true;
}

void BRFindSimilarOptionsPane::onSourceChanged(int index) {
    chooseSource(mSource, index, &mFolderKey, this);
    emit valuesChanged();
}

// The name matching combo and the advanced part exclude each other. The area is a sibling of the
// Advanced widget, not its child, so it must be hidden separately; the expanded state survives a
// visit to Find Duplicates and is applied again afterwards.
void BRFindSimilarOptionsPane::showModeLayout(int32_t mode) {
    const bool duplicates = mode == BRFindSimilarParams::kFindDuplicates;
    mFilenameMatchingLvl->setVisible(duplicates);
    mAdvancedWidget->setVisible(!duplicates);
    mAdvancedArea->setVisible(!duplicates && mAdvancedWidget->isExpanded());
}

void BRFindSimilarOptionsPane::setSliderValue(TessolHSliderEditWidget* s, int value) {
    // Only a real change reports itself.
    if (s->value() != value) s->setValue(value);
}

// Gives the chosen method its starting values. Find Duplicates sets only the name matching and
// leaves the sliders alone; the others set all three sliders, so Group by Location gets matching
// 0, gap 0 and distance 16.
void BRFindSimilarOptionsPane::onModeChanged(int index) {
    const int32_t mode = mFindMethod->itemData(index).toInt();
    showModeLayout(mode);
    struct Defaults {
        int matching, gap, distance;
    };
    switch (mode) {
    case BRFindSimilarParams::kFindDuplicates:
        mFilenameMatchingLvl->setCurrentIndex(2);
        break;
    case BRFindSimilarParams::kSimilarAppearance:
    case BRFindSimilarParams::kGroupByTime:
    case BRFindSimilarParams::kGroupByLocation: {
        const Defaults d = mode == BRFindSimilarParams::kSimilarAppearance ? Defaults{2, 60, 0}
                           : mode == BRFindSimilarParams::kGroupByTime     ? Defaults{0, 60, 0}
                                                                           : Defaults{0, 0, 16};
        setSliderValue(mMatchingLevel, d.matching);
        setSliderValue(mTimeGap, d.gap);
        setSliderValue(mGPSDistance, d.distance);
        break;
    }
    default:
        break;
    }
    // Sliders that changed have already reported themselves; this covers the case where none did,
    // so valuesChanged may come several times for one change of mode.
    emit valuesChanged();
}

void BRFindSimilarOptionsPane::onValuesChanged() {
    mSearch->setEnabled(searchEnabled());
}

// Reads the controls through getParams, so the button's state follows the same values a search
// would get. A method and a source must be chosen, and a folder source needs a valid key:
// "Folder..." without a folder keeps Search disabled.
bool BRFindSimilarOptionsPane::searchEnabled() const {
    BRFindSimilarParams params;
    getParams(&params);
    if (params.algorithm < 1) return false;
    if (params.source_type == -1) return false;
    return params.source_type != BRFindSimilarParams::kSourceFolder || params.parent_key.isValid();
}

void BRFindSimilarOptionsPane::onSearch() {
    if (searchEnabled()) emit paramsChanged();
}

void BRFindSimilarOptionsPane::onAdvancedWidgetExpanded(bool expanded) {
    // isHidden reads the widget's own flag, which showModeLayout sets. isVisible would also be
    // false while the whole pane is not on screen, and the area would then stay closed.
    mAdvancedArea->setVisible(expanded && !mAdvancedWidget->isHidden());
}

void BRFindSimilarOptionsPane::getParams(BRFindSimilarParams* params) const {
    if (!params) return;
    params->algorithm = mFindMethod->currentIndex() >= 0 ? mFindMethod->currentData().toInt() : -1;
    // match_level has two meanings: the name rule for Find Duplicates, the slider's 0 to 4 for the
    // other methods.
    params->match_level = params->algorithm == BRFindSimilarParams::kFindDuplicates
                              ? mFilenameMatchingLvl->currentData().toInt()
                              : mMatchingLevel->value();
    params->time_gap = mTimeGap->value();
    params->gps_distance = mGPSDistance->value();
    params->dimensions = mDimensions->currentData().toInt();
    params->loggin_level = mLogginLvl->currentData().toInt();
    readSource(mSource, mFolderKey, params);
}

// Writes parent_key only for a folder source, and leaves source_type alone when the entry gives
// none; in those cases the caller's earlier values stay in params.
void BRFindSimilarOptionsPane::readSource(const QComboBox* combo, const VXExploreKey& folderKey,
                                          BRFindSimilarParams* params) {
    switch (combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0) {
    case kCurrentPhotos:
        params->source_type = BRFindSimilarParams::kSourcePhotos;
        break;
    case kAllCatalogedFolders:
        params->source_type = BRFindSimilarParams::kSourceCatalog;
        break;
    case kFolder:
        params->source_type = BRFindSimilarParams::kSourceFolder;
        params->parent_key = folderKey;
        break;
    case kRootFolder:
        // A root entry without a valid key changes nothing, whereas "Folder..." sets the folder
        // source even then and leaves searchEnabled to refuse it.
        if (folderKey.isValid()) {
            params->source_type = BRFindSimilarParams::kSourceFolder;
            params->parent_key = folderKey;
        }
        break;
    default:
        break;
    }
}

// Shows a set of parameters. With withValues the sliders and the name matching are restored too;
// without it only method, source and dimensions are taken, and onModeChanged fills in the method's
// defaults. The setters used on the way are silent, so listeners hear of the change at the end.
void BRFindSimilarOptionsPane::setParams(const BRFindSimilarParams& params, bool withValues) {
    if (withValues) {
        mMatchingLevel->setValueAndBlockSignals(params.match_level);
        {
            const QSignalBlocker block(mFilenameMatchingLvl);
            // The level goes to both the slider and this combo, whichever the method uses. Level 3
            // selects position 2; level 0 would give -1 and is clamped to 0, level 4 to 2. The
            // clamp needs at least one entry, which the constructor provides.
            mFilenameMatchingLvl->setCurrentIndex(
                std::clamp(params.match_level - 1, 0, mFilenameMatchingLvl->count() - 1));
        }
        mTimeGap->setValueAndBlockSignals(params.time_gap);
        mGPSDistance->setValueAndBlockSignals(params.gps_distance);
    }
    mFolderKey = params.parent_key;
    // An unknown method falls back to the first entry, Find Duplicates.
    if (!selectByData(mFindMethod, params.algorithm)) {
        const QSignalBlocker block(mFindMethod);
        mFindMethod->setCurrentIndex(0);
    }
    showModeLayout(mFindMethod->currentData().toInt());
    const int folderEntry = mSource->findData(int(kFolder));
    // Turned off only when showChosenFolder has just written the folder's path, which the
    // relabelling after the switch would otherwise overwrite.
    bool relabel = true;
    switch (params.source_type) {
    case BRFindSimilarParams::kSourcePhotos:
    case BRFindSimilarParams::kSourceCatalog:
        // The parameter's source type is looked up directly as item data, so kCurrentPhotos and
        // kAllCatalogedFolders must keep the same numbers as kSourcePhotos and kSourceCatalog.
        selectByData(mSource, params.source_type);
        mFolderKey = VXExploreKey();
        break;
    case BRFindSimilarParams::kSourceFolder: {
        // A folder that is one of the listed roots is shown by its own entry; only other folders
        // go to "Folder...".
        int root = -1;
        for (int i = 0; i < mSource->count() && root < 0; ++i)
            if (mSource->itemData(i).toInt() == kRootFolder &&
                VXExploreKey::fromVariant(mSource->itemData(i, kFolderKeyRole)) == params.parent_key)
                root = i;
        if (root >= 0) {
            const QSignalBlocker block(mSource);
            mSource->setCurrentIndex(root);
        } else if (params.parent_key.isValid()) {
            VXQtPath path;
            VXExploreService* catalog = VXExploreService::sharedInstance();
            if (catalog && catalog->pathFromKey(params.parent_key, &path) == kVXNoErr) {
                showChosenFolder(mSource, path.platformSpecificPath());
                relabel = false;
            } else {
                // A folder that is gone: the first entry instead.
                selectByData(mSource, kCurrentPhotos);
                mFolderKey = VXExploreKey();
            }
        }
        break;
    }
    default: {
        const QSignalBlocker block(mSource);
        mSource->setCurrentIndex(-1);
        break;
    }
    }
    if (relabel && folderEntry >= 0) mSource->setItemText(folderEntry, folderEntryText());
    // A value that no entry carries, such as 0, becomes 2, Same Aspect Ratio.
    if (!selectByData(mDimensions, params.dimensions)) selectByData(mDimensions, 2);
    // Both branches end in valuesChanged, since onModeChanged emits it itself; the Search button
    // is brought up to date either way.
    if (!withValues)
        onModeChanged(mFindMethod->currentIndex());
    else
        emit valuesChanged();
}

// Keeps the chosen method and gives it back its starting values; for Group by Time that is
// matching 0, gap 60 and distance 0.
void BRFindSimilarOptionsPane::onReset() {
    const BRFindSimilarParams fresh;
    mFolderKey = fresh.parent_key;
    const int folderEntry = mSource->findData(int(kFolder));
    if (folderEntry >= 0) mSource->setItemText(folderEntry, folderEntryText());
    // Done before onModeChanged, because this selection is silent and the signal at the end of
    // that call reports it.
    selectByData(mDimensions, 2);
    onModeChanged(mFindMethod->currentIndex());
}
