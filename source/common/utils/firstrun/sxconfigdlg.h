#pragma once
// "Debug Dialog": the diagnostic switches of the configuration service, one
// collapsed pane per bundle and one row per item (a check box for a switch,
// a combo box for an integer of named choices). A change goes into the
// configuration at once, so it holds for the rest of the run; OK also
// saves every value, Cancel saves nothing.

#include <QDialog>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXConfig.h"
#include "vx/widgets/TessolPanes.h"

class QCheckBox;
class QComboBox;
class QFormLayout;

// Binds one widget to one item of a bundle.
class SXConfigCtrl : public QObject, public CBaseCore {
    Q_OBJECT
public:
    SXConfigCtrl(VXConfig* config, const QString& section, const VXConfigItem& item);
    ~SXConfigCtrl() override;
    virtual void setWidget(QWidget* widget) = 0;
    // Shows the item's value.
    virtual void updateWidget() = 0;
    const VXConfigItem& item() const { return mItem; }

protected:
    int32_t value() const;
    void setValue(int32_t value);

    VXConfig* mConfig; // referenced
    QString mSection;
    VXConfigItem mItem;
};

class SXConfigCtrlCheckbox : public SXConfigCtrl {
    Q_OBJECT
public:
    using SXConfigCtrl::SXConfigCtrl;
    void setWidget(QWidget* widget) override;
    void updateWidget() override;
public slots:
    void checkbox_StateChanged(int state);

private:
    QCheckBox* mCheckBox = nullptr;
};

class SXConfigCtrlComboBox : public SXConfigCtrl {
    Q_OBJECT
public:
    using SXConfigCtrl::SXConfigCtrl;
    void setWidget(QWidget* widget) override;
    void updateWidget() override;
public slots:
    void currentIndexChanged(int index);

private:
    QComboBox* mComboBox = nullptr;
};

// The rows of one bundle.
class SXConfigPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kMargin = 20;

    explicit SXConfigPane(QWidget* parent = nullptr);
    ~SXConfigPane() override;
    // Adds a row per item; an item of an unknown kind stops the rows with
    // 1029 (those before it stay). The height becomes rows × 28 + 20.
    VXResult fill(VXConfig* config, const VXConfigBundle& bundle);
    int rowCount() const;

private:
    QFormLayout* mForm;
    std::vector<SXConfigCtrl*> mControls; // referenced
};

class SXConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXConfigDlg(QWidget* parent = nullptr, VXConfig* config = nullptr);
    ~SXConfigDlg() override;
    // Fills the panes, runs the dialog (through the dialog seam when it
    // answers) and saves on OK; true when accepted.
    bool run();
    void fillPanes();
    TessolPanes* panes() const { return mControlPanes; }

private:
    VXConfig* mConfig; // referenced
    TessolPanes* mControlPanes;
    bool mFilled = false;
};
