// Start-up bench. Runs the built Corvane and Falkon (Debian's browser on Qt's web engine, in the engine's
// Qt 5 version: Debian has no Falkon on Qt 6) on
// one Xvfb of its own, each in a fresh home per run (Corvane as a returning user, past its
// first-launch screens; its caches, as below), and prints:
// - the time from launch until a page given on the command line is requested from the bench's
//   own loopback server, and the memory (PSS, with RSS and the anonymous part beside it) of the
//   whole process tree 8 s after that request, with the CPU-seconds the tree used up to then, over --runs runs each.
//   A returning user's home holds what the browser's earlier runs left in its cache folder (the
//   graphics driver's and Qt's compiled shaders among them): each such
//   run's fresh home gets a copy of the cache folder of one earlier run of the same program, made once
//   at the start (--cold-caches leaves that out);
// - the tree's memory 8 s after --tabs loopback pages (5) were all requested, a tab each: both take
//   one address a start, a later start handing its address to the running one (Falkon opens only
//   the last of several addresses on one command line at once, the others when their tab is
//   chosen, and finds its running instance through the session bus, so each run has a bus of its
//   own, both browsers alike);
// - for a first launch of Corvane, the time until its window shows the onboarding (the bench looks
//   at the display itself);
// - idle CPU-seconds per 10 s, after --settle seconds, on Corvane's start screen and on its
//   onboarding beside Falkon's on a blank page;
// - beside the first figure, two bare windows of this machine's Qt 6 web engine that only open the
//   page (floorquick.cpp, a Qt Quick window as Corvane's is; floorwidgets.cpp, a widgets window as
//   Falkon's is, which runs on the Qt 5 engine): what the engine and the toolkit cost on their own; and
//   the Qt Quick window with the least browser chrome in Corvane's controls style (floorquick.cpp built
//   with CORVANE_FLOOR_CHROME);
// then the medians and, last, the goals: Corvane's own figures against their bounds, and the ratios
// to Falkon against theirs, and where the floors stand against the same bounds. Falkon runs only where it is installed: the bench installs nothing, and
// without it prints Corvane's figures and its own goals alone and says so.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A loopback HTTP server on its own thread: answers every GET (the page for its path, 404 for
// anything else) and notes the moment the page's request line and headers have arrived.
class LoopbackServer {
public:
    ~LoopbackServer() { stop(); }

    bool start()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listen, 64) != 0)
            return false;
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return false;
        m_thread = std::thread([this] { loop(); });
        return true;
    }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        const char byte = 'x';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        ::close(m_listen);
    }

    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromLatin1(path));
    }

    // The next request for each of paths is noted; earlier notes are forgotten.
    void expect(const QList<QByteArray> &paths)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_expected.clear();
        for (const QByteArray &path : paths)
            m_expected.insert(path, -1);
    }
    void expect(const QByteArray &path) { expect(QList<QByteArray>{path}); }
    // When the request for path arrived (steady clock, ns), or -1.
    qint64 requestedAtNs(const QByteArray &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_expected.value(path, -1);
    }

private:
    struct Client {
        int fd;
        QByteArray buffer;
    };

    void answer(Client &client)
    {
        const qsizetype end = client.buffer.indexOf("\r\n\r\n");
        const QList<QByteArray> requestLine = client.buffer.left(client.buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.value(1);
        bool page = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_expected.find(path);
            page = it != m_expected.end();
            if (page && it.value() < 0)
                it.value() = nowNs();
        }
        const QByteArray body = page ? QByteArray("<!doctype html><html><head><meta charset='utf-8'><title>Bench page</title>"
                                                  "</head><body><h1>Bench page</h1><p>A plain page, nothing moving.</p></body></html>")
                                     : QByteArray("not here");
        const QByteArray head = QByteArray(page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                                + "Content-Type: " + (page ? "text/html; charset=utf-8" : "text/plain") + "\r\n"
                                + "Content-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n"
                                + "Connection: close\r\n\r\n";
        const QByteArray reply = head + body;
        for (qsizetype sent = 0; sent < reply.size();) {
            const ssize_t n = ::send(client.fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        client.buffer = client.buffer.mid(end + 4);
    }

    void loop()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Client &c : clients)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients.push_back({fd, {}});
            }
            std::vector<int> closed;
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Client &client = clients[i - 2];
                char chunk[8192];
                const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    closed.push_back(client.fd);
                    continue;
                }
                client.buffer.append(chunk, n);
                if (client.buffer.contains("\r\n\r\n")) {
                    answer(client);
                    closed.push_back(client.fd);
                }
            }
            for (int fd : closed) {
                ::close(fd);
                clients.erase(std::remove_if(clients.begin(), clients.end(), [fd](const Client &c) { return c.fd == fd; }),
                              clients.end());
            }
        }
        for (const Client &c : clients)
            ::close(c.fd);
    }

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    // Each expected path with the moment its request arrived, -1 before.
    QHash<QByteArray, qint64> m_expected;
};

