/*
 * Asks the user for a preset name and a choice of metadata blocks, and ends with Accepted only
 * once both pass refusal(). Set the name validator and the start values before run(), then read
 * the result with values(). run() either shows the modal dialog, where OK leads to accept(), or
 * loops in runThroughSeam(), which puts the answers into the same two widgets. Both ways read the
 * widgets back before the check, so what was checked is what values() returns.
 */
#include "brsavemetadatapresetdialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantList>
#include <QVariantMap>

#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolMetaDataBlockSelectionPane.h"

namespace {

// A responder that keeps giving refused answers would otherwise never end.
constexpr int kMaxAttempts = 50;

// Position i of the list is block i; runThroughSeam() reads an answer's list back by the same
// positions, so the order must stay the same in both places.
QVariantList blocksToList(const VXExploreMetadataBlocks& blocks) {
    QVariantList list;
    for (int i = 0; i < VXExploreMetadataBlocks::kCount; ++i)
        list << blocks.has(i);
    return list;
}

} // namespace

BRSaveMetaDataPresetDialog::BRSaveMetaDataPresetDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRSaveMetaDataPresetDialog"));
    setWindowTitle(tr("Save Metadata Preset"));
    resize(390, 350);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumSize(0, 200);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(2);
    layout->setContentsMargins(20, 10, 20, 10);

    mName = new QLineEdit(this);
    mName->setObjectName(QStringLiteral("mPresetName"));
    mName->setMinimumWidth(350);
    // The limit also holds for setText(): a name of 300 characters handed to setValues() is cut to
    // its first 256.
    mName->setMaxLength(kMaxNameLength);
    mName->setPlaceholderText(tr("Preset Name"));
    // A preset's name is stored as a file's would be: what no file name may
    // hold cannot be typed, "*" (the modified mark of the preset lists) among
    // them.
    mName->setValidator(new TessolFilePathValidator(mName));
    layout->addWidget(mName);

    auto* label = new QLabel(tr("Save What?"), this);
    label->setObjectName(QStringLiteral("label_2"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setMinimumHeight(22);
    layout->addWidget(label);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox_2"));
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    group->setMinimumSize(300, 240);
    group->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    mBlocks = new TessolMetaDataBlockSelectionPane(group);
    mBlocks->setObjectName(QStringLiteral("mSettingsPane"));
    mBlocks->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    mBlocks->setMinimumHeight(230);
    mBlocks->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    mBlocks->setBaseSize(0, 210);
    groupLayout->addWidget(mBlocks);
    layout->addWidget(group);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("mButtonBox"));
    layout->addWidget(box);
    // The layout keeps the dialog at its size hint, so the user cannot resize it; the minimum
    // sizes of the name field and the block pane thereby set how large it gets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(box, &QDialogButtonBox::accepted, this, &BRSaveMetaDataPresetDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &BRSaveMetaDataPresetDialog::reject);
    // A dialog that gets no setValues() call starts from this selection.
    mBlocks->selectAll(true);
}

void BRSaveMetaDataPresetDialog::setNameValidator(std::function<bool(const QString&)> validator) {
    mValidator = std::move(validator);
}

// setText() does not go through the field's validator, so a name set here may hold characters that
// could not be typed; refusal() checks for "*" again for that reason.
void BRSaveMetaDataPresetDialog::setValues(const QString& name, const VXExploreMetadataBlocks& blocks) {
    mName->setText(name);
    mBlocks->setBlocks(blocks);
}

void BRSaveMetaDataPresetDialog::values(QString* name, VXExploreMetadataBlocks* blocks) const {
    // Either pointer may be null when the caller wants only the other value.
    if (name) *name = mName->text().trimmed();
    if (blocks) mBlocks->blocks(blocks);
}

