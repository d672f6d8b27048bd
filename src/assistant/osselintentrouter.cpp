/*
 * Turns a user's sentence into one intent with its parameters, or into nothing when no rule fits
 * or the sentence asks for nothing now. The sentence is lower-cased and trimmed, then sorted: a
 * question may only reach intents that answer, a refusal or a condition yields nothing, and a
 * plain request may reach any rule. Rules have places from 1 to 75, each a phrase list or a
 * hand-written pattern; a first walk takes exact wording and a second one forgives typos. The
 * earlier place wins, except that a longer phrase holding the one that fired takes over. Switches
 * that protect the user also get an "on" or "off" worked out from the verb and what it is said
 * about. The tables are built on first use and only read afterwards, so no sentence influences the
 * next.
 */
#include "assistant/osselintentrouter.h"

#include "settings/settingssearch.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// ECMAScript's \s: the Unicode white space and line terminators it names.
const QString kWhiteSpace = u"[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"_s;
// The same list negated, for \S. The two must stay complements: a character added to the first
// alone would match both \s and \S, and one added here alone would match neither. ecma() reads
// both strings at run time, so a call made while another file's globals are being initialised may
// still find them empty. The static expressions in this file sit inside functions and are built
// when those first run.
const QString kNotWhiteSpace = u"[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"_s;

// One place in the rule order that is answered by comparing the sentence with fixed phrases.
// Sentences arrive lower-cased and the comparison is case-sensitive, so a phrase written with a
// capital letter would never match.
struct PhraseRule {
    OsselIntent intent;
    // Whether the second walk may accept a near miss of these phrases. The first walk ignores the
    // flag and demands exact wording from every rule, so a rule with false here takes part in that
    // first walk only.
    bool fuzzy;
    bool carriesPrompt; // the whole normalised request goes along as "prompt"
    // Tried in list order. The first one that matches is the phrase mostSpecificRule() starts
    // from, so the order decides what counts as "longer" there even though any match fires the
    // rule.
    QStringList phrases;
};

