#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::audio {
class SleepTimerService;
}

namespace corvane::library {

// The player's sleep-timer choices: off, five preset countdowns and end of track, marked as the
// timer stood when the sheet was built. A choice goes to the audio engine's sleep timer; the
// player's action row follows the timer through `active` and `remainingText`.
class SleepTimerSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Rows: {label, icon, selected}; read when made and on refresh().
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool active READ active NOTIFY timerChanged)
    // "29:59" while a countdown runs, else "".
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY timerChanged)
public:
    static constexpr int kPresetMinutes[] = {5, 15, 30, 45, 60};

    // Made by QML: the timer is its engine's (LibraryStores), read when it starts.
    explicit SleepTimerSheetState(QObject *parent = nullptr);
    explicit SleepTimerSheetState(audio::SleepTimerService &timer, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    QVariantList rows() const { return m_rows; }
    // The marks as the timer stands now (a sheet that opens again).
    Q_INVOKABLE void refresh();
    bool active() const;
    QString remainingText() const;

    // The row's call: 0 cancels, 1 to 5 start a countdown, 6 waits for the end of the track.
    Q_INVOKABLE void choose(int row);

signals:
    void timerChanged();
    void rowsChanged();

private:
    void follow(audio::SleepTimerService &timer);

    audio::SleepTimerService *m_timer = nullptr;
    QVariantList m_rows;
};

} // namespace corvane::library
