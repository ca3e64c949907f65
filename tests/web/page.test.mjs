// The page's own parts, without the compiled game: the static server, the query-to-command-line
// mapping, the icon maker, and the messages a browser without WebGL 2 or WebAssembly shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, symlinkSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseAddress, resolveRequestPath } from '../../web/serve.mjs';
import { decodePng, encodePng, cropAndScale } from '../../web/icons.mjs';
import { startServer, launchBrowser, phonePage, webSource } from './harness.mjs';

const { towertintArguments, towertintProgress } = createRequire(import.meta.url)('../../web/loader.js');

test('page parameters become the game\'s command line, and only well-formed ones', () => {
  const cases = [
    ['', []],
    ['?autopilot=1&seed=42', ['--autopilot', '--seed', '42']],
    ['?seed=7&dt=0.0166667&steps=8&scene=Main', ['--seed', '7', '--scene', 'Main', '--dt', '0.0166667', '--frame-steps', '8']],
    ['?dt=1&steps=1000', ['--dt', '1', '--frame-steps', '1000']],
    // Values of the wrong form are dropped, never passed on as text.
    ['?seed=-1&dt=0&steps=0&scene=../x&autopilot=no', []],
    ['?seed=1%20--settings%20/x', []],
    ['?scene=Main%20--assets&dt=2&steps=1001', []],
    // Anything else in the query is not an option of the game.
    ['?settings=/etc/passwd&assets=/&report=x', []],
  ];
  for (const [query, expected] of cases) {
    assert.deepEqual(towertintArguments(query).args, expected, query);
  }
  assert.deepEqual(towertintArguments('?seed=x&steps=5&dt=abc').rejected, ['seed', 'dt']);
});

test('the loading bar counts the parts whose size is known', () => {
  assert.equal(towertintProgress([{ done: 0, total: 0 }, { done: 0, total: 0 }]), 0);
  assert.equal(towertintProgress([{ done: 50, total: 100 }, { done: 0, total: 0 }]), 0.5);
  assert.equal(towertintProgress([{ done: 100, total: 100 }, { done: 100, total: 300 }]), 0.5);
  // A server that sends more than it announced never pushes the bar past the end.
  assert.equal(towertintProgress([{ done: 150, total: 100 }]), 1);
});

