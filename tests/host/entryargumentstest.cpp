/*
 * Checks how the raw command line becomes the program's own argument list, and how little of it Qt
 * gets to see. The rows go through collectEntryArguments, which leaves out the program name and
 * keeps number and order of the rest. QtArguments does the opposite and passes on nothing but the
 * name.
 */
#include "host/entryarguments.h"

#include <QTest>

using namespace corvane::host;

class EntryArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void collects_data();
    void collects();
    void qtSeesOnlyTheProgramName();
};

void EntryArgumentsTest::collects_data()
{
    QTest::addColumn<QList<QByteArray>>("argv");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("no arguments") << QList<QByteArray>{"/usr/bin/corvane"} << QStringList{};
    QTest::addRow("two arguments in order")
        << QList<QByteArray>{"/usr/bin/corvane", "https://example.test/", "second"}
        << QStringList{QStringLiteral("https://example.test/"), QStringLiteral("second")};
    QTest::addRow("accented path arrives as the same text")
        << QList<QByteArray>{"corvane", "/home/u/Vid\xc3\xa9os/clip.mp4"}
        << QStringList{QString::fromUtf8("/home/u/Vid\xc3\xa9os/clip.mp4")};
    // The bad argument keeps its place as an empty string, so those after it do not move up.
    QTest::addRow("invalid UTF-8 becomes empty, the others stay")
        << QList<QByteArray>{"corvane", "a", "bad\xff\xfe", "c"}
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")};
    // These three bytes would decode to U+D800, a surrogate, which UTF-8 does not allow.
    QTest::addRow("lone surrogate encoding is invalid")
        << QList<QByteArray>{"corvane", "\xed\xa0\x80"} << QStringList{QString()};
    QTest::addRow("switch-like arguments are kept as text")
        << QList<QByteArray>{"corvane", "--remote-debugging-port=9222", "-platform"}
        << QStringList{QStringLiteral("--remote-debugging-port=9222"), QStringLiteral("-platform")};
}

void EntryArgumentsTest::collects()
{
    QFETCH(QList<QByteArray>, argv);
    QFETCH(QStringList, expected);
    // Holds pointers into the byte arrays of argv, which must stay alive and unchanged until the
    // call returns.
    std::vector<const char *> raw;
    for (const QByteArray &a : argv)
        raw.push_back(a.constData());
    QCOMPARE(collectEntryArguments(int(raw.size()), raw.data()), expected);
}

void EntryArgumentsTest::qtSeesOnlyTheProgramName()
{
    // Shaped like the array main() receives: the count of 4 leaves out the closing null pointer.
    const char *argv[] = {"/opt/corvane/corvane", "--disable-web-security", "-platform", "offscreen", nullptr};
    QtArguments qt(4, argv);
    QCOMPARE(qt.argc(), 1);
    QCOMPARE(QByteArray(qt.argv()[0]), QByteArray("/opt/corvane/corvane"));
    // The shortened list is closed by a null pointer too, so Qt never meets -platform.
    QCOMPARE(qt.argv()[1], nullptr);

    // Even with no arguments a name is supplied, because Qt expects at least one.
    QtArguments none(0, nullptr);
    QCOMPARE(none.argc(), 1);
    QCOMPARE(QByteArray(none.argv()[0]), QByteArray("corvane"));
}

QTEST_GUILESS_MAIN(EntryArgumentsTest)
#include "entryargumentstest.moc"
