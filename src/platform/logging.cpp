/*
 * Sets up the log categories and the line pattern, and strips private parts from URLs before they
 * are logged. The two redactUrlForLog overloads call each other: text that parses goes to the QUrl
 * one, an invalid QUrl goes to the text one, which cuts by hand. redactUrlsInText finds URLs in
 * prose and passes each through them.
 */
#include "platform/logging.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcPlatform, "corvane.platform", QtInfoMsg)
// The guarded zone's lines keep the category logging rules already name them by.
Q_LOGGING_CATEGORY(lcZone, "corvane.shell.zone", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNavigator, "corvane.platform.navigator", QtInfoMsg)

namespace corvane::platform {

QString messagePattern()
{
    return QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} "
                          "%{if-debug}D%{endif}%{if-info}I%{endif}%{if-warning}W%{endif}"
                          "%{if-critical}C%{endif}%{if-fatal}F%{endif} "
                          "%{category} %{function}: %{message}");
}

void installMessagePattern() { qSetMessagePattern(messagePattern()); }

QString redactUrlForLog(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    if (url.scheme() == QLatin1String("data"))
        return QStringLiteral("data:…");
    if (!url.isValid())
        return redactUrlForLog(url.toString());
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString redactUrlForLog(const QString &url)
{
    // Strict parsing rejects malformed text instead of repairing it. Only a valid result goes to
    // the QUrl overload, so the two cannot call each other endlessly.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return redactUrlForLog(parsed);
    // Not a URL we can take apart: cut at the first sign of a query, fragment or user info.
    QString cut = url.trimmed();
    const qsizetype end = cut.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0)
        cut.truncate(end);
    const qsizetype at = cut.indexOf(QLatin1Char('@'));
    const qsizetype authority = cut.indexOf(QStringLiteral("://"));
    if (at >= 0 && authority >= 0 && at > authority)
        cut.remove(authority + 3, at - authority - 2);
    return cut;
}

QString redactUrlsInText(const QString &text)
{
    static const QRegularExpression urlPattern(
        QStringLiteral("\\b(?:[a-zA-Z][a-zA-Z0-9+.-]*://|data:)[^\\s\"'<>]+"));
    QString result;
    qsizetype last = 0;
    auto it = urlPattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        QString url = match.captured();
        // Sentence punctuation after a URL belongs to the sentence.
        while (!url.isEmpty() && QStringLiteral(").,;:!]").contains(url.back()))
            url.chop(1);
        result += text.mid(last, match.capturedStart() - last);
        result += redactUrlForLog(url);
        last = match.capturedStart() + url.size();
    }
    result += text.mid(last);
    return result;
}

QString withoutInlineData(const QString &text)
{
    if (!text.contains(QLatin1StringView("data:"), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression dataUrl(QStringLiteral("\\bdata:[^\\s\"'<>]+"), QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(dataUrl, QStringLiteral("data:…"));
    return result;
}

} // namespace corvane::platform
