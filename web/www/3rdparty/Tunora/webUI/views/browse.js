// One way into the library or the radio: first its groups (albums, artists,
// genres...), then the songs or stations of a group. Lists come a page at a
// time; tapping a song plays it, its + button only queues it.

import { h, glyph, iconButton, formatTime } from '../dom.js';

const PAGE = 50;

function labelOf(app, by) {
  const item = [...app.menus.root, ...app.menus.radio].find((entry) => entry.id === by);
  return item ? item.label : 'Browse';
}

// The group's value goes to the server; its label is for the title only.
function groupHash(by, item) {
  const label = new URLSearchParams({ label: item.label || '' });
  return `#/browse/${encodeURIComponent(by)}/${encodeURIComponent(item.value)}?${label}`;
}

function groupRow(by, item) {
  const count = Number.isFinite(item.count) ? h('span', { class: 'count' }, String(item.count)) : null;
  return h('li', {},
    h('a', { class: 'row', href: groupHash(by, item) },
      h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, item.label || 'Unknown')),
      count, glyph('chevron')));
}

function playableRow(app, item) {
  const details = item.kind === 'station'
    ? [item.bitrate ? `${item.bitrate} kbit/s` : 'Live']
    : [[item.artist, item.album].filter(Boolean).join(' · ')];
  const timed = item.kind === 'song' && item.duration > 0;
  const trailing = timed ? h('span', { class: 'count' }, formatTime(item.duration)) : null;
  const title = item.title || 'Untitled';
  return h('li', { class: 'row playable', dataset: { id: item.id, kind: item.kind } },
    h('button', { type: 'button', class: 'row-main', onclick: () => app.enqueue([item.id], { play: true }) },
      h('span', { class: 'row-text' },
        h('span', { class: 'row-title' }, title),
        details[0] ? h('span', { class: 'row-detail' }, details[0]) : null),
      trailing),
    iconButton('plus', `Add “${title}” to the queue`, () => app.enqueue([item.id]), 'add'));
}

export function browseScreen(app, by, value, label) {
  app.setTitle(value === null ? labelOf(app, by) : label || value || 'Unknown');
  const list = h('ul', { class: 'list card', id: 'browse-list' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  const more = h('button', { type: 'button', class: 'secondary wide', hidden: true }, 'Show more');
  const tools = h('div', { class: 'list-tools', hidden: true });
  // Play all and Add all are for songs: a live station never ends.
  const playable = [];
  let offset = 0;
  let alive = true;

  async function loadPage() {
    more.disabled = true;
    try {
      const answer = await app.api.browse(by, value, offset, PAGE);
      if (!alive) return;
      const items = answer.items || [];
      for (const item of items) {
        if (item.kind === 'group') list.append(groupRow(by, item));
        else {
          if (item.kind === 'song') playable.push(item.id);
          list.append(playableRow(app, item));
        }
      }
      offset += items.length;
      const total = Number.isFinite(answer.total) ? answer.total : offset;
      status.textContent = total === 0 ? 'Nothing here yet.' : `${total} ${total === 1 ? 'item' : 'items'}`;
      more.hidden = offset >= total || items.length === 0;
      tools.hidden = playable.length === 0;
    } catch (error) {
      if (!alive) return;
      if (!app.expired(error)) status.textContent = error.message;
    } finally {
      more.disabled = false;
    }
  }

  more.addEventListener('click', loadPage);
  tools.append(
    h('button', { type: 'button', class: 'primary', onclick: () => app.enqueue(playable.slice(), { play: true }) },
      glyph('play'), 'Play all'),
    h('button', { type: 'button', class: 'secondary', onclick: () => app.enqueue(playable.slice()) },
      glyph('plus'), 'Add all'));
  loadPage();
  const element = h('div', { class: 'browse' }, tools, status, list, more);
  return { name: 'browse', element, leave: () => { alive = false; } };
}
