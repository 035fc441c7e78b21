// The buttons above a list of songs: play it from the top, play it
// shuffled, and the rest (play next, add to queue, add to playlist).

import { h, glyph, iconButton } from './dom.js';

// `songs()` answers the ids of the list's songs as far as they are loaded.
export function listTools({ queue, player, menu }, heading, songs) {
  const play = () => {
    player.setShuffle(false);
    queue.playList(songs(), 0);
  };
  const shuffle = () => {
    const ids = songs();
    player.setShuffle(true);
    queue.playList(ids, Math.floor(Math.random() * ids.length));
  };
  const more = iconButton('more', `More for ${heading()}`, () => menu.open(heading(), songs()), 'secondary-icon');
  more.id = 'list-more';
  return h('div', { class: 'list-tools', hidden: true },
    h('button', { type: 'button', class: 'primary', id: 'play-all', onclick: play }, glyph('play'), 'Play'),
    h('button', { type: 'button', class: 'secondary', id: 'shuffle-all', onclick: shuffle }, glyph('shuffle'), 'Shuffle'),
    more);
}
