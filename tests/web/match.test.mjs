// A whole game in the browser by the autopilot, Entry -> Tutorial -> Main -> result panel, at the
// phone viewport, against the same seed played by the native program headless: the simulation is
// the same code with the same fixed time step, so the match must end the same way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import {
  servedGame, repoRoot, phonePage, openGame, report, waitForReport, sleep,
  shotsDir,
} from './harness.mjs';

const SEED = Number(process.env.TT_WEB_SEED ?? 5);
const DT = '0.0166667';
// Engine frames per animation frame: software drawing at 1170 x 2532 gives few animation frames a
// second, so each one runs several fixed steps (as --frames with --dt do natively).
const STEPS = Number(process.env.TT_WEB_STEPS ?? 12);
const nativeProgram = process.env.TT_NATIVE_PROGRAM ?? path.join(repoRoot, 'build', 'release', 'src', 'towertint');

// One browser and one server for the file; each test opens its own profile context.
const served = servedGame();

// The standings a report holds at the moment the result panel showed.
function standings(r) {
  return {
    scene: r.match.scene,
    totalFloors: r.match.totalFloors,
    playerRank: r.match.playerRank,
    result: r.match.result,
    contestants: r.match.contestants.map((c) => ({ index: c.index, floors: c.floors })),
  };
}

function checkInvariants(r) {
  const m = r.match;
  assert.deepEqual(r.autopilot.scenes, ['Entry', 'Tutorial', 'Main']);
  assert.equal(m.scene, 'Main');
  assert.ok(m.totalFloors > 0);
  assert.ok(['win', 'lose'].includes(m.result), `no result shown: ${m.result}`);
  assert.ok(m.playerRank >= 1 && m.playerRank <= m.contestants.length, `rank ${m.playerRank}`);
  assert.equal(m.result === 'win', m.playerRank === 1);
  let floors = 0;
  for (const c of m.contestants) {
    assert.ok(c.floors >= 0 && c.floors <= m.totalFloors, JSON.stringify(c));
    floors += c.floors;
  }
  assert.ok(floors <= m.totalFloors, `${floors} floors owned of ${m.totalFloors}`);
  assert.equal(m.contestants.length, 4);
}

let webReport = null;

test('the autopilot plays a whole game in the browser: Entry, Tutorial, Main, result panel', async (t) => {
  const context = await served.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await phonePage(context);
  const startedAt = Date.now();
  await openGame(page, served.origin, `?autopilot=1&seed=${SEED}&dt=${DT}&steps=${STEPS}`);

  await waitForReport(page, (r) => r.scene === 'Main' && r.match.matchStarted && r.match.timePassed > 60,
    { what: 'the match to be a minute in', timeout: 900_000, every: 1000 });
  await page.screenshot({ path: path.join(shotsDir, 'web-match.png') });
  await waitForReport(page, (r) => r.match.result !== null,
    { what: 'the result panel', timeout: 900_000, every: 500 });
  await sleep(300);
  await page.screenshot({ path: path.join(shotsDir, 'web-result.png') });
  await page.waitForFunction(() => document.documentElement.dataset.state === 'ended', { timeout: 300_000, polling: 500 });
  const web = JSON.parse(await page.evaluate(() => window.Module.finalReport));
  t.diagnostic(`browser game took ${((Date.now() - startedAt) / 1000).toFixed(0)} s`);
  assert.equal(web.autopilot.runEnded, true);
  checkInvariants(web);
  // The report the page reads at any time is the one the run ended with.
  assert.deepEqual(standings(await report(page)), standings(web));
  webReport = web;
});

// The simulation is the same code on the same fixed steps, and its maths gives the same bits in
// both builds, so the two runs agree exactly: the standings when the result panel showed and at
// the end, the time of the result, the leader's last position, the autopilot's presses and the
// length of the run.
test('the browser game ends as the native headless run of the same seed and time step', async (t) => {
  assert.ok(webReport, 'the browser game did not finish');
  assert.ok(existsSync(nativeProgram), `no native program at ${nativeProgram}`);
  const dir = mkdtempSync(path.join(tmpdir(), 'towertint-native-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  await promisify(execFile)(nativeProgram, [
    '--headless', '--autopilot', '--seed', String(SEED), '--dt', DT,
    '--settings', path.join(dir, 'settings.json'), '--report', path.join(dir, 'report.json'),
  ], { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, timeout: 300_000 });
  const native = JSON.parse(readFileSync(path.join(dir, 'report.json'), 'utf8'));
  checkInvariants(native);
  // The standings first, for a short message when they part.
  assert.deepEqual(standings(webReport), standings(native));
  assert.equal(webReport.match.gameTimeAtResult, native.match.gameTimeAtResult);
  assert.deepEqual(webReport.match, native.match);
  assert.deepEqual(webReport.autopilot, native.autopilot);
  assert.equal(webReport.frames, native.frames);
  assert.equal(webReport.gameTime, native.gameTime);
});
