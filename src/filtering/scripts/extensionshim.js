(function () {
  var W = window;
  function noop() {}
  function same(s) { return s; }

  if (!W.__cvExtensionErrorReporterInstalled) {
    W.__cvExtensionErrorReporterInstalled = true;
    try {
      W.addEventListener('unhandledrejection', function (ev) {
        var r = ev && ev.reason;
        try { console.error('[Corvane extension unhandled rejection]', (r && (r.stack || r.message)) || String(r)); } catch (e) {}
      });
      W.addEventListener('error', function (ev) {
        var er = ev && ev.error;
        if (!er) return;
        try { console.error('[Corvane extension uncaught error]', er.stack || er.message || String(er)); } catch (e) {}
      });
    } catch (e) {}
  }
  if (W.trustedTypes && W.trustedTypes.createPolicy) {
    var rules = { createHTML: same, createScript: same, createScriptURL: same };
    try { W.trustedTypes.createPolicy('default', rules); } catch (e) {}
    if (!W.__cvNamedTrustedPolicy) { try { W.__cvNamedTrustedPolicy = W.trustedTypes.createPolicy('corvane-shim', rules); } catch (e) {} }
  }
  W.__corvaneExtensionChromeShimReady = true;
  if (!W.chrome) W.chrome = {};
  if (!W.browser) W.browser = W.chrome;
  // The deep proxy of the bridge wraps chrome; the members below go onto the object itself.
  try {
    var raw = W.chrome, steps = 0;
    while (raw && raw.__cvRawTarget && raw.__cvRawTarget !== raw && steps++ < 8) raw = raw.__cvRawTarget;
    if (raw && raw !== W.chrome) { W.chrome = raw; W.browser = raw; }
  } catch (e) {}
  var chrome = W.chrome;

  function channel() {
    try {
      var c = W.CorvaneExtBridge;
      if (c && typeof c.postMessage === 'function') return c;
      if (W.__cvRelayChannels)
        return { postMessage: function (m) { W.postMessage({ __corvaneChannel: 'CorvaneExtBridge', message: String(m) }, '*'); } };
      return null;
    } catch (e) { return null; }
  }
  function post(message) {
    var c = channel();
    if (!c) return false;
    try { c.postMessage(JSON.stringify(message)); return true; } catch (e) { return false; }
  }
  W.__cvReqCallbacks = W.__cvReqCallbacks || {};
  var request = function (action, payload, cb) {
    if (typeof W.__cvNextReqId !== 'number') W.__cvNextReqId = 1;
    var id = W.__cvNextReqId++;
    W.__cvReqCallbacks[id] = cb;
    var envelope = { action: action, reqId: id };
    for (var k in payload || {}) if (k !== 'action' && k !== 'reqId') envelope[k] = payload[k];
    if (!post(envelope)) {
      delete W.__cvReqCallbacks[id];
      try { if (typeof cb === 'function') cb(null); } catch (e) {}
    }
    return id;
  };
  function ask(action, payload) { return new Promise(function (resolve) { request(action, payload, resolve); }); }
  // Replies reach their request whichever of the page's two request functions sent it.
  var bridgeReply = W.__cvExtBridgeReplyOfBridge || W.__cvExtBridgeReply;
  if (typeof bridgeReply === 'function' && !W.__cvExtBridgeReplyOfBridge) W.__cvExtBridgeReplyOfBridge = bridgeReply;
  W.__cvShimCallbacks = W.__cvReqCallbacks;
  try {
    Object.defineProperty(W, '__cvExtBridgeReply', { configurable: true, writable: true, value: function (id, result) {
      var cb = W.__cvReqCallbacks[id];
      if (cb !== undefined) {
        delete W.__cvReqCallbacks[id];
        try { if (typeof cb === 'function') cb(result); } catch (e) {}
        return;
      }
      if (typeof W.__cvExtBridgeReplyOfBridge === 'function') W.__cvExtBridgeReplyOfBridge(id, result);
    } });
  } catch (e) {}

  function makeEvent(list) {
    list = list || [];
    var ev = {
      addListener: function (f) {
        if (typeof f !== 'function' || list.indexOf(f) >= 0) return;
        list.push(f);
        if (ev === W.__cvRtMsgListeners) wakeParked();
      },
      removeListener: function (f) { var i = list.indexOf(f); if (i >= 0) list.splice(i, 1); },
      hasListener: function (f) { return list.indexOf(f) >= 0; },
      hasListeners: function () { return list.length > 0; },
      __listeners: function () { return list.slice(); },
      __fire: function () { var a = arguments; list.slice().forEach(function (f) { try { f.apply(null, a); } catch (e) {} }); }
    };
    return ev;
  }
  if (!W.__cvRtMsgListeners) W.__cvRtMsgListeners = makeEvent();
  if (!W.__cvRtOnInstalled) W.__cvRtOnInstalled = makeEvent();
  if (!W.__cvRtOnStartup) W.__cvRtOnStartup = makeEvent();
  if (!W.__cvRtOnConnect) W.__cvRtOnConnect = makeEvent();
  W.__cvPendingExtMessages = W.__cvPendingExtMessages || [];
  function wakeParked() {
    var parked = W.__cvPendingExtMessages.splice(0);
    parked.forEach(function (p) { clearTimeout(p.timer); dispatch(p.message, p.sender, false).then(p.resolve); });
  }
  function dispatch(message, sender, park) {
    return new Promise(function (resolve) {
      var listeners = W.__cvRtMsgListeners.__listeners();
      if (!listeners.length) {
        if (!park) { resolve({ handled: false, reply: null }); return; }
        var entry = { message: message, sender: sender, resolve: resolve };
        entry.timer = setTimeout(function () {
          var i = W.__cvPendingExtMessages.indexOf(entry);
          if (i >= 0) W.__cvPendingExtMessages.splice(i, 1);
          resolve({ handled: false, reply: null });
        }, 4000);
        W.__cvPendingExtMessages.push(entry);
        return;
      }
      var done = false, announced = false;
      var send = function (reply) {
        if (done) return;
        done = true;
        resolve({ handled: true, reply: reply === undefined ? null : reply });
      };
      listeners.forEach(function (f) {
        try {
          var r = f(message, sender || { id: 'corvane-inline' }, send);
          if (r === true) announced = true;
          else if (r && typeof r.then === 'function') { announced = true; r.then(send, function () { send(null); }); }
          else if (r !== undefined && typeof r !== 'boolean') send(r);
        } catch (e) {}
      });
      if (!done && !announced) { done = true; resolve({ handled: false, reply: null }); }
      else if (!done) setTimeout(function () { send(null); }, 30000);
    });
  }
  var probes = {
    prepare: { ok: true, scripts: [], runs: [], values: {}, options: {}, isIncognito: false },
    contextmenu: { ok: true, items: [] },
    getOptions: { ok: true, options: {} }, options: { ok: true, options: {} },
    getRegisteredScripts: { ok: true, scripts: [] }, getScripts: { ok: true, scripts: [] },
    getValues: { ok: true, values: {} },
    isIncognito: { ok: true, value: false, isIncognito: false },
    log: { ok: true }, logOnContent: { ok: true }
  };
  function probeAnswer(message) {
    if (!message || typeof message !== 'object' || typeof message.method !== 'string') return undefined;
    return Object.prototype.hasOwnProperty.call(probes, message.method) ? JSON.parse(JSON.stringify(probes[message.method])) : undefined;
  }
  W.__cvaDispatchMessage = function (messageText, senderText) {
    var message, sender;
    try { message = JSON.parse(messageText); } catch (e) { message = messageText; }
    try { sender = JSON.parse(senderText); } catch (e) { sender = null; }
    if (!sender || typeof sender !== 'object') sender = { id: 'corvane-bridge', tab: null };
    return dispatch(message, sender, true).then(function (r) {
      var answer = r.handled ? r.reply : probeAnswer(message);
      if (answer === undefined) answer = r.reply;
      try { return JSON.stringify(answer === undefined ? null : answer); } catch (e) { return 'null'; }
    });
  };

  function pageUrl() { try { return String(location.href); } catch (e) { return ''; } }
  var idText = [W.__CORVANE_EXT_PAGE_URL__, W.__CORVANE_EXT_PAGE_BASE_URL__, W.__CORVANE_EXT_ROOT_BASE_URL__, pageUrl()].join(' ');
  var idPatterns = [/corvane_extensions\/([a-p]{32})/i, /chrome-extension:\/\/([a-p]{32})/i, /\/\/([a-p]{32})\./i,
                    /([a-p]{32})\.localhost/i, /\/([a-p]{32})(?:[\/?#]|$)/i];
  var extId = 'corvaneextinlinexxxxxxxxxxxxxxxxx';
  for (var p = 0; p < idPatterns.length; p++) {
    var m = idPatterns[p].exec(idText);
    if (m) { extId = m[1].toLowerCase(); break; }
  }
  function baseUrl() {
    return W.__CORVANE_EXT_ROOT_BASE_URL__ || W.__CORVANE_EXT_PAGE_BASE_URL__
      || (/^https?:$/.test(location.protocol) ? location.origin + '/' : '');
  }
  function lastFn(args) { return args.length && typeof args[args.length - 1] === 'function' ? args[args.length - 1] : null; }
  function finish(cb, value) { try { if (typeof cb === 'function') cb(value); } catch (e) {} return Promise.resolve(value); }
  W.__cvPorts = W.__cvPorts || {};
  function makePort(id, name, sender) {
    var onMessage = makeEvent(), onDisconnect = makeEvent();
    var port = { name: name || '', sender: sender, onMessage: onMessage, onDisconnect: onDisconnect,
                 postMessage: function (msg) { post({ action: 'portPost', portId: id, msg: msg, dir: 'to-peer' }); },
                 disconnect: function () { post({ action: 'portDisconnect', portId: id }); delete W.__cvPorts[id]; } };
    W.__cvPorts[id] = port;
    return port;
  }
  if (typeof W.__cvReceivePortConnect !== 'function') {
    W.__cvReceivePortConnect = function (id, name, info) {
      var sender = info && typeof info === 'object' ? info : {};
      sender.id = sender.id || (chrome.runtime && chrome.runtime.id) || 'corvane-ext';
      sender.url = pageUrl(); sender.origin = location.origin; sender.frameId = 0;
      W.__cvRtOnConnect.__fire(makePort(id, name, sender));
    };
    W.__cvReceivePortMessage = function (id, msg) {
      var port = W.__cvPorts[id];
      if (port) port.onMessage.__fire(msg, port);
    };
    W.__cvReceivePortDisconnect = function (id) {
      var port = W.__cvPorts[id];
      if (!port) return;
      delete W.__cvPorts[id];
      port.onDisconnect.__fire(port);
    };
  }
  var manifest = W.__cvExtManifest && typeof W.__cvExtManifest === 'object' ? W.__cvExtManifest : null;
  chrome.runtime = {
    id: extId, lastError: null,
    getURL: function (path) {
      path = String(path === undefined ? '' : path);
      if (/^(https?|file|data|blob):/i.test(path)) return path;
      var base = baseUrl();
      if (!base) return path;
      try { return new URL(path.replace(/^\/+/, ''), base).href; } catch (e) { return path; }
    },
    getManifest: function () {
      return manifest || { manifest_version: 3, name: 'Corvane Host Shim', version: '1.0',
                           permissions: ['storage', 'tabs', 'cookies', 'webRequest'], host_permissions: ['<all_urls>'],
                           background: { service_worker: 'sw.js' } };
    },
    sendMessage: function () {
      var args = Array.prototype.slice.call(arguments);
      var cb = lastFn(args);
      if (cb) args.pop();
      var message = args.length >= 2 && typeof args[0] === 'string' && (typeof args[1] === 'object' || typeof args[1] === 'string')
        ? args[1] : args[0];
      return new Promise(function (resolve) {
        var done = function (v) { try { if (cb) cb(v); } catch (e) {} resolve(v); };
        var probe = probeAnswer(message);
        if (probe !== undefined) { done(probe); return; }
        var go = function () {
          var local = W.__cvRtMsgListeners.hasListeners() ? dispatch(message, { id: extId, url: pageUrl() }, false)
                                                          : Promise.resolve({ handled: false });
          local.then(function (r) {
            if (r.handled) { done(r.reply); return; }
            request('runtimeSendMessage', { msg: message === undefined ? null : message, senderUrl: pageUrl() }, function (reply) {
              done(reply && typeof reply === 'object' && 'reply' in reply ? reply.reply : reply);
            });
          });
        };
        var checks = 0;
        (function wait() {
          var u = pageUrl();
          if (u && u !== 'about:blank') { go(); return; }
          if (checks++ >= 25) { done(undefined); return; }
          setTimeout(wait, 100);
        })();
      });
    },
    onMessage: W.__cvRtMsgListeners, onInstalled: W.__cvRtOnInstalled, onStartup: W.__cvRtOnStartup,
    onConnect: W.__cvRtOnConnect, onSuspend: makeEvent(),
    connect: function (info) {
      var id = 'p_' + Date.now() + '_' + Math.floor(Math.random() * 1e9);
      var port = makePort(id, info && info.name, { id: extId || 'corvane-ext' });
      post({ action: 'portConnect', portId: id, name: port.name, senderUrl: pageUrl(), senderOrigin: location.origin });
      return port;
    },
    openOptionsPage: function (cb) { post({ action: 'openOptions' }); return finish(cb); },
    reload: function () { try { location.reload(); } catch (e) {} },
    getPlatformInfo: function (cb) {
      var ua = String(navigator.userAgent || '') + ' ' + String(navigator.platform || '');
      var os = /Win/.test(ua) ? 'win' : /Android/.test(ua) ? 'android' : /CrOS/.test(ua) ? 'cros'
             : /Macintosh|MacIntel|iPhone|iPad/.test(ua) ? 'mac' : /Linux/.test(ua) ? 'linux' : 'win';
      var arch = /arm64|aarch64/i.test(ua) ? 'arm64' : /arm|aarch/i.test(ua) ? 'arm' : 'x86-64';
      return finish(cb, { os: os, arch: arch, nacl_arch: arch });
    },
    setUninstallURL: function (url, cb) { request('setUninstallURL', { url: String(url) }, function () { finish(cb); }); return Promise.resolve(); }
  };

  // Storage: a local copy per area, seeded by the page's wrapper, refreshed by changes from elsewhere.
  W.__cvaStorageAreaApply = W.__cvaStorageAreaApply || {};
  var extensionDocument = /^[a-p]{32}\.localhost$/i.test(location.hostname) || location.protocol === 'chrome-extension:';
  function makeArea(name) {
    var copy = {}, hydrated = false, waiting = null;
    var onChanged = makeEvent();
    function apply(changes) {
      for (var k in changes || {}) {
        if (changes[k] && 'newValue' in changes[k] && changes[k].newValue !== undefined) copy[k] = changes[k].newValue;
        else delete copy[k];
      }
      onChanged.__fire(changes, name);
    }
    function seed() {
      var s = W.__cvExtStorageSeed && W.__cvExtStorageSeed[name];
      if (s && typeof s === 'object') { for (var k in s) copy[k] = s[k]; hydrated = true; }
    }
    function hydrate() {
      if (hydrated) return Promise.resolve();
      seed();
      if (hydrated) return Promise.resolve();
      if (!extensionDocument) { hydrated = true; return Promise.resolve(); }
      if (waiting) return waiting;
      waiting = new Promise(function (resolve) {
        var timer = setTimeout(function () {
          if (hydrated) return;
          hydrated = true;
          console.warn('[Corvane ext] storage hydrate timeout — using empty cache for area=' + name);
          resolve();
        }, 2000);
        request('storageGet', { area: name, keys: null }, function (r) {
          clearTimeout(timer);
          var v = r && r.values && typeof r.values === 'object' ? r.values : {};
          for (var k in v) copy[k] = v[k];
          hydrated = true;
          resolve();
        });
      });
      return waiting;
    }
    seed();
    var area = {
      __cvBacked: true,
      get: function (keys, cb) {
        if (typeof keys === 'function') { cb = keys; keys = null; }
        var list = keys === null || keys === undefined ? null : typeof keys === 'string' ? [keys]
                 : Array.isArray(keys) ? keys : Object.keys(keys);
        var defaults = keys && typeof keys === 'object' && !Array.isArray(keys) ? keys : null;
        var fromCopy = function () {
          var out = {};
          if (list === null) { for (var k in copy) out[k] = copy[k]; return out; }
          for (var i = 0; i < list.length; i++) {
            if (list[i] in copy) out[list[i]] = copy[list[i]];
            else if (defaults && list[i] in defaults) out[list[i]] = defaults[list[i]];
            else return null;
          }
          return out;
        };
        return new Promise(function (resolve) {
          var done = function (v) { try { if (typeof cb === 'function') cb(v); } catch (e) {} resolve(v); };
          if (hydrated) {
            var local = fromCopy();
            if (local) { Promise.resolve().then(function () { done(local); }); return; }
          }
          request('storageGet', { area: name, keys: keys === undefined ? null : keys }, function (r) {
            var v = r && r.values && typeof r.values === 'object' ? r.values : {};
            for (var k in v) copy[k] = v[k];
            if (defaults) for (var d in defaults) if (!(d in v)) v[d] = defaults[d];
            hydrated = true;
            done(v);
          });
        });
      },
      set: function (items, cb) {
        var changes = {};
        for (var k in items || {}) changes[k] = { oldValue: copy[k], newValue: items[k] };
        apply(changes);
        return new Promise(function (resolve) {
          request('storageSet', { area: name, items: items || {} }, function () { finish(cb); resolve(); });
        });
      },
      remove: function (keys, cb) {
        var list = Array.isArray(keys) ? keys : [keys];
        var changes = {};
        list.forEach(function (k) { changes[k] = { oldValue: copy[k], newValue: undefined }; });
        apply(changes);
        return new Promise(function (resolve) {
          request('storageRemove', { area: name, keys: list }, function () { finish(cb); resolve(); });
        });
      },
      clear: function (cb) {
        copy = {};
        return new Promise(function (resolve) { request('storageClear', { area: name }, function () { finish(cb); resolve(); }); });
      },
      getBytesInUse: function (k, cb) { return finish(typeof k === 'function' ? k : cb, 0); },
      setAccessLevel: function (o, cb) { return finish(typeof o === 'function' ? o : cb); },
      onChanged: onChanged
    };
    W.__cvaStorageAreaApply[name] = apply;
    if (extensionDocument && !hydrated) hydrate();
    return area;
  }
  function completeStorage() {
    try {
      if (!chrome.storage || typeof chrome.storage !== 'object') chrome.storage = {};
      ['local', 'sync', 'session', 'managed'].forEach(function (name) {
        var a = chrome.storage[name];
        if (a && a.__cvBacked) return;
        chrome.storage[name] = makeArea(name);
      });
      if (!chrome.storage.onChanged) chrome.storage.onChanged = makeEvent();
    } catch (e) {}
  }
  completeStorage();
  W.__cvaDispatchStorageChanged = function (area, changes) {
    var apply = W.__cvaStorageAreaApply[area];
    if (typeof apply === 'function') apply(changes);
  };

  // Messages of the extension's _locales.
  if (!chrome.i18n) {
    chrome.i18n = {
      getMessage: function (key, subs) {
        var map = W.__cvExtI18nMessages;
        if (!map) return String(key);
        var v = W.__cvI18nLookupIn ? W.__cvI18nLookupIn(map, key, subs) : '';
        return v === null ? String(key) : v;
      },
      getUILanguage: function () { return String(navigator.language || 'en'); },
      getAcceptLanguages: function (cb) { return finish(cb, [String(navigator.language || 'en')]); },
      detectLanguage: function (t, cb) { return finish(cb, { isReliable: false, languages: [] }); }
    };
  }

  function openTab(url, active) {
    if (!url) return;
    if (!post({ action: 'openTab', url: String(url), active: active !== false })) { try { W.open(String(url), '_blank'); } catch (e) {} }
  }
  chrome.tabs = {
    query: function (q, cb) { return new Promise(function (r) { request('queryTabs', { query: q || {} }, function (x) { var t = (x && x.tabs) || []; finish(cb, t); r(t); }); }); },
    create: function (props, cb) { openTab(props && props.url, !(props && props.active === false)); return finish(cb, { id: 0 }); },
    update: function (id, props, cb) {
      if (typeof id === 'object') { cb = props; props = id; }
      openTab(props && props.url, true);
      return finish(typeof cb === 'function' ? cb : null, {});
    },
    sendMessage: function (tabId, message, cb) {
      if (typeof cb !== 'function') cb = lastFn(arguments);
      return new Promise(function (r) {
        request('sendToContent', { tabId: tabId, message: message }, function (x) {
          var v = x && typeof x === 'object' && 'reply' in x ? x.reply : x;
          finish(cb, v); r(v);
        });
      });
    },
    executeScript: function (a, b, c) {
      var details = typeof a === 'object' ? a : b, cb = lastFn(arguments);
      return new Promise(function (r) {
        var run = function (code) {
          if (!code) { finish(cb, []); r([]); return; }
          request('execInActiveTab', { code: code }, function (x) { var v = x && 'result' in x ? [x.result] : []; finish(cb, v); r(v); });
        };
        if (details && details.code) run(String(details.code));
        else if (details && details.file) fetch(chrome.runtime.getURL(details.file)).then(function (x) { return x.text(); }).then(run, function () { run(''); });
        else run('');
      });
    },
    getCurrent: function (cb) {
      return new Promise(function (r) { request('queryTabs', { query: { active: true, currentWindow: true } }, function (x) { var t = (x && x.tabs && x.tabs[0]) || null; finish(cb, t); r(t); }); });
    },
    get: function (id, cb) {
      return new Promise(function (r) {
        request('queryTabs', { tabId: id }, function (x) {
          var tabs = (x && x.tabs) || [], t = null;
          for (var i = 0; i < tabs.length; i++) if (tabs[i] && tabs[i].id === id) { t = tabs[i]; break; }
          t = t || tabs[0] || null;
          finish(cb, t); r(t);
        });
      });
    },
    TAB_ID_NONE: -1, TAB_INDEX_NONE: -1
  };
  ['onUpdated', 'onMoved', 'onActivated', 'onHighlighted', 'onDetached', 'onAttached', 'onRemoved', 'onCreated',
   'onReplaced', 'onZoomChange'].forEach(function (n) { chrome.tabs[n] = makeEvent(); });

  // Sign-in flows of the extension's own pages. The redirect host is the one the app's flows wait
  // for, filled in by the app from its setting (the same the content scripts' bridge names).
  var identityRedirectDomain = '__CV_IDENTITY_REDIRECT_DOMAIN__';
  if (!chrome.identity || typeof chrome.identity !== 'object' || typeof chrome.identity.launchWebAuthFlow !== 'function') {
    chrome.identity = {
      getRedirectURL: function (path) { return 'https://' + extId + '.' + identityRedirectDomain + '/' + (path || ''); },
      launchWebAuthFlow: function (details, cb) {
        var url = details && details.url ? String(details.url) : '', hint = null;
        try {
          var q = new URL(url).searchParams;
          hint = q.get('redirect_uri') || q.get('redirectUri') || q.get('returnUrl');
        } catch (e) {}
        return ask('launchWebAuthFlow', { url: url, redirectHint: hint, interactive: !(details && details.interactive === false) })
          .then(function (r) { return finish(cb, (r && r.redirectUrl) || null); });
      },
      getAuthToken: function (d, cb) { return finish(typeof d === 'function' ? d : cb, null); },
      getProfileUserInfo: function (d, cb) { return finish(typeof d === 'function' ? d : cb, { email: '', id: '' }); },
      removeCachedAuthToken: function (d, cb) { return finish(cb); }
    };
  }

  if (!W.browser || W.browser === chrome) W.browser = chrome;
  // The bridge's fallback proxy goes back around chrome (and browser where it was the same object).
  try {
    if (typeof W.__cvDeepProxy === 'function') {
      var wrapped = W.__cvDeepProxy(chrome);
      W.chrome = wrapped;
      if (W.browser === chrome) W.browser = wrapped;
    }
  } catch (e) {}
  W.__cvApiSurfaceInstalled = true;
})();
