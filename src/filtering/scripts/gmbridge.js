(function () {
  var W = window;
  function same(s) { return s; }
  if (W.trustedTypes && W.trustedTypes.createPolicy && !W.__cvTrustedPolicyInstalled) {
    W.__cvTrustedPolicyInstalled = true;
    var rules = { createHTML: same, createScript: same, createScriptURL: same };
    try { W.trustedTypes.createPolicy('default', rules); } catch (e) {}
    try { W.__cvNamedTrustedPolicy = W.trustedTypes.createPolicy('corvane-shim', rules); } catch (e) {}
  }
  if (W.__cvGMReady) return;
  try { Object.defineProperty(W, '__cvGMReady', { value: true, writable: false, configurable: false }); } catch (e) { return; }

  // The host of extensions' sign-in redirect addresses, filled in by the app from its setting.
  var identityRedirectDomain = '__CV_IDENTITY_REDIRECT_DOMAIN__';
  // The shape of an extension's id, filled in by the app from the one place that defines it.
  var extensionIdForm = '__CV_EXTENSION_ID_FORM__';
  var extensionHostName = new RegExp('^' + extensionIdForm + '\\.localhost$', 'i');
  var extensionIdOnly = new RegExp('^' + extensionIdForm + '$');

  function noop() {}
  function inertEvent() {
    return { addListener: noop, removeListener: noop, hasListener: function () { return false; },
             hasListeners: function () { return false; } };
  }
  function listenerEvent(list) {
    return { addListener: function (f) { if (typeof f === 'function' && list.indexOf(f) < 0) list.push(f); },
             removeListener: function (f) { var i = list.indexOf(f); if (i >= 0) list.splice(i, 1); },
             hasListener: function (f) { return list.indexOf(f) >= 0; },
             hasListeners: function () { return list.length > 0; } };
  }
  function finish(cb, value) {
    try { if (typeof cb === 'function') cb(value); } catch (e) {}
    return Promise.resolve(value);
  }
  function lastFn(args) {
    for (var i = args.length - 1; i >= 0; i--) if (typeof args[i] === 'function') return args[i];
    return null;
  }
  // A page of the page's own world (an extension page written as a wrapper file) has no channel
  // objects; its messages go through the window-message relay, as page data.
  function channel(name) {
    try {
      var c = W[name];
      if (c && typeof c.postMessage === 'function') return c;
      if (W.__cvRelayChannels) return { postMessage: function (m) { W.postMessage({ __corvaneChannel: name, message: String(m) }, '*'); } };
      return null;
    } catch (e) { return null; }
  }

  // Skeletons first, so that page code never meets an undefined chrome.storage or chrome.runtime.
  var skeletonRuntime = null;
  try {
    if (!W.chrome) W.chrome = {};
    var ch = W.chrome;
    if (!ch.storage) ch.storage = {};
    ['local', 'sync', 'session', 'managed'].forEach(function (area) {
      if (ch.storage[area]) return;
      ch.storage[area] = {
        get: function (k, cb) { return finish(typeof k === 'function' ? k : cb, {}); },
        set: function (i, cb) { return finish(cb); },
        remove: function (k, cb) { return finish(cb); },
        clear: function (cb) { return finish(cb); },
        onChanged: inertEvent()
      };
    });
    if (!ch.storage.onChanged) ch.storage.onChanged = inertEvent();
    if (!ch.runtime) {
      ch.runtime = {
        id: 'corvaneskeletonxxxxxxxxxxxxxxxxxx', lastError: null,
        getURL: function (p) { return String(p); },
        getManifest: function () {
          return W.__cvExtManifest && typeof W.__cvExtManifest === 'object' ? W.__cvExtManifest
                                                                             : { manifest_version: 3, version: '1.0' };
        },
        sendMessage: function () { return finish(lastFn(arguments), null); },
        connect: function () {
          return { name: '', postMessage: noop, disconnect: noop, onMessage: inertEvent(), onDisconnect: inertEvent() };
        },
        onMessage: inertEvent(), onConnect: inertEvent(),
        onInstalled: { addListener: noop, removeListener: noop }, onStartup: { addListener: noop, removeListener: noop }
      };
      skeletonRuntime = ch.runtime;
    }
    if (!W.browser) W.browser = W.chrome;
  } catch (e) {}

  // A chain of members that do not exist ends in harmless fallbacks instead of a TypeError, and a
  // content script reading a member of an API that is not there does not stop the page's start.
  if (typeof W.__cvGuardChrome === 'function') W.__cvGuardChrome();

  // Requests to the extension runtime, matched with their replies by id. Other scripts of this
  // world may be hostile: the channel, JSON and the functions used below are the ones this world
  // started with, the table of waiting requests is private, and the envelope that carries a token
  // has no prototype (no setter or toJSON another script adds to Object.prototype sees it).
  var stringify = JSON.stringify;
  var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  var keysOf = Object.keys, bare = function () { return Object.create(null); };
  var defineFixed = function (name, value) {
    try { Object.defineProperty(W, name, { value: value, writable: false, configurable: false }); return true; } catch (e) { return false; }
  };
  var defineOwn = Object.defineProperty;
  // The user-script channel as the world started with it (an own world's is fixed before any
  // script runs; the application's may come later and is looked up then), and the table of the
  // user scripts' waiting requests, which only the app's answers reach.
  var gmChannel = (function () { try { var c = W.GMChannel; return c && typeof c.postMessage === 'function' ? c : null; } catch (e) { return null; } })();
  var xhrPending = bare(), xhrSeq = 0;
  defineFixed('__cvXhrResolve', function (id, payload) {
    var pending = hasOwn(xhrPending, id) ? xhrPending[id] : null;
    if (pending && typeof pending.settle === 'function') pending.settle(id, payload);
  });
  var directChannel = false;
  var extChannel = (function () {
    var c = null;
    try { c = W.CorvaneExtBridge; } catch (e) {}
    if (c && typeof c.postMessage === 'function') {
      directChannel = true;
      var post = Function.prototype.call.bind(c.postMessage);
      return function (text) { post(c, text); return true; };
    }
    return function (text) {
      var relay = channel('CorvaneExtBridge');
      if (!relay) return false;
      relay.postMessage(text);
      return true;
    };
  })();
  var postEnvelope = function (fields) {
    var envelope = bare();
    var names = keysOf(fields);
    for (var i = 0; i < names.length; i++) envelope[names[i]] = fields[names[i]];
    try { return extChannel(stringify(envelope)); } catch (e) { return false; }
  };
  var pendingReqs = bare();
  var pendingCount = 0;
  var oldestPending = 0;
  // Ids of this bridge stay clear of those the extension-page shim counts from 1.
  var nextReqId = 1073741824;
  var settle = function (id, value) {
    var p = pendingReqs[id];
    if (!p) return false;
    delete pendingReqs[id];
    pendingCount--;
    try { clearTimeout(p.timer); } catch (e) {}
    try { if (typeof p.cb === 'function') p.cb(value); } catch (e) {}
    try { p.resolve(value); } catch (e) {}
    return true;
  };
  var request = function (action, payload, cb) {
    return new Promise(function (resolve) {
      try {
        while (pendingCount >= 128 && oldestPending < nextReqId) settle(oldestPending++, null);
        var id = nextReqId++;
        if (!oldestPending) oldestPending = id;
        var limit = action === 'runtimeSendMessage' ? 32000 : 6000;
        var entry = bare();
        entry.resolve = resolve;
        entry.cb = cb;
        entry.timer = setTimeout(function () { settle(id, null); }, limit);
        pendingReqs[id] = entry;
        pendingCount++;
        var fields = bare();
        fields.action = action;
        fields.reqId = id;
        if (payload && typeof payload === 'object') {
          var names = keysOf(payload);
          for (var i = 0; i < names.length; i++) if (names[i] !== 'action' && names[i] !== 'reqId') fields[names[i]] = payload[names[i]];
        }
        if (!postEnvelope(fields)) settle(id, null);
      } catch (e) {
        try { if (typeof cb === 'function') cb(null); } catch (e2) {}
        resolve(null);
      }
    });
  };
  var bridgeReply = function (id, payload) {
    if (settle(id, payload === undefined ? null : payload)) return;
    try {
      if (W.__cvShimCallbacks && typeof W.__cvShimCallbacks[id] === 'function') {
        var f = W.__cvShimCallbacks[id];
        delete W.__cvShimCallbacks[id];
        f(payload);
      }
    } catch (e) {}
  };
  // The app answers through these. In the isolated world no later script can put another in their
  // place; an extension's own page (the page's world, no channel) keeps them for its shim to wrap.
  if (typeof W.__cvExtBridgeReply !== 'function') {
    if (directChannel) {
      defineFixed('__cvExtBridgeReply', bridgeReply);
      defineFixed('__cvSettleExtRequest', settle);
    } else {
      W.__cvExtBridgeReply = bridgeReply;
      W.__cvSettleExtRequest = settle;
    }
  }

  // The per-extension chrome object of a content script.
  // The registries of this world's content scripts, private to the bridge.
  var runtimeRegistries = [];
  // A page of the page's own world (no channel) shares its ports with the extension-page shim.
  var openPorts = directChannel ? bare() : (W.__cvPorts = W.__cvPorts || {});
  var tabMessagesHooked = false;
  var portReceiversFixed = false;
  var eachRegistry = function (f) {
    var copy = [], n = runtimeRegistries.length, i;
    for (i = 0; i < n; i++) copy[i] = runtimeRegistries[i];
    for (i = 0; i < n; i++) f(copy[i]);
  };
  W.__cvExtI18nByExt = W.__cvExtI18nByExt || {};
  W.__cvWebRequestRegistries = W.__cvWebRequestRegistries || [];
  // Readers of an extension's files for the world's fetch, one per extension with a script here:
  // they ask as that extension, for the files it lets web pages load, and nothing else.
  var exposedFileReaders = {};
  var webRequestEvents = ['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onHeadersReceived', 'onAuthRequired',
                          'onResponseStarted', 'onBeforeRedirect', 'onCompleted', 'onErrorOccurred'];
  // token: minted by the app for this view and entry; only messages carrying it count as the entry's.
  var makeExtChrome = function (extId, extName, popupPath, optionsPath, rootBaseUrl, token) {
    extId = extId || 'corvane-stub';
    rootBaseUrl = rootBaseUrl || '';
    token = typeof token === 'string' ? token : '';
    var postBare = function (message) {
      var fields = bare();
      var names = keysOf(message);
      for (var i = 0; i < names.length; i++) fields[names[i]] = message[names[i]];
      fields.token = token;
      return postEnvelope(fields);
    };
    var req = function (action, payload) {
      var p = bare();
      p.extId = extId;
      var names = payload ? keysOf(payload) : [];
      for (var i = 0; i < names.length; i++) p[names[i]] = payload[names[i]];
      p.token = token;
      return request(action, p);
    };
    function area(name) {
      var listeners = [];
      return {
        get: function (keys, cb) {
          if (typeof keys === 'function') { cb = keys; keys = null; }
          var list = null, defaults = null;
          if (typeof keys === 'string') list = [keys];
          else if (Array.isArray(keys)) list = keys.slice();
          else if (keys && typeof keys === 'object') { defaults = keys; list = Object.keys(keys); }
          return req('storageGet', { area: name, keys: list }).then(function (r) {
            var values = (r && r.values && typeof r.values === 'object') ? r.values : {};
            if (defaults) for (var d in defaults) if (!(d in values)) values[d] = defaults[d];
            return finish(cb, values);
          });
        },
        set: function (items, cb) {
          return req('storageSet', { area: name, items: items || {} }).then(function () {
            var changes = {};
            for (var k in items || {}) changes[k] = { newValue: items[k] };
            listeners.slice().forEach(function (f) { try { f(changes, name); } catch (e) {} });
            return finish(cb);
          });
        },
        remove: function (keys, cb) {
          return req('storageRemove', { area: name, keys: Array.isArray(keys) ? keys : [keys] }).then(function () { return finish(cb); });
        },
        clear: function (cb) { return req('storageClear', { area: name }).then(function () { return finish(cb); }); },
        getBytesInUse: function (k, cb) { return finish(typeof k === 'function' ? k : cb, 0); },
        onChanged: listenerEvent(listeners)
      };
    }
    var messageListeners = [];
    // contentReply: the answer to a runtime message, sent as this extension (with its token).
    var registry = { extId: extId, listeners: messageListeners, onConnect: [], documentId: null,
                     contentReply: function (id, reply) { return req('contentReply', { cvCorrelationId: id, reply: reply }); } };
    runtimeRegistries[runtimeRegistries.length] = registry;
    if (!Object.prototype.hasOwnProperty.call(W.__cvExtI18nByExt, extId)) {
      W.__cvExtI18nByExt[extId] = null;
      req('i18nMessages', {}).then(function (r) {
        W.__cvExtI18nByExt[extId] = (r && r.messages && typeof r.messages === 'object') ? r.messages : {};
      });
    }
    var base = rootBaseUrl || ('chrome-extension://' + extId + '/');
    var readerKey = String(extId).toLowerCase();
    // Only an object the app minted a token for can ask for files at all.
    if (token && !Object.prototype.hasOwnProperty.call(exposedFileReaders, readerKey)) {
      // owner: the extension whose file it is, when another one's.
      exposedFileReaders[readerKey] = function (path, owner) {
        var ask = { path: String(path), webAccessible: true };
        if (owner && owner !== readerKey) ask.fileOf = owner;
        return req('getExtResource', ask);
      };
    }
    // One of the extension's own files, asked of the app as this extension (the page's fetch cannot
    // reach the extension's address); an unreadable file is the empty text.
    var extensionFileText = function (path) {
      var rel = String(path || '');
      var prefix = 'chrome-extension://' + extId + '/';
      if (rel.indexOf(prefix) === 0) rel = rel.slice(prefix.length);
      else if (rootBaseUrl && rel.indexOf(rootBaseUrl) === 0) rel = rel.slice(rootBaseUrl.length);
      rel = rel.replace(/^\/+/, '').split(/[?#]/)[0];
      return req('getExtResource', { path: rel }).then(function (r) {
        if (!r || r.error) return '';
        if (typeof r.text === 'string') return r.text;
        if (typeof r.base64 === 'string') {
          try {
            var bin = atob(r.base64), bytes = new Uint8Array(bin.length);
            for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
            return new TextDecoder().decode(bytes);
          } catch (e) { return ''; }
        }
        return '';
      });
    };
    var pageHref = function () { try { return String(location.href); } catch (e) { return ''; } };
    // A document still without its address (a new frame or tab before it commits) is no sender
    // the background can place: wait for the real address, about 2.5 s at most.
    var whenAddressed = function () {
      return new Promise(function (resolve) {
        var checks = 0;
        (function check() {
          var u = pageHref();
          if ((u && u !== 'about:blank') || checks >= 25) { resolve(); return; }
          checks++;
          setTimeout(check, 100);
        })();
      });
    };
    var obj = Object.create(W.chrome && typeof W.chrome === 'object' ? W.chrome : null);
    obj.storage = { local: area('local'), sync: area('sync'), session: area('session'),
                    managed: { get: function (k, cb) { return finish(typeof k === 'function' ? k : cb, {}); } },
                    onChanged: inertEvent() };
    obj.runtime = {
      id: extId, lastError: null,
      getManifest: function () { return { name: extName || '', version: '1.0' }; },
      getURL: function (path) {
        if (!path) return base;
        return base + String(path).replace(/^\/+/, '');
      },
      sendMessage: function () {
        var args = Array.prototype.slice.call(arguments);
        var cb = typeof args[args.length - 1] === 'function' ? args.pop() : null;
        var msg = args.length >= 2 && typeof args[0] === 'string' ? args[1] : args[0];
        if (msg === undefined) msg = null;
        var kind = msg && typeof msg === 'object' ? msg.type : null;
        if (msg && typeof msg === 'object' && msg.scriptId
            && (kind === 'cs-bg-document-connect' || kind === 'cs-bg-document-resume')) registry.documentId = msg.scriptId;
        var send = function () {
          return req('runtimeSendMessage', { msg: msg, from: 'content', senderUrl: pageHref() });
        };
        return whenAddressed().then(function () {
          // The background may not have been listening yet: a document's connect goes once more.
          if (kind === 'cs-bg-document-connect') setTimeout(send, 2000);
          return send();
        }).then(function (r) { return finish(cb, r && r.reply !== undefined ? r.reply : null); });
      },
      setUninstallURL: function (url, cb) { return req('setUninstallURL', { url: String(url) }).then(function () { return finish(cb); }); },
      onMessage: listenerEvent(messageListeners),
      onConnect: listenerEvent(registry.onConnect),
      onInstalled: inertEvent(), onStartup: inertEvent(), onSuspend: inertEvent(), onUpdateAvailable: inertEvent(),
      openOptionsPage: function (cb) {
        if (optionsPath) postBare({ action: 'openOptions', extId: extId });
        return finish(cb);
      },
      reload: noop
    };
    obj.tabs = {
      query: function (q, cb) { return req('queryTabs', { query: q || {} }).then(function (r) { return finish(cb, (r && r.tabs) || []); }); },
      get: function (id, cb) { return req('queryTabs', { tabId: id }).then(function (r) { return finish(cb, (r && r.tabs && r.tabs[0]) || null); }); },
      getCurrent: function (cb) { return req('queryTabs', { query: { active: true } }).then(function (r) { return finish(cb, (r && r.tabs && r.tabs[0]) || null); }); },
      create: function (props, cb) {
        var url = props && props.url ? String(props.url) : '';
        if (url) postBare({ action: 'openTab', url: url, active: !(props && props.active === false) });
        return finish(cb, null);
      },
      sendMessage: function (tabId, msg) {
        var cb = lastFn(Array.prototype.slice.call(arguments, 2));
        return req('tabsSendMessage', { tabId: tabId, msg: msg }).then(function (r) { return finish(cb, r && r.reply !== undefined ? r.reply : null); });
      },
      // The code (or the extension file's text) runs in the tab through the runtime, which checks
      // the extension's host permissions there.
      executeScript: function (tabId, details) {
        var cb = lastFn(Array.prototype.slice.call(arguments, 1));
        if (tabId && typeof tabId === 'object') details = tabId;
        var run = function (code) {
          if (!code) return finish(cb, []);
          return req('execInActiveTab', { code: code }).then(function (r) {
            return finish(cb, r && typeof r === 'object' && 'result' in r ? [r.result] : []);
          });
        };
        if (details && details.code) return run(String(details.code));
        if (details && details.file) return extensionFileText(details.file).then(run);
        return run('');
      },
      update: function () { return finish(lastFn(arguments)); },
      insertCSS: function () { return finish(lastFn(arguments)); },
      reload: function () { return finish(lastFn(arguments)); },
      remove: function () { return finish(lastFn(arguments)); },
      onUpdated: inertEvent(), onActivated: inertEvent(), onRemoved: inertEvent(), onCreated: inertEvent()
    };
    // Ports between this content script and the extension's other contexts.
    var makePort = function (id, name, sender) {
      var onMessage = [], onDisconnect = [];
      var port = {
        name: name || '', sender: sender, onMessage: listenerEvent(onMessage), onDisconnect: listenerEvent(onDisconnect),
        postMessage: function (msg) { postBare({ action: 'portPost', portId: id, msg: msg, extId: extId, dir: 'to-peer' }); },
        disconnect: function () { postBare({ action: 'portDisconnect', portId: id, extId: extId }); delete openPorts[id]; },
        __message: onMessage, __disconnect: onDisconnect, __extId: extId
      };
      openPorts[id] = port;
      return port;
    };
    obj.runtime.connect = function (a, b) {
      var info = typeof a === 'object' && a ? a : (b || {});
      var id = 'p_' + Date.now() + '_' + Math.floor(Math.random() * 1e9);
      var port = makePort(id, info.name, { id: extId });
      postBare({ action: 'portConnect', portId: id, name: port.name, extId: extId, senderUrl: String(location.href),
                 senderOrigin: String(location.origin) });
      return port;
    };
    // The first content script's port functions answer the app; they cannot be replaced later.
    if (!portReceiversFixed && (directChannel || typeof W.__cvReceivePortMessage !== 'function')) {
      portReceiversFixed = true;
      defineFixed('__cvReceivePortMessage', function (id, msg) {
        var port = openPorts[id];
        if (port && port.__message) port.__message.slice().forEach(function (f) { try { f(msg, port); } catch (e) {} });
      });
      defineFixed('__cvReceivePortDisconnect', function (id) {
        var port = openPorts[id];
        if (!port) return;
        delete openPorts[id];
        if (port.__disconnect) port.__disconnect.slice().forEach(function (f) { try { f(port); } catch (e) {} });
      });
      defineFixed('__cvReceivePortConnect', function (id, name) {
        eachRegistry(function (reg) {
          if (reg.extId !== extId) return;
          var port = makePort(id, name, { id: extId, tab: null });
          reg.onConnect.slice().forEach(function (f) { try { f(port); } catch (e) {} });
        });
      });
    }
    var ua = String(navigator.userAgent || '') + ' ' + String(navigator.platform || '');
    var platformOs = /Win/.test(ua) ? 'win' : /Android/.test(ua) ? 'android' : /CrOS/.test(ua) ? 'cros'
                   : /Macintosh|MacIntel|iPhone|iPad/.test(ua) ? 'mac' : /Linux/.test(ua) ? 'linux' : 'win';
    var platformArch = /arm64|aarch64/i.test(ua) ? 'arm64' : /arm|aarch/i.test(ua) ? 'arm' : 'x86-64';
    obj.runtime.getPlatformInfo = function (cb) { return finish(cb, { os: platformOs, arch: platformArch, nacl_arch: platformArch }); };
    obj.runtime.getBrowserInfo = function (cb) { return finish(cb, { name: 'Chrome', vendor: 'Google', version: '136.0', buildID: '20260101' }); };
    obj.runtime.getContexts = function (f, cb) { return finish(typeof f === 'function' ? f : cb, [{ contextType: 'BACKGROUND', documentUrl: String(location.href) }]); };
    // Libraries that test the page's global runtime id see this extension's.
    try {
      var globalRuntime = function (o) {
        var raw = o && o.__cvRawTarget ? o.__cvRawTarget : o;
        var rt = raw && raw.runtime;
        return rt && rt.__cvRawTarget ? rt.__cvRawTarget : rt;
      };
      var handOver = function (rt, withManifest) {
        if (!rt || typeof rt !== 'object') return;
        try { rt.id = extId; } catch (e) {}
        try { rt.getURL = obj.runtime.getURL; } catch (e) {}
        if (withManifest && typeof rt.getManifest !== 'function') { try { rt.getManifest = obj.runtime.getManifest; } catch (e) {} }
      };
      var chromeRuntime = globalRuntime(W.chrome);
      handOver(chromeRuntime, true);
      var browserRuntime = globalRuntime(W.browser);
      if (browserRuntime !== chromeRuntime) handOver(browserRuntime, false);
    } catch (e) {}
    obj.cookies = {
      get: function (d, cb) { return req('cookiesGet', { url: d && d.url, name: d && d.name }).then(function (r) { return finish(cb, (r && r.cookies && r.cookies[0]) || null); }); },
      getAll: function (d, cb) { return req('cookiesGet', { url: d && d.url, name: d && d.name, domain: d && d.domain }).then(function (r) { return finish(cb, (r && r.cookies) || []); }); },
      set: function (d, cb) {
        var p = {};
        ['url', 'name', 'value', 'domain', 'path', 'secure', 'httpOnly', 'expirationDate'].forEach(function (k) { if (d && d[k] !== undefined) p[k] = d[k]; });
        return req('cookiesSet', p).then(function (r) { return finish(cb, r && r.ok === true ? d : null); });
      },
      remove: function (d, cb) { return req('cookiesRemove', { url: d && d.url, name: d && d.name }).then(function (r) { return finish(cb, r && r.ok === true ? d : null); }); },
      getAllCookieStores: function (cb) { return finish(cb, [{ id: '0', tabIds: [] }]); },
      onChanged: inertEvent()
    };
    obj.identity = {
      getRedirectURL: function (path) { return 'https://' + extId + '.' + identityRedirectDomain + '/' + (path || ''); },
      launchWebAuthFlow: function (d, cb) {
        var hint = null;
        try {
          var q = new URL(String(d.url)).searchParams;
          hint = q.get('redirect_uri') || q.get('redirectUri') || q.get('returnUrl');
        } catch (e) {}
        return req('launchWebAuthFlow', { url: d && d.url, redirectHint: hint, interactive: !(d && d.interactive === false) })
          .then(function (r) { return finish(cb, (r && r.redirectUrl) || null); });
      },
      getAuthToken: function (d, cb) { return finish(typeof d === 'function' ? d : cb, null); },
      removeCachedAuthToken: function (d, cb) { return finish(cb); }
    };
    obj.downloads = {
      download: function (o, cb) {
        var url = o && o.url ? String(o.url).trim() : '';
        if (!url) return finish(cb, undefined);
        return req('downloadsDownload', { url: url, filename: o.filename || null, saveAs: !!o.saveAs,
                                          conflictAction: o.conflictAction || 'uniquify', headers: o.headers || null, method: o.method || 'GET' })
          .then(function (r) { return finish(cb, r && r.id !== undefined && r.id !== null ? r.id : Math.floor(Math.random() * 1e9)); });
      },
      search: function (q, cb) { return finish(cb, []); }, erase: function (q, cb) { return finish(cb, []); },
      cancel: function (i, cb) { return finish(cb); }, pause: function (i, cb) { return finish(cb); }, resume: function (i, cb) { return finish(cb); },
      onCreated: inertEvent(), onErased: inertEvent(), onChanged: inertEvent(), onDeterminingFilename: inertEvent(),
      State: { IN_PROGRESS: 'in_progress', INTERRUPTED: 'interrupted', COMPLETE: 'complete' }
    };
    obj.i18n = {
      getMessage: function (key, subs) {
        var map = W.__cvExtI18nByExt[extId];
        if (!map) return String(key);
        var v = W.__cvI18nLookupIn(map, key, subs);
        return v === null ? '' : v;
      },
      getUILanguage: function () { return String(navigator.language || 'en').split('-')[0] || 'en'; },
      getAcceptLanguages: function (cb) { return finish(cb, [String(navigator.language || 'en')]); },
      detectLanguage: function (t, cb) { return finish(cb, { isReliable: false, languages: [] }); }
    };
    var webRequestLists = {};
    obj.webRequest = { handlerBehaviorChanged: function (cb) { return finish(cb); } };
    webRequestEvents.forEach(function (n) {
      webRequestLists[n] = [];
      obj.webRequest[n] = listenerEvent(webRequestLists[n]);
    });
    W.__cvWebRequestRegistries.push({ extId: extId, events: webRequestLists });
    return typeof W.__cvDeepProxy === 'function' ? W.__cvDeepProxy(obj) : obj;
  };

  var absoluteUrl = function (u) {
    try { return new URL(String(u && typeof u === 'object' && 'url' in u ? u.url : u), location.href); } catch (e) { return null; }
  };
  var isRequestObject = function (v) { try { return typeof W.Request === 'function' && v instanceof W.Request; } catch (e) { return false; } };
  // Header pairs of a Headers object, a list of pairs or a plain object.
  var headerPairs = function (h) {
    var out = [];
    try {
      if (!h) return out;
      if (typeof W.Headers === 'function' && h instanceof W.Headers) h.forEach(function (v, k) { out.push([String(k), String(v)]); });
      else if (Array.isArray(h)) h.forEach(function (p) { if (p && p.length >= 2) out.push([String(p[0]), String(p[1])]); });
      else if (typeof h === 'object') Object.keys(h).forEach(function (k) { out.push([String(k), String(h[k])]); });
    } catch (e) {}
    return out;
  };
  // Headers for a made-up response: a name the engine refuses is left out, not the response.
  var responseHeaders = function (h) {
    var out = new Headers();
    headerPairs(h && typeof h === 'object' ? h : {}).forEach(function (p) { try { out.append(p[0], p[1]); } catch (e) {} });
    return out;
  };
  // A status text the engine takes: printable ASCII, anything else left out.
  var reasonText = function (v) { return String(v === undefined || v === null ? '' : v).replace(/[^\t\x20-\x7e]/g, ''); };
  var statusIn = function (v, fallback) { var n = Number(v); return n >= 200 && n <= 599 ? Math.floor(n) : fallback; };
  var bytesOfBase64 = function (b64) {
    var bin = atob(String(b64)), bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes;
  };

  // Network observation: the webRequest listeners of the content scripts see this world's http(s)
  // requests, and the header rules of the request rules rewrite them.
  if (W.__cvNetObsHooked !== true) {
    try { Object.defineProperty(W, '__cvNetObsHooked', { value: true, writable: false, configurable: false }); } catch (e) {}
    if (typeof W.__cvNetReqIdCounter !== 'number') W.__cvNetReqIdCounter = 1;
    var fireWebRequest = function (name, details, extra) {
      var regs = W.__cvWebRequestRegistries;
      if (!Array.isArray(regs)) return;
      regs.slice().forEach(function (reg) {
        var list = reg && reg.events && reg.events[name];
        if (!Array.isArray(list)) return;
        list.slice().forEach(function (f) {
          try {
            var d = {};
            for (var k in details) d[k] = details[k];
            for (var x in extra || {}) d[x] = extra[x];
            f(d);
          } catch (e) {}
        });
      });
    };
    var requestDetails = function (url, method) {
      return { requestId: String(W.__cvNetReqIdCounter++), url: url, method: String(method || 'GET').toUpperCase(),
               frameId: 0, parentFrameId: -1, tabId: -1, type: 'xmlhttprequest', timeStamp: Date.now() };
    };
    // The rules come from the app's header script in this world, as a list; anything else in their
    // place (a page element of that name, say) is no rule.
    var ruleMatches = function (rule, url) {
      try {
        if (rule.re instanceof RegExp) return rule.re.test(url);
        if (typeof rule.test === 'function') return rule.test(url) === true;
        if (typeof rule.regex === 'string') return new RegExp(rule.regex, 'i').test(url);
      } catch (e) {}
      return false;
    };
    var rewriteHeaders = function (url, pairs) {
      var rules = W.__cvHeaderRules;
      var out = pairs.slice(), changed = false;
      if (!Array.isArray(rules)) return { changed: false, pairs: out };
      rules.forEach(function (rule) {
        if (!rule || typeof rule !== 'object' || !ruleMatches(rule, url) || !Array.isArray(rule.requestHeaders)) return;
        rule.requestHeaders.forEach(function (op) {
          if (!op || typeof op.header !== 'string' || !op.header) return;
          var lower = op.header.toLowerCase(), kind = op.operation || 'set';
          var value = op.value === undefined || op.value === null ? '' : String(op.value);
          var existing = null;
          out = out.filter(function (p) {
            if (p[0].toLowerCase() !== lower) return true;
            existing = existing === null ? p[1] : existing + ', ' + p[1];
            return false;
          });
          if (kind === 'remove') { if (existing !== null) changed = true; return; }
          out.push([op.header, kind === 'append' && existing !== null ? existing + ', ' + value : value]);
          changed = true;
        });
      });
      return { changed: changed, pairs: out };
    };
    var asList = function (pairs) { return pairs.map(function (p) { return { name: p[0], value: p[1] }; }); };
    try {
      if (typeof W.fetch === 'function') {
        var observedFetch = W.fetch;
        W.fetch = function (input, init) {
          var details, rewritten, nextInit = init;
          try {
            var u = absoluteUrl(input);
            if (!u || (u.protocol !== 'http:' && u.protocol !== 'https:')) return observedFetch.apply(W, arguments);
            var method = (init && init.method) || (isRequestObject(input) ? input.method : '') || 'GET';
            details = requestDetails(u.href, method);
            fireWebRequest('onBeforeRequest', details);
            var pairs = isRequestObject(input) ? headerPairs(input.headers) : [];
            headerPairs(init && init.headers).forEach(function (p) {
              pairs = pairs.filter(function (q) { return q[0].toLowerCase() !== p[0].toLowerCase(); });
              pairs.push(p);
            });
            rewritten = rewriteHeaders(u.href, pairs);
            if (rewritten.changed) {
              nextInit = {};
              for (var k in init || {}) nextInit[k] = init[k];
              nextInit.headers = rewritten.pairs;
            }
            fireWebRequest('onBeforeSendHeaders', details, { requestHeaders: asList(rewritten.pairs) });
            fireWebRequest('onSendHeaders', details, { requestHeaders: asList(rewritten.pairs) });
          } catch (e) { return observedFetch.apply(W, arguments); }
          var sent = rewritten.changed ? observedFetch.call(W, input, nextInit) : observedFetch.apply(W, arguments);
          return sent.then(function (r) {
            fireWebRequest('onResponseStarted', details, { statusCode: r.status, statusLine: 'HTTP/1.1 ' + r.status });
            fireWebRequest('onCompleted', details, { statusCode: r.status, fromCache: false });
            return r;
          }, function (err) {
            fireWebRequest('onErrorOccurred', details, { error: String((err && err.message) || err) });
            throw err;
          });
        };
      }
    } catch (e) {}
    try {
      var XP = W.XMLHttpRequest && W.XMLHttpRequest.prototype;
      if (XP) {
        var obsOpen = XP.open, obsHeader = XP.setRequestHeader, obsSend = XP.send;
        XP.open = function (method, url) {
          this.__cvObs = null;
          try {
            var u = absoluteUrl(url);
            if (u && (u.protocol === 'http:' || u.protocol === 'https:')) this.__cvObs = { url: u.href, method: method, headers: [] };
          } catch (e) {}
          return obsOpen.apply(this, arguments);
        };
        // The headers wait for send, which sets them once after the rules had their say.
        XP.setRequestHeader = function (name, value) {
          if (!this.__cvObs) return obsHeader.apply(this, arguments);
          this.__cvObs.headers.push([String(name), String(value)]);
        };
        XP.send = function () {
          var obs = this.__cvObs, xhr = this;
          if (!obs) return obsSend.apply(this, arguments);
          var pairs = obs.headers;
          try {
            var details = requestDetails(obs.url, obs.method);
            fireWebRequest('onBeforeRequest', details);
            pairs = rewriteHeaders(obs.url, obs.headers).pairs;
            xhr.addEventListener('load', function () { fireWebRequest('onCompleted', details, { statusCode: xhr.status }); });
            xhr.addEventListener('error', function () { fireWebRequest('onErrorOccurred', details, { error: 'xhr error' }); });
          } catch (e) { pairs = obs.headers; }
          pairs.forEach(function (p) { obsHeader.call(xhr, p[0], p[1]); });
          return obsSend.apply(this, arguments);
        };
      }
    } catch (e) {}
  }

  // Files of extensions, and on an extension's own pages its cross-origin requests, answered by the app.
  if (W.__cvCrxFetchHooked !== true) {
    try { Object.defineProperty(W, '__cvCrxFetchHooked', { value: true, writable: false, configurable: false }); } catch (e) {}
    var onExtensionPage = false, pageExtension = '';
    try { onExtensionPage = extensionHostName.test(String(location.hostname)); } catch (e) {}
    if (onExtensionPage) pageExtension = String(location.hostname).slice(0, 32).toLowerCase();
    var needsProxy = function (u) {
      return onExtensionPage && !!u && (u.protocol === 'http:' || u.protocol === 'https:') && u.origin !== location.origin;
    };
    // A content script's extension asks with its own token, for its web-accessible files; an
    // extension page's own files are the runtime's to give by the page it shows. Another
    // extension's file is asked as the page's extension (or as one whose script is in the page)
    // and comes only when that other extension lets the page load it.
    var readExtensionFile = function (u) {
      var id = String(u.hostname).toLowerCase();
      var path = String(u.pathname || '').replace(/^\/+/, '');
      try { path = decodeURIComponent(path); } catch (e) {}
      var reader = exposedFileReaders[id], asked;
      if (!reader && !onExtensionPage) {
        // An installed extension's script asks (the built-in scripts are none).
        for (var k in exposedFileReaders) {
          if (Object.prototype.hasOwnProperty.call(exposedFileReaders, k) && extensionIdOnly.test(k)) { reader = exposedFileReaders[k]; break; }
        }
      }
      if (reader) asked = reader(path, id);
      else if (onExtensionPage && id !== pageExtension) asked = request('getExtResource', { path: path, fileOf: id, webAccessible: true });
      else asked = request('getExtResource', { extId: id, path: path });
      return Promise.resolve(asked).catch(function () { return null; }).then(function (r) {
        if (!r || r.error || (typeof r.text !== 'string' && typeof r.base64 !== 'string')) return { status: 404 };
        if (typeof r.text === 'string') return { status: 200, text: r.text, mime: r.mime || 'text/plain' };
        try { return { status: 200, bytes: bytesOfBase64(r.base64), mime: r.mime || 'application/octet-stream' }; }
        catch (e) { return { status: 404 }; }
      });
    };
    var askProxy = function (url, method, pairs, body) {
      var headers = {};
      pairs.forEach(function (p) { headers[p[0]] = p[1]; });
      return Promise.resolve(request('proxyFetch', { url: url, method: method, headers: headers,
                                                            body: typeof body === 'string' ? body : null }))
        .catch(function () { return null; });
    };
    var proxyBody = function (r) {
      if (r && typeof r.base64 === 'string') { try { return bytesOfBase64(r.base64); } catch (e) { return ''; } }
      return r && typeof r.text === 'string' ? r.text : '';
    };
    try {
      if (typeof W.fetch === 'function') {
        var plainFetch = W.fetch;
        W.fetch = function (input, init) {
          var u = absoluteUrl(input);
          try {
            if (u && u.protocol === 'chrome-extension:') {
              return readExtensionFile(u).then(function (f) {
                if (f.status !== 200) return new Response(null, { status: 404, statusText: 'Not Found' });
                return new Response(f.bytes || f.text, { status: 200, headers: { 'Content-Type': f.mime } });
              });
            }
            if (needsProxy(u)) {
              var method = String((init && init.method) || (isRequestObject(input) ? input.method : '') || 'GET').toUpperCase();
              return askProxy(u.href, method, headerPairs(init && init.headers), init && init.body).then(function (r) {
                if (!r || r.error)
                  return new Response('', { status: statusIn(r && r.status, 502), statusText: reasonText((r && r.error) || 'Proxy error') });
                var status = statusIn(r.status, 200);
                var response = new Response(status === 204 || status === 205 || status === 304 ? null : proxyBody(r),
                                            { status: status, statusText: reasonText(r.statusText),
                                              headers: responseHeaders(r.headers) });
                var finalUrl = String(r.finalUrl || u.href);
                try { Object.defineProperty(response, 'url', { value: finalUrl }); } catch (e) {}
                return response;
              });
            }
          } catch (e) {}
          return plainFetch.apply(W, arguments);
        };
      }
    } catch (e) {}
    try {
      var CP = W.XMLHttpRequest && W.XMLHttpRequest.prototype;
      if (CP) {
        var crxOpen = CP.open, crxHeader = CP.setRequestHeader, crxSend = CP.send;
        CP.open = function (method, url) {
          this.__cvCrx = null;
          var u = absoluteUrl(url);
          if (u && u.protocol === 'chrome-extension:') { this.__cvCrx = { file: u, headers: [] }; return undefined; }
          if (needsProxy(u)) { this.__cvCrx = { proxy: u, method: String(method || 'GET').toUpperCase(), headers: [] }; return undefined; }
          return crxOpen.apply(this, arguments);
        };
        CP.setRequestHeader = function (name, value) {
          if (!this.__cvCrx) return crxHeader.apply(this, arguments);
          this.__cvCrx.headers.push([String(name), String(value)]);
        };
        CP.send = function (body) {
          var job = this.__cvCrx, xhr = this;
          if (!job) return crxSend.apply(this, arguments);
          var complete = function (status, statusText, text, bytes, headers, finalUrl) {
            var lines = headers.map(function (p) { return p[0] + ': ' + p[1]; }).join('\r\n');
            var type = '';
            try { type = xhr.responseType; } catch (e) {}
            var value = text;
            if (type === 'arraybuffer') value = bytes ? bytes.buffer : new TextEncoder().encode(text).buffer;
            else if (type === 'json') { try { value = JSON.parse(text); } catch (e) { value = null; } }
            else if (bytes) value = bytes.buffer;
            var define = function (k, v) { try { Object.defineProperty(xhr, k, { configurable: true, value: v }); } catch (e) {} };
            define('readyState', 4);
            define('status', status);
            define('statusText', statusText);
            define('responseText', text);
            define('response', value);
            define('responseURL', finalUrl);
            if (job.proxy) {
              define('getAllResponseHeaders', function () { return lines; });
              define('getResponseHeader', function (n) {
                var want = String(n).toLowerCase();
                for (var i = 0; i < headers.length; i++) if (headers[i][0].toLowerCase() === want) return headers[i][1];
                return null;
              });
            }
            // Dispatched events reach the on... handlers as well as the listeners: each handler once.
            ['readystatechange', 'load', 'loadend'].forEach(function (n) { try { xhr.dispatchEvent(new Event(n)); } catch (e) {} });
          };
          if (job.file) {
            readExtensionFile(job.file).then(function (f) {
              if (f.status !== 200) { complete(404, 'Not Found', '', null, [], job.file.href); return; }
              var text = '';
              if (f.bytes) { try { text = new TextDecoder().decode(f.bytes); } catch (e) {} } else text = f.text;
              complete(200, 'OK', text, f.bytes || null, [], job.file.href);
            });
            return undefined;
          }
          askProxy(job.proxy.href, job.method, job.headers, body).then(function (r) {
            if (!r || r.error) {
              complete(statusIn(r && r.status, 502), String((r && r.error) || 'Error'), '', null, [], job.proxy.href);
              return;
            }
            var body = proxyBody(r), bytes = typeof body === 'string' ? null : body, text = bytes ? '' : body;
            if (bytes) { try { text = new TextDecoder().decode(bytes); } catch (e) {} }
            complete(statusIn(r.status, 200), String(r.statusText || 'OK'), text, bytes,
                   headerPairs(r.headers && typeof r.headers === 'object' ? r.headers : {}), String(r.finalUrl || job.proxy.href));
          });
          return undefined;
        };
      }
    } catch (e) {}
  }

  // Messages the runtime sends to this tab reach the content scripts' runtime listeners.
  if (!tabMessagesHooked) {
    tabMessagesHooked = true;
    try {
      var deliver = function (d) {
        var taken = false;
        eachRegistry(function (reg) {
          if (d.targetExtId && d.targetExtId !== reg.extId) return;
          if (!reg.listeners.length) return;
          taken = true;
          var answered = false, announced = false;
          var message = d.message;
          if (message && typeof message === 'object' && message.scriptId && reg.documentId) {
            var copy = {};
            for (var k in message) copy[k] = message[k];
            copy.scriptId = reg.documentId;
            message = copy;
          }
          var sendResponse = function (reply) {
            if (answered) return;
            answered = true;
            if (d.cvCorrelationId !== undefined) reg.contentReply(d.cvCorrelationId, reply === undefined ? null : reply);
          };
          reg.listeners.slice().forEach(function (f) {
            try {
              var r = f(message, d.sender || { id: reg.extId }, sendResponse);
              if (r === true) announced = true;
              else if (r && typeof r.then === 'function') { announced = true; r.then(sendResponse, function () { sendResponse(null); }); }
              else if (r !== undefined) sendResponse(r);
            } catch (e) {}
          });
          if (message && typeof message === 'object' && typeof message.type === 'string' && message.type.indexOf('bg-cs-add-') === 0) {
            [250, 1200, 5000].forEach(function (ms) {
              setTimeout(function () { reg.listeners.slice().forEach(function (f) { try { f(message, d.sender || { id: reg.extId }, noop); } catch (e) {} }); }, ms);
            });
          }
          if (!answered && !announced) sendResponse(null);
          else if (!answered) setTimeout(function () { sendResponse(null); }, 5000);
        });
        if (!taken && d.cvCorrelationId !== undefined) request('contentReply', { cvCorrelationId: d.cvCorrelationId, reply: null });
      };
      // The runtime's messages reach this world directly, never through the page's window: nothing
      // the page posts is taken as an extension's message, and no answer goes to the page's window.
      Object.defineProperty(W, '__cvDeliverExtMsg', { configurable: false, writable: false, value: function (d) {
        if (d && typeof d === 'object' && d.__cvExtMsg) deliver(d);
      } });
    } catch (e) {}
  }

  // Stubs on the page's own chrome object, only where it has none: scripts that use the global
  // chrome (and content scripts, whose objects inherit from it) find every namespace.
  try {
    if (!W.chrome) W.chrome = {};
    if (W.browser === undefined) W.browser = W.chrome;
    var pc = W.chrome && W.chrome.__cvRawTarget ? W.chrome.__cvRawTarget : W.chrome;
    var missing = function (o, k) { try { return o[k] === undefined || o[k] === null; } catch (e) { return false; } };
    var put = function (o, k, v) { if (missing(o, k)) { try { o[k] = v; } catch (e) {} } return o[k]; };
    // answers(v): a function that hands a fresh copy of v to the callback and the promise.
    var copyOf = function (v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); };
    var answers = function (v) { return function () { return finish(lastFn(arguments), copyOf(v)); }; };
    var events = function (o, names) { names.forEach(function (n) { o[n] = listenerEvent([]); }); return o; };

    var localArea = function (name) {
      var prefix = '__cext_' + name + '_', listeners = [];
      var read = function (k) {
        var raw = W.localStorage.getItem(prefix + k);
        if (raw === null) return undefined;
        try { return JSON.parse(raw); } catch (e) { return raw; }
      };
      var ownKeys = function () {
        var out = [];
        for (var i = 0; i < W.localStorage.length; i++) {
          var k = W.localStorage.key(i);
          if (k && k.indexOf(prefix) === 0) out.push(k.slice(prefix.length));
        }
        return out;
      };
      var fire = function (changes) { listeners.slice().forEach(function (f) { try { f(changes, name); } catch (e) {} }); };
      return {
        get: function (keys, cb) {
          if (typeof keys === 'function') { cb = keys; keys = null; }
          var out = {};
          try {
            var defaults = keys && typeof keys === 'object' && !Array.isArray(keys) ? keys : null;
            var list = keys === null || keys === undefined ? ownKeys() : typeof keys === 'string' ? [keys]
                     : Array.isArray(keys) ? keys : Object.keys(keys);
            list.forEach(function (k) {
              var v = read(k);
              if (v !== undefined) out[k] = v;
              else if (defaults && defaults[k] !== undefined) out[k] = defaults[k];
            });
          } catch (e) {}
          return finish(cb, out);
        },
        set: function (items, cb) {
          var changes = {};
          try {
            for (var k in items || {}) {
              changes[k] = { oldValue: read(k), newValue: items[k] };
              W.localStorage.setItem(prefix + k, JSON.stringify(items[k]));
            }
          } catch (e) {}
          fire(changes);
          return finish(cb);
        },
        remove: function (keys, cb) {
          try { (Array.isArray(keys) ? keys : [keys]).forEach(function (k) { W.localStorage.removeItem(prefix + k); }); } catch (e) {}
          return finish(cb);
        },
        clear: function (cb) {
          try { ownKeys().forEach(function (k) { W.localStorage.removeItem(prefix + k); }); } catch (e) {}
          return finish(cb);
        },
        getBytesInUse: answers(0),
        onChanged: listenerEvent(listeners)
      };
    };
    var st = put(pc, 'storage', {});
    ['local', 'sync', 'session'].forEach(function (name) {
      var a = st[name];
      if (a && ['get', 'set', 'remove', 'clear'].every(function (k) { return typeof a[k] === 'function'; })) return;
      try { st[name] = localArea(name); } catch (e) {}
    });
    put(st, 'onChanged', inertEvent());

    // The runtime's messages within this page: listeners answer through sendResponse, with a
    // returned value, or later after returning true (null after 5 s).
    var rt = put(pc, 'runtime', {});
    var pageListeners = [];
    var dispatchLocal = function (message, sender) {
      return new Promise(function (resolve) {
        var done = false, announced = false;
        var send = function (reply) { if (!done) { done = true; resolve(reply === undefined ? null : reply); } };
        pageListeners.slice().forEach(function (f) {
          try {
            var r = f(message, sender || { id: 'corvane-popup' }, send);
            if (r === true) announced = true;
            else if (r && typeof r.then === 'function') { announced = true; r.then(send, function () { send(null); }); }
            else if (r !== undefined) send(r);
          } catch (e) {}
        });
        if (!done && !announced) send(null);
        else if (!done) setTimeout(function () { send(null); }, 5000);
      });
    };
    var skeletal = rt === skeletonRuntime;
    if (skeletal || missing(rt, 'onMessage')) { try { rt.onMessage = listenerEvent(pageListeners); } catch (e) {} }
    if (skeletal || missing(rt, 'sendMessage')) {
      try {
        rt.sendMessage = function () {
          var args = Array.prototype.slice.call(arguments);
          var cb = typeof args[args.length - 1] === 'function' ? args.pop() : null;
          var msg = args.length >= 2 && typeof args[0] === 'string' ? args[1] : args[0];
          return dispatchLocal(msg, { id: 'corvane-content' }).then(function (reply) { return finish(cb, reply); });
        };
      } catch (e) {}
    }
    W.__cvPageRuntimeDispatch = dispatchLocal;
    put(rt, 'onConnect', inertEvent());
    put(rt, 'connect', function () {
      return { name: '', postMessage: noop, disconnect: noop, onMessage: inertEvent(), onDisconnect: inertEvent() };
    });
    put(rt, 'getURL', function (p) { return 'chrome-extension://corvane-stub/' + String(p === undefined ? '' : p).replace(/^\/+/, ''); });
    put(rt, 'id', 'corvane-stub');
    if (!('lastError' in rt)) { try { rt.lastError = null; } catch (e) {} }
    put(rt, 'getManifest', function () { return {}; });
    ['onInstalled', 'onStartup', 'onSuspend'].forEach(function (n) { put(rt, n, inertEvent()); });
    put(rt, 'openOptionsPage', function (cb) { return finish(cb); });

    put(pc, 'tabs', events({
      query: answers([]),
      create: function (props, cb) {
        try { if (props && props.url) W.open(String(props.url), '_blank'); } catch (e) {}
        return finish(cb, null);
      },
      get: answers(null), getCurrent: answers(null), update: answers(null), remove: answers(undefined),
      reload: answers(undefined), sendMessage: answers(null), executeScript: answers([]), insertCSS: answers(undefined)
    }, ['onUpdated', 'onActivated', 'onRemoved', 'onCreated']));
    // The messages of an extension page's _locales when the page has them, else the key itself.
    put(pc, 'i18n', {
      getMessage: function (key, subs) {
        var map = W.__cvExtI18nMessages;
        var v = map && typeof W.__cvI18nLookupIn === 'function' ? W.__cvI18nLookupIn(map, key, subs) : null;
        return v === null || v === undefined ? String(key) : v;
      },
      getUILanguage: function () { return String(navigator.language || 'en'); },
      getAcceptLanguages: answers([String(navigator.language || 'en')]),
      detectLanguage: answers({ isReliable: false, languages: [] })
    });
    put(pc, 'contextMenus', events({ create: function () { return 0; }, update: answers(undefined), remove: answers(undefined),
                                    removeAll: answers(undefined) }, ['onClicked']));
    put(pc, 'notifications', events({
      create: function (id, options, cb) {
        if (typeof id !== 'string') { cb = options; id = ''; }
        return finish(typeof cb === 'function' ? cb : lastFn(arguments), id);
      },
      update: answers(true), clear: answers(true), getAll: answers({}), getPermissionLevel: answers('granted')
    }, ['onClicked', 'onClosed', 'onButtonClicked']));
    var actionStub = events({
      setBadgeText: answers(undefined), getBadgeText: answers(''), setBadgeBackgroundColor: answers(undefined),
      getBadgeBackgroundColor: answers([0, 0, 0, 255]), setTitle: answers(undefined), getTitle: answers(''),
      setPopup: answers(undefined), getPopup: answers(''), setIcon: answers(undefined), enable: answers(undefined),
      disable: answers(undefined), isEnabled: answers(true), openPopup: answers(undefined)
    }, ['onClicked']);
    ['action', 'browserAction', 'pageAction'].forEach(function (n) { put(pc, n, actionStub); });
    put(pc, 'scripting', {
      executeScript: answers([]), insertCSS: answers(undefined), removeCSS: answers(undefined),
      registerContentScripts: answers(undefined), unregisterContentScripts: answers(undefined),
      getRegisteredContentScripts: answers([]), updateContentScripts: answers(undefined)
    });
    var theWindow = { id: 1, focused: true, type: 'normal', state: 'normal' };
    put(pc, 'windows', events({
      getCurrent: answers(theWindow), getLastFocused: answers(theWindow), get: answers(theWindow), getAll: answers([theWindow]),
      create: answers({ id: 0 }), update: answers(theWindow), remove: answers(undefined), WINDOW_ID_NONE: -1, WINDOW_ID_CURRENT: -2
    }, ['onCreated', 'onRemoved', 'onFocusChanged', 'onBoundsChanged']));

    // Settings the page may read but never change.
    var setting = function () {
      return events({ get: answers({ value: undefined, levelOfControl: 'controllable_by_this_extension' }),
                      set: answers(undefined), clear: answers(undefined) }, ['onChange']);
    };
    var settings = function (names) { var o = {}; names.forEach(function (n) { o[n] = setting(); }); return o; };
    var privacy = put(pc, 'privacy', {});
    put(privacy, 'network', settings(['networkPredictionEnabled', 'webRTCIPHandlingPolicy', 'webRTCMultipleRoutesEnabled',
                                      'webRTCNonProxiedUdpEnabled']));
    put(privacy, 'services', settings(['alternateErrorPagesEnabled', 'autofillEnabled', 'autofillAddressEnabled',
                                       'autofillCreditCardEnabled', 'passwordSavingEnabled', 'safeBrowsingEnabled',
                                       'safeBrowsingExtendedReportingEnabled', 'searchSuggestEnabled',
                                       'spellingServiceEnabled', 'translationServiceEnabled']));
    put(privacy, 'websites', settings(['thirdPartyCookiesAllowed', 'hyperlinkAuditingEnabled', 'referrersEnabled',
                                       'doNotTrackEnabled', 'protectedContentEnabled', 'topicsEnabled']));
    var contentSettings = put(pc, 'contentSettings', {});
    ['cookies', 'images', 'javascript', 'location', 'plugins', 'popups', 'notifications', 'fullscreen', 'mouselock',
     'microphone', 'camera', 'unsandboxedPlugins', 'automaticDownloads'].forEach(function (n) {
      put(contentSettings, n, { get: answers({ setting: 'allow' }), set: answers(undefined), clear: answers(undefined),
                                getResourceIdentifiers: answers([]) });
    });
    put(put(pc, 'proxy', events({}, ['onProxyError'])), 'settings', setting());
    put(pc, 'webNavigation', events({ getFrame: answers(null), getAllFrames: answers([]) },
                                    ['onBeforeNavigate', 'onCommitted', 'onDOMContentLoaded', 'onCompleted', 'onErrorOccurred',
                                     'onCreatedNavigationTarget', 'onReferenceFragmentUpdated', 'onTabReplaced',
                                     'onHistoryStateUpdated']));
    var selfInfo = { id: 'corvane-ext', name: 'Corvane Extension', enabled: true, installType: 'normal', type: 'extension',
                 mayDisable: true, version: '1.0' };
    put(pc, 'management', events({ getSelf: answers(selfInfo), get: answers(selfInfo), getAll: answers([selfInfo]),
                                   setEnabled: answers(undefined) }, ['onInstalled', 'onUninstalled', 'onEnabled', 'onDisabled']));
    put(pc, 'idle', events({ queryState: answers('active'), setDetectionInterval: noop }, ['onStateChanged']));
    put(pc, 'commands', events({ getAll: answers([]) }, ['onCommand']));
    put(pc, 'fontSettings', events({
      getDefaultFontSize: answers({ pixelSize: 16, levelOfControl: 'controllable_by_this_extension' }),
      getDefaultFixedFontSize: answers({ pixelSize: 13, levelOfControl: 'controllable_by_this_extension' }),
      getMinimumFontSize: answers({ pixelSize: 0, levelOfControl: 'controllable_by_this_extension' }),
      getFont: answers({ fontId: '', levelOfControl: 'controllable_by_this_extension' }), getFontList: answers([]),
      setDefaultFontSize: answers(undefined), setDefaultFixedFontSize: answers(undefined), setMinimumFontSize: answers(undefined),
      setFont: answers(undefined), clearFont: answers(undefined), clearDefaultFontSize: answers(undefined)
    }, ['onFontChanged', 'onDefaultFontSizeChanged']));
    put(pc, 'declarativeNetRequest', events({
      MAX_NUMBER_OF_DYNAMIC_RULES: 30000, MAX_NUMBER_OF_DYNAMIC_AND_SESSION_RULES: 30000, MAX_NUMBER_OF_SESSION_RULES: 5000,
      MAX_NUMBER_OF_STATIC_RULESETS: 100, MAX_NUMBER_OF_ENABLED_STATIC_RULESETS: 50, MAX_NUMBER_OF_REGEX_RULES: 1000,
      MAX_NUMBER_OF_UNSAFE_DYNAMIC_RULES: 5000, MAX_NUMBER_OF_UNSAFE_SESSION_RULES: 5000,
      MAX_GETMATCHEDRULES_CALLS_PER_INTERVAL: 20, GETMATCHEDRULES_QUOTA_INTERVAL: 600,
      DYNAMIC_RULESET_ID: '_dynamic', SESSION_RULESET_ID: '_session',
      updateDynamicRules: answers(undefined), updateSessionRules: answers(undefined), updateEnabledRulesets: answers(undefined),
      updateStaticRules: answers(undefined), setExtensionActionOptions: answers(undefined),
      getDynamicRules: answers([]), getSessionRules: answers([]), getEnabledRulesets: answers([]),
      getDisabledRuleIds: answers([]), getAvailableStaticRuleCount: answers(0),
      isRegexSupported: answers({ isSupported: true }), getMatchedRules: answers({ rulesMatchedInfo: [] }),
      testMatchOutcome: answers({ matchedRules: [] })
    }, ['onRuleMatchedDebug']));
  } catch (e) {}

  // The GM API of one user script (or content script). Its values are the app's: the run starts
  // from those the app handed to this script alone, keeps them here, out of reach of the page and
  // of every other script (the page's storage is theirs too), and sends each change to the app.
  var makeGM = function (scriptId, scriptName, scriptVersion, scriptGrants, scriptResources, scriptConnect,
                         scriptResourceUrls, scriptMeta, token, storedValues) {
    var ns = '__gm_' + scriptId + '_';
    token = typeof token === 'string' ? token : '';
    var stored = Object.create(null);
    if (storedValues && typeof storedValues === 'object') {
      Object.keys(storedValues).forEach(function (k) {
        if (typeof storedValues[k] === 'string') stored[k] = storedValues[k];
      });
    }
    var meta = scriptMeta || {};
    var resources = scriptResources || {};
    var resourceUrls = scriptResourceUrls || {};
    var valueListeners = {};
    var tokenCounter = 0;
    // The channel, the serializer and the answers' table were taken when the bridge ran, before any
    // script of the world: nothing a script replaces afterwards sees a message or its token.
    function post(message) {
      var gm = gmChannel || channel('GMChannel');
      if (!gm) return false;
      try {
        defineOwn(message, 't', { value: token, enumerable: true });
        gm.postMessage(stringify(message));
        return true;
      } catch (e) { return false; }
    }
    function raw(key) {
      key = String(key);
      return Object.prototype.hasOwnProperty.call(stored, key) ? stored[key] : null;
    }
    function read(key) {
      try { var text = raw(key); return text === null ? undefined : JSON.parse(text); } catch (e) { return undefined; }
    }
    function notify(key, oldValue, newValue) {
      var list = valueListeners[key] || [];
      list.slice().forEach(function (l) { try { l.cb(key, oldValue, newValue, false); } catch (e) {} });
    }
    var api = {};
    api.GM_getValue = function (key, def) {
      try {
        var text = raw(key);
        if (text === null) return def;
        return JSON.parse(text);
      } catch (e) { return def; }
    };
    api.GM_setValue = function (key, value) {
      try {
        var old = read(key);
        var text = JSON.stringify(value);
        if (typeof text !== 'string') return;
        stored[String(key)] = text;
        post({ a: 'set', ns: ns, k: String(key), v: text });
        notify(key, old, value);
      } catch (e) {}
    };
    api.GM_deleteValue = function (key) {
      try {
        var old = read(key);
        delete stored[String(key)];
        post({ a: 'del', ns: ns, k: String(key) });
        notify(key, old, undefined);
      } catch (e) {}
    };
    api.GM_listValues = function () {
      var out = [];
      try { out = Object.keys(stored); } catch (e) {}
      return out;
    };
    api.GM_addValueChangeListener = function (key, cb) {
      var token = 'vc_' + (++tokenCounter);
      (valueListeners[key] = valueListeners[key] || []).push({ token: token, cb: cb });
      return token;
    };
    api.GM_removeValueChangeListener = function (token) {
      for (var k in valueListeners) valueListeners[k] = valueListeners[k].filter(function (l) { return l.token !== token; });
    };
    api.GM_addStyle = function (css) {
      try {
        var el = document.createElement('style');
        el.textContent = String(css);
        (document.head || document.documentElement).appendChild(el);
        return el;
      } catch (e) { return null; }
    };
    api.GM_addElement = function (a, b, c) {
      try {
        var parent, tag, attrs;
        if (typeof a === 'string') { parent = document.head || document.documentElement; tag = a; attrs = b; }
        else { parent = a || document.head || document.documentElement; tag = b; attrs = c; }
        var el = document.createElement(tag);
        for (var k in attrs || {}) {
          if (k === 'textContent' || k === 'innerText') el.textContent = attrs[k];
          else if (k === 'innerHTML') el.innerHTML = attrs[k];
          else el.setAttribute(k, attrs[k]);
        }
        parent.appendChild(el);
        return el;
      } catch (e) { return null; }
    };
    api.GM_log = function () {
      try { console.log.apply(console, ['[GM:' + scriptName + ']'].concat(Array.prototype.slice.call(arguments))); } catch (e) {}
    };
    api.GM_openInTab = function (url, options) {
      var background = !!(options && (options.background === true || options.active === false));
      if (!post({ a: 'tab', url: String(url), background: background })) {
        try { W.open(String(url), '_blank'); } catch (e) {}
      }
    };
    api.GM_setClipboard = function (text) {
      try { navigator.clipboard.writeText(String(text)).catch(noop); } catch (e) {}
    };
    function respond(details, handler, response) {
      try { if (typeof details[handler] === 'function') details[handler](response); } catch (e) {}
    }
    function proxied(details, url, method, headers, limit) {
      var handle = { abort: noop };
      try {
        xhrSeq += 1;
        var id = '_xhr_' + xhrSeq + '_' + Date.now();
        var pending = { details: details, url: url, settle: resolveXhr };
        pending.timer = setTimeout(function () {
          if (xhrPending[id] !== pending) return;
          delete xhrPending[id];
          if (typeof details.ontimeout === 'function') respond(details, 'ontimeout', {});
          else respond(details, 'onerror', { error: 'timeout', finalUrl: url });
        }, limit);
        xhrPending[id] = pending;
        handle.abort = function () {
          if (xhrPending[id] === pending) { delete xhrPending[id]; clearTimeout(pending.timer); }
        };
        var hasBody = details.data !== undefined && details.data !== null && method !== 'GET' && method !== 'HEAD';
        var sent = post({ a: 'xhr', id: id, url: url, method: method, headers: headers,
                          body: hasBody ? String(details.data) : null, anonymous: !!details.anonymous, timeout: limit });
        if (!sent) {
          delete xhrPending[id];
          clearTimeout(pending.timer);
          respond(details, 'onerror', { error: 'channel-failure', finalUrl: url });
        }
      } catch (e) {}
      return handle;
    }
    var resolveXhr = function (id, payload) {
      var pending = xhrPending[id];
      if (!pending) return;
      delete xhrPending[id];
      clearTimeout(pending.timer);
      var p = payload || {};
      var status = payload ? Number(p.status) || 0 : 0;
      var response = { status: status, statusText: p.statusText || '', responseText: p.body || '', response: p.body || '',
                       responseHeaders: p.headers || '', finalUrl: p.finalUrl || pending.url, readyState: 4 };
      if (status >= 200 && status <= 399) respond(pending.details, 'onload', response);
      else respond(pending.details, 'onerror', { error: p.error || ('HTTP ' + status), finalUrl: response.finalUrl });
      respond(pending.details, 'onreadystatechange', response);
    };
    api.GM_xmlhttpRequest = function (details) {
      if (!details || !details.url) return undefined;
      var method = String(details.method || 'GET').toUpperCase();
      var headers = details.headers || {};
      var limit = Number(details.timeout) || 30000;
      var url, sameOrigin = true;
      try { var u = new URL(String(details.url), location.href); url = u.href; sameOrigin = u.origin === location.origin; }
      catch (e) { url = String(details.url); }
      if (!sameOrigin) return proxied(details, url, method, headers, limit);
      var controller = typeof AbortController === 'function' ? new AbortController() : null;
      var timedOut = false, aborted = false;
      var timer = setTimeout(function () { timedOut = true; try { controller && controller.abort(); } catch (e) {} }, limit);
      var inner = null;
      var handle = { abort: function () { aborted = true; try { controller && controller.abort(); } catch (e) {} if (inner) inner.abort(); } };
      var init = { method: method, headers: headers, credentials: details.anonymous ? 'omit' : 'include' };
      if (method !== 'GET' && method !== 'HEAD' && details.data !== undefined) init.body = details.data;
      if (controller) init.signal = controller.signal;
      fetch(url, init).then(function (r) {
        return r.text().then(function (text) {
          clearTimeout(timer);
          var lines = '';
          r.headers.forEach(function (v, k) { lines += k + ': ' + v + '\r\n'; });
          var response = { status: r.status, statusText: r.statusText, responseText: text, response: text,
                           responseHeaders: lines, finalUrl: r.url || url, readyState: 4 };
          respond(details, 'onload', response);
          respond(details, 'onreadystatechange', response);
        });
      }).catch(function () {
        clearTimeout(timer);
        if (aborted) return;
        if (timedOut) {
          if (typeof details.ontimeout === 'function') respond(details, 'ontimeout', {});
          else respond(details, 'onerror', { error: 'timeout', finalUrl: url });
          return;
        }
        inner = proxied(details, url, method, headers, limit);
      });
      return handle;
    };
    api.GM_download = function (d) {
      var details = typeof d === 'string' ? { url: d } : (d || {});
      try {
        var a = document.createElement('a');
        a.href = String(details.url);
        if (details.name) a.download = String(details.name);
        a.style.display = 'none';
        (document.body || document.documentElement).appendChild(a);
        a.click();
        setTimeout(function () { try { a.remove(); } catch (e) {} }, 200);
        setTimeout(function () { respond(details, 'onload', {}); }, 300);
      } catch (e) { respond(details, 'onerror', { error: String(e) }); }
    };
    api.GM_getResourceText = function (name) {
      var t = resources[name];
      return typeof t === 'string' ? t : '';
    };
    api.GM_getResourceURL = function (name) {
      try {
        if (resourceUrls[name]) return String(resourceUrls[name]);
        var t = resources[name];
        if (typeof t !== 'string' || !t) return '';
        var bytes = new TextEncoder().encode(t), bin = '';
        for (var i = 0; i < bytes.length; i++) bin += String.fromCharCode(bytes[i]);
        return 'data:text/plain;charset=utf-8;base64,' + btoa(bin);
      } catch (e) { return ''; }
    };
    api.GM_notification = function (d, ondone) {
      var details = typeof d === 'object' && d ? d : { text: String(d) };
      var title = details.title || scriptName;
      var text = details.text !== undefined ? String(details.text) : '';
      var done = function () { try { if (typeof ondone === 'function') ondone(); } catch (e) {} };
      try {
        if (W.Notification && Notification.permission === 'granted') {
          var n = new Notification(title, { body: text, icon: details.image });
          n.onclick = function () { try { details.onclick && details.onclick(); } catch (e) {} };
          setTimeout(done, 100);
          return;
        }
        if (W.Notification && Notification.permission !== 'denied') { try { Notification.requestPermission(); } catch (e) {} }
        var host = document.getElementById('__cvGmToastHost');
        if (!host) {
          host = document.createElement('div');
          host.id = '__cvGmToastHost';
          host.style.cssText = 'position:fixed;right:12px;bottom:12px;z-index:2147483647;display:flex;flex-direction:column;gap:8px;pointer-events:none';
          (document.body || document.documentElement).appendChild(host);
        }
        var esc = function (s) { return String(s).replace(/</g, '&lt;'); };
        var card = document.createElement('div');
        card.style.cssText = 'min-width:240px;max-width:340px;background:#222;color:#fff;padding:10px 12px;border-radius:8px;'
          + 'font:13px sans-serif;box-shadow:0 4px 16px rgba(0,0,0,.3);opacity:0;transition:opacity .2s;pointer-events:auto;cursor:pointer';
        card.innerHTML = (details.image ? '<img src="' + String(details.image).replace(/"/g, '&quot;') + '" width="24" height="24" style="float:left;margin-right:8px">' : '')
          + '<b>' + esc(title) + '</b><div>' + esc(text) + '</div>';
        host.appendChild(card);
        setTimeout(function () { card.style.opacity = '1'; }, 0);
        var gone = false;
        var dismiss = function () {
          if (gone) return;
          gone = true;
          card.style.opacity = '0';
          setTimeout(function () { try { card.remove(); } catch (e) {} done(); }, 220);
        };
        card.addEventListener('click', function () { try { details.onclick && details.onclick(); } catch (e) {} dismiss(); });
        setTimeout(dismiss, 4000);
      } catch (e) { done(); }
    };
    api.GM_cookie = {
      list: function (details, cb) {
        try {
          var want = details && details.name;
          var list = String(document.cookie || '').split(';').map(function (p) {
            var i = p.indexOf('=');
            return { name: (i < 0 ? p : p.slice(0, i)).trim(), value: i < 0 ? '' : p.slice(i + 1).trim(), domain: location.hostname,
                     path: '/', httpOnly: false, secure: false };
          }).filter(function (c) { return c.name && (!want || c.name === want); });
          if (typeof cb === 'function') cb(list, null);
        } catch (e) { if (typeof cb === 'function') cb([], e); }
      },
      set: function (details, cb) {
        try {
          var text = encodeURIComponent(details.name) + '=' + encodeURIComponent(details.value || '');
          if (details.expirationDate) text += '; expires=' + new Date(details.expirationDate * 1000).toUTCString();
          if (details.path) text += '; path=' + details.path;
          document.cookie = text;
          if (typeof cb === 'function') cb(null);
        } catch (e) { if (typeof cb === 'function') cb(e); }
      },
      delete: function (details, cb) {
        try {
          document.cookie = encodeURIComponent(details.name) + '=; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=/';
          if (typeof cb === 'function') cb(null);
        } catch (e) { if (typeof cb === 'function') cb(e); }
      }
    };
    api.GM_registerMenuCommand = function () { return 0; };
    api.GM_unregisterMenuCommand = function () { return 0; };
    var ua = String(navigator.userAgent || '') + ' ' + String(navigator.platform || '');
    var os = /Win/.test(ua) ? 'win' : /Android/.test(ua) ? 'android' : /CrOS/.test(ua) ? 'cros'
           : /Macintosh|MacIntel|iPhone|iPad/.test(ua) ? 'mac' : /Linux/.test(ua) ? 'linux' : 'win';
    var info = {
      script: { name: scriptName, version: scriptVersion, namespace: meta.namespace || '', grant: scriptGrants || [],
                connect: scriptConnect || [], resources: Object.keys(resources), matches: meta.matches || [],
                excludes: meta.excludes || [], includes: meta.includes || [], description: meta.description || '',
                author: meta.author || '', runAt: meta.runAt || 'document-idle' },
      version: '4.20.0', scriptHandler: 'Corvane', isIncognito: false, downloadMode: 'native',
      platform: { browserName: 'chrome', browserVersion: '136', os: os }
    };
    var promised = function (f) { return function () { var a = arguments; return new Promise(function (r) { r(f.apply(null, a)); }); }; };
    var GM = {
      getValue: promised(api.GM_getValue), setValue: promised(api.GM_setValue), deleteValue: promised(api.GM_deleteValue),
      listValues: promised(api.GM_listValues), addStyle: api.GM_addStyle, addElement: api.GM_addElement, log: api.GM_log,
      openInTab: api.GM_openInTab, setClipboard: api.GM_setClipboard, xmlHttpRequest: api.GM_xmlhttpRequest,
      download: api.GM_download, getResourceText: api.GM_getResourceText, getResourceURL: api.GM_getResourceURL,
      getResourceUrl: api.GM_getResourceURL, notification: api.GM_notification, cookie: api.GM_cookie,
      registerMenuCommand: api.GM_registerMenuCommand, unregisterMenuCommand: api.GM_unregisterMenuCommand,
      addValueChangeListener: api.GM_addValueChangeListener, removeValueChangeListener: api.GM_removeValueChangeListener,
      info: info
    };
    api.GM = GM;
    api.GM_info = info;
    api.unsafeWindow = W;
    return api;
  };

  // The factories stay as the first run left them: no later script of this world replaces them.
  [['__makeExtChrome', makeExtChrome], ['__makeGM', makeGM], ['__cvRequest', request]].forEach(function (p) {
    if (typeof p[1] !== 'function') return;
    try { Object.defineProperty(W, p[0], { value: p[1], writable: false, configurable: false }); } catch (e) {}
  });
})();
