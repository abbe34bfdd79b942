/*
 * Maps font family names asked for by documents to families the system can supply, and rewrites a
 * QTextDocument to use them. Answers go through a memo shared by all threads; one mutex guards it
 * together with the shipped font's name and a generation counter. Registering a font empties the
 * memo and raises the counter, so that earlier answers are worked out again. Priming belongs on
 * the GUI thread, ahead of look-ups from workers.
 */
#include "vx/framework/VXTextFontHelper.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <atomic>
#include <cstdint>

namespace {
QMutex& fontMutex() {
    static QMutex m;
    return m;
}
QString& shippedName() {
    static QString name;
    return name;
}
// Families resolved before (the font database answers a look-up by listing
// every installed family): under the mutex, dropped when a font is
// registered; the generation tells a look-up that raced a registration.
QHash<QString, QString>& resolvedFamilies() {
    static QHash<QString, QString> resolved;
    return resolved;
}
uint64_t& fontGeneration() {
    static uint64_t generation = 0;
    return generation;
}
// Documents name families of their own: the memo stays small.
constexpr int kMaxResolvedFamilies = 256;
} // namespace

void VXTextFontHelper::prime() {
    // Tested before the flag is taken, so a call from a worker or before the application exists
    // does not use up the single run.
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
    static std::atomic<bool> primed{false};
    if (primed.exchange(true)) return;
    // Building the database reads fontconfig's list; later look-ups from
    // workers then only read it.
    (void)QFontDatabase().families();
    if (shippedFamily().isEmpty() && QFile::exists(QStringLiteral(":/fonts/DejaVuSans.ttf")))
        registerShippedFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
}

QString VXTextFontHelper::registerShippedFont(const QString& path) {
    QMutexLocker guard(&fontMutex());
    // The first font that loads wins: later calls return its name and ignore their path. After a
    // failed load the name is still empty, so another call tries again.
    if (!shippedName().isEmpty() || !qGuiApp) return shippedName();
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) shippedName() = families.first();
    resolvedFamilies().clear();
    ++fontGeneration();
    return shippedName();
}

QString VXTextFontHelper::shippedFamily() {
    QMutexLocker guard(&fontMutex());
    return shippedName();
}

namespace {
QString resolveUncached(const QString& family) {
    static const QString kFallback = QStringLiteral("DejaVu Sans");
    const QFontDatabase db;
    // Comes before the installed check, so Arial is replaced even where it is installed, as long
    // as Liberation Sans is there.
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 &&
        db.hasFamily(QStringLiteral("Liberation Sans")))
        return QStringLiteral("Liberation Sans");
    if (!family.isEmpty() && db.hasFamily(family)) return family;
    const QString shipped = VXTextFontHelper::shippedFamily();
    if (!shipped.isEmpty()) return shipped;
    return kFallback;
}
} // namespace

QString VXTextFontHelper::resolveFamily(const QString& family) {
    uint64_t generation = 0;
    {
        QMutexLocker guard(&fontMutex());
        const auto it = resolvedFamilies().constFind(family);
        if (it != resolvedFamilies().constEnd()) return *it;
        generation = fontGeneration();
    }
    // Runs unlocked because it calls shippedFamily, which takes the same non-recursive mutex;
    // holding it here would deadlock.
    const QString resolved = resolveUncached(family);
    QMutexLocker guard(&fontMutex());
    // If the look-up began at generation 0 and a registration made it 1, the answer still goes to
    // the caller but is not kept.
    if (generation == fontGeneration()) {
        // At 256 entries the whole memo is emptied, so the insert leaves one.
        if (resolvedFamilies().size() >= kMaxResolvedFamilies) resolvedFamilies().clear();
        resolvedFamilies().insert(family, resolved);
    }
    return resolved;
}

void VXTextFontHelper::resolveFonts(QTextDocument* document) {
    if (!document) return;
    // The document's default and every run's family.
    QFont base = document->defaultFont();
    base.setFamily(resolveFamily(base.family()));
    document->setDefaultFont(base);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCharFormat format = fragment.charFormat();
            const QStringList families = format.fontFamilies().toStringList();
            const QString family = !families.isEmpty() ? families.first() : format.fontFamily();
            // A run without a family takes the document default, already resolved above.
            if (family.isEmpty()) continue;
            const QString resolved = resolveFamily(family);
            if (resolved == family) continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // Holds only the family properties, so the merge leaves the run's size, weight and
            // colour alone.
            QTextCharFormat change;
            change.setFontFamily(resolved);
            change.setFontFamilies({resolved});
            cursor.mergeCharFormat(change);
        }
}
