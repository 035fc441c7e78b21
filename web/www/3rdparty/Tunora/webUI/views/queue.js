// The queue: what plays next, in order. Tapping an entry plays it; its grip
// drags it elsewhere, and its up and down buttons move it one place for
// whoever cannot drag. Clearing can be undone for a few seconds.

import { h, iconButton, formatTime, announce } from '../dom.js';
import { grip, enableDrag } from '../reorder.js';
import { thumb } from '../rows.js';

function describe(item) {
  if (item.available === false) return 'Not available';
  if (!item.seekable) return item.bitrate ? `Radio · ${item.bitrate} kbit/s` : 'Radio';
  const parts = [[item.artist, item.album].filter(Boolean).join(' · ')];
  if (item.duration > 0) parts.push(formatTime(item.duration));
  return parts.filter(Boolean).join(' · ');
}

/** @param {{shell, player}} uses */
export function queueScreen({ shell, player }) {
  shell.setTitle('Queue');
  const list = h('ol', { class: 'list card', id: 'queue-list' });
  const empty = h('p', { class: 'muted status' }, 'The queue is empty. Add songs or stations from the library.');
  const clear = h('button', { type: 'button', class: 'text-button', id: 'clear-queue' }, 'Clear');

  clear.addEventListener('click', () => {
    const before = player.clear();
    shell.notify('Queue cleared', { label: 'Undo', run: () => player.restore(before) });
  });

  function move(from, to) {
    const title = player.items[from].title || 'Untitled';
    player.move(from, to);
    announce(`“${title}” moved to place ${to + 1} of ${player.items.length}`);
  }

  function row(item, index) {
    const title = item.title || 'Untitled';
    const current = index === player.index;
    const last = player.items.length - 1;
    const up = iconButton('up', `Move “${title}” up`, () => move(index, index - 1), 'move-up');
    const down = iconButton('down', `Move “${title}” down`, () => move(index, index + 1), 'move-down');
    up.disabled = index === 0;
    down.disabled = index === last;
    return h('li', { class: current ? 'row playable current' : 'row playable', dataset: { id: item.id } },
      grip(),
      h('button', { type: 'button', class: 'row-main', 'aria-current': current ? 'true' : 'false',
                    onclick: () => { player.playAt(index); shell.navigate('#/player'); } },
        thumb(item.cover),
        h('span', { class: 'row-text' },
          h('span', { class: 'row-title' }, title),
          h('span', { class: 'row-detail' }, describe(item)))),
      h('span', { class: 'row-buttons' }, up, down,
        iconButton('close', `Remove “${title}”`, () => player.remove(index), 'remove')));
  }

  // The button that had focus, by its entry and its kind, so that a redraw
  // after a move keeps the keyboard's place.
  const KINDS = ['move-up', 'move-down', 'remove'];
  let keys = new Map();

  function focusedPlace() {
    const focused = document.activeElement;
    const focusedRow = list.contains(focused) ? focused.closest('li') : null;
    if (!focusedRow) return null;
    return { key: keys.get(focusedRow), kind: KINDS.find((kind) => focused.classList.contains(kind)) };
  }

  function refocus(place) {
    const row = [...keys].find(([, key]) => key === place.key);
    if (!row) return;
    const button = place.kind ? row[0].querySelector(`.${place.kind}`) : null;
    (button && !button.disabled ? button : row[0].querySelector('.row-main')).focus();
  }

  function draw() {
    const place = focusedPlace();
    empty.hidden = player.items.length > 0;
    clear.hidden = player.items.length === 0;
    keys = new Map();
    list.replaceChildren(...player.items.map((item, index) => {
      const element = row(item, index);
      keys.set(element, item.key);
      return element;
    }));
    if (place) refocus(place);
  }

  enableDrag(list, move);
  shell.setActions(clear);
  player.addEventListener('queue', draw);
  draw();
  return { name: 'queue', element: h('div', { class: 'queue' }, empty, list),
           leave: () => player.removeEventListener('queue', draw) };
}
