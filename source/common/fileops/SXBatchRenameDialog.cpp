/*
 * Asks for a naming pattern and turns a list of file locations into old and new path pairs;
 * nothing is renamed on disk here. Showing the dialog loads the stored rules into the rename
 * widget, and Apply runs computeNewNames, then validateNewNames, and keeps the result in mEntries
 * if both succeed. The path getters read mEntries, so they have nothing to give before a
 * successful Apply. The function installed in SXFileOpService runs the dialog modally and hands
 * the pairs back to the service.
 */
#include "SXBatchRenameDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "SXRenameEngine.h"
#include "SXRenameWidget.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/VXTheme.h"

namespace {

// A catalog copy of the file's record for the rename tokens (one reference
// for the caller), or null when the catalog does not know it.
VXExploreBaseItem* recordOf(const SXFileOpLocation& location) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return nullptr;
    VXExploreKey key = location.key;
    // A location without a valid key is looked up by its path, so files that were not picked from
    // the catalog can still supply tokens.
    if (!key.isValid() && catalog->keyFromPath(location.path, &key) != kVXNoErr) return nullptr;
    VXExploreBaseItem* item = nullptr;
    if (catalog->readCopy(key, 0, &item) != kVXNoErr) return nullptr;
    return item;
}

// Takes the part after the last dot, without the dot: "a.tar.gz" gives "gz", and a name without a
// dot gives an empty string. computeNewNames pairs it with completeBaseName, which gives "a.tar",
// so the two together cover the whole name.
QString extensionOf(const VXQtPath& path) {
    return QFileInfo(path.toString()).suffix();
}

} // namespace

SXBatchRenameDialog::SXBatchRenameDialog(QWidget* parent, const QList<SXFileOpLocation>& items,
                                         IQueryToolsForRawPlusJpg* resolver)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mItems(items),
      mResolver(resolver) {
    setObjectName(QStringLiteral("SXBatchRenameDialog"));
    setWindowTitle(tr("Rename"));
    resize(500, 167);
    // Equal minimum and maximum widths fix the width at 500 while the height can still grow with
    // the rename widget.
    setMinimumSize(500, 0);
    setMaximumSize(500, QWIDGETSIZE_MAX);
    setStyleSheet(QStringLiteral("SXBatchRenameDialog { background-color: %1; }")
                      .arg(VXTheme::toString(VXTheme::PANE_BACKGROUND_COLOR)));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto* column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* title = new QLabel(tr("Rename Files"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    title->setFont(large);
    column->addWidget(title);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("holder"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    mRenameWidget = new SXRenameWidget(SXRenameRules::kFileNamingCategory, holder);
    holderLayout->addWidget(mRenameWidget);
    column->addWidget(holder);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget"));
    buttons->setMinimumHeight(40);
    auto* row = new QHBoxLayout(buttons);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addStretch();
    mCancelButton = new QPushButton(tr("Cancel"), buttons);
    mCancelButton->setObjectName(QStringLiteral("cancelBtn"));
    mOkButton = new QPushButton(tr("Apply"), buttons);
    mOkButton->setObjectName(QStringLiteral("okBtn"));
    mOkButton->setDefault(true);
    row->addWidget(mCancelButton);
    row->addWidget(mOkButton);
    column->addWidget(buttons);
    column->setContentsMargins(column->contentsMargins().left(), column->contentsMargins().top(),
                               column->contentsMargins().right(), 4);
    outer->addLayout(column);
    outer->addStretch();

    connect(mOkButton, &QPushButton::clicked, this, &SXBatchRenameDialog::onApply);
    connect(mCancelButton, &QPushButton::clicked, this, &SXBatchRenameDialog::reject);

    // The first item alone stands for the batch in the widget: its extension and its catalog
    // record feed the sample, while the count covers all items. Without a catalog record no sample
    // item is set.
    if (!mItems.isEmpty()) {
        SXRenameSettings context;
        context.extension = extensionOf(mItems.first().path);
        context.itemCount = mItems.size();
        mRenameWidget->setRenameContext(context);
        // This reference is held for the dialog's whole life and given back in the destructor.
        mSample = recordOf(mItems.first());
        if (mSample) mRenameWidget->setSampleItem(mSample);
    }
}

SXBatchRenameDialog::~SXBatchRenameDialog() {
    if (mSample) mSample->Release();
}

// The order is that of computeNewNames, raw files first, which can differ from the order of the
// items passed in. Match results by old path, not by index.
QList<VXQtPath> SXBatchRenameDialog::newPaths() const {
    QList<VXQtPath> paths;
    for (const Entry& e : mEntries)
        paths.append(e.newPath);
    return paths;
}

// Returns an empty path when the file is not in the batch or Apply has not succeeded yet.
VXQtPath SXBatchRenameDialog::newPathFor(const VXQtPath& path) const {
    for (const Entry& e : mEntries)
        if (e.location.path == path) return e.newPath;
    return VXQtPath();
}

void SXBatchRenameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    loadStoredRules();
}

void SXBatchRenameDialog::loadStoredRules() {
    const QByteArray stored = SXSettings::sharedInstance()->batchSettingsBM();
    // With nothing stored, the widget keeps the rules it started with.
    if (stored.isEmpty()) return;
    auto* rules = new SXRenameRules;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(stored.constData()), stored.size());
    const VXResult err = rules->fromData(data);
    CFRelease(data);
    // An object that failed to load is replaced by a fresh one, so stored data that cannot be read
    // gives default rules instead of a dialog that fails to open. A cancelled result is handled
    // the same way but not logged.
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        rules->Release();
        rules = new SXRenameRules;
    }
    // Numbering starts at 1 when the rules hold 0, which also covers fresh rules that leave the
    // start at 0.
    if (rules->mSequenceStart == 0) rules->mSequenceStart = 1;
    mRenameWidget->setRenameRules(rules);
    rules->Release();
}

