/*
 * Pins down how a download's state and failures are named, worded, sorted and shown. Most checks
 * are table-driven: a slot ending in _data declares columns and rows, and the slot of the same
 * name without the suffix runs once per row, fetching the columns by name. A failure travels as a
 * code, sometimes with values attached, and becomes words at the moment it is shown. The app
 * locale behind those words is shared by the whole process, so a test that changes it sets it back
 * to English before it returns.
 */
#include "downloads/downloadtask.h"
#include "downloads/failures.h"
#include "i18n/applocale.h"
#include "i18n/downloadpagestrings.h"

#include <QScopeGuard>
#include <QTest>

using namespace corvane::downloads;

// Qt Test runs the private slots in the order they are declared and treats the _data ones as row
// sources, not as tests. A column name in a _data slot must match the variable name and type in
// QFETCH, or the test stops at run time.
class DownloadTaskTest : public QObject {
    Q_OBJECT
private slots:
    void statusOrder();
    void labels_data();
    void labels();
    void friendlyErrors_data();
    void friendlyErrors();
    void reporting();
    void reportingByCode_data();
    void reportingByCode();
    void failuresShowInTheAppLanguage_data();
    void failuresShowInTheAppLanguage();
    void platformLabels_data();
    void platformLabels();
};

// Ties the numeric order of DownloadStatus to the names. The list is indexed by enum value, so
// "paused" at index 3 must be DownloadStatus(3). Moving a status or inserting one in the middle
// shifts the later ones and fails here. The loop covers just the listed names, so a status added
// at the end needs its name added to the list too.
void DownloadTaskTest::statusOrder()
{
    const QStringList names = {QStringLiteral("queued"), QStringLiteral("downloading"), QStringLiteral("saving"),
                               QStringLiteral("paused"), QStringLiteral("complete"), QStringLiteral("failed"),
                               QStringLiteral("cancelled")};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(statusName(DownloadStatus(i)), names[i]);
        // The way back from name to status must agree with the way out, otherwise a written name
        // would be read as another status.
        QCOMPARE(statusFromName(names[i]), DownloadStatus(i));
    }
    // An unknown name gives an empty result and does not fall back to some default status.
    QVERIFY(!statusFromName(QStringLiteral("done")));
}

