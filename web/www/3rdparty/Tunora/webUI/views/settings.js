// The user's settings on this phone: the data saver (a bitrate cap for the
// songs the page streams, for the mobile network), and the way to the app
// passwords that music apps log in with.

import { h, glyph } from '../dom.js';
import { DATA_SAVER_RATES, readSettings, writeSettings } from '../settings.js';

const SAYS = { 0: 'Off: songs as they are', 128: '128 kbit/s', 96: '96 kbit/s (least data)' };

/** @param {{shell, player, user}} uses */
export function settingsScreen({ shell, player, user }) {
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
