/*
 * Builds the second window's widget tree from the outside in: the window's column layout, the
 * options bar, the page stack, then the grid, detail and compare pages with their footers. Small
 * helpers create the named widgets, the footer rows and the rating groups that detail and compare
 * have in common. Texts are kept apart from construction: they are set by a second method, which
 * setupUi() calls once the widgets exist. Limits given to the sliders here are starting values,
 * since the window's controller sets the working ranges. Layout stretches go by position, so the
 * order of the add calls matters.
 */
#include "brsecondarywindowform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "brgridview.h"
#include "vx/framework/VXCoreView.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {
// Sets the object name and hands the same pointer back with its own type, so creation, naming and
// assignment fit in one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
// Each call makes a new item, because a spacer can sit in only one layout; the layout it is added
// to takes ownership. It can grow sideways, and the stretch factors decide how far.
QSpacerItem* spacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}
void setMargins(QLayout* layout, int left, int top, int right, int bottom) {
    layout->setContentsMargins(left, top, right, bottom);
}
// A footer row: spacing 50, margins 50, 2, 50, 2.
QHBoxLayout* footerLayout(QWidget* footer, const char* name) {
    // Creating the layout with the footer as parent also installs it there, so callers only add
    // widgets.
    auto* layout = named(new QHBoxLayout(footer), name);
    layout->setSpacing(50);
    setMargins(layout, 50, 2, 50, 2);
    return layout;
}
// The rating, like and colour controls of a footer.
QWidget* ratingGroup(QWidget* parent, const char* name, const char* layoutName, const char* ratingName,
                     const char* likeName, const char* colorName, QHBoxLayout** layout,
                     TessolRatingWidget** rating, TessolLikeDislikeWidget** like, TessolColorButton** color) {
    // Detail and compare each get their own set of these controls. The new widgets go back through
    // the pointer arguments, which are written without a null check, so each must point to a field
    // of the form. The group is returned without being placed in a footer; the caller does that.
    auto* group = named(new QWidget(parent), name);
    *layout = named(new QHBoxLayout(group), layoutName);
    (*layout)->setSpacing(2);
    setMargins(*layout, 0, 0, 0, 0);
    *rating = named(new TessolRatingWidget(group), ratingName);
    (*layout)->addWidget(*rating);
    *like = named(new TessolLikeDislikeWidget(group), likeName);
    (*layout)->addWidget(*like);
    *color = named(new TessolColorButton(group), colorName);
    (*color)->setMaximumSize(16, 16);
    (*layout)->addWidget(*color);
    return group;
}
} // namespace