void SXBatchRenameDialog::reject() {
    QDialog::reject();
}

void SXBatchRenameDialog::onApply() {
    if (mRenameWidget->getPattern().isEmpty()) return;
    int failed = 0;
    const QList<Entry> entries = computeNewNames(&failed);
    if (failed > 0) return; // logged where it failed; the dialog stays open
    if (!validateNewNames(entries)) return;
    // Assigned after both checks, so a refused attempt leaves the earlier entries as they were and
    // the user can change the pattern and apply again.
    mEntries = entries;
    auto* rules = new SXRenameRules;
    mRenameWidget->getRenameRules(rules);
    CFDataRef data = rules->toData();
    SXSettings::sharedInstance()->setBatchSettingsBM(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data))));
    CFRelease(data);
    rules->Release();
    // A failure to save the settings is logged and does not stop the batch; the dialog is still
    // accepted with the computed names.
    if (const VXResult err = SXSettings::sharedInstance()->save()) VX_LOG_EVENT(err);
    accept();
}

// Builds one entry per file, numbering by group instead of by file. With a start of 1 and the
// files A.jpg, A.raw and B.raw, where the A files are partners, the order becomes A.raw, B.raw,
// A.jpg; the groups are {A.raw, A.jpg} with number 1 and {B.raw} with number 2. A file whose name
// cannot be made is counted in failed and left out, and the loop goes on so that the other
// failures are found too.
QList<SXBatchRenameDialog::Entry> SXBatchRenameDialog::computeNewNames(int* failed) const {
    *failed = 0;
    // Raw files first, each part in the given order.
    QList<SXFileOpLocation> ordered;
    for (const SXFileOpLocation& l : mItems)
        if (l.isRaw) ordered.append(l);
    for (const SXFileOpLocation& l : mItems)
        if (!l.isRaw) ordered.append(l);
    // Groups: a raw file and its JPEG partner share one number.
    QList<QList<SXFileOpLocation>> groups;
    // Holds indexes into ordered, so a file already taken as a partner does not open a group of
    // its own later.
    QSet<int> placed;
    for (int i = 0; i < ordered.size(); ++i) {
        if (placed.contains(i)) continue;
        placed.insert(i);
        QList<SXFileOpLocation> group{ordered[i]};
        // Without a resolver, a valid key or a partner in this batch, the file forms a group
        // alone.
        if (mResolver && ordered[i].key.isValid()) {
            const VXExploreKey partner = mResolver->pairedKey(ordered[i].key);
            for (int j = 0; partner.isValid() && j < ordered.size(); ++j)
                if (!placed.contains(j) && ordered[j].key == partner) {
                    placed.insert(j);
                    group.append(ordered[j]);
                    break;
                }
        }
        groups.append(group);
    }
    auto* rules = new SXRenameRules;
    mRenameWidget->getRenameRules(rules);
    SXRenameEngine engine;
    SXRenameEngine::SequenceCounter counter;
    counter.current = rules->mSequenceStart;
    counter.total = mItems.size();
    QList<Entry> entries;
    for (const QList<SXFileOpLocation>& group : groups) {
        for (const SXFileOpLocation& member : group) {
            const QString folder = QFileInfo(member.path.toString()).path();
            QString extension = extensionOf(member.path);
            SXRenameEngine::RenameEngineContext context;
            context.maxLength = 250;
            // A file the catalog does not know is still named, with no item set in the context.
            if (VXExploreBaseItem* record = recordOf(member)) {
                context.setItem(record);
                record->Release();
            }
            QString name;
            if (const VXResult err = engine.makeName(counter, rules->mPattern, &name, context)) {
                if (err != kVXErrCancelled)
                    VXLogWithParams(kVXLogError, "SXBatchRenameDialog", err, "No new name for %s",
                                    member.path.toString().toUtf8().constData());
                ++*failed;
                continue;
            }
            if (rules->mCapitalizeExtension) extension = extension.toUpper();
            // A long or empty result keeps a name the file system takes
            // (the same rule as export and batch names).
            name = SXRenameEngine::fitFileName(
                SXRenameEngine::usableBaseName(name, QFileInfo(member.path.toString()).completeBaseName()),
                extension);
            // A file without an extension gets no trailing dot.
            const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
            entries.append({member, VXQtPath(folder + QLatin1Char('/') + fileName)});
        }
        // Advanced after the whole group, which is what gives partners the same number. Moving it
        // into the inner loop would number them apart.
        ++counter.current;
    }
    rules->Release();
    return entries;
}

