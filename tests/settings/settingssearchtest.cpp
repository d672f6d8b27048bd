/*
 * Checks the settings search from single words up to ranked results: splitting and replacing
 * words, stemming, edit distance, token scores, result order and the texts shown for an entry. The
 * query rows all run through one function, in which an empty string, a false flag or a count of -1
 * switches a check off. The word rules are also tested by direct calls, so a wrong ranking can be
 * traced to the step that caused it. The locale is set to English once, before the tests, because
 * the expected titles are English.
 */
#include "i18n/applocale.h"
#include "settings/settingssearch.h"

#include <QTest>

using namespace corvane;
using namespace corvane::settings;
using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the results, so comparing two id lists also compares their ranking.
QStringList idsOf(const QList<SettingsSearchService::Result> &results)
{
    QStringList ids;
    for (const auto &r : results)
        ids << r.entry->id;
    return ids;
}

// The words an entry is matched by. The spaces keep the last word of one text from running into
// the first of the next, and the true argument keeps stop words, which a query loses. The id must
// exist, since the entry is used without a check.
QStringList entryTokens(const QString &id)
{
    const SettingsSearchEntry *e = SettingsSearchService::entryById(id);
    return SettingsSearchService::tokens(e->title + u' ' + e->subtitle + u' ' + e->keywords, true);
}

} // namespace

// The settings hub's search over its 72 entries: tokens, scores, order and the localised texts.
class SettingsSearchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void searchCases_data();
    void searchCases();
    void tokensStemsAndDistances();
    void localisedTitlesAndBreadcrumbs_data();
    void localisedTitlesAndBreadcrumbs();
};

void SettingsSearchTest::searchCases_data()
{
    QTest::addColumn<QString>("query");
    // Ids that must be among the results, and for "ordered" rows the exact list.
    QTest::addColumn<QStringList>("includes");
    QTest::addColumn<bool>("ordered");
    QTest::addColumn<int>("count");      // -1: any
    QTest::addColumn<QString>("sameAs"); // a query that must give the same results
    // One query token's score against an entry (empty id: not checked).
    QTest::addColumn<QString>("scoredEntry");
    QTest::addColumn<int>("tokenScore");
    // An extra text the caller gives one entry.
    QTest::addColumn<QString>("extraFor");
    QTest::addColumn<QString>("extraText");

    const QStringList none;
    // All three words are dropped from a query, which leaves no token, and a query without tokens
    // finds nothing rather than everything.
    QTest::addRow("only stop words") << "how do I" << none << false << 0 << ""
                                     << "" << 0 << ""
                                     << "";
    QTest::addRow("blank") << "   " << none << false << 0 << ""
                           << "" << 0 << ""
                           << "";
    // 30 is the highest of the three token scores these tests expect: a prefix gets 20 and a
    // misspelling 14.
    QTest::addRow("dark") << "dark" << QStringList{u"appearance"_s, u"website_dark_mode"_s} << false << -1 << ""
                          << "website_dark_mode" << 30 << ""
                          << "";
    // The spelling is replaced while the query is split, so from then on it is the same search as
    // "color", with the same order.
    QTest::addRow("colour is color") << "colour" << QStringList{u"accent_color"_s, u"appearance"_s} << false << -1 << "color"
                                     << "" << 0 << ""
                                     << "";
    QTest::addRow("colours is color") << "colours" << QStringList{u"accent_color"_s} << false << -1 << "color"
                                      << "" << 0 << ""
                                      << "";
    // Nothing is asked of the results here; the point is the score of 0. Four letters are too few
    // to count as a prefix, while "downl" with five scores 20 further down.
    QTest::addRow("down is no prefix of download") << "down" << none << false << -1 << ""
                                                   << "downloads" << 0 << ""
                                                   << "";
    // One missing letter, the c, is one edit, which is within the limit for a word of this length
    // and gives 14.
    QTest::addRow("misspelt backup") << "bakup" << QStringList{u"backup"_s} << false << -1 << ""
                                     << "backup" << 14 << ""
                                     << "";
    QTest::addRow("misspelt notifications") << "notifcations" << QStringList{u"notifications"_s} << false << -1 << ""
                                            << "notifications" << 14 << ""
                                            << "";
    // The ids are not in alphabetical order, as high_contrast comes last: equal scores are sorted
    // by title, not by id.
    QTest::addRow("ties by title") << "accessibility" << QStringList{u"bold_text"_s, u"larger_text"_s, u"high_contrast"_s} << true << 3 << ""
                                   << "" << 0 << ""
                                   << "";
    QTest::addRow("at most eight") << "safety" << none << false << 8 << ""
                                   << "" << 0 << ""
                                   << "";
    // The German word is found only through the text that the caller supplies for this one entry.
    // The next row runs the same query without it and must find nothing.
    QTest::addRow("localised extra text") << "Benachrichtigungen" << QStringList{u"notifications"_s} << false << 1 << ""
                                          << "" << 0
                                          << "notifications"
                                          << "Benachrichtigungen Einstellungen";
    QTest::addRow("without the extra text") << "Benachrichtigungen" << none << false << 0 << ""
                                            << "" << 0 << ""
                                            << "";
}

