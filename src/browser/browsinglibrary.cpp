/*
 * Keeps history, bookmarks and saved links as JSON text in the preference store, with no copy in
 * memory: a read parses the stored text again, and a change writes the whole list back. The
 * writing methods emit nothing themselves; the store's valueChanged is translated into this
 * class's signals. History passes through withinHistoryChars() on its way to the store. A bookmark
 * import first builds a join from a snapshot of the stored text, and storeJoin() then writes it
 * only if that snapshot is still current.
 */
#include "browser/browsinglibrary.h"

#include "browser/logging.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace corvane::browser {

namespace {

bool isRecordable(const QString &url)
{
    // Addresses such as about: or data: pages stay out of the history, and so does text without a
    // scheme, which gives an empty string here.
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")
           || scheme == QLatin1StringView("file");
}

// The first n entries of list.
QJsonArray firstOf(const QJsonArray &list, qsizetype n)
{
    if (list.size() <= n)
        return list;
    QJsonArray out;
    for (qsizetype i = 0; i < n; ++i)
        out.append(list.at(i));
    return out;
}

} // namespace

BrowsingLibrary::BrowsingLibrary(platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    connect(&m_prefs, &platform::PrefsStore::valueChanged, this, [this](const QString &key) {
        if (key == historyKey)
            emit historyChanged();
        else if (key == bookmarksKey)
            emit bookmarksChanged();
        else if (key == savedLinksKey)
            emit savedLinksChanged();
    });
}

QString BrowsingLibrary::timestampNow()
{
    // UTC with its zone: the stamps of devices in other zones are merged against each other and
    // against the clears. Stamps of before, in local time without a zone, are still read as such.
    return platform::Clock::instance().now().toUTC().toString(Qt::ISODateWithMs);
}

QJsonArray BrowsingLibrary::readArray(const QString &key) const
{
    const QString text = m_prefs.getString(key).value_or(QString());
    if (text.isEmpty())
        return {};
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A key never written returned above without a warning. Unreadable text stays in the store
    // until the next write replaces it.
    if (!doc.isArray()) {
        qCWarning(lcBrowser) << "stored" << key << "is not a list; read as empty";
        return {};
    }
    QJsonArray out;
    const qsizetype cap = capOf(key);
    for (const auto &v : doc.array()) {
        // Only accepted entries count towards the cap, so skipped ones take no place from those
        // after them.
        if (cap >= 0 && out.size() >= cap)
            break;
        if (v.isObject() && !v.toObject().value(QStringLiteral("url")).toString().isEmpty())
            out.append(v);
    }
    return out;
}

