#pragma once
// The row of group buttons above the left panel of the layers and resize
// layouts; each button selects a page of the group stack below it.

#include <QMap>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

class TessolGroupButtonsWidget : public QWidget {
    Q_OBJECT
public:
    // Buttons as bits of setGroupButtons.
    enum GroupButton {
        kNoGroupButton = 0,
        kLayersButton = 1,
        kBrowseButton = 2,
        kPresetsButton = 4,
        kExtrasButton = 8
    };
    Q_ENUM(GroupButton)

    explicit TessolGroupButtonsWidget(QWidget* parent = nullptr);
    // Shows the buttons whose bits are set, in bit order.
    void setGroupButtons(int buttons);
    int groupButtons() const { return mButtons; }
    // The button of a group; null when it is not shown.
    QAbstractButton* toolButton(int button) const;

signals:
    void groupButtonClicked(int button);

private:
    QHBoxLayout* mLayout;
    QButtonGroup* mGroup;
    QMap<int, QAbstractButton*> mByBit;
    int mButtons = 0;
};
