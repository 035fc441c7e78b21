// The login form. A login takes at least a second on the server, so the
// button says so while it waits. A note from before (logged out, session
// ended) shows above the form; only a failed login shows as an error.

import { h } from '../dom.js';

/** @param {{shell, api}} uses */
export function loginScreen({ shell, api }, { note }) {
  shell.setTitle('Tunora');
  const user = h('input', {
    id: 'login-user', name: 'user', type: 'text', autocomplete: 'username', autocapitalize: 'none',
    autocorrect: 'off', spellcheck: 'false', required: true, maxlength: 64,
  });
  const password = h('input', {
    id: 'login-password', name: 'password', type: 'password', autocomplete: 'current-password', required: true,
    maxlength: 256,
  });
  const message = h('p', { class: note && note.error ? 'form-message' : 'form-message note', role: 'alert' },
    note ? note.text : '');
  const submit = h('button', { type: 'submit', class: 'primary wide' }, 'Log in');
  const fault = (text) => {
    message.className = 'form-message';
    message.textContent = text;
  };

  async function onsubmit(event) {
    event.preventDefault();
    if (!user.value.trim() || !password.value) {
      fault('Enter your user name and password.');
      return;
    }
    submit.disabled = true;
    submit.textContent = 'Logging in…';
    message.textContent = '';
    try {
      const answer = await api.login(user.value.trim(), password.value);
      password.value = '';
      await shell.loggedIn(answer);
    } catch (error) {
      password.value = '';
      if (error instanceof api.ApiError && error.status === 401) fault('The user name or password is wrong.');
      else fault(error.message || 'The login failed.');
      password.focus();
    } finally {
      submit.disabled = false;
      submit.textContent = 'Log in';
    }
  }

  const heading = h('h1', { class: 'brand-name', tabindex: '-1' }, 'Tunora');
  const element = h('section', { class: 'login' },
    h('div', { class: 'brand' },
      h('img', { src: '../images/_1x/audio_default_songs.png', alt: '', class: 'brand-mark', width: 72, height: 72 }),
      heading,
      h('p', { class: 'muted' }, 'Your music library, on your phone')),
    h('form', { class: 'card form', onsubmit, novalidate: true },
      h('label', { for: 'login-user' }, 'User name'), user,
      h('label', { for: 'login-password' }, 'Password'), password,
      message, submit));
  return { name: 'login', element, heading };
}
