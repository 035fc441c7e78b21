// What the user keeps about the song that plays: a favourite (the heart),
// a rating of one to five stars, and how often it was played. The rating is
// a group of radio buttons, so a screen reader says "3 stars, 3 of 6" and
// arrow keys move it; "No rating" takes a rating back. Each change goes to
// the server, which answers the song's marks as they now are.

import { h, glyph } from './dom.js';

const STARS = [1, 2, 3, 4, 5];

function playsText(plays) {
  if (!plays) return 'Not played yet';
  return plays === 1 ? 'Played once' : `Played ${plays} times`;
}

export function songMarks({ api, player, fail }) {
  let shown = null;
  let marks = { starred: false, rating: 0, plays: 0 };
  const favourite = h('button', { type: 'button', class: 'icon-button favourite', id: 'favourite',
                                  'aria-pressed': 'false', 'aria-label': 'Favourite' }, glyph('heart'));
  const plays = h('p', { class: 'muted plays', id: 'plays' });
  const inputs = [0, ...STARS].map((value) => h('input', {
    type: 'radio', name: 'rating', value: String(value), id: `rating-${value}`, class: 'visually-hidden-input',
  }));
  const labels = inputs.map((input, value) => h('label', {
    for: input.id, class: value ? 'choice-option star' : 'choice-option star no-rating',
  }, input, value ? glyph('star') : glyph('close'),
  h('span', { class: 'visually-hidden' }, value ? `${value} ${value === 1 ? 'star' : 'stars'}` : 'No rating')));
  const rating = h('fieldset', { class: 'rating', id: 'rating' },
    h('legend', { class: 'visually-hidden' }, 'Rating'), ...labels);
  const element = h('div', { class: 'song-marks', hidden: true }, favourite, rating, plays);

  function draw() {
    favourite.setAttribute('aria-pressed', String(marks.starred));
    favourite.replaceChildren(glyph(marks.starred ? 'heartFilled' : 'heart'));
    favourite.setAttribute('aria-label', marks.starred ? 'Favourite (on)' : 'Favourite');
    inputs.forEach((input, value) => {
      input.checked = value === marks.rating;
      labels[value].classList.toggle('lit', value > 0 && value <= marks.rating);
    });
    plays.textContent = playsText(marks.plays);
  }

  // Changes go to the server one after another, in the order they were
  // made: two at once could be applied the other way round (a rating taken
  // back before the one it takes back lands) and the last answer drawn
  // would not be the last change.
  let changing = Promise.resolve();
  function change(run) {
    const item = player.current;
    if (!item) return changing;
    changing = changing.then(() => send(item, run));
    return changing;
  }

  async function send(item, run) {
    try {
      const answer = await run(item.id);
      if (player.current && player.current.key === item.key) {
        marks = { starred: Boolean(answer.starred), rating: Number(answer.rating) || 0, plays: Number(answer.plays) || 0 };
        draw();
      }
    } catch (error) {
      fail(error);
      draw();
    }
  }

  favourite.addEventListener('click', () => change((id) => api.setStar(id, !marks.starred)));
  inputs.forEach((input, value) => input.addEventListener('change', () => {
    if (input.checked) change((id) => api.setRating(id, value));
  }));

  // A new song: its marks from the server; a station has none.
  async function follow() {
    const item = player.current;
    const song = item && item.seekable ? item : null;
    element.hidden = !song;
    if (!song || (shown && shown === song.key)) return;
    shown = song.key;
    marks = { starred: false, rating: 0, plays: 0 };
    draw();
    try {
      const answer = await api.songMarks(song.id);
      if (!player.current || player.current.key !== song.key) return;
      marks = { starred: Boolean(answer.starred), rating: Number(answer.rating) || 0, plays: Number(answer.plays) || 0 };
      draw();
    } catch (error) {
      fail(error);
    }
  }

  player.addEventListener('queue', follow);
  follow();
  return { element, leave: () => player.removeEventListener('queue', follow) };
}
