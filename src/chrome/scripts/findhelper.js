(function () {
  window._fipMatches = [];
  window._fipCurrent = -1;
  window._fipHighlightColor = '#FFEB3B';
  window._fipActiveColor = '#FF9800';
  function post(current, total) {
    try {
      window.FindInPageChannel.postMessage(JSON.stringify({ current: current, total: total }));
    } catch (e) {}
  }
  function style(mark, color) {
    mark.style.backgroundColor = color;
    mark.style.color = '#000';
    mark.style.borderRadius = '2px';
  }
  window._fipClear = function () {
    var marks = document.querySelectorAll('mark.fip-mark');
    for (var i = 0; i < marks.length; i++) {
      var mark = marks[i];
      var parent = mark.parentNode;
      if (!parent) continue;
      parent.replaceChild(document.createTextNode(mark.textContent || ''), mark);
      parent.normalize();
    }
    window._fipMatches = [];
    window._fipCurrent = -1;
  };
  function jump(i) {
    var matches = window._fipMatches;
    if (!matches.length) return;
    var previous = matches[window._fipCurrent];
    if (previous) style(previous, window._fipHighlightColor);
    var n = matches.length;
    window._fipCurrent = ((i % n) + n) % n;
    var active = matches[window._fipCurrent];
    style(active, window._fipActiveColor);
    try { active.scrollIntoView({ behavior: 'smooth', block: 'center' }); } catch (e) {}
    post(window._fipCurrent + 1, n);
  }
  window._fipSearch = function (query) {
    window._fipClear();
    if (!query) { post(0, 0); return; }
    var escaped = String(query).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    var re = new RegExp(escaped, 'gi');
    var nodes = [];
    if (document.body) {
      var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
      var node;
      while ((node = walker.nextNode())) {
        var p = node.parentElement;
        if (p && (p.tagName === 'SCRIPT' || p.tagName === 'STYLE' || p.tagName === 'NOSCRIPT')) continue;
        nodes.push(node);
      }
    }
    nodes.forEach(function (textNode) {
      var text = textNode.nodeValue;
      re.lastIndex = 0;
      if (!re.test(text)) return;
      re.lastIndex = 0;
      var fragment = document.createDocumentFragment();
      var last = 0;
      var m;
      while ((m = re.exec(text)) !== null) {
        if (m[0].length === 0) { re.lastIndex++; continue; }
        if (m.index > last) fragment.appendChild(document.createTextNode(text.slice(last, m.index)));
        var mark = document.createElement('mark');
        mark.className = 'fip-mark';
        mark.textContent = m[0];
        style(mark, window._fipHighlightColor);
        fragment.appendChild(mark);
        window._fipMatches.push(mark);
        last = m.index + m[0].length;
      }
      if (last < text.length) fragment.appendChild(document.createTextNode(text.slice(last)));
      textNode.parentNode.replaceChild(fragment, textNode);
    });
    if (window._fipMatches.length) jump(0);
    post(window._fipCurrent + 1, window._fipMatches.length);
  };
  window._fipNext = function () { jump(window._fipCurrent + 1); };
  window._fipPrev = function () { jump(window._fipCurrent - 1); };
})();
