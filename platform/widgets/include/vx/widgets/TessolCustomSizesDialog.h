#pragma once
// The user's list of custom sizes: rows of name, width, height and unit,
// which he adds, edits and removes. exec() goes through TessolDialogSeam
// (kind "custom-sizes"): a headless answer is a QVariantList of rows, each
// a QVariantMap with "name", "width", "height" and "unit".

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

class TessolCustomSizesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TessolCustomSizesDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // The unit names offered for each row.
    void setUnitsList(const QStringList& units);
    QStringList unitsList() const { return mUnits; }
    // The rows: the four lists are read in step; rows past the shortest
    // list, with an empty name or a size not above 0, are skipped.
    void populatePresetList(const QStringList& names, const QList<double>& widths,
                            const QList<double>& heights, const QStringList& units);
    // What a new row starts with.
    void setDefaultWidthHeightUnits(double width, double height, const QString& unit);
    // The rows after the dialog ran.
    void getcustomSizesValues(QStringList* names, QList<double>* widths, QList<double>* heights,
                              QStringList* units) const;
    // Adds a row with the defaults (the Add button).
    void addRow();
    void removeRow(int row);
    int rowCount() const;

    int exec() override;

private:
    void addRowWith(const QString& name, double width, double height, const QString& unit);

    QTableWidget* mTable;
    QStringList mUnits;
    double mDefaultWidth = 0.0;
    double mDefaultHeight = 0.0;
    QString mDefaultUnit;
};
