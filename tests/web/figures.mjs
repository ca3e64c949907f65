#!/usr/bin/env node
// Figures of the browser build, measured side by side in one run on this machine:
//   node tests/web/figures.mjs [--frames N] [--warm-up W] [--repeat R] [--native-runs K] [--cpu C]
//                              [--simulation-only] [--returning] [--first-game] [--compare DIR]...
//                              [--json FILE]
// - download size of the page (.wasm + .js + .data), raw and gzip (level 9);
// - time from navigation to the first drawn frame (median of fresh loads, no offline copy);
// - simulation time per engine step, browser against the native program, same scene, seed, time
//   step and frames (a minute of play by default: the first seconds of a page run in the browser's
//   quick first compilation of the program, and the crowds only meet later). Both sides run on
//   core C alone (default 1, the core this machine keeps for timing runs): the main thread of the
//   page's renderer process, where the program runs, and the native program; the browser's
//   compiler threads and the drawing (the GPU process with the software rasteriser) stay on the
//   other cores. Each round takes the median of K native runs (--native-runs K, default 5; 0 for
//   none, to compare browser builds alone) right after the browser's, and the figure is the
//   median of the rounds' ratios, with their spread. It is given for the whole stretch and for the
//   stretch after the first W frames (--warm-up W, default 600: ten seconds of play, while the
//   browser still runs parts of the program in its quick first compilation), native runs of W
//   frames taken off runs of the whole stretch; --returning takes it again on a returning
//   player's third visit, when the browser starts from the optimised code it kept; --first-game
//   takes it on a first visit's own path, a fresh profile playing Entry and the tutorial before
//   Main, over Main's first N frames (both sides play the same frames before them);
// - frame time in the browser at the phone viewport (animation frame intervals at the page's own pace).
// The build measured is build/web (or TT_WEB_DIR); each --compare DIR measures another build (say
// the one before a change) in the same run, their page loads taking turns, so they all meet the
// same load on this shared machine. --repeat R takes the timed figures R times each.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
const FRAMES = Number(option('--frames', 3600));
const WARMUP = Number(option('--warm-up', 600));
const REPEAT = Number(option('--repeat', 3));
// 0: the browser builds only (comparing builds with each other).
const NATIVE_RUNS = Number(option('--native-runs', 5));
// The core both sides of the simulation figure run on ('' for no pinning).
const CPU = option('--cpu', '1');
const SIMULATION_ONLY = args.includes('--simulation-only');
// Also the simulation figure of a returning player: a third visit in a browser profile of its own.
const RETURNING = args.includes('--returning');
// Also the simulation figure of Main as a first visit reaches it: after Entry and the tutorial.
const FIRST_GAME = args.includes('--first-game');
const compareDirs = args.flatMap((a, i) => (a === '--compare' && i + 1 < args.length ? [args[i + 1]] : []));
const jsonOut = option('--json', null);
const SEED = 3;
const DT = '0.0166667';
// Engine steps per animation frame in the simulation figure: all but the last of them draw
// nothing, and the program times those as one batch (the browser's clock is too coarse for one).
// Few drawn frames, so the software rasteriser's threads seldom compete with the steps for this
// machine's cores (on a phone the GPU draws).
const STEPS = 120;
const nativeProgram = process.env.TT_NATIVE_PROGRAM ?? path.join(repoRoot, 'build', 'release', 'src', 'towertint');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : null;
};
const range = (xs, digits) => {
  const lo = Math.min(...xs).toFixed(digits);
  const hi = Math.max(...xs).toFixed(digits);
  return lo === hi ? lo : `${lo}-${hi}`;
};
const mb = (bytes) => (bytes / 1e6).toFixed(2);
const run = promisify(execFile);
// The cores this script may run on, and those of them besides CPU: where everything but the
// timed threads runs (the browser's other threads and processes, this script, its server).
const ownCpus = readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\S+)/m)?.[1] ?? '0-1023';
const cpuSet = (list) => new Set(list.split(',').flatMap((part) => {
  const [lo, hi = lo] = part.split('-').map(Number);
  return Array.from({ length: hi - lo + 1 }, (_, k) => lo + k);
}));
const otherCpus = [...cpuSet(ownCpus)].filter((c) => String(c) !== CPU).join(',');

