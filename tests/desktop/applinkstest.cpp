#include "desktop/applinks.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using desktop::AppLinks;

// What later starts of the program hand over, as the running one passes it on.
class AppLinksTest : public QObject {
    Q_OBJECT
private slots:
    void handedOverArgumentsWaitForTheIntake();
};

// Arguments that arrive before the share intake listens wait, and reach it in their order once it
// does; a start with nothing to hand over brings the window forward at once.
void AppLinksTest::handedOverArgumentsWaitForTheIntake()
{
    AppLinks &links = AppLinks::instance();
    QList<QStringList> received;
    connect(&links, &AppLinks::linkReceived, this, [&](const QString &link) { received.append({link}); });
    connect(&links, &AppLinks::argumentsReceived, this, [&](const QStringList &arguments) { received.append(arguments); });
    QSignalSpy activations(&links, &AppLinks::activationRequested);

    const QString share = QStringLiteral("corvane://share?url=https%3A%2F%2Fa.test%2F");
    links.deliver({share});
    links.deliver({QStringLiteral("https://b.test/"), QStringLiteral("--incognito")});
    links.deliver({});
    QCOMPARE(activations.size(), 1);
    QVERIFY(received.isEmpty());

    links.startDelivering();
    QCOMPARE(received, (QList<QStringList>{{share}, {QStringLiteral("https://b.test/"), QStringLiteral("--incognito")}}));

    links.deliver({QStringLiteral("corvane://widget/url-open")});
    QCOMPARE(received.size(), 3);
    QCOMPARE(received.last(), QStringList{QStringLiteral("corvane://widget/url-open")});
    links.startDelivering();
    QCOMPARE(received.size(), 3);
    QCOMPARE(activations.size(), 1);
}

QTEST_GUILESS_MAIN(AppLinksTest)
#include "applinkstest.moc"
