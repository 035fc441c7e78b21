// The sleep timer: the player pauses after a number of minutes, or when the
// song that plays ends (the queue then waits, paused, at the next entry).
// One timer for the page, kept while screens change; a reload ends it, as
// it ends what plays.
//
// Events: "change" (set, turned off or run out), "slept" (it paused the player).

export const SLEEP_MINUTES = [15, 30, 45, 60, 90];

export class SleepTimer extends EventTarget {
  constructor(player) {
    super();
    this.player = player;
    // When the minutes run out (Date.now() time), or 0.
    this.endsAt = 0;
    this.timer = 0;
    // The player itself pauses at the song's end, and says so.
    player.addEventListener('slept', () => this.ran());
  }

  get atSongEnd() {
    return this.player.pauseAtEnd;
  }

  set atSongEnd(on) {
    this.player.pauseAtEnd = on;
  }

  get on() {
    return this.endsAt > 0 || this.atSongEnd;
  }

  // Whole minutes left, rounded up: "1 min" until it runs out.
  get minutesLeft() {
    return this.endsAt ? Math.max(1, Math.ceil((this.endsAt - Date.now()) / 60000)) : 0;
  }

  after(minutes) {
    this.clear();
    this.endsAt = Date.now() + minutes * 60000;
    this.timer = setTimeout(() => {
      this.clear();
      this.player.pause();
      this.ran();
    }, minutes * 60000);
    this.dispatchEvent(new Event('change'));
  }

  untilSongEnds() {
    this.clear();
    this.atSongEnd = true;
    this.dispatchEvent(new Event('change'));
  }

  cancel() {
    if (!this.on) return;
    this.clear();
    this.dispatchEvent(new Event('change'));
  }

  clear() {
    clearTimeout(this.timer);
    this.timer = 0;
    this.endsAt = 0;
    this.atSongEnd = false;
  }

  ran() {
    this.dispatchEvent(new Event('slept'));
    this.dispatchEvent(new Event('change'));
  }
}
