/*
 * Two independent tests cover the settings panes' construction and the emitter's signals. The
 * first builds two pane sets under one parent, then checks names, selection and how spare height
 * is shared. The second counts signals through the meta-object, sends two, and releases the
 * emitter while a listener is still connected.
 */
#include <QMetaMethod>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "pcemitter.h"
#include "pcoverallsettingspanes.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolPanes.h"

TEST(SettingsPanesArea, TabsGetDistinctNamedColumnsAndTheSettingsColumnStretches) {
    QWidget parent;
    OverallSettingsPanes resize, develop;
    setupOverallSettingsPanes(resize, &parent, QStringLiteral("Resize"));
    setupOverallSettingsPanes(develop, &parent, QStringLiteral("Develop"));
    EXPECT_EQ(QStringLiteral("mOverallSettingsPanesResize"), resize.panes->objectName());
    EXPECT_EQ(QStringLiteral("mOverallSettingsAddPanesResize"), resize.addPanes->objectName());
    EXPECT_EQ(QStringLiteral("mOverallSettingsPanesDevelop"), develop.panes->objectName());
    EXPECT_TRUE(resize.panes->panesSelectable());
    EXPECT_TRUE(resize.addPanes->panesSelectable());
    EXPECT_EQ(resize.panes, resize.scrollArea->widget());
    auto* layout = qobject_cast<QVBoxLayout*>(resize.container->layout());
    ASSERT_NE(nullptr, layout);
    ASSERT_EQ(2, layout->count());
    EXPECT_EQ(resize.addPanes, layout->itemAt(0)->widget());
    EXPECT_EQ(0, layout->stretch(0));
    EXPECT_EQ(resize.scrollArea, layout->itemAt(1)->widget());
    EXPECT_EQ(100, layout->stretch(1));
    // Laid out, the settings column takes the extra height.
    resize.container->resize(200, 600);
    // Nothing is shown and no event loop runs, so the layout must be activated by hand before
    // heights mean anything.
    layout->activate();
    EXPECT_GT(resize.scrollArea->height(), resize.addPanes->height());
}

TEST(Emitter, DeclaresEveryHubSignalAndDropsItsConnectionsWhenDestroyed) {
    auto* emitter = new PCEmitter;
    const QMetaObject* meta = emitter->metaObject();
    int signalCount = 0;
    // Its own and those the panes hear (declared by its base).
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
        signalCount += meta->method(i).methodType() == QMetaMethod::Signal;
    // Counting starts past QObject's own methods, so destroyed is left out, while each overload
    // counts separately. Adding or removing a signal has to change this number.
    EXPECT_EQ(89, signalCount);
    QObject listener;
    int heard = 0;
    QObject::connect(emitter, &PCEmitter::selectPanAndZoomTool, &listener, [&heard] { ++heard; });
    QObject::connect(emitter, qOverload<int>(&PCEmitter::brushSizeChanged), &listener,
                     [&heard](int) { ++heard; });
    emit emitter->selectPanAndZoomTool();
    emit emitter->brushSizeChanged(); // the overload without an argument reaches nobody
    EXPECT_EQ(1, heard);
    QObject* dying = emitter;
    // Adding 100 makes a leak obvious: if destroyed got through, heard would be 101 instead of 1.
    QObject::connect(dying, &QObject::destroyed, &listener, [&heard] { heard += 100; });
    emitter->Release();
    // Even the destroyed notification had no connection left to go through.
    EXPECT_EQ(1, heard);
}
