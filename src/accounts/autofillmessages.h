#pragma once

#include <QString>

#include <optional>

// The messages the autofill scripts send from a page, read into plain values: a submitted sign-in
// and a press in a card field. Each carries the token only the script the program put in the page
// knows; a message without it is no message. No caps of their own beyond the fields': a message is
// at most what the channel carries.
namespace corvane::accounts::autofillmessages {

// {"token", "username", "password"}: the name trimmed, at most 1024 characters, the password at
// most 4096, neither empty.
struct CapturedLogin {
    QString username;
    QString password;
};
std::optional<CapturedLogin> decodeCapturedLogin(const QString &payload, const QString &token);

// {"token", "type": "cardField", "doc": the document's id}: the id, 32 lower-case hex digits.
std::optional<QString> decodeCardFieldAsk(const QString &payload, const QString &token);
bool isDocumentId(const QString &text);

} // namespace corvane::accounts::autofillmessages
