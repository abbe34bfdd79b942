#include "vx/widgets/TessolFilterInfoPane.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vx/widgets/TessolControls.h"

TessolFilterInfoPane::TessolFilterInfoPane(QWidget* parent)
    : QWidget(parent), mTitle(new QLabel(this)), mDescription(new QLabel(this)), mKeywords(new QLabel(this)),
      mCopyright(new QLabel(this)) {
    setObjectName(QStringLiteral("TessolFilterInfoPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    mTitle->setObjectName(QStringLiteral("filterInfoTitle"));
    mDescription->setObjectName(QStringLiteral("filterInfoDescription"));
    mKeywords->setObjectName(QStringLiteral("filterInfoKeywords"));
    mCopyright->setObjectName(QStringLiteral("filterInfoCopyright"));
    for (QLabel* label : {mTitle, mDescription, mKeywords, mCopyright}) {
        label->setWordWrap(true);
        // Plain text shows markup characters in a filter's texts as written instead of having Qt
        // interpret them.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(label);
    }
    // Takes up the spare height, so the labels stay together at the top.
    layout->addStretch(1);
    initialize(TessolFont::mainFont());
}

void TessolFilterInfoPane::initialize(const QFont& font) {
    for (QLabel* label : {mDescription, mKeywords, mCopyright})
        label->setFont(font);
    // The title keeps the large font whatever font is passed in.
    mTitle->setFont(TessolFont::largeFont());
}

void TessolFilterInfoPane::setTitle(const QString& name) {
    mTitle->setText(name);
}

void TessolFilterInfoPane::setContent(const QString& classID, const QString& description,
                                      const QString& copyright, const QStringList& keywords) {
    mClassID = classID;
    mDescription->setText(description);
    mKeywords->setText(keywords.isEmpty() ? QString()
                                          : tr("Keywords: %1").arg(keywords.join(QStringLiteral(", "))));
    // A hidden label gives up its place in the layout, so a filter without keywords leaves no gap.
    mKeywords->setVisible(!keywords.isEmpty());
    mCopyright->setText(copyright);
    mCopyright->setVisible(!copyright.isEmpty());
}

QString TessolFilterInfoPane::title() const {
    return mTitle->text();
}

QString TessolFilterInfoPane::description() const {
    return mDescription->text();
}

#include "vx/widgets/moc_TessolFilterInfoPane.cpp"
