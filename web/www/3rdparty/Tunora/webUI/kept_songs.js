// Songs kept on this phone ("Keep on this phone" for an album or a
// playlist): each song's whole stream and its cover in the Cache API, one
// cache per user, answered by the service worker (sw.js) with the network
// off. What was kept (each list's name, its queue records and its size)
// sits in local storage beside the user's queue. The songs come through
// stream.cgi with the session, so only songs the user may play are kept,
// and only the logged-in user's are answered.

import { webPath, coverUrl, pixelsFor } from './addresses.js';

const LISTS = 'tunora.kept:';
const ACTIVE = 'tunora-kept-active';

// A service worker needs a secure context: HTTPS, or this machine itself.
export function offlineSupport() {
  if (!window.isSecureContext) {
    return { ok: false, why: 'Keeping songs on this phone needs the secure address (https://). This page was opened over plain HTTP.' };
  }
  if (!('serviceWorker' in navigator) || !('caches' in window)) {
    return { ok: false, why: 'This browser cannot keep songs for playing offline.' };
  }
  return { ok: true, why: '' };
}

export function streamKey(stream) {
  const url = new URL(webPath(stream), location.origin);
  return `${url.pathname}?id=${encodeURIComponent(url.searchParams.get('id') || '')}`;
}

// The kept songs' answers come only once the service worker controls the page.
async function controlled() {
  await navigator.serviceWorker.register('sw.js');
  await navigator.serviceWorker.ready;
  if (navigator.serviceWorker.controller) return;
  await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
}

export class KeptSongs {
  constructor() {
    this.user = null;
    this.lists = [];
    this.ids = new Set();
    this.telling = Promise.resolve();
  }

  // The user whose songs the service worker may answer; null after a logout.
  async use(user) {
    this.user = user;
    this.lists = [];
    if (user) {
      try {
        this.lists = JSON.parse(localStorage.getItem(LISTS + user) || '[]');
      } catch {
        this.lists = [];
      }
    }
    this.index();
    if (!offlineSupport().ok) return;
    // One after another: a logout's "nobody" must not land after the next login.
    this.telling = this.telling.catch(() => {}).then(async () => {
      const active = await caches.open(ACTIVE);
      if (user) await active.put('user', new Response(user));
      else await active.delete('user');
    });
    await this.telling;
    if (user && this.lists.length) controlled().catch(() => {});
  }

  index() {
    this.ids = new Set(this.lists.flatMap((list) => list.records.map((record) => streamKey(record.stream))));
  }

  has(item) {
    return Boolean(item && item.stream) && this.ids.has(streamKey(item.stream));
  }

  get bytes() {
    return this.lists.reduce((sum, list) => sum + list.bytes, 0);
  }

  save() {
    localStorage.setItem(LISTS + this.user, JSON.stringify(this.lists));
    this.index();
  }

  // Keeps the songs of `records` (queue.cgi's) as the list `name`; answers
  // how many were kept. Refused when the browser grants too little room.
  async keep(name, records) {
    const support = offlineSupport();
    if (!support.ok) throw new Error(support.why);
    const songs = records.filter((record) => record.seekable && record.available !== false && record.stream);
    if (!songs.length) throw new Error('There are no songs to keep here.');
    const { usage = 0, quota = 0 } = await navigator.storage.estimate();
    const wanted = songs.reduce((sum, record) => sum + (Number(record.size) || 0), 0);
    if (quota && usage + wanted > quota) throw new Error('This phone does not give the page room enough for these songs.');
    if (navigator.storage.persist) await navigator.storage.persist();
    await this.telling;
    await controlled();
    const cache = await caches.open(`tunora-kept:${this.user}`);
    let bytes = 0;
    for (const record of songs) {
      const key = streamKey(record.stream);
      const answer = await fetch(key, { credentials: 'same-origin', cache: 'no-store' });
      if (answer.status !== 200) throw new Error(`“${record.title || 'A song'}” could not be kept.`);
      const body = await answer.blob();
      bytes += body.size;
      await cache.put(key, new Response(body, { headers: { 'Content-Type': answer.headers.get('Content-Type') || 'audio/mpeg' } }));
      const cover = coverUrl(record.cover, pixelsFor(320));
      if (cover && /\/getcover\.cgi\//.test(cover)) {
        const picture = await fetch(cover, { credentials: 'same-origin' });
        if (picture.ok) await cache.put(new URL(cover, location.origin).pathname, picture);
      }
    }
    this.lists = this.lists.filter((list) => list.name !== name);
    this.lists.push({ name, records: songs, bytes });
    this.save();
    return songs.length;
  }

  // Drops a kept list, and the songs and covers no other kept list holds.
  async remove(name) {
    const gone = this.lists.find((list) => list.name === name);
    if (!gone) return;
    this.lists = this.lists.filter((list) => list !== gone);
    this.save();
    const cache = await caches.open(`tunora-kept:${this.user}`);
    const covers = new Set(this.lists.flatMap((list) => list.records.map((record) => webPath(record.cover))));
    for (const record of gone.records) {
      const key = streamKey(record.stream);
      if (!this.ids.has(key)) await cache.delete(key);
      const cover = webPath(record.cover);
      if (cover && !covers.has(cover)) await cache.delete(new URL(cover, location.origin).pathname);
    }
  }
}
