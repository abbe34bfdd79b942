#include "sxtoolviewctrlr.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "sxsettings.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolCropOptionsBar.h"
#include "vx/widgets/TessolPaletteToolButtons.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"

SXToolViewCtrlr::SXToolViewCtrlr(QWidget* window, TessolToolbar* toolWell, TessolStackedWidget* nestedTools,
                                 TessolStackedWidget* toolOptions)
    : QObject(window), mWell(toolWell), mNested(nestedTools), mOptions(toolOptions) {
    // Empty pages first, so "no tool" shows nothing.
    if (mNested) {
        mEmptyNested = new QWidget(mNested);
        mNested->addWidget(mEmptyNested);
    }
    if (mOptions) {
        mEmptyOptions = new QWidget(mOptions);
        mOptions->addWidget(mEmptyOptions);
    }
    if (mNested && mNested->parentWidget()) mNested->parentWidget()->installEventFilter(this);
    if (SXSettings* settings = SXSettings::sharedInstance())
        mLabels = settings->toolWellButtonLabelsVisible();
}

bool SXToolViewCtrlr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && mNested && watched == mNested->parentWidget()) fitNestedLabels();
    if (event->type() == QEvent::EnabledChange)
        for (auto it = mGroups.begin(); it != mGroups.end(); ++it)
            for (const QPointer<TessolToolButton>& member : it->members)
                if (member == watched) {
                    syncGroupState(it.key());
                    return QObject::eventFilter(watched, event);
                }
    return QObject::eventFilter(watched, event);
}

void SXToolViewCtrlr::syncGroupState(TessolToolButton* groupButton) {
    auto it = mGroups.find(groupButton);
    if (it == mGroups.end()) return;
    // The group's button can be used while one of its tools can: a click
    // on a group whose tools the module turned off showed the group chosen
    // with its tool's bar while the tool in use stayed the one before (a
    // drag over the photo then panned under the Mask group's bar).
    bool any = false;
    QString why;
    for (const QPointer<TessolToolButton>& member : it->members) {
        if (!member) continue;
        any = any || member->isEnabled();
        if (why.isEmpty() && !member->isEnabled()) why = member->statusTip();
    }
    if (it->current && !it->current->isEnabled() && !it->current->statusTip().isEmpty())
        why = it->current->statusTip();
    groupButton->setEnabled(any);
    // What a tool turned off says of why, in the group's tool tip (tips
    // show over a turned-off button too).
    groupButton->setToolTip(any || why.isEmpty() ? it->label : it->label + QStringLiteral(": ") + why);
}

void SXToolViewCtrlr::fitNestedLabels() {
    if (!mNested || !mNested->parentWidget()) return;
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it) {
        Group& g = it.value();
        if (!g.bar || mNested->currentWidget() != g.bar) continue;
        if (mLabels && !g.compact) g.labelledWidth = g.bar->sizeHint().width();
        const int options = mOptions ? mOptions->sizeHint().width() : 0;
        const int room = mNested->parentWidget()->width();
        const bool compact = mLabels && g.labelledWidth + options + 16 > room;
        if (compact == g.compact) return;
        g.compact = compact;
        for (const QPointer<TessolToolButton>& member : g.members)
            applyNestedLabelStyle(member, mLabels && !compact);
        g.bar->updateGeometry();
        return;
    }
}

