#pragma once

#include "settings/neighbours.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::settingsui {

// The search settings page: the built-in engines, the user's own engines and the AI providers,
// one of them chosen at a time (read from the record on every change), and the add and remove of
// the user's engines.
class SearchSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {id, name, logo, selected} per built-in engine.
    Q_PROPERTY(QVariantList engines READ engines NOTIFY changed)
    // {id, name, logo, selected, stored} per custom engine; stored: its id is the stored engine.
    Q_PROPERTY(QVariantList customEngines READ customEngines NOTIFY changed)
    // {id, name, logo, description, selected} per AI provider.
    Q_PROPERTY(QVariantList aiProviders READ aiProviders NOTIFY changed)
public:
    explicit SearchSettingsState(QObject *parent = nullptr);
    SearchSettingsState(settings::CustomEngineList *customEngines, QObject *parent = nullptr);

    QVariantList engines() const;
    QVariantList customEngines() const;
    QVariantList aiProviders() const;

    Q_INVOKABLE void chooseEngine(const QString &id);
    Q_INVOKABLE void chooseAiProvider(const QString &id);
    Q_INVOKABLE void removeEngine(const QString &id);
    // The add sheet's Save: the error text to show, or empty once the engine was added.
    Q_INVOKABLE QString saveEngine(const QString &name, const QString &url, const QString &icon);

    // "custom_", the name in lower case with every other character than a-z and 0-9 as "_",
    // "_" and the time in milliseconds.
    static QString engineId(const QString &name, qint64 epochMs);
    // The provider's description in the user's language.
    static QString aiDescription(const QString &providerId, const QString &fallback);

signals:
    void changed();

private:
    QPointer<settings::CustomEngineList> m_custom;
};

} // namespace corvane::settingsui
