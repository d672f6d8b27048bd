/*
 * Runs header values through ContentDisposition::filename() and compares the file name it finds,
 * one table row per case. The expected value is an optional, so "no usable name" is told apart
 * from a name that is empty. Rows share no state and can run alone or in any order.
 */
#include "storage/contentdisposition.h"

#include <QTest>

#include <optional>

using namespace corvane::storage;
using namespace Qt::Literals::StringLiterals;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

class ContentDispositionTest : public QObject {
    Q_OBJECT
private slots:
    void filename_data();
    void filename();
};

void ContentDispositionTest::filename_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<OptText>("expected");
    // The name goes through "%s" because addRow() takes a printf-style format. The optional
    // parameter lets a row pass either a string or std::nullopt.
    const auto row = [](const char *name, const QString &value, const OptText &expected) {
        QTest::addRow("%s", name) << value << expected;
    };
    // The extended form, in the two charsets a recipient reads.
    row("utf-8", u"attachment; filename*=UTF-8''%E2%82%AC%20rates.mp4"_s, u"€ rates.mp4"_s);
    // One byte, A3, is the pound sign here, while the euro sign above takes three bytes in UTF-8.
    row("iso-8859-1", u"attachment; filename*=ISO-8859-1''%A3%20rates.mp4"_s, u"£ rates.mp4"_s);
    row("iso-8859-1 with a language", u"attachment; filename*=iso-8859-1'en'%A3%20rates.mp4"_s, u"£ rates.mp4"_s);
    // The extended form wins even though it comes second.
    row("extended before plain", u"attachment; filename=\"plain.mp4\"; filename*=UTF-8''ext.mp4"_s, u"ext.mp4"_s);
    row("extended quoted", u"attachment; filename*=\"UTF-8''q%20x.mp4\""_s, u"q x.mp4"_s);
    row("unknown charset gives way", u"attachment; filename*=KOI8-R''%C1.mp4; filename=good.mp4"_s, u"good.mp4"_s);
    // G is no hex digit, and one bad escape discards the whole extended value, not just that
    // character.
    row("broken escape gives way", u"attachment; filename*=UTF-8''a%G1.mp4; filename=good.mp4"_s, u"good.mp4"_s);
    // The same A3 byte that is valid in ISO-8859-1 cannot stand alone in UTF-8.
    row("bytes not utf-8 give way", u"attachment; filename*=UTF-8''%A3.mp4; filename=good.mp4"_s, u"good.mp4"_s);
    // With no plain form to fall back on, the undecoded text is not returned either.
    row("broken and alone", u"attachment; filename*=UTF-8''%ZZ"_s, std::nullopt);
    // The plain form: a quoted string keeps its ";" and loses its escapes; a token ends at ";".
    row("quoted with a semicolon", u"inline; filename=\"a;b.pdf\""_s, u"a;b.pdf"_s);
    row("quoted with a parameter-like text", u"attachment; filename=\"x; filename=y.pdf\"; size=3"_s, u"x; filename=y.pdf"_s);
    row("escaped quotes", u"attachment; filename=\"the \\\"plans\\\".pdf\""_s, u"the \"plans\".pdf"_s);
    // The header holds two backslashes, which unescape to one.
    row("escaped backslash", u"attachment; filename=\"a\\\\b.pdf\""_s, u"a\\b.pdf"_s);
    row("token", u"inline; FILENAME = report.pdf ; size=10"_s, u"report.pdf"_s);
    // Percent escapes are decoded only in the extended form.
    row("token with percent signs kept", u"attachment; filename=My%20Song.mp3"_s, u"My%20Song.mp3"_s);
    row("no disposition type", u"filename=\"bare.pdf\""_s, u"bare.pdf"_s);
    // Without a closing quote the value is cut like a token, and the opening quote is dropped.
    row("unclosed quote ends at a semicolon", u"attachment; filename=\"open.pdf; size=3"_s, u"open.pdf"_s);
    row("first of two", u"attachment; filename=first.pdf; filename=second.pdf"_s, u"first.pdf"_s);
    // The parameter name must match whole; a plain search for "filename=" would hit the first one.
    row("another parameter's name", u"attachment; xfilename=evil.exe; filename=good.pdf"_s, u"good.pdf"_s);
    row("text after a quoted string", u"attachment; filename=\"a.pdf\"junk; size=1"_s, u"a.pdf"_s);
    row("empty name", u"attachment; filename=\"\""_s, std::nullopt);
    row("no name", u"attachment"_s, std::nullopt);
    row("nothing", QString(), std::nullopt);
    // Neither part counts: the first has no name before "=", the second no "=" at all.
    row("value without a name", u"attachment; =x.pdf; filename"_s, std::nullopt);
}

void ContentDispositionTest::filename()
{
    QFETCH(QString, value);
    QFETCH(OptText, expected);
    QCOMPARE(ContentDisposition::filename(value), expected);
}

QTEST_GUILESS_MAIN(ContentDispositionTest)
#include "contentdispositiontest.moc"
