#include "sxfunctionaltestprovider.h"

#include "brtestingutils.h"

#include "blplugin.h"
#include "blview.h"

#include "vx/core/VXThreads.h"
#include "sxbrowsechooserscript.h"
#include "sxdialoganswerscript.h"
#include "sxextrasmanagerscript.h"
#include "sxpresetbrowserscript.h"

#include "brcontroller.h"
#include "brimportdlgscript.h"
#include "brimportmgr.h"
#include "brmenucontroller.h"
#include "brplugin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScriptEngine>
#include <QScriptValue>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "gxplugin.h"
#include "pccontroller.h"
#include "pcmenus.h"
#include "pcpanesscript.h"
#include "sxtoolsscript.h"
#include "pcplugin.h"
#include "sxexportdlgscript.h"
#include "brcreategalleryscript.h"
#include "brpublishscript.h"
#include "brfindsimilardlg.h"
#include "brfindsimilarscript.h"
#include "brhdrscript.h"
#include "vxprintdialogscript.h"
#include "sxbatchmgr.h"
#include "sxbatchparams.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDocInProgress.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXLink.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolProgressMgr.h"

// The toolkit's own step of a key press that offers the key to the
// shortcuts first, as its test library's key clicks do.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

QString text(QScriptContext* ctx, int i) {
    return ctx->argumentCount() > i ? ctx->argument(i).toString() : QString();
}

QScriptValue scriptVXLog(QScriptContext* ctx, QScriptEngine*) {
    VXLogNoArgs(text(ctx, 0).toUtf8().constData());
    return QScriptValue();
}

QScriptValue scriptPrint(QScriptContext* ctx, QScriptEngine*) {
    std::fprintf(stderr, "%s\n", text(ctx, 0).toUtf8().constData());
    return QScriptValue();
}

QScriptValue scriptQuit(QScriptContext*, QScriptEngine*) {
    QCoreApplication::quit();
    return QScriptValue();
}

QScriptValue scriptTestlog(QScriptContext* ctx, QScriptEngine*) {
    SXFunctionalTestProvider::instance()->setTestMessage(text(ctx, 0));
    return QScriptValue();
}

QScriptValue scriptPlatform(QScriptContext*, QScriptEngine*) {
    return QScriptValue(QStringLiteral("Linux"));
}

QScriptValue scriptSleep(QScriptContext* ctx, QScriptEngine*) {
    int ms = ctx->argumentCount() > 0 ? ctx->argument(0).toInt32() : 0;
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
    return QScriptValue();
}

QScriptValue scriptAlert(QScriptContext* ctx, QScriptEngine*) {
    TessolMessageBox::warning(TessolApplication::dialogParent(), QStringLiteral("Functional Test Alert"),
                              text(ctx, 0), QMessageBox::Ok);
    return QScriptValue();
}

// crashWhileDecoding(path): the bad-file tracker's real-application test.
// A worker thread marks the photo as being decoded and then faults (a real
// SIGSEGV), so the crash filter records it as the decoding thread's file.
// The fault comes a moment later, once the script's answer is on its way.
// Reached only through the test route, which runs nothing without its token.
QScriptValue scriptCrashWhileDecoding(QScriptContext* ctx, QScriptEngine*) {
    const std::string path = QFile::encodeName(text(ctx, 0)).toStdString();
    if (path.empty()) return ctx->throwError(QStringLiteral("crashWhileDecoding() needs a photo path"));
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Test route: crashing while decoding %s", path.c_str());
    std::thread crasher;
    if (!VXThreads::tryStart(&crasher, "the test route", [path] {
            VXDocInProgressScope decoding(path);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }))
        return QScriptValue(false);
    crasher.detach();
    return QScriptValue(true);
}

QScriptValue scriptCrash(QScriptContext* ctx, QScriptEngine*) {
    // Crash reporting is not part of this build, so a deliberate crash would
    // only lose the user's work: refuse it.
    return ctx->throwError(QStringLiteral("crash() is not available in this build"));
}

