#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::shell {

// The shell's texts by catalog key: from the text catalogs where they are part of the build (palette
// names, app lock), else in English until their catalog lands (onboarding, "Enter PIN"); an unknown
// key gives the key itself, as the catalogs do.
QString shellText(const QString &key);

// QML face: `ShellText.get("ob_skip")`; re-evaluated when the locale changes.
class ShellTextQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShellText)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit ShellTextQml(QObject *parent = nullptr);
    int revision() const { return m_revision; }
    // Bind through `revision` so texts follow a locale change: get(key, ShellText.revision).
    Q_INVOKABLE QString get(const QString &key, int revision = 0) const;

signals:
    void revisionChanged();

private:
    int m_revision = 0;
};

} // namespace corvane::shell