// Must run before any field of the form is used. Call it once per window, since each call creates
// the whole tree anew and overwrites the pointers.
void BRSecondaryWindowForm::setupUi(QDialog* window) {
    // A name the window already has is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("BRSecondaryWindow"));
    window->resize(800, 600);
    // The starting size is also the smallest, so the window can only grow from here.
    window->setMinimumSize(800, 600);

    verticalLayout_5 = named(new QVBoxLayout(window), "verticalLayout_5");
    verticalLayout_5->setSpacing(2);
    setMargins(verticalLayout_5, 0, 0, 0, 0);
    mTopWidget = named(new QWidget(window), "mTopWidget");
    verticalLayout_2 = named(new QVBoxLayout(mTopWidget), "verticalLayout_2");
    verticalLayout_2->setSpacing(2);
    setMargins(verticalLayout_2, 0, 2, 0, 0);
    mOptionsBar = named(new TessolBrowseOptionsBar(mTopWidget), "mOptionsBar");
    verticalLayout_2->addWidget(mOptionsBar);
    verticalLayout_5->addWidget(mTopWidget);

    mBottomWidget = named(new QWidget(window), "mBottomWidget");
    verticalLayout_4 = named(new QVBoxLayout(mBottomWidget), "verticalLayout_4");
    verticalLayout_4->setSpacing(0);
    setMargins(verticalLayout_4, 0, 0, 0, 0);
    mStackedWidget = named(new TessolStackedWidget(mBottomWidget), "mStackedWidget");
    verticalLayout_4->addWidget(mStackedWidget);
    verticalLayout_5->addWidget(mBottomWidget);
    // Position 1 is mBottomWidget. It takes the spare height, while the options bar above keeps
    // the height it needs.
    verticalLayout_5->setStretch(1, 100);

    // Grid page.
    mGridViewPage = named(new QWidget(), "mGridViewPage");
    // The page is created without a parent; adding it to the stack at the end of its block gives
    // it one. The detail and compare pages are built the same way.
    mGridViewPageLayout = named(new QVBoxLayout(mGridViewPage), "mGridViewPageLayout");
    mGridViewPageLayout->setSpacing(2);
    setMargins(mGridViewPageLayout, 0, 0, 0, 0);
    mGridView = named(new BRGridView(mGridViewPage), "mGridView");
    mGridView->setFrameShape(QFrame::NoFrame);
    mGridView->setFrameShadow(QFrame::Plain);
    // The grid is laid out in columns to fit its width, so it scrolls only up and down.
    mGridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mGridView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mGridViewPageLayout->addWidget(mGridView);
    mGridViewFooterWidget = named(new QWidget(mGridViewPage), "mGridViewFooterWidget");
    mGridViewFooterLayout = footerLayout(mGridViewFooterWidget, "mGridViewFooterLayout");
    // The grid footer is only the first home of this widget and of the preview-mode group below,
    // since both are shared between the pages.
    mSharedViewModeWidget = named(new TessolViewModeWidget(mGridViewFooterWidget), "mSharedViewModeWidget");
    mGridViewFooterLayout->addWidget(mSharedViewModeWidget);
    mGridViewZoomSlider = named(new TessolSmallBigSliderWidget(mGridViewFooterWidget), "mGridViewZoomSlider");
    mGridViewZoomSlider->setMinimumWidth(160);
    // These are column counts. They hold until the controller sets its own range, which starts at
    // 2 and goes no higher than 20 when the grid reports its limits.
    mGridViewZoomSlider->setRange(3, 12);
    mGridViewZoomSlider->setPageStep(4);
    mGridViewZoomSlider->setValue(3);
    // With the scale reversed, the end with few columns and large thumbnails lies where a slider
    // normally has its maximum.
    mGridViewZoomSlider->setInvertedAppearance(true);
    mGridViewFooterLayout->addWidget(mGridViewZoomSlider);
    mGridViewFooterSpacer = spacer();
    mGridViewFooterLayout->addItem(mGridViewFooterSpacer);
    mSharedPreviewModeWidget = named(new QWidget(mGridViewFooterWidget), "mSharedPreviewModeWidget");
    horizontalLayout_14 = named(new QHBoxLayout(mSharedPreviewModeWidget), "horizontalLayout_14");
    horizontalLayout_14->setSpacing(2);
    setMargins(horizontalLayout_14, 0, 0, 0, 0);
    mSharedPreviewModeLabel = named(new TessolLabel(mSharedPreviewModeWidget), "mSharedPreviewModeLabel");
    mSharedPreviewModeLabel->setMinimumHeight(22);
    mSharedPreviewModeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_14->addWidget(mSharedPreviewModeLabel);
    mSharedPreviewModeComboBox =
        named(new TessolComboBox(mSharedPreviewModeWidget), "mSharedPreviewModeComboBox");
    mSharedPreviewModeComboBox->setMinimumSize(100, 22);
    horizontalLayout_14->addWidget(mSharedPreviewModeComboBox);
    mGridViewFooterLayout->addWidget(mSharedPreviewModeWidget);
    // The positions are 0 for the view-mode buttons, 1 for the slider, 2 for the spacer and 3 for
    // the preview mode. Stretching 2 pushes the preview mode to the far side; a widget added ahead
    // of the spacer would shift this number.
    mGridViewFooterLayout->setStretch(2, 100);
    mGridViewPageLayout->addWidget(mGridViewFooterWidget);
    mStackedWidget->addWidget(mGridViewPage);

    // Detail page.
    mDetailViewPage = named(new QWidget(), "mDetailViewPage");
    mDetailViewPageLayout = named(new QVBoxLayout(mDetailViewPage), "mDetailViewPageLayout");
    mDetailViewPageLayout->setSpacing(2);
    setMargins(mDetailViewPageLayout, 0, 0, 0, 0);
    mDetailViewPreviewPage = named(new QWidget(mDetailViewPage), "mDetailViewPreviewPage");
    horizontalLayout_2 = named(new QHBoxLayout(mDetailViewPreviewPage), "horizontalLayout_2");
    mDetailView_2 = named(new VXCoreView(mDetailViewPreviewPage), "mDetailView_2");
    horizontalLayout_2->addWidget(mDetailView_2);
    mDetailViewPageLayout->addWidget(mDetailViewPreviewPage);
    mDetailViewFooterWidget = named(new QWidget(mDetailViewPage), "mDetailViewFooterWidget");
    mDetailViewFooterLayout = footerLayout(mDetailViewFooterWidget, "mDetailViewFooterLayout");
    mDetailViewZoomSlider =
        named(new TessolSmallBigSliderWidget(mDetailViewFooterWidget), "mDetailViewZoomSlider");
    mDetailViewZoomSlider->setMinimumWidth(160);
    // Only the upper end, 400 percent, is set here. The minimum stays as the widget has it until a
    // photo's fit magnification is known.
    mDetailViewZoomSlider->setRange(mDetailViewZoomSlider->minimum(), 400);
    mDetailViewZoomSlider->setSingleStep(10);
    mDetailViewZoomSlider->setPageStep(25);
    mDetailViewFooterLayout->addWidget(mDetailViewZoomSlider);
    mDetailViewFooterLayout->addItem(spacer());
    // The group's layout and its three controls are stored in the form by this call, and the
    // returned container is what goes into the footer.
    mDetailViewRatingsControlsWidget = ratingGroup(
        mDetailViewFooterWidget, "mDetailViewRatingsControlsWidget", "horizontalLayout",
        "mDetailViewRatingsWidget", "mDetailViewLikeDislikeWidget", "mDetailViewColorButton",
        &horizontalLayout, &mDetailViewRatingsWidget, &mDetailViewLikeDislikeWidget, &mDetailViewColorButton);
    mDetailViewFooterLayout->addWidget(mDetailViewRatingsControlsWidget);
    mDetailViewFooterLayout->addItem(spacer());
    // Positions 1 and 3 are the spacers on either side of the rating group. Equal stretches share
    // the free width evenly between them.
    mDetailViewFooterLayout->setStretch(1, 100);
    mDetailViewFooterLayout->setStretch(3, 100);
    mDetailViewPageLayout->addWidget(mDetailViewFooterWidget);
    // The preview at position 0 takes the spare height, and the footer keeps its own.
    mDetailViewPageLayout->setStretch(0, 100);
    mStackedWidget->addWidget(mDetailViewPage);

    // Compare page.
    mCompareViewPage = named(new QWidget(), "mCompareViewPage");
    mCompareViewPageLayout = named(new QVBoxLayout(mCompareViewPage), "mCompareViewPageLayout");
    mCompareViewPageLayout->setSpacing(2);
    setMargins(mCompareViewPageLayout, 0, 0, 0, 0);
    mCompareView = named(new VXCoreView(mCompareViewPage), "mCompareView");
    mCompareViewPageLayout->addWidget(mCompareView);
    mCompareViewFooterWidget = named(new QWidget(mCompareViewPage), "mCompareViewFooterWidget");
    mCompareViewFooterLayout = footerLayout(mCompareViewFooterWidget, "mCompareViewFooterLayout");
    mCompareViewZoomSlider =
        named(new TessolSmallBigSliderWidget(mCompareViewFooterWidget), "mCompareViewZoomSlider");
    // No range is set for this slider here; updateCompareZoomRange() supplies it once the fit
    // magnification can be asked for.
    mCompareViewZoomSlider->setMinimumWidth(160);
    mCompareViewZoomSlider->setSingleStep(10);
    mCompareViewZoomSlider->setPageStep(20);
    mCompareViewFooterLayout->addWidget(mCompareViewZoomSlider);
    mCompareViewFooterLayout->addItem(spacer());
    mCompareViewRatingsControlsWidget =
        ratingGroup(mCompareViewFooterWidget, "mCompareViewRatingsControlsWidget", "horizontalLayout_3",
                    "mCompareViewRatingsWidget", "mCompareViewLikeDislikeWidget", "mCompareViewColorButton",
                    &horizontalLayout_3, &mCompareViewRatingsWidget, &mCompareViewLikeDislikeWidget,
                    &mCompareViewColorButton);
    mCompareViewFooterLayout->addWidget(mCompareViewRatingsControlsWidget);
    mCompareViewFooterLayout->addItem(spacer());
    // The compare footer has one more group than the detail footer, the options, which end up at
    // position 4 after the second spacer.
    mCompareViewOptionsWidget = named(new QWidget(mCompareViewFooterWidget), "mCompareViewOptionsWidget");
    mCompareViewOptionsLayout =
        named(new QHBoxLayout(mCompareViewOptionsWidget), "mCompareViewOptionsLayout");
    mCompareViewOptionsLayout->setSpacing(4);
    setMargins(mCompareViewOptionsLayout, 0, 0, 0, 0);
    mCompareViewLockPanAndZoomCheckBox =
        named(new TessolCheckBox(mCompareViewOptionsWidget), "mCompareViewLockPanAndZoomCheckBox");
    mCompareViewLockPanAndZoomCheckBox->setMinimumHeight(22);
    mCompareViewOptionsLayout->addWidget(mCompareViewLockPanAndZoomCheckBox);
    mCompareViewMatchAllButton =
        named(new TessolButton(mCompareViewOptionsWidget), "mCompareViewMatchAllButton");
    mCompareViewMatchAllButton->setMinimumHeight(20);
    mCompareViewOptionsLayout->addWidget(mCompareViewMatchAllButton);
    mCompareViewFooterLayout->addWidget(mCompareViewOptionsWidget);
    // As on the detail page, the spacers at 1 and 3 share the free width, here leaving the ratings
    // between the slider and the options.
    mCompareViewFooterLayout->setStretch(1, 100);
    mCompareViewFooterLayout->setStretch(3, 100);
    mCompareViewPageLayout->addWidget(mCompareViewFooterWidget);
    mCompareViewPageLayout->setStretch(0, 100);
    mStackedWidget->addWidget(mCompareViewPage);

    // This has to come after the last widget is created, because it uses the labels, sliders and
    // buttons of all three pages.
    retranslateUi(window);
    // Pages are numbered in the order they were added: grid 0, detail 1, compare 2. These are not
    // the controller's view modes, where compare is 3.
    mStackedWidget->setCurrentIndex(0);
}

