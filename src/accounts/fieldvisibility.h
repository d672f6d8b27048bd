#pragma once

#include <QString>

namespace corvane::accounts {

// The one rule both fill scripts use for "a field the user sees": the page-side function
// `shown(el)`, true only for an enabled, editable field on screen in a box of its own (at least
// 4 px, wholly inside the viewport), not clipped (`clip-path`, `clip`), masked, blended, filtered
// or turned with its back to the user, at an opacity product of 0.9 or more over its ancestors and
// not under another element at three points across it, an element that lets presses through
// (`pointer-events: none`) included. Scripts splice it in where they declare their helpers.
inline QString fieldVisibilityScript()
{
    return QStringLiteral(R"JS(
  function shown(el) {
    if (!el || !el.isConnected || el.disabled || el.readOnly) return false;
    if (el.tagName === 'INPUT' && (el.type || '').toLowerCase() === 'hidden') return false;
    var r = el.getBoundingClientRect();
    if (r.width < 4 || r.height < 4) return false;
    if (r.left < 0 || r.top < 0 || r.right > window.innerWidth || r.bottom > window.innerHeight) return false;
    if (getComputedStyle(el).visibility !== 'visible') return false;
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
    // element takes presses, and gets its own setting back after it.
    var through = [];
    var all = document.querySelectorAll('*');
    for (var k = 0; k < all.length; k++) {
      if (getComputedStyle(all[k]).pointerEvents !== 'none') continue;
      through.push([all[k], all[k].style.getPropertyValue('pointer-events'), all[k].style.getPropertyPriority('pointer-events')]);
      all[k].style.setProperty('pointer-events', 'auto', 'important');
    }
    // The same for what an element draws before or after itself: a rule in the first layer of the
    // document, whose important declarations come before any of the page's.
    var sheet = document.createElement('style');
    sheet.textContent = '@layer cvhit { *::before, *::after { pointer-events: auto !important; } }';
    document.documentElement.insertBefore(sheet, document.documentElement.firstChild);
    var hit = true;
    var points = [[0.5, 0.5], [0.15, 0.5], [0.85, 0.5]];
    for (var i = 0; i < points.length && hit; i++) {
      var at = document.elementFromPoint(r.left + r.width * points[i][0], r.top + r.height * points[i][1]);
      if (at !== el && !(at && el.contains(at))) hit = false;
    }
    sheet.remove();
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
// the user's next keys land in the field, but they are not the user's input in it. The record is
// kept once per document in the scripts' own world.
inline QString userInputScript()
{
    return QStringLiteral(R"JS(
  var typing = window.__cvUserInputV1;
  if (!typing) {
    typing = { field: null };
    document.addEventListener('pointerdown', function (event) {
      if (event.isTrusted) typing.field = event.target;
    }, true);
    // The engine tells the focus its own Tab key gave (from an input device) from the focus a
    // script gave (none), whatever the page's listeners of the key did meanwhile.
    document.addEventListener('focusin', function (event) {
      if (event.isTrusted && event.sourceCapabilities) typing.field = event.target;
      else if (event.target !== typing.field) typing.field = null;
    }, true);
    Object.defineProperty(window, '__cvUserInputV1', { value: typing });
  }
  function byUser(event, field) {
    if (!event || !event.isTrusted || !field || event.target !== field) return false;
    if (event.type === 'pointerdown') return true;
    return event.type === 'keydown' && typing.field === field && document.activeElement === field;
  }
)JS");
}

} // namespace corvane::accounts
