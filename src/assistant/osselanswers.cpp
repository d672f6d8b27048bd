/*
 * Turns the answer services' JSON replies into short display texts, without keeping state or
 * making requests. The byte overloads parse and pass the document on, so the rules live in the
 * document and object forms. Malformed JSON parses to a null document, which reads as an empty
 * object or array, so bad input ends in the same empty result as a reply with nothing to show.
 */
#include "assistant/osselanswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace corvane::assistant::answers {

std::optional<QJsonObject> instantAnswer(const QJsonDocument &reply)
{
    // An empty object still counts as an answer here; whether it holds any text is left to the
    // readers that take it.
    if (!reply.isObject())
        return std::nullopt;
    return reply.object();
}

std::optional<QJsonObject> instantAnswer(const QByteArray &body)
{
    return instantAnswer(QJsonDocument::fromJson(body));
}

std::optional<QString> instantAbstract(const QJsonObject &answer)
{
    const QString abstract = answer.value(u"AbstractText").toString().trimmed();
    const QString source = answer.value(u"AbstractSource").toString().trimmed();
    const QString url = answer.value(u"AbstractURL").toString().trimmed();
    const QString definition = answer.value(u"Definition").toString().trimmed();
    // With abstract A, source S and address U the result is "A", a blank line, then "Source: S —
    // U". The address is shown only beside a source, and the definition is used only when the
    // abstract is blank.
    if (!abstract.isEmpty()) {
        QString out = abstract;
        if (!source.isEmpty()) {
            out += u"\n\nSource: "_s + source;
            if (!url.isEmpty())
                out += u" — "_s + url;
        }
        return out;
    }
    if (!definition.isEmpty())
        return definition;
    return std::nullopt;
}

QStringList relatedTopics(const QJsonObject &answer)
{
    QStringList items;
    for (const QJsonValue &v : answer.value(u"RelatedTopics").toArray()) {
        const QString text = v.toObject().value(u"Text").toString().trimmed();
        if (v.isObject() && !text.isEmpty())
            items.append(u"• "_s + text);
        // Counts the texts kept, not the entries read: a, blank, b, c, d gives a, b and c.
        if (items.size() == 3)
            break;
    }
    return items;
}

std::optional<QString> encyclopediaSummary(const QByteArray &body, const QString &asked)
{
    return encyclopediaSummary(QJsonDocument::fromJson(body), asked);
}

std::optional<QString> encyclopediaSummary(const QJsonDocument &reply, const QString &asked)
{
    const QJsonObject o = reply.object();
    const QString extract = o.value(u"extract").toString().trimmed();
    if (extract.isEmpty())
        return std::nullopt;
    const QString name = o.value(u"title").toString().trimmed();
    // A missing level reads as an empty object, so the chain ends in an empty string and the
    // "More" line is left out.
    const QString page =
        o.value(u"content_urls").toObject().value(u"desktop").toObject().value(u"page").toString().trimmed();
    QString out = u"**"_s + (name.isEmpty() ? asked : name) + u"** — "_s + extract;
    if (!page.isEmpty())
        out += u"\n\nMore: "_s + page;
    return out;
}

std::optional<QString> encyclopediaFirstTitle(const QByteArray &body)
{
    return encyclopediaFirstTitle(QJsonDocument::fromJson(body));
}

std::optional<QString> encyclopediaFirstTitle(const QJsonDocument &reply)
{
    const QJsonArray list = reply.array();
    // The titles are the second element of the outer array: ["moo", ["Moon", "Mood"]] gives
    // "Moon". A blank first title gives none; the second is not tried.
    if (list.size() < 2 || !list.at(1).isArray() || list.at(1).toArray().isEmpty())
        return std::nullopt;
    const QString title = list.at(1).toArray().at(0).toString().trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

std::optional<QString> translatedLine(const QByteArray &body)
{
    return translatedLine(QJsonDocument::fromJson(body));
}

std::optional<QString> translatedLine(const QJsonDocument &reply)
{
    const QJsonObject o = reply.object();
    // The status may come as a number or a string, so both are compared as text: 200 and "200"
    // pass, 403 does not. A reply without a status is judged by its text alone.
    if (o.contains(u"responseStatus")) {
        const QJsonValue status = o.value(u"responseStatus");
        const QString read = status.isDouble() ? QString::number(status.toInt()) : status.toString();
        if (read != u"200"_s)
            return std::nullopt;
    }
    const QJsonValue translated = o.value(u"responseData").toObject().value(u"translatedText");
    if (!o.value(u"responseData").isObject() || !translated.isString())
        return std::nullopt;
    QString out = translated.toString().trimmed();
    if (out.isEmpty())
        return std::nullopt;
    // The ampersand is replaced last, so text is decoded once: "&amp;quot;" becomes "&quot;" and
    // not a quotation mark.
    out.replace(u"&#39;"_s, u"'"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
    return out;
}

} // namespace corvane::assistant::answers