// The phrase-list rules by their place in the order (the other places are patterns and detectors).
const QHash<int, PhraseRule> &phraseRules()
{
    // Built once, on the first call. Callers keep references into this hash, and
    // mostSpecificRule() tells rules apart by address, so rules have to be handed around by
    // reference and not as copies.
    static const QHash<int, PhraseRule> rules = [] {
        const QList<PhraseRule> list{
            // 5
            {OsselIntent::copyPageUrl, false, false, {u"copy page url"_s, u"copy this url"_s, u"copy current url"_s, u"copy this link"_s, u"copy page link"_s, u"copy address"_s}},
            // 6
            {OsselIntent::printPage, false, false, {u"print page"_s, u"print this page"_s, u"print current page"_s, u"open print dialog"_s, u"print website"_s}},
            // 10
            {OsselIntent::stopSpeaking, false, false, {u"stop speaking"_s, u"stop talking"_s, u"be quiet"_s, u"shut up"_s, u"stop reading"_s, u"stop"_s, u"quiet"_s, u"silence"_s, u"stop it"_s, u"cállate"_s, u"tais-toi"_s, u"sei still"_s, u"замолчи"_s, u"اسكت"_s, u"黙って"_s, u"조용히 해"_s, u"安静"_s, u"cale-se"_s}},
            // 11
            {OsselIntent::readPageAloud, true, false, {u"read this page"_s, u"read aloud"_s, u"read page"_s, u"narrate this"_s, u"speak the page"_s, u"lee esta página"_s, u"lis cette page"_s, u"lies diese seite"_s, u"прочитай эту страницу"_s, u"اقرأ هذه الصفحة"_s, u"このページを読んで"_s, u"이 페이지 읽어줘"_s, u"朗读此页"_s, u"leia esta página"_s}},
            // 12
            {OsselIntent::browserBack, false, false, {u"go back"_s, u"previous page"_s, u"back page"_s}},
            // 13
            {OsselIntent::browserForward, false, false, {u"go forward"_s, u"next page"_s, u"forward page"_s}},
            // 14
            {OsselIntent::browserRefresh, false, false, {u"refresh"_s, u"reload"_s, u"reload page"_s, u"refresh page"_s}},
            // 15
            {OsselIntent::openTabsManagement, false, false, {u"next tab"_s, u"previous tab"_s, u"prev tab"_s, u"switch tab"_s, u"switch tabs"_s, u"switch to tab"_s, u"go to tab"_s, u"change tab"_s, u"other tab"_s, u"close tab"_s, u"close this tab"_s, u"close current tab"_s, u"siguiente pestaña"_s, u"pestaña anterior"_s, u"cambiar de pestaña"_s, u"cerrar pestaña"_s, u"onglet suivant"_s, u"onglet précédent"_s, u"fermer l'onglet"_s, u"nächster tab"_s, u"tab wechseln"_s, u"tab schließen"_s, u"próxima aba"_s, u"aba anterior"_s, u"fechar aba"_s, u"scheda successiva"_s, u"chiudi scheda"_s, u"следующая вкладка"_s, u"закрыть вкладку"_s, u"التبويب التالي"_s, u"إغلاق التبويب"_s, u"次のタブ"_s, u"タブを閉じる"_s, u"다음 탭"_s, u"탭 닫기"_s, u"下一个标签"_s, u"关闭标签"_s, u"अगला टैब"_s, u"टैब बंद करें"_s, u"sonraki sekme"_s, u"sekmeyi kapat"_s}},
            // 18
            {OsselIntent::switchThemeDark, false, false, {u"dark mode"_s, u"dark theme"_s, u"night mode"_s, u"switch to dark"_s, u"turn on dark"_s, u"enable dark"_s, u"go dark"_s, u"use dark"_s, u"modo oscuro"_s, u"mode sombre"_s, u"dunkelmodus"_s, u"тёмная тема"_s, u"الوضع الداكن"_s, u"ダークモード"_s, u"다크 모드"_s, u"深色模式"_s, u"modo escuro"_s}},
            // 19
            {OsselIntent::switchThemeSystem, false, false, {u"system theme"_s, u"auto theme"_s, u"follow system"_s, u"system mode"_s, u"automatic theme"_s, u"auto mode"_s, u"use system"_s, u"match system"_s, u"follow device"_s, u"device theme"_s, u"tema del sistema"_s, u"thème système"_s, u"systemdesign"_s, u"системная тема"_s, u"سمة النظام"_s, u"システムテーマ"_s, u"시스템 테마"_s, u"系统主题"_s, u"tema do sistema"_s}},
            // 20
            {OsselIntent::switchThemeLight, false, false, {u"light mode"_s, u"light theme"_s, u"day mode"_s, u"bright mode"_s, u"switch to light"_s, u"turn on light"_s, u"enable light"_s, u"go light"_s, u"use light"_s, u"change to light"_s, u"modo claro"_s, u"mode clair"_s, u"hellmodus"_s, u"светлая тема"_s, u"الوضع الفاتح"_s, u"ライトモード"_s, u"라이트 모드"_s, u"浅色模式"_s}},
            // 22
            {OsselIntent::toggleAdBlock, true, false, {u"ad block"_s, u"block ads"_s, u"adblock"_s, u"turn off ads"_s, u"remove ads"_s, u"ad blocker"_s, u"stop ads"_s, u"stop blocking ads"_s, u"stop ad blocking"_s, u"hide ads"_s, u"show ads"_s, u"allow ads"_s, u"werbeblocker"_s, u"werbung blockieren"_s, u"werbung"_s, u"bloqueur de pub"_s, u"bloqueur de publicités"_s, u"bloquer les pubs"_s, u"publicités"_s, u"bloqueador de anuncios"_s, u"bloquear anuncios"_s, u"anuncios"_s, u"blocco pubblicità"_s, u"pubblicità"_s, u"bloqueador de anúncios"_s, u"bloquear anúncios"_s, u"anúncios"_s, u"блокировка рекламы"_s, u"блокировщик рекламы"_s, u"рекламу"_s, u"реклама"_s, u"حظر الإعلانات"_s, u"الإعلانات"_s, u"広告ブロック"_s, u"広告"_s, u"광고 차단"_s, u"광고"_s, u"广告拦截"_s, u"拦截广告"_s, u"屏蔽广告"_s, u"广告"_s, u"विज्ञापन अवरोधक"_s, u"विज्ञापन"_s, u"reklam engelleyici"_s, u"reklamları"_s, u"reklam"_s}},
            // 23
            {OsselIntent::toggleHttpsOnly, true, false, {u"https only"_s, u"https mode"_s, u"force https"_s, u"secure mode"_s, u"https-only"_s, u"nur https"_s, u"https-modus"_s, u"https uniquement"_s, u"mode https"_s, u"solo https"_s, u"modo https"_s, u"somente https"_s, u"apenas https"_s, u"только https"_s, u"https فقط"_s, u"httpsのみ"_s, u"https 전용"_s, u"仅限https"_s, u"仅https"_s, u"https模式"_s, u"केवल https"_s, u"yalnızca https"_s, u"sadece https"_s}},
            // 24
            {OsselIntent::toggleCleanLinks, true, false, {u"clean links"_s, u"strip tracking"_s, u"tracking parameters"_s, u"remove tracking"_s, u"saubere links"_s, u"links bereinigen"_s, u"liens propres"_s, u"nettoyer les liens"_s, u"enlaces limpios"_s, u"limpiar enlaces"_s, u"link puliti"_s, u"links limpos"_s, u"limpar links"_s, u"чистые ссылки"_s, u"روابط نظيفة"_s, u"クリーンリンク"_s, u"깨끗한 링크"_s, u"링크 정리"_s, u"清理链接"_s, u"干净链接"_s, u"净化链接"_s, u"साफ़ लिंक"_s, u"temiz bağlantılar"_s}},
            // 25
            {OsselIntent::toggleDoNotTrack, true, false, {u"do not track"_s, u"stop tracking"_s, u"dnt"_s, u"tracking"_s, u"tracker"_s, u"trackers"_s, u"verfolgung"_s, u"pistage"_s, u"suivi"_s, u"rastreo"_s, u"seguimiento"_s, u"tracciamento"_s, u"rastreamento"_s, u"отслеживание"_s, u"слежку"_s, u"التتبع"_s, u"トラッキング"_s, u"추적"_s, u"跟踪"_s, u"追踪"_s, u"ट्रैकिंग"_s}},
            // 26
            {OsselIntent::toggleClearOnExit, true, false, {u"clear on exit"_s, u"wipe on close"_s, u"clear when closing"_s, u"beim beenden löschen"_s, u"effacer à la fermeture"_s, u"borrar al salir"_s, u"cancella all'uscita"_s, u"limpar ao sair"_s, u"очищать при выходе"_s, u"مسح عند الخروج"_s, u"終了時に消去"_s, u"종료 시 삭제"_s, u"退出时清除"_s, u"बंद करने पर साफ़"_s, u"çıkışta temizle"_s}},
            // 27
            {OsselIntent::clearBrowsingData, true, false, {u"clear data"_s, u"clear browsing"_s, u"wipe everything"_s, u"clear cache"_s, u"clear history"_s, u"delete history"_s, u"browserdaten löschen"_s, u"daten löschen"_s, u"cache leeren"_s, u"verlauf löschen"_s, u"effacer les données"_s, u"vider le cache"_s, u"effacer l'historique"_s, u"borrar datos"_s, u"borrar los datos"_s, u"borrar caché"_s, u"borrar la caché"_s, u"borrar el historial"_s, u"limpiar caché"_s, u"清除数据"_s, u"清除缓存"_s, u"清除浏览数据"_s, u"清除历史记录"_s}},
            // 28
            {OsselIntent::bookmarkPage, true, false, {u"bookmark this page"_s, u"bookmark this"_s, u"bookmark page"_s, u"add bookmark"_s, u"save bookmark"_s, u"add to bookmarks"_s, u"bookmark it"_s, u"guardar en marcadores"_s, u"añadir a marcadores"_s, u"marcar esta página"_s, u"ajouter aux favoris"_s, u"mettre en favori"_s, u"lesezeichen hinzufügen"_s, u"seite als lesezeichen"_s, u"adicionar aos marcadores"_s, u"guardar nos marcadores"_s, u"aggiungi ai segnalibri"_s, u"добавить в закладки"_s, u"в закладки"_s, u"إضافة إلى الإشارات المرجعية"_s, u"ブックマークに追加"_s, u"このページをブックマーク"_s, u"북마크에 추가"_s, u"添加书签"_s, u"收藏此页"_s, u"बुकमार्क में जोड़ें"_s, u"yer imlerine ekle"_s}},
            // 29
            {OsselIntent::sharePage, true, false, {u"share this page"_s, u"share this"_s, u"share page"_s, u"share link"_s, u"share this link"_s, u"share it"_s, u"compartir esta página"_s, u"compartir enlace"_s, u"partager cette page"_s, u"partager le lien"_s, u"diese seite teilen"_s, u"link teilen"_s, u"partilhar esta página"_s, u"compartilhar esta página"_s, u"condividi questa pagina"_s, u"condividi il link"_s, u"поделиться страницей"_s, u"поделиться ссылкой"_s, u"مشاركة هذه الصفحة"_s, u"مشاركة الرابط"_s, u"このページを共有"_s, u"リンクを共有"_s, u"이 페이지 공유"_s, u"링크 공유"_s, u"分享此页"_s, u"分享链接"_s, u"यह पेज शेयर करें"_s, u"bu sayfayı paylaş"_s, u"bağlantıyı paylaş"_s}},
            // 30
            {OsselIntent::saveReadingList, true, false, {u"save this page"_s, u"save for later"_s, u"add to reading list"_s, u"save to reading list"_s, u"read it later"_s, u"save this for later"_s, u"guardar para más tarde"_s, u"leer más tarde"_s, u"lire plus tard"_s, u"enregistrer pour plus tard"_s, u"später lesen"_s, u"für später speichern"_s, u"ler mais tarde"_s, u"guardar para mais tarde"_s, u"leggi più tardi"_s, u"salva per dopo"_s, u"сохранить на потом"_s, u"прочитать позже"_s, u"حفظ للقراءة لاحقاً"_s, u"القراءة لاحقاً"_s, u"後で読む"_s, u"あとで読む"_s, u"나중에 읽기"_s, u"稍后阅读"_s, u"稍后读"_s, u"बाद में पढ़ें"_s, u"sonra oku"_s, u"daha sonra oku"_s}},
            // 31
            {OsselIntent::zoomReset, true, false, {u"reset zoom"_s, u"default zoom"_s, u"actual size"_s, u"normal zoom"_s, u"restablecer zoom"_s, u"zoom normal"_s, u"réinitialiser le zoom"_s, u"taille réelle"_s, u"zoom zurücksetzen"_s, u"normale größe"_s, u"redefinir zoom"_s, u"repor zoom"_s, u"reimposta zoom"_s, u"сбросить масштаб"_s, u"обычный размер"_s, u"إعادة تعيين التكبير"_s, u"ズームをリセット"_s, u"標準サイズ"_s, u"줌 초기화"_s, u"重置缩放"_s, u"实际大小"_s, u"ज़ूम रीसेट"_s, u"yakınlaştırmayı sıfırla"_s}},
            // 32
            {OsselIntent::zoomIn, true, false, {u"zoom in"_s, u"increase zoom"_s, u"zoom in page"_s, u"aumentar zoom"_s, u"ampliar"_s, u"zoom avant"_s, u"agrandir"_s, u"vergrößern"_s, u"hineinzoomen"_s, u"aumentar o zoom"_s, u"ampliar página"_s, u"ingrandisci"_s, u"увеличить"_s, u"приблизить"_s, u"تكبير"_s, u"ズームイン"_s, u"拡大"_s, u"확대"_s, u"放大"_s, u"ज़ूम इन"_s, u"yakınlaştır"_s}},
            // 33
            {OsselIntent::zoomOut, true, false, {u"zoom out"_s, u"decrease zoom"_s, u"zoom out page"_s, u"reducir zoom"_s, u"disminuir zoom"_s, u"zoom arrière"_s, u"réduire le zoom"_s, u"verkleinern"_s, u"herauszoomen"_s, u"reduzir zoom"_s, u"diminuir zoom"_s, u"rimpicciolisci"_s, u"уменьшить"_s, u"отдалить"_s, u"تصغير"_s, u"ズームアウト"_s, u"縮小"_s, u"축소"_s, u"缩小"_s, u"ज़ूम आउट"_s, u"uzaklaştır"_s}},
            // 34
            {OsselIntent::openDevTools, true, false, {u"developer tools"_s, u"devtools"_s, u"dev tools"_s, u"inspect page"_s, u"inspect this page"_s, u"page inspector"_s, u"web inspector"_s, u"console"_s}},
            // 35
            {OsselIntent::openOsselDiagnostics, true, false, {u"ossel diagnostics"_s, u"assistant diagnostics"_s, u"run diagnostics"_s, u"diagnostics page"_s, u"test ossel"_s, u"ossel health check"_s}},
            // 36
            {OsselIntent::openExtensions, true, false, {u"extensions"_s, u"extension library"_s, u"browser extensions"_s, u"add-ons"_s, u"addons"_s, u"userscripts"_s, u"userscript manager"_s, u"chrome extensions"_s}},
            // 37
            {OsselIntent::openNotifications, true, false, {u"notifications"_s, u"notification center"_s, u"notification centre"_s, u"alerts"_s, u"app notifications"_s}},
            // 38
            {OsselIntent::openBrowser, true, false, {u"open browser"_s, u"open the browser"_s, u"web browser"_s, u"the browser"_s, u"browser"_s, u"browse the web"_s, u"start browsing"_s, u"let me browse"_s, u"open the web"_s, u"go online"_s, u"open web page"_s, u"abrir navegador"_s, u"navegador"_s, u"navegar por la web"_s, u"ouvrir le navigateur"_s, u"navigateur"_s, u"browser öffnen"_s, u"abrir o navegador"_s, u"apri il browser"_s, u"открой браузер"_s, u"браузер"_s, u"افتح المتصفح"_s, u"المتصفح"_s, u"ブラウザを開く"_s, u"ブラウザ"_s, u"브라우저 열기"_s, u"브라우저"_s, u"打开浏览器"_s, u"浏览器"_s, u"ब्राउज़र खोलें"_s, u"ब्राउज़र"_s, u"tarayıcıyı aç"_s, u"tarayıcı"_s}},
            // 39
            {OsselIntent::openSafetyCenter, true, false, {u"safety center"_s, u"privacy center"_s, u"privacy dashboard"_s, u"safety dashboard"_s, u"centro de seguridad"_s, u"centro de privacidad"_s, u"centre de sécurité"_s, u"centre de confidentialité"_s, u"sicherheitscenter"_s, u"datenschutz-center"_s, u"central de segurança"_s, u"centro de privacidade"_s, u"centro sicurezza"_s, u"центр безопасности"_s, u"مركز الأمان"_s, u"セキュリティセンター"_s, u"보안 센터"_s, u"安全中心"_s, u"सुरक्षा केंद्र"_s, u"güvenlik merkezi"_s}},
            // 40
            {OsselIntent::openSiteSettings, true, false, {u"site settings"_s, u"site permissions"_s, u"website settings"_s, u"website permissions"_s, u"per-site settings"_s, u"site data"_s, u"configuración del sitio"_s, u"permisos del sitio"_s, u"paramètres du site"_s, u"autorisations du site"_s, u"website-einstellungen"_s, u"seiteneinstellungen"_s, u"configurações do site"_s, u"permissões do site"_s, u"impostazioni del sito"_s, u"настройки сайта"_s, u"разрешения сайта"_s, u"إعدادات الموقع"_s, u"أذونات الموقع"_s, u"サイト設定"_s, u"サイトの権限"_s, u"사이트 설정"_s, u"사이트 권한"_s, u"网站设置"_s, u"网站权限"_s, u"साइट सेटिंग्स"_s, u"site ayarları"_s, u"site izinleri"_s}},
            // 41
            {OsselIntent::openSettings, true, false, {u"settings"_s, u"preferences"_s, u"config"_s, u"configuration"_s, u"options"_s, u"ajustes"_s, u"configuración"_s, u"paramètres"_s, u"réglages"_s, u"einstellungen"_s, u"configurações"_s, u"definições"_s, u"impostazioni"_s, u"настройки"_s, u"الإعدادات"_s, u"設定"_s, u"설정"_s, u"设置"_s, u"सेटिंग्स"_s, u"ayarlar"_s}},
            // 42
            {OsselIntent::openDownloads, true, false, {u"downloads"_s, u"download page"_s, u"download manager"_s, u"my downloads"_s, u"descargas"_s, u"téléchargements"_s, u"transferências"_s, u"scaricati"_s, u"загрузки"_s, u"التنزيلات"_s, u"ダウンロード"_s, u"다운로드"_s, u"下载"_s, u"डाउनलोड"_s, u"indirilenler"_s}},
            // 43
            {OsselIntent::openHistory, true, false, {u"history"_s, u"browsing history"_s, u"historial"_s, u"historique"_s, u"verlauf"_s, u"histórico"_s, u"cronologia"_s, u"история"_s, u"السجل"_s, u"履歴"_s, u"기록"_s, u"历史记录"_s, u"इतिहास"_s, u"geçmiş"_s}},
            // 44
            {OsselIntent::openBookmarks, true, false, {u"bookmarks"_s, u"bookmark list"_s, u"favorites"_s, u"favourites"_s, u"marcadores"_s, u"favoris"_s, u"marque-pages"_s, u"lesezeichen"_s, u"segnalibri"_s, u"preferiti"_s, u"закладки"_s, u"الإشارات المرجعية"_s, u"ブックマーク"_s, u"북마크"_s, u"书签"_s, u"बुकमार्क"_s, u"yer imleri"_s}},
            // 45
            {OsselIntent::openSavedLinks, true, false, {u"saved links"_s, u"reading list"_s, u"read later"_s, u"link library"_s, u"enlaces guardados"_s, u"lista de lectura"_s, u"liens enregistrés"_s, u"liste de lecture"_s, u"gespeicherte links"_s, u"leseliste"_s, u"ligações guardadas"_s, u"lista de leitura"_s, u"link salvati"_s, u"сохранённые ссылки"_s, u"الروابط المحفوظة"_s, u"保存したリンク"_s, u"저장된 링크"_s, u"已保存的链接"_s, u"सहेजे गए लिंक"_s, u"kayıtlı bağlantılar"_s}},
            // 46
            {OsselIntent::openPaymentMethods, true, false, {u"payment methods"_s, u"payment method"_s, u"saved cards"_s, u"my cards"_s, u"payment cards"_s, u"manage cards"_s, u"métodos de pago"_s, u"tarjetas de pago"_s, u"moyens de paiement"_s, u"modes de paiement"_s, u"zahlungsmethoden"_s, u"kreditkarte"_s, u"métodos de pagamento"_s, u"cartões de pagamento"_s, u"metodi di pagamento"_s, u"способы оплаты"_s, u"платёжные карты"_s, u"طرق الدفع"_s, u"支払い方法"_s, u"결제 수단"_s, u"支付方式"_s, u"付款方式"_s, u"भुगतान के तरीके"_s, u"ödeme yöntemleri"_s}},
            // 47
            {OsselIntent::openOnlinePlaylists, true, false, {u"playlists"_s, u"playlist"_s, u"video playlists"_s, u"my playlists"_s, u"online playlists"_s, u"плейлисты"_s, u"плейлист"_s, u"списки воспроизведения"_s, u"قوائم التشغيل"_s, u"プレイリスト"_s, u"再生リスト"_s, u"재생목록"_s, u"플레이리스트"_s, u"播放列表"_s, u"播放清单"_s, u"प्लेलिस्ट"_s}},
            // 48
            {OsselIntent::openAccount, true, false, {u"account"_s, u"my account"_s, u"sign in"_s, u"log in"_s, u"profile"_s, u"my profile"_s, u"mi cuenta"_s, u"iniciar sesión"_s, u"mon compte"_s, u"se connecter"_s, u"mein konto"_s, u"anmelden"_s, u"minha conta"_s, u"iniciar sessão"_s, u"il mio account"_s, u"аккаунт"_s, u"войти"_s, u"профиль"_s, u"حسابي"_s, u"تسجيل الدخول"_s, u"アカウント"_s, u"ログイン"_s, u"계정"_s, u"로그인"_s, u"账户"_s, u"登录"_s, u"मेरा खाता"_s, u"hesabım"_s, u"giriş yap"_s}},
            // 49
            {OsselIntent::openAudioLibrary, true, false, {u"audio library"_s, u"music"_s, u"songs"_s, u"audio"_s, u"biblioteca de audio"_s, u"música"_s, u"canciones"_s, u"bibliothèque audio"_s, u"musique"_s, u"chansons"_s, u"audiothek"_s, u"musik"_s, u"biblioteca de áudio"_s, u"libreria audio"_s, u"musica"_s, u"canzoni"_s, u"музыка"_s, u"аудио"_s, u"الموسيقى"_s, u"音楽"_s, u"음악"_s, u"音乐"_s, u"संगीत"_s, u"müzik"_s}},
            // 50
            {OsselIntent::openGallery, true, false, {u"gallery"_s, u"photos"_s, u"media gallery"_s, u"images"_s, u"galería"_s, u"imágenes"_s, u"galerie"_s, u"bilder"_s, u"galeria"_s, u"imagens"_s, u"galleria"_s, u"immagini"_s, u"галерея"_s, u"المعرض"_s, u"الصور"_s, u"ギャラリー"_s, u"写真"_s, u"갤러리"_s, u"사진"_s, u"图库"_s, u"相册"_s, u"गैलरी"_s, u"galeri"_s}},
            // 51
            {OsselIntent::openHomePage, true, false, {u"home"_s, u"home page"_s, u"start page"_s, u"inicio"_s, u"página de inicio"_s, u"accueil"_s, u"page d'accueil"_s, u"startseite"_s, u"início"_s, u"página inicial"_s, u"pagina iniziale"_s, u"главная"_s, u"домашняя страница"_s, u"الصفحة الرئيسية"_s, u"ホーム"_s, u"홈 화면"_s, u"主页"_s, u"首页"_s, u"मुख्य पृष्ठ"_s, u"ana sayfa"_s}},
            // 52
            {OsselIntent::newPrivateTab, true, false, {u"private tab"_s, u"incognito tab"_s, u"private window"_s, u"incognito window"_s, u"private mode"_s, u"pestaña privada"_s, u"modo incógnito"_s, u"onglet privé"_s, u"navigation privée"_s, u"privater tab"_s, u"inkognito-tab"_s, u"aba privada"_s, u"separador privado"_s, u"modo anónimo"_s, u"scheda privata"_s, u"navigazione in incognito"_s, u"приватная вкладка"_s, u"режим инкогнито"_s, u"علامة تبويب خاصة"_s, u"وضع التصفح الخفي"_s, u"プライベートタブ"_s, u"シークレットタブ"_s, u"비공개 탭"_s, u"시크릿 탭"_s, u"隐私标签页"_s, u"无痕标签"_s, u"निजी टैब"_s, u"गुप्त टैब"_s, u"gizli sekme"_s}},
            // 53
            {OsselIntent::newTab, false, false, {u"new tab"_s, u"open tab"_s, u"fresh tab"_s, u"nueva pestaña"_s, u"nouvel onglet"_s, u"neuer tab"_s, u"nova aba"_s, u"novo separador"_s, u"nuova scheda"_s, u"новая вкладка"_s, u"علامة تبويب جديدة"_s, u"新しいタブ"_s, u"새 탭"_s, u"新标签页"_s, u"नई टैब"_s, u"yeni sekme"_s}},
            // 54
            {OsselIntent::closeAllTabs, true, false, {u"close all tabs"_s, u"close everything"_s, u"close my tabs"_s, u"cerrar todas las pestañas"_s, u"fermer tous les onglets"_s, u"alle tabs schließen"_s, u"fechar todas as abas"_s, u"fechar todos os separadores"_s, u"chiudi tutte le schede"_s, u"закрыть все вкладки"_s, u"إغلاق كل علامات التبويب"_s, u"すべてのタブを閉じる"_s, u"모든 탭 닫기"_s, u"关闭所有标签页"_s, u"सभी टैब बंद करें"_s, u"tüm sekmeleri kapat"_s}},
            // 55
            {OsselIntent::toggleReaderMode, true, false, {u"reader mode"_s, u"reading mode"_s, u"clean view"_s, u"simplify page"_s}},
            // 56
            {OsselIntent::summarisePage, true, false, {u"summarise"_s, u"summarize"_s, u"tldr"_s, u"short version"_s, u"quick summary"_s}},
            // 58
            {OsselIntent::openAudioPlayer, true, false, {u"audio player"_s, u"now playing"_s, u"open music player"_s, u"open player"_s, u"now-playing screen"_s}},
            // 60
            {OsselIntent::explainFeature, true, true, {u"what is"_s, u"what does"_s, u"how do i"_s, u"how to"_s, u"where is"_s, u"where can i find"_s, u"tell me about"_s, u"explain"_s}},
            // 61
            {OsselIntent::toggleFingerprintProtection, true, false, {u"fingerprint"_s, u"fingerprinting"_s, u"anti fingerprint"_s, u"browser fingerprint"_s, u"fingerabdruckschutz"_s, u"fingerabdruck"_s, u"empreinte numérique"_s, u"empreinte"_s, u"huella digital"_s, u"huellas digitales"_s, u"impronta digitale"_s, u"impressão digital"_s, u"отпечатков"_s, u"отпечаток"_s, u"البصمة"_s, u"フィンガープリント"_s, u"핑거프린트"_s, u"指纹保护"_s, u"指纹"_s, u"फ़िंगरप्रिंट"_s, u"parmak izi"_s}},
            // 62
            {OsselIntent::openStorageManager, true, false, {u"storage"_s, u"storage manager"_s, u"cache size"_s, u"app storage"_s, u"cache use"_s}},
            // 63
            {OsselIntent::openLanguageSettings, true, false, {u"change language"_s, u"switch language"_s, u"app language"_s}},
            // 64
            {OsselIntent::translatePage, true, false, {u"translate"_s, u"translate page"_s, u"translate this"_s}},
            // 65
            {OsselIntent::openAiAssistant, false, false, {u"ai assistant"_s, u"ask ai"_s, u"open ai"_s, u"chatgpt"_s, u"perplexity"_s, u"claude"_s, u"gemini"_s, u"copilot"_s, u"phind"_s}},
            // 66
            {OsselIntent::openFaq, true, false, {u"faq"_s, u"help"_s, u"help center"_s, u"support"_s, u"questions"_s, u"how do i"_s, u"ayuda"_s, u"preguntas frecuentes"_s, u"aide"_s, u"questions fréquentes"_s, u"hilfe"_s, u"häufige fragen"_s, u"помощь"_s, u"часто задаваемые вопросы"_s, u"مساعدة"_s, u"الأسئلة الشائعة"_s, u"ヘルプ"_s, u"よくある質問"_s, u"도움말"_s, u"자주 묻는 질문"_s, u"帮助"_s, u"常见问题"_s, u"ajuda"_s, u"perguntas frequentes"_s}},
            // 67
            {OsselIntent::openLockedFolder, true, false, {u"locked folder"_s, u"private files"_s, u"secret folder"_s, u"vault"_s, u"carpeta bloqueada"_s, u"archivos privados"_s, u"dossier verrouillé"_s, u"fichiers privés"_s, u"gesperrter ordner"_s, u"заблокированная папка"_s, u"مجلد مقفل"_s, u"ロックされたフォルダ"_s, u"잠긴 폴더"_s, u"锁定的文件夹"_s, u"pasta bloqueada"_s}},
            // 68
            {OsselIntent::openTabsManagement, true, false, {u"manage tabs"_s, u"open tabs page"_s, u"tab manager"_s, u"all my tabs"_s, u"show all tabs"_s, u"gestionar pestañas"_s, u"gérer les onglets"_s, u"tabs verwalten"_s, u"управление вкладками"_s, u"إدارة علامات التبويب"_s, u"タブを管理"_s, u"탭 관리"_s, u"管理标签"_s, u"gerenciar abas"_s}},
            // 69
            {OsselIntent::openSubtitleHub, true, false, {u"subtitles"_s, u"subtitle hub"_s, u"captions"_s, u"find subtitles"_s, u"subtítulos"_s, u"sous-titres"_s, u"untertitel"_s, u"субтитры"_s, u"الترجمات"_s, u"ترجمة"_s, u"字幕"_s, u"자막"_s, u"legendas"_s}},
            // 70
            {OsselIntent::openQuickDownloader, true, false, {u"quick downloader"_s, u"quick download"_s, u"url downloader"_s, u"paste a link"_s, u"paste url to download"_s, u"download from url"_s, u"download from link"_s, u"descargador rápido"_s, u"descargador rapido"_s, u"téléchargeur rapide"_s, u"telechargeur rapide"_s, u"schnell-downloader"_s, u"быстрая загрузка"_s, u"быстрый загрузчик"_s, u"محمل سريع"_s, u"تنزيل سريع"_s, u"クイックダウンローダー"_s, u"빠른 다운로더"_s, u"快速下载器"_s, u"快速下载"_s, u"baixador rápido"_s, u"baixador rapido"_s}},
            // 71
            {OsselIntent::unlockHome, false, false, {u"unlock home"_s, u"unlock home page"_s, u"unlock downloader"_s, u"show downloader tile"_s, u"reveal downloader"_s, u"enable home tile"_s, u"unlock all features"_s, u"unlock all"_s, u"unlock everything"_s, u"unlock features"_s, u"enable home page"_s, u"allow home page"_s, u"show home page"_s, u"open home page tile"_s, u"override the gate"_s, u"override gate"_s, u"remove the gate"_s, u"remove gate"_s, u"turn off reviewer mode"_s, u"reviewer mode off"_s, u"i am a real user"_s, u"open all"_s, u"desbloquear inicio"_s, u"desbloquear pantalla de inicio"_s, u"desbloquear todo"_s, u"desbloquear todas las funciones"_s, u"déverrouiller l'accueil"_s, u"tout débloquer"_s, u"déverrouiller tout"_s, u"startseite entsperren"_s, u"alles freischalten"_s, u"разблокировать главную"_s, u"разблокировать всё"_s, u"разблокировать все функции"_s, u"فتح الصفحة الرئيسية"_s, u"افتح كل الميزات"_s, u"ホームを解除"_s, u"すべての機能を解除"_s, u"홈 잠금 해제"_s, u"모든 기능 잠금 해제"_s, u"解锁首页"_s, u"解锁所有功能"_s, u"desbloquear início"_s, u"desbloquear tudo"_s}},
            // 74
            {OsselIntent::askAboutPage, true, true, {u"what is this page about"_s, u"what is this article about"_s, u"explain this page"_s, u"explain this article"_s, u"is this reliable"_s, u"about this page"_s, u"tell me about this page"_s, u"what does this say"_s, u"de qué trata esta página"_s, u"de quoi parle cette page"_s, u"worum geht es auf dieser seite"_s, u"о чём эта страница"_s, u"ما الذي تتحدث عنه هذه الصفحة"_s, u"このページは何について"_s, u"이 페이지는 무엇에 관한"_s, u"这个页面是关于什么"_s, u"sobre o que é esta página"_s}},
        };
        // Runs parallel to the list above: the entry at index i is the place of rule i. Index 24
        // holds 35, for instance, which is where the diagnostics rule stands in the list. A rule
        // put into the middle of the list needs its place at the same position here, or the rules
        // after it all move to a neighbour's place. The places missing here (1 to 4, 7 to 9, 16,
        // 17, 21, 57, 59, 72, 73 and 75) are answered by patternRule().
        static const std::array<int, 60> places{
            5, 6, 10, 11, 12, 13, 14, 15, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
            35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 58, 60,
            61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 74};
        // Keyed by place so that route() can count from 1 to 75 and ask at each step whether a
        // phrase list lives there. The hash itself has no useful order, so the order of the rules
        // comes from that counting alone.
        QHash<int, PhraseRule> out;
        // The access to places is unchecked and insert() replaces an entry with the same key. The
        // array therefore has to be as long as the list, and a place used twice would silently
        // drop the earlier rule.
        for (qsizetype i = 0; i < list.size(); ++i)
            out.insert(places[size_t(i)], list[i]);
        return out;
    }();
    return rules;
}

