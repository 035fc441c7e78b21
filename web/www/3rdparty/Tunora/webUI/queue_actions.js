// What a tap on a song or a list does to the queue. The server resolves the
// ids (queue.cgi) into records with stream addresses; the player gets them.
//
// A second tap on the same button while the first is still on its way (or
// just answered) is taken as the same tap, so a double tap adds once.

const SAME_TAP_MS = 800;
// queue.cgi takes at most this many ids at a time.
const MOST_IDS = 500;

export function queueActions({ api, player, notify, fail }) {
  const recent = new Map();

  function once(what, ids, run) {
    const key = `${what}:${ids.join('\n')}`;
    const last = recent.get(key);
    if (last && (last.pending || Date.now() - last.done < SAME_TAP_MS)) return last.promise;
    const record = { pending: true, done: 0, promise: null };
    record.promise = run().finally(() => {
      record.pending = false;
      record.done = Date.now();
    });
    recent.set(key, record);
    return record.promise;
  }

  async function resolve(ids) {
    const answer = await api.queue(ids);
    return answer.items || [];
  }

  const words = (count) => (count === 1 ? 'song' : 'songs');

  return {
    // The queue becomes the list, playing from its entry `at`. Entries
    // without an id (an unavailable playlist entry) are left out.
    playList(ids, at = 0) {
      const wanted = ids[at];
      let playable = ids.filter(Boolean);
      let start = Math.max(0, ids.slice(0, at).filter(Boolean).length);
      if (!wanted && start >= playable.length) start = 0;
      if (playable.length > MOST_IDS) {
        playable = playable.slice(start, start + MOST_IDS);
        start = 0;
      }
      if (!playable.length) {
        notify('Nothing here can be played.');
        return Promise.resolve();
      }
      return once('play', [String(start), ...playable], async () => {
        try {
          const items = await resolve(playable);
          if (!items.length) notify('Nothing here can be played.');
          else player.replace(items, Math.min(start, items.length - 1));
        } catch (error) {
          fail(error);
        }
      });
    },

    playNext(ids) {
      const playable = ids.filter(Boolean).slice(0, MOST_IDS);
      if (!playable.length) return Promise.resolve();
      return once('next', playable, async () => {
        try {
          const items = await resolve(playable);
          const count = player.insertNext(items);
          notify(count === 1 ? `“${items[0].title}” plays next` : `${count} ${words(count)} play next`);
        } catch (error) {
          fail(error);
        }
      });
    },

    addToQueue(ids) {
      const playable = ids.filter(Boolean).slice(0, MOST_IDS);
      if (!playable.length) return Promise.resolve();
      return once('add', playable, async () => {
        try {
          const items = await resolve(playable);
          const count = player.append(items);
          notify(count === 1 ? `Added “${items[0].title}” to the queue` : `Added ${count} ${words(count)} to the queue`);
        } catch (error) {
          fail(error);
        }
      });
    },
  };
}
