// The login form. A login takes at least a second on the server, so the
// button says so while it waits.

import { ApiError } from '../api.js';
import { h } from '../dom.js';

export function loginScreen(app) {
  app.setTitle('Tunora');
  const user = h('input', {
    id: 'login-user', name: 'user', type: 'text', autocomplete: 'username', autocapitalize: 'none',
    autocorrect: 'off', spellcheck: 'false', required: true, maxlength: 64,
  });
  const password = h('input', {
    id: 'login-password', name: 'password', type: 'password', autocomplete: 'current-password', required: true,
    maxlength: 256,
  });
  const message = h('p', { class: 'form-message', role: 'alert' }, app.loginMessage);
  app.loginMessage = '';
  const submit = h('button', { type: 'submit', class: 'primary wide' }, 'Log in');

  async function onsubmit(event) {
    event.preventDefault();
    if (!user.value.trim() || !password.value) {
      message.textContent = 'Enter your user name and password.';
      return;
    }
    submit.disabled = true;
    submit.textContent = 'Logging in…';
    message.textContent = '';
    try {
      const answer = await app.api.login(user.value.trim(), password.value);
      password.value = '';
      await app.loggedIn(answer);
    } catch (error) {
      password.value = '';
      if (error instanceof ApiError && error.status === 401) {
        message.textContent = 'The user name or password is wrong.';
      } else {
        message.textContent = error.message || 'The login failed.';
      }
      password.focus();
    } finally {
      submit.disabled = false;
      submit.textContent = 'Log in';
    }
  }

  const element = h('section', { class: 'login' },
    h('div', { class: 'brand' },
      h('img', { src: '../images/_1x/audio_default_songs.png', alt: '', class: 'brand-mark', width: 72, height: 72 }),
      h('h2', {}, 'Tunora'),
      h('p', { class: 'muted' }, 'Your music library, on your phone')),
    h('form', { class: 'card form', onsubmit, novalidate: true },
      h('label', { for: 'login-user' }, 'User name'), user,
      h('label', { for: 'login-password' }, 'Password'), password,
      message, submit));
  return { name: 'login', element };
}
