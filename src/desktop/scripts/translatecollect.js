// Gathers the page's visible texts and three kinds of attribute values for in-place translation.
// Replies with the JSON text of {items: [{id, text}], lang, truncated}.
(function () {
  try {
    if (!document.body) return JSON.stringify({ items: [], lang: '', truncated: false });
    var w = window;
    if (!w.__cvTranslateNodes) w.__cvTranslateNodes = {};
    if (!w.__cvTranslateOriginals) w.__cvTranslateOriginals = new WeakMap();
    if (!w.__cvTranslateAttributeOriginals) w.__cvTranslateAttributeOriginals = new WeakMap();
    w.__cvTranslateNodes = {};
    var nodes = w.__cvTranslateNodes;
    var items = [];
    var chars = 0;
    var next = 1;
    var truncated = false;
    var blocked = /^(SCRIPT|STYLE|NOSCRIPT|TEXTAREA|INPUT|SELECT|OPTION|CODE|PRE|KBD|SAMP|SVG|MATH)$/i;
    var blockedAncestor = '[contenteditable="true"],[aria-hidden="true"],script,style,noscript,textarea,input,select,code,pre,svg,math';
    var wordy = /[A-Za-z0-9\u00C0-\uFFFF]/;
    function textOk(t) { return t.length >= 2 && wordy.test(t); }
    function fits(len) {
      if (items.length >= 240 || chars + len > 32000) { truncated = true; return false; }
      return true;
    }
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    var node;
    while ((node = walker.nextNode())) {
      var parent = node.parentElement;
      if (!parent || blocked.test(parent.tagName)) continue;
      if (parent.closest(blockedAncestor)) continue;
      var value = node.nodeValue || '';
      var trimmed = value.trim();
      if (!trimmed || !textOk(trimmed)) continue;
      try {
        var style = getComputedStyle(parent);
        if (style.display === 'none' || style.visibility === 'hidden' || parseFloat(style.opacity) === 0) continue;
        if (parent.getClientRects().length === 0) continue;
      } catch (e) {}
      var original = w.__cvTranslateOriginals.get(node);
      if (original === undefined) { original = trimmed; w.__cvTranslateOriginals.set(node, original); }
      if (!original.trim()) continue;
      if (!fits(original.length)) break;
      var id = 'n' + next++;
      nodes[id] = { node: node, lead: value.match(/^\s*/)[0], trail: value.match(/\s*$/)[0] };
      items.push({ id: id, text: original });
      chars += original.length;
    }
    if (!truncated) {
      var elements = document.querySelectorAll('[placeholder],[title],[aria-label]');
      outer:
      for (var i = 0; i < elements.length; i++) {
        var el = elements[i];
        if (blocked.test(el.tagName)) continue;
        var names = ['placeholder', 'title', 'aria-label'];
        for (var k = 0; k < names.length; k++) {
          var name = names[k];
          if (!el.hasAttribute(name)) continue;
          var v = (el.getAttribute(name) || '').trim();
          if (!v || !textOk(v)) continue;
          var saved = w.__cvTranslateAttributeOriginals.get(el);
          if (!saved) { saved = {}; w.__cvTranslateAttributeOriginals.set(el, saved); }
          if (saved[name] === undefined) saved[name] = v;
          var orig = saved[name];
          if (!fits(orig.length)) break outer;
          var aid = 'a' + next++;
          nodes[aid] = { element: el, attribute: name };
          items.push({ id: aid, text: orig });
          chars += orig.length;
        }
      }
    }
    if (typeof w.__cvTranslateSourceLang !== 'string')
      w.__cvTranslateSourceLang = document.documentElement.getAttribute('lang') || '';
    return JSON.stringify({ items: items, lang: w.__cvTranslateSourceLang, truncated: truncated });
  } catch (e) {
    return JSON.stringify({ items: [], lang: '', truncated: false, error: String(e) });
  }
})()
