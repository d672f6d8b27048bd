/*
 * Checks the navigator's routes in two ways. Properties are checked within the process, by pushing
 * routes and reading what the push signal carries. A clash of route names ends the program, so
 * those cases start this same executable again with a special argument, and the parent judges the
 * child by its exit status and output. The hand-written main chooses between the two roles.
 */
#include "platform/appnavigator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using corvane::platform::AppNavigator;

// A route's own properties: every push of it hands them to the page, and a pusher cannot replace
// them (they carry what the composition made the page's state with). A route name has one owner:
// a second registration of it ends the program naming both.
class AppNavigatorTest : public QObject {
    Q_OBJECT
private slots:
    void routePropertiesReachEveryPush_data();
    void routePropertiesReachEveryPush();
    void aRouteNameHasOneOwner_data();
    void aRouteNameHasOneOwner();
};

namespace {

// Tells main that it is running as the child. The row's case follows it as the second argument.
constexpr char kRegisterArg[] = "--register-twice";

// The child's registrations: the first owner's, then the second one the row names.
void registerFirst(AppNavigator &navigator) { navigator.registerRoute(u"/taken"_s, QUrl(u"qrc:/first.qml"_s)); }

// What counts as the same registration includes the place of the call. "again" goes through
// registerFirst a second time and so comes from the same line, while "the same page elsewhere"
// passes equal arguments from a line of its own and is refused.
int registerTwice(const QString &how)
{
    AppNavigator &navigator = AppNavigator::instance();
    registerFirst(navigator);
    if (how == u"again"_s)
        registerFirst(navigator);
    else if (how == u"another page"_s)
        navigator.registerRoute(u"/taken"_s, QUrl(u"qrc:/second.qml"_s));
    else if (how == u"the same page elsewhere"_s)
        navigator.registerRoute(u"/taken"_s, QUrl(u"qrc:/first.qml"_s));
    else if (how == u"other properties"_s)
        navigator.registerRoute(u"/taken"_s, QUrl(u"qrc:/first.qml"_s), {{u"screens"_s, u"other"_s}});
    else if (how == u"after a withdrawal"_s) {
        // Withdrawing frees the name, so a different page can then take it without a clash.
        navigator.withdrawRoute(u"/taken"_s);
        navigator.registerRoute(u"/taken"_s, QUrl(u"qrc:/second.qml"_s));
    }
    // Reached only if the second registration was accepted, so any output at all tells the parent
    // that the child survived.
    fprintf(stdout, "%s\n", qPrintable(navigator.route(u"/taken"_s).toString()));
    return 0;
}

} // namespace

void AppNavigatorTest::routePropertiesReachEveryPush_data()
{
    QTest::addColumn<QVariantMap>("pushed");
    QTest::addColumn<QVariantMap>("handed");
    const QVariantMap own{{u"screens"_s, u"composed"_s}};
    QTest::addRow("nothing of the pusher's") << QVariantMap{} << own;
    QTest::addRow("the pusher's beside them")
        << QVariantMap{{u"url"_s, u"https://a.test/"_s}}
        << QVariantMap{{u"screens"_s, u"composed"_s}, {u"url"_s, u"https://a.test/"_s}};
    // The pusher's "forged" gives way to the route's "composed", while its url, which the route
    // does not set, still gets through.
    QTest::addRow("a pusher's of the same name loses")
        << QVariantMap{{u"screens"_s, u"forged"_s}, {u"url"_s, u"https://a.test/"_s}}
        << QVariantMap{{u"screens"_s, u"composed"_s}, {u"url"_s, u"https://a.test/"_s}};
}

void AppNavigatorTest::routePropertiesReachEveryPush()
{
    QFETCH(QVariantMap, pushed);
    QFETCH(QVariantMap, handed);
    AppNavigator &navigator = AppNavigator::instance();
    // The navigator is shared by all rows, so these two routes are registered again for each one.
    // That is allowed because place, page and properties are the same every time.
    navigator.registerRoute(u"/composed"_s, QUrl(u"qrc:/composed.qml"_s), {{u"screens"_s, u"composed"_s}});
    navigator.registerRoute(u"/plain"_s, QUrl(u"qrc:/plain.qml"_s));
    QSignalSpy pushes(&navigator, &AppNavigator::pushRequested);
    navigator.pushRoute(u"/composed"_s, pushed);
    navigator.pushRoute(u"/plain"_s, pushed);
    // The signals are counted straight after the calls, with no wait, so pushRoute has to emit
    // before it returns.
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(0).at(0).toUrl(), QUrl(u"qrc:/composed.qml"_s));
    QCOMPARE(pushes.at(0).at(1).toMap(), handed);
    // Another route's push gets none of them.
    QCOMPARE(pushes.at(1).at(1).toMap(), pushed);
}

void AppNavigatorTest::aRouteNameHasOneOwner_data()
{
    QTest::addColumn<QString>("how");
    // Empty: the program ends, naming both registrations; else the page the name opens.
    QTest::addColumn<QString>("page");
    QTest::addRow("the same registration again") << u"again"_s << u"qrc:/first.qml"_s;
    QTest::addRow("another page") << u"another page"_s << QString();
    QTest::addRow("the same page from elsewhere") << u"the same page elsewhere"_s << QString();
    QTest::addRow("other properties") << u"other properties"_s << QString();
    QTest::addRow("after a withdrawal") << u"after a withdrawal"_s << u"qrc:/second.qml"_s;
}

void AppNavigatorTest::aRouteNameHasOneOwner()
{
    QFETCH(QString, how);
    QFETCH(QString, page);
    QProcess child;
    // A fresh process keeps the fatal case from ending the test run, and starts with none of the
    // routes registered here.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRegisterArg), how});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    if (!page.isEmpty()) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(out.trimmed(), page);
        return;
    }
    // A clash must abort the child. An ordinary exit with an error code would count as NormalExit
    // and fail here.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(out.isEmpty(), qPrintable(out));
    // Both owners by their place, the first one first.
    const qsizetype first = err.indexOf(u"tests/platform/appnavigatortest.cpp:"_s);
    QVERIFY2(first >= 0, qPrintable(err));
    // The search resumes one character past the first hit, so a message that gives only one place
    // does not pass.
    QVERIFY2(err.indexOf(u"tests/platform/appnavigatortest.cpp:"_s, first + 1) > first, qPrintable(err));
    QVERIFY2(err.contains(u"/taken"_s) && err.contains(u"qrc:/first.qml"_s), qPrintable(err));
}

int main(int argc, char **argv)
{
    // This has to come before the test run, or the child would run the whole suite and start
    // children of its own.
    if (argc == 3 && qstrcmp(argv[1], kRegisterArg) == 0) {
        QCoreApplication app(argc, argv);
        return registerTwice(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    AppNavigatorTest test;
    // QTEST_MAIN would normally do this. A main written by hand has to do it itself for test data
    // to be found relative to the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "appnavigatortest.moc"
