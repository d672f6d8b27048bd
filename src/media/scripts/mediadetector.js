(function () {
  if (window.__cvMediaDetectorV1) return;
  window.__cvMediaDetectorV1 = true;
  // Runs in the page's own world to see its media elements and its fetch and XHR traffic; the
  // isolated-world channel bootstrap takes the window messages and forwards them to the app.
  var CHANNEL = 'CorvaneMedia';
  var sent = {};
  var count = 0;
  function post(payload) {
    try {
      if (++count > 2000) return;
      window.postMessage({ __corvaneChannel: CHANNEL, message: JSON.stringify(payload) }, '*');
    } catch (e) {}
  }
  function abs(url) {
    try { return new URL(String(url), document.baseURI).href; } catch (e) { return ''; }
  }
  var MEDIA_RE = /\.(m3u8|mpd|mp4|webm|mov|m4v|mkv|ogv|flv|3gp|mp3|m4a|aac|ogg|opus|flac|wav|weba)(\?|#|$)/i;
  var TYPE_RE = /^(video\/|audio\/|application\/(x-|vnd\.apple\.)mpegurl|application\/dash\+xml)/i;
  function reportElement(el) {
    try {
      var src = el.currentSrc || el.src;
      if (!src) {
        var source = el.querySelector && el.querySelector('source[src]');
        if (source) src = source.src;
      }
      if (!src) return;
      var url = abs(src);
      var type = el.tagName === 'AUDIO' ? 'audio' : 'video';
      var key = 'el|' + url;
      if (!url || sent[key]) return;
      sent[key] = true;
      post({ event: 'mediaDetected', url: url, type: type, isBlob: url.indexOf('blob:') === 0,
             mediaId: el.id || '' });
    } catch (e) {}
  }
  function reportRequest(url, method, contentType) {
    try {
      url = abs(url);
      if (!url || url.indexOf('blob:') === 0) return;
      if (!MEDIA_RE.test(url) && !TYPE_RE.test(contentType || '')) return;
      var key = 'rq|' + url + '|' + (contentType || '');
      if (sent[key]) return;
      sent[key] = true;
      post({ event: 'request', url: url, method: method || 'GET', contentType: contentType || '' });
    } catch (e) {}
  }
  function scan() {
    try {
      var list = document.querySelectorAll('video, audio');
      for (var i = 0; i < list.length; ++i) reportElement(list[i]);
    } catch (e) {}
  }
  ['loadedmetadata', 'play', 'playing', 'loadstart'].forEach(function (name) {
    document.addEventListener(name, function (event) {
      var t = event.target;
      if (t && (t.tagName === 'VIDEO' || t.tagName === 'AUDIO')) reportElement(t);
    }, true);
  });
  try {
    new MutationObserver(function () { scan(); }).observe(document, { childList: true, subtree: true });
  } catch (e) {}
  document.addEventListener('DOMContentLoaded', scan);

  var origFetch = window.fetch;
  if (typeof origFetch === 'function') {
    window.fetch = function (input, init) {
      var url = (input && typeof input === 'object' && 'url' in input) ? input.url : input;
      var method = (init && init.method) || (input && input.method) || 'GET';
      var p = origFetch.apply(this, arguments);
      try {
        p.then(function (response) {
          try { reportRequest(url, method, response.headers.get('content-type') || ''); } catch (e) {}
        }, function () {});
      } catch (e) {}
      return p;
    };
  }
  var XHR = window.XMLHttpRequest;
  if (XHR && XHR.prototype) {
    var open = XHR.prototype.open;
    XHR.prototype.open = function (method, url) {
      try {
        var xhr = this;
        xhr.addEventListener('load', function () {
          try { reportRequest(url, method, xhr.getResponseHeader('content-type') || ''); } catch (e) {}
        });
      } catch (e) {}
      return open.apply(this, arguments);
    };
  }
  function changed() { post({ event: 'urlChanged', url: location.href }); }
  ['pushState', 'replaceState'].forEach(function (name) {
    var orig = history[name];
    if (typeof orig !== 'function') return;
    history[name] = function () {
      var before = location.href;
      var r = orig.apply(this, arguments);
      if (location.href !== before) changed();
      return r;
    };
  });
  window.addEventListener('popstate', changed);
})();
