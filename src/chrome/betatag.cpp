/*
 * Picks the beta word for a language from a fixed table and appends it to labels in the app's
 * current language.
 */
#include "chrome/betatag.h"

#include "i18n/applocale.h"

#include <QHash>

namespace corvane::chrome {

QString betaTag(const QString &language)
{
    // Built on the first call and kept. Keys are bare lower-case language codes, so the input must
    // be cut down to that form before the lookup.
    static const QHash<QString, QString> words{
        {QStringLiteral("nl"), QStringLiteral("Bèta")},
        {QStringLiteral("fr"), QStringLiteral("Bêta")},
        {QStringLiteral("hu"), QStringLiteral("Béta")},
        {QStringLiteral("ru"), QStringLiteral("Бета")},
        {QStringLiteral("uk"), QStringLiteral("Бета")},
        {QStringLiteral("el"), QStringLiteral("Μπέτα")},
        {QStringLiteral("he"), QStringLiteral("בטא")},
        {QStringLiteral("ar"), QStringLiteral("بيتا")},
        {QStringLiteral("fa"), QStringLiteral("بتا")},
        {QStringLiteral("ur"), QStringLiteral("بیٹا")},
        {QStringLiteral("hi"), QStringLiteral("बीटा")},
        {QStringLiteral("bn"), QStringLiteral("বিটা")},
        {QStringLiteral("ne"), QStringLiteral("बिटा")},
        {QStringLiteral("ta"), QStringLiteral("பீட்டா")},
        {QStringLiteral("si"), QStringLiteral("බීටා")},
        {QStringLiteral("th"), QStringLiteral("เบต้า")},
        {QStringLiteral("ja"), QStringLiteral("ベータ")},
        {QStringLiteral("ko"), QStringLiteral("베타")},
        {QStringLiteral("zh"), QStringLiteral("测试版")},
    };
    // Cuts at either separator: "zh_Hans_CN" gives "zh", and "pt-BR" gives "pt", which has no
    // entry and ends as "Beta".
    QString code = language.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    if (code == QLatin1StringView("iw"))
        code = QStringLiteral("he");
    else if (code == QLatin1StringView("in"))
        code = QStringLiteral("id");
    return words.value(code, QStringLiteral("Beta"));
}

// Reads the locale at each call; a label built before a language change keeps its old word until
// it is built again.
QString withBetaTag(const QString &label)
{
    return label + QStringLiteral(" \u00B7 ") + betaTag(i18n::currentLocale().language());
}

} // namespace corvane::chrome
