/*
 * Asks for a new keyword or for the new name of an existing one, and lets a dialog close with Ok
 * only when the text passes the shared keyword rule. The add dialog loads its two choices from
 * SXSettings, writes them back in accept() and leaves the results in members that the caller reads
 * after exec(). The edit dialog is entered through editPath(), which splits the path, runs the
 * dialog and joins the new last level to the old prefix. Both refuse a text by returning before
 * QDialog::accept(), which keeps exec() running.
 */
#include "brkeyworddialogs.h"

#include "brkeywordcmd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The hook is a function-local static, built at the first call, so it is usable whatever the order
// in which other statics are set up.
std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

void beep() {
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

// The new widget owns the layout once setLayout() has run. The widget itself only has a parent so
// far, so the caller still has to add it to an outer layout to have it placed.
QWidget* widgetWithLayout(QWidget* parent, const char* name, QBoxLayout* layout, const char* layoutName) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    layout->setObjectName(QString::fromLatin1(layoutName));
    w->setLayout(layout);
    return w;
}

} // namespace

// ---------------------------------------------------------------- add

BRAddKeywordDlg::BRAddKeywordDlg(const QString& parentPath, bool photosSelected, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("BRAddKeywordDlg"));
    resize(354, 141);
    setWindowTitle(tr("Add Keyword"));

    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout"));
    top->setContentsMargins(3, 0, 0, 0);
    auto* v3 = new QVBoxLayout;
    v3->setContentsMargins(0, 0, 0, 0);
    QWidget* widget = widgetWithLayout(this, "widget", v3, "verticalLayout_3");
    top->addWidget(widget);

    auto* h2 = new QHBoxLayout;
    h2->setSpacing(0);
    h2->setContentsMargins(12, 12, 12, 0);
    QWidget* widget2 = widgetWithLayout(widget, "widget_2", h2, "horizontalLayout_2");
    h2->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* v2 = new QVBoxLayout;
    v2->setSpacing(2);
    v2->setContentsMargins(0, 0, 0, 0);
    QWidget* widget4 = widgetWithLayout(widget2, "widget_4", v2, "verticalLayout_2");
    h2->addWidget(widget4);
    mKeywordEdit = new QLineEdit(widget4);
    mKeywordEdit->setObjectName(QStringLiteral("mKeyword"));
    mKeywordEdit->setMinimumWidth(300);
    v2->addWidget(mKeywordEdit);
    mNest = new QCheckBox(tr("Nest inside of \"%1\""), widget4);
    mNest->setObjectName(QStringLiteral("mNest"));
    mNest->setMinimumHeight(22);
    v2->addWidget(mNest);
    mAddToSelectedBox = new QCheckBox(tr("Add to Selected"), widget4);
    mAddToSelectedBox->setObjectName(QStringLiteral("mAddToSelected"));
    mAddToSelectedBox->setMinimumHeight(22);
    v2->addWidget(mAddToSelectedBox);
    v3->addWidget(widget2);

    auto* h = new QHBoxLayout;
    QWidget* widget3 = widgetWithLayout(widget, "widget_3", h, "horizontalLayout");
    widget3->setMaximumHeight(40);
    // Only the top margin is set to zero; the other three keep the values the style gave the
    // layout.
    const QMargins m = h->contentsMargins();
    h->setContentsMargins(m.left(), 0, m.right(), m.bottom());
    h->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, widget3);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    h->addWidget(mButtonBox);
    v3->addWidget(widget3);
    // Ok goes through this class's own accept(), which may refuse the text. Cancel goes straight
    // to reject(), so it writes nothing to the settings.
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &BRAddKeywordDlg::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    SXSettings* settings = SXSettings::sharedInstance();
    // Both choices start as true when there is no settings object.
    mNestInside = settings ? settings->addKeywords_NestInsideOf() : true;
    mAddToSelected = settings ? settings->addKeywords_AddToSelected() : true;
    mNest->setChecked(mNestInside);
    // With no parent path there is nothing to nest into. Disabling the box leaves its check mark
    // as loaded, so accept() writes the remembered choice back unchanged.
    mNest->setEnabled(!parentPath.isEmpty());
    mNest->setText(tr("Nest inside of \"%1\"")
                       .arg(VXExploreHierarchicalKeywordsModel::formatHierarchicalKeyword(parentPath)));
    mAddToSelectedBox->setChecked(mAddToSelected);
    mAddToSelectedBox->setEnabled(photosSelected);
    mButtonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply"));
    // clicked is sent for the user's own action and not for setChecked(), so loading the
    // remembered values above does not pass through these handlers.
    connect(mNest, &QCheckBox::clicked, this, [this] { mNestInside = mNest->isChecked(); });
    connect(mAddToSelectedBox, &QCheckBox::clicked, this,
            [this] { mAddToSelected = mAddToSelectedBox->isChecked(); });
    mKeywordEdit->setFocus();
}

