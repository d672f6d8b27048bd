#include "i18n/applocale.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>


using namespace corvane::i18n;

class CatalogQmlTest : public QObject {
    Q_OBJECT
private slots:
    void init() { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); }
    void bindingsFollowTheLanguage();
    void placeholdersFilledOnce();
    void unknownCatalogGivesTheKey();
};

namespace {

std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &body)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Corvane.I18n\nQtObject {\n" + body + "\n}\n", QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

} // namespace

void CatalogQmlTest::bindingsFollowTheLanguage()
{
    QQmlEngine engine;
    auto object = create(engine, "property string reset: Catalog.text(\"browser_extra\", \"customize_reset\")\n"
                                 "property string language: Catalog.language\n"
                                 "property int revision: Catalog.revision");
    QVERIFY(object);
    const QString english = object->property("reset").toString();
    QVERIFY(!english.isEmpty());
    QVERIFY(english != QLatin1String("customize_reset"));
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
    QCOMPARE(object->property("obj").toString(), QStringLiteral("v{platform}  ·  Linux"));
    QCOMPARE(object->property("pairs").toString(), QStringLiteral("v2.0  ·  {version}"));

    auto qualified = create(engine, "property string plain: Catalog.text(\"settings/page_title_settings\")\n"
                                    "property string filled: Catalog.text(\"tabs_nav/tabs_selected_count\", {count: 3})");
    QVERIFY(qualified);
    QCOMPARE(qualified->property("plain").toString(), QStringLiteral("Settings"));
    QCOMPARE(qualified->property("filled").toString(), QStringLiteral("3 selected"));
}

void CatalogQmlTest::unknownCatalogGivesTheKey()
{
    QQmlEngine engine;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no such catalog")));
    auto object = create(engine, "property string t: Catalog.text(\"nope\", \"some_key\")");
    QVERIFY(object);
    QCOMPARE(object->property("t").toString(), QStringLiteral("some_key"));
}

QTEST_GUILESS_MAIN(CatalogQmlTest)
#include "catalogqmltest.moc"
