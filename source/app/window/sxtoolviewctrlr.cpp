#include "sxtoolviewctrlr.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include "vx/widgets/TessolContainers.h"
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
}

void SXToolViewCtrlr::addToolButton(TessolToolButton* button, QWidget* toolOptions, TessolToolbar* group) {
    if (!button) return;
    TessolToolbar* bar = group ? group : mWell;
    if (!bar) return;
    button->setCheckable(true);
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
    mWell->removeItem(button);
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
    for (const KMFToolButtonEntry& e : entries)
        addToolButton(e.first, e.second, bar);
    // The group's own button in the well.
    auto* groupButton = new TessolToolButton(mWell);
    groupButton->setCheckable(true);
    groupButton->setIcon(entries.first().first->icon());
    groupButton->setToolTip(label);
    if (!label.isEmpty()) groupButton->setText(label);
    groupButton->setButtonStyle(TessolToolButton::kStyleSingle);
    mWell->addButton(groupButton);
    mGroups.insert(groupButton, bar);
    connect(groupButton, &QAbstractButton::clicked, this, [this, bar, entries] {
        showNested(bar);
        if (TessolToolButton* first = entries.first().first) {
            setButtonChecked(first, true);
            setCurrentToolOptions(mOptionsOf.value(first));
        }
    });
}

QWidget* SXToolViewCtrlr::removeNestedToolButtons(const KMFToolButtonList& entries) {
    if (entries.isEmpty()) return nullptr;
    for (auto it = mGroups.begin(); it != mGroups.end(); ++it) {
        TessolHToolbar* bar = it.value();
        if (!bar->items().contains(entries.first().first)) continue;
        TessolToolButton* groupButton = it.key();
        mGroups.erase(it);
        for (const KMFToolButtonEntry& e : entries) {
            if (!e.first) continue;
            disconnect(e.first, nullptr, this, nullptr);
            bar->removeItem(e.first);
            QWidget* options = mOptionsOf.take(e.first);
            if (options && mOptions && mOptions->indexOf(options) >= 0) mOptions->removeWidget(options);
        }
        mWell->removeItem(groupButton);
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

void SXToolViewCtrlr::setButtonChecked(QAbstractButton* button, bool checked) {
    if (!button) return;
    const QSignalBlocker wellBlock(mWell);
    const QSignalBlocker buttonBlock(button);
    button->setChecked(checked);
}

int SXToolViewCtrlr::buttonCount() const {
    return mWell ? mWell->count() : 0;
}

void SXToolViewCtrlr::setCurrentToolOptions(QWidget* options) {
    if (!mOptions) return;
    if (!options) {
        if (mEmptyOptions) mOptions->setCurrentWidget(mEmptyOptions);
        return;
    }
    if (mOptions->indexOf(options) < 0) mOptions->addWidget(options);
    mOptions->setCurrentWidget(options);
}

void SXToolViewCtrlr::showNested(QWidget* bar) {
    if (!mNested) return;
    mNested->setCurrentWidget(bar ? bar : mEmptyNested);
}

#include "moc_sxtoolviewctrlr.cpp"
