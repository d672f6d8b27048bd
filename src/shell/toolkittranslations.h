#pragma once

#include "i18n/applocale.h"

#include <QString>
#include <QTranslator>

#include <memory>

namespace corvane::shell {

// The toolkit's own texts of its standard controls (dialog buttons, text menus) in the app's
// language, from the toolkit's built-in translations. A locale the app does not support resolves to
// a supported one first (same language, else English). The start-up's state holds the program's
// one; the catalog it loaded goes with it.
class ToolkitTranslations {
public:
    void apply(const i18n::AppLocale &locale);
    // The catalog in use ("qt_de"), empty for English.
    QString loaded() const { return m_loaded; }

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_loaded;
};

} // namespace corvane::shell
