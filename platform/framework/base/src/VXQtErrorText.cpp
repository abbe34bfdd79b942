/*
 * Maps a file operation's result code to a sentence for the user. The switch picks an English
 * source text, and a single translate call at the end turns it into the user's language. Success
 * gives an empty string, and codes without a sentence of their own give a general one with the
 * number.
 */
#include "vx/framework/VXQtErrorText.h"

#include <QCoreApplication>

QString VXQtErrorText::getFileSystemErrorText(VXResult code) {
    // Every case either sets this or returns, so it is not null at the final translate.
    const char* text = nullptr;
    switch (code) {
    case kVXNoErr:
        return QString();
    case kVXErrFileNotFound:
        // QT_TRANSLATE_NOOP only marks the literal for the translation tools and returns it
        // unchanged. Its context must match the one in the final translate call, or the lookup
        // finds nothing and the English text is shown.
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The file or folder cannot be found.");
        break;
    case kVXErrAccessDenied:
        text = QT_TRANSLATE_NOOP("VXQtErrorText",
                                 "Access is denied. The item is read-only or you do not have permission.");
        break;
    case kVXErrNotSameDevice:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The item cannot be moved to a different disk drive.");
        break;
    case kVXErrSharingViolation:
    case kVXErrLockViolation:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The item is being used by another process.");
        break;
    case kVXErrFileExists:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "An item with the same name already exists.");
        break;
    case kVXErrInvalidParameter:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The operation is not possible for this item.");
        break;
    case kVXErrDiskFull:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "There is not enough space on the disk.");
        break;
    case kVXErrInvalidName:
        text = QT_TRANSLATE_NOOP("VXQtErrorText",
                                 "The name is not valid. A name cannot be empty, \".\" or \"..\", or contain "
                                 "\"/\".");
        break;
    case kVXErrFolderNotEmpty:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The folder is not empty.");
        break;
    case kVXErrNameTooLong:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The file name is too long.");
        break;
    case kVXErrIODevice:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The disk reported an input/output error.");
        break;
    case kVXErrFileOverFolder:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "A file cannot be put in place of a folder.");
        break;
    case kVXErrCannotRecycle:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The item's disk has no trash.");
        break;
    case kVXErrMountPoint:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "A mounted volume cannot be changed.");
        break;
    case kVXErrCancelled:
        text = QT_TRANSLATE_NOOP("VXQtErrorText", "The operation was cancelled.");
        break;
    default:
        // The number is filled in after translation, because the lookup needs the source text with
        // "%1" still in it.
        return QCoreApplication::translate("VXQtErrorText", "An unexpected error occurred (error %1).")
            .arg(code);
    }
    return QCoreApplication::translate("VXQtErrorText", text);
}
