// The lists made of what the user listens to: favourites (newest first),
// recently played and most played. Each row has its heart, and the lists
// of plays say how often; a tap plays the list from there, like any list.
// Favourites show the starred albums and artists above the songs.

import { h, glyph, loadFailed } from '../dom.js';
import { groupRow, playableRow, markPlaying } from '../rows.js';
import { listTools } from '../list_tools.js';
import { groupHash, ARTISTS } from './browse.js';

export const LISTS = {
  favourites: { title: 'Favourites', empty: 'No favourites yet. Tap the heart on the player to keep a song here.' },
  recent: { title: 'Recently played', empty: 'Nothing played yet.' },
  most: { title: 'Most played', empty: 'Nothing played yet.' },
};
const PAGE = 50;
const LARGEST_PAGE = 200;
const STARRED_GROUPS = [
  { kind: 'album', by: 'musiclib_music_album', title: 'Albums' },
  { kind: 'artist', by: ARTISTS, title: 'Artists' },
];
const MOST_QUEUED = 500;

const playsText = (plays) => (plays === 1 ? '1 play' : `${plays} plays`);

/** @param {{shell, api, queue, player, menu}} uses */
export function listeningScreen({ shell, api, queue, player, menu }, { list }) {
  const about = LISTS[list];
  shell.setTitle(about.title);
  const rows = h('ul', { class: 'list card', id: 'listening-list' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  const more = h('button', { type: 'button', class: 'secondary wide', hidden: true }, 'Show more');
  const entries = [];
  const marks = markPlaying(rows, player);
  let total = 0;
  let alive = true;

  async function wholeIds(at = 0) {
    // Songs no longer there keep their place but are skipped.
    const idOf = (item) => (item.available === false ? null : item.id);
    const ids = entries.map(idOf);
    const wanted = Math.min(total, total <= MOST_QUEUED ? total : at + MOST_QUEUED);
    while (ids.length < wanted) {
      const answer = await api.listening(list, ids.length, LARGEST_PAGE);
      const items = answer.items || [];
      if (!items.length) break;
      ids.push(...items.map(idOf));
    }
    return ids;
  }

  async function playFrom(at) {
    try {
      await queue.playList(await wholeIds(at), at);
    } catch (error) {
      if (alive) shell.fail(error);
    }
  }

  function heart(item) {
    const button = h('button', { type: 'button', class: 'icon-button row-heart' });
    const draw = () => {
      button.replaceChildren(glyph(item.starred ? 'heartFilled' : 'heart'));
      button.setAttribute('aria-pressed', String(Boolean(item.starred)));
      button.setAttribute('aria-label', `Favourite: “${item.title || 'Untitled'}”`);
    };
    button.addEventListener('click', async () => {
      try {
        const answer = await api.setStar(item.id, !item.starred);
        item.starred = Boolean(answer.starred);
        draw();
      } catch (error) {
        shell.fail(error);
      }
    });
    draw();
    return button;
  }

  function addRow(item) {
    const at = entries.length;
    entries.push(item);
    const shown = list === 'most' && item.plays
      ? { ...item, detail: [playsText(item.plays), item.artist].filter(Boolean).join(' · ') } : item;
    const row = playableRow(shown, {
      onPlay: () => playFrom(at),
      onMore: () => menu.open(item.title || 'Untitled', [item.id], item),
    });
    if (item.available !== false) row.insertBefore(heart(item), row.querySelector('button.more'));
    rows.append(row);
  }

  async function loadPage() {
    more.disabled = true;
    try {
      const answer = await api.listening(list, entries.length, PAGE);
      if (!alive) return;
      (answer.items || []).forEach(addRow);
      marks.draw();
      total = Number.isFinite(answer.total) ? answer.total : entries.length;
      status.textContent = total === 0 ? about.empty : `${total} ${total === 1 ? 'song' : 'songs'}`;
      more.hidden = entries.length >= total || !(answer.items || []).length;
      tools.hidden = total === 0;
    } catch (error) {
      if (alive && !shell.expired(error)) loadFailed(status, error, loadPage);
    } finally {
      more.disabled = false;
    }
  }

  const tools = listTools({ queue, player, menu }, () => `“${about.title}”`, async () => {
    try {
      return await wholeIds();
    } catch (error) {
      if (alive) shell.fail(error);
      return [];
    }
  });
  // Starred albums and artists, the first page of each: a long list of them
  // is for the library's own screens.
  const groups = h('div', { class: 'starred-groups' });
  async function loadGroups() {
    for (const { kind, by, title } of STARRED_GROUPS) {
      try {
        const answer = await api.starredGroups(kind, 0, LARGEST_PAGE);
        const items = answer.items || [];
        if (!alive || !items.length) continue;
        groups.append(h('h2', { class: 'group-heading' }, title),
          h('ul', { class: 'list card', id: `starred-${kind}s` },
            ...items.map((item) => groupRow(groupHash(by, item), item, { withCover: kind === 'album' }))));
      } catch (error) {
        if (alive && !shell.expired(error)) shell.fail(error);
      }
    }
  }

  more.addEventListener('click', loadPage);
  loadPage();
  if (list === 'favourites') loadGroups();
  return {
    name: 'listening',
    element: h('div', { class: 'browse listening' }, groups, tools, status, rows, more),
    leave() {
      alive = false;
      marks.stop();
    },
  };
}
