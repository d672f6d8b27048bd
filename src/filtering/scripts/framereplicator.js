(function () {
  try {
    if (!document.body && !document.documentElement) return;
    var marker = __CV_MARKER__;
    var name = __CV_NAME__;
    var body = 'var __cvPieceToken=' + JSON.stringify(typeof __cvPieceToken === 'string' ? __cvPieceToken : '') + ';\n'
      + 'var __cvPieceValues=' + JSON.stringify(typeof __cvPieceValues === 'object' && __cvPieceValues ? __cvPieceValues : {}) + ';\n'
      + __CV_BODY__;
    var top = window;
    var challenge = /\/cdn-cgi\/challenge|turnstile|recaptcha|arkoselabs|funcaptcha|challenges\.cloudflare\.com|hcaptcha\.com/;
    function isChallenge(el) {
      try { return challenge.test(String(el.getAttribute('src') || el.src || '').toLowerCase()); } catch (e) { return true; }
    }
    function inject(child) {
      if (!child || child === top) return;
      try {
        if (child[marker]) return;
        var doc = child.document; // a cross-origin frame throws here
        if (!doc) return;
        child[marker] = true;
        if (child.trustedTypes && child.trustedTypes.createPolicy && !child.__cvTpPolicy) {
          var same = { createHTML: function (s) { return s; }, createScript: function (s) { return s; },
                       createScriptURL: function (s) { return s; } };
          try { child.__cvTpPolicy = child.trustedTypes.createPolicy('corvane-shim', same); } catch (e) {}
          try { child.trustedTypes.createPolicy('default', same); } catch (e) {}
        }
        var script = function (text) { return child.__cvTpPolicy ? child.__cvTpPolicy.createScript(text) : text; };
        // Only this world's own evaluation of the frame: a <script> element would run in the
        // frame's page world with the token written in it. A frame that refuses both gets neither
        // the entry nor the bridge.
        var run = null;
        try { new child.Function(script('')); run = function (c) { new child.Function(c)(); }; } catch (e) {}
        if (!run) { try { (0, child.eval)(script('')); run = function (c) { (0, child.eval)(c); }; } catch (e) {} }
        if (run) {
          ['__makeExtChrome', '__makeGM', '__cvRequest'].forEach(function (k) {
            if (!child[k] && top[k]) { try { child[k] = top[k]; } catch (e) {} }
          });
          try { run(script(body)); return; } catch (e) {}
        }
        console.warn('[Corvane] iframe inject skipped (TT-locked) for ' + name);
      } catch (e) {}
    }
    // A frame still on its first empty document gets the entry once its own document is in.
    function injectFrame(el) {
      if (isChallenge(el)) return;
      try {
        var src = el.getAttribute('src');
        var w = el.contentWindow;
        if (src && src !== 'about:blank' && (!w || String(w.location.href) === 'about:blank')) {
          el.addEventListener('load', function () { inject(el.contentWindow); }, { once: true });
          return;
        }
      } catch (e) {}
      inject(el.contentWindow);
    }
    function sweep(root) {
      root = root || document;
      try {
        var tag = root.tagName ? String(root.tagName).toLowerCase() : '';
        if (tag === 'iframe' || tag === 'frame') injectFrame(root);
        if (!root.querySelectorAll) return;
        var frames = root.querySelectorAll('iframe, frame');
        for (var i = 0; i < frames.length; i++) injectFrame(frames[i]);
      } catch (e) {}
    }
    sweep(document);
    try {
      var queue = [];
      var pending = false;
      function drain() {
        pending = false;
        var start = Date.now();
        var n = 0;
        while (queue.length && n < 24 && Date.now() - start < 8) { sweep(queue.shift()); n++; }
        if (queue.length) { pending = true; setTimeout(drain, 0); } else { queue.length = 0; }
      }
      var observer = new MutationObserver(function (records) {
        for (var r = 0; r < records.length; r++) {
          var added = records[r].addedNodes;
          for (var i = 0; i < added.length; i++) {
            if (added[i].nodeType !== 1) continue;
            if (queue.length >= 512) continue;
            queue.push(added[i]);
          }
        }
        if (queue.length && !pending) { pending = true; setTimeout(drain, 0); }
      });
      observer.observe(document.documentElement || document.body, { childList: true, subtree: true });
    } catch (e) {}
  } catch (e) {}
})();