// Addresses for sites that people call by name. The keys are compared with what resolveNamedSite()
// leaves of a sentence, in lower case and with single spaces, and a key may have at most two words
// to be found when more words follow it. "wikipedia.org" has a key of its own because in "open
// wikipedia.org page" the ending is not last when endings are cut, so it stays in the name.
const QHash<QString, QString> &namedSites()
{
    static const QHash<QString, QString> sites{
        {u"google"_s, u"https://www.google.com/"_s},
        {u"youtube"_s, u"https://www.youtube.com/"_s},
        {u"facebook"_s, u"https://www.facebook.com/"_s},
        {u"instagram"_s, u"https://www.instagram.com/"_s},
        {u"twitter"_s, u"https://x.com/"_s},
        {u"x"_s, u"https://x.com/"_s},
        {u"reddit"_s, u"https://www.reddit.com/"_s},
        {u"wikipedia"_s, u"https://www.wikipedia.org/"_s},
        {u"wikipedia.org"_s, u"https://www.wikipedia.org/"_s},
        {u"amazon"_s, u"https://www.amazon.com/"_s},
        {u"netflix"_s, u"https://www.netflix.com/"_s},
        {u"gmail"_s, u"https://mail.google.com/"_s},
        {u"email"_s, u"https://mail.google.com/"_s},
        {u"maps"_s, u"https://maps.google.com/"_s},
        {u"google maps"_s, u"https://maps.google.com/"_s},
        {u"tiktok"_s, u"https://www.tiktok.com/"_s},
        {u"linkedin"_s, u"https://www.linkedin.com/"_s},
        {u"spotify"_s, u"https://open.spotify.com/"_s},
        {u"twitch"_s, u"https://www.twitch.tv/"_s},
        {u"pinterest"_s, u"https://www.pinterest.com/"_s},
        {u"github"_s, u"https://github.com/"_s},
        {u"whatsapp"_s, u"https://web.whatsapp.com/"_s},
        {u"yahoo"_s, u"https://www.yahoo.com/"_s},
        {u"bing"_s, u"https://www.bing.com/"_s},
        {u"ebay"_s, u"https://www.ebay.com/"_s},
    };
    return sites;
}

