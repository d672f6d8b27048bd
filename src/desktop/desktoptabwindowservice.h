#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::desktop {

// A tab moved into a window of its own: the program starts again, detached, with
// "--isolated-window", "--incognito" for a private tab, and the tab's address. The composition
// program makes one with the real starter; tests put a fake in its place.
class DesktopTabWindowService {
public:
    // Starts program with arguments, detached; true when the process started.
    using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;

    DesktopTabWindowService();
    void setStarter(Starter starter) { m_starter = std::move(starter); }

    // The arguments of the new process for a tab (an empty address gives "about:blank").
    static QStringList argumentsFor(bool isPrivate, const QString &url);
    // False (and a console line) when the process could not start.
    bool open(bool isPrivate, const QString &url);

    // The real starter: the new process gets this one's environment without the test hook's
    // socket path, so it never listens where this one does.
    static bool startDetached(const QString &program, const QStringList &arguments);
    static QProcessEnvironment childEnvironment();

private:
    Starter m_starter;
};

} // namespace corvane::desktop
