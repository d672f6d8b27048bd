#include "platform/html.h"

#include <QRegularExpression>
#include <QTest>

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

    // Unclosed tags make the tree builder quadratic, so the parse keeps only the text below the
    // nesting cap. The kept tree's size is the memory figure: it is bounded by the cap, whatever
    // the length of the input.
    void unclosedElementsAreCutAtTheNestingCap()
    {
        QString html;
        for (int i = 0; i < 100'000; ++i)
            html += QStringLiteral("<div>");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nests elements more than 6000 deep")));
        const auto document = HtmlDocument::parse(html);
        const auto error = document.error();
        QVERIFY(error);
        QCOMPARE(error->code, HtmlParseError::Code::TooDeep);
        QCOMPARE(error->offset, qsizetype(HtmlDocument::kMaxNesting) * 5);
        QVERIFY(!error->message.isEmpty());
        const auto [depth, elements] = shape(document);
        // The cap counts the page's own elements; the builder adds html and body above them.
        QCOMPARE(depth, HtmlDocument::kMaxNesting + 2);
        QCOMPARE(elements, HtmlDocument::kMaxNesting + 3); // and an empty head
        QCOMPARE(document.select(QStringLiteral("div")).size(), HtmlDocument::kMaxNesting);
    }

    void manyTagsDeepDownAreCut()
    {
        QString html;
        for (int i = 0; i < 5000; ++i)
            html += QStringLiteral("<span>");
        for (int i = 0; i < 20'000; ++i)
            html += QStringLiteral("<em>x</em>");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too many deeply nested elements")));
        const auto document = HtmlDocument::parse(html);
        const auto error = document.error();
        QVERIFY(error);
        QCOMPARE(error->code, HtmlParseError::Code::TooMuchWork);
        const int kept = document.select(QStringLiteral("em")).size();
        QVERIFY(kept > 0);
        QVERIFY(kept < 20'000);
        QCOMPARE(qint64(error->offset), 5000 * 6 + qint64(kept) * 10);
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

private:
    // The depth of the deepest element and the number of elements.
    static std::pair<int, int> shape(const HtmlDocument &document)
    {
        int deepest = 0;
        int elements = 0;
        std::vector<std::pair<HtmlElement, int>> stack;
        if (const auto root = document.root())
            stack.push_back({*root, 1});
        while (!stack.empty()) {
            const auto [element, depth] = stack.back();
            stack.pop_back();
            ++elements;
            deepest = std::max(deepest, depth);
            for (const HtmlElement &child : element.children())
                stack.push_back({child, depth + 1});
        }
        return {deepest, elements};
    }
};

QTEST_GUILESS_MAIN(HtmlTest)
#include "htmltest.moc"
