#pragma once
// The watermark pane of the export dialog: the switch, the style box
// ("Presets"), a live preview of the current photo with every watermark
// drawn on it as the export draws it, and one entry pane per watermark of
// the preset (logo or text), in the preset's order.
//
// The preview is made in the background by the preview service; logos are
// loaded through it once per path and cached. What the service's threads
// touch (the base preview, the logo cache, the job map and the pending job)
// lives in a shared state the pane holds; each job's callback holds only a
// weak reference to it and reaches the pane through a queued call on the
// user-interface thread, where the pane unhooks itself when it goes. A job
// that finishes after the pane is gone therefore finds nothing to touch.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "sxexportpane.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

class QLabel;
class QTimer;
class SXExportWatermarkEntry;
class SXExportWatermarkParams;
class SXWatermarkPaneBase;
class TessolButton;
class TessolComboBox;
class TessolPanes;
struct SXWatermarkPreviewState;

class SXExportWatermarkPane : public SXExportPane {
    Q_OBJECT
public:
    SXExportWatermarkPane(TessolPane* frame, SXExportDlg2* dialog);
    ~SXExportWatermarkPane() override;

    void activate() override;
    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override;
    void setPaneEnabled(bool enabled) override;

    void showWatermarkParams(SXExportWatermarkParams* params);
    void storeWatermarkParams(SXExportWatermarkParams* params);
    // The base preview (forced: even when one is there or pending).
    VXResult requestPreview(bool force);
    // Draws the entries onto a copy of the base preview (the compose timer).
    void composePreview();
    // Adds an entry pane for the entry (types 1 and 2; others are skipped).
    SXWatermarkPaneBase* addEntryPane(const SXExportWatermarkEntry& entry);
    bool allLogosCached();

    // The preview as shown, the entry panes and the timers (tests).
    const QList<SXWatermarkPaneBase*>& entryPanes() const { return mEntryPanes; }
    QLabel* previewLabel() const { return mLabelPreview; }
    TessolComboBox* stylesComboBox() const { return mStylesComboBox; }
    QTimer* composeTimer() const { return mComposeTimer; }
    QTimer* displayTimer() const { return mDisplayTimer; }
    QTimer* loadTimer() const { return mLoadTimer; }
    // The composed preview (one reference for the caller), else the base.
    VXImageRef copyShownImage() const;
    bool hasBasePreview() const;
    int compositions() const { return mCompositions; }
    int pendingPreviewJob() const;
    static constexpr int kPreviewSize = 350;

    // Draws the entries over `base` as the export draws them, a logo scaled
    // by the image's share of the photo (`photoSize`; logos are skipped when
    // it is unknown). `logoOf` answers a cached logo (one reference, or
    // null: not drawn), `expand` a text entry's expanded text (empty: not
    // drawn). *out is a new image, or null when nothing was drawn.
    // Returns the number of entries drawn.
    using LogoLookup = std::function<VXImageRef(const VXQtPath& path)>;
    using TextExpander = std::function<QString(const QString& pattern)>;
    static int composeEntries(VXImageRef base, const VXRect& photoSize,
                              const std::vector<const SXExportWatermarkEntry*>& entries,
                              const LogoLookup& logoOf, const TextExpander& expand, bool logging,
                              VXImageRef* out);

    // Entry defaults of a new text or logo entry (one reference).
    static SXExportWatermarkEntry* makeTextEntry();
    static SXExportWatermarkEntry* makeLogoEntry();
    static const char* defaultLogoFile() { return "Copyright_Symbol.png"; }

signals:
    void previewReady();
    void watermarkReady();

public slots:
    void onOffChangedSlot(bool on) override;
    void onResetClicked();
    void onExpandedChanged(bool expanded);
    void onAddWatermark();
    void addWatermark(int type); // 1 text, 2 logo (the menu's actions)
    void onDeleteEntry(SXWatermarkPaneBase* pane);
    void onRecompute();
    void onResizePreview();
    void watermarkPaneChanged(SXWatermarkPaneBase* pane);
    void onLoadWatermarks();
    void onStylesChanged(int index);
    void onUpdateFast();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void removeEntryPanes();
    void queueLogoLoad(const VXQtPath& path);
    void cancelJobs();
    void clearLogoCache();
    QString displayProfileName();
    VXResult expandText(const QString& pattern, QString* text);
    void refreshStyleMark();
    void selectStyleItem(const QByteArray& styleID, bool modified);
    void refillStyles();
    void updateStyle();
    void deleteStyle();
    void setStyleCommandsEnabled(bool updateAndRename);
    void releaseCurrentStyle();

    std::shared_ptr<SXWatermarkPreviewState> mState;
    QLabel* mLabelPreview = nullptr;
    TessolComboBox* mStylesComboBox = nullptr;
    TessolButton* mAddWatermarkBtn = nullptr;
    TessolPanes* mPanes = nullptr;
    QList<SXWatermarkPaneBase*> mEntryPanes;
    bool mAvailable = true;
    bool mLoading = false;
    bool mFastMode = false;
    SXExportWatermarkParams* mCurrentStyle = nullptr; // one reference
    VXImageRef mComposed = nullptr;                   // one reference; under the preview lock
    QTimer* mComposeTimer = nullptr;
    QTimer* mDisplayTimer = nullptr;
    QTimer* mLoadTimer = nullptr;
    int mPreviewSize = kPreviewSize;
    int mCompositions = 0;
};
