// One playlist: its entries play from the one tapped (entries that no
// longer name a song show as unavailable and are skipped). "Edit" turns
// the rows into ones that move (drag or buttons) and go, with rename and
// delete below; it shows only where the server says the user may make those
// changes (another's shared playlist takes additions only, from the lists).
// Every change is the server's: the list is read again after it.

import { h, glyph, iconButton, announce, loadFailed } from '../dom.js';
import { playableRow, markPlaying } from '../rows.js';
import { listTools } from '../list_tools.js';
import { grip, enableDrag } from '../reorder.js';
import { playlistHash } from './playlists.js';

const PAGE = 200;

/** @param {{shell, api, queue, player, menu}} uses */
export function playlistOpenScreen({ shell, api, queue, player, menu }, { value, label }) {
  let playlist = value;
  let name = label || 'Playlist';
  let entries = [];
  let editing = false;
  let alive = true;
  shell.setTitle(name);
  const list = h('ul', { class: 'list card', id: 'playlist-entries' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  const ids = () => entries.map((item) => (item.available === false ? null : item.id));
  const tools = listTools({ queue, player, menu }, () => `“${name}”`, ids);
  const marks = markPlaying(list, player);
  const edit = h('button', { type: 'button', class: 'text-button', id: 'edit-playlist', 'aria-pressed': 'false' },
    'Edit');
  const renameField = h('input', { type: 'text', id: 'rename-field', maxlength: 200, autocomplete: 'off' });
  const editor = h('form', { class: 'card form playlist-editor', hidden: true, novalidate: true },
    h('label', { for: 'rename-field' }, 'Name'), renameField,
    h('button', { type: 'submit', class: 'secondary', id: 'rename-playlist' }, 'Rename'),
    h('button', { type: 'button', class: 'danger', id: 'delete-playlist' }, glyph('trash'), 'Delete playlist'));

  // Runs one change on the server, then shows the playlist as it is now.
  async function change(run, said) {
    try {
      const answer = await run();
      if (!alive) return;
      if (answer.playlist && answer.playlist !== playlist) {
        playlist = answer.playlist;
        name = answer.name || name;
        history.replaceState(null, '', playlistHash({ value: playlist, label: name }));
      }
      if (answer.name) name = answer.name;
      shell.setTitle(name);
      await load();
      if (said) announce(said);
    } catch (error) {
      if (alive) shell.fail(error);
    }
  }

  function editRow(item, index) {
    const title = item.title || 'Untitled';
    const up = iconButton('up', `Move “${title}” up`,
      () => change(() => api.playlistMove(playlist, item.index, entries[index - 1].index),
        `“${title}” moved up`), 'move-up');
    const down = iconButton('down', `Move “${title}” down`,
      () => change(() => api.playlistMove(playlist, item.index, entries[index + 1].index),
        `“${title}” moved down`), 'move-down');
    up.disabled = index === 0;
    down.disabled = index === entries.length - 1;
    return h('li', { class: 'row editing', dataset: { index: String(item.index), id: item.id || '' } },
      grip(),
      h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, title)),
      h('span', { class: 'row-buttons' }, up, down,
        iconButton('close', `Remove “${title}”`,
          () => change(() => api.playlistRemove(playlist, item.index), `“${title}” removed`), 'remove')));
  }

  function draw() {
    list.replaceChildren(...entries.map((item, at) => (editing ? editRow(item, at) : playableRow(item, {
      onPlay: () => queue.playList(ids(), at),
      onMore: () => menu.open(item.title || 'Untitled', [item.id], item),
    }))));
    marks.draw();
    const count = entries.length;
    status.textContent = count ? `${count} ${count === 1 ? 'song' : 'songs'}` : 'This playlist is empty. Add songs from any list with their “More” button.';
    tools.hidden = editing || !ids().some(Boolean);
    editor.hidden = !editing;
  }

  async function load() {
    const all = [];
    for (;;) {
      const answer = await api.browse('playlists', playlist, all.length, PAGE);
      if (alive && !all.length) offerEdits(answer.editable !== false);
      const items = answer.items || [];
      all.push(...items);
      if (!items.length || all.length >= (answer.total || 0)) break;
    }
    if (!alive) return;
    entries = all;
    draw();
  }

  function offerEdits(allowed) {
    edit.hidden = !allowed;
    if (!allowed) editing = false;
  }

  edit.addEventListener('click', () => {
    editing = !editing;
    edit.textContent = editing ? 'Done' : 'Edit';
    edit.setAttribute('aria-pressed', String(editing));
    renameField.value = name;
    draw();
  });
  editor.addEventListener('submit', (event) => {
    event.preventDefault();
    const wanted = renameField.value.trim();
    if (!wanted || wanted === name) return;
    change(() => api.playlistRename(playlist, wanted), `Renamed to “${wanted}”`);
  });
  editor.querySelector('#delete-playlist').addEventListener('click', async () => {
    if (!window.confirm(`Delete the playlist “${name}”? This cannot be undone.`)) return;
    try {
      await api.playlistDelete(playlist);
      shell.notify(`Deleted “${name}”`);
      history.replaceState(null, '', '#/playlists');
      shell.navigate('#/playlists');
    } catch (error) {
      shell.fail(error);
    }
  });
  enableDrag(list, (from, to) => {
    const title = entries[from].title || 'Untitled';
    change(() => api.playlistMove(playlist, entries[from].index, entries[to].index), `“${title}” moved`);
  });

  // Until the server says, nothing is offered that it may refuse.
  edit.hidden = true;
  shell.setActions(edit);
  const firstLoad = () => load().catch((error) => {
    if (alive && !shell.expired(error)) loadFailed(status, error, firstLoad);
  });
  firstLoad();
  return {
    name: 'playlist-open',
    element: h('div', { class: 'playlist-open' }, tools, status, list, editor),
    leave() {
      alive = false;
      marks.stop();
    },
  };
}