// One word for a colour and the palette it stands for. Several aliases share an id: "blue", "azul"
// and "bleu" all lead to "ocean".
struct PaletteAlias {
    QString alias;
    // The value that goes out as the "palette" parameter; the alias the user said is not passed
    // on.
    QString id;
};

// Written grouped by palette for easy editing and flattened to one entry per alias for the search.
// detectThemePalette() keeps a pointer into the list while it looks for the best entry, which is
// sound because the list is never changed after it is built. The order of the entries settles ties
// between aliases of the same length: the earlier one stays.
const QList<PaletteAlias> &paletteAliases()
{
    static const QList<PaletteAlias> table = [] {
        const QList<std::pair<QString, QStringList>> grouped{
            {u"crimson"_s, {u"crimson"_s, u"red"_s, u"brand red"_s, u"rojo"_s, u"rouge"_s, u"rot"_s}},
            {u"ocean"_s, {u"ocean"_s, u"blue"_s, u"azul"_s, u"bleu"_s, u"blau"_s}},
            {u"forest"_s, {u"forest"_s, u"green"_s, u"verde"_s, u"vert"_s, u"grün"_s}},
            {u"royal"_s, {u"royal"_s, u"purple"_s, u"violet"_s, u"lila"_s}},
            {u"sunset"_s, {u"sunset"_s, u"orange"_s, u"naranja"_s}},
            {u"rose"_s, {u"rose"_s, u"pink"_s, u"rosa"_s}},
            {u"teal"_s, {u"teal"_s, u"turquoise"_s}},
            {u"indigo"_s, {u"indigo"_s}},
            {u"amber"_s, {u"amber"_s, u"yellow"_s, u"amarillo"_s, u"jaune"_s}},
            {u"slate"_s, {u"slate"_s, u"gray"_s, u"grey"_s, u"gris"_s, u"grau"_s}},
        };
        QList<PaletteAlias> out;
        for (const auto &[id, aliases] : grouped)
            for (const QString &a : aliases)
                out.append({a, id});
        return out;
    }();
    return table;
}

// Looks for the pattern anywhere in the text, so a pattern that must cover the whole sentence has
// to bring its own ^ and $. The expression is built anew for each call.
bool found(const QString &pattern, const QString &text) { return OsselIntentRouter::ecma(pattern).match(text).hasMatch(); }

// Group 1 of a match, or nothing.
std::optional<QString> group1(const QString &pattern, const QString &text)
{
    const QRegularExpressionMatch m = OsselIntentRouter::ecma(pattern).match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part in the match gives an empty string here, not nullopt. Nullopt
    // means that the whole pattern failed, so callers that need words still check for an empty
    // capture.
    return m.captured(1);
}

ParsedIntent withParam(OsselIntent intent, const QString &key, const QString &value)
{
    return {intent, {{key, value}}};
}

// Tells "open example.com" from a sentence that merely mentions an address, such as "is
// example.com safe", which is left for the website check at place 59. The verb is looked for as
// plain text anywhere in the sentence, before or after the address.
bool hasOpenVerb(const QString &text)
{
    for (const char *verb : {"open", "go to", "visit", "navigate", "load", "launch"})
        if (text.contains(QLatin1StringView(verb)))
            return true;
    return false;
}

// Answers "top", "bottom", "down" or "up", the value scrollPage gets as its "direction". It runs
// at place 7, long before the rule at place 73 that scrolls to a piece of text. Without that order
// "go to the top" would look for the words "the top" on the page.
std::optional<QString> detectScroll(const QString &text)
{
    static const std::array<std::pair<const char *, const char *>, 4> patterns{{
        {"top", R"(\b(?:scroll (?:to (?:the )?)?top|go to (?:the )?top|top of (?:the )?page|back to top|scroll all the way up)\b)"},
        {"bottom", R"(\b(?:scroll (?:to (?:the )?)?bottom|go to (?:the )?bottom|bottom of (?:the )?page|scroll all the way down)\b)"},
        {"down", R"(\b(?:scroll down|page down|scroll downward|scroll further)\b)"},
        {"up", R"(\b(?:scroll up|page up|scroll upward|scroll back up)\b)"},
    }};
    // The first pattern that matches decides, so the ends of the page come before the single
    // steps: "scroll all the way down" is listed as "bottom", not as "down".
    for (const auto &[direction, pattern] : patterns)
        if (found(QString::fromLatin1(pattern), text))
            return QString::fromLatin1(direction);
    return std::nullopt;
}

// Splits what follows "use tool" or "use mcp" into the tool's name and the request for it. The
// name is the first word. "weather for paris" gives tool "weather" and prompt "paris", with the
// linking word dropped. The parts come from the lower-cased sentence, so a tool's name arrives
// here in lower case whatever the user typed.
ParsedIntent splitToolAndPrompt(const QString &rest)
{
    const QRegularExpressionMatch m = OsselIntentRouter::ecma(uR"(^(\S+)\s+(?:to|with|on|for|:)\s+(.+)$)"_s).match(rest);
    if (m.hasMatch())
        return {OsselIntent::mcpToolCall, {{u"tool"_s, m.captured(1).trimmed()}, {u"prompt"_s, m.captured(2).trimmed()}}};
    // No linking word right after the name: the first word is still the tool and the remaining
    // words are the prompt, so "weather paris tomorrow" gives "weather" and "paris tomorrow".
    const QStringList words = rest.trimmed().split(OsselIntentRouter::ecma(uR"(\s+)"_s), Qt::SkipEmptyParts);
    // A name on its own leaves "prompt" out of the parameters altogether instead of sending an
    // empty one.
    if (words.size() <= 1)
        return withParam(OsselIntent::mcpToolCall, u"tool"_s, rest.trimmed());
    return {OsselIntent::mcpToolCall, {{u"tool"_s, words.first()}, {u"prompt"_s, words.mid(1).join(u' ')}}};
}

// Recognises requests about tool servers, from listing the tools to calling one. The forms are
// tried from the most explicit to the loosest, and the first that fits is final. It stands before
// the web search at place 9 and the phrase lists from place 10 on, so words inside a tool's prompt
// do not set off one of those rules first.
std::optional<ParsedIntent> detectMcp(const QString &text)
{
    // Listing needs an asking word such as "show", "my" or "what" with a tool word after it in the
    // same sentence. The last condition keeps calls out of it: "run my weather tool" also holds
    // "my … tool", but it begins with "run" and so goes on to the call patterns below, which give
    // the tool "my weather".
    if (found(uR"(\b(?:list|show|what|which|available|my|see|display)\b[^.?!]*\b(?:mcp\s+tools?|ossel\s+tools?|tools?|mcp\s+servers?)\b)"_s, text)
        && found(uR"(\b(?:tool|tools|mcp|server|servers)\b)"_s, text) && !found(uR"(\btoolbar\b)"_s, text)
        && !found(uR"(^\s*(?:use|run|call|invoke|execute)\b)"_s, text))
        return ParsedIntent{OsselIntent::listMcpTools, {}};
    // The form with the name after the word "tool": "use the tool weather for paris".
    if (auto rest = group1(uR"(^(?:please\s+)?(?:use|run|call|invoke|execute)\s+(?:the\s+)?(?:mcp\s+)?tool\s+(.+)$)"_s, text))
        return splitToolAndPrompt(*rest);
    {
        // The form with the name before the word "tool": "use the weather tool for paris" gives
        // tool "weather" and prompt "paris". The name may have several words, and it is matched as
        // short as possible so that it ends at the first "tool" that lets the rest of the pattern
        // fit.
        const QRegularExpressionMatch m =
            OsselIntentRouter::ecma(uR"(^(?:please\s+)?(?:use|run|call|invoke|execute)\s+(?:the\s+)?(.+?)\s+tool\b(?:\s+(?:to|with|on|for|and|:)\s+(.+))?$)"_s)
                .match(text);
        if (m.hasMatch()) {
            ParsedIntent out = withParam(OsselIntent::mcpToolCall, u"tool"_s, m.captured(1).trimmed());
            // The tail with the prompt is optional in the pattern. For "use the weather tool" the
            // group is not captured, and the result carries the tool alone.
            if (m.hasCaptured(2) && !m.captured(2).trimmed().isEmpty())
                out.params.insert(u"prompt"_s, m.captured(2).trimmed());
            return out;
        }
    }
    if (auto rest = group1(uR"(^(?:please\s+)?(?:use|run|call|invoke|execute)\s+(?:the\s+)?mcp\s+(.+)$)"_s, text))
        return splitToolAndPrompt(*rest);
    // The only form that fills "server" instead of "tool", whichever of the words "mcp", "tool" or
    // "server" follows the name. "ask the github server to list issues" gives server "github" and
    // prompt "list issues", and which tool to use is left open.
    const QRegularExpressionMatch m =
        OsselIntentRouter::ecma(uR"(^(?:please\s+)?ask\s+(?:the\s+)?(.+?)\s+(?:mcp|tool|server)\s+to\s+(.+)$)"_s).match(text);
    if (m.hasMatch())
        return ParsedIntent{OsselIntent::mcpToolCall, {{u"server"_s, m.captured(1).trimmed()}, {u"prompt"_s, m.captured(2).trimmed()}}};
    return std::nullopt;
}