void SettingsSearchTest::searchCases()
{
    QFETCH(QString, query);
    QFETCH(QStringList, includes);
    QFETCH(bool, ordered);
    QFETCH(int, count);
    QFETCH(QString, sameAs);
    QFETCH(QString, scoredEntry);
    QFETCH(int, tokenScore);
    QFETCH(QString, extraFor);
    QFETCH(QString, extraText);

    SettingsSearchService::ExtraText extra;
    // Without an extraFor the function object stays empty, and search has to accept that. The
    // lambda refers to the row's local variables, which outlive the call.
    if (!extraFor.isEmpty())
        extra = [&](const SettingsSearchEntry &e) { return e.id == extraFor ? extraText : QString(); };
    const auto results = SettingsSearchService::search(query, extra);
    const QStringList ids = idsOf(results);
    if (count >= 0)
        QCOMPARE(ids.size(), count);
    QVERIFY(ids.size() <= SettingsSearchService::kMaxResults);
    if (ordered)
        QCOMPARE(ids, includes);
    for (const QString &id : includes)
        QVERIFY2(ids.contains(id), qPrintable(id + QStringLiteral(" missing from ") + ids.join(u',')));
    // Best first, equal scores by English title.
    for (qsizetype i = 1; i < results.size(); ++i) {
        QVERIFY(results[i - 1].score >= results[i].score);
        // The comparison is strict, so two neighbours with the same score and the same title would
        // fail as well.
        if (results[i - 1].score == results[i].score)
            QVERIFY(results[i - 1].entry->title < results[i].entry->title);
    }
    // The second search runs without extra text, so a row should not combine sameAs with extraFor.
    if (!sameAs.isEmpty())
        QCOMPARE(ids, idsOf(SettingsSearchService::search(sameAs)));
    if (!scoredEntry.isEmpty()) {
        const QStringList q = SettingsSearchService::tokens(query);
        // tokenScore rates a single token, so a row that names an entry to score must have a query
        // that leaves exactly one.
        QCOMPARE(q.size(), 1);
        QCOMPARE(SettingsSearchService::tokenScore(q.first(), entryTokens(scoredEntry)), tokenScore);
    }
    // Every query token matched earns the bonus of 35 on top of the token scores.
    if (QTest::currentDataTag() == QByteArrayLiteral("dark")) {
        const auto it = std::find_if(results.begin(), results.end(),
                                     [](const auto &r) { return r.entry->id == QLatin1StringView("website_dark_mode"); });
        // The total is 70. The iterator can be used without a check because the row's includes
        // list names this entry, and a missing one has already ended the function above.
        QCOMPARE(it->score, 30 + 5 + 35);
    }
}

