// Element hiding in the page: the host's own style comes with this script; the generic selectors
// are asked of the app for the tag, id and class names the document holds, as they appear, and
// arrive through add(). Elements whose address the request hook refused are taken out (collapse()).
// Runs in the app's isolated world, which shares the document but not the page's objects, and posts
// on the channel object of that world: the page sees neither the messages nor the key. A second
// injection into the same document only swaps the host's style and asks again.
(function (hostCss, on, channel, key, refused) {
  'use strict';
  var root = window, doc = document;
  var known = root.__cvCosmeticV1;
  if (known && typeof known === 'object' && typeof known.reset === 'function') {
    known.reset(hostCss, on, refused);
    return;
  }
  if (!on) return;
  var port = root[channel], post = null;
  if (port && typeof port.postMessage === 'function') post = function (text) { port.postMessage(text); };
  var encode = JSON.stringify;
  var LIMIT = 20000, BATCH = 512;
  var sent = new Set(), pending = [], scheduled = false, generation = 1, active = true;
  var gone = new Set();
  var styles = {};
  function style(id) {
    var el = styles[id];
    if (el && el.isConnected) return el;
    el = doc.getElementById(id);
    if (!el) {
      el = doc.createElement('style');
      el.id = id;
      (doc.head || doc.documentElement).appendChild(el);
    }
    styles[id] = el;
    return el;
  }
  function flush() {
    scheduled = false;
    while (pending.length && post) {
      var names = pending.splice(0, BATCH);
      try {
        post(encode({ t: key, g: generation, names: names }));
      } catch (e) {}
    }
  }
  function note(name) {
    if (!active || sent.has(name) || sent.size >= LIMIT) return;
    sent.add(name);
    pending.push(name);
    if (!scheduled) { scheduled = true; setTimeout(flush, 0); }
  }
  function resolved(el) {
    var address = el.getAttribute('src') || el.getAttribute('href') || el.getAttribute('data-src');
    if (!address) return '';
    try { return new URL(address, doc.baseURI).href; } catch (e) { return ''; }
  }
  function visit(el) {
    var tag = el.localName;
    if (tag) note(String(tag).toLowerCase());
    var id = el.id;
    if (typeof id === 'string' && id) note('#' + id);
    var classes = el.classList;
    if (classes) { for (var i = 0; i < classes.length; i++) note('.' + classes[i]); }
    if (gone.size && el.parentNode && gone.has(resolved(el))) el.parentNode.removeChild(el);
  }
  function visitTree(node) {
    if (!node || node.nodeType !== 1) return;
    visit(node);
    var all = node.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) visit(all[i]);
  }
  function collapse(addresses) {
    if (!addresses || !addresses.length) return;
    for (var i = 0; i < addresses.length && gone.size < 1024; i++) gone.add(String(addresses[i]));
    var all = doc.querySelectorAll('[src],[href],[data-src]');
    for (var k = 0; k < all.length; k++) {
      var el = all[k];
      if (el.parentNode && el.localName !== 'a' && gone.has(resolved(el)))
        el.parentNode.removeChild(el);
    }
  }
  var state = {
    add: function (css, forGeneration) {
      if (!active || forGeneration !== generation || typeof css !== 'string') return;
      var el = style('__cvAdblockGenericCss');
      el.textContent = el.textContent ? el.textContent + '\n' + css : css;
    },
    collapse: function (addresses) { if (active) collapse(addresses); },
    reset: function (css, nowOn, addresses) {
      generation++;
      active = !!nowOn;
      style('__cvAdblockGenericCss').textContent = '';
      style('__cvAdblockCss').textContent = active ? String(css || '') : '';
      if (!active) return;
      var names = Array.from(sent);
      sent.clear();
      pending.length = 0;
      for (var i = 0; i < names.length; i++) note(names[i]);
      collapse(addresses);
    }
  };
  try {
    Object.defineProperty(root, '__cvCosmeticV1', { value: state, configurable: false, enumerable: false, writable: false });
  } catch (e) { return; }
  style('__cvAdblockCss').textContent = String(hostCss || '');
  visitTree(doc.documentElement);
  collapse(refused);
  try {
    new MutationObserver(function (records) {
      for (var r = 0; r < records.length; r++) {
        var record = records[r];
        if (record.type === 'attributes') { if (record.target.nodeType === 1) visit(record.target); continue; }
        var added = record.addedNodes;
        for (var a = 0; a < added.length; a++) visitTree(added[a]);
      }
    }).observe(doc.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'id'] });
  } catch (e) {}
})(__HOST_CSS__, __ON__, __CHANNEL__, __KEY__, __REFUSED__);