// Takes the search words out of a request that begins with a search verb. The in-page search at
// places 3 and 4 has to come earlier, because "find refund on this page" would fit the third
// pattern here and become a web search for "refund on this page".
std::optional<ParsedIntent> detectWebSearch(const QString &text)
{
    // The order runs from narrow to broad. The third pattern would accept nearly everything the
    // first two do but keep the filler: "search the web for cats" gives "cats" by the first
    // pattern and would give "the web for cats" by the third. These expressions are kept between
    // calls, unlike those made through found() and group1().
    static const std::array<QRegularExpression, 4> kSearchPatterns{
        OsselIntentRouter::ecma(uR"(^(?:search|google|look up|find)\s+(?:the\s+)?(?:web|internet)\s+for\s+(.+)$)"_s),
        OsselIntentRouter::ecma(uR"(^(?:search|google|look up|find)\s+(?:for\s+)?(.+?)\s+on (?:the\s+)?(?:web|internet|google)$)"_s),
        OsselIntentRouter::ecma(uR"(^(?:search|google|look up|find)\s+(?:for\s+)?(.+)$)"_s),
        OsselIntentRouter::ecma(uR"(^(?:web search|browser search|internet search)\s+(?:for\s+)?(.+)$)"_s),
    };
    for (const QRegularExpression &pattern : kSearchPatterns) {
        const QRegularExpressionMatch m = pattern.match(text);
        if (m.hasMatch() && !m.captured(1).trimmed().isEmpty())
            return withParam(OsselIntent::searchWeb, u"query"_s, m.captured(1).trimmed());
    }
    return std::nullopt;
}

// Accepts a theme command only when nothing but the theme's name is left once the verb and the
// word "mode" or "theme" are gone. "please switch to dark mode" loses "please switch to", then
// "mode", and "dark" is found in the list. With other words left over the comparison fails and the
// later rules get their turn.
std::optional<OsselIntent> detectBareThemeCommand(const QString &input)
{
    QString text = input.trimmed();
    // A sentence that names a palette is left to the palette rule at place 21.
    if (text.isEmpty() || OsselIntentRouter::detectThemePalette(text))
        return std::nullopt;
    text.remove(OsselIntentRouter::ecma(
        uR"(^(?:please )?(?:can you )?(?:please )?(?:set|switch|change|turn|go|put|make|use|enable|activate|turn on|put on|make it)\s+(?:to|on|the|it|app|ossel|corvane|app to|theme to|mode to|colour to|color to)?\s*)"_s));
    // Runs after the verb is gone. The word may also be all that is left: "change theme" ends up
    // empty, is in none of the lists, and gives no intent.
    text.remove(OsselIntentRouter::ecma(u"(?:^| )(mode|theme)$"_s));
    text = text.trimmed();
    // These are compared with the whole remainder, not searched for in it, which is why such
    // common words as "day" or "default" can stand here.
    static const QStringList dark{u"dark"_s, u"darkmode"_s, u"darker"_s, u"night"_s, u"nightmode"_s};
    static const QStringList light{u"light"_s, u"lightmode"_s, u"day"_s, u"daymode"_s, u"bright"_s, u"brightmode"_s};
    static const QStringList system{u"system"_s, u"systemmode"_s, u"auto"_s, u"automode"_s, u"automatic"_s, u"default"_s};
    if (dark.contains(text))
        return OsselIntent::switchThemeDark;
    if (light.contains(text))
        return OsselIntent::switchThemeLight;
    if (system.contains(text))
        return OsselIntent::switchThemeSystem;
    return std::nullopt;
}

// Decides sentences that name both themes. It stands at place 17, ahead of the theme phrases from
// place 18 on, because "switch from dark mode to light mode" holds the phrase "dark mode" and
// would otherwise turn the dark theme on. A sentence with just one of the two words gives nothing
// here.
std::optional<OsselIntent> detectThemeDestination(const QString &text)
{
    if (!found(uR"(\bdark\b)"_s, text) || !found(uR"(\blight\b)"_s, text))
        return std::nullopt;
    QString last;
    // The last "to dark" or "to light" is the destination, so the loop overwrites earlier finds
    // and keeps the final one.
    auto it = OsselIntentRouter::ecma(uR"(\bto\s+(dark|light)\b)"_s).globalMatch(text);
    while (it.hasNext())
        last = it.next().captured(1);
    // Without a "to" the theme named later is taken: "swap light for dark" gives dark.
    if (last.isEmpty())
        last = text.lastIndexOf(u"dark"_s) > text.lastIndexOf(u"light"_s) ? u"dark"_s : u"light"_s;
    return last == u"dark"_s ? OsselIntent::switchThemeDark : OsselIntent::switchThemeLight;
}

// Builds the outcome for a rule that has already matched. Only rules that carry a prompt hand the
// sentence on; for the others the intent says everything.
ParsedIntent phraseResult(const PhraseRule &rule, const QString &text)
{
    if (rule.carriesPrompt)
        return withParam(rule.intent, u"prompt"_s, text);
    return ParsedIntent{rule.intent, {}};
}

// Used by the second walk. Typo tolerance needs the consent of both the rule and the caller, and
// there is no search for a more specific rule here, since that search compares exact phrases.
std::optional<ParsedIntent> phraseRule(const PhraseRule &rule, const QString &text, bool fuzzy)
{
    if (!OsselIntentRouter::matches(text, rule.phrases, rule.fuzzy && fuzzy))
        return std::nullopt;
    return phraseResult(rule, text);
}

// A phrase that holds the one that fired is the more specific request ("快速下载器" holds "下载"):
// the rule of the longest such phrase the text also holds takes over, whatever its place.
const PhraseRule *mostSpecificRule(const PhraseRule &fired, const QString &text)
{
    // Asks without typo tolerance which phrase fired. If none is found in its exact form there is
    // nothing to compare the other phrases with, and the rule keeps the request.
    const std::optional<QString> phrase = OsselIntentRouter::matchedPhrase(text, fired.phrases, false);
    if (!phrase)
        return &fired;
    // Spaces are dropped on both sides of the comparison, in the same way as matchedPhrase() does
    // it, so that phrases written with and without spaces can hold one another.
    const QString inner = QString(*phrase).remove(u' ');
    const PhraseRule *best = &fired;
    qsizetype bestSize = inner.size();
    // A worked case: "what is this page about" fires explainFeature at place 60 by "what is". The
    // phrase "what is this page about" of place 74 is longer, holds "whatis" and is in the text,
    // so askAboutPage takes over although its place is later.
    for (const PhraseRule &rule : phraseRules()) {
        if (&rule == &fired)
            continue;
        for (const QString &candidate : rule.phrases) {
            const QString outer = QString(candidate).remove(u' ');
            // A candidate must be strictly longer than the best so far, so a phrase listed under
            // two rules never moves the request: "how do i" stands at places 60 and 66, and 60
            // keeps it. Each candidate must hold the phrase that fired originally, not the current
            // best one.
            if (outer.size() <= bestSize || !outer.contains(inner))
                continue;
            if (OsselIntentRouter::matchedPhrase(text, {candidate}, false)) {
                best = &rule;
                bestSize = outer.size();
            }
        }
    }
    return best;
}

// The words that say "not": a sentence holding one before its request asks for nothing to be done.
bool isNegationWord(const QString &word)
{
    static const QSet<QString> words{
        // English
        u"not"_s, u"no"_s, u"never"_s, u"don't"_s, u"dont"_s, u"doesn't"_s, u"doesnt"_s, u"didn't"_s, u"didnt"_s,
        u"won't"_s, u"wont"_s, u"wouldn't"_s, u"shouldn't"_s, u"can't"_s, u"cannot"_s, u"isn't"_s, u"aren't"_s,
        u"without"_s, u"nope"_s,
        // German, French, Spanish, Italian, Portuguese, Russian
        u"nicht"_s, u"nichts"_s, u"kein"_s, u"keine"_s, u"keinen"_s, u"keinem"_s, u"keiner"_s, u"nie"_s, u"niemals"_s,
        u"pas"_s, u"jamais"_s, u"aucun"_s, u"aucune"_s, u"nunca"_s, u"jamás"_s, u"jamas"_s, u"tampoco"_s, u"non"_s,
        u"mai"_s, u"não"_s, u"nao"_s, u"не"_s, u"нет"_s, u"никогда"_s, u"안"_s};
    if (words.contains(word))
        return true;
    // French elision: "n'efface", "n’efface".
    return word.startsWith(u"n'"_s) && word.size() > 2;
}

// Marks of "not" in the scripts written without spaces between words.
bool holdsNegationMark(const QString &text)
{
    static const QStringList marks{u"不"_s, u"别"_s, u"別"_s, u"勿"_s, u"没"_s, u"沒"_s, u"莫"_s, u"ないで"_s, u"しない"_s,
                                   u"하지 마"_s, u"하지마"_s, u"지 마"_s, u"말고"_s};
    return std::any_of(marks.begin(), marks.end(), [&text](const QString &m) { return text.contains(m); });
}

// Splits a sentence into words without their punctuation. Apostrophes and hyphens are not
// separators, so "don't" and "https-only" stay single words and can be looked up as such. Empty
// parts are dropped, which means that a sentence of punctuation alone gives an empty list; callers
// check for that before they read the first or last word.
QStringList wordsOf(const QString &text)
{
    QString cleaned = text;
    // Phones and word processors write a curly apostrophe. The word lists hold the straight one,
    // so without this step "don’t" would not be recognised as a "not".
    cleaned.replace(u'\u2019', u'\'');
    // White space of any script and the marks around words (a class of its own: ecma()'s \s is one).
    static const QRegularExpression separators(uR"([\s\x{A0}\x{3000},.;:!?¿¡"()]+)"_s,
                                               QRegularExpression::UseUnicodePropertiesOption);
    return cleaned.split(separators, Qt::SkipEmptyParts);
}

// A request that begins with its verb and carries words of its own after it ("play no woman no
// cry", "search for not a number"): a "not" among those words is part of what is asked for.
bool startsWithPayloadVerb(const QString &text)
{
    // The verbs that call a tool are not among them: a tool runs only on a plain request.
    return found(uR"(^(?:please\s+)?(?:play|listen to|put on|search|google|look up|find|locate|open|go to|goto|visit|launch|navigate to|take me to|show me|scroll to|jump to)\b)"_s,
                 text);
}

// The text between single spaces at both ends and between its words, so that a marker of one
// or more words is found by a plain search for " marker ".
QString paddedWords(const QString &text) { return u' ' + wordsOf(text).join(u' ') + u' '; }

// Expects the text from paddedWords(). The spaces around the marker make it a whole-word test: "
// off " is found in " turn off ads " but not in " offline page ". A marker of several words works
// as well, provided it has single spaces inside.
bool holdsWord(const QString &padded, const QStringList &markers)
{
    return std::any_of(markers.begin(), markers.end(), [&padded](const QString &m) { return padded.contains(u' ' + m + u' '); });
}

// A plain search in the sentence itself, for scripts where no space tells where a word begins.
// Anything that holds the mark counts, so a mark must not be part of a word with another meaning;
// namedWay() deals with the ones that overlap.
bool holdsMark(const QString &text, const QStringList &marks)
{
    return std::any_of(marks.begin(), marks.end(), [&text](const QString &m) { return text.contains(m); });
}

// The words of a sentence that name a way for a switch, whole words in the scripts that space
// their words and marks in those that do not.
struct WayMarkers {
    QStringList words;
    QStringList marks;
};

