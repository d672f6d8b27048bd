#include "platform/appnavigator.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using corvane::platform::AppNavigator;

// A route's own properties: every push of it hands them to the page, and a pusher cannot replace
// them (they carry what the composition made the page's state with).
class AppNavigatorTest : public QObject {
    Q_OBJECT
private slots:
    void routePropertiesReachEveryPush_data();
    void routePropertiesReachEveryPush();
};

void AppNavigatorTest::routePropertiesReachEveryPush_data()
{
    QTest::addColumn<QVariantMap>("pushed");
    QTest::addColumn<QVariantMap>("handed");
    const QVariantMap own{{u"screens"_s, u"composed"_s}};
    QTest::addRow("nothing of the pusher's") << QVariantMap{} << own;
    QTest::addRow("the pusher's beside them")
        << QVariantMap{{u"url"_s, u"https://a.test/"_s}}
        << QVariantMap{{u"screens"_s, u"composed"_s}, {u"url"_s, u"https://a.test/"_s}};
    QTest::addRow("a pusher's of the same name loses")
        << QVariantMap{{u"screens"_s, u"forged"_s}, {u"url"_s, u"https://a.test/"_s}}
        << QVariantMap{{u"screens"_s, u"composed"_s}, {u"url"_s, u"https://a.test/"_s}};
}

void AppNavigatorTest::routePropertiesReachEveryPush()
{
    QFETCH(QVariantMap, pushed);
    QFETCH(QVariantMap, handed);
    AppNavigator &navigator = AppNavigator::instance();
    navigator.registerRoute(u"/composed"_s, QUrl(u"qrc:/composed.qml"_s), {{u"screens"_s, u"composed"_s}});
    navigator.registerRoute(u"/plain"_s, QUrl(u"qrc:/plain.qml"_s));
    QSignalSpy pushes(&navigator, &AppNavigator::pushRequested);
    navigator.pushRoute(u"/composed"_s, pushed);
    navigator.pushRoute(u"/plain"_s, pushed);
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(0).at(0).toUrl(), QUrl(u"qrc:/composed.qml"_s));
    QCOMPARE(pushes.at(0).at(1).toMap(), handed);
    // Another route's push gets none of them.
    QCOMPARE(pushes.at(1).at(1).toMap(), pushed);
}

QTEST_GUILESS_MAIN(AppNavigatorTest)
#include "appnavigatortest.moc"