for (const [name, value, least] of [['--frames', FRAMES, 1], ['--warm-up', WARMUP, 0], ['--repeat', REPEAT, 1], ['--native-runs', NATIVE_RUNS, 0]]) {
  if (!Number.isInteger(value) || value < least) {
    console.error(`${name}: expected a whole number of at least ${least}`);
    process.exit(2);
  }
}
if (WARMUP >= FRAMES) {
  console.error(`--warm-up ${WARMUP}: must be fewer than --frames ${FRAMES}`);
  process.exit(2);
}
if (!hasWebBuild) {
  console.error(noBuildReason);
  process.exit(1);
}
for (const dir of compareDirs) {
  if (!existsSync(path.join(dir, 'towertint.wasm'))) {
    console.error(`--compare ${dir}: no towertint.wasm there`);
    process.exit(1);
  }
}

const builds = [{ name: 'build', dir: webBuild }];
compareDirs.forEach((dir, i) => builds.push({ name: `compare${i + 1}`, dir: path.resolve(dir) }));

function downloadSize(dir) {
  const size = { files: {}, rawBytes: 0, gzipBytes: 0 };
  for (const name of ['towertint.wasm', 'towertint.js', 'towertint.data']) {
    const bytes = readFileSync(path.join(dir, name));
    const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
    size.files[name] = { rawBytes: bytes.length, gzipBytes: gzip };
    size.rawBytes += bytes.length;
    size.gzipBytes += gzip;
  }
  return size;
}