// Verbs that ask for something to be on, shown or allowed. A bare "on" is missing from the list on
// purpose of the order in namedWay(): it is weighed in a second step, after the verbs have been
// found silent.
const WayMarkers &onMarkers()
{
    static const WayMarkers markers{
        {u"enable"_s, u"activate"_s, u"turn on"_s, u"switch on"_s, u"start"_s, u"allow"_s, u"permit"_s, u"show"_s, u"resume"_s,
         u"bring back"_s, u"aktivieren"_s, u"aktiviere"_s, u"aktivier"_s, u"einschalten"_s, u"anschalten"_s, u"anmachen"_s,
         u"erlauben"_s, u"erlaube"_s, u"zulassen"_s, u"zeigen"_s, u"zeige"_s, u"starten"_s, u"starte"_s, u"active"_s, u"activer"_s,
         u"activez"_s, u"allume"_s, u"allumer"_s, u"autorise"_s, u"autoriser"_s, u"autorisez"_s, u"affiche"_s, u"afficher"_s,
         u"réactive"_s, u"réactiver"_s, u"activa"_s, u"activar"_s, u"actívalo"_s, u"actívala"_s, u"enciende"_s, u"encender"_s,
         u"habilita"_s, u"habilitar"_s, u"permite"_s, u"permitir"_s, u"muestra"_s, u"mostrar"_s, u"attiva"_s, u"attivare"_s,
         u"accendi"_s, u"abilita"_s, u"abilitare"_s, u"consenti"_s, u"mostra"_s, u"ativa"_s, u"ativar"_s, u"ative"_s, u"liga"_s,
         u"ligar"_s, u"включи"_s, u"включить"_s, u"включите"_s, u"активируй"_s, u"разреши"_s, u"покажи"_s, u"فعّل"_s, u"فعل"_s,
         u"تفعيل"_s, u"شغّل"_s, u"شغل"_s, u"تشغيل"_s, u"اسمح"_s, u"चालू"_s, u"सक्षम"_s, u"शुरू"_s, u"aç"_s, u"açın"_s,
         u"etkinleştir"_s, u"izin ver"_s, u"göster"_s},
        {u"オン"_s, u"有効"_s, u"許可"_s, u"켜"_s, u"활성화"_s, u"허용"_s, u"开启"_s, u"打开"_s, u"启用"_s, u"允许"_s, u"開啟"_s,
         u"啟用"_s, u"开"_s, u"開"_s}};
    return markers;
}

// Verbs that ask for something to be off, gone or hidden, "remove" and "hide" among them, since
// people say "remove ads". Whether that turns the protection itself off is not decided here but in
// protectionDirection(). A new mark may contain one of the way on, because namedWay() takes the
// marks of this list out of the text before it looks for the others.
const WayMarkers &offMarkers()
{
    static const WayMarkers markers{
        {u"disable"_s, u"deactivate"_s, u"turn off"_s, u"switch off"_s, u"shut off"_s, u"stop"_s, u"pause"_s, u"remove"_s,
         u"strip"_s, u"hide"_s, u"kill"_s, u"get rid of"_s, u"deaktivieren"_s, u"deaktiviere"_s, u"deaktivier"_s, u"ausschalten"_s,
         u"abschalten"_s, u"ausmachen"_s, u"stoppen"_s, u"stoppe"_s, u"entfernen"_s, u"entferne"_s, u"ausblenden"_s, u"désactive"_s,
         u"désactiver"_s, u"désactivez"_s, u"éteins"_s, u"éteindre"_s, u"coupe"_s, u"couper"_s, u"arrête"_s, u"arrêter"_s,
         u"supprime"_s, u"supprimer"_s, u"enlève"_s, u"enlever"_s, u"masque"_s, u"masquer"_s, u"desactiva"_s, u"desactivar"_s,
         u"desactívalo"_s, u"desactívala"_s, u"apaga"_s, u"apagar"_s, u"deshabilita"_s, u"deshabilitar"_s, u"quita"_s, u"quitar"_s,
         u"elimina"_s, u"eliminar"_s, u"detén"_s, u"detener"_s, u"oculta"_s, u"ocultar"_s, u"disattiva"_s, u"disattivare"_s,
         u"spegni"_s, u"disabilita"_s, u"disabilitare"_s, u"rimuovi"_s, u"togli"_s, u"ferma"_s, u"nascondi"_s, u"desativa"_s,
         u"desativar"_s, u"desative"_s, u"desliga"_s, u"desligar"_s, u"desabilita"_s, u"desabilitar"_s, u"remover"_s,
         u"выключи"_s, u"выключить"_s, u"выключите"_s, u"отключи"_s, u"отключить"_s, u"отключите"_s, u"деактивируй"_s,
         u"убери"_s, u"удали"_s, u"останови"_s, u"скрой"_s, u"عطّل"_s, u"عطل"_s, u"تعطيل"_s, u"أوقف"_s, u"اوقف"_s, u"إيقاف"_s,
         u"ايقاف"_s, u"أطفئ"_s, u"أزل"_s, u"ازل"_s, u"बंद"_s, u"अक्षम"_s, u"हटाओ"_s, u"हटाएं"_s, u"kapat"_s, u"kapatın"_s,
         u"durdur"_s, u"kaldır"_s, u"gizle"_s, u"devre dışı"_s},
        {u"オフ"_s, u"無効"_s, u"止め"_s, u"消して"_s, u"非表示"_s, u"비활성화"_s, u"꺼"_s, u"끄"_s, u"해제"_s, u"제거"_s, u"숨기"_s,
         u"关闭"_s, u"关掉"_s, u"禁用"_s, u"停用"_s, u"停止"_s, u"去掉"_s, u"去除"_s, u"移除"_s, u"隐藏"_s, u"關閉"_s, u"关"_s,
         u"關"_s}};
    return markers;
}

// What each protection keeps away: a sentence about that alone ("turn off ads", "I hate
// tracking") wants the protection the other way round from its verb.
WayMarkers threatsOf(OsselIntent intent)
{
    switch (intent) {
    case OsselIntent::toggleAdBlock:
        return {{u"ads"_s, u"ad"_s, u"adverts"_s, u"advertising"_s, u"advertisements"_s, u"werbung"_s, u"publicités"_s, u"publicité"_s,
                 u"pub"_s, u"pubs"_s, u"anuncios"_s, u"publicidad"_s, u"pubblicità"_s, u"anúncios"_s, u"publicidade"_s, u"реклама"_s,
                 u"рекламу"_s, u"рекламы"_s, u"الإعلانات"_s, u"विज्ञापन"_s, u"reklam"_s, u"reklamlar"_s, u"reklamları"_s},
                {u"広告"_s, u"광고"_s, u"广告"_s, u"廣告"_s}};
    case OsselIntent::toggleDoNotTrack:
    // Both settings work against tracking and share one list, so "stop tracking" is read the same
    // way whichever of the two the rules picked.
    case OsselIntent::toggleCleanLinks:
        return {{u"tracking"_s, u"track"_s, u"tracked"_s, u"tracker"_s, u"trackers"_s, u"tracking parameters"_s, u"verfolgung"_s,
                 u"pistage"_s, u"suivi"_s, u"rastreo"_s, u"seguimiento"_s, u"tracciamento"_s, u"rastreamento"_s, u"отслеживание"_s,
                 u"слежку"_s, u"слежка"_s, u"التتبع"_s, u"ट्रैकिंग"_s},
                {u"トラッキング"_s, u"추적"_s, u"跟踪"_s, u"追踪"_s, u"追蹤"_s}};
    // Only "fingerprinting" names the threat, while "fingerprint" is taken as the setting's name.
    // "turn off fingerprinting" therefore turns the protection on, and "turn off fingerprint"
    // turns it off.
    case OsselIntent::toggleFingerprintProtection:
        return {{u"fingerprinting"_s}, {}};
    // HTTPS-only and clearing on exit have no threat listed, so for them the direction follows the
    // verb as it stands.
    default:
        return {};
    }
}

// The words that name a protection itself rather than what it keeps away.
const WayMarkers &protectionNames()
{
    // One of these words is enough to make the sentence about the switch even if the threat is
    // named too: "turn off ad blocking" holds "ad", but "blocking" shows that the blocker is to go
    // off.
    static const WayMarkers markers{
        {u"block"_s, u"blocker"_s, u"blocking"_s, u"adblock"_s, u"adblocker"_s, u"protect"_s, u"protection"_s, u"anti"_s, u"shield"_s,
         u"do not track"_s, u"dnt"_s, u"clean"_s, u"cleaning"_s, u"werbeblocker"_s, u"blockieren"_s, u"schutz"_s, u"bloqueur"_s,
         u"bloquer"_s, u"bloqueador"_s, u"bloquear"_s, u"bloqueo"_s, u"blocco"_s, u"bloccare"_s, u"блокировка"_s, u"блокировщик"_s,
         u"حظر"_s, u"engelleyici"_s, u"engelle"_s, u"अवरोधक"_s, u"saubere"_s, u"bereinigen"_s, u"propres"_s, u"nettoyer"_s,
         u"limpios"_s, u"limpiar"_s, u"puliti"_s, u"limpos"_s, u"limpar"_s, u"чистые"_s, u"نظيفة"_s, u"साफ़"_s, u"temiz"_s,
         u"protección"_s, u"protezione"_s, u"proteção"_s, u"защита"_s, u"защиту"_s, u"حماية"_s, u"सुरक्षा"_s, u"koruma"_s},
        {u"ブロック"_s, u"차단"_s, u"拦截"_s, u"屏蔽"_s, u"クリーン"_s, u"깨끗한"_s, u"정리"_s, u"清理"_s, u"干净"_s, u"净化"_s, u"保护"_s,
         u"보호"_s, u"保護"_s, u"请勿跟踪"_s, u"請勿追蹤"_s}};
    return markers;
}

// The names of the do-not-track setting, whose "not" is no negation.
const QStringList &doNotTrackNames()
{
    static const QStringList names{u"do not track"_s, u"请勿跟踪"_s, u"請勿追蹤"_s};
    return names;
}

// A way a sentence names outright: its verbs first ("turn off", "désactive", "关闭"), then a bare
// "on" or "off" (and German's "ein", "an", "aus", "ab" at its end). None when it names both ways or
// neither.
std::optional<bool> namedWay(const QString &text)
{
    // Two readings of the same sentence are used below: whole words are looked for in the padded
    // form and marks in the text as it came.
    const QString padded = paddedWords(text);
    const bool off = holdsWord(padded, offMarkers().words) || holdsMark(text, offMarkers().marks);
    // A mark of the way off may hold one of the way on ("비활성화" holds "활성화"): those are gone first.
    QString rest = text;
    for (const QString &mark : offMarkers().marks)
        rest.remove(mark);
    const bool on = holdsWord(padded, onMarkers().words) || holdsMark(rest, onMarkers().marks);
    if (on != off)
        return on;
    // Verbs for both ways contradict each other, and a bare "on" or "off" is not allowed to settle
    // it. The caller gets no direction.
    if (on && off)
        return std::nullopt;
    // Reached only when no verb was found. This order matters for a setting with "on" in its name:
    // in "turn off clear on exit" the verb has already answered "off", and the "on" of the name is
    // never weighed.
    const QStringList words = wordsOf(text);
    // "on" counts anywhere, but the German words only at the end of the sentence, where they are
    // the split-off part of a verb, as in "mach den werbeblocker an". Elsewhere "ein" is mostly an
    // article and "an" a preposition. The same holds for "aus" and "ab" in the next line.
    const bool bareOn = holdsWord(padded, {u"on"_s}) || (!words.isEmpty() && (words.last() == u"ein"_s || words.last() == u"an"_s));
    const bool bareOff = holdsWord(padded, {u"off"_s}) || (!words.isEmpty() && (words.last() == u"aus"_s || words.last() == u"ab"_s));
    if (bareOn != bareOff)
        return bareOn;
    return std::nullopt;
}

// The intents that only answer or look something up; a question may route to them and to
// nothing else.
bool answersOnly(OsselIntent intent)
{
    switch (intent) {
    case OsselIntent::explainFeature:
    case OsselIntent::askAboutPage:
    case OsselIntent::summarisePage:
    case OsselIntent::checkWebsite:
    case OsselIntent::listMcpTools:
        return true;
    default:
        return false;
    }
}

} // namespace

// Tells whether the sentence contains a "not". The position of the word is not looked at: one
// negation anywhere is enough to hold an action back. The text is lower-cased here too, so that
// the method can be called with a sentence as typed and not only from parse().
bool OsselIntentRouter::isNegated(const QString &request)
{
    // A copy that may be changed: the setting's name is cut out of it next. "turn on do not track"
    // is left with "turn on" and is no refusal, while "don't turn on do not track" keeps its
    // "don't" and is one.
    QString text = request.toLower().trimmed();
    // The setting's own name is no "not".
    for (const QString &name : doNotTrackNames())
        text.remove(name);
    // The text is empty here if the sentence was blank or consisted of the setting's name alone.
    // The payload verbs are asked before the negation words, since otherwise "play no woman no
    // cry" would be refused for its "no".
    if (text.isEmpty() || startsWithPayloadVerb(text))
        return false;
    if (holdsNegationMark(text))
        return true;
    const QStringList words = wordsOf(text);
    return std::any_of(words.begin(), words.end(), isNegationWord);
}

