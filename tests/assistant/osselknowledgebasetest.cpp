/*
 * Checks how a question finds its knowledge base entry and how that entry becomes an answer.
 * lookupKey is tested by table from question to string key, and lookup is then tested for turning
 * a key into text in the language of the given context.
 */
#include "assistant/osselknowledgebase.h"
#include "i18n/settingsstrings.h"

#include <QTest>

using namespace corvane::assistant;
using namespace Qt::StringLiterals;

class OsselKnowledgeBaseTest : public QObject {
    Q_OBJECT

private slots:
    void lookupKey_data();
    void lookupKey();
    void answersInTheContextsLanguage();
    void noContextNoAnswer();
};

void OsselKnowledgeBaseTest::lookupKey_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("key");
    QTest::addRow("reader mode") << u"what is reader mode"_s << u"ossel_kb_reader_mode"_s;
    // The capital and the accent must both be ignored for this to match.
    QTest::addRow("accents folded") << u"Qué haces"_s << u"ossel_kb_self_intro"_s;
    QTest::addRow("sign in") << u"sign in please"_s << u"ossel_kb_account"_s;
    QTest::addRow("near miss of an earlier entry") << u"tell me about the vault"_s << u"ossel_kb_self_intro"_s;
    QTest::addRow("short phrase inside a word") << u"utmost care"_s << u"ossel_kb_clean_links"_s;
    // A null string stands for "no key" and pairs with the value_or in lookupKey().
    QTest::addRow("nothing close") << u"how do I change my colour"_s << QString();
    QTest::addRow("runs of white space") << u"what   is\treader  mode"_s << u"ossel_kb_reader_mode"_s;
}

void OsselKnowledgeBaseTest::lookupKey()
{
    QFETCH(QString, question);
    QFETCH(QString, key);
    QCOMPARE(OsselKnowledgeBase::lookupKey(question).value_or(QString()), key);
}

void OsselKnowledgeBaseTest::answersInTheContextsLanguage()
{
    // Adding or removing an entry requires changing this number.
    QCOMPARE(OsselKnowledgeBase::entries().size(), 29);
    const corvane::i18n::AppLocale spanish(u"es"_s);
    const auto answer = OsselKnowledgeBase::lookup(u"what is reader mode"_s, OsselContext{spanish});
    QVERIFY(answer);
    // Compares with the string table instead of a literal, so rewording the translation does not
    // break the test.
    QCOMPARE(*answer, corvane::i18n::SettingsStrings::getForLocale(spanish, u"ossel_kb_reader_mode"_s));
    // Guards the comparison above: if the Spanish text were just the English one, that comparison
    // would pass without proving anything about the language.
    QVERIFY(*answer != corvane::i18n::SettingsStrings::getForLocale(corvane::i18n::AppLocale(u"en"_s), u"ossel_kb_reader_mode"_s));
}

void OsselKnowledgeBaseTest::noContextNoAnswer()
{
    // The same question is answered above, so the missing context is the sole reason for getting
    // nothing here.
    QVERIFY(!OsselKnowledgeBase::lookup(u"what is reader mode"_s, std::nullopt));
}

QTEST_GUILESS_MAIN(OsselKnowledgeBaseTest)
#include "osselknowledgebasetest.moc"