void DownloadTaskTest::labels_data()
{
    // The status is kept as a plain int and cast back to the enum in labels().
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("segmented");
    QTest::addColumn<int>("connections");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("locale");
    const int dl = int(DownloadStatus::Downloading);
    // The speed is in KB per second: 2048.0 is divided by 1024 and shown with one decimal as 2.0
    // MB/s. The segmented flag and the 6 connections give the "6x" in front.
    QTest::addRow("six parts fast") << dl << true << 6 << 2048.0 << QString() << QStringLiteral("⚡ 6x · 2.0 MB/s") << QString();
    // With no speed measured yet, the wording replaces the figure but the connection count stays.
    QTest::addRow("six parts starting") << dl << true << 6 << 0.0 << QString() << QStringLiteral("⚡ 6x downloading…") << QString();
    // 0.4 is above zero, so a figure is still shown, rounded to 0 KB/s. The next row has exactly
    // 0.0 and gets the wording instead.
    QTest::addRow("one slow") << dl << false << 1 << 0.4 << QString() << QStringLiteral("0 KB/s") << QString();
    QTest::addRow("one no speed") << dl << false << 1 << 0.0 << QString() << QStringLiteral("Downloading…") << QString();
    QTest::addRow("queued") << int(DownloadStatus::Queued) << false << 1 << 0.0 << QString() << QStringLiteral("Waiting…") << QString();
    QTest::addRow("saving") << int(DownloadStatus::Saving) << false << 1 << 0.0 << QString() << QStringLiteral("Saving to device…") << QString();
    QTest::addRow("paused") << int(DownloadStatus::Paused) << false << 1 << 0.0 << QString() << QStringLiteral("Paused — click to resume") << QString();
    QTest::addRow("complete") << int(DownloadStatus::Complete) << false << 1 << 0.0 << QString() << QStringLiteral("Saved") << QString();
    // Without an error message, a failed task falls back to the bare status word. The next row has
    // a message, and its text takes the place of that word.
    QTest::addRow("failed bare") << int(DownloadStatus::Failed) << false << 1 << 0.0 << QString() << QStringLiteral("Failed") << QString();
    QTest::addRow("failed text") << int(DownloadStatus::Failed) << false << 1 << 0.0 << Failures::serverError()
                                 << QStringLiteral("Server error. Please try again later.") << QString();
    QTest::addRow("cancelled") << int(DownloadStatus::Cancelled) << false << 1 << 0.0 << QString() << QStringLiteral("Cancelled") << QString();
    // In German, from the catalogs.
    QTest::addRow("six parts starting, German") << dl << true << 6 << 0.0 << QString() << QStringLiteral("⚡ 6x wird heruntergeladen…") << QStringLiteral("de");
    // The German rows repeat statuses from above, so a wording that bypasses the catalogs shows up
    // as English text here.
    QTest::addRow("queued, German") << int(DownloadStatus::Queued) << false << 1 << 0.0 << QString() << QStringLiteral("Warten…") << QStringLiteral("de");
    QTest::addRow("paused, German") << int(DownloadStatus::Paused) << false << 1 << 0.0 << QString()
                                    << QStringLiteral("Pausiert – zum Fortsetzen klicken") << QStringLiteral("de");
    QTest::addRow("failed bare, German") << int(DownloadStatus::Failed) << false << 1 << 0.0 << QString() << QStringLiteral("Fehlgeschlagen") << QStringLiteral("de");
    QTest::addRow("cancelled, German") << int(DownloadStatus::Cancelled) << false << 1 << 0.0 << QString() << QStringLiteral("Abgebrochen") << QStringLiteral("de");
}

