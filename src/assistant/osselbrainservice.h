#pragma once

#include "assistant/osselintentdispatcher.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::assistant {

// Answers what the assistant cannot carry out as an action: free questions (the instant-answer
// service, then the encyclopedia), questions about the page on screen and page summaries (the page
// text from its own view when it shows the site asked about, else through the reader service, which
// gets the address without its query and fragment), and
// translates a summary line by line for an interface that is not English. No model of its own;
// every outside failure moves on to the next step, and every operation ends with a text. The
// assistant's install makes the program's one over the program's client; tests make theirs.
class OsselBrainService : public QObject, public OsselAnswers {
    Q_OBJECT
public:
    static inline const QString kInstantAnswerService = QStringLiteral("ossel_instant_answers");
    static inline const QString kReaderService = QStringLiteral("ossel_reader");
    static inline const QString kTranslationService = QStringLiteral("ossel_translation");
    // The encyclopedia of language xx is "ossel_wikipedia_xx" (each edition its own host).
    static QString encyclopediaService(const QString &language);

    // The services' default hosts (the instant answers, the reader and the translation).
    static void registerHosts();

    explicit OsselBrainService(platform::HttpClient &http, QObject *parent = nullptr);

    QCoro::Task<QString> answer(QString question, OptionalContext context) override;
    QCoro::Task<QString> askAboutActivePage(QString question, OptionalContext context) override;
    QCoro::Task<QString> summariseActivePage(OptionalContext context) override;
    QCoro::Task<QString> summariseUrl(QString url, OptionalContext context) override;
    bool isNoQuickAnswer(const QString &text, const OptionalContext &context) override;

    // The pure steps, public for their tests.
    static bool looksLikeBotBlock(const QString &text);
    static QString extractiveSummary(const QString &text, const OptionalContext &context);
    // The gist's lines of a page's text (none when nothing reads as an article), and its wording.
    static QStringList summaryBullets(const QString &text);
    static QString summaryOf(const QStringList &bullets, const OptionalContext &context);
    static QString langOf(const OptionalContext &context);
    static QString wikipediaSubdomain(const QString &language);
    static QString ddgRegion(const QString &language);
    // The form of a page's address the reader service is given: http(s) only, without its query,
    // fragment and user info; none for any other address.
    static std::optional<QString> addressForReader(const QString &url);

private:
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, int limitMs);
    // A JSON answer, read on a worker under the request's limit; none when it fails or is not JSON.
    QCoro::Task<std::optional<QJsonDocument>> getJson(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, int limitMs);
    QCoro::Task<std::optional<QJsonObject>> duckDuckGo(QString question, QString language, bool related);
    QCoro::Task<std::optional<QString>> wikipediaSummary(QString title, QString language);
    QCoro::Task<std::optional<QString>> wikipediaSearch(QString question, QString language);
    QCoro::Task<std::optional<QString>> fetchFromActiveWebView(QString url);
    QCoro::Task<std::optional<QString>> fetchClean(QString url);
    QCoro::Task<QString> maybeTranslateSummary(QString summary, OptionalContext context);
    QCoro::Task<std::optional<QString>> translateLine(QString text, QString language);

    platform::HttpClient &m_http;
};

} // namespace corvane::assistant
