#include "brimportaddmetadatapane.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVariant>

#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

TessolLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* l = new TessolLabel(text, parent);
    l->setMinimumWidth(78);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

BRImportAddMetaDataPane::BRImportAddMetaDataPane(QWidget* parent)
    : TessolPaneControlsWidget(tr("Add Metadata"), parent) {
    setObjectName(QStringLiteral("BRImportAddMetaDataPane"));
    mBody = new QWidget(this);
    auto* form = new QFormLayout(mBody);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(0, 2, 6, 4);
    auto line = [this](const char* name) {
        auto* e = new TessolLineEdit(mBody);
        e->setObjectName(QLatin1String(name));
        e->setMinimumSize(160, 18);
        return e;
    };
    mAuthorEdit = line("mAuthorEdit");
    mCopyrightEdit = line("mCopyrightEdit");
    mAddKeywordEdit = line("mAddKeywordEdit");
    mKeywordsText = new QPlainTextEdit(mBody);
    mKeywordsText->setObjectName(QStringLiteral("mKeywordsText"));
    mKeywordsText->setMinimumWidth(160);
    mKeywordsText->setFixedHeight(66);
    mDescriptionText = new QPlainTextEdit(mBody);
    mDescriptionText->setObjectName(QStringLiteral("mDescriptionText"));
    mDescriptionText->setFixedHeight(44);
    form->addRow(fieldLabel(tr("Author"), mBody), mAuthorEdit);
    form->addRow(fieldLabel(tr("Copyright"), mBody), mCopyrightEdit);
    form->addRow(fieldLabel(tr("Add Keyword"), mBody), mAddKeywordEdit);
    auto* keywordsLabel = fieldLabel(tr("Keywords"), mBody);
    keywordsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    form->addRow(keywordsLabel, mKeywordsText);
    form->addRow(fieldLabel(tr("Description"), mBody), mDescriptionText);
    setControls(mBody);
    setOnOffVisible(true);
    setOnOffCheckedAndBlockSignals(false);
    mBody->setEnabled(false);
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mResetButton"));
    setRightHeaderWidget(reset);
    connect(reset, &QAbstractButton::clicked, this, &BRImportAddMetaDataPane::onReset);
    for (TessolLineEdit* e : {mAuthorEdit, mCopyrightEdit})
        connect(e, &QLineEdit::editingFinished, this, &BRImportAddMetaDataPane::onEditingFinished);
    // Return adds the keyword and goes no further (the dialog would take
    // it for its default button).
    mAddKeywordEdit->installEventFilter(this);
    for (QPlainTextEdit* t : {mKeywordsText, mDescriptionText})
        connect(t, &QPlainTextEdit::textChanged, this, &BRImportAddMetaDataPane::onEditingFinished);
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, [this](bool on) {
        mBody->setEnabled(on);
        emit paramsChanged();
    });
}

QStringList BRImportAddMetaDataPane::parseList(const QString& text) {
    QStringList out;
    QString part;
    auto flush = [&] {
        const QString t = part.trimmed();
        if (!t.isEmpty() && !out.contains(t)) out << t;
        part.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\n'))
            flush();
        else
            part += c;
    }
    flush();
    return out;
}

std::optional<VXExploreMetadataProperties> BRImportAddMetaDataPane::currentMetadata() const {
    if (!isOnOffChecked()) return std::nullopt;
    VXExploreMetadataProperties m;
    m.artists = parseList(mAuthorEdit->text());
    m.copyright = mCopyrightEdit->text().trimmed();
    m.keywords = parseList(mKeywordsText->toPlainText());
    m.description = mDescriptionText->toPlainText().trimmed();
    return m;
}

bool BRImportAddMetaDataPane::updateParams(BRImportParams* params) {
    if (!params) return true;
    params->mMetadataSettingsEnabled = isOnOffChecked();
    params->setMetadata(currentMetadata());
    return true;
}

void BRImportAddMetaDataPane::showMetadata(const VXExploreMetadataProperties& m) {
    const QSignalBlocker a(mAuthorEdit), b(mCopyrightEdit), c(mKeywordsText), d(mDescriptionText);
    mAuthorEdit->setText(m.artists.join(QStringLiteral("; ")));
    mCopyrightEdit->setText(m.copyright);
    mKeywordsText->setPlainText(m.keywords.join(QStringLiteral(", ")));
    mDescriptionText->setPlainText(m.description);
}

void BRImportAddMetaDataPane::setParams(const BRImportParams* params, bool) {
    if (!params) return;
    setOnOffCheckedAndBlockSignals(params->mMetadataSettingsEnabled);
    mBody->setEnabled(params->mMetadataSettingsEnabled);
    showMetadata(params->metadata() ? *params->metadata() : VXExploreMetadataProperties());
}

void BRImportAddMetaDataPane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    if (prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneEnabled, &v)) {
        setOnOffCheckedAndBlockSignals(v.toBool());
        mBody->setEnabled(v.toBool());
    }
    if (prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneExpanded, &v))
        setExpanded(v.toBool());
}

void BRImportAddMetaDataPane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneEnabled, isOnOffChecked());
}

bool BRImportAddMetaDataPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mAddKeywordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onAddKeyword();
            return true;
        }
    }
    return TessolPaneControlsWidget::eventFilter(watched, event);
}

void BRImportAddMetaDataPane::onEditingFinished() {
    emit paramsChanged();
}

void BRImportAddMetaDataPane::onAddKeyword() {
    const QStringList added = parseList(mAddKeywordEdit->text());
    mAddKeywordEdit->clear();
    if (added.isEmpty()) return;
    QStringList all = parseList(mKeywordsText->toPlainText());
    for (const QString& k : added)
        if (!all.contains(k)) all << k;
    mKeywordsText->setPlainText(all.join(QStringLiteral(", ")));
}

void BRImportAddMetaDataPane::onReset() {
    showMetadata(VXExploreMetadataProperties());
    emit paramsChanged();
}

void BRImportAddMetaDataPane::setField(const QString& name, const QString& value) {
    if (name == QLatin1String("author")) {
        mAuthorEdit->setText(value);
    } else if (name == QLatin1String("copyright")) {
        mCopyrightEdit->setText(value);
    } else if (name == QLatin1String("keywords")) {
        mKeywordsText->setPlainText(value);
    } else if (name == QLatin1String("addKeyword")) {
        mAddKeywordEdit->setText(value);
        onAddKeyword();
    } else if (name == QLatin1String("description")) {
        mDescriptionText->setPlainText(value);
    }
    emit paramsChanged();
}
