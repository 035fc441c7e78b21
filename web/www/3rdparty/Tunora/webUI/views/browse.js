// One way into the library or the radio: first its groups (albums, artists,
// genres...), then the songs or stations of a group. Lists come a page at a
// time. Tapping a song plays the list from it; its other choices are
// behind its "more" button.

import { h, loadFailed } from '../dom.js';
import { groupRow, playableRow, markPlaying } from '../rows.js';
import { listTools } from '../list_tools.js';
import { groupHeart } from '../group_heart.js';

const PAGE = 50;
// The largest page browse.cgi answers, for fetching a list's rest.
const LARGEST_PAGE = 200;
// What one tap queues at most (queue.cgi's own bound), from the tapped song.
const MOST_QUEUED = 500;
// Lists drawn afresh for each page: what shows is the whole of it.
const DRAWN = new Set(['musiclib_random']);
// Lists whose groups are albums: their songs come by disc, each disc headed
// when the album has more than one.
const ALBUMS = new Set(['musiclib_music_album', 'musiclib_music_latestalbum', 'musiclib_albums_year',
  'musiclib_albums_frequent', 'musiclib_albums_random']);
export const ARTISTS = 'musiclib_music_aa';
// An album's value names its album artist after this mark; one without it
// (an older link) is no album the server can mark.
const ALBUM_ARTIST_MARK = '\u001f';

function heartOf(api, by, value, heading, fail) {
  if (value === null) return null;
  if (ALBUMS.has(by) && value.includes(ALBUM_ARTIST_MARK)) return groupHeart(api, 'album', value, heading, fail);
  if (by === ARTISTS) return groupHeart(api, 'artist', value, heading, fail);
  return null;
}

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
  // The home screen's album lists are no menu entries: their links carry the label.
  const heading = value === null ? label || labelOf(menus, by) : label || value || 'Unknown';
  shell.setTitle(heading);
  const list = h('ul', { class: 'list card', id: 'browse-list' });
  const status = h('p', { class: 'muted status' }, 'Loading…');
  const more = h('button', { type: 'button', class: 'secondary wide', hidden: true }, 'Show more');
  // The list's playable entries in order, as far as loaded: a tap plays them from there.
  const entries = [];
  const marks = markPlaying(list, player);
  let offset = 0;
  let total = 0;
  let alive = true;
  let lastDisc = 0;

  // The ids of the whole list, not only the rows loaded so far: the rest
  // comes from the server, enough for a queue from entry `at` on.
  async function wholeIds(at = 0) {
    const ids = entries.map((item) => item.id);
    if (DRAWN.has(by)) return ids;
    const wanted = Math.min(total, total <= MOST_QUEUED ? total : at + MOST_QUEUED);
    let next = offset;
    while (next < wanted) {
      const answer = await api.browse(by, value, next, LARGEST_PAGE);
      const items = answer.items || [];
      if (!items.length) break;
      next += items.length;
      ids.push(...items.filter((item) => item.kind !== 'group').map((item) => item.id));
    }
    return ids;
  }

  // A tap plays the list; fetching its rest can fail like any request.
  async function playFrom(at) {
    try {
      await queue.playList(await wholeIds(at), at);
    } catch (error) {
      if (alive) shell.fail(error);
    }
  }

  const tools = listTools({ queue, player, menu }, () => `“${heading}”`, async () => {
    try {
      return await wholeIds();
    } catch (error) {
      if (alive) shell.fail(error);
      return [];
    }
  });

  function addRow(item) {
    if (item.kind === 'group') {
      list.append(groupRow(groupHash(by, item), item, { withCover: item.cover !== undefined }));
      return;
    }
    if (ALBUMS.has(by) && value !== null && item.disc > 0 && item.disc !== lastDisc &&
        (item.discs > 1 || lastDisc > 0)) {
      list.append(h('li', { class: 'disc-heading', dataset: { disc: String(item.disc) } }, `Disc ${item.disc}`));
    }
    if (item.disc > 0) lastDisc = item.disc;
    const at = entries.length;
    entries.push(item);
    list.append(playableRow(item, {
      onPlay: () => playFrom(at),
      onMore: () => menu.open(item.title || 'Untitled', [item.id], item),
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
      total = Number.isFinite(answer.total) ? answer.total : offset;
      status.textContent = total === 0 ? 'Nothing here yet.' : `${total} ${total === 1 ? 'item' : 'items'}`;
      more.hidden = offset >= total || items.length === 0;
      // Play and shuffle are for songs: a live station never ends.
      tools.hidden = !entries.some((item) => item.kind === 'song');
    } catch (error) {
      if (!alive) return;
      if (!shell.expired(error)) loadFailed(status, error, loadPage);
    } finally {
      more.disabled = false;
    }
  }

  more.addEventListener('click', loadPage);
  loadPage();
  const heart = heartOf(api, by, value, heading, (error) => shell.fail(error));
  const element = h('div', { class: 'browse' }, tools,
    heart ? h('div', { class: 'group-head' }, status, heart) : status, list, more);
  return {
    name: 'browse',
    element,
    leave() {
      alive = false;
      marks.stop();
    },
  };
}