void DownloadTaskTest::labels()
{
    QFETCH(int, status);
    QFETCH(bool, segmented);
    QFETCH(int, connections);
    QFETCH(double, speed);
    QFETCH(QString, error);
    QFETCH(QString, label);
    QFETCH(QString, locale);
    // Rows without a tag expect English and run in whatever locale is set at that point, so they
    // depend on earlier rows and tests having put English back.
    if (!locale.isEmpty())
        corvane::i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // A failing QCOMPARE returns from the function at once. The guard still runs then, so one
    // failed German row does not spoil the rows after it.
    const auto english = qScopeGuard([] { corvane::i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    DownloadTask task;
    task.status = DownloadStatus(status);
    task.segmented = segmented;
    task.activeConnections = connections;
    task.speed = speed;
    // The message is optional and stays unset for an empty column, so "failed bare" covers a task
    // with no message at all and not one with an empty text.
    if (!error.isEmpty())
        task.errorMessage = error;
    QCOMPARE(task.statusLabel(), label);
}

// The inputs are raw error texts as lower layers might word them, and the expected values are the
// failure constants they are sorted into. The sorting goes by words found in the text: ENOSPC is
// recognised although other words stand before it.
void DownloadTaskTest::friendlyErrors_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");
    QTest::addRow("enospc") << QStringLiteral("write failed: ENOSPC") << Failures::kNoSpace;
    QTest::addRow("permission") << QStringLiteral("Permission denied") << Failures::kPermission;
    QTest::addRow("host") << QStringLiteral("Host unreachable") << Failures::kNetworkError;
    QTest::addRow("tls") << QStringLiteral("TLS handshake") << Failures::kSecureConnection;
    // A text with no known word in it ends up as the generic failure, so the user gets a readable
    // message and not the raw one.
    QTest::addRow("other") << QStringLiteral("boom") << Failures::kGeneric;
}

void DownloadTaskTest::friendlyErrors()
{
    QFETCH(QString, error);
    QFETCH(QString, text);
    QCOMPARE(Failures::friendlyGenericError(error), text);
}

// Reporting is for failures worth looking into. A server error counts as one; a timeout, a missing
// network and an empty text do not.
void DownloadTaskTest::reporting()
{
    QVERIFY(Failures::shouldReport(Failures::serverError()));
    QVERIFY(!Failures::shouldReport(Failures::kTimedOut));
    QVERIFY(!Failures::shouldReport(Failures::noNetwork()));
    QVERIFY(!Failures::shouldReport(QString()));
    // The reportable form keeps scheme, host and path. User info, query and fragment are dropped,
    // since they can carry credentials or personal data that must not end up in a report.
    QCOMPARE(Failures::reportableUrl(QStringLiteral("https://user:pw@cdn.test/a/v.mp4?sig=secret#t")),
             QStringLiteral("https://cdn.test/a/v.mp4"));
}

// Failures are sorted by their code, whatever language their words are in; a text another component
// handed over, which carries none, by its words.
void DownloadTaskTest::reportingByCode_data()
{
    using namespace corvane;
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("reported");
    QTest::addRow("no space") << Failures::kNoSpace << false;
    QTest::addRow("permission") << Failures::kPermission << false;
    QTest::addRow("secure connection") << Failures::kSecureConnection << false;
    QTest::addRow("network error") << Failures::kNetworkError << false;
    QTest::addRow("not found") << Failures::kNotFound << true;
    // This failure has the values 5 and 10 attached to its code, so sorting must work on the code
    // itself and not on a comparison of the whole string.
    QTest::addRow("incomplete") << Failures::incomplete(5, 10) << true;
    QTest::addRow("reset") << Failures::connectionReset() << true;
    // Tasks kept from earlier may hold finished sentences in place of codes. This one must be
    // recognised as a timeout and stay unreported, just like the code.
    QTest::addRow("older English, timed out")
        << QStringLiteral("Connection timed out. Check your internet and try again.") << false;
    QTest::addRow("older English, empty") << QStringLiteral("Download failed — file is empty. The link may have expired.")
                                          << true;
    // The German sentence is taken from the catalogs and not typed here, so the row keeps up with
    // changes to the translation.
    QTest::addRow("older German, no network")
        << i18n::DownloadStrings::getForLocale(i18n::AppLocale::fromTag(QStringLiteral("de")), Failures::noNetwork())
        << false;
    // No catalog sentence matches this text, so its words decide: a cancel is the user's choice
    // and not reported. The next text has no such word and is reported.
    QTest::addRow("another component's cancel") << QStringLiteral("Cancelled by the user") << false;
    QTest::addRow("another component's failure") << QStringLiteral("HTTP 500") << true;
}

void DownloadTaskTest::reportingByCode()
{
    QFETCH(QString, failure);
    QFETCH(bool, reported);
    QCOMPARE(Failures::shouldReport(failure), reported);
}

// A task keeps a failure's code; the downloads list shows it in the language of the moment, older
// versions' kept words included, and a text handed over by another component as it came.
void DownloadTaskTest::failuresShowInTheAppLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    // The text mixes two placeholder styles, markup and a right-to-left override character. It
    // must come out unchanged, so filling in, escaping or stripping any part of it would fail the
    // row.
    const QString hostile = QStringLiteral("Server said {n} %1 <b>bold</b> \u202Eevil");
    QTest::addRow("English") << "en" << Failures::kNotFound << QStringLiteral("File not found. The link may have expired.");
    QTest::addRow("German") << "de" << Failures::kNotFound
                            << QStringLiteral("Datei nicht gefunden. Der Link ist möglicherweise abgelaufen.");
    // The values travel with the code and are put into the German sentence: 5 received, 10
    // expected.
    QTest::addRow("German, with values") << "de" << Failures::incomplete(5, 10)
                                         << QStringLiteral("Der Download ist unvollständig (5 von 10 Bytes). Bitte versuche es erneut.");
    // The caller passes just the attempt, 2. The limit of 3 in the sentence is not an argument
    // here.
    QTest::addRow("German retry") << "de" << Failures::retrying(2) << QStringLiteral("Neuer Versuch… (Versuch 2 von 3)");
    QTest::addRow("Arabic") << "ar" << Failures::kGeneric << QStringLiteral("فشل التنزيل. يُرجى المحاولة مرة أخرى.");
    QTest::addRow("older English, German screen")
        << "de" << QStringLiteral("Download failed — the server did not honour the range request. Please try again.")
        << QStringLiteral("Download fehlgeschlagen – der Server hat die Bereichsanfrage nicht beachtet. Bitte versuche es erneut.");
    // The sentence is matched with its numbers left open: 7 and 9 are read out of the English
    // words and put into the German ones.
    QTest::addRow("older English with values, German screen")
        << "de" << QStringLiteral("Download is incomplete (got 7 of 9 bytes). Please try again.")
        << QStringLiteral("Der Download ist unvollständig (7 von 9 Bytes). Bitte versuche es erneut.");
    // Recognition works from German as well, so kept words follow the screen language in both
    // directions.
    QTest::addRow("older German, English screen")
        << "en" << QStringLiteral("Der Server hat den Download vorzeitig beendet. Bitte versuche es erneut.")
        << QStringLiteral("The server ended the download early. Please try again.");
    QTest::addRow("another component's text") << "de" << hostile << hostile;
    // This and the next two rows resemble codes but do not fit what their code expects: values
    // that are not numbers, one value too many, and none at all. Such a text is treated like any
    // foreign text and shown as it came, so placeholders or markup never get into a translated
    // sentence.
    QTest::addRow("a code with a placeholder for a value") << "de" << QStringLiteral("failure_incomplete?got={n}&total=%1")
                                                           << QStringLiteral("failure_incomplete?got={n}&total=%1");
    QTest::addRow("a code with a value too many") << "de" << QStringLiteral("failure_retrying?attempt=2&x=%3Cb%3E")
                                                  << QStringLiteral("failure_retrying?attempt=2&x=%3Cb%3E");
    QTest::addRow("a code missing its value") << "de" << QStringLiteral("failure_retrying")
                                              << QStringLiteral("failure_retrying");
}

