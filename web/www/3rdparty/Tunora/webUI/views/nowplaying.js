// The player screen: the cover large, the title, the seek bar and the
// buttons. A live station has no seek bar.

import { h, glyph, iconButton, formatTime } from '../dom.js';

export function nowPlayingScreen(app) {
  const { player } = app;
  app.setTitle('Now playing');
  const cover = h('img', { class: 'cover', id: 'cover', alt: '', width: 320, height: 320 });
  const title = h('h2', { class: 'track-title', id: 'track-title' });
  const detail = h('p', { class: 'muted track-detail' });
  const seek = h('input', { type: 'range', id: 'seek', min: 0, max: 0, step: 1, value: 0, 'aria-label': 'Position' });
  const elapsed = h('span', { id: 'elapsed' }, '0:00');
  const total = h('span', { id: 'total' }, '0:00');
  const playButton = h('button', { type: 'button', class: 'play-button', id: 'play', onclick: () => player.toggle() });
  const previous = iconButton('previous', 'Previous', () => player.previous());
  const next = iconButton('next', 'Next', () => player.next());
  next.id = 'next';
  let dragging = false;

  seek.addEventListener('input', () => {
    dragging = true;
    elapsed.textContent = formatTime(Number(seek.value));
  });
  seek.addEventListener('change', () => {
    dragging = false;
    player.seek(Number(seek.value));
  });

  function drawTime() {
    if (dragging) return;
    const duration = player.duration;
    seek.max = String(Math.floor(duration));
    seek.value = String(Math.floor(player.position));
    elapsed.textContent = formatTime(player.position);
    total.textContent = duration ? formatTime(duration) : 'Live';
    seek.setAttribute('aria-valuetext', duration ? `${elapsed.textContent} of ${total.textContent}` : 'Live');
  }

  function drawState() {
    const playing = player.state === 'playing' || player.state === 'loading';
    playButton.replaceChildren(glyph(playing ? 'pause' : 'play'));
    playButton.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    playButton.classList.toggle('busy', player.state === 'loading');
  }

  function drawItem() {
    const item = player.current;
    if (!item) {
      title.textContent = player.items.length ? 'Ready to play' : 'Nothing is playing';
      detail.textContent = player.items.length
        ? 'Press play to start the queue.'
        : 'Pick songs or a station from the library.';
      cover.removeAttribute('src');
      cover.hidden = true;
    } else {
      title.textContent = item.title || 'Untitled';
      detail.textContent = item.seekable ? (item.bitrate ? `${item.bitrate} kbit/s` : '') : 'Live radio';
      const src = app.api.webPath(item.cover);
      if (cover.getAttribute('src') !== src) cover.src = src;
      cover.hidden = false;
    }
    seek.disabled = !player.duration;
    next.disabled = player.index + 1 >= player.items.length;
    previous.disabled = !item;
    drawTime();
    drawState();
  }

  player.addEventListener('time', drawTime);
  player.addEventListener('state', drawState);
  player.addEventListener('queue', drawItem);
  drawItem();
  const element = h('div', { class: 'now-playing' },
    h('div', { class: 'cover-frame' }, cover),
    title, detail,
    h('div', { class: 'seek' }, seek, h('div', { class: 'times' }, elapsed, total)),
    h('div', { class: 'controls' }, previous, playButton, next),
    h('a', { class: 'text-button queue-link', href: '#/queue' }, glyph('queue'), 'Queue'));
  return {
    name: 'player',
    element,
    leave() {
      player.removeEventListener('time', drawTime);
      player.removeEventListener('state', drawState);
      player.removeEventListener('queue', drawItem);
    },
  };
}
