#include "sxdialoganswerscript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <QScriptValueIterator>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QList>
#include <QPair>
#include <QVariant>

#include <deque>
#include <utility>

#include "vx/core/VXLog.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolTokenBox.h"

namespace {

struct Answer {
    // In the script's order: a radio button set first may reset an editor
    // set after it.
    QList<QPair<QString, QVariant>> fields;
    QString button;
};

constexpr int kPollMs = 20;

std::deque<Answer>& pending() {
    static std::deque<Answer> answers;
    return answers;
}

QString plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

void setField(QDialog* dialog, const QString& name, const QVariant& value) {
    // A dialog may answer fields of its own beyond its widgets (a list of
    // rules, a star rating): its answerField says whether it took one.
    if (dialog->metaObject()->indexOfMethod("answerField(QString,QVariant)") >= 0) {
        bool taken = false;
        QMetaObject::invokeMethod(dialog, "answerField", Q_RETURN_ARG(bool, taken), Q_ARG(QString, name),
                                  Q_ARG(QVariant, value));
        if (taken) return;
    }
    QWidget* widget = dialog->findChild<QWidget*>(name);
    if (!widget) {
        VXLogWithParams(kVXLogError, "SXDialogAnswerScript", -1, "The dialog %s has no field %s",
                        dialog->objectName().toUtf8().constData(), name.toUtf8().constData());
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value.toString());
    } else if (auto* tokens = qobject_cast<TessolTokenBox*>(widget)) {
        tokens->setParsedText(value.toString()); // "{token}" for a token
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        text->setPlainText(value.toString());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setChecked(value.toBool());
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(widget)) {
        date->setDateTime(QDateTime::fromString(value.toString(), Qt::ISODate));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (value.type() == QVariant::String)
            combo->setCurrentText(value.toString());
        else
            combo->setCurrentIndex(value.toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(value.toInt());
    } else if (auto* keys = qobject_cast<QKeySequenceEdit*>(widget)) {
        keys->setKeySequence(QKeySequence::fromString(value.toString(), QKeySequence::PortableText));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        // A row chosen by its text ("Trips/2024" for a row below another),
        // as a click would choose it.
        QAbstractItemModel* model = view->model();
        QModelIndex found;
        for (const QString& part : value.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QModelIndex next;
            for (int r = 0; model && r < model->rowCount(found) && !next.isValid(); ++r)
                if (model->index(r, 0, found).data().toString() == part) next = model->index(r, 0, found);
            found = next;
            if (!found.isValid()) break;
        }
        if (!found.isValid()) {
            VXLogWithParams(kVXLogError, "SXDialogAnswerScript", -1, "The list %s has no row %s",
                            name.toUtf8().constData(), value.toString().toUtf8().constData());
            return;
        }
        view->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect);
        view->setCurrentIndex(found);
        emit view->clicked(found);
    }
}

void fill(QDialog* dialog, const Answer& answer) {
    for (const auto& [name, value] : answer.fields)
        setField(dialog, name, value);
}

// Clicks the named button of a dialog running its own loop.
void press(QDialog* dialog, const QString& button) {
    if (button == QLatin1String("reject")) {
        dialog->reject();
        return;
    }
    if (button != QLatin1String("accept"))
        for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>())
            if (candidate->isVisible() && candidate->isEnabled() && plain(candidate->text()) == button) {
                candidate->click();
                return;
            }
    dialog->accept();
}

void removeSeamResponderWhenDone();

// A dialog asked through the seam: the newest top-level dialog of the title
// takes the form, the answer closes it.
int answerThroughSeam(const TessolDialogRequest& request) {
    if (pending().empty()) {
        TessolDialogSeam::setResponder({});
        return TessolDialogSeam::answer(request); // the headless default
    }
    Answer answer = pending().front();
    pending().pop_front();
    QTimer::singleShot(0, qApp, [] { removeSeamResponderWhenDone(); });
    QDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<QDialog*>(widget);
            candidate && candidate->windowTitle() == request.title)
            dialog = candidate;
    if (dialog) fill(dialog, answer);
    const bool reject = answer.button == QLatin1String("reject") || answer.button == QLatin1String("Cancel");
    if (request.kind == QLatin1String("dialog")) return reject ? QDialog::Rejected : QDialog::Accepted;
    for (int i = 0; i < request.customButtons.size(); ++i)
        if (plain(request.customButtons.at(i)) == answer.button)
            return TessolDialogSeam::customButtonAnswer(i);
    // A standard button of the box named by its text ("Yes" of a question
    // whose default is Cancel).
    static const std::pair<const char*, QMessageBox::StandardButton> kStandard[] = {
        {"OK", QMessageBox::Ok},       {"Yes", QMessageBox::Yes},       {"No", QMessageBox::No},
        {"Save", QMessageBox::Save},   {"Open", QMessageBox::Open},     {"Discard", QMessageBox::Discard},
        {"Retry", QMessageBox::Retry}, {"Ignore", QMessageBox::Ignore}, {"Abort", QMessageBox::Abort}};
    for (const auto& [name, button] : kStandard)
        if (answer.button == QLatin1String(name) && (request.buttons & button)) return button;
    if (reject)
        return request.escapeButton != QMessageBox::NoButton ? request.escapeButton : QMessageBox::Cancel;
    return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
}

