#include "brhdrdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScreen>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "brhdritems.h"
#include "brhdrmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "brhdroverlay.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// 16-bit RGB pixels to a display image (the render is in the display's
// sRGB already).
QImage toQImage(VXImageRef image) {
    if (!image) return {};
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    const int planes = VXImageGetNumPlanes(image);
    const bool sixteen = VXImageGetPlaneBytes(image) == 2;
    const VXRect b = VXImageGetBounds(image);
    const size_t col = VXImageGetColBytes(image);
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const uint8_t* p = VXImageGetSamplePointer(image, b.x, b.y + y, std::min(c, planes - 1));
            if (!p) continue;
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = p + size_t(x) * col;
                row[x * 3 + c] = sixteen ? uchar(*reinterpret_cast<const uint16_t*>(s) >> 8) : *s;
            }
        }
    }
    return out;
}

struct SliderSpec {
    const char* key;
    const char* label;
    int lo, hi; // slider units: hundredths
    bool hdrLook;
};
// The Tone & Color controls (the colour-tone bundle) and the HDR Look's.
constexpr SliderSpec kSliders[] = {
    {"ToneEnhancerExposure", QT_TRANSLATE_NOOP("BRHDRDlg", "Exposure"), -400, 400, false},
    {"ToneEnhancerContrast", QT_TRANSLATE_NOOP("BRHDRDlg", "Contrast"), -100, 100, false},
    {"ToneEnhancerHilites", QT_TRANSLATE_NOOP("BRHDRDlg", "Highlights"), -100, 100, false},
    {"ToneEnhancerShadows", QT_TRANSLATE_NOOP("BRHDRDlg", "Shadows"), -100, 100, false},
    {"ColorEnhancerVibrance", QT_TRANSLATE_NOOP("BRHDRDlg", "Vibrance"), -100, 100, false},
    {"RAWDecodeDehaze", QT_TRANSLATE_NOOP("BRHDRDlg", "Haze"), -100, 100, false},
    {"HDRLookCompression", QT_TRANSLATE_NOOP("BRHDRDlg", "Compression"), 0, 100, true},
    {"HDRLookDetail", QT_TRANSLATE_NOOP("BRHDRDlg", "Detail"), -100, 100, true},
    {"HDRLookClarity", QT_TRANSLATE_NOOP("BRHDRDlg", "Clarity"), -100, 100, true},
    {"HDRLookHilights", QT_TRANSLATE_NOOP("BRHDRDlg", "HDR Highlights"), -100, 100, true},
    {"HDRLookShadows", QT_TRANSLATE_NOOP("BRHDRDlg", "HDR Shadows"), -100, 100, true},
};

VXCoreStackItem* itemFor(PCStackCtrlr* stack, const char* key) {
    if (!stack) return nullptr;
    const QString k = QString::fromLatin1(key);
    if (k.startsWith(QLatin1String("HDRLook"))) {
        auto* look = dynamic_cast<VXCoreStackBundleHDRLook*>(stack->findBundle(PCModel::kBundleHDRLook));
        return look ? look->hdrLookStackItem() : nullptr;
    }
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(stack->findBundle(PCModel::kBundleColorTone));
    if (!tone) return nullptr;
    return k.startsWith(QLatin1String("ColorEnhancer")) ? tone->colorStackItem() : tone->rawStackItem();
}

} // namespace

BRHDRDlg::BRHDRDlg(BRHDRMgr* manager, QWidget* parent)
    : BRMergeDlgFrame(QStringLiteral("BRHDRDlg"), parent), mManager(manager) {
    setWindowTitle(tr("Create HDR"));
    BRHDRItems* items = mManager->items();
    mFunctions.caption = [items](const VXExploreKey& key) {
        const QString text = items->itemMetaData(key).text;
        return text.isEmpty() ? text : text + QStringLiteral(" EV");
    };
    mFunctions.isIncluded = [items](const VXExploreKey& key) {
        BRHDRItem* i = items->item(key);
        return i && i->included;
    };
    mFunctions.setIncluded = [this](const QList<VXExploreKey>& keys, bool on) { setIncluded(keys, on); };
    mFunctions.isReference = [items](const VXExploreKey& key) { return items->itemMetaData(key).reference; };
    mFunctions.thumbnail = [items](const VXExploreKey& key) {
        BRHDRItem* i = items->item(key);
        return i ? toQImage(i->workingImage()) : QImage();
    };
    mFunctions.picked = [this](const VXExploreKey& key) {
        mCurrent = key;
        if (mReference) mReference->setEnabled(true);
    };
    buildUi();
    // The ghost marks: a tool layer of the view, hidden until Show Ghosting.
    mOverlay = new BRHDROverlay(viewController(), this);
    mOverlay->setEnabled(false);
    mOverlay->setVisible(false);
    viewController()->addToolLayer(mOverlay, QStringLiteral("BRHDR Tool"));
}

