/*
 * Runs a modal picker in a nested event loop: run() builds the filter buttons, shows the frame
 * after a short delay and returns once quit() has ended the loop. Filters are handled by display
 * name, with one map from class id to name and another from name to description. Typing in the
 * search box deletes the buttons and builds a new set. Moving over a button fills the info pane
 * through the event filter, and pressing one adds its class through the registry. The mClosed flag
 * joins these paths, since a close can come before the frame is shown or the loop runs.
 */
#include "pcmodalfilters.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFilterInfoPane.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpanectrlr.h"

namespace {

// A class id that is refused as a filter: it is neither described nor added.
const QString kCategoryLabel = QStringLiteral("category_label");
// The class whose filter the picker describes first, when the registry
// lists it.
const QString kDefaultClassID = QStringLiteral("PCBundleAntique");
constexpr int kPlainStyle = 10;
constexpr int kHighlightedStyle = 11;

// The innermost running picker. run() saves the previous value and puts it back, so a picker
// opened from within another one's loop leaves the outer one registered.
PCModalFilters* gRunning = nullptr;

QString pickerText(const char* text) {
    return QCoreApplication::translate("PCModalFilters", text);
}

} // namespace

// Without an opener the frame has no parent window and the anchor stays null, which later places
// it at the window's top.
PCModalFilters::PCModalFilters(QWidget* opener)
    : TessolModalFrame(opener ? opener->window() : nullptr, true) {
    setObjectName(QStringLiteral("PCModalFilters"));
    setClosesOnBackgroundClick(true);
    QWidget* body = this->body();
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setObjectName(QStringLiteral("horizontalLayout"));
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    auto* left = new QWidget(body);
    // The name matters: the style sheet below selects the column by it, and fitCellsTo() finds the
    // column by it.
    left->setObjectName(QStringLiteral("columnLeft"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("columnLeft_layout"));
    leftLayout->setContentsMargins(16, 16, 16, 16);
    leftLayout->setSpacing(8);
    mSearch = new TessolSearchEdit(left);
    mSearch->setObjectName(QStringLiteral("searchField"));
    mSearch->setFont(TessolFont::mainFont());
    leftLayout->addWidget(mSearch);
    mNoResults = new QLabel(pickerText("No Results"), left);
    mNoResults->setObjectName(QStringLiteral("noResults"));
    mNoResults->setFont(TessolFont::mainFont());
    mNoResults->setAlignment(Qt::AlignCenter);
    mNoResults->setVisible(false);
    leftLayout->addWidget(mNoResults);
    auto* list = new QWidget(left);
    list->setObjectName(QStringLiteral("filtersListWidget"));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* listLayout = new QHBoxLayout(list);
    listLayout->setObjectName(QStringLiteral("filtersListWidget_layout"));
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    const char* names[] = {"filtersListColumnA", "filtersListColumnB", "filtersListColumnC"};
    for (int c = 0; c < 3; ++c) {
        mColumns[c] = new QWidget(list);
        mColumns[c]->setObjectName(QString::fromLatin1(names[c]));
        mColumns[c]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        mColumnLayouts[c] = new QVBoxLayout(mColumns[c]);
        mColumnLayouts[c]->setObjectName(QString::fromLatin1(names[c]) + QStringLiteral("_layout"));
        mColumnLayouts[c]->setContentsMargins(0, 0, 0, 0);
        mColumnLayouts[c]->setSpacing(0);
        // The stretch stays last in its column, because buttons are inserted by position in front
        // of it. It pushes them to the top.
        mColumnLayouts[c]->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        listLayout->addWidget(mColumns[c], 0, Qt::AlignTop);
    }
    leftLayout->addWidget(list);
    leftLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    bodyLayout->addWidget(left);

    auto* right = new QWidget(body);
    right->setObjectName(QStringLiteral("columnRight"));
    right->setMinimumSize(257, 0);
    right->setMaximumWidth(258);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setObjectName(QStringLiteral("columnRight_layout"));
    rightLayout->setContentsMargins(16, 16, 16, 16);
    rightLayout->setSpacing(8);
    auto* placeholder = new QWidget(right);
    placeholder->setObjectName(QStringLiteral("infoPlaceholder"));
    placeholder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    mInfoPane = new TessolFilterInfoPane(placeholder);
    mInfoPane->initialize(TessolFont::mainFont());
    placeholderLayout->addWidget(mInfoPane);
    rightLayout->addWidget(placeholder);
    rightLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    bodyLayout->addWidget(right);

    // The place below the opener, in screen coordinates.
    if (opener) mAnchor = QRect(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    setTitle(pickerText("Filters"));
    setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QWidget#columnLeft { border-radius: 0px; border-bottom-left-radius: 2px; border-right: 1px solid "
        "THEME_POPUP_BACKGROUND_COLOR; background-color: THEME_HEADER_BACKGROUND_COLOR; }\n"
        "QWidget#columnRight { border-radius: 0px; border-bottom-right-radius: 2px; background-color: "
        "THEME_HEADER_BACKGROUND_COLOR; }")));
    // With the initial cells of 120 the column needs 16 + 3 * 120 + 16 = 392, which makes the
    // frame 392 + 260 + 16 = 668 wide. fitCellsTo() repeats this sum when the cell width changes,
    // so both places have to agree.
    left->setMinimumWidth(leftLayout->contentsMargins().left() + 3 * mCellSize.width() +
                          leftLayout->contentsMargins().right());
    // Replaces the width limits of 257 and 258 set above.
    right->setFixedWidth(260);
    resizeFrameTo(QSize(left->minimumWidth() + 260 + 16, 420));
    connect(mSearch, &QLineEdit::textChanged, this, &PCModalFilters::onTextChanged);
    connect(this, &TessolModalFrame::closeFromEscape, this, &PCModalFilters::onModalClosed);
    connect(this, &TessolModalFrame::closeFromBackgroundClick, this, &PCModalFilters::onModalClosed);
    connect(this, &TessolModalFrame::closeFromCloseButton, this, &PCModalFilters::onModalClosed);
}

