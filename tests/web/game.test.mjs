// The compiled game in a phone-sized headless chromium, played by touch: the first launch, the
// tutorial's controls, the settings kept in the browser, a damaged store, and a hidden page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  servedGame, phonePage, openGame, report, waitForReport,
  findButton, tap, sleep, PHONE, shotsDir,
} from './harness.mjs';

const SETTINGS_KEY = 'towertint.settings';

// One browser and one server for the file; each test opens its own profile context.
const served = servedGame();

const leaderOf = (r) => r.match.playerLeaderPosition;
const storedSettings = (page) => page.evaluate((key) => localStorage.getItem(key), SETTINGS_KEY);

// Holds a finger down on the lower part of the screen and drags it by (dx, dy) CSS pixels, keeps
// it there for holdMs and lifts it; resolves with the leader's move in the world meanwhile.
async function dragAndMeasure(page, dx, dy, holdMs = 2500) {
  const start = { x: PHONE.width / 2, y: PHONE.height * 0.72 };
  const before = leaderOf(await report(page));
  await page.touchscreen.touchStart(start.x, start.y);
  for (let i = 1; i <= 5; i++) {
    await page.touchscreen.touchMove(start.x + (dx * i) / 5, start.y + (dy * i) / 5);
    await sleep(30);
  }
  await sleep(holdMs);
  const moved = leaderOf(await report(page));
  await page.touchscreen.touchEnd();
  return { x: moved[0] - before[0], z: moved[2] - before[2] };
}

// Steers the leader by touch: towards `target` (world x, z) or, with no target, round a small
// circle to sweep up paint. One drag of a fixed length, turned towards the goal every step.
async function steerFor(page, ms, target) {
  const start = { x: PHONE.width / 2, y: PHONE.height * 0.72 };
  await page.touchscreen.touchStart(start.x, start.y);
  const until = Date.now() + ms;
  let angle = 0;
  while (Date.now() < until) {
    const r = await report(page);
    const [lx, , lz] = leaderOf(r);
    let wx;
    let wz;
    if (target) {
      [wx, wz] = [target[0] - lx, target[1] - lz];
    } else {
      angle += 0.5;
      [wx, wz] = [Math.cos(angle), Math.sin(angle)];
    }
    const length = Math.hypot(wx, wz);
    if (target && length < 1.0) break;
    // The camera looks along +z: up the screen is +z, right is +x.
    await page.touchscreen.touchMove(start.x + (60 * wx) / length, start.y - (60 * wz) / length);
    await sleep(150);
  }
  await page.touchscreen.touchEnd();
}

test('the loading screen counts the download up and gives way to the game', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  // A slow phone connection, so the bar has time to move: about 4 MB/s down.
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 40, downloadThroughput: 4_000_000, uploadThroughput: 1_000_000,
  });
  // The page itself notes every width the bar takes: polling from here can miss them all while
  // the page's thread is busy starting the game.
  await page.evaluateOnNewDocument(() => {
    window.ttBarWidths = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('progress');
      const width = (style) => parseFloat(/width:\s*([\d.]+)%/.exec(style || '')?.[1] ?? '0');
      new MutationObserver(() => window.ttBarWidths.push(width(bar.getAttribute('style'))))
        .observe(bar, { attributes: true, attributeFilter: ['style'] });
    });
  });
  await page.goto(`${served.origin}/`, { waitUntil: 'domcontentloaded' });
  const seen = [];
  while (true) {
    const state = await page.evaluate(() => ({
      running: document.documentElement.dataset.state === 'running',
      loading: !document.getElementById('loading').hidden,
      width: parseFloat(document.getElementById('progress').style.width) || 0,
      status: document.getElementById('status').textContent,
    }));
    if (state.running) {
      assert.ok(!state.loading, 'the loading card stays over the game');
      break;
    }
    seen.push(state);
    await sleep(100);
    assert.ok(seen.length < 1200, 'the game never started');
  }
  const widths = await page.evaluate(() => window.ttBarWidths);
  assert.ok(widths.some((w) => w > 0 && w < 100), `the bar never showed a part done: ${widths.join(' ')}`);
  assert.ok(widths.every((w, i) => i === 0 || w >= widths[i - 1]), `the bar went back: ${widths.join(' ')}`);
  assert.ok(seen.every((s) => s.loading), 'the game canvas showed before its first frame');
});

