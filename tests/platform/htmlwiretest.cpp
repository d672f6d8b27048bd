// The tree builder run in the calling process under a processor limit, as a build that parses in
// its own process (the fuzz harnesses) runs it: work that asks for no memory ends there too.
#include "platform/htmlwire.h"

#include <QString>
#include <QTest>

#include <string>
#include <thread>

using namespace corvane::platform;

class HtmlWireTest : public QObject {
    Q_OBJECT

private slots:
    // Text under 6,000 open elements with a formatting element open: the tree builder checks every
    // open element at each character and asks for no memory between tags. About a second and a half
    // of work here; the limit is a fifth of a second.
    void workThatAsksForNoMemoryEndsAtTheLimit_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::addRow("on the calling thread") << false;
        QTest::addRow("on a worker thread") << true;
    }

    void workThatAsksForNoMemoryEndsAtTheLimit()
    {
        QFETCH(bool, onWorker);
        std::string page;
        for (int i = 0; i < 6'000; ++i)
            page += "<div>";
        page += "<b>" + std::string(1'000'000, 'x');
        bool whole = true;
        std::size_t written = 0;
        const auto parse = [&] {
            whole = htmlwire::write(page.data(), page.size(), kBudget, 200, count(written), true);
        };
        if (onWorker)
            std::thread(parse).join();
        else
            parse();
        QVERIFY(!whole);
        QCOMPARE(written, std::size_t(0));
        // The thread parses again, whole, within its limit: nothing of the stopped parse is left.
        QVERIFY(parseSmall(200));
    }

    void pagesWithinTheLimitAreWhole()
    {
        QVERIFY(parseSmall(200));
        QVERIFY(parseSmall(0));
    }

private:
    static constexpr std::size_t kBudget = 200u * 1024 * 1024;

    static std::function<bool(std::string_view)> count(std::size_t &written)
    {
        return [&written](std::string_view piece) {
            written += piece.size();
            return true;
        };
    }

    static bool parseSmall(std::uint64_t processorMs)
    {
        const std::string page = "<p class=a>x <b>y</b></p>";
        std::string wire;
        const bool whole = htmlwire::write(
            page.data(), page.size(), kBudget, processorMs,
            [&](std::string_view piece) {
                wire += piece;
                return true;
            },
            true);
        return whole && wire.size() > 4 && wire.compare(0, 4, std::string(htmlwire::kMagic, 4)) == 0 && wire.back() == htmlwire::kEnd;
    }
};

QTEST_GUILESS_MAIN(HtmlWireTest)
#include "htmlwiretest.moc"
