// The home screen's album lists: a row of covers for each, drawn after the
// screen is, so the home screen shows at once; each heading opens its
// whole list a page at a time.

import { h, glyph } from './dom.js';
import { coverUrl, pixelsFor } from './addresses.js';
import { groupHash } from './views/browse.js';

export const ALBUM_LISTS = [
  { by: 'musiclib_music_latestalbum', label: 'Recently added' },
  { by: 'musiclib_albums_year', label: 'Newest releases' },
  { by: 'musiclib_albums_frequent', label: 'Most played' },
  { by: 'musiclib_albums_random', label: 'Random albums' },
];

const TILE = 112;
const SHOWN = 12;

function tile(by, item) {
  const cover = item.cover
    ? h('img', { class: 'tile-cover', src: coverUrl(item.cover, pixelsFor(TILE)), alt: '', width: TILE,
                 height: TILE, loading: 'lazy', decoding: 'async' })
    : h('span', { class: 'tile-cover' });
  return h('li', {},
    h('a', { class: 'tile', href: groupHash(by, item), dataset: { value: item.value } }, cover,
      h('span', { class: 'tile-title' }, item.label || 'Unknown album'),
      h('span', { class: 'tile-detail muted' }, item.artist || '')));
}

function shelf(api, { by, label }) {
  const row = h('ul', { class: 'shelf' });
  const section = h('section', { class: 'group album-shelf', dataset: { by } },
    h('a', { class: 'shelf-heading', href: `#/browse/${encodeURIComponent(by)}?${new URLSearchParams({ label })}` },
      h('h2', { class: 'group-heading' }, label), glyph('chevron')),
    row);
  return {
    section,
    async load(isAlive) {
      try {
        const answer = await api.browse(by, null, 0, SHOWN);
        if (!isAlive()) return;
        const items = (answer.items || []).filter((item) => item.kind === 'group');
        // The row keeps its height either way: nothing below it moves under a thumb.
        if (items.length) row.replaceChildren(...items.map((item) => tile(by, item)));
        else row.replaceChildren(h('li', { class: 'shelf-note muted' }, 'Nothing here yet.'));
      } catch {
        // The rows are extras: the library's own entries stay for a failed load.
        if (isAlive()) row.replaceChildren(h('li', { class: 'shelf-note muted' }, 'Could not load this list.'));
      }
    },
  };
}

export function albumShelves(api) {
  const shelves = ALBUM_LISTS.map((list) => shelf(api, list));
  const element = h('div', { class: 'album-shelves' }, ...shelves.map((one) => one.section));
  let alive = true;
  // After the first paint: the lists are never in the way of the screen itself.
  requestAnimationFrame(() => setTimeout(() => {
    if (alive) shelves.forEach((one) => one.load(() => alive));
  }, 0));
  return { element, leave() { alive = false; } };
}
