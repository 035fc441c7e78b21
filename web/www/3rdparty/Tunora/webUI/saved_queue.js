// Keeps each user's queue, the entry and the position in it in the phone's
// local storage, so a reload, the phone dropping the page, or a new login
// of the same user on the same phone picks up where it stopped. A logout
// leaves it for that user's next login; another user never gets it.

const PREFIX = 'tunora.queue:';
// The position is written at most this often while a song plays.
const POSITION_EVERY_MS = 5000;

function keyFor(user) {
  return PREFIX + user;
}

function write(user, player) {
  if (!user) return;
  try {
    if (player.items.length === 0) {
      localStorage.removeItem(keyFor(user));
      return;
    }
    localStorage.setItem(keyFor(user), JSON.stringify({
      items: player.items,
      index: player.index,
      position: Math.floor(player.position),
      ordered: player.ordered,
      shuffle: player.shuffle,
      repeat: player.repeat,
    }));
  } catch {
    // Storage full or turned off: the queue lives as long as the page.
  }
}

export function restoreQueue(user, player) {
  let saved = null;
  try {
    saved = JSON.parse(localStorage.getItem(keyFor(user)) || 'null');
  } catch {
    saved = null;
  }
  if (!saved || !Array.isArray(saved.items)) return;
  const items = saved.items.filter((item) => item && typeof item.stream === 'string');
  if (items.length !== saved.items.length) saved.index = -1;
  if (!items.length) return;
  // The kept entries are in their shuffled order already: only the mode comes back.
  player.shuffle = saved.shuffle === true;
  player.setRepeat(saved.repeat);
  player.restore({
    items, index: saved.index, position: Number(saved.position) || 0, ordered: saved.ordered,
  });
}

// Writes on every change of the queue, now and then while playing, and
// when the page goes away. `currentUser` answers whose queue it is, or
// null once the session ended (then nothing is written).
export function keepQueue(currentUser, player) {
  let lastWrite = 0;
  const save = () => {
    lastWrite = Date.now();
    write(currentUser(), player);
  };
  player.addEventListener('queue', save);
  player.addEventListener('state', save);
  player.addEventListener('time', () => {
    if (Date.now() - lastWrite >= POSITION_EVERY_MS) save();
  });
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });
}
