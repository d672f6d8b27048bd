// Transfer bench. With no --url: serves one file of --size MiB (default 256, at most 4096) from
// nginx on 127.0.0.1 and fetches it with Corvane's single and six-part transfers, curl and aria2c
// at six connections, printing throughput, CPU seconds and peak memory of each (and the anonymous
// part of that peak, sampled every 10 ms), Corvane's time
// split into transfer and save, and last the ratios against curl and aria2c. Corvane's transfers run
// twice: with the default file backend, then with CORVANE_FILE_TRANSFER=qt. curl runs once before
// Corvane's rows and once after them, to show what a row's place in the run does to its figures.
// Before each row the bench itself takes and touches as much memory as the row will fill with the
// file, as single pages and as a file's large folios, and frees it again, so that every row's new
// file pages come from memory the machine has just handed out (see prefaultMemory); --no-prefault
// leaves that out.
// With --url URL --dir DIR [--parts 1|6]: one download through the queue, then its status, saved
// path, size, SHA-256 and the seconds spent transferring and saving.
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/storagefilesaver.h"

#include "platform/httpclient.h"
#include "platform/memorytrim.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace corvane;

namespace {

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// How fast this machine's disk path takes a file written in place, in 256 KiB writes at the
// writers' own offsets into one preallocated file: by one thread, and by six at once. Every
// client's rate is bounded by it, and six writers into one file are no faster than one.
double inPlaceWriteRate(const QString &path, qint64 bytes, int writers)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::posix_fallocate(fd, 0, bytes) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    constexpr qint64 kChunk = 256 * 1024;
    const QByteArray chunk(kChunk, 'x');
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    const qint64 share = bytes / writers;
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            const qint64 end = i == writers - 1 ? bytes : (i + 1) * share;
            for (qint64 at = i * share; at < end; at += kChunk)
                if (::pwrite(fd, chunk.constData(), size_t(qMin(kChunk, end - at)), at) < 0)
                    return;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    ::close(fd);
    QFile::remove(path);
    return seconds > 0 ? double(bytes) / (1024.0 * 1024.0) / seconds : 0;
}