BRHDRDlg::~BRHDRDlg() {
    if (mFilmstrip) mFilmstrip->setLeader(nullptr);
    delete mFilmstrip;
    if (mLeader) mLeader->Release();
    if (mStack) mStack->Release();
}

void BRHDRDlg::releaseSharedView() {
    BRMergeDlgFrame::releaseSharedView(QStringLiteral("BRHDRDlg"));
}

void BRHDRDlg::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    QWidget* preview = previewArea();
    preview->setMinimumSize(640, 420);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(preview, 1);

    auto* side = new QVBoxLayout();
    auto* form = new QFormLayout();
    mLook = new QComboBox(this);
    mLook->setObjectName(QStringLiteral("mDefaultLookCombo"));
    mLook->addItems(BRHDRMgr::lookNames());
    form->addRow(tr("Default Look"), mLook);
    mDeghost = new QComboBox(this);
    mDeghost->setObjectName(QStringLiteral("mDeghostingCombo"));
    mDeghost->addItems({tr("Off"), tr("Low"), tr("Medium"), tr("High"), tr("Very High")});
    form->addRow(tr("Deghosting"), mDeghost);
    mShowGhosting = new QCheckBox(tr("Show Ghosting"), this);
    mShowGhosting->setObjectName(QStringLiteral("mShowGhostingCheck"));
    form->addRow(QString(), mShowGhosting);
    mAlign = new QCheckBox(tr("Align"), this);
    mAlign->setObjectName(QStringLiteral("mAlignCheck"));
    form->addRow(QString(), mAlign);
    mOpenIn = new QComboBox(this);
    mOpenIn->setObjectName(QStringLiteral("mOpenInCombo"));
    mOpenIn->addItems({tr("Develop"), tr("Effects"), tr("None")});
    form->addRow(tr("Open in"), mOpenIn);
    mOpenIn->setVisible(mManager->showOpenIn());
    if (!mManager->showOpenIn()) form->labelForField(mOpenIn)->setVisible(false);
    side->addLayout(form);

    auto* tone = new QGroupBox(tr("Tone && Color"), this);
    auto* toneForm = new QFormLayout(tone);
    auto* hdr = new QGroupBox(tr("HDR Look"), this);
    auto* hdrForm = new QFormLayout(hdr);
    for (const SliderSpec& s : kSliders) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::fromLatin1(s.key));
        slider->setRange(s.lo, s.hi);
        slider->setMinimumWidth(160);
        (s.hdrLook ? hdrForm : toneForm)->addRow(tr(s.label), slider);
        mSliders.insert(QString::fromLatin1(s.key), slider);
        const char* key = s.key;
        connect(slider, &QSlider::valueChanged, this, [this, key](int v) { sliderMoved(key, v); });
    }
    tone->setVisible(mManager->showControls());
    hdr->setVisible(mManager->showControls());
    side->addWidget(tone);
    side->addWidget(hdr);
    side->addStretch(1);
    top->addLayout(side);
    outer->addLayout(top, 1);

    mFilmstrip = new BRMergeFilmstrip(this, this);
    mFilmstrip->initController(&mFunctions);
    auto* stripRow = new QHBoxLayout();
    stripRow->addWidget(mFilmstrip->widget(), 1);
    auto* stripSide = new QVBoxLayout();
    mRange = new QLabel(this);
    mRange->setObjectName(QStringLiteral("mRangeLabel"));
    stripSide->addWidget(mRange);
    mReference = new QPushButton(tr("Set as Reference"), this);
    mReference->setObjectName(QStringLiteral("mReferenceButton"));
    stripSide->addWidget(mReference);
    stripSide->addStretch(1);
    stripRow->addLayout(stripSide);
    outer->addLayout(stripRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addCancelSave(buttons);
    outer->addLayout(buttons);

    // A choice however made (a click, a key, a test's answer) takes effect;
    // setting the controls from the settings does not.
    connect(mLook, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setLook(i);
    });
    connect(mDeghost, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setDeghostLevel(i);
    });
    connect(mShowGhosting, &QCheckBox::toggled, this, [this](bool on) {
        if (!mUpdating) setShowGhosting(on);
    });
    connect(mAlign, &QCheckBox::toggled, this, [this](bool on) {
        if (!mUpdating) setAlign(on);
    });
    connect(mOpenIn, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (!mUpdating) setOpenIn(i);
    });
    connect(mReference, &QPushButton::clicked, this, [this] { setReference(mCurrent); });
    resize(1180, 820);
}