// The buttons go while this object is still whole, because their events and signals lead back into
// it.
PCModalFilters::~PCModalFilters() {
    if (gRunning == this) gRunning = nullptr;
    clearFilterButtons();
}

PCModalFilters* PCModalFilters::running() {
    return gRunning;
}

// The flag is reset before anything that could close the picker. The registry has to stay valid
// until this returns, since a press during the loop uses it.
void PCModalFilters::run(VXCoreStackPaneCtrlr* registry) {
    mRegistry = registry;
    mClosed = false;
    initializeFiltersTable();
    // With `this` as context the call is dropped if the picker is destroyed first. The flag is
    // tested twice: the picker may have been closed during the delay, and updateFramePosition()
    // itself quits when no window is active.
    QTimer::singleShot(200, this, [this] {
        if (mClosed) return;
        updateFramePosition();
        if (mClosed) return;
        showAndFadeIn(true);
        // Typing goes to the search box at once.
        activateWindow();
        mSearch->setFocus(Qt::OtherFocusReason);
    });
    PCModalFilters* outer = gRunning;
    gRunning = this;
    // Starting a QEventLoop discards an earlier quit(), so entering it after a close would leave
    // the picker waiting for a second one.
    if (!mClosed) mLoop.exec();
    gRunning = outer;
    closeModal();
}

// The flag covers the times when the loop is not running, where quitting the loop alone has no
// effect. It also stops a pending show.
void PCModalFilters::quit() {
    mClosed = true;
    mLoop.quit();
}

