#include "programhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A preference entry holding text, as the preferences file keeps it.
QByteArray textEntry(const char *key, const QJsonArray &value)
{
    const QByteArray text = QJsonDocument(value).toJson(QJsonDocument::Compact);
    const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
    return '"' + QByteArray(key) + "\":{\"type\":\"string\",\"value\":" + quoted.mid(1, quoted.size() - 2) + '}';
}

// The page download records in the program's preferences file as it stands.
QJsonArray pageRecords(const ProgramHome &home)
{
    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value("values"_L1).toObject();
    const QString text = values.value("activeDownloads"_L1).toObject().value("value"_L1).toString();
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

} // namespace

// The built program started over a home where the last run left a page download paused: the queue
// brings its task back and the page's record follows it, not failed; a record whose task the queue
// no longer has is failed.
class PageDownloadRestartTest : public QObject {
    Q_OBJECT
private slots:
    void pausedPageDownloadSurvivesTheRestart();
};

void PageDownloadRestartTest::pausedPageDownloadSurvivesTheRestart()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    const QJsonArray tasks{QJsonObject{{"id"_L1, u"t-kept"_s},
                                       {"status"_L1, u"paused"_s},
                                       {"url"_L1, u"http://127.0.0.1:9/kept.bin"_s},
                                       {"fileName"_L1, u"kept.bin"_s},
                                       {"mediaType"_L1, u"application/octet-stream"_s},
                                       {"progress"_L1, 40}}};
    const QJsonArray records{QJsonObject{{"name"_L1, u"kept.bin"_s}, {"progress"_L1, 40}, {"isPaused"_L1, true}, {"taskId"_L1, u"t-kept"_s}},
                             QJsonObject{{"name"_L1, u"lost.bin"_s}, {"progress"_L1, 10}, {"taskId"_L1, u"t-lost"_s}}};
    QVERIFY(home.writePrefs("\"corvane_first_launch_v1\":{\"type\":\"bool\",\"value\":false},"
                            + textEntry("corvane_download_tasks_v1", tasks) + ',' + textEntry("activeDownloads", records)));
    QProcess program;
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(20000))
            program.kill();
        program.waitForFinished();
    });
    // Once the start has settled the records, the lost one is stored failed.
    QTRY_VERIFY_WITH_TIMEOUT(pageRecords(home).size() == 2 && pageRecords(home).at(1).toObject().value("isFailed"_L1).toBool(),
                             60000);
    const QJsonObject kept = pageRecords(home).at(0).toObject();
    QVERIFY(!kept.value("isFailed"_L1).toBool());
    QVERIFY(kept.value("isPaused"_L1).toBool());
    QCOMPARE(kept.value("taskId"_L1).toString(), u"t-kept"_s);
}

QTEST_MAIN(PageDownloadRestartTest)
#include "pagedownloadrestarttest.moc"
