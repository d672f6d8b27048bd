// The developer tools' reading of what a page hands back (records it may have forged, replies
// encoded once more), the source cut, the request rows and the source highlighter.
#include "desktop/devtoolspagestate.h"
#include "i18n/applocale.h"
#include "platform/clipboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using Style = DevToolsPageState::Style;

namespace {

// A text as the engine hands a string value back: its JSON form.
QString asReply(const QString &text)
{
    // A JSON document holds an array or an object at the top, not a bare string, so the text is
    // wrapped in an array first.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: ["a"] has 5 bytes, and the 3 from index 1 are "a" with its quotes.
    // This relies on the compact form, which puts no spaces inside the brackets.
    return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

// Writes runs as style:text joined by bars, so a whole result can be compared as one string. The
// text is not escaped, so a sample containing a bar would be hard to tell apart.
QString runsText(const QList<DevToolsPageState::Run> &runs)
{
    // Indexed by the value of Style, so the order must follow the enum, and a new style needs a
    // name here before a sample produces it.
    static const char *names[] = {"plain", "tag", "attr", "str", "comment"};
    QStringList out;
    for (const auto &run : runs)
        out.append(QLatin1String(names[int(run.style)]) + u':' + run.text);
    return out.join(u'|');
}

} // namespace

// Most of the tests call static functions and need no object; only the clipboard and the status
// line tests construct the page state.
class DevToolsPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void repliesAreDecodedByTheParser();
    void recordsAsThePageHandsThemBack();
    void requestNumbersAreChecked_data();
    void requestNumbersAreChecked();
    void sourceIsCutWithANote();
    void requestRows_data();
    void requestRows();
    void highlight_data();
    void highlight();
    void unclosedOpeningsInALongSourceStayPlain();
    void copyWithoutSourceDoesNothing();
    void statusLinesSpeakTheInterfaceLanguage();
};

void DevToolsPageStateTest::repliesAreDecodedByTheParser()
{
    // The message holds escaped quotes and an escaped backslash, the characters that are escaped
    // again with each further encoding.
    const QString records = uR"([{"level":"log","msg":"say \"hi\" \\ there"}])"_s;
    // Once (the engine's form) and twice (the text encoded again) give the same records.
    QCOMPARE(DevToolsPageState::replyText(asReply(records)), std::optional<QString>(records));
    // Two layers are taken off here and one above. The result is the records' own JSON, which must
    // not be decoded any further by this step.
    QCOMPARE(DevToolsPageState::replyText(asReply(asReply(records))), std::optional<QString>(records));
    QCOMPARE(DevToolsPageState::decodeLogs(*DevToolsPageState::replyText(asReply(asReply(records))))->first().message,
             uR"(say "hi" \ there)"_s);
    QVERIFY(!DevToolsPageState::replyText(u"not json"_s));
    // An evaluation's line.
    QCOMPARE(DevToolsPageState::evalLine(uR"({"ok":true,"value":"undefined"})"_s), std::optional<QString>(u"\u203A undefined"_s));
    QCOMPARE(DevToolsPageState::evalLine(uR"({"ok":false,"error":"boom"})"_s), std::optional<QString>(u"\u2717 boom"_s));
    // Only a real boolean true counts as success. The string "true" leads to the failure mark and
    // the error text, not to the value.
    QCOMPARE(DevToolsPageState::evalLine(uR"({"ok":"true","value":"x","error":"e"})"_s), std::optional<QString>(u"\u2717 e"_s));
    // Valid JSON, but not an object, so there is no line to show.
    QVERIFY(!DevToolsPageState::evalLine(u"[1]"_s));
}

void DevToolsPageStateTest::recordsAsThePageHandsThemBack()
{
    // Defaults for missing fields, numbers only as numbers, and no more than the hook keeps.
    QJsonArray logs;
    // 250 records and one more make 251. The newest 200 are kept, so the first 51 (m0 to m50) go
    // and m51 comes first.
    for (int i = 0; i < 250; ++i)
        logs.append(QJsonObject{{u"msg"_s, u"m%1"_s.arg(i)}});
    logs.append(QJsonObject{{u"level"_s, u"trace"_s}});
    const auto entries = DevToolsPageState::decodeLogs(QString::fromUtf8(QJsonDocument(logs).toJson()));
    QVERIFY(entries);
    QCOMPARE(entries->size(), 200);
    QCOMPARE(entries->first().message, u"m51"_s);
    // This record had no level, so it reads as "log"; the last one had no message and reads as
    // empty.
    QCOMPARE(entries->first().level, u"log"_s);
    QCOMPARE(entries->last().level, u"trace"_s);
    QCOMPARE(entries->last().message, QString());

    // The first record carries its status as a string, which reads as 0, and a time of 12.9, which
    // is cut to 12. A null err counts as no error.
    const auto net = DevToolsPageState::decodeNet(uR"([{"status":"200","ms":12.9},{"kind":"xhr","url":"/u","status":301,"err":null}])"_s);
    QVERIFY(net);
    QCOMPARE(net->at(0).kind, u"?"_s);
    QCOMPARE(net->at(0).method, u"GET"_s);
    QCOMPARE(net->at(0).status, 0);
    QCOMPARE(net->at(0).durationMs, 12);
    QVERIFY(!net->at(1).error);
    QCOMPARE(net->at(1).status, 301);

    QString error;
    QVERIFY(!DevToolsPageState::decodeLogs(uR"({"level":"log"})"_s, &error));
    QCOMPARE(error, u"the records are not a list"_s);
    // One entry that is not an object refuses the whole list, even though the entry before it is
    // good.
    QVERIFY(!DevToolsPageState::decodeNet(uR"([{"kind":"fetch"},7])"_s, &error));
    QCOMPARE(error, u"a record is not an object"_s);
}

