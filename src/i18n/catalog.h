#pragma once
#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::i18n {

// What views see of the catalogs: Catalog.text("settings", "cancel"), Catalog.text("settings/cancel") or,
// with placeholders, Catalog.text("main_nav", "site_store_remove_confirm", {site: name, cat: category}).
// The catalog names are those of the data files (src/i18n/data). `text` is a
// property that holds the lookup function, so a binding that calls it depends on the property and is
// evaluated again when the app's language changes; `revision` and `language` change with it.
class Catalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QJSValue text READ text NOTIFY changed)
    // Catalog.percent(75): a whole percentage in the app's language ("75 %" in German); a property
    // like `text`, so a binding that calls it follows a change of language.
    Q_PROPERTY(QJSValue percent READ percent NOTIFY changed)

public:
    static Catalog *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    int revision() const { return m_revision; }
    QString language() const;
    QJSValue text() const { return m_text; }
    QJSValue percent() const { return m_percent; }

    // The lookup behind `text`; params is a plain object (in its own key order) or a list of
    // [name, value] pairs. A whole number under "%" fills the text's "{}%" in the language's percent
    // form: Catalog.text("quick_download", "downloading_text", {"%": 50}) is "… 50 %" in German.
    Q_INVOKABLE QString lookup(const QString &catalog, const QString &key, const QJSValue &params) const;
    Q_INVOKABLE QString percentOf(int percent) const;

signals:
    void changed();

private:
    explicit Catalog(QJSEngine *engine);

    int m_revision = 0;
    QJSValue m_text;
    QJSValue m_percent;
};

} // namespace corvane::i18n