// VXQtPath(path, isFolder): a path value with its pieces as properties.
QScriptValue scriptPath(QScriptContext* ctx, QScriptEngine* engine) {
    VXQtPath path(text(ctx, 0), ctx->argumentCount() > 1 && ctx->argument(1).toBool());
    QScriptValue obj = ctx->isCalledAsConstructor() ? ctx->thisObject() : engine->newObject();
    obj.setProperty("path", path.toString());
    obj.setProperty("filename", path.filename());
    obj.setProperty("baseName", path.baseName());
    obj.setProperty("extension", path.extension());
    obj.setProperty("folder", path.pathOnly().toString());
    obj.setProperty("exists", path.exists());
    obj.setProperty("isFolder", ctx->argumentCount() > 1 && ctx->argument(1).toBool());
    return obj;
}

// A path argument of an invokable method: a VXQtPath(...) value or text.
QScriptValue pathToScript(QScriptEngine* engine, const VXQtPath& path) {
    QScriptValue obj = engine->newObject();
    obj.setProperty("path", path.toString());
    obj.setProperty("filename", path.filename());
    return obj;
}
void pathFromScript(const QScriptValue& value, VXQtPath& path) {
    if (value.isObject() && value.property("path").isString())
        path = VXQtPath(value.property("path").toString(), value.property("isFolder").toBool());
    else
        path = VXQtPath(value.toString());
}

// grabWindow(path): saves what the main window shows as a PNG at `path`;
// true when it was written.
QScriptValue scriptGrabWindow(QScriptContext* ctx, QScriptEngine*) {
    const QString path = text(ctx, 0);
    if (path.isEmpty()) return QScriptValue(false);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SXMainWindow*>(w) && w->isVisible())
            return QScriptValue(w->grab().save(path, "PNG"));
    return QScriptValue(false);
}

// pressKey(keys): a key pressed in the main window as the keyboard presses
// it: the window's shortcuts (its menu items' keys) take it unless the
// focus widget claims it; while a modal dialog stands over the window the
// dialog gets it. Answers "shortcut" when a shortcut took it, else
// the class of the widget the key went to ("" with no window).
QScriptValue scriptPressKey(QScriptContext* ctx, QScriptEngine*) {
    const QKeySequence sequence = QKeySequence::fromString(text(ctx, 0), QKeySequence::PortableText);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SXMainWindow*>(w) && w->isVisible()) window = w;
    if (!window || sequence.isEmpty()) return QScriptValue(QString());
    // The shortcuts of a window apply while it is the active one.
    QApplication::setActiveWindow(window);
    const int combined = sequence[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    QString typed;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && key < Qt::Key_Escape)
        typed = QString(QChar(key)).toLower();
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    // A modal dialog over the window (a progress still showing) takes the
    // keyboard: the key goes to it, as the window system hands it over.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != window)
        focus = modal->focusWidget() ? modal->focusWidget() : modal;
    if (qt_sendShortcutOverrideEvent(focus, 0, key, modifiers, typed, false, 1))
        return QScriptValue(QStringLiteral("shortcut"));
    QPointer<QWidget> target(focus);
    const QString holder = QString::fromLatin1(focus->metaObject()->className());
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
        QCoreApplication::sendEvent(target, &release);
    }
    return QScriptValue(holder);
}

