/*
 * Checks a new base name and carries a stored file's rename through as a coroutine. rename()
 * validates again, refuses a taken target, stops playback of the file, waits for the storage, then
 * moves the page's entry and rebuilds the list. After each wait it checks that this object still
 * lives before touching m_page. Outcomes reach the user as messages on the page, except a name
 * that fails validation, which only yields false.
 */
#include "downloadsui/downloadsrename.h"

#include "downloadsui/downloadspagestate.h"
#include "downloadsui/logging.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "platform/result.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include <QFileInfo>
#include <QPointer>

using corvane::i18n::Download1Strings;

namespace corvane::downloadsui {

namespace FileNaming = storage::FileNaming;

namespace {

// What a failed rename tells the user, in the language of the moment: the storage's own words
// (English, with the file's path) only reach the log.
QString renameFailure(const platform::Result<QString> &renamed)
{
    const auto d1 = [](const char *key, const i18n::Params &params = {}) {
        return i18n::catalogText(QStringLiteral("download1"), QString::fromLatin1(key), params);
    };
    // rename() also comes here when the storage reports success but hands back an empty path.
    // There is no error to read then, so this must come before renamed.error().
    if (renamed.ok())
        return d1("rename_failed_plain");
    qCWarning(lcDownloadsUi).noquote() << "rename failed:" << renamed.error().message;
    const auto because = [&](const char *reason) { return d1("rename_failed", {{QStringLiteral("error"), d1(reason)}}); };
    switch (renamed.error().code) {
    case platform::Error::Code::NotFound:
        return because("rename_reason_missing");
    case platform::Error::Code::Denied:
        return because("rename_reason_outside");
    case platform::Error::Code::Invalid:
        return d1("rename_exists_error");
    default:
        return d1("rename_failed_plain");
    }
}

} // namespace

DownloadsRename::DownloadsRename(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

QString DownloadsRename::validateRename(const QString &text, const QString &initialName)
{
    // Trimmed before the checks, as rename() trims it too: "  " counts as empty, and " song "
    // against an initial "song" counts as unchanged.
    const QString name = text.trimmed();
    if (name.isEmpty())
        return Download1Strings::get(QStringLiteral("rename_empty_error"));
    if (name == initialName)
        return Download1Strings::get(QStringLiteral("rename_same_error"));
    if (FileNaming::hasForbidden(name))
        return Download1Strings::get(QStringLiteral("rename_invalid_error"));
    return {};
}

QString DownloadsRename::extension(const QString &name)
{
    return FileNaming::suffixOf(name);
}

QString DownloadsRename::baseName(const QString &name)
{
    return FileNaming::baseNameOf(name);
}

void DownloadsRename::renameFile(const QString &path, const QString &newBase)
{
    // The result is dropped because rename() shows its own messages.
    rename(path, newBase).then([](bool) {});
}

// The strings are taken by value: the coroutine uses them after it has suspended, when a caller's
// references may be dangling.
QCoro::Task<bool> DownloadsRename::rename(QString path, QString newBase)
{
    const QString oldName = m_page.nameOf(path);
    // renameFile() can be called without validateRename() first, so the check is repeated here.
    // The unchanged name is refused at this point, which keeps the file itself from being reported
    // as the existing target below.
    if (!validateRename(newBase, baseName(oldName)).isEmpty())
        co_return false;
    const QString newName = newBase.trimmed() + extension(oldName);
    const QString target = QFileInfo(path).absolutePath() + u'/' + newName;
    if (QFileInfo::exists(target)) {
        m_page.showMessage(Download1Strings::get(QStringLiteral("rename_exists_error")));
        co_return false;
    }
    // Playback must end before the storage moves the file, while the player's path still matches
    // the old one. It stays stopped if the rename then fails.
    if (path == m_page.player()->playingFilePath())
        m_page.player()->stopPlayback();
    // This object is a child of the page, so the page may take it along during a wait; a null self
    // means m_page must not be used either.
    QPointer<DownloadsRename> self(this);
    const platform::Result<QString> renamed = co_await m_page.storage().renameFile(path, newName);
    if (!self)
        co_return renamed.ok();
    if (!renamed.ok() || renamed.value().isEmpty()) {
        m_page.showMessage(renameFailure(renamed));
        co_return false;
    }
    // The entry takes its new path before the rebuild, so the list is not built from storage while
    // the page still holds the old one.
    m_page.moveEntry(path, renamed.value(), newName);
    co_await m_page.buildListFromStorage(false);
    if (!self)
        co_return true;
    m_page.showMessage(oldName + QStringLiteral(" \u2192 ") + newName);
    co_return true;
}

} // namespace corvane::downloadsui
