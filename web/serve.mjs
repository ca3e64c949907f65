#!/usr/bin/env node
// A small static file server for the browser build: node web/serve.mjs [ADDR:PORT] [DIR]
// (default 127.0.0.1:8080 and build/web). It serves regular files under DIR only, with the MIME
// types the page needs (application/wasm for the game code, the manifest's own type), and asks
// browsers to revalidate every file so a rebuilt game is picked up on reload.
import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
import { networkInterfaces } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// Parses "ADDR:PORT", ":PORT", "PORT" or "ADDR" (IPv6 in brackets: "[::1]:8080").
export function parseAddress(text, fallback = { host: '127.0.0.1', port: 8080 }) {
  if (!text) return { ...fallback };
  let host = fallback.host;
  let portText = null;
  const v6 = /^\[([^\]]+)\](?::(\d+))?$/.exec(text);
  if (v6) {
    host = v6[1];
    portText = v6[2] ?? null;
  } else if (/^\d+$/.test(text)) {
    portText = text;
  } else {
    const colon = text.lastIndexOf(':');
    if (colon >= 0) {
      host = text.slice(0, colon) || fallback.host;
      portText = text.slice(colon + 1);
    } else {
      host = text;
    }
  }
  const port = portText === null ? fallback.port : Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535 || (portText !== null && !/^\d+$/.test(portText))) {
    throw new Error(`bad address "${text}": expected ADDR:PORT with a port in 0..65535`);
  }
  if (!/^[A-Za-z0-9.:-]+$/.test(host)) throw new Error(`bad address "${text}": bad host name`);
  return { host, port };
}

// Maps a request path to a file under root, or null when it names nothing we serve (outside the
// root, hidden, or malformed).
export function resolveRequestPath(root, requestUrl) {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(requestUrl, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (pathname.includes('\0') || pathname.includes('\\')) return null;
  const parts = pathname.split('/').filter((p) => p.length > 0);
  if (parts.some((p) => p === '..' || p.startsWith('.'))) return null;
  if (pathname.endsWith('/')) parts.push('index.html');
  const file = path.join(root, ...parts);
  const relative = path.relative(root, file);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
  return file;
}

export function createStaticServer(rootDir) {
  const root = path.resolve(rootDir);
  return createServer(async (req, res) => {
    const send = (status, text, headers = {}) => {
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
      res.end(req.method === 'HEAD' ? undefined : text);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      send(405, 'method not allowed\n', { Allow: 'GET, HEAD' });
      return;
    }
    const file = resolveRequestPath(root, req.url);
    if (!file) {
      send(404, 'not found\n');
      return;
    }
    let stat;
    try {
      // Follow links only when they stay inside the served folder.
      const real = await fs.realpath(file);
      const realRoot = await fs.realpath(root);
      if (real !== realRoot && !real.startsWith(realRoot + path.sep)) throw new Error('outside');
      stat = await fs.stat(real);
      if (!stat.isFile()) throw new Error('not a file');
    } catch {
      send(404, 'not found\n');
      return;
    }
    const type = MIME_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
    res.writeHead(200, {
      'Content-Type': type,
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const handle = await fs.open(file, 'r').catch(() => null);
    if (!handle) {
      res.destroy();
      return;
    }
    const stream = handle.createReadStream();
    stream.on('error', () => res.destroy());
    stream.pipe(res);
  });
}

// Starts serving; resolves with the bound { host, port } (port 0 picks a free one).
export function serve(rootDir, { host, port }) {
  const server = createStaticServer(rootDir);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve({ server, host, port: server.address().port });
    });
  });
}

function urlsFor(host, port) {
  if (host !== '0.0.0.0' && host !== '::') return [`http://${host.includes(':') ? `[${host}]` : host}:${port}/`];
  const urls = [`http://127.0.0.1:${port}/`];
  for (const addresses of Object.values(networkInterfaces())) {
    for (const a of addresses ?? []) {
      if (a.family === 'IPv4' && !a.internal) urls.push(`http://${a.address}:${port}/`);
    }
  }
  return urls;
}

async function main(argv) {
  const [addressText, dirText] = argv;
  if (addressText === '--help' || addressText === '-h') {
    console.log('usage: node web/serve.mjs [ADDR:PORT] [DIR]   (default 127.0.0.1:8080 build/web)');
    return 0;
  }
  let address;
  try {
    address = parseAddress(addressText);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    return 2;
  }
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = path.resolve(dirText ?? path.join(here, '..', 'build', 'web'));
  const index = await fs.stat(path.join(root, 'index.html')).catch(() => null);
  if (!index || !index.isFile()) {
    console.error(`serve: ${root} has no index.html (build it with ./scripts/web)`);
    return 1;
  }
  try {
    const { host, port } = await serve(root, address);
    console.log(`serving ${root}`);
    for (const url of urlsFor(host, port)) console.log(`  ${url}`);
    console.log('press Ctrl+C to stop');
  } catch (error) {
    console.error(`serve: cannot listen on ${addressText ?? '127.0.0.1:8080'}: ${error.message}`);
    return 1;
  }
  return null; // keeps running
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).then((code) => {
    if (code !== null) process.exit(code);
  });
}