// Every process whose parent chain reaches root, root included.
QList<int> processTree(int root)
{
    QHash<int, QList<int>> children;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool isPid = false;
        const int pid = it.fileName().toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: comm may hold spaces and parentheses, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children[fields.value(1).toInt()].append(pid);
    }
    QList<int> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree.append(children.value(tree.at(i)));
    return tree;
}

struct Memory {
    double pssMiB = 0;
    double rssMiB = 0;
    // The anonymous pages (heap, stacks, caches, copied-on-write data): what PSS gives of a library
    // depends on whatever else on the machine maps it (another program on the same toolkit lowers
    // it), and a library just built counts as dirty until the system writes it out; this does not.
    double anonMiB = 0;
};

Memory treeMemory(int root)
{
    Memory m;
    for (int pid : processTree(root)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.value(0) == "Pss:")
                m.pssMiB += parts.value(1).toDouble() / 1024.0;
            else if (parts.value(0) == "Rss:")
                m.rssMiB += parts.value(1).toDouble() / 1024.0;
            else if (parts.value(0) == "Anonymous:")
                m.anonMiB += parts.value(1).toDouble() / 1024.0;
        }
    }
    return m;
}

// What a mapping of /proc/PID/smaps holds, for the breakdown: the heap, anonymous memory, a file
// by its path (fonts together), shared memory.
QByteArray mappingKind(const QByteArray &path)
{
    if (path.isEmpty())
        return "[anonymous]";
    if (path.startsWith('['))
        return path.startsWith("[stack") ? QByteArray("[stacks]") : path;
    if (path.contains("memfd:") || path.startsWith("/dev/shm") || path.startsWith("/SYSV"))
        return "[shared memory] " + path.mid(path.indexOf(':') + 1).left(40);
    for (const char *font : {".ttf", ".otf", ".ttc", ".pfb", ".woff", ".woff2"}) {
        if (path.endsWith(font))
            return "[font files]";
    }
    return path;
}

// Each process of the tree with its role, RSS and PSS; for the first (the browser process) the
// kinds of mapping that hold the most, by PSS.
void printBreakdown(int root, int kinds)
{
    for (int pid : processTree(root)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        QByteArray role = QFileInfo(QString::fromLocal8Bit(args.value(0))).fileName().toLocal8Bit();
        for (const QByteArray &arg : args) {
            if (arg.startsWith("--type="))
                role += ' ' + arg.mid(7);
        }
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly))
            continue;
        QHash<QByteArray, std::pair<double, double>> byKind; // RSS, PSS in MiB
        double rss = 0, pss = 0;
        QByteArray kind;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.value(0).contains('-') && !parts.value(0).endsWith(':')) {
                kind = mappingKind(parts.mid(5).join(' '));
            } else if (parts.value(0) == "Rss:") {
                byKind[kind].first += parts.value(1).toDouble() / 1024.0;
                rss += parts.value(1).toDouble() / 1024.0;
            } else if (parts.value(0) == "Pss:") {
                byKind[kind].second += parts.value(1).toDouble() / 1024.0;
                pss += parts.value(1).toDouble() / 1024.0;
            }
        }
        std::printf("    pid %-7d %-28s RSS %7.1f MiB   PSS %7.1f MiB\n", pid, role.left(28).constData(), rss, pss);
        if (pid != root)
            continue;
        std::vector<std::pair<QByteArray, std::pair<double, double>>> ranked;
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
            ranked.emplace_back(it.key(), it.value());
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
            return a.second.second != b.second.second ? a.second.second > b.second.second : a.first < b.first;
        });
        for (size_t i = 0; i < ranked.size() && int(i) < kinds; ++i)
            std::printf("        %-60s RSS %6.1f   PSS %6.1f\n", ranked[i].first.right(60).constData(),
                        ranked[i].second.first, ranked[i].second.second);
    }
}

// CPU ticks (user and system) of each process of the tree.
QHash<int, qint64> treeTicks(int root)
{
    QHash<int, qint64> ticks;
    for (int pid : processTree(root)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the comm: state is field 3 of the line, utime 14 and stime 15.
        ticks.insert(pid, fields.value(11).toLongLong() + fields.value(12).toLongLong());
    }
    return ticks;
}

double cpuSecondsBetween(const QHash<int, qint64> &before, const QHash<int, qint64> &after)
{
    qint64 total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        total += it.value() - before.value(it.key(), 0);
    return double(total) / double(::sysconf(_SC_CLK_TCK));
}

// A program started in a process group of its own, so that the whole tree can be ended by its id.
class Launched {
public:
    Launched() = default;
    Launched(const Launched &) = delete;
    Launched &operator=(const Launched &) = delete;
    ~Launched() { stop(); }

