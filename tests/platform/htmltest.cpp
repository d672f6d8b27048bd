#include "platform/html.h"

#include <QTest>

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
    }
};

QTEST_GUILESS_MAIN(HtmlTest)
#include "htmltest.moc"
