#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "shell/appnavigator.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_DownloadsuiPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_StoragePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)

using namespace corvane;

// The start screen opens the downloads screen, and the downloads screen's requests lead where they say.
class MainNavigationTest : public QObject {
    Q_OBJECT
private slots:
    void downloadsScreenOpensAndLeads();
};

void MainNavigationTest::downloadsScreenOpensAndLeads()
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    auto *nav = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(nav);
    nav->setParentItem(window.contentItem());
    nav->setSize(QSizeF(800, 600));
    auto *stack = nav->property("stack").value<QObject *>();
    QVERIFY(stack);
    QVERIFY(QMetaObject::invokeMethod(nav, "openDownloads"));
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    QObject *page = stack->property("currentItem").value<QObject *>();
    QVERIFY(page && page->metaObject()->indexOfSignal("galleryRequested()") >= 0);

    QSignalSpy pushes(&shell::AppNavigator::instance(), &shell::AppNavigator::pushRequested);
    QVERIFY(QMetaObject::invokeMethod(page, "galleryRequested"));
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    QVERIFY(QMetaObject::invokeMethod(page, "imageViewerRequested", Q_ARG(QString, QStringLiteral("/x/a.jpg"))));
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(1).at(1).toMap().value(QStringLiteral("filePath")).toString(), QStringLiteral("/x/a.jpg"));

    QVERIFY(QMetaObject::invokeMethod(page, "closeRequested"));
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_MAIN(MainNavigationTest)
#include "mainnavigationtest.moc"
