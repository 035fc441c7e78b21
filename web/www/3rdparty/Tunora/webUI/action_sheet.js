// A sheet of choices that rises from the bottom of the screen: a modal
// <dialog>, so focus stays inside, Escape closes it and focus goes back to
// the button that opened it.

import { h } from './dom.js';

// `choices`: [{ label, run }]. Answers once the sheet has closed.
export function openSheet(heading, choices, { extra = null } = {}) {
  return new Promise((resolve) => {
    const opener = document.activeElement;
    const title = h('h2', { class: 'sheet-title', id: 'sheet-title' }, heading);
    const dialog = h('dialog', { class: 'sheet', 'aria-labelledby': 'sheet-title' });
    const close = () => dialog.close();
    const buttons = choices.map((choice) => h('button', {
      type: 'button', class: 'sheet-choice', onclick: () => { close(); choice.run(); },
    }, choice.label));
    dialog.append(title, ...buttons, extra ? extra(close) : null,
      h('button', { type: 'button', class: 'sheet-choice sheet-cancel', onclick: close }, 'Cancel'));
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
