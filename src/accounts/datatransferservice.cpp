/*
 * Keeps the saved logins as one JSON map in the secure store, and moves logins, history, bookmarks
 * and settings in and out of files, singly or as one zip backup. A change to a login waits for
 * m_turn, reads the whole map, alters it and writes it back, so changes queue up behind each
 * other. Picked files and backups are read on workers, which get copies of the stored lists; what
 * they find is then applied to the lists as they are by that time. The other three kinds of data
 * lie in the preferences.
 */
#include "accounts/datatransferservice.h"

#include "accounts/logging.h"
#include "accounts/transferfiles.h"
#include "browser/browsinglibrary.h"
#include "filtering/extensionarchive.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/filepicker.h"
#include "platform/offthreadread.h"
#include "platform/paths.h"
#include "platform/pickedfile.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "storage/filenaming.h"

#include <atomic>
#include <functional>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoreApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QSaveFile>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>

#include <stdexcept>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

// Text that does not parse and JSON that is no object, such as "[]", both give nothing, while an
// empty object is a valid answer. readMap takes nothing for corruption; exportSettingsJson falls
// back to an empty object.
std::optional<QJsonObject> objectOf(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QDateTime nowLocal() { return platform::Clock::instance().now().toLocalTime(); }

// Joins two ways of reporting: helpers here return an error as a value, while the import and
// backup tasks return a bare value and so fail by throwing. Only the message survives. A caller
// that has to tell one error code from another must look before it calls this.
[[noreturn]] void fail(const platform::Error &error) { throw std::runtime_error(error.message.toStdString()); }

// The backup's members, in the order they are written and restored.
const QString kPasswordsMember = u"passwords.json"_s;
const QString kHistoryMember = u"history.json"_s;
const QString kBookmarksMember = u"bookmarks.html"_s;
const QString kSettingsMember = u"settings.json"_s;

// Packs the members into an archive in memory, in list order. The first failure returns an error
// and drops the bytes, so the caller gets a finished archive or none.
platform::Result<QByteArray> zipOf(const QList<std::pair<QString, QByteArray>> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    {
        // The inner scope ends the writer before bytes is returned: it writes through the buffer
        // into bytes and has to be done with them first.
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            return platform::Error{platform::Error::Code::Io, u"cannot create the archive"_s};
        for (const auto &[name, content] : members) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(content) != content.size()) {
                return platform::Error{platform::Error::Code::Io, u"cannot write "_s + name + u" into the archive"_s};
            }
            file.close();
            // Compressed data may still go out when a member is closed, so a write that counted
            // every byte can fail here all the same.
            if (file.getZipError() != ZIP_OK)
                return platform::Error{platform::Error::Code::Io, u"cannot write "_s + name + u" into the archive"_s};
        }
        // Closing writes the archive's directory, without which a reader cannot find the members;
        // hence one more check after it.
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            return platform::Error{platform::Error::Code::Io, u"cannot finish the archive"_s};
    }
    return bytes;
}

// The first file entry named name, at the top or inside a folder (a backup unpacked and packed
// again).
std::optional<int> memberIndex(const filtering::ExtensionArchive &archive, const QString &name)
{
    const auto &entries = archive.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const auto &entry = entries.at(i);
        if (entry.isDir || entry.isSymLink)
            continue;
        // The slash makes the match cover a whole name: "backup/history.json" is found for
        // "history.json", "old-history.json" is not. With two matches the earlier entry wins.
        if (entry.name == name || entry.name.endsWith(u'/' + name))
            return i;
    }
    return std::nullopt;
}

// Files we write for the user may hold passwords and always hold their browsing: only the user
// reads them.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

platform::Status writeOwnerOnly(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failure before that
    // leaves an earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Error{platform::Error::Code::Io, file.errorString()};
    // Narrowed before the first byte is written: done after the commit, the contents could lie
    // readable to others for a moment.
    file.setPermissions(kOwnerOnly);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return platform::Error{platform::Error::Code::Io, file.errorString()};
    return platform::Status();
}

// A stored login as the keychain map holds it, stamped now.
QJsonObject loginEntry(const QString &username, const QString &password, const QString &origin)
{
    QJsonObject entry{{u"username"_s, username},
                      {u"password"_s, password},
                      {u"updatedAt"_s, platform::Clock::instance().now().toMSecsSinceEpoch()}};
    // A missing origin has its own meaning: CredentialAutofill::mayFill offers such an entry only
    // on https at the default port. An unknown origin is therefore left out, not stored as an
    // empty string.
    if (!origin.isEmpty())
        entry.insert(u"origin"_s, origin);
    return entry;
}

} // namespace

DataTransferService::DataTransferService(platform::SecureStore &secrets, platform::PrefsStore &prefs, platform::FilePicker &picker, platform::ShareSheet &sheet,
                                         QObject *parent)
    : QObject(parent)
    , m_secrets(secrets)
    , m_prefs(prefs)
    , m_picker(picker)
    , m_sheet(sheet)
{
}

DataTransferService::~DataTransferService()
{
    // The reads still running on workers were started with this token. Cancelling it lets them
    // give up, and the coroutines waiting for them then take their stopped branch.
    m_closed.cancel();
}

// Keeps missing and damaged apart. Nothing stored, or an empty text, is an empty map; text that is
// no JSON object is an error. The methods that change the map return on that error, because going
// on with an empty map would write over whatever the damaged text still holds. It takes no turn
// itself: a caller that means to write must already hold m_turn.
QCoro::Task<platform::Result<QJsonObject>> DataTransferService::readMap()
{
    const auto text = co_await m_secrets.read(kCredentialsKey.toString());
    if (!text.ok())
        co_return text.error();
    if (!text.value() || text.value()->isEmpty())
        co_return QJsonObject();
    const std::optional<QJsonObject> map = objectOf(*text.value());
    if (!map)
        co_return platform::Error{platform::Error::Code::Corrupt, u"the saved logins are not a JSON object"_s};
    co_return *map;
}

