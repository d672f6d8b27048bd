// Feeds what a user restores or imports from a file to the readers: a full backup (a ZIP archive,
// an input starting "PK") whose passwords, history, bookmark and settings members are found as the
// restore finds them and read by their own readers; any other input is read as a bookmark file
// (bookmark-file HTML), a history file (JSON, joined to a small stored history) and a settings file.
#include "quietlog.h"

#include "accounts/passwordfiles.h"
#include "accounts/transferfiles.h"
#include "filtering/extensionarchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

using namespace corvane;
using namespace Qt::StringLiterals;
using accounts::TransferFiles::mergeHistory;
using accounts::TransferFiles::readHistoryFile;
using accounts::TransferFiles::parseNetscapeHtml;
using accounts::TransferFiles::settingsFromJson;

namespace {

const QDateTime &now()
{
    static const QDateTime when(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());
    return when;
}

const QJsonArray &storedHistory()
{
    static const QJsonArray stored{
        QJsonObject{{u"url"_s, u"https://a.test/"_s}, {u"title"_s, u"A"_s}, {u"timestamp"_s, u"2026-03-01T10:00:00.000"_s}},
        QJsonObject{{u"url"_s, u"https://b.test/x"_s}, {u"timestamp"_s, u"2026-02-01T09:00:00.000"_s}},
    };
    return stored;
}

void readBookmarks(const QString &text) { (void)parseNetscapeHtml(text, now()); }
void readHistory(const QString &text)
{
    const auto file = readHistoryFile(storedHistory(), text, now(), 100);
    if (file.ok())
        (void)mergeHistory(storedHistory(), file.value(), 100);
}
// As the restore reads its history member: from the bytes as they are.
void readHistoryBytes(const QByteArray &bytes)
{
    const auto file = readHistoryFile(storedHistory(), QByteArrayView(bytes), now(), 100, [] { return false; });
    if (file.ok())
        (void)mergeHistory(storedHistory(), file.value(), 100);
}
void readSettings(const QString &text) { (void)settingsFromJson(text); }
void readPasswords(const QString &text) { (void)accounts::PasswordFiles::parsePasswordFile(text); }

// The restore takes the first file entry of each name, at the top or inside a folder.
void readBackup(const QByteArray &bytes)
{
    const auto opened = filtering::ExtensionArchive::open(bytes);
    if (!opened.ok())
        return;
    const filtering::ExtensionArchive &archive = opened.value();
    const struct {
        QString name;
        void (*read)(const QString &);
    } members[] = {
        {QStringLiteral("passwords.json"), readPasswords},
        {QStringLiteral("history.json"), readHistory},
        {QStringLiteral("bookmarks.html"), readBookmarks},
        {QStringLiteral("settings.json"), readSettings},
    };
    for (const auto &member : members) {
        const auto &entries = archive.entries();
        for (int i = 0; i < entries.size(); ++i) {
            const auto &entry = entries.at(i);
            if (entry.isDir || entry.isSymLink)
                continue;
            if (entry.name != member.name && !entry.name.endsWith(u'/' + member.name))
                continue;
            const auto content = archive.read(i);
            if (content.ok() && member.read == readHistory)
                readHistoryBytes(content.value());
            else if (content.ok())
                member.read(QString::fromUtf8(content.value()));
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024 * 1024) // the import's own limit
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK")) {
        readBackup(bytes);
        return 0;
    }
    const QString text = QString::fromUtf8(bytes);
    readBookmarks(text);
    readHistory(text);
    readHistoryBytes(bytes);
    readSettings(text);
    return 0;
}