void BrowsingLibrary::writeArray(const QString &key, const QJsonArray &array)
{
    if (capOf(key) >= 0 || key == historyKey)
        writeList(m_prefs, key, array);
    else
        m_prefs.setString(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

qsizetype BrowsingLibrary::capOf(const QString &key)
{
    if (key == bookmarksKey)
        return bookmarksCap;
    return -1;
}

qsizetype BrowsingLibrary::writeList(platform::PrefsStore &prefs, const QString &key, const QJsonArray &list)
{
    const qsizetype cap = capOf(key);
    qsizetype leftOut = 0;
    // The history has no cap in capOf(), so what is dropped here for length is logged but not
    // counted in the result, which stays 0. For bookmarks, a list of 10,250 stores the first
    // 10,000 and returns 250.
    QJsonArray kept = key == historyKey ? withinHistoryChars(list) : list;
    if (cap >= 0 && list.size() > cap) {
        leftOut = list.size() - cap;
        kept = firstOf(list, cap);
        qCWarning(lcBrowser) << "stored" << key << "keeps its first" << cap << "entries;" << leftOut << "left out";
    }
    prefs.setString(key, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    return leftOut;
}

BrowsingLibrary::BookmarkJoin BrowsingLibrary::joinBookmarks(const QString &storedText, const QJsonArray &links)
{
    BookmarkJoiner joiner(storedText);
    for (const QJsonValue &value : links)
        joiner.take(value.toObject());
    return joiner.finish();
}

BrowsingLibrary::BookmarkJoiner::BookmarkJoiner(const QString &storedText)
    : m_list(firstOf(QJsonDocument::fromJson(storedText.toUtf8()).array(), bookmarksCap))
{
    // Stored entries are taken over unfiltered, so a join does not delete odd ones. An entry
    // without an address adds an empty string here, which take() never looks up.
    for (const QJsonValue &value : std::as_const(m_list))
        m_urls.insert(value.toObject().value(QStringLiteral("url")).toString());
}

void BrowsingLibrary::BookmarkJoiner::take(const QJsonObject &link)
{
    const QString url = link.value(QStringLiteral("url")).toString();
    if (url.isEmpty() || m_urls.contains(url))
        return;
    // fresh collects new links even once the list is full, so a repeated join can still use them
    // if room has appeared. When fresh itself is full the list is too, since each of its links
    // either went in or found no room; links past that point can only be counted as left out.
    if (m_join.fresh.size() < bookmarksCap) {
        m_urls.insert(url);
        m_join.fresh.append(link);
    } else {
        // Past every link a join keeps, an address is only counted: a hash of it is enough (two
        // that share one count once).
        const size_t hash = qHash(url);
        if (m_pastTheCap.contains(hash))
            return;
        m_pastTheCap.insert(hash);
    }
    // With 9,999 entries stored and three new links, the first goes in and two are left out: added
    // is 1, leftOut 2, and fresh holds all three.
    if (m_list.size() < bookmarksCap) {
        m_list.append(link);
        ++m_join.added;
    } else {
        ++m_join.leftOut;
    }
}

BrowsingLibrary::BookmarkJoin BrowsingLibrary::BookmarkJoiner::finish()
{
    // Call this once, after the last take(): the result is moved out of the joiner.
    m_join.text = QString::fromUtf8(QJsonDocument(m_list).toJson(QJsonDocument::Compact));
    return std::move(m_join);
}

bool BrowsingLibrary::storeJoin(platform::PrefsStore &prefs, const QString &storedText, const BookmarkJoin &join)
{
    // A missing key compares as empty text, so a first import into an empty store passes.
    if (prefs.getString(bookmarksKey).value_or(QString()) != storedText)
        return false;
    // With nothing added the stored text is left alone, yet the answer is true, as there is no
    // reason to join again.
    if (join.added > 0)
        prefs.setString(bookmarksKey, join.text);
    return true;
}

QJsonArray BrowsingLibrary::history() const
{
    return readArray(historyKey);
}

QJsonArray BrowsingLibrary::bookmarks() const
{
    return readArray(bookmarksKey);
}

void BrowsingLibrary::recordVisit(const QString &url, const QString &title, bool isPrivate)
{
    if (isPrivate || !isRecordable(url))
        return;
    QJsonArray list;
    list.append(QJsonObject{{QStringLiteral("url"), url},
                            {QStringLiteral("title"), historyTitle(title.isEmpty() ? url : title)},
                            {QStringLiteral("timestamp"), timestampNow()}});
    // Visiting B with A, B, C stored gives B, A, C. The new entry counts towards historyCap, so at
    // most 99 older ones follow it.
    for (const auto &v : history()) {
        if (list.size() >= historyCap)
            break;
        if (v.toObject().value(QStringLiteral("url")).toString() != url)
            list.append(v);
    }
    writeArray(historyKey, list);
}

QJsonArray BrowsingLibrary::withinHistoryChars(const QJsonArray &newestFirst)
{
    QJsonArray out;
    qsizetype chars = 0;
    qsizetype tooLong = 0;
    for (const QJsonValue &value : newestFirst) {
        QJsonObject entry = value.toObject();
        const qsizetype urlChars = entry.value(QStringLiteral("url")).toString().size();
        if (urlChars > historyUrlChars) {
            ++tooLong;
            continue;
        }
        // Titles written by others (a second device's sync, an import) are cut as a visit's are.
        const QString title = entry.value(QStringLiteral("title")).toString();
        if (title.size() > historyTitleChars)
            entry.insert(QStringLiteral("title"), historyTitle(title));
        // The title counts at its cut length. Sixteen untitled entries with addresses of 65,536
        // characters fill the 1,048,576 exactly and are kept; a seventeenth ends the loop.
        // Stopping, rather than skipping to a shorter entry, means no older entry outlives a newer
        // one dropped for space.
        chars += urlChars + std::min(title.size(), historyTitleChars);
        if (chars > historyChars)
            break;
        out.append(entry);
    }
    if (tooLong > 0)
        qCWarning(lcBrowser) << "stored history leaves out" << tooLong << "entries whose address is past" << historyUrlChars << "characters";
    // Entries skipped for a long address are added back, so this reports only a loop that stopped
    // early.
    if (out.size() + tooLong < newestFirst.size())
        qCWarning(lcBrowser) << "stored history keeps its newest" << out.size() << "entries, within" << historyChars << "characters";
    return out;
}

void BrowsingLibrary::clearHistory()
{
    m_prefs.remove(historyKey);
}

void BrowsingLibrary::clearBookmarks()
{
    m_prefs.remove(bookmarksKey);
}

BrowsingLibrary::BookmarkResult BrowsingLibrary::addBookmark(const QString &url, const QString &title, bool isPrivate)
{
    if (isPrivate)
        return BookmarkResult::RefusedPrivate;
    if (url.isEmpty() || url == QLatin1StringView("about:blank"))
        return BookmarkResult::Invalid;
    if (isBookmarked(url))
        return BookmarkResult::AlreadyBookmarked;
    QJsonArray list = bookmarks();
    // Checked before appending because writeList() keeps the first entries: a bookmark added to a
    // full list would be the one cut off, while the caller was told it was added.
    if (list.size() >= bookmarksCap)
        return BookmarkResult::ListFull;
    list.append(QJsonObject{{QStringLiteral("title"), title.isEmpty() ? url : title},
                            {QStringLiteral("url"), url},
                            {QStringLiteral("added"), timestampNow()}});
    writeArray(bookmarksKey, list);
    return BookmarkResult::Added;
}

bool BrowsingLibrary::removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp)
{
    // The stored list as it stands, entries of other writers included.
    const QJsonDocument doc = QJsonDocument::fromJson(m_prefs.getString(historyKey).value_or(QString()).toUtf8());
    // history() is not used here because it skips entries without an address, and writing its
    // result back would delete them.
    QJsonArray list = doc.array();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        // The title must be the stored one: for an untitled page recordVisit() made it from the
        // address.
        if (o.value(QStringLiteral("url")).toString() != url || o.value(QStringLiteral("title")).toString() != title)
            continue;
        if (o.contains(QStringLiteral("timestamp")) && o.value(QStringLiteral("timestamp")).toString() != timestamp)
            continue;
        list.removeAt(i);
        writeArray(historyKey, list);
        return true;
    }
    return false;
}

bool BrowsingLibrary::removeBookmark(const QString &url)
{
    QJsonArray list = bookmarks();
    const auto before = list.size();
    // Going backwards keeps the remaining indexes valid after a removal, so duplicates go too:
    // from A, B, B, removing B leaves A.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).toObject().value(QStringLiteral("url")).toString() == url)
            list.removeAt(i);
    }
    if (list.size() == before)
        return false;
    writeArray(bookmarksKey, list);
    return true;
}