// Takes bytes of fresh memory, touches every page and gives it back, then does the same through
// the page cache: a file of that size written in 512 KiB writes and deleted unwritten. A virtual
// machine that takes its guest's free memory back (this one is handed the free blocks of 2 MiB and
// more every 2 s) makes the first process to reach such memory pay for it in kernel time: up to
// 3 s a GiB, all of it in zeroing the new pages. Which row pays depends on the size of the pages it
// asks for: one page at a time comes from the small free fragments, which the host never takes,
// while a file written in large writes gets large folios (512 KiB here), which come from the large
// free blocks the host has taken. Done right before each row, the bench pays for both kinds, and
// every row starts from memory the kernel has just had in use.
bool prefaultMemory(qint64 bytes, const QString &scratch)
{
    void *memory = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    auto *bytesOf = static_cast<volatile char *>(memory);
    for (qint64 offset = 0; offset < bytes; offset += page)
        bytesOf[offset] = 1;
    ::munmap(memory, size_t(bytes));
    const QByteArray path = QFile::encodeName(scratch);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    constexpr qint64 kChunk = 512 * 1024;
    const QByteArray chunk(kChunk, 'x');
    bool written = true;
    for (qint64 at = 0; written && at < bytes; at += kChunk)
        written = ::write(fd, chunk.constData(), size_t(qMin(kChunk, bytes - at))) > 0;
    ::close(fd);
    ::unlink(path.constData());
    return written;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

QElapsedTimer &processTimer()
{
    static QElapsedTimer timer;
    return timer;
}

int runOne(const QString &url, const QString &dir, int parts, bool hash)
{
    QDir().mkpath(dir);
    platform::Paths paths(dir);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    downloads::StorageFileSaver saver(storage);
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    downloads::CentralDownloadManager::Services services{
        .saver = saver,
        .http = http,
        .downloadOnWifiOnly = [] { return settings::BrowserPrefs::instance().downloadOnWifiOnly(); },
        .autoOpenDownloads = [] { return settings::BrowserPrefs::instance().autoOpenDownloads(); },
        .storage = storage,
        .tempDir = paths.tempRoot().value()};
    services.notices = &notices;
    using Choice = downloads::CentralDownloadManager::Services::PathChoice;
    services.pathChoice = parts == 1 ? Choice::SingleOnly : parts == 6 ? Choice::SixParts
                                                                       : Choice::Automatic;
    downloads::CentralDownloadManager manager(services);
    const QString name = QUrl(url).fileName().isEmpty() ? QStringLiteral("download") : QUrl(url).fileName();
    const QString id = manager.startDownload(name, QStringLiteral("file"), url);
    int code = 1;
    qint64 savingAtNs = -1;
    QObject::connect(&manager, &downloads::CentralDownloadManager::tasksChanged, qApp, [&] {
        const auto task = manager.taskById(id);
        if (!task)
            return;
        using downloads::DownloadStatus;
        if (task->status == DownloadStatus::Saving && savingAtNs < 0)
            savingAtNs = processTimer().nsecsElapsed();
        if (task->status != DownloadStatus::Complete && task->status != DownloadStatus::Failed
            && task->status != DownloadStatus::Cancelled)
            return;
        const QString saved = task->savedPath.value_or(QString());
        std::printf("status: %s\n", qPrintable(task->statusLabel()));
        std::printf("connections: %d\n", task->segmented ? task->activeConnections : 1);
        std::printf("saved: %s\n", qPrintable(saved));
        const qint64 endNs = processTimer().nsecsElapsed();
        const qint64 splitNs = savingAtNs < 0 ? endNs : savingAtNs;
        std::printf("transfer-s: %.3f\n", splitNs / 1e9);
        std::printf("save-s: %.3f\n", (endNs - splitNs) / 1e9);
        if (!saved.isEmpty()) {
            std::printf("size: %lld\n", static_cast<long long>(QFileInfo(saved).size()));
            if (hash)
                std::printf("sha256: %s\n", sha256Of(saved).constData());
            code = 0;
        }
        std::fflush(stdout);
        qApp->exit(code);
    });
    return QCoreApplication::exec();
}

struct Measured {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    // The part of the peak that is the process's own memory (heap, stacks, buffers), not the
    // mapped code of the libraries it loads.
    double peakAnonMiB = 0;
};

// The texts as a null-ended list of C strings, kept in storage.
std::vector<char *> cStrings(const QStringList &texts, std::vector<QByteArray> &storage)
{
    for (const QString &text : texts)
        storage.push_back(text.toLocal8Bit());
    std::vector<char *> list;
    for (QByteArray &bytes : storage)
        list.push_back(bytes.data());
    list.push_back(nullptr);
    return list;
}

// Runs argv to its end, with extraEnv ("NAME=value") added to the environment; its output goes to
// stdoutPath (nowhere when empty).
Measured runMeasured(const QStringList &argv, const QString &stdoutPath = QString(),
                     const QStringList &extraEnv = QStringList())
{
    std::vector<QByteArray> envStorage;
    std::vector<char *> envp = cStrings(extraEnv, envStorage);
    envp.pop_back();
    for (char **e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    std::vector<QByteArray> storage;
    std::vector<char *> args = cStrings(argv, storage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = stdoutPath.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(stdoutPath);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Measured m;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child's own peak, read while it runs: the rusage peak of a spawned child starts at the
    // parent's (the child shares the parent's memory until it runs its program).
    const QString statusPath = QStringLiteral("/proc/%1/status").arg(pid);
    qint64 peakKiB = 0;
    qint64 peakAnonKiB = 0;
    int status = 0;
    siginfo_t info{};
    while (waitid(P_PID, pid_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
        QFile proc(statusPath);
        if (proc.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : proc.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    peakKiB = std::max(peakKiB, line.mid(6).trimmed().split(' ').value(0).toLongLong());
                else if (line.startsWith("RssAnon:"))
                    peakAnonKiB = std::max(peakAnonKiB, line.mid(8).trimmed().split(' ').value(0).toLongLong());
            }
        }
        QThread::msleep(10);
    }
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
                   + usage.ru_stime.tv_usec / 1e6;
    m.peakMiB = peakKiB / 1024.0;
    m.peakAnonMiB = peakAnonKiB / 1024.0;
    return m;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < bytes;) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (int i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            words[i] = x;
        }
        const qint64 n = std::min<qint64>(block.size(), bytes - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

int runComparison(qint64 sizeMiB, bool prefault)
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString aria = QStandardPaths::findExecutable(QStringLiteral("aria2c"));
    if (nginx.isEmpty() || curl.isEmpty() || aria.isEmpty()) {
        std::fprintf(stderr, "needs nginx, curl and aria2c (scripts/setup installs them)\n");
        return 2;
    }
    QTemporaryDir work;
    const QString root = work.path();
    QDir(root).mkpath(QStringLiteral("www"));
    QDir(root).mkpath(QStringLiteral("logs"));
    const qint64 bytes = sizeMiB * 1024 * 1024;
    std::printf("memory touched before each row: %s\n", prefault ? "yes" : "no (--no-prefault)");
    std::printf("writing a %lld MiB file...\n", static_cast<long long>(sizeMiB));
    std::fflush(stdout);
    if (!writeFile(root + QStringLiteral("/www/file.bin"), bytes))
        return 2;
    const QByteArray expected = sha256Of(root + QStringLiteral("/www/file.bin"));
    // nginx's workers drop to an unprivileged user: they must be able to reach and read the file.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QFile::setPermissions(root + QStringLiteral("/www"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                             | QFileDevice::ExeOther);
    QFile::setPermissions(root + QStringLiteral("/www/file.bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const quint16 port = freePort();
    QFile conf(root + QStringLiteral("/nginx.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral(
                   "daemon off;\nworker_processes 2;\npid %1/nginx.pid;\nerror_log %1/logs/error.log;\n"
                   "events { worker_connections 256; }\n"
                   "http {\n  access_log off;\n  default_type application/octet-stream;\n  sendfile on;\n  tcp_nopush on;\n"
                   "  client_body_temp_path %1/logs/body;\n  proxy_temp_path %1/logs/proxy;\n"
                   "  fastcgi_temp_path %1/logs/fcgi;\n  uwsgi_temp_path %1/logs/uwsgi;\n  scgi_temp_path %1/logs/scgi;\n"
                   "  server {\n    listen 127.0.0.1:%2;\n    root %1/www;\n  }\n}\n")
                   .arg(root)
                   .arg(port)
                   .toUtf8());
    conf.close();
    QProcess server;
    server.start(nginx, {QStringLiteral("-p"), root, QStringLiteral("-c"), root + QStringLiteral("/nginx.conf")});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 2;
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100))
            break;
        QThread::msleep(50);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/file.bin").arg(port);
    const QString self = QCoreApplication::applicationFilePath();

    struct Row {
        const char *name;
        QStringList argv;
        QString output;
        Measured m;
        bool sha = false;
        double transferSeconds = -1;
        double saveSeconds = -1;
        QStringList env = {};
    };
    const QString outDir = root + QStringLiteral("/out");
    std::vector<Row> rows = {
        // curl once more before Corvane's rows: a row's place in the run (the disk busy with the
        // file written above) moves its figures, and the two curl rows show by how much.
        {"curl first", {curl, QStringLiteral("-s"), QStringLiteral("-o"), outDir + QStringLiteral("/curl.bin"), url}, outDir + QStringLiteral("/curl.bin"), {}, false},
        {"corvane 1x", {self, QStringLiteral("--url"), url, QStringLiteral("--dir"), outDir + QStringLiteral("/c1"), QStringLiteral("--parts"), QStringLiteral("1"), QStringLiteral("--no-hash")}, {}, {}, false},
        {"corvane 6x", {self, QStringLiteral("--url"), url, QStringLiteral("--dir"), outDir + QStringLiteral("/c6"), QStringLiteral("--parts"), QStringLiteral("6"), QStringLiteral("--no-hash")}, {}, {}, false},
        {"curl", {curl, QStringLiteral("-s"), QStringLiteral("-o"), outDir + QStringLiteral("/curl.bin"), url}, outDir + QStringLiteral("/curl.bin"), {}, false},
        {"aria2c 6x", {aria, QStringLiteral("-q"), QStringLiteral("-x6"), QStringLiteral("-s6"), QStringLiteral("-k1M"), QStringLiteral("--file-allocation=none"), QStringLiteral("--allow-overwrite=true"), QStringLiteral("--auto-file-renaming=false"), QStringLiteral("-d"), outDir, QStringLiteral("-o"), QStringLiteral("aria.bin"), url}, outDir + QStringLiteral("/aria.bin"), {}, false},
        // The same transfers with the other file backend.
        {"qt 1x", {self, QStringLiteral("--url"), url, QStringLiteral("--dir"), outDir + QStringLiteral("/q1"), QStringLiteral("--parts"), QStringLiteral("1"), QStringLiteral("--no-hash")}, {}, {}, false, -1, -1, {QStringLiteral("CORVANE_FILE_TRANSFER=qt")}},
        {"qt 6x", {self, QStringLiteral("--url"), url, QStringLiteral("--dir"), outDir + QStringLiteral("/q6"), QStringLiteral("--parts"), QStringLiteral("6"), QStringLiteral("--no-hash")}, {}, {}, false, -1, -1, {QStringLiteral("CORVANE_FILE_TRANSFER=qt")}},
    };
    QDir().mkpath(outDir);
    const QString report = root + QStringLiteral("/logs/row.txt");
    for (Row &row : rows) {
        // Each row starts with nothing left to write back: the file written above, or the rows
        // before, would otherwise slow the disk under the next one (at 4 GiB, by half).
        ::sync();
        // The row's file, with room for its program and the page cache of its reads.
        if (prefault && !prefaultMemory(bytes + qint64(256) * 1024 * 1024, outDir + QStringLiteral("/prefault.bin")))
            std::fprintf(stderr, "could not take %lld MiB to touch before %s\n", static_cast<long long>(sizeMiB + 256), row.name);
        const bool ours = row.output.isEmpty();
        row.m = runMeasured(row.argv, ours ? report : QString(), row.env);
        if (ours) {
            QFile lines(report);
            if (lines.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : lines.readAll().split('\n')) {
                    if (line.startsWith("transfer-s: "))
                        row.transferSeconds = line.mid(12).toDouble();
                    else if (line.startsWith("save-s: "))
                        row.saveSeconds = line.mid(8).toDouble();
                }
            }
        }
        QString out = row.output;
        if (out.isEmpty()) {
            const QString dir = row.argv.at(4) + QStringLiteral("/Downloads/Corvane/Documents/file.bin");
            out = dir;
        }
        row.sha = sha256Of(out) == expected;
        if (!row.m.ok || !row.sha)
            std::fprintf(stderr, "%s failed: %s\n", row.name, qPrintable(row.argv.join(QLatin1Char(' '))));
        QFile::remove(out);
    }
    server.terminate();
    server.waitForFinished(3000);

    std::printf("\n%-12s %10s %10s %10s %10s %6s %12s %8s\n", "client", "MiB/s", "CPU s", "peak MiB", "anon MiB",
                "same", "transfer s", "save s");
    for (const Row &row : rows) {
        const double rate = row.m.seconds > 0 ? sizeMiB / row.m.seconds : 0;
        std::printf("%-12s %10.1f %10.2f %10.1f %10.1f %6s", row.name, rate, row.m.cpuSeconds, row.m.peakMiB,
                    row.m.peakAnonMiB, row.m.ok && row.sha ? "yes" : "NO");
        if (row.transferSeconds >= 0)
            std::printf(" %12.2f %8.2f", row.transferSeconds, row.saveSeconds);
        std::printf("\n");
    }
    // Row numbers: curl first, corvane 1x and 6x, curl, aria2c, qt 1x and 6x.
    enum { CURL0,
           C1,
           C6,
           CURL,
           ARIA,
           Q1,
           Q6 };
    const auto rate = [&](int i) { return rows[i].m.seconds > 0 ? sizeMiB / rows[i].m.seconds : 0; };
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    const double c1 = rate(C1), c6 = rate(C6), cu = rate(CURL);
    const double cpu1 = ratio(rows[C1].m.cpuSeconds, rows[CURL].m.cpuSeconds);
    const double cpu6 = ratio(rows[C6].m.cpuSeconds, rows[CURL].m.cpuSeconds);
    std::printf("\ncurl first / curl throughput:      %.2f (the place of a row in the run)\n", ratio(rate(CURL0), cu));
    std::printf("corvane 1x / curl throughput:      %.2f\n", ratio(c1, cu));
    std::printf("corvane 6x / aria2c 6x throughput: %.2f\n", ratio(c6, rate(ARIA)));
    std::printf("qt 1x, 6x / curl throughput:       %.2f, %.2f\n", ratio(rate(Q1), cu), ratio(rate(Q6), cu));
    std::printf("qt 1x, 6x / curl CPU:              %.2f, %.2f\n", ratio(rows[Q1].m.cpuSeconds, rows[CURL].m.cpuSeconds),
                ratio(rows[Q6].m.cpuSeconds, rows[CURL].m.cpuSeconds));
    std::printf("qt peak MiB 1x, 6x:                %.1f, %.1f\n", rows[Q1].m.peakMiB, rows[Q6].m.peakMiB);
    const qint64 probeBytes = qMin<qint64>(bytes, qint64(1024) * 1024 * 1024);
    // The best of three: a probe is short, and other work on the machine only ever slows it.
    double write1 = 0, write6 = 0;
    for (int i = 0; i < 3; ++i) {
        write1 = qMax(write1, inPlaceWriteRate(outDir + QStringLiteral("/probe.bin"), probeBytes, 1));
        write6 = qMax(write6, inPlaceWriteRate(outDir + QStringLiteral("/probe.bin"), probeBytes, 6));
    }
    std::printf("in-place writes, no network:       1 writer %.0f MiB/s, 6 writers %.0f MiB/s (the disk path's ceiling)\n",
                write1, write6);
    std::printf("\ngoal: corvane 6x / curl throughput   >= 1.5: %.2f %s\n", ratio(c6, cu), verdict(ratio(c6, cu) >= 1.5));
    std::printf("goal: corvane 6x / corvane 1x        >= 1.2: %.2f %s\n", ratio(c6, c1), verdict(ratio(c6, c1) >= 1.2));
    std::printf("goal: corvane 1x / curl CPU          <= 1.0: %.2f %s\n", cpu1, verdict(cpu1 > 0 && cpu1 <= 1.0));
    std::printf("goal: corvane 6x / curl CPU          <= 1.0: %.2f %s\n", cpu6, verdict(cpu6 > 0 && cpu6 <= 1.0));
    const double peak = qMax(rows[C1].m.peakMiB, rows[C6].m.peakMiB);
    std::printf("goal: corvane peak MiB 1x, 6x        <= 64: %.1f, %.1f %s\n", rows[C1].m.peakMiB, rows[C6].m.peakMiB,
                verdict(peak > 0 && peak <= 64));
    if (c1 > 0 && write1 > 0)
        std::printf("corvane 1x runs at %.0f %% of the one-writer ceiling, 6x at %.0f %% of the six-writer one; six parts "
                    "can pass one by at most %.2fx here\n",
                    100.0 * c1 / write1, write6 > 0 ? 100.0 * c6 / write6 : 0.0, qMax(write1, write6) / c1);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The queue's rows run with the allocator set as the program sets it.
    platform::MemoryTrim::configureSystemAllocator();
    processTimer().start();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("url"), QStringLiteral("Download this URL through the queue."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Folder for the queue's files."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("parts"), QStringLiteral("Force 1 or 6 connections."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("no-hash"), QStringLiteral("Skip the SHA-256 (the comparison checks it itself).")});
    parser.addOption({QStringLiteral("no-prefault"), QStringLiteral("Do not touch the rows' memory before each row.")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("File size in MiB for the comparison (256, at most 4096)."), QStringLiteral("mib"), QStringLiteral("256")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("url"))) {
        if (!parser.isSet(QStringLiteral("dir"))) {
            std::fprintf(stderr, "--url needs --dir\n");
            return 2;
        }
        return runOne(parser.value(QStringLiteral("url")), parser.value(QStringLiteral("dir")),
                      parser.value(QStringLiteral("parts")).toInt(), !parser.isSet(QStringLiteral("no-hash")));
    }
    const qint64 size = parser.value(QStringLiteral("size")).toLongLong();
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "--size takes 1 to 4096 MiB\n");
        return 2;
    }
    return runComparison(size, !parser.isSet(QStringLiteral("no-prefault")));
}