// A page writes its own request records: a status or a time no int holds drops that record.
void DevToolsPageStateTest::requestNumbersAreChecked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("read"); // -1: the record is dropped
    // Status and time go through the same limits, so the numbers are repeated for both fields.
    for (const char *field : {"status", "ms"}) {
        const QString name = QString::fromLatin1(field);
        QTest::addRow("%s 1e300", field) << name << u"1e300"_s << -1;
        QTest::addRow("%s -1e300", field) << name << u"-1e300"_s << -1;
        QTest::addRow("%s 2^63", field) << name << u"9223372036854775808"_s << -1;
        // One more than the largest int; the row for 2^31 - 1 shows that the limit itself is still
        // accepted.
        QTest::addRow("%s 2^31", field) << name << u"2147483648"_s << -1;
        QTest::addRow("%s -1", field) << name << u"-1"_s << -1;
        QTest::addRow("%s 2^31 - 1", field) << name << u"2147483647"_s << 2147483647;
        // A fraction is cut off, not rounded: rounding would give 405.
        QTest::addRow("%s 404.7", field) << name << u"404.7"_s << 404;
    }
}

void DevToolsPageStateTest::requestNumbersAreChecked()
{
    QFETCH(QString, field);
    QFETCH(QString, number);
    QFETCH(int, read);
    // The number is pasted in as text, so the parser sees exactly what a page could write.
    const auto net = DevToolsPageState::decodeNet(uR"([{"url":"/a","%1":%2},{"url":"/b","status":200}])"_s.arg(field, number));
    QVERIFY(net);
    // The second record is good. It must survive when the first is dropped, so a bad number costs
    // one record and not the list.
    QCOMPARE(net->size(), read < 0 ? 1 : 2);
    QCOMPARE(net->last().url, u"/b"_s);
    if (read >= 0)
        QCOMPARE(field == u"status"_s ? net->first().status : net->first().durationMs, read);
}

void DevToolsPageStateTest::sourceIsCutWithANote()
{
    const QString whole(DevToolsPageState::kMaxSourceChars, u'a');
    QCOMPARE(DevToolsPageState::cutSource(whole), whole);
    // A source of exactly the limit is returned unchanged. Two characters more are cut and counted
    // in the note, which comes on top of the limit, so the result is longer than the limit.
    QCOMPARE(DevToolsPageState::cutSource(whole + u"bc"_s), whole + u"\n\n/* [Corvane DevTools] truncated 2 more chars */"_s);
}

void DevToolsPageStateTest::requestRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<QString>("line");
    QTest::addColumn<QColor>("dot");
    // Status 0 means that no reply was recorded and shows as a dash. Without an error text the dot
    // has the same colour as a success.
    QTest::addRow("aborted request") << 0 << QString() << u"GET \u00B7 xhr \u00B7 \u2014 \u00B7 5 ms"_s << QColor::fromRgba(0xFF34C759);
    // The same status with an error text: the text is added to the line and decides the colour.
    QTest::addRow("failed fetch") << 0 << u"TypeError: Failed to fetch"_s
                                  << u"GET \u00B7 xhr \u00B7 \u2014 \u00B7 5 ms \u00B7 TypeError: Failed to fetch"_s << QColor::fromRgba(0xFFE5484D);
    QTest::addRow("redirect") << 302 << QString() << u"GET \u00B7 xhr \u00B7 302 \u00B7 5 ms"_s << QColor::fromRgba(0xFFFF9F0A);
    // 400 is the first value with the error colour, and 299 below is the last before the
    // redirects.
    QTest::addRow("client error") << 400 << QString() << u"GET \u00B7 xhr \u00B7 400 \u00B7 5 ms"_s << QColor::fromRgba(0xFFE5484D);
    QTest::addRow("ok") << 299 << QString() << u"GET \u00B7 xhr \u00B7 299 \u00B7 5 ms"_s << QColor::fromRgba(0xFF34C759);
}