    bool start(const QStringList &argv, const QProcessEnvironment &environment, const QString &logPath)
    {
        std::vector<QByteArray> strings;
        for (const QString &a : argv)
            strings.push_back(a.toLocal8Bit());
        std::vector<char *> args;
        for (QByteArray &a : strings)
            args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<QByteArray> envStrings;
        for (const QString &entry : environment.toStringList())
            envStrings.push_back(entry.toLocal8Bit());
        std::vector<char *> env;
        for (QByteArray &e : envStrings)
            env.push_back(e.data());
        env.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray log = QFile::encodeName(logPath);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        startedNs = nowNs();
        const int error = posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            m_pid = 0;
            return false;
        }
        return true;
    }

    int pid() const { return m_pid; }
    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return false;
        }
        return !m_reaped;
    }

    // Asks the program to end, waits up to 10 s, then ends what is left of its process group.
    void stop()
    {
        if (m_pid <= 0)
            return;
        if (running()) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 200 && running(); ++i)
                QThread::msleep(50);
        }
        ::kill(-m_pid, SIGKILL);
        if (!m_reaped)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        m_reaped = false;
    }

    qint64 startedNs = 0;

private:
    pid_t m_pid = 0;
    bool m_reaped = false;
};

struct Browser {
    QString name;
    QString program;
    // Writes what a run needs into its fresh home before the start.
    std::function<bool(const QString &home, bool returning)> prepare;
    // Opens one address per start (a later start hands its address to the running one, which
    // opens it in a new tab); otherwise one start takes every address, a tab each.
    bool oneAddressPerStart = false;
};

// The bench's view of its X display: when the browser's window first shows a frame of the
// onboarding. No window manager runs there, so the window is a child of the root.
class DisplayProbe {
public:
    explicit DisplayProbe(const QString &display)
    {
        const QByteArray name = display.toLocal8Bit();
        int screenNumber = 0;
        m_connection = xcb_connect(name.constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            m_root = it.data->root;
    }
    ~DisplayProbe()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    DisplayProbe(const DisplayProbe &) = delete;
    DisplayProbe &operator=(const DisplayProbe &) = delete;

    bool valid() const { return m_root != 0; }

    // Whether the largest viewable top-level window shows the onboarding: its background's
    // ribbons make the middle column of the window's lower part uneven, where the blank page of
    // the first check (and an unmapped window) is one colour.
    bool onboardingShown()
    {
        xcb_window_t window = 0;
        int width = 0, height = 0;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable)
                continue;
            xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (geometry && geometry->width * geometry->height > width * height) {
                window = children[i];
                width = geometry->width;
                height = geometry->height;
            }
            std::free(geometry);
        }
        std::free(tree);
        if (!window || width < 100 || height < 100)
            return false;
        const int top = height * 3 / 10, rows = height * 55 / 100;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(width / 2), int16_t(top), 1, uint16_t(rows), ~0u),
            nullptr);
        if (!image)
            return false;
        const int length = xcb_get_image_data_length(image);
        const uint8_t *data = xcb_get_image_data(image);
        int lowest = 3 * 255, highest = 0;
        // 24-bit depth comes as 32 bits a pixel.
        for (int i = 0; i + 3 < length; i += 4) {
            const int sum = data[i] + data[i + 1] + data[i + 2];
            lowest = std::min(lowest, sum);
            highest = std::max(highest, sum);
        }
        std::free(image);
        return length >= 4 && highest - lowest >= 24;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Copies the folder from, with everything in it, to to; a folder that is not there copies as an
// empty one.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator files(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// A fresh home: HOME, every XDG folder and the run's session bus (an address that leads nowhere
// when the machine has no bus program).
QProcessEnvironment homeEnvironment(const QString &home, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/bus"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (::geteuid() == 0) // the engine's sandbox does not start as root; both browsers run without it
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

bool writeCorvanePrefs(const QString &home, bool returning)
{
    if (!returning)
        return true;
    const QString dir = home + QStringLiteral("/data/corvane");
    QDir().mkpath(dir);
    QFile prefs(dir + QStringLiteral("/prefs.json"));
    return prefs.open(QIODevice::WriteOnly)
           && prefs.write(R"({"version":1,"values":{"corvane_first_launch_v1":{"type":"bool","value":false}}})") > 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString range(const std::vector<double> &values, int decimals)
{
    if (values.empty())
        return QStringLiteral("-");
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 to %2").arg(*lo, 0, 'f', decimals).arg(*hi, 0, 'f', decimals);
}

// Falkon's path where it is installed; empty otherwise.
QString installedFalkon()
{
    const QStringList dirs{QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")};
    return QStandardPaths::findExecutable(QStringLiteral("falkon"), dirs);
}

// Starts an Xvfb of the bench's own and returns its display name, or nothing.
std::optional<QString> startXvfb(Launched &server, const QString &logPath)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const QStringList argv{xvfb, QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"),
                           // Without it the server starts over whenever its last client leaves, and
                           // refuses whoever comes in the meantime.
                           QStringLiteral("-noreset")};
    const bool started = server.start(argv, QProcessEnvironment::systemEnvironment(), logPath);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return std::nullopt;
    }
    QByteArray number;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(fds[0]);
    if (number.isEmpty())
        return std::nullopt;
    return QStringLiteral(":") + QString::fromLatin1(number);
}

// A session bus of the run's own at HOME/bus, so that nothing reaches the machine's bus and a later
// start of the same browser finds the running one; false when the machine has no dbus-daemon or it
// did not start (the address then leads nowhere).
bool startSessionBus(Launched &bus, const QString &home)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return false;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const QStringList argv{daemon, QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--address=unix:path=") + home + QStringLiteral("/bus"),
                           QStringLiteral("--print-address=") + QString::number(fds[1])};
    const bool started = bus.start(argv, QProcessEnvironment::systemEnvironment(), home + QStringLiteral("/bus-log.txt"));
    ::close(fds[1]);
    // The address is printed once the bus listens.
    QByteArray address;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (started && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        address.append(c);
    ::close(fds[0]);
    return !address.isEmpty();
}

// The machine's load average over the last minute, as /proc/loadavg gives it.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : QByteArray("?");
}

