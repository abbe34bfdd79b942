/*
 * Runs the modal dialog that collects what a publish job needs: a signed-in authorisation, a
 * gallery, a photo size and the metadata choice. run() restores a kept sign-in, loads the
 * galleries, shows the dialog and, only if onOK accepted the input, hands back a BRPublishParams.
 * Album loading builds a node tree in mRoot, and the gallery box is then filled from that tree
 * with node ids as row data, so a selection is always looked up again in mRoot. Requests go
 * through SXThreadedProgressCmd, while the widgets are refilled by onUpdateAlbums in the dialog's
 * own thread. mAuthorization has to be set before albums or folders are loaded, because both
 * requests use it.
 */
#include "brpublishdlg.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QShortcut>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

#include "brpublishcontroller.h"
#include "brremoteservicesetup.h"
#include "sxsettings.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNaturalString.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/widgets/TessolAuthorizeDlg.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/VXTheme.h"

namespace {

constexpr const char* kDialogLog = "BRPublish";
// Album-list requests in all when the service cannot be reached, and the
// pause between them.
constexpr int kAlbumListTries = 3;
constexpr unsigned long kAlbumListRetryMs = 1000;

VXRemoteService* publishService() {
    return VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
}

const QString kLinkStyle = QStringLiteral("QLabel { color: rgb(187, 187, 187); text-decoration: underline; }"
                                          "QLabel:disabled { color: rgb(97, 97, 97); }");

// Whether a failed request got no answer at all (worth asking again).
bool noAnswer(VXResult code) {
    return code == kVXErrRemoteUnreachable || code == kVXErrUnreadable || code == kVXErrTimedOut;
}

// Drawn at 276 x 60, the same size as the label that shows it, so the label's scaled contents do
// not stretch the text. A QPixmap needs the GUI application object, so this is called from the
// constructor and not from a static initialiser.
QPixmap serviceLogo() {
    QPixmap logo(276, 60);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(140, 200, 60));
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("SmugMug"));
    return logo;
}

} // namespace

