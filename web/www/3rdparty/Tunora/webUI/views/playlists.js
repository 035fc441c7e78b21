// The playlists the user may open: their own personal ones and the shared
// ones, as browse.cgi lists them.

import { h, glyph, loadFailed } from '../dom.js';
import { groupRow } from '../rows.js';

export function playlistHash(item) {
  return `#/playlists/${encodeURIComponent(item.value)}?${new URLSearchParams({ label: item.label || '' })}`;
}

/** @param {{shell, api}} uses */
export function playlistsScreen({ shell, api }) {
  shell.setTitle('Playlists');
  shell.setActions(h('a', { class: 'text-button', href: '#/playlist', id: 'add-playlist' }, glyph('plus'), 'New'));
  const list = h('ul', { class: 'list card', id: 'playlists-list' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  let alive = true;

  async function load() {
    try {
      const answer = await api.browse('playlists', null, 0, 200);
      if (!alive) return;
      const items = answer.items || [];
      list.replaceChildren(...items.map((item) => groupRow(playlistHash(item), item)));
      status.textContent = items.length ? '' : 'No playlists yet. Make one with “New”.';
      list.hidden = items.length === 0;
    } catch (error) {
      if (alive && !shell.expired(error)) loadFailed(status, error, load);
    }
  }
  load();

  return { name: 'playlists', element: h('div', { class: 'playlists' }, status, list), leave: () => { alive = false; } };
}