// Replaces the stored text with the given map, which has to be complete: an entry missing from it
// is thereby deleted. Listeners are told only once the store has accepted the write.
QCoro::Task<platform::Status> DataTransferService::writeMap(QJsonObject map)
{
    const platform::Status written =
        co_await m_secrets.write(kCredentialsKey.toString(), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
    if (written.ok())
        emit credentialsChanged();
    co_return written;
}

// Moves logins that lie in the preferences into the secure store, under the same key. With none
// there it ends at once, so calling it again after a success does nothing.
QCoro::Task<platform::Status> DataTransferService::migrateLegacyCredentials()
{
    const QString key = kCredentialsKey.toString();
    const QString legacyText = m_prefs.getString(key).value_or(QString());
    if (legacyText.isEmpty())
        co_return platform::Status();
    const std::optional<QJsonObject> legacy = objectOf(legacyText);
    if (!legacy) {
        qCWarning(lcPersonalData) << "[DataTransfer] the older saved logins cannot be read; left where they are";
        co_return platform::Status();
    }
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    const auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    for (auto it = legacy->begin(); it != legacy->end(); ++it) {
        // The secure store wins over the older copy: with host a in both and host b only in the
        // older one, a keeps its stored login and b is added.
        if (it.value().isObject() && !map.contains(it.key()))
            map.insert(it.key(), it.value());
    }
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        co_return written;
    // Removed only after the write has succeeded. In the other order a failed write would lose the
    // logins; this way the older copy stays for the next call.
    m_prefs.remove(key);
    co_return platform::Status();
}

// The way to the passwords that both exports take: with a gate set, the user has to pass its check
// first. A refusal gives the same empty object as having no logins, so the result does not tell
// the two apart.
QCoro::Task<QJsonObject> DataTransferService::loadCredentials()
{
    if (m_gate) {
        QPointer<DataTransferService> self(this);
        const bool passed = co_await m_gate->authenticate(i18n::catalogText(u"data_transfer"_s, u"dt_auth_reason"_s));
        if (!passed || !self)
            co_return QJsonObject();
    }
    QJsonObject entries = co_await readEntries();
    co_return entries;
}

// Goes past the gate that loadCredentials asks, and hands out one host's entry instead of the map.
// The host must equal the stored key, as no parent domain is tried; an unknown one gives an empty
// object.
QCoro::Task<QJsonObject> DataTransferService::credentialForFill(QString host)
{
    const QJsonObject entries = co_await readEntries();
    QJsonObject entry = entries.value(host).toObject();
    co_return entry;
}

// A view for reading only: a failed read is logged and looks empty, and values that are no objects
// are left out. Writing this view back would delete what it hides, which is why the methods that
// change logins start from readMap.
QCoro::Task<QJsonObject> DataTransferService::readEntries()
{
    const auto read = co_await readMap();
    if (!read.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] loadCredentials error:" << read.error().message;
        co_return QJsonObject();
    }
    QJsonObject entries;
    const QJsonObject &map = read.value();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().isObject())
            entries.insert(it.key(), it.value());
    }
    co_return entries;
}

// Stores the login whatever the host had before; savePageLogin is the one that holds back. The
// parameters are taken by value because the coroutine can outlive the call: a reference could
// dangle once it has suspended.
QCoro::Task<platform::Status> DataTransferService::saveCredential(QString host, QString username, QString password, QString origin)
{
    QPointer<DataTransferService> self(this);
    // The turn covers the read and the write together, and is given back when it goes out of
    // scope. Without it two saves could both read {a}; one writes {a, b}, the other {a, c}, and b
    // is lost.
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    // The service may be destroyed during the wait for the turn, so self is checked before a
    // member is used again.
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    map.insert(host, loginEntry(username, password, origin));
    co_return co_await writeMap(map);
}

// Saves a login from a page without replacing another. A host with no login gets it (Saved), the
// same username and password give Unchanged, and otherwise nothing is written and Differs leaves
// the choice to the caller. The comparison and the write share one turn, so no other save comes
// between them.
QCoro::Task<platform::Result<DataTransferService::PageLogin>> DataTransferService::savePageLogin(QString host, QString username,
                                                                                                 QString password, QString origin)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    const QJsonValue existing = map.value(host);
    // A stored value that is no object does not count as a login and is written over below.
    if (existing.isObject()) {
        const QJsonObject old = existing.toObject();
        // The origin is not compared: the same login sent from another origin of the host is
        // Unchanged and keeps the origin it was stored with.
        const bool same = old.value(u"username"_s).toString() == username && old.value(u"password"_s).toString() == password;
        co_return same ? PageLogin::Unchanged : PageLogin::Differs;
    }
    map.insert(host, loginEntry(username, password, origin));
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        co_return written.error();
    co_return PageLogin::Saved;
}

// A failure shows only in the log. For a host without an entry the map is written back as it was,
// and credentialsChanged is still emitted.
QCoro::Task<> DataTransferService::deleteCredential(QString host)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return;
    auto read = co_await readMap();
    if (!read.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteCredential error:" << read.error().message;
        co_return;
    }
    QJsonObject map = read.value();
    map.remove(host);
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteCredential error:" << written.error().message;
}

// Removes the key itself without reading it first, so it also clears a text that readMap would
// refuse as corrupt.
QCoro::Task<> DataTransferService::deleteAllCredentials()
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return;
    // The older copy has to go too: left there, the next migrateLegacyCredentials would bring the
    // deleted logins back.
    m_prefs.remove(kCredentialsKey.toString());
    const platform::Status removed = co_await m_secrets.remove(kCredentialsKey.toString());
    if (!removed.ok())
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteAllCredentials error:" << removed.error().message;
    else if (self)
        emit credentialsChanged();
}

