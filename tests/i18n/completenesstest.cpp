/*
 * Checks the translation catalogs from several sides: the JSON source files, the pieces compiled
 * into the program, the coverage description that states which locales hold which keys, and the
 * texts a user of a locale reads. normalise() turns the different storage shapes into locale, key
 * and text, so that tests of the tables can compare them with coverageLocales(), requiredKeys()
 * and coverageTable(). Enforced catalogs get stricter rules on missing, untranslated and
 * right-to-left texts. Single texts are held by pins: the functions ending in Pins add rows
 * through addPin(), and pinnedRows() chooses the check by the row's Pin.
 */
#include "fixture.h"
#include "i18n/catalogdata.h"
#include "i18n/catalogregistry.h"
#include "i18n/accountstrings.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/settingsstrings.h"
#include "testlocale.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

namespace {

// locale -> key -> text, whatever shape the table is stored in.
using Normalised = QMap<QString, QMap<QString, QString>>;

// A catalog's file as it is written (the program carries it split by language).
QString sourcePath(const QString &catalog)
{
    // The macro must be a string literal, since the compiler joins it with the slash before
    // QStringLiteral sees it. The catalog "settings" gives settings.json in that directory.
    return QStringLiteral(CORVANE_I18N_SOURCE_DATA "/") + catalog + QStringLiteral(".json");
}

// A file that cannot be opened or parsed, or whose root is not an object, gives an empty object
// and no message. Callers for which that matters check it themselves, as
// theProgramCarriesEveryCatalogWhole() does. The file is read again on each call.
QJsonObject catalogFile(const QString &catalog)
{
    QFile file(sourcePath(catalog));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Brings one table into the form locale, key, text. The "kind" of the table says how its "data" is
// laid out, and each branch below undoes one layout. Problems are only warned about and leave
// texts out of the result, so the tests that compare it with the coverage are the ones that fail.
Normalised normalise(const QString &catalog, const QString &table, const QJsonObject &object)
{
    const QString kind = object.value(QStringLiteral("kind")).toString();
    const QJsonValue payload = object.value(QStringLiteral("data"));
    Normalised result;
    // Locale on the outside, keys within: the order of the result already, so {"de": {"ok":
    // "Gut"}} becomes result["de"]["ok"].
    if (kind == QLatin1String("localeMajor")) {
        const QJsonObject locales = payload.toObject();
        for (auto l = locales.begin(); l != locales.end(); ++l) {
            const QJsonObject texts = l.value().toObject();
            for (auto t = texts.begin(); t != texts.end(); ++t)
                result[l.key()][t.key()] = t.value().toString();
        }
    } else if (kind == QLatin1String("keyMajor")) {
        // Key on the outside, locales within, so the two levels change places: {"ok": {"de":
        // "Gut"}} also becomes result["de"]["ok"].
        const QJsonObject keys = payload.toObject();
        for (auto k = keys.begin(); k != keys.end(); ++k) {
            const QJsonObject texts = k.value().toObject();
            for (auto t = texts.begin(); t != texts.end(); ++t)
                result[t.key()][k.key()] = t.value().toString();
        }
    } else if (kind == QLatin1String("flat")) {
        // A flat table holds keys and texts but names no locale. Its texts go under the first
        // locale the coverage states for it, or under an empty name if the coverage states none,
        // which keySetsAsStated() then rejects as a locale not in the catalog.
        const QString locale = coverageLocales(catalog, table).value(0);
        const QJsonObject texts = payload.toObject();
        for (auto t = texts.begin(); t != texts.end(); ++t)
            result[locale][t.key()] = t.value().toString();
    } else if (kind == QLatin1String("localeText")) {
        // One text per locale and no key at all, so the table's own name serves as the key: a
        // table T with {"de": "Gut"} gives result["de"]["T"].
        const QJsonObject texts = payload.toObject();
        for (auto t = texts.begin(); t != texts.end(); ++t)
            result[t.key()][table] = t.value().toString();
    } else if (kind == QLatin1String("indexed") || kind == QLatin1String("joined")) {
        // Both kinds store a locale's texts without names and list the keys once beside them, so
        // position alone ties a text to its key. With the keys a, b, c and the separator "|", the
        // row "x|y|z" gives a=x, b=y, c=z. An indexed table holds the same row as a JSON array.
        const QStringList keys = object.value(QStringLiteral("keys")).toVariant().toStringList();
        const QString separator = object.value(QStringLiteral("separator")).toString();
        const QJsonObject locales = payload.toObject();
        for (auto l = locales.begin(); l != locales.end(); ++l) {
            const QStringList texts = kind == QLatin1String("indexed") ? l.value().toVariant().toStringList()
                                                                       : l.value().toString().split(separator);
            // A row of the wrong length is warned about and then read as far as both lists reach.
            // Keys without a text count as missing in keySetsAsStated(); texts beyond the last key
            // show up only in this warning.
            if (texts.size() != keys.size())
                qWarning("%s/%s %s: %d texts for %d keys", qPrintable(catalog), qPrintable(table),
                         qPrintable(l.key()), int(texts.size()), int(keys.size()));
            for (qsizetype i = 0; i < keys.size() && i < texts.size(); ++i)
                result[l.key()][keys.at(i)] = texts.at(i);
        }
    } else {
        // The result stays empty here, so a table with a misspelt kind looks like one that lacks
        // all its texts. A new storage shape needs a branch of its own above.
        qWarning("unknown table kind %s in %s/%s", qPrintable(kind), qPrintable(catalog), qPrintable(table));
    }
    return result;
}

// Reads the table from the catalog's source file, not from the compiled pieces. A table the file
// does not hold arrives as an empty object, which has no kind and so ends in the warning for
// unknown kinds.
Normalised normalise(const QString &catalog, const QString &table)
{
    return normalise(catalog, table, catalogFile(catalog).value(table).toObject());
}

// The distinct placeholders of a text, without order or number, since languages place them
// differently: "{n} of {n}: %s" gives the set of "{n}" and "%s". A text without placeholders gives
// an empty set.
QSet<QString> placeholders(const QString &text)
{
    // The star in the braces lets a bare {} count as a placeholder too. Digits are not matched, so
    // {0} is ordinary text to this check. The expression is static so that it is compiled once for
    // the many texts that pass through.
    static const QRegularExpression pattern(QStringLiteral(R"(\{[A-Za-z_]*\}|%[sd]|%app_name%)"));
    QSet<QString> found;
    for (const auto &match : pattern.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// How often each placeholder occurs: an enforced translation holds each as often as its English text.
QMap<QString, int> placeholderCounts(const QString &text)
{
    // Must stay the same pattern as in placeholders(): keySetsAsStated() compares the sets first
    // and the counts only when the sets agree, which makes sense only if both look for the same
    // marks.
    static const QRegularExpression pattern(QStringLiteral(R"(\{[A-Za-z_]*\}|%[sd]|%app_name%)"));
    QMap<QString, int> counts;
    for (const auto &match : pattern.globalMatch(text))
        ++counts[match.captured()];
    return counts;
}

// Duplicate keys vanish when JSON is parsed, so they are looked for in the text itself: a small
// scanner that tracks the member names of every object.
bool findDuplicateKeys(const QByteArray &json, QString *duplicate)
{
    // Holds the member names seen so far, one set for each bracket that is still open, with the
    // innermost last. Arrays get a set as well, which stays empty, so that this list and isObject
    // keep the same length and can be pushed and popped together. The scanner relies on balanced
    // brackets.
    QList<QSet<QByteArray>> stack;
    QList<bool> isObject;
    // True only where the next string is a member name, which tells names from string values. In
    // {"a": "a", "a": 1} the brace sets it, the first "a" is stored and clears it, the value "a"
    // is passed over, the comma sets it again, and the last "a" is reported.
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        // The whole string is consumed here, so that braces, brackets and commas inside a
        // translation are not taken for structure. The outer loop then goes on behind the closing
        // quote.
        if (c == '"') {
            QByteArray s;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                // Copies the backslash and moves on to the character it escapes, so that an
                // escaped quote does not end the string. Names are compared as they are spelt in
                // the file: an escaped letter and the plain one count as different names.
                if (json.at(i) == '\\')
                    s += json.at(i++);
                s += json.at(i);
            }
            if (!isObject.isEmpty() && isObject.last() && expectKey) {
                // The search covers only the innermost object, so the same name in two different
                // objects is no duplicate; the same text key under "de" and "fr" is the normal
                // case.
                if (stack.last().contains(s)) {
                    *duplicate = QString::fromUtf8(s);
                    // Stops at the first find. The output parameter is written only on this path
                    // and keeps its old value when the function returns false.
                    return true;
                }
                stack.last().insert(s);
                expectKey = false;
            }
        } else if (c == '{') {
            stack.append(QSet<QByteArray>());
            isObject.append(true);
            expectKey = true;
        } else if (c == '[') {
            stack.append(QSet<QByteArray>());
            isObject.append(false);
        } else if (c == '}' || c == ']') {
            stack.removeLast();
            isObject.removeLast();
            // The closed object or array was itself a value of the one around it. Another name can
            // follow only after a comma, which sets the flag again below.
            expectKey = false;
        } else if (c == ',') {
            // A comma inside an array leaves this false, so repeated strings in a list are not
            // mistaken for repeated names.
            expectKey = !isObject.isEmpty() && isObject.last();
        }
    }
    return false;
}

} // namespace

// Qt Test runs a slot with a partner ending in _data once for each row the partner adds, and one
// without a partner once. Two of the _data slots call another's, so a change to
// noDuplicateKeys_data() or sameAsEnglishOnlyWithReason_data() changes the rows of two tests.
class CompletenessTest : public QObject {
    Q_OBJECT
private slots:
    void everyCatalogHasData();
    void noDuplicateKeys_data();
    void noDuplicateKeys();
    void theProgramCarriesEveryCatalogWhole_data();
    void theProgramCarriesEveryCatalogWhole();
    void keySetsAsStated_data();
    void keySetsAsStated();
    void statedCounts_data();
    void statedCounts();
    void enforcedCatalogsExist();
    void sameAsEnglishOnlyWithReason_data();
    void sameAsEnglishOnlyWithReason();
    void languagesShowTheirOwnTexts_data();
    void languagesShowTheirOwnTexts();
    void rightToLeftTextsReadRightToLeft_data();
    void rightToLeftTextsReadRightToLeft();
    void rowsSplitWhole_data();
    void rowsSplitWhole();
    void pinnedRows_data();
    void pinnedRows();
    void taiwanWording_data();
    void taiwanWording();
    void joinerLint_data();
    void joinerLint();
    void listJoinerFindings();
};

// Holds in both directions: a catalog described in the coverage but not compiled in fails, and so
// does a compiled one that has no description. Other tests take their rows from one of the two
// lists, so a difference between them would leave a catalog partly untested.
void CompletenessTest::everyCatalogHasData()
{
    QStringList described = coverage().keys();
    QStringList compiled = data::catalogNames();
    // Sorted because only the names have to agree, not the order in which the two sources give
    // them.
    described.sort();
    compiled.sort();
    QCOMPARE(compiled, described);
}

void CompletenessTest::theProgramCarriesEveryCatalogWhole_data()
{
    // The same rows: one for each catalog name compiled into the program.
    noDuplicateKeys_data();
}

// The pieces compiled in are the catalog's file: all of them merged, to the last member, and English
// with one language, every text of those languages and no other (Portuguese has two regions), with
// the tables under text keys whole.
void CompletenessTest::theProgramCarriesEveryCatalogWhole()
{
    QFETCH(QString, catalog);
    const QJsonObject file = catalogFile(catalog);
    // catalogFile() gives an empty object for a file it cannot read. Stopping here makes that
    // failure plain, before the comparisons blame the compiled data.
    QVERIFY(!file.isEmpty());
    // Compares the JSON objects themselves, so that besides the texts the kinds, the key lists and
    // the separators have to match too.
    QCOMPARE(data::catalogObject(catalog, data::LocaleScope::all()), file);
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("en")}) {
        const data::LocaleScope scope = data::LocaleScope::languageOfTag(language);
        const QJsonObject scoped = data::catalogObject(catalog, scope);
        // The tables must all be there even when the language has no text in one of them: a scope
        // thins out a table's texts but does not drop the table.
        QCOMPARE(scoped.keys(), file.keys());
        for (const QString &table : file.keys()) {
            const QJsonObject whole = file.value(table).toObject();
            // Worked out from the file by the same function that reads the compiled piece, so the
            // comparison concerns locales, keys and texts alone, however the scoped table is laid
            // out. Locales the scope does not keep are then taken out of the expectation.
            Normalised expected = normalise(catalog, table, whole);
            // Texts under text keys have no language: every scope has them all.
            if (whole.value(QStringLiteral("kind")).toString() != QLatin1String("flat"))
                expected.removeIf([&scope](const auto &locale) { return !scope.keeps(locale.key()); });
            // Reads the scoped table through its own kind, keys and separator, so those members
            // have to survive the narrowing to one language. Equality means that no text of the
            // language is lost and that no text of another language is carried along.
            QCOMPARE(normalise(catalog, table, scoped.value(table).toObject()), expected);
        }
    }
}

void CompletenessTest::noDuplicateKeys_data()
{
    QTest::addColumn<QString>("catalog");
    // The names come from the compiled program while the test opens the source files, so a
    // compiled catalog whose file is missing fails when its file is opened.
    for (const QString &catalog : data::catalogNames())
        QTest::addRow("%s", qPrintable(catalog)) << catalog;
}

// Two checks for two kinds of repetition: member names written twice, which need the raw text, and
// keys listed twice in the "keys" array, which the parser preserves and which can be counted after
// parsing.
void CompletenessTest::noDuplicateKeys()
{
    QFETCH(QString, catalog);
    // Opened here and not through catalogFile(), which hands back only the parsed object.
    QFile file(sourcePath(catalog));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    QString duplicate;
    QVERIFY2(!findDuplicateKeys(json, &duplicate), qPrintable(QStringLiteral("duplicate key ") + duplicate));
    // Joined and indexed tables list their keys once each.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QString &table : root.keys()) {
        const QStringList keys = root.value(table).toObject().value(QStringLiteral("keys")).toVariant().toStringList();
        // A key listed twice in a table read by position would make the later text overwrite the
        // earlier one in normalise(). Tables without a "keys" member compare 0 with 0 and pass.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }
}

void CompletenessTest::keySetsAsStated_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("table");
    // The rows come from the coverage description, so a table that is described but absent from
    // its file still gets a row, and its missing texts are noticed.
    const QJsonObject root = coverage();
    for (const QString &catalog : root.keys())
        for (const QString &table : root.value(catalog).toObject().keys())
            QTest::addRow("%s/%s", qPrintable(catalog), qPrintable(table)) << catalog << table;
}

