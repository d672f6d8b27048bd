#include "assistant/osselknowledgebase.h"

#include "assistant/osselintentrouter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

const QList<KbEntry> &OsselKnowledgeBase::entries()
{
    static const QList<KbEntry> table{
        {{u"safety center"_s, u"privacy dashboard"_s, u"protection score"_s}, u"ossel_kb_safety_center"_s},
        {{u"theme color"_s, u"accent palette"_s, u"change color"_s, u"change colour"_s}, u"ossel_kb_theme_color"_s},
        {{u"larger text"_s, u"text size"_s, u"bigger text"_s, u"high contrast"_s, u"sufficient contrast"_s}, u"ossel_kb_accessibility"_s},
        {{u"ad block"_s, u"ad blocker"_s, u"block ads"_s}, u"ossel_kb_ad_block"_s},
        {{u"fingerprint"_s, u"fingerprinting"_s}, u"ossel_kb_fingerprint"_s},
        {{u"clean links"_s, u"tracking parameters"_s, u"utm"_s}, u"ossel_kb_clean_links"_s},
        {{u"reader mode"_s, u"distraction free"_s, u"clean view"_s}, u"ossel_kb_reader_mode"_s},
        {{u"private tab"_s, u"private mode"_s, u"incognito"_s, u"incognito tab"_s}, u"ossel_kb_incognito"_s},
        {{u"storage manager"_s, u"cache size"_s, u"clear cache"_s}, u"ossel_kb_storage"_s},
        {{u"saved links"_s, u"reading list"_s, u"bookmarks list"_s}, u"ossel_kb_saved_links"_s},
        {{u"audio player"_s, u"music player"_s, u"play music"_s, u"play song"_s}, u"ossel_kb_audio_player"_s},
        {{u"downloads"_s, u"download manager"_s, u"my downloads"_s}, u"ossel_kb_downloads"_s},
        {{u"quick downloader"_s, u"quick download page"_s, u"url downloader"_s, u"paste a link to download"_s, u"link downloader"_s, u"download page"_s, u"descargador rápido"_s, u"descargador rapido"_s, u"téléchargeur rapide"_s, u"telechargeur rapide"_s, u"schnell-downloader"_s, u"быстрый загрузчик"_s, u"محمل سريع"_s, u"クイックダウンローダー"_s, u"빠른 다운로더"_s, u"快速下载器"_s, u"快速下载"_s, u"baixador rápido"_s, u"baixador rapido"_s}, u"ossel_kb_quick_downloader"_s},
        {{u"language"_s, u"change language"_s, u"switch language"_s}, u"ossel_kb_language"_s},
        {{u"what is corvane"_s, u"what does this app do"_s, u"about corvane"_s}, u"ossel_kb_about"_s},
        {{u"what can you do"_s, u"what can ossel do"_s, u"what do you do"_s, u"what are your features"_s, u"commands"_s, u"help me"_s, u"show me what you can do"_s, u"list of commands"_s, u"que puedes hacer"_s, u"qué haces"_s, u"que peux-tu faire"_s, u"was kannst du"_s, u"что ты умеешь"_s, u"ماذا تستطيع أن تفعل"_s, u"ماذا يمكنك فعله"_s, u"何ができる"_s, u"뭐 할 수 있어"_s, u"你能做什么"_s, u"o que você pode fazer"_s}, u"ossel_kb_self_intro"_s},
        {{u"faq"_s, u"help center"_s}, u"ossel_kb_faq"_s},
        {{u"locked folder"_s, u"private files"_s, u"vault"_s, u"secret folder"_s}, u"ossel_kb_locked_folder"_s},
        {{u"tab manager"_s, u"manage tabs"_s, u"tab groups"_s}, u"ossel_kb_tabs"_s},
        {{u"voice search"_s, u"speak to ossel"_s, u"voice command"_s}, u"ossel_kb_voice"_s},
        {{u"subtitle hub"_s, u"find subtitles"_s, u"video subtitles"_s, u"captions for video"_s}, u"ossel_kb_subtitles"_s},
        {{u"gemini"_s, u"ai brain"_s, u"who powers ossel"_s}, u"ossel_kb_gemini"_s},
        {{u"translate"_s, u"translation"_s, u"change language of page"_s}, u"ossel_kb_translate"_s},
        {{u"extension"_s, u"extensions"_s, u"userscript"_s, u"add-on"_s, u"addon"_s}, u"ossel_kb_extensions"_s},
        {{u"account"_s, u"sign in"_s, u"sync"_s, u"sync account"_s, u"my profile"_s}, u"ossel_kb_account"_s},
        {{u"payment methods"_s, u"saved cards"_s, u"billing"_s, u"manage cards"_s}, u"ossel_kb_payment"_s},
        {{u"site settings"_s, u"site permissions"_s, u"website permissions"_s}, u"ossel_kb_site_settings"_s},
        {{u"video playlists"_s, u"online playlists"_s, u"my playlists"_s}, u"ossel_kb_playlists"_s},
        {{u"who owns"_s, u"who made"_s, u"who created"_s, u"who built"_s, u"who developed"_s, u"who is behind"_s, u"who runs"_s, u"who is the ceo"_s, u"company name"_s, u"who is the founder"_s, u"who founded"_s, u"who is the owner"_s}, u"ossel_kb_ownership"_s},
    };
    return table;
}

QString OsselKnowledgeBase::normalise(const QString &text)
{
    static const QList<std::pair<QString, QString>> folds{
        {u"áàâäãå"_s, u"a"_s},
        {u"éèêë"_s, u"e"_s},
        {u"íìîï"_s, u"i"_s},
        {u"óòôöõ"_s, u"o"_s},
        {u"úùûü"_s, u"u"_s},
        {u"ñ"_s, u"n"_s},
        {u"ç"_s, u"c"_s},
        {u"ß"_s, u"ss"_s},
    };
    const QString lowered = text.toLower().trimmed();
    QString out;
    out.reserve(lowered.size());
    for (const QChar c : lowered) {
        bool replaced = false;
        for (const auto &[from, to] : folds) {
            if (from.contains(c)) {
                out += to;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += c;
    }
    static const QRegularExpression spaces = OsselIntentRouter::ecma(uR"(\s+)"_s);
    return out.replace(spaces, u" "_s);
}

bool OsselKnowledgeBase::fuzzyContains(const QString &question, const QString &phrase)
{
    // The router's word windows; the question is normalised, so its spaces are single already.
    return phrase.size() >= 4 && OsselIntentRouter::fuzzyContains(question, phrase);
}

std::optional<QString> OsselKnowledgeBase::lookupKey(const QString &question)
{
    const QString q = normalise(question);
    for (const KbEntry &entry : entries()) {
        for (const QString &raw : entry.phrases) {
            const QString phrase = normalise(raw);
            if (q.contains(phrase) || fuzzyContains(q, phrase))
                return entry.key;
        }
    }
    return std::nullopt;
}

std::optional<QString> OsselKnowledgeBase::lookup(const QString &question, const OptionalContext &context)
{
    if (!context)
        return std::nullopt;
    const auto key = lookupKey(question);
    if (!key)
        return std::nullopt;
    return osselText(context, *key);
}

} // namespace corvane::assistant