// `pinned`: on core CPU alone (the simulation figure); otherwise wherever the system puts it.
// `scene`: the scene it starts in (null: the game's own first scene, Entry).
async function nativeRun(frames, extra, pinned = false, scene = 'Main') {
  const dir = mkdtempSync(path.join(tmpdir(), 'towertint-figures-'));
  try {
    const programArgs = [
      ...(scene ? ['--scene', scene] : []), '--autopilot', '--seed', String(SEED), '--dt', DT, '--frames', String(frames),
      '--settings', path.join(dir, 'settings.json'), '--report', path.join(dir, 'report.json'), ...extra,
    ];
    const [file, fileArgs] = pinned && CPU !== '' ? ['taskset', ['-c', CPU, nativeProgram, ...programArgs]] : [nativeProgram, programArgs];
    await run(file, fileArgs, { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, timeout: 900_000 });
    return JSON.parse(readFileSync(path.join(dir, 'report.json'), 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The game in a fresh profile context; `use(page)` measures, then the context is closed.
// With `context` (a returning player's profile) the page opens there and the context stays.
async function withGame(browser, origin, query, use, context = null) {
  const own = context ? null : await browser.createBrowserContext();
  const page = await phonePage(context ?? own);
  try {
    const firstFrameMs = await openGame(page, origin, query);
    return await use(page, firstFrameMs);
  } finally {
    if (own) await own.close();
    else await page.close();
  }
}

// The smallest step the page's clock moves by (Chrome coarsens it: 0.1 ms unless the page is
// cross-origin isolated).
async function clockStepMs(page) {
  return page.evaluate(() => {
    let smallest = Infinity;
    let last = performance.now();
    for (let i = 0; i < 200000; i++) {
      const t = performance.now();
      if (t > last) {
        smallest = Math.min(smallest, t - last);
        last = t;
      }
    }
    return smallest;
  });
}

// Pins the main thread of every renderer process of the browser (where the page's program runs)
// to core CPU until stopped: renderers come and go with pages, so it looks again every 50 ms. Their
// other threads (the WebAssembly compiler's among them) and the GPU process, where the software
// rasteriser draws, are left where they are, as a phone's other cores would take them.
function pinRenderers(browser) {
  if (CPU === '') return { stop: async () => {}, pinned: () => 0 };
  const done = new Set();
  let stopped = false;
  const session = browser.target().createCDPSession();
  const loop = (async () => {
    const cdp = await session;
    while (!stopped) {
      const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
      for (const p of processInfo) {
        if (p.type !== 'renderer' || done.has(p.id)) continue;
        await run('taskset', ['-p', '-c', CPU, String(p.id)]).catch(() => {});
        done.add(p.id);
      }
      await sleep(50);
    }
    // Renderers still alive (a spare one) go to the other cores, out of the native runs' way.
    for (const id of done) await run('taskset', ['-p', '-c', otherCpus, String(id)]).catch(() => {});
    await cdp.detach().catch(() => {});
  })();
  return { stop: async () => { stopped = true; await loop; }, pinned: () => done.size };
}

// Keeps every thread of the browser's processes but the renderers' main threads off core CPU
// until stopped, looking again every 50 ms: a thread made by a pinned main thread starts out on
// CPU with it (the optimising compiler's jobs among them), and the system may put any other
// thread there too, where it would take turns with the timed steps or the native runs.
function keepOffCore(browser) {
  const root = browser.process()?.pid;
  if (CPU === '' || !root || !otherCpus) return async () => {};
  const readOr = (file, fallback) => {
    try {
      return readFileSync(file, 'utf8');
    } catch {
      return fallback;
    }
  };
  const listDir = (dir) => {
    try {
      return readdirSync(dir);
    } catch {
      return [];
    }
  };
  let stopped = false;
  const loop = (async () => {
    while (!stopped) {
      // The browser's processes: the launched one and every process below it.
      const children = new Map();
      for (const name of listDir('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        const stat = readOr(`/proc/${name}/stat`, '');
        const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (!children.has(ppid)) children.set(ppid, []);
        children.get(ppid).push(Number(name));
      }
      const moved = [];
      for (let queue = [root]; queue.length;) {
        const pid = queue.pop();
        queue.push(...(children.get(pid) ?? []));
        const renderer = readOr(`/proc/${pid}/cmdline`, '').includes('--type=renderer');
        for (const tid of listDir(`/proc/${pid}/task`).map(Number)) {
          if (renderer && tid === pid) continue;
          const allowed = readOr(`/proc/${pid}/task/${tid}/status`, '').match(/^Cpus_allowed_list:\s*(\S+)/m)?.[1];
          if (allowed && cpuSet(allowed).has(Number(CPU))) moved.push(String(tid));
        }
      }
      if (moved.length) {
        await run('sh', ['-c', 'for t in "$@"; do taskset -p -c "$0" "$t"; done >/dev/null 2>&1; true', otherCpus, ...moved]).catch(() => {});
      }
      await sleep(50);
    }
  })();
  return async () => {
    stopped = true;
    await loop;
  };
}

// A report's simulation time per step (a native report from before it was kept apart: its frame
// time, every frame being a step of simulation alone), and the mean per step between two reports
// of one run.
const stepTime = (x) => x.simulationFrameTime ?? x.frameTime;
const total = (x) => x.meanMs * x.samples;
const stretchMean = (a, b) => (total(b) - total(a)) / (b.samples - a.samples);

// One simulation sample: the browser runs scene Main on the autopilot at STEPS steps a frame until
// it has passed FRAMES engine frames; the native headless program then runs exactly as many,
// NATIVE_RUNS times, and its figures are the medians of those runs.
async function simulationSample(browser, origin, context = null) {
  const pin = pinRenderers(browser);
  let warm;
  let r;
  let clockStep;
  try {
    [warm, r] = await withGame(browser, origin, `?scene=Main&autopilot=1&seed=${SEED}&dt=${DT}&steps=${STEPS}`, async (page) => {
      const w = await waitForReport(page, (y) => y.frames >= WARMUP, { timeout: 900_000, every: 20, what: `${WARMUP} frames` });
      const x = await waitForReport(page, (y) => y.frames >= FRAMES, { timeout: 900_000, what: `${FRAMES} frames` });
      clockStep = await clockStepMs(page);
      return [w, x];
    }, context);
  } finally {
    await pin.stop();
  }
  const browserSim = r.simulationFrameTime;
  if (!browserSim || !warm.simulationFrameTime) throw new Error('the web report has no simulationFrameTime (a build from before it?)');
  const natives = [];
  const steadyNatives = [];
  for (let k = 0; k < NATIVE_RUNS; k++) {
    const whole = await nativeRun(r.frames, ['--headless'], true);
    const early = await nativeRun(warm.frames, ['--headless'], true);
    natives.push(stepTime(whole));
    steadyNatives.push(stretchMean(stepTime(early), stepTime(whole)));
  }
  const nativeSim = NATIVE_RUNS ? { meanMs: median(natives.map((x) => x.meanMs)), medianMs: median(natives.map((x) => x.medianMs)) } : { meanMs: NaN, medianMs: NaN };
  const browserSteady = stretchMean(warm.simulationFrameTime, browserSim);
  const nativeSteady = NATIVE_RUNS ? median(steadyNatives) : NaN;
  return {
    frames: r.frames,
    warmUpFrames: warm.frames,
    browser: browserSim,
    native: nativeSim,
    nativeRuns: natives.map((x) => ({ meanMs: x.meanMs, medianMs: x.medianMs })),
    meanRatio: browserSim.meanMs / nativeSim.meanMs,
    medianRatio: browserSim.medianMs / nativeSim.medianMs,
    browserSteadyMeanMs: browserSteady,
    nativeSteadyMeanMs: nativeSteady,
    steadyRatio: browserSteady / nativeSteady,
    clockStepMs: clockStep,
    renderersPinned: pin.pinned(),
  };
}

// A first visit's own path: a fresh profile plays Entry and the tutorial (where the browser first
// compiles and then optimises the program's common code) and goes on into Main; the sample is
// Main's first FRAMES frames. The run is the same to the last bit on both sides, so the native
// program plays the same frames from the start and the stretch is taken between its reports at
// the browser's frame counts.
async function firstGameSample(browser, origin) {
  const pin = pinRenderers(browser);
  let start;
  let warm;
  let end;
  try {
    [start, warm, end] = await withGame(browser, origin, `?autopilot=1&seed=${SEED}&dt=${DT}&steps=${STEPS}`, async (page) => {
      const s = await waitForReport(page, (y) => y.scene === 'Main', { timeout: 900_000, every: 20, what: 'scene Main' });
      const w = await waitForReport(page, (y) => y.frames >= s.frames + WARMUP, { timeout: 900_000, every: 20, what: `${WARMUP} frames of Main` });
      const e = await waitForReport(page, (y) => y.frames >= s.frames + FRAMES, { timeout: 900_000, what: `${FRAMES} frames of Main` });
      return [s, w, e];
    });
  } finally {
    await pin.stop();
  }
  if (!start.simulationFrameTime) throw new Error('the web report has no simulationFrameTime (a build from before it?)');
  const whole = [];
  const steady = [];
  for (let k = 0; k < NATIVE_RUNS; k++) {
    const runs = [];
    for (const r of [start, warm, end]) runs.push(stepTime(await nativeRun(r.frames, ['--headless'], true, null)));
    whole.push(stretchMean(runs[0], runs[2]));
    steady.push(stretchMean(runs[1], runs[2]));
  }
  const browserWhole = stretchMean(start.simulationFrameTime, end.simulationFrameTime);
  const browserSteady = stretchMean(warm.simulationFrameTime, end.simulationFrameTime);
  return {
    mainFromFrame: start.frames,
    frames: end.frames - start.frames,
    browserMeanMs: browserWhole,
    nativeMeanMs: median(whole),
    meanRatio: browserWhole / median(whole),
    browserSteadyMeanMs: browserSteady,
    nativeSteadyMeanMs: median(steady),
    steadyRatio: browserSteady / median(steady),
  };
}

const figures = { frames: FRAMES, repeat: REPEAT, stepsPerFrame: STEPS, builds: {} };
for (const b of builds) figures.builds[b.name] = { dir: b.dir, size: downloadSize(b.dir), firstFrameMs: [], simulation: [], returning: [], firstGame: [], frame: [] };

// A returning player: two whole visits in a profile kept on disk (the first one fills the HTTP
// cache, the second the offline copy; each is left running a few seconds with nothing new to
// compile, so the browser stores the optimised code), then the simulation sample of the third.
async function returningSample(origin) {
  const { browser: own, close: closeOwn } = await launchBrowser();
  const stopKeeping = keepOffCore(own);
  try {
    const context = own.defaultBrowserContext();
    for (let visit = 0; visit < 2; visit++) {
      await withGame(own, origin, `?scene=Main&autopilot=1&seed=${SEED}&dt=${DT}&steps=${STEPS}`, async (page) => {
        await waitForReport(page, (y) => y.frames >= FRAMES, { timeout: 900_000, what: `${FRAMES} frames` });
        await sleep(6000);
      }, context);
    }
    return await simulationSample(own, origin, context);
  } finally {
    await stopKeeping();
    await closeOwn();
  }
}

// This script, its servers and the browsers it starts run off core CPU, which is the timed
// threads' alone.
if (CPU !== '' && otherCpus) await run('taskset', ['-a', '-p', '-c', otherCpus, String(process.pid)]);
const { browser, close } = await launchBrowser();
const stopKeeping = keepOffCore(browser);
const servers = [];
try {
  for (const b of builds) servers.push(await startServer(b.dir));
  for (let round = 0; round < REPEAT; round++) {
    for (const [i, b] of builds.entries()) {
      const f = figures.builds[b.name];
      const origin = servers[i].origin;
      f.simulation.push(await simulationSample(browser, origin));
      if (RETURNING) f.returning.push(await returningSample(origin));
      if (FIRST_GAME) f.firstGame.push(await firstGameSample(browser, origin));
      if (SIMULATION_ONLY) continue;
      // Time to the first drawn frame, each load in a fresh profile context (nothing cached).
      f.firstFrameMs.push(await withGame(browser, origin, `?seed=${SEED}`, async (_page, ms) => ms));
      // Frame pace at the phone viewport: the page's own animation frames, one engine frame each.
      f.frame.push(await withGame(browser, origin, `?scene=Main&autopilot=1&seed=${SEED}`, async (page) => {
        await sleep(3000);
        const intervals = await page.evaluate(() => new Promise((done) => {
          const times = [];
          const tick = (t) => {
            times.push(t);
            if (times.length < 61) requestAnimationFrame(tick);
            else done(times.slice(1).map((x, k) => x - times[k]));
          };
          requestAnimationFrame(tick);
        }));
        const r = await report(page);
        return {
          animationFrameMedianMs: median(intervals),
          presentedMedianMs: r.presentedFrameTime?.medianMs ?? null,
          // One step a frame (the default page): the simulation of each step without its drawing.
          simulationMeanMs: r.simulationFrameTime?.meanMs ?? null,
          stepMeanMs: r.frameTime?.meanMs ?? null,
        };
      }));
    }
  }
} finally {
  await stopKeeping();
  await close();
  for (const s of servers) await s.close();
}

// The native windowed frame at the same size, for reference (the draw issue included).
const windowed = SIMULATION_ONLY ? null : await nativeRun(FRAMES, ['--window', '390x844']);
if (windowed) figures.nativeWindowed = { frames: windowed.frames, frameTime: windowed.frameTime, presentedFrameTime: windowed.presentedFrameTime ?? null };

// The median of the rounds' ratio `key`, with their range.
const ratioOf = (rounds, key) => {
  const xs = rounds.map((x) => x[key]);
  return `${median(xs).toFixed(2)}x (rounds ${range(xs, 2)})`;
};
for (const b of builds) {
  const f = figures.builds[b.name];
  const s = f.size;
  const sim = f.simulation;
  console.log(`== ${b.name}: ${f.dir}`);
  console.log(`download: ${mb(s.rawBytes)} MB raw, ${mb(s.gzipBytes)} MB gzip (` +
    Object.entries(s.files).map(([name, x]) => `${name.replace('towertint.', '')} ${mb(x.rawBytes)} / ${mb(x.gzipBytes)}`).join(', ') + ')');
  if (f.firstFrameMs.length) {
    console.log(`first drawn frame: ${median(f.firstFrameMs).toFixed(0)} ms median after navigation (runs ${f.firstFrameMs.map((x) => x.toFixed(0)).join(', ')})`);
  }
  console.log(`simulation per engine step (scene Main, seed ${SEED}, dt ${DT}, autopilot, ${STEPS} steps a frame, frames 0-${FRAMES}+; ` +
    `page clock step ${range(sim.map((x) => x.clockStepMs), 3)} ms; ${CPU === '' ? 'not pinned' : `both on core ${CPU}`}; ` +
    `${NATIVE_RUNS} native runs a round):`);
  console.log(`  browser mean ${range(sim.map((x) => x.browser.meanMs), 3)} ms, median ${range(sim.map((x) => x.browser.medianMs), 3)} ms; ` +
    `native headless (median of a round's runs) mean ${range(sim.map((x) => x.native.meanMs), 3)} ms, median ${range(sim.map((x) => x.native.medianMs), 3)} ms`);
  console.log(`  browser / native, median of ${sim.length} rounds: by the mean ${ratioOf(sim, 'meanRatio')}, by the median ${ratioOf(sim, 'medianRatio')}`);
  console.log(`  after the first ${WARMUP} frames: browser mean ${range(sim.map((x) => x.browserSteadyMeanMs), 3)} ms, ` +
    `native ${range(sim.map((x) => x.nativeSteadyMeanMs), 3)} ms: ${ratioOf(sim, 'steadyRatio')}`);
  if (f.returning.length) {
    const ret = f.returning;
    console.log(`  a returning player's third visit: browser mean ${range(ret.map((x) => x.browser.meanMs), 3)} ms, native ${range(ret.map((x) => x.native.meanMs), 3)} ms: ` +
      `${ratioOf(ret, 'meanRatio')}; after the first ${WARMUP} frames ${ratioOf(ret, 'steadyRatio')}`);
  }
  if (f.firstGame.length) {
    const fg = f.firstGame;
    console.log(`  a first visit's Main after Entry and the tutorial (from frame ${range(fg.map((x) => x.mainFromFrame), 0)}, ${range(fg.map((x) => x.frames), 0)} frames): ` +
      `browser mean ${range(fg.map((x) => x.browserMeanMs), 3)} ms, native ${range(fg.map((x) => x.nativeMeanMs), 3)} ms: ${ratioOf(fg, 'meanRatio')}; ` +
      `after its first ${WARMUP} frames ${ratioOf(fg, 'steadyRatio')}`);
  }
  if (f.frame.length) {
    console.log(`browser frame at the phone viewport: ${range(f.frame.map((x) => x.animationFrameMedianMs), 1)} ms between animation frames (median of 60)` +
      `; presentedFrameTime median ${range(f.frame.map((x) => x.presentedMedianMs ?? 0), 1)} ms` +
      `; one step a frame: simulation ${range(f.frame.map((x) => x.simulationMeanMs ?? 0), 3)} ms of a ${range(f.frame.map((x) => x.stepMeanMs ?? 0), 3)} ms step (means)`);
  }
}
for (const b of builds.slice(1)) {
  const a = figures.builds.build.simulation;
  const c = figures.builds[b.name].simulation;
  const pairs = a.map((x, i) => x.browser.meanMs / c[i].browser.meanMs);
  const steadyPairs = a.map((x, i) => x.browserSteadyMeanMs / c[i].browserSteadyMeanMs);
  console.log(`browser step, build / ${b.name} (same round): whole stretch ${median(pairs).toFixed(2)}x (${range(pairs, 2)}), ` +
    `after the first ${WARMUP} frames ${median(steadyPairs).toFixed(2)}x (${range(steadyPairs, 2)})`);
}
if (windowed) {
  console.log(`native windowed 390x844 (offscreen): frameTime mean ${windowed.frameTime.meanMs.toFixed(3)} ms; ` +
    `presented median ${windowed.presentedFrameTime?.medianMs?.toFixed(1) ?? '-'} ms`);
}
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(figures, null, 2) + '\n');
