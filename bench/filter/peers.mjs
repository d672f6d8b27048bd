// Filtering benchmark, node half: our page script's compile and matcher against ubo-core's
// useLists/matchRequest and the Ghostery engine's parse/match, measured in one run, medians of five.
import fs from 'node:fs';
import vm from 'node:vm';
import { performance } from 'node:perf_hooks';
import { StaticNetFilteringEngine } from '@gorhill/ubo-core';
import { FiltersEngine, Request } from '@ghostery/adblocker';

const [outDir, oursCppMs, ...listFiles] = process.argv.slice(2);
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
  void c;
}
const oursCompile = Number(oursCppMs) + median(ours);
console.log(`compile: ours ${oursCompile.toFixed(1)} ms (C++ parse, index and build ${Number(oursCppMs).toFixed(1)} ms + script ${median(ours).toFixed(1)} ms in node), ubo-core ${median(ubo).toFixed(1)} ms, ghostery ${median(ghostery).toFixed(1)} ms`);
console.log(`  ratio ours/ubo-core ${(oursCompile / median(ubo)).toFixed(2)}, ours/ghostery ${(oursCompile / median(ghostery)).toFixed(2)}`);
const mb = (b) => (b / 1048576).toFixed(1);
console.log(`peak heap: ours ${mb(median(mem.ours))} MiB per page, ubo-core ${mb(median(mem.ubo))} MiB, ghostery ${mb(median(mem.ghostery))} MiB`);

// Matching.
const contexts = new Map();
for (const [page] of requests) if (!contexts.has(page)) contexts.set(page, ourContext(page));
function measure(name, fn) {
  const rates = [], p50s = [], p99s = []; let verdicts = null, giveUps = 0;
  for (let run = 0; run < 5; run++) {
    const times = new Float64Array(requests.length); const v = new Uint8Array(requests.length); let slow = 0;
    const start = performance.now();
    for (let i = 0; i < requests.length; i++) {
      const t = performance.now();
      v[i] = fn(requests[i]) ? 1 : 0;
      const d = performance.now() - t; times[i] = d * 1000; if (d >= 4) slow++;
    }
    rates.push(requests.length / ((performance.now() - start) / 1000));
    times.sort(); p50s.push(times[Math.floor(times.length / 2)]); p99s.push(times[Math.floor(times.length * 0.99)]);
    verdicts = v; giveUps = slow;
  }
  const blocked = verdicts.reduce((a, b) => a + b, 0);
  console.log(`${name}: ${median(rates).toFixed(0)} requests/s, p50 ${median(p50s).toFixed(1)} us, p99 ${median(p99s).toFixed(1)} us, blocked ${(100 * blocked / requests.length).toFixed(1)} %, 4 ms give-ups ${giveUps}`);
  return { verdicts, rate: median(rates) };
}
const o = measure('ours (page script)', ([page, url, type]) => contexts.get(page).__cvDnrMatch(url, type, 'GET'));
const u = measure('ubo-core', ([page, url, type]) => uboEngine.matchRequest({ originURL: `https://${page}/`, url, type }) === 1);
const g = measure('ghostery', ([page, url, type]) => ghosteryEngine.match(Request.fromRawDetails({ url, sourceUrl: `https://${page}/`, type })).match);
const agree = (a, b) => { let n = 0; for (let i = 0; i < a.length; i++) if (a[i] === b[i]) n++; return (100 * n / a.length).toFixed(1); };
// Both of ours: the page script, or the request interceptor, blocks.
const both = new Uint8Array(requests.length);
for (let i = 0; i < requests.length; i++) both[i] = (o.verdicts[i] || networkVerdicts[i] === '1') ? 1 : 0;
console.log(`agreement: page script with ubo-core ${agree(o.verdicts, u.verdicts)} %, with ghostery ${agree(o.verdicts, g.verdicts)} %; page script or interceptor with ubo-core ${agree(both, u.verdicts)} %, with ghostery ${agree(both, g.verdicts)} %`);
console.log(`  rate ratio ours/ubo-core ${(o.rate / u.rate).toFixed(2)}, ours/ghostery ${(o.rate / g.rate).toFixed(2)}`);
