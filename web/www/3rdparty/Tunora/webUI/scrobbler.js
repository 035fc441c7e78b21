// Tells the server what the user listens to, as music apps do: "now" when a
// song starts to play, and one play ("played") once it has played for half
// its length or four minutes, whichever comes first. Only time that really
// played counts: a seek forward adds nothing. A station is never counted.

const MOST_SECONDS = 240;
// Position steps larger than this between two time events are seeks.
const LARGEST_STEP = 2;

export function followListening(player, scrobble) {
  let listen = null;

  function begin() {
    const item = player.current;
    listen = item && item.seekable ? { key: item.key, id: item.id, heard: 0, at: null, now: false, played: false }
      : null;
  }

  function tell(what) {
    scrobble(listen.id, what).catch(() => {
      // Counting is a courtesy: a failure leaves the music alone.
    });
  }

  player.addEventListener('queue', () => {
    if (!player.current || !listen || listen.key !== player.current.key) begin();
  });
  // A song started again from its top (repeat one, previous) is a new listen.
  player.addEventListener('started', begin);
  player.addEventListener('state', () => {
    if (!listen || player.state !== 'playing') {
      if (listen) listen.at = null;
      return;
    }
    if (!listen.now) {
      listen.now = true;
      tell('now');
    }
  });
  player.addEventListener('time', () => {
    if (!listen || player.state !== 'playing' || listen.played) return;
    const position = player.position;
    if (listen.at !== null) {
      const step = position - listen.at;
      if (step > 0 && step <= LARGEST_STEP) listen.heard += step;
    }
    listen.at = position;
    const enough = Math.min(MOST_SECONDS, (player.duration || MOST_SECONDS * 2) / 2);
    if (listen.heard >= enough) {
      listen.played = true;
      tell('played');
    }
  });
}
