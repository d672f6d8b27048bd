// Camera, microphone, location and notification requests of the page ask the app first: each is
// posted (through the application world) on the site permission channel, and the app answers with
// window.__cvSitePermReply(id, allowed). No answer within 10 s, or a failed post, is a refusal. A
// notification request may also hear 'default': nothing decided, and no prompt was shown.
// The app sets window.__cvSitePermPopups ("block", "allow", "grant" or "ask") from the stored
// pop-up permission and the blocking switch once the page has loaded. The app's pop-up rules decide
// every pop-up (and count the blocked ones): window.open still asks the engine each time, and only
// tells the page null, as browsers do, for a window those rules will refuse. Before the marker is
// set the page gets what the engine gives.
(function () {
  if (window.__cvSitePermV1) return;
  window.__cvSitePermV1 = true;
  var nextId = 1;
  var pending = {};
  function host() { return String(location.hostname || '').toLowerCase().replace(/^www\./, ''); }
  window.__cvSitePermReply = function (id, allowed) {
    var p = pending[id];
    if (!p) return;
    delete pending[id];
    clearTimeout(p.timer);
    p.resolve(allowed === true ? true : (p.undecided && allowed === 'default') ? 'default' : false);
  };
  function ask(kind, caps) {
    return new Promise(function (resolve) {
      var id = nextId++;
      var p = { resolve: resolve, undecided: kind === 'notifications' };
      pending[id] = p;
      p.timer = setTimeout(function () { if (pending[id]) { delete pending[id]; resolve(false); } }, 10000);
      try {
        window.postMessage({ __corvaneChannel: 'SitePermChannel',
                             message: JSON.stringify({ reqId: id, kind: kind, caps: caps, host: host() }) }, '*');
      } catch (e) {
        delete pending[id];
        clearTimeout(p.timer);
        resolve(false);
      }
    });
  }
  function refusal() { return new DOMException('Permission denied', 'NotAllowedError'); }
  var positionRefusal = { code: 1, message: 'User denied Geolocation', PERMISSION_DENIED: 1, POSITION_UNAVAILABLE: 2, TIMEOUT: 3 };

  try {
    var media = navigator.mediaDevices;
    if (media && typeof media.getUserMedia === 'function') {
      var getUserMedia = media.getUserMedia.bind(media);
      media.getUserMedia = function (constraints) {
        var caps = [];
        if (constraints && constraints.video) caps.push('camera');
        if (constraints && constraints.audio) caps.push('microphone');
        return ask('getUserMedia', caps).then(function (ok) {
          if (!ok) throw refusal();
          return getUserMedia(constraints);
        });
      };
    }
  } catch (e) {}

  try {
    var geo = navigator.geolocation;
    if (geo) {
      var current = geo.getCurrentPosition.bind(geo);
      var watch = geo.watchPosition.bind(geo);
      var clear = geo.clearWatch.bind(geo);
      var watches = {};
      var nextWatch = 1;
      geo.getCurrentPosition = function (success, error, options) {
        ask('geolocation', ['location']).then(function (ok) {
          if (ok) current(success, error, options);
          else if (typeof error === 'function') error(positionRefusal);
        });
      };
      geo.watchPosition = function (success, error, options) {
        var mine = nextWatch++;
        watches[mine] = null;
        ask('geolocation', ['location']).then(function (ok) {
          if (!(mine in watches)) return;
          if (ok) watches[mine] = watch(success, error, options);
          else if (typeof error === 'function') error(positionRefusal);
        });
        return mine;
      };
      geo.clearWatch = function (id) {
        if (watches[id] != null) clear(watches[id]);
        delete watches[id];
      };
    }
  } catch (e) {}

  try {
    var open = window.open;
    var activation = navigator.userActivation;
    window.open = function (url) {
      // Read before the engine's open, which uses the user's action up.
      var active = !!(activation && activation.isActive);
      var opened = open.apply(this, arguments);
      var marker = window.__cvSitePermPopups;
      var address = url === undefined || url === null ? '' : String(url);
      var blank = address === '' || /^about:/i.test(address);
      var refused = marker === 'block' || ((marker === 'ask' || (marker === 'grant' && blank)) && !active);
      return refused ? null : opened;
    };
  } catch (e) {}

  try {
    if (window.Notification && typeof Notification.requestPermission === 'function') {
      // The quiet prompts piece, when it ran first, keeps the engine's own request beside its stand-in.
      var own = Notification.requestPermission;
      var requestPermission = (typeof own.__cvEngine === 'function' ? own.__cvEngine : own).bind(Notification);
      var asksApp = function (callback) {
        // The engine's own request follows the app's answer, which the app has stored by then: so
        // Notification.permission itself reads "granted" or "denied", not only this promise.
        var answer = ask('notifications', ['notifications']).then(function (ok) {
          if (ok === 'default') return 'default';
          return Promise.resolve(requestPermission()).then(function (engine) {
            return ok ? engine : 'denied';
          }, function () { return ok ? 'default' : 'denied'; });
        });
        if (typeof callback === 'function') answer.then(callback);
        return answer;
      };
      // The quiet prompts piece leaves a request that asks the app in place: the app applies it.
      Object.defineProperty(asksApp, '__cvAsksApp', { value: true });
      Notification.requestPermission = asksApp;
    }
  } catch (e) {}

})();
