#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The loading line's rules: how much of the width a progress value shows and what it reads out,
// and whether the sheen runs. BrowserLoadingIndicator.qml draws it.
class BrowserLoadingIndicatorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double shownFraction READ shownFraction NOTIFY progressChanged)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY progressChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY modeChanged)
    Q_PROPERTY(bool largeScreen READ largeScreen WRITE setLargeScreen NOTIFY modeChanged)
    Q_PROPERTY(bool sheenOn READ sheenOn NOTIFY modeChanged)
public:
    static constexpr double minimumFraction = 0.08;

    using QObject::QObject;

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double shownFraction() const { return shownFractionFor(m_progress); }
    QString accessibleValue() const { return accessibleValueFor(m_progress); }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    bool largeScreen() const { return m_largeScreen; }
    void setLargeScreen(bool on);
    bool sheenOn() const { return !m_reduceMotion && m_largeScreen; }

    // Not-a-number and infinities count as 0; the line never shows less than 8 %.
    static double clampedProgress(double value);
    static double shownFractionFor(double value);
    static QString accessibleValueFor(double value);

signals:
    void progressChanged();
    void modeChanged();

private:
    double m_progress = 0;
    bool m_reduceMotion = false;
    bool m_largeScreen = false;
};

} // namespace corvane::chrome
