#pragma once
// The thumbnail view options: the modal dialog in which the user chooses how
// the cells of the browse grid and the main window's filmstrip look (size,
// fit or fill, dark or light, what the left, right and bottom labels show
// and when, rotate arrows, edit badges, folder previews, debug drawing).
// It edits a browser theme, previews every change live on the grid and the
// filmstrip, and on OK stores the theme and remembers its name in the
// setting "ThumbViewThemeLastStyle". Cancel hands the theme the grid had
// back, so the caller puts the previous look back.
//
// GUI thread only.

#include <QDialog>

class IBRController;
class QCheckBox;
class QComboBox;
class TessolBrowserTheme;
class BRThumbViewOptionsDlgForm;

class BRThumbViewOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog over the parent (the host's main window) for the
    // browse controller. The out theme carries one reference for the caller,
    // who applies it to the grid and the filmstrip: the stored new theme
    // after OK, the theme of the start after Cancel. Always true.
    static bool showOptions(IBRController* controller, QWidget* parent, TessolBrowserTheme** theme);

    // showDebug offers the debug switch and the "GUID" label (Shift held as
    // the dialog opened).
    BRThumbViewOptionsDlg(bool showDebug, IBRController* controller, QWidget* parent);
    ~BRThumbViewOptionsDlg() override;

    // Every control from the theme (signals blocked), then the controls'
    // change signals are connected to the live preview.
    void setControlsFromTheme(TessolBrowserTheme* theme);
    // A new theme from the controls (one reference for the caller).
    TessolBrowserTheme* themeFromControls() const;
    // The controls' theme on the grid and the filmstrip.
    void applyPreview();

    // The form's widgets (tests and the screenshot route reach them by
    // object name as well).
    const BRThumbViewOptionsDlgForm* form() const { return mForm; }

private:
    void connectControls();
    // One kind of information in one place: a label combo box that changed
    // to a kind switches the others that show it to "None".
    void applyLabelRule(QComboBox* changed);

    IBRController* mController;
    BRThumbViewOptionsDlgForm* mForm;
    bool mConnected = false;
};