void sleepSeconds(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

struct StartUpRun {
    bool ok = false;
    double seconds = 0;
    Memory memory;
    // CPU-seconds the tree's live processes used from the launch to the memory sample.
    double cpuSeconds = 0;
};

struct Bench {
    LoopbackServer server;
    QString display;
    QString root;
    int runs = 5;
    double memoryDelay = 8;
    double settle = 8;
    double idleWindow = 10;
    int runCounter = 0;
    // Mapping kinds of the browser process to print beside each process of the tree (0: none).
    int breakdown = 0;

    // Whether the runs have a session bus of their own (the machine has dbus-daemon).
    bool sessionBus = true;
    // Whether a returning user's start finds the caches of an earlier run.
    bool warmCaches = true;
    // Each program's earlier run: the cache folder it left.
    QHash<QString, QString> cacheOf;

    // Whether the program asked for path before the deadline (it ends the wait when it ends itself).
    bool awaitRequest(const QByteArray &path, Launched &program, qint64 deadline)
    {
        while (server.requestedAtNs(path) < 0 && nowNs() < deadline && program.running())
            QThread::usleep(500);
        return server.requestedAtNs(path) >= 0;
    }

    // The cache folder one run of the browser to a page leaves; made on the first call.
    QString earlierCache(const Browser &browser)
    {
        if (cacheOf.contains(browser.program))
            return cacheOf.value(browser.program);
        Launched bus;
        const QString home = freshHome(bus);
        const QByteArray path = "/earlier-" + QByteArray::number(runCounter);
        server.expect(path);
        Launched program;
        if (browser.prepare(home, true)
            && program.start({browser.program, server.url(path)}, homeEnvironment(home, display), home + QStringLiteral("/log.txt"))
            && awaitRequest(path, program, nowNs() + 60'000'000'000LL)) {
            // The page drawn and what was compiled for it written out.
            sleepSeconds(3);
        } else {
            std::printf("  %s: its earlier run never asked for the page; its runs start with an empty cache folder\n",
                        qPrintable(browser.name));
        }
        program.stop();
        cacheOf.insert(browser.program, home + QStringLiteral("/cache"));
        return cacheOf.value(browser.program);
    }

    // A fresh home, with its session bus started in bus (which the caller declares before the
    // browser, so that the bus outlives it).
    QString freshHome(Launched &bus)
    {
        const QString home = root + QStringLiteral("/home-%1").arg(++runCounter);
        QDir().mkpath(home);
        if (sessionBus && !startSessionBus(bus, home)) {
            sessionBus = false;
            std::printf("  no session bus (dbus-daemon did not start): a later start of Falkon starts a browser of its own\n");
        }
        return home;
    }

    StartUpRun startUp(const Browser &browser)
    {
        StartUpRun run;
        Launched bus;
        const QString home = freshHome(bus);
        if (!browser.prepare(home, true) || (warmCaches && !copyTree(earlierCache(browser), home + QStringLiteral("/cache"))))
            return run;
        const QByteArray path = "/page-" + QByteArray::number(runCounter);
        server.expect(path);
        Launched program;
        if (!program.start({browser.program, server.url(path)}, homeEnvironment(home, display), home + QStringLiteral("/log.txt")))
            return run;
        awaitRequest(path, program, nowNs() + 60'000'000'000LL);
        const qint64 at = server.requestedAtNs(path);
        if (at < 0) {
            std::printf("  %s: the page was never requested (log: %s)\n", qPrintable(browser.name), qPrintable(home + "/log.txt"));
            return run;
        }
        run.seconds = double(at - program.startedNs) / 1e9;
        sleepSeconds(memoryDelay);
        run.memory = treeMemory(program.pid());
        run.cpuSeconds = cpuSecondsBetween({}, treeTicks(program.pid()));
        run.ok = program.running();
        if (breakdown > 0 && run.ok)
            printBreakdown(program.pid(), breakdown);
        program.stop();
        std::printf("  %-16s start-up %6.3f s   tree PSS %7.1f MiB   RSS %7.1f MiB   anonymous %7.1f MiB   CPU %5.2f s\n",
                    qPrintable(browser.name), run.seconds, run.memory.pssMiB, run.memory.rssMiB, run.memory.anonMiB,
                    run.cpuSeconds);
        std::fflush(stdout);
        return run;
    }

    // The tree's memory memoryDelay seconds after `tabs` pages of the loopback server were all
    // requested, each in a tab of its own; nothing when one never was.
    std::optional<Memory> tabsMemory(const Browser &browser, int tabs)
    {
        Launched bus;
        const QString home = freshHome(bus);
        if (!browser.prepare(home, true))
            return std::nullopt;
        QList<QByteArray> paths;
        QStringList urls;
        for (int i = 1; i <= tabs; ++i) {
            paths.append("/tabs-" + QByteArray::number(runCounter) + '-' + QByteArray::number(i));
            urls.append(server.url(paths.last()));
        }
        server.expect(paths);
        const QProcessEnvironment environment = homeEnvironment(home, display);
        const QString log = home + QStringLiteral("/log.txt");
        const qint64 deadline = nowNs() + 120'000'000'000LL;
        const auto requested = [&](const QByteArray &path, Launched &program) { return awaitRequest(path, program, deadline); };
        Launched program;
        if (!program.start(QStringList{browser.program} + (browser.oneAddressPerStart ? urls.mid(0, 1) : urls), environment, log))
            return std::nullopt;
        bool all = requested(paths.first(), program);
        for (int i = 1; all && i < tabs; ++i) {
            if (browser.oneAddressPerStart) {
                Launched second;
                if (!second.start({browser.program, urls.at(i)}, environment, log))
                    return std::nullopt;
                while (second.running() && server.requestedAtNs(paths.at(i)) < 0 && nowNs() < deadline)
                    QThread::usleep(1000);
            }
            all = requested(paths.at(i), program);
        }
        if (!all) {
            std::printf("  %s: not every one of %d pages was requested (log: %s)\n", qPrintable(browser.name), tabs, qPrintable(log));
            return std::nullopt;
        }
        sleepSeconds(memoryDelay);
        const Memory memory = treeMemory(program.pid());
        if (!program.running())
            return std::nullopt;
        if (breakdown > 0)
            printBreakdown(program.pid(), breakdown);
        program.stop();
        std::printf("  %-16s %d tabs   tree PSS %7.1f MiB   RSS %7.1f MiB   anonymous %7.1f MiB\n", qPrintable(browser.name), tabs,
                    memory.pssMiB, memory.rssMiB, memory.anonMiB);
        std::fflush(stdout);
        return memory;
    }

    // Seconds from a first launch until its window shows the onboarding.
    std::optional<double> onboardingVisible(const Browser &browser)
    {
        DisplayProbe probe(display);
        if (!probe.valid()) {
            std::printf("  the bench cannot look at display %s\n", qPrintable(display));
            return std::nullopt;
        }
        Launched bus;
        const QString home = freshHome(bus);
        Launched program;
        if (!browser.prepare(home, false)
            || !program.start({browser.program}, homeEnvironment(home, display), home + QStringLiteral("/log.txt"))) {
            std::printf("  %s did not start\n", qPrintable(browser.name));
            return std::nullopt;
        }
        const qint64 deadline = nowNs() + 60'000'000'000LL;
        std::optional<double> seconds;
        while (nowNs() < deadline && program.running()) {
            if (probe.onboardingShown()) {
                seconds = double(nowNs() - program.startedNs) / 1e9;
                break;
            }
            QThread::usleep(2000);
        }
        program.stop();
        if (seconds)
            std::printf("  %-16s onboarding shown after %6.3f s\n", qPrintable(browser.name), *seconds);
        else
            std::printf("  %s: the onboarding never showed (log: %s)\n", qPrintable(browser.name), qPrintable(home + "/log.txt"));
        std::fflush(stdout);
        return seconds;
    }

    // CPU-seconds per idleWindow seconds, settle seconds after the start.
    std::optional<double> idle(const Browser &browser, bool returning, const QStringList &arguments, const char *what)
    {
        Launched bus;
        const QString home = freshHome(bus);
        if (!browser.prepare(home, returning))
            return std::nullopt;
        Launched program;
        if (!program.start(QStringList{browser.program} + arguments, homeEnvironment(home, display),
                           home + QStringLiteral("/log.txt")))
            return std::nullopt;
        sleepSeconds(settle);
        if (!program.running())
            return std::nullopt;
        const auto before = treeTicks(program.pid());
        sleepSeconds(idleWindow);
        const auto after = treeTicks(program.pid());
        const bool alive = program.running();
        program.stop();
        if (!alive)
            return std::nullopt;
        const double cpu = cpuSecondsBetween(before, after) * 10.0 / idleWindow;
        std::printf("  %-16s %-14s idle %6.2f CPU s per 10 s\n", qPrintable(browser.name), what, cpu);
        std::fflush(stdout);
        return cpu;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time, process-tree memory and idle CPU of Corvane beside Falkon."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each measurement (5)."), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("corvane"), QStringLiteral("The Corvane program (the one built beside this bench)."),
                      QStringLiteral("path"), QStringLiteral(CORVANE_PROGRAM)});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Seconds after the start before idle CPU is counted (8)."),
                      QStringLiteral("s"), QStringLiteral("8")});
    parser.addOption({QStringLiteral("display"), QStringLiteral("Use this X display instead of an Xvfb of the bench's own."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("no-falkon"), QStringLiteral("Measure Corvane alone.")});
    parser.addOption({QStringLiteral("no-idle"), QStringLiteral("Leave out the idle CPU runs.")});
    parser.addOption({QStringLiteral("no-floor"), QStringLiteral("Leave out the bare web-view windows.")});
    parser.addOption({QStringLiteral("cold-caches"),
                      QStringLiteral("Start the returning user's runs with an empty cache folder.")});
    parser.addOption({QStringLiteral("tabs"), QStringLiteral("Loopback tabs of the second memory figure (5; 0: none)."),
                      QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Keep the runs' homes and logs (their folder is printed).")});
    parser.addOption({QStringLiteral("breakdown"),
                      QStringLiteral("With each run's memory: every process of the tree, and the n kinds of mapping that "
                                     "hold the most of the browser process (0: none)."),
                      QStringLiteral("n"), QStringLiteral("0")});
    parser.process(app);

    Bench bench;
    bench.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    bench.settle = std::max(0.0, parser.value(QStringLiteral("settle")).toDouble());
    bench.breakdown = std::max(0, parser.value(QStringLiteral("breakdown")).toInt());
    bench.warmCaches = !parser.isSet(QStringLiteral("cold-caches"));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/corvane-start-up-XXXXXX"));
    if (!work.isValid())
        return 2;
    work.setAutoRemove(!parser.isSet(QStringLiteral("keep")));
    bench.root = work.path();

    const QString corvane = parser.value(QStringLiteral("corvane"));
    if (!QFileInfo(corvane).isExecutable()) {
        std::fprintf(stderr, "no Corvane program at %s (build it first)\n", qPrintable(corvane));
        return 2;
    }
    const QString falkon = parser.isSet(QStringLiteral("no-falkon")) ? QString() : installedFalkon();
    if (falkon.isEmpty() && !parser.isSet(QStringLiteral("no-falkon")))
        std::printf("falkon is not installed here (the bench installs nothing): Corvane's figures only, no ratios\n");

    Launched xvfb;
    if (parser.isSet(QStringLiteral("display"))) {
        bench.display = parser.value(QStringLiteral("display"));
    } else {
        const auto display = startXvfb(xvfb, bench.root + QStringLiteral("/xvfb.txt"));
        if (!display) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 2;
        }
        bench.display = *display;
    }
    if (!bench.server.start()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 2;
    }
    std::printf("display %s, %d runs each, homes under %s, %d cores, load average %s\n", qPrintable(bench.display),
                bench.runs, qPrintable(bench.root), QThread::idealThreadCount(), loadAverage().constData());

    std::vector<Browser> browsers{{QStringLiteral("corvane"), corvane, writeCorvanePrefs, true}};
    if (!falkon.isEmpty())
        browsers.push_back({QStringLiteral("falkon"), falkon, [](const QString &, bool) { return true; }, true});
    const int tabs = std::max(0, parser.value(QStringLiteral("tabs")).toInt());

    struct Figures {
        std::vector<double> startUp, pss, rss, anon, cpu;
        std::vector<double> tabsPss, tabsRss, tabsAnon;
        std::vector<double> onboardingShown;
        std::vector<double> idleStart, idleOnboarding, idleBlank;
    };
    std::vector<Figures> figures(browsers.size());
    // The bare windows: measured in the start-up runs only, each with a home of its own.
    std::vector<Browser> floors;
    if (!parser.isSet(QStringLiteral("no-floor"))) {
        const auto nothing = [](const QString &, bool) { return true; };
        const std::pair<const char *, const char *> bare[] = {
            {"qt6 quick", CORVANE_FLOOR_QUICK}, {"qt6 quick chrome", CORVANE_FLOOR_CHROME}, {"qt6 widgets", CORVANE_FLOOR_WIDGETS}};
        for (const auto &[name, path] : bare) {
            if (QFileInfo(QString::fromUtf8(path)).isExecutable())
                floors.push_back({QString::fromUtf8(name), QString::fromUtf8(path), nothing, false});
        }
    }
    std::vector<Figures> floorFigures(floors.size());

    std::printf("\nstart-up to the page request, and the tree's memory %.0f s later (%s):\n", bench.memoryDelay,
                bench.warmCaches ? "each home with the caches of an earlier run of the same program"
                                 : "empty cache folders, --cold-caches");
    // Interleaved, so that a change in the machine's load falls on both browsers alike.
    const auto startUp = [&bench](const Browser &browser, Figures &into) {
        const StartUpRun run = bench.startUp(browser);
        if (!run.ok)
            return;
        into.startUp.push_back(run.seconds);
        into.pss.push_back(run.memory.pssMiB);
        into.rss.push_back(run.memory.rssMiB);
        into.anon.push_back(run.memory.anonMiB);
        into.cpu.push_back(run.cpuSeconds);
    };
    for (int i = 0; i < bench.runs; ++i) {
        for (size_t b = 0; b < browsers.size(); ++b)
            startUp(browsers[b], figures[b]);
        for (size_t f = 0; f < floors.size(); ++f)
            startUp(floors[f], floorFigures[f]);
    }
    if (tabs > 0) {
        std::printf("\nthe tree's memory %.0f s after %d loopback pages were requested, a tab each:\n", bench.memoryDelay, tabs);
        for (int i = 0; i < bench.runs; ++i) {
            for (size_t b = 0; b < browsers.size(); ++b) {
                if (const auto memory = bench.tabsMemory(browsers[b], tabs)) {
                    figures[b].tabsPss.push_back(memory->pssMiB);
                    figures[b].tabsRss.push_back(memory->rssMiB);
                    figures[b].tabsAnon.push_back(memory->anonMiB);
                }
            }
        }
    }
    std::printf("\nfirst launch, until the window shows the onboarding:\n");
    for (int i = 0; i < bench.runs; ++i) {
        if (const auto seconds = bench.onboardingVisible(browsers[0]))
            figures[0].onboardingShown.push_back(*seconds);
    }
    const int idleRuns = parser.isSet(QStringLiteral("no-idle")) ? 0 : bench.runs;
    if (idleRuns > 0)
        std::printf("\nidle CPU, counted from %.0f s after the start:\n", bench.settle);
    for (int i = 0; i < idleRuns; ++i) {
        if (const auto cpu = bench.idle(browsers[0], true, {}, "start screen"))
            figures[0].idleStart.push_back(*cpu);
        if (const auto cpu = bench.idle(browsers[0], false, {}, "onboarding"))
            figures[0].idleOnboarding.push_back(*cpu);
        if (browsers.size() > 1) {
            if (const auto cpu = bench.idle(browsers[1], true, {QStringLiteral("about:blank")}, "blank page"))
                figures[1].idleBlank.push_back(*cpu);
        }
    }
    bench.server.stop();
    xvfb.stop();
    std::printf("\nload average at the end %s\n", loadAverage().constData());

    std::printf("\n%-28s %-16s %12s %18s\n", "figure", "browser", "median", "range");
    const auto row = [](const char *figure, const QString &browser, const std::vector<double> &values, int decimals) {
        if (values.empty()) {
            std::printf("%-28s %-16s %12s %18s\n", figure, qPrintable(browser), "failed", "-");
            return;
        }
        std::printf("%-28s %-16s %12.*f %18s\n", figure, qPrintable(browser), decimals, median(values),
                    qPrintable(range(values, decimals)));
    };
    const QByteArray tabsPssFigure = QByteArray("tree PSS MiB (") + QByteArray::number(tabs) + " tabs)";
    const QByteArray tabsRssFigure = QByteArray("tree RSS MiB (") + QByteArray::number(tabs) + " tabs)";
    const QByteArray tabsAnonFigure = QByteArray("tree anon MiB (") + QByteArray::number(tabs) + " tabs)";
    const auto startUpRows = [&row](const QString &name, const Figures &of) {
        row("start-up to page request s", name, of.startUp, 3);
        row("tree PSS MiB (one tab)", name, of.pss, 1);
        row("tree RSS MiB (one tab)", name, of.rss, 1);
        row("tree anon MiB (one tab)", name, of.anon, 1);
        row("tree CPU s to the sample", name, of.cpu, 2);
    };
    for (size_t b = 0; b < browsers.size(); ++b) {
        startUpRows(browsers[b].name, figures[b]);
        if (tabs > 0) {
            row(tabsPssFigure.constData(), browsers[b].name, figures[b].tabsPss, 1);
            row(tabsRssFigure.constData(), browsers[b].name, figures[b].tabsRss, 1);
            row(tabsAnonFigure.constData(), browsers[b].name, figures[b].tabsAnon, 1);
        }
    }
    for (size_t f = 0; f < floors.size(); ++f)
        startUpRows(floors[f].name, floorFigures[f]);
    row("onboarding shown after s", browsers[0].name, figures[0].onboardingShown, 3);
    if (idleRuns > 0) {
        row("idle CPU s/10 s start screen", browsers[0].name, figures[0].idleStart, 2);
        row("idle CPU s/10 s onboarding", browsers[0].name, figures[0].idleOnboarding, 2);
        if (browsers.size() > 1)
            row("idle CPU s/10 s blank page", browsers[1].name, figures[1].idleBlank, 2);
    }

    // The goals, by medians: a figure of Corvane's own against its bound, or against the peer's.
    const auto verdict = [](bool measured, bool met) { return !measured ? "not measured" : met ? "met"
                                                                                               : "NOT met"; };
    std::printf("\ngoals:\n");
    const auto absolute = [&](const char *what, const std::vector<double> &values, double scale, double bound, int decimals,
                              const char *unit) {
        const double value = median(values) * scale;
        std::printf("%-44s %8.*f %-6s (target < %.*f) %s\n", what, decimals, value, unit, decimals, bound,
                    verdict(!values.empty(), value < bound));
    };
    absolute("corvane onboarding shown after a first launch:", figures[0].onboardingShown, 1, 1.0, 3, "s");
    if (idleRuns > 0)
        absolute("corvane onboarding idle:", figures[0].idleOnboarding, 0.1, 0.05, 3, "cores");
    if (browsers.size() < 2) {
        std::printf("no peer run (not installed, or --no-falkon): ratio goals not measured (start-up <= 0.8x, tree PSS <= 1.0x with one tab and "
                    "with %d)\n",
                    tabs);
        return 0;
    }
    const auto ratio = [](const std::vector<double> &a, const std::vector<double> &b) -> std::optional<double> {
        const double mb = median(b);
        if (a.empty() || b.empty() || mb <= 0)
            return std::nullopt;
        return median(a) / mb;
    };
    const auto relative = [&](const char *what, const std::vector<double> &a, const std::vector<double> &b,
                              std::optional<double> bound) {
        const auto r = ratio(a, b);
        const QString value = r ? QString::number(*r, 'f', 2) : QStringLiteral("n/a");
        if (bound)
            std::printf("%-44s %8s        (target <= %.1f) %s\n", what, qPrintable(value), *bound, verdict(r.has_value(), r && *r <= *bound));
        else
            std::printf("%-44s %8s\n", what, qPrintable(value));
    };
    relative("corvane / falkon start-up:", figures[0].startUp, figures[1].startUp, 0.8);
    relative("corvane / falkon tree PSS (one tab):", figures[0].pss, figures[1].pss, 1.0);
    if (tabs > 0)
        relative(QByteArray("corvane / falkon tree PSS (" + QByteArray::number(tabs) + " tabs):").constData(), figures[0].tabsPss,
                 figures[1].tabsPss, 1.0);
    relative("corvane / falkon tree RSS (one tab):", figures[0].rss, figures[1].rss, std::nullopt);
    relative("corvane / falkon tree anonymous (one tab):", figures[0].anon, figures[1].anon, std::nullopt);
    if (tabs > 0)
        relative(QByteArray("corvane / falkon tree anonymous (" + QByteArray::number(tabs) + " tabs):").constData(), figures[0].tabsAnon,
                 figures[1].tabsAnon, std::nullopt);
    relative("corvane / falkon tree CPU to the sample:", figures[0].cpu, figures[1].cpu, std::nullopt);
    // Where the bare windows stand against the same bounds: a goal below the floor of the toolkit
    // and the engine is out of reach for any screen built on them.
    for (size_t f = 0; f < floors.size(); ++f) {
        const QByteArray name = floors[f].name.toUtf8();
        relative(QByteArray(name + " / falkon start-up:").constData(), floorFigures[f].startUp, figures[1].startUp, std::nullopt);
        relative(QByteArray(name + " / falkon tree PSS (one tab):").constData(), floorFigures[f].pss, figures[1].pss, std::nullopt);
        relative(QByteArray("corvane / " + name + " start-up:").constData(), figures[0].startUp, floorFigures[f].startUp, std::nullopt);
        relative(QByteArray("corvane / " + name + " tree PSS (one tab):").constData(), figures[0].pss, floorFigures[f].pss, std::nullopt);
    }
    if (idleRuns > 0) {
        relative("corvane start screen / falkon blank idle CPU:", figures[0].idleStart, figures[1].idleBlank, 2.0);
        relative("corvane onboarding / falkon blank idle CPU:", figures[0].idleOnboarding, figures[1].idleBlank, std::nullopt);
    }
    return 0;
}
