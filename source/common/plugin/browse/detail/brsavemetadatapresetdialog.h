#pragma once
// The dialog that names a metadata preset and chooses the metadata blocks
// it keeps: a name field over the block selection, OK and Cancel. OK checks
// the name (not empty once trimmed, no "*", which marks a modified preset
// in the preset lists, and what the name validator says) and that at least
// one block is selected; a refusal is reported in a message box and the
// dialog stays open.
//
// Headless runs answer it through TessolDialogSeam's value responder as a
// "metadata-preset-save" request whose initial value is a map of "name"
// (text) and "blocks" (a list of eleven booleans in block order); the
// answer is the name as text, or such a map. A refused answer is asked
// again with the message in the request's error.

#include <QDialog>
#include <QString>

#include <functional>

#include "vx/framework/VXExploreMetadataBlocks.h"

class QLineEdit;
class QPushButton;
class TessolMetaDataBlockSelectionPane;

class BRSaveMetaDataPresetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRequestKind = "metadata-preset-save";
    // The longest name the field takes.
    static constexpr int kMaxNameLength = 256;

    explicit BRSaveMetaDataPresetDialog(QWidget* parent);

    // Answers whether a trimmed name may be used; none: every name may.
    void setNameValidator(std::function<bool(const QString&)> validator);
    void setValues(const QString& name, const VXExploreMetadataBlocks& blocks);
    // Modal; true when accepted.
    bool run();
    bool execAccepted() { return run(); }
    // How many blocks are selected.
    int selectedSettingsCount() const;
    // The name trimmed, the selected blocks.
    void values(QString* name, VXExploreMetadataBlocks* blocks) const;

public slots:
    void accept() override;
    void reject() override;

public:
    TessolMetaDataBlockSelectionPane* blockSelection() const { return mBlocks; }
    QLineEdit* nameField() const { return mName; }

private:
    // Empty when the values may be saved, otherwise the message to show.
    QString refusal(const QString& name, const VXExploreMetadataBlocks& blocks) const;
    void reportRefusal(const QString& message);
    bool runThroughSeam();

    QLineEdit* mName = nullptr;
    TessolMetaDataBlockSelectionPane* mBlocks = nullptr;
    std::function<bool(const QString&)> mValidator;
};