bool BrowsingLibrary::isBookmarked(const QString &url) const
{
    if (url.isEmpty())
        return false;
    // The comparison is exact, so a trailing slash makes a different address.
    for (const auto &v : bookmarks()) {
        if (v.toObject().value(QStringLiteral("url")).toString() == url)
            return true;
    }
    return false;
}

bool BrowsingLibrary::saveLinkForLater(const QString &url, const QString &text, bool isPrivate)
{
    if (isPrivate || url.trimmed().isEmpty())
        return false;
    QStringList links = savedLinks();
    const QJsonObject entry{{QStringLiteral("url"), url},
                            {QStringLiteral("title"), text.trimmed().isEmpty() ? url : text},
                            {QStringLiteral("ts"), timestampNow()}};
    // Each link is its own JSON text in a string list, unlike the single array of the other two
    // keys. Saving the same address twice keeps both entries.
    links.prepend(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    if (links.size() > savedLinksCap)
        links = links.mid(0, savedLinksCap);
    m_prefs.setStringList(savedLinksKey, links);
    return true;
}

QStringList BrowsingLibrary::savedLinks() const
{
    // The entries come back as raw JSON text, unparsed; a missing key gives an empty list.
    return m_prefs.getStringList(savedLinksKey).value_or(QStringList());
}

} // namespace corvane::browser
