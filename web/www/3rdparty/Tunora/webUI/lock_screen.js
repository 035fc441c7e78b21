// What the phone's lock screen, notification and headset buttons show and
// do: the song's title, artist, album and cover, its whole length and the
// absolute position (the player's, not the element's, which restarts at 0
// after a seek), and actions that each do one thing.

import { coverUrl } from './addresses.js';
import { isLive } from './player.js';

const ARTWORK_SIZES = [96, 192, 256, 512];

function artwork(cover) {
  if (!cover) return [];
  const plain = coverUrl(cover, 0);
  if (coverUrl(cover, 96) === plain) return [{ src: plain }];
  return ARTWORK_SIZES.map((size) => ({ src: coverUrl(cover, size), sizes: `${size}x${size}` }));
}

export function bindLockScreen(player) {
  const session = navigator.mediaSession;
  if (!session) return;
  let shownKey = null;

  function showMetadata() {
    const item = player.current;
    if (!item) {
      shownKey = null;
      session.metadata = null;
      return;
    }
    // A station shows what it plays now as the title, its own name below.
    const live = isLive(item) && player.liveTitle ? player.liveTitle : '';
    const key = `${item.key}\n${live}`;
    if (key === shownKey || typeof MediaMetadata === 'undefined') return;
    shownKey = key;
    session.metadata = new MediaMetadata({
      title: live || item.title || 'Untitled',
      artist: live ? item.title || '' : item.artist || '',
      album: item.album || (isLive(item) ? 'Live radio' : ''),
      artwork: artwork(item.cover),
    });
  }

  function showPosition() {
    if (typeof session.setPositionState !== 'function') return;
    const duration = player.duration;
    try {
      if (!duration) session.setPositionState();
      else session.setPositionState({ duration, position: Math.min(player.position, duration), playbackRate: 1 });
    } catch {
      // A state the browser refuses is left out rather than shown wrong.
    }
  }

  function showState() {
    const { state } = player;
    session.playbackState = state === 'playing' || state === 'loading' ? 'playing'
      : state === 'paused' ? 'paused' : 'none';
    showPosition();
  }

  const actions = {
    play: () => player.play(),
    pause: () => player.pause(),
    stop: () => player.pause(),
    nexttrack: () => player.next(),
    previoustrack: () => player.previous(),
    seekto: (details) => player.seek(details.seekTime),
    seekbackward: (details) => player.seek(player.position - (details.seekOffset || 10)),
    seekforward: (details) => player.seek(player.position + (details.seekOffset || 10)),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      session.setActionHandler(action, handler);
    } catch {
      // This browser does not offer that action.
    }
  }
  player.addEventListener('queue', () => { showMetadata(); showPosition(); });
  player.addEventListener('title', showMetadata);
  player.addEventListener('state', showState);
  player.addEventListener('time', showPosition);
  showMetadata();
  showState();
}