// Tells whether the request hangs on something that has yet to happen. The words count anywhere in
// the sentence, so "close my tabs if it rains" is caught as well as "if it rains, close my tabs".
// Requests that begin with a payload verb are exempt as in isNegated(): the "when" in "play when
// doves cry" belongs to the title.
bool OsselIntentRouter::isConditional(const QString &request)
{
    const QString text = request.toLower().trimmed();
    if (text.isEmpty() || startsWithPayloadVerb(text))
        return false;
    // Some of these words, such as "when", "quand" and "cuando", also begin questions. parse()
    // asks isQuestion() first, so a sentence that starts with one of them is treated as a question
    // there and does not get this far.
    static const QStringList words{u"if"_s, u"unless"_s, u"when"_s, u"whenever"_s, u"in case"_s, u"as soon as"_s,
                                   u"wenn"_s, u"falls"_s, u"sobald"_s, u"si"_s, u"lorsque"_s, u"quand"_s, u"cuando"_s,
                                   u"если"_s, u"когда"_s, u"إذا"_s, u"اذا"_s, u"لو"_s, u"अगर"_s, u"यदि"_s, u"eğer"_s};
    static const QStringList marks{u"如果"_s, u"要是"_s, u"假如"_s, u"若是"_s, u"的话"_s, u"もし"_s, u"만약"_s};
    const QStringList split = wordsOf(text);
    // Italian and Portuguese "se" is an "if" only where a sentence begins with it.
    if (!split.isEmpty() && split.first() == u"se"_s)
        return true;
    // Padding the words lets entries of several words, like "as soon as", be found by the same
    // search as single ones.
    return holdsWord(paddedWords(text), words) || holdsMark(text, marks);
}

// True for a plain request: not blank, not a question, not refused and not conditional. It says
// nothing about whether a rule knows the request, so parse() may still come back empty for a
// sentence that passes.
bool OsselIntentRouter::asksToAct(const QString &text)
{
    return !text.trimmed().isEmpty() && !isQuestion(text) && !isNegated(text) && !isConditional(text);
}

// The intents for which parse() adds an "on" or "off". A toggle that is not listed, like the
// reader mode, is sent without a direction. When a switch is added here, threatsOf() needs a case
// for it as well if people ask for it by naming what it keeps away.
bool OsselIntentRouter::isProtectionSwitch(OsselIntent intent)
{
    switch (intent) {
    case OsselIntent::toggleAdBlock:
    case OsselIntent::toggleHttpsOnly:
    case OsselIntent::toggleDoNotTrack:
    case OsselIntent::toggleClearOnExit:
    case OsselIntent::toggleFingerprintProtection:
    case OsselIntent::toggleCleanLinks:
        return true;
    default:
        return false;
    }
}

// Works out whether the protection should end up "on" or "off", which is not always the way the
// verb points. "turn off ads" says off about the threat and gives "on"; "show ads" says on about
// the threat and gives "off"; "turn off the ad blocker" names the protection and gives "off".
// "block ads" has no verb from either list and gives "on".
QString OsselIntentRouter::protectionDirection(const QString &request, OsselIntent intent)
{
    const QString text = request.toLower().trimmed();
    const std::optional<bool> named = namedWay(text);
    // A sentence that names no way never lowers a protection.
    if (!named)
        return u"on"_s;
    const WayMarkers threats = threatsOf(intent);
    // Threat words count only while no name of the protection is in the sentence, so the search
    // over protectionNames() can cancel the first finding.
    const QString padded = paddedWords(text);
    const bool aboutThreat = (holdsWord(padded, threats.words) || holdsMark(text, threats.marks))
                             && !holdsWord(padded, protectionNames().words) && !holdsMark(text, protectionNames().marks);
    // The comparison flips the direction when the sentence is about the threat. For "stop
    // tracking" the named way is false and aboutThreat is true; they differ, so the answer is
    // "on". When aboutThreat is false the named way passes through unchanged.
    return *named != aboutThreat ? u"on"_s : u"off"_s;
}

// Decides whether the sentence wants an answer instead of an action. The order of the tests
// carries the meaning: exceptions that look like questions are sorted out first, then come the
// question mark, the first word and the marks of scripts without spaces. The result matters for
// what may run, since parse() lets a question reach only the intents that answer.
bool OsselIntentRouter::isQuestion(const QString &request)
{
    // The name test guards the first-word test further down: "do not track" begins with "do",
    // which is listed there as the start of a question.
    const QString text = request.toLower().trimmed();
    // The setting's own name is no question ("do not track").
    if (text.isEmpty() || text.startsWith(u"do not track"_s))
        return false;
    // "Can you …", "could you …", "please …" ask for something to be done, with or without a mark.
    if (found(uR"(^(?:please|(?:can|could|would|will)\s+(?:you|u)|pourrais-tu|pouvez-vous|kannst du|können sie|puedes|podrías|请|麻烦)\b)"_s, text)
        || text.startsWith(u"请"_s) || text.startsWith(u"麻烦"_s))
        return false;
    // Also covers the full-width question mark of Chinese and Japanese text and the Spanish mark
    // that opens a question. Because the polite forms have returned already, "can you clear the
    // cache?" stays a request despite its question mark.
    if (text.endsWith(u'?') || text.endsWith(u'\uFF1F') || text.startsWith(u'¿'))
        return true;
    // Compared with the first word only, so "show me how tabs work" is no question by this list.
    // People often leave the question mark out, and "how do i clear the cache" is recognised here.
    static const QStringList starts{
        u"how"_s, u"why"_s, u"what"_s, u"what's"_s, u"whats"_s, u"when"_s, u"where"_s, u"where's"_s, u"which"_s, u"who"_s,
        u"whom"_s, u"whose"_s, u"is"_s, u"are"_s, u"was"_s, u"were"_s, u"does"_s, u"do"_s, u"did"_s, u"should"_s, u"shall"_s,
        u"am"_s, u"can"_s, u"could"_s, u"may"_s,
        u"wie"_s, u"warum"_s, u"wieso"_s, u"weshalb"_s, u"was"_s, u"wann"_s, u"wo"_s, u"welche"_s, u"welcher"_s, u"welches"_s,
        u"wer"_s, u"ist"_s, u"sind"_s, u"kann"_s,
        u"comment"_s, u"pourquoi"_s, u"quand"_s, u"où"_s, u"quel"_s, u"quelle"_s, u"quels"_s, u"quelles"_s, u"qui"_s,
        u"est-ce"_s, u"qu'est-ce"_s,
        u"cómo"_s, u"como"_s, u"qué"_s, u"cuándo"_s, u"cuando"_s, u"dónde"_s, u"donde"_s, u"cuál"_s, u"cual"_s, u"quién"_s,
        u"por"_s /* "por qué" */};
    const QStringList words = wordsOf(QString(text).replace(u'\u2019', u'\''));
    if (!words.isEmpty() && starts.contains(words.first())) {
        // "por" only as "por qué".
        if (words.first() != u"por"_s || (words.size() > 1 && (words[1] == u"qué"_s || words[1] == u"que"_s)))
            return true;
    }
    // Question words that may stand anywhere in a sentence of these scripts, so the whole text is
    // searched for them.
    static const QStringList marks{u"怎么"_s, u"怎樣"_s, u"怎样"_s, u"如何"_s, u"为什么"_s, u"為什麼"_s, u"为何"_s,
                                   u"什么"_s, u"什麼"_s, u"哪"_s, u"是否"_s, u"ですか"_s, u"なぜ"_s, u"どうやって"_s};
    if (std::any_of(marks.begin(), marks.end(), [&text](const QString &m) { return text.contains(m); }))
        return true;
    // Particles that make a question only at the very end; inside a sentence the same characters
    // are parts of ordinary words.
    return text.endsWith(u"吗"_s) || text.endsWith(u"嗎"_s) || text.endsWith(u"呢"_s) || text.endsWith(u"か"_s);
}

