// The bar at the bottom of every screen but the player's own: what plays,
// play and pause, next. Tapping the title opens the player.

import { h, glyph, iconButton } from '../dom.js';
import { coverUrl, pixelsFor } from '../addresses.js';
import { isLive } from '../player.js';

export function miniPlayer({ player }, bar) {
  const picture = h('img', { class: 'thumb', alt: '', width: 44, height: 44 });
  const title = h('span', { class: 'row-title' });
  const detail = h('span', { class: 'row-detail', id: 'mini-detail' });
  const open = h('a', { class: 'mini-open', href: '#/player' }, picture, h('span', { class: 'row-text' }, title, detail));
  const toggle = h('button', { type: 'button', class: 'icon-button', id: 'mini-toggle', onclick: () => player.toggle() });
  const next = iconButton('next', 'Next', () => player.next());
  bar.append(open, toggle, next);
  let shownCover = null;

  function update() {
    const item = player.current || player.items[0];
    const screen = document.body.dataset.screen;
    const show = Boolean(item) && screen !== 'player' && screen !== 'login';
    bar.hidden = !show;
    document.body.classList.toggle('with-mini-player', show);
    if (!item) return;
    if (shownCover !== item.cover) {
      shownCover = item.cover;
      if (item.cover) picture.src = coverUrl(item.cover, pixelsFor(44));
      else picture.removeAttribute('src');
    }
    title.textContent = item.title || 'Untitled';
    const count = player.items.length;
    if (player.blocked) {
      detail.textContent = 'Tap to play';
    } else if (player.state === 'loading') {
      detail.textContent = isLive(item) ? 'Connecting…' : 'Loading…';
    } else if (player.current) {
      let who = item.seekable ? item.artist : 'Live radio';
      if (item.available === false) who = 'Not available';
      detail.textContent = [who, `${player.index + 1} of ${count}`].filter(Boolean).join(' · ');
    } else {
      detail.textContent = `${count} in the queue`;
    }
    const playing = player.state === 'playing' || player.state === 'loading';
    toggle.replaceChildren(glyph(playing ? 'pause' : 'play'));
    toggle.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    next.disabled = !player.hasNext;
  }

  player.addEventListener('queue', update);
  player.addEventListener('state', update);
  return { update };
}
