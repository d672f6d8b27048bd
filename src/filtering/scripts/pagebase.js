// What the user-script bridge and the extension page shim both stand on: the message lookup of an
// extension's _locales, the fallback proxy that keeps chains of missing chrome members from throwing,
// and the filter for the errors such chains still raise. Both texts carry it in front, so a page that
// gets only one of them (a background page gets only the shim) has all three; every piece installs once
// per page however often either text runs.
(function () {
  var W = window;

  if (typeof W.__cvI18nLookupIn !== 'function') {
    W.__cvI18nLookupIn = function (map, key, subs) {
      try {
        if (!key) return '';
        var lang = String((navigator && navigator.language) || 'en');
        if (key === '@@ui_locale') return lang.replace('-', '_') || 'en';
        if (key === '@@bidi_dir') return 'ltr';
        if (key === '@@bidi_reversed_dir') return 'rtl';
        if (key === '@@bidi_start_edge') return 'left';
        if (key === '@@bidi_end_edge') return 'right';
        if (key.indexOf('@@extension_id') === 0) {
          try { return (W.chrome && W.chrome.runtime && W.chrome.runtime.id) || ''; } catch (e) { return ''; }
        }
        if (!map) return null;
        var entry = Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;
        if (entry === undefined) {
          var lower = String(key).toLowerCase();
          for (var k in map) { if (String(k).toLowerCase() === lower) { entry = map[k]; break; } }
        }
        if (entry === undefined || entry === null) return '';
        var message = typeof entry === 'string' ? entry : String(entry.message || '');
        var list = subs === undefined || subs === null ? [] : (Array.isArray(subs) ? subs : [subs]);
        if (entry && typeof entry === 'object' && entry.placeholders) {
          var ph = entry.placeholders;
          message = message.replace(/\$([A-Za-z0-9_@]+)\$/g, function (whole, name) {
            var lname = name.toLowerCase();
            for (var p in ph) {
              if (p.toLowerCase() === lname && ph[p] && typeof ph[p].content === 'string') return ph[p].content;
            }
            return whole;
          });
        }
        message = message.replace(/\$(\d)/g, function (whole, d) {
          var v = list[Number(d) - 1];
          return v === undefined || v === null ? '' : String(v);
        });
        return message.replace(/\$\$/g, '$');
      } catch (e) { return ''; }
    };
  }

  if (typeof W.__cvDeepProxy !== 'function' || typeof W.__cvMkFallback !== 'function') {
    try {
      var noop = function () {};
      var lastFn = function (args) {
        for (var i = args.length - 1; i >= 0; i--) if (typeof args[i] === 'function') return args[i];
        return null;
      };
      var passThrough = function (k) {
        return k === Symbol.iterator || k === Symbol.toStringTag || k === Symbol.asyncIterator || k === 'then'
          || k === 'toJSON' || k === 'constructor' || k === '__proto__' || k === 'prototype' || k === '__cvProxied';
      };
      var mkFallback = function () {
        var target = function () {};
        return new Proxy(target, {
          get: function (t, k) {
            if (k === Symbol.toPrimitive || k === 'toString' || k === 'valueOf') return function () { return ''; };
            if (k === '__cvRawTarget') return undefined;
            if (passThrough(k)) return t[k];
            if (k === 'addListener' || k === 'removeListener') return noop;
            if (k === 'hasListener' || k === 'hasListeners') return function () { return false; };
            if (k === 'get' || k === 'getAll' || k === 'getCurrent')
              return function (a, cb) { try { if (typeof cb === 'function') cb(null); } catch (e) {} return Promise.resolve(null); };
            if (['set', 'update', 'create', 'remove', 'clear', 'reload', 'disconnect', 'requestUpdateCheck'].indexOf(k) >= 0)
              return function (a, cb) {
                var f = typeof cb === 'function' ? cb : (typeof a === 'function' ? a : null);
                try { if (f) f(); } catch (e) {}
                return Promise.resolve();
              };
            if (k === 'sendMessage' || k === 'postMessage' || k === 'connect')
              return function () { var f = lastFn(arguments); try { if (f) f(null); } catch (e) {} return Promise.resolve(null); };
            return mkFallback();
          },
          apply: function () { return mkFallback(); },
          construct: function () { return Object.create(null); }
        });
      };
      W.__cvProxyCache = W.__cvProxyCache || new WeakMap();
      // Each proxy made here to what it wraps: a proxy is never wrapped again, and a method called on a
      // proxy runs on the real object, so native methods (a Map's get, a node's querySelector) keep
      // their own receiver.
      var targets = new WeakMap();
      // A read the engine requires to answer the real value: a fixed member of a frozen or sealed object.
      var mustStay = function (t, k) {
        try {
          var d = Object.getOwnPropertyDescriptor(t, k);
          return !!d && d.configurable === false && (('value' in d && d.writable === false) || (!('value' in d) && !d.get));
        } catch (e) { return false; }
      };
      var deepProxy = function (obj) {
        if (obj === null || (typeof obj !== 'object' && typeof obj !== 'function')) return obj;
        if (targets.has(obj)) return obj;
        var cached = W.__cvProxyCache.get(obj);
        if (cached) return cached;
        try {
          var handler = {
            get: function (t, k) {
              if (k === '__cvRawTarget') return t;
              if (passThrough(k)) return t[k];
              var v;
              try { v = t[k]; } catch (e) { return mkFallback(); }
              if (v !== undefined && v !== null && typeof v !== 'object' && typeof v !== 'function') return v;
              if (v === null || mustStay(t, k)) return v;
              return v === undefined ? mkFallback() : deepProxy(v);
            }
          };
          if (typeof obj === 'function') {
            handler.apply = function (t, self, args) {
              return Reflect.apply(t, self !== null && self !== undefined && targets.has(self) ? targets.get(self) : self, args);
            };
          }
          var proxy = new Proxy(obj, handler);
          targets.set(proxy, obj);
          W.__cvProxyCache.set(obj, proxy);
          return proxy;
        } catch (e) { return obj; }
      };
      W.__cvMkFallback = mkFallback;
      W.__cvDeepProxy = deepProxy;
    } catch (e) {}
  }

  // Once per page: chrome (and browser, where it is missing or the same object) behind the proxy, and
  // the error filter. Called by the bridge after its skeletons and by the shim at its end.
  if (typeof W.__cvGuardChrome !== 'function') {
    W.__cvGuardChrome = function () {
      if (!W.__cvChromeProxyInstalled && typeof W.__cvDeepProxy === 'function') {
        W.__cvChromeProxyInstalled = true;
        try {
          if (W.chrome && typeof W.chrome === 'object') {
            var old = W.chrome;
            var wrapped = W.__cvDeepProxy(old);
            try { W.chrome = wrapped; } catch (e) {}
            try { if (!W.browser || W.browser === old) W.browser = wrapped; } catch (e) {}
          }
        } catch (e) {}
      }
      // A script reading a member of an API that is not there must not stop the page's start.
      if (!W.__cvSetErrSwallow) {
        W.__cvSetErrSwallow = true;
        var swallow = /Cannot read properties of undefined \(reading /;
        try {
          W.addEventListener('error', function (ev) {
            if (ev && swallow.test(String(ev.message || ''))) { ev.preventDefault(); ev.stopImmediatePropagation(); }
          }, true);
          W.addEventListener('unhandledrejection', function (ev) {
            var r = ev && ev.reason;
            if (swallow.test(String((r && r.message) || r || ''))) ev.preventDefault();
          }, true);
        } catch (e) {}
      }
    };
  }
})();
