// What a live station plays now, on the player and the lock screen: asked
// of the server when the station starts to play and every little while
// after, never while it is paused or another entry plays.

import { webPath } from './addresses.js';
import { isLive } from './player.js';

const EVERY_MS = 20_000;

export function followStationTitles(player, stationTitle) {
  let timer = 0;
  let asking = null;

  async function ask() {
    const item = player.current;
    if (!isLive(item)) return;
    asking = item.key;
    try {
      const title = await stationTitle(webPath(item.stream));
      if (player.current && player.current.key === item.key) player.setLiveTitle(title);
    } catch {
      // No title this time: the station plays on without one.
    } finally {
      asking = null;
    }
  }

  function follow() {
    const item = player.current;
    const live = isLive(item) && player.state === 'playing';
    if (!live) {
      clearInterval(timer);
      timer = 0;
      return;
    }
    if (timer) return;
    if (asking !== item.key) ask();
    timer = setInterval(ask, EVERY_MS);
  }

  player.addEventListener('state', follow);
  player.addEventListener('queue', () => {
    clearInterval(timer);
    timer = 0;
    follow();
  });
}
