// The cookies the watch page sets (its set-cookie values joined by ","), with the consent and
// language cookies the client always sends put in.
#include "videosite/watchpage.h"

#include <QRegularExpression>

namespace corvane::videosite {

Cookies WatchPage::parseCookies(const QString &setCookie)
{
    Cookies cookies;
    const auto put = [&](const QString &name, const QString &value) {
        for (auto &cookie : cookies) {
            if (cookie.first == name) {
                cookie.second = value;
                return;
            }
        }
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
