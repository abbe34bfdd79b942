#pragma once
// The rename engine: expands a pattern of literal text and {key} tokens into
// a file name (makeName) or a relative folder path (makePath) for one
// catalog item. One engine serves one run (an export, a batch rename, an
// import, one live example) and may be shared by the run's worker threads:
// expansion changes nothing in the engine, and the token table is built once
// and then only read.
//
// Sequence numbers. A worker that expands names while others advance the
// run's number takes its number in one step (takeSequenceNumber) and passes
// it in a SequenceCounter, so no two items read the same number. The forms
// without a counter read sequenceNumber once, for callers that run one item
// at a time.

#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImagingTypes.h"

class QAction;
class QMenu;
class QWidget;
class VXExploreBaseItem;

class SXRenameEngine {
public:
    // The numbers the sequence and total tokens print for one expansion.
    struct SequenceCounter {
        int32_t current = 1;
        int32_t total = 0;
    };

    // What one expansion is made for.
    class RenameEngineContext {
    public:
        RenameEngineContext() = default;
        RenameEngineContext(const RenameEngineContext& other);
        RenameEngineContext& operator=(const RenameEngineContext& other);
        ~RenameEngineContext();
        // Retains the new item before releasing the old one; null clears.
        void setItem(VXExploreBaseItem* item);
        VXExploreBaseItem* item() const { return mItem; }

        VXRect cropRect;         // filled by export callers; no token reads it
        int32_t maxLength = 250; // longest name makeName returns, in UTF-16 units

    private:
        VXExploreBaseItem* mItem = nullptr;
    };

    using TokenValueFunction = VXResult (*)(const SequenceCounter& counter, QString* value,
                                            const RenameEngineContext& context);
    struct RenameToken {
        QString key;
        QString displayName;
        bool inMenu = true;
        int32_t category = 0;
        int32_t subCategory = 0;
        TokenValueFunction value = nullptr;
    };

    SXRenameEngine() = default;
    SXRenameEngine(const SXRenameEngine&) = delete;
    SXRenameEngine& operator=(const SXRenameEngine&) = delete;

    // Running number of the run (1 at construction) and its item count.
    std::atomic<int32_t> sequenceNumber{1};
    std::atomic<int32_t> totalCount{0};

    // Takes the next number in one atomic step (returns it and advances the
    // engine's number), with the total: the record a concurrent worker
    // passes to the counter forms below.
    SequenceCounter takeSequenceNumber();
    // The engine's numbers as they are now (read once each).
    SequenceCounter currentCounter() const;

    // Expands a name pattern. 0: the name is written. On failure (1025 an
    // unknown key, 1026 no item for a token that reads one, or a value
    // function's code) the name is left as it was.
    VXResult makeName(const QString& pattern, QString* name, const RenameEngineContext& context) const;
    VXResult makeName(const SequenceCounter& counter, const QString& pattern, QString* name,
                      const RenameEngineContext& context) const;
    // Expands a folder pattern into a relative folder path: every literal
    // run and token value becomes one level; groups "(text {key})" become
    // one level with the text around them. Levels never climb ("..") or
    // start at the root. A failing group empties the path and returns its
    // code; a failing token is logged and left out, and the first such code
    // is returned after the rest was appended.
    VXResult makePath(const QString& pattern, VXQtPath* path, const RenameEngineContext& context) const;
    VXResult makePath(const SequenceCounter& counter, const QString& pattern, VXQtPath* path,
                      const RenameEngineContext& context) const;
    // The cleaned value of one token (cleared first; written also on
    // failure).
    VXResult tokenValue(const QString& key, QString* value, const RenameEngineContext& context) const;
    static VXResult tokenValue(const SequenceCounter& counter, const QString& key, QString* value,
                               const RenameEngineContext& context);

    // Display name of the first token with the key; empty for none.
    static QString tokenDisplayName(const QString& key);
    // The token menu (categories, then sub-menus), a child of `parent`.
    static QMenu* createTokenMenu(QWidget* parent);
    // The key a token-menu action carries; empty for null.
    static QString tokenKeyOfAction(QAction* action);
    static const QList<RenameToken>& tokenTable();
    static const QMap<int32_t, QString>& tokenCategories();

    // The clean-up of one value: characters no file name may hold, control
    // characters and the replacement character of undecodable bytes become
    // "-"; outer white space goes.
    static QString cleanValue(const QString& text);
    // The first `maxLength` UTF-16 units of `text`, never ending inside a
    // surrogate pair.
    static QString cutToLength(const QString& text, int32_t maxLength);

    // Longest name of one file the file systems take, in bytes of UTF-8.
    static constexpr int32_t kMaxFileNameBytes = 255;
    // Bytes every made name leaves free for what a free name adds later
    // (" 12" of Keep Both, " copy 3" of the batch).
    static constexpr int32_t kNameSuffixRoom = 16;
    // The base name of a file to be written, cut so that it, a suffix of up
    // to kNameSuffixRoom bytes, "." and the extension fit kMaxFileNameBytes;
    // the cut falls between UTF-8 characters and takes trailing white space
    // with it. Export, batch, rename and import names all go through here,
    // so a long title or a name of emoji fails none of them.
    static QString fitFileName(const QString& base, const QString& extension);
    // A base name a file may carry: outer white space and leading dots go
    // (a name never turns into a hidden file); one that leaves nothing (an
    // empty title, "..") gives way to `fallback`, the photo's own base name,
    // cleaned the same way. Empty only when both leave nothing.
    static QString usableBaseName(const QString& base, const QString& fallback);
};

// The names other parts of the application call the counter record by.
using SXRenameSequence = SXRenameEngine::SequenceCounter;
using SequenceCounter = SXRenameEngine::SequenceCounter;