VXResult BRHDRDlg::setup() {
    BRHDRItems* items = mManager->items();
    if (!items->mergedImage()) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackCtrlr* stack = nullptr;
    if (VXResult err = BRHDRMgr::createLookStack(items->mergedImage(), &stack)) return err;
    mStack = stack;
    SXSettings* settings = SXSettings::sharedInstance();
    const int look = settings ? settings->hdrDefaultLook() : 0;
    const int openIn = settings ? settings->hdrOpenIn() : -1;
    mUpdating = true;
    mLook->setCurrentIndex(look >= 0 && look < 4 ? look : 0);
    mDeghost->setCurrentIndex(std::clamp(items->ghostLevel(), 0, 4));
    mAlign->setChecked(items->align());
    mOpenIn->setCurrentIndex(openIn >= 0 && openIn <= 2 ? openIn : 0);
    mUpdating = false;
    BRHDRMgr::applyDefaultLook(mStack, look, items->mergeLevel());
    readSlidersFromStack();

    mLeader = new BRMergeFilmstripLeader(&mFunctions);
    mLeader->setKeys(items->keys());
    mFilmstrip->setLeader(mLeader);
    mCurrent = items->baseKey();
    mFilmstrip->selectKey(mCurrent);
    updateRange();
    reloadGhostMap();
    render();
    return 0;
}

QString BRHDRDlg::openInPluginId() const {
    // Without the choice (the single-purpose product) the result opens in
    // the edit module's Effects.
    if (!mManager->showOpenIn()) return VXQtStringFromCF(kVXKMFPluginIDChromix);
    switch (mOpenIn->currentIndex()) {
    case 0:
        return VXQtStringFromCF(kVXKMFPluginIDDevelop);
    case 1:
        return VXQtStringFromCF(kVXKMFPluginIDChromix);
    default:
        return {};
    }
}

void BRHDRDlg::setLook(int index) {
    if (index < 0 || index > 3) return;
    if (mLook->currentIndex() != index) {
        mUpdating = true;
        mLook->setCurrentIndex(index);
        mUpdating = false;
    }
    // The index travels with the choice: translated names never decide.
    if (SXSettings* s = SXSettings::sharedInstance()) s->setHDRDefaultLook(index);
    BRHDRMgr::applyDefaultLook(mStack, index, mManager->items()->mergeLevel());
    readSlidersFromStack();
    render();
}

void BRHDRDlg::setDeghostLevel(int level) {
    level = std::clamp(level, 0, 4);
    if (mDeghost->currentIndex() != level) {
        mUpdating = true;
        mDeghost->setCurrentIndex(level);
        mUpdating = false;
    }
    mManager->items()->setGhostLevel(level);
    remerge();
}

void BRHDRDlg::setAlign(bool on) {
    if (mAlign->isChecked() != on) {
        mUpdating = true;
        mAlign->setChecked(on);
        mUpdating = false;
    }
    mManager->items()->setAlign(on);
    remerge();
}

void BRHDRDlg::setShowGhosting(bool on) {
    if (mShowGhosting->isChecked() != on) {
        mUpdating = true;
        mShowGhosting->setChecked(on);
        mUpdating = false;
    }
    showPreview();
}

void BRHDRDlg::setIncluded(const QList<VXExploreKey>& keys, bool on) {
    BRHDRItems* items = mManager->items();
    const int before = items->includedCount();
    items->setIncluded(keys, on);
    if (mLeader) mLeader->refreshItems();
    updateRange();
    if (items->includedCount() != before) remerge();
}

void BRHDRDlg::setReference(const VXExploreKey& key) {
    BRHDRItems* items = mManager->items();
    if (!items->item(key)) return;
    const bool changed = items->reference() != items->item(key);
    items->setReference(key);
    if (mLeader) mLeader->refreshItems();
    updateRange();
    // Ghost reduction keeps the reference's light where things moved.
    if (changed) remerge();
}

void BRHDRDlg::setBaseKey(const VXExploreKey& key) {
    BRHDRItems* items = mManager->items();
    if (!items->item(key) || key == items->baseKey()) return;
    items->setBaseKey(key);
    mCurrent = key;
    if (mFilmstrip) mFilmstrip->selectKey(key);
    remerge();
}

