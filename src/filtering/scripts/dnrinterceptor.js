// Request rules in the page: hooks the page's fetch, XMLHttpRequest and WebSocket and removes
// elements whose address is blocked. Runs in the page's own world and holds no channel. A second
// injection into the same document only swaps the rules.
(function () {
  'use strict';
  var RULES = __RULES__;
  var ALLOW = __ALLOW__;
  var HOSTS = __HOSTS__;
  // Addresses no block rule may match: a rule this broad would break ordinary pages.
  var CONTROL = [
    'https://example.com/', 'https://www.google.com/', 'https://m.youtube.com/', 'https://en.wikipedia.org/',
    'https://example.com/assets/css/main.min.css', 'https://example.com/static/js/app.bundle.js',
    'https://example.com/images/logo.png', 'https://example.com/lib/fonts/font.woff2',
    'https://cdn.example.com/code/player/index.html'
  ];
  var root = (typeof window !== 'undefined') ? window : this;
  function now() {
    return (typeof performance !== 'undefined' && performance.now) ? performance.now() : Date.now();
  }
  function endsWithDot(host, entry) {
    return host.length > entry.length && host.charCodeAt(host.length - entry.length - 1) === 46 &&
      host.slice(host.length - entry.length) === entry;
  }
  function covers(host, entry) { return host === entry || endsWithDot(host, entry); }

  // Records by a three-letter piece each match must contain; the rest are looked at for every address.
  function compileList(list, isAllow) {
    var index = { grams: Object.create(null), rest: [], size: 0 };
    for (var i = 0; i < list.length; i++) {
      var rec = list[i];
      var re;
      try { re = new RegExp(rec.r, 'i'); } catch (e) { continue; }
      if (!isAllow) {
        var broad = false;
        for (var c = 0; c < CONTROL.length; c++) {
          if (re.test(CONTROL[c])) { broad = true; break; }
        }
        if (broad) continue;
      }
      rec.re = re;
      if (rec.k) {
        var bucket = index.grams[rec.k];
        if (!bucket) { bucket = index.grams[rec.k] = []; bucket.seen = 0; }
        bucket.push(rec);
      } else {
        index.rest.push(rec);
      }
      index.size++;
    }
    return index;
  }
  function hostSet(list) {
    var set = Object.create(null);
    for (var i = 0; i < list.length; i++) set[list[i]] = true;
    return set;
  }

  var rules = compileList(RULES, false);
  var allow = compileList(ALLOW, true);
  var hosts = hostSet(HOSTS);
  var existing = root.__cvDnrV1;
  if (existing && typeof existing === 'object') {
    existing.rules = rules;
    existing.allow = allow;
    existing.hosts = hosts;
    // Rules registered at document creation get their reporter from the first injection after load.
    if (typeof __cvDnrReport === 'function' && typeof existing.takeReporter === 'function') {
      try { existing.takeReporter(__cvDnrReport); } catch (e) {}
    }
    return;
  }
  var state = root.__cvDnrV1 = { rules: rules, allow: allow, hosts: hosts, blocked: 0 };
  var pageHost = '';
  try { pageHost = String(location.hostname || '').toLowerCase(); } catch (e) {}
  var pageHref = '';
  try { pageHref = String(location.href || ''); } catch (e) {}

  function initiatorOk(rec) {
    var i;
    if (rec.i && rec.i.length) {
      var hit = false;
      for (i = 0; i < rec.i.length; i++) { if (covers(pageHost, rec.i[i])) { hit = true; break; } }
      if (!hit) return false;
    }
    if (rec.xi && rec.xi.length) {
      for (i = 0; i < rec.xi.length; i++) { if (covers(pageHost, rec.xi[i])) return false; }
    }
    return true;
  }
  var call = 0;
  function matchList(index, url, type, method) {
    if (!index.size) return false;
    var started = now();
    var visited = 0;
    var upper = method ? String(method).toUpperCase() : '';
    function test(rec) {
      if (rec.t && rec.t.length && rec.t.indexOf(type) < 0) return false;
      if (rec.xt && rec.xt.indexOf(type) >= 0) return false;
      if (upper && rec.m && rec.m.length && rec.m.indexOf(upper) < 0) return false;
      if (!initiatorOk(rec)) return false;
      return rec.re.test(url);
    }
    var mark = ++call;
    var lower = url.toLowerCase();
    for (var p = 0; p + 3 <= lower.length; p++) {
      var bucket = index.grams[lower.substr(p, 3)];
      if (!bucket || bucket.seen === mark) continue;
      bucket.seen = mark;
      for (var b = 0; b < bucket.length; b++) {
        if ((++visited & 63) === 0 && now() - started >= 4) return false;
        if (test(bucket[b])) return true;
      }
    }
    for (var r = 0; r < index.rest.length; r++) {
      if ((++visited & 63) === 0 && now() - started >= 4) return false;
      if (test(index.rest[r])) return true;
    }
    return false;
  }
  function blockedByHost(host) {
    if (!host) return false;
    var labels = host.split('.');
    for (var i = 0; i + 2 <= labels.length; i++) {
      if (state.hosts[labels.slice(i).join('.')] === true) return true;
    }
    return false;
  }
  function inDomain(host, domain) { return covers(host, domain); }
  var videoPage = inDomain(pageHost, 'youtube.com') || inDomain(pageHost, 'youtu.be') ||
    inDomain(pageHost, 'youtube-nocookie.com');
  function videoSiteAllows(u) {
    var host = u.hostname.toLowerCase(), path = u.pathname.toLowerCase(), query = u.search.toLowerCase();
    if (inDomain(host, 'youtube.com') || inDomain(host, 'youtube-nocookie.com')) {
      var ads = ['/pagead/', '/api/stats/ads', '/api/stats/qoe', '/api/stats/atr', '/ptracking', '/pcs/activeview',
        '/error_204'];
      for (var i = 0; i < ads.length; i++) { if (path.indexOf(ads[i]) === 0) return false; }
      return true;
    }
    if (host === 'youtubei.googleapis.com' || inDomain(host, 'ytimg.com') || inDomain(host, 'ggpht.com')) return true;
    if (inDomain(host, 'googlevideo.com')) {
      return !(query.indexOf('oad=') >= 0 || query.indexOf('ctier=l') >= 0 || path.indexOf('/initplayback') === 0 ||
        path.indexOf('/videogoodput') >= 0);
    }
    return false;
  }
  // The address a request goes to when the rules block it (resolved against the page), else ''.
  function blockedAddress(url, type, method) {
    try {
      if (url === undefined || url === null || url === '') return '';
      if (typeof url !== 'string') {
        try { url = String(url); } catch (e) { return ''; }
      }
      var u = null;
      try { u = new URL(url, pageHref || undefined); } catch (e) { u = null; }
      var host = u ? String(u.hostname).toLowerCase() : '';
      var address = u ? u.href : url;
      if (u) {
        if (covers(host, 'challenges.cloudflare.com')) return '';
        var path = u.pathname;
        if (path.indexOf('/cdn-cgi/challenge-platform/') === 0 || path.indexOf('/cdn-cgi/challenge/') === 0) return '';
        if (videoPage && videoSiteAllows(u)) return '';
      }
      if (matchList(state.allow, address, type, method)) return '';
      if (blockedByHost(host)) { state.blocked++; return address; }
      if (matchList(state.rules, address, type, method)) { state.blocked++; return address; }
      return '';
    } catch (e) {
      return '';
    }
  }
  function shouldBlock(url, type, method) { return blockedAddress(url, type, method) !== ''; }
  root.__cvDnrMatch = shouldBlock;

  // A request stopped here never reaches the network, so the app hears of it from the reporter the
  // app wraps this script in, or hands over later (the first one taken stays; none outside a browser
  // page). Blocks before it arrives wait for it, up to what the app counts of one document.
  var reportTo = (typeof __cvDnrReport === 'function') ? __cvDnrReport : null;
  var waiting = [];
  function send(block) {
    try { reportTo(block[0], block[1], block[2]); } catch (e) {}
  }
  state.takeReporter = function (fn) {
    if (reportTo || typeof fn !== 'function') return;
    reportTo = fn;
    var due = waiting;
    waiting = [];
    for (var i = 0; i < due.length; i++) send(due[i]);
  };
  function stopped(url, type, method) {
    var address = blockedAddress(url, type, method);
    if (!address) return false;
    var block = [address, type, method];
    if (reportTo) send(block);
    else if (waiting.length < 100) waiting.push(block);
    return true;
  }

  function applyHeaderRules(url, input, init) {
    var list = root.__cvHeaderRules;
    if (!list || !list.length) return init;
    var headers = null;
    for (var i = 0; i < list.length; i++) {
      var rule = list[i];
      if (!rule || !rule.re || !rule.re.test(url)) continue;
      if (!headers) {
        var base = (init && init.headers) || (input && typeof input !== 'string' && input.headers) || undefined;
        headers = new Headers(base);
      }
      var ops = rule.requestHeaders || [];
      for (var o = 0; o < ops.length; o++) {
        var op = ops[o];
        if (!op || !op.header) continue;
        var kind = op.operation || 'set';
        if (kind === 'remove') headers.delete(op.header);
        else if (kind === 'append') {
          var had = headers.get(op.header);
          headers.set(op.header, had !== null && had !== undefined ? had + ', ' + (op.value || '') : (op.value || ''));
        } else headers.set(op.header, op.value === undefined ? '' : op.value);
      }
    }
    if (!headers) return init;
    var next = {};
    if (init) { for (var k in init) next[k] = init[k]; }
    next.headers = headers;
    return next;
  }

  try {
    if (typeof root.fetch === 'function') {
      var originalFetch = root.fetch.bind(root);
      root.fetch = function (input, init) {
        var url = typeof input === 'string' ? input : (input && input.url);
        var method = (init && init.method) || (input && typeof input !== 'string' && input.method) || 'GET';
        if (stopped(url, 'xmlhttprequest', method)) {
          return Promise.reject(new TypeError('Blocked by Corvane DNR: ' + url));
        }
        var nextInit = init;
        try {
          var absolute = new URL(String(url), pageHref || undefined).href;
          nextInit = applyHeaderRules(absolute, input, init);
        } catch (e) { nextInit = init; }
        return nextInit === init ? originalFetch.apply(null, arguments) : originalFetch(input, nextInit);
      };
    }
  } catch (e) {}

  try {
    if (typeof root.XMLHttpRequest === 'function') {
      var proto = root.XMLHttpRequest.prototype;
      var originalOpen = proto.open;
      var originalSend = proto.send;
      proto.open = function (method, url) {
        if (stopped(url, 'xmlhttprequest', method)) {
          this.__cvBlocked = true;
          try { Object.defineProperty(this, 'readyState', { configurable: true, get: function () { return 4; } }); } catch (e) {}
          return originalOpen.call(this, method, 'data:text/plain,blocked', true);
        }
        this.__cvBlocked = false;
        return originalOpen.apply(this, arguments);
      };
      proto.send = function () {
        if (this.__cvBlocked) return;
        return originalSend.apply(this, arguments);
      };
    }
  } catch (e) {}

  try {
    if (typeof root.WebSocket === 'function') {
      var OriginalSocket = root.WebSocket;
      var Replacement = function (url, protocols) {
        if (stopped(url, 'websocket', 'CONNECT')) throw new Error('Blocked by Corvane DNR: ' + url);
        return arguments.length > 1 ? new OriginalSocket(url, protocols) : new OriginalSocket(url);
      };
      Replacement.prototype = OriginalSocket.prototype;
      ['OPEN', 'CLOSED', 'CONNECTING', 'CLOSING'].forEach(function (name) {
        try { Replacement[name] = OriginalSocket[name]; } catch (e) {}
      });
      root.WebSocket = Replacement;
    }
  } catch (e) {}

  try {
    if (typeof document !== 'undefined' && document && typeof MutationObserver === 'function') {
      var queue = [];
      var scheduled = false;
      var typeOf = function (el) {
        var tag = el.tagName;
        if (tag === 'SCRIPT') return 'script';
        if (tag === 'IMG') return 'image';
        if (tag === 'IFRAME' || tag === 'FRAME') return 'sub_frame';
        if (tag === 'VIDEO' || tag === 'AUDIO' || tag === 'SOURCE' || tag === 'TRACK') return 'media';
        if (tag === 'LINK') return String(el.getAttribute('rel') || '').toLowerCase().indexOf('stylesheet') >= 0 ? 'stylesheet' : 'other';
        if (tag === 'OBJECT' || tag === 'EMBED') return 'object';
        return 'other';
      };
      var scrub = function (el) {
        if (!el || el.nodeType !== 1 || !el.getAttribute) return;
        var address = el.getAttribute('src') || el.getAttribute('href') || el.getAttribute('data-src');
        if (!address) return;
        var resolved;
        try { resolved = new URL(address, document.baseURI).href; } catch (e) { return; }
        if (shouldBlock(resolved, typeOf(el), 'GET') && el.parentNode) el.parentNode.removeChild(el);
      };
      var enqueue = function (node) {
        if (queue.length >= 4096) return;
        queue.push(node);
        if (!scheduled) { scheduled = true; setTimeout(drain, 0); }
      };
      var drain = function () {
        scheduled = false;
        var started = now();
        for (var visits = 0; visits < 192 && queue.length; visits++) {
          if (visits && (visits & 31) === 0 && now() - started >= 6) break;
          var el = queue.shift();
          scrub(el);
          var children = el && el.children;
          if (children) {
            for (var c = 0; c < children.length && queue.length < 4096; c++) queue.push(children[c]);
          }
        }
        if (queue.length && !scheduled) { scheduled = true; setTimeout(drain, 0); }
      };
      var target = document.documentElement || document;
      if (document.documentElement) enqueue(document.documentElement);
      new MutationObserver(function (records) {
        for (var r = 0; r < records.length; r++) {
          var added = records[r].addedNodes;
          for (var a = 0; a < added.length; a++) { if (added[a].nodeType === 1) enqueue(added[a]); }
        }
      }).observe(target, { childList: true, subtree: true });
    }
  } catch (e) {}
})();
