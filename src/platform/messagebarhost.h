#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {

// The host of every message bar of the app: one bar at a time, each gone after at most
// `maxDuration` (5 s in the app). Screens call MessageBars.show(); the message-bar view in the root
// chain shows `text`.
class MessageBarHost : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MessageBars)
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY currentChanged)
    Q_PROPERTY(int currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(corvane::platform::MessageBarHost::Tone tone READ tone NOTIFY currentChanged)
    Q_PROPERTY(int maxDuration READ maxDuration WRITE setMaxDuration NOTIFY maxDurationChanged)
public:
    enum class CloseReason { Timeout,
                             Action,
                             Dismissed,
                             Replaced };
    Q_ENUM(CloseReason)
    // Plain bars are dark; a screen may colour its own outcomes (green success, red failure).
    enum class Tone { Plain,
                      Success,
                      Error };
    Q_ENUM(Tone)

    static MessageBarHost &instance();
    static MessageBarHost *create(QQmlEngine *, QJSEngine *);
    ~MessageBarHost() override;

    // Shows a bar, replacing the one shown at once; answers its id.
    Q_INVOKABLE int show(const QString &text, int durationMs = 4000, const QString &actionLabel = {}, Tone tone = Tone::Plain);
    // The bar closed by its action or by the user.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss();

    bool shown() const { return m_currentId != 0; }
    int currentId() const { return m_currentId; }
    QString text() const { return m_text; }
    QString actionLabel() const { return m_actionLabel; }
    Tone tone() const { return m_tone; }
    int maxDuration() const { return m_maxDuration; }
    void setMaxDuration(int ms);
    // How long a bar asking for durationMs stays.
    int effectiveDuration(int durationMs) const;
    // Timers still running (at most one).
    int runningTimers() const;

signals:
    void currentChanged();
    void maxDurationChanged();
    void closed(int id, corvane::platform::MessageBarHost::CloseReason reason);
    void actionTriggered(int id);

private:
    // Private so QML takes the process-wide instance from create().
    explicit MessageBarHost(QObject *parent = nullptr);
    void close(CloseReason reason);

    int m_nextId = 1;
    int m_currentId = 0;
    QString m_text;
    QString m_actionLabel;
    Tone m_tone = Tone::Plain;
    int m_maxDuration = 5000;
    TimerHandle m_timer;
};

} // namespace corvane::platform
