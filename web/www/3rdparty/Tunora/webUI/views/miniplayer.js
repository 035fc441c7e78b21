// The bar at the bottom of every screen but the player's own: what plays,
// play and pause, next. Tapping the title opens the player.

import { h, glyph, iconButton } from '../dom.js';

export function miniPlayer(app, bar) {
  const { player } = app;
  const thumb = h('img', { class: 'thumb', alt: '', width: 44, height: 44 });
  const title = h('span', { class: 'row-title' });
  const detail = h('span', { class: 'row-detail' });
  const open = h('a', { class: 'mini-open', href: '#/player' }, thumb, h('span', { class: 'row-text' }, title, detail));
  const toggle = h('button',
    { type: 'button', class: 'icon-button', id: 'mini-toggle', onclick: () => player.toggle() });
  const next = iconButton('next', 'Next', () => player.next());
  bar.append(open, toggle, next);

  function update() {
    const item = player.current || player.items[0];
    const show = Boolean(item) && document.body.dataset.screen !== 'player' && document.body.dataset.screen !== 'login';
    bar.hidden = !show;
    document.body.classList.toggle('with-mini-player', show);
    if (!item) return;
    const src = app.api.webPath(item.cover);
    if (thumb.getAttribute('src') !== src) thumb.src = src;
    title.textContent = item.title || 'Untitled';
    const count = player.items.length;
    detail.textContent = player.current ? `${player.index + 1} of ${count} in the queue` : `${count} in the queue`;
    const playing = player.state === 'playing' || player.state === 'loading';
    toggle.replaceChildren(glyph(playing ? 'pause' : 'play'));
    toggle.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    next.disabled = player.index + 1 >= count;
  }

  player.addEventListener('queue', update);
  player.addEventListener('state', update);
  return { update };
}
