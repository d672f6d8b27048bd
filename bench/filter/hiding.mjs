// Filtering benchmark, the page's side of element hiding: each sample host's hiding script (written
// by bench/filter) run in a document of 1,500 elements (a tag each, an id on one in ten, two classes
// each): the time from the script's start until it has posted the names it found, median of five.
// The document is a stand-in of plain objects, so this is the script's own work, not the DOM's.
// What the engine spends on the style the answers bring is not measured here.
import fs from 'node:fs';
import vm from 'node:vm';
import { performance } from 'node:perf_hooks';

const [outDir] = process.argv.slice(2);
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

function fakeDocument(count) {
  const tags = ['div', 'span', 'a', 'img', 'p', 'li', 'section', 'button'];
  const elements = [];
  for (let i = 0; i < count; i++) {
    elements.push({ nodeType: 1, localName: tags[i % tags.length], id: i % 10 ? '' : `n${i}`,
      classList: [`c${i % 300}`, `item-${i % 40}`], parentNode: null,
      getAttribute() { return null; }, getElementsByTagName() { return []; } });
  }
  const root = { nodeType: 1, localName: 'html', id: '', classList: [], parentNode: null,
    getAttribute() { return null; }, getElementsByTagName() { return elements; }, appendChild() {} };
  return { documentElement: root, head: root, baseURI: 'https://example.org/',
    getElementById() { return null; }, createElement() { return { id: '', textContent: '', isConnected: true }; },
    querySelectorAll() { return []; } };
}

const files = fs.readdirSync(outDir).filter((f) => f.startsWith('hiding-') && f.endsWith('.js')).sort();
for (const name of files) {
  const text = fs.readFileSync(`${outDir}/${name}`, 'utf8');
  const times = [];
  let posted = 0;
  for (let run = 0; run < 5; run++) {
    const timers = [];
    const context = { document: fakeDocument(1500), URL, JSON, Set, Array, String, Object,
      setTimeout: (fn) => timers.push(fn), MutationObserver: class { observe() {} },
      // The channel object of the app's world that the script posts on.
      CorvaneAdBlock: { postMessage: () => { posted++; } } };
    context.window = context;
    vm.createContext(context);
    const t = performance.now();
    vm.runInContext(text, context);
    while (timers.length) timers.shift()();
    times.push(performance.now() - t);
  }
  console.log(`hiding script ${name.slice(7, -3)}: ${(Buffer.byteLength(text) / 1024).toFixed(1)} KiB, ` +
    `${median(times).toFixed(2)} ms in the page (${posted / 5} names messages)`);
}
