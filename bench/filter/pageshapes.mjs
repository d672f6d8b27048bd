// The worst expression shapes in the page's own engine: for each shape the C++ side wrote that the
// page's check lets onto the page, the time of one address, as a page would match it.
// Usage: node pageshapes.mjs <out dir>
import { readFileSync } from 'node:fs';

const shapes = JSON.parse(readFileSync(process.argv[2] + '/page-shapes.json', 'utf8'));
console.log('worst expression shapes in the page engine (one address):');
for (const s of shapes) {
  let re;
  try { re = new RegExp(s.pattern, 'i'); } catch (e) { console.log(`  ${s.rule}: not an expression here`); continue; }
  // A shape the page never gets is not run: the worst of them hold an engine for minutes.
  if (!s.onPage) { console.log(`  ${s.rule}: request hook only, not run here`); continue; }
  const runs = 20;
  const start = performance.now();
  for (let i = 0; i < runs; i++) re.test(s.url);
  const ms = (performance.now() - start) / runs;
  console.log(`  ${s.rule} on ${s.url.length} chars: ${ms.toFixed(3)} ms, on the page`);
}
