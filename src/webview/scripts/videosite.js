// The video site's pages as the video preferences ask: Shorts shelves and items taken off its lists
// (home, trending, search results), the up-next column and the end cards of its watch pages taken
// away, and the site's own autoplay-next switch set to ours. Runs in the application world; the
// host calls it with the current switches at document creation and again when one changes, so it
// keeps one state per document and only takes the new switches.
(function (config) {
  var host = String(location.hostname || '').toLowerCase();
  if (host !== 'youtube.com' && !/\.youtube\.com$/.test(host)) return;

  var shortItems = 'ytd-rich-item-renderer,ytd-video-renderer,ytd-grid-video-renderer,ytd-compact-video-renderer,'
    + 'ytd-reel-item-renderer,ytd-guide-entry-renderer,ytd-mini-guide-entry-renderer,ytm-video-with-context-renderer,'
    + 'ytm-compact-video-renderer,ytm-reel-item-renderer,ytm-pivot-bar-item-renderer';
  var shortsStyle = 'ytd-reel-shelf-renderer,ytd-rich-shelf-renderer[is-shorts],ytm-reel-shelf-renderer,'
    + '[data-corvane-short]{display:none!important}';
  var recommendationsStyle = '#related,ytd-watch-next-secondary-results-renderer,'
    + 'ytm-item-section-renderer[section-identifier="related-items"],.ytp-ce-element,.ytp-endscreen-content,'
    + '.html5-endscreen,.ytp-autonav-endscreen,.ytp-upnext{display:none!important}';

  var state = window.__cvVideoSite;
  if (!state) {
    state = window.__cvVideoSite = { generation: 0 };
  }
  state.config = config;
  state.generation += 1;

  function putStyle() {
    var root = document.documentElement;
    if (!root) return;
    var css = (state.config.removeShorts ? shortsStyle : '') + (state.config.removeRecommendations ? recommendationsStyle : '');
    var el = document.getElementById('corvane-video-site');
    if (!css) { if (el) el.remove(); return; }
    if (!el) { el = document.createElement('style'); el.id = 'corvane-video-site'; root.appendChild(el); }
    if (el.textContent !== css) el.textContent = css;
  }
  // A Shorts item looks like any other item of a list; its link gives it away (no :has() in this engine).
  function markShorts() {
    if (!state.config.removeShorts) return;
    var links = document.querySelectorAll('a[href^="/shorts"],a[href*="youtube.com/shorts"]');
    for (var i = 0; i < links.length; ++i) {
      var item = links[i].closest(shortItems);
      if (item && !item.hasAttribute('data-corvane-short')) item.setAttribute('data-corvane-short', '');
    }
  }
  // The site's switch is set once for each switch it shows and each change of ours, so the user can
  // still flip it on a page.
  function syncAutoplay() {
    var buttons = document.querySelectorAll('.ytp-autonav-toggle-button[aria-checked]');
    for (var i = 0; i < buttons.length; ++i) {
      var b = buttons[i];
      if (b.__cvAutoplayGeneration === state.generation) continue;
      b.__cvAutoplayGeneration = state.generation;
      if ((b.getAttribute('aria-checked') === 'true') !== !!state.config.autoplayNext) b.click();
    }
  }
  state.pass = function () {
    try { putStyle(); markShorts(); syncAutoplay(); } catch (e) {}
  };
  state.pass();
  if (!state.observer) {
    state.observer = new MutationObserver(function () { state.pass(); });
    state.observer.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['href'] });
  }
})