bool BRAddKeywordDlg::isAcceptableKeyword(const QString& trimmed) {
    return BRKeywordPaths::isAcceptableLevel(trimmed);
}

// The hook is shared by the whole process, not tied to one dialog, and stays until it is replaced.
void BRAddKeywordDlg::setBeepHook(std::function<void()> hook) {
    beepHook() = std::move(hook);
}

void BRAddKeywordDlg::accept() {
    const QString text = mKeywordEdit->text().trimmed();
    // Both choices are kept on every attempt, a refused one too.
    mAddToSelected = mAddToSelectedBox->isChecked();
    mNestInside = mNest->isChecked();
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setAddKeywords_AddToSelected(mAddToSelected);
        settings->setAddKeywords_NestInsideOf(mNestInside);
    }
    if (!isAcceptableKeyword(text)) {
        beep();
        return;
    }
    // Set only once the text has passed, so keyword() is still empty after a cancelled dialog.
    mKeyword = text;
    QDialog::accept();
}

// ---------------------------------------------------------------- edit

BREditKeywordDlg::BREditKeywordDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BREditKeywordDlg"));
    setWindowTitle(tr("Edit Keyword"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Equal minimum and maximum sizes keep the window from being resized; a long caption has to
    // wrap within this width.
    setMinimumSize(470, 160);
    setMaximumSize(470, 160);
    resize(470, 160);

    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout"));
    top->setContentsMargins(12, 6, 12, 3);
    // editPath() puts the real question in here before exec() shows the dialog.
    mEditCaption = new QLabel(QStringLiteral("text here"), this);
    mEditCaption->setObjectName(QStringLiteral("mEditCaption"));
    mEditCaption->setWordWrap(true);
    top->addWidget(mEditCaption);
    auto* h2 = new QHBoxLayout;
    QWidget* widget2 = widgetWithLayout(this, "widget_2", h2, "horizontalLayout_2");
    mKeywordEdit = new QLineEdit(widget2);
    mKeywordEdit->setObjectName(QStringLiteral("mKeyword"));
    mKeywordEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h2->addWidget(mKeywordEdit);
    top->addWidget(widget2);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    QWidget* widget = widgetWithLayout(this, "widget", h, "horizontalLayout");
    h->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, widget);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    h->addWidget(mButtonBox);
    top->addWidget(widget);
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &BREditKeywordDlg::onOkay);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The path is split at its last bar. "Animals|Dogs|" first loses its trailing bar; the last bar is
// then at index 7, which gives the name "Dogs" and the prefix "Animals|". Typing "Cats" makes the
// path "Animals|Cats". A path without a bar is all name and has an empty prefix.
bool BREditKeywordDlg::editPath(QString& path) {
    if (path.endsWith(QLatin1Char('|'))) path.chop(1);
    const QString before = path;
    const int bar = path.lastIndexOf(QLatin1Char('|'));
    const QString name = bar < 0 ? path : path.mid(bar + 1);
    const QString prefix = bar < 0 ? QString() : path.left(bar + 1);
    // The text is looked up in QObject's translation context, not this dialog's. Changing the call
    // to plain tr() would look for the translation under another context.
    mEditCaption->setText(
        QObject::tr("Are you sure you want to edit the keyword \"%1\" on all photos? This cannot be undone.")
            .arg(name));
    mKeywordEdit->setText(name);
    mKeywordEdit->selectAll();
    mKeywordEdit->setFocus();
    if (exec() != QDialog::Accepted) return false;
    path = prefix + mKeywordEdit->text();
    // Confirming an unchanged name answers false just as Cancel does, so the caller has no rename
    // to carry out in either case.
    return path != before;
}

void BREditKeywordDlg::onOkay() {
    const QString text = mKeywordEdit->text().trimmed();
    // Empty text is tested first so that it gets a message of its own and not the one about
    // forbidden characters. Both refusals return with the dialog still open.
    if (text.isEmpty()) {
        TessolMessageBox::warning(this, tr("Keyword Error"), tr("Please enter a non-empty keyword."),
                                  QMessageBox::Ok);
        return;
    }
    // The add dialog's rule: "|" would nest the keyword anew on every
    // photo, "*" and "<" are search characters.
    if (!BRAddKeywordDlg::isAcceptableKeyword(text)) {
        TessolMessageBox::warning(this, tr("Keyword Error"),
                                  tr("A keyword cannot hold \"|\" or \"<\" or end with \"*\"."),
                                  QMessageBox::Ok);
        return;
    }
    accept();
}

#include "moc_brkeyworddialogs.cpp"
