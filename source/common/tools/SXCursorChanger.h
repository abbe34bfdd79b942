#pragma once
// Sets the tools' cursors on the view widget it was given, and remembers
// the last one (without a widget it only remembers). The named cursors are
// the widget library's drawn images; a missing image gives the arrow. The
// tool manager owns one; browse's views make short-lived ones.

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "vx/moduleframework/KMFToolManager.h"

class SXCursorChanger : public QObject, public KMFCursorChanger {
    Q_OBJECT
public:
    explicit SXCursorChanger(QWidget* widget = nullptr);

    void setWidget(QWidget* widget) { mWidget = widget; }
    QWidget* widget() const { return mWidget.data(); }

    void SetCursor(const QCursor& cursor) override;
    void SetCursorImage(const QString& resource, int hotX, int hotY) override;
    QCursor GetCursor() const override;
    void SetBlankCursor() override;
    void SetArrowCursor() override;
    void SetCrossCursor() override;

private:
    QPointer<QWidget> mWidget;
    QCursor mCursor;
};
