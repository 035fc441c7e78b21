// Keeps each user's queue, the entry and the position in it in two places:
// the phone's local storage, so a reload, the phone dropping the page, or a
// new login of the same user on the same phone picks up where it stopped
// (with the network gone too), and the server, where the user's music apps
// keep theirs, so a queue left in an app is picked up here and the other
// way. The newer of the two wins when the page starts. A logout leaves the
// local one for that user's next login; another user never gets it.

import { queue as resolveQueue, saveQueue, savedQueue } from './api.js';

const PREFIX = 'tunora.queue:';
// The position is written at most this often while a song plays.
const POSITION_EVERY_MS = 5000;
// The server hears of a change once it settles (a drag moves many times),
// and of the position now and then.
const SERVER_SETTLE_MS = 1000;
const SERVER_EVERY_MS = 30000;
// The server keeps songs only: a station is no part of an app's queue.
const SONG_ID = /^(PersonalLibrary_)?\d+$/;

// What the server last heard from this page, or gave it: the same is not sent again.
let sentForm = '';

function keyFor(user) {
  return PREFIX + user;
}

function readLocal(user) {
  try {
    return JSON.parse(localStorage.getItem(keyFor(user)) || 'null');
  } catch {
    return null;
  }
}

// "changed" is when the queue or the position last changed, not when it
// was written: a write as the page goes away must not make a queue an app
// saved meanwhile look older.
function write(user, player) {
  if (!user) return;
  try {
    if (player.items.length === 0) {
      localStorage.removeItem(keyFor(user));
      return;
    }
    const kept = {
      items: player.items,
      index: player.index,
      position: Math.floor(player.position),
      ordered: player.ordered,
      shuffle: player.shuffle,
      repeat: player.repeat,
    };
    const before = readLocal(user);
    const same = before && JSON.stringify({ ...before, changed: undefined }) === JSON.stringify(kept);
    localStorage.setItem(keyFor(user), JSON.stringify({ ...kept, changed: same ? before.changed : Date.now() }));
  } catch {
    // Storage full or turned off: the queue lives as long as the page.
  }
}

// The queue as the server keeps it: song ids, the current one, the position in ms.
function serverForm(player) {
  const ids = player.items.filter((item) => SONG_ID.test(item.id)).map((item) => item.id);
  const current = player.current && SONG_ID.test(player.current.id) ? player.current.id : '';
  return {
    ids,
    current: current || ids[0] || '',
    position: current ? Math.floor(player.position * 1000) : 0,
  };
}

// What tells whether the listener changed the queue while an answer was on its way.
const snapshot = (player) => JSON.stringify([player.items.map((item) => item.key), player.index]);
const busy = (player) => player.state === 'playing' || player.state === 'loading';

// Takes the server's queue when it is newer than what this page had and
// the listener has not started anything meanwhile. Without the network the
// local queue stays.
async function pickUp(user, player, currentUser, localChanged) {
  const before = snapshot(player);
  let saved;
  try {
    saved = await savedQueue();
    if (!saved.changed || saved.changed <= localChanged || !saved.ids.length) return;
    const mine = serverForm(player);
    if (mine.current === saved.current && mine.ids.join() === saved.ids.join()) return;
    if (currentUser() !== user || busy(player) || snapshot(player) !== before) return;
    const answer = await resolveQueue(saved.ids);
    const items = (answer.items || []).filter((item) => item && typeof item.stream === 'string');
    if (!items.length || currentUser() !== user || busy(player) || snapshot(player) !== before) return;
    const index = Math.max(0, items.findIndex((item) => item.id === saved.current));
    const position = items[index].id === saved.current ? saved.position / 1000 : 0;
    player.restore({ items, index, position });
    // Taken from the server, not changed here: nothing to send back.
    sentForm = JSON.stringify(serverForm(player));
  } catch {
    // The server cannot be asked just now: the local queue stands.
  }
}

// Restores the local queue at once, then asks the server for a newer one.
export function restoreQueue(user, player, currentUser = () => user) {
  const saved = readLocal(user);
  const localChanged = saved && Number(saved.changed) > 0 ? Number(saved.changed) : 0;
  const items = saved && Array.isArray(saved.items)
    ? saved.items.filter((item) => item && typeof item.stream === 'string') : [];
  if (items.length) {
    if (items.length !== saved.items.length) saved.index = -1;
    // The kept entries are in their shuffled order already: only the mode comes back.
    player.shuffle = saved.shuffle === true;
    player.setRepeat(saved.repeat);
    player.restore({
      items, index: saved.index, position: Number(saved.position) || 0, ordered: saved.ordered,
    });
  }
  return pickUp(user, player, currentUser, localChanged);
}

// Writes on every change of the queue, now and then while playing, and
// when the page goes away. `currentUser` answers whose queue it is, or
// null once the session ended (then nothing is written).
export function keepQueue(currentUser, player) {
  let lastWrite = 0;
  let lastServerWrite = 0;
  let settle = 0;
  const toServer = (leaving = false) => {
    clearTimeout(settle);
    settle = 0;
    if (!currentUser()) return;
    const form = serverForm(player);
    const text = JSON.stringify(form);
    if (text === sentForm) return;
    sentForm = text;
    lastServerWrite = Date.now();
    saveQueue(form.ids, form.current, form.position, leaving).catch(() => {
      // Offline or refused: the next change tries again.
      sentForm = '';
    });
  };
  const save = () => {
    lastWrite = Date.now();
    write(currentUser(), player);
  };
  player.addEventListener('queue', () => {
    save();
    clearTimeout(settle);
    settle = setTimeout(toServer, SERVER_SETTLE_MS);
  });
  player.addEventListener('state', () => {
    save();
    if (player.state === 'paused') toServer();
  });
  player.addEventListener('time', () => {
    if (Date.now() - lastWrite >= POSITION_EVERY_MS) save();
    if (Date.now() - lastServerWrite >= SERVER_EVERY_MS) toServer();
  });
  const leave = () => {
    save();
    toServer(true);
  };
  window.addEventListener('pagehide', leave);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      leave();
      return;
    }
    // Back on the page: an app may have moved on meanwhile.
    const user = currentUser();
    const kept = user && readLocal(user);
    if (user && !busy(player)) pickUp(user, player, currentUser, kept ? Number(kept.changed) || 0 : 0);
  });
}
