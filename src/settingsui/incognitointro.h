#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::settingsui {

// Whether the private-tab introduction is still to be shown: once closed (by its button, a drag
// down or a tap outside) it never shows again. The browser page asks after it adds a private tab.
class IncognitoIntroState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    static QString seenKey() { return QStringLiteral("incognito_intro_seen_v1"); }

    explicit IncognitoIntroState(QObject *parent = nullptr);
    IncognitoIntroState(platform::PrefsStore &prefs, QObject *parent = nullptr);

    // True when the sheet is to show now (a value that cannot be read counts as not seen).
    Q_INVOKABLE bool shouldShow() const;
    // The sheet closed, however.
    Q_INVOKABLE void markSeen();

private:
    platform::PrefsStore &m_prefs;
};

} // namespace corvane::settingsui
