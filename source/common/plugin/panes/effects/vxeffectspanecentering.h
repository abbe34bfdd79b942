#pragma once
// Private: a centre placed on the photo with the module's centering tool
// (a vignette's centre, a sun flare's position). The pane's centre button
// begins a one-shot session of the tool and listens to the module's signal
// hub: every move writes the point live, the release makes the drag one
// entry and ends the session, a release with no move before it ends the
// session and sets nothing. A session ended before the release (Escape,
// another tool, another session, unchecking the button) puts the centre
// from before back and records nothing; so does the helper's end with the
// pane.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class VXCoreStackPane;
class VXEffectsPaneEdit;

class VXEffectsPaneCentering : public QObject {
    Q_OBJECT
public:
    // The module palette's centering tool.
    static constexpr int kCenteringTool = 10;
    // `write` stores a point (fractions of the photo) in the bundle and
    // answers whether it could; `label` names the entry of a drag.
    VXEffectsPaneCentering(VXCoreStackPane* pane, VXEffectsPaneEdit* edit, QAbstractButton* button,
                           std::function<bool(float, float)> write, std::function<QString()> label);
    ~VXEffectsPaneCentering() override;

    bool isActive() const { return !mConnections.isEmpty(); }
    // Ends a session: an open drag is given up, the button unchecked, the
    // hub let go. Nothing is asked of the tool controller.
    void end();

public slots:
    void onButtonClicked(bool checked);
    void onPointChanging(float x, float y);
    void onPointChanged(float x, float y);
    void onClearSession();

private:
    VXCoreStackPane* mPane;
    VXEffectsPaneEdit* mEdit;
    QAbstractButton* mButton;
    std::function<bool(float, float)> mWrite;
    std::function<QString()> mLabel;
    QList<QMetaObject::Connection> mConnections;
};
