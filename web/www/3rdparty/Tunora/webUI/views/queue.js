// The queue: what plays next, in order. Tapping an entry plays it.

import { h, iconButton, formatTime } from '../dom.js';

function describe(item) {
  if (!item.seekable) return item.bitrate ? `Radio · ${item.bitrate} kbit/s` : 'Radio';
  const parts = [];
  if (item.duration > 0) parts.push(formatTime(item.duration));
  if (item.bitrate) parts.push(`${item.bitrate} kbit/s`);
  return parts.join(' · ');
}

export function queueScreen(app) {
  const { player } = app;
  app.setTitle('Queue');
  const list = h('ol', { class: 'list card', id: 'queue-list' });
  const empty = h('p', { class: 'muted status' }, 'The queue is empty. Add songs or stations from the library.');
  const clear = h('button', { type: 'button', class: 'text-button', onclick: () => player.clear() }, 'Clear');

  function draw() {
    empty.hidden = player.items.length > 0;
    clear.hidden = player.items.length === 0;
    list.replaceChildren(...player.items.map((item, index) => {
      const current = index === player.index;
      return h('li', { class: current ? 'row playable current' : 'row playable', dataset: { id: item.id } },
        h('button', { type: 'button', class: 'row-main', 'aria-current': current ? 'true' : null,
                      onclick: () => { player.playAt(index); app.navigate('#/player'); } },
          h('img', { class: 'thumb', src: app.api.webPath(item.cover), alt: '', width: 44, height: 44,
                     loading: 'lazy' }),
          h('span', { class: 'row-text' },
            h('span', { class: 'row-title' }, item.title || 'Untitled'),
            h('span', { class: 'row-detail' }, describe(item)))),
        iconButton('close', `Remove “${item.title || 'Untitled'}”`, () => player.remove(index), 'remove'));
    }));
  }

  app.setActions(clear);
  player.addEventListener('queue', draw);
  draw();
  return { name: 'queue', element: h('div', { class: 'queue' }, empty, list),
           leave: () => player.removeEventListener('queue', draw) };
}
