// Link and image presses: a 500 ms still press (no more than 10 px of movement) or a context-menu
// request over a link or an image takes the place of the engine's own menu and posts what was
// pressed. Runs in the application world beside the channel bootstrap.
(function () {
  if (window.__cvLinkLongPressV1 && window.__cvImageLongPressV1) return;
  window.__cvLinkLongPressV1 = true;
  window.__cvImageLongPressV1 = true;

  function cut(text) { return String(text || '').trim().slice(0, 200); }
  function webAddress(value) {
    try {
      var u = new URL(String(value || ''), document.baseURI);
      return (u.protocol === 'http:' || u.protocol === 'https:') ? u.href : '';
    } catch (e) { return ''; }
  }
  function closest(node, selector) {
    while (node && node.nodeType !== 1) node = node.parentNode;
    return node && node.closest ? node.closest(selector) : null;
  }
  function post(channel, message) {
    try { if (window[channel]) window[channel].postMessage(JSON.stringify(message)); } catch (e) {}
  }
  // True when something was posted; a press on an image never also posts its link.
  function announce(target) {
    var img = closest(target, 'img');
    var link = closest(target, 'a[href]');
    if (img) {
      var src = webAddress(img.currentSrc || img.src);
      if (!src) return false;
      post('ImageLongPress', {
        url: src,
        title: cut(img.getAttribute('alt') || img.getAttribute('title') || document.title),
        linkUrl: link ? webAddress(link.href) : '',
        pageUrl: location.href
      });
      return true;
    }
    if (link) {
      var href = webAddress(link.href);
      if (!href) return false;
      post('LinkLongPress', { url: href, text: cut(link.innerText || link.textContent) });
      return true;
    }
    return false;
  }

  var timer = null, startX = 0, startY = 0, fired = false;
  function cancel() { if (timer) { clearTimeout(timer); timer = null; } }
  document.addEventListener('pointerdown', function (e) {
    cancel();
    fired = false;
    if (e.button !== 0) return;
    startX = e.clientX; startY = e.clientY;
    var target = e.target;
    timer = setTimeout(function () { timer = null; fired = announce(target); }, 500);
  }, true);
  document.addEventListener('pointermove', function (e) {
    if (timer && Math.hypot(e.clientX - startX, e.clientY - startY) > 10) cancel();
  }, true);
  document.addEventListener('pointerup', cancel, true);
  document.addEventListener('pointercancel', cancel, true);
  // The click that ends a held press opens nothing: the sheet does.
  document.addEventListener('click', function (e) {
    if (fired) { fired = false; e.preventDefault(); e.stopPropagation(); }
  }, true);
  document.addEventListener('contextmenu', function (e) {
    cancel();
    if (announce(e.target)) e.preventDefault();
  }, true);
})();
