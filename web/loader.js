// Starts Towertint in the page: checks that the browser can run it, defines the Module object the
// compiled game reads (canvas, command line, console output, loading progress, report access),
// then loads towertint.js. The .wasm download is counted here so the bar moves for it too; the
// preloaded assets report their progress through Module.setStatus.
'use strict';

// The page's query string becomes the game's command line. Only these parameters are passed on,
// each checked against the form the game expects, so a link cannot smuggle other options in.
const TT_QUERY_OPTIONS = [
  { key: 'autopilot', flag: '--autopilot', pattern: /^(1|true|yes)$/, takesValue: false },
  { key: 'seed', flag: '--seed', pattern: /^\d{1,10}$/ },
  { key: 'scene', flag: '--scene', pattern: /^[A-Za-z][A-Za-z0-9_]{0,63}$/ },
  { key: 'dt', flag: '--dt', pattern: /^(0?\.\d{1,9}|1(\.0{1,9})?)$/ },
  { key: 'steps', flag: '--frame-steps', pattern: /^([1-9]\d{0,2}|1000)$/ },
];

// Returns { args, rejected }: the game's arguments for a query string ("?seed=3&autopilot=1") and
// the parameters that were recognised but had a value of the wrong form.
function towertintArguments(search) {
  const params = new URLSearchParams(search);
  const args = [];
  const rejected = [];
  for (const option of TT_QUERY_OPTIONS) {
    if (!params.has(option.key)) continue;
    const value = params.get(option.key);
    if (!option.pattern.test(value)) {
      rejected.push(option.key);
      continue;
    }
    if (option.takesValue === false) args.push(option.flag);
    else args.push(option.flag, value);
  }
  return { args, rejected };
}

// Share of the download done, from what is known so far: bytes of the .wasm (counted here) and of
// the preloaded data (from the status text Emscripten reports, "Downloading data... (done/total)").
function towertintProgress(parts) {
  let done = 0;
  let total = 0;
  for (const part of parts) {
    if (!part.total) continue;
    done += Math.min(part.done, part.total);
    total += part.total;
  }
  return total > 0 ? done / total : 0;
}