void PCModalFilters::updateFramePosition() {
    TessolMainWindow* window = TessolMainWindow::activeWindow();
    if (!window) {
        quit();
        return;
    }
    // At the window's right edge, just below the opener, never below the
    // window.
    const QRect w(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QSize size = this->size();
    const int x = w.right() + 1 - size.width();
    int y = mAnchor.isNull() ? w.top() : mAnchor.bottom() + 1;
    if (y > w.bottom() + 1 - size.height()) y = w.bottom() + 1 - size.height();
    setGeometry(x, std::max(w.top(), y), size.width(), size.height());
}

// An unknown name gets a new, empty description, so the reference can be used without a test.
PCModalFilters::Description& PCModalFilters::descriptionFor(const QString& name) {
    return mDescriptions[name];
}

// Needs mNamesByClassID filled first. Without search words each named candidate is taken. With
// them one matching word is enough, and keywords are tried when the name does not match. The names
// come out without duplicates but grouped by word, so the caller sorts them.
QStringList PCModalFilters::collectFilterNames() const {
    QStringList candidates;
    if (!mRegistry) return candidates;
    for (const auto& [classID, info] : mRegistry->paneInfos())
        if (info && !info->hidden && info->listed) candidates << classID;
    QStringList names;
    // A class without a registered name would make a button that adds
    // nothing: it is left out.
    if (mSearchWords.isEmpty()) {
        for (const QString& classID : candidates) {
            const QString name = mNamesByClassID.value(classID);
            if (!name.isEmpty() && !names.contains(name)) names << name;
        }
        return names;
    }
    for (const QString& word : mSearchWords)
        for (const QString& classID : candidates) {
            const QString name = mNamesByClassID.value(classID);
            if (name.isEmpty()) continue;
            bool match = name.contains(word, Qt::CaseInsensitive);
            if (!match) {
                auto it = mDescriptions.constFind(name);
                if (it != mDescriptions.constEnd())
                    for (const QString& keyword : it->keywords)
                        if (keyword.contains(word, Qt::CaseInsensitive)) {
                            match = true;
                            break;
                        }
            }
            if (match && !names.contains(name)) names << name;
        }
    return names;
}

// Adds buttons without removing old ones, so clearFilterButtons() has to run before a second call,
// as onTextChanged() does.
void PCModalFilters::initializeFiltersTable() {
    mNamesByClassID.clear();
    if (mRegistry)
        for (const auto& [classID, info] : mRegistry->paneInfos()) {
            if (!info || info->hidden || !info->listed || info->name.isEmpty()) continue;
            // Classes that share a name share one description and one button, and the class
            // visited last gives its id to both.
            Description& d = descriptionFor(info->name);
            d.classID = classID;
            d.text = info->description;
            d.keywords = info->keywords;
            d.copyright = info->thumbnailCopyright;
            mNamesByClassID.insert(classID, info->name);
        }
    QStringList names = collectFilterNames();
    VXWidgetsSortStringList(names);
    // Taken from the registry's names and not from the search result, so the default filter is
    // described even when the search has left its button out.
    mDefaultName = mNamesByClassID.value(kDefaultClassID);
    mShownName = mDefaultName;
    mDefaultShown = false;
    const int n = names.size();
    // Before the buttons are made, because each takes its fixed size from mCellSize.
    fitCellsTo(names);
    if (n > 0) {
        // Fills the columns top to bottom, with the first the longest. Ten names give r = 4, a = 4
        // and b = 3, leaving 3. Without the n % 3 == 1 case they would split into 4, 4 and 2.
        // Eleven give 4, 4 and 3. A single name gives a = 1 and b = 0, and the other two columns
        // stay empty.
        const int c = std::min(n, 3);
        const int r = int(std::ceil(float(n) / float(c)));
        const int a = std::min(r, n);
        const int b = std::min(n - a, n % 3 == 1 ? r - 1 : r);
        addFilterButtons(mColumns[0], mColumnLayouts[0], names.mid(0, a));
        addFilterButtons(mColumns[1], mColumnLayouts[1], names.mid(a, b));
        addFilterButtons(mColumns[2], mColumnLayouts[2], names.mid(a + b));
    }
    // Cleared so that showFilterInfo() does not skip a default it already shows. If the default is
    // not registered, both names are empty and the info pane keeps its content.
    mShownName.clear();
    if (!mDefaultShown) mHighlighted = nullptr;
    showFilterInfo(mDefaultName);
    mNoResults->setVisible(n == 0);
    mSearch->setFocus(Qt::OtherFocusReason);
}

void PCModalFilters::fitCellsTo(const QStringList& names) {
    // Every name shows whole: the cells grow to the widest one, and the
    // list's column with them.
    // Measured as a button of the list draws it: its font and its style's
    // margins.
    TessolButton probe;
    probe.setFont(TessolFont::mainFont());
    probe.setButtonStyle(kPlainStyle);
    int widest = 0;
    for (const QString& name : names) {
        probe.setText(VXWidgetsEscapeMnemonic(name));
        widest = std::max(widest, probe.sizeHint().width());
    }
    // The width follows the names now listed, so a search can also shrink the cells again, down to
    // 120. A widest button of 130 gives cells of 138, a column of 16 + 414 + 16 = 446 and a frame
    // 722 wide.
    const int width = std::max(120, widest + 8);
    if (width == mCellSize.width()) return;
    mCellSize.setWidth(width);
    auto* left = findChild<QWidget*>(QStringLiteral("columnLeft"));
    if (!left || !left->layout()) return;
    const QMargins margins = left->layout()->contentsMargins();
    left->setMinimumWidth(margins.left() + 3 * width + margins.right());
    resizeFrameTo(QSize(left->minimumWidth() + 260 + 16, 420));
}

void PCModalFilters::addFilterButtons(QWidget* column, QVBoxLayout* layout, const QStringList& names) {
    int position = 0;
    for (const QString& name : names) {
        Description& d = descriptionFor(name);
        auto* button = new TessolButton(column);
        // The class id travels as the object name, and onFilterPressed() reads it back from there.
        button->setObjectName(d.classID);
        button->setBaseSize(mCellSize);
        button->setFixedSize(mCellSize);
        button->setFont(TessolFont::mainFont());
        if (!mDefaultName.isEmpty() && name == mDefaultName) {
            button->setButtonStyle(kHighlightedStyle);
            mHighlighted = button;
            mDefaultShown = true;
        } else {
            button->setButtonStyle(kPlainStyle);
        }
        button->setText(VXWidgetsEscapeMnemonic(name));
        button->setMouseTracking(true);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::pressed, this, &PCModalFilters::onFilterPressed);
        layout->insertWidget(position++, button);
        mButtons.append(button);
    }
}