// Compares what one table stores with what the coverage states, in three steps: no locale beyond
// the stated ones, then the rules for each stored text, then the number of required texts that are
// absent. For English and for enforced catalogs an absent text is a failure; for the rest it is
// only reported, which lets a translation arrive in stages.
void CompletenessTest::keySetsAsStated()
{
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    const Normalised stored = normalise(catalog, table);
    const QStringList locales = coverageLocales(catalog, table);
    // The English texts as the coverage states them, by key. They are the reference for
    // placeholders and line breaks, so a translation is compared with the stated wording and not
    // with the table's own English row.
    const QJsonObject english = coverageTable(catalog, table).value(QStringLiteral("english")).toObject();
    const QJsonObject optional = coverageTable(catalog, table).value(QStringLiteral("optional")).toObject();

    // Runs over the stored locales, because the main loop below goes through the stated ones and
    // would never visit a stray locale in the file.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        QVERIFY2(locales.contains(it.key()), qPrintable(QStringLiteral("locale not in the catalog: ") + it.key()));

    QStringList untranslated;
    for (const QString &locale : locales) {
        // The stated keys must be held, while the optional ones only may be held. Both go into the
        // allowed set, but the count of missing texts looks at the required list alone, so leaving
        // out an optional text costs nothing.
        const QStringList required = requiredKeys(catalog, table, locale);
        QSet<QString> allowed(required.begin(), required.end());
        for (const auto &key : optional.value(locale).toArray())
            allowed.insert(key.toString());
        // A locale that the table does not hold gives an empty map. The text rules then have
        // nothing to check, and all its required keys count as missing further down.
        const auto texts = stored.value(locale);
        for (auto t = texts.begin(); t != texts.end(); ++t) {
            QVERIFY2(allowed.contains(t.key()), qPrintable(locale + QStringLiteral(" must not hold ") + t.key()));
            // The same placeholders as the English text; keys without an English text hold none.
            const QString reference = english.value(t.key()).toString();
            // A text equal to its key reads as "no text" to callers; only an English text stated
            // that way (the count suffix "items") may be one.
            QVERIFY2(t.value() != t.key() || reference == t.key(),
                     qPrintable(locale + QStringLiteral(" text equals its key ") + t.key()));
            QVERIFY2(!t.value().isEmpty(), qPrintable(locale + QStringLiteral(" empty text ") + t.key()));
            // A key without a stated English text has an empty reference, so the expected set is
            // empty and a placeholder in its translation fails.
            QSet<QString> expected = placeholders(reference);
            // A few translations name the items in their own words instead of showing {files}.
            const QJsonObject relaxed = coverageTable(catalog, table).value(QStringLiteral("placeholder_free")).toObject();
            for (auto p = relaxed.begin(); p != relaxed.end(); ++p) {
                const QJsonArray locales = p.value().toObject().value(t.key()).toArray();
                if (locales.contains(QJsonValue(locale)) && !placeholders(t.value()).contains(p.key()))
                    expected.remove(QLatin1Char('{') + p.key() + QLatin1Char('}'));
            }
            // Compared as sets, so a translation may move a placeholder to another place in the
            // sentence. A lost one and an invented or misspelt one both fail, since the caller
            // fills placeholders by their exact names.
            QCOMPARE(placeholders(t.value()), expected);
            // Line breaks as in English, the trailing one of a template included.
            if (enforcedCatalogs().contains(catalog) && english.contains(t.key())) {
                // The trailing break is checked apart from the number, since a text can have the
                // right number of breaks and still end differently: "a\nb" and "ab\n" both hold
                // one.
                QVERIFY2(t.value().count(QLatin1Char('\n')) == reference.count(QLatin1Char('\n'))
                             && t.value().endsWith(QLatin1Char('\n')) == reference.endsWith(QLatin1Char('\n')),
                         qPrintable(locale + QStringLiteral(" line breaks differ from English in ") + t.key()));
            }
            // The counts are judged only where the sets already agree, so a translation excused
            // from a placeholder is not failed here for lacking it. With English "{n} of {n}", a
            // translation holding {n} once passes the set check and fails this one.
            if (enforcedCatalogs().contains(catalog) && placeholders(t.value()) == placeholders(reference))
                QVERIFY2(placeholderCounts(t.value()) == placeholderCounts(reference),
                         qPrintable(locale + QStringLiteral(" repeats or drops a placeholder in ") + t.key()));
        }
        // Counted over the whole required list instead of stopping at the first gap, so that the
        // message gives the size of the gap for the locale.
        qsizetype missing = 0;
        for (const QString &key : required)
            missing += texts.contains(key) ? 0 : 1;
        // English has to be complete in each table, as it is the text others fall back to, and an
        // enforced catalog has to be complete in each locale. Elsewhere the gap goes into the
        // report as absent over required, such as "uk 12/50".
        if (locale == QLatin1String("en") || enforcedCatalogs().contains(catalog))
            QVERIFY2(missing == 0, qPrintable(QStringLiteral("%1 lacks %2 texts").arg(locale).arg(missing)));
        else if (missing > 0)
            untranslated << QStringLiteral("%1 %2/%3").arg(locale).arg(missing).arg(required.size());
    }
    // A note in the test output, one line per table, which does not change the result.
    if (!untranslated.isEmpty())
        qInfo("%s/%s still untranslated: %s", qPrintable(catalog), qPrintable(table), qPrintable(untranslated.join(QStringLiteral(", "))));
}

void CompletenessTest::statedCounts_data()
{
    // The counts the catalog descriptions state: number of locales, and how many locales hold how
    // many keys ("369x14": fourteen locales hold 369 keys each).
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("locales");
    QTest::addColumn<QString>("histogram");
    // Takes plain literals so that the table below stays readable, and names each row after its
    // catalog and table. The key numbers have to follow when keys are added to or removed from the
    // coverage; adding a locale changes the locale count and one group of the histogram.
    const auto row = [](const char *catalog, const char *table, int locales, const char *histogram) {
        QTest::addRow("%s/%s", catalog, table) << QString::fromLatin1(catalog) << QString::fromLatin1(table) << locales
                                               << QString::fromLatin1(histogram);
    };
    row("settings", "main", 36, "395x36");
    row("settings", "overlay", 36, "2x36");
    // Locales of one table may hold different numbers of keys, and each group then has its own
    // part. The numbers after the x add up to the locale count: 19 + 14 + 2 + 2 + 1 + 1 = 39.
    row("browser_extra", "main", 39, "687x19 686x14 163x2 44x2 688x1 53x1");
    row("browser_extra", "override", 1, "481x1");
    row("extension", "main", 36, "24x36");
    row("extension_permission", "main", 36, "14x36");
    row("bookmark", "main", 36, "50x35 46x1");
    row("extension_store", "ext_store_name", 36, "1x36");
    row("desktop_menu", "main", 36, "46x36");
    row("desktop_tab_context", "split_row", 36, "1x36");
    row("desktop_tab_context", "close_split_view", 36, "1x36");
    row("desktop_tab_context", "duplicate_tab", 36, "1x36");
    row("browser_ui", "main", 35, "111x35");
    row("chrome_settings", "main", 36, "203x1 236x35");
    row("main_nav", "main", 36, "101x35 74x1");
    row("home", "main", 36, "67x36");
    row("tabs_nav", "localized", 36, "51x36");
    row("tabs_nav", "selection", 36, "13x36");
    row("onboarding", "main", 36, "43x36");
    row("link_storage", "main", 36, "68x36");
    row("themes", "collection", 36, "5x36");
    row("themes", "photo", 35, "294x35");
    row("themes", "localized", 36, "324x19 320x15 335x1 315x1");
    row("themes", "curated", 35, "65x35");
    row("themes", "wallpaper", 36, "169x15 168x21");
    // taiwanWording_data() also expects exactly 32 keys in this table, so the two numbers have to
    // change together.
    row("themes", "zh_tw", 1, "32x1");
    row("links_urls", "main", 36, "10x36");
    row("app_update", "main", 36, "4x36");
    row("rating_dialog", "main", 36, "4x36");
    row("audio_player", "main", 36, "66x36");
    row("audio_player_chrome", "main", 36, "80x36");
    row("audio_player_layout", "main", 36, "4x36");
    row("media_player", "main", 35, "120x35");
    row("gallery", "main", 34, "4x34");
    row("locked_folder", "main", 36, "70x36");
    row("quick_download", "main", 36, "113x36");
    row("qserver", "main", 36, "7x36");
    row("notification", "main", 36, "5x36");
    row("media_detection_toggle", "main", 36, "17x36");
    row("downloads", "main", 36, "134x33 131x3");
    row("youtube", "main", 41, "47x36 43x5");
    row("download1", "main", 36, "18x36");
    row("floating", "main", 36, "17x36");
    row("downloads_search", "main", 36, "3x36");
    row("quality", "main", 36, "6x36");
    row("auth_cookie", "main", 36, "24x33 30x3");
    row("faq", "main", 36, "73x20 43x16");
    row("payment_methods", "main", 36, "38x36");
    row("search_engine", "main", 35, "15x35");
    row("account", "main", 36, "86x35 81x1");
    row("ios_account", "main", 35, "5x35");
    row("mcp", "main", 36, "43x36");
    row("site_settings", "main", 36, "50x36");
    row("data_transfer", "main", 36, "56x36");
    row("settings_search", "main", 36, "3x36");
}

// Apart from the English check at its end, this test reads only the coverage description, not the
// stored texts. It notices a change in the number of locales or of required keys that was not also
// made in the table of expected counts above.
void CompletenessTest::statedCounts()
{
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    QFETCH(int, locales);
    QFETCH(QString, histogram);
    const QStringList list = coverageLocales(catalog, table);
    QCOMPARE(list.size(), locales);
    // As a set, the list must have the same size, or a locale stated twice would stand in for one
    // that is missing.
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), locales);
    // From a number of keys to the number of locales that require that many. If 35 locales require
    // 50 keys and one requires 46, this holds 50 to 35 and 46 to 1, which is written "50x35 46x1"
    // in the row.
    QMap<qsizetype, int> counts;
    for (const QString &locale : list)
        ++counts[requiredKeys(catalog, table, locale).size()];
    QStringList actual;
    for (const QString &part : histogram.split(QLatin1Char(' '))) {
        const QStringList pair = part.split(QLatin1Char('x'));
        // The part "46x1" is split at the x, and the map must give 1 for 46. A number of keys that
        // no locale has gives 0 and so fails.
        QCOMPARE(counts.value(pair.at(0).toInt()), pair.at(1).toInt());
    }
    int total = 0;
    for (int n : std::as_const(counts))
        total += n;
    QCOMPARE(total, locales);
    // English holds all its stated keys.
    if (!list.contains(QStringLiteral("en")))
        return;
    const QString first = QStringLiteral("en");
    const Normalised stored = normalise(catalog, table);
    // Compares only how many texts English holds. Which keys they are is the business of
    // keySetsAsStated().
    QCOMPARE(stored.value(first).size(), requiredKeys(catalog, table, first).size());
}

namespace {

// The enforced tables, each with its locales other than English.
QList<QPair<QString, QString>> enforcedTables()
{
    // The pairs are catalog first, table second. They carry no locales, so callers take those from
    // coverageLocales() or from the stored table. An enforced name that the coverage lacks adds
    // nothing and raises no error here, which is why enforcedCatalogsExist() looks for it.
    QList<QPair<QString, QString>> tables;
    for (const QString &catalog : enforcedCatalogs())
        for (const QString &table : coverage().value(catalog).toObject().keys())
            tables << qMakePair(catalog, table);
    return tables;
}

// True as soon as one letter belongs to the script. Digits, punctuation and placeholders do not
// count, so an Arabic row that holds only a Latin name gives false for the Arabic script.
bool hasLettersOf(const QString &text, QChar::Script script)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond U+FFFF takes two units in a QString and has to be put together before
        // its script can be asked for. The second unit is visited again on the next step, but on
        // its own it is no letter and changes nothing.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                                               : char32_t(text.at(i).unicode());
        if (QChar::isLetter(c) && QChar::script(c) == script)
            return true;
    }
    return false;
}

} // namespace

// Guards the tests that take their rows from enforcedTables(): with an empty list, or with a name
// the coverage does not know, rows would vanish without any failure.
void CompletenessTest::enforcedCatalogsExist()
{
    QVERIFY(!enforcedCatalogs().isEmpty());
    for (const QString &catalog : enforcedCatalogs())
        QVERIFY2(coverage().contains(catalog), qPrintable(catalog));
}

// One row for each table of the enforced catalogs; languagesShowTheirOwnTexts() runs on the same
// rows.
void CompletenessTest::sameAsEnglishOnlyWithReason_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("table");
    for (const auto &[catalog, table] : enforcedTables())
        QTest::addRow("%s/%s", qPrintable(catalog), qPrintable(table)) << catalog << table;
}

void CompletenessTest::sameAsEnglishOnlyWithReason()
{
    // A translated text equal to its English one is a missed translation unless the catalog's
    // allow-list names it with a reason; where the reason is a term the locale keeps, the locale's
    // glossary must keep that term too. Entries that no longer match are stale and fail as well.
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    const Normalised stored = normalise(catalog, table);
    const QJsonObject english = coverageTable(catalog, table).value(QStringLiteral("english")).toObject();
    // Maps a key to an entry with "locales", a "reason" and, where a term is meant, a "keep". The
    // first loop below looks for equal texts that no entry covers, the second for entries that no
    // longer cover an equal text.
    const QJsonObject allowed = sameAsEnglish(catalog, table);
    QStringList failures;
    for (auto l = stored.begin(); l != stored.end(); ++l) {
        if (l.key() == QLatin1String("en"))
            continue;
        // The terms this locale's glossary keeps, read once per locale as they do not depend on
        // the key.
        const QStringList keeps = glossary(l.key()).value(QStringLiteral("keep")).toVariant().toStringList();
        for (auto t = l->begin(); t != l->end(); ++t) {
            // A right-to-left locale may put an invisible mark in front of an otherwise English
            // text. It is set aside, or such a text would pass as translated.
            if (withoutLeadingMark(t.value()) != english.value(t.key()).toString())
                continue;
            const QJsonObject entry = allowed.value(t.key()).toObject();
            const QJsonValue locales = entry.value(QStringLiteral("locales"));
            // "locales" is either the string "*", for all of them, or an array of tags. On an
            // array toString() gives an empty string, and on a string toArray() gives an empty
            // array, so the wrong reading simply does not match.
            const bool listed = locales.toString() == QLatin1String("*") || locales.toArray().contains(QJsonValue(l.key()));
            if (!listed || entry.value(QStringLiteral("reason")).toString().isEmpty()) {
                failures << QStringLiteral("%1 %2 is English without a reason").arg(l.key(), t.key());
                // An entry without a valid permission is reported once. Its glossary term is not
                // looked at until the reason is there.
                continue;
            }
            const QString keep = entry.value(QStringLiteral("keep")).toString();
            if (!keep.isEmpty() && !keeps.contains(keep))
                failures << QStringLiteral("%1 %2: the glossary does not keep \"%3\"").arg(l.key(), t.key(), keep);
        }
    }
    for (auto e = allowed.begin(); e != allowed.end(); ++e) {
        const QJsonValue locales = e.value().toObject().value(QStringLiteral("locales"));
        // With "*" the list becomes the locales that store the table, so the staleness check below
        // treats both forms alike. It follows that an entry with "*" turns stale as soon as one of
        // those locales translates the text, and the locales then have to be listed one by one.
        const QStringList list = locales.toString() == QLatin1String("*") ? QStringList(stored.keys()) : locales.toVariant().toStringList();
        for (const QString &locale : list) {
            // A locale that does not hold the key cannot be judged here: it reads a text from
            // elsewhere, which languagesShowTheirOwnTexts() looks at.
            if (locale == QLatin1String("en") || !stored.value(locale).contains(e.key()))
                continue;
            if (withoutLeadingMark(stored.value(locale).value(e.key())) != english.value(e.key()).toString())
                failures << QStringLiteral("%1 %2 is translated: stale allow-list entry").arg(locale, e.key());
        }
    }
    // Failures are collected and reported together, one per line, so one run shows the full list
    // of texts to translate or entries to amend.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// The same tables as for the stored texts. That test sees only what a table holds; this one also
// sees what a user gets when it holds nothing.
void CompletenessTest::languagesShowTheirOwnTexts_data()
{
    sameAsEnglishOnlyWithReason_data();
}

// What a user of each language sees for a key, through the lookup the screens use (a table the
// language lacks falls back to another language's or to English), is the language's own text: an
// English text the language reads is a missed translation unless the allow-list keeps it with a
// reason, or it is a gap still listed as awaiting its translation. Listed gaps that are filled fail
// as stale.
void CompletenessTest::languagesShowTheirOwnTexts()
{
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    const QJsonObject english = coverageTable(catalog, table).value(QStringLiteral("english")).toObject();
    const QJsonObject allowed = sameAsEnglish(catalog, table);
    // The listed gaps as "locale/key". Each one is taken out when its text is visited below, so
    // what remains at the end never matched a text.
    QSet<QString> awaiting;
    for (const QJsonValue &group : englishFallbacks(catalog, table)) {
        const QJsonObject entry = group.toObject();
        QVERIFY2(!entry.value(QStringLiteral("reason")).toString().isEmpty(), "a listed gap without a reason");
        // A group stands for each of its locales combined with each of its keys: two locales and
        // three keys make six gaps.
        for (const QJsonValue &locale : entry.value(QStringLiteral("locales")).toArray())
            for (const QJsonValue &key : entry.value(QStringLiteral("keys")).toArray())
                awaiting.insert(locale.toString() + QLatin1Char('/') + key.toString());
    }
    // Only texts with words in them: a number, a sign or a placeholder alone reads the same anywhere.
    static const QRegularExpression words(QStringLiteral("\\p{L}{2,}"));
    QStringList failures;
    // The loop changes the language of the whole process. The guard puts English back however the
    // function is left, including the early return of a failed check, so that later tests do not
    // read in the last locale.
    const auto restore = qScopeGuard([] { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); });
    for (const QString &locale : coverageLocales(catalog, table)) {
        if (locale == QLatin1String("en"))
            continue;
        // Has to come before the lookups of this locale, because the two-argument catalogText()
        // below takes no locale and reads in the current language.
        AppLocaleSource::instance().setLocale(AppLocale::fromTag(locale));
        for (auto e = english.begin(); e != english.end(); ++e) {
            const QString text = e.value().toString();
            // Asks for two letters in a row, so "4K" or "100%" is passed over. This happens before
            // the entry is taken out of the awaited gaps, so a gap listed for such a text is
            // reported as left over at the end.
            if (!words.match(text).hasMatch())
                continue;
            // The shown text counts as English when it equals the stated English, whether the
            // locale stores it that way or fell back to it.
            const bool shownEnglish = withoutLeadingMark(corvane::i18n::catalogText(catalog, e.key())) == text;
            const QJsonObject entry = allowed.value(e.key()).toObject();
            const QJsonValue locales = entry.value(QStringLiteral("locales"));
            const bool kept = locales.toString() == QLatin1String("*") || locales.toArray().contains(QJsonValue(locale));
            // remove() tells whether the gap was listed and crosses it off in the same step. It
            // has to run for each text that gets this far, even when the result is fine, or the
            // gap would look like one without a text.
            const bool listed = awaiting.remove(locale + QLatin1Char('/') + e.key());
            if (shownEnglish && !kept && !listed)
                failures << QStringLiteral("%1 %2 shows English: \"%3\"").arg(locale, e.key(), text);
            else if (listed && !shownEnglish)
                failures << QStringLiteral("%1 %2 is translated: stale entry of the awaited gaps").arg(locale, e.key());
        }
    }
    // What is left names a locale, key or text that the loops never reached, such as a misspelt
    // key, a locale the table does not state, or English itself.
    for (const QString &left : std::as_const(awaiting))
        failures << QStringLiteral("%1: a listed gap the table does not hold").arg(left);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void CompletenessTest::rightToLeftTextsReadRightToLeft_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("locale");
    // A row is added only where the coverage states the locale for the table, so a table without
    // right-to-left locales adds none. A new right-to-left locale has to be added to this list,
    // and the choice of script in the test has to fit it.
    for (const auto &[catalog, table] : enforcedTables())
        for (const char *locale : {"ar", "fa", "he", "ur"})
            if (coverageLocales(catalog, table).contains(QLatin1String(locale)))
                QTest::addRow("%s/%s %s", qPrintable(catalog), qPrintable(table), locale)
                    << catalog << table << QString::fromLatin1(locale);
}

