#pragma once

#include <QString>
#include <QStringList>

namespace corvane::filtering {

// The element-hiding script of one document and the answers the app sends it. The browser page
// injects the script after each load and relays the names the script posts on its channel to
// AdFilterService::cosmeticSelectorsFor; a later injection into the same document swaps the host's
// style (or, with `on` false, takes all hiding away).
struct CosmeticScript {
    // The most names one document may ask about, and the most in one message.
    static constexpr int kNamesPerDocument = 20000;
    static constexpr int kNamesPerMessage = 512;

    // hostCss: the host's own style; channel and key: where and with what the script posts the
    // names it finds; refused: the addresses the request hook refused for the document so far.
    static QString build(const QString &hostCss, bool on, const QString &channel, const QString &key,
                         const QStringList &refused);
    // Adds the selectors' style to the document's generic style, unless the script has been reset
    // since it asked (generation).
    static QString answer(const QStringList &selectors, int generation);
    // Takes out the document's elements that load one of the addresses.
    static QString collapse(const QStringList &addresses);
    // The style that hides the selectors: those of a form the engine surely reads share rules, each
    // other one has its own (so that one it cannot read takes no other with it).
    static QString styleOf(const QStringList &selectors);
    // Whether a name the page posted has the form the script gives names: ".class", "#id" or a tag.
    static bool isName(const QString &name);
};

} // namespace corvane::filtering
