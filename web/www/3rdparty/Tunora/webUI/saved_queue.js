// Keeps the queue in the tab's session storage, so a reload (or the phone
// dropping the page from memory) does not lose it. It belongs to one user
// and is dropped at logout, when the queue is cleared.

const KEY = 'tunora.queue';

export function keepQueue(user, player) {
  try {
    if (!user || player.items.length === 0) sessionStorage.removeItem(KEY);
    else sessionStorage.setItem(KEY, JSON.stringify({ user, items: player.items, index: player.index }));
  } catch {
    // Storage full or turned off: the queue lives as long as the page.
  }
}

export function restoreQueue(user, player) {
  let saved = null;
  try {
    saved = JSON.parse(sessionStorage.getItem(KEY) || 'null');
  } catch {
    saved = null;
  }
  if (!saved || saved.user !== user || !Array.isArray(saved.items)) return;
  const items = saved.items.filter((item) => item && typeof item.stream === 'string');
  if (items.length) player.restore(items, Number.isInteger(saved.index) ? saved.index : -1);
}
