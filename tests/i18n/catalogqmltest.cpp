/*
 * Evaluates small QML documents against the Catalog of the Corvane.I18n module and compares what
 * their bindings show with the expected texts. The tests build their objects through create(),
 * which wraps a few property declarations in a QtObject, and read the properties back as strings.
 * The language is process-wide state in AppLocaleSource, so init() puts it back to English before
 * each run. Some tests switch the language while an object is alive, to see its bindings follow;
 * another sets it first and only then creates the object.
 */
#include "i18n/applocale.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>


using namespace corvane::i18n;

class CatalogQmlTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so a row that
    // ends in Arabic does not leak its language into the next one. percentInTheLanguagesForm()
    // relies on it for its first comparison.
    void init() { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); }
    void bindingsFollowTheLanguage();
    void placeholdersFilledOnce();
    void unknownCatalogGivesTheKey();
    void percentInTheLanguagesForm_data();
    void percentInTheLanguagesForm();
    void screenTextsTakeTheLanguagesForm_data();
    void screenTextsTakeTheLanguagesForm();
};

namespace {

// The caller owns the result, which is null when the document does not compile or cannot be
// created; the tests check that before they read a property. The component dies on return but the
// object lives on, and it needs the engine, so the tests declare the engine first and it is
// destroyed last.
std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &body)
{
    QQmlComponent component(&engine);
    // The document is compiled from memory; the URL only names it in error messages and serves as
    // the base for relative addresses.
    component.setData("import QtQml\nimport Corvane.I18n\nQtObject {\n" + body + "\n}\n", QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    // The errors belong to the component, so they must be printed before it goes out of scope.
    if (!object)
        qWarning() << component.errors();
    return object;
}

} // namespace

// The object is created once and then only read, so a new text can come only from a binding that
// was evaluated again. No event loop runs between setLocale() and the comparisons: the update has
// to be complete when setLocale() returns.
void CatalogQmlTest::bindingsFollowTheLanguage()
{
    QQmlEngine engine;
    auto object = create(engine, "property string reset: Catalog.text(\"browser_extra\", \"customize_reset\")\n"
                                 "property string language: Catalog.language\n"
                                 "property int revision: Catalog.revision");
    QVERIFY(object);
    const QString english = object->property("reset").toString();
    // A failed lookup gives the key, as unknownCatalogGivesTheKey() shows. Without these two
    // checks the last comparison could pass with the key on both sides.
    QVERIFY(!english.isEmpty());
    QVERIFY(english != QLatin1String("customize_reset"));
    // Kept as a starting point, since the tests share one source in the process and the number may
    // already have moved. If it is 4 here, one language change must make it 5.
    const int revision = object->property("revision").toInt();

    AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("pt"), QStringLiteral("BR")));
    QCOMPARE(object->property("reset").toString(), QStringLiteral("Redefinir"));
    QCOMPARE(object->property("language").toString(), QStringLiteral("pt_BR"));
    QCOMPARE(object->property("revision").toInt(), revision + 1);

    AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en")));
    QCOMPARE(object->property("reset").toString(), english);
}

void CatalogQmlTest::placeholdersFilledOnce()
{
    QQmlEngine engine;
    // What an entry puts in is never filled again, by a later entry or an earlier one.
    auto object = create(engine,
                         "property string obj: Catalog.text(\"settings\", \"version_platform\", {version: \"{platform}\", platform: \"Linux\"})\n"
                         "property string pairs: Catalog.text(\"settings\", \"version_platform\", [[\"platform\", \"{version}\"], [\"version\", \"2.0\"]])");
    QVERIFY(object);
    // The version entry brings in "{platform}" and the platform entry fills only the placeholder
    // that the text itself holds, which leaves "v{platform}" in front of "Linux".
    QCOMPARE(object->property("obj").toString(), QStringLiteral("v{platform}  ·  Linux"));
    // The list form gives the opposite order: platform first brings in "{version}", then version
    // fills only the text's own placeholder with 2.0.
    QCOMPARE(object->property("pairs").toString(), QStringLiteral("v2.0  ·  {version}"));

    // The shorter call names catalog and key in one argument, joined by a slash; the parameters
    // then come second.
    auto qualified = create(engine, "property string plain: Catalog.text(\"settings/page_title_settings\")\n"
                                    "property string filled: Catalog.text(\"tabs_nav/tabs_selected_count\", {count: 3})");
    QVERIFY(qualified);
    QCOMPARE(qualified->property("plain").toString(), QStringLiteral("Settings"));
    QCOMPARE(qualified->property("filled").toString(), QStringLiteral("3 selected"));
}

void CatalogQmlTest::unknownCatalogGivesTheKey()
{
    QQmlEngine engine;
    // Must stand before create(), because the warning comes while the binding is first evaluated.
    // The test also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no such catalog")));
    auto object = create(engine, "property string t: Catalog.text(\"nope\", \"some_key\")");
    QVERIFY(object);
    QCOMPARE(object->property("t").toString(), QStringLiteral("some_key"));
}

// A percentage as the language writes it, and written again when the language changes.
void CatalogQmlTest::percentInTheLanguagesForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addRow("English") << QStringLiteral("en") << QStringLiteral("75%");
    // U+00A0 is a no-break space, so an ordinary space in the result would fail here.
    QTest::addRow("German: a space before the sign") << QStringLiteral("de") << QStringLiteral("75\u00A0%");
    QTest::addRow("French: a space before the sign") << QStringLiteral("fr") << QStringLiteral("75\u00A0%");
    QTest::addRow("Turkish: the sign first") << QStringLiteral("tr") << QStringLiteral("%75");
    // These are the Arabic-Indic digits seven and five, the Arabic percent sign and the invisible
    // Arabic letter mark.
    QTest::addRow("Arabic: its digits and sign") << QStringLiteral("ar") << QStringLiteral("\u0667\u0665\u066A\u061C");
}