// Works on the map in memory and writes once at the end, so an import whose write fails leaves the
// logins as they were. One login is kept per host: if the file holds two different ones for a new
// host, the first counts as added, the second as updated, and the second stays.
QCoro::Task<platform::Result<settings::PasswordImportSummary>> DataTransferService::mergeCredentials(QList<ImportedCredential> records)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    settings::PasswordImportSummary summary;
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    for (const ImportedCredential &record : records) {
        std::optional<QString> host = PasswordFiles::hostFromUrl(record.url);
        // The name is a second chance: a record whose URL gives no host is still taken if its name
        // gives one.
        if (!host)
            host = PasswordFiles::hostFromUrl(record.name);
        const QString username = record.username.trimmed();
        // The username is judged after trimming, so one made of blanks is skipped. The password is
        // taken as it stands, since blanks may belong to it.
        if (!host || username.isEmpty() || record.password.isEmpty()) {
            ++summary.skipped;
            continue;
        }
        const QJsonValue existing = map.value(*host);
        const QJsonObject old = existing.toObject();
        // A login already stored is left alone, which keeps its origin and time stamp. A record
        // repeated in the file also ends here: the first copy is added, the second skipped.
        if (existing.isObject() && old.value(u"username"_s).toString() == username
            && old.value(u"username"_s).isString() && old.value(u"password"_s).isString()
            && old.value(u"password"_s).toString() == record.password) {
            ++summary.skipped;
            continue;
        }
        // Judged by whether the host has any value at all, so replacing a value that is no login
        // object counts as updated too.
        if (existing.isUndefined())
            ++summary.added;
        else
            ++summary.updated;
        // An imported login carries no origin, so the entry it replaces loses the one it had. All
        // entries of one import share the same time stamp.
        map.insert(*host, QJsonObject{{u"username"_s, username}, {u"password"_s, record.password}, {u"updatedAt"_s, now}});
    }
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        co_return written.error();
    co_return summary;
}

QCoro::Task<bool> DataTransferService::hasSavedPasswords()
{
    // Whether there are any, not what they are: no check.
    const QJsonObject map = co_await readEntries();
    co_return !map.isEmpty();
}

QCoro::Task<QString> DataTransferService::exportPasswordsCsv()
{
    const QJsonObject map = co_await loadCredentials();
    co_return PasswordFiles::exportCsv(map);
}

QCoro::Task<QString> DataTransferService::exportPasswordsJson()
{
    const QJsonObject map = co_await loadCredentials();
    co_return PasswordFiles::exportJson(map, platform::Clock::instance().now().toLocalTime());
}

QCoro::Task<settings::PasswordImportSummary> DataTransferService::importPasswords(QString text)
{
    QCoro::Task<settings::PasswordImportSummary> importing = importParsed(PasswordFiles::parsePasswordFile(text));
    co_return co_await std::move(importing);
}

// The common last step of the password imports and of the restore. A parse or store error is
// thrown, while a record without a host, username or password only raises the skipped count.
QCoro::Task<settings::PasswordImportSummary> DataTransferService::importParsed(PasswordFiles::Parsed parsed)
{
    if (!parsed.ok())
        throw std::runtime_error(parsed.error().message.toStdString());
    const auto merged = co_await mergeCredentials(parsed.value());
    if (!merged.ok())
        throw std::runtime_error(merged.error().message.toStdString());
    co_return merged.value();
}

// Ends in one of three ways: a summary with counts, a summary with cancelled, tooLarge or
// unreadable set, or an exception when the bytes were read but did not parse or could not be
// stored. Nothing is stored before the whole file is parsed.
QCoro::Task<settings::PasswordImportSummary> DataTransferService::importPasswordFile(QString path, settings::PasswordImportControl control)
{
    // The flag is shared because the worker may still look at it after the caller is gone. A
    // caller without a flag gets a private one, so the code below need not ask whether there is
    // one.
    const std::shared_ptr<std::atomic_bool> cancelled = control.cancelled ? control.cancelled : std::make_shared<std::atomic_bool>(false);
    const std::function<void(double)> report = control.progress;
    // The service closing gives the read up as its owner's cancel does.
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    m_closed.onCancelled(context.get(), [cancelled](const QString &) { cancelled->store(true); });
    // The worker gets copies only: it reads the file as the other imports do (a regular file, up
    // to the cap, however it grows meanwhile), then parses it; its progress comes back to the UI
    // thread in whole percents.
    // What stopped the read, if anything, beside what the parse made of the bytes.
    struct Read {
        platform::PickedFileRead::Outcome outcome = platform::PickedFileRead::Outcome::Read;
        QString error;
        PasswordFiles::Parsed parsed;
    };
    auto reading = platform::readOffThread(m_closed, [path, cancelled, report]() -> Read {
        platform::PickedFileRead read = platform::readPickedFile(path, kMaxImportBytes, *cancelled);
        if (read.outcome != platform::PickedFileRead::Outcome::Read)
            return {read.outcome, read.error, {}};
        QBuffer file(&read.bytes);
        file.open(QIODevice::ReadOnly);
        // Starts at a value that is no percent, so that a first 0 is reported too.
        int shown = -1;
        PasswordFiles::ReadControl control;
        control.cancelled = [cancelled] { return cancelled->load(); };
        control.progress = [&shown, report](qint64 done, qint64 total) {
            // With done 50 and total 200 this gives 25, sent on as 0.25. A total of 0 gives 0
            // instead of a division by zero. Calls that leave the whole percent where it was are
            // dropped, which keeps the UI thread's queue short.
            const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
            if (!report || percent == shown)
                return;
            shown = percent;
            // The lambda owns a copy of report because it may run after the worker has returned.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [report, percent] { report(percent / 100.0); }, Qt::QueuedConnection);
        };
        return {platform::PickedFileRead::Outcome::Read, {}, PasswordFiles::readPasswordFile(file, control)};
    });
    std::optional<Read> read = co_await std::move(reading);
    settings::PasswordImportSummary none;
    // Cancelling wins over the other outcomes, and a cancel that came after the parse still stops
    // here, before anything is stored. The test of read has to lead, as the later terms look
    // inside it.
    if (!read || cancelled->load() || read->outcome == platform::PickedFileRead::Outcome::Stopped
        || (!read->parsed.ok() && read->parsed.error().code == platform::Error::Code::Cancelled)) {
        none.cancelled = true;
        co_return none;
    }
    if (read->outcome == platform::PickedFileRead::Outcome::TooLarge) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] password import refused: the file is larger than" << kMaxImportBytes << "bytes";
        none.tooLarge = true;
        co_return none;
    }
    if (read->outcome == platform::PickedFileRead::Outcome::Unreadable) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] password import refused: the file could not be read:" << read->error;
        none.unreadable = true;
        co_return none;
    }
    QCoro::Task<settings::PasswordImportSummary> importing = importParsed(std::move(read->parsed));
    co_return co_await std::move(importing);
}