void DevToolsPageStateTest::requestRows()
{
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, line);
    QFETCH(QColor, dot);
    DevToolsPageState::NetEntry entry{u"xhr"_s, u"/x"_s, u"GET"_s, status, 5, std::nullopt};
    // The optional is set only for a real text: "no error" and "an empty error" are different
    // values.
    if (!error.isEmpty())
        entry.error = error;
    QCOMPARE(DevToolsPageState::netLine(entry), line);
    QCOMPARE(DevToolsPageState::netDot(entry), dot);
}

void DevToolsPageStateTest::highlight_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("runs");
    // An unquoted value is coloured piece by piece: v1 is taken as a name, while in 10px the
    // digits stay plain because a name cannot start with one, and px is a name again.
    QTest::addRow("tag with attributes")
        << uR"(<a href="x" data-id=v1 w=10px>t</a>)"_s
        << uR"(plain:<|tag:a|plain: |attr:href|plain:=|str:"x"|plain: |attr:data-id|plain:=|attr:v1|plain: |attr:w|plain:=10|attr:px|plain:>t</|tag:a|plain:>)"_s;
    // Markup inside the comment is not looked at, and a quoted run is coloured outside tags too.
    QTest::addRow("comment across lines before a tag")
        << u"x<!-- a\n<b> -->'q'"_s << u"plain:x|comment:<!-- a\n<b> -->|str:'q'"_s;
    // An opening needs a letter straight after the bracket or the slash; a space, a digit or an
    // exclamation mark leaves it plain.
    QTest::addRow("not tags") << u"a < b, <1> and <!doctype html>"_s << u"plain:a < b, <1> and <!doctype html>"_s;
    // The first quote pair closes after the tag, so it swallows it. The single quote never closes,
    // so it stays plain and the c after it is read as a name.
    QTest::addRow("a quoted run across a tag") << u"\"<i>\" <i class='c>"_s << u"str:\"<i>\"|plain: <|tag:i|plain: |attr:class|plain:='|attr:c|plain:>"_s;
    QTest::addRow("unclosed openings stay plain") << u"<!-- x <a \"q"_s << u"plain:<!-- x <a \"q"_s;
}

void DevToolsPageStateTest::highlight()
{
    QFETCH(QString, source);
    QFETCH(QString, runs);
    const auto got = DevToolsPageState::highlight(source);
    QCOMPARE(runsText(got), runs);
    // The styled form shows the source as text.
    const QString html = DevToolsPageState::styledHtml(got, true);
    // The brackets of the source must come out escaped; otherwise the view would treat the shown
    // text as markup.
    QVERIFY(!html.contains(u"<a "_s));
}

void DevToolsPageStateTest::unclosedOpeningsInALongSourceStayPlain()
{
    // 400,000 characters of comment and tag openings that never close: one plain run.
    QString source;
    source.reserve(400000);
    // The piece has 9 characters, so the loop stops after 44,445 rounds at 400,005. Searching the
    // rest of the text again for a closing mark at each opening would take time growing with the
    // square of the length.
    while (source.size() < 400000)
        source += u"<!--<a x="_s;
    const auto runs = DevToolsPageState::highlight(source);
    QCOMPARE(runs.size(), 1);
    // No character may be lost when the failed openings are joined into one run.
    QCOMPARE(runs.first().text.size(), source.size());
}

void DevToolsPageStateTest::copyWithoutSourceDoesNothing()
{
    // Declared before the page state that receives it, so it is still there while the page state
    // is in use.
    platform::FakeClipboard clipboard;
    clipboard.setText(u"before"_s);
    DevToolsPageState tools(clipboard);
    QVERIFY(!tools.copyHtml());
    QCOMPARE(clipboard.text(), u"before"_s);
    QCOMPARE(tools.consoleStatus(), u"0 entries"_s);
    QCOMPARE(tools.networkStatus(), u"0 requests"_s);
}

// The tabs' status lines come from the catalog of the interface language, here German.
void DevToolsPageStateTest::statusLinesSpeakTheInterfaceLanguage()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"de"_s));
    // Sets English again also when a check fails and returns early, as the locale is shared by the
    // whole process.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    DevToolsPageState tools;
    tools.setUrl(QUrl(u"http://127.0.0.1:8080/page"_s));
    QCOMPARE(tools.elementsStatus(), u"Quelle \u00B7 http://127.0.0.1:8080/page"_s);
    QCOMPARE(tools.consoleStatus(), u"Einträge: 0"_s);
    QCOMPARE(tools.networkStatus(), u"Anfragen: 0"_s);
}

QTEST_GUILESS_MAIN(DevToolsPageStateTest)
#include "devtoolspagestatetest.moc"
