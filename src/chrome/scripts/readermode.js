// Reader mode: the element that most looks like the article, cleaned of navigation, adverts and
// media clutter, in a plain document of its own. Runs once in the page's main document; the app
// hands in the bar's two texts in the user's language.
(function (labels) {
  var candidates = Array.prototype.slice.call(document.querySelectorAll(
    'article, main, section, [role="main"], .post, .entry, .article, .content'));
  var good = /article|content|post|entry|story|body-text|article-body/;
  var bad = /nav|sidebar|footer|header|comment|banner|ad|widget|menu|promo/;
  function score(el) {
    var s = 0;
    var tag = el.tagName.toLowerCase();
    if (tag === 'article' || tag === 'main' || tag === 'section') s += 30;
    var c = ((el.getAttribute('class') || '') + ' ' + (el.id || '')).toLowerCase();
    if (good.test(c)) s += 20;
    if (bad.test(c)) s -= 20;
    s += Math.min(30, String(el.innerText || '').trim().length / 80);
    return s;
  }
  var best = null, bestScore = -Infinity;
  candidates.forEach(function (el) {
    var s = score(el);
    if (s > bestScore) { best = el; bestScore = s; }
  });
  if (!best) best = document.body;
  var copy = best.cloneNode(true);
  var junk = 'script, style, iframe, noscript, svg, canvas, aside, nav, header, footer, '
    + '.ad, .ads, .banner, .sidebar, .related, .comments, .social, .promo, '
    + '[class*="ad-"], [class*="ads-"], [class*="sidebar"], [id*="ad-"]';
  Array.prototype.slice.call(copy.querySelectorAll(junk)).forEach(function (el) { el.remove(); });
  // The copy keeps no handlers of the page.
  Array.prototype.slice.call(copy.querySelectorAll('*')).concat([copy]).forEach(function (el) {
    Array.prototype.slice.call(el.attributes || []).forEach(function (a) {
      if (/^on/i.test(a.name)) el.removeAttribute(a.name);
    });
  });
  var content = copy.innerHTML;
  var title = document.title || '';
  var source = location.href;
  var dark = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
  var p = dark
    ? { bg: '#111111', text: '#E8E8E8', muted: '#888', accent: '#E5192A', link: '#E57373', code: '#1e1e1e' }
    : { bg: '#FAFAFA', text: '#1A1A1A', muted: '#666', accent: '#E5192A', link: '#C0392B', code: '#f0f0f0' };
  var css = '*{box-sizing:border-box;margin:0;padding:0}'
    + 'body{background:' + p.bg + ';color:' + p.text + ';font-family:-apple-system, BlinkMacSystemFont, \'Segoe UI\', Roboto, sans-serif;'
    + 'font-size:18px;line-height:1.7;padding:24px 20px 60px}'
    + '#_cv_reader_bar{display:flex;align-items:center;justify-content:space-between;padding:10px 0 14px;'
    + 'border-bottom:1px solid ' + p.muted + '33;margin-bottom:20px}'
    + '#_cv_reader_bar button{background:' + p.accent + ';color:#fff;border:none;border-radius:8px;padding:7px 14px;'
    + 'font-size:13px;font-weight:600;cursor:pointer}'
    + '#_cv_label{font-size:11px;color:' + p.muted + ';font-weight:600;text-transform:uppercase;letter-spacing:0.5px}'
    + '#_cv_source{font-size:11px;color:' + p.muted + ';margin-top:4px;word-break:break-all}'
    + 'h1{font-size:1.5em;font-weight:700;line-height:1.25;margin-bottom:12px}'
    + 'h2{font-size:1.2em;font-weight:600;margin:20px 0 8px}'
    + 'h3,h4{font-size:1.05em;font-weight:600;margin:16px 0 6px}'
    + 'p{margin-bottom:14px}a{color:' + p.link + ';text-decoration:none}'
    + 'img{max-width:100%;height:auto;border-radius:8px;margin:10px 0}'
    + 'blockquote{border-left:3px solid ' + p.accent + ';padding-left:14px;color:' + p.muted + ';margin:14px 0}'
    + 'pre,code{background:' + p.code + ';border-radius:6px;padding:2px 6px;font-size:0.85em}'
    + 'ul,ol{padding-left:22px;margin-bottom:14px}li{margin-bottom:4px}';
  document.open();
  document.write('<!DOCTYPE html><html><head><meta charset="utf-8">'
    + '<meta name="viewport" content="width=device-width, initial-scale=1"><style>' + css + '</style></head><body>'
    + '<div id="_cv_reader_bar"><div><div id="_cv_label"></div><div id="_cv_source"></div></div>'
    + '<button id="_cv_exit"></button></div><h1 id="_cv_title"></h1><div id="_cv_content"></div></body></html>');
  document.close();
  // Page texts go in as text; only the cleaned copy of the page's own markup goes in as markup.
  document.getElementById('_cv_label').textContent = labels.title;
  document.getElementById('_cv_exit').textContent = labels.exit;
  document.getElementById('_cv_source').textContent = source;
  document.getElementById('_cv_title').textContent = title;
  document.title = title;
  document.getElementById('_cv_content').innerHTML = content;
  document.getElementById('_cv_exit').addEventListener('click', function () { history.back(); });
  return true;
})(__CORVANE_READER_LABELS__);
