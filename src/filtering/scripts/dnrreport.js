// The reporter the page rules are wrapped in: hands each request they stopped in the page to the
// app as a window message, which the channel script of the isolated world relays. What the page
// sees of it proves nothing: the app counts a report only when it carries this document's key,
// names an address its own rules block for the page, and stays within the document's share.
(function (channel, key) {
  var post = null;
  try { post = window.postMessage.bind(window); } catch (e) {}
  var encode = JSON.stringify;
  return function (address, type, method) {
    if (!post) return;
    try {
      post({ __corvaneChannel: channel,
        message: encode({ t: key, url: String(address), type: String(type), method: String(method || '') }) }, '*');
    } catch (e) {}
  };
})(__CHANNEL__, __KEY__)
