// The home screen: the search field, the root menu's ways into the
// library, the radio menu and the playlists. Labels and icons come from
// menu.cgi. While the field holds text, its results show instead.

import { h, glyph } from '../dom.js';
import { webPath } from '../addresses.js';
import { searchResults } from '../search_results.js';
import { albumShelves } from '../album_shelves.js';

export function menuRow(item) {
  return h('li', {},
    h('a', { class: 'row menu-row', href: `#/browse/${encodeURIComponent(item.id)}`, dataset: { id: item.id } },
      h('img', { class: 'menu-icon', src: webPath(item.icon), alt: '', width: 40, height: 40 }),
      h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, item.label)),
      glyph('chevron')));
}

function linkRow(href, id, icon, label) {
  return h('li', {},
    h('a', { class: 'row menu-row', href, id },
      h('span', { class: 'menu-icon badge-icon' }, glyph(icon)),
      h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, label)),
      glyph('chevron')));
}

/** @param {{shell, api, queue, player, menu, menus, user}} uses */
export function homeScreen(uses, { query = '' } = {}) {
  const { shell, menus, user, api } = uses;
  shell.setTitle('Tunora');
  shell.setActions(h('button', { type: 'button', class: 'text-button', onclick: () => shell.logout() }, 'Log out'));
  const shelves = albumShelves(api);
  const who = user.admin ? `${user.user} · administrator` : user.user;
  const library = h('div', { class: 'library' },
    h('p', { class: 'greeting muted' }, 'Logged in as ', h('strong', {}, who)),
    shelves.element,
    h('section', { class: 'group', 'aria-labelledby': 'library-heading' },
      h('h2', { id: 'library-heading', class: 'group-heading' }, 'Library'),
      h('ul', { class: 'list card', id: 'root-menu' }, menus.root.map(menuRow))),
    h('section', { class: 'group', 'aria-labelledby': 'listening-heading' },
      h('h2', { id: 'listening-heading', class: 'group-heading' }, 'Your listening'),
      h('ul', { class: 'list card' },
        linkRow('#/listening/favourites', 'open-favourites', 'heart', 'Favourites'),
        linkRow('#/listening/recent', 'open-recent', 'clock', 'Recently played'),
        linkRow('#/listening/most', 'open-most', 'chart', 'Most played'))),
    h('section', { class: 'group', 'aria-labelledby': 'playlist-heading' },
      h('h2', { id: 'playlist-heading', class: 'group-heading' }, 'Playlists'),
      h('ul', { class: 'list card' },
        linkRow('#/playlists', 'all-playlists', 'list', 'Your playlists'),
        linkRow('#/playlist', 'new-playlist', 'plus', 'New playlist'))),
    h('section', { class: 'group', 'aria-labelledby': 'radio-heading' },
      h('h2', { id: 'radio-heading', class: 'group-heading' }, 'Radio'),
      h('ul', { class: 'list card', id: 'radio-menu' }, menus.radio.map(menuRow))),
    h('section', { class: 'group', 'aria-labelledby': 'settings-heading' },
      h('h2', { id: 'settings-heading', class: 'group-heading' }, 'This phone'),
      h('ul', { class: 'list card' },
        linkRow('#/settings', 'open-settings', 'gear', 'Settings'))));
  const results = searchResults(uses, {
    onQuery(text) {
      library.hidden = text !== '';
      // The address keeps the search, so back from an album opened here returns to it.
      history.replaceState(null, '', text ? `#/search?${new URLSearchParams({ q: text })}` : '#/');
    },
  });
  const element = h('div', { class: 'home' }, results.element, library);
  if (query) results.search(query);
  return {
    name: 'home',
    element,
    leave() {
      shelves.leave();
      results.leave();
    },
  };
}
