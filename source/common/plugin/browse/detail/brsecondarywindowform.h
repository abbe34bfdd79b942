/*
 * Gives the window's code direct access to its widgets through plain pointers. One method creates
 * the widgets and fills the pointers, and the other sets their texts and depends on the first
 * having run.
 */
#pragma once
// The widgets of the second browse window, built in code: the options bar
// over a stack of three pages (grid, detail, compare), each with a footer;
// the view-mode buttons and the RAW preview-mode box move into the footer of
// the page shown. Object names are the ones the window and its tests look
// widgets up by.

class BRGridView;
// Forward declarations are enough because the struct holds only pointers. Code that calls a
// widget's methods must include that widget's own header.
class QDialog;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class QWidget;
class TessolBrowseOptionsBar;
class TessolButton;
class TessolCheckBox;
class TessolColorButton;
class TessolComboBox;
class TessolLabel;
class TessolLikeDislikeWidget;
class TessolRatingWidget;
class TessolSmallBigSliderWidget;
class TessolStackedWidget;
class TessolViewModeWidget;
class VXCoreView;

// The pointers are null until setupUi() has run. The struct deletes nothing: the widgets belong to
// their Qt parents, and in the end to the dialog, so the pointers must not be used after the
// dialog is gone.
struct BRSecondaryWindowForm {
    QVBoxLayout* verticalLayout_5 = nullptr;
    QWidget* mTopWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    TessolBrowseOptionsBar* mOptionsBar = nullptr;
    QWidget* mBottomWidget = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    TessolStackedWidget* mStackedWidget = nullptr;

    QWidget* mGridViewPage = nullptr;
    QVBoxLayout* mGridViewPageLayout = nullptr;
    BRGridView* mGridView = nullptr;
    QWidget* mGridViewFooterWidget = nullptr;
    QHBoxLayout* mGridViewFooterLayout = nullptr;
    // Shared between the pages, so its parent is not fixed to the grid footer; use this pointer
    // and not a search below a given page.
    TessolViewModeWidget* mSharedViewModeWidget = nullptr;
    TessolSmallBigSliderWidget* mGridViewZoomSlider = nullptr;
    // The only spacer with a field. Those in the other two footers can be reached only through
    // their layouts.
    QSpacerItem* mGridViewFooterSpacer = nullptr;
    QWidget* mSharedPreviewModeWidget = nullptr;
    QHBoxLayout* horizontalLayout_14 = nullptr;
    TessolLabel* mSharedPreviewModeLabel = nullptr;
    TessolComboBox* mSharedPreviewModeComboBox = nullptr;

    QWidget* mDetailViewPage = nullptr;
    QVBoxLayout* mDetailViewPageLayout = nullptr;
    QWidget* mDetailViewPreviewPage = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    VXCoreView* mDetailView_2 = nullptr;
    QWidget* mDetailViewFooterWidget = nullptr;
    QHBoxLayout* mDetailViewFooterLayout = nullptr;
    // Works in percent up to 400, unlike the grid slider, which counts columns.
    TessolSmallBigSliderWidget* mDetailViewZoomSlider = nullptr;
    QWidget* mDetailViewRatingsControlsWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    TessolRatingWidget* mDetailViewRatingsWidget = nullptr;
    TessolLikeDislikeWidget* mDetailViewLikeDislikeWidget = nullptr;
    TessolColorButton* mDetailViewColorButton = nullptr;

    QWidget* mCompareViewPage = nullptr;
    QVBoxLayout* mCompareViewPageLayout = nullptr;
    VXCoreView* mCompareView = nullptr;
    QWidget* mCompareViewFooterWidget = nullptr;
    QHBoxLayout* mCompareViewFooterLayout = nullptr;
    // In percent as well, but its range comes from the controller and not from setupUi().
    TessolSmallBigSliderWidget* mCompareViewZoomSlider = nullptr;
    QWidget* mCompareViewRatingsControlsWidget = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    TessolRatingWidget* mCompareViewRatingsWidget = nullptr;
    TessolLikeDislikeWidget* mCompareViewLikeDislikeWidget = nullptr;
    TessolColorButton* mCompareViewColorButton = nullptr;
    QWidget* mCompareViewOptionsWidget = nullptr;
    QHBoxLayout* mCompareViewOptionsLayout = nullptr;
    TessolCheckBox* mCompareViewLockPanAndZoomCheckBox = nullptr;
    TessolButton* mCompareViewMatchAllButton = nullptr;

    // Fills the fields above, sets the texts and leaves the grid page in front.
    void setupUi(QDialog* window);
    // Can be repeated when the language changes, but only after setupUi().
    void retranslateUi(QDialog* window);
};
