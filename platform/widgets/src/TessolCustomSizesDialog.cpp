/*
 * Edits a list of named sizes in a table with one row per size. The table itself is the store:
 * rows are put in by populatePresetList() or the Add button and read back as text by
 * getcustomSizesValues(), which drops unusable ones. setUnitsList() has to come before the rows
 * are filled, because each row copies the units into its own combo box. exec() either runs the
 * dialog or, when a value responder is in use, passes the rows to it and rebuilds the table from
 * the answer.
 */
#include "vx/widgets/TessolCustomSizesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vx/widgets/TessolDialogSeam.h"

namespace {

// The order matches the header labels and the four columns set up in the constructor.
enum Column { kName, kWidth, kHeight, kUnit };

} // namespace

TessolCustomSizesDialog::TessolCustomSizesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), mTable(new QTableWidget(0, 4, this)) {
    setWindowTitle(tr("Custom Sizes"));
    mTable->setHorizontalHeaderLabels({tr("Name"), tr("Width"), tr("Height"), tr("Units")});
    mTable->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    mTable->verticalHeader()->hide();
    auto* add = new QPushButton(tr("Add"), this);
    auto* remove = new QPushButton(tr("Remove"), this);
    connect(add, &QPushButton::clicked, this, &TessolCustomSizesDialog::addRow);
    connect(remove, &QPushButton::clicked, this, [this] { removeRow(mTable->currentRow()); });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mTable);
    layout->addLayout(rowButtons);
    layout->addWidget(box);
}

// Rows that already exist keep the units they were built with.
void TessolCustomSizesDialog::setUnitsList(const QStringList& units) {
    mUnits = units;
}

void TessolCustomSizesDialog::addRowWith(const QString& name, double width, double height,
                                         const QString& unit) {
    const int row = mTable->rowCount();
    mTable->insertRow(row);
    mTable->setItem(row, kName, new QTableWidgetItem(name));
    mTable->setItem(row, kWidth, new QTableWidgetItem(QString::number(width)));
    mTable->setItem(row, kHeight, new QTableWidgetItem(QString::number(height)));
    auto* units = new QComboBox(mTable);
    units->addItems(mUnits);
    // A unit missing from the list is added to this row's box alone, so a stored size keeps its
    // unit.
    if (!unit.isEmpty() && !mUnits.contains(unit)) units->addItem(unit);
    units->setCurrentText(unit);
    mTable->setCellWidget(row, kUnit, units);
}

void TessolCustomSizesDialog::populatePresetList(const QStringList& names, const QList<double>& widths,
                                                 const QList<double>& heights, const QStringList& units) {
    mTable->setRowCount(0);
    // Lists of unequal length are cut to the shortest: with 3 names and 2 widths, at most 2 rows
    // are made.
    const int rows = std::min({names.size(), widths.size(), heights.size(), units.size()});
    for (int i = 0; i < rows; ++i) {
        // The negated comparisons reject NaN as well as zero and negative sizes.
        if (names[i].trimmed().isEmpty() || !(widths[i] > 0) || !(heights[i] > 0)) continue;
        addRowWith(names[i], widths[i], heights[i], units[i]);
    }
}

void TessolCustomSizesDialog::setDefaultWidthHeightUnits(double width, double height, const QString& unit) {
    mDefaultWidth = width;
    mDefaultHeight = height;
    mDefaultUnit = unit;
}

void TessolCustomSizesDialog::addRow() {
    // Numbered from the row count, so with two rows present the new one is "Custom 3".
    addRowWith(tr("Custom %1").arg(mTable->rowCount() + 1), mDefaultWidth, mDefaultHeight, mDefaultUnit);
}

void TessolCustomSizesDialog::removeRow(int row) {
    // currentRow() is -1 when no cell is current, and Remove then does nothing.
    if (row >= 0 && row < mTable->rowCount()) mTable->removeRow(row);
}

int TessolCustomSizesDialog::rowCount() const {
    return mTable->rowCount();
}

// The four lists are filled in step, so the same index means the same size in each. Any pointer
// may be null, and the result can be shorter than rowCount().
void TessolCustomSizesDialog::getcustomSizesValues(QStringList* names, QList<double>* widths,
                                                   QList<double>* heights, QStringList* units) const {
    QStringList n, u;
    QList<double> w, h;
    for (int row = 0; row < mTable->rowCount(); ++row) {
        const QString name =
            mTable->item(row, kName) ? mTable->item(row, kName)->text().trimmed() : QString();
        // These stay false when a cell has no item, which makes the check below skip the row.
        bool okW = false, okH = false;
        const double width = mTable->item(row, kWidth) ? mTable->item(row, kWidth)->text().toDouble(&okW) : 0;
        const double height =
            mTable->item(row, kHeight) ? mTable->item(row, kHeight)->text().toDouble(&okH) : 0;
        // A row the user left without a name or a usable size is not a size.
        if (name.isEmpty() || !okW || !okH || !(width > 0) || !(height > 0) || !std::isfinite(width) ||
            !std::isfinite(height))
            continue;
        auto* combo = qobject_cast<QComboBox*>(mTable->cellWidget(row, kUnit));
        n.append(name);
        w.append(width);
        h.append(height);
        u.append(combo ? combo->currentText() : mDefaultUnit);
    }
    // Written once the whole table has been read, replacing whatever the caller's lists held.
    if (names) *names = n;
    if (widths) *widths = w;
    if (heights) *heights = h;
    if (units) *units = u;
}

int TessolCustomSizesDialog::exec() {
    // Without a responder this is the ordinary modal dialog.
    if (!TessolDialogSeam::usesValueResponder()) return QDialog::exec();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("custom-sizes");
    request.title = windowTitle();
    QVariantList rows;
    QStringList n, u;
    QList<double> w, h;
    getcustomSizesValues(&n, &w, &h, &u);
    for (int i = 0; i < n.size(); ++i)
        rows.append(QVariantMap{{"name", n[i]}, {"width", w[i]}, {"height", h[i]}, {"unit", u[i]}});
    request.initial = rows;
    QVariant answer;
    if (!TessolDialogSeam::askValue(request, &answer)) {
        // The table is left as it was. setResult() makes result() agree with the return value but
        // sends no accepted or rejected signal.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    mTable->setRowCount(0);
    // An answer that is not a list leaves the table empty. Missing keys turn into an empty name or
    // a zero size; such rows are shown here but dropped by getcustomSizesValues().
    for (const QVariant& v : answer.toList()) {
        const QVariantMap row = v.toMap();
        addRowWith(row.value("name").toString(), row.value("width").toDouble(),
                   row.value("height").toDouble(), row.value("unit").toString());
    }
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

#include "vx/widgets/moc_TessolCustomSizesDialog.cpp"