// Reads a stored list whole or not at all: [{}, 3] gives an empty list and a warning, not its one
// good entry. A missing record is an empty list without a warning. The parameter what names the
// caller in the log.
QJsonArray DataTransferService::loadList(const QString &key, const char *what) const
{
    const QString text = m_prefs.getString(key).value_or(QString());
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QString problem;
    if (error.error != QJsonParseError::NoError)
        problem = error.errorString();
    else if (!document.isArray())
        problem = u"not a list"_s;
    QJsonArray objects;
    // When the text did not parse or is no array, array() is empty and the loop does nothing, so
    // the problem noted above stands.
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject()) {
            problem = u"an entry is not an object"_s;
            break;
        }
        objects.append(value);
    }
    if (!problem.isEmpty()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer]" << what << "error:" << problem;
        return {};
    }
    return objects;
}

QJsonArray DataTransferService::loadHistory() const { return loadList(browser::BrowsingLibrary::historyKey, "loadHistory"); }

QJsonArray DataTransferService::loadBookmarks() const
{
    return loadList(browser::BrowsingLibrary::bookmarksKey, "loadBookmarks");
}

bool DataTransferService::hasHistory() { return !loadHistory().isEmpty(); }

QString DataTransferService::exportHistoryJson()
{
    return TransferFiles::envelope(u"corvane_history"_s, u"entries"_s, TransferFiles::withoutSyncBookkeeping(loadHistory()), nowLocal());
}

QString DataTransferService::exportHistoryHtml() { return TransferFiles::historyToNetscapeHtml(loadHistory(), nowLocal()); }

// A missing or unreadable settings record is exported as an empty object, so the file has the same
// form either way.
QString DataTransferService::exportSettingsJson()
{
    const std::optional<QJsonObject> prefs = objectOf(m_prefs.getString(settings::BrowserPrefs::recordKey()).value_or(QString()));
    return TransferFiles::envelope(u"corvane_settings"_s, u"prefs"_s, prefs.value_or(QJsonObject()), nowLocal());
}

namespace {
// A bookmark file joined to the stored list as it was when the read began, on the worker: the
// UI thread then only stores the text (browser::BrowsingLibrary::storeJoin).
// Each link is joined as it is read, so that no more of the file's links are held than the list
// keeps, however many it has.
template <typename Text>
BookmarkJoin readBookmarkFile(const QString &storedText, const Text &html, const QDateTime &now)
{
    browser::BrowsingLibrary::BookmarkJoiner joiner(storedText);
    TransferFiles::readNetscapeLinks(html, now, [&joiner](const QJsonObject &link) { joiner.take(link); });
    return joiner.finish();
}

// The same, ending between links once stopped answers true; what it joined then is dropped.
BookmarkJoin readBookmarkFile(const QString &storedText, const QByteArray &html, const QDateTime &now, const std::function<bool()> &stopped)
{
    browser::BrowsingLibrary::BookmarkJoiner joiner(storedText);
    if (!TransferFiles::readNetscapeLinks(
            html, now, [&joiner](const QJsonObject &link) { joiner.take(link); }, stopped))
        return {};
    return joiner.finish();
}

platform::Error settingsTooLarge()
{
    // Shared by two checks, the one on the record in readSettingsFile and the one on the member's
    // stated size in readBackup, so both give the same message.
    return platform::Error{platform::Error::Code::Corrupt, u"The settings are larger than %1 bytes"_s.arg(DataTransferService::kMaxSettingsBytes)};
}

// The settings record of a settings file as it is stored; empty when the file holds none.
platform::Result<QString> readSettingsFile(const QString &text)
{
    const auto record = TransferFiles::settingsFromJson(text);
    if (!record.ok())
        return record.error();
    if (record->isEmpty())
        return QString();
    // The limit applies to the compact form that is stored, so indentation in the imported file
    // does not count against it.
    const QByteArray stored = QJsonDocument(*record).toJson(QJsonDocument::Compact);
    // The record is read at every start: one that outgrows any settings a user has is refused.
    if (stored.size() > DataTransferService::kMaxSettingsBytes)
        return settingsTooLarge();
    return QString::fromUtf8(stored);
}

std::runtime_error stoppedRead() { return std::runtime_error("The file was not read: the data service is gone."); }

// What read (a reader of an imported file) finds, read on a worker; a read its owner stopped, or a
// file that did not read, throws.
template <typename T, typename F>
QCoro::Task<T> readImported(platform::CancelToken stop, F read)
{
    // Two layers of failure come back from the worker: no value at all means that the read was
    // stopped, a value holding an error means that the file was not usable. Both turn into
    // exceptions, with different messages.
    auto reading = platform::readOffThread(stop, std::move(read));
    std::optional<platform::Result<T>> found = co_await std::move(reading);
    if (!found)
        throw stoppedRead();
    if (!found->ok())
        fail(found->error());
    T value = std::move(found->value());
    co_return value;
}
} // namespace