void BRHDRDlg::setOpenIn(int index) {
    if (index < 0 || index > 2) return;
    if (mOpenIn->currentIndex() != index) {
        mUpdating = true;
        mOpenIn->setCurrentIndex(index);
        mUpdating = false;
    }
}

VXResult BRHDRDlg::remerge() {
    const VXResult err = mManager->runPreviewMerge(this, false);
    if (err) {
        mManager->showError(this, err);
        return err;
    }
    ++mMerges;
    // The new light under the same look and control values.
    CFDataRef archive = nullptr;
    if (VXResult e = mStack->createArchive(nullptr, archive)) return VX_LOG_EVENT(e);
    CFRef<CFDataRef> held(archive);
    PCStackCtrlr* stack = nullptr;
    if (VXResult e = BRHDRMgr::createLookStack(mManager->items()->mergedImage(), &stack)) return e;
    if (VXResult e = stack->loadArchive(archive)) VX_LOG_EVENT(e);
    mStack->Release();
    mStack = stack;
    reloadGhostMap();
    render();
    return 0;
}

void BRHDRDlg::render() {
    if (!mStack) return;
    VXCoreImage* out = nullptr;
    const VXResult err =
        mStack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("HDRPreview")), &out);
    VXCoreImageOwner held(out);
    if (err || !out) {
        VX_LOG_EVENT(err ? err : kVXErrNullObject);
        return;
    }
    ++mRenders;
    // The stack renders in its working space: shown through sRGB, as the
    // saved photo is.
    VXImageRef rendered = out->vxImage();
    VXImageOwner shown;
    VXColorProfileOwner srgb;
    VXColorProfileRef working = mStack->colorProfile();
    if (working && VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, srgb.out()) == kVXNoErr &&
        !VXColorProfileEqual(working, srgb.get()) && VXImageCreateCopy(rendered, shown.out()) == kVXNoErr &&
        VXColorProfileConvertProfile2(working, srgb.get(), rendered, shown.get(), VXImageGetBounds(rendered),
                                      0, 0) == kVXNoErr)
        rendered = shown.get();
    mRendered = toQImage(rendered);
    showPreview();
}

void BRHDRDlg::reloadGhostMap() {
    if (VXResult err = mOverlay->loadGhostMap(mManager->items()->ghostMap())) VX_LOG_EVENT(err);
}

void BRHDRDlg::showPreview() {
    const bool ghosts = mShowGhosting->isChecked();
    mShown = ghosts ? mOverlay->markedImage(mRendered) : mRendered;
    mOverlay->setOverlayRect(QRectF(QPointF(0, 0), QSizeF(mRendered.size())));
    mOverlay->setEnabled(ghosts);
    mOverlay->setVisible(ghosts);
    if (!ghosts) mOverlay->setOverlayImage(QImage());
    if (!mRendered.isNull()) setPreviewImage(mRendered);
}

void BRHDRDlg::updateRange() {
    BRHDRItems* items = mManager->items();
    mRange->setText(tr("%1 of %2 photos, %3 EV Range")
                        .arg(items->includedCount())
                        .arg(items->size())
                        .arg(QLocale().toString(double(items->evRange()), 'f', 1)));
}

void BRHDRDlg::setSliderValue(QSlider* slider, float value) {
    const bool was = slider->blockSignals(true);
    slider->setValue(int(std::lround(value * 100.0f)));
    slider->blockSignals(was);
}

void BRHDRDlg::readSlidersFromStack() {
    for (const SliderSpec& s : kSliders)
        if (VXCoreStackItem* item = itemFor(mStack, s.key))
            setSliderValue(mSliders.value(QString::fromLatin1(s.key)), item->paramFloat(s.key));
}

void BRHDRDlg::sliderMoved(const char* key, int value) {
    VXCoreStackItem* item = itemFor(mStack, key);
    if (!item) return;
    item->setParamFloat(key, value / 100.0f);
    mStack->stackChanged(true);
    render();
}

void BRHDRDlg::storeSettings() {
    SXSettings* s = SXSettings::sharedInstance();
    if (!s) return;
    s->setHDRDeghosting(mDeghost->currentIndex());
    s->setHDRAlign(mAlign->isChecked());
    s->setHDRDefaultLook(mLook->currentIndex());
    if (mManager->showOpenIn()) s->setHDROpenIn(mOpenIn->currentIndex());
    s->setHDRDlgGeometry(saveGeometry());
}