void CompletenessTest::rightToLeftTextsReadRightToLeft()
{
    // Filled as a caller fills it, a text in the locale's script must still start right to left:
    // one that opens with a Latin name or a placeholder carries U+200F in front.
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    QFETCH(QString, locale);
    // Hebrew has its own script; Arabic, Persian and Urdu share the Arabic one.
    const QChar::Script script = locale == QLatin1String("he") ? QChar::Script_Hebrew : QChar::Script_Arabic;
    QStringList failures;
    int checked = 0;
    const auto texts = normalise(catalog, table).value(locale);
    for (auto t = texts.begin(); t != texts.end(); ++t) {
        // A text with no letter of the script, such as a product name left in Latin, reads left to
        // right by right and is not judged.
        if (!hasLettersOf(t.value(), script))
            continue;
        ++checked;
        // The direction follows the first character that has one. The placeholders are filled
        // first because their value decides it: a text that starts with {host} opens with a Latin
        // name once filled, although the words after it are Arabic.
        if (!filledWithSamples(t.value()).isRightToLeft())
            failures << t.key();
    }
    // Without this, a table whose texts hold no letter of the script would pass with nothing
    // examined.
    QVERIFY(checked > 0);
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("left to right: ") + failures.join(QStringLiteral(", "))));
}

void CompletenessTest::rowsSplitWhole_data()
{
    // Lists and joined rows are read by position: a row with a part too many or too few shifts or
    // loses labels, and the split row has no fallback at all.
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("separator");
    // An empty separator marks a table whose rows are JSON arrays rather than joined strings. The
    // number of parts has to follow when a label is added to or removed from the table.
    QTest::addRow("extension list") << QStringLiteral("extension") << QStringLiteral("main") << 24 << QString();
    // This row is joined by the control character U+0001 instead of a visible bar.
    QTest::addRow("permission row") << QStringLiteral("extension_permission") << QStringLiteral("main") << 14 << QString(QChar(0x0001));
    QTest::addRow("menu row") << QStringLiteral("desktop_menu") << QStringLiteral("main") << 46 << QStringLiteral("|");
    QTest::addRow("split row") << QStringLiteral("desktop_tab_context") << QStringLiteral("split_row") << 3 << QStringLiteral("|");
}

// Reads the rows as they stand in the file instead of going through normalise(), which cuts a row
// to the length shared with the key list and would hide a part too many.
void CompletenessTest::rowsSplitWhole()
{
    QFETCH(QString, catalog);
    QFETCH(QString, table);
    QFETCH(int, parts);
    QFETCH(QString, separator);
    const QJsonObject data = catalogFile(catalog).value(table).toObject().value(QStringLiteral("data")).toObject();
    // A missing file, table or "data" member ends up as an empty object, and the loop below would
    // then pass without looking at a row.
    QVERIFY(!data.isEmpty());
    for (auto row = data.begin(); row != data.end(); ++row) {
        const QStringList texts = separator.isEmpty() ? row.value().toVariant().toStringList() : row.value().toString().split(separator);
        // The split row "Abrir visualização dividida|Esquerda|Direita" gives the 3 parts its table
        // asks for. Splitting keeps empty parts, so a doubled separator shows up in the count, and
        // one in place of a label in the check for blank parts below.
        QVERIFY2(texts.size() == parts, qPrintable(QStringLiteral("%1: %2 parts").arg(row.key()).arg(texts.size())));
        for (const QString &text : texts) {
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(row.key() + QStringLiteral(": empty part")));
            // No label may hold another form's separator either: a "|" in a list text would break
            // the row it is copied into, and U+0001 never belongs in a text.
            QVERIFY2(!text.contains(QChar(0x0001)) && !text.contains(QLatin1Char('|')), qPrintable(row.key() + QStringLiteral(": ") + text));
        }
    }
}

namespace {

// The kinds of check a pinned row can ask for; pinnedRows() has a case for each. What the row's
// value means depends on the kind: a text, several lines, the name of a key or of another section,
// or a small notation such as "count|needle". A new kind needs its case there, since a kind
// without one would pass without checking anything.
enum class Pin {
    Equals,
    Contains,
    ContainsEach,      // every line of the value
    EndsWith,          // once any left-to-right marks are set aside
    HeldAndTranslated, // the section's own table holds the key, and the text differs from English
    BeginsTextOf,      // the text begins the text of the key named by the value
    // Something other than a direction mark and blanks stands in front of {q}. No value is needed.
    NonEmptyBeforeQ,
    // The settings' main table must lack the key and the overlay table must supply the text the
    // user reads.
    FromOverlay,
    // The value is written "key=expected": the locale's text of that key goes into {category}, and
    // the result must be the expected text.
    FilledWithKeyEquals,
    UpperCasedEquals, // as a screen that upper-cases the heading shows it
    InCapitals,       // stored in capitals wherever the script has letter case
    NotInCapitals,    // stored in ordinary case; the screen upper-cases it
    Precedes,         // the value's first line stands before its second
    JoinedByWord,     // a word, not a bare slash, joins {current} and {total}
    SameAs,           // the section named by the value holds the same text
    OpensWithMarkWhenFilled,
    FromOverride,         // a Traditional Chinese text that only the override table holds
    OccursOnce,           // each line of the value occurs exactly once
    NoneOf,               // no character of the value occurs
    ReadFrom,             // the section's own table lacks the key; the user reads the text of the table named by the value
    FillsOnce,            // filled through the catalog's own lookup, a value that names another placeholder stays as it came
    StartsWith,           // once a leading right-to-left mark is set aside
    NonEmptyBefore,       // some text stands before the value
    AgreesIn,             // the section and the one named by the value's first line hold equal texts for exactly
                          // the number of keys on its second
    DiffersFrom,          // the section named by the value holds a different text
    Lacks,                // the text does not contain the value
    LatinOnlyIn,          // Latin letters stand only in the value's lines and in placeholders
    OccursTimes,          // "count|needle": the needle stands that many times in the text
    EqualsTextOf,         // the same text as the key named by the value, in the same section
    ListsPhrases,         // a keyword list whose ", "-separated phrases include each line of the value
    HoldsNoKeyWithPrefix, // the section's own table holds no key that begins with the pinned "key"
};

} // namespace
// Lets Pin be the type of a test data column. The macro has to stand at global scope, which is why
// the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Pin)