// Builds the controls and connects them; nothing is loaded here, run() does that. Minimum and
// maximum width are both 400, so the user can change only the height, down to 328. The object
// names are set on the controls that other code or a style may need to find.
BRPublishDlg::BRPublishDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BRPublishDlg"));
    setWindowTitle(tr("Publish"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(400, 363);
    setMinimumSize(400, 328);
    setMaximumWidth(400);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);

    auto* logoRow = new QWidget(this);
    logoRow->setObjectName(QStringLiteral("logoRow"));
    logoRow->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }")
                               .arg(VXTheme::toString(VXThemeColors::headerBackground())));
    auto* logoLayout = new QHBoxLayout(logoRow);
    mLogo = new TessolLabel(logoRow);
    mLogo->setObjectName(QStringLiteral("smugMugLogo"));
    mLogo->setFixedSize(276, 60);
    mLogo->setScaledContents(true);
    mLogo->setPixmap(serviceLogo());
    logoLayout->addWidget(mLogo, 0, Qt::AlignCenter);
    top->addWidget(logoRow);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    mInfoLabel = new TessolLabel(body);
    mInfoLabel->setObjectName(QStringLiteral("mInfoLabel"));
    mInfoLabel->setWordWrap(true);
    layout->addWidget(mInfoLabel);
    // The option's text wraps in a label beside the box (the dialog is at
    // most 400 wide); clicking the text toggles the box too.
    auto* metadataRow = new QHBoxLayout();
    mAutoPopulateMetadata = new TessolCheckBox(body);
    mAutoPopulateMetadata->setObjectName(QStringLiteral("mAutoPopulateMetadata"));
    mAutoPopulateMetadata->setChecked(true);
    mAutoPopulateMetadata->setAccessibleName(
        tr("Use photo metadata for SmugMug title, caption, and keywords."));
    auto* metadataText =
        new TessolLabel(tr("Use photo metadata for SmugMug title, caption, and keywords."), body);
    metadataText->setObjectName(QStringLiteral("mAutoPopulateMetadataText"));
    metadataText->setWordWrap(true);
    connect(metadataText, &TessolLabel::clicked, mAutoPopulateMetadata, &QAbstractButton::toggle);
    metadataRow->addWidget(mAutoPopulateMetadata, 0, Qt::AlignTop);
    metadataRow->addWidget(metadataText, 1);
    layout->addLayout(metadataRow);
    auto* galleryRow = new QHBoxLayout();
    mAlbumComboBox = new TessolComboBox(body);
    mAlbumComboBox->setObjectName(QStringLiteral("mAlbumComboBox"));
    mAlbumComboBox->setFixedSize(300, 26);
    mAlbumComboBox->setEditable(false);
    mAlbumComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mAlbumComboBox->setPlaceholderText(tr("Gallery"));
    galleryRow->addWidget(mAlbumComboBox);
    mGalleryLink = new TessolLabel(tr("Open Gallery"), body);
    mGalleryLink->setObjectName(QStringLiteral("mGalleryLink"));
    mGalleryLink->setStyleSheet(kLinkStyle);
    mGalleryLink->setCursor(Qt::PointingHandCursor);
    // Hidden until a gallery with a web address is chosen; onAlbumChanged decides from then on.
    mGalleryLink->hide();
    galleryRow->addWidget(mGalleryLink);
    layout->addLayout(galleryRow);
    mSizeComboBox = new TessolComboBox(body);
    mSizeComboBox->setObjectName(QStringLiteral("mSizeComboBox"));
    mSizeComboBox->setMinimumSize(160, 26);
    mSizeComboBox->setPlaceholderText(tr("Photo Size"));
    // The size constant travels as the row's data, and run() reads it back from there, so rows can
    // be reordered or reworded without changing what is published.
    mSizeComboBox->addItem(tr("Full Sized (Print or Client Delivery)"), int(BRPublishParams::kSizeFull));
    mSizeComboBox->addItem(tr("Large (4000px on the long side)"), int(BRPublishParams::kSizeLarge));
    mSizeComboBox->addItem(tr("Medium (2000px on the long side)"), int(BRPublishParams::kSizeMedium));
    // Adding rows to a combo box can make the first one current. Going back to -1 shows the
    // placeholder and makes the user choose a size, which onOK insists on.
    mSizeComboBox->setCurrentIndex(-1);
    layout->addWidget(mSizeComboBox, 0, Qt::AlignLeft);
    layout->addStretch(1);
    auto* authRow = new QHBoxLayout();
    mAuthLabel = new TessolLabel(body);
    mAuthLabel->setObjectName(QStringLiteral("mAuthLabel"));
    authRow->addWidget(mAuthLabel);
    mAuthBtn = new TessolLabel(tr("Sign-In"), body);
    mAuthBtn->setObjectName(QStringLiteral("mAuthBtn"));
    mAuthBtn->setStyleSheet(kLinkStyle);
    mAuthBtn->setCursor(Qt::PointingHandCursor);
    authRow->addWidget(mAuthBtn);
    authRow->addStretch(1);
    layout->addLayout(authRow);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    mCancelBtn = new TessolButton(tr("Cancel"), body);
    mCancelBtn->setObjectName(QStringLiteral("mCancelBtn"));
    buttons->addWidget(mCancelBtn);
    mShareBtn = new TessolButton(tr("Share"), body);
    mShareBtn->setObjectName(QStringLiteral("mShareBtn"));
    // Enter in the dialog presses Share, which goes through the checks of onOK like a click.
    mShareBtn->setDefault(true);
    buttons->addWidget(mShareBtn);
    layout->addLayout(buttons);
    top->addWidget(body, 1);

    connect(mAuthBtn, &TessolLabel::clicked, this, &BRPublishDlg::onAuthButton);
    connect(mGalleryLink, &TessolLabel::clicked, this, &BRPublishDlg::onGalleryLinkButton);
    connect(mCancelBtn, &QPushButton::clicked, this, &BRPublishDlg::onCancel);
    connect(mShareBtn, &QPushButton::clicked, this, &BRPublishDlg::onOK);
    // Fires for changes made by code as well as by the user. Code that refills the box or moves
    // its selection therefore blocks the box's signals first, or the Create Gallery row could open
    // its dialog by itself.
    connect(mAlbumComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRPublishDlg::onAlbumChanged);
    // Queued, because loadAlbumsWork emits the signal from inside the progress command: the slot
    // then runs from the event loop of the dialog's thread, where widgets may be touched,
    // whichever thread did the emitting.
    connect(this, &BRPublishDlg::updateAlbumsSignal, this, &BRPublishDlg::onUpdateAlbums,
            Qt::QueuedConnection);
    // A window-wide shortcut, so Escape cancels whichever control of the dialog has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &BRPublishDlg::onCancel);
}

