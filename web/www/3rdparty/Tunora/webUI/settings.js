// Each user's own choices on this phone, kept in its local storage beside
// the queue: for now the data saver, a bitrate cap on the songs the page
// streams (stream.cgi re-encodes a song above it; stations play as they are).

const PREFIX = 'tunora.settings:';

export const DATA_SAVER_RATES = [0, 128, 96];

export function readSettings(user) {
  let kept = null;
  try {
    kept = JSON.parse(localStorage.getItem(PREFIX + user) || 'null');
  } catch {
    // Unreadable: the defaults.
  }
  const dataSaver = kept && DATA_SAVER_RATES.includes(kept.dataSaver) ? kept.dataSaver : 0;
  return { dataSaver };
}

export function writeSettings(user, settings) {
  try {
    localStorage.setItem(PREFIX + user, JSON.stringify(settings));
  } catch {
    // Storage full or turned off: the choice lasts as long as the page.
  }
}
