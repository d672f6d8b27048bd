// Filtering benchmark, node half: our page script's compile and matcher against ubo-core's
// useLists/matchRequest and the Ghostery engine's parse/match, measured in one run, medians of five.
// Each page host has a context of its own, as each page has its own world in the browser; the peers
// match in one engine. Matching is measured twice: in the request file's order, where every request
// goes to another page's context, and page by page (each page's requests in their order), which is
// how the browser sees them. Our page script's verdicts are written to page-verdicts.txt; with a
// baseline (the work directory of an earlier run) both of ours are compared with its verdicts.
import fs from 'node:fs';
import vm from 'node:vm';
import { performance } from 'node:perf_hooks';
import { StaticNetFilteringEngine } from '@gorhill/ubo-core';
import { FiltersEngine, Request } from '@ghostery/adblocker';

const [outDir, oursCppMs, ...listFiles] = process.argv.slice(2);
const baseline = process.env.FILTER_BASELINE || '';
const script = fs.readFileSync(`${outDir}/interceptor.js`, 'utf8');
const requests = JSON.parse(fs.readFileSync(`${outDir}/requests.json`, 'utf8'));
const networkVerdicts = fs.readFileSync(`${outDir}/network-verdicts.txt`, 'utf8');
const texts = listFiles.map((f) => fs.readFileSync(f, 'utf8'));
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const heap = () => { if (global.gc) global.gc(); return process.memoryUsage().heapUsed; };

function ourContext(host) {
  const context = { location: { hostname: host, href: `https://${host}/` }, performance, URL, Date, console };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(script, context);
  return context;
}

// Compile.
const ours = [], ubo = [], ghostery = [];
const mem = { ours: [], ubo: [], ghostery: [] };
const kept = []; // each run's page stays alive, so that collecting the one before does not hide it
let ghosteryEngine;
// ubo-core allows one engine per process: each run loads the lists into it anew.
const uboEngine = await StaticNetFilteringEngine.create();
for (let run = 0; run < 5; run++) {
  let before = heap(); let t = performance.now();
  const c = ourContext('news0.example.org');
  ours.push(performance.now() - t); mem.ours.push(heap() - before);
  before = heap(); t = performance.now();
  await uboEngine.useLists(texts.map((raw, i) => ({ name: `list${i}`, raw })));
  ubo.push(performance.now() - t); mem.ubo.push(heap() - before);
  before = heap(); t = performance.now();
  ghosteryEngine = FiltersEngine.parse(texts.join('\n'));
  ghostery.push(performance.now() - t); mem.ghostery.push(heap() - before);
  kept.push(c);
}
const oursCompile = Number(oursCppMs) + median(ours);
console.log(`compile: ours ${oursCompile.toFixed(1)} ms (C++ parse, index and build ${Number(oursCppMs).toFixed(1)} ms + script ${median(ours).toFixed(1)} ms in node), ubo-core ${median(ubo).toFixed(1)} ms, ghostery ${median(ghostery).toFixed(1)} ms`);
console.log(`  ratio ours/ubo-core ${(oursCompile / median(ubo)).toFixed(2)}, ours/ghostery ${(oursCompile / median(ghostery)).toFixed(2)}`);
const mb = (b) => (b / 1048576).toFixed(1);
console.log(`peak heap: ours ${mb(median(mem.ours))} MiB per page, ubo-core ${mb(median(mem.ubo))} MiB, ghostery ${mb(median(mem.ghostery))} MiB`);

kept.length = 0;