// The folder list holds plain pointers with one counted reference each, which no destructor would
// give back; replacing it with an empty list releases them.
BRPublishDlg::~BRPublishDlg() {
    setFolders({});
}

QString BRPublishDlg::signedOutText() {
    return tr("Sign-in to SmugMug to continue");
}

QString BRPublishDlg::createGalleryText() {
    return tr("Create Gallery...");
}

QString BRPublishDlg::galleryMarker() {
    return QString(QChar(0x21B3)); // DOWNWARDS ARROW WITH TIP RIGHTWARDS
}

// A count of zero leaves its part out, and " and " is added only when both are present: 3 and 1
// name photos and videos, 0 and 2 name the videos alone.
QString BRPublishDlg::introText(int photos, int videos) {
    // Each count takes the language's plural forms ("1 photo", "2 photos").
    QString what;
    if (photos > 0) what = tr("%n photos", nullptr, photos);
    if (videos > 0) {
        if (!what.isEmpty()) what += tr(" and ");
        what += tr("%n videos", nullptr, videos);
    }
    return tr("Are you sure you want to share %1 to SmugMug?").arg(what);
}

// Counts by the type of the catalog items: a version counts as a photo, and items of other types
// are in neither count. Two photos, one version and one video give 3 and 1.
void BRPublishDlg::setIntroText(const QList<VXExploreKey>& keys) {
    int photos = 0, videos = 0;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        QList<VXExploreBaseItem*> items;
        // Zero means success here. The copies come with a reference each, released in the loop as
        // soon as the type has been read.
        if (!catalog->readCopy(keys, 0, &items)) {
            for (VXExploreBaseItem* item : items) {
                if (item->type() == kVXExploreItemPhoto || item->type() == kVXExploreItemVersion) ++photos;
                if (item->type() == kVXExploreItemVideo) ++videos;
                item->Release();
            }
        }
    }
    mInfoLabel->setText(introText(photos, videos));
}

// Returns a reference the caller owns, or null when nothing is stored or when the stored sign-in
// fails check(), where non-zero means failure. A null result makes run() open the dialog signed
// out, without a message.
VXAuthorize* BRPublishDlg::loadStoredAuthorization() {
    const QByteArray stored = SXSettings::sharedInstance()->smugMugAuth();
    if (stored.isEmpty()) return nullptr;
    BRRemoteServiceSetup::configure();
    VXAuthorize* auth = publishService()->createAuthorizeFromJson(stored);
    if (auth && auth->check()) {
        auth->Release();
        return nullptr;
    }
    return auth;
}

// Writes the form that loadStoredAuthorization reads back: compact JSON from the authorisation. A
// failure is only logged, since the sign-in still works for this dialog and just has to be
// repeated next time.
void BRPublishDlg::saveAuthorization() {
    if (!mAuthorization) return;
    SXSettings* settings = SXSettings::sharedInstance();
    if (const VXResult stored =
            settings->setSmugMugAuth(QJsonDocument(mAuthorization->toJson()).toJson(QJsonDocument::Compact)))
        VXLogWithParams(kVXLogError, kDialogLog, stored, "the sign-in could not be kept");
    settings->writeAll();
}

// True only when onOK let the input through; *params is then a new object whose reference passes
// to the caller. On cancel *params is null. Without a params pointer the object is released at
// once and only the answer counts.
bool BRPublishDlg::run(const QList<VXExploreKey>& keys, BRPublishParams** params) {
    if (params) *params = nullptr;
    mAccepted = false;
    // Set before the dialog opens, because execModal also passes this text on when a responder
    // answers instead of a user.
    setIntroText(keys);
    mAuthorization.reset(loadStoredAuthorization());
    mSignedIn = bool(mAuthorization);
    // Albums load only with an authorisation in place. Signed out, the gallery box stays empty
    // until signIn() fills it.
    if (mSignedIn) loadAlbums();
    updateSignInState();
    execModal();
    if (!mAccepted) return false;
    auto* made = new BRPublishParams();
    made->setAuthorization(mAuthorization.get());
    made->setAlbum(selectedAlbum());
    made->useMetadata = mAutoPopulateMetadata->isChecked();
    // onOK refuses a missing size, so an accepted dialog has an index of 0 or more here; the 0 is
    // only a fallback.
    made->photoSize = mSizeComboBox->currentIndex() >= 0 ? mSizeComboBox->currentData().toInt() : 0;
    if (params)
        *params = made;
    else
        made->Release();
    return true;
}

