#pragma once

#include <QString>

namespace corvane::accounts {

// The one rule both fill scripts use for "a field the user sees": the page-side function
// `shown(el)`, true only for an enabled, editable field on screen in a box of its own (at least
// 4 px, wholly inside the viewport) whose text can be read (not see-through, 6 px or more), not clipped (`clip-path`, `clip`), masked, blended, filtered
// or turned with its back to the user, at an opacity product of 0.9 or more over its ancestors and
// not under another element at three points across it, an element that lets presses through
// (`pointer-events: none`) included, in the page's own tree or in an open shadow tree. The engine's
// own occlusion test (the input watch of `userInputScript`) must see it unobstructed as well: it
// also sees what closed shadow trees draw, and counts a neighbour's focus ring drawn over the
// field as a cover while it is there. Scripts splice it in with the input rule.
inline QString fieldVisibilityScript()
{
    return QStringLiteral(R"JS(
  function shown(el) {
    if (!el || !el.isConnected || el.disabled || el.readOnly) return false;
    if (el.tagName === 'INPUT' && (el.type || '').toLowerCase() === 'hidden') return false;
    var watch = window.__cvUserInputV1;
    if (!watch || !watch.seen(el)) return false;
    var r = el.getBoundingClientRect();
    if (r.width < 4 || r.height < 4) return false;
    if (r.left < 0 || r.top < 0 || r.right > window.innerWidth || r.bottom > window.innerHeight) return false;
    var own = getComputedStyle(el);
    if (own.visibility !== 'visible') return false;
    // Text the user could not read in it: see-through or too small.
    function alpha(color) {
      var parts = /rgba?\(([^)]*)\)/.exec(color || '');
      if (!parts) return 1;
      var channels = parts[1].split(/[\s,\/]+/).filter(Boolean);
      return channels.length > 3 ? Number(channels[3]) : 1;
    }
    if (alpha(own.color) < 0.5 || alpha(own.webkitTextFillColor) < 0.5 || parseFloat(own.fontSize) < 6) return false;
    var opacity = 1;
    for (var n = el; n && n.nodeType === 1; n = n.parentElement) {
      var cs = getComputedStyle(n);
      if (cs.display === 'none') return false;
      if ((cs.clipPath && cs.clipPath !== 'none') || (cs.clip && cs.clip !== 'auto')) return false;
      if (cs.filter && cs.filter !== 'none') return false;
      // Masked away, blended into what is behind it, or turned so that its back faces the user.
      if ((cs.webkitMaskImage && cs.webkitMaskImage !== 'none') || (cs.maskImage && cs.maskImage !== 'none')) return false;
      if (cs.mixBlendMode && cs.mixBlendMode !== 'normal') return false;
      if (cs.backfaceVisibility === 'hidden' && cs.transform && cs.transform !== 'none') return false;
      opacity *= Number(cs.opacity);
    }
    if (opacity < 0.9) return false;
    // Elements that let presses through still cover what is under them: for the hit test every
    // element takes presses, in the document and in every open shadow tree, and gets its own
    // setting back after it.
    var through = [], roots = [document];
    for (var q = 0; q < roots.length; q++) {
      var all = roots[q].querySelectorAll('*');
      for (var k = 0; k < all.length; k++) {
        if (all[k].shadowRoot) roots.push(all[k].shadowRoot);
        if (getComputedStyle(all[k]).pointerEvents !== 'none') continue;
        through.push([all[k], all[k].style.getPropertyValue('pointer-events'), all[k].style.getPropertyPriority('pointer-events')]);
        all[k].style.setProperty('pointer-events', 'auto', 'important');
      }
    }
    // The same for what an element draws before or after itself: a rule in the first layer of each
    // tree, whose important declarations come before any of the page's.
    var sheets = [];
    for (var s = 0; s < roots.length; s++) {
      var sheet = document.createElement('style');
      sheet.textContent = '@layer cvhit { *::before, *::after { pointer-events: auto !important; } }';
      var parent = roots[s] === document ? document.documentElement : roots[s];
      parent.insertBefore(sheet, parent.firstChild);
      sheets.push(sheet);
    }
    var hit = true;
    var points = [[0.5, 0.5], [0.15, 0.5], [0.85, 0.5]];
    for (var i = 0; i < points.length && hit; i++) {
      var at = document.elementFromPoint(r.left + r.width * points[i][0], r.top + r.height * points[i][1]);
      if (at !== el && !(at && el.contains(at))) hit = false;
    }
    for (var u = 0; u < sheets.length; u++) sheets[u].remove();
    for (var t = 0; t < through.length; t++) {
      if (through[t][1]) through[t][0].style.setProperty('pointer-events', through[t][1], through[t][2]);
      else through[t][0].style.removeProperty('pointer-events');
    }
    return hit;
  }
)JS");
}