// Matching.
const contexts = new Map();
for (const [page] of requests) if (!contexts.has(page)) contexts.set(page, ourContext(page));
const fileOrder = requests.map((_, i) => i);
const pageOrder = [...fileOrder].sort((a, b) => (requests[a][0] < requests[b][0] ? -1 : requests[a][0] > requests[b][0] ? 1 : a - b));
function measure(name, fn, order) {
  const rates = [], p50s = [], p99s = []; let verdicts = null, giveUps = 0;
  for (let run = 0; run < 5; run++) {
    const times = new Float64Array(requests.length); const v = new Uint8Array(requests.length); let slow = 0;
    const start = performance.now();
    for (let k = 0; k < order.length; k++) {
      const i = order[k];
      const t = performance.now();
      v[i] = fn(requests[i]) ? 1 : 0;
      const d = performance.now() - t; times[k] = d * 1000; if (d >= 4) slow++;
    }
    rates.push(requests.length / ((performance.now() - start) / 1000));
    times.sort(); p50s.push(times[Math.floor(times.length / 2)]); p99s.push(times[Math.floor(times.length * 0.99)]);
    verdicts = v; giveUps = slow;
  }
  const blocked = verdicts.reduce((a, b) => a + b, 0);
  console.log(`${name}: ${median(rates).toFixed(0)} requests/s, p50 ${median(p50s).toFixed(1)} us, p99 ${median(p99s).toFixed(1)} us, blocked ${(100 * blocked / requests.length).toFixed(1)} %, 4 ms give-ups ${giveUps}`);
  return { verdicts, rate: median(rates) };
}
const oursMatch = ([page, url, type]) => contexts.get(page).__cvDnrMatch(url, type, 'GET');
const uboMatch = ([page, url, type]) => uboEngine.matchRequest({ originURL: `https://${page}/`, url, type }) === 1;
const ghosteryMatch = ([page, url, type]) => ghosteryEngine.match(Request.fromRawDetails({ url, sourceUrl: `https://${page}/`, type })).match;
console.log('matching in the request file\'s order (each request in another page\'s context):');
const o = measure('ours (page script)', oursMatch, fileOrder);
const u = measure('ubo-core', uboMatch, fileOrder);
const g = measure('ghostery', ghosteryMatch, fileOrder);
const agree = (a, b) => { let n = 0; for (let i = 0; i < a.length; i++) if (a[i] === b[i]) n++; return (100 * n / a.length).toFixed(1); };
// Both of ours: the page script, or the request interceptor, blocks.
const both = new Uint8Array(requests.length);
for (let i = 0; i < requests.length; i++) both[i] = (o.verdicts[i] || networkVerdicts[i] === '1') ? 1 : 0;
console.log(`agreement: page script with ubo-core ${agree(o.verdicts, u.verdicts)} %, with ghostery ${agree(o.verdicts, g.verdicts)} %; page script or interceptor with ubo-core ${agree(both, u.verdicts)} %, with ghostery ${agree(both, g.verdicts)} %`);
console.log(`  rate ratio ours/ubo-core ${(o.rate / u.rate).toFixed(2)}, ours/ghostery ${(o.rate / g.rate).toFixed(2)}`);
console.log('matching page by page (each page\'s requests together, in their order):');
const op = measure('ours (page script)', oursMatch, pageOrder);
const up = measure('ubo-core', uboMatch, pageOrder);
const gp = measure('ghostery', ghosteryMatch, pageOrder);
console.log(`  rate ratio ours/ubo-core ${(op.rate / up.rate).toFixed(2)}, ours/ghostery ${(op.rate / gp.rate).toFixed(2)}`);
const same = (a, b) => { let n = 0; for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++; return n; };
if (same(o.verdicts, op.verdicts) || same(u.verdicts, up.verdicts) || same(g.verdicts, gp.verdicts)) {
  console.log('verdicts changed with the order');
  process.exitCode = 1;
}
const bits = (v) => Array.from(v, (x) => (x ? '1' : '0')).join('');
fs.writeFileSync(`${outDir}/page-verdicts.txt`, bits(o.verdicts));
if (baseline) {
  const name = outDir.split('/').pop();
  const read = (f) => fs.readFileSync(`${baseline}/${name}/${f}`, 'utf8');
  const differ = (a, b) => { if (a.length !== b.length) return 'all'; let n = 0; for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++; return n; };
  if (read('requests.json') !== fs.readFileSync(`${outDir}/requests.json`, 'utf8')) {
    console.log(`baseline ${baseline}: other requests, verdicts not compared`);
    process.exitCode = 1;
  } else {
    const page = differ(bits(o.verdicts), read('page-verdicts.txt'));
    const network = differ(networkVerdicts, read('network-verdicts.txt'));
    console.log(`verdicts against the baseline: page script ${page} differ, request interceptor ${network} differ`);
    if (page !== 0 || network !== 0) process.exitCode = 1;
  }
}
