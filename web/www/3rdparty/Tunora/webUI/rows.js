// The rows every list shares: a group that opens, and a song or station
// that plays its list from there, with a button for what else it can do.

import { h, glyph, iconButton, formatTime } from './dom.js';
import { coverUrl, pixelsFor } from './addresses.js';

const THUMB = 44;

// Without a cover address the place stays, as an empty tile.
export function thumb(cover) {
  if (!cover) return h('span', { class: 'thumb' });
  return h('img', { class: 'thumb', src: coverUrl(cover, pixelsFor(THUMB)), alt: '', width: THUMB, height: THUMB,
                    loading: 'lazy', decoding: 'async' });
}

export function groupRow(href, item, { withCover = false } = {}) {
  const count = Number.isFinite(item.count) ? h('span', { class: 'count' }, String(item.count)) : null;
  return h('li', {},
    h('a', { class: 'row', href, dataset: { value: item.value } },
      withCover ? thumb(item.cover) : null,
      h('span', { class: 'row-text' },
        h('span', { class: 'row-title' }, item.label || 'Unknown'),
        item.shared === true ? h('span', { class: 'row-detail' }, 'Shared') : null),
      count, glyph('chevron')));
}

function detailOf(item) {
  if (item.kind === 'station') return item.bitrate ? `${item.bitrate} kbit/s` : 'Live';
  return [item.artist, item.album].filter(Boolean).join(' · ');
}

// `onPlay` plays the row's list from it; `onMore` offers the rest. A list
// may give its own `detail` line (plays, say).
export function playableRow(item, { onPlay, onMore }) {
  const title = item.title || 'Untitled';
  if (item.available === false) {
    return h('li', { class: 'row playable unavailable', dataset: { kind: 'song', available: 'false' } },
      h('span', { class: 'row-main' }, h('span', { class: 'thumb' }),
        h('span', { class: 'row-text' },
          h('span', { class: 'row-title' }, title),
          h('span', { class: 'row-detail' }, 'Skipped when the list plays'))));
  }
  const timed = item.kind === 'song' && item.duration > 0;
  const detail = item.detail || detailOf(item);
  return h('li', { class: 'row playable', dataset: { id: item.id, kind: item.kind } },
    h('button', { type: 'button', class: 'row-main', onclick: onPlay },
      item.kind === 'song' ? thumb(item.cover) : null,
      h('span', { class: 'row-text' },
        h('span', { class: 'row-title' }, title),
        detail ? h('span', { class: 'row-detail' }, detail) : null),
      timed ? h('span', { class: 'count' }, formatTime(item.duration)) : null),
    onMore ? iconButton('more', `More for “${title}”`, onMore, 'more') : null);
}

// Marks the rows of the song that plays, and keeps them marked while the
// list shows; answers the function that stops it.
export function markPlaying(list, player) {
  const draw = () => {
    const id = player.current ? player.current.id : null;
    for (const row of list.querySelectorAll('li.playable')) {
      const main = row.querySelector('.row-main');
      const playing = id !== null && row.dataset.id === id;
      row.classList.toggle('current', playing);
      if (main && main.tagName === 'BUTTON') main.setAttribute('aria-current', playing ? 'true' : 'false');
    }
  };
  draw();
  player.addEventListener('queue', draw);
  return { draw, stop: () => player.removeEventListener('queue', draw) };
}
