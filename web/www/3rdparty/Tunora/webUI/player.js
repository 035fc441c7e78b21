// The queue and the one <audio> element that plays it.
//
// Seeking goes through the server: a stream asked for with t=SECONDS starts
// on the frame at that time, and the element then counts from 0 again. The
// player keeps that start itself, so the position it shows (and tells the
// lock screen) is the start plus the element's own time.
//
// Events: "queue" (the entries, the current one or the modes changed),
// "state" (idle, loading, playing, paused, error; `blocked` says a paused
// player was refused by the browser and waits for a tap), "time", "problem",
// "title" (what a live station plays now, `liveTitle`, changed), "started"
// (the current entry loads from its top), "slept" (the sleep timer paused
// it at a song's end).

import { webPath } from './addresses.js';

export const REPEAT_MODES = ['off', 'all', 'one'];

// Each entry gets a key of its own, so the same song twice in the queue is
// still two entries to move or remove.
let lastKey = 0;
function entry(item) {
  lastKey += 1;
  return { ...item, key: lastKey };
}

// A station: it plays live, with no end and no place to seek to. An entry
// that is not available (its song's file gone) is no station, though it
// has no seek either.
export function isLive(item) {
  return Boolean(item) && !item.seekable && item.available !== false;
}

function shuffled(list) {
  const copy = list.slice();
  for (let i = copy.length - 1; i > 0; i -= 1) {
    const j = Math.floor(Math.random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}

export class Player extends EventTarget {
  constructor(audio) {
    super();
    this.audio = audio;
    this.items = [];
    this.index = -1;
    this.start = 0;
    this.state = 'idle';
    this.blocked = false;
    // The sleep timer's "end of the song": the next end pauses instead of
    // going on ("slept").
    this.pauseAtEnd = false;
    // Whether an entry is kept on this phone (kept_songs.js tells).
    this.isKept = () => false;
    // An "online" listener is set while the player waits for the network.
    this.awaitingOnline = false;
    this.liveTitle = '';
    this.liveKey = null;
    // The data saver's cap in kbit/s for songs (0: none), from the user's settings.
    this.bitrateCap = 0;
    this.shuffle = false;
    this.repeat = 'off';
    // The keys in the order the queue had before shuffling, to go back to.
    this.ordered = [];
    audio.addEventListener('playing', () => this.setState('playing'));
    audio.addEventListener('waiting', () => this.setState('loading'));
    audio.addEventListener('pause', () => {
      if (this.state !== 'idle' && this.state !== 'error') this.setState('paused');
    });
    audio.addEventListener('ended', () => this.next(true));
    audio.addEventListener('timeupdate', () => this.dispatchEvent(new Event('time')));
    // Where to go on from when the server was out of reach; null otherwise.
    this.resumeAt = null;
    audio.addEventListener('error', () => {
      const src = audio.getAttribute('src');
      if (!src) return;
      if (this.lostConnection()) return;
      this.setState('error');
      this.explainError(this.current, src);
    });
  }

  // The song played on from its buffer while the network was gone; what it
  // needs next (its rest, a seek, the next song) failed to arrive. The
  // player waits at that place and goes on by itself once the phone is back
  // online, or when play is pressed.
  lostConnection() {
    const item = this.current;
    const network = this.audio.error && this.audio.error.code === MediaError.MEDIA_ERR_NETWORK;
    if (!item || !item.seekable || (navigator.onLine && !network)) return false;
    this.resumeAt = Math.floor(this.position);
    this.setState('error');
    this.dispatchEvent(new CustomEvent('problem', {
      detail: 'The music server cannot be reached. Playing goes on when the connection is back.',
    }));
    if (!this.awaitingOnline) {
      this.awaitingOnline = true;
      window.addEventListener('online', () => {
        this.awaitingOnline = false;
        if (this.state === 'error' && this.resumeAt !== null) this.play();
      }, { once: true });
    }
    return true;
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

  get hasNext() {
    return this.index + 1 < this.items.length || (this.repeat !== 'off' && this.items.length > 0);
  }

  // The queue becomes `items` (records from queue.cgi), playing from `at`.
  replace(items, at) {
    this.stop();
    const entries = items.map(entry);
    this.ordered = entries.map((item) => item.key);
    if (this.shuffle) {
      const first = entries.splice(at, 1);
      this.items = [...first, ...shuffled(entries)];
      this.index = 0;
    } else {
      this.items = entries;
      this.index = at;
    }
    this.load(0, true);
    this.changed();
  }

  // Appends records; answers how many.
  append(items) {
    const entries = items.map(entry);
    this.items.push(...entries);
    this.ordered.push(...entries.map((item) => item.key));
    this.changed();
    return entries.length;
  }

  // Puts records right after the current entry (first, when nothing plays).
  insertNext(items) {
    const entries = items.map(entry);
    const at = this.index + 1;
    this.items.splice(at, 0, ...entries);
    const current = this.current;
    const orderedAt = current ? this.ordered.indexOf(current.key) + 1 : 0;
    this.ordered.splice(orderedAt, 0, ...entries.map((item) => item.key));
    this.changed();
    return entries.length;
  }

  // A moved entry keeps its new neighbour in the order shuffle goes back
  // to: unshuffled, that order is the queue as it now stands.
  move(from, to) {
    const last = this.items.length - 1;
    if (from < 0 || from > last || to < 0 || to > last || from === to) return;
    const playing = this.current;
    const [moved] = this.items.splice(from, 1);
    this.items.splice(to, 0, moved);
    if (playing) this.index = this.items.indexOf(playing);
    this.ordered = this.ordered.filter((key) => key !== moved.key);
    if (to === 0) this.ordered.unshift(moved.key);
    else this.ordered.splice(this.ordered.indexOf(this.items[to - 1].key) + 1, 0, moved.key);
    this.changed();
  }

  // Removing the entry that plays goes on with the one after it, as the
  // end of the song would.
  remove(index) {
    if (index < 0 || index >= this.items.length) return;
    const [gone] = this.items.splice(index, 1);
    this.ordered = this.ordered.filter((key) => key !== gone.key);
    if (index === this.index) {
      const going = this.state === 'playing' || this.state === 'loading';
      this.stop();
      if (index >= this.items.length && this.repeat === 'all') index = 0;
      if (index < this.items.length) {
        this.index = index;
        this.load(0, going);
      } else {
        this.index = -1;
      }
    } else if (index < this.index) {
      this.index -= 1;
    }
    this.changed();
  }

  // What the queue was, for an undo; the position in the song included.
  snapshot() {
    return {
      items: this.items.slice(), index: this.index, position: Math.floor(this.position), ordered: this.ordered.slice(),
    };
  }

  // Empties the queue; answers the snapshot that brings it back.
  clear() {
    const before = this.snapshot();
    this.stop();
    this.items = [];
    this.ordered = [];
    this.index = -1;
    this.changed();
    return before;
  }

  // Puts back a queue kept from an undo or from before a reload, paused at
  // its entry and position until play is pressed.
  restore({ items, index, position = 0, ordered = null }) {
    this.stop();
    this.items = items.map((item) => (item.key ? item : entry(item)));
    lastKey = Math.max(lastKey, ...this.items.map((item) => item.key));
    const keys = this.items.map((item) => item.key);
    this.ordered = Array.isArray(ordered) && ordered.length === keys.length && keys.every((key) => ordered.includes(key))
      ? ordered.slice() : keys;
    this.index = Number.isInteger(index) && index >= 0 && index < this.items.length ? index : -1;
    const seekable = this.current && this.current.seekable && this.current.duration > 0;
    this.start = seekable ? Math.max(0, Math.min(Math.floor(position), Math.floor(this.current.duration) - 1)) : 0;
    this.changed();
  }

  playAt(index) {
    if (index < 0 || index >= this.items.length) return;
    this.index = index;
    this.load(0, true);
    this.changed();
  }

  // Play and pause do what they say, whatever the state: the lock screen
  // sends "play" to a player that may already play.
  play() {
    if (!this.current) {
      if (this.items.length) this.playAt(0);
      return;
    }
    if (this.state === 'playing' || this.state === 'loading') return;
    // A station resumed from the buffer would play behind live: reconnect.
    const live = !this.current.seekable;
    if (this.state === 'error' && this.resumeAt !== null) this.load(this.resumeAt, true);
    else if (live || this.state === 'error' || !this.audio.getAttribute('src')) this.load(this.start, true);
    else this.resume();
  }

  pause() {
    if (this.current) this.audio.pause();
  }

  toggle() {
    if (this.state === 'playing' || this.state === 'loading') this.pause();
    else this.play();
  }

  next(automatic = false) {
    if (automatic && this.pauseAtEnd) {
      this.sleepAtEnd();
    } else if (automatic && this.repeat === 'one' && this.current) {
      this.load(0, true);
    } else if (this.index + 1 < this.items.length) {
      this.playAt(this.index + 1);
    } else if (this.repeat !== 'off' && this.items.length) {
      this.playAt(0);
    } else if (automatic) {
      this.stop();
      this.changed();
    }
  }

  // The song ended with the sleep timer on: the queue waits, paused, at the
  // entry that would have played next, or stops when there is none.
  sleepAtEnd() {
    this.pauseAtEnd = false;
    const count = this.items.length;
    let at = this.index + 1;
    if (this.repeat === 'one') at = this.index;
    else if (at >= count && this.repeat === 'all') at = 0;
    if (at < count) {
      this.index = at;
      this.load(0, false);
    } else {
      this.stop();
    }
    this.changed();
    this.dispatchEvent(new Event('slept'));
  }

  previous() {
    if (this.position > 3 && this.duration) {
      this.seek(0);
    } else if (this.index > 0) {
      this.playAt(this.index - 1);
    } else if (this.repeat === 'all' && this.items.length > 1) {
      this.playAt(this.items.length - 1);
    } else if (this.duration) {
      this.seek(0);
    }
  }

  // Restarts the stream at a whole second; live streams cannot seek.
  seek(seconds) {
    if (!this.duration || !Number.isFinite(seconds)) return;
    const target = Math.max(0, Math.min(Math.floor(seconds), Math.floor(this.duration) - 1));
    const keepPlaying = this.state !== 'paused' && this.state !== 'idle';
    if (this.isKept(this.current) && this.audio.getAttribute('src') && this.state !== 'error') {
      this.audio.currentTime = target;
      this.dispatchEvent(new Event('time'));
    } else {
      this.load(target, keepPlaying);
    }
  }

  // Shuffling reorders what comes after the current entry; turning it off
  // puts the queue back in the order it had, with later additions in place.
  setShuffle(on) {
    if (on === this.shuffle) return;
    this.shuffle = on;
    if (on) {
      const head = this.items.slice(0, this.index + 1);
      this.items = [...head, ...shuffled(this.items.slice(this.index + 1))];
    } else {
      const rank = new Map(this.ordered.map((key, at) => [key, at]));
      const playing = this.current;
      this.items.sort((a, b) => rank.get(a.key) - rank.get(b.key));
      if (playing) this.index = this.items.indexOf(playing);
    }
    this.changed();
  }

  // What the current station plays now; a new entry starts without one.
  setLiveTitle(text) {
    this.liveKey = this.current ? this.current.key : null;
    if (text === this.liveTitle) return;
    this.liveTitle = text;
    this.dispatchEvent(new Event('title'));
  }

  setRepeat(mode) {
    if (!REPEAT_MODES.includes(mode) || mode === this.repeat) return;
    this.repeat = mode;
    this.changed();
  }

  load(start, play) {
    const item = this.current;
    if (item.available === false || !item.stream) {
      this.dispatchEvent(new CustomEvent('problem', { detail: `“${item.title || 'This song'}” is not available.` }));
      this.passOver(play);
      return;
    }
    const url = new URL(webPath(item.stream), location.origin);
    // A song kept on this phone is the whole file, seeked in the element.
    const kept = this.isKept(item);
    if (start > 0 && !kept) url.searchParams.set('t', String(start));
    if (this.bitrateCap && !kept && item.seekable && url.pathname.endsWith('/stream.cgi')) {
      url.searchParams.set('br', String(this.bitrateCap));
    }
    this.start = kept ? 0 : start;
    this.resumeAt = null;
    this.audio.src = url.pathname + url.search;
    if (kept && start > 0) this.audio.currentTime = start;
    // From its top, a song is listened to anew (repeat one, previous).
    if (start === 0) this.dispatchEvent(new Event('started'));
    this.dispatchEvent(new Event('time'));
    if (play) {
      this.setState('loading');
      this.resume();
    } else {
      this.setState('paused');
    }
  }

  // A song that would not play may have lost its file since it was queued
  // (a queue kept from before): the server says so with a 404, and the
  // entry is then not available and passed over; else it just cannot play.
  async explainError(item, src) {
    let gone = false;
    if (item && item.seekable) {
      try {
        gone = (await fetch(src, { method: 'HEAD' })).status === 404;
      } catch {
        // No answer: a network fault, not a missing file.
      }
    }
    if (item !== this.current) return;
    if (gone) {
      Object.assign(item, { available: false, seekable: false, stream: '' });
      this.load(0, true);
      return;
    }
    const detail = item && item.title ? `“${item.title}” cannot be played.` : 'This cannot be played.';
    this.dispatchEvent(new CustomEvent('problem', { detail }));
  }

  // The current entry has nothing to play: a playing queue goes on with
  // the next entry that has, as the end of a song would; else it stops.
  passOver(play) {
    this.stop();
    const count = this.items.length;
    const wraps = this.repeat !== 'off';
    for (let step = 1; play && step < count; step += 1) {
      const at = this.index + step;
      if (at >= count && !wraps) break;
      const item = this.items[at % count];
      if (item.available !== false && item.stream) {
        this.index = at % count;
        this.load(0, true);
        break;
      }
    }
    this.changed();
  }

  resume() {
    this.audio.play().catch((error) => {
      // A newer load interrupts the older play(): nothing went wrong.
      if (error.name === 'AbortError') return;
      // The source failed for want of a network: the player waits for it.
      if (this.resumeAt !== null || this.lostConnection()) return;
      // The browser wants a tap first (an iPhone after a fetch, say): the
      // player waits, paused, and says so.
      if (error.name === 'NotAllowedError') {
        this.setState('paused', true);
        return;
      }
      this.setState('paused');
      // A source that failed has the element's error event say why.
      if (this.audio.error) return;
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

  setState(state, blocked = false) {
    if (this.state === state && this.blocked === blocked) return;
    this.state = state;
    this.blocked = blocked;
    this.dispatchEvent(new Event('state'));
  }

  changed() {
    if (this.liveTitle && (!this.current || this.current.key !== this.liveKey)) this.setLiveTitle('');
    this.dispatchEvent(new Event('queue'));
  }
}