VXResult BRHDRDlg::save() {
    storeSettings();
    QString path = mManager->savePath();
    // A folder that takes no file asks for another place, until one does or
    // the user gives up.
    if (!path.isEmpty() &&
        !ensureWritableFolder(&path, tr("HDR"),
                              tr("You do not have write permissions for the destination folder.  Please "
                                 "choose an alternate place to save the HDR output."),
                              tr("Choose an alternate place to save the HDR output")))
        return kVXErrCancelled;
    if (path.isEmpty()) {
        mManager->showError(this, kVXErrNotFound);
        return kVXErrNotFound;
    }
    const VXResult err = mManager->runSave(this, path, mStack);
    mSaveResult = err;
    if (err) {
        // The merge stays; the user may try again or cancel.
        mManager->showError(this, err);
        // The previews were dropped for the save: load them again.
        mManager->runPreviewMerge(this, false);
        return err;
    }
    mSaved = true;
    QDialog::accept();
    return 0;
}

void BRHDRDlg::accept() {
    if (!mSaved) save();
}

void BRHDRDlg::reject() {
    storeSettings();
    QDialog::reject();
}

bool BRHDRDlg::applyAction(const QJsonObject& a) {
    BRHDRItems* items = mManager->items();
    const auto keyAt = [items](const QJsonValue& v) {
        const int i = v.toInt(-1);
        return i >= 0 && i < items->size() ? items->itemAt(i)->key : VXExploreKey();
    };
    if (a.contains("look")) {
        const int index = a.value("look").toInt(-1);
        if (index < 0 || index > 3) return false;
        setLook(index);
    } else if (a.contains("deghost")) {
        const int level = a.value("deghost").toInt(-1);
        if (level < 0 || level > 4) return false;
        setDeghostLevel(level);
    } else if (a.contains("align")) {
        setAlign(a.value("align").toBool());
    } else if (a.contains("showGhosting")) {
        setShowGhosting(a.value("showGhosting").toBool());
    } else if (a.contains("exclude") || a.contains("include")) {
        const bool on = a.contains("include");
        const VXExploreKey key = keyAt(a.value(on ? "include" : "exclude"));
        if (!key.isValid()) return false;
        setIncluded({key}, on);
    } else if (a.contains("reference")) {
        const VXExploreKey key = keyAt(a.value("reference"));
        if (!key.isValid()) return false;
        setReference(key);
    } else if (a.contains("open")) {
        const VXExploreKey key = keyAt(a.value("open"));
        if (!key.isValid()) return false;
        setBaseKey(key);
    } else if (a.contains("openIn")) {
        const int index = a.value("openIn").toInt(-1);
        if (index < 0 || index > 2) return false;
        setOpenIn(index);
    } else if (a.contains("grab")) {
        QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !screen->grabWindow(0).save(a.value("grab").toString(), "PNG")) return false;
    } else if (a.contains("save")) {
        save();
    } else if (a.contains("cancel")) {
        reject();
    } else {
        return false;
    }
    return true;
}

QJsonObject BRHDRDlg::state() const {
    BRHDRItems* items = mManager->items();
    QJsonObject o;
    o.insert("look", mLook->currentIndex());
    o.insert("deghost", mDeghost->currentIndex());
    o.insert("align", mAlign->isChecked());
    o.insert("showGhosting", mShowGhosting->isChecked());
    o.insert("openIn", mOpenIn->currentIndex());
    o.insert("openInShown", mOpenIn->isVisibleTo(this));
    o.insert("range", mRange->text());
    o.insert("merges", mMerges);
    o.insert("renders", mRenders);
    o.insert("saveResult", int(mSaveResult));
    QJsonArray brackets;
    for (int i = 0; i < items->size(); ++i) {
        BRHDRItem* item = items->itemAt(i);
        QJsonObject b;
        b.insert("path", item->path);
        b.insert("included", item->included);
        b.insert("reference", item->isReference);
        b.insert("base", item->key == items->baseKey());
        b.insert("caption", mFunctions.caption(item->key));
        brackets.append(b);
    }
    o.insert("brackets", brackets);
    // The share of the preview the ghost map marks (0 with deghosting off).
    double marked = 0;
    if (VXImageRef ghost = items->ghostMap()) {
        const int w = VXImageGetWidth(ghost), h = VXImageGetHeight(ghost);
        size_t on = 0;
        for (int y = 0; y < h; ++y)
            if (const uint8_t* g = VXImageGetSamplePointer(ghost, 0, y, 0))
                for (int x = 0; x < w; ++x)
                    on += g[x] ? 1 : 0;
        marked = w > 0 && h > 0 ? double(on) / (double(w) * h) : 0;
    }
    o.insert("ghostShare", marked);
    return o;
}
