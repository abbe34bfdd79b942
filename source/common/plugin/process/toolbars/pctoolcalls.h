#pragma once
// How the palette and its bars talk to a tool they do not know by class.
// Tools arrive by registering a maker with the tool manager; the palette
// finds a tool's operations and signals by name, so a tool class needs no
// header of the palette and the palette none of the tool. An operation a
// tool does not offer is skipped quietly (getters give the fallback).
//
// The names a tool offers, as slots or Q_INVOKABLE methods:
//   brushes      setBrushSize(int), brushSize(), setBrushFeather(int),
//                setBrushOpacity(float) (percent), setBrushFlow(int),
//                setBrushAngle(int), setBrushSpacingEnabled(bool),
//                setBrushSpacing(int), setPressureControlsSize(bool),
//                setPressureControlsOpacity(bool), setBrushMode(uint),
//                brushMode(), brushModes() (a QVariantList of codes),
//                setCustomBrushIsUser(bool), setCustomBrushCategory(QString),
//                setCustomBrushName(QString), smartBrushEnabled(),
//                setSmartBrushEnabled(bool), smartBrushTransition(),
//                setSmartBrushTransition(int), smartBrushThreshold(),
//                setSmartBrushThreshold(int); signals incrementBrushSize(),
//                decrementBrushSize()
//   blur, chisel setMode(uint), setSize(int), setAmount(int),
//                refreshOptionsBar(), applyToEntireMask()
//   quick mask   reset(), apply(), done(), canReset(), canApply(),
//                canDone(), overlayOpacity() (0..1), setOverlayOpacity(float),
//                refineEdge(), setRefineEdge(bool), showHUD(), setShowHUD(bool)
//   line mask    deleteSelected(), hasSelection(), opacity(), feather(),
//                setOpacityChanging(int), setOpacity(int),
//                setFeatherChanging(int), setFeather(int)
//   healing      deleteHeal(), canDeleteHeal(), setHealMode(int),
//                overlaySelected(), setOverlaySelected(bool),
//                healFeather(), healOpacity() (float),
//                setHealFeatherChanging(int), setHealFeather(int),
//                setHealOpacityChanging(int), setHealOpacity(int);
//                signal targetStrokeBundleDidChange()
//   mask bug     setNewBugPreset(int), stampPreset(), bugCount(),
//                setBugOpacityChanging(int), setBugOpacity(int),
//                bugOpacityReleased(), setBugFeatherChanging(int),
//                setBugFeather(int), bugFeatherReleased(),
//                setBugShapeChanging(uint), setBugShape(uint), resetMask(),
//                addBug(), deleteBug(), setColorRangeMaskEnabled(bool),
//                setColorRangeMaskValueChanging(int),
//                setColorRangeMaskValue(int), colorRangeMaskValueReleased()
//   every tool   setModuleCtrlr(IVXModuleCtrlr*) and, through SXToolCtrlr2,
//                setDocCtrlr and setStackCtrlr
//
// GUI thread only; every call is direct.

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

namespace PCToolCall {

// Whether the object offers a method of this signature ("setBrushSize(int)").
inline bool offers(const QObject* tool, const char* signature) {
    if (!tool) return false;
    return tool->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

inline QByteArray nameOf(const char* signature) {
    QByteArray name(signature);
    const int paren = name.indexOf('(');
    return paren < 0 ? name : name.left(paren);
}

// Calls a method without a result; false when the tool does not offer it.
template <typename... Args> bool call(QObject* tool, const char* signature, Args... args) {
    if (!offers(tool, signature)) return false;
    return QMetaObject::invokeMethod(tool, nameOf(signature).constData(), Qt::DirectConnection,
                                     QArgument<Args>(QMetaType::typeName(qMetaTypeId<Args>()), args)...);
}

// A getter without arguments; the fallback when the tool does not offer it.
template <typename R> R get(QObject* tool, const char* signature, R fallback) {
    if (!offers(tool, signature)) return fallback;
    R value = fallback;
    if (!QMetaObject::invokeMethod(tool, nameOf(signature).constData(), Qt::DirectConnection,
                                   QReturnArgument<R>(QMetaType::typeName(qMetaTypeId<R>()), value)))
        return fallback;
    return value;
}

// Hands a tool the module controller it works for (null clears it).
template <typename Module> bool setModuleCtrlr(QObject* tool, Module* moduleCtrlr) {
    if (!offers(tool, "setModuleCtrlr(IVXModuleCtrlr*)")) return false;
    return QMetaObject::invokeMethod(tool, "setModuleCtrlr", Qt::DirectConnection,
                                     QGenericArgument("IVXModuleCtrlr*", &moduleCtrlr));
}

// Connects a tool's signal by signature when the tool has it.
inline QMetaObject::Connection connectSignal(QObject* tool, const char* signal, const QObject* receiver,
                                             const char* method) {
    if (!tool || tool->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal).constData()) < 0)
        return {};
    const QByteArray from = QByteArray("2") + signal;
    return QObject::connect(tool, from.constData(), receiver, method);
}

} // namespace PCToolCall