void removeSeamResponderWhenDone() {
    if (pending().empty()) TessolDialogSeam::setResponder({});
}

// Dialogs that run their own loop are found by a poll; it stops once every
// answer was taken.
void poll() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setInterval(kPollMs);
        QObject::connect(timer, &QTimer::timeout, qApp, [] {
            if (pending().empty()) {
                timer->stop();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A running operation's progress is no question to answer.
            if (!dialog || !dialog->isVisible() || qobject_cast<QProgressDialog*>(dialog)) return;
            const Answer answer = pending().front();
            pending().pop_front();
            removeSeamResponderWhenDone();
            fill(dialog, answer);
            press(dialog, answer.button);
        });
    }
    timer->start();
}

} // namespace

QScriptValue SXDialogAnswerScriptAnswer(QScriptContext* context, QScriptEngine*) {
    if (context->argumentCount() < 1 || context->argument(0).isNull()) {
        pending().clear();
        TessolDialogSeam::setResponder({});
        return QScriptValue(true);
    }
    const QScriptValue spec = context->argument(0);
    Answer answer;
    answer.button = spec.property(QStringLiteral("button")).toString();
    if (answer.button.isEmpty() || spec.property(QStringLiteral("button")).isUndefined())
        answer.button = QStringLiteral("accept");
    QScriptValueIterator it(spec.property(QStringLiteral("fields")));
    while (it.hasNext()) {
        it.next();
        answer.fields.append({it.name(), it.value().toVariant()});
    }
    pending().push_back(answer);
    TessolDialogSeam::setResponder(answerThroughSeam);
    poll();
    return QScriptValue(true);
}

QScriptValue SXDialogAnswerScriptPending(QScriptContext*, QScriptEngine*) {
    return QScriptValue(int(pending().size()));
}

namespace {

struct DuringProgress {
    QString expression;
    QString result;
    bool armed = false;
    bool ran = false;
};

DuringProgress& duringProgress() {
    static DuringProgress state;
    return state;
}

// Runs the armed expression, once, in an engine of its own with the browse
// controller.
void runArmedExpression() {
    DuringProgress& state = duringProgress();
    if (!state.armed) return;
    state.armed = false;
    QScriptEngine engine;
    BRPlugin* browse = BRPlugin::existingInstance();
    if (BRController* controller = browse ? browse->controller() : nullptr)
        engine.globalObject().setProperty(QStringLiteral("BRController"), engine.newQObject(controller));
    const QScriptValue value = engine.evaluate(state.expression);
    state.result =
        engine.hasUncaughtException() ? QStringLiteral("exception: ") + value.toString() : value.toString();
    state.ran = true;
}

// Arms the expression for the next modal progress: it runs as soon as the
// GUI thread runs the progress, before anything queued for the progress's
// loop (a quick job's end among it), so a job done at once is still
// running for the expression. A progress already running takes it from its
// loop.
void armForNextProgress() {
    static QMetaObject::Connection next;
    static const auto run = [] {
        QObject::disconnect(next);
        runArmedExpression();
    };
    QObject::disconnect(next);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    next = QObject::connect(progress, &TessolProgressMgr::runStarting, qApp, run);
    if (progress->progressRunning())
        QTimer::singleShot(0, qApp, [] {
            if (TessolProgressMgr::sharedInstance()->progressRunning()) run();
        });
}

} // namespace

QScriptValue SXDialogAnswerScriptDuringProgress(QScriptContext* context, QScriptEngine*) {
    DuringProgress& state = duringProgress();
    state = DuringProgress();
    if (context->argumentCount() < 1 || context->argument(0).isNull()) return QScriptValue(true);
    state.expression = context->argument(0).toString();
    state.armed = true;
    armForNextProgress();
    return QScriptValue(true);
}

QScriptValue SXDialogAnswerScriptProgressResult(QScriptContext*, QScriptEngine*) {
    const DuringProgress& state = duringProgress();
    return state.ran ? QScriptValue(state.result) : QScriptValue(QScriptValue::NullValue);
}