// QDialog's accept() and reject() both end here, so mClosed is set however the dialog is closed.
// execModal needs it to tell whether a responder has already closed the dialog.
void BRPublishDlg::done(int result) {
    mClosed = true;
    QDialog::done(result);
}

void BRPublishDlg::execModal() {
    mClosed = false;
    // Headless: the responder works the dialog's controls (or closes it)
    // and answers; accepting an untouched dialog stands for Share.
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = mInfoLabel->text();
        const int answer = TessolDialogSeam::answer(request);
        // A responder that pressed Share or Cancel itself has settled the outcome, and mAccepted
        // holds it. Going on would run onOK a second time.
        if (mClosed) return;
        if (answer == QDialog::Accepted) onOK();
        // A Share check that failed leaves the dialog open: with nobody to
        // answer it any more, it counts as cancelled.
        if (!mClosed) reject();
        return;
    }
    exec();
}

// Brings the sign-in link and its label in line with mSignedIn. Signed in, it asks the service for
// the account's name behind a progress display, so it can take as long as a request does.
void BRPublishDlg::updateSignInState() {
    if (!mSignedIn) {
        mAuthBtn->setText(tr("Sign-In"));
        mAuthLabel->setText(signedOutText());
        return;
    }
    mAuthBtn->setText(tr("Sign-Out"));
    QString name;
    SXThreadedProgressCmd command;
    // VXRefOwner takes over a reference without adding one, hence the AddRef: the owner's release
    // at the end must not use up the one mAuthorization holds.
    VXRefOwner<VXAuthorize> auth(mAuthorization.get());
    if (auth) auth->AddRef();
    command.execute(
        tr("Signing In"), true,
        [&](TessolProgressMgr*) -> VXResult {
            VXRefOwner<VXRemotePublish> publish(publishService()->createPublish());
            if (!publish) return kVXErrRemoteNotConfigured;
            publish->setAuth(auth.get());
            return publish->accountDisplayName(&name);
        },
        this);
    // The command's result is not looked at; an empty name stands for any failure. The name kept
    // in the authorisation is tried next, and the bare "Signed in." comes last.
    if (name.isEmpty() && auth) name = auth->userName();
    // The account's name may not come (the service out of reach since the
    // sign-in was kept): no empty name in the sentence.
    mAuthLabel->setText(name.trimmed().isEmpty() ? tr("Signed in.") : tr("Signed in as %1.").arg(name));
}

// Forgets the sign-in here and in the settings. The empty value written is what
// loadStoredAuthorization takes as "nothing stored", so the next run() starts signed out.
void BRPublishDlg::signOut() {
    mSignedIn = false;
    mAuthBtn->setText(tr("Sign-In"));
    mAuthLabel->setText(signedOutText());
    mAuthorization.reset();
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setSmugMugAuth(QByteArray());
    settings->writeAll();
    {
        // Clearing the box moves its index to -1, which would otherwise call onAlbumChanged in the
        // middle of the sign-out.
        const QSignalBlocker block(mAlbumComboBox);
        mAlbumComboBox->clear();
    }
    mRoot.reset();
    showGalleryLink(false);
}