// clickWidget(name): a left click in the middle of the main window's shown
// widget of that object name, as the mouse gives it: the toolkit gives the
// keyboard's focus where a real click would. Answers the class of the
// widget holding the focus after the click ("" when no such widget shows).
QScriptValue scriptClickWidget(QScriptContext* ctx, QScriptEngine*) {
    const QString name = text(ctx, 0);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SXMainWindow*>(w) && w->isVisible()) window = w;
    if (!window || name.isEmpty()) return QScriptValue(QString());
    QWidget* target = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>(name))
        if (w->isVisible()) target = w;
    if (!target) return QScriptValue(QString());
    // Scrolled into view first, as the user scrolls to what they click.
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(target);
    QApplication::processEvents();
    QApplication::setActiveWindow(window);
    const QPoint at = target->rect().center();
    const QPoint global = target->mapToGlobal(at);
    QPointer<QWidget> guard(target);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!guard) break;
        const bool up = type == QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        // Marked as the window system's own, as the toolkit's test library
        // marks its clicks: only such a press moves the focus (sendEvent
        // would clear the mark).
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(guard, &event);
    }
    QWidget* focus = QApplication::focusWidget();
    return QScriptValue(focus ? QString::fromLatin1(focus->metaObject()->className()) : QString());
}

// notice(): the short notice shown over the main window now ("" when
// none).
QScriptValue scriptNotice(QScriptContext*, QScriptEngine*) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SXMainWindow*>(w) && w->isVisible())
            if (VXNotifyPopup* shown = VXNotifyPopup::shownOver(w)) return QScriptValue(shown->text());
    return QScriptValue(QString());
}

// modalDialog(): the open modal dialog as "<class>|<object name>|<title>"
// ("" when none), with the window it stands over still answering.
QScriptValue scriptModalDialog(QScriptContext*, QScriptEngine*) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return QScriptValue(QString());
    return QScriptValue(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char('|') +
                        modal->objectName() + QLatin1Char('|') + modal->windowTitle());
}

// infoPanel(): what the info panel of the main window shows, as
// {fileName, fileType, dimensions, colorProfile, fileSize, exposure,
// exposureCaption, status, statusCaption, rating}; an empty object when no
// panel is shown.
QScriptValue scriptInfoPanel(QScriptContext*, QScriptEngine* engine) {
    QScriptValue out = engine->newObject();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<SXMainWindow*>(w) || !w->isVisible()) continue;
        for (TessolInfoNavigator* panel : w->findChildren<TessolInfoNavigator*>()) {
            if (!panel->isVisible()) continue;
            out.setProperty("fileName", panel->fileName());
            out.setProperty("dimensions", panel->lineText(TessolInfoNavigator::kLineDimensions));
            out.setProperty("colorProfile", panel->lineText(TessolInfoNavigator::kLineColorProfile));
            out.setProperty("fileSize", panel->lineText(TessolInfoNavigator::kLineFileSize));
            out.setProperty("fileType", panel->lineText(TessolInfoNavigator::kLineFileType));
            out.setProperty("exposure", panel->lineText(TessolInfoNavigator::kLineExposure));
            out.setProperty("exposureCaption", panel->lineCaption(TessolInfoNavigator::kLineExposure));
            out.setProperty("status", panel->lineText(TessolInfoNavigator::kLineStatus));
            out.setProperty("statusCaption", panel->lineCaption(TessolInfoNavigator::kLineStatus));
            out.setProperty("rating", panel->userRating());
            return out;
        }
    }
    return out;
}

// translate(context, text): the text in the start's language, as the
// application's translators give it.
QScriptValue scriptTranslate(QScriptContext* ctx, QScriptEngine*) {
    return QScriptValue(
        QCoreApplication::translate(text(ctx, 0).toUtf8().constData(), text(ctx, 1).toUtf8().constData()));
}

// nativeKeys(keys): a shortcut in the portable form ("Ctrl+B") as the
// start's language shows it in menus ("Strg+B" in German).
QScriptValue scriptNativeKeys(QScriptContext* ctx, QScriptEngine*) {
    return QScriptValue(QKeySequence::fromString(text(ctx, 0), QKeySequence::PortableText)
                            .toString(QKeySequence::NativeText));
}

