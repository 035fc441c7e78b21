// The user's settings on this phone: the data saver (a bitrate cap for the
// songs the page streams, for the mobile network), and the way to the app
// passwords that music apps log in with, and the songs kept on this phone
// for playing offline: each kept album or playlist with its size, to play
// or remove.

import { h, glyph } from '../dom.js';
import { DATA_SAVER_RATES, readSettings, writeSettings } from '../settings.js';
import { offlineSupport } from '../kept_songs.js';

const SAYS = { 0: 'Off: songs as they are', 128: '128 kbit/s', 96: '96 kbit/s (least data)' };

function megabytes(bytes) {
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

// Kept albums and playlists, each played from here even with the network off.
function keptSection({ shell, player, kept }) {
  const support = offlineSupport();
  const list = h('ul', { class: 'list card', id: 'kept-list' });
  const note = h('p', { class: 'muted form-note', id: 'kept-note' });

  async function draw() {
    if (!support.ok) {
      note.textContent = support.why;
      list.hidden = true;
      return;
    }
    const rows = kept.lists.map((entry) => h('li', { class: 'row kept-row', dataset: { name: entry.name } },
      h('button', { type: 'button', class: 'row-main', onclick: () => player.replace(entry.records, 0) },
        h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, entry.name),
          h('span', { class: 'row-detail' },
            `${entry.records.length} ${entry.records.length === 1 ? 'song' : 'songs'} · ${megabytes(entry.bytes)}`))),
      h('button', { type: 'button', class: 'text-button danger-text kept-remove', 'aria-label': `Remove “${entry.name}” from this phone`,
                    onclick: async () => {
                      try {
                        await kept.remove(entry.name);
                        shell.notify(`Removed “${entry.name}” from this phone`);
                      } catch (error) {
                        shell.fail(error);
                      }
                      draw();
                    } }, 'Remove')));
    list.replaceChildren(...rows);
    list.hidden = rows.length === 0;
    let room = '';
    try {
      const { quota } = await navigator.storage.estimate();
      if (quota) room = ` The browser grants the page ${megabytes(quota)}.`;
    } catch {
      // No estimate: the total alone.
    }
    note.textContent = (rows.length ? `Songs kept on this phone: ${megabytes(kept.bytes)}.`
      : 'Nothing is kept on this phone. Keep an album or a playlist from its “More” button.') + room;
  }
  draw();
  return h('section', { class: 'group', 'aria-labelledby': 'kept-heading' },
    h('h2', { id: 'kept-heading', class: 'group-heading' }, 'On this phone'), list, note);
}

/** @param {{shell, player, kept, user}} uses */
export function settingsScreen({ shell, player, kept, user }) {
  shell.setTitle('Settings');
  const settings = readSettings(user.user);
  const note = h('p', { class: 'muted form-note', id: 'data-saver-note' });

  function explain() {
    note.textContent = settings.dataSaver
      ? `Songs stream at ${settings.dataSaver} kbit/s at most, from the next song or seek on. Stations play as they are.`
      : 'Songs stream as they are stored.';
  }

  const options = DATA_SAVER_RATES.map((rate) => {
    const input = h('input', { type: 'radio', name: 'data-saver', value: String(rate), id: `data-saver-${rate}`,
                               checked: settings.dataSaver === rate });
    input.addEventListener('change', () => {
      if (!input.checked) return;
      settings.dataSaver = rate;
      writeSettings(user.user, settings);
      player.bitrateCap = rate;
      explain();
    });
    return h('label', { class: 'choice-option', for: `data-saver-${rate}` }, input, h('span', {}, SAYS[rate]));
  });
  explain();

  const element = h('div', { class: 'settings' },
    h('form', { class: 'card form', onsubmit: (event) => event.preventDefault() },
      h('fieldset', { class: 'choice', 'aria-describedby': 'data-saver-note' },
        h('legend', {}, 'Data saver'), ...options),
      note),
    keptSection({ shell, player, kept }),
    h('section', { class: 'group', 'aria-labelledby': 'apps-heading' },
      h('h2', { id: 'apps-heading', class: 'group-heading' }, 'Music apps'),
      h('ul', { class: 'list card' },
        h('li', {}, h('a', { class: 'row menu-row', href: '#/app-passwords', id: 'open-app-passwords' },
          h('span', { class: 'menu-icon badge-icon' }, glyph('key')),
          h('span', { class: 'row-text' }, h('span', { class: 'row-title' }, 'App passwords'),
            h('span', { class: 'row-detail' }, 'For Amperfy, substreamer and other Subsonic apps')),
          glyph('chevron'))))));
  return { name: 'settings', element };
}
