/*
 * Shows a row of exclusive, checkable buttons chosen by a bit mask. setGroupButtons() rebuilds the
 * row, and a button's bit serves as its group id, its key in mByBit and the argument of
 * groupButtonClicked().
 */
#include "vx/widgets/TessolGroupButtonsWidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>

#include "vx/widgets/TessolToolButton.h"

TessolGroupButtonsWidget::TessolGroupButtonsWidget(QWidget* parent)
    : QWidget(parent), mLayout(new QHBoxLayout(this)), mGroup(new QButtonGroup(this)) {
    mLayout->setContentsMargins(4, 2, 4, 2);
    mLayout->setSpacing(0);
    mLayout->addStretch(1);
    mGroup->setExclusive(true);
}

void TessolGroupButtonsWidget::setGroupButtons(int buttons) {
    for (QAbstractButton* b : mByBit) {
        mGroup->removeButton(b);
        // Deleting a button also takes it out of the layout and drops its connection.
        delete b;
    }
    mByBit.clear();
    mButtons = buttons;
    const struct {
        int bit;
        const char* text;
    } rows[] = {{kLayersButton, QT_TR_NOOP("Layers")},
                {kBrowseButton, QT_TR_NOOP("Browse")},
                {kPresetsButton, QT_TR_NOOP("Presets")},
                {kExtrasButton, QT_TR_NOOP("Extras")}};
    QList<TessolToolButton*> shown;
    for (const auto& r : rows) {
        if (!(buttons & r.bit)) continue;
        auto* b = new TessolToolButton(this);
        b->setText(tr(r.text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setCheckable(true);
        // Inserts before the stretch, which stays last and pushes the buttons to the left: the
        // first goes to index 0, the next to 1.
        mLayout->insertWidget(mLayout->count() - 1, b);
        mGroup->addButton(b, r.bit);
        mByBit.insert(r.bit, b);
        shown << b;
        const int bit = r.bit;
        connect(b, &QAbstractButton::clicked, this, [this, bit] { emit groupButtonClicked(bit); });
    }
    // The end styles depend on the final number of buttons, so they are set after the loop: one
    // button gets the single style, three get first, middle and last.
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->setButtonStyle(shown.size() == 1       ? TessolToolButton::kStyleSingle
                                 : i == 0                ? TessolToolButton::kStyleGroupFirst
                                 : i + 1 == shown.size() ? TessolToolButton::kStyleGroupLast
                                                         : TessolToolButton::kStyleGroupMiddle);
}

// Null for a bit that is not shown.
QAbstractButton* TessolGroupButtonsWidget::toolButton(int button) const {
    return mByBit.value(button);
}

#include "vx/widgets/moc_TessolGroupButtonsWidget.cpp"