// catalogDimensions(path): the pixel size the catalog holds for the photo at
// `path` as "width x height", or an empty text when the catalog does not
// know the photo (or there is no catalog).
QScriptValue scriptCatalogDimensions(QScriptContext* ctx, QScriptEngine*) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return QScriptValue(QString());
    VXExplorePhoto* photo = nullptr;
    if (SXFileUtils::readPhotoForIdentifier(service, text(ctx, 0), &photo) || !photo)
        return QScriptValue(QString());
    const VXExploreMetadata m = photo->metadata();
    photo->Release();
    return QScriptValue(QStringLiteral("%1x%2").arg(m.width).arg(m.height));
}

// catalogCaptureDate(path): the capture date the catalog holds for the
// photo at `path` in ISO form (local time), or an empty text when the
// catalog does not know the photo or holds no date.
QScriptValue scriptCatalogCaptureDate(QScriptContext* ctx, QScriptEngine*) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return QScriptValue(QString());
    VXExplorePhoto* photo = nullptr;
    if (SXFileUtils::readPhotoForIdentifier(service, text(ctx, 0), &photo) || !photo)
        return QScriptValue(QString());
    const QDateTime date = photo->metadata().captureDate;
    photo->Release();
    return QScriptValue(date.isValid() ? date.toLocalTime().toString(Qt::ISODate) : QString());
}

// startBatch(descriptionFile, [paths]): runs the batch that the XML property
// list describes over the photos and folders (none: the description's source
// folder) and answers {status, saved: [paths], errors, done, reason} (the
// reason a description was refused in words, else empty).
QScriptValue scriptStartBatch(QScriptContext* ctx, QScriptEngine* engine) {
    QFile file(text(ctx, 0));
    const QByteArray xml = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QStringList items;
    if (ctx->argumentCount() > 1) {
        const QScriptValue list = ctx->argument(1);
        const int n = list.property("length").toInt32();
        for (int i = 0; i < n; ++i)
            items << list.property(quint32(i)).toString();
    }
    auto* record = new SXBatchResultRecord;
    const VXResult status = SXBatchMgr::instance()->startBatchFromDescription(xml, items, record);
    QScriptValue result = engine->newObject();
    result.setProperty("status", status);
    const QList<VXQtPath> saved = record->savedPaths();
    QScriptValue paths = engine->newArray(uint(saved.size()));
    for (int i = 0; i < saved.size(); ++i)
        paths.setProperty(quint32(i), saved[i].toString());
    result.setProperty("saved", paths);
    result.setProperty("errors", record->errorCount());
    result.setProperty("done", record->doneCount());
    result.setProperty("runStatus", record->status());
    result.setProperty("reason", record->reason());
    record->Release();
    return result;
}

QScriptValue scriptBatchRunning(QScriptContext*, QScriptEngine*) {
    return QScriptValue(SXBatchMgr::instance()->isBatchRunning());
}

void setContent(VXHttpMessageRef response, const char* key, const QString& value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFRef<CFStringRef> v(VXQtCreateCFString(value));
    VXHttpMessageSetContentString(response, k, v);
}

} // namespace

SXFunctionalTestProvider::SXFunctionalTestProvider() {
    mAccessToken = qEnvironmentVariable(kTokenVariable);
    qunsetenv(kTokenVariable);
}

SXFunctionalTestProvider* SXFunctionalTestProvider::instance() {
    static SXFunctionalTestProvider* provider = new SXFunctionalTestProvider; // never deleted
    return provider;
}