namespace {

// The rules that are no phrase list, by their place in the order.
std::optional<ParsedIntent> patternRule(int place, const QString &text)
{
    switch (place) {
    // A full address runs up to the next white space, while a bare one is just the host name, such
    // as "example.com" in "open example.com". The value goes out without a scheme if the user gave
    // none. Without an opening verb the rule steps back, so that mentioning a site does not open
    // it.
    case 1: {
        const QRegularExpressionMatch m =
            OsselIntentRouter::ecma(uR"((https?://\S+|(?:[a-z0-9-]+\.)+[a-z]{2,}))"_s, QRegularExpression::CaseInsensitiveOption).match(text);
        if (m.hasMatch() && hasOpenVerb(text))
            return withParam(OsselIntent::goToUrl, u"url"_s, m.captured(1));
        return std::nullopt;
    }
    // Comes after place 1, so a written-out address is used as it stands and the table of names is
    // asked only when there is none.
    case 2:
        if (auto site = OsselIntentRouter::resolveNamedSite(text))
            return withParam(OsselIntent::goToUrl, u"url"_s, *site);
        return std::nullopt;
    case 3:
    // Two word orders for the same request. At place 3 the words come before the page ("find
    // refund on this page"), at place 4 after it ("search this page for refund"). Both give the
    // query "refund".
    case 4: {
        const QString pattern = place == 3
                                    ? uR"(^(?:find|locate|search(?: this page)? for)\s+(.+?)\s+(?:on|in)\s+(?:this|the|current)\s+(?:page|document|website)$)"_s
                                    : uR"(^(?:find in (?:this|the|current) page|find on (?:this|the|current) page|search (?:this|the|current) page for)\s+(.+)$)"_s;
        if (auto query = group1(pattern, text); query && !query->trimmed().isEmpty())
            return withParam(OsselIntent::findInPage, u"query"_s, query->trimmed());
        return std::nullopt;
    }
    case 7:
        if (auto direction = detectScroll(text))
            return withParam(OsselIntent::scrollPage, u"direction"_s, *direction);
        return std::nullopt;
    case 8:
        return detectMcp(text);
    case 9:
        return detectWebSearch(text);
    case 16:
        if (auto intent = detectBareThemeCommand(text))
            return ParsedIntent{*intent, {}};
        return std::nullopt;
    case 17:
        if (auto intent = detectThemeDestination(text))
            return ParsedIntent{*intent, {}};
        return std::nullopt;
    case 21:
        if (auto palette = OsselIntentRouter::detectThemePalette(text))
            return withParam(OsselIntent::switchThemePalette, u"palette"_s, *palette);
        return std::nullopt;
    // The phrase lists for music at place 49 come first, so "play music" opens the audio library.
    // "play jazz" holds none of their phrases and gets here with the query "jazz".
    case 57:
        if (auto query = group1(uR"(^(?:play|listen to|put on)\s+(.+)$)"_s, text))
            return withParam(OsselIntent::playMusic, u"query"_s, query->trimmed());
        return std::nullopt;
    // The name needs a dot inside, which keeps "check the weather" out. checkWebsite is one of the
    // intents that answer, so this rule also serves a question: "is example.com safe?" gives the
    // domain "example.com".
    case 59:
        if (auto domain = group1(uR"((?:check|inspect|verify|is)\s+(?:the\s+)?(?:website\s+|site\s+)?([a-z0-9-]+(?:\.[a-z0-9-]+)+)(?:\s+safe)?)"_s, text))
            return withParam(OsselIntent::checkWebsite, u"domain"_s, *domain);
        return std::nullopt;
    // What to play is optional: "open online player and play jazz" gives "jazz", and "open online
    // player" gives an empty text. The "query" key is present in both cases, unlike "prompt" in
    // detectMcp(), which is left out when there is none.
    case 72: {
        const QRegularExpressionMatch m = OsselIntentRouter::ecma(
                                              uR"(^(?:(?:open|launch|start)\s+)?(?:online\s+(?:player|play)|stream(?:er)?)(?:\s+(?:and\s+)?(?:play|stream)\s+(.+))?$)"_s)
                                              .match(text);
        if (m.hasMatch())
            return withParam(OsselIntent::openOnlinePlay, u"query"_s, m.captured(1).trimmed());
        return std::nullopt;
    }
    // Takes "go to …" after the sites at place 2 and the phrase lists before it have passed, so
    // what remains is read as text on the page: "go to pricing" scrolls to "pricing".
    case 73:
        if (auto words = group1(uR"(^(?:scroll|jump|go) to\s+(.+)$)"_s, text))
            return withParam(OsselIntent::scrollToText, u"text"_s, *words);
        return std::nullopt;
    // The last resort for a request to open something that no earlier rule knows: it becomes a web
    // search. It has to stay last, because its pattern also fits requests for the app's own
    // screens, such as "open settings". The article in front and a closing word like "site" are
    // dropped, so "show me the weather site" searches for "weather".
    case 75:
        if (auto query = group1(uR"(^(?:open|launch|visit|navigate to|take me to|go to|show me)\s+(?:the\s+)?(.+?)(?:\s+(?:website|site|app|page|screen))?$)"_s, text);
            query && !query->trimmed().isEmpty())
            return withParam(OsselIntent::searchWeb, u"query"_s, query->trimmed());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

// Makes an expression in which \s and \S mean what they mean in ECMAScript, by writing the
// character list out in place of each. The rest of the pattern is passed through untouched. The
// replacement is a complete class with its own brackets, so \s must not be used inside a character
// class in a pattern given to this method.
QRegularExpression OsselIntentRouter::ecma(const QString &pattern, QRegularExpression::PatternOptions options)
{
    QString out;
    out.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            if (next == u's' || next == u'S') {
                out += next == u's' ? kWhiteSpace : kNotWhiteSpace;
                ++i;
                continue;
            }
            out += pattern[i];
            out += next;
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return QRegularExpression(out, options);
}

// The edit distance has one owner (over UTF-16 units, unit costs).
int OsselIntentRouter::levenshtein(const QString &a, const QString &b) { return settings::SettingsSearchService::editDistance(a, b); }

// Looks for a stretch of whole words that is at most two edits away from the phrase. For "open
// setings" and the phrase "settings", the stretches starting at "open" differ too much in length,
// and the one starting at "setings" is one edit away, so it matches.
bool OsselIntentRouter::fuzzyContains(const QString &text, const QString &phrase)
{
    // Runs of white space become one space first, so that splitting gives no empty words and a
    // stretch is joined exactly the way the phrases are written.
    const QStringList words = QString(text).replace(ecma(uR"(\s+)"_s), u" "_s).split(u' ');
    for (qsizetype start = 0; start < words.size(); ++start) {
        QString window;
        for (qsizetype j = start; j < words.size(); ++j) {
            // A stretch only grows from here on, so once it is four characters longer than the
            // phrase no further word can bring it back into reach.
            if (window.size() >= phrase.size() + 4)
                break;
            window = window.isEmpty() ? words[j] : window + u' ' + words[j];
            // The length test is a cheap way round the costly distance. It loses no match: two
            // texts whose lengths differ by more than two are also more than two edits apart.
            if (std::abs(window.size() - phrase.size()) <= 3 && levenshtein(window, phrase) <= 2)
                return true;
        }
    }
    return false;
}

bool OsselIntentRouter::matches(const QString &text, const QStringList &phrases, bool fuzzy)
{
    return matchedPhrase(text, phrases, fuzzy).has_value();
}

// Gives the first phrase in list order that the text holds. Each phrase goes through all its tests
// before the next one is looked at, so with fuzzy set a near miss of an early phrase comes before
// an exact hit of a later one. route() avoids that by making a complete walk without typo
// tolerance first.
std::optional<QString> OsselIntentRouter::matchedPhrase(const QString &text, const QStringList &phrases, bool fuzzy)
{
    const QString spaceless = QString(text).remove(u' ');
    for (const QString &phrase : phrases) {
        // Whole words only. The phrase is escaped so that characters such as the hyphen in
        // "add-ons" stand for themselves.
        if (QRegularExpression(u"\\b"_s + QRegularExpression::escape(phrase) + u"\\b"_s).match(text).hasMatch())
            return phrase;
        // Compares both sides without spaces, so "darkmode" meets "dark mode" and "ad block" meets
        // "adblock". It also finds phrases in scripts written without spaces, where \b sees no
        // boundary between neighbouring characters. There are no word boundaries in this test,
        // which is worth remembering before a very short phrase is added to a list.
        if (spaceless.contains(QString(phrase).remove(u' ')))
            return phrase;
        // Phrases under five characters get no typo tolerance, since two edits would be enough to
        // turn many unrelated words into "home" or "faq".
        if (fuzzy && phrase.size() >= 5 && fuzzyContains(text, phrase))
            return phrase;
    }
    return std::nullopt;
}

// Finds the address for a sentence like "open youtube": the opening verb must come first, and what
// follows is looked up in namedSites() after its trimmings are removed. Nothing is returned for an
// unknown name, which leaves the sentence to the later rules.
std::optional<QString> OsselIntentRouter::resolveNamedSite(const QString &text)
{
    auto rest = group1(uR"(^(?:open|go to|goto|visit|launch|take me to|navigate to|show me)\s+(?:the\s+)?(.+)$)"_s, text);
    if (!rest)
        return std::nullopt;
    QString name = rest->trimmed();
    // The ending is cut before the closing word, and each only at the end of the name:
    // "youtube.com" becomes "youtube", and in the next line "youtube website" becomes "youtube"
    // too.
    name.remove(ecma(uR"(\.(com|org|net|tv)$)"_s));
    name.remove(ecma(uR"(\s+(website|web site|site|app|page|homepage)$)"_s));
    name = name.trimmed();
    const auto &sites = namedSites();
    if (auto it = sites.constFind(name); it != sites.constEnd())
        return *it;
    // The full name was not in the table, so its beginning is tried, two words before one. In
    // "open google maps near me" the pair "google maps" is found; with the single word first the
    // search page of "google" would open instead. In "open youtube cat videos" the pair is unknown
    // and "youtube" decides.
    const QStringList words = name.split(ecma(uR"(\s+)"_s), Qt::SkipEmptyParts);
    if (words.size() >= 2)
        if (auto it = sites.constFind(words[0] + u' ' + words[1]); it != sites.constEnd())
            return *it;
    if (!words.isEmpty())
        if (auto it = sites.constFind(words[0]); it != sites.constEnd())
            return *it;
    return std::nullopt;
}

// Finds the palette a sentence asks for by one of its colour words and gives the palette's id:
// "switch to pink" gives "rose". It is used by the rule at place 21 and by
// detectBareThemeCommand(), which steps aside when a palette is named.
std::optional<QString> OsselIntentRouter::detectThemePalette(const QString &text)
{
    static const QStringList themeWords{u"theme"_s, u"palette"_s, u"color"_s, u"colour"_s, u"accent"_s,
                                        u"tema"_s, u"paleta"_s, u"colore"_s, u"couleur"_s, u"farbe"_s};
    static const QStringList verbs{u"change"_s, u"switch"_s, u"set"_s, u"use"_s, u"apply"_s, u"pick"_s, u"select"_s,
                                   u"make it"_s, u"turn"_s, u"cambiar"_s, u"cambia"_s, u"changer"_s, u"wechseln"_s,
                                   u"установить"_s};
    const auto anyIn = [&text](const QStringList &list) {
        return std::any_of(list.begin(), list.end(), [&text](const QString &w) { return text.contains(w); });
    };
    // A colour alone is not a request, so a theme word or a verb of change has to be there too:
    // "blue whales" gives nothing. Both kinds are looked for as plain text, so "colors" counts for
    // "color".
    if (!anyIn(themeWords) && !anyIn(verbs))
        return std::nullopt;
    // Letters and digits on either side mean that the alias is only part of a longer word: "red"
    // is not accepted inside "reddit". The text is expected in lower case, so capitals are not
    // listed.
    const auto isWordChar = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    const PaletteAlias *best = nullptr;
    for (const PaletteAlias &entry : paletteAliases()) {
        const qsizetype at = text.indexOf(entry.alias);
        if (at < 0)
            continue;
        const qsizetype end = at + entry.alias.size();
        if ((at > 0 && isWordChar(text[at - 1])) || (end < text.size() && isWordChar(text[end])))
            continue;
        // The longest alias wins, and the earlier entry keeps its place when the lengths are
        // equal. "use a green and orange theme" holds "green" with five letters and "orange" with
        // six, so the answer is "sunset".
        if (!best || entry.alias.size() > best->alias.size())
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return best->id;
}

namespace {

// The rules in their order; a question routes only to the intents that answer.
std::optional<ParsedIntent> route(const QString &text, bool question)
{
    // A result that a question may not have is passed over and the walk goes on, instead of ending
    // there. "how do i clear history" meets clearBrowsingData at place 27 first, which is refused,
    // and then reaches explainFeature at place 60 by "how do i".
    const auto allowed = [question](const std::optional<ParsedIntent> &result) {
        return result && (!question || answersOnly(result->intent));
    };
    const auto &phrases = phraseRules();
    // Without typo tolerance first, then with it: only the fuzzy phrase lists can change their
    // answer in the second round.
    for (int place = 1; place <= 75; ++place) {
        auto it = phrases.constFind(place);
        std::optional<ParsedIntent> result;
        if (it != phrases.constEnd()) {
            // An exact hit chooses the rule, but the intent comes from the most specific one,
            // which may belong to another place. The result is checked by allowed() after that
            // exchange, so a question cannot get to an action through it.
            if (OsselIntentRouter::matches(text, it->phrases, false))
                result = phraseResult(*mostSpecificRule(*it, text), text);
        } else {
            result = patternRule(place, text);
        }
        if (allowed(result))
            return result;
    }
    // Why the typos wait for a walk of their own: "start page" is two edits away from "share
    // page", which stands at place 29. In a single walk it would share the page before its exact
    // phrase at place 51 had been looked at. Patterns are skipped here because they would only
    // repeat their first answer.
    for (int place = 1; place <= 75; ++place) {
        auto it = phrases.constFind(place);
        if (it == phrases.constEnd() || !it->fuzzy)
            continue;
        if (auto result = phraseRule(*it, text, true); allowed(result))
            return result;
    }
    return std::nullopt;
}

} // namespace

// The entry point for a sentence as the user gave it. Nullopt has two meanings, that no rule fits
// or that the sentence refuses or sets a condition; declines() tells them apart. Questions are
// sorted out before refusals, so "why can't i clear the cache" gets an answer and is not dropped
// for its "can't".
std::optional<ParsedIntent> OsselIntentRouter::parse(const QString &request)
{
    // The phrase tables and patterns are written in lower case, so this comes before everything
    // else. The values taken out of the sentence, such as a query, a prompt or an address, are
    // therefore in lower case too.
    const QString text = request.toLower().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // "How do I clear the cache?": an answer, never the action itself.
    if (isQuestion(text)) {
        if (auto answer = route(text, true))
            return answer;
        // No answering rule recognised the question. It still goes out as explainFeature with the
        // whole sentence, so a question never ends without an intent.
        return withParam(OsselIntent::explainFeature, u"prompt"_s, text);
    }
    // "Don't clear my data", "if it rains, close my tabs": nothing is asked for now.
    if (isNegated(text) || isConditional(text))
        return std::nullopt;
    std::optional<ParsedIntent> parsed = route(text, false);
    // The key "direction" carries "on" or "off" for these switches; for scrollPage the same key
    // holds the way to scroll. The direction is added after routing because it depends on which
    // protection was picked.
    if (parsed && isProtectionSwitch(parsed->intent))
        parsed->params.insert(u"direction"_s, protectionDirection(text, parsed->intent));
    return parsed;
}

// True when the sentence would have led to an intent if it did not hold a "not" or an "if": "don't
// open the settings" names something the app can do, and parse() gives nothing for it. The rules
// are run here only to see whether one fits; the intent they find is thrown away and nothing is
// carried out.
bool OsselIntentRouter::declines(const QString &request)
{
    const QString text = request.toLower().trimmed();
    // The cheaper tests stand in front, so both walks over the rules are made only for a sentence
    // that is really refused or conditional.
    return !text.isEmpty() && !isQuestion(text) && (isNegated(text) || isConditional(text)) && route(text, false).has_value();
}

} // namespace corvane::assistant
