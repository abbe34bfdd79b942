#pragma once
// The preset and filter browsers of the left panel's "Presets" and
// "Filters" tabs. The preset service fills them; until it does they show
// that there is nothing to browse.

#include <QWidget>

class QLabel;

class TessolPresetBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TessolPresetBrowser(QWidget* parent = nullptr);
    void setEmptyText(const QString& text);

protected:
    QLabel* mEmpty;
};

class TessolFilterBrowser : public TessolPresetBrowser {
    Q_OBJECT
public:
    explicit TessolFilterBrowser(QWidget* parent = nullptr);
    // Whether the description and preview of the selected filter are shown.
    void setFilterStylePreviewEnabled(bool enabled);
    bool isFilterStylePreviewEnabled() const { return mPreview; }

public slots:
    // The user's toggle: changes the state and reports it.
    void toggleFilterStylePreview(bool enabled);

signals:
    void filterStylePreviewSettingChanged(bool enabled);

private:
    bool mPreview = false;
};