VXResult SXFunctionalTestProvider::handleRequest(VXHttpMessageRef request, VXHttpMessageRef response) {
    QElapsedTimer timer;
    timer.start();
    VXResult result = kVXNoErr;
    bool authorised = false;
    int success = 0;
    QString message, testCase;
    qint64 memoryDelta = 0;
    if (!request || !response) {
        result = kVXErrTestRequestMissing;
    } else {
        QString file = VXQtStringFromCF(VXHttpMessageGetParamString(request, "file"));
        CFStringRef authParam = VXHttpMessageGetParamString(request, "auth");
        mTestMessage.clear();
        authorised = !mAccessToken.isEmpty() && authParam &&
                     VXProductTokensEqual(VXCFStringToStd(authParam), mAccessToken.toStdString());
        // Before the launch has finished, a start-up step may hold the modal
        // progress and serve requests from inside its loop: a script run in
        // there would find the window half made and every command that needs
        // the progress refused as busy. It is refused in words, to be sent
        // again.
        const SXMainWindow* window = SXMainWindow::instance();
        const bool starting = window && !window->hasFinishedLaunching() &&
                              TessolProgressMgr::sharedInstance()->progressRunning();
        if (authorised && starting) {
            message = QString::fromLatin1(kVXLinkTestStarting);
        } else if (authorised) {
            if (!VXHttpMessageGetParamString(request, "file"))
                message = QStringLiteral("No test was specified.");
            else
                runScript(file, &message, &success, &testCase, &memoryDelta);
        }
    }
    if (!response) return result;
    setContent(response, "Time", QString::number(timer.elapsed()));
    setContent(response, "Authorized", authorised ? "1" : "0");
    setContent(response, "Success", QString::number(success));
    if (!mTestMessage.isEmpty()) setContent(response, "Test Message", mTestMessage);
    setContent(response, "Memory Delta", QString::number(memoryDelta));
    if (!message.isEmpty()) setContent(response, "Message", message);
    if (!testCase.isEmpty()) setContent(response, "Test Case", testCase);
    if (result) setContent(response, "Error", QString::number(result));
    return result;
}

