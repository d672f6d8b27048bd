#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The readers of the answer services' replies (instant answers, the encyclopedia, the translation
// service), apart from the requests that fetch them. Each takes a reply as it came (read under the
// answer cap) and keeps only the few texts the assistant shows.
namespace corvane::assistant::answers {

// The most of any reply that is read: a reader page's text, an encyclopedia summary, an instant
// answer. Past it the reply is no answer.
inline constexpr qint64 kMaxAnswerBytes = 2 * 1024 * 1024;

// Each reader takes the reply as parsed (the service parses it on a worker, under the cap) or as
// it came; the bytes form parses it the same way and reads the result.

// The instant-answer reply as an object; none when it is no JSON object.
std::optional<QJsonObject> instantAnswer(const QJsonDocument &reply);
std::optional<QJsonObject> instantAnswer(const QByteArray &body);
// Its abstract, followed by its source and the source's address, or else its definition; none
// when it has neither.
std::optional<QString> instantAbstract(const QJsonObject &answer);
// The texts of its related topics, each as a bullet line, at most three.
QStringList relatedTopics(const QJsonObject &answer);

// The encyclopedia's summary of a page: its title in asterisks (asked when it names none), its
// extract, and its address; none without an extract.
std::optional<QString> encyclopediaSummary(const QJsonDocument &reply, const QString &asked);
std::optional<QString> encyclopediaSummary(const QByteArray &body, const QString &asked);
// The first title of the encyclopedia's search reply; none when it lists none.
std::optional<QString> encyclopediaFirstTitle(const QJsonDocument &reply);
std::optional<QString> encyclopediaFirstTitle(const QByteArray &body);

// The translation of one line; none when the reply says it failed or holds no text.
std::optional<QString> translatedLine(const QJsonDocument &reply);
std::optional<QString> translatedLine(const QByteArray &body);

} // namespace corvane::assistant::answers
