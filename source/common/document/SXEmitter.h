#pragma once
// The application-wide signal hub, the per-document emitter and the
// document-model messages.
//
// The hub carries notices between parts of the application that do not know
// each other: the document manager announces its list and target changes,
// documents announce changes of their layer lists with SXDocModelMsg
// messages, the preferences dialog announces changed browse preferences,
// tools announce edit-menu updates and warnings. Senders call the emit
// operation (or the signal) on SXEmitter::instance(); receivers connect.
//
// The signals keep their declaration order: a signal's meta-object index is
// its place in this list (0 ... 55). Signals run their receivers on the
// emitting thread when they live there or are connected directly and are
// queued otherwise; docModel notices of a load come from the loading thread,
// so a receiver that touches widgets connects with a queued connection.

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QObject>

#include <cstdint>

#include "vx/core/VXOrientation.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFDoc.h"

class SXDoc;
class SXLayer;

// Kinds of document-model messages.
enum : int32_t {
    kSXDocModelRowsWillBeRemoved = 1,
    kSXDocModelRowsRemoved = 2,
    kSXDocModelRowsWillBeInserted = 3,
    kSXDocModelRowsInserted = 4,
    kSXDocModelLayerList = 5,
};

// A change of a document's layer list.
class SXDocModelMsg {
public:
    SXDocModelMsg() = default;
    SXDocModelMsg(int32_t kind, int32_t docId, int32_t firstRow, int32_t value, int32_t rowCount);
    SXDocModelMsg(const SXDocModelMsg&) = default;
    SXDocModelMsg& operator=(const SXDocModelMsg&) = default;
    virtual ~SXDocModelMsg() = default;

    // Sets the five constructor values again; `rows` stays.
    void set(int32_t kind, int32_t docId, int32_t firstRow, int32_t value, int32_t rowCount);

    int32_t kind = 0;
    int32_t docId = 0;
    int32_t firstRow = 0;
    int32_t otherRow = -1;
    int32_t value = 0;
    int32_t rowCount = 0;
    bool flag = false;
    QList<int32_t> rows; // the layers of a kind-5 message
};

// A general update of a document (carried by the hub, sent by none yet).
class SXUpdateMsg {
public:
    SXUpdateMsg() = default;
    SXUpdateMsg(int32_t kind, int32_t docId) : kind(kind), docId(docId) {}
    virtual ~SXUpdateMsg() = default;
    int32_t kind = 0;
    int32_t docId = 0;
};

// The scroll-wheel mode stored under "ScrollingControls".
enum SXScrollingControlsOption : int32_t {
    kSXScrollingNone = 0,
    kSXScrollingPreviewZoom = 1,
    kSXScrollingPreviewPan = 2,
    kSXScrollingBrushSize = 3,
};

// Preview types the hub carries for the preview and tool layers, which give
// them their values: four-character codes, and the brush mode as a 4-byte
// enumeration.
using VXPreviewContentMode = uint32_t;
using VXPreviewDisplayModeFacet = uint32_t;
using VXPreviewZoomStop = uint32_t;
enum VXBrushMode : int32_t;

class SXEmitter : public QObject {
    Q_OBJECT
public:
    // The one hub, made on first use on the GUI thread and kept until the
    // process ends.
    static SXEmitter* instance();
    // Registers the value types the hub's signals carry through queued
    // connections.
    static void registerMetaTypes();

    explicit SXEmitter(QObject* parent = nullptr);
    // Disconnects every receiver before the object goes, so no receiver runs
    // on a hub that is being destroyed.
    ~SXEmitter() override;

    // Layer insertion: (3, docId, firstRow, 0, rowCount), then the same
    // message as kind 4 with the flag.
    void notifyLayersInserted(int32_t docId, int32_t firstRow, int32_t rowCount, bool flag);
    // Layer removal: (1, ...) before the layers go, (2, ...) after.
    void notifyLayersWillBeRemoved(int32_t docId, int32_t firstRow, int32_t rowCount);
    void notifyLayersRemoved(int32_t docId, int32_t firstRow, int32_t rowCount);
    // A kind-5 message whose rows are a copy of the list.
    void notifyLayerList(int32_t docId, const QList<int32_t>& rows);

