(function () {
  'use strict';
  var hideTimer = null;

  function target() {
    var best = null;
    var bestArea = 0;
    var videos = document.querySelectorAll('video');
    for (var i = 0; i < videos.length; i++) {
      var box = videos[i].getBoundingClientRect();
      var area = box.width * box.height;
      if (box.width > 0 && (best === null || area > bestArea)) {
        best = videos[i];
        bestArea = area;
      }
    }
    return best;
  }

  function badge(rate) {
    var el = document.getElementById('__cv_spd__');
    if (!el) {
      el = document.createElement('div');
      el.id = '__cv_spd__';
      el.style.cssText = 'position:fixed;left:50%;top:50%;transform:translate(-50%,-50%);z-index:2147483647;' +
        'pointer-events:none;background:rgba(0,0,0,0.7);color:#fff;font:bold 32px sans-serif;' +
        'padding:12px 22px;border-radius:12px;transition:opacity 0.3s;opacity:1;';
      document.body.appendChild(el);
    }
    el.textContent = rate + 'x';
    el.style.opacity = '1';
    if (hideTimer) clearTimeout(hideTimer);
    hideTimer = setTimeout(function () { el.style.opacity = '0'; }, 1200);
  }

  document.addEventListener('keydown', function (event) {
    var active = document.activeElement;
    if (active && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA' || active.tagName === 'SELECT' ||
                   active.isContentEditable)) return;
    var video = target();
    if (!video) return;
    var rate;
    if (event.key === '[') rate = Math.max(0.25, video.playbackRate - 0.25);
    else if (event.key === ']') rate = Math.min(4, video.playbackRate + 0.25);
    else if (event.key === '\\') rate = 1;
    else return;
    event.preventDefault();
    video.playbackRate = Math.round(rate * 100) / 100;
    badge(video.playbackRate);
  }, true);
})();
