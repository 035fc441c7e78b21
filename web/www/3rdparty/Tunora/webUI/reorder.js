// Dragging a row of a list by its grip to another place. The row follows
// the finger; on release `onMove(from, to)` gets the indices. Buttons for
// the same moves stay on the rows for whoever cannot drag.

import { h, glyph } from './dom.js';

export function grip() {
  return h('span', { class: 'grip', 'aria-hidden': 'true' }, glyph('grip'));
}

export function enableDrag(list, onMove) {
  let drag = null;

  // Where the row lands: after every other row whose middle lies above the finger.
  function targetIndex(y) {
    return [...list.children].filter((row) => {
      if (row === drag.row) return false;
      const box = row.getBoundingClientRect();
      return y > box.top + box.height / 2;
    }).length;
  }

  list.addEventListener('pointerdown', (event) => {
    const handle = event.target.closest('.grip');
    if (!handle || !list.contains(handle) || event.button > 0) return;
    const row = handle.closest('li');
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    drag = { row, handle, from: [...list.children].indexOf(row), startY: event.clientY, y: event.clientY };
    row.classList.add('dragging');
  });

  list.addEventListener('pointermove', (event) => {
    if (!drag) return;
    drag.y = event.clientY;
    drag.row.style.transform = `translateY(${drag.y - drag.startY}px)`;
  });

  const finish = (event, cancelled) => {
    if (!drag) return;
    const { row, from } = drag;
    const to = cancelled ? from : targetIndex(event.clientY);
    row.classList.remove('dragging');
    row.style.transform = '';
    drag = null;
    if (to !== from) onMove(from, to);
  };
  list.addEventListener('pointerup', (event) => finish(event, false));
  list.addEventListener('pointercancel', (event) => finish(event, true));
}
