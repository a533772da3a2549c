// The page's service worker: every file of the site is kept in the cache
// at install, and each request goes to the network first and to the cache
// when the network fails, so that after one visit the page runs offline
// and online it is always the newest.  scripts/build-web.sh writes the
// site's files and their hash (the cache's name) in.
const VERSION = 'unbuilt';
const FILES = [/* the site's files */];
const CACHE = `softbody-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('softbody-') && name !== CACHE).map((name) => caches.delete(name)),
  )));
});

// The file a request is for: the address without its query (the page's
// parameters), the folder's address as its index.html.
function fileOf(request) {
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  return url.href;
}

async function answer(request) {
  const file = fileOf(request);
  try {
    const response = await fetch(request);
    if (response.ok) {
      const copy = response.clone();
      const cache = await caches.open(CACHE);
      await cache.put(file, copy);
    }
    return response;
  } catch (failure) {
    const kept = await caches.match(file);
    if (kept !== undefined) return kept;
    throw failure;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