// Three steps in a fixed order: fetch a request token, let the user approve it at the address made
// from it and bring back a code, then exchange that code. Any failure returns false before
// mAuthorization is assigned, so a half-finished sign-in is never kept. Backing out of the
// approval step ends without a message.
bool BRPublishDlg::signIn() {
    if (!BRRemoteServiceSetup::configure()) {
        // Nothing is sent without the application's key and secret.
        TessolMessageBox::warning(this, tr("Publish Error"),
                                  tr("Publishing to SmugMug is not set up on this computer: it needs the "
                                     "SmugMug API key and secret in the settings."),
                                  QMessageBox::Ok);
        return false;
    }
    // Kept in a local owner until the exchange and the check have succeeded; only then does it
    // move into the member.
    VXRefOwner<VXAuthorize> auth(BRPublishController::instance()->createAuthorization());
    if (!auth) return false;
    VXResult result = kVXNoErr;
    SXThreadedProgressCmd asking;
    asking.execute(
        tr("Signing In"), true, [&](TessolProgressMgr*) { return result = auth->requestToken(); }, this);
    if (result) {
        TessolMessageBox::warning(this, tr("Publish Error"),
                                  tr("SmugMug could not be asked for a sign-in (Code: %1).").arg(result),
                                  QMessageBox::Ok);
        return false;
    }
    TessolAuthorizeDlg authorize(QStringLiteral("SmugMug"));
    QString code;
    if (!authorize.run(auth->authorizeUrl(), &code)) return false;
    SXThreadedProgressCmd exchanging;
    exchanging.execute(
        tr("Signing In"), true,
        [&](TessolProgressMgr*) { return result = auth->exchangeVerifier(code.toUtf8()); }, this);
    // Both must pass: the exchange may succeed and still leave an authorisation that check()
    // rejects. In that case result is 0, so the message shows the fixed code instead.
    if (result || auth->check()) {
        TessolMessageBox::warning(
            this, tr("Publish Error"),
            tr("SmugMug did not accept the sign-in (Code: %1).").arg(result ? result : 1091),
            QMessageBox::Ok);
        return false;
    }
    // The member comes first, because saving and album loading both read it. The flag is set
    // before updateSignInState, which would otherwise show the signed-out text.
    mAuthorization = std::move(auth);
    saveAuthorization();
    loadAlbums();
    mSignedIn = true;
    updateSignInState();
    return true;
}

void BRPublishDlg::onAuthButton() {
    if (mSignedIn)
        signOut();
    else
        signIn();
}

void BRPublishDlg::onCancel() {
    reject();
}

// Checks sign-in, then size, then gallery, and names only the first thing missing; the dialog
// stays open for another try. With neither size nor gallery chosen, the user hears about the size
// first.
void BRPublishDlg::onOK() {
    QString problem;
    if (!mAuthorization)
        problem = tr("Please sign-in");
    else if (mSizeComboBox->currentIndex() < 0)
        problem = tr("Please select a photo size");
    else if (!selectedAlbum())
        problem = tr("Please select a gallery");
    if (!problem.isEmpty()) {
        TessolMessageBox::warning(this, tr("Publish Error"), problem, QMessageBox::Ok);
        return;
    }
    // Set before accept(), and nowhere else to true: run() trusts this flag and not the dialog's
    // result code, so a dialog closed in another way counts as cancelled.
    mAccepted = true;
    accept();
}

// Returns with mRoot and the gallery box both filled. A failure is logged by the work and leaves
// whatever part of the tree could be built.
void BRPublishDlg::loadAlbums() {
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    command.execute(
        tr("Loading Albums"), false, [this](TessolProgressMgr* progress) { return loadAlbumsWork(progress); },
        this);
    // The queued rebuild has been posted by the work; run it now so the
    // tree is there when this returns.
    onUpdateAlbums();
}

// The work behind the progress display: lists the albums, builds a new tree, replaces mRoot and
// signals the refill. It touches no widget itself. A listing error takes precedence over an error
// from building the tree.
VXResult BRPublishDlg::loadAlbumsWork(TessolProgressMgr* progress) {
    QElapsedTimer timer;
    timer.start();
    QList<VXRemoteAlbum*> albums;
    VXResult result = kVXErrRemoteNotConfigured;
    VXRefOwner<VXRemotePublish> publish(publishService()->createPublish());
    if (publish) {
        publish->setAuth(mAuthorization.get());
        if (progress) publish->setCancelCheck([progress] { return progress->cancelled(); });
        // Only "no answer" codes are retried; success, a refusal or a cancel ends the loop at
        // once. With 3 tries and a pause after the first two, an unreachable service adds 2 x 1000
        // ms to the time of the requests.
        for (int attempt = 1; attempt <= kAlbumListTries; ++attempt) {
            result = publish->listAlbums(&albums);
            if (!noAnswer(result) || attempt == kAlbumListTries) break;
            QThread::msleep(kAlbumListRetryMs);
        }
        if (result && result != kVXErrCancelled)
            VXLogWithParams(kVXLogError, kDialogLog, result, "the galleries could not be listed");
    }
    BRSmugMugNode* root = nullptr;
    // Called even when the listing failed: an empty list still gives a root node, so mRoot is not
    // null afterwards.
    const VXResult built = buildTreeFromAlbums(publish.get(), albums, &root, progress);
    mRoot.reset(root);
    // The listing handed over one reference per album. They are dropped only now, since building
    // the tree needed the albums.
    for (VXRemoteAlbum* album : albums)
        album->Release();
    emit updateAlbumsSignal();
    VXLogUTF8(QStringLiteral("SmugMug It took %1 ms to load gallery data.\n")
                  .arg(timer.elapsed())
                  .toUtf8()
                  .constData());
    return result ? result : built;
}

