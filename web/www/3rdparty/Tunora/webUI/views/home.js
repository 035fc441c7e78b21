// The home screen: the root menu's ways into the library, the radio menu,
// and playlist creation. Labels and icons come from menu.cgi.

import { h, glyph } from '../dom.js';
import { webPath } from '../api.js';

export function menuRow(item) {
  return h('li', {},
    h('a', { class: 'row menu-row', href: `#/browse/${encodeURIComponent(item.id)}`, dataset: { id: item.id } },
      h('img', { class: 'menu-icon', src: webPath(item.icon), alt: '', width: 40, height: 40 }),
      h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, item.label)),
      glyph('chevron')));
}

export function homeScreen(app) {
  app.setTitle('Tunora');
  app.setActions(h('button', { type: 'button', class: 'text-button', onclick: () => app.logout() }, 'Log out'));
  const who = app.user.admin ? `${app.user.user} · administrator` : app.user.user;
  const element = h('div', { class: 'home' },
    h('p', { class: 'greeting muted' }, 'Logged in as ', h('strong', {}, who)),
    h('section', { class: 'group', 'aria-labelledby': 'library-heading' },
      h('h2', { id: 'library-heading', class: 'group-heading' }, 'Library'),
      h('ul', { class: 'list card', id: 'root-menu' }, app.menus.root.map(menuRow))),
    h('section', { class: 'group', 'aria-labelledby': 'radio-heading' },
      h('h2', { id: 'radio-heading', class: 'group-heading' }, 'Radio'),
      h('ul', { class: 'list card', id: 'radio-menu' }, app.menus.radio.map(menuRow))),
    h('section', { class: 'group', 'aria-labelledby': 'playlist-heading' },
      h('h2', { id: 'playlist-heading', class: 'group-heading' }, 'Playlists'),
      h('ul', { class: 'list card' },
        h('li', {},
          h('a', { class: 'row menu-row', href: '#/playlist', id: 'new-playlist' },
            h('span', { class: 'menu-icon badge-icon' }, glyph('plus')),
            h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, 'New playlist')),
            glyph('chevron'))))));
  return { name: 'home', element };
}
