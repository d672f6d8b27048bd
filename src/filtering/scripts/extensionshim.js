(function () {
  var W = window;
  function noop() {}
  function same(s) { return s; }
  // The shape of an extension's id, filled in by the app from the one place that defines it.
  var extensionIdForm = '__CV_EXTENSION_ID_FORM__';
  function idPattern(before, after, flags) { return new RegExp(before + '(' + extensionIdForm + ')' + after, flags); }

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
    // A browser of its own (the promise mirror of an earlier run) stays.
    if (raw && raw !== W.chrome) { if (!W.browser || W.browser === W.chrome) W.browser = raw; W.chrome = raw; }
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
    // The app fires events (a toolbar click, the lifecycle events) under these names.
    ev._fire = ev.__fire;
    ev._listeners = ev.__listeners;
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
  var idPatterns = [idPattern('corvane_extensions/', '', 'i'), idPattern('chrome-extension://', '', 'i'), idPattern('//', '\\.', 'i'),
                    idPattern('', '\\.localhost', 'i'), idPattern('/', '(?:[/?#]|$)', 'i')];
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
  var extensionDocument = idPattern('^', '\\.localhost$', 'i').test(location.hostname) || location.protocol === 'chrome-extension:';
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

  // The page's own window.open, kept before an extension page's is replaced below.
  if (typeof W.__cvNativeOpen !== 'function') W.__cvNativeOpen = W.open;
  function openTab(url, active) {
    if (!url) return;
    if (!post({ action: 'openTab', url: String(url), active: active !== false })) {
      try { W.__cvNativeOpen.call(W, String(url), '_blank'); } catch (e) {}
    }
  }
  // The text of one of the extension's own files, the empty text when it cannot be read.
  function extensionFile(path) {
    return fetch(chrome.runtime.getURL(String(path))).then(function (x) { return x.ok ? x.text() : ''; })
      .then(function (t) { return String(t || ''); }, function () { return ''; });
  }
  function styleScript(css) {
    return '(function(){var s=document.createElement("style");s.textContent=' + JSON.stringify(String(css))
      + ';(document.head||document.documentElement).appendChild(s);return true;})()';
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
      var details = a && typeof a === 'object' ? a : b, cb = lastFn(arguments);
      var tabId = typeof a === 'number' ? a : null;
      return new Promise(function (r) {
        var run = function (code) {
          if (!code) { finish(cb, []); r([]); return; }
          request('execInActiveTab', { code: code, tabId: tabId }, function (x) { var v = x && 'result' in x ? [x.result] : []; finish(cb, v); r(v); });
        };
        if (details && details.code) run(String(details.code));
        else if (details && details.file) extensionFile(details.file).then(run);
        else run('');
      });
    },
    insertCSS: function (a, b, c) {
      var details = a && typeof a === 'object' ? a : b, cb = lastFn(arguments);
      if (!details || !details.code) return finish(cb);
      return new Promise(function (r) {
        request('execInActiveTab', { code: styleScript(details.code), tabId: typeof a === 'number' ? a : null },
                function () { finish(cb); r(); });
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


  // Namespaces of an extension's own pages. Each is made only where it is missing; in an extension
  // page the inert stubs the user-script bridge put on the page's chrome for content scripts give way
  // on the first run to the ones below that do the work (toolbar state, windows, script execution).
  var extensionPage = extensionDocument || typeof W.__CORVANE_EXT_PAGE_URL__ === 'string'
    || !!(W.__cvExtStorageSeed && typeof W.__cvExtStorageSeed === 'object');
  var firstRun = !W.__cvExtShimRan;
  W.__cvExtShimRan = true;
  function answers(v) {
    return function () {
      var copy = v === undefined ? undefined : JSON.parse(JSON.stringify(v));
      return finish(lastFn(arguments), copy);
    };
  }
  function withEvents(o, names) { names.forEach(function (n) { o[n] = makeEvent(); }); return o; }
  function mark(o) { try { Object.defineProperty(o, '__cvShimMade', { value: true }); } catch (e) {} return o; }
  function absent(name) {
    var v;
    try { v = chrome[name]; } catch (e) { return false; }
    if (v === undefined || v === null) return true;
    return firstRun && extensionPage && typeof v === 'object' && !v.__cvShimMade;
  }
  function missingOn(name) { try { return chrome[name] === undefined || chrome[name] === null; } catch (e) { return false; } }

  // Toolbar action: the state of the last calls, per tab and for all tabs ("*").
  if (absent('action') || absent('browserAction')) {
    var actionState = {};
    var actionDefaults = { text: '', color: '#000000', title: '', popup: '', enabled: true };
    var slotOf = function (tabId) {
      var k = typeof tabId === 'number' ? String(tabId) : '*';
      return actionState[k] || (actionState[k] = {});
    };
    var tabOf = function (d) { return d && typeof d === 'object' ? d.tabId : d; };
    var valueOf = function (tabId, field) {
      var own = typeof tabId === 'number' && actionState[String(tabId)];
      if (own && own[field] !== undefined) return own[field];
      var all = actionState['*'];
      return all && all[field] !== undefined ? all[field] : actionDefaults[field];
    };
    var setter = function (field, member, convert) {
      return function (d, cb) {
        var v = d && typeof d === 'object' ? d[member] : undefined;
        slotOf(tabOf(d))[field] = convert ? convert(v) : (v === undefined || v === null ? '' : String(v));
        return finish(typeof cb === 'function' ? cb : lastFn(arguments));
      };
    };
    var getter = function (field) {
      return function (d, cb) { return finish(typeof cb === 'function' ? cb : lastFn(arguments), valueOf(tabOf(d), field)); };
    };
    var colour = function (c) { return Array.isArray(c) ? 'rgba(' + c.join(',') + ')' : (c === undefined || c === null ? '#000000' : String(c)); };
    var toggle = function (on) {
      return function (tabId, cb) {
        slotOf(typeof tabId === 'number' ? tabId : null).enabled = on;
        return finish(typeof tabId === 'function' ? tabId : cb);
      };
    };
    var action = mark(withEvents({
      setBadgeText: setter('text', 'text'), getBadgeText: getter('text'),
      setBadgeBackgroundColor: setter('color', 'color', colour), getBadgeBackgroundColor: getter('color'),
      setTitle: setter('title', 'title'), getTitle: getter('title'),
      setPopup: setter('popup', 'popup'), getPopup: getter('popup'),
      enable: toggle(true), disable: toggle(false),
      isEnabled: function (tabId, cb) {
        var own = typeof tabId === 'number' && actionState[String(tabId)];
        var on = own && own.enabled !== undefined ? own.enabled : !(actionState['*'] && actionState['*'].enabled === false);
        return finish(typeof tabId === 'function' ? tabId : cb, on);
      },
      setIcon: function () { return finish(lastFn(arguments)); },
      openPopup: function () { return finish(lastFn(arguments)); }
    }, ['onClicked']));
    chrome.action = action;
    chrome.browserAction = action;
  }
  if (missingOn('contextMenus')) {
    chrome.contextMenus = withEvents({ create: function () { return 0; }, update: noop, remove: noop,
                                       removeAll: function (cb) { return finish(cb); } }, ['onClicked']);
  }

  // Script execution in a tab, through the app.
  function inTab(code, tabId) {
    return new Promise(function (r) {
      if (!code) { r(null); return; }
      request('execInActiveTab', { code: code, tabId: typeof tabId === 'number' ? tabId : null }, r);
    });
  }
  if (absent('scripting')) {
    chrome.scripting = mark({
      executeScript: function (options, cb) {
        var o = options || {}, tabId = o.target && o.target.tabId;
        var code = Promise.resolve('');
        if (Array.isArray(o.files) && o.files.length) {
          code = Promise.all(o.files.map(extensionFile)).then(function (texts) {
            return texts.filter(function (t) { return t; }).join(';\n');
          });
        } else if (typeof o.func === 'function') {
          code = Promise.resolve('(' + String(o.func) + ').apply(null, ' + JSON.stringify(Array.isArray(o.args) ? o.args : []) + ')');
        } else if (o.code) code = Promise.resolve(String(o.code));
        return code.then(function (text) {
          if (!text) return finish(cb, []);
          return inTab(text, tabId).then(function (x) { return finish(cb, [{ result: x && typeof x === 'object' ? x.result : undefined }]); });
        });
      },
      insertCSS: function (options, cb) {
        var o = options || {};
        if (!o.css) return finish(cb);
        return inTab(styleScript(o.css), o.target && o.target.tabId).then(function () { return finish(cb); });
      },
      removeCSS: function () { return finish(lastFn(arguments)); }
    });
  }
  if (missingOn('notifications')) {
    chrome.notifications = withEvents({
      create: function (id, options, cb) {
        if (typeof id !== 'string') { cb = options; id = 'corvane-notif'; }
        return finish(typeof cb === 'function' ? cb : lastFn(arguments), id || 'corvane-notif');
      },
      update: answers(true), clear: answers(true)
    }, ['onClicked', 'onClosed', 'onButtonClicked']);
  }
  if (absent('windows')) {
    chrome.windows = mark(withEvents({
      getCurrent: function () {
        return finish(lastFn(arguments), { id: 1, focused: true, type: 'normal', state: 'normal',
                                           width: W.innerWidth || 360, height: W.innerHeight || 520 });
      },
      create: function (props, cb) { openTab(props && props.url, true); return finish(typeof cb === 'function' ? cb : lastFn(arguments), { id: 0 }); }
    }, ['onCreated', 'onRemoved', 'onFocusChanged']));
  }
  if (missingOn('fileSystem')) {
    chrome.fileSystem = { chooseEntry: answers(null), restoreEntry: answers(null), isRestorable: answers(false),
                          getDisplayPath: answers(''), getWritableEntry: answers(null), isWritableEntry: answers(false) };
  }

  // Globals that popup scripts of some extensions use without defining them.
  if (extensionPage) {
    if (W.DEBUG === undefined) W.DEBUG = false;
    if (W.debug === undefined) {
      var inertCall = function () {
        var f = function () {};
        return new Proxy(f, {
          get: function (t, k) {
            if (k === Symbol.toPrimitive || k === 'toString' || k === 'valueOf') return function () { return ''; };
            return inertCall();
          },
          apply: function () { return undefined; }
        });
      };
      try { W.debug = inertCall(); } catch (e) {}
    }
    ['send', 'trackEvent', 'context_menu'].forEach(function (n) { if (W[n] === undefined) W[n] = noop; });
  }

  if (missingOn('extension')) {
    chrome.extension = {
      getURL: function (p) { return chrome.runtime.getURL(p); },
      getBackgroundPage: function () { return null; },
      getViews: function () { return []; },
      isAllowedIncognitoAccess: answers(false), isAllowedFileSchemeAccess: answers(true),
      sendMessage: function () { return chrome.runtime.sendMessage.apply(chrome.runtime, arguments); },
      sendRequest: function () { return chrome.runtime.sendMessage.apply(chrome.runtime, arguments); },
      onMessage: W.__cvRtMsgListeners, onConnect: W.__cvRtOnConnect, onRequest: makeEvent(),
      connect: function () { return chrome.runtime.connect.apply(chrome.runtime, arguments); },
      inIncognitoContext: false
    };
    try { Object.defineProperty(chrome.extension, 'lastError', { enumerable: true, get: function () { return chrome.runtime.lastError; } }); } catch (e) {}
  }

  // Links and new windows of an extension page open as tabs through the app; the page itself stays.
  if (extensionPage) {
    W.open = function (url) { openTab(url === undefined || url === null ? '' : String(url), true); return null; };
    if (!W.__cvLinkCapture) {
      W.__cvLinkCapture = true;
      W.addEventListener('click', function (ev) {
        var a = ev && ev.target && ev.target.closest ? ev.target.closest('a[href]') : null;
        if (!a) return;
        var href = String(a.href || ''), own = pageUrl().split('#')[0];
        var blank = String(a.getAttribute('target') || '').toLowerCase() === '_blank';
        if (!blank && !(/^https?:/i.test(href) && href.indexOf(own) !== 0)) return;
        ev.preventDefault();
        openTab(href, true);
      }, true);
    }
  }

  if (missingOn('permissions')) {
    chrome.permissions = withEvents({ contains: answers(true), request: answers(true), remove: answers(true),
                                      getAll: answers({ permissions: [], origins: [] }) }, ['onAdded', 'onRemoved']);
  }
  if (missingOn('declarativeContent')) {
    var ctor = function () { return function (o) { if (o && typeof o === 'object') for (var k in o) this[k] = o[k]; }; };
    var rules = [];
    chrome.declarativeContent = {
      PageStateMatcher: ctor(), ShowPageAction: ctor(), ShowAction: ctor(), RequestContentScript: ctor(), SetIcon: ctor(),
      PageStateUrlPredicate: ctor(),
      onPageChanged: withEvents({
        addRules: function (list, cb) { rules = rules.concat(list || []); return finish(cb, list || []); },
        removeRules: function () { rules = []; return finish(lastFn(arguments)); },
        getRules: function () { return finish(lastFn(arguments), []); }
      }, [])
    };
  }

  // Constants and enumerations extensions read (values are the names in lower case where not given).
  function enumOf(names, special) {
    var o = {};
    names.forEach(function (n) { o[n] = special && special[n] ? special[n] : n.toLowerCase(); });
    return o;
  }
  function putMissing(o, k, v) { try { if (o && (o[k] === undefined || o[k] === null)) o[k] = v; } catch (e) {} }
  var rtNs = chrome.runtime, tabsNs = chrome.tabs;
  putMissing(rtNs, 'getPackageDirectoryEntry', answers({ isDirectory: true, name: '/', fullPath: '/' }));
  putMissing(rtNs, 'requestUpdateCheck', answers({ status: 'no_update' }));
  putMissing(rtNs, 'OnInstalledReason', enumOf(['INSTALL', 'UPDATE', 'CHROME_UPDATE', 'SHARED_MODULE_UPDATE']));
  putMissing(rtNs, 'OnRestartRequiredReason', enumOf(['APP_UPDATE', 'OS_UPDATE', 'PERIODIC']));
  putMissing(rtNs, 'PlatformOs', enumOf(['MAC', 'WIN', 'ANDROID', 'CROS', 'LINUX', 'OPENBSD']));
  putMissing(rtNs, 'PlatformArch', enumOf(['ARM', 'ARM64', 'X86_32', 'X86_64'], { X86_32: 'x86-32', X86_64: 'x86-64' }));
  putMissing(rtNs, 'PlatformNaclArch', enumOf(['ARM', 'X86_32', 'X86_64'], { X86_32: 'x86-32', X86_64: 'x86-64' }));
  putMissing(rtNs, 'RequestUpdateCheckStatus', enumOf(['THROTTLED', 'NO_UPDATE', 'UPDATE_AVAILABLE']));
  putMissing(tabsNs, 'MutedInfoReason', enumOf(['USER', 'CAPTURE', 'EXTENSION']));
  putMissing(tabsNs, 'TabStatus', enumOf(['UNLOADED', 'LOADING', 'COMPLETE']));
  putMissing(tabsNs, 'WindowType', enumOf(['NORMAL', 'POPUP', 'PANEL', 'APP', 'DEVTOOLS']));
  putMissing(tabsNs, 'ZoomSettingsMode', enumOf(['AUTOMATIC', 'MANUAL', 'DISABLED']));
  putMissing(tabsNs, 'ZoomSettingsScope', enumOf(['PER_ORIGIN', 'PER_TAB'], { PER_ORIGIN: 'per-origin', PER_TAB: 'per-tab' }));
  putMissing(chrome.contextMenus, 'ContextType', enumOf(['ALL', 'PAGE', 'FRAME', 'SELECTION', 'LINK', 'EDITABLE', 'IMAGE', 'VIDEO',
                                                         'AUDIO', 'LAUNCHER', 'BROWSER_ACTION', 'PAGE_ACTION', 'ACTION']));
  putMissing(chrome.contextMenus, 'ItemType', enumOf(['NORMAL', 'CHECKBOX', 'RADIO', 'SEPARATOR']));

  // Extension pages read no cookies and match no request rules here.
  if (missingOn('cookies')) {
    chrome.cookies = withEvents({ get: answers(null), set: answers(null), remove: answers(null), getAll: answers([]),
                                  getAllCookieStores: answers([{ id: '0', tabIds: [0] }]) }, ['onChanged']);
  }
  if (missingOn('declarativeNetRequest')) {
    chrome.declarativeNetRequest = withEvents({
      MAX_NUMBER_OF_DYNAMIC_RULES: 30000, MAX_NUMBER_OF_DYNAMIC_AND_SESSION_RULES: 30000, MAX_NUMBER_OF_SESSION_RULES: 5000,
      MAX_NUMBER_OF_STATIC_RULESETS: 100, MAX_NUMBER_OF_ENABLED_STATIC_RULESETS: 50, MAX_NUMBER_OF_REGEX_RULES: 1000,
      GETMATCHEDRULES_QUOTA_INTERVAL: 10, MAX_GETMATCHEDRULES_CALLS_PER_INTERVAL: 20,
      updateDynamicRules: answers(undefined), updateSessionRules: answers(undefined), updateEnabledRulesets: answers(undefined),
      getDynamicRules: answers([]), getSessionRules: answers([]), getEnabledRulesets: answers([]),
      isRegexSupported: answers({ isSupported: true }), getMatchedRules: answers({ rulesMatchedInfo: [] }),
      testMatchOutcome: answers({ matchedRules: [] })
    }, ['onRuleMatchedDebug']);
  }
  if (missingOn('webRequest')) {
    chrome.webRequest = withEvents({}, ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived',
                                        'onAuthRequired', 'onResponseStarted', 'onBeforeRedirect', 'onCompleted', 'onErrorOccurred']);
  }
  if (missingOn('alarms')) {
    var alarms = {};
    var onAlarm = makeEvent();
    var dropAlarm = function (name) {
      var a = alarms[name];
      if (!a) return false;
      clearTimeout(a.timer); clearInterval(a.timer);
      delete alarms[name];
      return true;
    };
    var infoOf = function (a) { return { name: a.name, scheduledTime: a.scheduledTime, periodInMinutes: a.periodInMinutes }; };
    chrome.alarms = {
      create: function (name, info, cb) {
        if (typeof name !== 'string') { cb = info; info = name; name = ''; }
        info = info || {};
        dropAlarm(name);
        var period = Number(info.periodInMinutes) > 0 ? Number(info.periodInMinutes) * 60000 : 0;
        var delay = Number(info.delayInMinutes) > 0 ? Number(info.delayInMinutes) * 60000 : 0;
        var first = delay || period || 60000;
        var a = { name: name, scheduledTime: Date.now() + first, periodInMinutes: period ? Number(info.periodInMinutes) : undefined };
        var fire = function () { a.scheduledTime = Date.now(); onAlarm.__fire({ name: name, scheduledTime: a.scheduledTime }); };
        if (period) a.timer = setInterval(fire, period);
        else a.timer = setTimeout(function () { delete alarms[name]; fire(); }, first);
        alarms[name] = a;
        return finish(typeof cb === 'function' ? cb : lastFn(arguments));
      },
      clear: function (name, cb) {
        if (typeof name === 'function') { cb = name; name = ''; }
        return finish(cb, dropAlarm(name === undefined ? '' : String(name)));
      },
      clearAll: function (cb) { Object.keys(alarms).forEach(dropAlarm); return finish(cb, true); },
      get: function (name, cb) {
        if (typeof name === 'function') { cb = name; name = ''; }
        var a = alarms[name === undefined ? '' : String(name)];
        return finish(cb, a ? infoOf(a) : null);
      },
      getAll: function (cb) { return finish(cb, Object.keys(alarms).map(function (k) { return infoOf(alarms[k]); })); },
      onAlarm: onAlarm
    };
  }
  if (missingOn('idle')) chrome.idle = withEvents({ queryState: answers('active'), getAutoLockDelay: answers(0), setDetectionInterval: noop }, ['onStateChanged']);
  if (missingOn('management')) {
    var selfInfo = { id: extId, name: 'Corvane Extension', shortName: 'Corvane', version: '1.0', enabled: true, mayDisable: true,
                 type: 'extension', installType: 'normal', hostPermissions: [], permissions: [] };
    chrome.management = withEvents({ getSelf: answers(selfInfo), get: answers(selfInfo), getAll: answers([selfInfo]) },
                                   ['onInstalled', 'onUninstalled', 'onEnabled', 'onDisabled']);
  }
  if (missingOn('commands')) chrome.commands = withEvents({ getAll: answers([]) }, ['onCommand']);

  // Storage that an extension bundle replaces while it boots gets working areas back: on assignment,
  // after the current task and a little later, and when the document has been read.
  function fillStorage(target, from) {
    if (!target || typeof target !== 'object') return;
    ['local', 'sync', 'session', 'managed'].forEach(function (name) {
      var a = target[name];
      if (a && ['get', 'set', 'remove', 'clear'].every(function (k) { return typeof a[k] === 'function'; })) return;
      var b = from && from[name];
      var working = b && b !== a && ['get', 'set', 'remove', 'clear'].every(function (k) { return typeof b[k] === 'function'; });
      try { target[name] = working ? b : makeArea(name); } catch (e) {}
    });
    if (!target.onChanged) { try { target.onChanged = (from && from.onChanged) || makeEvent(); } catch (e) {} }
  }
  function guardStorage(obj) {
    if (!obj || typeof obj !== 'object' || obj.__cvStorageGuardInstalled) return;
    var current = obj.storage;
    try {
      Object.defineProperty(obj, 'storage', {
        configurable: true, enumerable: true,
        get: function () { return current; },
        set: function (v) {
          var before = current;
          current = v;
          fillStorage(v, obj === chrome ? before : chrome.storage);
        }
      });
      Object.defineProperty(obj, '__cvStorageGuardInstalled', { value: true, configurable: true });
    } catch (e) {}
  }
  function repairStorage() {
    try {
      completeStorage();
      guardStorage(chrome);
      var b = W.browser && W.browser.__cvRawTarget ? W.browser.__cvRawTarget : W.browser;
      if (b && b !== chrome && typeof b === 'object') {
        if (!b.storage || typeof b.storage !== 'object') b.storage = {};
        fillStorage(b.storage, chrome.storage);
        guardStorage(b);
      }
    } catch (e) {}
  }
  function scheduleRepairs() {
    W.__cvStorageRepairers = [repairStorage];
    var run = function () { (W.__cvStorageRepairers || []).forEach(function (f) { try { f(); } catch (e) {} }); };
    [0, 75, 250, 800].forEach(function (ms) { setTimeout(run, ms); });
    try { if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, true); } catch (e) {}
  }

  // The promise form of the API on browser, built once per page over chrome. Its functions find the
  // chrome function when called, so later runs' namespaces serve it.
  var synchronous = ['getURL', 'getManifest', 'getUILanguage', 'getMessage', 'getFrameId', 'connect', 'connectNative', 'getViews'];
  function rawChrome() {
    var c = W.chrome;
    try { if (c && c.__cvRawTarget) c = c.__cvRawTarget; } catch (e) {}
    return c;
  }
  function at(path) {
    var o = rawChrome();
    for (var i = 0; i < path.length && o; i++) { try { o = o[path[i]]; } catch (e) { return undefined; } }
    return o;
  }
  function promised(path, name) {
    return function () {
      var args = Array.prototype.slice.call(arguments);
      var owner = at(path), f = owner && owner[name];
      if (typeof f !== 'function') return Promise.resolve(undefined);
      if (args.length && typeof args[args.length - 1] === 'function') return f.apply(owner, args);
      return new Promise(function (resolve, reject) {
        var settled = false;
        var settle = function (v) {
          if (settled) return;
          settled = true;
          var rt = rawChrome() && rawChrome().runtime, err = rt && rt.lastError;
          if (err) reject(new Error(String(err.message || err))); else resolve(v);
        };
        var r;
        try { r = f.apply(owner, args.concat([function (v) { settle(v); }])); } catch (e) { settled = true; reject(e); return; }
        if (r && typeof r.then === 'function') r.then(settle, function (e) { if (!settled) { settled = true; reject(e); } });
        // A function that answers at once without calling back answers the promise too.
        else if (r !== undefined) settle(r);
      });
    };
  }
  function isEvent(v) { return v && typeof v === 'object' && typeof v.addListener === 'function'; }
  function mirrorOf(source, path, depth) {
    var out = {};
    for (var k in source) {
      var v;
      try { v = source[k]; } catch (e) { continue; }
      if (typeof v === 'function') {
        if (/^[A-Z]/.test(k)) out[k] = v;
        else if (synchronous.indexOf(k) >= 0) out[k] = v.bind(source);
        else out[k] = promised(path, k);
      } else if (isEvent(v) || !v || typeof v !== 'object' || Array.isArray(v) || depth >= 3) {
        out[k] = v;
      } else out[k] = mirrorOf(v, path.concat([k]), depth + 1);
    }
    return out;
  }
  function containerCall(action, payload) {
    return ask(action, payload).then(function (r) {
      if (r && r.error) throw new Error(String(r.error));
      return r && r.result !== undefined ? r.result : null;
    });
  }
  if (!W.__cvContainerEvents) W.__cvContainerEvents = { onCreated: makeEvent(), onUpdated: makeEvent(), onRemoved: makeEvent() };
  // The kind is the event's name ("onCreated") or the change's ("created").
  W.__cvContainerEvent = function (kind, container) {
    var k = String(kind || '');
    if (!/^on/.test(k)) k = 'on' + k.charAt(0).toUpperCase() + k.slice(1);
    var e = W.__cvContainerEvents[k];
    if (e && typeof e.__fire === 'function') e.__fire(container);
  };
  function buildMirror() {
    var m = {};
    for (var ns in chrome) {
      var v;
      try { v = chrome[ns]; } catch (e) { continue; }
      if (v && typeof v === 'object' && !isEvent(v)) m[ns] = mirrorOf(v, [ns], 1);
      else m[ns] = v;
    }
    var add = function (k, v) { if (m[k] === undefined || m[k] === null) m[k] = v; };
    add('menus', m.contextMenus);
    var theme = function (t) {
      try { W.dispatchEvent(new CustomEvent('corvane:ext:theme:update', { detail: { theme: t } })); } catch (e) {}
      return ask('themeUpdate', { theme: t }).then(function () {});
    };
    add('theme', {
      update: function (a, b) { return theme(b === undefined ? a : b); },
      reset: function () {
        try { W.dispatchEvent(new CustomEvent('corvane:ext:theme:reset')); } catch (e) {}
        return ask('themeUpdate', { theme: null }).then(function () {});
      },
      getCurrent: function () { return Promise.resolve({}); },
      onUpdated: makeEvent()
    });
    add('sidebarAction', { setPanel: answers(undefined), setTitle: answers(undefined), setIcon: answers(undefined),
                           open: answers(undefined), close: answers(undefined), toggle: answers(undefined),
                           getPanel: answers(''), getTitle: answers(''), isOpen: answers(false) });
    add('contextualIdentities', {
      query: function (d) { return containerCall('containers:query', { details: d || {} }).then(function (r) { return r || []; }); },
      get: function (id) { return containerCall('containers:get', { cookieStoreId: id }); },
      create: function (d) { return containerCall('containers:create', { details: d || {} }); },
      update: function (id, d) { return containerCall('containers:update', { cookieStoreId: id, details: d || {} }); },
      remove: function (id) { return containerCall('containers:remove', { cookieStoreId: id }); },
      onCreated: W.__cvContainerEvents.onCreated, onUpdated: W.__cvContainerEvents.onUpdated,
      onRemoved: W.__cvContainerEvents.onRemoved
    });
    add('dns', { resolve: answers({ addresses: [], canonicalName: null }) });
    add('find', { find: answers({ count: 0, rangeData: [], rectData: [] }), highlightResults: answers(undefined),
                  removeHighlighting: answers(undefined) });
    add('browserAction', m.action);
    var act = m.action || {};
    add('pageAction', { setTitle: act.setTitle || answers(undefined), setIcon: act.setIcon || answers(undefined),
                        setPopup: act.setPopup || answers(undefined), getPopup: answers(''), show: answers(undefined),
                        hide: answers(undefined), onClicked: makeEvent() });
    add('extension', { getURL: function (p) { return chrome.runtime.getURL(p); }, getBackgroundPage: function () { return null; },
                       getViews: function () { return []; }, isAllowedIncognitoAccess: answers(false),
                       isAllowedFileSchemeAccess: answers(true) });
    return m;
  }
  if (!W.__cvBrowserPromiseMirror) {
    W.__cvBrowserPromiseMirror = true;
    try {
      W.__cvBrowserMirror = buildMirror();
      if (W.__cvBrowserMirror.runtime) {
        Object.defineProperty(W.__cvBrowserMirror.runtime, 'lastError', { enumerable: true, configurable: true,
          get: function () { var rt = rawChrome() && rawChrome().runtime; return rt ? rt.lastError : null; } });
      }
      W.browser = W.__cvBrowserMirror;
    } catch (e) {
      if (W.browser === undefined) W.browser = chrome;
    }
  } else if (W.__cvBrowserMirror && (!W.browser || W.browser === chrome)) W.browser = W.__cvBrowserMirror;
  var mirror = W.browser && W.browser.__cvRawTarget ? W.browser.__cvRawTarget : W.browser;
  if (mirror && mirror !== chrome && typeof mirror === 'object') {
    ['runtime', 'action', 'browserAction', 'contextMenus', 'menus', 'scripting', 'notifications', 'windows', 'i18n', 'tabs',
     'permissions', 'storage', 'webRequest', 'cookies', 'alarms', 'identity', 'idle', 'management', 'commands',
     'declarativeNetRequest', 'theme', 'sidebarAction', 'contextualIdentities', 'dns', 'find', 'extension', 'pageAction']
      .forEach(function (ns) {
        var have = mirror[ns];
        if ((have === undefined || have === null || (ns === 'runtime' && typeof have.sendMessage !== 'function')) && chrome[ns] !== undefined) {
          try { mirror[ns] = chrome[ns]; } catch (e) {}
        }
      });
  }
  repairStorage();
  scheduleRepairs();

  if (!W.browser || W.browser === chrome) W.browser = chrome;
  // The fallback proxy and the error filter, where no bridge ran before (a background page); the
  // proxy goes back around chrome (and browser where it was the same object) on every later run.
  try { if (typeof W.__cvGuardChrome === 'function') W.__cvGuardChrome(); } catch (e) {}
  try {
    if (typeof W.__cvDeepProxy === 'function') {
      var wrapped = W.__cvDeepProxy(chrome);
      W.chrome = wrapped;
      if (W.browser === chrome) W.browser = wrapped;
    }
  } catch (e) {}
})();
// Every other namespace and member an extension may touch, each only where it is missing, so that
// the working ones above and the page's own always win.
(function () {
  var W = window;
  var chrome = W.chrome;
  try { if (chrome && chrome.__cvRawTarget) chrome = chrome.__cvRawTarget; } catch (e) {}
  if (!chrome || typeof chrome !== 'object') return;
  function lastFn(args) { return args.length && typeof args[args.length - 1] === 'function' ? args[args.length - 1] : null; }
  function answer(v) {
    return function () {
      var copy = v === undefined ? undefined : JSON.parse(JSON.stringify(v));
      try { var cb = lastFn(arguments); if (cb) cb(copy); } catch (e) {}
      return Promise.resolve(copy);
    };
  }
  function event() {
    var list = [];
    return {
      addListener: function (f) { if (typeof f === 'function' && list.indexOf(f) < 0) list.push(f); },
      removeListener: function (f) { var i = list.indexOf(f); if (i >= 0) list.splice(i, 1); },
      hasListener: function (f) { return list.indexOf(f) >= 0; },
      hasListeners: function () { return list.length > 0; },
      __fire: function () { var a = arguments; list.slice().forEach(function (f) { try { f.apply(null, a); } catch (e) {} }); }
    };
  }
  function put(o, k, make) {
    try { if (o[k] === undefined || o[k] === null) o[k] = make(); } catch (e) {}
    return o[k];
  }
  var fixed = { u: undefined, n: null, l: [], o: {}, f: false, t: true };
  // Members by kind: e events; u, n, l, o, f, t asynchronous answers (undefined, null, [], {}, false, true).
  function fill(o, spec) {
    spec.split(' ').forEach(function (group) {
      var kind = group.charAt(0), names = group.slice(2).split(',');
      names.forEach(function (n) {
        if (!n) return;
        put(o, n, kind === 'e' ? event : function () { return answer(fixed[kind]); });
      });
    });
    return o;
  }
  var ns = function (name) { return put(chrome, name, function () { return {}; }); };
  var manifest = W.__cvExtManifest && typeof W.__cvExtManifest === 'object' ? W.__cvExtManifest : null;
  var rootBase = String(W.__CORVANE_EXT_ROOT_BASE_URL__ || W.__CORVANE_EXT_PAGE_BASE_URL__ || '');
  var inertPort = function () {
    return { name: '', postMessage: function () {}, disconnect: function () {}, onMessage: event(), onDisconnect: event() };
  };
  var names = function (list) { var o = {}; list.forEach(function (n) { o[n] = n; }); return o; };

  var runtime = ns('runtime');
  if (manifest && typeof manifest.__id === 'string') put(runtime, 'id', function () { return manifest.__id; });
  put(runtime, 'getURL', function () {
    return function (p) { return rootBase.replace(/\/+$/, '') + '/' + String(p === undefined ? '' : p).replace(/^\/+/, ''); };
  });
  put(runtime, 'getManifest', function () { return function () { return manifest || {}; }; });
  put(runtime, 'connect', function () { return inertPort; });
  put(runtime, 'connectNative', function () { return inertPort; });
  put(runtime, 'getFrameId', function () { return function () { return -1; }; });
  put(runtime, 'OnInstalledReason', function () { return { INSTALL: 'install', UPDATE: 'update' }; });
  put(runtime, 'PlatformOs', function () { return { LINUX: 'linux', WIN: 'win', MAC: 'mac' }; });
  put(runtime, 'ContextType', function () { return names(['TAB', 'POPUP', 'BACKGROUND', 'OFFSCREEN_DOCUMENT', 'SIDE_PANEL']); });
  fill(runtime, 'e:onMessage,onMessageExternal,onConnect,onConnectExternal,onInstalled,onStartup,onSuspend,onSuspendCanceled,'
    + 'onUpdateAvailable,onRestartRequired,onBrowserUpdateAvailable,onUserScriptMessage '
    + 'n:getBackgroundPage,getPlatformInfo,sendNativeMessage l:getContexts u:sendMessage,setUninstallURL,openOptionsPage,reload,restart');

  var extension = ns('extension');
  put(extension, 'getBackgroundPage', function () { return function () { return null; }; });
  put(extension, 'getViews', function () { return function () { return []; }; });
  put(extension, 'inIncognitoContext', function () { return false; });
  put(extension, 'ViewType', function () { return { TAB: 'tab', POPUP: 'popup' }; });
  fill(extension, 'e:onMessage,onRequest,onConnect f:isAllowedIncognitoAccess t:isAllowedFileSchemeAccess u:setUpdateUrlData');

  var i18n = ns('i18n');
  put(i18n, 'getUILanguage', function () { return function () { return String(navigator.language || 'en'); }; });
  put(i18n, 'getMessage', function () { return function () { return ''; }; });
  fill(i18n, 'l:getAcceptLanguages o:detectLanguage');

  var storage = ns('storage');
  ['local', 'sync', 'session', 'managed'].forEach(function (area) {
    var a = fill(put(storage, area, function () { return {}; }), 'o:get n:getBytesInUse u:set,remove,clear,setAccessLevel e:onChanged');
    if (area === 'sync') put(a, 'QUOTA_BYTES', function () { return 102400; });
    if (area === 'local') put(a, 'QUOTA_BYTES', function () { return 10485760; });
  });
  fill(storage, 'e:onChanged');

  var tabs = fill(ns('tabs'), 'l:query n:get,getCurrent,create,update,duplicate u:remove,reload,move,highlight,insertCSS,removeCSS,'
    + 'setZoom,setZoomSettings,discard,goBack,goForward,ungroup l:executeScript n:sendMessage,captureVisibleTab,detectLanguage,'
    + 'group,getZoom,getZoomSettings e:onUpdated,onMoved,onActivated,onHighlighted,onDetached,onAttached,onRemoved,onCreated,'
    + 'onReplaced,onZoomChange');
  put(tabs, 'TAB_ID_NONE', function () { return -1; });
  put(tabs, 'TAB_INDEX_NONE', function () { return -1; });
  var windows = fill(ns('windows'), 'n:get,getCurrent,getLastFocused,create,update l:getAll u:remove e:onCreated,onRemoved,onFocusChanged,onBoundsChanged');
  put(windows, 'WINDOW_ID_NONE', function () { return -1; });
  put(windows, 'WINDOW_ID_CURRENT', function () { return -2; });

  ['action', 'browserAction'].forEach(function (name) {
    var a = ns(name);
    put(a, 'getBadgeBackgroundColor', function () { return answer([0, 0, 0, 0]); });
    put(a, 'getBadgeTextColor', function () { return answer([0, 0, 0, 0]); });
    put(a, 'getUserSettings', function () { return answer({ isOnToolbar: false }); });
    fill(a, 't:isEnabled u:setBadgeText,setBadgeBackgroundColor,setBadgeTextColor,setTitle,setPopup,setIcon,enable,disable,openPopup '
      + 'n:getBadgeText,getTitle,getPopup e:onClicked,onUserSettingsChanged');
  });
  fill(ns('pageAction'), 'u:show,hide,setTitle,setIcon,setPopup n:getTitle,getPopup e:onClicked');
  ['contextMenus', 'menus'].forEach(function (name) {
    var m = ns(name);
    put(m, 'create', function () {
      return function (props, cb) {
        var id = props && props.id !== undefined ? props.id : 'menu_' + Math.floor(W.performance ? W.performance.now() : 0);
        try { if (typeof cb === 'function') cb(); } catch (e) {}
        return id;
      };
    });
    put(m, 'ACTION_MENU_TOP_LEVEL_LIMIT', function () { return 6; });
    fill(m, 'u:update,remove,removeAll,refresh e:onClicked,onShown,onHidden');
  });
  fill(ns('permissions'), 'f:contains t:request,remove o:getAll e:onAdded,onRemoved');
  fill(ns('management'), 'o:getSelf,get l:getAll,getPermissionWarningsById u:setEnabled,uninstallSelf e:onInstalled,onUninstalled,onEnabled,onDisabled');
  fill(ns('cookies'), 'n:get,set,remove l:getAll,getAllCookieStores e:onChanged');
  fill(ns('notifications'), 'u:create t:update,clear o:getAll n:getPermissionLevel e:onClicked,onClosed,onButtonClicked,onShowSettings');
  fill(ns('alarms'), 'u:create n:get l:getAll f:clear t:clearAll e:onAlarm');
  fill(ns('scripting'), 'l:executeScript,getRegisteredContentScripts u:insertCSS,removeCSS,registerContentScripts,unregisterContentScripts,updateContentScripts');
  fill(ns('userScripts'), 'u:register,unregister,update,configureWorld,resetWorldConfiguration l:getScripts,getWorldConfigurations');
  fill(ns('commands'), 'l:getAll e:onCommand');
  fill(ns('idle'), 'n:queryState u:setDetectionInterval e:onStateChanged');
  fill(ns('webNavigation'), 'n:getFrame l:getAllFrames e:onBeforeNavigate,onCommitted,onDOMContentLoaded,onCompleted,onErrorOccurred,'
    + 'onCreatedNavigationTarget,onReferenceFragmentUpdated,onTabReplaced,onHistoryStateUpdated');
  var webRequest = fill(ns('webRequest'), 'u:handlerBehaviorChanged e:onBeforeRequest,onBeforeSendHeaders,onSendHeaders,'
    + 'onHeadersReceived,onAuthRequired,onResponseStarted,onBeforeRedirect,onCompleted,onErrorOccurred');
  put(webRequest, 'MAX_HANDLER_BEHAVIOR_CHANGED_CALLS_PER_10_MINUTES', function () { return 20; });
  var dnr = fill(ns('declarativeNetRequest'), 'u:updateDynamicRules,updateSessionRules,updateEnabledRulesets,updateStaticRules,'
    + 'setExtensionActionOptions l:getDynamicRules,getSessionRules,getEnabledRulesets,getDisabledRuleIds o:isRegexSupported,'
    + 'getMatchedRules,testMatchOutcome e:onRuleMatchedDebug');
  [['MAX_NUMBER_OF_DYNAMIC_AND_SESSION_RULES', 5000], ['MAX_NUMBER_OF_STATIC_RULESETS', 100],
   ['MAX_NUMBER_OF_ENABLED_STATIC_RULESETS', 50], ['GETMATCHEDRULES_QUOTA_INTERVAL', 10],
   ['MAX_GETMATCHEDRULES_CALLS_PER_INTERVAL', 20], ['DYNAMIC_RULESET_ID', '_dynamic'], ['SESSION_RULESET_ID', '_session']]
    .forEach(function (c) { put(dnr, c[0], function () { return c[1]; }); });
  fill(ns('declarativeContent'), 'e:onPageChanged');
  fill(ns('downloads'), 'n:download l:search,erase u:cancel,pause,resume,open,show,showDefaultFolder,setShelfEnabled,setUiOptions '
    + 'n:getFileIcon e:onCreated,onChanged,onErased,onDeterminingFilename');
  fill(ns('history'), 'l:search,getVisits u:addUrl,deleteUrl,deleteRange,deleteAll e:onVisited,onVisitRemoved');
  fill(ns('bookmarks'), 'l:get,getChildren,getRecent,getTree,getSubTree,search n:create,move,update u:remove,removeTree '
    + 'e:onCreated,onRemoved,onChanged,onMoved,onChildrenReordered,onImportBegan,onImportEnded');
  var sessions = fill(ns('sessions'), 'l:getRecentlyClosed,getDevices n:restore e:onChanged');
  put(sessions, 'MAX_SESSION_RESULTS', function () { return 25; });
  fill(ns('topSites'), 'l:get');
  var identity = fill(ns('identity'), 'n:getAuthToken,launchWebAuthFlow o:getProfileUserInfo u:removeCachedAuthToken,clearAllCachedAuthTokens l:getAccounts e:onSignInChanged');
  put(identity, 'getRedirectURL', function () {
    return function () { try { return location.origin + '/'; } catch (e) { return '/'; } };
  });
  var proxy = fill(ns('proxy'), 'e:onProxyError');
  var setting = function (value) {
    return fill({ get: answer({ value: value, levelOfControl: 'not_controllable' }) }, 'u:set,clear e:onChange');
  };
  put(proxy, 'settings', function () { return setting({ mode: 'system' }); });
  var privacyWasMissing = chrome.privacy === undefined || chrome.privacy === null;
  var privacy = ns('privacy');
  if (privacyWasMissing) {
    privacy.network = { networkPredictionEnabled: setting(true), webRTCIPHandlingPolicy: setting('default') };
    privacy.services = { autofillAddressEnabled: setting(true), autofillCreditCardEnabled: setting(true),
                         passwordSavingEnabled: setting(true), safeBrowsingEnabled: setting(true) };
    privacy.websites = { thirdPartyCookiesAllowed: setting(true), hyperlinkAuditingEnabled: setting(true),
                         referrersEnabled: setting(true), doNotTrackEnabled: setting(false) };
  }
  var contentSettings = ns('contentSettings');
  ['cookies', 'images', 'javascript', 'location', 'popups', 'notifications', 'microphone', 'camera', 'automaticDownloads']
    .forEach(function (n) { put(contentSettings, n, function () { return fill(setting('allow'), 'l:getResourceIdentifiers'); }); });
  fill(ns('fontSettings'), 'o:getFont,getDefaultFontSize,getDefaultFixedFontSize,getMinimumFontSize l:getFontList '
    + 'u:setFont,clearFont,setDefaultFontSize,clearDefaultFontSize,setDefaultFixedFontSize,setMinimumFontSize '
    + 'e:onFontChanged,onDefaultFontSizeChanged');
  fill(ns('omnibox'), 'u:setDefaultSuggestion e:onInputStarted,onInputChanged,onInputEntered,onInputCancelled,onDeleteSuggestion');
  fill(ns('browsingData'), 'u:remove,removeAppcache,removeCache,removeCookies,removeDownloads,removeFormData,removeHistory,'
    + 'removeLocalStorage,removePasswords,removeCacheStorage,removeIndexedDB,removeServiceWorkers o:settings');
  var tabGroups = fill(ns('tabGroups'), 'n:get,update,move l:query e:onCreated,onUpdated,onMoved,onRemoved');
  put(tabGroups, 'TAB_GROUP_ID_NONE', function () { return -1; });
  fill(ns('offscreen'), 'u:createDocument,closeDocument f:hasDocument');
  fill(ns('sidePanel'), 'u:setOptions,setPanelBehavior,open o:getOptions,getPanelBehavior');
  fill(ns('sidebarAction'), 'u:setPanel,setTitle,setIcon,open,close,toggle n:getPanel,getTitle f:isOpen');
  var gcm = fill(ns('gcm'), 'n:register u:unregister,send e:onMessage,onMessagesDeleted,onSendError');
  put(gcm, 'MAX_MESSAGE_SIZE', function () { return 4096; });
  ['instanceID', 'instanceId'].forEach(function (n) { fill(ns(n), 'n:getID,getCreationTime,getToken u:deleteID,deleteToken e:onTokenRefresh'); });
  fill(ns('power'), 'u:requestKeepAwake,releaseKeepAwake');
  fill(ns('tts'), 'u:speak,stop,pause,resume f:isSpeaking l:getVoices e:onEvent,onVoicesChanged');
  fill(ns('search'), 'u:query,search');
  fill(ns('browserSettings'), 'o:homepageOverride,newTabPageOverride');
  fill(ns('theme'), 'u:update,reset o:getCurrent e:onUpdated');
  fill(ns('dns'), 'o:resolve');
  fill(ns('find'), 'o:find u:highlightResults,removeHighlighting');
  fill(ns('contextualIdentities'), 'l:query n:get,create,update,remove e:onCreated,onUpdated,onRemoved');
  fill(ns('pkcs11'), 'f:isModuleInstalled u:installModule,uninstallModule l:getModuleSlots');
  fill(ns('captivePortal'), 'n:getState,getLastChecked e:onStateChanged,onConnectivityAvailable,connectivityCheckURL');
  var system = ns('system');
  put(put(system, 'cpu', function () { return {}; }), 'getInfo', function () {
    return answer({ numOfProcessors: 1, archName: '', modelName: '', features: [], processors: [] });
  });
  put(put(system, 'memory', function () { return {}; }), 'getInfo', function () { return answer({ capacity: 0, availableCapacity: 0 }); });
  put(put(system, 'storage', function () { return {}; }), 'getInfo', function () { return answer([]); });
  put(put(system, 'display', function () { return {}; }), 'getInfo', function () { return answer([]); });
  var devtools = ns('devtools');
  var inspected = fill(put(devtools, 'inspectedWindow', function () { return {}; }), 'n:eval u:reload');
  put(inspected, 'tabId', function () { return 0; });
  fill(put(devtools, 'network', function () { return {}; }), 'o:getHAR e:onRequestFinished,onNavigated');
  var panels = put(devtools, 'panels', function () { return {}; });
  put(panels, 'themeName', function () { return 'default'; });
  put(panels, 'create', function () {
    return function () {
      var panel = { onShown: event(), onHidden: event() };
      try { var cb = lastFn(arguments); if (cb) cb(panel); } catch (e) {}
      return Promise.resolve(panel);
    };
  });

  // The same surface on browser: its missing namespaces and members come from chrome; its own
  // promise functions win.
  var browser = W.browser;
  try { if (browser && browser.__cvRawTarget) browser = browser.__cvRawTarget; } catch (e) {}
  if (!browser || typeof browser !== 'object') { try { W.browser = browser = chrome; } catch (e) {} }
  if (browser && browser !== chrome) {
    for (var name in chrome) {
      var from, to;
      try { from = chrome[name]; to = browser[name]; } catch (e) { continue; }
      if (to === undefined || to === null) { try { browser[name] = from; } catch (e) {} continue; }
      if (from && typeof from === 'object' && typeof to === 'object' && to !== from) {
        for (var member in from) {
          try { if (to[member] === undefined) to[member] = from[member]; } catch (e) {}
        }
      }
    }
  }
  W.__cvApiSurfaceInstalled = true;
})();