void SettingsSearchTest::tokensStemsAndDistances()
{
    // "How", "can", "I" and "the" are dropped, CHANGE is lowered and replaced by "customise", and
    // "colours" becomes "color" once the question mark is gone.
    QCOMPARE(SettingsSearchService::tokens(QStringLiteral("How can I CHANGE the colours?")), (QStringList{u"customise"_s, u"color"_s}));
    QCOMPARE(SettingsSearchService::tokens(QStringLiteral("how do i"), true), (QStringList{u"how"_s, u"do"_s, u"i"_s}));
    // A replacement is not looked up again: "activate" becomes "enable", while "enable" becomes "toggle".
    QCOMPARE(SettingsSearchService::tokens(QStringLiteral("activate enable")), (QStringList{u"enable"_s, u"toggle"_s}));
    // Hyphen, underscore, comma and semicolon all separate words. Five words come out as two
    // because a repeated token is kept only once, at its first place.
    QCOMPARE(SettingsSearchService::tokens(QStringLiteral("dark-mode, dark_mode; DARK")), (QStringList{u"dark"_s, u"mode"_s}));
    QCOMPARE(SettingsSearchService::stem(QStringLiteral("playing")), QStringLiteral("play"));
    // Taking "ing" off would leave just "us", so the word stays whole, while "playing" above still
    // leaves four letters.
    QCOMPARE(SettingsSearchService::stem(QStringLiteral("using")), QStringLiteral("using"));
    QCOMPARE(SettingsSearchService::stem(QStringLiteral("blocked")), QStringLiteral("block"));
    // A plural s is not removed by stem.
    QCOMPARE(SettingsSearchService::stem(QStringLiteral("tabs")), QStringLiteral("tabs"));
    // Three edits: k to s, e to i, and a g added at the end. Against an empty text the distance is
    // the length of the other, as the next line shows.
    QCOMPARE(SettingsSearchService::editDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
    QCOMPARE(SettingsSearchService::editDistance(QString(), QStringLiteral("abc")), 3);
    // One replaced letter makes "town" a misspelling worth 14, whereas "download" is four letters
    // away from "down" and gets nothing.
    QCOMPARE(SettingsSearchService::tokenScore(QStringLiteral("down"), {QStringLiteral("town")}), 14);
    QCOMPARE(SettingsSearchService::tokenScore(QStringLiteral("down"), {QStringLiteral("download")}), 0);
    QCOMPARE(SettingsSearchService::tokenScore(QStringLiteral("downl"), {QStringLiteral("download")}), 20);
    // Long words forgive two edits, short ones one.
    QCOMPARE(SettingsSearchService::tokenScore(QStringLiteral("notifcatin"), {QStringLiteral("notification")}), 14);
    QCOMPARE(SettingsSearchService::tokenScore(QStringLiteral("bakp"), {QStringLiteral("backup")}), 0);
    // A change in the number of entries has to be made here too.
    QCOMPARE(SettingsSearchService::entries().size(), 72);
}

void SettingsSearchTest::localisedTitlesAndBreadcrumbs_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addRow("page zoom") << "page_zoom"
                               << "Page Zoom"
                               << "Display \u203A Page Zoom";
    QTest::addRow("language") << "language"
                              << "Language"
                              << "Settings \u203A Language";
    QTest::addRow("theme mode") << "theme_mode"
                                << "System / Light / Dark"
                                << "Appearance \u203A System / Light / Dark";
    // Here the trail stops at the page and leaves out the entry's own title, unlike the rows
    // above, which end with it.
    QTest::addRow("autoplay next names its page") << "autoplay_next"
                                                  << "Autoplay next on YouTube"
                                                  << "Settings \u203A Video Options";
    QTest::addRow("custom engines") << "custom_search_engine"
                                    << "Custom Search Engines"
                                    << "Search \u203A Custom Search Engines";
}

void SettingsSearchTest::localisedTitlesAndBreadcrumbs()
{
    QFETCH(QString, id);
    const SettingsSearchEntry *entry = SettingsSearchService::entryById(id);
    // entryById gives null for an unknown id, and the entry is dereferenced below.
    QVERIFY(entry);
    // QTEST compares with the data column of that name, so title and subtitle need no QFETCH.
    QTEST(settingsSearchTitle(*entry), "title");
    QTEST(settingsSearchSubtitle(*entry), "subtitle");
}

QTEST_GUILESS_MAIN(SettingsSearchTest)
#include "settingssearchtest.moc"
