/*
 * Swaps the Qt translator installed in the application for one that fits the given locale. The
 * previous one goes first, so English or a catalog that fails to load leaves Qt's own English
 * source texts.
 */
#include "shell/toolkittranslations.h"

#include "shell/logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace corvane::shell {

using i18n::AppLocale;
using i18n::appLocaleCode;
using i18n::normalizeAppLocale;
using i18n::resolveSupportedLocale;

void ToolkitTranslations::apply(const AppLocale &locale)
{
    const QString code = appLocaleCode(resolveSupportedLocale(normalizeAppLocale(locale)));
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_loaded.clear();
    }
    if (code == QLatin1String("en"))
        return;
    // The toolkit names Portuguese and Chinese by region.
    QString file = code;
    if (code == QLatin1String("pt"))
        file = QStringLiteral("pt_PT");
    else if (code == QLatin1String("zh"))
        file = QStringLiteral("zh_CN");
    auto translator = std::make_unique<QTranslator>();
    // Locale "pt" gives "qt_pt_PT", while "de" gives "qt_de".
    const QString name = QStringLiteral("qt_") + file;
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCDebug(lcShell) << "no toolkit translation" << name;
        return;
    }
    // Installing does not pass ownership: m_translator has to keep the object alive until
    // removeTranslator has run.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_loaded = name;
}

} // namespace corvane::shell
