#include "txsubview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

#include "commands/pcundocmdstackgroups.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "VXShippedStyles.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpaneportrait.h"
#include "vxcorestackpaneportraitfaces.h"
#include "vxmodulectrlr.h"

namespace {

// One undo step, or without an undo stack the change done once.
void pushOrRun(KMFUndoStack* undo, QUndoCommand* cmd) {
    if (undo) {
        undo->push(cmd);
        return;
    }
    cmd->redo();
    delete cmd;
}

QString subViewTr(const char* text) {
    return QCoreApplication::translate("TXSubView", text);
}

PCStackCtrlr* portraitStackOf(IVXModuleCtrlr* controller) {
    return controller ? dynamic_cast<PCStackCtrlr*>(controller->stackCtrlr()) : nullptr;
}

} // namespace

TXSubViewDeleteFaceCmd::TXSubViewDeleteFaceCmd(VXCoreStackCtrlr* stack, VXCoreStackBundle* face) {
    setText(QCoreApplication::translate("TXSubViewDeleteFaceCmd", "Delete Face"));
    auto* remove = new VXCoreStackCmdBundleDelete(stack, face ? face->group() : nullptr, face, this);
    remove->setText(text());
}

TXSubView::TXSubView() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDTovani);
    mGroupId = QString::fromLatin1(PCModel::kGroupPortrait);
}

VXResult TXSubView::attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) {
    if (VXResult err = PCSubView::attach(header, panes, controller)) return err;
    if (VXCoreStackPaneInfo* info = mPaneCtrlr->registerPane(
            QString::fromLatin1(PCModel::kBundleFaceRetouch),
            [] { return static_cast<VXCoreStackPane*>(new VXCoreStackPanePortrait()); }, true, false)) {
        if (info->name.isEmpty()) info->name = QCoreApplication::translate("PCView", "Portrait");
        info->listed = false; // faces come from the photo, not from a picker
    }
    return kVXNoErr;
}

TessolPaneControlsWidget* TXSubView::makeOverallSettingsPane(VXCoreStackPaneCtrlr*) {
    auto* pane = new VXCoreStackPanePortraitFaces();
    QObject::connect(pane, &VXCoreStackPanePortraitFaces::findFacesRequested, pane, [this] { findFaces(); });
    QObject::connect(pane, &VXCoreStackPanePortraitFaces::faceClicked, pane, [this](int i) { showFace(i); });
    QObject::connect(pane, &VXCoreStackPanePortraitFaces::deleteFaceRequested, pane,
                     [this](int i) { deleteFace(i); });
    return pane;
}

VXCoreStackPanePortraitFaces* TXSubView::facesPane() const {
    return qobject_cast<VXCoreStackPanePortraitFaces*>(mOverallPane);
}

VXResult TXSubView::activate() {
    const VXResult result = PCSubView::activate();
    updateStrip();
    return result;
}

VXResult TXSubView::insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) {
    const VXResult result = PCSubView::insertPane(bundle, index, insertNow);
    if (mShown) updateStrip();
    return result;
}

VXResult TXSubView::removePane(VXCoreStackNode* node) {
    const VXResult result = PCSubView::removePane(node);
    if (mShown) updateStrip();
    return result;
}

VXResult TXSubView::findFaces() {
    VXCoreStackPanePortraitFaces* pane = facesPane();
    auto say = [pane](const QString& text) {
        if (pane) pane->setStatus(text);
    };
    PCStackCtrlr* stack = portraitStackOf(mController);
    if (!stack || !stack->base100Image()) {
        say(subViewTr("Open a photo to find its faces."));
        return kVXErrNullObject;
    }
    // The photo as it is shown (a sideways photo turned upright), where
    // the retouches work.
    std::vector<VXEffectsFace> faces;
    VXRect bounds{};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const VXResult found = stack->findShownFaces(&faces, {}, &bounds);
    QApplication::restoreOverrideCursor();
    if (found == kVXErrNotFound) {
        say(subViewTr("Faces cannot be found: the face-finding data is not installed."));
        return found;
    }
    if (found) {
        say(subViewTr("The faces could not be found (error %1).").arg(found));
        return found;
    }
    if (faces.empty()) {
        mStatusStack = stack;
        say(VXCoreStackPanePortraitFaces::foundText(0));
        return kVXNoErr;
    }
    // The found faces' retouches on a stack of their own, then in place of
    // the portrait group's in one step.
    PCStackDocCtrlrOwner made(new PCStackDocCtrlr());
    if (VXResult err = made.get()->initializeWithEmptyLayer(VXRect{0, 0, bounds.width, bounds.height}, 1))
        return VX_LOG_EVENT(err);
    PCStackCtrlr* from = made.get()->targetPCStackCtrlr();
    if (!from) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = from->addFaceRetouches(faces, float(bounds.x), float(bounds.y))) return err;
    // A found face starts in the default portrait style, whose look it has.
    if (VXCoreStackGroup* group = from->groupWithClassID(QString::fromLatin1(PCModel::kGroupPortrait)))
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* face = group->bundleAtIndex(i);
                face && face->classID() == QLatin1String(PCModel::kBundleFaceRetouch))
                face->setPresetStyleID(VXCoreStackBundlePortrait::defaultStyleUUID(mPersonaId));
    QUndoCommand* cmd = PCUndoCmdStackGroups::replace(
        stack, from, {QString::fromLatin1(PCModel::kGroupPortrait)}, subViewTr("Find Faces"));
    if (cmd) pushOrRun(mController->undoStack(), cmd);
    updateStrip();
    say(VXCoreStackPanePortraitFaces::foundText(int(faces.size())));
    return kVXNoErr;
}

