// The cookies the watch page sets (its set-cookie values joined by ","), with the consent and
// language cookies the client always sends put in.
#include "videosite/watchpage.h"

#include <QHash>
#include <QRegularExpression>

namespace corvane::videosite {

Cookies WatchPage::parseCookies(const QString &setCookie)
{
    Cookies cookies;
    // Where each name sits in cookies: a header of many cookies stays linear.
    QHash<QString, qsizetype> at;
    const auto put = [&](const QString &name, const QString &value) {
        if (const auto existing = at.constFind(name); existing != at.cend()) {
            cookies[*existing].second = value;
            return;
        }
        at.insert(name, cookies.size());
        cookies.append({name, value});
    };
    static const QRegularExpression form(QStringLiteral("(?:^|,)(\\w.+?)=(.*?);"));
    auto matches = form.globalMatch(setCookie);
    while (matches.hasNext()) {
        const auto match = matches.next();
        put(match.captured(1), match.captured(2));
    }
    put(QStringLiteral("PREF"), QStringLiteral("hl=en"));
    put(QStringLiteral("SOCS"), QStringLiteral("CAI"));
    put(QStringLiteral("GPS"), QStringLiteral("1"));
    return cookies;
}

} // namespace corvane::videosite
