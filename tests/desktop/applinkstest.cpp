#include "desktop/applinks.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace corvane;
using desktop::AppInstanceChannel;
using desktop::AppLinks;

namespace {

// A later start of the program: it hands its arguments over from a thread of its own (the hand-over
// blocks), while the running program's channel answers on this thread's event loop.
bool handOverFromAnotherStart(const QString &socket, const QStringList &arguments)
{
    bool took = false;
    const std::unique_ptr<QThread> start(
        QThread::create([&took, socket, arguments] { took = AppInstanceChannel::handOver(socket, arguments, 10000); }));
    start->start();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(start->isFinished(), 30000); }();
    start->wait();
    return took;
}

} // namespace

// What later starts of the program hand over, as the running one passes it on.
class AppLinksTest : public QObject {
    Q_OBJECT
private slots:
    void handedOverArgumentsWaitForTheIntake();
    void startsMeetOnlyWithinTheirProfile_data();
    void startsMeetOnlyWithinTheirProfile();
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

enum class LaterStart { SameFolder,
                        SameFolderByLink,
                        OtherFolder };

void AppLinksTest::startsMeetOnlyWithinTheirProfile_data()
{
    QTest::addColumn<int>("later");
    QTest::addColumn<bool>("meets");
    QTest::addRow("the same data folder") << int(LaterStart::SameFolder) << true;
    QTest::addRow("the same data folder by a link") << int(LaterStart::SameFolderByLink) << true;
    QTest::addRow("another data folder") << int(LaterStart::OtherFolder) << false;
}

// A later start hands its arguments to the running program of its own profile (its app-data
// folder, however it is spelled), never to one of another profile (tests beside each other, a
// second HOME), which keeps its own owner-only socket.
void AppLinksTest::startsMeetOnlyWithinTheirProfile()
{
    QFETCH(int, later);
    QFETCH(bool, meets);
    QTemporaryDir homes;
    QVERIFY(homes.isValid());
    // A runtime folder of this test's own (mode 0700), as a session gives each user.
    const QString runtime = homes.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const auto restore = qScopeGuard([&] {
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
    const QString running = homes.filePath(QStringLiteral("one/data/corvane"));
    // Long enough that its path could never fit in a socket address itself.
    const QString other = homes.filePath(QStringLiteral("two/") + QString(150, u'd') + QStringLiteral("/corvane"));
    QVERIFY(QDir().mkpath(running));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile::link(running, homes.filePath(QStringLiteral("link"))));
    const QString laterFolder = later == int(LaterStart::SameFolder)         ? running
                                : later == int(LaterStart::SameFolderByLink) ? homes.filePath(QStringLiteral("link"))
                                                                             : other;

    AppInstanceChannel first;
    const QString socket = AppInstanceChannel::pathFor(running);
    QVERIFY(first.listen(socket));
    QCOMPARE(QFileInfo(socket).permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QSignalSpy activations(&AppLinks::instance(), &AppLinks::activationRequested);

    const QString laterSocket = AppInstanceChannel::pathFor(laterFolder);
    QVERIFY(laterSocket.startsWith(runtime + u'/'));
    QVERIFY(QFile::encodeName(laterSocket).size() < 108);
    QCOMPARE(handOverFromAnotherStart(laterSocket, {}), meets);
    QCOMPARE(activations.size(), meets ? 1 : 0);
    QCOMPARE(laterSocket == socket, meets);
    if (meets)
        return;
    // The other profile's start runs on its own beside the first, and each is reached on its own.
    AppInstanceChannel second;
    QVERIFY(second.listen(laterSocket));
    QVERIFY(QFileInfo::exists(socket));
    QVERIFY(handOverFromAnotherStart(socket, {}));
    QVERIFY(handOverFromAnotherStart(laterSocket, {}));
    QCOMPARE(activations.size(), 2);
}

QTEST_GUILESS_MAIN(AppLinksTest)
#include "applinkstest.moc"
