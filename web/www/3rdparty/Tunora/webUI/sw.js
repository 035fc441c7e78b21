// The service worker: it answers the songs and covers a listener chose to
// keep on this phone from the Cache API, whole or by byte range, so they
// play and seek with the network off. It keeps nothing of the page's own
// code: every other request goes to the server as without it, so an
// upgraded server's page is never answered from an old copy.

const FOLDER = new URL('./', self.location).pathname;
// The page writes which user's songs may be answered (none after a logout).
const ACTIVE = 'tunora-kept-active';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

async function activeCache() {
  const active = await (await caches.open(ACTIVE)).match('user');
  if (!active) return null;
  return caches.open(`tunora-kept:${await active.text()}`);
}

// "bytes=A-B", "bytes=A-" or "bytes=-N" of a body `size` long; null when
// it names no bytes of it.
function byteRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  let start;
  let end;
  if (match[1] === '') {
    start = Math.max(0, size - Number(match[2]));
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  }
  return start <= end && start < size ? { start, end } : null;
}

async function answerRange(cached, header) {
  const body = await cached.blob();
  const type = cached.headers.get('Content-Type') || 'application/octet-stream';
  const range = byteRange(header, body.size);
  if (!range) {
    return new Response(null, { status: 416, headers: { 'Content-Range': `bytes */${body.size}` } });
  }
  return new Response(body.slice(range.start, range.end + 1), {
    status: 206,
    headers: {
      'Content-Type': type,
      'Content-Length': String(range.end - range.start + 1),
      'Content-Range': `bytes ${range.start}-${range.end}/${body.size}`,
      'Accept-Ranges': 'bytes',
    },
  });
}

async function fromKept(request, key, ignoreSearch) {
  const cache = await activeCache();
  const cached = cache && await cache.match(key, { ignoreSearch });
  if (!cached) return fetch(request);
  const range = request.headers.get('Range');
  return range ? answerRange(cached, range) : cached;
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (url.pathname === `${FOLDER}stream.cgi` && !url.searchParams.has('t') && url.searchParams.get('id')) {
    const key = `${FOLDER}stream.cgi?id=${encodeURIComponent(url.searchParams.get('id'))}`;
    event.respondWith(fromKept(request, key, false));
  } else if (url.pathname.startsWith(`${FOLDER}getcover.cgi/`)) {
    event.respondWith(fromKept(request, url.pathname, true));
  }
});
