// The search field and its results as you type: songs (a tap plays the
// found songs from there), albums and artists (a tap opens them). Typing
// waits for a pause, and an answer made stale by more typing is dropped.

import { h, glyph } from './dom.js';
import { groupRow, playableRow, markPlaying } from './rows.js';
import { groupHash } from './views/browse.js';

const PAUSE_MS = 250;

export function searchResults({ api, queue, player, menu, shell }, { onQuery }) {
  const field = h('input', {
    type: 'search', id: 'search', name: 'q', placeholder: 'Songs, albums, artists', autocomplete: 'off',
    autocapitalize: 'none', spellcheck: 'false', enterkeyhint: 'search', maxlength: 200, 'aria-label': 'Search',
  });
  const status = h('p', { class: 'muted status', id: 'search-status', role: 'status' });
  const songs = h('ul', { class: 'list card', id: 'search-songs' });
  const albums = h('ul', { class: 'list card', id: 'search-albums' });
  const artists = h('ul', { class: 'list card', id: 'search-artists' });
  const section = (id, heading, list) => h('section', { class: 'group', 'aria-labelledby': id, hidden: true },
    h('h2', { id, class: 'group-heading' }, heading), list);
  const parts = [section('songs-heading', 'Songs', songs), section('albums-heading', 'Albums', albums),
    section('artists-heading', 'Artists', artists)];
  const marks = markPlaying(songs, player);
  let timer = 0;
  let pending = null;

  function show(answer) {
    const found = answer.songs || [];
    const ids = found.map((item) => item.id);
    songs.replaceChildren(...found.map((item, at) => playableRow(item, {
      onPlay: () => queue.playList(ids, at),
      onMore: () => menu.open(item.title || 'Untitled', [item.id]),
    })));
    albums.replaceChildren(...(answer.albums || []).map((item) =>
      groupRow(groupHash(item.by || 'musiclib_music_album', item), item, { withCover: true })));
    artists.replaceChildren(...(answer.artists || []).map((item) =>
      groupRow(groupHash(item.by || 'musiclib_music_aa', item), item, { withCover: true })));
    [songs, albums, artists].forEach((list, at) => { parts[at].hidden = list.children.length === 0; });
    marks.draw();
    const none = parts.every((part) => part.hidden);
    status.textContent = none ? 'Nothing found.' : '';
  }

  function clearResults() {
    [songs, albums, artists].forEach((list) => list.replaceChildren());
    parts.forEach((part) => { part.hidden = true; });
    status.textContent = '';
  }

  async function search(text) {
    if (pending) pending.abort();
    const wanted = text.trim();
    onQuery(wanted);
    if (!wanted) {
      clearResults();
      return;
    }
    if (field.value !== text) field.value = text;
    pending = new AbortController();
    const { signal } = pending;
    status.textContent = 'Searching…';
    try {
      const answer = await api.search(wanted, signal);
      if (!signal.aborted) show(answer);
    } catch (error) {
      if (error.name === 'AbortError' || signal.aborted) return;
      if (!shell.expired(error)) status.textContent = error.message;
    }
  }

  field.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => search(field.value), PAUSE_MS);
  });
  // Enter searches at once, without a page load.
  const form = h('form', { class: 'search', role: 'search', onsubmit: (event) => {
    event.preventDefault();
    clearTimeout(timer);
    search(field.value);
    field.blur();
  } }, h('span', { class: 'search-icon' }, glyph('search')), field);

  return {
    element: h('div', { class: 'search-area' }, form, status, ...parts),
    search,
    leave() {
      clearTimeout(timer);
      if (pending) pending.abort();
      marks.stop();
    },
  };
}