    // Emit operations: each emits the signal of the same name.
    void emitImagesReady() { emit imagesReady(); }
    void emitBrowseSelectionChanged() { emit browseSelectionChanged(); }
    void emitDocAdded(int docId) { emit docAdded(docId); }
    void emitDocWillBeRemoved(int docId) { emit docWillBeRemoved(docId); }
    void emitTargetDocumentChanged(SXDoc* doc) { emit targetDocumentChanged(doc); }
    void emitDocUpdate(const SXUpdateMsg& msg) { emit docUpdate(msg); }
    void emitDocModel(const SXDocModelMsg& msg) { emit docModel(msg); }
    void emitPreviewBackgroundColorChanged(const QColor& color) { emit previewBackgroundColorChanged(color); }
    void emitScrollingControlsOptionChanged(SXScrollingControlsOption option) {
        emit scrollingControlsOptionChanged(option);
    }
    void emitCompatibilityModeChanged(bool on) { emit compatibilityModeChanged(on); }
    void emitColorProfileChanged(VXColorProfileRef profile) { emit colorProfileChanged(profile); }
    void emitShowHideMaskChanged(bool show) { emit showHideMaskChanged(show); }
    void emitShowMaskModeChanged(VXPreviewContentMode mode, VXPreviewDisplayModeFacet facet) {
        emit showMaskModeChanged(mode, facet);
    }
    void emitTransformFinished(int value) { emit transformFinished(value); }
    void emitTransformChanged(const VXOrientation& orientation) { emit transformChanged(orientation); }
    void emitTransformGripperChangedSize() { emit transformGripperChangedSize(); }
    void emitShowToolbarCommitWidget() { emit showToolbarCommitWidget(); }
    void emitHideToolbarCommitWidget() { emit hideToolbarCommitWidget(); }
    void emitWarnOfMultipleSelections() { emit warnOfMultipleSelections(); }
    void emitWarnOfMaxMaskBugs() { emit warnOfMaxMaskBugs(); }
    void emitResetMask() { emit resetMask(); }
    void emitBrushFeatherChanged(int value) { emit brushFeatherChanged(value); }
    void emitWacomSettingsChanged() { emit wacomSettingsChanged(); }
    void emitBrushSizeChanged(int value) { emit brushSizeChanged(value); }
    void emitBrushOpacityChanged(int value) { emit brushOpacityChanged(value); }
    void emitBrushModeChanged(VXBrushMode mode) { emit brushModeChanged(mode); }
    void emitIncrementBlendMode() { emit incrementBlendMode(); }
    void emitDecrementBlendMode() { emit decrementBlendMode(); }
    void emitDisplayModeChanged(VXPreviewDisplayMode mode) { emit displayModeChanged(mode); }
    void emitUpdateEditMenu() { emit updateEditMenu(); }
    void emitRedEyeThresholdChanged(int value) { emit redEyeThresholdChanged(value); }
    void emitRedEyeBrightnessChanged(int value) { emit redEyeBrightnessChanged(value); }
    void emitNavInfoChanged(VXDocRef doc) { emit navInfoChanged(doc); }
    void emitImagingSceneChanged() { emit imagingSceneChanged(); }
    void emitDocumentReadyForEditing() { emit documentReadyForEditing(); }
    void emitDocumentConduitCancel() { emit documentConduitCancel(); }
    void emitFoldersPreferencesChanged() { emit foldersPreferencesChanged(); }
    void emitBrowseTabPreferenceChangedSignal() { emit browseTabPreferenceChangedSignal(); }
    void emitBrowseShowFolderPreviewsPrefsChanged() { emit browseShowFolderPreviewsPrefsChanged(); }
    void emitGroupRawPlusJpgPreferenceChangedSignal() { emit groupRawPlusJpgPreferenceChangedSignal(); }
    void emitLeftSidePanelExpanded(bool expanded) { emit leftSidePanelExpanded(expanded); }
    void emitRightSidePanelExpanded(bool expanded) { emit rightSidePanelExpanded(expanded); }

signals:
    void imagesReady();                                 // 0
    void browseSelectionChanged();                      // 1
    void targetLayerChanged(SXLayer* layer);            // 2
    void layersChanged(QList<int> layerIds, bool flag); // 3
    void layerMoved(int from, int to);                  // 4
    void docAdded(int docId);                           // 5
    void docWillBeRemoved(int docId);                   // 6
    void targetDocumentChanged(SXDoc* doc);             // 7 (null: no target)
    void docUpdate(SXUpdateMsg msg);                    // 8
    // Passed by reference; a receiver that keeps it copies it. Const, so a
    // queued connection (which copies) delivers it too.
    void docModel(const SXDocModelMsg& msg);                                              // 9
    void layersSelectionChanged(QList<int> layerIds, bool flag);                          // 10
    void previewBackgroundColorChanged(QColor color);                                     // 11
    void scrollingControlsOptionChanged(SXScrollingControlsOption option);                // 12
    void compatibilityModeChanged(bool on);                                               // 13
    void colorProfileChanged(VXColorProfileRef profile);                                  // 14
    void showHideMaskChanged(bool show);                                                  // 15
    void showMaskModeChanged(VXPreviewContentMode mode, VXPreviewDisplayModeFacet facet); // 16
    void zoomFillRectChanged(VXRect rect);                                                // 17
    void zoomStopChanged(VXPreviewZoomStop stop);                                         // 18
    void refresh();                                                                       // 19
    void transformFinished(int value);                                                    // 20
    void transformChanged(VXOrientation orientation);                                     // 21
    void transformGripperChangedSize();                                                   // 22
    void showToolbarCommitWidget();                                                       // 23
    void hideToolbarCommitWidget();                                                       // 24
    void warnOfMultipleSelections();                                                      // 25
    void warnOfMaxMaskBugs();                                                             // 26
    void resetMask();                                                                     // 27
    void brushFeatherChanged(int value);                                                  // 28
    void wacomSettingsChanged();                                                          // 29
    void brushSizeChanged(int value);                                                     // 30
    void brushOpacityChanged(int value);                                                  // 31
    void brushModeChanged(VXBrushMode mode);                                              // 32
    void smartBrushEnableChangedSignal(bool on);                                          // 33
    void incrementBlendMode();                                                            // 34
    void decrementBlendMode();                                                            // 35
    void layerOpacityChanging(int value);                                                 // 36
    void layerOpacityChanged(int value);                                                  // 37
    void maskOpacityChanging(int value);                                                  // 38
    void maskOpacityChanged(int value);                                                   // 39
    void deleteLayers();                                                                  // 40
    void displayModeChanged(VXPreviewDisplayMode mode);                                   // 41
    void browseMaskivBackgrounds();                                                       // 42
    void updateEditMenu();                                                                // 43
    void redEyeThresholdChanged(int value);                                               // 44
    void redEyeBrightnessChanged(int value);                                              // 45
    void navInfoChanged(VXDocRef doc);                                                    // 46
    void imagingSceneChanged();                                                           // 47
    void documentReadyForEditing();                                                       // 48
    void documentConduitCancel();                                                         // 49
    void foldersPreferencesChanged();                                                     // 50
    void browseTabPreferenceChangedSignal();                                              // 51
    void browseShowFolderPreviewsPrefsChanged();                                          // 52
    void groupRawPlusJpgPreferenceChangedSignal();                                        // 53
    void leftSidePanelExpanded(bool expanded);                                            // 54
    void rightSidePanelExpanded(bool expanded);                                           // 55
};

// The per-document emitter: one signal, drawMsg.
class SXDocEmitter : public QObject {
    Q_OBJECT
public:
    explicit SXDocEmitter(QObject* parent = nullptr) : QObject(parent) {}
    void emitDrawMsg(const KMFDrawMsg& msg) { emit drawMsg(msg); }

signals:
    void drawMsg(KMFDrawMsg msg);
};

Q_DECLARE_METATYPE(SXDocModelMsg)
Q_DECLARE_METATYPE(SXUpdateMsg)
Q_DECLARE_METATYPE(SXScrollingControlsOption)
Q_DECLARE_METATYPE(VXOrientation)
