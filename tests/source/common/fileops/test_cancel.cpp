// Cancel in the middle of a folder copy and of a move to another file
// system, pressed in the progress dialog while the bytes flow: no partial
// file is left anywhere, and every file exists exactly once, whole, where
// the run left it (a cancelled item at its source, a finished one at its
// target); undo of what a half-done run did puts everything back.
//
// The other file system is a tmpfs mounted in a private mount namespace of
// the test process where that is allowed (root); elsewhere a cross-device
// rename is injected through the file layer's fault hook, which takes the
// same path through the code.
//
// Built twice: here with a small tree (64 MB), and as the slow test program
// with a 2 GB tree, which runs only when SCALORA_SLOW_TESTS is set.

#include "sxfileop.h"
#include "sxfileopservice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "vx/os/VXFileSys.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

#ifdef SCALORA_CANCEL_LARGE
constexpr int kFiles = 32;
constexpr qint64 kFileBytes = qint64(64) << 20; // 32 x 64 MB = 2 GB
#else
constexpr int kFiles = 16;
constexpr qint64 kFileBytes = qint64(4) << 20; // 16 x 4 MB = 64 MB
#endif
constexpr qint64 kChunk = qint64(1) << 20; // the file layer's chunk

// A file whose bytes tell which file it is.
void writeFile(const QString& path, int seed, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    QByteArray block(int(std::min(size, kChunk)), Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed * 7919 + i / 4093) & 0xff);
    for (qint64 done = 0; done < size; done += block.size())
        ASSERT_EQ(f.write(block.constData(), int(std::min<qint64>(block.size(), size - done))),
                  std::min<qint64>(block.size(), size - done));
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result();
}

// Every file below a folder (hidden ones too) by its path relative to
// `base`, with its digest.
void collect(const QString& folder, const QString& base, QMultiMap<QString, QByteArray>* files) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files->insert(QDir(base).relativeFilePath(path), digest(path));
    }
}

// Presses Cancel in the shared progress dialog once the file layer has read
// `after` chunks, and holds the worker until the press has been seen, as a
// user's press between two chunks would be.
class CancelAfter {
public:
    explicit CancelAfter(qint64 after, QString exdevBelow = {})
        : mAfter(after), mExdev(std::move(exdevBelow)) {
        const std::string below = QFile::encodeName(mExdev).toStdString();
        VXFileSys::setFaultHook([this, below](const char* step, const std::string& path) {
            const std::string s(step);
            // Without a second file system: a rename out of the source
            // answers "cross-device", as the kernel would.
            if (s == "rename" && !below.empty() && path.rfind(below + "/", 0) == 0) return EXDEV;
            if (s != "read" || ++mRead != mAfter) return 0;
            QMetaObject::invokeMethod(
                qApp, [] { pressCancel(); }, Qt::QueuedConnection);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!TessolProgressMgr::sharedInstance()->cancelled() &&
                   std::chrono::steady_clock::now() < until)
                QThread::msleep(1);
            return 0;
        });
    }
    ~CancelAfter() { VXFileSys::setFaultHook({}); }
    qint64 read() const { return mRead.load(); }

private:
    // On a busy machine the dialog may not be up yet when the chunk is
    // read: the press waits for it, as the user would.
    static void pressCancel(int triesLeft = 2000) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
                if (auto* button = dialog->findChild<QPushButton*>()) {
                    button->click();
                    return;
                }
        if (triesLeft > 0 && TessolProgressMgr::sharedInstance()->progressRunning())
            QTimer::singleShot(5, qApp, [triesLeft] { pressCancel(triesLeft - 1); });
    }
    qint64 mAfter;
    QString mExdev;
    std::atomic<qint64> mRead{0};
};

class Cancel : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef SCALORA_CANCEL_LARGE
        if (qEnvironmentVariableIsEmpty("SCALORA_SLOW_TESTS"))
            GTEST_SKIP() << "the 2 GB cases run with SCALORA_SLOW_TESTS=1";
