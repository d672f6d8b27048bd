#pragma once

#include "i18n/applocale.h"

#include <QString>
#include <QTranslator>

#include <memory>

namespace corvane::shell {

// The toolkit's own texts of its standard controls (dialog buttons, text menus) in the app's
// language, from the toolkit's built-in translations. A locale the app does not support resolves to
// a supported one first (same language, else English).
class ToolkitTranslations {
public:
    static ToolkitTranslations &instance();
    void apply(const i18n::AppLocale &locale);
    // The catalog in use ("qt_de"), empty for English.
    QString loaded() const { return m_loaded; }

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_loaded;
};

} // namespace corvane::shell
