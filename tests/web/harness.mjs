// Shared pieces of the browser tests: the served build, a headless chromium with software WebGL 2,
// and a phone-sized page. Each browser gets a fresh profile folder that is removed afterwards, and
// the build is served on 127.0.0.1 only, on a free port.
import { existsSync, mkdirSync, mkdtempSync, rmSync, accessSync, constants as fsConstants } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const webSource = path.join(repoRoot, 'web');
// The build under test: TT_WEB_DIR, or build/web of this checkout.
export const webBuild = path.resolve(process.env.TT_WEB_DIR ?? path.join(repoRoot, 'build', 'web'));
export const hasWebBuild = existsSync(path.join(webBuild, 'towertint.wasm'));
// Where the tests leave their screenshots (docs/ keeps the ones README shows).
export const shotsDir = process.env.TT_WEB_SHOTS ?? path.join(tmpdir(), 'towertint-web-shots');
export const noBuildReason = `no web build in ${webBuild} (run ./scripts/web, or set TT_WEB_DIR)`;

// A phone in portrait: 390 x 844 CSS pixels at pixel ratio 3, touch screen.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export function findChromium() {
  const candidates = [process.env.TT_CHROMIUM, process.env.CHROME_PATH, '/usr/bin/chromium', '/usr/bin/chromium-browser'];
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    if (dir) candidates.push(path.join(dir, 'chromium'), path.join(dir, 'chromium-browser'));
  }
  for (const candidate of candidates) {
    if (!candidate) continue;
    try {
      accessSync(candidate, fsConstants.X_OK);
      return candidate;
    } catch {
      // try the next one
    }
  }
  throw new Error('no chromium found: install Debian\'s chromium or set TT_CHROMIUM to its path');
}

export async function startServer(root = webBuild) {
  const { server, port } = await serve(root, { host: '127.0.0.1', port: 0 });
  return { server, origin: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(done)) };
}

// Launches headless chromium with SwiftShader's WebGL 2 and nothing that talks to the network on
// its own. extraArgs switch browser features off for the tests that need them missing.
export async function launchBrowser(extraArgs = []) {
  const profile = mkdtempSync(path.join(tmpdir(), 'towertint-chromium-'));
  const args = [
    '--headless=new',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--disable-extensions',
    '--disable-default-apps',
    '--metrics-recording-only',
    '--password-store=basic',
    '--disable-crash-reporter',
    '--disable-breakpad',
    // Animation frames keep coming for pages in the background of a headless browser.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    // Chromium keeps crash reports and its certificate store under the home folder whatever the
    // profile: give it the temporary one, so a test run leaves nothing behind.
    env: { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'), XDG_CACHE_HOME: path.join(profile, 'cache') },
    ignoreDefaultArgs: ['--enable-automation'],
    protocolTimeout: 600_000,
  });
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A new page at the phone viewport, its console kept in `log` (and echoed when TT_WEB_VERBOSE is set).
export async function phonePage(browserOrContext) {
  const page = await browserOrContext.newPage();
  await page.setViewport(PHONE);
  const log = [];
  page.on('console', (message) => {
    const line = `${message.type()}: ${message.text()}`;
    log.push(line);
    if (process.env.TT_WEB_VERBOSE) console.log(`[page] ${line}`);
  });
  page.on('pageerror', (error) => {
    log.push(`pageerror: ${error.message}`);
    if (process.env.TT_WEB_VERBOSE) console.log(`[page] pageerror: ${error.message}`);
  });
  page.log = log;
  return page;
}

// Opens the game and waits until its first frame has been drawn (the loader then marks the page
// "running"); resolves with the milliseconds from navigation to that frame.
export async function openGame(page, origin, query = '', timeout = 120_000) {
  await page.goto(`${origin}/${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => ['running', 'ended', 'problem'].includes(document.documentElement.dataset.state),
    { timeout, polling: 100 });
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  if (state === 'problem') {
    const text = await page.evaluate(() => document.getElementById('problem').innerText);
    throw new Error(`the page shows a problem instead of the game: ${text}\n${page.log.join('\n')}`);
  }
  return page.evaluate(() => performance.getEntriesByName('towertint-first-frame')[0]?.startTime ?? null);
}

export async function report(page) {
  const text = await page.evaluate(() => window.Module.ttReport());
  return JSON.parse(text);
}

// Waits until predicate(report) holds, reading the report every `every` ms.
export async function waitForReport(page, predicate, { timeout = 120_000, every = 250, what = 'the report to match' } = {}) {
  const until = Date.now() + timeout;
  let last = null;
  while (Date.now() < until) {
    last = await report(page);
    if (predicate(last)) return last;
    await new Promise((done) => setTimeout(done, every));
  }
  throw new Error(`timed out waiting for ${what}; last report: ${JSON.stringify(last)?.slice(0, 2000)}`);
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The centre (CSS pixels) of the interactable button labelled `label` that the game shows now, or
// null. The report lists the buttons on screen with their rectangles in drawing-surface pixels
// from the top left.
export async function findButton(page, label) {
  const r = await report(page);
  const control = (r.controls ?? []).find((c) => c.label === label && c.interactable);
  if (!control) return null;
  const [x, y, w, h] = control.rect;
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  return { x: (x + w / 2) / ratio, y: (y + h / 2) / ratio };
}

export async function tap(page, point) {
  await page.touchscreen.touchStart(point.x, point.y);
  await sleep(120);
  await page.touchscreen.touchEnd();
}

// For a test file of the compiled game: serves the build and starts one browser before the file's
// tests, closes both after them. The returned object carries `origin` and `browser` once started.
export function servedGame() {
  const served = { origin: null, browser: null };
  let server = null;
  let closeBrowser = null;
  before(async () => {
    assert.ok(hasWebBuild, noBuildReason);
    mkdirSync(shotsDir, { recursive: true });
    server = await startServer();
    served.origin = server.origin;
    const launched = await launchBrowser();
    served.browser = launched.browser;
    closeBrowser = launched.close;
  });
  after(async () => {
    if (closeBrowser) await closeBrowser();
    if (server) await server.close();
  });
  return served;
}
