// Splits the catalog files by language at build time: catalogbundler <out folder> <catalog.json>...
// writes <out folder>/<language>/<catalog>.json for every language a catalog holds texts of, and
// <out folder>/catalogs.qrc naming them all. A catalog file holds some forty languages, and a start
// wants one or two: read by language, it parses and keeps in memory what it shows, not the rest.
//
// A piece keeps its catalog's shape: the same tables, each with its kind and the members beside its
// data, and in the data only the locale tags of its language ("pt" holds "pt" and "pt_BR"). English
// also takes every table whole that has no locale level (flat), every table and every key of a key
// table (with no texts where it has none of its own), so that English with any other language reads
// back exactly as the catalog scoped to that language would.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cstdlib>
#include <map>

namespace {

[[noreturn]] void fail(const QString &why)
{
    QTextStream(stderr) << "catalogbundler: " << why << '\n';
    std::exit(1);
}

// "pt" of "pt_BR" or "pt-BR", in lower case; it names a folder of the resources.
QString languageOf(const QString &tag)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]{2,3})([_-][A-Za-z0-9]+)*$"));
    const QRegularExpressionMatch match = form.match(tag);
    if (!match.hasMatch())
        fail(QStringLiteral("not a locale tag: ") + tag);
    return match.captured(1).toLower();
}

// A table's part in one piece: its members beside the data, and the data of the piece's language.
struct TablePart {
    QJsonObject shape;
    QJsonObject data;
};
// A catalog's pieces: language -> table -> part.
using Pieces = std::map<QString, std::map<QString, TablePart>>;

Pieces split(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(path + QStringLiteral(": ") + error.errorString());
    const QString en = QStringLiteral("en");
    Pieces pieces;
    const QJsonObject root = doc.object();
    for (auto t = root.begin(); t != root.end(); ++t) {
        const QString table = t.key();
        QJsonObject shape = t.value().toObject();
        const QString kind = shape.value(QStringLiteral("kind")).toString();
        const QJsonObject data = shape.take(QStringLiteral("data")).toObject();
        const auto part = [&](const QString &language) -> QJsonObject & {
            TablePart &at = pieces[language][table];
            at.shape = shape;
            return at.data;
        };
        // Every table is in the English piece, if only with the members beside its data.
        part(en);
        if (kind == QLatin1String("flat")) {
            part(en) = data;
        } else if (kind == QLatin1String("keyMajor")) {
            for (auto k = data.begin(); k != data.end(); ++k) {
                std::map<QString, QJsonObject> byLanguage{{en, QJsonObject()}};
                const QJsonObject texts = k.value().toObject();
                for (auto l = texts.begin(); l != texts.end(); ++l)
                    byLanguage[languageOf(l.key())].insert(l.key(), l.value());
                for (const auto &[language, own] : byLanguage) {
                    if (language == en || !own.isEmpty())
                        part(language).insert(k.key(), own);
                }
            }
        } else if (kind == QLatin1String("localeMajor") || kind == QLatin1String("localeText")
                   || kind == QLatin1String("indexed") || kind == QLatin1String("joined")) {
            for (auto l = data.begin(); l != data.end(); ++l)
                part(languageOf(l.key())).insert(l.key(), l.value());
        } else {
            fail(path + QStringLiteral(": table ") + table + QStringLiteral(" of an unknown kind: ") + kind);
        }
    }
    return pieces;
}

QByteArray pieceJson(const std::map<QString, TablePart> &tables)
{
    QJsonObject piece;
    for (const auto &[table, part] : tables) {
        QJsonObject object = part.shape;
        object.insert(QStringLiteral("data"), part.data);
        piece.insert(table, object);
    }
    return QJsonDocument(piece).toJson(QJsonDocument::Compact);
}

void write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        fail(QStringLiteral("usage: catalogbundler <out folder> <catalog.json>..."));
    const QDir out(args.first());
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/corvane/i18n\">\n");
    // A folder per language: rcc lays out a folder's files one after the other, so the pieces a
    // start reads (English and one language) lie together and map few pages of the program.
    for (const QString &path : args.mid(1)) {
        const QString catalog = QFileInfo(path).completeBaseName();
        for (const auto &[language, tables] : split(path)) {
            if (!out.mkpath(language))
                fail(QStringLiteral("cannot make ") + out.filePath(language));
            const QString name = language + u'/' + catalog + QStringLiteral(".json");
            write(out.filePath(name), pieceJson(tables));
            qrc += QStringLiteral("    <file>") + name + QStringLiteral("</file>\n");
        }
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    write(out.filePath(QStringLiteral("catalogs.qrc")), qrc.toUtf8());
    return 0;
}
