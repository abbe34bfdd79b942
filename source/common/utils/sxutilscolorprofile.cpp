// Importing a colour profile the user chooses.
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

#include "sxutils.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Lets the user import an RGB colour profile into their own profile folder, and lists standard and
// installed profiles by name or in combo boxes. A profile's display name ties the parts together:
// it is stored as item data, returned by an import, and used to find the item to select. Picking
// the import entry leads to the file question, the RGB check, the copy, then the new item in the
// combo box. When a box is filled from scratch, the standard profiles must go in before the
// installed ones, because the second step skips names it already finds. Nothing is kept between
// calls, so each listing reads the profiles afresh.
QString tr(const char* text) {
    return QCoreApplication::translate("SXUtils", text);
}

// An empty string means that no file was chosen, whichever way the question was asked. When a
// value responder is in use it gets the same title and filter, and no Qt file dialog opens.
QString askProfileFile(QWidget* parent) {
    const QString title = tr("Import Color Profile...");
    const QString filter = tr("Color Profiles (*.icc *.icm)");
    if (!TessolDialogSeam::usesValueResponder())
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("open-file");
    request.title = title;
    request.text = filter;
    QVariant answer;
    return TessolDialogSeam::askValue(request, &answer) ? answer.toString() : QString();
}

} // namespace

// An empty XDG_DATA_HOME counts as unset. With a home of /home/u and no variable, the result is
// /home/u/.local/share/color/icc. The folder is only named here; the import creates it.
QString SXUtils::userColorProfileFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/color/icc");
}