namespace {

// Relies on the order of the coverage list: the first 34 locales are taken and English is removed
// from them. Moving a locale within that list changes which ones get the browser pins. The flag
// adds pt_BR and zh_TW at the end, for texts that the two variants must satisfy as well.
QStringList browserExtraLocales(bool withPtBrAndZhTw = false)
{
    QStringList locales = coverageLocales(QStringLiteral("browser_extra"), QStringLiteral("main")).mid(0, 34);
    locales.removeAll(QStringLiteral("en"));
    if (withPtBrAndZhTw)
        locales << QStringLiteral("pt_BR") << QStringLiteral("zh_TW");
    return locales;
}

// Adds one row to the table of pinnedRows(), so the columns have to exist already and the values
// here have to keep their order. The section is a locale tag or the name of a table such as
// "zh_TW/override". The value may be left out for the kinds that do not use one.
void addPin(const char *catalog, const QString &section, const char *key, Pin pin, const QString &value = {})
{
    // Keeps counting across all the pin functions. One key may be pinned several times in the same
    // locale, and the number keeps those row names apart.
    static int row = 0;
    QTest::addRow("%s %s %s #%d", catalog, qPrintable(section), key, ++row)
        << QString::fromLatin1(catalog) << section << QString::fromLatin1(key) << pin << value;
}

void settingsPins()
{
    const char *settings = "settings";
    for (QString locale : coverageLocales(QStringLiteral("settings"), QStringLiteral("main"))) {
        // The colour sheet's texts are each language's own; the assistant's name stays as it is.
        addPin(settings, locale, "theme_color_custom", Pin::Contains, QStringLiteral("Ossel"));
        addPin(settings, locale, "theme_color_custom_title", Pin::Contains, QStringLiteral("Ossel"));
        // English is left out because HeldAndTranslated asks for a text that differs from the
        // English one, which English itself cannot meet. The pins around it apply to English too.
        if (locale != QLatin1String("en"))
            for (const char *key : {"theme_color_custom", "theme_color_custom_title", "theme_color_custom_subtitle", "theme_color_hex",
                                    "theme_color_brightness", "theme_color_apply"})
                addPin(settings, locale, key, Pin::HeldAndTranslated);
        addPin(settings, locale, "a11y_bold_text_title", Pin::FromOverlay);
        addPin(settings, locale, "a11y_bold_text_desc", Pin::FromOverlay);
        // The assistant recognises its own failed read by this prefix, and its no-answer reply by
        // the part before {q}.
        addPin(settings, locale, "ossel_couldnt_read_prefix", Pin::BeginsTextOf, QStringLiteral("ossel_couldnt_read"));
        addPin(settings, locale, "ossel_no_quick_answer", Pin::NonEmptyBeforeQ);
        // Commands the user is told to type stay the words the assistant acts on.
        addPin(settings, locale, "ossel_url_empty", Pin::Contains, QStringLiteral("go to wikipedia.org"));
        addPin(settings, locale, "ossel_search_empty", Pin::Contains, QStringLiteral("search for cheap flights"));
        addPin(settings, locale, "ossel_scroll_no_text", Pin::Contains, QStringLiteral("scroll to references"));
        // Here {q} is the placeholder in the stored text, not a filled value: the command words in
        // front of it must stay English.
        addPin(settings, locale, "ossel_no_quick_answer", Pin::Contains, QStringLiteral("search for {q}"));
        addPin(settings, locale, "ossel_kb_audio_player", Pin::Contains, QStringLiteral("open audio player"));
        addPin(settings, locale, "ossel_kb_translate", Pin::Contains, QStringLiteral("translate this page"));
        addPin(settings, locale, "ossel_kb_quick_downloader", Pin::Contains, QStringLiteral("open the quick downloader"));
    }
    addPin(settings, QStringLiteral("es"), "theme_color_crimson", Pin::HeldAndTranslated);
    addPin(settings, QStringLiteral("es"), "theme_color_cobalt", Pin::HeldAndTranslated);
    addPin(settings, QStringLiteral("es"), "gate_setup_lock_title", Pin::HeldAndTranslated);
    addPin(settings, QStringLiteral("de"), "theme_color_cobalt", Pin::HeldAndTranslated);
    addPin(settings, QStringLiteral("de"), "ossel_couldnt_read", Pin::HeldAndTranslated);
    // The German text of storage_cat_cookies fills {category} in storage_cleared, and the whole
    // must read "Cookies gelöscht". This ties two texts together: a change to either one can break
    // the sentence.
    addPin(settings, QStringLiteral("de"), "storage_cleared", Pin::FilledWithKeyEquals, QStringLiteral("storage_cat_cookies=Cookies gelöscht"));
}

void browserExtraPins()
{
    const char *extra = "browser_extra";
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    // Addresses the override table by itself. The plain section "zh_TW" stands for what a Taiwan
    // user reads, with whatever tables that lookup goes through.
    const QString override = QStringLiteral("zh_TW/override");
    // Three lists serve the loops below: the standard locales, those with pt_BR and zh_TW, and
    // those with the override table. The choice decides whether a Taiwan text is checked as it is
    // read or as the override stores it.
    const QStringList standard = browserExtraLocales();
    const QStringList withVariants = browserExtraLocales(true);

    // Rows quoted as they are stored, read through the lookup a user of the locale gets.
    addPin(extra, at("pt_BR"), "customize_reset", Pin::Equals, QStringLiteral("Redefinir"));
    // The two Portuguese locales differ for this key, "Repor" against "Redefinir", while
    // nav_history_empty in the next rows has to read the same in both. Together the rows notice
    // both a Brazilian text that is lost and one that is unexpectedly different.
    addPin(extra, at("pt"), "customize_reset", Pin::Equals, QStringLiteral("Repor"));
    addPin(extra, at("pt"), "nav_history_empty", Pin::Equals, QStringLiteral("Ainda sem páginas"));
    addPin(extra, at("pt_BR"), "nav_history_empty", Pin::Equals, QStringLiteral("Ainda sem páginas"));
    addPin(extra, at("zh_TW"), "menu_customize_title", Pin::Equals, s("自訂選單"));
    addPin(extra, at("zh_TW"), "nav_history_empty", Pin::FromOverride, s("暫無頁面"));
    addPin(extra, at("zh"), "nav_history_empty", Pin::Equals, s("暂无页面"));
    addPin(extra, at("ro"), "force_dark_menu", Pin::Equals, QStringLiteral("Forțează modul întunecat"));
    // Romanian reads English for this key although force_dark_menu above is Romanian. A
    // translation added later has to change this row.
    addPin(extra, at("ro"), "find_in_page_hint", Pin::Equals, QStringLiteral("Find in page"));
    addPin(extra, at("pt_BR"), "ext_sheet_open_tab", Pin::Equals, QStringLiteral("Abrir em uma aba"));
    addPin(extra, at("zh_TW"), "ext_sheet_open_tab", Pin::Equals, s("在分頁中開啟"));
    addPin(extra, at("zh"), "ext_section_title", Pin::Equals, s("扩展程序"));
    // The same Simplified text as for zh above, in contrast with ext_sheet_open_tab, where Taiwan
    // reads its own wording.
    addPin(extra, at("zh_TW"), "ext_section_title", Pin::Equals, s("扩展程序"));
    addPin(extra, at("zh_TW"), "torrent_sheet_title", Pin::Equals, s("種子連結"));
    addPin(extra, at("zh_TW"), "hls_downloading_stream", Pin::FromOverride, s("正在下載 HLS 流"));
    addPin(extra, at("pt_BR"), "torrent_copied", Pin::Equals, QStringLiteral("Link copiado"));
    addPin(extra, at("pt"), "vid_lp_save", Pin::Equals, QStringLiteral("Guardar"));
    addPin(extra, at("pt_BR"), "vid_lp_save", Pin::Equals, QStringLiteral("Guardar"));
    addPin(extra, at("zh_TW"), "site_info_last_visited", Pin::FromOverride, s("上次訪問 {year}年{month}{day}日"));
    addPin(extra, at("zh_TW"), "ext_source_chrome", Pin::FromOverride, s("Chrome 線上應用程式商店"));
    addPin(extra, at("zh_TW"), "ext_source_firefox", Pin::FromOverride, s("Firefox 附加元件"));
    addPin(extra, at("de"), "site_info_last_visited", Pin::Equals, QStringLiteral("Zuletzt besucht am {day}. {month} {year}"));
    addPin(extra, at("ja"), "site_info_last_visited", Pin::Equals, s("最終アクセス: {year}年{month}{day}日"));
    addPin(extra, at("hu"), "site_info_last_visited", Pin::Equals, QStringLiteral("Utoljára meglátogatva: {year}. {month} {day}."));
    addPin(extra, at("es"), "site_info_last_visited", Pin::Equals, QStringLiteral("Última visita el {day} de {month} de {year}"));
    addPin(extra, at("es"), "site_info_clear_cookies_body", Pin::Equals,
           QStringLiteral("Se borrarán las cookies que ha guardado {host} y es posible que se cierre tu sesión en ese sitio. "
                          "Los demás sitios conservan sus cookies."));
    // The German text is stored in ordinary case and becomes these capitals only through
    // toUpper(). If it were already stored in capitals, the row would fail.
    addPin(extra, at("de"), "section_page_tools", Pin::UpperCasedEquals, QStringLiteral("SEITENWERKZEUGE"));
    addPin(extra, at("ar"), "torrent_save_file", Pin::Equals, s("حفظ ملف torrent."));
    addPin(extra, at("fa"), "torrent_save_file", Pin::Equals, s("ذخیره فایل torrent."));

    // The product keeps its name, and four locales put their article before it.
    for (const QString &locale : withVariants)
        addPin(extra, locale, "app_lock_locked_title", Pin::Contains, QStringLiteral("Corvane"));
    // "Contains" is enough to hold the article, since it looks for the article and the name as one
    // run of text.
    addPin(extra, at("pt"), "app_lock_locked_title", Pin::Contains, QStringLiteral("O Corvane"));
    addPin(extra, at("pt_BR"), "app_lock_locked_title", Pin::Contains, QStringLiteral("O Corvane"));
    addPin(extra, at("el"), "app_lock_locked_title", Pin::Contains, s("Το Corvane"));
    addPin(extra, at("hu"), "app_lock_locked_title", Pin::Contains, QStringLiteral("A Corvane"));
    // Locales whose grammar attaches an ending or particle to the name.
    addPin(extra, at("fi"), "yt_quality_explainer", Pin::Contains, QStringLiteral("Corvanen"));
    for (const char *locale : {"sv", "da", "no"})
        addPin(extra, at(locale), "yt_quality_explainer", Pin::Contains, QStringLiteral("Corvanes"));
    addPin(extra, at("ko"), "yt_quality_explainer", Pin::Contains, s("Corvane의"));
    addPin(extra, at("bn"), "yt_quality_explainer", Pin::Contains, s("Corvane-এর"));
    addPin(extra, at("he"), "torrent_sheet_body", Pin::Contains, s("ל־Corvane"));

    // Names, samples and units every locale keeps.
    for (const QString &locale : withVariants) {
        addPin(extra, locale, "image_search", Pin::Contains, QStringLiteral("Google Lens"));
        addPin(extra, locale, "yt_quality_1080_sub", Pin::ContainsEach, QStringLiteral("Full HD\n1080p"));
        addPin(extra, locale, "yt_quality_4k_sub", Pin::ContainsEach, QStringLiteral("4K\n2160p"));
        addPin(extra, locale, "youtube_background_play_header", Pin::Contains, QStringLiteral("YOUTUBE"));
    }
    QStringList withOverride = standard;
    // Adds the override table by its section name, so the loop below checks its stored texts in
    // the same way as those of the standard locales.
    withOverride << override;
    for (const QString &locale : withOverride) {
        addPin(extra, locale, "custom_filters_subtitle", Pin::Contains, QStringLiteral("EasyList"));
        // The value begins with a blank, so the sample rule cannot stand alone: something like "z.
        // B." has to come before it. The next row adds that the text must not be the English one.
        addPin(extra, locale, "custom_filters_dialog_hint", Pin::EndsWith, QStringLiteral(" ||ads.example.com^"));
        addPin(extra, locale, "custom_filters_dialog_hint", Pin::HeldAndTranslated);
        addPin(extra, locale, "dev_mode_run_js_hint", Pin::Equals, QStringLiteral("document.title  /  1 + 1"));
        addPin(extra, locale, "site_cap_javascript", Pin::Equals, QStringLiteral("JavaScript"));
        addPin(extra, locale, "video_options_section_sub", Pin::Contains, QStringLiteral("YouTube"));
        addPin(extra, locale, "yt_remove_recs_sub", Pin::Contains, QStringLiteral("youtube.com"));
        addPin(extra, locale, "yt_remove_shorts_sub", Pin::Contains, QStringLiteral("youtube.com"));
        addPin(extra, locale, "hls_download_failed", Pin::Contains, QStringLiteral("HLS"));
        addPin(extra, locale, "hls_segment_progress", Pin::Precedes, QStringLiteral("{current}\n{total}"));
        // Spanish words this title without the site's name and has its own row further down.
        if (locale != QLatin1String("es"))
            addPin(extra, locale, "yt_option_tile_title", Pin::Contains, QStringLiteral("YouTube"));
        // French writes a blank in front of the colon as well. The error is the last thing in the
        // text in each of these locales.
        addPin(extra, locale, "hls_download_failed", Pin::EndsWith,
               locale == QLatin1String("fr") ? QStringLiteral(" : {error}") : QStringLiteral(": {error}"));
    }
    for (const char *locale : {"ro", "sw", "uk"})
        addPin(extra, at(locale), "site_cap_javascript", Pin::Equals, QStringLiteral("JavaScript"));
    addPin(extra, at("fr"), "custom_filters_dialog_hint", Pin::Equals, QStringLiteral("ex. ||ads.example.com^"));
    addPin(extra, at("de"), "custom_filters_dialog_hint", Pin::Equals, QStringLiteral("z. B. ||ads.example.com^"));
    addPin(extra, at("ja"), "custom_filters_dialog_hint", Pin::Equals, s("例: ||ads.example.com^"));
    addPin(extra, at("zh"), "custom_filters_dialog_hint", Pin::Equals, s("例如 ||ads.example.com^"));
    addPin(extra, override, "custom_filters_dialog_hint", Pin::Equals, s("例如 ||ads.example.com^"));
    addPin(extra, at("es"), "yt_option_tile_title", Pin::Equals, QStringLiteral("Opciones de sitios de video"));

    // The segment counter: a slash after the word for segment in twelve locales and the override,
    // a joining word in the others.
    const QStringList slash{QStringLiteral("hi"), QStringLiteral("bn"), QStringLiteral("ne"), QStringLiteral("si"),
                            QStringLiteral("ta"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"),
                            QStringLiteral("tr"), QStringLiteral("vi"), QStringLiteral("fi"), QStringLiteral("hu"), override};
    // Each locale gets one of two checks. Those in the slash list must hold "{current} / {total}"
    // exactly; the others need at least one letter between the two placeholders, a check that
    // takes no value. Moving a locale from one form to the other means changing the list too.
    for (const QString &locale : withOverride)
        addPin(extra, locale, "hls_segment_progress", slash.contains(locale) ? Pin::Contains : Pin::JoinedByWord,
               slash.contains(locale) ? QStringLiteral("{current} / {total}") : QString());

    // The video-site header names the site: in capitals where the script has case, as written where it has none.
    const QStringList asWritten{QStringLiteral("ar"), QStringLiteral("hi"), QStringLiteral("ur"), QStringLiteral("bn"),
                                QStringLiteral("fa"), QStringLiteral("ne"), QStringLiteral("si"), QStringLiteral("ta"),
                                QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("th"),
                                QStringLiteral("he"), override};
    for (const QString &locale : withOverride)
        addPin(extra, locale, "video_options_youtube_header", Pin::Equals,
               asWritten.contains(locale) ? QStringLiteral("YouTube") : QStringLiteral("YOUTUBE"));

    // Stored capitals, and headings the screens upper-case themselves.
    for (const QString &locale : withOverride) {
        // Scripts without letter case meet this as well, since upper-casing leaves them unchanged.
        // The check also wants the section's own table to hold the key, so a fallback text in
        // capitals does not pass.
        for (const char *key : {"nav_search_recent_label", "toolbar_layout_section", "common_undo_caps", "common_cancel_caps"})
            addPin(extra, locale, key, Pin::InCapitals);
        // These must not be stored in capitals, or the screen's own upper-casing would no longer
        // be what decides the look. NotInCapitals also wants the key in the section's own table,
        // and the override table is excused from the three keys that begin with "menu_".
        for (const char *key : {"section_page_tools", "section_display", "section_privacy", "section_more", "customize_top_bar",
                                "customize_bottom_nav", "customize_menu_strip", "menu_customize_shown_header",
                                "menu_customize_hidden_header"})
            if (locale != override || !QString::fromLatin1(key).startsWith(QLatin1String("menu_")))
                addPin(extra, locale, key, Pin::NotInCapitals);
    }

    // Brazilian Portuguese reads the audit rows in the same words as Portuguese.
    for (const char *key : {"audit_total_blocked_title", "audit_total_blocked_sub", "audit_categories_section", "audit_cat_ads",
                            "audit_cat_trackers", "audit_cat_popups", "audit_cat_https", "audit_cat_mixed", "audit_cat_fingerprint",
                            "audit_top_hosts_section", "audit_top_hosts_empty", "audit_reset_button", "audit_reset_title",
                            "audit_reset_body", "audit_reset_confirm", "audit_reset_cancel"})
        addPin(extra, at("pt_BR"), key, Pin::SameAs, QStringLiteral("pt"));

    // Direction marks: the host or the product name opens right to left; Arabic keeps the resolution
    // after its words; Hebrew keeps the file extension in one piece.
    for (const char *locale : {"fa", "he"})
        for (const char *key : {"strict_download_wants_to_download", "strict_download_explainer"})
            addPin(extra, at(locale), key, Pin::OpensWithMarkWhenFilled);
    addPin(extra, at("ar"), "yt_quality_1080_sub", Pin::Contains, QStringLiteral("\u200f(1080p)"));
    addPin(extra, at("ar"), "yt_quality_4k_sub", Pin::Contains, QStringLiteral("\u200f(2160p)"));
    addPin(extra, at("he"), "torrent_save_file", Pin::Contains, QStringLiteral("\u200e.torrent"));
}

void accountsSettingsPins()
{
    // The stated locales of a catalog's main table without English. English is dropped because
    // several of the pins below demand a text that differs from it.
    const auto locales = [](const char *catalog) {
        QStringList list = coverageLocales(QString::fromLatin1(catalog), QStringLiteral("main"));
        list.removeAll(QStringLiteral("en"));
        return list;
    };
    const auto at = [](const char *section) { return QString::fromLatin1(section); };

    // The product, the assistant, the protocol and the formats keep their names.
    for (const QString &locale : locales("account"))
        for (const char *key : {"account_websignin_sub", "account_observed_sub", "account_observed_use_for_sync", "account_signin_title"})
            addPin("account", locale, key, Pin::Contains, QStringLiteral("Corvane"));
    for (const QString &locale : locales("account")) {
        // A line break as the value is a special case in pinnedRows(), because the line break is
        // also what separates the values of this check.
        addPin("account", locale, "account_anon_privacy_note", Pin::OccursOnce, QStringLiteral("\n"));
        addPin("account", locale, "account_last_synced", Pin::OccursOnce, QStringLiteral("{time}"));
        addPin("account", locale, "account_observed_last_seen", Pin::OccursOnce, QStringLiteral("{host}"));
    }
    for (const QString &locale : locales("ios_account"))
        for (const char *key : {"account_delete_data_label", "account_delete_data_sub", "account_delete_data_title",
                                "account_delete_data_message", "account_delete_data_confirm"}) {
            addPin("ios_account", locale, key, Pin::HeldAndTranslated);
            // The value is a set of single characters: neither brace, nor a line break, nor a
            // straight double quote may occur anywhere in the text.
            addPin("ios_account", locale, key, Pin::NoneOf, QStringLiteral("{}\n\""));
        }
    for (const QString &locale : locales("mcp")) {
        for (const char *key : {"mcp_section_title", "mcp_page_title", "mcp_no_servers", "mcp_delete_confirm", "mcp_none_configured",
                                "mcp_no_tools_found"})
            addPin("mcp", locale, key, Pin::Contains, QStringLiteral("MCP"));
        for (const char *key : {"mcp_section_title", "mcp_intro", "mcp_no_servers", "mcp_none_configured"})
            addPin("mcp", locale, key, Pin::Contains, QStringLiteral("Ossel"));
        addPin("mcp", locale, "mcp_intro", Pin::Contains, QStringLiteral("Model Context Protocol"));
        addPin("mcp", locale, "mcp_field_url_hint", Pin::Equals, QStringLiteral("https://example.com/mcp"));
        // U+2026 is one character, so three full stops do not satisfy this row.
        addPin("mcp", locale, "mcp_testing", Pin::EndsWith, QStringLiteral("\u2026"));
        addPin("mcp", locale, "mcp_reachable", Pin::Contains, QStringLiteral(" \u00b7 "));
        addPin("mcp", locale, "mcp_reachable", Pin::OccursOnce, QStringLiteral("{count}"));
        addPin("mcp", locale, "mcp_call_failed", Pin::OccursOnce, QStringLiteral("{tool}\n{error}"));
        // Lists placeholder names without braces. The check fills {tool} with the text "{error}"
        // and expects that text to survive the filling.
        addPin("mcp", locale, "mcp_call_failed", Pin::FillsOnce, QStringLiteral("tool\nerror"));
    }
    for (const QString &locale : locales("site_settings")) {
        addPin("site_settings", locale, "site_detail_last_visited", Pin::OccursOnce, QStringLiteral("{when}"));
        addPin("site_settings", locale, "site_detail_reset_confirm", Pin::OccursOnce, QStringLiteral("{host}"));
        for (const char *key : {"site_cleanup_days", "site_cleanup_done", "site_changed_count", "site_time_minutes_ago",
                                "site_time_hours_ago", "site_time_days_ago", "site_time_months_ago"})
            addPin("site_settings", locale, key, Pin::OccursOnce, QStringLiteral("{count}"));
    }
    for (const QString &locale : locales("data_transfer")) {
        for (const char *key : {"dt_restore_backup_sub", "dt_format_json"})
            addPin("data_transfer", locale, key, Pin::Contains, QStringLiteral("Corvane"));
        addPin("data_transfer", locale, "dt_import_passwords_sub", Pin::ContainsEach,
               QStringLiteral("Chrome\nSafari\nFirefox\nBitwarden\n1Password"));
        addPin("data_transfer", locale, "dt_export_passwords_sub", Pin::ContainsEach, QStringLiteral("CSV\nJSON"));
        addPin("data_transfer", locale, "dt_export_history_sub", Pin::ContainsEach, QStringLiteral("JSON\nHTML"));
        // The first line of the value ends in a blank after the dash, which is part of what must
        // occur; the browser names may stand anywhere in the text.
        addPin("data_transfer", locale, "dt_format_csv", Pin::ContainsEach, QStringLiteral("CSV \u2014 \nChrome\nSafari"));
        addPin("data_transfer", locale, "dt_format_json", Pin::Contains, QStringLiteral("JSON \u2014 "));
        addPin("data_transfer", locale, "dt_format_html", Pin::Contains, QStringLiteral("HTML \u2014 "));
        addPin("data_transfer", locale, "dt_import_result", Pin::OccursOnce, QStringLiteral("{added}\n{updated}\n{skipped}"));
        addPin("data_transfer", locale, "dt_import_result", Pin::FillsOnce, QStringLiteral("added\nupdated\nskipped"));
        // Each key is paired with the one placeholder its text must hold exactly once. A
        // placeholder that is missing or doubled would lose or repeat the value the user is to
        // see.
        for (const auto &[key, placeholder] : {std::pair{"dt_saved_to", "{path}"}, std::pair{"dt_history_imported", "{n}"},
                                               std::pair{"dt_backup_restored", "{parts}"}, std::pair{"dt_restore_cancelled", "{parts}"},
                                               std::pair{"dt_delete_confirm", "{host}"}})
            addPin("data_transfer", locale, key, Pin::OccursOnce, QString::fromLatin1(placeholder));
        // Goes through the keys required of English so that a new key is covered without a new
        // row. None of these texts may hold a line break or a straight double quote.
        for (const QString &key : requiredKeys(QStringLiteral("data_transfer"), QStringLiteral("main"), QStringLiteral("en")))
            addPin("data_transfer", locale, qPrintable(key), Pin::NoneOf, QStringLiteral("\n\""));
    }
    // A row that splits into three texts, none empty and none English.
    for (const QString &locale : locales("settings_search"))
        for (const char *key : {"hint", "clear", "empty"})
            addPin("settings_search", locale, key, Pin::HeldAndTranslated);

    // Brazilian Portuguese reads the detected-account texts from Portuguese.
    for (const char *key : {"account_observed_section", "account_observed_sub", "account_observed_last_seen",
                            "account_observed_use_for_sync", "account_observed_forget"})
        addPin("account", at("pt_BR"), key, Pin::ReadFrom, QStringLiteral("pt"));
    // Chinese with the Traditional script in Hong Kong reads the Taiwan tables of the account catalogs
    // and the Simplified ones elsewhere.
    addPin("account", at("zh_Hant_HK"), "account_signin_title", Pin::ReadFrom, QStringLiteral("zh_TW"));
    addPin("ios_account", at("zh_Hant_HK"), "account_delete_data_label", Pin::ReadFrom, QStringLiteral("zh_TW"));
    // ReadFrom checks two things: the section's own table has no such key, and the text read
    // equals that of the named locale. These rows therefore also notice a Hong Kong table that is
    // added later.
    addPin("mcp", at("zh_Hant_HK"), "mcp_page_title", Pin::ReadFrom, QStringLiteral("zh"));
    addPin("site_settings", at("zh_Hant_HK"), "site_settings_title", Pin::ReadFrom, QStringLiteral("zh"));
    addPin("data_transfer", at("zh_Hant_HK"), "dt_export_passwords", Pin::ReadFrom, QStringLiteral("zh"));
    addPin("settings_search", at("zh_Hant_HK"), "hint", Pin::Equals, s("搜索设置或提出问题"));
    // Ukrainian has a table of its own only for deleting all data; nb only there too, no everywhere else.
    addPin("ios_account", at("uk"), "account_delete_data_title", Pin::HeldAndTranslated);
    // Where the named locale is English, the check does not ask for a stored English text but only
    // compares what both locales read.
    addPin("account", at("uk"), "account_cancel", Pin::ReadFrom, QStringLiteral("en"));
    addPin("site_settings", at("uk"), "site_cancel", Pin::ReadFrom, QStringLiteral("en"));
    addPin("ios_account", at("nb"), "account_delete_data_confirm", Pin::Equals, QStringLiteral("Slett"));
    addPin("ios_account", at("no"), "account_delete_data_confirm", Pin::ReadFrom, QStringLiteral("en"));
    addPin("mcp", at("nb"), "mcp_delete", Pin::ReadFrom, QStringLiteral("en"));
    addPin("mcp", at("no"), "mcp_delete", Pin::Equals, QStringLiteral("Slett"));
    addPin("account", at("fil"), "account_cancel", Pin::ReadFrom, QStringLiteral("en"));
    // The tool-server introduction says where a token goes: the device's secure storage and its own server.
    addPin("mcp", at("en"), "mcp_intro", Pin::Contains, QStringLiteral("sent only to the server they belong to"));
    addPin("mcp", at("de"), "mcp_intro", Pin::Contains, QStringLiteral("nur an den Server gesendet, zu dem sie geh\u00f6ren"));
}

void browserWindowPins()
{
    const char *window = "browser_window";
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // The locale list of the extension catalog serves for the whole window, so the catalogs
    // checked below are expected to offer these locales as well.
    QStringList locales = coverageLocales(QStringLiteral("extension"), QStringLiteral("main"));
    locales.removeAll(QStringLiteral("en"));
    const QStringList enforced = enforcedCatalogs();
    // Each group below is added only while its catalog is enforced. A catalog that may still have
    // gaps would otherwise fail rows such as HeldAndTranslated.
    const auto on = [&](const char *catalog) { return enforced.contains(QLatin1String(catalog)); };

    if (on("desktop_menu")) {
        // The window's lookup takes the name of the inner catalog and the key in one string,
        // joined by a slash.
        addPin(window, QStringLiteral("pt_BR"), "desktop_menu/new_tab", Pin::Equals, s("Nova guia"));
        for (const QString &locale : locales) {
            addPin(window, locale, "desktop_menu/corvane", Pin::Equals, QStringLiteral("Corvane"));
            for (const char *key : {"desktop_menu/about_corvane", "desktop_menu/quit_corvane", "desktop_menu/corvane_help",
                                    "desktop_menu/app_menu_tooltip"})
                addPin(window, locale, key, Pin::Contains, QStringLiteral("Corvane"));
            for (const char *key : {"desktop_menu/settings", "desktop_menu/save_page_as", "desktop_menu/find_in_page"})
                addPin(window, locale, key, Pin::EndsWith, s("…"));
            addPin(window, locale, "desktop_menu/close_tab", Pin::HeldAndTranslated);
        }
    }
    if (on("desktop_tab_context")) {
        // Pinned as the stored row with both separators, so the order of the three labels is held
        // along with their wording.
        addPin(window, QStringLiteral("pt_BR"), "desktop_tab_context/split_row", Pin::Equals, s("Abrir visualização dividida|Esquerda|Direita"));
        for (const QString &locale : locales)
            addPin(window, locale, "desktop_tab_context/duplicate_tab", Pin::HeldAndTranslated);
    }
    if (on("extension")) {
        addPin(window, QStringLiteral("de"), "extension/ext_featured", Pin::Equals, QStringLiteral("EMPFOHLEN"));
        for (const QString &locale : locales) {
            addPin(window, locale, "extension/ext_featured", Pin::InCapitals);
            addPin(window, locale, "extension/ext_library_subtitle", Pin::Contains, QStringLiteral("Corvane"));
            addPin(window, locale, "extension/ext_library_installs_here", Pin::Contains, QStringLiteral("Corvane"));
            addPin(window, locale, "extension/ext_discover_subtitle", Pin::ContainsEach, QStringLiteral("Chrome\nFirefox"));
        }
    }
    if (on("extension_permission"))
        for (const QString &locale : locales)
            addPin(window, locale, "extension_permission/ext_permission_data_collection", Pin::HeldAndTranslated);
    if (on("extension_store"))
        for (const QString &locale : locales)
            addPin(window, locale, "extension_store/ext_store_name", Pin::HeldAndTranslated);
    if (on("bookmark")) {
        for (const QString &locale : locales) {
            addPin(window, locale, "bookmark/ext_open_greasy", Pin::Equals, QStringLiteral("Greasy Fork"));
            addPin(window, locale, "bookmark/ext_tampermonkey", Pin::Equals, QStringLiteral("Tampermonkey"));
            addPin(window, locale, "bookmark/ext_help_sub", Pin::Contains, QStringLiteral("Corvane"));
            addPin(window, locale, "bookmark/ext_help_link", Pin::Contains, QStringLiteral("Corvane"));
            // The expected value is looked up while the rows are being made: the button must carry
            // the store's name in the words that the locale uses in the extension_store catalog. A
            // change there moves this expectation with it.
            addPin(window, locale, "bookmark/ext_open_store", Pin::Equals, catalogText(QLatin1String(window), locale, QStringLiteral("extension_store/ext_store_name")));
        }
        // Only Taiwan translates the protected-stream notice; everyone else reads the English one.
        addPin(window, QStringLiteral("zh_TW"), "bookmark/dl_streaming_only", Pin::HeldAndTranslated);
    }
    if (on("browser_ui")) {
        addPin(window, QStringLiteral("zh"), "browser_ui/downloading", Pin::Equals, s("正在下载..."));
        addPin(window, QStringLiteral("zh_TW"), "browser_ui/downloading", Pin::Equals, s("正在下載..."));
        addPin(window, QStringLiteral("pt"), "browser_ui/downloading", Pin::Equals, QStringLiteral("Baixando..."));
        addPin(window, QStringLiteral("pt_BR"), "browser_ui/downloading", Pin::Equals, QStringLiteral("Baixando..."));
        for (const QString &locale : locales) {
            // The downloading row above still covers Brazilian Portuguese; the other texts of this
            // catalog are not asked of it here.
            if (locale == QLatin1String("pt_BR"))
                continue;
            addPin(window, locale, "browser_ui/url_hint", Pin::Equals, QStringLiteral("https://"));
            addPin(window, locale, "browser_ui/sign_in_to_corvane", Pin::Contains, QStringLiteral("Corvane"));
            // Bengali, Persian and Nepali write the number in their own digits, and the other
            // locales write 20. A change of the limit named in this text has to be made in all
            // four forms.
            const QString twenty = locale == QLatin1String("bn") ? s("২০") : locale == QLatin1String("fa") ? s("۲۰")
                                                                         : locale == QLatin1String("ne")   ? s("२०")
                                                                                                           : QStringLiteral("20");
            addPin(window, locale, "browser_ui/max_tabs_open", Pin::Contains, twenty);
            addPin(window, locale, "browser_ui/search_or_type_url", Pin::HeldAndTranslated);
        }
    }
    if (on("chrome_settings")) {
        // Names, handles and similar texts have to read as in English. The expected text is looked
        // up rather than written out, so a change to the English wording carries over to these
        // rows.
        for (const QString &locale : locales) {
            for (const char *key : {"chrome_settings/brand_web", "chrome_settings/brand_ossel", "chrome_settings/about_title",
                                    "chrome_settings/share_text_title", "chrome_settings/search_ai_subtitle",
                                    "chrome_settings/version_platform", "chrome_settings/social_telegram", "chrome_settings/social_whatsapp",
                                    "chrome_settings/social_x", "chrome_settings/social_youtube", "chrome_settings/copyright",
                                    "chrome_settings/telegram_handle"})
                addPin(window, locale, key, Pin::Equals, catalogText(QLatin1String(window), QStringLiteral("en"), QLatin1String(key)));
            // Keys only the translated tables hold; English users get the caller's fallback.
            addPin(window, locale, "chrome_settings/qa_back", Pin::HeldAndTranslated);
            addPin(window, locale, "chrome_settings/page_zoom_section", Pin::HeldAndTranslated);
        }
    }
}

void navigationHomePins()
{
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    // The multi-select title as the catalog description gives it, in the locales whose order differs.
    const char *tabs = "tabs_nav";
    // Pairs of locale and text as UTF-8 literals. The count stands first in some and last in
    // others, which is why whole texts are pinned rather than just the presence of {count}.
    const QList<QPair<const char *, const char *>> selected{
        {"ar", "تم تحديد {count}"}, {"bn", "{count}টি নির্বাচিত"}, {"si", "{count}ක් තෝරා ඇත"}, {"ko", "{count}개 선택됨"}, {"ru", "Выбрано: {count}"}, {"zh", "已选择 {count} 个"}, {"zh_TW", "已選取 {count} 個"}, {"vi", "Đã chọn {count}"}, {"pl", "Wybrano: {count}"}, {"el", "Επιλέχθηκαν {count}"}, {"cs", "Vybráno: {count}"}, {"th", "เลือกแล้ว {count} รายการ"}, {"he", "נבחרו {count}"}};
    for (const auto &[locale, text] : selected)
        addPin(tabs, at(locale), "tabs_selected_count", Pin::Equals, s(text));
    addPin("onboarding", at("pt_BR"), "ob_skip", Pin::Equals, QStringLiteral("Pular"));
    addPin("onboarding", at("pt"), "ob_skip", Pin::Equals, QStringLiteral("Ignorar"));
    addPin("onboarding", at("zh_TW"), "ob_skip", Pin::Equals, s("跳過"));
    addPin("onboarding", at("zh"), "ob_skip", Pin::Equals, s("跳过"));
    addPin("link_storage", at("pt_BR"), "share", Pin::Equals, QStringLiteral("Compartilhar"));
    addPin("link_storage", at("pt"), "share", Pin::Equals, QStringLiteral("Partilhar"));
    addPin("links_urls", at("pt_BR"), "title", Pin::Equals, QStringLiteral("Links e URLs"));
    addPin("links_urls", at("pt"), "title", Pin::Equals, s("Ligações e URLs"));
    addPin("links_urls", at("zh_TW"), "title", Pin::Equals, s("連結和網址"));
    addPin("links_urls", at("zh"), "title", Pin::Equals, s("链接和网址"));
    addPin("main_nav", at("ja"), "site_store_remove_confirm", Pin::Equals, s("{cat} から {site} を削除しますか？"));
    addPin("home", at("zh"), "tiktok", Pin::Equals, s("抖音"));
    addPin("home", at("zh_TW"), "tiktok", Pin::Equals, s("抖音"));
    // Brazilian Portuguese shares all saved-links texts with Portuguese but those that save, share or download.
    addPin("link_storage", at("pt_BR"), "share", Pin::AgreesIn, QStringLiteral("pt\n52"));

    // The forms callers and readers rely on, in every locale that holds the key.
    const QStringList catFirst{at("hi"), at("ur"), at("bn"), at("ne"), at("si"), at("ta"),
                               at("ja"), at("ko"), at("zh"), at("zh_TW")};
    // These locales are also in catFirst. In them the search text opens with the quoted query,
    // while the others only have to contain it somewhere.
    const QStringList queryFirst{at("hi"), at("ur"), at("bn"), at("ne"), at("si"), at("ta"), at("ja")};
    // The loop also adds onboarding rows, so a locale added to main_nav is expected in that
    // catalog too.
    for (const QString &locale : coverageLocales(QStringLiteral("main_nav"), QStringLiteral("main"))) {
        if (locale == QLatin1String("en"))
            continue;
        // One locale holds only 74 of the 101 keys, so rows for keys that not all locales have are
        // added only where the coverage requires the key.
        const QStringList held = requiredKeys(QStringLiteral("main_nav"), QStringLiteral("main"), locale);
        if (held.contains(QLatin1String("site_store_remove_confirm"))) {
            // In the languages listed above the category comes before the site, in the rest after
            // it: "{cat} から {site}" in Japanese meets the first order. Each locale is held to one
            // of the two.
            addPin("main_nav", locale, "site_store_remove_confirm", Pin::Precedes,
                   catFirst.contains(locale) ? QStringLiteral("{cat}\n{site}") : QStringLiteral("{site}\n{cat}"));
            addPin("main_nav", locale, "site_store_search_web_for", Pin::Contains, QStringLiteral("\"{query}\""));
            if (queryFirst.contains(locale))
                addPin("main_nav", locale, "site_store_search_web_for", Pin::StartsWith, QStringLiteral("\"{query}\""));
        }
        addPin("main_nav", locale, "history_sub", Pin::Contains, QStringLiteral("Corvane"));
        if (held.contains(QLatin1String("nav_power_off_confirm")))
            addPin("main_nav", locale, "nav_power_off_confirm", Pin::Contains, QStringLiteral("Corvane"));
        addPin("onboarding", locale, "ob_version", Pin::EndsWith, QStringLiteral(" {version}"));
        // Adds to the row before it that the version is not the whole text: a word has to stand in
        // front of the blank and the number.
        addPin("onboarding", locale, "ob_version", Pin::NonEmptyBefore, QStringLiteral("{version}"));
        addPin("onboarding", locale, "ob_default_title", Pin::Contains, QStringLiteral("Corvane"));
        addPin("onboarding", locale, "ob_default_body", Pin::Contains, QStringLiteral("Corvane"));
        addPin("onboarding", locale, "ob_welcome_title", Pin::Equals, QStringLiteral("Corvane"));
        addPin("main_nav", locale, "shortcut_url_hint", Pin::HeldAndTranslated);
    }
    // The address hint's example domain: one of their own language in six locales, example.com elsewhere.
    const QHash<QString, QString> ownDomain{{at("es"), QStringLiteral("ejemplo.com")}, {at("fr"), QStringLiteral("exemple.fr")}, {at("de"), QStringLiteral("beispiel.de")}, {at("it"), QStringLiteral("esempio.it")}, {at("pt"), QStringLiteral("exemplo.pt")}, {at("pt_BR"), QStringLiteral("exemplo.com.br")}};
    // The hash supplies the domain for the six listed locales, and its second argument is the
    // answer for the rest. English has no row because its hint is not a translation.
    for (const QString &locale : coverageLocales(QStringLiteral("main_nav"), QStringLiteral("main")))
        if (locale != QLatin1String("en"))
            addPin("main_nav", locale, "shortcut_url_hint", Pin::Contains, ownDomain.value(locale, QStringLiteral("example.com")));
    // The update banner and rating dialog as given, with the Persian non-joiners and the Urdu title's mark.
    addPin("app_update", at("fa"), "title", Pin::Equals, s("به\u200cروزرسانی موجود است"));
    addPin("app_update", at("fa"), "action", Pin::Equals, s("به\u200cروزرسانی"));
    addPin("app_update", at("fa"), "dismiss", Pin::Equals, s("بستن به\u200cروزرسانی"));
    addPin("rating_dialog", at("fa"), "rating_title", Pin::Equals, s("آیا از %app_name% لذت می\u200cبرید؟"));
    addPin("rating_dialog", at("fa"), "rating_subtitle", Pin::Equals, s("امتیاز شما به بهبود و رشد ما کمک می\u200cکند!"));
    addPin("rating_dialog", at("ur"), "rating_title", Pin::Equals, s("\u200f%app_name% کا لطف اٹھا رہے ہیں؟"));
    addPin("app_update", at("pt_BR"), "dismiss", Pin::Equals, s("Dispensar atualização"));
    addPin("app_update", at("pt"), "dismiss", Pin::Equals, s("Ignorar atualização"));
}

void themesPins()
{
    const char *themes = "themes";
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    // The auto-change title: translated in each language, the Taiwan wording in zh_TW.
    addPin(themes, at("en"), "bg_auto_switch", Pin::Equals, QStringLiteral("Auto change wallpaper"));
    addPin(themes, at("pl"), "bg_auto_switch", Pin::Equals, s("Automatycznie zmieniaj tapetę"));
    addPin(themes, at("he"), "bg_auto_switch", Pin::HeldAndTranslated);
    addPin(themes, at("fr"), "bg_auto_switch", Pin::HeldAndTranslated);
    // Wording of Taiwan's own, which the themes table zh_tw holds. taiwanWording() checks that it
    // differs from the text the general tables give for the key.
    addPin(themes, at("zh_TW"), "bg_auto_switch", Pin::Equals, s("自動更換背景"));
    // The adjust button: the short English, and the translations of the longer wording.
    addPin(themes, at("en"), "bg_adjust", Pin::Equals, QStringLiteral("Adjust"));
    addPin(themes, at("de"), "bg_adjust", Pin::Equals, QStringLiteral("Hintergrund anpassen"));
    // Group B reads the older chips and the newer ones in its language.
    addPin(themes, at("nl"), "bg_category_all", Pin::Equals, QStringLiteral("Alle"));
    addPin(themes, at("nl"), "bg_category_architecture", Pin::HeldAndTranslated);
    // Brazilian Portuguese: its own sheet title and photo button, and the collection texts it shares
    // with Portuguese.
    addPin(themes, at("pt_BR"), "home_background", Pin::Equals, QStringLiteral("Plano de fundo do início"));
    addPin(themes, at("pt_BR"), "bg_add_photo", Pin::Equals, QStringLiteral("Adicionar sua foto"));
    for (const char *key : {"bg_category_ossel", "bg_category_videos", "bg_ossel_video", "bg_ossel_image", "bg_pexels_gradient"})
        addPin(themes, at("pt_BR"), key, Pin::SameAs, QStringLiteral("pt"));
    // Background names: each language that words them holds its own, place names as the language
    // writes them (German keeps "Amsterdam", Arabic writes it in its script); the others still read
    // the English name.
    addPin(themes, at("de"), "bg_amber_fade", Pin::Equals, s("Bernsteinverlauf"));
    addPin(themes, at("de"), "bg_ancient_oak", Pin::Equals, s("Alte Eiche"));
    addPin(themes, at("ar"), "bg_amsterdam", Pin::Equals, s("أمستردام"));
    const QStringList wordedNames{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"),
                                  QStringLiteral("ru"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("zh_TW"),
                                  QStringLiteral("pt"), QStringLiteral("pt_BR"), QStringLiteral("it"), QStringLiteral("tr"),
                                  QStringLiteral("ko"), QStringLiteral("hi"), QStringLiteral("nl"), QStringLiteral("pl"),
                                  QStringLiteral("sv"), QStringLiteral("da"), QStringLiteral("no"),
                                  QStringLiteral("ur"), QStringLiteral("bn"), QStringLiteral("tl"), QStringLiteral("fa"),
                                  QStringLiteral("ne"), QStringLiteral("si"), QStringLiteral("ta"), QStringLiteral("vi"),
                                  QStringLiteral("el"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hu"),
                                  QStringLiteral("id"), QStringLiteral("th"), QStringLiteral("he"), QStringLiteral("ms")};
    const QStringList amsterdamAsEnglish{QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("tr"),
                                         QStringLiteral("nl"), QStringLiteral("pl"),
                                         QStringLiteral("sv"), QStringLiteral("da"), QStringLiteral("no"),
                                         QStringLiteral("tl"), QStringLiteral("vi"), QStringLiteral("cs"), QStringLiteral("fi"),
                                         QStringLiteral("id"), QStringLiteral("ms")};
    // The coverage writes the two regional locales of this table in lower case, while the lookup
    // sections used here are pt_BR and zh_TW. Without the replacement the comparisons with the
    // lists above would miss both and expect English names from them.
    QStringList sections = coverageLocales(QStringLiteral("themes"), QStringLiteral("localized"));
    sections.replaceInStrings(QStringLiteral("pt_br"), QStringLiteral("pt_BR"));
    sections.replaceInStrings(QStringLiteral("zh_tw"), QStringLiteral("zh_TW"));
    for (const QString &section : std::as_const(sections)) {
        // Decides between two expectations for the background names: the language's own wording or
        // the English name. A language that gains worded names has to be added to wordedNames, and
        // to amsterdamAsEnglish if it keeps that spelling.
        const bool worded = wordedNames.contains(section);
        if (worded) {
            addPin(themes, section, "bg_amber_fade", Pin::HeldAndTranslated);
            // Brazilian Portuguese has no curated table and reads Portugal's.
            if (section == QLatin1String("pt_BR"))
                addPin(themes, section, "bg_unsplash_misty_waterfall", Pin::Equals, s("Cascata enevoada"));
            else
                addPin(themes, section, "bg_unsplash_misty_waterfall", Pin::HeldAndTranslated);
        } else {
            addPin(themes, section, "bg_amber_fade", Pin::Equals, QStringLiteral("Amber Fade"));
        }
        // The gradient and workspace names are translated: each language holds its own.
        if (section == QLatin1String("en"))
            addPin(themes, section, "bg_blue_mesh", Pin::Equals, QStringLiteral("Blue Mesh"));
        else
            addPin(themes, section, "bg_blue_mesh", Pin::HeldAndTranslated);
        // Three cases meet here. Russian words its names and writes the city its own way; German
        // words its names but keeps "Amsterdam"; English is not in the worded list and therefore
        // also expects "Amsterdam".
        if (worded && !amsterdamAsEnglish.contains(section))
            addPin(themes, section, "bg_amsterdam", Pin::HeldAndTranslated);
        else
            addPin(themes, section, "bg_amsterdam", Pin::Equals, QStringLiteral("Amsterdam"));
        addPin(themes, section, "source_unsplash", Pin::Equals, QStringLiteral("Unsplash"));
        // The Ossel texts keep the assistant's name.
        for (const char *key : {"bg_category_ossel", "bg_ossel_video", "bg_ossel_image"})
            addPin(themes, section, key, Pin::Contains, QStringLiteral("Ossel"));
    }
}

// The stated locales of a catalog's main table except English. The pins for the download, media
// and help catalogs go through this list, so a newly stated locale gets their rows without further
// changes.
QStringList heldLocales(const char *catalog)
{
    QStringList locales = coverageLocales(QString::fromLatin1(catalog), QStringLiteral("main"));
    locales.removeAll(QStringLiteral("en"));
    return locales;
}

void downloadPins()
{
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    const char *quick = "quick_download";
    // The two Portuguese locales use different verbs on this button, and the toast pinned below
    // has to use the same verb as its own button.
    addPin(quick, at("pt"), "button_search", Pin::Equals, s("PESQUISAR VÍDEO"));
    addPin(quick, at("pt_BR"), "button_search", Pin::Equals, s("BUSCAR VÍDEO"));
    // The toast names the search button by the word its label uses.
    static const QHash<QString, QString> searchWord{
        {s("es"), s("BUSCAR")},
        {s("ar"), s("ابحث")},
        {s("hi"), s("खोजें")},
        {s("ur"), s("تلاش کریں")},
        {s("bn"), s("খুঁজুন")},
        {s("tl"), s("HANAPIN")},
        {s("fa"), s("جستجو")},
        {s("ne"), s("खोज्नुहोस्")},
        {s("si"), s("සොයන්න")},
        {s("ta"), s("தேடு")},
        {s("fr"), s("RECHERCHER")},
        {s("de"), s("SUCHEN")},
        {s("ja"), s("検索")},
        {s("ko"), s("검색")},
        {s("pt"), s("PESQUISAR")},
        {s("pt_BR"), s("BUSCAR")},
        {s("zh"), s("搜索")},
        {s("zh_TW"), s("搜尋")},
        {s("ru"), s("НАЙТИ")},
        {s("it"), s("CERCA")},
        {s("nl"), s("ZOEKEN")},
        {s("tr"), s("ARA")},
        {s("vi"), s("TÌM")},
        {s("pl"), s("SZUKAJ")},
        {s("sv"), s("SÖK")},
        {s("el"), s("ΑΝΑΖΗΤΗΣΗ")},
        {s("cs"), s("HLEDAT")},
        {s("da"), s("SØG")},
        {s("fi"), s("HAE")},
        {s("hu"), s("KERESÉS")},
        {s("id"), s("CARI")},
        {s("no"), s("SØK")},
        {s("th"), s("ค้นหา")},
        {s("he"), s("חיפוש")},
        {s("ms"), s("CARI")},
    };
    // The eleven texts European and Brazilian Portuguese word apart; the other twenty are shared.
    static const QStringList ptApart{
        s("header_title"),
        s("header_description"),
        s("input_section_title"),
        s("input_hint"),
        s("button_search"),
        s("button_download"),
        s("downloading_text"),
        s("toast_url_received"),
        s("toast_no_video"),
        s("toast_video_found"),
        s("quick_download_description"),
    };
    for (const QString &locale : heldLocales(quick)) {
        for (const char *key : {"button_search", "button_extract_audio", "button_download", "button_cancel", "button_reset",
                                "snackbar_action_view"})
            addPin(quick, locale, key, Pin::InCapitals);
        // Together with the next row this ties the toast to the button: both must contain the word
        // in searchWord, in the same letter case. A new locale needs its word there, because
        // value() gives an empty string for an unknown one, and an empty string is contained in
        // any text.
        addPin(quick, locale, "toast_url_received", Pin::Contains, searchWord.value(locale));
        addPin(quick, locale, "button_search", Pin::Contains, searchWord.value(locale));
        // The ending has to be kept exactly: a text that ends in it gets the whole percentage in
        // the language's form, so that Turkish shows "%7". A blank or a changed sign here would
        // break that.
        addPin(quick, locale, "downloading_text", Pin::EndsWith, s("{}%"));
        // The audio line's percentage comes written in the language's own form (its sign, its place, its space).
        addPin(quick, locale, "downloading_audio_text", Pin::NoneOf, s("%٪"));
    }
    // Each key required of English gets one row, and the list decides which. Listed texts must
    // differ between Brazil and Portugal and the others must be equal, so a text that newly
    // diverges fails until it is added to the list.
    for (const QString &key : requiredKeys(s("quick_download"), s("main"), s("en")))
        addPin(quick, at("pt_BR"), qPrintable(key), ptApart.contains(key) ? Pin::DiffersFrom : Pin::SameAs, s("pt"));

    const char *server = "qserver";
    addPin(server, at("pt_BR"), "maintenance_title", Pin::Equals, s("Manutenção do Baixador"));
    addPin(server, at("pt"), "maintenance_title", Pin::Equals, s("Manutenção do Downloader"));
    // The total of three attempts is written as an Arabic digit within the text; only the current
    // attempt is a placeholder.
    addPin(server, at("ar"), "retry_attempt", Pin::Equals, s("محاولة {attempt} من ٣ — لا زلنا نحاول…"));
    addPin(server, at("fa"), "retry_attempt", Pin::Contains, s("{attempt} از ۳"));
    static const QStringList slashForm{s("ja"), s("ko"), s("zh"), s("zh_TW"), s("tr"), s("vi"), s("fi"), s("hu")};
    for (const QString &locale : heldLocales(server)) {
        addPin(server, locale, "retry_attempt", Pin::Contains, s("—"));
        addPin(server, locale, "retry_attempt", Pin::EndsWith, s("…"));
        // There are three groups. Locales in slashForm show "{attempt}/3"; Arabic and Persian have
        // rows of their own above, as they write three in their own digits; the rest must contain
        // the digit 3 but not "/3", so a phrase has to join the numbers. If the number of attempts
        // changes, these texts and rows change with it.
        if (slashForm.contains(locale))
            addPin(server, locale, "retry_attempt", Pin::Contains, s("{attempt}/3"));
        else if (locale != QLatin1String("ar") && locale != QLatin1String("fa"))
            addPin(server, locale, "retry_attempt", Pin::Lacks, s("/3"));
        if (locale != QLatin1String("ar") && locale != QLatin1String("fa"))
            addPin(server, locale, "retry_attempt", Pin::Contains, s("3"));
    }
    for (const QString &key : requiredKeys(s("qserver"), s("main"), s("en"))) {
        // Two of the seven texts are worded apart in Brazil and the other five must equal
        // Portugal's.
        const bool apart = key == QLatin1String("maintenance_title") || key == QLatin1String("maintenance_subtitle");
        addPin(server, at("pt_BR"), qPrintable(key), apart ? Pin::DiffersFrom : Pin::SameAs, s("pt"));
        // Traditional and Simplified Chinese have to differ in each key, which notices a
        // Simplified text copied into the Taiwan table.
        addPin(server, at("zh_TW"), qPrintable(key), Pin::DiffersFrom, s("zh"));
    }

    const char *notice = "notification";
    addPin(notice, at("ar"), "progress", Pin::Equals, s("جارٍ التنزيل… {pct}٪"));
    addPin(notice, at("fa"), "progress", Pin::Equals, s("در حال دانلود… {pct}٪"));
    for (const QString &locale : heldLocales(notice)) {
        const bool arabicPercent = locale == QLatin1String("ar") || locale == QLatin1String("fa");
        // The value starts with a blank, so the sign follows the number directly while a blank
        // parts the number from the words. Arabic and Persian use the Arabic percent sign.
        addPin(notice, locale, "progress", Pin::EndsWith, arabicPercent ? s(" {pct}٪") : s(" {pct}%"));
        addPin(notice, locale, "starting", Pin::Contains, s("…"));
        addPin(notice, locale, "progress", Pin::Contains, s("…"));
    }
    for (const QString &key : requiredKeys(s("notification"), s("main"), s("en"))) {
        addPin(notice, at("pt_BR"), qPrintable(key), Pin::SameAs, s("pt"));
        addPin(notice, at("zh_TW"), qPrintable(key), Pin::DiffersFrom, s("zh"));
    }

    const char *toggle = "media_detection_toggle";
    addPin(toggle, at("es"), "toggle_title", Pin::Equals, s("Descargador Rápido de Medios"));
    addPin(toggle, at("fr"), "toggle_title", Pin::Equals, s("Téléchargeur Rapide de Médias"));
    addPin(toggle, at("de"), "toggle_title", Pin::Equals, s("Schneller Medien-Downloader"));
    addPin(toggle, at("ja"), "toggle_title", Pin::Equals, s("クイックメディアダウンローダー"));
    addPin(toggle, at("zh"), "toggle_title", Pin::Equals, s("快速媒体下载器"));
    addPin(toggle, at("ja"), "save_page_html_only", Pin::Equals, s("HTMLのみ"));
    addPin(toggle, at("zh"), "save_page_html_only", Pin::Equals, s("仅HTML"));
    for (const QString &locale : heldLocales(toggle)) {
        addPin(toggle, locale, "toggle_title", Pin::HeldAndTranslated);
        addPin(toggle, locale, "save_page_complete_desc", Pin::Contains, s("HTML"));
        addPin(toggle, locale, "save_page_html_only", Pin::Contains, s("HTML"));
        addPin(toggle, locale, "save_page_saving", Pin::EndsWith, s("…"));
    }
    // The Brazilian rows of this catalog are stored in the section's own table and must repeat
    // Portugal's exactly. A correction to one of them has to be made in both.
    for (const QString &key : requiredKeys(s("media_detection_toggle"), s("main"), s("en")))
        addPin(toggle, at("pt_BR"), qPrintable(key), Pin::SameAs, s("pt"));
}

void mediaPins()
{
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    const char *audio = "audio_player";
    // The singular carries its number as fixed text, here in the Persian digit. The plural takes
    // the number through {count} instead, so its digits are not part of what is pinned.
    addPin(audio, at("fa"), "track_count_one", Pin::Equals, s("۱ آهنگ"));
    addPin(audio, at("fa"), "tracks_count", Pin::Equals, s("{count} آهنگ"));
    // Arabic and Hebrew say one in a word and show no digit.
    addPin(audio, at("ar"), "track_count_one", Pin::Equals, s("مقطع واحد"));
    addPin(audio, at("he"), "track_count_one", Pin::Equals, s("רצועה אחת"));
    addPin(audio, at("ko"), "tracks_count", Pin::Equals, s("트랙 {count}개"));
    addPin(audio, at("si"), "tracks_count", Pin::Equals, s("ගී පට {count}"));
    addPin(audio, at("zh_TW"), "repeat_one", Pin::Equals, s("單曲迴圈"));
    addPin(audio, at("zh"), "repeat_one", Pin::Equals, s("单曲循环"));
    addPin(audio, at("tl"), "track_count_one", Pin::Equals, s("1 track"));
    // Written in their own scripts, these locales keep Latin letters for the video site's name and
    // the two file extensions alone.
    for (const char *locale : {"ja", "zh", "zh_TW", "ru", "hi", "ar", "ur", "bn", "fa", "ne", "si", "ta", "ko", "el", "th", "he"})
        for (const QString &key : requiredKeys(s("audio_player"), s("main"), at(locale)))
            addPin(audio, at(locale), qPrintable(key), Pin::LatinOnlyIn, s("YouTube\n.mp3\n.m4a"));
    const char *chrome = "audio_player_chrome";
    for (const QString &locale : heldLocales(chrome)) {
        // The queue views append the count straight after the prefix's blank.
        addPin(chrome, locale, "queue_count_prefix", Pin::EndsWith, s(" · "));
        for (const char *key : {"loading", "lyrics_loading"})
            addPin(chrome, locale, key, Pin::EndsWith, s("…"));
    }

    const char *player = "media_player";
    // These nine locales keep the sample path as it is. The others have to translate it and may
    // change the folder names, but the file name must still end in ".srt".
    static const QStringList pathKept{s("hi"), s("ja"), s("th"), s("ur"), s("bn"), s("tl"), s("ne"), s("ta"), s("si")};
    static const QStringList weightsKept{s("es"), s("de"), s("pt"), s("it"), s("nl")};
    for (const QString &locale : heldLocales(player)) {
        // Not each locale holds online_play_hint and searching in its own table, so their rows are
        // added only after looking here.
        const QHash<QString, QString> held = heldTexts(s("media_player"), locale);
        addPin(player, locale, "subtitle_preview_text", Pin::Equals, s("The quick brown fox jumps"));
        // Arabic writes the video site's name in its own way and therefore has to differ from
        // English; the others keep the Latin name.
        if (locale == QLatin1String("ar"))
            addPin(player, locale, "subtitle_source_youtube", Pin::HeldAndTranslated);
        else
            addPin(player, locale, "subtitle_source_youtube", Pin::Equals, s("YouTube"));
        if (pathKept.contains(locale)) {
            addPin(player, locale, "subtitle_path_hint", Pin::Equals, s("/path/to/subtitle.srt"));
        } else {
            addPin(player, locale, "subtitle_path_hint", Pin::HeldAndTranslated);
            addPin(player, locale, "subtitle_path_hint", Pin::EndsWith, s(".srt"));
        }
        // Five locales show the English names of the font weights. The rest get no row for them
        // here.
        if (weightsKept.contains(locale)) {
            addPin(player, locale, "subtitle_weight_light", Pin::Equals, s("Light"));
            addPin(player, locale, "subtitle_weight_medium", Pin::Equals, s("Medium"));
            addPin(player, locale, "subtitle_weight_black", Pin::Equals, s("Black"));
        }
        // The addresses the sheet and the lyrics switch name stay the real ones.
        addPin(player, locale, "subtitle_lyrics_fallback_desc", Pin::Contains, s("lrclib.net"));
        addPin(player, locale, "subtitle_yt_searching", Pin::EndsWith, s("…"));
        if (held.contains(s("online_play_hint")))
            addPin(player, locale, "online_play_hint", Pin::ContainsEach, s("https://…\nyoutube.com/watch?v=…"));
        if (held.contains(s("searching")))
            addPin(player, locale, "searching", Pin::EndsWith, s("…"));
    }
    // Every Portuguese locale reads the one Brazilian table.
    for (const char *key : {"delete_confirmation", "subtitle_style", "tooltip_bg_play"})
        addPin(player, at("pt_BR"), key, Pin::Equals, heldTexts(s("media_player"), s("pt")).value(QString::fromLatin1(key)));

    const char *gallery = "gallery";
    addPin(gallery, at("tl"), "move_to_locked", Pin::Equals, s("Ilipat sa Locked Folder"));
    for (const QString &locale : heldLocales(gallery))
        addPin(gallery, locale, "delete_confirmation", Pin::HeldAndTranslated);
    // The gallery has its own Brazilian table with the same texts as Portugal's, so both have to
    // be edited together.
    for (const QString &key : requiredKeys(s("gallery"), s("main"), s("en")))
        addPin(gallery, at("pt_BR"), qPrintable(key), Pin::SameAs, s("pt"));

    const char *locked = "locked_folder";
    addPin(locked, at("tl"), "locked_folder", Pin::Equals, s("Locked Folder"));
    addPin(locked, at("tl"), "preview", Pin::Equals, s("Preview"));
    // The four texts name the length of the PIN. Persian writes it in its own digit, while Arabic,
    // Urdu, Hindi and German write 4, so a change of the length has to reach both forms.
    for (const char *key : {"enter_pin_access", "please_enter_pin", "create_pin_secure", "enter_new_pin_msg"}) {
        addPin(locked, at("fa"), key, Pin::Contains, s("۴"));
        for (const char *locale : {"ar", "ur", "hi", "de"})
            addPin(locked, at(locale), key, Pin::Contains, s("4"));
    }
    for (const QString &locale : heldLocales(locked)) {
        // Chinese ends with the full-width colon, which brings its own spacing and takes no blank;
        // the other locales end with a colon and a blank. The next check makes sure that no
        // Chinese text holds the narrow form as well.
        const bool chinese = locale.startsWith(QLatin1String("zh"));
        addPin(locked, locale, "error_setting_pin", Pin::EndsWith, chinese ? s("：") : s(": "));
        if (chinese)
            addPin(locked, locale, "error_setting_pin", Pin::Lacks, s(": "));
        addPin(locked, locale, "delete_multiple_confirmation", Pin::HeldAndTranslated);
    }
    // Brazil writes the vault's screen in its own words (aba, mídia, arquivo) where Portugal's differ.
    const QStringList lockedPtApart{s("vault_locked"), s("files_restored"), s("files_deleted"), s("locked_private_tabs"),
                                    s("no_locked_private_tabs"), s("locked_private_tabs_empty_hint"), s("open_incognito"),
                                    s("locked_media"), s("locked_media_empty_hint"), s("confirm_locked_tab_access"),
                                    s("confirm_locked_tab_access_sub"), s("go_gallery_move_locked")};
    // Twelve of the 70 keys are listed as different, and the other 58 must match Portugal's text
    // exactly. Both outcomes are checked, so an entry whose texts have become equal fails as well.
    for (const QString &key : requiredKeys(s("locked_folder"), s("main"), s("pt")))
        addPin(locked, at("pt_BR"), qPrintable(key), lockedPtApart.contains(key) ? Pin::DiffersFrom : Pin::SameAs, s("pt"));
}

void downloadsHelpPins()
{
    const auto at = [](const char *section) { return QString::fromLatin1(section); };
    // Builds the value for OccursTimes: times(2, "{platform}") gives "2|{platform}". A count of 0
    // is allowed and asks that the needle does not occur.
    const auto times = [](int count, const QString &needle) { return QString::number(count) + QLatin1Char('|') + needle; };
    // Takes the English text from the coverage instead of through a user's lookup, so markers that
    // the program replaces are still in it. The rows for the help centre depend on that.
    const auto english = [](const char *catalog, const QString &key) {
        return englishText(QString::fromLatin1(catalog), QStringLiteral("main"), key);
    };

    // The downloads page: Brazilian Portuguese shares Portugal's words; Arabic and Persian write their
    // own percent sign; Spanish has a table of its own.
    for (const QString &key : requiredKeys(QStringLiteral("downloads"), QStringLiteral("main"), QStringLiteral("pt")))
        addPin("downloads", at("pt_BR"), qPrintable(key), Pin::SameAs, QStringLiteral("pt"));
    for (const char *locale : {"ar", "fa"})
        addPin("downloads", at(locale), "download_progress", Pin::HeldAndTranslated);
    addPin("downloads", at("es"), "no_failed_downloads", Pin::HeldAndTranslated);
    addPin("downloads", at("de"), "downloads_title", Pin::Equals, QStringLiteral("Downloads"));

    // Video-site messages: the markers the engine fills, as often as in English; Brazilian Portuguese
    // differs from Portugal in the four reasons only.
    for (const QString &locale : heldLocales("youtube"))
        for (const char *key : {"rate_limited", "http_error", "failures", "attempt", "fetching_info", "cached_info", "sanity_check_failed",
                                "native_success", "native_failed", "refresh_failed"})
            for (const QString &marker : {QStringLiteral("%d"), QStringLiteral("%s")})
                addPin("youtube", locale, key, Pin::OccursTimes, times(english("youtube", QString::fromLatin1(key)).count(marker), marker));
    // Keys that begin with "err_yt_" are the reasons worded apart; the prefix decides, so a new
    // reason under that prefix is expected to differ without a change here.
    for (const QString &key : requiredKeys(QStringLiteral("youtube"), QStringLiteral("main"), QStringLiteral("pt_BR")))
        addPin("youtube", at("pt_BR"), qPrintable(key), key.startsWith(QLatin1String("err_yt_")) ? Pin::DiffersFrom : Pin::SameAs,
               QStringLiteral("pt"));
    addPin("youtube", at("tl"), "http_error", Pin::Equals, QStringLiteral("HTTP Error: %d"));

    // The file actions: the two cancel buttons and the two rename labels read alike.
    for (const QString &locale : heldLocales("download1")) {
        // Two keys with one text: changing the wording of one button means changing the other, and
        // the check runs within each locale.
        addPin("download1", locale, "download_confirm_cancel", Pin::EqualsTextOf, QStringLiteral("rename_cancel"));
        addPin("download1", locale, "rename_action", Pin::EqualsTextOf, QStringLiteral("rename_button"));
    }
    addPin("download1", at("da"), "download_confirm_ok", Pin::Equals, QStringLiteral("Download"));

    // The floating downloader: Norwegian under no reads the Bokmål table.
    for (const QString &key : requiredKeys(QStringLiteral("floating"), QStringLiteral("main"), QStringLiteral("nb")))
        addPin("floating", at("no"), qPrintable(key), Pin::SameAs, QStringLiteral("nb"));

    // The sign-in prompt: the supported sites by their own names, only the closing words translated;
    // the platform twice; the two line breaks; the platform names Chinese keeps.
    const QString examples = english("auth_cookie", QStringLiteral("sites_more_dialog_examples"));
    // Cuts the English list behind its last " · ", whose three characters are kept by the + 3.
    // From "A · B · and more" it leaves "A · B · ", the part that is the same in each language.
    const QString sites = examples.left(examples.lastIndexOf(QStringLiteral(" · ")) + 3);
    for (const QString &locale : heldLocales("auth_cookie")) {
        addPin("auth_cookie", locale, "sites_more_dialog_examples", Pin::StartsWith, sites);
        // 39 separators make 40 parts. With the fixed start checked above, this keeps a
        // translation from adding or dropping a part in the closing words, and the next row asks
        // that those words are not the English ones.
        addPin("auth_cookie", locale, "sites_more_dialog_examples", Pin::OccursTimes, times(39, QStringLiteral(" · ")));
        addPin("auth_cookie", locale, "sites_more_dialog_examples", Pin::HeldAndTranslated);
        addPin("auth_cookie", locale, "sign_in_required_body", Pin::OccursTimes, times(2, QStringLiteral("{platform}")));
        addPin("auth_cookie", locale, "unsupported_signin_body", Pin::OccursTimes, times(2, QStringLiteral("\n")));
        // Adds to the count of two that both breaks stand together, as a blank line between two
        // paragraphs.
        addPin("auth_cookie", locale, "unsupported_signin_body", Pin::Contains, QStringLiteral("\n\n"));
    }
    for (const char *locale : {"zh", "zh_TW"}) {
        addPin("auth_cookie", at(locale), "platform_tiktok", Pin::Equals, QStringLiteral("TikTok"));
        addPin("auth_cookie", at(locale), "sites_more_pill", Pin::Equals, QStringLiteral("+100"));
    }
    // A site without a name of its own reads as each language's words for "this site".
    for (const QString &locale : heldLocales("auth_cookie"))
        if (locale != QLatin1String("en"))
            addPin("auth_cookie", locale, "platform_generic", Pin::HeldAndTranslated);
    addPin("auth_cookie", at("de"), "platform_generic", Pin::Equals, QStringLiteral("diese Website"));

    // The help centre: the chat matches these words; the support address, the product page and the
    // settings paths stand as in English; sixteen locales hold no entries.
    const QStringList faqEnglishKeys = requiredKeys(QStringLiteral("faq"), QStringLiteral("main"), QStringLiteral("en"));
    for (const QString &locale : heldLocales("faq")) {
        addPin("faq", locale, "chat_keyword_greeting", Pin::ListsPhrases, QStringLiteral("hi\nhello"));
        addPin("faq", locale, "chat_keyword_downloads", Pin::ListsPhrases, QStringLiteral("mp4\ninstagram\nyoutube"));
        addPin("faq", locale, "chat_keyword_music", Pin::ListsPhrases, QStringLiteral("mp3\nm4a"));
        // The coverage decides what a locale is expected to hold: 20 locales have 73 keys and 16
        // have 43. One question serves as the sign for the whole set of entries.
        const QStringList held = requiredKeys(QStringLiteral("faq"), QStringLiteral("main"), locale);
        // A locale without this question must hold no question and no answer at all, so
        // half-translated help is noticed. The prefix takes the place of the key in these rows.
        if (!held.contains(QStringLiteral("faq_question_what_is_corvane")))
            for (const char *prefix : {"faq_question_", "faq_answer_"})
                addPin("faq", locale, prefix, Pin::HoldsNoKeyWithPrefix);
        // Counts a marker in the stated English text and expects its replacement as often in the
        // shown one. The first two markers are filled by the program with the values from data;
        // U+25B8, the arrow in settings paths, stands for itself. A row is added only where
        // English has the marker.
        for (const QString &key : held)
            for (const auto &[marker, filled] : {std::pair{QStringLiteral("@support_email@"), data::supportEmail()},
                                                 std::pair{QStringLiteral("@product_url@"), data::productUrl()},
                                                 std::pair{QStringLiteral("\u25B8"), QStringLiteral("\u25B8")}})
                if (const int count = english("faq", key).count(marker); count > 0)
                    addPin("faq", locale, qPrintable(key), Pin::OccursTimes, times(count, filled));
    }

    // Payment cards and search engines.
    for (const QString &locale : heldLocales("payment_methods")) {
        addPin("payment_methods", locale, "pm_number_hint", Pin::Equals, QStringLiteral("1234 5678 9012 3456"));
        addPin("payment_methods", locale, "pm_privacy_body", Pin::Contains, QStringLiteral("Corvane"));
    }
    // The address hint and its error message must hold "%s" exactly once. The other keys get the
    // value "0|%s", which means the marker must not occur in them.
    for (const QString &locale : heldLocales("search_engine"))
        for (const QString &key : requiredKeys(QStringLiteral("search_engine"), QStringLiteral("main"), locale))
            addPin("search_engine", locale, qPrintable(key), Pin::OccursTimes,
                   times(key == QLatin1String("engine_url_hint") || key == QLatin1String("engine_url_invalid") ? 1 : 0, QStringLiteral("%s")));
    addPin("search_engine", at("de"), "engine_name", Pin::Equals, QStringLiteral("Name"));
}

// Upper and lower case differ only if the text holds a letter that has both forms: "Ab" gives
// true, while "検索" or "123" gives false.
bool hasLetterCase(const QString &text)
{
    return text.toUpper() != text.toLower();
}

} // namespace

// The columns have to be declared before the pin functions run, in the order in which addPin()
// streams its values. Each function covers one group of catalogs, and one that is not called here
// adds no rows.
void CompletenessTest::pinnedRows_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Pin>("pin");
    QTest::addColumn<QString>("value");
    settingsPins();
    browserExtraPins();
    accountsSettingsPins();
    browserWindowPins();
    navigationHomePins();
    themesPins();
    downloadPins();
    mediaPins();
    downloadsHelpPins();
}

void CompletenessTest::taiwanWording_data()
{
    // The home background catalog's Taiwan table repeats the zh_TW tables' wording, except for eight
    // keys it words its own way.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ownWording");
    // Eight of the 32 keys. For these the Taiwan table must differ from the general tables, and
    // for the remaining 24 it must be equal, so a key that changes sides has to be moved in or out
    // of this set.
    const QSet<QString> own{QStringLiteral("bg_category_space"), QStringLiteral("bg_category_dark_moody"),
                            QStringLiteral("bg_category_light_airy"), QStringLiteral("bg_category_gradients"),
                            QStringLiteral("bg_category_most_used"), QStringLiteral("bg_auto_switch"),
                            QStringLiteral("bg_auto_every_open"), QStringLiteral("bg_shuffle_now")};
    const QStringList keys = requiredKeys(QStringLiteral("themes"), QStringLiteral("zh_tw"), QStringLiteral("zh_tw"));
    QCOMPARE(keys.size(), 32);
    for (const QString &key : keys)
        QTest::addRow("%s", qPrintable(key)) << key << own.contains(key);
}

void CompletenessTest::taiwanWording()
{
    QFETCH(QString, key);
    QFETCH(bool, ownWording);
    const ThemesStrings::Tables &tables = ThemesStrings::tables();
    QVERIFY(tables.zhTw.contains(key));
    QString table;
    // Takes the text from the first of these four tables that has one for the key, in this order.
    // A later table is not consulted once a text is found, so the order matters if two tables hold
    // the same key.
    for (const LocaleTable *locales : {&tables.collection, &tables.localized, &tables.curated, &tables.wallpaper})
        if (table.isEmpty())
            table = locales->value(QStringLiteral("zh_tw")).value(key);
    QVERIFY(!table.isEmpty());
    // The wording of the Taiwan table either differs from the general one or repeats it, as the
    // row says. An entry in the set of own wordings that has become equal fails here.
    if (ownWording)
        QVERIFY2(tables.zhTw.value(key) != table, qPrintable(table));
    else
        QCOMPARE(tables.zhTw.value(key), table);
    // In both cases the public lookup for zh_TW has to give the text of the Taiwan table, which
    // shows that this table comes before the general ones.
    QCOMPARE(ThemesStrings::getForLocale(AppLocale::fromTag(QStringLiteral("zh_TW")), key), tables.zhTw.value(key));
}

// Carries out one pinned row. Two readings are used side by side: catalogText() gives what a user
// of the locale reads, fallbacks included, while heldTexts() gives only what the section's own
// table stores. Many cases use the second to make sure that the text does not come from a
// fallback.
void CompletenessTest::pinnedRows()
{
    QFETCH(QString, catalog);
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(Pin, pin);
    QFETCH(QString, value);
    const QString text = catalogText(catalog, locale, key);
    const QString english = catalogText(catalog, QStringLiteral("en"), key);
    switch (pin) {
    case Pin::Equals:
        QCOMPARE(text, value);
        break;
    case Pin::Contains:
        QVERIFY2(text.contains(value), qPrintable(text));
        break;
    case Pin::ContainsEach:
        for (const QString &part : value.split(QLatin1Char('\n')))
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" / ") + text));
        break;
    case Pin::EndsWith: {
        // Right-to-left locales may hold a Latin run together with left-to-right marks around it.
        QString bare = text;
        // Only U+200E is removed, and wherever it stands, since it may wrap the Latin part at the
        // end. The message still prints the text as stored.
        bare.remove(QChar(0x200E));
        QVERIFY2(bare.endsWith(value), qPrintable(text));
        break;
    }
    case Pin::HeldAndTranslated:
        // Asked before the comparison because a fallback to another language would also differ
        // from English and would then pass as a translation.
        QVERIFY(heldTexts(catalog, locale).contains(key));
        QVERIFY2(text != english && !text.isEmpty(), qPrintable(text));
        break;
    case Pin::BeginsTextOf: {
        const QString whole = withoutLeadingMark(catalogText(catalog, locale, value));
        const QString prefix = withoutLeadingMark(text);
        // The prefix has to be shorter than the whole. An empty one would begin any text, and an
        // equal one would leave nothing for the part that follows it.
        QVERIFY(!prefix.isEmpty() && prefix.size() < whole.size());
        QVERIFY2(whole.startsWith(prefix), qPrintable(prefix + QStringLiteral(" / ") + whole));
        break;
    }
    case Pin::NonEmptyBeforeQ: {
        const qsizetype at = text.indexOf(QStringLiteral("{q}"));
        // Fails both when {q} is missing, which gives -1, and when it opens the text, which gives
        // 0.
        QVERIFY(at > 0);
        QVERIFY(!withoutLeadingMark(text.left(at)).trimmed().isEmpty());
        break;
    }
    case Pin::FromOverlay: {
        const SettingsStrings::Tables &tables = SettingsStrings::tables();
        // The order of the three checks explains a failure: the main table has gained the key, the
        // overlay has lost it, or the lookup does not take the overlay's text.
        QVERIFY(!tables.main.value(locale).contains(key));
        QVERIFY(tables.overlay.value(locale).contains(key));
        QCOMPARE(text, tables.overlay.value(locale).value(key));
        break;
    }
    case Pin::FilledWithKeyEquals: {
        // The part before the equals sign is a key, the part after it the expected text. Only
        // these two parts are read, so neither may contain an equals sign.
        const QStringList parts = value.split(QLatin1Char('='));
        const QString filler = catalogText(catalog, locale, parts.at(0));
        QCOMPARE(fillPlaceholders(text, {{QStringLiteral("category"), filler}}), parts.at(1));
        break;
    }
    case Pin::UpperCasedEquals:
        // Makes sure that the capitals come from the conversion and not from the stored text.
        QVERIFY2(text != text.toUpper(), qPrintable(text));
        QCOMPARE(text.toUpper(), value);
        break;
    case Pin::InCapitals:
        QVERIFY(heldTexts(catalog, locale).contains(key));
        // Upper-casing reaches the placeholder names too, so a text with a placeholder such as
        // {count} could not pass this check.
        QVERIFY2(text == text.toUpper(), qPrintable(text));
        break;
    case Pin::NotInCapitals:
        QVERIFY(heldTexts(catalog, locale).contains(key));
        // A text without letter case equals its own upper-case form and would fail the second
        // part, so it is let through by the first.
        QVERIFY2(!hasLetterCase(text) || text != text.toUpper(), qPrintable(text));
        break;
    case Pin::Precedes: {
        const QStringList parts = value.split(QLatin1Char('\n'));
        const qsizetype first = text.indexOf(parts.at(0));
        // A missing first part gives -1 and fails at once. A missing second one gives -1 on the
        // right, which no found position is below, so that fails as well.
        QVERIFY2(first >= 0 && first < text.indexOf(parts.at(1)), qPrintable(text));
        break;
    }
    case Pin::JoinedByWord: {
        // The 9 is the length of "{current}", so the cut begins right behind it. From "{current}
        // of {total}" it takes " of ", which holds letters; from "{current} / {total}" it takes "
        // / ", which holds none and fails.
        const qsizetype from = text.indexOf(QStringLiteral("{current}")) + 9;
        const QString between = text.mid(from, text.indexOf(QStringLiteral("{total}")) - from);
        QVERIFY2(std::any_of(between.cbegin(), between.cend(), [](QChar c) { return c.isLetter(); }), qPrintable(text));
        break;
    }
    case Pin::SameAs:
        QVERIFY(heldTexts(catalog, locale).contains(key));
        // The other side is read from the named section's own table. If that lacks the key, the
        // value is empty and the comparison fails instead of comparing two fallbacks.
        QCOMPARE(text, heldTexts(catalog, value).value(key));
        break;
    case Pin::OpensWithMarkWhenFilled:
        // The samples are filled in first because the concern is the finished sentence: the mark
        // U+200F must still be its first character when the name is in place.
        QVERIFY2(filledWithSamples(text).startsWith(QChar(0x200F)), qPrintable(text));
        break;
    case Pin::OccursOnce:
        // Empty parts are dropped, so a value that is only a line break gives no parts here and is
        // handled after the loop.
        for (const QString &part : value.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(text.count(part) == 1, qPrintable(part + QStringLiteral(" / ") + text));
        if (value == QLatin1String("\n"))
            QVERIFY2(text.count(QLatin1Char('\n')) == 1, qPrintable(text));
        break;
    case Pin::NoneOf:
        for (const QChar c : value)
            QVERIFY2(!text.contains(c), qPrintable(QString(c) + QStringLiteral(" / ") + text));
        break;
    case Pin::ReadFrom:
        // Shows that the text really comes from elsewhere. The next line makes sure that the named
        // table is its source and not just another reader of a fallback.
        QVERIFY(!heldTexts(catalog, locale).contains(key));
        QVERIFY(value == QLatin1String("en") || heldTexts(catalog, value).contains(key));
        QCOMPARE(text, catalogText(catalog, value, key));
        break;
    case Pin::FillsOnce: {
        // Each value names the next placeholder, which the fill leaves as it came: every placeholder
        // of the text is filled from its own entry, and what a value brings in is never filled again.
        const QStringList names = value.split(QLatin1Char('\n'));
        // For the names tool and error the entries are tool to "{error}" and error to "42". A text
        // "{tool}: {error}" must become "{error}: 42"; filling it twice would give "42: 42". The
        // last name gets the plain number because no other placeholder follows it.
        Params params;
        for (qsizetype i = 0; i < names.size(); ++i)
            params << qMakePair(names.at(i), i + 1 < names.size() ? QLatin1Char('{') + names.at(i + 1) + QLatin1Char('}')
                                                                  : QStringLiteral("42"));
        const AppLocale tag = AppLocale::fromTag(locale);
        // Uses the lookup that takes parameters, as that is the code under test. Only the two
        // catalogs pinned with this kind are known here, and a further one needs its own branch.
        const QString filled = catalog == QLatin1String("mcp") ? McpStrings::getForLocale(tag, key, params)
                                                               : DataTransferStrings::getForLocale(tag, key, params);
        // Starts at the second name, since no value brings in the first one. Each of the others
        // must stand once as plain text, which means that its own placeholder was filled and the
        // one brought in was left alone.
        for (qsizetype i = 1; i < names.size(); ++i)
            QVERIFY2(filled.count(QLatin1Char('{') + names.at(i) + QLatin1Char('}')) == 1, qPrintable(filled));
        QCOMPARE(filled.count(QStringLiteral("42")), 1);
        break;
    }
    case Pin::StartsWith:
        QVERIFY2(withoutLeadingMark(text).startsWith(value), qPrintable(text));
        break;
    case Pin::NonEmptyBefore: {
        const qsizetype at = text.indexOf(value);
        // Position 0 and a missing value both fail, and a direction mark or a blank alone does not
        // count as text.
        QVERIFY2(at > 0 && !withoutLeadingMark(text.left(at)).trimmed().isEmpty(), qPrintable(text));
        break;
    }
    case Pin::AgreesIn: {
        const QStringList parts = value.split(QLatin1Char('\n'));
        const QHash<QString, QString> mine = heldTexts(catalog, locale);
        const QHash<QString, QString> theirs = heldTexts(catalog, parts.at(0));
        // Equal sizes rule out a table that agrees only because it holds fewer keys. For the saved
        // links, 52 equal texts out of 68 leave 16 that the two locales word apart.
        QCOMPARE(mine.size(), theirs.size());
        int equal = 0;
        for (auto t = mine.begin(); t != mine.end(); ++t)
            equal += theirs.value(t.key()) == t.value() ? 1 : 0;
        QCOMPARE(equal, parts.at(1).toInt());
        break;
    }
    case Pin::DiffersFrom:
        // Without its own entry the section would read a fallback, which can differ from the other
        // section's text without being a wording of its own.
        QVERIFY(heldTexts(catalog, locale).contains(key));
        QVERIFY2(text != heldTexts(catalog, value).value(key), qPrintable(text));
        break;
    case Pin::Lacks:
        QVERIFY2(!text.contains(value), qPrintable(text));
        break;
    case Pin::LatinOnlyIn: {
        // Placeholder names are Latin in each language and are taken out first, then the allowed
        // names and extensions, letter case included. What is left may hold no Latin letter;
        // digits and punctuation do not belong to the Latin script and pass.
        static const QRegularExpression placeholder(QStringLiteral(R"(\{[A-Za-z_]*\})"));
        QString rest = text;
        rest.remove(placeholder);
        for (const QString &kept : value.split(QLatin1Char('\n')))
            rest.remove(kept);
        QVERIFY2(std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.script() == QChar::Script_Latin; }),
                 qPrintable(text));
        break;
    }
    case Pin::OccursTimes: {
        // Only the first bar divides the value, so the needle itself may contain one and may begin
        // with a blank: "39| · " asks for 39 times " · ".
        const qsizetype bar = value.indexOf(QLatin1Char('|'));
        QCOMPARE(text.count(value.mid(bar + 1)), value.left(bar).toInt());
        break;
    }
    case Pin::EqualsTextOf:
        QCOMPARE(text, catalogText(catalog, locale, value));
        break;
    case Pin::ListsPhrases: {
        // Whole phrases are compared, not parts of them: a list with "this" does not satisfy the
        // pin for "hi". The separator is a comma and one blank, so another kind of comma would
        // join two phrases into one.
        const QStringList phrases = text.split(QStringLiteral(", "));
        for (const QString &phrase : value.split(QLatin1Char('\n')))
            QVERIFY2(phrases.contains(phrase), qPrintable(phrase + QStringLiteral(" / ") + text));
        break;
    }
    case Pin::HoldsNoKeyWithPrefix: {
        const QHash<QString, QString> held = heldTexts(catalog, locale);
        // An absent table holds no key with the prefix either, so it must not pass for a table
        // that leaves the entries out on purpose.
        QVERIFY(!held.isEmpty());
        for (auto t = held.begin(); t != held.end(); ++t)
            QVERIFY2(!t.key().startsWith(key), qPrintable(t.key()));
        break;
    }
    case Pin::FromOverride: {
        const QString override = QStringLiteral("zh_TW/override");
        // Three things have to hold: the Taiwan tables lack the key, the override supplies the
        // pinned text, and the user's lookup arrives at that same text.
        QVERIFY(!heldTexts(catalog, locale).contains(key));
        QCOMPARE(heldTexts(catalog, override).value(key), value);
        QCOMPARE(text, value);
        break;
    }
    }
}