// Makes at least one request per album, so the progress stage counts albums: 40 galleries are 40
// steps. *root is set before anything can fail and its reference belongs to the caller. A gallery
// that fails is logged and left out while the others go on, and the result returned is that of the
// last gallery handled.
VXResult BRPublishDlg::buildTreeFromAlbums(VXRemotePublish* publish, const QList<VXRemoteAlbum*>& albums,
                                           BRSmugMugNode** root, TessolProgressMgr* progress) {
    *root = new BRSmugMugNode();
    if (progress) progress->beginStage(0, tr("Getting album data..."), int(albums.size()));
    VXResult last = kVXNoErr;
    for (int i = 0; i < albums.size(); ++i) {
        if (progress && progress->cancelled()) break; // what was loaded stays
        last = publish ? addAlbumNodeChain(publish, albums[i], *root) : kVXErrRemoteNotConfigured;
        if (last && last != kVXErrCancelled)
            VXLogWithParams(kVXLogError, kDialogLog, last, "the gallery %s is left out of the tree",
                            qUtf8Printable(albums[i]->name()));
        if (progress) progress->updateStage(i + 1);
    }
    return last;
}

// Asks the service for the album's node together with its parents and merges that chain into the
// shared tree. An album without a node address fails before any request is sent.
VXResult BRPublishDlg::addAlbumNodeChain(VXRemotePublish* publish, VXRemoteAlbum* album,
                                         BRSmugMugNode* root) {
    const QString node = album ? album->endpoint(QStringLiteral("Node")) : QString();
    if (node.isEmpty()) return kVXErrRemoteRequestFailed;
    QJsonObject response;
    int32_t status = 0;
    const VXResult result =
        publish->call("GET", node + QStringLiteral("!parents"), nullptr, &response, &status);
    if (result == kVXErrCancelled) return result;
    if (result || status != 200) return kVXErrRemoteRequestFailed; // logged by the call
    const QJsonValue chain = response.value(QLatin1String("Node"));
    // The answer must hold a list under "Node"; anything else is a bad answer and leaves the tree
    // as it was.
    if (!chain.isArray()) {
        VXLogWithParams(kVXLogError, kDialogLog, kVXErrRemoteBadAnswer, "a node chain that is not a list");
        return kVXErrRemoteBadAnswer;
    }
    return root->mergeChain(chain.toArray(), album);
}

// Adds the node and everything below it, parents before their children, with an explicit stack
// instead of recursion. The indent repeats once per level: an album at depth 2 gets two indents,
// the marker and its name, a folder at that depth the indents and name only, and a node at depth 0
// just its name.
void BRPublishDlg::addNodeRows(QComboBox* combo, BRSmugMugNode* node) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    struct Entry {
        BRSmugMugNode* node;
        int depth;
    };
    std::vector<Entry> stack{{node, 0}};
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        QString text = entry.node->name();
        if (entry.depth > 0)
            text = QStringLiteral("  ").repeated(entry.depth) +
                   (entry.node->isAlbum() ? galleryMarker() : QString()) + text;
        // The row keeps the node's id and no pointer, so rows left over from before mRoot was
        // replaced cannot lead to a freed node.
        combo->addItem(text, entry.node->nodeID());
        // Folders are there to show the structure; disabling their rows keeps the user from
        // picking one as the gallery.
        if (entry.node->isFolder() && model)
            if (QStandardItem* item = model->item(combo->count() - 1)) item->setEnabled(false);
        for (BRSmugMugNode* child : entry.node->children())
            stack.push_back({child, entry.depth + 1});
    }
}