test('the server address is ADDR:PORT with 127.0.0.1:8080 by default', () => {
  const cases = [
    [undefined, { host: '127.0.0.1', port: 8080 }],
    ['0.0.0.0:8080', { host: '0.0.0.0', port: 8080 }],
    [':9000', { host: '127.0.0.1', port: 9000 }],
    ['9000', { host: '127.0.0.1', port: 9000 }],
    ['localhost', { host: 'localhost', port: 8080 }],
    ['[::1]:81', { host: '::1', port: 81 }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseAddress(text), expected, String(text));
  for (const bad of ['1.2.3.4:99999', '1.2.3.4:', 'host:12x', 'a b:80', 'x;rm:80']) {
    assert.throws(() => parseAddress(bad), /bad address/, bad);
  }
});

test('request paths stay inside the served folder', () => {
  const root = '/srv/web';
  const cases = [
    ['/', '/srv/web/index.html'],
    ['/index.html?seed=3', '/srv/web/index.html'],
    ['/icons/icon-192.png', '/srv/web/icons/icon-192.png'],
    ['/icons/', '/srv/web/icons/index.html'],
    // Dot segments are resolved as a browser would, and never climb above the root.
    ['/../etc/passwd', '/srv/web/etc/passwd'],
    ['/%2e%2e/etc/passwd', '/srv/web/etc/passwd'],
    ['/icons/%2E%2E/%2E%2E/x', '/srv/web/x'],
    // Encoded slashes would hide a climb from that resolution.
    ['/..%2f..%2fetc', null],
    ['/a%5c..%5cb', null],
    ['/.git/config', null],
    ['/x%00.html', null],
    ['/%E0%A4%A', null],
  ];
  for (const [url, expected] of cases) assert.equal(resolveRequestPath(root, url), expected, url);
});

test('the server sends the files with the types the browser needs, and nothing else', async (t) => {
  const root = mkdtempSync(path.join(tmpdir(), 'towertint-serve-'));
  const outside = mkdtempSync(path.join(tmpdir(), 'towertint-outside-'));
  t.after(() => {
    rmSync(root, { recursive: true, force: true });
    rmSync(outside, { recursive: true, force: true });
  });
  const files = {
    'index.html': ['<!doctype html>', 'text/html; charset=utf-8'],
    'towertint.js': ['var Module;', 'text/javascript; charset=utf-8'],
    'towertint.wasm': ['\0asm', 'application/wasm'],
    'towertint.data': ['data', 'application/octet-stream'],
    'manifest.webmanifest': ['{}', 'application/manifest+json; charset=utf-8'],
    'style.css': ['body{}', 'text/css; charset=utf-8'],
    'icons/icon-192.png': ['png', 'image/png'],
  };
  mkdirSync(path.join(root, 'icons'));
  for (const [name, [body]] of Object.entries(files)) writeFileSync(path.join(root, name), body);
  writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  symlinkSync(path.join(outside, 'secret.txt'), path.join(root, 'link.txt'));
  mkdirSync(path.join(root, 'empty'));

  const server = await startServer(root);
  t.after(() => server.close());
  for (const [name, [body, type]] of Object.entries(files)) {
    const response = await fetch(`${server.origin}/${name}`);
    assert.equal(response.status, 200, name);
    assert.equal(response.headers.get('content-type'), type, name);
    assert.equal(await response.text(), body, name);
  }
  const page = await fetch(`${server.origin}/?autopilot=1`);
  assert.equal(await page.text(), '<!doctype html>');

  for (const name of ['link.txt', 'empty', 'missing.js', '..%2f' + path.basename(outside) + '%2fsecret.txt']) {
    assert.equal((await fetch(`${server.origin}/${name}`)).status, 404, name);
  }
  assert.equal((await fetch(`${server.origin}/index.html`, { method: 'POST', body: 'x' })).status, 405);
  const head = await fetch(`${server.origin}/towertint.wasm`, { method: 'HEAD' });
  assert.equal(head.headers.get('content-length'), '4');
});

test('icons are cut from a frame and scaled by area', () => {
  // A 4 x 2 frame: left half red, right half blue, with one white pixel in the blue half.
  const width = 4;
  const height = 2;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const colour = x < 2 ? [255, 0, 0, 255] : [0, 0, 255, 255];
      rgba.set(colour, (y * width + x) * 4);
    }
  }
  rgba.set([255, 255, 255, 255], (1 * width + 3) * 4);
  const frame = decodePng(encodePng({ width, height, rgba }));
  assert.deepEqual([frame.width, frame.height], [4, 2]);
  assert.deepEqual(frame.rgba, rgba);

  const left = cropAndScale(frame, 0, 0, 2, 1);
  assert.deepEqual([...left.rgba], [255, 0, 0, 255]);
  // The right square averages three blue pixels and one white one.
  const right = cropAndScale(frame, 2, 0, 2, 1);
  assert.deepEqual([...right.rgba], [64, 64, 255, 255]);
  // Scaling up keeps each source pixel's colour.
  const up = cropAndScale(frame, 0, 0, 2, 4);
  assert.deepEqual([...up.rgba.subarray(0, 4)], [255, 0, 0, 255]);
  assert.throws(() => cropAndScale(frame, 3, 0, 2, 1), /outside/);
  assert.throws(() => decodePng(Buffer.from('not a png at all')), /not a PNG/);
});

// The checks run before any game file is fetched, so the page folder itself is enough to serve.
const missingFeatures = [
  { what: 'WebGL 2', flags: ['--disable-webgl2'], title: 'This browser cannot draw Towertint', mention: 'WebGL 2' },
  // Without a JIT, V8 offers no WebAssembly.
  { what: 'WebAssembly', flags: ['--js-flags=--jitless'], title: 'This browser cannot run Towertint', mention: 'WebAssembly' },
];
for (const feature of missingFeatures) {
  test(`a browser without ${feature.what} gets a message in the page, and the game is not loaded`, async (t) => {
    const server = await startServer(webSource);
    t.after(() => server.close());
    const { browser, close } = await launchBrowser(feature.flags);
    t.after(close);
    const page = await phonePage(browser);
    const requested = [];
    page.on('request', (request) => requested.push(new URL(request.url()).pathname));
    await page.goto(`${server.origin}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.state === 'problem', { timeout: 20_000 });
    const shown = await page.evaluate(() => ({
      title: document.getElementById('problem-title').textContent,
      text: document.getElementById('problem-text').textContent,
      problemVisible: getComputedStyle(document.getElementById('problem')).display !== 'none',
      loadingVisible: getComputedStyle(document.getElementById('loading')).display !== 'none',
    }));
    assert.equal(shown.title, feature.title);
    assert.match(shown.text, new RegExp(feature.mention));
    assert.ok(shown.problemVisible && !shown.loadingVisible, JSON.stringify(shown));
    assert.ok(!requested.some((p) => /towertint\.(js|wasm|data)$/.test(p)), requested.join(' '));
  });
}