test('first launch: the tutorial at the phone\'s full resolution, steered by touch, START and CONTINUE by taps, and the next launch goes to the match', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  // Software drawing at the phone's resolution gives a few animation frames a second: each one
  // runs 12 fixed steps of 1/60 s, so the game keeps close to real time.
  await openGame(page, served.origin, '?dt=0.0166667&steps=12');

  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight, scrollable: document.scrollingElement.scrollHeight > innerHeight };
  });
  assert.deepEqual(size, { width: 1170, height: 2532, cssWidth: 390, cssHeight: 844, scrollable: false });

  let r = await waitForReport(page, (x) => x.scene === 'Tutorial', { what: 'the tutorial scene' });
  await page.screenshot({ path: path.join(shotsDir, 'web-tutorial.png') });

  // Before START the leader's motor is off: a drag does not move the crowd.
  const idle = await dragAndMeasure(page, 0, -80, 1200);
  assert.ok(Math.hypot(idle.x, idle.z) < 0.3, `moved before START: ${JSON.stringify(idle)}`);

  const start = await findButton(page, 'START');
  assert.ok(start, `no START button on screen: ${JSON.stringify((await report(page)).controls)}`);
  // The tap lands where the button is drawn: in the lower part of the screen.
  assert.ok(start.y > PHONE.height / 2 && start.x > 0 && start.x < PHONE.width, JSON.stringify(start));
  await tap(page, start);
  await sleep(500);
  assert.equal(await findButton(page, 'START'), null, 'START is still shown after the tap');

  // Up the screen walks away from the camera (+z), right walks right (+x).
  const up = await dragAndMeasure(page, 0, -80);
  assert.ok(up.z > 0.5 && Math.abs(up.x) < up.z / 2, `drag up moved the leader by ${JSON.stringify(up)}`);
  const right = await dragAndMeasure(page, 80, 0);
  assert.ok(right.x > 0.5 && Math.abs(right.z) < right.x / 2, `drag right moved the leader by ${JSON.stringify(right)}`);

  // Paint a tower by touch: sweep up paint, walk into the nearer tower's circle, repeat until the
  // tutorial's end card is up (the store then says the tutorial is done).
  // Inside the shooting circle (radius 6) of the tower at (-5, 5), on the side facing the start.
  const tower = [-5, 0.5];
  const until = Date.now() + 240_000;
  let done = false;
  while (!done && Date.now() < until) {
    r = await report(page);
    if (r.match.contestants[0].totalAmmo > 0) {
      await steerFor(page, 6000, tower);
      await sleep(3000); // the crowd throws while the leader stands in the circle
    } else {
      await steerFor(page, 3000, null);
    }
    const stored = await storedSettings(page);
    done = stored !== null && JSON.parse(stored).ints?.tutorialDone === 1;
  }
  assert.ok(done, `the tutorial did not end by touch play; last report ${JSON.stringify(r.match)}`);
  await sleep(2500);
  const cont = await waitForButton(page, 'CONTINUE');
  await tap(page, cont);
  r = await waitForReport(page, (x) => x.scene === 'Main', { what: 'the main scene after CONTINUE', timeout: 60_000 });

  // The store outlives the page: a reload (and a new tab) starts straight in the match.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.state === 'running', { timeout: 120_000 });
  r = await waitForReport(page, (x) => x.scene === 'Main' || x.scene === 'Tutorial', { what: 'a scene after reload' });
  assert.equal(r.scene, 'Main');
});

async function waitForButton(page, label, timeout = 30_000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    const button = await findButton(page, label);
    if (button) return button;
    await sleep(300);
  }
  throw new Error(`no ${label} button showed up`);
}