void SXFunctionalTestProvider::runScript(const QString& path, QString* message, int* success,
                                         QString* testCase, qint64* memoryDeltaKiB) {
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Running ECMA Script %s", path.toUtf8().constData());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("Could not open test script %1").arg(path);
        return;
    }
    QString program = QString::fromUtf8(file.readAll());
    file.close();
    if (program.isEmpty()) return;

    auto* engine = new QScriptEngine(this);
    QScriptValue global = engine->globalObject();
    global.setProperty("VXLog", engine->newFunction(scriptVXLog));
    global.setProperty("print", engine->newFunction(scriptPrint));
    global.setProperty("quit", engine->newFunction(scriptQuit));
    global.setProperty("testlog", engine->newFunction(scriptTestlog));
    global.setProperty("platform", engine->newFunction(scriptPlatform));
    global.setProperty("sleep", engine->newFunction(scriptSleep));
    global.setProperty("alert", engine->newFunction(scriptAlert));
    global.setProperty("crash", engine->newFunction(scriptCrash));
    global.setProperty("crashWhileDecoding", engine->newFunction(scriptCrashWhileDecoding));
    global.setProperty("infoPanel", engine->newFunction(scriptInfoPanel));
    global.setProperty("translate", engine->newFunction(scriptTranslate));
    global.setProperty("nativeKeys", engine->newFunction(scriptNativeKeys));
    global.setProperty("catalogDimensions", engine->newFunction(scriptCatalogDimensions));
    global.setProperty("catalogCaptureDate", engine->newFunction(scriptCatalogCaptureDate));
    global.setProperty("grabWindow", engine->newFunction(scriptGrabWindow));
    global.setProperty("pressKey", engine->newFunction(scriptPressKey));
    global.setProperty("clickWidget", engine->newFunction(scriptClickWidget));
    global.setProperty("modalDialog", engine->newFunction(scriptModalDialog));
    global.setProperty("notice", engine->newFunction(scriptNotice));
    global.setProperty("startBatch", engine->newFunction(scriptStartBatch));
    global.setProperty("batchRunning", engine->newFunction(scriptBatchRunning));
    global.setProperty("browseChooser", engine->newFunction(SXBrowseChooserScriptChoose));
    global.setProperty("answerChooser", engine->newFunction(SXBrowseChooserScriptAnswer));
    // Answers for the dialogs the next commands open.
    global.setProperty("answerDialog", engine->newFunction(SXDialogAnswerScriptAnswer));
    global.setProperty("pendingDialogAnswers", engine->newFunction(SXDialogAnswerScriptPending));
    global.setProperty("duringNextProgress", engine->newFunction(SXDialogAnswerScriptDuringProgress));
    global.setProperty("progressExpressionResult", engine->newFunction(SXDialogAnswerScriptProgressResult));
    qScriptRegisterMetaType<VXQtPath>(engine, pathToScript, pathFromScript);
    QScriptValue pathCtor = engine->newFunction(scriptPath);
    pathCtor.setProperty("prototype", engine->newObject());
    global.setProperty("VXQtPath", pathCtor);
    // The main window, with its named widgets as properties.
    if (SXMainWindow* window = SXMainWindow::instance()) {
        global.setProperty("SXMainWindow", engine->newQObject(window));
        // The left panel's preset browser (listing, selection, apply, its
        // context menu).
        auto showTab = [window] {
            window->ensureLeftTabSelected(QStringLiteral("Presets"));
            return window->isLeftTabSelected(QStringLiteral("Presets"));
        };
        global.setProperty("PresetBrowser", engine->newQObject(new SXPresetBrowserScript(
                                                window->presetBrowserFacade(), showTab, engine)));
        // The same for the Filters tab's browser (the filters' styles).
        auto showFilters = [window] {
            window->ensureLeftTabSelected(QStringLiteral("Filters"));
            return window->isLeftTabSelected(QStringLiteral("Filters"));
        };
        global.setProperty("FilterBrowser", engine->newQObject(new SXPresetBrowserScript(
                                                window->filterBrowserFacade(), showFilters, engine)));
    }
    // The browse module and its controller (null before the module
    // started); its panes, grid controller and model join with them.
    if (BRPlugin* browse = BRPlugin::existingInstance()) {
        global.setProperty("BRPlugin", engine->newQObject(browse));
        // Questions and actions on browse for the scripts alone.
        global.setProperty("BRTestingUtils", engine->newQObject(new BRTestingUtils(browse, engine)));
        if (BRController* controller = browse->controller()) {
            global.setProperty("BRController", engine->newQObject(controller));
            // The HDR merge and the batch, driven by steps.
            global.setProperty("BRHDR", engine->newQObject(new BRHDRScript(controller, engine)));
            // The browse menu bar (made at the first activation).
            if (BRMenuController* menus = controller->menuController())
                global.setProperty("BRMenus", engine->newQObject(menus));
            // Folders pane: the tree of sources (clicks, expansion, "+").
            if (QObject* pane = controller->foldersPaneObject())
                global.setProperty("BRFoldersPane", engine->newQObject(pane));
            // Albums pane: the album tree, its menus, drops and "+".
            if (QObject* pane = controller->albumsPaneObject())
                global.setProperty("BRAlbumsPane", engine->newQObject(pane));
            // "Dates" pane: the date albums (rows, clicks, expansion).
            if (QObject* pane = controller->smartAlbumsPaneObject())
                global.setProperty("BRSmartAlbumsPane", engine->newQObject(pane));
            // Filter pane: its scope list and stored searches.
            if (QObject* pane = controller->filterPaneObject())
                global.setProperty("BRFilterPane", engine->newQObject(pane));
            // "Keyword List" pane: its rows, ticks, menus, drops and files.
            if (QObject* pane = controller->keywordsPaneObject())
                global.setProperty("BRKeywordsPane", engine->newQObject(pane));
            // The tethered shooting pane: switch, make, settings, Fire, state.
            if (QObject* pane = controller->tetheredShootingPaneObject())
                global.setProperty("BRTetheredShootingPane", engine->newQObject(pane));
        }
    }
    // The light front end of the single-purpose products: its menus and
    // its page (buttons, drops, the recent strip and its menu).
    if (BLPlugin* light = BLPlugin::existingInstance()) {
        global.setProperty("BLPlugin", engine->newQObject(light));
        if (BLView* view = light->view()) global.setProperty("BLView", engine->newQObject(view));
    }
    // The resize module's plug-in object (its Done and Cancel slots, the
    // output size and tiling, the tile-folder answers).
    global.setProperty("GXPlugin", engine->newQObject(GXPlugin::instance()));
    // The edit module (the suite's): its document state, stack hooks and
    // view, and its controller.
    if (PCPlugin* edit = PCPlugin::existingInstance()) {
        global.setProperty("PCPlugin", engine->newQObject(edit));
        global.setProperty("PCController", engine->newQObject(edit->controller()));
        // Its menus (made on first use, put into the menu bar while the
        // module is current).
        if (PCMenuController* menus = edit->controller()->menuController())
            global.setProperty("PCMenus", engine->newQObject(menus));
        // Its settings panes, driven control by control.
        global.setProperty("PCPanes", engine->newQObject(new PCPanesScript(edit, engine)));
    }
    // The tools: the edit module's (choosing one, drags and keys on the
    // photo, their state) and every product's view input, tool wells,
    // navigator tabs and soft proofing.
    global.setProperty("SXTools",
                       engine->newQObject(new SXToolsScript(PCPlugin::existingInstance(), engine)));
    global.setProperty("SXFileOpService", engine->newQObject(SXFileOpService::instance()));
    // Imports from JSON parameters (BRImportMgr::startImport).
    if (BRImportMgr* imports = BRImportMgr::instance())
        global.setProperty("BRImportMgr", engine->newQObject(imports));
    // The import dialog with a script.
    global.setProperty("BRImportDlg", engine->newQObject(new BRImportDlgScript(engine)));
    // The export dialog with scripted answers.
    global.setProperty("SXExportDialog", engine->newQObject(new SXExportDialogScript(engine)));
    global.setProperty("VXPrintDialog", engine->newQObject(new VXPrintDialogScript(engine)));
    // Find similar: searches from parameters as JSON, and their groups.
    global.setProperty("BRFindSimilar", engine->newQObject(new BRFindSimilarScript(engine)));
    // "Create Gallery" on the photo-sharing service (configure, sign in, open, work, result).
    global.setProperty("BRCreateGallery", engine->newQObject(new BRCreateGalleryScript(engine)));
    // Publishing to the photo-sharing service: the dialog worked from a list of actions, the job's result.
    global.setProperty("BRPublish", engine->newQObject(new BRPublishScript(engine)));
    // The find-similar window opened from the File menu or the tile, scripted.
    global.setProperty("BRFindSimilarDlg", engine->newQObject(new BRFindSimilarDlgScript(engine)));
    // The Extras Manager while it runs.
    global.setProperty("ExtrasManager", engine->newQObject(new SXExtrasManagerScript(engine)));

    const qint64 before = static_cast<qint64>(VXProcessGetAvailableMem());
    QScriptValue value = engine->evaluate(program, path, 1);
    const qint64 after = static_cast<qint64>(VXProcessGetAvailableMem());
    *memoryDeltaKiB = (before - after) / 1024;
    if (engine->hasUncaughtException()) {
        int line = engine->uncaughtExceptionLineNumber();
        *message = QStringLiteral("Uncaught exception at line: %1").arg(line);
        VXLogWithParams(kVXLogError, nullptr, 0, "Uncaught exception at line: %d", line);
    } else {
        QScriptValue s = global.property("success");
        if (s.isBool()) *success = s.toBool() ? 2 : 1;
        QScriptValue tc = global.property("kTestCase");
        if (tc.isValid() && !tc.isNull() && !tc.isUndefined()) *testCase = tc.toString();
    }
    engine->deleteLater();
}

#include "moc_sxfunctionaltestprovider.cpp"