void DownloadTaskTest::failuresShowInTheAppLanguage()
{
    using namespace corvane;
    QFETCH(QString, locale);
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    // The locale is set before the label is asked for, because the words are chosen at that
    // moment.
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    DownloadTask task;
    task.status = DownloadStatus::Failed;
    task.errorMessage = kept;
    QCOMPARE(task.statusLabel(), shown);
    // Reads errorMessage through the meta-object, the way QML reads a gadget's property. That
    // route gives the translated words, while the C++ member of the same name below still holds
    // the code.
    QCOMPARE(DownloadTask::staticMetaObject.property(DownloadTask::staticMetaObject.indexOfProperty("errorMessage"))
                 .readOnGadget(&task)
                 .toString(),
             shown);
    // Showing a failure must not overwrite what the task keeps. Were the German words stored in
    // place of the code, a later change of language would have to recognise them again.
    QCOMPARE(task.errorMessage, std::optional<QString>(kept));
}

void DownloadTaskTest::platformLabels_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("label");
    // The label comes from a part inside the host and not from the host as a whole, which differs
    // from server to server.
    QTest::addRow("youtube") << QStringLiteral("https://rr3.googlevideo.youtu.example/v") << QStringLiteral("youtube");
    QTest::addRow("www dropped") << QStringLiteral("https://www.Example.org/v") << QStringLiteral("example.org");
    // This address has a scheme but no host to name, so a fixed label stands in.
    QTest::addRow("no host") << QStringLiteral("blob:xyz") << QStringLiteral("browser");
}

void DownloadTaskTest::platformLabels()
{
    QFETCH(QString, url);
    QFETCH(QString, label);
    QCOMPARE(Failures::platformLabelFor(url), label);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(DownloadTaskTest)
#include "downloadtasktest.moc"
