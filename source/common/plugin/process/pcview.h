#pragma once
// The edit module's view: the right-hand panel with one tab per persona
// (Develop, Effects, Sky, Portrait, Local) and the photo in the host's
// preview. While a photo loads the view shows its preview image; once the
// stack document is there it shows the stack rendered at the size the
// preview needs. The Effects tab holds the panes of the effects group's
// bundles (film grain, sharpening) under its header pane, whose "Add
// Filter" opens the filter picker. Above the tabs the layers panel lists
// the document's layers. The preview controls drive the host's preview:
// zoom stops, compare, the before/after switch and the clipping view.
//
// GUI thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class IVXModuleCtrlr;
class KMFHost;
class PCStackCtrlr;
class PCStackDocCtrlr;
class VXCoreStackPane;
class VXCoreStackPaneCtrlr;
class VXCoreStackPaneOverallSettings;
class PCSubView;
class PCViewLayers;
class VXCoreStackDocCtrlr;
class TessolTabbedWidget;
class QWidget;

class PCView : public QObject {
    Q_OBJECT
public:
    explicit PCView(QObject* parent = nullptr);
    ~PCView() override;

    // The tabs in their order: persona id, tab name and the stack group
    // the tab edits. Only the personas the running product has get a tab
    // (the noise product its own, the portrait product the portrait one).
    struct Tab {
        QString personaId;
        QString name;
        QString groupId;
    };
    static QList<Tab> tabs();

    // The sub-views whose classes the view keeps, each with one reference
    // for the caller (their personas make them): Develop (tone and colour,
    // details, lens, transform), the noise product's (the details alone) and
    // Local (the local adjustments).
    static PCSubView* createDevelopSubView();
    static PCSubView* createNoiseSubView();
    static PCSubView* createLocalSubView();

    // Builds the panel once, in the host's edit page.
    VXResult buildContainer(KMFHost* host, IVXModuleCtrlr* controller);
    void selectPersona(const QString& personaId);
    QString selectedTab() const;
    QStringList tabNames() const;

    // The quick image of a photo while it loads (the preview or the
    // unavailable picture), `size` being the photo's full size.
    void showPreview(VXImageRef preview, const QSize& size);
    // The name of the view's renders.
    static QString renderID();
    // The stack's render at the preview's size; its code.
    VXResult render(PCStackDocCtrlr* docCtrlr);
    // The scale a render for the magnification shown takes (fit, never
    // above 100 %, at most about 16 million pixels), and the scale of the
    // render shown (0 none).
    float renderScale(PCStackDocCtrlr* docCtrlr) const;
    float renderedScale() const { return mRenderedScale; }
    // The panes of the effects group follow the document's stack.
    void rebuildPanes();
    // Bundles inserted into the stack (group class and unique identifier
    // each), once their panes show: the sub-view of each one's group is
    // told (PCSubView::didInsertPane).
    void panesInserted(const QList<QPair<QString, QString>>& bundles);
    // With the Sky tab shown and no sky bundle in the photo's stack: its sky
    // found and replaced by the stock sky, one undo step (once a stack).
    // tabShown: the user has just shown the tab (not a rebuild of its panes).
    void replaceSkyIfShown(bool tabShown = false);
    // The Sky sub-view replaces the sky of a photo whose sky group is empty.
    void replaceSkyNow();
    // The Portrait sub-view finds the photo's faces when its tab is shown
    // without a face pane.
    void findFacesIfShown();
    // The sub-view of a persona's tab (borrowed), or null.
    PCSubView* subViewFor(const QString& personaId) const {
        auto it = mSubViews.find(personaId);
        return it == mSubViews.end() ? nullptr : it->second;
    }
    // Every pane shows its bundle's settings again (after an undo).
    void refreshPanes();
    // Makes the groups the tabs add to (before the stack's settings are
    // taken as those the photo opened with).
    static void prepareStack(PCStackCtrlr* stack);
    // Every layer's stack gets its own layer bundle (quietly: at its
    // defaults it changes nothing), which the layers panel's panes edit.
    static void prepareLayerBundles(VXCoreStackDocCtrlr* doc);
    // The Effects tab's header pane and pane registry.
    VXCoreStackPaneOverallSettings* effectsHeader() const;
    VXCoreStackPaneCtrlr* effectsPanes() const;
    void clear();
    // What the view shows now (tests).
    QImage shownImage() const { return mShown; }
    // The Effects tab's pane titles.
    QStringList effectsPaneClasses() const;
    // The Effects tab's pane of the filter of that class (null: none).
    VXCoreStackPane* effectsPane(const QString& bundleClassID) const;
    // The panel the tabs and their panes live in (tests find panes there).
    QWidget* container() const; // out of line: QWidget is only declared here
    // The tab widget of a persona's panes, or null.
    QWidget* personaPage(const QString& personaId) const;

    // The controller's document is open and not loading (the layers
    // panel's thumbnails render only then).
    bool documentReady() const;
    // The layers panel follows the document's layers.
    void rebuildLayers();
    PCViewLayers* layersPanel() const { return mLayers; }
    void showLayersPanel(bool on);
    // One settings pane open at a time in every tab.
    void setSoloPaneEnabled(bool on);
    // ---- preview controls ----
    // While the module is current: J held down shows the clipping view.
    // The clipping key and the view's settled zoom: a magnification that
    // needs more pixels than the render shown has emits needsSharperRender.
    void connectPreviewControls();
    void disconnectPreviewControls();
    void updatePreviewControls() {}
    // The magnification a zoom stop sets: 'z100' and 'zAct' 1, 'z50p' 0.5,
    // 'z25p' 0.25; any other ('zFit' among them) 0, which fits.
    static double zoomStopMagnification(uint32_t stop);
    void setPreviewZoom(uint32_t stop);
    // Compare: the split view from the single view, the single view from
    // any other.
    void toggleCompare();
    // The edited against the unedited photo.
    void togglePreview();
    // J without modifiers, not repeated: the clipping view while it is
    // down; answers whether the key was J's.
    bool clippingKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool press);

    // Whether the mask display shows the target layer's own mask: the
    // layer has one and the target filter takes no mask of its own.
    static bool showsLayerMask(PCStackDocCtrlr* docCtrlr);

signals:
    // The magnification shown settled where the render shown is too coarse.
    void needsSharperRender();

private:
    void rebuildPanesNow();
    // The view's picture and the navigator's (the same without what only
    // the view shows: `navigator` null takes `image`).
    void showImage(const QImage& image, const QSize& size, const QImage& navigator = QImage());
    // The coverage of the target filter's mask over the render (white where
    // the filter works), for the view's mask display; when the target
    // filter takes no mask, the target layer's own mask where the layer
    // lies; null without either.
    QImage maskImage(PCStackDocCtrlr* docCtrlr, VXImageRef rendered, float scale) const;

    KMFHost* mHost = nullptr;
    IVXModuleCtrlr* mController = nullptr;
    QPointer<QWidget> mContainer;
    TessolTabbedWidget* mTabs = nullptr;
    PCViewLayers* mLayers = nullptr;         // a child
    std::map<QString, PCSubView*> mSubViews; // one reference each, by persona id
    QImage mShown;
    QImage mOriginal;     // the unedited photo at the render's scale
    QString mOriginalKey; // what mOriginal was made for
    QMetaObject::Connection mKeyPress, mKeyRelease, mZoomSettled, mViewChanged;
    float mRenderedScale = 0.0f;
    const void* mSkyStack = nullptr; // the stack whose sky was replaced (compared only)
    bool mClippingHeld = false;
};
