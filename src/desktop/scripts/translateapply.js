// Writes one batch of translations back into the nodes and attributes the last collection found.
// %1 is the batch as a JSON object {id: translation}, %2 the target language as a JSON string.
// The engine fails a script without a value, so it ends on true.
(function (batch, target) {
  try {
    var nodes = window.__cvTranslateNodes;
    if (!nodes) return;
    Object.keys(batch).forEach(function (id) {
      var record = nodes[id];
      if (!record) return;
      if (record.node) {
        if (document.contains(record.node)) record.node.nodeValue = record.lead + batch[id] + record.trail;
      } else if (record.element && document.contains(record.element)) {
        record.element.setAttribute(record.attribute, batch[id]);
      }
    });
    document.documentElement.setAttribute('lang', target);
    document.documentElement.setAttribute('data-corvane-translated', target);
  } catch (e) {}
})(%1, %2) || true