KMFPreviewerToolName SXToolViewCtrlr::toolCodeOfButton(const QAbstractButton* button) {
    // The first class the button is, in this order.
    static const struct {
        const char* className;
        KMFPreviewerToolName code;
    } table[] = {
        {"TessolMoveToolButton", KMFToolCode("P2tr")},
        {"TessolCropToolButton", KMFToolCode("P2cr")},
        {"TessolMaskingBrushToolButton", KMFToolCode("PTm2")},
        {"TessolAdjustmentBrushToolButton", KMFToolCode("PTm2")},
        {"TessolMaskingBugToolButton", KMFToolCode("PTb2")},
        {"TessolAdjustableGradientToolButton", KMFToolCode("PTb2")},
        {"TessolRefineBrushToolButton", KMFToolCode("P2rf")},
        {"TessolChiselBrushToolButton", KMFToolCode("PTch")},
        {"TessolBlurBrushToolButton", KMFToolCode("P2bb")},
        {"TessolEraskoToolButton", KMFToolCode("P2pe")},
        {"TessolRetouchToolButton", KMFToolCode("P2bl")},
        {"TessolCloneStampToolButton", KMFToolCode("P2cs")},
        {"TessolHealingBrushToolButton", KMFToolCode("P2he")},
        {"TessolPanToolButton", KMFToolCode("P2pa")},
        {"TessolQuickMaskToolButton", KMFToolCode("PTq2")},
        // The edit palette's other tools, so that a group left on one of
        // them reopens on it.
        {"TessolLineMaskToolButton", KMFToolCode("P2lm")},
        {"TessolTextToolButton", KMFToolCode("PTte")},
        {"TessolZoomToolButton", KMFToolCode("PTpz")},
        {"TessolPortraitToolButton", KMFToolCode("P2fc")},
    };
    if (button)
        for (const auto& row : table)
            if (button->inherits(row.className)) return row.code;
    return kKMFPreviewerToolUnknown;
}

void SXToolViewCtrlr::addToolButton(TessolToolButton* button, QWidget* toolOptions, TessolToolbar* group) {
    if (!button) return;
    TessolToolbar* bar = group ? group : mWell;
    if (!bar) return;
    button->setCheckable(true);
    if (!mRecords.contains(button)) mRecords.append(button);
    bar->addButton(button);
    mOptionsOf.insert(button, toolOptions);
    if (toolOptions && mOptions && mOptions->indexOf(toolOptions) < 0) mOptions->addWidget(toolOptions);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        setCurrentToolOptions(mOptionsOf.value(button));
        if (!mGroups.contains(button) && mWell->items().contains(button)) showNested(nullptr);
    });
}

void SXToolViewCtrlr::removeToolButton(const KMFToolButtonEntry& entry) {
    TessolToolButton* button = entry.first;
    if (!button) return;
    disconnect(button, nullptr, this, nullptr);
    mRecords.removeAll(button);
    removeFromWell(button);
    QWidget* options = mOptionsOf.take(button);
    if (!options) options = entry.second;
    if (options && mOptions && mOptions->indexOf(options) >= 0) {
        if (mOptions->currentWidget() == options && mEmptyOptions) mOptions->setCurrentWidget(mEmptyOptions);
        mOptions->removeWidget(options);
    }
}

void SXToolViewCtrlr::addNestedToolButton(const KMFToolButtonList& entries, const QString& label) {
    if (entries.isEmpty() || !entries.first().first || !mNested) return;
    auto* bar = new TessolHToolbar(mNested);
    mNested->addWidget(bar);
    SXSettings* settings = SXSettings::sharedInstance();
    const bool labels = settings ? settings->toolWellButtonLabelsVisible() : true;
    mLabels = labels;
    Group group;
    group.bar = bar;
    group.label = label;
    for (const KMFToolButtonEntry& e : entries) {
        if (!e.first) continue;
        applyNestedLabelStyle(e.first, labels);
        addToolButton(e.first, e.second, bar);
        group.members.append(e.first);
        // The group follows its tools being turned on and off.
        e.first->installEventFilter(this);
    }
    // The group's own button in the well, labelled as the well's buttons.
    auto* groupButton = new TessolToolButton(mWell);
    groupButton->setCheckable(true);
    groupButton->setToolTip(label);
    if (!label.isEmpty()) groupButton->setText(label);
    applyWellLabelStyle(groupButton, labels);
    groupButton->setButtonStyle(TessolToolButton::kStyleSingle);
    mWell->addButton(groupButton);

    // The group opens on the tool it was left on; a stored code that no
    // member has leaves the first.
    TessolToolButton* current = entries.first().first;
    const KMFPreviewerToolName stored =
        settings && !label.isEmpty() ? settings->currentNestedTool(label) : kKMFPreviewerToolUnknown;
    if (stored != kKMFPreviewerToolUnknown)
        for (const QPointer<TessolToolButton>& member : group.members)
            if (member && toolCodeOfButton(member) == stored) {
                current = member;
                break;
            }
    mGroups.insert(groupButton, group);
    makeCurrent(groupButton, current);
    syncGroupState(groupButton);
    // The tool the user chooses is the group's from now on, in this run and
    // the next ones (the module keeps its buttons in the well while other
    // modules are current, so the group is not always taken out before the
    // application quits).
    for (const QPointer<TessolToolButton>& member : group.members)
        connect(member, &QAbstractButton::clicked, this, [this, groupButton, member = member.data()] {
            makeCurrent(groupButton, member);
            storeCurrentTool(groupButton);
            // A tool chosen for the user (Quick Mask's Done hands over to
            // the Refine Brush) brings its group up in the well and above
            // the preview, as a click on the group would.
            const auto it = mGroups.constFind(groupButton);
            if (it == mGroups.constEnd()) return;
            if (!groupButton->isChecked()) {
                const QSignalBlocker wellBlock(mWell);
                const QSignalBlocker buttonBlock(groupButton);
                groupButton->setChecked(true);
            }
            if (mNested && mNested->currentWidget() != it->bar) showNested(it->bar);
        });
    connect(groupButton, &QAbstractButton::clicked, this, [this, groupButton] {
        auto it = mGroups.find(groupButton);
        if (it == mGroups.end()) return;
        showNested(it->bar);
        // The group's button chooses its current tool as a click on it
        // would (the module's palette hears the click); a current tool that
        // is turned off gives the choice to the first one that is on. Only a
        // tool the palette hears is shown chosen, with its bar.
        TessolToolButton* tool = it->current;
        if (tool && !tool->isEnabled()) {
            tool = nullptr;
            for (const QPointer<TessolToolButton>& member : it->members)
                if (member && member->isEnabled()) {
                    tool = member;
                    break;
                }
        }
        if (tool) tool->click();
    });
}