// Merges into the history as it is now, not into the copy the worker read against, so pages
// visited meanwhile take part. The cap is passed again for the same reason: the live list may have
// grown.
int DataTransferService::applyHistory(const TransferFiles::HistoryFile &file)
{
    const TransferFiles::HistoryMerge merged = TransferFiles::mergeHistory(loadHistory(), file, browser::BrowsingLibrary::historyCap);
    browser::BrowsingLibrary::writeList(m_prefs, browser::BrowsingLibrary::historyKey, merged.history);
    return merged.added;
}

// Stores a join made on a worker if the list is still the one it was made from; otherwise joins
// again and retries. The counts it returns also cover links that an earlier round already left
// out.
QCoro::Task<BookmarkJoin> DataTransferService::storeBookmarks(QString storedText, BookmarkJoin join)
{
    QPointer<DataTransferService> self(this);
    // The list may change while the file is read (a bookmark added, a sync pull): the join is
    // made again, on a worker, against the list as it is then, with the links new to the first.
    for (int attempt = 0;; ++attempt) {
        if (browser::BrowsingLibrary::storeJoin(m_prefs, storedText, join))
            break;
        // The next storeJoin gets this text together with the join made from it below; the two
        // have to belong together.
        storedText = m_prefs.getString(browser::BrowsingLibrary::bookmarksKey).value_or(QString());
        // The links past the first join's fresh ones never fit; they stay left out.
        const int beyond = join.added + join.leftOut - int(join.fresh.size());
        // A list that keeps changing could hold the loop up for ever. After two joins on a worker
        // the next is made right here: nothing suspends between reading the text and the next
        // storeJoin, so no other code on this thread can change the list in between.
        if (attempt >= 2) {
            join = browser::BrowsingLibrary::joinBookmarks(storedText, join.fresh);
        } else {
            auto joining = platform::readOffThread(m_closed, [storedText, fresh = join.fresh] {
                return browser::BrowsingLibrary::joinBookmarks(storedText, fresh);
            });
            std::optional<BookmarkJoin> again = co_await std::move(joining);
            // The next round uses m_prefs, so the service has to be there still after the wait.
            if (!again || !self)
                throw stoppedRead();
            join = std::move(*again);
        }
        join.leftOut += beyond;
    }
    if (join.leftOut > 0)
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] bookmarks imported:" << join.added << "; left out, the list being full:" << join.leftOut;
    // The caller gets the counts only; the links and the list's text, which may be large, are let
    // go here.
    join.fresh = {};
    join.text.clear();
    co_return join;
}

// Replaces the whole record and merges no single settings. An empty record means that the file
// held none: the stored settings then stay, and the answer is false.
bool DataTransferService::applySettings(const QString &record)
{
    if (record.isEmpty())
        return false;
    m_prefs.setString(settings::BrowserPrefs::recordKey(), record);
    return true;
}

// Gives the number of entries added. The stored list and the time are captured before the worker
// starts, so the worker need not touch the preferences.
QCoro::Task<int> DataTransferService::importHistoryJson(QString text)
{
    QCoro::Task<TransferFiles::HistoryFile> reading =
        readImported<TransferFiles::HistoryFile>(m_closed, [stored = loadHistory(), text = std::move(text), now = nowLocal()] {
            return TransferFiles::readHistoryFile(stored, text, now, browser::BrowsingLibrary::historyCap);
        });
    const TransferFiles::HistoryFile file = co_await std::move(reading);
    co_return applyHistory(file);
}

QCoro::Task<bool> DataTransferService::importSettingsJson(QString text)
{
    QCoro::Task<QString> reading = readImported<QString>(m_closed, [text = std::move(text)] { return readSettingsFile(text); });
    const QString record = co_await std::move(reading);
    co_return applySettings(record);
}

QCoro::Task<BookmarkJoin> DataTransferService::importBookmarksHtml(QString html)
{
    QString stored = storedBookmarksText();
    // The stored text is copied into the reader, not moved, as storeBookmarks needs the same text
    // to see whether the list has changed since.
    QCoro::Task<BookmarkJoin> reading = readImported<BookmarkJoin>(m_closed, [stored, html = std::move(html), now = nowLocal()] {
        return platform::Result<BookmarkJoin>(readBookmarkFile(stored, html, now));
    });
    BookmarkJoin join = co_await std::move(reading);
    QCoro::Task<BookmarkJoin> storing = storeBookmarks(std::move(stored), std::move(join));
    co_return co_await std::move(storing);
}

QString DataTransferService::storedBookmarksText() const
{
    return m_prefs.getString(browser::BrowsingLibrary::bookmarksKey).value_or(QString());
}