// The one rule both fill scripts use for "the user's own input in a field": the page-side function
// `byUser(event, field)`, true for a press the window system delivered on the field, or a key the
// window system delivered in the field while it holds the keyboard because the user put it there
// (pressed it, or moved to it with Tab). A page's `focus()` while the user types elsewhere makes
// the user's next keys land in the field, but they are not the user's input in it. Either counts
// only for a field that has stood still where it is, seen unobstructed by the engine's occlusion
// test, for `STEADY_MS`: a field the page slid under the pointer, or uncovered there, just before
// the press is not the one the user aimed at.
//
// The watch behind it is kept once per document in the scripts' own world, from the document's
// start (`userInputWatchScript`), so that its listeners on the window come before any of the
// page's: the page cannot stop them or change the page under them first.
inline QString userInputScript()
{
    return QStringLiteral(R"JS(
  var typing = window.__cvUserInputV1;
  if (!typing) {
    typing = (function () {
      var STEADY_MS = 500, MAX_FIELDS = 256;
      // The field the user's own press or Tab gave the keyboard to.
      var keyboard = null;
      // Each field watched: its box, whether the engine sees it unobstructed, and since when each holds.
      var fields = new Map();
      var lastChange = performance.now();
      var poll = 0;
      function placeOf(el) {
        var r = el.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height].join(',');
      }
      var occlusion = new IntersectionObserver(function (entries) {
        for (var i = 0; i < entries.length; i++) {
          var field = fields.get(entries[i].target);
          var visible = entries[i].isVisible === true;
          if (!field || field.visible === visible) continue;
          field.visible = visible;
          field.visibleSince = entries[i].time;
          lastChange = performance.now();
        }
      }, { trackVisibility: true, delay: 100, threshold: [1.0] });
      // A place counts from the first frame drawn with the field there: a page that moves a field
      // and keeps its thread busy until the press has shown the user nothing new.
      function drawn(field, place) {
        field.drawn = false;
        requestAnimationFrame(function () {
          if (field.place !== place) return;
          field.placeSince = performance.now();
          field.drawn = true;
        });
      }
      function moved(el, field, now) {
        var place = placeOf(el);
        if (place === field.place) return false;
        field.place = place;
        field.placeSince = now;
        lastChange = now;
        drawn(field, place);
        return true;
      }
      function check() {
        var now = performance.now();
        fields.forEach(function (field, el) {
          if (el.isConnected) { moved(el, field, now); return; }
          occlusion.unobserve(el);
          fields.delete(el);
        });
        if (!fields.size) { clearInterval(poll); poll = 0; }
      }
      function fieldLike(el) {
        if (!el || el.nodeType !== 1) return false;
        if (el.tagName === 'SELECT' || el.tagName === 'TEXTAREA') return true;
        return el.tagName === 'INPUT' && (el.type || '').toLowerCase() !== 'hidden';
      }
      function watch(el) {
        // A bounded number per document: a field past it is not seen, and never filled.
        if (!fieldLike(el) || fields.has(el) || fields.size >= MAX_FIELDS) return;
        var now = performance.now();
        var field = { place: placeOf(el), placeSince: now, visible: undefined, visibleSince: now };
        fields.set(el, field);
        drawn(field, field.place);
        lastChange = now;
        occlusion.observe(el);
        if (!poll) poll = setInterval(check, 100);
      }
      function watchAll(node) {
        watch(node);
        if (!node.querySelectorAll) return;
        var found = node.querySelectorAll('input,select,textarea');
        for (var i = 0; i < found.length; i++) watch(found[i]);
      }
      new MutationObserver(function (changes) {
        for (var i = 0; i < changes.length; i++)
          for (var k = 0; k < changes[i].addedNodes.length; k++) watchAll(changes[i].addedNodes[k]);
      }).observe(document, { childList: true, subtree: true });
      watchAll(document);
      window.addEventListener('pointerover', function (event) {
        if (event.isTrusted) watch(event.target);
      }, true);
      window.addEventListener('pointerdown', function (event) {
        if (event.isTrusted) keyboard = event.target;
      }, true);
      // The engine tells the focus its own Tab key gave (from an input device) from the focus a
      // script gave (none), whatever the page's listeners of the key did meanwhile.
      window.addEventListener('focusin', function (event) {
        watch(event.target);
        if (event.isTrusted && event.sourceCapabilities) keyboard = event.target;
        else if (event.target !== keyboard) keyboard = null;
      }, true);
      return Object.freeze({
        // The field the user put the keyboard in.
        keyboard: function () { return keyboard; },
        // Whether the engine last saw el unobstructed (not yet watched: not, and watched from now).
        seen: function (el) {
          var field = fields.get(el);
          if (!field) watch(el);
          return !!field && field.visible === true;
        },
        // Whether el has stood still and unobstructed for STEADY_MS up to now.
        steady: function (el) {
          var field = fields.get(el);
          if (!field) watch(el);
          if (!field || field.visible !== true) return false;
          var now = performance.now();
          return !moved(el, field, now) && field.drawn && now - field.placeSince >= STEADY_MS
              && now - field.visibleSince >= STEADY_MS;
        },
        // Whether no watched field moved or changed how it is seen for STEADY_MS.
        settled: function () {
          check();
          var known = true;
          fields.forEach(function (field) { if (field.visible === undefined || !field.drawn) known = false; });
          return known && performance.now() - lastChange >= STEADY_MS;
        }
      });
    })();
    Object.defineProperty(window, '__cvUserInputV1', { value: typing });
  }
  function byUser(event, field) {
    if (!event || !event.isTrusted || !field || event.target !== field || !typing.steady(field)) return false;
    if (event.type === 'pointerdown') return true;
    return event.type === 'keydown' && typing.keyboard() === field && document.activeElement === field;
  }
)JS");
}

// The input watch alone, for a document's start: installed before the page's scripts run, it
// hears the user's input before any of them.
inline QString userInputWatchScript()
{
    return QStringLiteral("(function () {") + userInputScript() + QStringLiteral("})();");
}

} // namespace corvane::accounts
