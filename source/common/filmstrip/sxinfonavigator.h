#pragma once
// Fills the info panel (TessolInfoNavigator) with the facts of one photo:
// from a catalog item (loadInfo, by its key, from the catalog's metadata) or
// from an open document (loadDocumentInfo, from the document's own
// metadata). The facts are collected into a record, turned into display
// texts and handed to the panel through its setters (fillFileInfo); the
// panel also gets the photo's non-destructive settings as a settings model.
//
// Free operations without state of their own. GUI thread only; each runs to
// completion in the caller's call. Catalog and settings failures are logged
// where they arise (1007 is not) and leave the lines they concern empty;
// nothing is reported to the user.

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"

class QAbstractItemModel;
class TessolInfoNavigator;
class VXCoreStackDocCtrlr;
class VXExploreBaseItem;

// What the panel shows of one photo.
struct SXInfoNavigatorRecord {
    QString name;
    QString make;
    QString model;
    QString focalLength;
    QString lens;
    QDateTime captureDate; // null when absent
    QString gps;
    QString iso;
    QString shutterSpeed;
    QString aperture;
    QString exposure; // the exposure bias; a video's duration instead
    QString colorProfile;
    QString dimensions;
    QString fileSize;
    QString status;
    bool showUserMetadata = true;
    bool hasRating = false;
    bool hasLikeDislike = false;
    bool hasLabel = false;
    int32_t rating = 0;
    int32_t userFlag = 0;
    QString label;
};

// What the operations ask of the application; tests replace it
// (setEnvironment) and restore the defaults with a default-made one.
struct SXInfoNavigatorEnvironment {
    // Whether the rating, label and like/dislike are shown (the full suite
    // and the resize product); empty: the host configuration answers.
    std::function<bool()> suiteOrResizeProduct;
    // The name of the cloud-sync client of a GUID (empty when unknown);
    // empty: the cloud-sync service's configuration answers for this
    // computer's client.
    std::function<QString(const QString& clientGuid)> cloudClientName;
};

class SXInfoNavigator {
    Q_DECLARE_TR_FUNCTIONS(SXInfoNavigator)
public:
    // The facts of a catalog item; the panel is cleared first and stays so
    // for an item the catalog no longer has or a catalog that shut down.
    static void loadInfo(const VXExploreKey& key, TessolInfoNavigator* panel);
    // The facts of several catalog items at once: "2 Photos", each line
    // with the value they share or "Multiple values" where they differ, the
    // rating, label and like they share (else none), no settings. One key
    // is loadInfo's.
    static void loadSelectionInfo(const QList<VXExploreKey>& keys, TessolInfoNavigator* panel);
    // The record of one catalog item; false (the record untouched) when
    // there is none to read.
    static bool recordOf(const VXExploreKey& key, SXInfoNavigatorRecord* record);
    // The text of a line whose photos differ.
    static QString multipleValuesText();
    // The facts of an open document at a path (the path may name no file
    // yet) and its settings model (null: an empty one); with `trace` every
    // value is also written to the debug output. Without a document the
    // panel is only cleared.
    static void loadDocumentInfo(const QString& path, VXDocRef document, QAbstractItemModel* settingsModel,
                                 TessolInfoNavigator* panel, bool trace);
    static void fillFileInfo(const SXInfoNavigatorRecord& record, TessolInfoNavigator* panel);
    // The photo's current settings as the panel's settings model (an empty
    // model when it has none); failures leave the panel's settings as they
    // were.
    static void loadSettings(const VXExploreKey& key, TessolInfoNavigator* panel);
    // Gives the panel a settings model; null gives an empty one.
    static void setSettingsModel(QAbstractItemModel* model, TessolInfoNavigator* panel);
    // The settings model of a document controller's target layer: one row
    // per enabled setting (group by group, in processing order), with its
    // display name, its filter class (Qt::UserRole) and its group class
    // (Qt::UserRole + 1). A new model without a parent (the panel takes it
    // over).
    static QAbstractItemModel* createSettingsModel(VXCoreStackDocCtrlr* ctrlr);

    // "%1 x %2"; empty when either side is 0.
    static QString dimensionsText(int32_t width, int32_t height);
    // "%1x%2", with " @ %1 ppi" unless ppi is -1; empty when either side
    // is 0.
    static QString dimensionsAndResolutionText(int32_t width, int32_t height, int32_t ppi);
    // The size a document without a file takes uncompressed: width x height
    // x channels (alpha not counted) x bytes per channel, computed in 64
    // bits, as "68.7 MB (8-bit)" (no depth suffix for a depth of -1); empty
    // for sizes that are not positive.
    static QString estimatedSizeText(int32_t width, int32_t height, int32_t bitDepth, int32_t samplesPerPixel,
                                     int32_t planes, int32_t planeBytes, bool trace);
    // The size in bytes estimatedSizeText shows; -1 when the parameters give
    // no size (a side or the channels not positive).
    static int64_t estimatedSize(int32_t width, int32_t height, int32_t bitDepth, int32_t samplesPerPixel,
                                 int32_t planes, int32_t planeBytes);
    // A byte count as the panel shows it: "1024 bytes", "1.0 KB",
    // "68.7 MB", "4.5 GB".
    static QString byteSizeText(int64_t bytes);
    // The version and cloud line of an item.
    static QString statusText(VXExploreBaseItem* item);
    // The file-type line of a name: its suffix in upper case, "MOV" for a
    // video, "RAW" for any other type the panel does not know.
    static QString fileTypeText(const QString& name);
    // The camera line of a make and a model.
    static QString cameraText(const QString& make, const QString& model);
    // The lens line: the focal length, with the lens in brackets.
    static QString lensText(const QString& focalLength, const QString& lens);
    // The display name of a standard colour-profile code ('srgb', ...);
    // empty for any other code.
    static QString standardProfileName(uint32_t code);
    // A capture date as a medium-length local date and time; empty when
    // null.
    static QString captureDateText(const QDateTime& date);

    static void setEnvironment(const SXInfoNavigatorEnvironment& environment);
};
