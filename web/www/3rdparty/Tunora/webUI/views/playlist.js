// Creating an empty playlist. The server picks a free name ("Mix", then
// "Mix(1)"), so the screen shows the name it answered with.

import { h, glyph } from '../dom.js';
import { playlistHash } from './playlists.js';

/** @param {{shell, api}} uses */
export function playlistScreen({ shell, api }) {
  shell.setTitle('New playlist');
  const name = h('input', { id: 'playlist-name', name: 'name', type: 'text', required: true, maxlength: 200,
                            autocomplete: 'off', placeholder: 'Road trip' });
  const personal = h('input', { type: 'radio', name: 'where', value: 'personal', id: 'where-personal', checked: true });
  const shared = h('input', { type: 'radio', name: 'where', value: 'shared', id: 'where-shared' });
  const message = h('p', { class: 'form-message', role: 'alert' });
  const created = h('ul', { class: 'list card', id: 'created-playlists', hidden: true });
  const submit = h('button', { type: 'submit', class: 'primary wide' }, 'Create');

  async function onsubmit(event) {
    event.preventDefault();
    const wanted = name.value.trim();
    message.textContent = '';
    if (!wanted) {
      message.textContent = 'Give the playlist a name.';
      return;
    }
    // The server refuses these too; saying so here spares a failed request.
    if (wanted.startsWith('.') || /[/\\]/.test(wanted)) {
      message.textContent = "A playlist name cannot start with '.' or hold '/' or '\\'.";
      return;
    }
    submit.disabled = true;
    try {
      const answer = await api.createPlaylist(wanted, shared.checked);
      const where = answer.shared ? 'shared playlists' : 'your playlists';
      const text = h('span', { class: 'row-text' },
        h('span', { class: 'row-title playlist-name' }, answer.name),
        h('span', { class: 'row-detail' }, `Created in ${where}`));
      created.hidden = false;
      // The new playlist opens from here, to fill it.
      created.append(h('li', {}, answer.playlist
        ? h('a', { class: 'row created', href: playlistHash({ value: answer.playlist, label: answer.name }) },
          text, glyph('chevron'))
        : h('span', { class: 'row created' }, text)));
      name.value = '';
    } catch (error) {
      if (!shell.expired(error)) message.textContent = error.message;
    } finally {
      submit.disabled = false;
    }
  }

  const element = h('div', { class: 'playlist' },
    h('form', { class: 'card form', onsubmit, novalidate: true },
      h('label', { for: 'playlist-name' }, 'Name'), name,
      h('fieldset', { class: 'choice' },
        h('legend', {}, 'Who sees it'),
        h('label', { class: 'choice-option', for: 'where-personal' }, personal, h('span', {}, 'Only me')),
        h('label', { class: 'choice-option', for: 'where-shared' }, shared, h('span', {}, 'Everyone (shared)'))),
      message, submit),
    created);
  return { name: 'playlist', element };
}
