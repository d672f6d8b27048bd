// Picks the densest text container of the page and answers its content blocks as the JSON text of
// {title, byline, image, siteName, blocks}, or null when the page is no article. It reads from a
// copy of the document, so the tab's page keeps everything it shows.
(function () {
  function clean(t) { return (t || '').replace(/\s+/g, ' ').trim(); }
  function score(el) {
    var sum = 0;
    var ps = el.querySelectorAll('p');
    for (var i = 0; i < ps.length; i++) {
      var t = (ps[i].innerText || '').trim();
      if (t.length > 40) sum += t.length;
    }
    return sum;
  }
  var selector = 'article, main, [role="main"], div, section';
  var candidates = document.querySelectorAll(selector);
  var bestIndex = -1;
  var bestScore = -1;
  for (var i = 0; i < candidates.length; i++) {
    var s = score(candidates[i]);
    if (s > bestScore) { bestScore = s; bestIndex = i; }
  }
  if (bestIndex < 0 || bestScore < 400) return null;
  var copy = document.documentElement.cloneNode(true);
  var best = copy.querySelectorAll(selector)[bestIndex];
  if (!best) return null;
  var junk = best.querySelectorAll('script,style,noscript,iframe,nav,aside,footer,form,header,button,svg,' +
      'picture > source,.ad,.ads,.advertisement,.share,.social,.related,.comments,#comments');
  for (var j = 0; j < junk.length; j++) {
    if (junk[j].parentNode) junk[j].parentNode.removeChild(junk[j]);
  }
  var blocks = [];
  var elements = best.querySelectorAll('p,h1,h2,h3,h4,h5,h6,li,blockquote,figure img,figcaption');
  for (var k = 0; k < elements.length; k++) {
    var el = elements[k];
    var tag = el.tagName.toLowerCase();
    if (tag === 'img') {
      var src = el.getAttribute('src');
      if (src) blocks.push({ tag: 'img', src: new URL(src, document.baseURI).href, alt: el.getAttribute('alt') || '' });
      continue;
    }
    var text = clean(el.textContent);
    if (text) blocks.push({ tag: tag, text: text });
  }
  if (!blocks.length) return null;
  var h1 = copy.querySelector('h1');
  var title = h1 ? clean(h1.textContent) : clean(document.title);
  var author = copy.querySelector('[rel="author"], .byline, .author, [itemprop="author"]');
  var og = document.querySelector('meta[property="og:image"]');
  return JSON.stringify({
    title: title,
    byline: author ? clean(author.textContent) : '',
    image: og ? (og.getAttribute('content') || '') : '',
    siteName: location.hostname,
    blocks: blocks
  });
})()