void SXToolViewCtrlr::makeCurrent(TessolToolButton* groupButton, TessolToolButton* member) {
    auto it = mGroups.find(groupButton);
    if (it == mGroups.end() || !member) return;
    it->current = member;
    groupButton->setIcon(member->icon());
}

void SXToolViewCtrlr::storeCurrentTool(TessolToolButton* groupButton) const {
    const auto it = mGroups.find(groupButton);
    if (it == mGroups.end() || it->label.isEmpty() || !it->current) return;
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setCurrentNestedTool(it->label, toolCodeOfButton(it->current));
}

void SXToolViewCtrlr::applyWellLabelStyle(QToolButton* button, bool labels) {
    if (!button || button->text().isEmpty()) return;
    button->setToolButtonStyle(labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void SXToolViewCtrlr::applyNestedLabelStyle(QToolButton* button, bool labels) {
    // The nested bar is one row above the preview, as high as the options
    // beside it: a label goes beside its icon there.
    if (!button || button->text().isEmpty()) return;
    button->setToolButtonStyle(labels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void SXToolViewCtrlr::setLabelsVisible(bool labels) {
    mLabels = labels;
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it) {
        it->compact = false;
        applyWellLabelStyle(it.key(), labels);
        for (const QPointer<TessolToolButton>& member : it->members)
            applyNestedLabelStyle(member, labels);
        if (it->bar) it->bar->updateGeometry();
    }
    fitNestedLabels();
}

TessolToolButton* SXToolViewCtrlr::currentNestedTool(const QAbstractButton* groupButton) const {
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it)
        if (it.key() == groupButton) return it->current;
    return nullptr;
}

TessolToolButton* SXToolViewCtrlr::groupButton(const QString& label) const {
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it)
        if (it->label == label) return it.key();
    return nullptr;
}

QList<TessolToolButton*> SXToolViewCtrlr::buttons() const {
    QList<TessolToolButton*> all;
    for (const QPointer<TessolToolButton>& button : mRecords)
        if (button) all.append(button);
    QList<TessolToolButton*> groups = mGroups.keys();
    const auto place = [this](TessolToolButton* b) {
        return mWell->layout() ? mWell->layout()->indexOf(b) : 0;
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](TessolToolButton* a, TessolToolButton* b) { return place(a) < place(b); });
    return all + groups;
}

QString SXToolViewCtrlr::groupOf(const QAbstractButton* button) const {
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it) {
        if (it.key() == button) return it->label;
        for (const QPointer<TessolToolButton>& member : it->members)
            if (member == button) return it->label;
    }
    return QString();
}