// Refills the box from mRoot and ends with a separator and the Create Gallery row. That row must
// stay last, because onAlbumChanged recognises it by its position. Without a tree these two rows
// are all there is.
void BRPublishDlg::rebuildGalleryCombo() {
    // Clearing and adding rows can move the current index. When the first row is added, index 0 is
    // also count - 1, which onAlbumChanged would take for the Create Gallery row.
    const QSignalBlocker block(mAlbumComboBox);
    mAlbumComboBox->clear();
    if (mRoot) {
        // Only this copy of the top level is sorted, so the tree keeps its own order; equal names
        // stay in tree order.
        QList<BRSmugMugNode*> top = mRoot->children();
        std::stable_sort(top.begin(), top.end(), [](BRSmugMugNode* a, BRSmugMugNode* b) {
            return NaturalStringCompare(a->name(), b->name(), Qt::CaseSensitive) < 0;
        });
        for (BRSmugMugNode* node : top)
            addNodeRows(mAlbumComboBox, node);
    }
    mAlbumComboBox->insertSeparator(mAlbumComboBox->count());
    mAlbumComboBox->addItem(createGalleryText(), QString());
}

// Leaves no gallery selected, so the user has to choose one. It can run twice for one load,
// directly from loadAlbums and through the queued signal, so it must be repeatable.
void BRPublishDlg::onUpdateAlbums() {
    rebuildGalleryCombo();
    const QSignalBlocker block(mAlbumComboBox);
    mAlbumComboBox->setCurrentIndex(-1);
}

// Null for no selection, and for the separator and Create Gallery rows, which carry no id. The
// pointer is borrowed from the tree and is good only until mRoot is replaced.
VXRemoteAlbum* BRPublishDlg::selectedAlbum() const {
    const int index = mAlbumComboBox->currentIndex();
    if (index < 0 || !mRoot) return nullptr;
    const QString id = mAlbumComboBox->itemData(index).toString();
    if (id.isEmpty()) return nullptr;
    BRSmugMugNode* node = mRoot->findById(id);
    return node ? node->album() : nullptr;
}

// Looks the id up in the row data and leaves the selection alone when it is not there. Pass a real
// id: an empty one can match the Create Gallery row.
bool BRPublishDlg::selectGalleryById(const QString& nodeID) {
    const int index = mAlbumComboBox->findData(nodeID);
    if (index < 0) return false;
    mAlbumComboBox->setCurrentIndex(index);
    return true;
}

// Takes a reference of its own to each folder, so the caller still releases the ones it holds.
void BRPublishDlg::setFolders(const QList<VXRemoteContainer*>& folders) {
    QMutexLocker lock(&mFoldersMutex);
    // New references before old ones are released: a folder in both lists with a count of 1 would
    // otherwise drop to 0 and be deleted while still needed.
    for (VXRemoteContainer* folder : folders)
        folder->AddRef();
    for (VXRemoteContainer* folder : mFolders)
        folder->Release();
    mFolders = folders;
}

QString BRPublishDlg::albumDisplayName(VXRemoteAlbum* album) const {
    return album ? album->name() : QString();
}

// The place of the text in a sorted copy of the model's rows, after any equal ones: for "A", "C",
// "C" the text "C" gives 3 and "B" gives 1. It is also a row number of the model only if the rows
// are in that same order. The comparison is by character code, so "b" comes after "Z".
int BRPublishDlg::insertPosition(QAbstractItemModel* model, const QString& text) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    std::sort(texts.begin(), texts.end());
    return int(std::upper_bound(texts.begin(), texts.end(), text) - texts.begin());
}

void BRPublishDlg::showGalleryLink(bool show) {
    mGalleryLink->setVisible(show);
}

