// A sheet of choices that rises from the bottom of the screen: a modal
// <dialog>, so focus stays inside, Escape closes it and focus goes back to
// the button that opened it.

import { h } from './dom.js';

// The second tap of a double tap on a choice would land on whatever lay
// under the sheet once it has closed: such a tap (the browser counts it as
// the second of a series) is dropped there for a moment. Single taps pass.
const AFTER_CLOSE_MS = 400;

function dropTapsOn(box) {
  const drop = (event) => {
    const inside = event.clientX >= box.left && event.clientX <= box.right
      && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside || event.detail < 2) return;
    event.stopPropagation();
    event.preventDefault();
  };
  const stop = () => {
    document.removeEventListener('click', drop, { capture: true });
    window.removeEventListener('hashchange', stop);
  };
  document.addEventListener('click', drop, { capture: true });
  // Another screen has nothing of what lay under the sheet.
  window.addEventListener('hashchange', stop);
  setTimeout(stop, AFTER_CLOSE_MS);
}

// `choices`: [{ label, run }]. Answers once the sheet has closed.
export function openSheet(heading, choices, { extra = null } = {}) {
  return new Promise((resolve) => {
    const opener = document.activeElement;
    const title = h('h2', { class: 'sheet-title', id: 'sheet-title' }, heading);
    const dialog = h('dialog', { class: 'sheet', 'aria-labelledby': 'sheet-title' });
    const close = () => dialog.close();
    const buttons = choices.map((choice) => h('button', {
      type: 'button', class: 'sheet-choice', onclick: () => {
        dropTapsOn(dialog.getBoundingClientRect());
        close();
        choice.run();
      },
    }, choice.label));
    dialog.append(title, ...buttons);
    if (extra) dialog.append(extra(close));
    dialog.append(h('button', { type: 'button', class: 'sheet-choice sheet-cancel', onclick: close }, 'Cancel'));
    // A tap on the dimmed backdrop lands on the dialog itself.
    dialog.addEventListener('click', (event) => { if (event.target === dialog) close(); });
    dialog.addEventListener('close', () => {
      dialog.remove();
      if (opener && opener.isConnected) opener.focus();
      resolve();
    });
    document.body.append(dialog);
    dialog.showModal();
  });
}