void SXBatchRenameDialog::refuse(const QString& text) const {
    QWidget* parent = TessolApplication::dialogParent() ? TessolApplication::dialogParent()
                                                        : const_cast<SXBatchRenameDialog*>(this);
    TessolMessageBox::warning(parent, tr("Cannot rename"), text, QMessageBox::Ok);
}

// Checks the whole batch before anything is accepted and stops at the first problem with one
// message. An empty list is turned down without a message.
bool SXBatchRenameDialog::validateNewNames(const QList<Entry>& entries) const {
    if (entries.isEmpty()) return false;
    QSet<QString> seen;
    for (const Entry& e : entries) {
        // The full path is compared, so equal names in different folders are allowed, as are
        // partners that differ in extension.
        const QString key = e.newPath.toString();
        if (seen.contains(key)) {
            refuse(
                tr("The renamed files would contain duplicate filenames.\n\nPlease choose diffent renaming "
                   "rules."));
            return false;
        }
        seen.insert(key);
    }
    for (const Entry& e : entries) {
        const QString fileName = e.newPath.filename();
        // Must come before the existence test below, which would otherwise find the file itself
        // and refuse it.
        if (e.newPath == e.location.path) continue; // keeps its name
        const VXResult nameCheck = VXQtPathUtils::checkNewName(fileName);
        if (nameCheck == kVXErrNameTooLong) {
            // The number shown is the excess over 255 UTF-8 bytes, not characters: a name of 260
            // bytes reports 5.
            refuse(tr("The destination file name exceeds the maximum size allowed by %1.")
                       .arg(fileName.toUtf8().size() - 255));
            return false;
        }
        if (nameCheck) {
            refuse(tr("The item %1 cannot be renamed.\n\nPlease verify you have permission to rename item.")
                       .arg(fileName));
            return false;
        }
        const QString folder = QFileInfo(e.location.path.toString()).path();
        const QString destination = folder + QLatin1Char('/') + fileName;
        // Renames never replace, so a name that is taken now is refused now.
        if (QFileInfo::exists(destination)) {
            refuse(tr("An item with the name %1 already exists.\n\nPlease choose diffent renaming rules.")
                       .arg(fileName));
            return false;
        }
        // Versions skip the test for a writable folder.
        if (!e.location.isVersion && !VXQtPath(folder, true).isWriteable()) {
            refuse(tr("The item %1 cannot be renamed.\n\nPlease verify you have permission to rename item.")
                       .arg(fileName));
            return false;
        }
    }
    return true;
}

// The installed function returns false on cancel and leaves newPaths untouched; on success it
// replaces the content with pairs of old and new path. The pairs are copied out before the dialog
// goes out of scope.
void SXBatchRenameDialog::installAsBatchRenamer() {
    SXFileOpService::setBatchRenamer([](const QList<SXFileOpLocation>& files,
                                        IQueryToolsForRawPlusJpg* resolver,
                                        QList<QPair<VXQtPath, VXQtPath>>* newPaths) {
        SXBatchRenameDialog dialog(TessolApplication::dialogParent(), files, resolver);
        if (dialog.exec() != QDialog::Accepted) return false;
        newPaths->clear();
        for (const Entry& e : dialog.entries())
            newPaths->append({e.location.path, e.newPath});
        return true;
    });
}

#include "moc_SXBatchRenameDialog.cpp"