// Sets texts only and creates nothing, so it can be called again after a language change. It needs
// the widgets from setupUi().
void BRSecondaryWindowForm::retranslateUi(QDialog* window) {
    // The context name is part of the lookup key for each text; with a different one the
    // translations would not be found and the source text would appear.
    auto tr = [](const char* text) { return QCoreApplication::translate("BRSecondaryWindow", text); };
    window->setWindowTitle(tr("Dialog"));
    mGridViewZoomSlider->setToolTip(tr("Change the size of the thumbnails"));
    mSharedPreviewModeLabel->setText(tr("RAW Previews"));
    // The label and the box share one tip, so the pointer can rest on either.
    const QString previewTip =
        tr("Accurate processes the Raw data to create the preview, Fast uses the camera-embedded JPG");
    mSharedPreviewModeLabel->setToolTip(previewTip);
    mSharedPreviewModeComboBox->setToolTip(previewTip);
    mDetailViewZoomSlider->setToolTip(tr("Set the preview magnification"));
    mCompareViewZoomSlider->setToolTip(tr("Set the compare magnification"));
    // In a check box text a single ampersand marks a shortcut key, so it is doubled to show one.
    // The tool tip below needs no doubling.
    mCompareViewLockPanAndZoomCheckBox->setText(tr("Lock Pan && Zoom"));
    mCompareViewMatchAllButton->setText(tr("Match All"));
    mCompareViewMatchAllButton->setToolTip(
        tr("Match all images to the Pan & Zoom setting of the super-selected item."));
}
