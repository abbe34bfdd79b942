#pragma once
// The signals of a module's signal hub that the panes hear: the colours
// the eye droppers sample (the working colours, and the composite's), and
// the end of a one-shot tool session. A module's hub derives from it, so
// the panes connect to these signals by member pointers without knowing
// the module (VXCoreStackPane's emitter is the host's hub).
//
// GUI thread only.

#include <QColor>
#include <QObject>

class VXCoreStackPaneEmitter : public QObject {
    Q_OBJECT
public:
    explicit VXCoreStackPaneEmitter(QObject* parent = nullptr);

signals:
    // While the dropper is dragged, and once more at the release.
    void dropperColorChanging(QColor color);
    void dropperColorChanged(QColor color);
    void compositeDropperColorChanging(QColor color);
    void compositeDropperColorChanged(QColor color);
    // The tool controller ended the one-shot session a pane began.
    void clearOneShotToolSession();
};