// Returns the display name read from the profile, not the file name, since callers look items up
// by that name. An empty string covers both a cancelled question and a failure, but a failure has
// already been shown to the user.
QString SXUtils::importColorProfile(QWidget* parent) {
    const QString path = askProfileFile(parent);
    if (path.isEmpty()) return QString();
    VXColorProfileOwner profile;
    // The left side must succeed first, because the colour space is asked of the profile it
    // creates. Grey and CMYK profiles are turned away here, before anything is written.
    if (VXColorProfileCreateFromDisk(QFile::encodeName(path).constData(), profile.out()) != kVXNoErr ||
        VXColorProfileGetColorSpaceType(profile.get()) != kVXColorSpaceRGB) {
        TessolMessageBox::critical(
            parent, tr("Import Color Profile..."),
            tr("The color profile is not valid (it is not in a RGB color space or corrupt."));
        return QString();
    }
    const QString folder = userColorProfileFolder();
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    VXResult err = kVXNoErr;
    // A profile picked from the user folder itself is already in place, so the copy is skipped and
    // only its name is returned.
    if (QFileInfo(target) != QFileInfo(path)) {
        // Written into a new temporary beside it and put in place whole (one
        // rename), so a failed copy never leaves half a profile where the
        // colour library looks.
        QFile source(path);
        std::string made;
        // The temporary has to be in the target's folder, because rename() cannot move a file
        // across file systems. A folder that cannot be made gives -1, which ends in the same write
        // error as a failed copy.
        const int fd =
            QDir().mkpath(folder)
                ? VXFileMgr::createTempFile(QFile::encodeName(folder).toStdString(), std::string(), &made)
                : -1;
        QFile out;
        // AutoCloseHandle passes the descriptor to the QFile, so out.close() below also closes it.
        bool ok = fd >= 0 && out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                  source.open(QIODevice::ReadOnly);
        while (ok && !source.atEnd()) {
            // Copies up to 1 MiB at a time. An empty chunk before the end of the source means a
            // read error, and treating it as a failure also keeps the loop from spinning.
            const QByteArray chunk = source.read(1 << 20);
            ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        // Buffered data reaches the file only on a flush, so a full disk may first show here. The
        // result must be known before the rename.
        ok = ok && out.flush();
        out.close();
        // rename() replaces an existing profile of the same file name in one step. On failure the
        // old one stays and the temporary is deleted.
        if (!ok || ::rename(made.c_str(), QFile::encodeName(target).constData()) != 0) {
            err = VX_LOG_EVENT(kVXErrFileWrite);
            if (!made.empty()) ::unlink(made.c_str());
        }
        // Runs after success as well as failure: once a temporary was made, its name is given back
        // to the file manager either way.
        if (!made.empty()) VXFileMgr::releaseTemp(made);
    }
    if (err != kVXNoErr) {
        TessolMessageBox::critical(parent, tr("Import Color Profile..."),
                                   tr("The error %1 occured while importing the color profile.").arg(err));
        return QString();
    }
    return QString::fromStdString(VXColorProfileGetDisplayName(profile.get()));
}

// Standard profiles come first, then installed RGB ones, without repeated names. If the installed
// list cannot be read, the standard names are still returned.
QStringList SXUtils::colorProfileNames() {
    QStringList names;
    for (uint32_t code : {kVXColorProfileSRGB, kVXColorProfileAdobeRGB, kVXColorProfileProPhoto}) {
        VXColorProfileOwner profile;
        if (VXColorProfileCreateStandard(code, profile.out()) == kVXNoErr) {
            const QString name = QString::fromStdString(VXColorProfileGetDisplayName(profile.get()));
            if (!name.isEmpty() && !names.contains(name)) names << name;
        }
    }
    std::vector<VXColorProfileDesc> installed;
    if (VXColorProfileGetICCProfilesCopy(&installed) != kVXNoErr) return names;
    for (const VXColorProfileDesc& desc : installed) {
        const QString name = QString::fromStdString(VXColorProfileDescGetDisplayName(desc));
        // Checking the name first avoids opening a file whose name would be dropped anyway.
        if (name.isEmpty() || names.contains(name)) continue;
        VXColorProfileOwner profile;
        if (VXColorProfileCreateFromDisk(desc.path.c_str(), profile.out()) != kVXNoErr ||
            VXColorProfileGetColorSpaceType(profile.get()) != kVXColorSpaceRGB)
            continue;
        names << name;
    }
    return names;
}

// Appends to what the combo box already holds and never clears it. If the listing fails, items and
// selection stay as they were and the error goes back to the caller.
VXResult SXUtils::fillColorProfileComboBox(QComboBox* combo, const QString& selected, bool typeOneOnly) {
    if (!combo) return kVXErrNullObject;
    std::vector<VXColorProfileDesc> profiles;
    const VXResult err = VXColorProfileGetICCProfilesCopy(&profiles);
    if (err) {
        VX_LOG_EVENT(err);
        return err;
    }
    // Items the caller put in first (the standard working spaces) count for
    // the selection and are not listed twice.
    int index = -1;
    QStringList present;
    for (int i = 0; i < combo->count(); ++i) {
        const QString data = combo->itemData(i).toString();
        present << data;
        // The first match wins, and letter case is ignored. Items without data, such as
        // separators, can never be the selection.
        if (index < 0 && !data.isEmpty() && data.compare(selected, Qt::CaseInsensitive) == 0) index = i;
    }
    const QString proPhoto22 = QString::fromUtf8(kVXColorProfileDisplayNameProPhoto22);
    for (const VXColorProfileDesc& desc : profiles) {
        const QString name = QString::fromStdString(VXColorProfileDescGetDisplayName(desc));
        if (name.isEmpty() || present.contains(name)) continue;
        // A photo is converted to RGB profiles only (the colour folders
        // also hold grey and CMYK ones).
        bool rgb = false;
        if (VXColorProfileUserColorProfileValid(desc.path, &rgb) != kVXNoErr || !rgb) continue;
        if (typeOneOnly) {
            // The listing does not read the device class; the file's header does.
            VXColorProfileDesc* described = nullptr;
            const bool input = VXColorProfileDescMakeFromPath(desc.path, &described) == kVXNoErr &&
                               VXColorProfileDescGetType(described) == 1;
            if (described) VXColorProfileDescRelease(described);
            if (!input) continue;
        }
        // Only the visible text changes for this profile. The item data keeps the real name, which
        // is what later lookups compare.
        const QString shown = name == proPhoto22 ? tr("Camera Calibration Space") : name;
        // The count before the append is the index the new item will get: with 3 items present, it
        // lands at 3.
        if (index < 0 && name.compare(selected, Qt::CaseInsensitive) == 0) index = combo->count();
        combo->addItem(shown, name);
    }
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
    return kVXNoErr;
}

// Acts only when the chosen text is the import entry, which must carry the same translated text as
// here. Any other choice is left alone.
void SXUtils::handleColorProfileSelection(QWidget* parent, QComboBox* combo, const QString& chosen,
                                          const QString& previous) {
    const QString entry = tr("Import Color Profile...");
    if (!combo || chosen != entry) return;
    const QString imported = importColorProfile(parent);
    // Inserting an item and moving the selection would otherwise emit change signals, which could
    // bring the caller back here. The earlier blocking state is restored at the end.
    const bool blocked = combo->blockSignals(true);
    if (!imported.isEmpty() && combo->findData(imported) < 0) {
        // Above the import entry (and the separator before it).
        const int at = combo->findText(entry);
        // With the separator at 4 and the import entry at 5, the new item goes in at 4 and pushes
        // both down. The max() keeps an import entry at 0 from giving -1.
        combo->insertItem(std::max(0, (at < 0 ? combo->count() : at) - 1), imported, imported);
    }
    // The imported profile; without one the choice before (else sRGB).
    int index = imported.isEmpty() ? -1 : combo->findData(imported);
    if (index < 0 && !previous.isEmpty()) index = combo->findData(previous);
    if (index < 0) index = findColorProfileIndex(combo, QString());
    combo->setCurrentIndex(std::max(0, index));
    combo->blockSignals(blocked);
}

// The output is null until a profile is made, so a failed name lookup leaves the caller with null
// and the lookup's own error.
VXResult SXUtils::createMonitorColorProfile(QWidget* widget, VXColorProfileRef* profile) {
    if (!profile) return kVXErrNullObject;
    *profile = nullptr;
    QString name;
    if (VXResult err = getMonitorColorProfile(widget, &name)) return err;
    return VXColorProfileCreateDeviceNamed(name.toUtf8().constData(), profile);
}

// An exact match, case included, on the item data, or on the text where an item has no data. An
// unknown or empty name falls back to sRGB; -1 means that sRGB is not listed either or there is no
// combo box.
int32_t SXUtils::findColorProfileIndex(const QComboBox* combo, const QString& name) {
    if (!combo) return -1;
    const auto find = [combo](const QString& wanted) {
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant data = combo->itemData(i);
            if ((data.isValid() ? data.toString() : combo->itemText(i)) == wanted) return i;
        }
        return -1;
    };
    const int index = name.isEmpty() ? -1 : find(name);
    return index >= 0 ? index : find(QString::fromUtf8(kVXColorProfileDisplayNameSRGB));
}

// Each name is both text and data, which is how the later fill recognises these items and does not
// list them again.
void SXUtils::addStandardColorProfiles(QComboBox* combo) {
    for (uint32_t code : {kVXColorProfileSRGB, kVXColorProfileAdobeRGB, kVXColorProfileProPhoto}) {
        VXColorProfileOwner profile;
        if (VXColorProfileCreateStandard(code, profile.out()) != kVXNoErr) continue;
        const QString name = QString::fromStdString(VXColorProfileGetDisplayName(profile.get()));
        if (!name.isEmpty() && combo->findData(name) < 0) combo->addItem(name, name);
    }
}

// Returns whether the wanted profile really ended up selected. False tells the caller that the box
// shows another item, usually the first, or that no name was wanted.
bool SXUtils::fillColorProfiles(QComboBox* combo, const QString& selected) {
    combo->clear();
    addStandardColorProfiles(combo);
    // A failed fill returns before it touches the selection, so the first standard profile is
    // chosen here.
    if (fillColorProfileComboBox(combo, selected, false) != kVXNoErr)
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return !selected.isEmpty() && combo->currentData().toString().compare(selected, Qt::CaseInsensitive) == 0;
}
