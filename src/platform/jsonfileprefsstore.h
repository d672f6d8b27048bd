#pragma once

#include "platform/prefsstore.h"
#include "platform/result.h"

#include <QString>

#include <memory>

namespace corvane::platform {

class PrefsFileWriter;

// The preferences store the program runs on: a PrefsStore whose contents live in one JSON file
// (normally <app data>/prefs.json). The composition root makes it, calls load() and installs it as
// PrefsStore::instance(); everyone else only sees PrefsStore. Writes change memory at once; a
// writer thread then saves the latest contents with QSaveFile (write a temporary file, sync,
// rename), so the file on disk is always a whole old or a whole new version. Writes that arrive
// while a save runs are folded into the next save, and the newest contents always win.
class JsonFilePrefsStore : public PrefsStore {
    Q_OBJECT
public:
    explicit JsonFilePrefsStore(const QString &filePath, QObject *parent = nullptr);
    // Saves whatever is still pending before returning.
    ~JsonFilePrefsStore() override;

    QString filePath() const { return m_filePath; }

    // The largest file load() reads; a larger one (or one that grows past it while it is read) is
    // refused as damaged.
    static constexpr qint64 kMaxFileBytes = 128 * 1024 * 1024;

    // Reads the file. A missing file is an empty store. A damaged or unreadable file also starts an
    // empty store, but is first kept beside it as <file>.damaged, and the error says so; entries of
    // an unknown type are skipped. A value past kMaxValueChars is left out with a log and the
    // others are read; the file is first kept beside it as <file>.oversized, since the next save
    // writes the store without that value. Call once, before anything writes.
    Status load();

    // Waits until everything written so far is on disk; reports the last save's failure.
    Status flush();

    // How many saves found the file saved by another process meanwhile and laid only this
    // process's changes over it (each of those reads the file back first).
    quint64 mergedSaves() const;

    // Keys another process over the same file owns (a detached window leaves the tab list to the
    // primary): this process keeps its own copy in memory but never writes them; a save keeps what
    // the file holds for them.
    void setKeysOwnedElsewhere(const QStringList &keys);

    // The on-disk form, shared with the writer and with tests. Beside the values the file keeps a
    // count of the clears ("Delete all data") it has seen, wipes (written when not 0).
    static QByteArray serialise(const QHash<QString, QVariant> &values, qint64 wipes = 0);
    // leftOut, when given, gets the keys of the values left out for being past the cap; wipes the
    // file's count of clears.
    static Result<QHash<QString, QVariant>> parse(const QByteArray &data, QStringList *leftOut = nullptr,
                                                  qint64 *wipes = nullptr);

signals:
    // A save failed; the contents stay in memory and the next change or flush() tries again.
    void saveFailed(const QString &message);
    // Another process over the same file cleared it since this one read it: this process's
    // changes made meanwhile were dropped and the store now holds the file's values. What keeps
    // copies of the stored values elsewhere in memory drops them too.
    void clearedByAnotherProcess();

protected:
    void persist(const QHash<QString, QVariant> &values) override;
    void noteChange(const QString &key, bool wholeReplace) override;

private:
    friend class PrefsFileWriter;
    void adoptFile(const QHash<QString, QVariant> &values);

    QString m_filePath;
    QString m_changedKey;
    bool m_changedWhole = false;
    std::unique_ptr<PrefsFileWriter> m_writer;
};

} // namespace corvane::platform
