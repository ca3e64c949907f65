// temporary: CPU profile of the page's simulation (not committed)
import { startServer, launchBrowser, phonePage, openGame, waitForReport } from './harness.mjs';
import { writeFileSync } from 'node:fs';
const dir = process.argv[2];
const out = process.argv[3];
const { server, origin, close: closeServer } = await startServer(dir);
const { browser, close } = await launchBrowser();
const ctx = await browser.createBrowserContext();
const page = await phonePage(ctx);
const cdp = await page.createCDPSession();
await openGame(page, origin, `?scene=Main&autopilot=1&seed=3&dt=0.0166667&steps=120`);
await waitForReport(page, (y) => y.frames >= 1200, { timeout: 900000, every: 20 });
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
await cdp.send('Profiler.start');
await waitForReport(page, (y) => y.frames >= 6000, { timeout: 900000, every: 200 });
const { profile } = await cdp.send('Profiler.stop');
writeFileSync(out + '.json', JSON.stringify(profile));
const self = new Map();
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const counts = new Map();
for (const s of profile.samples) counts.set(s, (counts.get(s) ?? 0) + 1);
let total = 0;
for (const [id, c] of counts) {
  const n = byId.get(id);
  const name = n.callFrame.functionName || `(${n.callFrame.url}:${n.callFrame.lineNumber})`;
  self.set(name, (self.get(name) ?? 0) + c);
  total += c;
}
const rows = [...self].sort((a, b) => b[1] - a[1]);
writeFileSync(out, rows.map(([n, c]) => `${(100 * c / total).toFixed(2)}\t${c}\t${n}`).join('\n'));
await ctx.close();
await close();
closeServer();