test('a damaged settings store is set aside with a message and the game starts from defaults', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  const damaged = '{"format":"towertint-settings","ints":{"tutorialDone":1},"str';
  // Any page of the same origin reaches the store; write the damaged text before the game starts.
  await page.goto(`${served.origin}/manifest.webmanifest`);
  await page.evaluate((key, text) => localStorage.setItem(key, text), SETTINGS_KEY, damaged);
  await openGame(page, served.origin);
  const r = await waitForReport(page, (x) => x.scene === 'Tutorial' || x.scene === 'Main', { what: 'a scene' });
  assert.equal(r.scene, 'Tutorial', 'the damaged store still counted as tutorial done');
  const kept = await page.evaluate((key) => localStorage.getItem(`${key}.damaged`), SETTINGS_KEY);
  assert.equal(kept, damaged);
  assert.ok(page.log.some((line) => /damaged|set aside|settings/i.test(line)), `no console message:\n${page.log.join('\n')}`);
});

test('hiding the page stops the match clock; back in front the game waits on its pause card, and goes on without a jump', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  // The autopilot presses PLAY; frames run at the page's real pace.
  await openGame(page, served.origin, '?scene=Main&autopilot=1&seed=4');
  let r = await waitForReport(page, (x) => x.match.matchStarted && x.match.timePassed > 1, { what: 'the match to run', timeout: 180_000 });
  assert.equal(r.match.timeScale, 1);

  // Another tab in front makes this one hidden, as switching apps or locking the phone does.
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10_000 });
  await sleep(300);
  const hidden = await report(page);
  await sleep(4000);
  const stillHidden = await report(page);
  assert.equal(stillHidden.match.timePassed, hidden.match.timePassed, 'the clock ran while hidden');
  // Browsers give a hidden page no animation frames; where one does run, the game is paused.
  assert.ok(stillHidden.frames === hidden.frames || stillHidden.match.timeScale === 0,
    `frames ran while hidden at time scale ${stillHidden.match.timeScale}`);

  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible', { timeout: 10_000 });
  // Back in front, the game waits on its pause card until the player goes on.
  const resume = await waitForButton(page, 'CONTINUE');
  await sleep(1000);
  assert.equal((await report(page)).match.timePassed, stillHidden.match.timePassed, 'the clock ran under the pause card');
  await tap(page, resume);
  const resumedAt = Date.now();
  r = await waitForReport(page, (x) => x.match.timePassed > stillHidden.match.timePassed, { what: 'the clock to go on' });
  assert.equal(r.match.timeScale, 1);
  const resumedFor = (Date.now() - resumedAt) / 1000;
  // The hidden seconds are not counted when the game goes on.
  assert.ok(r.match.timePassed - stillHidden.match.timePassed < resumedFor + 1,
    `the clock jumped by ${r.match.timePassed - stillHidden.match.timePassed} s in ${resumedFor} s`);
  await other.close();
});

test('after the first visit the game starts without a network', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  await openGame(page, served.origin);
  // The offline copy is complete once the service worker is active.
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith('towertint-')));
    return (await cache.keys()).map((r) => new URL(r.url).pathname);
  });
  for (const file of ['/', '/towertint.wasm', '/towertint.data', '/towertint.js', '/icons/icon-512.png']) {
    assert.ok(cached.includes(file), `${file} not kept offline: ${cached.join(' ')}`);
  }
  await page.setOfflineMode(true);
  await openGame(page, served.origin, '?seed=9');
  const r = await report(page);
  assert.ok(['Tutorial', 'Main', 'Entry'].includes(r.scene), r.scene);
  await page.setOfflineMode(false);
});

test('the drawing follows the phone turned to landscape and back', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  await openGame(page, served.origin);
  const drawn = () => page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const waitDrawn = (size) => page.waitForFunction((w, h) => {
    const c = document.getElementById('canvas');
    return c.width === w && c.height === h;
  }, { timeout: 20_000 }, ...size).catch(async () => assert.fail(`drawn at ${await drawn()} instead of ${size}`));
  await waitDrawn([1170, 2532]);
  await page.setViewport({ ...PHONE, width: PHONE.height, height: PHONE.width, isLandscape: true });
  await waitDrawn([2532, 1170]);
  await page.setViewport(PHONE);
  await waitDrawn([1170, 2532]);
  // Still running after the turns.
  const frames = (await report(page)).frames;
  await waitForReport(page, (r) => r.frames > frames, { what: 'frames after the turn', timeout: 20_000 });
});