VXResult TXSubView::deleteFace(int index) {
    PCStackCtrlr* stack = portraitStackOf(mController);
    VXCoreStackGroup* group = stack ? stack->portraitGroup() : nullptr;
    // The strip's order: the group's face retouches.
    VXCoreStackBundle* face = nullptr;
    for (int32_t i = 0, n = 0; group && i < group->bundleCount() && !face; ++i)
        if (VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            bundle->classID() == QLatin1String(PCModel::kBundleFaceRetouch) && n++ == index)
            face = bundle;
    if (!face) return VX_LOG_EVENT(kVXErrBadArgument);
    // What the last search found no longer stands.
    if (VXCoreStackPanePortraitFaces* pane = facesPane()) pane->setStatus(QString());
    pushOrRun(mController->undoStack(), new TXSubViewDeleteFaceCmd(stack, face));
    updateStrip();
    return kVXNoErr;
}

void TXSubView::updateStrip() {
    VXCoreStackPanePortraitFaces* pane = facesPane();
    if (!pane) return;
    PCStackCtrlr* stack = portraitStackOf(mController);
    // Another photo: what the last search said was about the one before.
    if (stack != mStatusStack) {
        pane->setStatus(QString());
        mStatusStack = stack;
    }
    VXCoreStackGroup* group = stack ? stack->portraitGroup() : nullptr;
    // The faces' places are in the photo as shown.
    VXImageOwner shown;
    if (group && stack->base100Image()) VX_LOG_EVENT(stack->createShownBase100Image(shown.out()));
    VXImageRef image = shown.get();
    QList<QImage> thumbs;
    QStringList names;
    if (group && image) {
        const VXRect bounds = VXImageGetBounds(image);
        for (int32_t i = 0; i < group->bundleCount(); ++i) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            if (bundle->classID() != QLatin1String(PCModel::kBundleFaceRetouch)) continue;
            VXCoreStackItem* item = bundle->stackItemCount() > 0 ? bundle->stackItemAtIndex(0) : nullptr;
            const std::vector<float> box =
                item ? item->paramFloats("PortraitEnhancerFaceBounds") : std::vector<float>();
            QImage thumb;
            if (box.size() >= 4 && box[2] > 0 && box[3] > 0) {
                const VXRect rect{bounds.x + int32_t(box[0]), bounds.y + int32_t(box[1]), int32_t(box[2]),
                                  int32_t(box[3])};
                VXImageRef part = nullptr;
                if (VXImageCreateCrop(image, rect, &part) == kVXNoErr && part) {
                    thumb = VXQtImageUtils::createQImageFromVXImage(part).scaled(96, 96, Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation);
                    VXImageRelease(part);
                }
            }
            thumbs << thumb;
            names << bundle->displayName();
        }
    }
    pane->setFaces(thumbs, names);
}

void TXSubView::showFace(int index) {
    if (!mPanes || index < 0 || index >= mPaneCtrlr->paneCount()) return;
    VXCoreStackPane* pane = mPaneCtrlr->paneAtIndex(index);
    if (auto* wrapper = pane ? qobject_cast<TessolPaneBase*>(pane->parentWidget()) : nullptr)
        mPanes->ensurePaneVisible(wrapper);
}
