// The sleep timer's button in the player's top bar: it says what is left
// ("25 min", "Song end") and opens the choices.

import { h, glyph } from './dom.js';
import { openSheet } from './action_sheet.js';
import { SLEEP_MINUTES } from './sleep_timer.js';

function minutesText(minutes) {
  if (minutes < 60) return `${minutes} minutes`;
  const rest = minutes % 60;
  return rest ? `1 hour ${rest} minutes` : '1 hour';
}

export function sleepButton({ player, sleep }) {
  const label = h('span', { class: 'sleep-left' });
  const element = h('button', { type: 'button', class: 'text-button sleep-button', id: 'sleep-timer' },
    glyph('moon'), label);

  function draw() {
    const minutes = sleep.minutesLeft;
    element.setAttribute('aria-pressed', String(sleep.on));
    if (minutes) {
      label.textContent = `${minutes} min`;
      element.setAttribute('aria-label', `Sleep timer: ${minutes} ${minutes === 1 ? 'minute' : 'minutes'} left`);
    } else if (sleep.on) {
      label.textContent = 'Song end';
      element.setAttribute('aria-label', 'Sleep timer: at the end of the song');
    } else {
      label.textContent = 'Sleep';
      element.setAttribute('aria-label', 'Sleep timer: off');
    }
  }

  element.addEventListener('click', () => {
    const choices = SLEEP_MINUTES.map((minutes) => ({ label: minutesText(minutes), run: () => sleep.after(minutes) }));
    const song = player.current;
    if (song && song.seekable) choices.push({ label: 'At the end of this song', run: () => sleep.untilSongEnds() });
    if (sleep.on) choices.push({ label: 'Turn off', run: () => sleep.cancel() });
    openSheet('Sleep timer', choices);
  });
  sleep.addEventListener('change', draw);
  // The minutes left count down while the screen shows.
  const ticking = setInterval(draw, 5000);
  draw();
  return {
    element,
    leave() {
      clearInterval(ticking);
      sleep.removeEventListener('change', draw);
    },
  };
}
