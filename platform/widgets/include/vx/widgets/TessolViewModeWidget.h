#pragma once
// The view-mode buttons of the footer: grid, detail, filmstrip, compare and
// map. Buttons can be shown, hidden, enabled and checked one by one;
// checking one from code does not emit.

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class TessolToolButton;

class TessolViewModeWidget : public QWidget {
    Q_OBJECT
public:
    enum ViewMode {
        kViewModeGrid = 0,
        kViewModeDetail = 1,
        kViewModeFilmstrip = 2,
        kViewModeCompare = 3,
        kViewModeMap = 4
    };
    Q_ENUM(ViewMode)
    static constexpr int kViewModeCount = 5;

    explicit TessolViewModeWidget(QWidget* parent = nullptr);

    void setViewModeButtonVisible(ViewMode mode, bool visible);
    bool isViewModeButtonVisible(ViewMode mode) const;
    // Checks the button of a mode (the others are unchecked); emit false does
    // not emit viewModeButtonClicked.
    void setViewModeButtonChecked(ViewMode mode, bool emitSignal);
    void setViewModeButtonEnabled(ViewMode mode, bool enabled);
    // The checked mode; -1 when none.
    int checkedViewMode() const;
    TessolToolButton* button(ViewMode mode) const;

signals:
    void viewModeButtonClicked(TessolViewModeWidget::ViewMode mode);

private:
    QButtonGroup* mGroup;
    TessolToolButton* mButtons[kViewModeCount] = {};
};

Q_DECLARE_METATYPE(TessolViewModeWidget::ViewMode)
