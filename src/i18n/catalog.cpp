/*
 * Gives QML views a lookup function and a percentage function, both bound to the app's current
 * language. Each is a JavaScript closure built once over the catalog object, and calling it leads
 * back into lookup or percentOf. A change of language leaves the closures as they are and emits
 * changed, which makes the bindings that read them run again.
 */
#include "i18n/catalog.h"

#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "i18n/logging.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QQmlEngine>

#include <optional>

namespace corvane::i18n {

Catalog *Catalog::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine)
    // One object per engine, owned by it.
    return new Catalog(jsEngine);
}

Catalog::Catalog(QJSEngine *engine)
{
    // The count goes up before the signal, so a binding woken by it already reads the new
    // revision.
    connect(&AppLocaleSource::instance(), &AppLocaleSource::localeChanged, this, [this] {
        ++m_revision;
        emit changed();
    });
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    // text("settings", "cancel"[, params]) or, with the catalog in the key, text("settings/cancel"[, params]).
    const QJSValue factory = engine->evaluate(QStringLiteral(
        "(function (catalog) { return function (name, key, params) {"
        " if (key === undefined || (typeof key === 'object' && key !== null)) {"
        "  params = key; var slash = name.indexOf('/');"
        "  key = name.substring(slash + 1); name = slash < 0 ? '' : name.substring(0, slash); }"
        " return catalog.lookup(name, key, params === undefined ? null : params); }; })"));
    m_text = factory.call({engine->toScriptValue(this)});
    if (m_text.isError())
        qCCritical(lcI18n) << "could not build the catalog lookup:" << m_text.toString();
    // Rounds in JavaScript, so 49.6 reaches percentOf as 50.
    m_percent = engine->evaluate(QStringLiteral("(function (catalog) { return function (n) { return catalog.percentOf(Math.round(n)); }; })"))
                    .call({engine->toScriptValue(this)});
}

QString Catalog::percentOf(int percent) const
{
    return percentText(percent, AppLocaleSource::instance().locale());
}

QString Catalog::language() const
{
    return AppLocaleSource::instance().locale().textForm();
}

QString Catalog::lookup(const QString &catalog, const QString &key, const QJSValue &params) const
{
    Params ordered;
    // A JavaScript array is an object too, so it is tested first; otherwise its indices would
    // become the parameter names.
    if (params.isArray()) {
        const int length = params.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i) {
            const QJSValue pair = params.property(i);
            ordered.append({pair.property(0).toString(), pair.property(1).toString()});
        }
    } else if (params.isObject()) {
        QJSValueIterator it(params);
        while (it.hasNext()) {
            it.next();
            ordered.append({it.name(), it.value().toString()});
        }
    }
    // A parameter named "%" is a whole percentage for a text that writes it "{}%": the number and
    // its sign are written together in the language's own form ("50 %" in German, "%50" in Turkish).
    std::optional<int> percent;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        if (ordered.at(i).first == QLatin1StringView("%")) {
            // A value that is no whole number, such as "12.5", leaves percent unset: the entry is
            // still removed and "{}%" stays in the text.
            bool whole = false;
            const int value = ordered.at(i).second.toInt(&whole);
            if (whole)
                percent = value;
            ordered.removeAt(i);
            break;
        }
    // An unknown catalog answers with the key itself, its placeholders filled, so the view still
    // gets a text.
    if (!hasCatalog(catalog)) {
        qCWarning(lcI18n) << "no such catalog:" << catalog;
        return fillPlaceholders(key, ordered);
    }
    QString text = catalogText(catalog, key, ordered);
    if (percent)
        text.replace(QStringLiteral("{}%"), percentOf(*percent));
    return text;
}

} // namespace corvane::i18n
