#include "support/gatedialogs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// One engine and the services attached to it, as one window of the program has them.
struct EngineOver {
    testsupport::OwnGateDialogs dialogs;
    QQmlEngine engine;

    EngineOver()
    {
        dialogs.attachTo(engine);
        engine.addImportPath(u"qrc:/"_s);
    }

    // An object the engine makes from this text, under the accounts' import.
    std::unique_ptr<QObject> make(const QString &text)
    {
        QQmlComponent component(&engine);
        component.setData((u"import QtQml\nimport Corvane.Accounts\n"_s + text + u"\n"_s).toUtf8(), QUrl(u"qrc:/viewstest.qml"_s));
        std::unique_ptr<QObject> made(component.create());
        if (!made)
            qWarning().noquote() << component.errorString();
        return made;
    }
};

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    void dialogSingletonsAreTheirEnginesOwn_data();
    void dialogSingletonsAreTheirEnginesOwn();
};

void ViewsTest::dialogSingletonsAreTheirEnginesOwn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addRow("gate") << u"SensitiveActionGate"_s;
    QTest::addRow("card picker") << u"PaymentAutofill"_s;
    QTest::addRow("rating prompt") << u"RatingDialogManager"_s;
}

// Two windows' engines, each over its own dialog services: each engine's singleton is the one
// attached to it.
void ViewsTest::dialogSingletonsAreTheirEnginesOwn()
{
    QFETCH(QString, type);
    EngineOver first;
    EngineOver second;
    const auto attached = [&type](const EngineOver &over) -> QObject * {
        const accounts::GateDialogs &d = over.dialogs.dialogs();
        if (type == u"SensitiveActionGate")
            return &d.gate;
        return type == u"PaymentAutofill" ? static_cast<QObject *>(&d.cards) : &d.rating;
    };
    // What a view of each engine reads under the singleton's name.
    const QString reader = u"QtObject { property QtObject singleton: "_s + type + u" }"_s;
    const std::unique_ptr<QObject> firstView = first.make(reader);
    const std::unique_ptr<QObject> secondView = second.make(reader);
    QVERIFY(firstView && secondView);
    QObject *firsts = firstView->property("singleton").value<QObject *>();
    QObject *seconds = secondView->property("singleton").value<QObject *>();
    QCOMPARE(firsts, attached(first));
    QCOMPARE(seconds, attached(second));
    QVERIFY(firsts != seconds);
}

QTEST_MAIN(ViewsTest)
#include "viewstest.moc"
