// The queue and the one <audio> element that plays it.
//
// Seeking goes through the server: a stream asked for with t=SECONDS starts
// on the frame at that time, and the element then counts from 0 again. The
// player keeps that start itself, so the position it shows is the start
// plus the element's own time.

import { webPath } from './api.js';

export class Player extends EventTarget {
  constructor(audio) {
    super();
    this.audio = audio;
    this.items = [];
    this.index = -1;
    this.start = 0;
    this.state = 'idle';  // idle, loading, playing, paused, error
    audio.addEventListener('playing', () => this.setState('playing'));
    audio.addEventListener('waiting', () => this.setState('loading'));
    audio.addEventListener('pause', () => {
      if (this.state !== 'idle' && this.state !== 'error') this.setState('paused');
    });
    audio.addEventListener('ended', () => this.next(true));
    audio.addEventListener('timeupdate', () => this.dispatchEvent(new Event('time')));
    audio.addEventListener('error', () => {
      if (!audio.getAttribute('src')) return;
      this.setState('error');
      const title = this.current ? this.current.title : '';
      const detail = title ? `“${title}” cannot be played.` : 'This cannot be played.';
      this.dispatchEvent(new CustomEvent('problem', { detail }));
    });
    this.bindMediaSession();
  }

  get current() {
    return this.items[this.index] || null;
  }

  get position() {
    return this.current ? this.start + (this.audio.currentTime || 0) : 0;
  }

  get duration() {
    const item = this.current;
    return item && item.seekable && item.duration > 0 ? item.duration : 0;
  }

  // Appends records from queue.cgi; answers the index of the first new one.
  add(items) {
    const first = this.items.length;
    this.items.push(...items);
    this.changed();
    return first;
  }

  // Puts back a queue kept from before a reload, stopped at its entry.
  restore(items, index) {
    this.stop();
    this.items = items;
    this.index = index >= 0 && index < items.length ? index : -1;
    this.changed();
  }

  remove(index) {
    if (index < 0 || index >= this.items.length) return;
    this.items.splice(index, 1);
    if (index === this.index) {
      this.stop();
      this.index = -1;
    } else if (index < this.index) {
      this.index -= 1;
    }
    this.changed();
  }

  clear() {
    this.stop();
    this.items = [];
    this.index = -1;
    this.changed();
  }

  playAt(index) {
    if (index < 0 || index >= this.items.length) return;
    this.index = index;
    this.load(0, true);
    this.changed();
  }

  toggle() {
    if (!this.current) {
      if (this.items.length) this.playAt(0);
      return;
    }
    if (this.state === 'playing' || this.state === 'loading') {
      this.audio.pause();
    } else if (this.state === 'error' || !this.audio.getAttribute('src')) {
      this.load(this.start, true);
    } else {
      this.resume();
    }
  }

  next(automatic = false) {
    if (this.index + 1 < this.items.length) {
      this.playAt(this.index + 1);
    } else if (automatic) {
      this.stop();
      this.changed();
    }
  }

  previous() {
    if (this.position > 3 && this.duration) {
      this.seek(0);
    } else if (this.index > 0) {
      this.playAt(this.index - 1);
    }
  }

  // Restarts the stream at a whole second; live streams cannot seek.
  seek(seconds) {
    if (!this.duration) return;
    const target = Math.max(0, Math.min(Math.floor(seconds), Math.floor(this.duration) - 1));
    const keepPlaying = this.state !== 'paused';
    this.load(target, keepPlaying);
  }

  load(start, play) {
    const item = this.current;
    if (!item.stream) {
      this.stop();
      this.dispatchEvent(new CustomEvent('problem', { detail: `“${item.title || 'This item'}” has nothing to play.` }));
      return;
    }
    const url = new URL(webPath(item.stream), location.origin);
    if (start > 0) url.searchParams.set('t', String(start));
    this.start = start;
    this.audio.src = url.pathname + url.search;
    this.setMetadata(item);
    if (play) {
      this.setState('loading');
      this.resume();
    } else {
      this.setState('paused');
    }
  }

  resume() {
    this.audio.play().catch((error) => {
      // A newer load interrupts the older play(): nothing went wrong.
      if (error.name === 'AbortError') return;
      this.setState('paused');
      if (error.name === 'NotAllowedError') return;
      this.dispatchEvent(new CustomEvent('problem', { detail: 'The player could not start.' }));
    });
  }

  stop() {
    this.audio.pause();
    this.audio.removeAttribute('src');
    this.audio.load();
    this.start = 0;
    this.setState('idle');
  }

  setState(state) {
    if (this.state === state) return;
    this.state = state;
    this.dispatchEvent(new Event('state'));
  }

  changed() {
    this.dispatchEvent(new Event('queue'));
  }

  setMetadata(item) {
    if (!('mediaSession' in navigator) || typeof MediaMetadata === 'undefined') return;
    navigator.mediaSession.metadata = new MediaMetadata({
      title: item.title || 'Untitled',
      artwork: item.cover ? [{ src: webPath(item.cover) }] : [],
    });
  }

  // The lock screen and headset buttons of the phone.
  bindMediaSession() {
    if (!('mediaSession' in navigator)) return;
    const actions = {
      play: () => this.toggle(),
      pause: () => this.audio.pause(),
      nexttrack: () => this.next(),
      previoustrack: () => this.previous(),
      seekto: (details) => this.seek(details.seekTime),
    };
    for (const [action, handler] of Object.entries(actions)) {
      try {
        navigator.mediaSession.setActionHandler(action, handler);
      } catch {
        // This browser does not offer that action.
      }
    }
  }
}
