// Keeps a copy of one build of the game so it starts without a network after the first visit.
// The build stamps BUILD with a hash of its files; a new build installs beside the old one, takes
// over when the page next starts (see loader.js), and the old copy is deleted.
'use strict';

const BUILD = 'dev';
const CACHE_PREFIX = 'towertint-';
const CACHE = CACHE_PREFIX + BUILD;
const FILES = [
  './',
  'index.html',
  'loader.js',
  'style.css',
  'manifest.webmanifest',
  'towertint.js',
  'towertint.wasm',
  'towertint.data',
  'icons/icon-192.png',
  'icons/icon-512.png',
];

self.addEventListener('install', (event) => {
  // Straight from the network, not from the HTTP cache, so the copy is all of one build.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    // The page is one document whatever its query (?seed=3&autopilot=1 ...).
    const key = request.mode === 'navigate' ? 'index.html' : request;
    const cached = await cache.match(key, { ignoreSearch: true });
    return cached || fetch(request);
  }));
});