// The passwords come first because they wait for the gate and the secure store. The other three
// are then read without a wait, so they show the stored data at one moment. A refused check still
// gives a backup, with its passwords member made from an empty map.
QCoro::Task<QByteArray> DataTransferService::buildFullBackupZip()
{
    const QString passwords = co_await exportPasswordsJson();
    const QList<std::pair<QString, QByteArray>> members{
        {kPasswordsMember, passwords.toUtf8()},
        {kHistoryMember, exportHistoryJson().toUtf8()},
        {kBookmarksMember, TransferFiles::bookmarksToNetscapeHtml(loadBookmarks(), nowLocal()).toUtf8()},
        {kSettingsMember, exportSettingsJson().toUtf8()},
    };
    const auto zip = zipOf(members);
    if (!zip.ok())
        fail(zip.error());
    co_return zip.value();
}

namespace {
// One member of a backup as its worker read it: its error, or the member read; openError when the
// bytes are no archive.
template <typename T>
struct BackupMember {
    // The fields are to be asked in this order, as each has a meaning only when those before it
    // raised nothing. An error found by the reader itself is not in error but inside T, as the
    // failed result it returned.
    std::optional<QString> openError;
    bool present = false;
    QString error;
    std::optional<T> read;
};

// What the stored lists held as the restore began; each member is read against them.
struct StoredLists {
    QJsonArray history;
    QString bookmarks;
    QDateTime now;
    // Called on the worker before each entry of the history is asked for (null: nothing).
    std::function<void()> historyEntryWatch;
};

// The member name of a backup, read on a worker: the archive opened from its bytes, the member
// inflated under maxBytes however far it inflates, then read by reader. Once stopped is set the
// inflating ends between its pieces and nothing more is read. A member whose archive states more
// than maxBytes is not inflated at all: it reads as overCap gives it, when given.
template <typename T, typename R>
BackupMember<T> readBackupMember(const QByteArray &bytes, const QString &name, const std::atomic_bool &stopped, R reader,
                                 qint64 maxBytes = DataTransferService::kMaxImportBytes, std::function<T()> overCap = {})
{
    BackupMember<T> member;
    const auto opened = filtering::ExtensionArchive::open(bytes);
    if (!opened.ok()) {
        member.openError = opened.error();
        return member;
    }
    const std::optional<int> index = memberIndex(opened.value(), name);
    // Absence is no error: readMember gives null for such a member and the restore passes over
    // that part.
    if (!index)
        return member;
    member.present = true;
    // Judged by the size the archive states, before any inflating. A size equal to the cap still
    // goes on, and the cap given to read below holds whatever the archive states.
    if (overCap && opened.value().entries().at(*index).size > maxBytes) {
        member.read = overCap();
        return member;
    }
    auto content = opened.value().read(*index, maxBytes, [&stopped] { return stopped.load(); });
    // A stop that came just as the inflating ended leaves both error and read empty, so present
    // alone does not promise a value.
    if (!content.ok())
        member.error = content.error();
    else if (!stopped.load())
        member.read = reader(content.value());
    return member;
}

// Reads one member off the UI thread; none when stop came first.
template <typename T, typename R>
QCoro::Task<std::optional<BackupMember<T>>> readBackupMemberOffThread(platform::CancelToken stop, std::shared_ptr<std::atomic_bool> stopped,
                                                                      QByteArray bytes, QString name, R reader,
                                                                      qint64 maxBytes = DataTransferService::kMaxImportBytes,
                                                                      std::function<T()> overCap = {})
{
    // The lambda owns what it uses, as the worker may outlast the coroutine that started it.
    // Handing bytes over for each member costs little, since copies of a QByteArray share their
    // data.
    auto reading = platform::readOffThread(stop, [bytes = std::move(bytes), name = std::move(name), stopped, reader = std::move(reader), maxBytes,
                                                  overCap = std::move(overCap)] {
        return readBackupMember<T>(bytes, name, *stopped, reader, maxBytes, overCap);
    });
    std::optional<BackupMember<T>> member = co_await std::move(reading);
    co_return member;
}

// The member as read, or its error thrown; none when the backup has no such member.
template <typename T>
const T *readMember(const BackupMember<T> &member)
{
    // Expects a member whose read was not stopped, because read is opened without a check;
    // restoreFullBackup asks ended() before it comes here. The pointer looks into member and is
    // good only as long as that lives.
    if (!member.present)
        return nullptr;
    if (!member.error.isEmpty())
        throw std::runtime_error(member.error.toStdString());
    return &*member.read;
}

// What the restore read of a backup: its four members, each read (or found absent or unreadable).
struct BackupRead {
    BackupMember<PasswordFiles::Parsed> passwords;
    BackupMember<platform::Result<TransferFiles::HistoryFile>> history;
    BackupMember<BookmarkJoin> bookmarks;
    BackupMember<platform::Result<QString>> settings;
};

// Reads the members of a backup one after the other, each on its own worker: the passwords under
// the password file's own limits, the history, bookmarks and settings as their own imports read
// them. None when stop came before all were read; what was read so far goes with it. Bytes that are
// no archive throw.
QCoro::Task<std::optional<BackupRead>> readBackup(platform::CancelToken stop, std::shared_ptr<std::atomic_bool> stopped, QByteArray bytes,
                                                  StoredLists stored)
{
    BackupRead read;
    auto passwords = readBackupMemberOffThread<PasswordFiles::Parsed>(stop, stopped, bytes, kPasswordsMember, [stopped](QByteArray content) {
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        PasswordFiles::ReadControl control;
        control.cancelled = [stopped] { return stopped->load(); };
        // A password file that does not parse is kept as a failed result and thrown later by
        // importParsed, so the other parts can still be restored.
        return PasswordFiles::readPasswordFile(buffer, control);
    });
    std::optional<BackupMember<PasswordFiles::Parsed>> passwordsRead = co_await std::move(passwords);
    if (!passwordsRead)
        co_return std::nullopt;
    // Asked for the first member only: the later ones open the same bytes again, so the answer
    // would be the same.
    if (passwordsRead->openError)
        throw std::runtime_error(passwordsRead->openError->toStdString());
    read.passwords = std::move(*passwordsRead);

    auto history = readBackupMemberOffThread<platform::Result<TransferFiles::HistoryFile>>(
        stop, stopped, bytes, kHistoryMember,
        [history = stored.history, now = stored.now, stopped, watch = stored.historyEntryWatch](const QByteArray &content) {
            return TransferFiles::readHistoryFile(history, QByteArrayView(content), now, browser::BrowsingLibrary::historyCap,
                                                  [stopped, &watch] {
                                                      // The watch runs before the flag is read, so a stop
                                                      // that it sets itself takes effect at this entry and
                                                      // not one later.
                                                      if (watch)
                                                          watch();
                                                      return stopped->load();
                                                  });
        });
    std::optional<BackupMember<platform::Result<TransferFiles::HistoryFile>>> historyRead = co_await std::move(history);
    if (!historyRead)
        co_return std::nullopt;
    read.history = std::move(*historyRead);

    auto bookmarks = readBackupMemberOffThread<BookmarkJoin>(stop, stopped, bytes, kBookmarksMember,
                                                             [text = stored.bookmarks, now = stored.now, stopped](const QByteArray &content) {
                                                                 return readBookmarkFile(text, content, now, [stopped] { return stopped->load(); });
                                                             });
    std::optional<BackupMember<BookmarkJoin>> bookmarksRead = co_await std::move(bookmarks);
    if (!bookmarksRead)
        co_return std::nullopt;
    read.bookmarks = std::move(*bookmarksRead);

    // The settings have a cap of their own on the file's size. A member stated larger becomes an
    // error value in read, which the restore logs like other settings it cannot use, while the
    // remaining parts are applied.
    auto settings = readBackupMemberOffThread<platform::Result<QString>>(
        stop, stopped, bytes, kSettingsMember, [](const QByteArray &content) { return readSettingsFile(QString::fromUtf8(content)); },
        DataTransferService::kMaxSettingsFileBytes, [] { return platform::Result<QString>(settingsTooLarge()); });
    std::optional<BackupMember<platform::Result<QString>>> settingsRead = co_await std::move(settings);
    if (!settingsRead)
        co_return std::nullopt;
    read.settings = std::move(*settingsRead);
    co_return read;
}
} // namespace

