// App passwords: a music app (Amperfy, substreamer...) logs in with one of
// these, never with the appliance password. A new one is named for its app
// and shown once, beside the server address and the user to type in; the
// list says when and by which app each was last used, and revokes.

import { h, glyph } from '../dom.js';

// "2026-12-31T20:15:00Z" as the phone's own date and time.
function when(iso) {
  if (!iso) return null;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

function usage(item) {
  const used = when(item.lastUsed);
  if (!used) return 'Not used yet';
  return item.client ? `Last used ${used} by ${item.client}` : `Last used ${used}`;
}

/** @param {{shell, api, user}} uses */
export function appPasswordsScreen({ shell, api, user }) {
  shell.setTitle('App passwords');
  let alive = true;
  const name = h('input', { id: 'app-name', name: 'name', type: 'text', maxlength: 100, autocomplete: 'off',
                            placeholder: 'Amperfy on my iPhone' });
  const message = h('p', { class: 'form-message', role: 'alert' });
  const submit = h('button', { type: 'submit', class: 'primary wide', id: 'create-app-password' }, 'Create');
  const shown = h('div', { class: 'card app-secret', id: 'new-app-password', hidden: true });
  const list = h('ul', { class: 'list card', id: 'app-password-list' });
  const status = h('p', { class: 'muted status', id: 'app-password-status' }, 'Loading…');
  const server = `${location.origin}/`;

  function field(label, value, id) {
    return h('div', { class: 'secret-field' },
      h('span', { class: 'secret-label' }, label),
      h('code', { class: 'secret-value', id }, value));
  }

  function showNew(answer) {
    const copy = h('button', { type: 'button', class: 'secondary', id: 'copy-app-password' }, 'Copy password');
    copy.addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(answer.password);
        shell.notify('Password copied');
      } catch {
        shell.notify('Select the password and copy it by hand.');
      }
    });
    shown.replaceChildren(
      h('h2', { class: 'group-heading', id: 'new-app-heading', tabindex: '-1' }, `For “${answer.name}”`),
      h('p', { class: 'secret-warning' }, 'Type these into the app now: the password is shown this once.'),
      field('Server', server, 'app-server'),
      field('User', user.user, 'app-user'),
      field('Password', answer.password, 'app-password'),
      copy);
    shown.hidden = false;
    shown.querySelector('#new-app-heading').focus();
  }

  function row(item) {
    const revoke = h('button', { type: 'button', class: 'text-button danger-text revoke',
                                 'aria-label': `Revoke “${item.name}”` }, 'Revoke');
    revoke.addEventListener('click', async () => {
      if (!window.confirm(`Revoke “${item.name}”? The app that uses it is logged out at once.`)) return;
      try {
        await api.revokeAppPassword(item.id);
        shell.notify(`Revoked “${item.name}”`);
        await load();
      } catch (error) {
        if (alive) shell.fail(error);
      }
    });
    const created = when(item.created);
    return h('li', { class: 'row', dataset: { id: String(item.id) } },
      h('span', { class: 'row-text' },
        h('span', { class: 'row-title' }, item.name),
        h('span', { class: 'row-detail' }, usage(item)),
        created ? h('span', { class: 'row-detail' }, `Made ${created}`) : null),
      revoke);
  }

  async function load() {
    const answer = await api.appPasswords();
    if (!alive) return;
    const items = answer.items || [];
    list.replaceChildren(...items.map(row));
    list.hidden = items.length === 0;
    status.textContent = items.length ? `${items.length} ${items.length === 1 ? 'app password' : 'app passwords'}`
      : 'No app passwords yet.';
  }

  async function onsubmit(event) {
    event.preventDefault();
    const wanted = name.value.trim();
    message.textContent = '';
    if (!wanted) {
      message.textContent = 'Name it for the app, so you know which one to revoke.';
      return;
    }
    submit.disabled = true;
    try {
      const answer = await api.createAppPassword(wanted);
      if (!alive) return;
      name.value = '';
      showNew(answer);
      await load();
    } catch (error) {
      if (alive && !shell.expired(error)) message.textContent = error.message;
    } finally {
      submit.disabled = false;
    }
  }

  load().catch((error) => {
    if (alive && !shell.expired(error)) status.textContent = error.message;
  });
  const element = h('div', { class: 'app-passwords' },
    h('p', { class: 'muted intro' }, 'Music apps that speak Subsonic log in with an app password of their own, ',
      'never with yours. Revoke one and that app is out at once.'),
    h('form', { class: 'card form', onsubmit, novalidate: true },
      h('label', { for: 'app-name' }, 'Name of the app'), name, message, submit),
    shown,
    h('section', { class: 'group', 'aria-labelledby': 'app-list-heading' },
      h('h2', { id: 'app-list-heading', class: 'group-heading' }, h('span', {}, glyph('key')), ' Your app passwords'),
      status, list));
  return { name: 'app-passwords', element, leave: () => { alive = false; } };
}
