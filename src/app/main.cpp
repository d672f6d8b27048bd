// The composition root: builds the host window and plugs the application module into it.
#include "host/entryarguments.h"
#include "host/hostwindow.h"
#include "host/logging.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"

#include <QGuiApplication>
#include <QTimer>

using namespace corvane;

int main(int argc, char *argv[])
{
    // The launch arguments belong to the application module. Qt (and through it the web engine) is
    // built with the program name alone, so an argument such as a URL starting with "--" can never
    // act as a Qt or Chromium switch.
    QStringList entryArguments = host::collectEntryArguments(argc, argv);
    const bool selfTest = entryArguments == QStringList{QStringLiteral("--self-test")};
    if (selfTest)
        entryArguments.clear();
    host::QtArguments qtArguments(argc, argv);
    QGuiApplication app(qtArguments.argc(), qtArguments.argv());

    host::HostWindow window(channels::ChannelRegistry::instance());
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &app, [](QQuickWindow::SceneGraphError, const QString &message) {
        qCCritical(lcHost).noquote() << "the window cannot render:" << message;
        QCoreApplication::exit(1);
    });
    if (!window.initialize())
        return 1;

    // The application module plugs in here: its root QML goes into the window with
    // window.setRootComponent(url) (exit with 1 when that fails), it receives the accelerator
    // commands by setting a handler on the desktop-commands channel, and it starts with
    // entryArguments.
    qCDebug(lcHost) << "entry arguments:" << entryArguments.size();

    if (selfTest) {
        // A smoke test: the window is built and draws its first frame, then closes the way the caption
        // bar closes it, which ends the program with 0.
        QObject::connect(&window, &host::HostWindow::firstFrameShown, &app, [] {
            channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("close"), {},
                                                         [](const channels::MethodReply &) {});
        });
        QTimer::singleShot(60000, &app, [] {
            qCCritical(lcHost) << "self-test: no frame was rendered";
            QCoreApplication::exit(1);
        });
    }
    return app.exec();
}
