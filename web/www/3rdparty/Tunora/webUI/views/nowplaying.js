// The player screen: the cover large, title, artist and album, the seek bar
// and the buttons. A live station has no seek bar, and says "Connecting…"
// until its sound comes.

import { h, glyph, iconButton, formatTime } from '../dom.js';
import { coverUrl, pixelsFor } from '../addresses.js';
import { isLive } from '../player.js';
import { songMarks } from '../song_marks.js';
import { lyricsPanel } from '../lyrics_panel.js';
import { albumScreen, artistScreen } from '../song_menu.js';
import { sleepButton } from '../sleep_button.js';

const REPEAT_NEXT = { off: 'all', all: 'one', one: 'off' };
const REPEAT_SAYS = { off: 'Repeat: off', all: 'Repeat: all', one: 'Repeat: this song' };

// The song's artist and album open their screens.
function linked(line, text, screen) {
  line.replaceChildren(screen ? h('a', { class: 'track-link', href: screen }, text) : text);
}

/** @param {{shell, api, player, sleep}} uses */
export function nowPlayingScreen({ shell, api, player, sleep }) {
  shell.setTitle('Now playing');
  const sleeper = sleepButton({ player, sleep });
  shell.setActions(sleeper.element);
  const cover = h('img', { class: 'cover', id: 'cover', alt: '', width: 320, height: 320 });
  const frame = h('div', { class: 'cover-frame' }, cover);
  const marks = songMarks({ api, player, fail: shell.fail });
  const words = lyricsPanel({ api, player }, cover);
  frame.append(words.panel);
  const title = h('h2', { class: 'track-title', id: 'track-title' });
  const artist = h('p', { class: 'track-artist', id: 'track-artist' });
  const album = h('p', { class: 'muted track-album', id: 'track-album' });
  // What a station plays now, when it says.
  const liveTitle = h('p', { class: 'track-live', id: 'live-title', hidden: true });
  const seek = h('input', { type: 'range', id: 'seek', min: 0, max: 0, step: 1, value: 0, 'aria-label': 'Position' });
  const elapsed = h('span', { id: 'elapsed' }, '0:00');
  const seekBox = h('div', { class: 'seek' });
  const status = h('span', { id: 'play-status', class: 'play-status', role: 'status' });
  const total = h('span', { id: 'total' }, '0:00');
  const playButton = h('button', { type: 'button', class: 'play-button', id: 'play', onclick: () => player.toggle() });
  const previous = iconButton('previous', 'Previous', () => player.previous());
  previous.id = 'previous';
  const next = iconButton('next', 'Next', () => player.next());
  next.id = 'next';
  const shuffle = iconButton('shuffle', 'Shuffle', () => player.setShuffle(!player.shuffle), 'mode');
  shuffle.id = 'shuffle';
  const repeat = iconButton('repeat', 'Repeat', () => player.setRepeat(REPEAT_NEXT[player.repeat]), 'mode');
  repeat.id = 'repeat';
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
    const { state } = player;
    const playing = state === 'playing' || state === 'loading';
    playButton.replaceChildren(glyph(playing ? 'pause' : 'play'));
    playButton.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    playButton.classList.toggle('busy', state === 'loading');
    const live = isLive(player.current);
    if (player.blocked) status.textContent = 'Tap to play';
    else status.textContent = state === 'loading' ? (live ? 'Connecting…' : 'Loading…') : '';
  }

  // Asked at the size the frame shows, in the screen's own pixels.
  function coverSource(item) {
    return coverUrl(item.cover, pixelsFor(frame.getBoundingClientRect().width || 320));
  }

  function drawLiveTitle() {
    const item = player.current;
    liveTitle.textContent = isLive(item) ? player.liveTitle : '';
    liveTitle.hidden = !liveTitle.textContent;
  }

  function drawItem() {
    const item = player.current;
    if (!item) {
      title.textContent = player.items.length ? 'Ready to play' : 'Nothing is playing';
      artist.textContent = player.items.length ? 'Press play to start the queue.' : 'Pick songs or a station from the library.';
      album.textContent = '';
      cover.removeAttribute('src');
      cover.hidden = true;
    } else {
      title.textContent = item.title || 'Untitled';
      if (item.available === false) {
        artist.textContent = 'Not available';
        album.textContent = '';
      } else {
        linked(artist, item.seekable ? item.artist || 'Unknown artist' : 'Live radio', item.seekable && artistScreen(item));
        linked(album, item.seekable ? item.album || '' : (item.bitrate ? `${item.bitrate} kbit/s` : ''),
               item.seekable && albumScreen(item));
      }
      if (frame.isConnected) {
        const src = coverSource(item);
        if (cover.getAttribute('src') !== src) cover.src = src;
      }
      cover.hidden = words.open();
    }
    seek.disabled = !player.duration;
    // A station has no place to seek to and no time to count; nor has an
    // entry that is not available.
    const noSeek = Boolean(item) && !item.seekable;
    seek.hidden = noSeek;
    elapsed.hidden = noSeek;
    seekBox.classList.toggle('live', isLive(item));
    drawLiveTitle();
    next.disabled = !player.hasNext;
    previous.disabled = !item;
    shuffle.setAttribute('aria-pressed', String(player.shuffle));
    repeat.replaceChildren(glyph(player.repeat === 'one' ? 'repeatOne' : 'repeat'));
    repeat.setAttribute('aria-label', REPEAT_SAYS[player.repeat]);
    repeat.dataset.mode = player.repeat;
    repeat.setAttribute('aria-pressed', String(player.repeat !== 'off'));
    drawTime();
    drawState();
  }

  player.addEventListener('time', drawTime);
  player.addEventListener('state', drawState);
  player.addEventListener('queue', drawItem);
  player.addEventListener('title', drawLiveTitle);
  seekBox.append(seek, h('div', { class: 'times' }, elapsed, status, total));
  const element = h('div', { class: 'now-playing' },
    frame,
    h('div', { class: 'track' }, title, liveTitle, artist, album),
    seekBox,
    h('div', { class: 'controls' }, shuffle, previous, playButton, next, repeat),
    h('div', { class: 'player-links' },
      h('a', { class: 'text-button queue-link', href: '#/queue' }, glyph('queue'), 'Queue'), words.button),
    // Below the fold on a small phone: the controls come first.
    marks.element);
  // The frame has its size once the screen is on the page.
  requestAnimationFrame(drawItem);
  drawItem();
  return {
    name: 'player',
    element,
    leave() {
      sleeper.leave();
      marks.leave();
      words.leave();
      player.removeEventListener('time', drawTime);
      player.removeEventListener('state', drawState);
      player.removeEventListener('queue', drawItem);
      player.removeEventListener('title', drawLiveTitle);
    },
  };
}
