/*
 * Resets the caller's record, then fills it with a container whose gapless vertical layout stacks
 * the add column over the scroll area.
 */
#include "pcoverallsettingspanes.h"

#include <QLayout>
#include <QVBoxLayout>

#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolPanes.h"

OverallSettingsPanes& setupOverallSettingsPanes(OverallSettingsPanes& record, QWidget* parent,
                                                const QString& tabSuffix) {
    record = OverallSettingsPanes();
    record.container = new QWidget(parent);
    auto* layout = new QVBoxLayout(record.container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // Made under `parent` at first; addWidget below moves it into the container, which owns the
    // layout.
    record.addPanes = new TessolPanes(parent);
    record.addPanes->setObjectName(QStringLiteral("mOverallSettingsAddPanes") + tabSuffix);
    record.addPanes->setPanesSelectable(true);
    if (record.addPanes->layout()) record.addPanes->layout()->setSpacing(0);
    layout->addWidget(record.addPanes, 0);

    record.scrollArea = new TessolScrollArea(parent);
    record.panes = new TessolPanes(record.scrollArea);
    record.panes->setObjectName(QStringLiteral("mOverallSettingsPanes") + tabSuffix);
    record.panes->setPanesSelectable(true);
    record.scrollArea->setWidget(record.panes);
    // Without this the panes would keep their own size and not follow the viewport's width.
    record.scrollArea->setWidgetResizable(true);
    layout->addWidget(record.scrollArea, 100);
    return record;
}