// The first check that fails decides the message. The name " a* " with no block selected is
// trimmed to "a*" and reported for its "*", not for the missing blocks. The validator therefore
// sees only trimmed names that are not empty and hold no "*".
QString BRSaveMetaDataPresetDialog::refusal(const QString& name,
                                            const VXExploreMetadataBlocks& blocks) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return tr("Failed to save preset. Please enter a preset name.");
    // The preset lists mark a modified preset with a trailing "*"; a name
    // holding one would read as another preset, and clearing the mark would
    // cut it off the name.
    if (trimmed.contains(QLatin1Char('*')))
        return tr("Failed to save preset. The preset name cannot contain '*'.");
    // An empty std::function must not be called, so without a validator this check is left out.
    if (mValidator && !mValidator(trimmed))
        return tr("Failed to save preset. The preset name must be unique.");
    if (!blocks.any()) return tr("Failed to save preset.  At least one setting must be selected.");
    return QString();
}

void BRSaveMetaDataPresetDialog::reportRefusal(const QString& message) {
    TessolMessageBox::critical(this, tr("Save Metadata Preset"), message, QMessageBox::Ok);
}

void BRSaveMetaDataPresetDialog::reject() {
    QDialog::reject();
}

int BRSaveMetaDataPresetDialog::selectedSettingsCount() const {
    return mBlocks->getSelectedSettingsCount();
}

void BRSaveMetaDataPresetDialog::accept() {
    // Only QDialog::accept() closes the dialog. After a refusal the modal loop goes on, with the
    // name selected so that typing replaces it.
    VXExploreMetadataBlocks blocks;
    mBlocks->blocks(&blocks);
    const QString message = refusal(mName->text(), blocks);
    if (message.isEmpty()) return QDialog::accept();
    reportRefusal(message);
    mName->setFocus();
    mName->selectAll();
}

bool BRSaveMetaDataPresetDialog::run() {
    if (TessolDialogSeam::usesValueResponder()) return runThroughSeam();
    return exec() == QDialog::Accepted;
}

bool BRSaveMetaDataPresetDialog::runThroughSeam() {
    TessolValueDialogRequest request;
    request.kind = QString::fromLatin1(kRequestKind);
    request.title = windowTitle();
    // Attempts count from 0 to 49. From the second one on, the request carries the last refusal in
    // its error and the refused values as its initial ones.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        VXExploreMetadataBlocks blocks;
        mBlocks->blocks(&blocks);
        request.initial = QVariantMap{{QStringLiteral("name"), mName->text()},
                                      {QStringLiteral("blocks"), blocksToList(blocks)}};
        request.attempt = attempt;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) break;
        // The answer goes into the fields as the user's typing and ticking
        // would.
        if (answer.type() == QVariant::Map) {
            const QVariantMap map = answer.toMap();
            // A map without "name" empties the field and is then refused for the missing name,
            // while a map without "blocks" keeps the current selection.
            mName->setText(map.value(QStringLiteral("name")).toString());
            if (map.contains(QStringLiteral("blocks"))) {
                const QVariantList list = map.value(QStringLiteral("blocks")).toList();
                VXExploreMetadataBlocks chosen;
                // A list may be shorter or longer than the block count: three entries set blocks 0
                // to 2 and the others stay as a new VXExploreMetadataBlocks has them, and surplus
                // entries are not read.
                for (int i = 0; i < VXExploreMetadataBlocks::kCount && i < list.size(); ++i)
                    chosen.set(i, list.at(i).toBool());
                mBlocks->setBlocks(chosen);
            }
        } else {
            mName->setText(answer.toString());
        }
        // Read back from the pane instead of using the answer, as accept() does.
        mBlocks->blocks(&blocks);
        const QString message = refusal(mName->text(), blocks);
        if (message.isEmpty()) {
            // No exec() ran here, so the result is set by hand to make result() agree with the
            // returned value.
            setResult(QDialog::Accepted);
            return true;
        }
        reportRefusal(message);
        request.error = message;
    }
    setResult(QDialog::Rejected);
    return false;
}

#include "moc_brsavemetadatapresetdialog.cpp"
