// Reads password files at the import picker's 64 MiB cap and prints, for each, what came of it and
// the peak memory the read took (the process's high-water mark over its mark before the read).
// Every file is read in a process of its own, so that one file's peak is not another's.
//
//   passwordfiles            all the files, one row each
//   passwordfiles <kind>     one file (what the rows run)

#include "../support/measure.h"
#include "accounts/passwordfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace corvane::accounts;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFileBytes = 64 * 1024 * 1024;

// A file of one kind, filled up to the cap with its repeated piece.
void writeFile(const QString &path, const QByteArray &head, const QByteArray &piece)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += piece;
    qint64 written = head.size();
    while (written + block.size() <= kFileBytes)
        written += file.write(block);
    file.write(block.left(kFileBytes - written));
}

QByteArray utf16le(const QByteArray &ascii)
{
    QByteArray out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

struct Kind {
    const char *name;
    QByteArray head;
    QByteArray piece;
};

QList<Kind> kinds()
{
    const QByteArray login("https://h.example,someone@example.com,correct-horse-battery\n");
    return {
        {"newlines", "url,username,password\n", "\n"},
        {"logins", "url,username,password\n", login},
        {"utf16-logins", "\xff\xfe" + utf16le("url,username,password\n"), utf16le(login)},
        {"long-logins", "url,username,password\n", "https://h.example,u," + QByteArray(2000, 'p') + "\n"},
        {"one-open-quote", "url,username,password\n\"", "x"},
        {"commas", "url,username,password\n", ","},
        {"blank-rows", "url,username,password\n", " , , \r\n"},
    };
}

int readOne(const QString &path)
{
    const qint64 before = corvane::bench::peakResidentKb();
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const PasswordFiles::Parsed parsed = PasswordFiles::readPasswordFile(file);
    const qint64 after = corvane::bench::peakResidentKb();
    const QString outcome = parsed.ok() ? u"%1 logins"_s.arg(parsed.value().size()) : parsed.error().message;
    std::printf("%lld\t%.2f\t%s\n", (after - before) / 1024, timer.elapsed() / 1000.0, qPrintable(outcome));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        return readOne(args.at(2));
    QTemporaryDir dir;
    std::printf("file\tsize MiB\tpeak MiB over start\tseconds\toutcome\n");
    for (const Kind &kind : kinds()) {
        if (args.size() == 2 && args.at(1) != QLatin1StringView(kind.name))
            continue;
        const QString path = dir.filePath(QString::fromLatin1(kind.name));
        writeFile(path, kind.head, kind.piece);
        QProcess child;
        child.start(app.applicationFilePath(), {QString::fromLatin1(kind.name), path});
        child.waitForFinished(-1);
        const QString row = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        const QStringList parts = row.split(u'\t');
        if (parts.size() < 3) {
            std::printf("%s\t64\tfailed (exit %d)\n", kind.name, child.exitCode());
            continue;
        }
        std::printf("%s\t%lld\t%s\t%s\t%s\n", kind.name, QFile(path).size() / (1024 * 1024), qPrintable(parts.at(0)),
                    qPrintable(parts.at(1)), qPrintable(parts.mid(2).join(u'\t')));
        std::fflush(stdout);
        QFile::remove(path);
    }
    return 0;
}