void CompletenessTest::joinerLint_data()
{
    QTest::addColumn<QString>("text");
    // The numbers are how many findings each of the two checks should report for the text. Both
    // checks run on each row, so the rows also show that one language's check stays quiet on the
    // other's text.
    QTest::addColumn<int>("sinhala");
    QTest::addColumn<int>("persian");
    // U+200D, the joiner, stands between the virama and the letter ra. The next row is the same
    // word without it and gives one finding.
    QTest::addRow("rakaransaya joined") << s("ප්\u200dරකාරය") << 0 << 0;
    QTest::addRow("rakaransaya without joiner") << s("ප්රකාරය") << 1 << 0;
    QTest::addRow("yansaya without joiner") << s("මධ්යස්ථානය") << 1 << 0;
    QTest::addRow("virama before another letter") << s("ටැබ්") << 0 << 0;
    // U+200C, the non-joiner, keeps the prefix apart from the verb. Without it, as in the next
    // row, the prefix runs into the verb and is reported.
    QTest::addRow("mi with non-joiner") << s("می\u200cکنم") << 0 << 0;
    QTest::addRow("mi joined") << s("میکنم") << 0 << 1;
    QTest::addRow("nemi joined") << s("نمیشود") << 0 << 1;
    // The same letters in the middle of a word are no prefix, and a prefix followed by a blank is
    // not joined either; both must stay without a finding.
    QTest::addRow("mi inside a word") << s("تمیز") << 0 << 0;
    QTest::addRow("mi before a space") << s("نمی شود") << 0 << 0;
}

