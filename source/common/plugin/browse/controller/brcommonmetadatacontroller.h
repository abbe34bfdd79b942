#pragma once
// Binds the navigator pane's quick-tag widgets (stars, like / dislike and
// the colour-label button) to the browse selection while the browse grid
// (or the resize or edit module) is shown: a change in a widget rates,
// likes or labels the browse controller's target photos as one undoable
// edit. The main window makes one and connects or disconnects it as the
// views change; the detail and compare views bind the same widgets to
// their own controllers meanwhile. Connecting twice connects once.
//
// GUI thread only.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "vx/widgets/browser/BItemMetadataParams.h"

class BRController;
class QAction;
class QMenu;

class BRCommonMetadataController : public QObject {
    Q_OBJECT
public:
    // The browse module's controller (not owned; it outlives this object's
    // use, or is null and every request does nothing).
    explicit BRCommonMetadataController(BRController* controller);
    ~BRCommonMetadataController() override;

    void connectWidgets();
    void disconnectWidgets();
    bool widgetsConnected() const { return mConnected; }

    // Shows the colour-label menu and answers the chosen action (null when
    // none was chosen). Default: the menu runs modally at the cursor; tests
    // pick an action instead.
    using MenuRunner = std::function<QAction*(QMenu* menu)>;
    static void setMenuRunner(MenuRunner runner);

    // Repaints the colour button with a label (no colour for none).
    void paintColorButton(const QString& label);

signals:
    void updateMetadataGUISignal(int rating, int userFlag, const QString& label);

public slots:
    void onRatingWidgetChanged(int rating);
    void onLikeDislikeWidgetChanged(BrowserItemUserFlag state);
    void onColorButtonPressed();
    void onColorWidgetChanged();
    void onUpdateMetadataGUI(int rating, int userFlag, const QString& label);

private:
    QPointer<BRController> mController;
    bool mConnected = false;
    QMetaObject::Connection mRatingConnection;
    QMetaObject::Connection mLikeConnection;
    QMetaObject::Connection mColorConnection;
};