// Applies the parts in a fixed order: passwords, history, bookmarks, settings. A part that fails
// is logged and its field in the summary keeps its default, so the summary tells what came
// through. After a stop it is returned with cancelled set and the parts done so far.
QCoro::Task<settings::RestoreSummary> DataTransferService::restoreFullBackup(QByteArray bytes, platform::CancelToken stop)
{
    QPointer<DataTransferService> self(this);
    // The restore ends where its owner stops it or this service closes: a read in progress at once
    // (its worker gives up between the pieces it inflates and what it made is dropped), the apply
    // between two parts. Each part is one write of its own store entry, so it is there whole or not
    // at all; what was applied before the stop stays (a roll-back would write older lists over what
    // the browser stored meanwhile).
    platform::CancelToken either;
    const auto stopped = std::make_shared<std::atomic_bool>(false);
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    for (const platform::CancelToken &owner : {stop, m_closed})
        owner.onCancelled(context.get(), [either, stopped](const QString &reason) mutable {
            // The flag is set before the token is cancelled: cancelling may let the waiting code
            // go on, and ended() has to answer true by then.
            stopped->store(true);
            either.cancel(reason);
        });
    settings::RestoreSummary summary;
    // Whether it was stopped (the service going shows as the service gone, checked before).
    const auto ended = [&summary, stopped] {
        // Fills in the summary as well as answering, so that each early return below carries the
        // right value.
        summary.cancelled = stopped->load();
        return summary.cancelled;
    };
    // The archive is unpacked and every member read on a worker, each under its cap.
    StoredLists stored{loadHistory(), storedBookmarksText(), nowLocal(), m_restoreHistoryEntryWatch};
    // Taken before stored is moved away, since storeBookmarks compares the live list with the text
    // the worker joined against.
    const QString bookmarksRead = stored.bookmarks;
    auto reading = readBackup(either, stopped, std::move(bytes), std::move(stored));
    std::optional<BackupRead> backup = co_await std::move(reading);
    if (!self)
        throw stoppedRead();
    // Only a stop leaves the read without an answer.
    if (ended() || !backup)
        co_return summary;
    const BackupRead read = std::move(*backup);
    backup.reset();
    // Each part on its own: one that cannot be read leaves the others restored.
    try {
        if (const PasswordFiles::Parsed *parsed = readMember(read.passwords)) {
            QCoro::Task<settings::PasswordImportSummary> importing = importParsed(*parsed);
            summary.passwords = co_await std::move(importing);
        }
    } catch (const std::exception &error) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] restore passwords error:" << error.what();
    }
    // The password import has waited for the secure store, and the next part uses members of the
    // service, so self is asked before going on.
    if (!self || ended())
        co_return summary;
    try {
        if (const platform::Result<TransferFiles::HistoryFile> *file = readMember(read.history)) {
            if (!file->ok())
                fail(file->error());
            applyHistory(file->value());
            summary.historyRestored = true;
        }
    } catch (const std::exception &error) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] restore history error:" << error.what();
    }
    // Applying the history does not suspend, so the service cannot have gone since the last check;
    // only a stop is asked about.
    if (ended())
        co_return summary;
    try {
        if (const BookmarkJoin *join = readMember(read.bookmarks)) {
            QCoro::Task<BookmarkJoin> storing = storeBookmarks(bookmarksRead, *join);
            const BookmarkJoin kept = co_await std::move(storing);
            summary.bookmarksRestored = true;
            // Links left out for want of room do not make the part a failure: it counts as
            // restored, and the number goes along.
            summary.bookmarksLeftOut = kept.leftOut;
        }
    } catch (const std::exception &error) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] restore bookmarks error:" << error.what();
    }
    // The bookmarks may have waited for a worker again: the service may be gone since.
    if (!self || ended())
        co_return summary;
    try {
        if (const platform::Result<QString> *record = readMember(read.settings)) {
            if (!record->ok())
                fail(record->error());
            // Stays false when the member held no settings, though nothing failed.
            summary.settingsRestored = applySettings(record->value());
        }
    } catch (const std::exception &error) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] restore settings error:" << error.what();
    }
    co_return summary;
}