void CatalogQmlTest::percentInTheLanguagesForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QQmlEngine engine;
    auto object = create(engine, "property real opacity: 0.75\nproperty string shown: Catalog.percent(opacity * 100)");
    QVERIFY(object);
    // English from init(). The comparison also makes sure that the next one sees a changed value.
    QCOMPARE(object->property("shown").toString(), QStringLiteral("75%"));
    AppLocaleSource::instance().setLocaleTag(locale);
    QCOMPARE(object->property("shown").toString(), shown);
}

// The counts and sentence pairs of the locked folder and the subtitle hub: one catalog text with
// the number as a parameter, in the language's plural form and spacing.
void CatalogQmlTest::screenTextsTakeTheLanguagesForm_data()
{
    QTest::addColumn<QString>("locale");
    // A QML expression as UTF-8 source, which the test puts behind a property declaration
    // unchanged.
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("shown");
    QTest::addRow("one locked item") << QStringLiteral("en") << QByteArray(R"(Catalog.text("locked_folder", "locked_items_count", {n: 1}))")
                                     << QStringLiteral("1 locked item");
    QTest::addRow("German one") << QStringLiteral("de") << QByteArray(R"(Catalog.text("locked_folder", "locked_items_count", {n: 1}))")
                                << QStringLiteral("1 gesperrtes Element");
    QTest::addRow("Russian three") << QStringLiteral("ru") << QByteArray(R"(Catalog.text("locked_folder", "locked_items_count", {n: 3}))")
                                   << QStringLiteral("3 защищённых объекта");
    // Eleven takes another plural form than three in Russian, so a choice between one and many
    // would not satisfy both rows.
    QTest::addRow("Russian eleven") << QStringLiteral("ru") << QByteArray(R"(Catalog.text("locked_folder", "locked_items_count", {n: 11}))")
                                    << QStringLiteral("11 защищённых объектов");
    // Arabic has a dual: the noun itself says two and no digit is shown. The text opens with
    // U+200F.
    QTest::addRow("Arabic two") << QStringLiteral("ar") << QByteArray(R"(Catalog.text("locked_folder", "locked_items_count", {n: 2}))")
                                << QStringLiteral("\u200Fعنصران مقفلان");
    QTest::addRow("Polish cues, two") << QStringLiteral("pl") << QByteArray(R"(Catalog.text("media_player", "subtitle_cue_count", {n: 2}))")
                                      << QStringLiteral("2 kwestie");
    QTest::addRow("Polish cues, five") << QStringLiteral("pl") << QByteArray(R"(Catalog.text("media_player", "subtitle_cue_count", {n: 5}))")
                                       << QStringLiteral("5 kwestii");
    QTest::addRow("Japanese sentences, no space")
        << QStringLiteral("ja") << QByteArray(R"(Catalog.text("locked_folder", "secure_storage_and_keyring", {note: "A。", keyring: "B。"}))")
        << QStringLiteral("A。B。");
    QTest::addRow("German sentences, a space")
        << QStringLiteral("de") << QByteArray(R"(Catalog.text("locked_folder", "secure_storage_and_keyring", {note: "A.", keyring: "B."}))")
        << QStringLiteral("A. B.");
    QTest::addRow("German storage note") << QStringLiteral("de") << QByteArray(R"(Catalog.text("locked_folder", "secure_storage_note"))")
                                         << QStringLiteral("PIN und Angaben zu privaten Tabs werden im Sicherheitstresor deines Geräts gespeichert.");
    QTest::addRow("German photo credit") << QStringLiteral("de") << QByteArray(R"(Catalog.text("themes", "photo_by_name", {name: "Ana"}))")
                                         << QStringLiteral("Foto von Ana");
    QTest::addRow("Korean photo credit") << QStringLiteral("ko") << QByteArray(R"(Catalog.text("themes", "photo_by_name", {name: "Ana"}))")
                                         << QStringLiteral("사진: Ana");
    // A text that ends in "{}%" takes the percentage whole, number and sign in the language's form.
    QTest::addRow("English download percent") << QStringLiteral("en") << QByteArray(R"(Catalog.text("quick_download", "downloading_text", {"%": 50}))")
                                              << QStringLiteral("Downloading... 50%");
    QTest::addRow("German download percent") << QStringLiteral("de") << QByteArray(R"(Catalog.text("quick_download", "downloading_text", {"%": 50}))")
                                             << QStringLiteral("Wird heruntergeladen… 50\u00A0%");
    QTest::addRow("Turkish download percent, the sign first")
        << QStringLiteral("tr") << QByteArray(R"(Catalog.text("quick_download", "downloading_text", {"%": 7}))")
        << QStringLiteral("İndiriliyor… %7");
    // The value is rejected rather than rounded, and the placeholder stays visible in the text.
    QTest::addRow("a percent that is not a whole number is left out")
        << QStringLiteral("en") << QByteArray(R"(Catalog.text("quick_download", "downloading_text", {"%": "50.5"}))")
        << QStringLiteral("Downloading... {}%");
}

void CatalogQmlTest::screenTextsTakeTheLanguagesForm()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, call);
    QFETCH(QString, shown);
    // Set before the object exists, so this checks the first evaluation of a binding, where
    // percentInTheLanguagesForm() checks a later one.
    AppLocaleSource::instance().setLocaleTag(locale);
    QQmlEngine engine;
    auto object = create(engine, "property string shown: " + call);
    QVERIFY(object);
    QCOMPARE(object->property("shown").toString(), shown);
}

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(CatalogQmlTest)
#include "catalogqmltest.moc"
