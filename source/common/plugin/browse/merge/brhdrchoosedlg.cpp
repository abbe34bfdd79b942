/*
 * Builds the dialog from one table of four looks, giving each a column with a button and a
 * description. A click emits the look's index and text and then accepts the dialog, so a caller
 * has to connect to the signals before showing it.
 */
#include "brhdrchoosedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

BRHDRChooseDlg::BRHDRChooseDlg(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRHDRChooseDlg"));
    setWindowTitle(tr("Choose HDR Default"));
    resize(614, 286);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    auto* choose = new QLabel(
        tr("Choose your preferred default look. These settings can be adjusted at any time."), this);
    choose->setObjectName(QStringLiteral("mChooseLabel"));
    outer->addWidget(choose);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("mBottomWidget"));
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    struct Look {
        const char* text;
        const char* description;
        const char* name;
    };
    // The position in this table is the index lookClicked reports, so the order has to stay in
    // step with the looks' numbering. QT_TR_NOOP only marks the texts for translation; tr() below
    // looks them up when the dialog is built.
    static const Look looks[] = {
        {QT_TR_NOOP("Natural"), QT_TR_NOOP("Modest tonal mapping with no automatic adjustments."),
         "mNatural"},
        {QT_TR_NOOP("Natural Auto"), QT_TR_NOOP("Modest tonal mapping with automatic tone adjustments."),
         "mNaturalAuto"},
        {QT_TR_NOOP("Surreal"),
         QT_TR_NOOP("Strong tonal mapping with enhanced details and color. No automatic adjustments"),
         "mSurreal"},
        {QT_TR_NOOP("Surreal Auto"),
         QT_TR_NOOP("Strong tonal mapping with enhanced details, color and automatic tonal adjustments."),
         "mSurrealAuto"},
    };
    for (int i = 0; i < 4; ++i) {
        // The table's name is the stem of the column's object names: "mNatural" gives
        // "mNaturalWidget", "mNaturalToolButton" and "mNaturalLabel".
        const QString name = QString::fromLatin1(looks[i].name);
        auto* column = new QWidget(bottom);
        column->setObjectName(name + QStringLiteral("Widget"));
        column->setMinimumSize(100, 100);
        auto* box = new QVBoxLayout(column);
        box->setSpacing(2);
        auto* button = new QToolButton(column);
        button->setObjectName(name + QStringLiteral("ToolButton"));
        const QString text = tr(looks[i].text);
        button->setText(text);
        button->setMinimumSize(120, 60);
        auto* label = new QLabel(tr(looks[i].description), column);
        label->setObjectName(name + QStringLiteral("Label"));
        label->setMaximumWidth(140);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setIndent(8);
        box->addWidget(button);
        box->addWidget(label, 1);
        row->addWidget(column);
        // Index and text are captured by value because the loop is long over when the click comes.
        // The signals go out before accept(), so directly connected receivers have the choice
        // before the dialog closes.
        connect(button, &QToolButton::clicked, this, [this, i, text] {
            emit lookClicked(i);
            emit buttonClicked(text);
            accept();
        });
    }
    outer->addWidget(bottom, 100);
}
