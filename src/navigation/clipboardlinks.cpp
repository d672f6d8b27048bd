/*
 * Decides whether copied text is a link worth offering and names its platform by looking for
 * domain fragments in it. Candidate text is trimmed and given a scheme if it has none; the
 * resulting link can then be tested for the pill and looked up in two tables, one giving catalog
 * key and colour, the other the sheet's label. Both tables are scanned from the top, so row order
 * decides when a link holds fragments of two platforms. Nothing is kept between calls except these
 * constant tables.
 */
#include "navigation/clipboardlinks.h"

#include "i18n/navigationstrings.h"

#include <QColor>
#include <QUrl>


namespace corvane::navigation::ClipboardLinks {

namespace {

// The match is case-sensitive, so callers lower-case the text first and give lower-case parts. An
// empty list gives false.
bool containsAny(const QString &text, const QStringList &parts)
{
    for (const QString &part : parts)
        if (text.contains(part))
            return true;
    return false;
}

QStringList list(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *p : parts)
        out.append(QString::fromLatin1(p));
    return out;
}

} // namespace

bool isWebAddress(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t.startsWith(QLatin1StringView("http://")) || t.startsWith(QLatin1StringView("https://"));
}

std::optional<QString> candidateLink(const QString &clipboardText)
{
    const QString trimmed = clipboardText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (isWebAddress(trimmed))
        return trimmed;
    const QString lower = trimmed.toLower();
    if (!containsAny(lower, list({".com", ".net", ".org", ".tv", ".io"})))
        return std::nullopt;
    return QStringLiteral("https://") + trimmed;
}

bool isPillUrl(const QString &url)
{
    const QString u = url.toLower();
    if (u.isEmpty() || u.contains(searchEngineDomain))
        return false;
    if (containsAny(u, list({"youtube.com", "youtu.be"})))
        return true;
    return containsAny(u, list({"instagram.com", "tiktok.com", "vm.tiktok.com", "vt.tiktok.com", "facebook.com",
                                "fb.watch", "fb.com", "twitter.com", "x.com", "pinterest.com", "pin.it",
                                "threads.net", "reddit.com", "redd.it", "vimeo.com", "dailymotion.com", "rumble.com",
                                "bilibili.com", "b23.tv", "soundcloud.com"}));
}

Platform platformOf(const QString &url)
{
    const QString u = url.toLower();
    struct Row {
        QStringList parts;
        const char *key;
        std::optional<QRgb> color;
    };
    static const QList<Row> rows{
        {list({"youtube.com", "youtu.be"}), "platform_youtube", 0xFFFF0000},
        {list({"instagram.com"}), "platform_instagram", 0xFFE1306C},
        {list({"tiktok.com"}), "platform_tiktok", 0xFF010101},
        {list({"facebook.com", "fb.watch"}), "platform_facebook", 0xFF1877F2},
        {list({"twitter.com", "x.com"}), "platform_x", 0xFF14171A},
        {list({"pinterest.com", "pin.it"}), "platform_pinterest", 0xFFE60023},
        {list({"threads.net"}), "platform_threads", 0xFF101010},
        {list({"reddit.com", "redd.it"}), "platform_reddit", 0xFFFF4500},
        {list({"vimeo.com"}), "platform_vimeo", 0xFF1AB7EA},
        {list({"dailymotion.com"}), "platform_dailymotion", std::nullopt},
        {list({"rumble.com"}), "platform_rumble", std::nullopt},
        {list({"bilibili.com", "b23.tv"}), "platform_bilibili", std::nullopt},
        {list({"soundcloud.com"}), "platform_soundcloud", 0xFFFF5500},
    };
    Platform out{QStringLiteral("platform_link"), std::nullopt};
    bool named = false;
    for (const Row &row : rows) {
        if (!containsAny(u, row.parts))
            continue;
        if (!named) {
            out.nameKey = QString::fromLatin1(row.key);
            named = true;
        }
        // The colour is that of the first matching row that has one.
        if (row.color) {
            out.color = row.color;
            break;
        }
    }
    return out;
}

QString sheetLabel(const QString &url)
{
    const QString u = url.toLower();
    struct Row {
        QStringList parts;
        const char *label;
    };
    static const QList<Row> rows{
        {list({"tiktok.com"}), "TikTok"},
        {list({"instagram.com"}), "Instagram"},
        {list({"facebook.com", "fb.watch"}), "Facebook"},
        {list({"twitter.com", "x.com"}), "X"},
        {list({"pinterest.com", "pin.it"}), "Pinterest"},
        {list({"threads.net"}), "Threads"},
        {list({"reddit.com"}), "Reddit"},
        {list({"youtube.com", "youtu.be"}), "YouTube"},
        {list({"vimeo.com"}), "Vimeo"},
        {list({"soundcloud.com"}), "SoundCloud"},
    };
    for (const Row &row : rows)
        if (containsAny(u, row.parts))
            return QString::fromLatin1(row.label);
    // Platforms without a row above, such as rumble.com, get the catalog's text for a plain link.
    return i18n::MainNavStrings::get(QStringLiteral("platform_link"));
}

QString addressLine(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    QString path = parsed.path();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path.isEmpty() ? parsed.host() : parsed.host() + QLatin1Char('/') + path;
}

QString shortAddress(const QString &url)
{
    // A text of 50 is returned whole; one of 51 becomes 47 plus the ellipsis, 48 in all. Sizes are
    // in UTF-16 units.
    return url.size() <= 50 ? url : url.left(47) + QStringLiteral("…");
}

} // namespace corvane::navigation::ClipboardLinks
