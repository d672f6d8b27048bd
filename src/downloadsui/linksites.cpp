#include "downloadsui/linksites.h"

#include "home/homepagestate.h"
#include "i18n/catalogregistry.h"
#include "i18n/navigationstrings.h"

#include <QUrl>


namespace corvane::downloadsui::LinkSites {

QColor cardColor(const QString &url, const QColor &accent, bool dark)
{
    return home::HomePageState::linkDisplayColor(url, accent, dark);
}

Glyph platformIcon(const QString &url)
{
    // The cards show the Threads logo, which the home page's list of the same sites leaves out.
    if (url.toLower().contains(QLatin1String("threads.net")))
        return {0xE618, true};
    const QVariantMap glyph = home::HomePageState::linkGlyph(url);
    const QString text = glyph.value(QStringLiteral("text")).toString();
    return {text.isEmpty() ? char32_t(0xF0C1) : text.toUcs4().value(0), glyph.value(QStringLiteral("brand")).toBool()};
}

bool isQuickDownloadable(const QString &url)
{
    const QString u = url.toLower();
    const auto has = [&u](const char *text) { return u.contains(QLatin1String(text)); };
    if (has("google.com"))
        return false;
    if (has("youtube.com") || has("youtu.be"))
        return has("youtube.com/watch") || has("youtube.com/shorts/") || has("youtu.be/");
    static const char *const supported[] = {
        "instagram.com", "tiktok.com", "vm.tiktok.com", "vt.tiktok.com", "facebook.com", "fb.watch",
        "twitter.com", "x.com", "pinterest.com", "pin.it", "threads.net", "reddit.com",
        "redd.it", "vimeo.com", "dailymotion.com", "rumble.com", "bilibili.com", "b23.tv",
        "soundcloud.com", "streamable.com", "imgur.com"};
    for (const char *text : supported) {
        if (has(text))
            return true;
    }
    return false;
}

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString platformName(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("Link");
    QString host = parsed.host().toLower();
    const qsizetype www = host.indexOf(QLatin1String("www."));
    if (www >= 0)
        host.remove(www, 4);
    return capitalize(host.section(QLatin1Char('.'), 0, 0));
}

QString hostLabel(const QString &url)
{
    return home::HomePageState::linkHost(url);
}

QString ageText(const QDateTime &created, const QDateTime &now)
{
    const qint64 seconds = created.secsTo(now);
    const auto withN = [](const char *key, qint64 n) {
        return i18n::catalogText(QStringLiteral("link_storage"), QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}});
    };
    const qint64 days = seconds / 86400;
    if (days > 30) {
        const QDate date = created.toLocalTime().date();
        return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
    }
    if (days >= 1)
        return withN("days_ago", days);
    if (seconds >= 3600)
        return withN("hours_ago", seconds / 3600);
    if (seconds >= 60)
        return withN("minutes_ago", seconds / 60);
    return i18n::LinkStorageStrings::get(QStringLiteral("just_now"));
}

} // namespace corvane::downloadsui::LinkSites