// The local date, so a file made shortly after midnight bears the day the user sees. With the year
// first, names that end in it sort by age.
QString DataTransferService::dateStamp()
{
    return platform::Clock::instance().now().toLocalTime().date().toString(u"yyyy-MM-dd"_s);
}

// Gives no value when no file was chosen, the read was stopped or the file is empty. A file that
// is too large or unreadable comes back by name, with its flag set and no bytes, so the caller can
// tell it from a closed dialog.
QCoro::Task<std::optional<settings::PickedImportFile>> DataTransferService::pickImportFile(QStringList extensions, platform::CancelToken stop)
{
    const std::optional<QString> path = co_await m_picker.openFile(QString(), extensions);
    // The dialog may stay open for long, so stop is asked after it and before the file is touched.
    if (!path || path->isEmpty() || stop.isCancelled())
        co_return std::nullopt;
    const QString name = QFileInfo(*path).fileName();
    // The read stops when its asker goes or this service does.
    platform::CancelToken either;
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    for (const platform::CancelToken &owner : {stop, m_closed})
        owner.onCancelled(context.get(), [either](const QString &reason) mutable { either.cancel(reason); });
    auto reading = platform::readPickedFileOffThread(*path, kMaxImportBytes, either);
    platform::PickedFileRead read = co_await std::move(reading);
    switch (read.outcome) {
    case platform::PickedFileRead::Outcome::Stopped:
        co_return std::nullopt;
    case platform::PickedFileRead::Outcome::TooLarge:
        qCWarning(lcPersonalData) << "[DataTransfer] pickImportFile error: the file is larger than" << kMaxImportBytes << "bytes";
        co_return settings::PickedImportFile{.name = name, .bytes = {}, .tooLarge = true};
    case platform::PickedFileRead::Outcome::Unreadable:
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] pickImportFile error:" << read.error;
        co_return settings::PickedImportFile{.name = name, .bytes = {}, .unreadable = true};
    case platform::PickedFileRead::Outcome::Read:
        break;
    }
    if (read.bytes.isEmpty())
        co_return std::nullopt;
    co_return settings::PickedImportFile{.name = name, .bytes = std::move(read.bytes)};
}

// Leaves the file unread, for a caller that passes the path on, as importPasswordFile takes one
// and reads it on its worker.
QCoro::Task<std::optional<QString>> DataTransferService::pickImportPath(QStringList extensions)
{
    const std::optional<QString> path = co_await m_picker.openFile(QString(), extensions);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return *path;
}

// Writes into the user's documents folder and gives the full path; a failure is logged and gives
// no value. A file already at that path is replaced.
QCoro::Task<std::optional<QString>> DataTransferService::saveToDevice(QByteArray bytes, QString fileName)
{
    const QString name = storage::FileNaming::clean(fileName).fileName();
    const QString dir = platform::Paths::instance().userDocumentsDir();
    platform::Status written = platform::Paths::ensureDir(dir);
    const QString path = QDir(dir).filePath(name);
    // written carries the first failure: without the folder the write is not tried, and the
    // folder's error is the one logged.
    if (written.ok())
        written = writeOwnerOnly(path, bytes);
    if (!written.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] saveToDevice error:" << written.error().message;
        co_return std::nullopt;
    }
    // Called only once the file is in place, so a record is not made for one that failed to be
    // written. The callback is optional.
    if (m_recordSaved)
        m_recordSaved(name, u"document"_s, path);
    co_return path;
}

// Every outcome but Unavailable counts as true, so true says that the sheet took the file, not
// that the user sent it.
QCoro::Task<bool> DataTransferService::shareFile(QByteArray bytes, QString fileName, QString mediaType, QRectF anchor)
{
    // Taken before the wait; after it the coroutine uses only its own locals and does not depend
    // on the service.
    platform::ShareSheet &sheet = m_sheet;
    if (!sheet.available()) {
        qCWarning(lcPersonalData) << "[DataTransfer] shareFile error: this system has no share sheet";
        co_return false;
    }
    // The copy handed to the sheet lies in the private temporary root and goes once the sheet
    // has closed.
    const platform::Result<QString> root = platform::Paths::instance().tempRoot();
    if (!root.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] shareFile error:" << root.error().message;
        co_return false;
    }
    const QString name = storage::FileNaming::clean(fileName).fileName();
    const QString path = QDir(root.value()).filePath(u"share-"_s + name);
    const platform::Status written = writeOwnerOnly(path, bytes);
    if (!written.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] shareFile error:" << written.error().message;
        co_return false;
    }
    platform::ShareRequest request;
    request.files = {platform::SharedFile{path, mediaType}};
    request.subject = name;
    request.anchor = anchor;
    const platform::ShareOutcome outcome = co_await sheet.share(request);
    // Done whatever the outcome, so that a refused share leaves no copy behind either.
    QFile::remove(path);
    if (outcome == platform::ShareOutcome::Unavailable) {
        qCWarning(lcPersonalData) << "[DataTransfer] shareFile error: the share sheet refused the file";
        co_return false;
    }
    co_return true;
}

} // namespace corvane::accounts