// Fetches the folders the first time Create Gallery needs them; a filled list is reused, an empty
// one is asked for again.
void BRPublishDlg::loadFolders() {
    {
        // Locked for the test only. The work below calls setFolders, which takes the same mutex,
        // so holding it across the command would block the work for good.
        QMutexLocker lock(&mFoldersMutex);
        if (!mFolders.isEmpty()) return;
    }
    QElapsedTimer timer;
    timer.start();
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    const VXResult result = command.execute(
        tr("Loading Folders"), true,
        [this](TessolProgressMgr* progress) -> VXResult {
            VXRefOwner<VXRemotePublish> publish(publishService()->createPublish());
            if (!publish) return kVXErrRemoteNotConfigured;
            publish->setAuth(mAuthorization.get());
            publish->setCancelCheck([progress] { return progress && progress->cancelled(); });
            QList<VXRemoteContainer*> folders;
            const VXResult listed = publish->listContainers(&folders);
            // Stores whatever arrived, even if the listing ended with an error or a cancel; the
            // loop then drops the listing's own references.
            setFolders(folders);
            for (VXRemoteContainer* folder : folders)
                folder->Release();
            return listed;
        },
        this);
    if (result && result != kVXErrCancelled)
        VXLogWithParams(kVXLogError, kDialogLog, result, "the folders could not be listed");
    VXLogUTF8(
        QStringLiteral("It took %1 ms to load SmugMug folders.\n").arg(timer.elapsed()).toUtf8().constData());
}

// A gallery row only updates the link. The last row is Create Gallery: it loads the folders, opens
// that dialog and, if a gallery was made, adds it to the tree and selects it without loading the
// albums again.
void BRPublishDlg::onAlbumChanged(int index) {
    if (index < 0) {
        showGalleryLink(true);
        return;
    }
    if (index == mAlbumComboBox->count() - 1) {
        loadFolders();
        QList<VXRemoteContainer*> folders;
        {
            // Copied with references of their own, so the folders outlive any change of mFolders
            // while the gallery dialog is open, and the mutex is not held during it.
            QMutexLocker lock(&mFoldersMutex);
            folders = mFolders;
            for (VXRemoteContainer* folder : folders)
                folder->AddRef();
        }
        VXRemoteAlbum* made = nullptr;
        const bool created =
            BRPublishController::instance()->createGallery(this, mAuthorization.get(), folders, &made);
        for (VXRemoteContainer* folder : folders)
            folder->Release();
        // createGallery passes its reference to the caller, and this owner releases it on every
        // way out.
        VXRefOwner<VXRemoteAlbum> album(made);
        if (created && album) {
            // A gallery can be created although no tree was loaded; it then starts a new one.
            if (!mRoot) mRoot.reset(new BRSmugMugNode());
            VXRefOwner<BRSmugMugNode> node(new BRSmugMugNode(
                QLatin1String(BRSmugMugNode::kTypeAlbum), album->name(), album->privacy(), album->nodeID()));
            node->setAlbum(album.get());
            BRSmugMugNode* parentNode = mRoot.get();
            // The new gallery goes under the folder it was made in, or to the top level when it
            // names none. A folder that is not in the tree gives null, and no node is added.
            if (VXRemoteContainer* container = album->container())
                parentNode = mRoot->findById(container->id());
            if (parentNode) parentNode->addChild(node.get());
            rebuildGalleryCombo();
            // rebuildGalleryCombo lifted its own block on return. Selecting the new row must not
            // come back into this method, so the link is set by hand below.
            const QSignalBlocker block(mAlbumComboBox);
            if (!selectGalleryById(album->nodeID())) mAlbumComboBox->setCurrentIndex(-1);
            showGalleryLink(!album->webUri().isEmpty());
            return;
        }
        // Nothing was made: the selection leaves the Create Gallery row, so it does not pass for a
        // gallery, and picking the row again is a change that fires the signal once more.
        const QSignalBlocker block(mAlbumComboBox);
        mAlbumComboBox->setCurrentIndex(-1);
        return;
    }
    VXRemoteAlbum* album = selectedAlbum();
    showGalleryLink(album && !album->webUri().isEmpty());
}

// Looks up the selection at the moment of the click; with no gallery, or one without an address,
// nothing opens.
void BRPublishDlg::onGalleryLinkButton() {
    VXRemoteAlbum* album = selectedAlbum();
    if (!album || album->webUri().isEmpty()) return;
    TessolAuthorizeDlg::openInBrowser(QUrl(album->webUri()));
}
