// One way into the library or the radio: first its groups (albums, artists,
// genres...), then the songs or stations of a group. Lists come a page at a
// time. Tapping a song plays the list from it; its other choices are
// behind its "more" button.

import { h } from '../dom.js';
import { groupRow, playableRow, markPlaying } from '../rows.js';
import { listTools } from '../list_tools.js';

const PAGE = 50;

function labelOf(menus, by) {
  const item = [...menus.root, ...menus.radio].find((entry) => entry.id === by);
  return item ? item.label : 'Browse';
}

// The group's value goes to the server; its label is for the title only.
export function groupHash(by, item) {
  const label = new URLSearchParams({ label: item.label || '' });
  return `#/browse/${encodeURIComponent(by)}/${encodeURIComponent(item.value)}?${label}`;
}

/** @param {{shell, api, queue, player, menu, menus}} uses */
export function browseScreen({ shell, api, queue, player, menu, menus }, { by, value, label }) {
  const heading = value === null ? labelOf(menus, by) : label || value || 'Unknown';
  shell.setTitle(heading);
  const list = h('ul', { class: 'list card', id: 'browse-list' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  const more = h('button', { type: 'button', class: 'secondary wide', hidden: true }, 'Show more');
  // The list's playable entries in order, as far as loaded: a tap plays them from there.
  const entries = [];
  const ids = () => entries.map((item) => item.id);
  const songIds = () => entries.filter((item) => item.kind === 'song').map((item) => item.id);
  const tools = listTools({ queue, player, menu }, () => `“${heading}”`, songIds);
  const marks = markPlaying(list, player);
  let offset = 0;
  let alive = true;

  function addRow(item) {
    if (item.kind === 'group') {
      list.append(groupRow(groupHash(by, item), item, { withCover: item.cover !== undefined }));
      return;
    }
    const at = entries.length;
    entries.push(item);
    list.append(playableRow(item, {
      onPlay: () => queue.playList(ids(), at),
      onMore: () => menu.open(item.title || 'Untitled', [item.id]),
    }));
  }

  async function loadPage() {
    more.disabled = true;
    try {
      const answer = await api.browse(by, value, offset, PAGE);
      if (!alive) return;
      const items = answer.items || [];
      items.forEach(addRow);
      marks.draw();
      offset += items.length;
      const total = Number.isFinite(answer.total) ? answer.total : offset;
      status.textContent = total === 0 ? 'Nothing here yet.' : `${total} ${total === 1 ? 'item' : 'items'}`;
      more.hidden = offset >= total || items.length === 0;
      // Play and shuffle are for songs: a live station never ends.
      tools.hidden = songIds().length === 0;
    } catch (error) {
      if (!alive) return;
      if (!shell.expired(error)) status.textContent = error.message;
    } finally {
      more.disabled = false;
    }
  }

  more.addEventListener('click', loadPage);
  loadPage();
  const element = h('div', { class: 'browse' }, tools, status, list, more);
  return {
    name: 'browse',
    element,
    leave() {
      alive = false;
      marks.stop();
    },
  };
}