void CompletenessTest::joinerLint()
{
    QFETCH(QString, text);
    QFETCH(int, sinhala);
    QFETCH(int, persian);
    // Only the number of findings is compared; what each of them says is printed by
    // listJoinerFindings().
    QCOMPARE(sinhalaJoinerFindings(text).size(), sinhala);
    QCOMPARE(persianJoinerFindings(text).size(), persian);
}

void CompletenessTest::listJoinerFindings()
{
    // Reports what the joiner lint finds in the enforced catalogs; it never fails, since some
    // spellings (a Sinhala repaya, a Persian word that merely begins with mi) are right as they stand.
    for (const auto &[catalog, table] : enforcedTables()) {
        const Normalised stored = normalise(catalog, table);
        // Takes the check as a function pointer, so one loop serves both languages. A table
        // without the locale gives an empty map and prints nothing.
        const auto report = [&](const QString &locale, QStringList (*lint)(const QString &)) {
            const auto texts = stored.value(locale);
            for (auto t = texts.begin(); t != texts.end(); ++t)
                for (const QString &found : lint(t.value()))
                    qInfo("lint %s/%s %s %s: %s", qPrintable(catalog), qPrintable(table), qPrintable(locale), qPrintable(t.key()),
                          qPrintable(found));
        };
        report(QStringLiteral("si"), &sinhalaJoinerFindings);
        report(QStringLiteral("fa"), &persianJoinerFindings);
    }
}

QTEST_GUILESS_MAIN(CompletenessTest)
#include "completenesstest.moc"
