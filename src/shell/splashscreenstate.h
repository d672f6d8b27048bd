#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// The first-launch onboarding: eight pages, a main button, Skip and the version line. Finishing
// stores corvane_first_launch_v1 = false and reports `finished`, upon which the root element shows
// the main navigation.
class SplashScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString ctaKey READ ctaKey NOTIFY pageChanged)
public:
    explicit SplashScreenState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Starts the flag check and the version read (once).
    void start();

    int page() const { return m_page; }
    void setPage(int page);
    int pageCount() const { return 8; }
    bool checking() const { return m_checking; }
    bool busy() const { return m_busy; }
    QString version() const { return m_version; }
    QString ctaKey() const;

    Q_INVOKABLE QString titleKey(int page) const;
    Q_INVOKABLE QString bodyKey(int page) const;
    Q_INVOKABLE QStringList tagKeys(int page) const;
    Q_INVOKABLE QString artName(int page) const;

    // Page height rules: the art box height and the scale of the page's texts.
    static double artHeight(double availableHeight);
    static double pageScale(double availableHeight);
    Q_INVOKABLE double artHeightFor(double availableHeight) const { return artHeight(availableHeight); }
    Q_INVOKABLE double pageScaleFor(double availableHeight) const { return pageScale(availableHeight); }

    Q_INVOKABLE void onCta();
    Q_INVOKABLE void skip() { onFinishRequested(); }
    QCoro::Task<> finish();

signals:
    void pageChanged();
    void checkingChanged();
    void busyChanged();
    void versionChanged();
    // The view animates the pager one page on (380 ms) and sets `page` when it lands.
    void advanceRequested();
    void finished();

private:
    QCoro::Task<> checkFirst();
    void onFinishRequested();
    void setBusy(bool busy);

    int m_page = 0;
    bool m_checking = true;
    bool m_busy = false;
    bool m_started = false;
    bool m_finished = false;
    QString m_version;
};

} // namespace corvane::shell