#endif
        ASSERT_TRUE(mDir.isValid());
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        SXFileOpService::instance()->clearUndoStack();
        TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
        for (int i = 0; i < kFiles; ++i)
            writeFile(
                p(QString("src/shoot/%1/IMG_%2.CR2").arg(i % 2 ? "deep" : ".").arg(i, 4, 10, QChar('0'))), i,
                kFileBytes);
        writeFile(p("src/shoot/IMG_0000.xmp"), 9999, 200);
        collect(p("src/shoot"), p("src"), &mOriginal);
        QDir().mkpath(p("same"));
        mountOtherFileSystem();
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        SXFileOpService::instance()->clearUndoStack();
        if (mMounted) ::umount2(QFile::encodeName(p("other")).constData(), MNT_DETACH);
    }
    // A tmpfs at "other" that only this process sees; false where the
    // system does not allow it (then a cross-device rename is injected).
    void mountOtherFileSystem() {
        QDir().mkpath(p("other"));
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return;
        // Nothing mounted here may reach the system's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        const QByteArray options = "size=" + QByteArray::number(kFiles * kFileBytes + (qint64(64) << 20));
        mMounted = ::mount("tmpfs", QFile::encodeName(p("other")).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    QString exdevBelow() const {
        return mMounted ? QString() : p("src");
    }
    QString p(const QString& rel) const {
        return mDir.path() + "/" + rel;
    }
    SXFileOpItemGroups folderGroup(const QString& destination) {
        SXFileOpItemGroups groups;
        SXFileOpItemGroup g;
        g.addItem(SXFileOpLocation::forPath(VXQtPath(p("src/shoot"), true)), VXQtPath(), false);
        g.destination = VXQtPath(p(destination), true);
        groups.groups.append(g);
        return groups;
    }
    // One group per photo of the top folder, in name order.
    SXFileOpItemGroups fileGroups(const QString& destination) {
        SXFileOpItemGroups groups;
        for (const QString& name : QDir(p("src/shoot")).entryList({"*.CR2"}, QDir::Files, QDir::Name)) {
            SXFileOpItemGroup g;
            g.addItem(SXFileOpLocation::forPath(VXQtPath(p("src/shoot/" + name))), VXQtPath(), false);
            g.destination = VXQtPath(p(destination), true);
            groups.groups.append(g);
        }
        return groups;
    }
    // Every original file exactly once, whole, under src or under the
    // target folder (same relative place); nothing else anywhere.
    void expectEachFileOnce(const QString& target, const char* step) {
        SCOPED_TRACE(step);
        QMultiMap<QString, QByteArray> now;
        collect(p("src"), p("src"), &now);
        QMultiMap<QString, QByteArray> there;
        collect(p(target), p(target), &there);
        for (auto it = there.constBegin(); it != there.constEnd(); ++it)
            now.insert(it.key().startsWith("shoot/") ? it.key() : "shoot/" + it.key(), it.value());
        EXPECT_EQ(now, mOriginal);
        // The hidden names copies are written under are all gone.
        for (const QString& root : {p("src"), p(target)}) {
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                EXPECT_FALSE(QFileInfo(it.next()).fileName().startsWith(".vxcopy-"))
                    << it.filePath().toStdString();
        }
    }
    // Half way through the whole tree.
    qint64 halfTheChunks() const {
        return kFiles * (kFileBytes / kChunk) / 2;
    }
    // The first chunk of the photo just past the middle of fileGroups (the
    // top folder's photos, half of them): the cancel comes inside it.
    // A copy asks once per chunk and once more to find the end of the file.
    qint64 intoTheMiddlePhoto() const {
        return (kFiles / 4) * (kFileBytes / kChunk + 1) + 1;
    }

    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/cancel-XXXXXX"};
    QMultiMap<QString, QByteArray> mOriginal;
    bool mMounted = false;
};

} // namespace

TEST_F(Cancel, AFolderCopyCancelledHalfWayLeavesNothingBehind) {
    SXFileOpService* service = SXFileOpService::instance();
    {
        CancelAfter cancel(halfTheChunks());
        EXPECT_EQ(service->copyGroups(folderGroup("same")), kVXErrCancelled);
        EXPECT_GE(cancel.read(), halfTheChunks());
    }
    EXPECT_TRUE(QDir(p("same")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    expectEachFileOnce("same", "cancelled copy");
    EXPECT_FALSE(service->canUndo()); // nothing was done

    // A copy of the photos one by one, cancelled in the middle of one: those
    // before it are complete, it and those after are not there at all, and
    // undo removes the complete ones.
    {
        CancelAfter cancel(intoTheMiddlePhoto());
        EXPECT_EQ(service->copyGroups(fileGroups("same")), kVXErrCancelled);
    }
    const QStringList copied = QDir(p("same")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_EQ(copied.size(), kFiles / 4); // the photos before the middle one
    for (const QString& name : copied)
        EXPECT_EQ(digest(p("same/" + name)), mOriginal.value("shoot/" + name)) << name.toStdString();
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_TRUE(QDir(p("same")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(Cancel, AMoveToAnotherFileSystemCancelledHalfWayKeepsEveryFileOnce) {
    SCOPED_TRACE(mMounted ? "tmpfs in a private mount namespace" : "injected cross-device rename");
    if (mMounted) {
        EXPECT_NE(VXFileSys::deviceOf(QFile::encodeName(p("other")).toStdString()),
                  VXFileSys::deviceOf(QFile::encodeName(p("src")).toStdString()));
    }
    SXFileOpService* service = SXFileOpService::instance();
    {
        CancelAfter cancel(halfTheChunks(), exdevBelow());
        EXPECT_EQ(service->moveGroups(folderGroup("other")), kVXErrCancelled);
    }
    // The folder is copied whole before its source goes: a cancel leaves the
    // source as it was and nothing at the target.
    EXPECT_TRUE(QDir(p("other")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    expectEachFileOnce("other", "cancelled folder move");
    EXPECT_FALSE(service->canUndo());

    // Photo by photo: the ones moved before the cancel are only at the
    // target, the rest only at the source; undo brings the moved ones back.
    {
        CancelAfter cancel(intoTheMiddlePhoto(), exdevBelow());
        EXPECT_EQ(service->moveGroups(fileGroups("other")), kVXErrCancelled);
    }
    const QStringList moved = QDir(p("other")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(moved.isEmpty());
    expectEachFileOnce("other", "cancelled moves");
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_TRUE(QDir(p("other")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    expectEachFileOnce("other", "undone moves");

    // Run to the end, the folder stands at the target once and is gone
    // from the source.
    {
        CancelAfter never(-1, exdevBelow());
        EXPECT_EQ(service->moveGroups(folderGroup("other")), kVXNoErr);
    }
    EXPECT_FALSE(QFileInfo::exists(p("src/shoot")));
    expectEachFileOnce("other", "finished folder move");
}