// Deletes at once and not later, so it must not be called from one of the buttons' own signals.
// The highlight is reset because it would point to a deleted button.
void PCModalFilters::clearFilterButtons() {
    for (TessolButton* button : mButtons) {
        disconnect(button, &QAbstractButton::pressed, this, &PCModalFilters::onFilterPressed);
        button->removeEventFilter(this);
        delete button;
    }
    mButtons.clear();
    mHighlighted = nullptr;
}

void PCModalFilters::showFilterInfo(const QString& name) {
    if (name == mShownName) return;
    const Description& d = descriptionFor(name);
    if (d.classID == kCategoryLabel) return;
    mInfoPane->setTitle(name);
    mInfoPane->setContent(d.classID, d.text, d.copyright, d.keywords);
    mShownName = name;
}

// Words of one character are dropped: "b&w film" searches for "film" alone. If no word remains,
// the whole list is shown again.
void PCModalFilters::onTextChanged(const QString& text) {
    mSearchWords.clear();
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
        if (word.size() >= 2) mSearchWords << word;
    clearFilterButtons();
    initializeFiltersTable();
}

void PCModalFilters::onFilterPressed() {
    auto* button = qobject_cast<TessolButton*>(sender());
    if (button) onAddFilter(button->objectName());
}

// The force flag is set just around the insert and taken back whether or not it succeeds. The
// picker closes in both cases, but mPicked is set on success alone. quit() merely ends the loop,
// so the rest of this method still runs before run() returns.
void PCModalFilters::onAddFilter(const QString& classID) {
    if (classID.isEmpty() || classID == kCategoryLabel || !mRegistry) return;
    mRegistry->setForceNewlyCreatedPanelOpen(true);
    if (mRegistry->addBundle(classID, nullptr, nullptr) == kVXNoErr) mPicked = classID;
    quit();
    mRegistry->setForceNewlyCreatedPanelOpen(false);
}

void PCModalFilters::onModalClosed() {
    quit();
}

bool PCModalFilters::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<TessolButton*>(watched);
    if (button && event->type() == QEvent::Enter && mButtons.contains(button)) {
        // Nothing reacts to the mouse leaving, so the last button entered keeps the highlight
        // along with its description.
        if (mHighlighted) mHighlighted->setButtonStyle(kPlainStyle);
        button->setButtonStyle(kHighlightedStyle);
        // Undoes the mnemonic escaping, because descriptions are keyed by the plain name: "A && B"
        // on the button is "A & B" in the map.
        showFilterInfo(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
        mHighlighted = button;
        return true;
    }
    return TessolModalFrame::eventFilter(watched, event);
}

// Gives the texts column by column as the buttons hold them, with an ampersand still doubled.
QStringList PCModalFilters::buttonTexts() const {
    QStringList texts;
    for (int c = 0; c < 3; ++c)
        for (TessolButton* button : mButtons)
            if (button->parentWidget() == mColumns[c]) texts << button->text();
    return texts;
}

bool PCModalFilters::showsNoResults() const {
    // isHidden() reports the label's own state, whereas isVisible() would be false while the
    // picker itself is not yet on screen.
    return !mNoResults->isHidden();
}

// Takes the plain name and escapes it for the comparison with the button texts.
TessolButton* PCModalFilters::buttonNamed(const QString& name) const {
    const QString text = VXWidgetsEscapeMnemonic(name);
    for (TessolButton* button : mButtons)
        if (button->text() == text) return button;
    return nullptr;
}

#include "moc_pcmodalfilters.cpp"
