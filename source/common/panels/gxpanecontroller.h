#pragma once
// What the resize panes ask of the resize module's controller besides its
// messages. The controller implements this next to IVXModuleCtrlr; a pane
// finds it by casting the module controller of its bind info, and talks to
// it only through Publish (numbered messages) and the few reads below.
// GUI thread only.

#include <QString>
#include <cstdint>

#include "PublishSubscribe.h"

class GXModel;
class GXPanePixelDimensions;

// What the document-size pane reads of the crop tool when the tool reports
// a change of its options.
class GXPaneCropTool {
public:
    virtual int32_t resolution() const = 0;
    // 1 per inch, 2 per centimetre.
    virtual int32_t resolutionUnits() const = 0;
    // The crop's size in pixels.
    virtual double cropWidth() const = 0;
    virtual double cropHeight() const = 0;
    // 100 pixels, 200 inches, 300 cm, 350 mm, 400 percent.
    virtual int32_t dimensionUnits() const = 0;
    virtual void currentPreset(QString* category, int* index) const = 0;

protected:
    ~GXPaneCropTool() = default;
};

class GXPaneController : public PublishSubscribe {
public:
    // The resize model of the current resize stack; null without one.
    virtual GXModel* resizeModel() = 0;
    // The output-folder chooser: sends the chosen folder as message 93 and
    // answers true; false (nothing sent) when the user cancelled.
    virtual bool chooseTilingFolder(const QString& currentFolder) = 0;
    // The module's pixel-dimensions pane, or null.
    virtual GXPanePixelDimensions* pixelDimensionsPane() = 0;
    // The crop tool, or null when the module has none.
    virtual GXPaneCropTool* cropTool() = 0;
    // Whether the crop tool is the module's active tool.
    virtual bool isCropToolActive() = 0;

protected:
    ~GXPaneController() = default;
};
