// The page's clipboard text read: when the engine refuses it, the read waits for the app, which
// answers by calling window.__corvaneClipRes (with an empty text unless the user acted on the page
// just before). Main world: it must replace the page's own navigator.clipboard. It holds no channel
// and hands the request to the application world as a window message.
(function () {
  if (window._cv_clip_patched) return;
  window._cv_clip_patched = true;
  try {
    var clip = navigator.clipboard;
    if (!clip || typeof clip.readText !== 'function') return;
    var own = clip.readText.bind(clip);
    var viaApp = function () {
      return new Promise(function (resolve) {
        window.__corvaneClipRes = function (text) { resolve(String(text)); };
        window.postMessage({ __corvaneChannel: 'CorvaneClipboard', message: 'read' }, '*');
      });
    };
    clip.readText = function () {
      try { return own().catch(viaApp); } catch (e) { return viaApp(); }
    };
  } catch (e) {}
})();
