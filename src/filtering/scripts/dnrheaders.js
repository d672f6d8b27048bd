// Header rules of the page rules: the page rules' fetch hook applies them to the page's own requests,
// and the content scripts' network observation (run in their own world) to theirs.
// A later injection replaces them, as it replaces the other rules.
(function () {
  var root = (typeof window !== 'undefined') ? window : this;
  var RULES = __HEADER_RULES__;
  var list = [];
  for (var i = 0; i < RULES.length; i++) {
    try {
      RULES[i].re = new RegExp(RULES[i].regex, 'i');
      list.push(RULES[i]);
    } catch (e) {}
  }
  root.__cvHeaderRules = list;
})();
