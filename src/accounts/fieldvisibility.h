#pragma once

#include <QString>

namespace corvane::accounts {

// The one rule both fill scripts use for "a field the user sees": the page-side function
// `shown(el)`, true only for an enabled, editable field on screen in a box of its own (at least
// 4 px, wholly inside the viewport), not clipped (`clip-path`, `clip`), not filtered, at an
// opacity product of 0.9 or more over its ancestors and not under another element at three points
// across it. Scripts splice it in where they declare their helpers.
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
      opacity *= Number(cs.opacity);
    }
    if (opacity < 0.9) return false;
    var points = [[0.5, 0.5], [0.15, 0.5], [0.85, 0.5]];
    for (var i = 0; i < points.length; i++) {
      var at = document.elementFromPoint(r.left + r.width * points[i][0], r.top + r.height * points[i][1]);
      if (at !== el && !(at && el.contains(at))) return false;
    }
    return true;
  }
)JS");
}

} // namespace corvane::accounts
