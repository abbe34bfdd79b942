// Saving a document read from a layered file that holds elements the
// document could not take (groups here): a save over that file fails and
// leaves it as it was; a save elsewhere works, and the new file, holding all
// the document holds, may then be saved over.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SXDoc.h"
#include "SXDocSaveOptions.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SXDocIOUnreadElements, SaveOverTheOriginalFailsAndLosesNothing) {
    const char* root = std::getenv("SCALORA_SOURCE_DIR");
    ASSERT_TRUE(root);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("groups.psd"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(root) + QStringLiteral("/tests/fixtures/images/gimp-rgb8.psd"),
                            original));
    const QByteArray before = contents(original);

    VXDocRef source = nullptr;
    ASSERT_EQ(kVXNoErr, VXImageFormatCreateDocFromFile(QFile::encodeName(original).constData(), nullptr,
                                                       nullptr, &source));
    ASSERT_EQ(VXDocGetStatus(source), kVXDocStatusUnsupportedElements);
    SXDoc* doc = new SXDoc();
    ASSERT_EQ(0, doc->loadNativeDoc(source, 0, -1, 0, false));
    VXDocRelease(source);

    SXDocSaveOptions options;
    for (bool flat : {false, true}) {
        options.flatCopy = flat;
        EXPECT_EQ(kVXErrWouldLoseElements, doc->save(VXQtPath(original), options, nullptr)) << flat;
        EXPECT_EQ(before, contents(original));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files | QDir::Hidden),
              QStringList());

    // Elsewhere: written, and from then on the document's own file.
    options.flatCopy = false;
    const QString elsewhere = dir.filePath(QStringLiteral("kept.psd"));
    ASSERT_EQ(0, doc->save(VXQtPath(elsewhere), options, nullptr));
    EXPECT_EQ(0, doc->save(VXQtPath(elsewhere), options, nullptr));
    EXPECT_EQ(before, contents(original));
    doc->Release();
}