if (typeof module === 'object' && module.exports) {
  module.exports = { towertintArguments, towertintProgress };
} else {
  (function start() {
    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const progressBar = document.getElementById('progress');
    const progressRole = loading.querySelector('[role=progressbar]');
    const statusLine = document.getElementById('status');

    function showProblem(title, text) {
      loading.hidden = true;
      document.getElementById('problem-title').textContent = title;
      document.getElementById('problem-text').textContent = text;
      document.getElementById('problem').hidden = false;
      document.documentElement.dataset.state = 'problem';
    }

    // Nothing on the page may steal a touch from the joystick: no context menu on a long press, no
    // pinch zoom (iOS gestures), no scrolling or pull-to-refresh.
    document.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
    document.addEventListener('dblclick', (e) => e.preventDefault());

    function hasWebAssembly() {
      try {
        if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return false;
        // The smallest valid module: magic number and version.
        const empty = new WebAssembly.Module(Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00));
        return empty instanceof WebAssembly.Module;
      } catch (e) {
        return false;
      }
    }

    function hasWebGL2() {
      try {
        if (typeof WebGL2RenderingContext === 'undefined') return false;
        // A throwaway canvas, so the game's own canvas keeps the context attributes it asks for.
        const probe = document.createElement('canvas');
        const gl = probe.getContext('webgl2');
        if (!gl) return false;
        const lose = gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        return true;
      } catch (e) {
        return false;
      }
    }

    if (!hasWebAssembly()) {
      showProblem('This browser cannot run Towertint',
        'Towertint needs WebAssembly, which this browser does not offer or has switched off. ' +
        'Try a current Chrome, Firefox, Safari or Edge.');
      return;
    }
    if (!hasWebGL2()) {
      showProblem('This browser cannot draw Towertint',
        'Towertint needs WebGL 2, which this browser or device does not offer or has switched off ' +
        '(check that hardware acceleration is on). Try a current Chrome, Firefox, Safari or Edge.');
      return;
    }

    const query = towertintArguments(window.location.search);
    for (const key of query.rejected) console.warn(`towertint: ignoring the page parameter "${key}": bad value`);

    const download = { wasm: { done: 0, total: 0 }, data: { done: 0, total: 0 } };
    let statusText = 'Loading…';
    let firstFrameShown = false;

    // The bar never goes back: the second download's size becomes known only once it starts, which
    // would otherwise make the share of the whole drop for a moment.
    let shownPercent = 0;
    function showProgress() {
      const share = towertintProgress([download.wasm, download.data]);
      const percent = Math.max(shownPercent, Math.round(share * 100));
      shownPercent = percent;
      progressBar.style.width = percent + '%';
      progressRole.setAttribute('aria-valuenow', String(percent));
      statusLine.textContent = statusText;
    }

    function hideLoading() {
      if (firstFrameShown) return;
      firstFrameShown = true;
      performance.mark('towertint-first-frame');
      loading.hidden = true;
      document.documentElement.dataset.state = 'running';
    }

    // The autopilot has finished its game (the desktop program would exit here): the last frame
    // stays on screen and the final report is kept on Module.
    function runEnded(reportJson) {
      Module.finalReport = reportJson;
      document.documentElement.dataset.state = 'ended';
      console.log('towertint: the run has ended');
    }

    // One chunk (or the end) of the .wasm download, counted for the bar.
    function noteChunk(done, value) {
      if (done) download.wasm.done = download.wasm.total;
      else download.wasm.done += value.byteLength;
      showProgress();
    }

    // Counts the bytes of the .wasm download read by `reader` for the bar.
    function countBytes(reader) {
      reader.read().then(({ done, value }) => {
        noteChunk(done, value);
        if (!done) countBytes(reader);
      }).catch(() => {});
    }

    // The .wasm download read by `reader` as a stream that counts its bytes for the bar.
    function countedStream(reader) {
      return new ReadableStream({
        async pull(controller) {
          const { done, value } = await reader.read();
          noteChunk(done, value);
          if (done) controller.close();
          else controller.enqueue(value);
        },
      });
    }

    // Fetches the .wasm while counting its bytes for the bar, then compiles it as it streams in.
    function instantiateWasm(imports, receiveInstance) {
      const url = 'towertint.wasm';
      fetch(url, { credentials: 'same-origin' })
        .then((response) => {
          if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
          download.wasm.total = Number(response.headers.get('Content-Length')) || 0;
          if (typeof WebAssembly.instantiateStreaming === 'function' &&
            /^application\/wasm\b/.test(response.headers.get('Content-Type') || '')) {
            // Compiled from the download itself, not from a copy: the browser then keeps the
            // optimised code beside its cached file (the offline copy's) and a later start begins
            // with it instead of the quick first compilation. The bar counts a second reading of
            // the same download.
            countBytes(response.clone().body.getReader());
            return WebAssembly.instantiateStreaming(response, imports);
          }
          // A server that labels the code otherwise: a counted copy labelled as WebAssembly.
          const body = new Response(countedStream(response.body.getReader()), {
            headers: { 'Content-Type': 'application/wasm' },
          });
          if (typeof WebAssembly.instantiateStreaming === 'function') {
            return WebAssembly.instantiateStreaming(body, imports);
          }
          return body.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        })
        .then((result) => receiveInstance(result.instance, result.module))
        .catch((error) => {
          console.error('towertint: could not load the game code:', error);
          showProblem('Towertint could not load', 'The game code did not download or start. Check the connection and reload the page.');
        });
      return {}; // the exports arrive through receiveInstance
    }

    const Module = {
      canvas,
      arguments: query.args,
      print: (...text) => console.log(text.join(' ')),
      printErr: (...text) => console.error(text.join(' ')),
      instantiateWasm,
      setStatus(text) {
        if (!text) return;
        // "Downloading data... (1234/56789)"
        const m = /^(.*?)\s*\((\d+(?:\.\d+)?)\/(\d+)\)\s*$/.exec(text);
        if (m) {
          download.data.done = Number(m[2]);
          download.data.total = Number(m[3]);
          statusText = 'Loading the game…';
        } else if (/^Running/.test(text)) {
          statusText = 'Starting…';
        } else {
          statusText = text.replace(/\.\.\.$/, '…');
        }
        showProgress();
      },
      monitorRunDependencies(left) {
        if (left === 0 && download.data.total > 0) download.data.done = download.data.total;
        showProgress();
      },
      onFirstFrame: hideLoading,
      onRunEnded: runEnded,
      onAbort(what) {
        console.error('towertint: the game stopped:', what);
        showProblem('Towertint stopped', 'Something went wrong while running the game. Reload the page to play again.');
      },
      // The current run report (the JSON text the desktop writes with --report).
      ttReport() {
        return Module.ccall('tt_report_json', 'string', [], []);
      },
    };
    window.Module = Module;

    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      showProblem('Towertint lost its drawing', 'The browser took the graphics away from the page. Reload the page to play again.');
    });

    // Offline play after the first visit. A build that is already waiting takes over before the
    // game loads (never under a running game), so the code, the assets and the page stay of one build.
    let gameStarted = false;
    function startGame() {
      if (gameStarted) return;
      gameStarted = true;
      const script = document.createElement('script');
      script.src = 'towertint.js';
      script.async = true;
      script.onerror = () => showProblem('Towertint could not load', 'The game did not download. Check the connection and reload the page.');
      document.body.appendChild(script);
    }

    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').then((registration) => {
        if (registration.waiting && navigator.serviceWorker.controller) {
          // Reload under the new build once it has taken over; start the old one if it never does.
          const fallback = setTimeout(startGame, 4000);
          navigator.serviceWorker.addEventListener('controllerchange', () => {
            clearTimeout(fallback);
            if (!gameStarted) window.location.reload();
          }, { once: true });
          registration.waiting.postMessage('take-over');
          return;
        }
        startGame();
      }, (error) => {
        console.warn('towertint: no offline copy:', error);
        startGame();
      });
    } else {
      startGame();
    }
    showProgress();
  })();
}
