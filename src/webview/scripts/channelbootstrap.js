(function () {
  if (window.__cvChannelsV1) return;
  window.__cvChannelsV1 = true;
  var names = __CV_CHANNEL_NAMES__;
  var objects = null;
  var queue = [];
  function send(name, message) {
    if (objects && objects[name]) objects[name].postMessage(String(message));
    else if (queue.length < 500) queue.push([name, String(message)]);
  }
  names.forEach(function (name) {
    window[name] = { postMessage: function (message) { send(name, message); } };
  });
  var tries = 0;
  function connect() {
    if (window.qt && qt.webChannelTransport) {
      new QWebChannel(qt.webChannelTransport, function (channel) {
        objects = channel.objects;
        var pending = queue;
        queue = [];
        pending.forEach(function (p) { send(p[0], p[1]); });
      });
    } else if (++tries < 200) {
      setTimeout(connect, 5);
    }
  }
  try { connect(); } catch (e) {}
  // Main-world page scripts hand their messages over as window messages. What arrives this way is
  // page data: the app attributes it by the view's own address, never by anything in it.
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== window || !data || typeof data !== 'object') return;
    var name = data.__corvaneChannel;
    if (typeof name === 'string' && names.indexOf(name) >= 0 && typeof data.message === 'string')
      send(name, data.message);
  });
})();