bool SXToolViewCtrlr::isGroupButton(const QAbstractButton* button) const {
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it)
        if (it.key() == button) return true;
    return false;
}

QWidget* SXToolViewCtrlr::removeNestedToolButtons(const KMFToolButtonList& entries) {
    if (entries.isEmpty()) return nullptr;
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it) {
        TessolHToolbar* bar = it->bar;
        if (!bar->items().contains(entries.first().first)) continue;
        TessolToolButton* groupButton = it.key();
        // The group opens on this tool next time.
        storeCurrentTool(groupButton);
        mGroups.erase(it);
        for (const KMFToolButtonEntry& e : entries) {
            if (!e.first) continue;
            e.first->removeEventFilter(this);
            disconnect(e.first, nullptr, this, nullptr);
            mRecords.removeAll(e.first);
            bar->removeItem(e.first);
            QWidget* options = mOptionsOf.take(e.first);
            if (options && mOptions && mOptions->indexOf(options) >= 0) mOptions->removeWidget(options);
        }
        removeFromWell(groupButton);
        groupButton->deleteLater();
        if (mNested) {
            if (mNested->currentWidget() == bar && mEmptyNested) mNested->setCurrentWidget(mEmptyNested);
            mNested->removeWidget(bar);
        }
        bar->setParent(nullptr);
        return bar;
    }
    return nullptr;
}

void SXToolViewCtrlr::checkToolButton(KMFPreviewerToolName code) {
    for (const QPointer<TessolToolButton>& button : mRecords)
        if (button && toolCodeOfButton(button) == code) {
            {
                const QSignalBlocker wellBlock(mWell);
                const QSignalBlocker buttonBlock(button.data());
                button->setChecked(true);
            }
            setCurrentToolOptions(mOptionsOf.value(button));
            // As a click on it: a button of the well itself takes the row of
            // the group used before away (the Mask group's row stayed above
            // the next photo with pan and zoom checked).
            if (!mGroups.contains(button) && mWell && mWell->items().contains(button)) showNested(nullptr);
            return;
        }
}

void SXToolViewCtrlr::setButtonChecked(QAbstractButton* button, bool silent) {
    if (!button) return;
    if (!silent) {
        button->setChecked(true);
        return;
    }
    mSkipOptions = true;
    const QSignalBlocker wellBlock(mWell);
    const QSignalBlocker buttonBlock(button);
    button->setChecked(true);
}

void SXToolViewCtrlr::addSeparator() {
    if (mWell) mWell->addButton(new TessolHThickLine(mWell));
}

void SXToolViewCtrlr::removeFromWell(QWidget* item) {
    if (!mWell || !item) return;
    const int index = mWell->items().indexOf(item);
    if (!mWell->removeItem(item) || index < 0) return;
    const QList<QWidget*> items = mWell->items();
    if (index < items.size())
        if (auto* line = qobject_cast<TessolHThickLine*>(items.at(index))) {
            mWell->removeItem(line);
            line->deleteLater();
        }
}

int SXToolViewCtrlr::buttonCount() const {
    return mWell ? mWell->count() : 0;
}

void SXToolViewCtrlr::setCurrentToolOptions(QWidget* options) {
    // A silent check asked to skip the options change that follows it.
    if (std::exchange(mSkipOptions, false)) return;
    if (!mOptions) return;
    if (!options) {
        if (mEmptyOptions) mOptions->setCurrentWidget(mEmptyOptions);
        return;
    }
    if (mOptions->indexOf(options) < 0) mOptions->addWidget(options);
    // The options already shown bring their controls up to date instead.
    if (mOptions->currentWidget() == options) {
        if (auto* bar = qobject_cast<TessolToolOptionsBar*>(options)) bar->updateControls();
        return;
    }
    mOptions->setCurrentWidget(options);
    fitNestedLabels();
}

void SXToolViewCtrlr::showNested(QWidget* bar) {
    if (!mNested) return;
    mNested->setCurrentWidget(bar ? bar : mEmptyNested);
    fitNestedLabels();
}

#include "moc_sxtoolviewctrlr.cpp"
