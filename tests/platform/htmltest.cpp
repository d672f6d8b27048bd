#include "platform/html.h"

#include "support/heldhtmlreader.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

class HtmlTest : public QObject {
    Q_OBJECT
private slots:
    void selectors_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("tag") << u"p"_s << QStringList{u"p1"_s, u"p2"_s, u"p3"_s};
        QTest::addRow("tag any case") << u"P"_s << QStringList{u"p1"_s, u"p2"_s, u"p3"_s};
        QTest::addRow("id") << u"#p2"_s << QStringList{u"p2"_s};
        QTest::addRow("class among several") << u".b"_s << QStringList{u"p1"_s, u"d1"_s, u"p3"_s};
        QTest::addRow("tag and class") << u"div.b"_s << QStringList{u"d1"_s};
        QTest::addRow("attribute present") << u"[data-x]"_s << QStringList{u"m1"_s, u"p2"_s};
        QTest::addRow("attribute value quoted") << u"meta[property=\"og:url\"]"_s << QStringList{u"m1"_s};
        QTest::addRow("attribute value bare") << u"meta[itemprop=uploadDate]"_s << QStringList{u"m2"_s};
        QTest::addRow("value must match whole") << u"meta[property=og]"_s << QStringList{};
        QTest::addRow("descendant") << u"section p"_s << QStringList{u"p2"_s, u"p3"_s};
        QTest::addRow("deep descendant") << u"body section span"_s << QStringList{u"s1"_s};
        QTest::addRow("list in document order") << u"#p3, meta[itemprop=uploadDate], #d1"_s << QStringList{u"m2"_s, u"d1"_s, u"p3"_s};
        QTest::addRow("element once") << u"p, .b"_s << QStringList{u"p1"_s, u"d1"_s, u"p2"_s, u"p3"_s};
        QTest::addRow("star") << u"section *"_s << QStringList{u"p2"_s, QString(), u"p3"_s, u"s1"_s};
        QTest::addRow("broken") << u"p["_s << QStringList{};
        QTest::addRow("empty") << u""_s << QStringList{};
    }

    void selectors()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, ids);
        const auto document = HtmlDocument::parse(QStringLiteral(
            "<html><head><meta id=m1 property=\"og:url\" data-x content=u><meta id=m2 itemprop=uploadDate content=\"2021-01-02\"></head>"
            "<body><p id=p1 class=\"a b\">one</p><div id=d1 class=b>"
            "<section><p id=p2 data-x>two <b>bold</b></p><p id=p3 class='b'>three <span id=s1>x</span></p></section></div></body></html>"));
        QStringList found;
        for (const HtmlElement &element : document.select(selector))
            found << element.attribute(QStringLiteral("id"));
        QCOMPARE(found, ids);
        const auto first = document.selectFirst(selector);
        QCOMPARE(first.has_value(), !ids.isEmpty());
        if (first)
            QCOMPARE(first->attribute(QStringLiteral("id")), ids.first());
    }

    void textAttributesAndScope()
    {
        const auto document = HtmlDocument::parse(QStringLiteral(
            "<div id=outer><p>a<b>b</b>c</p></div><p id=x>d</p><script>var x = \"<p>\";</script>"));
        QCOMPARE(document.selectFirst(QStringLiteral("#outer"))->text(), QStringLiteral("abc"));
        QCOMPARE(document.select(QStringLiteral("script")).first().text(), QStringLiteral("var x = \"<p>\";"));
        // Scoped to the element: the outer p is not below #outer.
        QCOMPARE(document.selectFirst(QStringLiteral("#outer"))->select(QStringLiteral("p")).size(), 1);
        QVERIFY(document.selectFirst(QStringLiteral("#x"))->hasAttribute(QStringLiteral("ID")));
        QCOMPARE(document.selectFirst(QStringLiteral("#x"))->attribute(QStringLiteral("missing")), QString());
        QVERIFY(document.body().has_value());
        QVERIFY(document.source().startsWith(QStringLiteral("<div id=outer>")));
    }

    // A second html or body tag gives its attributes to the element already made, which came with
    // none: they are kept.
    void attributesGivenLaterAreKept()
    {
        const auto document = HtmlDocument::parse(u"<html><head></head><body><p id=a>x</p><html lang=en data-late><body class=late><p>y"_s);
        QVERIFY(!document.error());
        QCOMPARE(document.selectFirst(u"html"_s)->attribute(u"lang"_s), u"en"_s);
        QVERIFY(document.selectFirst(u"html"_s)->hasAttribute(u"data-late"_s));
        QCOMPARE(document.body()->attribute(u"class"_s), u"late"_s);
        QCOMPARE(document.select(u"p"_s).size(), 2);
        QCOMPARE(document.selectFirst(u"#a"_s)->text(), u"x"_s);
    }

    // A script read for its code gives its own text once: in svg or math a script or a style can
    // hold more of them, and a page of thousands nested around one big text would otherwise
    // hand a caller reading each script the whole text again, thousands of times over.
    void scriptTextIsItsOwn_data()
    {
        QTest::addColumn<QString>("island");
        QTest::addColumn<QString>("tag");
        QTest::addRow("scripts in svg") << u"svg"_s << u"script"_s;
        QTest::addRow("scripts in math") << u"math"_s << u"script"_s;
        QTest::addRow("styles in svg") << u"svg"_s << u"style"_s;
        QTest::addRow("styles in math") << u"math"_s << u"style"_s;
    }

    void scriptTextIsItsOwn()
    {
        QFETCH(QString, island);
        QFETCH(QString, tag);
        const int nested = 2'000;
        const QString body(200'000, u'x');
        const QString html = u"<body><"_s + island + u'>' + repeated(u'<' + tag + u'>', nested) + body;
        const auto document = HtmlDocument::parse(html);
        QVERIFY(!document.error());
        const QList<HtmlElement> found = document.select(tag);
        QCOMPARE(found.size(), nested);
        qint64 read = 0;
        for (const HtmlElement &element : found)
            read += element.text().size();
        // Every character of the page once, not once for each element around it.
        QCOMPARE(read, qint64(body.size()));
        QCOMPARE(found.last().text(), body);
        QCOMPARE(found.first().text(), QString());
        // Around the island, text still gathers whole.
        QCOMPARE(document.body()->text(), body);
    }

    void deepNestingDoesNotOverflow()
    {
        QString html;
        for (int i = 0; i < 5000; ++i)
            html += QStringLiteral("<span>");
        html += QStringLiteral("<i id=deep>x</i>");
        const auto document = HtmlDocument::parse(html);
        QCOMPARE(document.select(QStringLiteral("#deep")).size(), 1);
        QVERIFY(!document.error());
    }

    // Pages whose parse grows far faster than the page: each parse runs in the reader helper, which
    // is killed when it goes past its memory or processor time, and the document then holds nothing
    // and says the page is too complex. Sizes at which the parse would take many times its budget.
    void hostilePagesAreTooComplex_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addRow("unclosed divs") << repeated(u"<div>"_s, 100'000);
        QTest::addRow("span around a div it cannot close") << repeated(u"<span><div></span>"_s, 80'000);
        QTest::addRow("style in a select, then divs")
            << repeated(u"<select><style></select>"_s, 8'000) + repeated(u"<div>"_s, 120'000);
        QString formatting = u"<div>"_s;
        for (int i = 0; i < 1000; ++i)
            formatting += u"<b a%1>"_s.arg(i);
        QTest::addRow("a thousand formatting elements reopened") << formatting + u"</div>"_s + repeated(u"<div>x</div>"_s, 2'000);
        QString attributes = u"<p"_s;
        for (int i = 0; i < 40'000; ++i)
            attributes += u" a%1"_s.arg(i);
        QTest::addRow("one tag with many attributes") << attributes + u">"_s;
        QTest::addRow("end tags under deep nesting") << repeated(u"<span>"_s, 5'990) + repeated(u"</x>"_s, 400'000);
    }

    void hostilePagesAreTooComplex()
    {
        QFETCH(QString, html);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"The page is too complex to read"_s));
        const auto document = HtmlDocument::parse(html);
        const auto error = document.error();
        QVERIFY(error);
        QCOMPARE(error->code, HtmlParseError::Code::TooComplex);
        QVERIFY(!document.root());
        QVERIFY(document.select(u"div"_s).isEmpty());
        QCOMPARE(document.source(), html);
        QCOMPARE(readerHelpers(), QList<int>());
    }

    // Ordinary large pages: inline scripts, then many shallow elements, the video at the end (a
    // nesting estimate that kept each script open cut the first before its video; the larger ones'
    // trees need more than a parse could take from the C library's allocator within the helper's
    // memory, and the last two more than the helper's arena took while it gave every node, a text's
    // as an element's, gumbo's whole node block); and a long table of unclosed cells.
    void ordinaryLargePagesParseWhole_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("scripts");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("atLeast");
        const auto ordinary = [](int scripts, int rows) {
            QString html = u"<!doctype html><html><head><title>t</title></head><body>"_s;
            for (int i = 0; i < scripts; ++i)
                html += u"<script>var s%1 = \"<div><span>\"; for (var i = 0; i < 10; i++) {}"_s.arg(i) + QString(1000, u'x')
                        + u"</script>"_s;
            return html + repeated(u"<div class=row><a href=/v>x</a><b>y</b></div>"_s, rows)
                   + u"<video src='/clip.mp4'></video></body></html>"_s;
        };
        QTest::addRow("2 MB, 300 scripts, 165,000 elements") << ordinary(300, 55'000) << 300 << u"div.row"_s << 55'000 << 2'000'000;
        QTest::addRow("11 MB, 1,200 scripts, 660,000 elements")
            << ordinary(1'200, 220'000) << 1'200 << u"div.row"_s << 220'000 << 11'000'000;
        QTest::addRow("12 MB, 1,300 scripts, 715,000 elements")
            << ordinary(1'300, 238'333) << 1'300 << u"div.row"_s << 238'333 << 12'000'000;
        QTest::addRow("8.5 MB table, 120,000 rows of 5 unclosed cells")
            << u"<table>"_s + repeated(u"<tr><td>120000<td><a href=/rows/120000>row</a><td>x<td>12.5<td>done ok\n"_s, 120'000)
                   + u"</table><video src='/clip.mp4'>"_s
            << 0 << u"td"_s << 600'000 << 8'500'000;
    }

    void ordinaryLargePagesParseWhole()
    {
        QFETCH(QString, html);
        QFETCH(int, scripts);
        QFETCH(QString, selector);
        QFETCH(int, count);
        QFETCH(int, atLeast);
        QVERIFY(html.size() >= atLeast);
        const auto document = HtmlDocument::parse(html);
        QVERIFY(!document.error());
        QCOMPARE(document.select(u"script"_s).size(), scripts);
        QCOMPARE(document.select(selector).size(), count);
        const auto video = document.selectFirst(u"video"_s);
        QVERIFY(video);
        QCOMPARE(video->attribute(u"src"_s), u"/clip.mp4"_s);
    }

    // The owner of a parse stops it from another thread: the parse ends with nothing and the helper
    // that held its memory is gone. The helper holds at the gate beside this test until it is
    // ended, so the parse is under way however fast the machine.
    void stoppedParseEndsAndFreesItsMemory()
    {
        // Text under deep nesting with a formatting element open: each character is checked against
        // every open element and asks for no memory, so only the processor limit (16 s here) ends it.
        const QString html = QLatin1String(corvane::testsupport::kHoldTheReader) + repeated(u"<div>"_s, 6'000) + u"<b>"_s
                             + QString(8'000'000, u'x');
        const HtmlParseStop stop;
        std::optional<HtmlDocument> parsed;
        std::atomic_bool done = false;
        std::thread parsing([&] {
            parsed = HtmlDocument::parse(html, stop);
            done = true;
        });
        // The helper has the page and holds.
        QTRY_COMPARE_WITH_TIMEOUT(corvane::testsupport::heldHtmlReaders().size(), 1, 20000);
        const int helper = corvane::testsupport::heldHtmlReaders().first();
        QCOMPARE(readerHelpers(), QList<int>{helper});
        stop.stop();
        QTRY_VERIFY(done.load());
        parsing.join();
        QVERIFY(parsed->error());
        QCOMPARE(parsed->error()->code, HtmlParseError::Code::Cancelled);
        QVERIFY(!parsed->root());
        QVERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(helper)));
        QCOMPARE(readerHelpers(), QList<int>());
    }

    // Flat pages with many tags that close their open sibling, or self-closing drawing elements,
    // stay well below the caps: the estimate must not count them as nesting.
    void flatPagesAreNotCut_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("selector");
        QTest::addRow("unclosed paragraphs") << u"<p>x"_s << QString() << u"p"_s;
        QTest::addRow("unclosed list items") << u"<li>x"_s << u"<ul>"_s << u"li"_s;
        QTest::addRow("unclosed rows and cells") << u"<tr><td>x<td>y"_s << u"<table>"_s << u"tr"_s;
        QTest::addRow("unclosed options") << u"<option>x"_s << u"<select>"_s << u"option"_s;
        QTest::addRow("closed divs") << u"<div><span>x</span></div>"_s << QString() << u"div"_s;
        QTest::addRow("self-closing paths") << u"<path d='M0 0'/>"_s << u"<svg>"_s << u"path"_s;
        QTest::addRow("tags in a script") << u"<div>"_s << u"<script>"_s << u"script"_s;
        QTest::addRow("tags in a comment") << u"<div>"_s << u"<!--"_s << u"div"_s;
        QTest::addRow("closed links") << u"<a href='x>y'>x</a>"_s << QString() << u"a"_s;
    }

    void flatPagesAreNotCut()
    {
        QFETCH(QString, unit);
        QFETCH(QString, prefix);
        QFETCH(QString, selector);
        const int copies = 20'000;
        QString html = prefix;
        for (int i = 0; i < copies; ++i)
            html += unit;
        const auto document = HtmlDocument::parse(html);
        QVERIFY(!document.error());
        const int found = document.select(selector).size();
        if (prefix == QLatin1String("<script>"))
            QCOMPARE(found, 1);
        else if (prefix == QLatin1String("<!--"))
            QCOMPARE(found, 0);
        else
            QCOMPARE(found, copies);
    }

    // The helper's parent goes, under a process that adopts orphans as a session manager or a
    // container's init does (not the system's first process): the helper must end at once, not
    // read and parse on until its processor limit. Gone before the helper starts, no parent-death
    // signal can reach it; the helper's own check of who its parent is must end it.
    void helperEndsWhenItsParentIsGone_data()
    {
        QTest::addColumn<bool>("goneBeforeStart");
        QTest::addColumn<int>("expected"); // the helper's exit status, or minus the signal that ended it
        QTest::addRow("parent gone before the helper starts") << true << 3;
        QTest::addRow("parent killed while the helper reads") << false << -SIGKILL;
    }

    void helperEndsWhenItsParentIsGone()
    {
        QFETCH(bool, goneBeforeStart);
        QFETCH(int, expected);
        const QByteArray helper = QByteArrayLiteral(CORVANE_HTML_READER_BUILD_PATH);
        QVERIFY(QFileInfo(QString::fromLocal8Bit(helper)).isExecutable());
        // The page never ends: the helper reads it for as long as it runs.
        int page[2];
        int report[2];  // the parent's pid, then each end the adopter reaps
        int started[2]; // the helper's pid, before it starts
        QCOMPARE(pipe2(page, O_CLOEXEC), 0);
        QCOMPARE(pipe2(report, O_CLOEXEC), 0);
        QCOMPARE(pipe2(started, O_CLOEXEC), 0);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        QVERIFY(devNull >= 0);
        const QByteArray memory = QByteArray::number(HtmlDocument::kMaxParseMemory);
        // Only calls that are safe after a fork run in the children.
        const pid_t adopter = fork();
        QVERIFY(adopter >= 0);
        if (adopter == 0) {
            prctl(PR_SET_CHILD_SUBREAPER, 1);
            const pid_t parent = fork();
            if (parent == 0) {
                const pid_t self = getpid();
                const pid_t reader = fork();
                if (reader == 0) {
                    if (goneBeforeStart) {
                        while (getppid() == self) {
                            const timespec pause{0, 1'000'000};
                            nanosleep(&pause, nullptr);
                        }
                    }
                    char parentText[24];
                    int at = int(sizeof parentText) - 1;
                    parentText[at] = 0;
                    for (pid_t rest = self; rest > 0 || at == int(sizeof parentText) - 1; rest /= 10)
                        parentText[--at] = char('0' + rest % 10);
                    const pid_t readerPid = getpid();
                    if (::write(started[1], &readerPid, sizeof readerPid) != sizeof readerPid)
                        _exit(120);
                    dup2(page[0], STDIN_FILENO);
                    dup2(devNull, STDOUT_FILENO);
                    char *argv[] = {const_cast<char *>(helper.constData()), const_cast<char *>(memory.constData()),
                                    const_cast<char *>("60"), parentText + at, nullptr};
                    execv(helper.constData(), argv);
                    _exit(121);
                }
                if (goneBeforeStart)
                    _exit(0);
                while (true)
                    pause();
            }
            const pid_t parentPid = parent;
            if (::write(report[1], &parentPid, sizeof parentPid) != sizeof parentPid)
                _exit(122);
            // Reaps the parent and then the helper it adopted, saying how each ended.
            while (true) {
                int status = 0;
                const pid_t ended = waitpid(-1, &status, 0);
                if (ended < 0 && errno == EINTR)
                    continue;
                if (ended < 0)
                    _exit(0);
                const int how = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                const int line[2] = {int(ended), how};
                if (::write(report[1], line, sizeof line) != sizeof line)
                    _exit(123);
            }
        }
        ::close(report[1]);
        ::close(started[1]);
        ::close(page[0]);
        ::close(devNull);
        auto readInts = [&](int from, int *into, int count) {
            QByteArray got;
            QElapsedTimer waited;
            waited.start();
            while (got.size() < qsizetype(count * sizeof(int)) && waited.elapsed() < 10'000) {
                pollfd readable{from, POLLIN, 0};
                if (::poll(&readable, 1, 100) > 0) {
                    char buffer[64];
                    const ssize_t n = ::read(from, buffer, std::min<std::size_t>(sizeof buffer, count * sizeof(int) - got.size()));
                    if (n <= 0)
                        break;
                    got.append(buffer, n);
                }
            }
            if (got.size() != qsizetype(count * sizeof(int)))
                return false;
            std::memcpy(into, got.constData(), got.size());
            return true;
        };
        int parent = 0;
        int reader = 0;
        const bool running = readInts(report[0], &parent, 1) && readInts(started[0], &reader, 1);
        if (running && !goneBeforeStart) {
            // The helper is waiting for more of the page; then its parent is killed.
            auto waitingToRead = [&] {
                QFile stat(u"/proc/%1/stat"_s.arg(reader));
                if (!QFile(u"/proc/%1/exe"_s.arg(reader)).symLinkTarget().endsWith(u"/corvane-html-reader"_s)
                    || !stat.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray fields = stat.readAll();
                const qsizetype name = fields.lastIndexOf(')');
                return name > 0 && fields.mid(name + 2, 1) == "S";
            };
            QTRY_VERIFY(waitingToRead());
            ::kill(parent, SIGKILL);
        }
        // The adopter reports the parent's end and then the helper's.
        QMap<int, int> ends;
        for (int i = 0; running && i < 2; ++i) {
            int line[2] = {};
            if (!readInts(report[0], line, 2))
                break;
            ends.insert(line[0], line[1]);
        }
        if (reader > 0 && !ends.contains(reader))
            ::kill(reader, SIGKILL);
        ::close(page[1]);
        ::kill(adopter, SIGKILL);
        while (waitpid(adopter, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(report[0]);
        ::close(started[0]);
        QVERIFY(running);
        QVERIFY2(ends.contains(reader), "the helper ran on after its parent was gone");
        QCOMPARE(ends.value(reader), expected);
    }

    // The tree builder's work grows with its tokens times the depth of its open elements; the
    // helper ends a page whose work outgrows it at once (exit status 4), however long its processor
    // limit, while deep and large ordinary pages parse whole.
    void helperBoundsTheTreeBuildersWork_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("status");
        QTest::addRow("span around a div it cannot close, 1.4 MB") << repeated(u"<span><div></span>"_s, 80'000) << 4;
        QTest::addRow("style in a select, then divs") << repeated(u"<select><style></select>"_s, 16'000) + repeated(u"<div>"_s, 80'000) << 4;
        QTest::addRow("1 MB of paragraphs 1,000 elements deep")
            << repeated(u"<div>"_s, 1'000) + repeated(u"<p class=a>x <b>y</b></p>"_s, 40'000) << 0;
        QString ordinary = u"<!doctype html><html><body>"_s;
        for (int i = 0; i < 300; ++i)
            ordinary += u"<script>var s = 1;"_s + QString(1000, u'x') + u"</script>"_s;
        QTest::addRow("2 MB ordinary page") << ordinary + repeated(u"<div class=row><a href=/v>x</a><b>y</b></div>"_s, 55'000) << 0;
        // Attributes: each new name is compared with those of its tag before it, and a repeated
        // html or body tag's with all that element has gathered.
        const auto names = [](const QString &tag, int count, const QString &then) {
            QString out = u'<' + tag;
            for (int i = 0; i < count; ++i)
                out += u" a%1"_s.arg(i);
            return out + then;
        };
        QString htmlRepeated;
        QString bodyRepeated;
        for (int i = 0; i < 20'000; ++i) {
            htmlRepeated += u"<html a%1>"_s.arg(i);
            bodyRepeated += u"<body a%1><i>x</i>"_s.arg(i);
        }
        QTest::addRow("html given again with new attributes") << htmlRepeated << 4;
        QTest::addRow("body given again with new attributes, elements between") << bodyRepeated << 4;
        QTest::addRow("one tag of 8,500 attributes") << names(u"p"_s, 8'500, u">"_s) << 4;
        QTest::addRow("one tag naming its attributes again")
            << names(u"p"_s, 100, repeated(u" a99"_s, 400'000) + u'>') << 4;
        QTest::addRow("200 attributes on one tag") << names(u"p"_s, 200, u">x</p>"_s) + repeated(u"<p class=a>x</p>"_s, 1'000) << 0;
        QTest::addRow("html and body given again, as pages do")
            << u"<html lang=en><body class=a>"_s
                   + repeated(u"<p>x</p><html lang=fr data-x=1><body class=b id=c>"_s, 2'000)
            << 0;
        // End tags under deep nesting place nothing: their work counts against the page read so far,
        // not against a long page after them; a comment placed after the body leaves them as deep.
        const QString deep = repeated(u"<span>"_s, 5'990);
        const QString tail(4'000'000, u'y');
        QTest::addRow("end tags under deep nesting, a long text after")
            << deep + repeated(u"</x>"_s, 25'000) + tail << 4;
        QTest::addRow("end tags under deep nesting after a comment past the body")
            << deep + u"</body><!---->"_s + repeated(u"</x>"_s, 25'000) + tail << 4;
    }

    void helperBoundsTheTreeBuildersWork()
    {
        QFETCH(QString, html);
        QFETCH(int, status);
        QProcess helper;
        helper.start(QStringLiteral(CORVANE_HTML_READER_BUILD_PATH),
                     {QString::number(HtmlDocument::kMaxParseMemory), u"120"_s, QString::number(QCoreApplication::applicationPid())});
        QVERIFY(helper.waitForStarted());
        helper.write(html.toUtf8());
        helper.closeWriteChannel();
        QByteArray tree;
        QElapsedTimer waited;
        waited.start();
        while (helper.state() != QProcess::NotRunning && waited.elapsed() < 120'000) {
            helper.waitForReadyRead(100);
            tree += helper.readAllStandardOutput();
        }
        QCOMPARE(helper.state(), QProcess::NotRunning);
        tree += helper.readAllStandardOutput();
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), status);
        QCOMPARE(tree.isEmpty(), status != 0);
    }

    // The helper run by hand, or with arguments the program would never pass, reads nothing: its
    // limits are whole numbers within what the system can enforce, and its parent is this process.
    void helperRefusesArgumentsItCannotHold_data()
    {
        const QString memory = QString::number(HtmlDocument::kMaxParseMemory);
        const QString self = QString::number(QCoreApplication::applicationPid());
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addRow("none") << QStringList{} << 2;
        QTest::addRow("no parent") << QStringList{memory, u"2"_s} << 2;
        QTest::addRow("one too many") << QStringList{memory, u"2"_s, self, u"x"_s} << 2;
        QTest::addRow("parent not a number") << QStringList{memory, u"2"_s, u"abc"_s} << 3;
        QTest::addRow("parent with trailing text") << QStringList{memory, u"2"_s, self + u"x"_s} << 3;
        QTest::addRow("another process as parent") << QStringList{memory, u"2"_s, u"1"_s} << 3;
        QTest::addRow("no memory") << QStringList{u"0"_s, u"2"_s, self} << 2;
        QTest::addRow("memory as words") << QStringList{u"lots"_s, u"2"_s, self} << 2;
        QTest::addRow("memory past what can be counted") << QStringList{u"99999999999999999999999"_s, u"2"_s, self} << 2;
        QTest::addRow("memory with a sign") << QStringList{u"-1"_s, u"2"_s, self} << 2;
        QTest::addRow("seconds past what can be counted") << QStringList{memory, u"99999999999999999999"_s, self} << 2;
        QTest::addRow("seconds of a lifetime") << QStringList{memory, u"4000000000"_s, self} << 2;
        QTest::addRow("seconds with trailing text") << QStringList{memory, u"2s"_s, self} << 2;
        QTest::addRow("as the program starts it") << QStringList{memory, u"2"_s, self} << 0;
    }

    void helperRefusesArgumentsItCannotHold()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QProcess helper;
        helper.start(QStringLiteral(CORVANE_HTML_READER_BUILD_PATH), arguments);
        QVERIFY(helper.waitForStarted());
        helper.write("<p>x</p>");
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(60'000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), status);
        QCOMPARE(helper.readAllStandardOutput().isEmpty(), status != 0);
    }

private:
    static QString repeated(const QString &unit, int copies)
    {
        QString out;
        out.reserve(unit.size() * copies);
        for (int i = 0; i < copies; ++i)
            out += unit;
        return out;
    }

    // The processes this test has started and not yet reaped.
    static QList<int> readerHelpers() { return corvane::testsupport::childProcesses(); }
};

QTEST_GUILESS_MAIN(HtmlTest)
#include "htmltest.moc"
