(function () {
  if (window.__cvChannelsV1) return;
  // The scripts of this world that talk to the app are not its only scripts: what carries their
  // messages is taken here, before any of the others runs, and nothing a later script replaces
  // (JSON, prototypes, the transport's members, these objects) sees a message on its way.
  var stringify = JSON.stringify, parse = JSON.parse, toText = String;
  var bindCall = function (f) { return Function.prototype.call.bind(f); };
  var define = Object.defineProperty, freeze = Object.freeze, makeMap = Object.create;
  var isArray = Array.isArray;
  define(window, '__cvChannelsV1', { value: true, writable: false, configurable: false });
  var names = __CV_CHANNEL_NAMES__;
  var known = makeMap(null);
  for (var n = 0; n < names.length; n++) known[names[n]] = true;
  // Method index of each channel object's postMessage, as the channel's first answer names it.
  var methodOf = makeMap(null);
  var raw = null, rawSend = null;
  var nextId = 1000000000;
  var queue = makeMap(null), queued = 0, sentFromQueue = 0;
  function deliver(name, message) {
    rawSend(raw, '{"type":6,"method":' + methodOf[name] + ',"args":[' + stringify(message) + '],"object":'
                 + stringify(name) + ',"id":' + (nextId++) + '}');
  }
  function send(name, message) {
    if (!known[name]) return;
    message = toText(message);
    if (rawSend && methodOf[name] !== undefined && sentFromQueue === queued) deliver(name, message);
    else if (queued - sentFromQueue < 500) {
      var entry = makeMap(null);
      entry.name = name;
      entry.message = message;
      queue[queued++] = entry;
    }
  }
  function flush() {
    while (sentFromQueue < queued) {
      var p = queue[sentFromQueue];
      delete queue[sentFromQueue++];
      if (methodOf[p.name] !== undefined) deliver(p.name, p.message);
    }
  }
  function learn(data) {
    for (var i = 0; i < names.length; i++) {
      var o = data[names[i]], methods = o && o.methods;
      if (!isArray(methods)) continue;
      for (var j = 0; j < methods.length; j++) {
        if (isArray(methods[j]) && methods[j][0] === 'postMessage') methodOf[names[i]] = methods[j][1];
      }
    }
  }
  for (var k = 0; k < names.length; k++) {
    (function (name) {
      define(window, name, { value: freeze({ postMessage: function (message) { send(name, message); } }),
                             writable: false, configurable: false, enumerable: true });
    })(names[k]);
  }
  var tries = 0;
  function connect() {
    if (window.qt && qt.webChannelTransport) {
      raw = qt.webChannelTransport;
      rawSend = bindCall(raw.send);
      // The channel library reads its answers through this relay; answers to what was sent above
      // are not its own, and the first answer names the objects' methods.
      var relay = { send: function (text) { rawSend(raw, text); }, onmessage: null };
      raw.onmessage = function (event) {
        var data = null;
        try { data = parse(typeof event.data === 'string' ? event.data : ''); } catch (e) {}
        if (data && data.type === 10 && typeof data.id === 'number' && data.id >= 1000000000) return;
        if (data && data.type === 10 && data.data && typeof data.data === 'object') learn(data.data);
        if (typeof relay.onmessage === 'function') relay.onmessage(event);
      };
      new QWebChannel(relay, function () { flush(); });
    } else if (++tries < 200) {
      setTimeout(connect, 5);
    }
  }
  try { connect(); } catch (e) {}
  // The scripts of the own worlds have no channel: they raise this signal on the document when they
  // have posted, and the app collects their mail itself. The signal carries nothing, so anyone
  // raising it gets only an empty collection; it is heard on the window ahead of the document,
  // before any later script of another world could stop it on its way.
  var mail = __CV_WORLD_MAIL__;
  window.addEventListener('__cvworldmail', function () { send(mail, ''); }, true);
  // Main-world page scripts hand their messages over as window messages. What arrives this way is
  // page data: the app attributes it by the view's own address, never by anything in it.
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== window || !data || typeof data !== 'object') return;
    var name = data.__corvaneChannel;
    if (typeof name === 'string' && known[name] === true && typeof data.message === 'string')
      send(name, data.message);
  });
})();
