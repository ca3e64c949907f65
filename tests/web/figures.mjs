#!/usr/bin/env node
// Figures of the browser build, measured side by side in one run on this machine:
//   node tests/web/figures.mjs [--frames N] [--json FILE]
// - download size of the page (.wasm + .js + .data), raw and gzip (level 9);
// - time from navigation to the first drawn frame (median of fresh loads, no offline copy);
// - simulation time per frame, browser against the native program, same scene, seed and time step;
// - frame time in the browser at the phone viewport (animation frame intervals at the page's own pace).
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import {
  hasWebBuild, noBuildReason, repoRoot, webBuild, startServer, launchBrowser, phonePage, openGame, report, waitForReport, sleep,
} from './harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const FRAMES = Number(option('--frames', 1200));
const jsonOut = option('--json', null);
const SEED = 3;
const DT = '0.0166667';
const nativeProgram = process.env.TT_NATIVE_PROGRAM ?? path.join(repoRoot, 'build', 'release', 'src', 'towertint');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : null;
};
const mb = (bytes) => (bytes / 1e6).toFixed(2);

if (!hasWebBuild) {
  console.error(noBuildReason);
  process.exit(1);
}

const figures = {};

// Download size.
const files = ['towertint.wasm', 'towertint.js', 'towertint.data'];
figures.size = { files: {}, rawBytes: 0, gzipBytes: 0 };
for (const name of files) {
  const bytes = readFileSync(path.join(webBuild, name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  figures.size.files[name] = { rawBytes: bytes.length, gzipBytes: gzip };
  figures.size.rawBytes += bytes.length;
  figures.size.gzipBytes += gzip;
}

async function nativeRun(extra) {
  const dir = mkdtempSync(path.join(tmpdir(), 'towertint-figures-'));
  try {
    await promisify(execFile)(nativeProgram, [
      '--scene', 'Main', '--autopilot', '--seed', String(SEED), '--dt', DT, '--frames', String(FRAMES),
      '--settings', path.join(dir, 'settings.json'), '--report', path.join(dir, 'report.json'), ...extra,
    ], { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, timeout: 900_000 });
    return JSON.parse(readFileSync(path.join(dir, 'report.json'), 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const server = await startServer();
const { browser, close } = await launchBrowser();
try {
  // Time to the first drawn frame, each load in a fresh profile context (nothing cached).
  const loads = [];
  for (let i = 0; i < 3; i++) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    loads.push(await openGame(page, server.origin, `?seed=${SEED}`));
    await context.close();
  }
  figures.firstFrameMs = { median: median(loads), runs: loads };

  // Frame pace at the phone viewport: the page's own animation frames, one engine frame each.
  {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    await openGame(page, server.origin, `?scene=Main&autopilot=1&seed=${SEED}`);
    await sleep(3000);
    const intervals = await page.evaluate(() => new Promise((done) => {
      const times = [];
      const tick = (t) => {
        times.push(t);
        if (times.length < 121) requestAnimationFrame(tick);
        else done(times.slice(1).map((x, i) => x - times[i]));
      };
      requestAnimationFrame(tick);
    }));
    const r = await report(page);
    figures.browserFrame = {
      viewport: '390x844 @3 (1170x2532 drawn)',
      animationFrameMedianMs: median(intervals),
      presentedFrameTime: r.presentedFrameTime ?? null,
    };
    await context.close();
  }

  // Simulation per frame in the browser. The web report has no per-step timing of its own, so the
  // page's animation frame callbacks are timed at two step counts K; each callback is K engine steps
  // plus one frame's drawing, so the slope between them is one engine step without the drawing.
  figures.browserSimulation = { callbacks: {}, frameTime: null };
  for (const steps of [4, 24]) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    await page.evaluateOnNewDocument(() => {
      window.__callbackMs = [];
      const original = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => original((time) => {
        const start = performance.now();
        callback(time);
        window.__callbackMs.push(performance.now() - start);
      });
    });
    await openGame(page, server.origin, `?scene=Main&autopilot=1&seed=${SEED}&dt=${DT}&steps=${steps}`);
    await page.waitForFunction(() => window.__callbackMs.length >= 55, { timeout: 600_000, polling: 500 });
    const ms = await page.evaluate(() => window.__callbackMs.slice(5, 55));
    const r = await report(page);
    figures.browserSimulation.callbacks[steps] = { meanMs: ms.reduce((x, y) => x + y, 0) / ms.length, medianMs: median(ms), frames: r.frames };
    figures.browserSimulation.frameTime = r.frameTime;
    await context.close();
  }
  const c = figures.browserSimulation.callbacks;
  figures.browserSimulation.perStepMs = (c[24].meanMs - c[4].meanMs) / 20;
} finally {
  await close();
  await server.close();
}

const headless = await nativeRun(['--headless']);
const windowed = await nativeRun(['--window', '390x844']);
figures.nativeSimulation = {
  headless: { frames: headless.frames, frameTime: headless.frameTime },
  windowed: { frames: windowed.frames, frameTime: windowed.frameTime, simulationFrameTime: windowed.simulationFrameTime ?? null },
};

const b = figures.browserSimulation;
figures.ratio = { browserOverNativeHeadless: b.perStepMs / headless.frameTime.meanMs };

console.log(`download: ${mb(figures.size.rawBytes)} MB raw, ${mb(figures.size.gzipBytes)} MB gzip`);
for (const [name, s] of Object.entries(figures.size.files)) console.log(`  ${name}: ${mb(s.rawBytes)} MB raw, ${mb(s.gzipBytes)} MB gzip`);
console.log(`first drawn frame: ${figures.firstFrameMs.median.toFixed(0)} ms after navigation (runs ${figures.firstFrameMs.runs.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`simulation per frame (scene Main, seed ${SEED}, dt ${DT}, autopilot from the start):`);
console.log(`  browser: ${b.perStepMs.toFixed(3)} ms per engine step without drawing (animation frame callbacks: ` +
  `${b.callbacks[4].meanMs.toFixed(1)} ms mean at 4 steps, ${b.callbacks[24].meanMs.toFixed(1)} ms at 24, over frames up to ${b.callbacks[24].frames})`);
console.log(`  native headless: ${headless.frameTime.meanMs.toFixed(3)} ms mean (median ${headless.frameTime.medianMs.toFixed(3)}) over ${headless.frames} frames; ` +
  `native windowed 390x844 frameTime (with the draw issue) ${windowed.frameTime.meanMs.toFixed(3)} ms mean`);
if (b.frameTime?.samples) {
  console.log(`  browser report frameTime (includesRendering ${b.frameTime.includesRendering}, at 24 steps a frame): ` +
    `${b.frameTime.meanMs.toFixed(3)} ms mean, median ${b.frameTime.medianMs.toFixed(3)} over ${b.frameTime.samples} samples`);
}
console.log(`  browser / native headless: ${figures.ratio.browserOverNativeHeadless.toFixed(2)}x`);
console.log(`browser frame at the phone viewport: ${figures.browserFrame.animationFrameMedianMs.toFixed(1)} ms between animation frames (median of 120)` +
  (figures.browserFrame.presentedFrameTime ? `; report presentedFrameTime median ${figures.browserFrame.presentedFrameTime.medianMs.toFixed(1)} ms` : ''));
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(figures, null, 2) + '\n');
